// A later start on a screen smaller than the one the profile was kept on:
// the program as it ships is started on a screen of 1024x600 and of
// 1366x768, in English and Simplified Chinese, in chip modes 1, 2, 3 and 5,
// half the cases on a desktop whose panels keep strips along the top and
// the bottom clear, with a profile kept on a larger screen (1366x768,
// 1920x1080): the main window as large as that screen allowed, its bars in
// the rows a first start there gives them, windows of the window area kept
// at its lower right and larger than this screen. The main window's frame lies inside the work
// area, the window can be made as narrow as the work area, its bars show at
// their full widths, each kept row of bars stays as it was where the screen
// holds it, the windows of the window area open whole inside it, and a
// message too tall for the work area opens whole in it, its text scrolling
// above its buttons.
#include "program/tests/screen/screen_application.h"
#include "program/tests/shipped_program_fixture.h"

#include "app/dialog_fit.h"
#include "app/first_start_layout.h"
#include "app/qt_ui_services.h"
#include "app/window_kind_table.h"
#include "app/window_placement.h"
#include "core/services/app_services.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QGuiApplication>
#include <QLayout>
#include <QLocale>
#include <QMdiArea>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct ScreenCase {
    TestScreen screen;
    QSize kept; // the screen the profile was kept on
    ResLanguage language;
    ChipMode chipMode;
};

std::string Name(const QSize& size) { return std::to_string(size.width()) + "x" + std::to_string(size.height()); }

void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.screen.Describe() << ", kept on " << Name(c.kept)
         << (c.language == ResLanguage::Chinese ? ", Chinese" : ", English") << ", chip mode "
         << chip::NumberOf(c.chipMode);
}

// Half the cases run with a desktop's panels: for each pair of screens,
// each chip mode in one language and each language in two chip modes, the
// language that meets them in a chip mode changing from pair to pair.
std::vector<ScreenCase> AllCases()
{
    const std::pair<QSize, QSize> screens[] = {
        {{1024, 600}, {1366, 768}}, {{1024, 600}, {1920, 1080}}, {{1366, 768}, {1920, 1080}}};
    const ResLanguage languages[] = {ResLanguage::English, ResLanguage::Chinese};
    const ChipMode modes[] = {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5};
    std::vector<ScreenCase> cases;
    for (int s = 0; s < 3; ++s)
        for (int l = 0; l < 2; ++l)
            for (int m = 0; m < 4; ++m)
                cases.push_back({{screens[s].first, (s + l + m) % 2 == 1}, screens[s].second, languages[l], modes[m]});
    return cases;
}

// Windows of the window area as the larger main window kept them (in the
// area's coordinates).
struct KeptWindow {
    const char* what;
    WindowKind kind;
    QRect kept;
};
std::vector<KeptWindow> KeptWindows(const QRect& mainWindow)
{
    return {
        {"kept at the lower right", WindowKind::kEventList,
         {mainWindow.width() - 450, mainWindow.height() - 530, 420, 280}},
        {"kept larger than this screen", WindowKind::kAccessLog, {10, 10, 1300, 650}},
    };
}

std::string PlacementSection(const std::string& name, const QRect& inside)
{
    return "[WindowPosition\\" + name + "]\nshowCmd=1\nleft=" + std::to_string(inside.left()) +
           "\ntop=" + std::to_string(inside.top()) + "\nright=" + std::to_string(inside.left() + inside.width()) +
           "\nbottom=" + std::to_string(inside.top() + inside.height()) + "\n";
}

// The bars of the main window in the order a first start lays them out.
std::vector<QToolBar*> BarsOf(const CMainFrame& main)
{
    std::vector<QToolBar*> bars{main.ToolBar()};
    for (int n = 0; n < kDialogBarCount; ++n) bars.push_back(main.Bar(DialogBar(n)));
    return bars;
}

// The rows of the top area as laid out: the names of their shown bars, by
// their top edges.
using Rows = std::map<int, std::set<std::string>>;
Rows TopRows(CMainFrame& main)
{
    main.layout()->activate();
    Rows rows;
    for (QToolBar* bar : BarsOf(main))
        if (bar && !bar->isHidden() && main.toolBarArea(bar) == Qt::TopToolBarArea)
            rows[bar->geometry().top()].insert(bar->objectName().toStdString());
    return rows;
}

// The shipped program's test on a screen of a size, in a language (Qt's own
// texts too).
class ScreenStartTest : public ShippedProgramTest {
protected:
    QTranslator* qtTexts = nullptr;
    bool started = false;

    void UseScreenAndLanguage(const TestScreen& screen, ResLanguage language)
    {
        if (const std::string missing = ScreenToolsMissing(screen); !missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        ASSERT_NE(UseScreen(screen, error), nullptr) << "the screen " << screen.Describe() << ": " << error;
        ShippedProgramTest::SetUp();
        started = true;
        StringTable().SetLanguage(language);
        qtTexts = CQtUiServices::LoadQtTranslations(language);
    }
    void TearDown() override
    {
        // Nothing was started where the screen could not be made.
        if (!started) return;
        ShippedProgramTest::TearDown();
        if (qtTexts) {
            QCoreApplication::removeTranslator(qtTexts);
            delete qtTexts;
        }
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

class SmallerScreenTest : public ScreenStartTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override { UseScreenAndLanguage(GetParam().screen, GetParam().language); }

    static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The bars' layout a first start on the kept screen gives this
    // installation, with its rows.
    QByteArray KeptLayout(Rows& rows)
    {
        QByteArray state;
        WriteIni(contents::NumberOf(contents::kClass2), 1, 1);
        WriteProfile("[Setting]\nATMode=" + std::to_string(chip::NumberOf(GetParam().chipMode)) + "\nOutputType=1\n");
        StartFresh({}, [&](CKwtApp& first, CKwtApp::StartResult started) {
            ASSERT_EQ(started, CKwtApp::kStartRunning);
            CMainFrame& main = *first.GetMainFrame();
            const int width = GetParam().kept.width() - first_start::kDecoration.left() - first_start::kDecoration.right();
            first_start::WrapBars(main, BarsOf(main), width);
            main.resize(width, main.height());
            rows = TopRows(main);
            state = main.saveState();
        });
        return state;
    }
};

TEST_P(SmallerScreenTest, TheMainWindowAndItsWindowsOpenWholeWithALayoutKeptOnALargerScreen)
{
    Rows keptRows;
    const QByteArray layout = KeptLayout(keptRows);
    ASSERT_FALSE(HasFailure());
    // The main window as large as the kept screen allowed, a little off its
    // corner.
    const QRect keptWindow =
        QRect(QPoint(), GetParam().kept).marginsRemoved(first_start::kDecoration).adjusted(40, 20, 0, 0);
    std::string kept = "[ToolBarState5]\nState=" + layout.toHex().toUpper().toStdString() + "\n" +
                       PlacementSection("CMainFrame", keptWindow);
    for (const KeptWindow& window : KeptWindows(keptWindow)) kept += PlacementSection(InfoOf(window.kind).runtimeClass, window.kept);
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().chipMode, contents::kClass2, {}, 1, kept));
    QApplication::processEvents();
    ASSERT_EQ(Describe(WorkArea()), Describe(GetParam().screen.WorkArea())) << "the test's work area";
    ASSERT_TRUE(frame->isVisible());

    // The frame, with the room kept for the window manager's, in the work
    // area; no narrower a screen needed.
    const QRect inside = WorkArea().marginsRemoved(first_start::kDecoration);
    EXPECT_TRUE(inside.contains(frame->geometry()))
        << "main window " << Describe(frame->geometry()) << ", room " << Describe(inside);
    const int narrowest = std::max(frame->minimumWidth(), frame->minimumSizeHint().width());
    EXPECT_LE(narrowest, inside.width()) << "the main window can be made no narrower than " << narrowest;

    // Every bar whole in the window at its full width.
    for (const QToolBar* bar : frame->findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        EXPECT_TRUE(frame->rect().contains(bar->geometry()))
            << bar->windowTitle().toStdString() << " " << Describe(bar->geometry()) << " in the window's "
            << frame->width();
        EXPECT_GE(bar->width(), bar->sizeHint().width()) << bar->windowTitle().toStdString() << " is squeezed";
    }
    // A kept row the screen holds stays as it was; one it does not is
    // wrapped into rows of its own bars.
    const Rows rows = TopRows(*frame);
    for (const auto& [keptTop, keptRow] : keptRows) {
        int width = -frame->layout()->spacing();
        for (const std::string& name : keptRow)
            width += frame->layout()->spacing() + frame->findChild<QToolBar*>(QString::fromStdString(name))->sizeHint().width();
        std::string names;
        for (const std::string& name : keptRow) names += " " + name;
        const bool fits = width <= inside.width();
        int holding = 0; // the rows now that hold bars of the kept row
        for (const auto& [top, row] : rows) {
            std::vector<std::string> common;
            std::set_intersection(row.begin(), row.end(), keptRow.begin(), keptRow.end(), std::back_inserter(common));
            if (common.empty()) continue;
            ++holding;
            EXPECT_EQ(common.size(), row.size()) << "the row of" << names << " took in another bar";
        }
        if (fits) EXPECT_EQ(holding, 1) << "the row of" << names << ", " << width << " wide, fits and is kept";
        else EXPECT_GT(holding, 1) << "the row of" << names << ", " << width << " wide, is wrapped";
    }

    // The windows of the window area whole inside it.
    NewSong(GetParam().chipMode);
    for (const KeptWindow& window : KeptWindows(keptWindow)) {
        SCOPED_TRACE(window.what);
        CEditorFrame* opened = frame->OpenWindow(window.kind);
        ASSERT_NE(opened, nullptr);
        QApplication::processEvents();
        const QRect area(QPoint(), frame->MdiArea()->viewport()->size());
        EXPECT_TRUE(area.contains(opened->geometry()))
            << "window " << Describe(opened->geometry()) << ", area " << Describe(area);
        EXPECT_EQ(opened->size(), window.kept.size().boundedTo(area.size()));
    }
}

// The message of a song whose program changes were left out on four
// channels, 150 times each, as chip mode 1 shows it: over the main window,
// and with no owner, as when no window of the program is active (the user
// is in another program while the song converts).
struct MessageCase {
    TestScreen screen;
    ResLanguage language;
};

void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.screen.Describe() << (c.language == ResLanguage::Chinese ? ", Chinese" : ", English");
}

// Each language on each screen, one language of each screen with panels.
std::vector<MessageCase> MessageCases()
{
    std::vector<MessageCase> cases;
    const QSize screens[] = {{1024, 600}, {1366, 768}};
    const ResLanguage languages[] = {ResLanguage::English, ResLanguage::Chinese};
    for (int s = 0; s < 2; ++s)
        for (int l = 0; l < 2; ++l) cases.push_back({{screens[s], (s + l) % 2 == 1}, languages[l]});
    return cases;
}

class TallMessageTest : public ScreenStartTest, public ::testing::WithParamInterface<MessageCase> {
protected:
    void SetUp() override { UseScreenAndLanguage(GetParam().screen, GetParam().language); }
};

TEST_P(TallMessageTest, ScrollsWithItsButtonsInSightAndItsFrameInsideTheWorkArea)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr1, contents::kClass2));
    std::string text = "Program changes that the chip mode cannot play were left out:";
    for (int channel = 1; channel <= 4; ++channel)
        for (int n = 0; n < 150; ++n)
            text += "\nchannel " + std::to_string(channel) + ", " + std::to_string(n * 480) + " ticks";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(Describe(area), Describe(GetParam().screen.WorkArea())) << "the test's work area";
    const std::pair<QWidget*, unsigned> boxes[] = {{frame, kMbIconExclamation},
                                                   {frame, kMbIconQuestion | kMbYesNoCancel},
                                                   {nullptr, kMbIconExclamation}};
    for (const auto& [owner, style] : boxes) {
        SCOPED_TRACE(std::string(owner ? "over the main window" : "with no owner") + ", style " +
                     std::to_string(style));
        const std::unique_ptr<QMessageBox> box = CQtUiServices::BuildMessageBox(text, style, owner);
        QTimer::singleShot(0, box.get(), [&] {
            // The layout requests of the scrolling part are handled too.
            QApplication::processEvents();
            const QRect frameRect(box->pos(), box->size().grownBy(first_start::kDecoration));
            EXPECT_TRUE(area.contains(frameRect)) << "box " << Describe(frameRect) << ", work area " << Describe(area);
            EXPECT_TRUE(IsDialogScrollable(*box));
            for (QAbstractButton* button : box->buttons()) {
                const QRect at(button->mapTo(box.get(), QPoint()), button->size());
                EXPECT_TRUE(button->isVisible() && box->rect().contains(at))
                    << button->text().toStdString() << " " << Describe(at) << " in the box " << Describe(box->rect());
                EXPECT_EQ(qobject_cast<QScrollArea*>(button->parentWidget()->parentWidget()), nullptr)
                    << button->text().toStdString() << " scrolls with the text";
            }
            box->reject();
        });
        box->exec();
    }
}

INSTANTIATE_TEST_SUITE_P(ScreensAndLanguages, TallMessageTest, ::testing::ValuesIn(MessageCases()),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             const MessageCase& c = info.param;
                             return "Screen" + Name(c.screen.size) +
                                    (c.language == ResLanguage::Chinese ? "Chinese" : "English") +
                                    (c.screen.HasPanels() ? "WithPanels" : "");
                         });

INSTANTIATE_TEST_SUITE_P(ScreensLanguagesAndChipModes, SmallerScreenTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             const ScreenCase& c = info.param;
                             return "Screen" + Name(c.screen.size) + "KeptOn" + Name(c.kept) +
                                    (c.language == ResLanguage::Chinese ? "Chinese" : "English") + "ChipMode" +
                                    std::to_string(chip::NumberOf(c.chipMode)) + (c.screen.HasPanels() ? "WithPanels" : "");
                         });

} // namespace
