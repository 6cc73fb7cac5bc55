// The Event List in the running application: its tabs per chip mode and
// contents class, the rows made from the song as the writers flatten it,
// and the Score Window's control panel that opens it and sets the range.
#include "editors/editor_windows.h"
#include "editors/event_list_view.h"
#include "editors/score_ctrl_panel.h"
#include "editors/score_ids.h"
#include "editors/score_view.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/tests/support/file_command_fakes.h"
#include "app/tests/support/startup_fixture.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

namespace {

// Counts beeps, so a test can tell a refusal that only beeps from one that shows a message box,
// which the scripted base records.
class CountingUi : public ScriptedUi {
public:
    int beeps = 0;
    void Beep() override { ++beeps; }
};

// Runs the Event List against a song made in memory. Start brings up the application and puts in
// an empty song, Add fills it with raw messages, and a test then looks either at the window's tabs
// or at rows built straight from the song. The score panel tests use the same song and read its
// play range back.
class EventListTest : public StartupTest {
protected:
    // The UI services and the registration go in before InitInstance, which makes the frame. The
    // chip mode is set on both the application and the song, since the tabs and rows are made for
    // a mode and the two should agree.
    void Start(ChipMode chipMode, int contentsClass = 3)
    {
        app.SetUiServices(&beepingUi);
        app.SetWindowRegistration([](CMainFrame& f) { RegisterEditorWindows(f); });
        WriteIni(contentsClass, contentsClass == 1 ? 2 : 1, 0);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        app.SetZRMode(chipMode);
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(chipMode);
        song->ClearModified();
        app.SetDocument(std::move(song));
        // The application owns the song after the move, so the pointer is fetched back from it and
        // is good only while that song stays in place.
        doc = app.GetDocument();
    }
    // Takes a whole message, status byte first, and appends it without sorting, so the tests add
    // their events in tick order.
    void Add(uint32_t tick, uint32_t end, std::initializer_list<uint8_t> bytes, int mark = 0)
    {
        const std::vector<uint8_t> b(bytes);
        doc->EditMidiList().push_back(new CMidiEvent(tick, end, uint32_t(b.size()), b.data(), mark));
    }
    CEListView* OpenList()
    {
        CEditorFrame* window = frame->OpenWindow(WindowKind::kEventList);
        return window ? FindByCtrlId<CEListView>(window, ctl::kEditorView) : nullptr;
    }
    QStringList TabTexts(const CEListView& view) const
    {
        QStringList texts;
        for (int i = 0; i < view.Tabs()->count(); ++i) texts << view.Tabs()->tabText(i);
        return texts;
    }
    // Builds rows without opening a window, with the mode and contents class the application has
    // at the time of the call. The index counts from 0, so channel tab 0 is channel 1.
    std::vector<EventListRow> Rows(EventListTab::Kind kind, int index = 0)
    {
        EventListContext c;
        c.doc = doc;
        c.chipMode = app.GetZRMode();
        c.contentsClass = app.GetContentsClass();
        c.tab.kind = kind;
        c.tab.index = index;
        return BuildEventListRows(*doc, c);
    }

    CountingUi beepingUi;
    CMainFrame* frame = nullptr;
    CZR1Doc* doc = nullptr;
};

// Channels(2) gives Ch1 and Ch2; the tests append the remaining tab names to the result.
QStringList Channels(int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i) l << QStringLiteral("Ch%1").arg(i);
    return l;
}

TEST_F(EventListTest, TabsFollowTheChipModeAndContentsClass)
{
    Start(chip::kZr1);
    CEListView* view = OpenList();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(FindByCtrlId<QTabBar>(view, ctl::kEventListTabs), nullptr);
    EXPECT_NE(FindByCtrlId(view, ctl::kEventListTable), nullptr);
    EXPECT_EQ(TabTexts(*view), Channels(4) << "StreamPCM" << "All");

    app.SetZRMode(chip::kZr3);
    // The view is told of the mode separately from the application, and its tabs are made anew for
    // 16 channels.
    view->SetChipMode(chip::kZr3);
    EXPECT_EQ(TabTexts(*view), Channels(16) << "StreamPCM" << "All");
    // Tabs 0 to 15 are the channels and 16 is StreamPCM, which leaves 17 for All.
    view->Tabs()->setCurrentIndex(17);
    EXPECT_EQ(view->SelectedTab().kind, EventListTab::kAll);
}

TEST_F(EventListTest, ContentsClass4ListsTheTunletParts)
{
    Start(chip::kZr3, 4);
    CEListView* view = OpenList();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TabTexts(*view), Channels(16) << "Tunlet1" << "Tunlet2" << "Tunlet3" << "Tunlet4" << "All");
    // The parts follow the 16 channels, so tab 17 is the second one, Tunlet2. The index expected
    // below is 2, so parts count from 1 where tabs count from 0.
    view->Tabs()->setCurrentIndex(17);
    EXPECT_EQ(view->SelectedTab().kind, EventListTab::kPart);
    EXPECT_EQ(view->SelectedTab().index, 2);
}

TEST_F(EventListTest, RowsOfChannelMessages)
{
    Start(chip::kZr1);
    // The bend is 14 bits, low seven first, shown relative to the centre of 8192. 00 40 is 64 *
    // 128 = 8192 and shows 0, 7F 7F is 16383 and shows 8191, and 00 00 shows -8192.
    Add(0, 0, {0xE0, 0x00, 0x40});
    Add(10, 10, {0xE0, 0x7F, 0x7F});
    Add(20, 20, {0xE0, 0x00, 0x00});
    Add(30, 30, {0x90, 60, 100}); // length 0
    const auto rows = Rows(EventListTab::kChannel, 0);
    std::vector<QString> bends, lengths;
    for (const EventListRow& r : rows) {
        if (r.type == "PB") bends.push_back(r.value1);
        if (r.type == "Note") lengths.push_back(r.value2);
    }
    EXPECT_EQ(bends, (std::vector<QString>{"0", "8191", "-8192"}));
    EXPECT_EQ(lengths, (std::vector<QString>{"1"})) << "a note of length 0 shows 1 on a channel tab";
    // The status bytes above all carry channel nibble 0, so the next tab must come out with no row
    // at all.
    EXPECT_TRUE(Rows(EventListTab::kChannel, 1).empty()) << "channel 2 has nothing";
}

TEST_F(EventListTest, TheSongsPlayRangeAppliesAsToAWrite)
{
    Start(chip::kZr1);
    Add(1300, 1340, {0x90, 60, 100});
    Add(2500, 2540, {0x90, 62, 100});
    doc->SetPlayRange(1, 1200, 2400);
    std::vector<uint32_t> ticks;
    for (const EventListRow& r : Rows(EventListTab::kAll))
        if (r.type == "Note") ticks.push_back(r.tick);
    // The first note shifts by the range start, 1300 - 1200 = 100. The second starts at 2500, past
    // the end at 2400, and is left out.
    EXPECT_EQ(ticks, (std::vector<uint32_t>{100}));
}

TEST_F(EventListTest, TempoAndMarksInChipMode3)
{
    Start(chip::kZr3, 1);
    // A tempo message: 07 A1 20 is 500000 microseconds per quarter note, which the row shows again
    // as 500.000 milliseconds.
    Add(0, 0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    Add(0, 0, {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x02, 0x00}, kMarkIntro);
    Add(0, 0, {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x02, 0x08}, kMarkStart);
    Add(0, 48, {0x90, 60, 100});
    QStringList types;
    QString tempo;
    for (const EventListRow& r : Rows(EventListTab::kAll)) {
        types << r.type;
        if (r.type == "Tick") tempo = r.value1 + " " + r.value2;
    }
    EXPECT_EQ(tempo, "500000 500.000");
    EXPECT_FALSE(types.contains("=== Intro. ===")) << "class 1 has no section rows";
    // The start mark does get its row, so it is the section mark that is dropped for this class
    // and not marks in general.
    EXPECT_TRUE(types.contains("=== Start ==="));
}

TEST_F(EventListTest, ThePanelSetsTheRangeInMeasuresBeatsAndSubs)
{
    // Measures and beats count from 1 and subs from 0, so measure 2 begins at 120 and 1/1/0 would
    // be the song's start.
    EXPECT_EQ(PanelTick(2, 1, 0), 120);
    EXPECT_EQ(PanelTick(1, 2, 23), 47);

    Start(chip::kZr1);
    Add(0, 960, {0x90, 60, 100});
    CEditorFrame* score = frame->OpenWindow(WindowKind::kScore);
    ASSERT_NE(score, nullptr);
    auto* panel = FindByCtrlId<CScoreCtrlDlg>(score, ctl::kScoreCtrlPanel);
    ASSERT_NE(panel, nullptr);
    // The six fields are measure, beat and sub of From, then the same of To, so every third one is
    // a sub and starts at 0.
    for (int f = 0; f < CScoreCtrlDlg::kFieldCount; ++f)
        EXPECT_EQ(panel->Edit(CScoreCtrlDlg::Field(f))->text(), f % 3 == 2 ? "0" : "1") << "fields start at 1/1/0";

    // Types the six values and clicks Set, so each case goes through the panel's own reading and
    // checking of its texts.
    auto set = [&](std::array<int, 6> v) {
        for (int f = 0; f < 6; ++f) panel->Edit(CScoreCtrlDlg::Field(f))->setText(QString::number(v[std::size_t(f)]));
        FindByCtrlId<QPushButton>(panel, ctl::kPanelSet)->click();
    };
    set({2, 1, 0, 3, 1, 0});
    EXPECT_TRUE(doc->IsPlayRangeOn());
    EXPECT_EQ(doc->GetPlayRangeStart(), 120);
    EXPECT_EQ(doc->GetPlayRangeEnd(), 240);

    // Wholly after the notes: a beep, the range stays.
    set({20, 1, 0, 21, 1, 0});
    // Measure 20 begins at 19 * 120 = 2280, while the song's one note ends at 960. The range of
    // 120 to 240 set before must survive.
    EXPECT_EQ(beepingUi.beeps, 1);
    EXPECT_EQ(doc->GetPlayRangeStart(), 120);

    // To before From: To takes From and the range goes off.
    set({3, 1, 0, 2, 1, 0});
    EXPECT_EQ(panel->Edit(CScoreCtrlDlg::kToMeasure)->text(), "3");
    EXPECT_FALSE(doc->IsPlayRangeOn());

    // Beat 5: the range message, nothing set.
    beepingUi.boxes.clear();
    set({1, 5, 0, 2, 1, 0});
    // The boxes were cleared just before, so the one counted here belongs to this attempt. The
    // range was already off and must not be turned on by a refused entry.
    ASSERT_EQ(beepingUi.boxes.size(), 1u);
    EXPECT_FALSE(doc->IsPlayRangeOn());

    set({1, 1, 0, 2, 1, 0});
    // The range has to be on first, or the check after the next button would prove nothing.
    ASSERT_TRUE(doc->IsPlayRangeOn());
    FindByCtrlId<QPushButton>(panel, ctl::kPanelNg)->click();
    EXPECT_FALSE(doc->IsPlayRangeOn());
    auto* view = FindByCtrlId<CScoreView>(score, ctl::kEditorView);
    // The score view must follow the document, not keep a range of its own.
    EXPECT_FALSE(view->IsPlayRangeOn());
}

TEST_F(EventListTest, ThePanelOpensTheWindowsAndTextScoreOnlyInChipMode1)
{
    Start(chip::kZr1);
    CEditorFrame* score = frame->OpenWindow(WindowKind::kScore);
    ASSERT_NE(score, nullptr);
    auto* panel = FindByCtrlId<CScoreCtrlDlg>(score, ctl::kScoreCtrlPanel);
    ASSERT_NE(panel, nullptr);
    auto* textScore = FindByCtrlId<QPushButton>(panel, ctl::kPanelTextScore);
    EXPECT_TRUE(textScore->isEnabled());
    FindByCtrlId<QPushButton>(panel, ctl::kPanelEventList)->click();
    EXPECT_NE(frame->GetWindow(WindowKind::kEventList), nullptr);
    textScore->click();
    EXPECT_NE(frame->GetWindow(WindowKind::kTextScore), nullptr);
    // The panel stays open through the mode change, so its button has to be updated in place.
    app.SetZRMode(chip::kZr3);
    EXPECT_FALSE(textScore->isEnabled());
}

TEST_F(EventListTest, AReloadFromSmfRenewsTheOpenListsChannelTabs)
{
    Start(chip::kZr5, 3);
    DocScript script;
    auto ops = std::make_unique<FakeDocOps>(script);
    // Ownership of the operations passes to the application; this plain pointer is kept to read
    // the recorded reloads afterwards.
    FakeDocOps* fake = ops.get();
    app.SetDocumentFileOps(std::move(ops));
    app.SetGVAvailable(true);
    app.SetGVOn(true);
    CEListView* view = OpenList();
    ASSERT_NE(view, nullptr);
    // With GV on but nothing assigned yet, the third channel tab still has its ordinary name.
    EXPECT_EQ(view->Tabs()->tabText(2), "Ch3");

    // The reloaded song sings its GV-Scripts on channel 3.
    doc->GetGvScriptSet().SetChannel(2);
    // Channel 2 counts from 0 and so matches tab index 2, labelled Ch3 until the reload renews the
    // tabs.
    doc->GetGvScriptSet().SetType(1);
    app.OnFileReloadSmf();
    ASSERT_EQ(fake->reloads.size(), 1u);
    EXPECT_EQ(view->Tabs()->tabText(2), "GV");
}

} // namespace
