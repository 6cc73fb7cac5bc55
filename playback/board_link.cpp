#include "playback/board_link.h"

#include "platform/serial_port.h"
#include "playback/player_notify.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Serialises whole command sequences to the board across threads.
std::mutex& BoardLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

CBoardLink::CBoardLink(const std::string& portName)
{
    m_port = std::make_unique<CSerialPort>(portName);
    std::lock_guard<std::mutex> guard(BoardLock());
    Send("X");
}

CBoardLink::~CBoardLink()
{
    StopPlay();
}

int CBoardLink::Send(const char* text)
{
    const int n = int(std::strlen(text));
    return m_port->Write(text, n) == n ? 1 : 0;
}

int CBoardLink::ReadReply(char* buffer, int count)
{
    int got = 0;
    const auto start = std::chrono::steady_clock::now();
    while (got < count) {
        got += m_port->Read(buffer + got, count - got);
        if (got >= count) break;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(m_readTimeoutMs)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

int CBoardLink::ReadStatus(char status[2])
{
    std::lock_guard<std::mutex> guard(BoardLock());
    Send("FC");
    return ReadReply(status, 2) == 2 ? 1 : 0;
}

int CBoardLink::StopPlay()
{
    std::lock_guard<std::mutex> guard(BoardLock());
    for (const char* text : {"FF02", "003000", "003100", "003200", "003300", "320000", "FF00"}) Send(text);
    return 1;
}

int CBoardLink::SetupPlay(int a, const unsigned char* parameters, int b, int type, int mv, int hp)
{
    int f = 15, e = 6;
    switch (type) {
    case 1: f = 13; e = 1; break;
    case 2: f = 7; e = 6; break;
    case 3: f = 4; e = 3; break;
    case 4: f = 2; e = 1; break;
    case 255: f = 11; e = 7; break;
    default: break;
    }
    const unsigned word = ((unsigned(a * 16 + (b & 15)) * 1024u + unsigned(e)) & 0xFFFFu) + 8u * unsigned(f);
    char text[64];
    std::lock_guard<std::mutex> guard(BoardLock());
    Send("FF02");
    Send("330007380000340000320000");
    for (int n = 0; n < 4; ++n) {
        std::snprintf(text, sizeof text, "1%d%02X%02X", n, unsigned(parameters[2 * n]), unsigned(parameters[2 * n + 1]));
        Send(text);
    }
    std::snprintf(text, sizeof text, "30000031%04X35%04X36%04X37%04X", 120u, unsigned(mv) & 0xFFFFu,
                  unsigned(hp) & 0xFFFFu, 28u);
    Send(text);
    std::snprintf(text, sizeof text, "00%4X003000", word & 0xFFFFFu);
    Send(text);
    Send("320001");
    Send("FF00");
    return 1;
}

int CBoardLink::PulseControl()
{
    std::lock_guard<std::mutex> guard(BoardLock());
    Send("320002");
    Send("320000");
    return 1;
}

// ---------------------------------------------------------------------------

CBoardPollThread::CBoardPollThread(unsigned intervalMs, Reads reads, WindowHandle target)
    : m_interval(intervalMs), m_reads(std::move(reads)), m_target(target)
{
    m_running = true;
    m_thread = std::thread(&CBoardPollThread::Run, this);
}

CBoardPollThread::~CBoardPollThread() { Terminate(); }

void CBoardPollThread::SetMode(unsigned bits) { m_mode |= bits; }
void CBoardPollThread::ClearMode(unsigned bits) { m_mode &= ~bits; }

void CBoardPollThread::SetInterval(unsigned ms)
{
    m_interval = ms;
    // A shorter interval starts at once rather than after the old one.
    m_wake.notify_all();
}

void CBoardPollThread::Terminate()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_run = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool CBoardPollThread::WaitFor(unsigned ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const unsigned interval = m_interval;
    m_wake.wait_until(guard, until, [&] { return !m_run || m_interval != interval; });
    return m_run;
}

void CBoardPollThread::Run()
{
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        // Wait until the interval has passed since the last poll.
        for (;;) {
            const auto due = last + std::chrono::milliseconds(unsigned(m_interval));
            const auto now = std::chrono::steady_clock::now();
            if (now >= due) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
            if (!WaitFor(unsigned(left) + 1)) {
                m_running = false;
                return;
            }
        }
        last = std::chrono::steady_clock::now();

        if (!(m_mode & 1)) {
            if (!m_reads.status || !m_reads.status()) {
                AppPostMessage(m_target, WM_BOARD_POLL, 0, reinterpret_cast<intptr_t>(this));
                break;
            }
        } else {
            int value = 0;
            if (!m_reads.counter || !m_reads.counter(value)) {
                AppPostMessage(m_target, WM_BOARD_POLL, 0, reinterpret_cast<intptr_t>(this));
                break;
            }
            if (value == m_lastCounter) {
                if (++m_sameCount >= 6) AppPostMessage(m_target, WM_BOARD_POLL, 1, 0);
            } else {
                m_sameCount = 0;
            }
            if (m_sameCount < 6) {
                m_lastCounter = value;
                if (!g_notifyBusy) AppPostMessage(m_target, WM_BOARD_POLL, 1, reinterpret_cast<intptr_t>(this));
            }
        }
        if (!WaitFor(20)) break;
    }
    m_running = false;
}
