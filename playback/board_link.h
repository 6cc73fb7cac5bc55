#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/services/app_services.h"

class CSerialPort;

// The evaluation board on its serial port: ASCII register commands, each
// whole sequence under one process-wide lock, so a status read from the poll
// thread never interleaves with a command of the main thread.
class CBoardLink {
public:
    // Opens the port (CSerialPort: throws -1 or -2) and wakes the board.
    explicit CBoardLink(const std::string& portName);
    // Stops the board's play, then closes the port.
    virtual ~CBoardLink();
    CBoardLink(const CBoardLink&) = delete;
    CBoardLink& operator=(const CBoardLink&) = delete;

    // "FC", then up to 2 status characters within the read time-out; 1 when
    // both came.
    int ReadStatus(char status[2]);
    // "F7", then the 4 hexadecimal digits of the play counter within the
    // read time-out, in steps of 5 ms; boards of version 15 and before count
    // slightly slow, so their value is stretched by 1.0185. 1 when 4 digits
    // came.
    int ReadCounter(int& value, int version);
    // Puts a ZR-1 song image on the board: the 82 bytes after its length
    // word into the registers 10h to 38h, every further pair of bytes after
    // them (an odd last byte padded with 00). 0 for an image under 84 bytes,
    // which has no complete header.
    int UploadImage(const unsigned char* image, int size);
    // Starts the uploaded song at the master and headphone volumes.
    int StartPlay(int flag, int mv, int hp);
    int StopPlay();
    int SetVolumes(int mv, int hp);
    // Sounds one note of a two-operator voice: octave a, the two operator
    // words as stored (8 bytes), key code b and the note-length type, at
    // the master and headphone volumes.
    int SetupPlay(int a, const unsigned char* parameters, int b, int type, int mv, int hp);
    // Pulses the board's control register.
    int PulseControl();

    // Every command answers 1 once all of its texts went out, 0 when the
    // port failed on the way.

    // Milliseconds a status or counter read waits for its reply (15000 on
    // the board).
    void SetReadTimeout(unsigned ms) { m_readTimeoutMs = ms; }

private:
    bool Send(const char* text);
    bool Send(const std::string& text) { return Send(text.c_str()); }
    int ReadReply(char* buffer, int count);

    // A ZR-1 image's length word and the 82 bytes of its header registers.
    static constexpr int kImageHeaderSize = 84;
    static constexpr int kImageRegisters[41] = {
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D,
        0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B,
        0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38};

    std::unique_ptr<CSerialPort> m_port;
    unsigned m_readTimeoutMs = 15000;
};

// The time and the waits of the board's poll thread. The program uses the
// steady clock; tests give a clock of their own, so that what they check
// does not depend on how fast the machine runs the thread.
class IPollClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~IPollClock() = default;
    virtual TimePoint Now() = 0;
    // Waits on `wake`, whose mutex `lock` holds, until `due` or until `done`
    // holds (checked under the lock whenever `wake` is notified).
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint due,
                           const std::function<bool()>& done) = 0;
};

// Polls the board from a thread of its own and reports to the main frame
// with WM_BOARD_POLL. The thread is stopped by asking: Terminate (and the
// destructor) clear its run flag, wake it and wait for it, so it never ends
// inside a command sequence and the board lock is always released.
class CBoardPollThread {
public:
    // The reads the thread makes through the application; each answers true
    // when the board replied. The counter read fills its value.
    struct Reads {
        std::function<bool()> status;
        std::function<bool(int& value)> counter;
    };

    // A null clock is the steady clock.
    CBoardPollThread(unsigned intervalMs, Reads reads, WindowHandle target, IPollClock* clock = nullptr);
    ~CBoardPollThread();
    CBoardPollThread(const CBoardPollThread&) = delete;
    CBoardPollThread& operator=(const CBoardPollThread&) = delete;

    // The mode bits (bit 0: read the counter rather than the status) and the
    // interval between polls; each change wakes the thread, so a play start
    // is polled at once rather than after the idle interval.
    void SetMode(unsigned bits);
    void ClearMode(unsigned bits);
    void SetInterval(unsigned ms);
    // Ends the thread and waits for it; nothing when it has ended.
    void Terminate();
    bool IsRunning() const { return m_running; }

private:
    void Run();
    // Waits up to ms unless asked to stop or woken by a change; false when
    // asked to stop.
    bool WaitFor(unsigned ms);
    // Waits until the interval has passed since the poll at `last`; false
    // when asked to stop.
    bool WaitForPoll(IPollClock::TimePoint last);
    void Wake();

    std::atomic<unsigned> m_interval;
    std::atomic<unsigned> m_mode{0};
    std::atomic<bool> m_running{false};
    bool m_run = true;        // guarded by m_lock
    unsigned m_changes = 0;   // guarded by m_lock: mode and interval changes
    int m_lastCounter = 0;
    int m_sameCount = 0;
    Reads m_reads;
    WindowHandle m_target;
    IPollClock& m_clock;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
};
