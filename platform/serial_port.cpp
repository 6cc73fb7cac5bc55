#include "platform/serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

std::string CSerialPort::DevicePathFor(const std::string& portName)
{
    if (!portName.empty() && portName[0] == '/') return portName;
    if (portName.size() < 4 || portName.compare(0, 3, "COM") != 0) return std::string();
    const std::string digits = portName.substr(3);
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::string();
    const int n = std::atoi(digits.c_str());
    if (n < 1 || n > 256) return std::string();
    return "/dev/ttyS" + std::to_string(n - 1);
}

CSerialPort::CSerialPort(const std::string& portName) : m_path(DevicePathFor(portName))
{
    if (m_path.empty()) throw -1;
    m_fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) throw -1;
    // Only a terminal device is a serial port; nobody else may open it while
    // the board talks on it.
    if (::isatty(m_fd) != 1) {
        ::close(m_fd);
        throw -1;
    }
    ::ioctl(m_fd, TIOCEXCL);

    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        ::close(m_fd);
        throw -2;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
    tio.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL;
    tio.c_iflag |= IXON | IXOFF;
    tio.c_iflag &= ~(INPCK | IXANY);
    tio.c_cc[VSTART] = 17;
    tio.c_cc[VSTOP] = 19;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B38400) != 0 || ::cfsetospeed(&tio, B38400) != 0 ||
        ::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
        ::close(m_fd);
        throw -2;
    }
    ::tcflush(m_fd, TCIOFLUSH);
    // The board takes a raised RTS line as "send"; a device without modem
    // lines (a pseudo-terminal) refuses, which is harmless.
    int rts = TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIS, &rts);
}

CSerialPort::~CSerialPort()
{
    if (m_fd >= 0) ::close(m_fd);
}

int CSerialPort::Read(void* buffer, int length)
{
    if (length <= 0) return 0;
    const ssize_t n = ::read(m_fd, buffer, std::size_t(length));
    return n > 0 ? int(n) : 0;
}

int CSerialPort::Write(const void* buffer, int length)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    int done = 0;
    // The whole write gets 20 s, however often the queue fills up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    while (done < length) {
        const ssize_t n = ::write(m_fd, p + done, std::size_t(length - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        // The output queue is full: wait until it drains.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd pfd{m_fd, POLLOUT, 0};
        if (::poll(&pfd, 1, int(left)) <= 0) break;
    }
    return done;
}
