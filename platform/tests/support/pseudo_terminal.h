#pragma once
// A pseudo-terminal pair: the program opens the slave side as its serial
// port, the test plays the device on the master side.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        if (const char* name = ptsname(m_master)) m_slavePath = name;
        // Keep the slave side open so that the master never sees a hang-up
        // between the program's opens.
        m_keep = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal()
    {
        if (m_keep >= 0) close(m_keep);
        if (m_master >= 0) close(m_master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return m_master >= 0 && !m_slavePath.empty(); }
    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master; }

    // Reads what the program wrote until it stops for quietMs.
    std::string ReadAvailable(int quietMs = 50) const
    {
        std::string out;
        char buffer[256];
        for (;;) {
            pollfd pfd{m_master, POLLIN, 0};
            if (poll(&pfd, 1, quietMs) <= 0) break;
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, std::size_t(n));
        }
        return out;
    }
    void Write(const std::string& bytes) const
    {
        if (write(m_master, bytes.data(), bytes.size()) < 0) {}
    }

private:
    int m_master = -1;
    int m_keep = -1;
    std::string m_slavePath;
};
