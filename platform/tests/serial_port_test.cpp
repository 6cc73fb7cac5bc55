/*
 * Tests the serial port class and the single-instance lock against the operating system itself. A
 * pseudo-terminal plays the device at the far end of the serial line, and a forked child plays a
 * second process that ends while it holds the lock.
 */
#include "platform/serial_port.h"
#include "platform/single_instance.h"
#include "platform/tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>

#include <filesystem>

// COM numbers start at 1 and ttyS numbers at 0, so COM12 becomes /dev/ttyS11. Device paths pass
// unchanged, and a malformed or out-of-range name gives an empty path.
TEST(SerialPort, DevicePathOfPortNames)
{
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM1", "/dev/ttyS0"}, {"COM4", "/dev/ttyS3"}, {"COM12", "/dev/ttyS11"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"COM0", ""},           {"COM", ""},           {"COM1a", ""},         {"com1", ""},
        {"COM9999", ""},        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CSerialPort::DevicePathFor(c.name), c.path) << c.name;
}

TEST(SerialPort, OpenFailuresThrowMinusOne)
{
    // Three ways to fail: a device that does not exist, a name without a path, and a file that
    // opens but is no terminal.
    for (const char* name : {"/nonexistent/tty", "COM0", "/dev/null"}) {
        try {
            CSerialPort port(name);
            ADD_FAILURE() << name << " opened";
        } catch (int code) {
            EXPECT_EQ(code, -1) << name;
        }
    }
}

TEST(SerialPort, TalksOverAPseudoTerminalWithTheBoardSettings)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    CSerialPort port(pty.SlavePath());

    // Both ends of a pseudo-terminal share one set of attributes, so the master shows what the
    // port set on the slave.
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.Master(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B38400));

    char nothing[4];
    EXPECT_EQ(port.Read(nothing, 4), 0) << "reads return at once";
    EXPECT_EQ(port.Write("FC", 2), 2);
    EXPECT_EQ(pty.ReadAvailable(), "FC");
    pty.Write("12");
    char reply[2] = {0, 0};
    int got = 0;
    // Reads do not block and may return a part, so this gathers bytes for up to 200 tries, a
    // millisecond apart.
    for (int n = 0; n < 200 && got < 2; ++n) {
        got += port.Read(reply + got, 2 - got);
        if (got < 2) usleep(1000);
    }
    ASSERT_EQ(got, 2);
    EXPECT_EQ(std::string(reply, 2), "12");
    EXPECT_EQ(port.Write("", 0), 0);
}

TEST(SingleInstance, OneHolderPerLockFileAndNoStaleLock)
{
    // The process id keeps test runs that overlap from sharing a folder.
    const std::string folder = (std::filesystem::temp_directory_path() / ("sq_lock_" + std::to_string(getpid()))).string();
    const std::string path = folder + "/sub/app.lock";
    {
        CSingleInstanceLock first, second;
        ASSERT_TRUE(first.Acquire(path));
        EXPECT_TRUE(first.IsHeld());
        // Refused although both objects live in the same process.
        EXPECT_FALSE(second.Acquire(path));
        first.Release();
        EXPECT_TRUE(second.Acquire(path));
    }
    // A holder that died without releasing leaves the file, not the lock.
    const pid_t child = fork();
    if (child == 0) {
        CSingleInstanceLock held;
        // _exit runs no destructors, so the lock is still held when the child ends; the exit code
        // reports whether it was acquired at all.
        _exit(held.Acquire(path) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    CSingleInstanceLock after;
    EXPECT_TRUE(after.Acquire(path));
    after.Release();
    std::filesystem::remove_all(folder);
}
