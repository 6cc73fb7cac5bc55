// One QApplication for the whole test run (offscreen, as ctest sets
// QT_QPA_PLATFORM), for the tests that need widgets, with the windowed
// program's style.
#include "app/shared_icon_style.h"
#include "app/tests/support/quit_mark_cleaner.h"

#include <QApplication>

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

const bool g_quitMarkCleaner = CleanQuitMarkAfterEachTest();

} // namespace
