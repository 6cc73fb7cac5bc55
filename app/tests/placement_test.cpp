#include "app/window_placement.h"
#include "app/tests/support/app_test_support.h"

#include <QMainWindow>

#include <climits>

namespace {

const std::string kSection = "WindowPosition\\QMainWindow";

} // namespace

TEST_F(AppTest, SaveWritesTheNineValuesInOrder)
{
    QMainWindow window;
    window.setGeometry(30, 40, 300, 200);
    ASSERT_EQ(app.SaveWindowPlacement(&window), 0);
    EXPECT_EQ(ReadAll(ProfilePath()), "[WindowPosition\\QMainWindow]\n"
                                      "showCmd=1\nptMinPositionX=0\nptMinPositionY=0\n"
                                      "ptMaxPositionX=0\nptMaxPositionY=0\n"
                                      "top=40\nbottom=240\nleft=30\nright=330\n");
}

TEST_F(AppTest, SaveStopsAtTheFirstFailedWrite)
{
    WriteAll(dir.File("blocker"), "not a folder");
    app.OpenProfile(dir.File("blocker/Tavrin.ini"));
    QMainWindow window;
    EXPECT_EQ(app.SaveWindowPlacement(&window), -1);
}

TEST_F(AppTest, RestoreReadsThePositionWithTheGivenDefaults)
{
    QMainWindow window;
    window.setGeometry(0, 0, 320, 240);
    EXPECT_EQ(app.RestoreWindowPlacement(&window, 0, 10, 20, 810, 620), 0);
    EXPECT_EQ(window.geometry(), QRect(10, 20, 800, 600));
    EXPECT_FALSE(window.isVisible());

    app.WriteProfileInt(kSection, "left", 50);
    app.WriteProfileInt(kSection, "top", 60);
    app.WriteProfileInt(kSection, "right", 450);
    app.WriteProfileInt(kSection, "bottom", 360);
    app.WriteProfileInt(kSection, "ptMaxPositionX", -4);
    app.RestoreWindowPlacement(&window, 0, 0, 0, 800, 600);
    EXPECT_EQ(window.geometry(), QRect(50, 60, 400, 300));
    EXPECT_EQ(GetWindowPlacement(&window).maxX, -4);
}

TEST_F(AppTest, RestoreWithoutRightAndBottomKeepsTheWindowsSize)
{
    QMainWindow window;
    window.setGeometry(5, 5, 321, 123);
    app.WriteProfileInt(kSection, "left", 100);
    app.WriteProfileInt(kSection, "top", 200);
    app.WriteProfileInt(kSection, "right", 999);
    app.RestoreWindowPlacement(&window, 0, 0, 0, 0, 0);
    EXPECT_EQ(window.geometry(), QRect(100, 200, 321, 123));
}

TEST_F(AppTest, RestoreShowsOnlyWithShowOneOutsideBatchMode)
{
    struct Case {
        int show;
        bool batch, visible;
    };
    const Case cases[] = {{1, false, true}, {0, false, false}, {2, false, false}, {1, true, false}};
    for (const auto& c : cases) {
        QMainWindow window;
        app.SetOutputPath(c.batch ? "/tmp/out.mmf" : "");
        app.RestoreWindowPlacement(&window, c.show, 0, 0, 640, 480);
        EXPECT_EQ(window.isVisible(), c.visible) << c.show << " " << c.batch;
    }
}

TEST_F(AppTest, AMaximisedWindowIsRestoredInItsNormalState)
{
    {
        QMainWindow window;
        window.setGeometry(70, 80, 400, 300);
        window.showMaximized();
        ASSERT_TRUE(window.isMaximized());
        ASSERT_EQ(app.SaveWindowPlacement(&window), 0);
        EXPECT_EQ(app.GetProfileInt(kSection, "showCmd", 0), 3);
    }
    QMainWindow window;
    window.showMaximized();
    app.RestoreWindowPlacement(&window, 1, 0, 0, 800, 600);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_TRUE(window.isVisible());
    const WindowPlacement p = GetWindowPlacement(&window);
    EXPECT_EQ(p.showCmd, 1);
    EXPECT_EQ(p.left, app.GetProfileInt(kSection, "left", -1));
    EXPECT_EQ(p.top, app.GetProfileInt(kSection, "top", -1));
}

TEST_F(AppTest, RestoreSurvivesNonsenseInTheProfile)
{
    QMainWindow window;
    app.WriteProfileInt(kSection, "left", INT_MAX);
    app.WriteProfileInt(kSection, "top", INT_MIN);
    app.WriteProfileInt(kSection, "right", INT_MIN);
    app.WriteProfileInt(kSection, "bottom", INT_MAX);
    EXPECT_EQ(app.RestoreWindowPlacement(&window, 0, 0, 0, 800, 600), 0);
    EXPECT_EQ(app.RestoreWindowPlacement(&window, 0, 0, 0, 0, 0), 0);
}
