// The Text Score window in the running application: the texts of the first
// four channels, R (song to texts) and F (texts to song), the tabs and the
// controls disabled while a song plays.
#include "editors/editor_windows.h"
#include "editors/text_score_view.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/tests/support/startup_fixture.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

namespace {

// Each test calls Start() first and then Open(), because Type() and the clicks go through the
// widget pointers that Open() fills. The tests press the real buttons, so the view's own handlers
// run. All pointers held here are borrowed.
class TextScoreWindowTest : public StartupTest {
protected:
    void Start(ChipMode chipMode, const std::string& profile = std::string())
    {
        // The profile has to be on disk before InitInstance(), so that the start-up can find it.
        if (!profile.empty()) WriteProfile(profile);
        app.SetWindowRegistration([](CMainFrame& f) { RegisterEditorWindows(f); });
        WriteIni(3, 1, 0);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        app.SetZRMode(chipMode);
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(chipMode);
        // The new song starts unmodified, so a later IsModified(1) tells what the button under
        // test did.
        song->ClearModified();
        app.SetDocument(std::move(song));
        // The song was moved into the application, so the pointer is fetched back from there.
        doc = app.GetDocument();
    }
    // May be called when the window is already open: OpenWindow() then returns the existing one
    // and the widgets are looked up again. Returns null when the window or its view is missing.
    CTextScoreView* Open()
    {
        CEditorFrame* window = frame->OpenWindow(WindowKind::kTextScore);
        if (!window) return nullptr;
        window->resize(400, 300);
        auto* view = FindByCtrlId<CTextScoreView>(window, ctl::kEditorView);
        if (view) {
            tabs = FindByCtrlId<QTabBar>(view, ctl::kTextScoreTabs);
            edit = FindByCtrlId<QPlainTextEdit>(view, ctl::kTextScoreEdit);
            from = FindByCtrlId<QPushButton>(view, ctl::kTextScoreFromText);
            to = FindByCtrlId<QPushButton>(view, ctl::kTextScoreToText);
        }
        return view;
    }
    void AddNote(int channel, uint32_t tick, uint32_t length, uint8_t key = 60)
    {
        // A note-on for the given channel, counted from 0: channel 5 gives the status byte 0x95.
        // The event goes straight into the list, which leaves the song unmodified.
        const uint8_t bytes[3] = {uint8_t(0x90 | channel), key, 0x40};
        doc->EditMidiList().push_back(new CMidiEvent(tick, tick + length, 3, bytes));
    }
    int NotesOn(int channel) const
    {
        int n = 0;
        // The low four bits of the status byte hold the channel, so 0x95 counts for channel 5
        // alone.
        for (const CMidiEvent* e : doc->GetMidiList())
            if (e->Classify() == kEventNoteOn && (e->GetByte(0) & 0x0F) == channel) ++n;
        return n;
    }
    void Type(int tab, const QString& text)
    {
        // The tab is switched first: the view then stores the old tab's text and loads the new
        // one's. In the other order the text would land on the tab being left.
        tabs->setCurrentIndex(tab);
        edit->setPlainText(text);
    }

    CMainFrame* frame = nullptr;
    CZR1Doc* doc = nullptr;
    QTabBar* tabs = nullptr;
    QPlainTextEdit* edit = nullptr;
    QPushButton* from = nullptr;
    QPushButton* to = nullptr;
};

TEST_F(TextScoreWindowTest, OpensWithItsTabsButtonsAndEditFoundById)
{
    Start(chip::kZr1);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->tabText(i), QStringLiteral("Ch%1").arg(i + 1));
    EXPECT_EQ(from->text(), "F");
    EXPECT_EQ(to->text(), "R");
    // The face the font database resolves, not the request: a request for a
    // fixed font can resolve to a face of two widths.
    EXPECT_TRUE(QFontInfo(edit->font()).fixedPitch()) << QFontInfo(edit->font()).family().toStdString();
    EXPECT_EQ(frame->GetWindow(WindowKind::kTextScore)->windowTitle(), "Text Score");
    EXPECT_EQ(frame->OpenWindow(WindowKind::kTextScore), frame->GetWindow(WindowKind::kTextScore))
        << "a second open only activates";
}

TEST_F(TextScoreWindowTest, TabsKeepTheirUnsavedEdits)
{
    Start(chip::kZr1);
    CTextScoreView* view = Open();
    ASSERT_NE(view, nullptr);
    Type(0, "C4 D4");
    Type(2, "E8 F8");
    tabs->setCurrentIndex(0);
    EXPECT_EQ(edit->toPlainText(), "C4 D4");
    tabs->setCurrentIndex(2);
    EXPECT_EQ(edit->toPlainText(), "E8 F8");
    // Tab 2 is selected, so this text comes from the view's stored copies and not from the edit.
    EXPECT_EQ(view->ChannelText(0), "C4 D4");
    EXPECT_TRUE(view->ChannelText(1).empty());
}

TEST_F(TextScoreWindowTest, FromWithAllTextsEmptyAsksNothingAndChangesNothing)
{
    Start(chip::kZr1);
    AddNote(0, 0, 48);
    ASSERT_NE(Open(), nullptr);
    from->click();
    // Empty texts are skipped, so nothing is collected and the view returns before it asks.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(NotesOn(0), 1);
    EXPECT_FALSE(doc->IsModified(1));
}

// In every chip mode F with a text on Ch3 alone replaces the whole song by
// that channel's notes, clears the marker points and marks the song changed.
class TextScoreEveryModeTest : public TextScoreWindowTest, public ::testing::WithParamInterface<ChipMode> {};

TEST_P(TextScoreEveryModeTest, FromReplacesTheWholeSongAndMarksItModified)
{
    Start(GetParam());
    AddNote(0, 0, 48);
    AddNote(5, 96, 48);
    ASSERT_NE(Open(), nullptr);
    Type(2, "C4 D4 E4");
    // The answer is queued before the click, since click() runs the whole handler, its question
    // included, before it returns.
    ui.answers = {kIdOk};
    from->click();
    ASSERT_TRUE(ui.Shown(msg::kNotSaveChangedData));
    EXPECT_EQ(NotesOn(0), 0);
    EXPECT_EQ(NotesOn(5), 0);
    // Three words give three notes, on channel index 2 because they were typed on the third tab.
    EXPECT_EQ(NotesOn(2), 3);
    for (int kind = 1; kind <= 9; ++kind) EXPECT_EQ(doc->GetMarkerPoint(kind), -1) << kind;
    EXPECT_TRUE(doc->IsModified(1)) << "closing asks and Play builds a new image";
}

INSTANTIATE_TEST_SUITE_P(ChipModes, TextScoreEveryModeTest,
                         ::testing::Values(chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5));

TEST_F(TextScoreWindowTest, FromNotConfirmedOrNotParsedChangesNothing)
{
    Start(chip::kZr1);
    AddNote(0, 0, 48);
    ASSERT_NE(Open(), nullptr);
    Type(1, "C4");
    ui.answers = {kIdCancel};
    from->click();
    EXPECT_TRUE(ui.Shown(msg::kNotSaveChangedData));
    // The text was parsed into a separate list, which a refusal drops before the song is touched.
    EXPECT_EQ(NotesOn(0), 1);
    EXPECT_EQ(NotesOn(1), 0);
    EXPECT_FALSE(doc->IsModified(1));

    // A word the converter cannot read: its text is shown, nothing is asked.
    ui.boxes.clear();
    Type(1, "C4 ?? D4");
    from->click();
    // One box only: a failed parse returns before the question. The boxes were cleared above, so
    // the earlier question does not count.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_FALSE(ui.boxes[0].text.empty());
    EXPECT_FALSE(ui.Shown(msg::kNotSaveChangedData));
    EXPECT_EQ(NotesOn(0), 1);
    EXPECT_FALSE(doc->IsModified(1));
}

TEST_F(TextScoreWindowTest, ReadFillsTheTextsAndAnErrorKeepsThem)
{
    Start(chip::kZr1);
    AddNote(1, 0, 480);
    ASSERT_NE(Open(), nullptr);
    Type(3, "kept");
    to->click();
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(edit->toPlainText().isEmpty()) << "channel 2's note as text";
    tabs->setCurrentIndex(3);
    EXPECT_TRUE(edit->toPlainText().isEmpty()) << "channel 4 has no notes: its text is replaced";

    // Overlapping notes cannot be written: the converter's text, texts kept.
    Type(3, "kept");
    AddNote(0, 0, 480, 60);
    // This note runs from 96 to 576 and the one before from 0 to 480, so they overlap on channel
    // 0.
    AddNote(0, 96, 480, 64);
    ui.boxes.clear();
    to->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    // Channels are rendered into a local array that is copied to the tabs only when all succeed.
    EXPECT_EQ(edit->toPlainText(), "kept");
}

TEST_F(TextScoreWindowTest, ReopenedInChipMode3ItCoversTheFirstFourChannelsOnly)
{
    Start(chip::kZr3, "[WindowState]\nCZR1TextScoreFrm=1\n");
    for (int ch = 0; ch < 6; ++ch) AddNote(ch, 0, 96);
    frame->OpenWindow(WindowKind::kScore);
    CEditorFrame* window = frame->GetWindow(WindowKind::kTextScore);
    // Checked before Open(), which would create the window itself.
    ASSERT_NE(window, nullptr) << "the profile's window state reopened it";
    ASSERT_NE(Open(), nullptr);
    to->click();
    for (int i = 0; i < 4; ++i) {
        tabs->setCurrentIndex(i);
        EXPECT_FALSE(edit->toPlainText().isEmpty()) << i;
    }
    ui.answers = {kIdOk};
    from->click();
    // R wrote one note for each of the four tabs, and F brings each back once.
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(NotesOn(ch), 1) << ch;
    // F deletes the song's whole event list first, so channels without a tab lose their notes.
    EXPECT_EQ(NotesOn(4), 0);
    EXPECT_EQ(NotesOn(5), 0);
}

TEST_F(TextScoreWindowTest, CopyAndPasteBelongToTheEditAndRAndFFollowTheTransport)
{
    Start(chip::kZr1);
    CTextScoreView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->Commands().FindHandler(cmd::kEditCopy), nullptr);
    EXPECT_NE(view->Commands().FindHandler(cmd::kEditPaste), nullptr);
    // Acts on the two buttons only; the tabs and the edit stay usable.
    view->EnableEditControls(false);
    EXPECT_FALSE(from->isEnabled());
    EXPECT_FALSE(to->isEnabled());
    frame->UpdateControlBar();
    EXPECT_TRUE(from->isEnabled()) << "idle: the transport's refresh enables them";
    EXPECT_TRUE(to->isEnabled());
}

} // namespace
