// The guard of the window kinds' rows in the program as it ships: every
// frame the registration makes is its row's (class name, first placement,
// whether it keeps its placement), and the windows that open again as the
// profile says are exactly those whose rows say so, at start-up and with a
// song's Score Window.
#include "program/tests/shipped_program_fixture.h"

#include "app/mixer_dlg.h"
#include "app/window_kind_table.h"
#include "app/window_placement.h"

#include <set>
#include <string>

namespace {

using WK = WindowKind;

// A profile section that says every window and song dialog was open.
std::string EverythingWasOpen()
{
    std::string text = "[WindowState]\n";
    for (const WindowKindInfo& row : WindowKindRows()) text += std::string(row.runtimeClass) + "=1\n";
    for (const SongDialogInfo& row : SongDialogRows())
        if (row.runtimeClass) text += std::string(row.runtimeClass) + "=1\n";
    return text;
}

class WindowRowsGuardTest : public ShippedProgramTest {
protected:
    std::set<WindowKind> OpenKinds() const
    {
        std::set<WindowKind> open;
        for (int k = 0; k < kWindowKindCount; ++k)
            if (frame->GetWindow(WindowKind(k))) open.insert(WindowKind(k));
        return open;
    }
    static std::string Names(const std::set<WindowKind>& kinds)
    {
        std::string names;
        for (WindowKind kind : kinds) names += std::string(" ") + InfoOf(kind).runtimeClass;
        return names;
    }
};

} // namespace

TEST_F(WindowRowsGuardTest, EveryFrameOpensAsItsRowSays)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr5, contents::kClass3, {}, 1));
    // Room for the largest first placement, so that nothing shrinks one.
    frame->resize(1600, 1200);
    NewSong(chip::kZr5);
    for (const WindowKindInfo& row : WindowKindRows()) {
        const std::string name = row.runtimeClass;
        CEditorFrame* window = frame->OpenWindow(row.kind);
        ASSERT_NE(window, nullptr) << name;
        QApplication::processEvents();
        EXPECT_EQ(RuntimeClassName(window), name) << "the frame keeps its placement under another name";
        // A frame that wraps its view (Direct Play's animation) has its
        // row's size as its view's.
        const QSize first = row.keepsPlacement ? window->size() : window->widget()->size();
        EXPECT_EQ(first, row.defaultRect.size()) << name << " opens at another size than its row's";
        window->close();
        QApplication::processEvents();
        const bool saved = app.GetProfileInt("WindowPosition\\" + name, "right", -1) != -1;
        EXPECT_EQ(saved, row.keepsPlacement) << name << (saved ? " saved a placement" : " saved no placement");
    }
}

TEST_F(WindowRowsGuardTest, TheWindowsReopenedAreExactlyTheRowsThatSaySo)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr1, contents::kClass3, {}, 0, EverythingWasOpen()));
    // At start-up: the Voice List command, once, opens the chip mode's list.
    ASSERT_TRUE(PumpUntil([this] { return !OpenKinds().empty(); }));
    QApplication::processEvents();
    std::set<WindowKind> expected;
    for (const ReopenStep& step : ReopenSteps(WindowWalk::kReopenAtStart, [](const char*) { return true; },
                                              [](WindowKind) { return false; }))
        expected.insert(step.command == cmd::kWindowVoiceList ? CMainFrame::VoiceListKind(chip::kZr1) : step.kind);
    EXPECT_EQ(OpenKinds(), expected) << "open:" << Names(OpenKinds()) << "; the rows say:" << Names(expected);

    // With a song's Score Window: the rows' kinds, and the mixer through its
    // command.
    NewSong(chip::kZr1);
    ASSERT_NE(frame->OpenWindow(WK::kScore), nullptr);
    expected.insert(WK::kScore);
    bool mixer = false;
    for (const WalkMember& member : WalkOrder(WindowWalk::kReopenWithScore)) {
        if (member.isDialog) mixer = mixer || member.dialog == SongDialog::kMixer;
        else expected.insert(member.kind);
    }
    if (mixer) {
        EXPECT_TRUE(PumpUntil([this] { return frame->GetMixer()->isVisible(); })) << "the mixer was not reopened";
    } else {
        QApplication::processEvents();
        EXPECT_FALSE(frame->GetMixer()->isVisible()) << "the mixer was reopened";
    }
    EXPECT_EQ(OpenKinds(), expected) << "open:" << Names(OpenKinds()) << "; the rows say:" << Names(expected);
}
