// A new user's first start on a 1600x1000 screen, in every chip mode and in
// English and Simplified Chinese: the main window lies within the screen's
// free area, each bar lies within the window at its full width, every
// toolbar button shows (none is pushed behind the toolbar's extension
// button), and the Chinese menus carry no English word.
#include "app/tests/support/english_words.h"
#include "app/tests/support/startup_fixture.h"
#include "app/first_start_layout.h"
#include "app/window_placement.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include <iterator>
#include <string>
#include <tuple>

namespace {

struct Installation {
    const char* name;
    std::string ini;     // ZR5_AT.ini's values
    std::string profile; // the profile's Setting values
};

const Installation kInstallations[] = {
    {"chip mode 5, contents class 2, GV", "ZRMode=5\nContentsClass=2\nMakerID=1\nGV=1\n", ""},
    {"chip mode 5, contents class 1", "ZRMode=5\nContentsClass=1\nMakerID=2\nGV=1\n", ""},
    {"chip mode 1", "ZRMode=5\nContentsClass=2\nMakerID=1\nGV=0\n", "ATMode=1\n"},
    {"chip mode 2", "ZRMode=5\nContentsClass=2\nMakerID=1\nGV=0\n", "ATMode=2\n"},
};

class FirstStartTest : public StartupTest {
protected:
    CMainFrame* Start(const Installation& installation, ResLanguage language)
    {
        StringTable().SetLanguage(language);
        WriteIni(installation.ini);
        if (!installation.profile.empty()) WriteProfile("[Setting]\n" + installation.profile);
        CMainFrame* frame = nullptr;
        StartRunning(frame);
        QApplication::processEvents();
        return frame;
    }

    // Everything a first start must fit.
    static void ExpectFits(CMainFrame* frame)
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_EQ(available.size(), QSize(1600, 1000)) << "the test's screen";
        ASSERT_TRUE(frame->isVisible());
        EXPECT_TRUE(available.contains(frame->frameGeometry()))
            << "frame " << frame->frameGeometry().width() << "x" << frame->frameGeometry().height() << " at "
            << frame->frameGeometry().x() << "," << frame->frameGeometry().y();
        for (const QToolBar* bar : frame->findChildren<QToolBar*>()) {
            if (!bar->isVisible()) continue;
            EXPECT_TRUE(frame->rect().contains(bar->geometry()))
                << bar->windowTitle().toStdString() << " reaches " << bar->geometry().right() << " of "
                << frame->width();
            EXPECT_GE(bar->width(), bar->sizeHint().width()) << bar->windowTitle().toStdString() << " is squeezed";
        }
        QToolBar* toolBar = frame->ToolBar();
        ASSERT_NE(toolBar, nullptr);
        for (QAction* action : toolBar->actions()) {
            if (action->isSeparator()) continue;
            const QWidget* button = toolBar->widgetForAction(action);
            EXPECT_TRUE(button && button->isVisible()) << action->toolTip().toStdString() << " is not shown";
        }
    }
};

class FirstStartOf : public FirstStartTest, public ::testing::WithParamInterface<std::tuple<int, ResLanguage>> {};

TEST_P(FirstStartOf, TheWindowAndEveryToolbarButtonFitTheScreen)
{
    const auto [index, language] = GetParam();
    CMainFrame* frame = Start(kInstallations[index], language);
    ASSERT_FALSE(HasFailure());
    ExpectFits(frame);
    if (language != ResLanguage::Chinese) return;
    QStringList offending;
    for (const QAction* a : frame->menuBar()->actions()) {
        QStringList texts{a->text()};
        if (a->menu()) CollectMenu(a->menu(), texts);
        for (const QString& t : texts)
            if (!EnglishWords(t).isEmpty()) offending << t;
    }
    EXPECT_TRUE(offending.isEmpty()) << "English in the Chinese menus:\n" << offending.join(QLatin1Char('\n')).toStdString();
}

// A later start keeps the bars' layout and the main window's place as they
// were left; a place on a screen larger than this one is pulled whole onto
// it, title bar included, and made smaller only where it is larger.
TEST_F(FirstStartTest, AKeptPlaceThatTheScreenNoLongerHoldsIsPulledWholeOntoIt)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect inside = available.marginsRemoved(first_start::kDecoration);
    struct Case {
        const char* what;
        QRect kept; // the window's inside, as the profile keeps it
    } const cases[] = {
        {"past the right and the foot of the screen", {1200, 700, 1500, 600}},
        {"larger than the screen, its title bar above it", {-300, -200, 2400, 1600}},
        {"whole on the screen: as it was left", {50, 150, 1500, 600}},
    };
    CMainFrame* frame = Start(kInstallations[0], ResLanguage::English);
    ASSERT_FALSE(HasFailure());
    const QByteArray bars = frame->saveState();
    const std::string section = "WindowPosition\\" + RuntimeClassName(frame);
    app.ExitInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string profile = "[ToolBarState5]\nState=" + bars.toHex().toUpper().toStdString() + "\n[" + section +
                              "]\nleft=" + std::to_string(c.kept.left()) + "\ntop=" + std::to_string(c.kept.top()) +
                              "\nright=" + std::to_string(c.kept.left() + c.kept.width()) +
                              "\nbottom=" + std::to_string(c.kept.top() + c.kept.height()) + "\n";
        WriteProfile(profile);
        StartFresh({}, [&](CKwtApp& later, CKwtApp::StartResult started) {
            ASSERT_EQ(started, CKwtApp::kStartRunning);
            QApplication::processEvents();
            const QRect shown = later.GetMainFrame()->geometry();
            if (inside.contains(c.kept)) {
                EXPECT_EQ(shown, c.kept);
                return;
            }
            EXPECT_TRUE(inside.contains(shown))
                << "window " << shown.width() << "x" << shown.height() << " at " << shown.x() << "," << shown.y();
            EXPECT_EQ(shown.size(), c.kept.size().boundedTo(inside.size()));
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Installations, FirstStartOf,
                         ::testing::Combine(::testing::Range(0, int(std::size(kInstallations))),
                                            ::testing::Values(ResLanguage::English, ResLanguage::Chinese)),
                         [](const auto& info) {
                             return "installation" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == ResLanguage::Chinese ? "_Chinese" : "_English");
                         });

} // namespace
