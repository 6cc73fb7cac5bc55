// One QApplication for the run of the first-start tests, off screen on a
// screen of 1600x1000 pixels (a common laptop's): the offscreen platform
// takes its screens from a configuration file.
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class ScreenEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string config = QDir::tempPath().toStdString() + "/sonquill_screen_1600x1000_" +
                                   std::to_string(QCoreApplication::applicationPid()) + ".json";
        std::ofstream(config) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600,)"
                                 R"( "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        m_config = config;
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        m_app = new QApplication(m_argc, m_argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
        std::remove(m_config.c_str());
    }

private:
    int m_argc = 1;
    char m_name[24] = "first_start_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication* m_app = nullptr;
    std::string m_config;
};

::testing::Environment* const g_screenEnvironment = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

} // namespace
