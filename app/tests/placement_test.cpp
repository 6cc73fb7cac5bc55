/*
 * Checks where windows open and how their places are kept in the profile. The AppTest cases save
 * and restore a plain QMainWindow through the app and compare the profile's values with the
 * window's geometry. The table tests give the placing functions screens, owners and taken places
 * as plain numbers, so they need no real windows, while the toolbar test lays out a real but
 * unshown main window. The last group starts the program and opens its mixer and about box by
 * command, to see that those rules reach the real dialogs.
 */
#include "app/window_placement.h"

#include "app/about_dlg.h"
#include "app/command_ids.h"
#include "app/first_start_layout.h"
#include "app/mixer_ch16_dlg.h"
#include "app/mixer_dlg.h"
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/modal_driver.h"
#include "app/tests/support/startup_fixture.h"
#include "core/document/zr1_doc.h"
#include "core/services/modes.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QLayout>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The section ends in the window's class name, so the plain QMainWindow objects of these tests
// share one section, and the dialogs further down have their own.
const std::string kSection = "WindowPosition\\QMainWindow";

} // namespace

TEST_F(AppTest, SaveWritesTheNineValuesInOrder)
{
    QMainWindow window;
    window.setGeometry(30, 40, 300, 200);
    // Right and bottom are saved as left + width and top + height: 30 + 300 = 330 and 40 + 200 =
    // 240. QRect::right() and bottom() would give one less.
    ASSERT_EQ(app.SaveWindowPlacement(&window), 0);
    EXPECT_EQ(ReadAll(ProfilePath()), "[WindowPosition\\QMainWindow]\n"
                                      "showCmd=1\nptMinPositionX=0\nptMinPositionY=0\n"
                                      "ptMaxPositionX=0\nptMaxPositionY=0\n"
                                      "top=40\nbottom=240\nleft=30\nright=330\n");
}

TEST_F(AppTest, SaveStopsAtTheFirstFailedWrite)
{
    // A plain file stands where the profile's folder would have to be, so the profile cannot be
    // created and the write fails.
    WriteAll(dir.File("blocker"), "not a folder");
    app.OpenProfile(dir.File("blocker/Tavrin.ini"));
    QMainWindow window;
    EXPECT_EQ(app.SaveWindowPlacement(&window), -1);
}

TEST_F(AppTest, RestoreReadsThePositionWithTheGivenDefaults)
{
    QMainWindow window;
    window.setGeometry(0, 0, 320, 240);
    // The four numbers after the show value are left, top, right and bottom, used while the
    // profile has no entry: 810 - 10 and 620 - 20 give the size 800 by 600.
    EXPECT_EQ(app.RestoreWindowPlacement(&window, 0, 10, 20, 810, 620), 0);
    EXPECT_EQ(window.geometry(), QRect(10, 20, 800, 600));
    EXPECT_FALSE(window.isVisible());

    app.WriteProfileInt(kSection, "left", 50);
    app.WriteProfileInt(kSection, "top", 60);
    app.WriteProfileInt(kSection, "right", 450);
    app.WriteProfileInt(kSection, "bottom", 360);
    app.WriteProfileInt(kSection, "ptMaxPositionX", -4);
    // Entries in the profile win over the defaults: 450 - 50 and 360 - 60 give 400 by 300. The
    // maximised position has no effect on the geometry and is read back through
    // GetWindowPlacement.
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
    // A right edge alone is not enough for a size. Bottom is absent and its default is 0, so the
    // window moves to (100, 200) but stays 321 by 123, and 999 is not used.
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
    // Only the exact value 1 shows the window; 2 does not count as true. The last row has 1 as
    // well, but batch mode keeps the window hidden.
    const Case cases[] = {{1, false, true}, {0, false, false}, {2, false, false}, {1, true, false}};
    for (const auto& c : cases) {
        // A new window for each case, so that one shown by an earlier case cannot pass for the
        // result of this one.
        QMainWindow window;
        app.SetOutputPath(c.batch ? "/tmp/out.mmf" : "");
        app.RestoreWindowPlacement(&window, c.show, 0, 0, 640, 480);
        EXPECT_EQ(window.isVisible(), c.visible) << c.show << " " << c.batch;
    }
}

TEST_F(AppTest, AMaximisedWindowIsRestoredInItsNormalState)
{
    {
        // The inner scope destroys this window before the next one is made, so only the profile
        // carries the placement over.
        QMainWindow window;
        window.setGeometry(70, 80, 400, 300);
        window.showMaximized();
        ASSERT_TRUE(window.isMaximized());
        ASSERT_EQ(app.SaveWindowPlacement(&window), 0);
        EXPECT_EQ(app.GetProfileInt(kSection, "showCmd", 0), 3);
    }
    QMainWindow window;
    // The second window starts maximised, so the restore has to take that state away and not
    // merely leave it unset.
    window.showMaximized();
    app.RestoreWindowPlacement(&window, 1, 0, 0, 800, 600);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_TRUE(window.isVisible());
    const WindowPlacement p = GetWindowPlacement(&window);
    EXPECT_EQ(p.showCmd, 1);
    // The place is compared with what the profile holds, not with 70 and 80, so the test does not
    // depend on which normal rectangle the platform reported for the maximised window. The default
    // -1 would expose a missing entry.
    EXPECT_EQ(p.left, app.GetProfileInt(kSection, "left", -1));
    EXPECT_EQ(p.top, app.GetProfileInt(kSection, "top", -1));
}

TEST_F(AppTest, RestoreSurvivesNonsenseInTheProfile)
{
    QMainWindow window;
    // Both sizes are out of the range of int: right - left is INT_MIN - INT_MAX, and bottom - top
    // is INT_MAX - INT_MIN. Only the return value is checked, as no particular geometry is
    // promised for such input.
    app.WriteProfileInt(kSection, "left", INT_MAX);
    app.WriteProfileInt(kSection, "top", INT_MIN);
    app.WriteProfileInt(kSection, "right", INT_MIN);
    app.WriteProfileInt(kSection, "bottom", INT_MAX);
    EXPECT_EQ(app.RestoreWindowPlacement(&window, 0, 0, 0, 800, 600), 0);
    // All four entries are present, so the zero defaults do not bring back the window's own size
    // as they do when right and bottom are missing.
    EXPECT_EQ(app.RestoreWindowPlacement(&window, 0, 0, 0, 0, 0), 0);
}

// ---------------------------------------------------------------------------
// Where a dialog that is a window of its own opens

TEST(DialogOpenPositionTest, CentredOverItsOwnerFirstThenWhereItWasWhileAScreenHoldsItsWholeFrame)
{
    const QRect one(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);
    const QSize size(300, 200);
    // A title bar and borders the window manager has still to draw.
    const QMargins frame(1, 20, 1, 4);
    struct Case {
        const char* what;
        QSize size;
        std::optional<QPoint> saved;
        QRect owner;
        std::vector<QRect> screens;
        QPoint expected;
        // Rows that leave this out have no frame still to come, so the size alone is what must
        // fit.
        QMargins frame = QMargins();
    };
    // Centring uses the bare size: 100 + (800 - 300) / 2 = 350 and 100 + (600 - 200) / 2 = 300.
    // Pulling in counts the frame too: it makes 302 by 224, so the last place is 1280 - 302 = 978
    // and 1024 - 224 = 800, against 980 and 824 without it. The row 1000 high shows both: x stays
    // at (1280 - 300) / 2 = 490, and y goes from 12 to 0 because 1000 + 24 fills the screen.
    const Case cases[] = {
        {"first open: over the owner's middle", size, {}, QRect(100, 100, 800, 600), {one}, QPoint(350, 300)},
        {"first open: kept on the owner's screen", size, {}, QRect(1000, 0, 800, 600), {one, right}, QPoint(1280, 200)},
        {"first open: an owner past the screen's edge", size, {}, QRect(1100, 900, 800, 600), {one}, QPoint(980, 824)},
        {"first open: larger than the screen", QSize(1400, 1100), {}, QRect(0, 0, 1280, 1024), {one}, QPoint(0, 0)},
        {"first open: no owner placed", size, {}, QRect(), {one}, QPoint(490, 412)},
        {"first open: centred as before where its frame fits", size, {}, QRect(100, 100, 800, 600), {one},
         QPoint(350, 300), frame},
        {"first open: the frame still to come kept inside", size, {}, QRect(1100, 900, 800, 600), {one},
         QPoint(978, 800), frame},
        {"first open: as tall as the screen with its title bar", QSize(300, 1000), {}, QRect(0, 0, 1280, 1024), {one},
         QPoint(490, 0), frame},
        {"saved: kept", size, QPoint(140, 90), QRect(0, 0, 800, 600), {one}, QPoint(140, 90)},
        {"saved: sticking out below, pulled up whole", size, QPoint(1100, 950), QRect(), {one}, QPoint(980, 824)},
        {"saved: whole but for the frame still to come, pulled in by it", size, QPoint(980, 824), QRect(), {one},
         QPoint(978, 800), frame},
        {"saved: kept on the second screen", size, QPoint(1500, 200), QRect(), {one, right}, QPoint(1500, 200)},
        {"saved: across two screens, pulled onto the one of its corner", size, QPoint(1200, 200), QRect(),
         {one, right}, QPoint(980, 200)},
        {"saved: the second screen gone", size, QPoint(1500, 200), QRect(), {one}, QPoint(980, 200)},
        {"saved: above the screen", size, QPoint(200, -50), QRect(), {one}, QPoint(200, 0)},
        {"saved: only a sliver of its corner on the screen", size, QPoint(1270, 1010), QRect(), {one},
         QPoint(980, 824)},
        {"saved: nonsense in the profile", size, QPoint(INT_MAX, INT_MIN), QRect(), {one}, QPoint(980, 0)},
        {"no screen at all", size, QPoint(-5000, 7), QRect(), {}, QPoint(-5000, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogOpenPosition(c.size, c.saved, c.owner, c.screens, c.frame), c.expected) << c.what;
}

// ---------------------------------------------------------------------------
// Where the main window opens from the place it was left at

TEST(KeptRectOnScreenTest, KeptWhileAScreenHoldsItWholeElsePulledOntoTheNearestAndSmallerOnlyWhereLarger)
{
    const QRect one(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);
    struct Case {
        const char* what;
        QRect kept;
        std::vector<QRect> screens;
        QRect expected;
    };
    // The size is cut first, then the place is pulled in. With the second screen gone, 1500 by
    // 1000 becomes 1280 by 1000, and y goes from 30 to 1024 - 1000 = 24. Across two screens the
    // top left corner decides: (1000, 100) is on the first, so x becomes 1280 - 800 = 480 although
    // more of the window lay there than on the second.
    const Case cases[] = {
        {"whole on the screen: kept", {100, 50, 800, 600}, {one}, {100, 50, 800, 600}},
        {"whole on the second screen: kept", {1400, 30, 1500, 1000}, {one, right}, {1400, 30, 1500, 1000}},
        {"the second screen gone: pulled onto the first, as large as it", {1400, 30, 1500, 1000}, {one},
         {0, 24, 1280, 1000}},
        {"past the foot of a smaller screen: moved up, same size", {200, 700, 800, 600}, {one}, {200, 424, 800, 600}},
        {"larger than the screen both ways: the screen's size", {-40, -40, 3000, 2000}, {one}, {0, 0, 1280, 1024}},
        {"across two screens: onto the one of its corner", {1000, 100, 800, 600}, {one, right}, {480, 100, 800, 600}},
        {"no screen: as it was", {-5000, 7, 800, 600}, {}, {-5000, 7, 800, 600}},
    };
    for (const Case& c : cases) {
        const QRect fitted = KeptRectOnScreen(c.kept, c.screens);
        EXPECT_EQ(fitted, c.expected) << c.what;
        // The screen it is put on is the one KeptRectScreen names.
        const int screen = KeptRectScreen(c.kept, c.screens);
        // The index is -1 without screens, so it may be used on the vector only in the other
        // branch.
        if (c.screens.empty()) EXPECT_EQ(screen, -1) << c.what;
        else EXPECT_TRUE(c.screens[std::size_t(screen)].contains(fitted)) << c.what;
    }
}

// The bars' rows of a kept layout on a screen narrower than the one it was
// kept on: a row wider than the screen is wrapped in its place, the others
// stay as they were.
TEST(WrapRowsWiderThanTest, OnlyTheRowsWiderThanTheScreenAreWrapped)
{
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    std::map<std::string, QToolBar*> bars;
    std::vector<QToolBar*> all;
    // Adds a bar at the end of its area. The panel's fixed width sets the bar's width up to the
    // margins of the style, which is why the limits below are built from size hints and not from
    // these numbers.
    auto add = [&](const std::string& name, int width, Qt::ToolBarArea area, bool breakBefore) {
        auto* bar = new QToolBar(QString::fromStdString(name), &window);
        bar->setObjectName(QString::fromStdString(name));
        auto* panel = new QWidget;
        panel->setFixedSize(width, 20);
        bar->addWidget(panel);
        // The break goes behind what the area already holds, so it has to be added before the bar
        // that is to start the new row.
        if (breakBefore) window.addToolBarBreak(area);
        window.addToolBar(area, bar);
        bars[name] = bar;
        all.push_back(bar);
    };
    // Top: [a b] [c d e]; bottom: [f g].
    add("a", 200, Qt::TopToolBarArea, false);
    add("b", 200, Qt::TopToolBarArea, false);
    add("c", 300, Qt::TopToolBarArea, true);
    add("d", 300, Qt::TopToolBarArea, false);
    add("e", 300, Qt::TopToolBarArea, false);
    add("f", 400, Qt::BottomToolBarArea, false);
    add("g", 400, Qt::BottomToolBarArea, false);
    // Wide enough for the widest row, three panels of 300, so that the window does not have to
    // squeeze a row before the test begins.
    window.resize(1800, 700);
    // A layout's spacing can be negative when the style sets none, and that would make the limits
    // too small.
    const int spacing = std::max(0, window.layout()->spacing());
    auto w = [&](const std::string& name) { return bars[name]->sizeHint().width(); };
    // The rows as the window lays them out: each bar's row by its top edge,
    // the rows in the order of their bars' names.
    auto rows = [&] {
        // The window is never shown, so the layout has to be run by hand before the bars' geometry
        // can be read.
        window.layout()->activate();
        std::map<std::pair<int, int>, std::string> byTop;
        // Bars of the same area and top edge are joined into one name, in the order they were
        // added, so "cde" is one row of three bars. The area is part of the key, since equal top
        // edges in two areas are not one row.
        for (QToolBar* bar : all)
            byTop[{int(window.toolBarArea(bar)), bar->geometry().top()}] += bar->objectName().toStdString();
        std::vector<std::string> out;
        for (const auto& [top, names] : byTop) out.push_back(names);
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(rows(), (std::vector<std::string>{"ab", "cde", "fg"})) << "the kept layout";

    // The limit is exactly the width of [c d e]: a row as wide as the screen still fits, and only
    // a wider one is wrapped.
    EXPECT_FALSE(first_start::WrapRowsWiderThan(window, all, w("c") + w("d") + w("e") + 2 * spacing))
        << "every row fits, yet one is said to be wrapped";
    EXPECT_EQ(rows(), (std::vector<std::string>{"ab", "cde", "fg"})) << "every row fits: kept";

    // Narrower than [c d e] and [f g] only.
    EXPECT_TRUE(first_start::WrapRowsWiderThan(window, all, w("c") + w("d") + spacing));
    // The limit holds two panels of 300: e no longer fits beside c and d, f and g at 400 each get
    // a row of their own, and [a b] with 2 * 200 stays whole.
    EXPECT_EQ(rows(), (std::vector<std::string>{"ab", "cd", "e", "f", "g"}));
    // The wrapped rows keep their place: below [a b] in the top area.
    EXPECT_LT(bars["b"]->geometry().top(), bars["c"]->geometry().top());
    EXPECT_LT(bars["c"]->geometry().top(), bars["e"]->geometry().top());

    // A hidden bar takes no room: [c d] fits without e.
    bars["e"]->hide();
    EXPECT_FALSE(first_start::WrapRowsWiderThan(window, all, w("c") + w("d") + spacing))
        << "the row of c and d fits once e is hidden, yet is said to be wrapped";
}

// ---------------------------------------------------------------------------
// Where a window of the MDI area opens that the profile does not place

TEST(NewWindowRectTest, BelowThePanelWhereItFitsElseAsHighAsItMustAndSmallerOnlyInASmallerArea)
{
    const QSize pianoRoll(600, 400);
    const QPoint belowPanel(0, 48);
    // The Score Window at the corner, the windows of the Window menu
    // cascaded below its control panel.
    const std::vector<QPoint> cascade{{0, 0}, {0, 48}, {25, 73}, {50, 98}, {75, 123}, {100, 148}};
    struct Case {
        const char* what;
        QSize area, size;
        QPoint origin;
        std::vector<QPoint> taken;
        QRect expected;
    };
    // Each step goes 25 right and 25 down, and a step is passed over if its place is taken before
    // or after it is pulled in. With the full cascade, (50, 98) would be pulled up to the free
    // (50, 75), but it counts as taken; the first free step is (125, 173), which ends at y 475 -
    // 400 = 75. In the row after it, (0, 48) is free but its pulled-up place (0, 47) is not, so
    // (25, 73) becomes (25, 47).
    const Case cases[] = {
        {"fits below the panel", {1262, 475}, pianoRoll, belowPanel, {{0, 0}}, {0, 48, 600, 400}},
        {"one pixel too low: goes up by it", {1262, 447}, pianoRoll, belowPanel, {{0, 0}}, {0, 47, 600, 400}},
        {"the cascade's next step", {1262, 475}, {310, 212}, belowPanel, {{0, 0}, {0, 48}}, {25, 73, 310, 212}},
        {"past the foot after a cascade: as high as it must, one step right", {1262, 475}, pianoRoll, belowPanel,
         cascade, {125, 75, 600, 400}},
        {"a place taken after going up: the cascade goes on to the right", {1262, 447}, pianoRoll, belowPanel,
         {{0, 47}}, {25, 47, 600, 400}},
        {"past the right edge: as far left as it must", {1262, 475}, pianoRoll, {900, 48}, {}, {662, 48, 600, 400}},
        {"an area lower than the window: as high as the area", {1262, 300}, pianoRoll, belowPanel, {},
         {0, 0, 600, 300}},
        {"an area smaller both ways: as large as the area", {500, 300}, pianoRoll, belowPanel, {}, {0, 0, 500, 300}},
        {"no place left: the only one", {600, 400}, pianoRoll, belowPanel, {{0, 0}}, {0, 0, 600, 400}},
        {"an area not laid out bounds nothing", QSize(), pianoRoll, belowPanel, {{0, 48}}, {25, 73, 600, 400}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewWindowRect(c.area, c.size, c.origin, 25, c.taken), c.expected) << c.what;
}

namespace {

// The program started, with a song, its main window away from the screen's
// corner and middle.
class DialogPlacementTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;

    // The profile text is written before the program starts, so that the start already finds it; a
    // test adds its own sections through the argument.
    void Start(const std::string& profile = "")
    {
        WriteIni(2, 1, 0);
        WriteProfile("[Setting]\nATMode=5\nOutputType=1\n" + profile);
        ASSERT_NO_FATAL_FAILURE(StartRunning(frame));
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(chip::kZr5);
        song->SetLoading(0);
        app.SetDocument(std::move(song));
        // The window reaches from (60, 40) to the screen's far corner, so its middle is 30 right
        // of and 20 below the screen's. A dialog centred on the screen would therefore fail the
        // check.
        frame->setGeometry(QRect(QPoint(60, 40), Screen().size() - QSize(60, 40)));
    }
    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Returns whichever of the two mixer dialogs is visible after the command, or null. The
    // command also closes an open mixer, so a call while one is shown gives null.
    QDialog* ShowMixer()
    {
        if (!frame->Router().Execute(cmd::kWindowMixer)) return nullptr;
        for (QDialog* mixer : {static_cast<QDialog*>(frame->GetMixer()), static_cast<QDialog*>(frame->GetMixerCh16())})
            if (mixer && mixer->isVisible()) return mixer;
        return nullptr;
    }
    // Off by at most a pixel for the halves of odd sizes.
    static bool Centred(const QRect& inner, const QRect& outer)
    {
        const QPoint off = inner.center() - outer.center();
        return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
    }
};

TEST_F(DialogPlacementTest, TheMixerOpensCentredOverTheMainWindowAndStaysWhereItIsPut)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QDialog* mixer = ShowMixer();
    ASSERT_NE(mixer, nullptr);
    // A mixer wider than the main window could be pulled in at the screen's edge and then be off
    // centre for a good reason.
    ASSERT_LE(mixer->frameGeometry().width(), frame->frameGeometry().width());
    EXPECT_TRUE(Centred(mixer->frameGeometry(), frame->frameGeometry()))
        << "mixer at " << mixer->x() << "," << mixer->y();

    // Put aside, closed and opened again: where it was put.
    mixer->move(90, 70);
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowMixer));
    ASSERT_FALSE(mixer->isVisible());
    // The same dialog object comes back, so this covers its place within one run and not a restore
    // into a new dialog.
    ASSERT_EQ(ShowMixer(), mixer);
    EXPECT_EQ(mixer->pos(), QPoint(90, 70));
}

TEST_F(DialogPlacementTest, AMixerThatNoScreenHoldsIsPulledOntoTheScreen)
{
    // Both mixer sections get the same far-off place, so the test holds whichever of the two
    // dialogs the command opens.
    ASSERT_NO_FATAL_FAILURE(Start("[WindowPosition\\CMixerDlg]\nleft=4000\ntop=-900\n"
                                  "[WindowPosition\\CMixerCh16Dlg]\nleft=4000\ntop=-900\n"));
    QDialog* mixer = ShowMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_TRUE(Screen().contains(mixer->frameGeometry())) << "mixer at " << mixer->x() << "," << mixer->y();
}

TEST_F(DialogPlacementTest, TheAboutBoxOpensCentredThenWhereItWasLeftWhileTheScreenHoldsIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Opens the box by its command and reads its frame while it is up. Accepting it ends the modal
    // call, so Execute can return; if no box appears, the rectangle stays null and the expectation
    // fails.
    auto openedAt = [this] {
        QRect shown;
        EXPECT_TRUE(DriveModal<CAboutDlg>([this] { frame->Router().Execute(cmd::kAppAbout); },
                                          [&](CAboutDlg& dlg) {
                                              shown = dlg.frameGeometry();
                                              dlg.accept();
                                          }));
        return shown;
    };
    const QRect first = openedAt();
    EXPECT_TRUE(Centred(first, frame->frameGeometry())) << "about box at " << first.x() << "," << first.y();

    const std::string section = "WindowPosition\\CAboutDlg";
    // Only left and top are written, between two openings, so the next box has a place to read.
    // They are the frame's corner, as the comparison with frameGeometry shows.
    app.WriteProfileInt(section, "left", 140);
    app.WriteProfileInt(section, "top", 90);
    EXPECT_EQ(openedAt().topLeft(), QPoint(140, 90));

    app.WriteProfileInt(section, "left", -3000);
    app.WriteProfileInt(section, "top", 5000);
    const QRect pulled = openedAt();
    EXPECT_TRUE(Screen().contains(pulled)) << "about box at " << pulled.x() << "," << pulled.y();
}

} // namespace
