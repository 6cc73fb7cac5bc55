#pragma once
#include <cstddef>
#include <string>

// The serial port of the evaluation board, on termios: 38400 baud, 8 data
// bits, no parity, two stop bits, raw bytes, XON/XOFF flow control both ways.
// Reads return at once with what has arrived; writes go on until every byte
// is out (or the port fails).
class CSerialPort {
public:
    // Opens the device: a path ("/dev/ttyUSB0") as it stands, or a Windows
    // port name "COMn" (n = 1..256) as /dev/ttyS(n-1). Throws -1 when the port
    // cannot be opened, -2 when its settings cannot be set (it is closed
    // again).
    explicit CSerialPort(const std::string& portName);
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // The bytes available now, at most length; 0 when none (or on an error).
    int Read(void* buffer, int length);
    // Writes all bytes; the count written (length, unless the port failed).
    // Nothing for length 0.
    int Write(const void* buffer, int length);

    const std::string& GetDevicePath() const { return m_path; }

    // The device path of a port name (see the constructor); empty when the
    // name is neither a path nor "COMn".
    static std::string DevicePathFor(const std::string& portName);

    // Milliseconds one Write may take in all before it gives up.
    static constexpr int kWriteTimeoutMs = 20000;

private:
    std::string m_path;
    int m_fd = -1;
};
