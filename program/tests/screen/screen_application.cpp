#include "program/tests/screen/screen_application.h"

#include "app/shared_icon_style.h"
#include "app/tests/support/quit_mark_cleaner.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string TempFile(const std::string& stem, const std::string& tag, const char* suffix)
{
    return QDir::tempPath().toStdString() + "/sonquill_" + stem + "_" + tag + "_" + std::to_string(getpid()) + suffix;
}

std::string Read(const std::string& path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The program of that name on PATH, or "".
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Starts the program with its output (both streams) into `log` and `passed`
// as its descriptor 3; it is ended with this process, so that a test that
// crashes leaves no server behind. -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& command, const std::string& log, int passed = -1)
{
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process are made.
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const char* logPath = log.c_str();
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0) return child;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input < 0 || output < 0) _exit(127);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    if (passed >= 0) {
        if (passed == 3) fcntl(3, F_SETFD, 0);
        else dup2(passed, 3);
    }
    execv(argv[0], argv.data());
    _exit(127);
}

// The status the child ended with, or nothing when it is still running
// after `wait` (it is then left running).
std::optional<int> Ended(pid_t child, bool wait)
{
    int status = 0;
    pid_t r;
    do r = waitpid(child, &status, wait ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r != child) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A private X server with one screen, its work area published as a window
// manager publishes that of its panels. The server picks a free display
// itself (-displayfd): test programs run side by side.
class PanelsDisplay {
public:
    ~PanelsDisplay() { Stop(); }

    std::string Start(const TestScreen& screen, const std::string& tag)
    {
        m_log = TempFile("xvfb", tag, ".log");
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return "no pipe for the X server's display number";
        const std::string geometry = std::to_string(screen.size.width()) + "x" + std::to_string(screen.size.height()) + "x24";
        // -noreset: the server keeps the work area when the client that set
        // it disconnects (it would otherwise start afresh without it). No
        // GLX and no keyboard extension: nothing here draws with OpenGL or
        // reads a key from the server (the tests hand Qt their key events),
        // and setting them up (a keymap compiled at every start) took most
        // of the server's start.
        m_server = Spawn({FindProgram("Xvfb"), "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-extension", "GLX",
                          "-extension", "XKEYBOARD", "-screen", "0", geometry, "-dpi", "96"},
                         m_log, ready[1]);
        close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        // Its number comes once it takes connections; a loaded machine may
        // take a while.
        while (m_server > 0 && poll(&wait, 1, 30000) > 0) {
            char c = 0;
            if (read(ready[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(ready[0]);
        if (m_server <= 0 || number.empty()) {
            Stop();
            return "the X server (Xvfb) served no display: " + Read(m_log);
        }
        m_display = ":" + number;
        const QRect area = screen.WorkArea();
        std::ostringstream value;
        value << area.x() << ", " << area.y() << ", " << area.width() << ", " << area.height();
        const std::string setLog = TempFile("xprop", tag, ".log");
        const pid_t set = Spawn({FindProgram("xprop"), "-display", m_display, "-root", "-f", "_NET_WORKAREA", "32c",
                                 "-set", "_NET_WORKAREA", value.str()},
                                setLog);
        const std::optional<int> status = set > 0 ? Ended(set, true) : std::nullopt;
        const std::string said = Read(setLog);
        std::remove(setLog.c_str());
        if (status != 0) {
            Stop();
            return "xprop could not publish the work area: " + said;
        }
        return {};
    }

    void Stop()
    {
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            Ended(m_server, true);
        }
        m_server = -1;
        if (!m_log.empty()) std::remove(m_log.c_str());
        m_log.clear();
        m_display.clear();
    }

    const std::string& Display() const { return m_display; }

private:
    pid_t m_server = -1;
    std::string m_display;
    std::string m_log;
};

// An environment variable set for the screen and put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

struct ScreenApplication {
    int argc = 1;
    char name[24] = "dialog_fit_tests";
    char* argv[2] = {name, nullptr};
    QApplication* app = nullptr;
    std::optional<TestScreen> screen;
    std::string config;
    PanelsDisplay display;
    std::vector<std::unique_ptr<ScopedVariable>> variables;

    void Drop()
    {
        delete app;
        app = nullptr;
        screen.reset();
        if (!config.empty()) std::remove(config.c_str());
        config.clear();
        display.Stop();
        // The last set first, so that a variable set twice ends as it was.
        while (!variables.empty()) variables.pop_back();
    }
    void Set(const char* variable, const std::string& value)
    {
        variables.push_back(std::make_unique<ScopedVariable>(variable, value));
    }
};

ScreenApplication& Current()
{
    static ScreenApplication current;
    return current;
}

// Ends the application with the run.
class ScreenEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Current().Drop(); }
};

::testing::Environment* const g_screenEnvironment = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

const bool g_quitMarkCleaner = CleanQuitMarkAfterEachTest();

} // namespace

std::string Describe(const QRect& r)
{
    std::ostringstream out;
    out << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
    return out.str();
}

std::string TestScreen::Describe() const
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height()) + (HasPanels() ? " with panels" : "");
}

std::string ScreenToolsMissing(const TestScreen& screen)
{
    if (!screen.HasPanels()) return {};
    std::string missing;
    for (const char* program : {"Xvfb", "xprop"})
        if (FindProgram(program).empty()) missing += std::string(missing.empty() ? "" : " and ") + program;
    if (missing.empty()) return {};
    return "a screen with panels needs " + missing + " (packages xvfb and x11-utils; tools/install-deps installs them)";
}

QApplication* UseScreen(const TestScreen& screen, std::string& error)
{
    ScreenApplication& current = Current();
    if (current.app && current.screen && current.screen->size == screen.size && current.screen->panels == screen.panels)
        return current.app;
    current.Drop();
    const std::string tag = std::to_string(screen.size.width()) + "x" + std::to_string(screen.size.height());
    if (screen.HasPanels()) {
        error = current.display.Start(screen, tag);
        if (!error.empty()) return nullptr;
        current.Set("DISPLAY", current.display.Display());
        current.Set("QT_QPA_PLATFORM", "xcb");
        // The plain theme of the X platform, whatever desktop the tests are
        // started from: a desktop's own theme would bring its fonts and
        // button orders.
        current.Set("QT_QPA_PLATFORMTHEME", "generic");
        // Nor a session bus: a desktop's would give the main window its
        // global menu bar, and without one Qt would have the bus library
        // start one for the private display (or fail to, leaking).
        current.Set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    } else {
        current.config = TempFile("screen", tag, ".json");
        std::ofstream(current.config) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )"
                                      << screen.size.width() << R"(, "height": )" << screen.size.height()
                                      << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        current.Set("QT_QPA_PLATFORM", "offscreen:configfile=" + current.config);
    }
    current.app = new QApplication(current.argc, current.argv);
    current.screen = screen;
    InstallSharedIconStyle();
    return current.app;
}
