#pragma once
// A fake evaluation board on a pseudo-terminal: answers the board's status
// command ("FC") with "12" while it is answering.
#include "platform/tests/support/pseudo_terminal.h"

#include <atomic>
#include <string>
#include <thread>

class AnsweringBoard {
public:
    explicit AnsweringBoard(PseudoTerminal& pty) : m_pty(pty), m_thread([this] { Run(); }) {}
    ~AnsweringBoard()
    {
        m_stop = true;
        m_thread.join();
    }
    std::atomic<bool> answering{true};

private:
    void Run()
    {
        std::string pending;
        while (!m_stop) {
            pending += m_pty.ReadAvailable(10);
            std::size_t at;
            while ((at = pending.find("FC")) != std::string::npos) {
                pending.erase(0, at + 2);
                if (answering) m_pty.Write("12");
            }
        }
    }
    PseudoTerminal& m_pty;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
