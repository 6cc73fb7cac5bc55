// One QApplication for the whole test run (offscreen, as ctest sets
// QT_QPA_PLATFORM), for the tests that need widgets, with the windowed
// program's style.
#include "app/shared_icon_style.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_app = new QApplication(m_argc, m_argv);
        InstallSharedIconStyle();
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    int m_argc = 1;
    char m_name[16] = "app_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication* m_app = nullptr;
};

::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A test whose main frame closes ends the program's run as the program does
// (QCoreApplication::exit). Outside QApplication::exec() that leaves the
// thread marked to quit, and from then on every event loop returns at once:
// each later modal dialog of the test run would close before it is seen.
// A test started in a process of its own begins unmarked; so does each test
// here, as exec() clears the mark when it starts and when it returns.
class QuitMarkCleaner : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!qApp) return;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }
};

const bool g_quitMarkCleaner = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new QuitMarkCleaner);
    return true;
}();

} // namespace
