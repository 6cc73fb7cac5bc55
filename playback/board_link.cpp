/*
 * Drives the evaluation board with hexadecimal text commands over a serial port and polls it from
 * a thread of its own. Each public command of CBoardLink holds one lock for its whole sequence,
 * while Send and ReadReply take no lock and rely on their caller. CBoardPollThread knows only the
 * read callbacks it was given; it posts WM_BOARD_POLL messages to its target and ends at the first
 * failed read. Mode and interval changes reach the thread through Wake, which cuts its waits
 * short.
 */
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
    // Shared by all links in the process and not recursive, so code that holds it must not call
    // another public command.
    static std::mutex lock;
    return lock;
}

} // namespace

CBoardLink::CBoardLink(const std::string& portName)
{
    // A failed open leaves as the port's exception, so every constructed link has a port.
    m_port = std::make_unique<CSerialPort>(portName);
    std::lock_guard<std::mutex> guard(BoardLock());
    Send("X");
}

CBoardLink::~CBoardLink()
{
    StopPlay();
}

bool CBoardLink::Send(const char* text)
{
    const int n = int(std::strlen(text));
    // A partial write counts as failure.
    return m_port->Write(text, n) == n;
}

// Collects up to count bytes and returns how many came. The timeout runs from the call and not
// from the last byte, and it is checked after a read, so at least one read is tried.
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
    if (!Send("FC")) return 0;
    return ReadReply(status, 2) == 2 ? 1 : 0;
}

// The reply is a hexadecimal count in units of 5: "00C8" is 200 and gives 1000, or 1018 for
// version 15 and below, where the scaled value is truncated. On failure value stays untouched.
int CBoardLink::ReadCounter(int& value, int version)
{
    char digits[4];
    {
        std::lock_guard<std::mutex> guard(BoardLock());
        if (!Send("F7") || ReadReply(digits, 4) != 4) return 0;
    }
    // Anything but 4 hexadecimal digits is a garbled reply, not a position.
    int counter = 0;
    for (char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return 0;
        counter = counter * 16 + digit;
    }
    value = counter * 5;
    if (version <= 15) value = int(double(value) * 1.0185);
    return 1;
}

int CBoardLink::UploadImage(const unsigned char* image, int size)
{
    if (!image || size < kImageHeaderSize) return 0;
    // The length word stays behind: the registers take the 82 bytes after
    // it, two to a register, and every further pair follows as register 00.
    std::string text;
    // Each pair of image bytes becomes six characters, so three per byte is enough.
    text.reserve(std::size_t(size) * 3);
    char item[8];
    int at = 2;
    for (int reg : kImageRegisters) {
        std::snprintf(item, sizeof item, "%02X%02X%02X", unsigned(reg), unsigned(image[at]), unsigned(image[at + 1]));
        text += item;
        at += 2;
    }
    for (; at < size; at += 2) {
        // An image of odd size has its last pair filled up with a zero byte.
        const unsigned low = at + 1 < size ? unsigned(image[at + 1]) : 0u;
        std::snprintf(item, sizeof item, "00%02X%02X", unsigned(image[at]), low);
        text += item;
    }
    // The text is complete before the lock is taken, so other commands wait only for the sending.
    // The first failed send stops the rest.
    std::lock_guard<std::mutex> guard(BoardLock());
    bool ok = Send("X") && Send(text);
    for (const char* tail : {"340000", "35001C", "36001C", "37001C"}) ok = ok && Send(tail);
    return ok ? 1 : 0;
}

int CBoardLink::StartPlay(int flag, int mv, int hp)
{
    char volume[2][16];
    // A register value has two digits: out-of-range volumes are cut to them.
    std::snprintf(volume[0], sizeof volume[0], "3500%02x", unsigned(mv) & 0xFFu);
    // Only the low byte is kept: 300 is 0x12C and is sent as 2c.
    std::snprintf(volume[1], sizeof volume[1], "3600%02x", unsigned(hp) & 0xFFu);
    // Held through the pause below too, so no other thread's command reaches the board during it.
    std::lock_guard<std::mutex> guard(BoardLock());
    const bool ok = Send(flag ? "FF04" : "FF00") && Send(volume[0]) && Send(volume[1]) && Send("320001");
    // The board needs a moment before it answers again.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return ok ? 1 : 0;
}

int CBoardLink::StopPlay()
{
    std::lock_guard<std::mutex> guard(BoardLock());
    bool ok = true;
    // Send stands before ok so that the whole list goes out even after one of them fails.
    for (const char* text : {"FF02", "003000", "003100", "003200", "003300", "320000", "FF00"}) ok = Send(text) && ok;
    return ok ? 1 : 0;
}

namespace {

std::string VolumeRegisters(int mv, int hp)
{
    char text[40];
    // Five registers of four digits each: volumes 16 and 32 give 300000 310078 350010 360020
    // 37001C without the spaces. The masks keep the length at 30 characters, which fits the
    // buffer.
    std::snprintf(text, sizeof text, "30000031%04X35%04X36%04X37%04X", 120u, unsigned(mv) & 0xFFFFu,
                  unsigned(hp) & 0xFFFFu, 28u);
    return text;
}

} // namespace

// The parameters must hold at least 8 bytes, sent as four pairs.
int CBoardLink::SetupPlay(int a, const unsigned char* parameters, int b, int type, int mv, int hp)
{
    if (!parameters) return 0;
    // These values serve every type that the switch does not list.
    int f = 15, e = 6;
    switch (type) {
    case 1: f = 13; e = 1; break;
    case 2: f = 7; e = 6; break;
    case 3: f = 4; e = 3; break;
    case 4: f = 2; e = 1; break;
    case 255: f = 11; e = 7; break;
    default: break;
    }
    // e fills bits 0 to 2, f bits 3 to 6, and the part from a and b starts at bit 10, where the
    // mask leaves room for b's four bits and the lowest two of a. With a = 1, b = 2 and type 1
    // this is 18 * 1024 + 1 + 8 * 13 = 0x4869.
    const unsigned word = ((unsigned(a * 16 + (b & 15)) * 1024u + unsigned(e)) & 0xFFFFu) + 8u * unsigned(f);
    char text[64];
    std::lock_guard<std::mutex> guard(BoardLock());
    bool ok = Send("FF02") && Send("330007380000340000320000");
    for (int n = 0; n < 4 && ok; ++n) {
        // The register number is 1 followed by n, so a first pair of 0x12 and 0x34 is sent as
        // "101234".
        std::snprintf(text, sizeof text, "1%d%02X%02X", n, unsigned(parameters[2 * n]), unsigned(parameters[2 * n + 1]));
        ok = Send(text);
    }
    ok = ok && Send(VolumeRegisters(mv, hp));
    std::snprintf(text, sizeof text, "00%4X003000", word & 0xFFFFFu);
    ok = ok && Send(text) && Send("320001");
    // The board is left ready for the next command whatever happened.
    ok = Send("FF00") && ok;
    return ok ? 1 : 0;
}

int CBoardLink::SetVolumes(int mv, int hp)
{
    std::lock_guard<std::mutex> guard(BoardLock());
    bool ok = Send("FF02") && Send(VolumeRegisters(mv, hp));
    // Sent even when the volumes failed, to close what FF02 began.
    ok = Send("FF00") && ok;
    return ok ? 1 : 0;
}

int CBoardLink::PulseControl()
{
    std::lock_guard<std::mutex> guard(BoardLock());
    bool ok = Send("320002");
    // The second command goes out even if the first one failed.
    ok = Send("320000") && ok;
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------

namespace {

class CSteadyPollClock : public IPollClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint due,
                   const std::function<bool()>& done) override
    {
        // The predicate is checked again after each wake-up, so a spurious one does not end the
        // wait.
        wake.wait_until(lock, due, done);
    }
};

IPollClock& SteadyPollClock()
{
    // Lives until the program ends, because poll threads keep a reference to it.
    static CSteadyPollClock clock;
    return clock;
}

} // namespace

CBoardPollThread::CBoardPollThread(unsigned intervalMs, Reads reads, WindowHandle target, IPollClock* clock)
    : m_interval(intervalMs), m_reads(std::move(reads)), m_target(target),
      m_clock(clock ? *clock : SteadyPollClock())
{
    // Set before the thread starts; set afterwards, it could overwrite the false that Run stores
    // when it ends.
    m_running = true;
    m_thread = std::thread(&CBoardPollThread::Run, this);
}

CBoardPollThread::~CBoardPollThread() { Terminate(); }

void CBoardPollThread::Wake()
{
    // Counted under the lock, so a change between the thread's check and
    // its wait is never missed.
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_changes;
    }
    m_wake.notify_all();
}

void CBoardPollThread::SetMode(unsigned bits)
{
    m_mode |= bits;
    Wake();
}

void CBoardPollThread::ClearMode(unsigned bits)
{
    m_mode &= ~bits;
    Wake();
}

void CBoardPollThread::SetInterval(unsigned ms)
{
    m_interval = ms;
    // A shorter interval starts at once rather than after the old one.
    Wake();
}

// Returns only after the thread has ended, so a read in progress is waited for. It joins the
// thread and therefore must not be called from a read callback. A second call does nothing more.
void CBoardPollThread::Terminate()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_run = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

// Returns at the timeout or at the next Wake, whichever comes first; false means that the thread
// has to end.
bool CBoardPollThread::WaitFor(unsigned ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const auto until = m_clock.Now() + std::chrono::milliseconds(ms);
    const unsigned changes = m_changes;
    m_clock.WaitUntil(guard, m_wake, until, [&] { return !m_run || m_changes != changes; });
    return m_run;
}

// Waits until one interval after last, working out the due time anew after each change. If 1000 ms
// is cut to 100 ms when 300 ms have passed, the poll is already due and happens at once.
bool CBoardPollThread::WaitForPoll(IPollClock::TimePoint last)
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        if (!m_run) return false;
        // The interval is read afresh after every change.
        const auto due = last + std::chrono::milliseconds(unsigned(m_interval));
        if (m_clock.Now() >= due) return true;
        const unsigned changes = m_changes;
        m_clock.WaitUntil(guard, m_wake, due, [&] { return !m_run || m_changes != changes; });
    }
}

void CBoardPollThread::Run()
{
    auto last = m_clock.Now();
    for (;;) {
        if (!WaitForPoll(last)) break;
        // Taken before the read, so the time a read needs counts towards the interval.
        last = m_clock.Now();

        // Bit 0 of the mode chooses the counter; without it only the status is read, and success
        // posts nothing.
        if (!(m_mode & 1)) {
            if (!m_reads.status || !m_reads.status()) {
                // A first parameter of 0 reports that a read failed and polling ends; the thread
                // object's address tells the receiver which one.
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
                // Six repeats in a row mean that the counter stands still. From the sixth on, each
                // further repeat posts 1 with a zero second parameter, until the value changes.
                if (++m_sameCount >= 6) AppPostMessage(m_target, WM_BOARD_POLL, 1, 0);
            } else {
                m_sameCount = 0;
            }
            // The first five repeats are still reported as ordinary positions. While g_notifyBusy
            // is set the post is dropped, but the value is remembered.
            if (m_sameCount < 6) {
                m_lastCounter = value;
                if (!g_notifyBusy) AppPostMessage(m_target, WM_BOARD_POLL, 1, reinterpret_cast<intptr_t>(this));
            }
        }
        // Puts a short pause between polls even when the interval is tiny; a Wake may end it
        // early.
        if (!WaitFor(20)) break;
    }
    m_running = false;
}
