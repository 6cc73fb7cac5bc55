#pragma once
// An evaluation board on the master side of a pseudo-terminal: it takes the
// program's text apart into the board's commands ("X", "FFnn", "FC", "F7"
// and 6-character register writes), records everything sent, answers the
// status command with the status text and the counter command with the
// counter text, or stays silent.
#include "platform/tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class FakeBoard {
public:
    explicit FakeBoard(PseudoTerminal& pty)
        : m_pty(pty), m_markLine(::open(pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)),
          m_thread([this] { Run(); })
    {
    }
    ~FakeBoard()
    {
        m_stop = true;
        m_thread.join();
        if (m_markLine >= 0) ::close(m_markLine);
    }
    FakeBoard(const FakeBoard&) = delete;
    FakeBoard& operator=(const FakeBoard&) = delete;

    std::atomic<bool> answering{true};

    void SetStatus(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_status = text;
    }
    void SetCounter(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_counter = text;
    }
    // What the program sent since the last call, up to this call. A mark
    // written to the program's side of the line after its writes reaches
    // the board behind them, so once the mark has come in, all the program
    // wrote before the call is here: no guess at a quiet time, which a
    // loaded machine can outlast. (Only writes the program has finished
    // count; one that runs on in another thread is taken by a later call.)
    std::string TakeSent()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const std::size_t mark = ++m_marksWritten;
        lock.unlock();
        const bool written = m_markLine >= 0 && ::write(m_markLine, &kMark, 1) == 1;
        lock.lock();
        if (written) m_markSeen.wait_for(lock, std::chrono::seconds(30), [&] { return m_marksSeen >= mark; });
        const std::size_t end = m_marksSeen >= mark ? m_sentAtMark : m_sent.size();
        std::string sent = m_sent.substr(0, end);
        m_sent.erase(0, end);
        m_sentAtMark -= std::min(m_sentAtMark, end);
        return sent;
    }

private:
    // Never a character of the board's commands.
    static constexpr char kMark = '#';

    // The length of the command at the front of the text, 0 while it is
    // not complete.
    static std::size_t CommandLength(const std::string& text, std::size_t at)
    {
        if (at >= text.size()) return 0;
        std::size_t length = 6;
        if (text[at] == 'X') length = 1;
        else if (text[at] == 'F') length = at + 1 < text.size() && text[at + 1] == 'F' ? 4 : 2;
        return text.size() - at >= length ? length : 0;
    }
    void Run()
    {
        std::string pending;
        while (!m_stop) {
            const std::string read = m_pty.ReadAvailable(5);
            if (read.empty()) continue;
            std::string got;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                for (char c : read) {
                    if (c != kMark) {
                        got += c;
                        m_sent += c;
                        continue;
                    }
                    ++m_marksSeen;
                    m_sentAtMark = m_sent.size();
                }
            }
            m_markSeen.notify_all();
            pending += got;
            std::size_t at = 0;
            while (std::size_t length = CommandLength(pending, at)) {
                const std::string command = pending.substr(at, length);
                at += length;
                std::string reply;
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    if (command == "FC") reply = m_status;
                    if (command == "F7") reply = m_counter;
                }
                if (answering && !reply.empty()) m_pty.Write(reply);
            }
            pending.erase(0, at);
        }
    }

    PseudoTerminal& m_pty;
    // The test's own end of the program's side of the line, for the marks.
    const int m_markLine;
    std::mutex m_lock;
    std::condition_variable m_markSeen;
    std::string m_status = "12";
    std::string m_counter = "0000";
    std::string m_sent;
    std::size_t m_marksWritten = 0;
    std::size_t m_marksSeen = 0;
    std::size_t m_sentAtMark = 0; // the length of m_sent when the last mark came
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
