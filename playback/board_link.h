#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/app_services.h"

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
    int StopPlay();
    // Sounds one note of a two-operator voice: octave a, the two operator
    // words as stored (8 bytes), key code b and the note-length type, at
    // the master and headphone volumes.
    int SetupPlay(int a, const unsigned char* parameters, int b, int type, int mv, int hp);
    // Pulses the board's control register.
    int PulseControl();

    // Milliseconds a status read waits for its reply (15000 on the board).
    void SetReadTimeout(unsigned ms) { m_readTimeoutMs = ms; }

private:
    int Send(const char* text);
    int ReadReply(char* buffer, int count);

    std::unique_ptr<CSerialPort> m_port;
    unsigned m_readTimeoutMs = 15000;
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

    CBoardPollThread(unsigned intervalMs, Reads reads, WindowHandle target);
    ~CBoardPollThread();
    CBoardPollThread(const CBoardPollThread&) = delete;
    CBoardPollThread& operator=(const CBoardPollThread&) = delete;

    void SetMode(unsigned bits);
    void ClearMode(unsigned bits);
    void SetInterval(unsigned ms);
    // Ends the thread and waits for it; nothing when it has ended.
    void Terminate();
    bool IsRunning() const { return m_running; }

private:
    void Run();
    // Waits up to ms unless asked to stop; false when asked to stop.
    bool WaitFor(unsigned ms);

    std::atomic<unsigned> m_interval;
    std::atomic<unsigned> m_mode{0};
    std::atomic<bool> m_running{false};
    bool m_run = true; // guarded by m_lock
    int m_lastCounter = 0;
    int m_sameCount = 0;
    Reads m_reads;
    WindowHandle m_target;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
};
