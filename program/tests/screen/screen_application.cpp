#include "program/tests/screen/screen_application.h"

#include "app/shared_icon_style.h"
#include "app/tests/support/quit_mark_cleaner.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct ScreenApplication {
    int argc = 1;
    char name[24] = "dialog_fit_tests";
    char* argv[2] = {name, nullptr};
    QApplication* app = nullptr;
    QSize size;
    std::string config;

    void Drop()
    {
        delete app;
        app = nullptr;
        if (!config.empty()) std::remove(config.c_str());
        config.clear();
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

QApplication& UseScreen(const QSize& size)
{
    ScreenApplication& current = Current();
    if (current.app && current.size == size) return *current.app;
    current.Drop();
    const std::string tag = std::to_string(size.width()) + "x" + std::to_string(size.height());
    current.config = QDir::tempPath().toStdString() + "/sonquill_screen_" + tag + "_" +
                     std::to_string(QCoreApplication::applicationPid()) + ".json";
    std::ofstream(current.config) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )" << size.width()
                                  << R"(, "height": )" << size.height()
                                  << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + current.config).c_str(), 1);
    current.app = new QApplication(current.argc, current.argv);
    current.size = size;
    InstallSharedIconStyle();
    return *current.app;
}
