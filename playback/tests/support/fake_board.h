#pragma once
// An evaluation board on the master side of a pseudo-terminal: it takes the
// program's text apart into the board's commands ("X", "FFnn", "FC", "F7"
// and 6-character register writes), records everything sent, answers the
// status command with the status text and the counter command with the
// counter text, or stays silent.
#include "platform/tests/support/pseudo_terminal.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

class FakeBoard {
public:
    explicit FakeBoard(PseudoTerminal& pty) : m_pty(pty), m_thread([this] { Run(); }) {}
    ~FakeBoard()
    {
        m_stop = true;
        m_thread.join();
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
    // What the program sent since the last call, once nothing more has come
    // for quietMs.
    std::string TakeSent(int quietMs = 60)
    {
        for (;;) {
            const std::size_t before = Received();
            std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
            if (Received() == before) break;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        std::string sent;
        sent.swap(m_sent);
        return sent;
    }

private:
    std::size_t Received()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received;
    }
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
            const std::string got = m_pty.ReadAvailable(5);
            if (got.empty()) continue;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_sent += got;
                m_received += got.size();
            }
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
    std::mutex m_lock;
    std::string m_status = "12";
    std::string m_counter = "0000";
    std::string m_sent;
    std::size_t m_received = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
