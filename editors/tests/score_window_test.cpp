// The Score Window in the running application: one window per kind, the
// frame's height, the close that closes the song, the windows its first
// show reopens, the refresh fan-out and the commands its view owns.
#include "editors/child_frame.h"
#include "editors/editor_windows.h"
#include "editors/tests/support/editor_test_metrics.h"
#include "editors/score_ids.h"
#include "editors/score_view.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/profile_values.h"
#include "playback/player_notify.h"
#include "app/tests/support/startup_fixture.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <array>

namespace {

// An editor view that counts its refreshes.
class CountingView : public CEmptyView {
public:
    int refreshes = 0;
    // The sender is ignored, so a refresh counts whoever asked for it.
    void Refresh(const void*) override { ++refreshes; }
};

// A Piano Roll stand-in that takes the play range.
class RangeView : public CEmptyView, public IPlayRangeTarget {
public:
    // One entry per call, its four numbers in the order of SetPlayRange's parameters: on, redraw,
    // start, end.
    std::vector<std::array<int, 4>> ranges;
    int SetPlayRange(int on, int redraw, int start, int end) override
    {
        ranges.push_back({on, redraw, start, end});
        return 0;
    }
};

// Catches the commands posted to the main frame.
class PostedCommands : public QObject {
public:
    std::vector<int> ids;
    // Installed on the main frame, this sees each event just before the frame does. Returning
    // false passes the event on, so the recorded command still takes its normal course.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The cast gives null for ordinary Qt events, which are skipped; of the posted messages
        // just the WM_COMMAND ones count, with the command id in m_wParam.
        if (auto* posted = dynamic_cast<CPostedMessageEvent*>(event); posted && posted->m_message == WM_COMMAND)
            ids.push_back(int(posted->m_wParam));
        return false;
    }
};

// Start has to run before OpenSong, which uses the frame it stores. The eventList and pianoRoll
// pointers stay null until a window of that kind is made, because the makers registered in Start
// fill them in.
class ScoreWindowTest : public StartupTest {
protected:
    // Profile and ini are both written before InitInstance, so the application finds them when it
    // starts. An empty profile argument writes no profile.
    void Start(const std::string& profile = std::string())
    {
        if (!profile.empty()) WriteProfile(profile);
        app.SetWindowRegistration([this](CMainFrame& f) {
            RegisterEditorWindows(f, TestMetrics());
            f.SetWindowMaker(WindowKind::kPianoRoll, [this](IEditorHost& main) {
                pianoRoll = new RangeView;
                return main.MakeEditorFrame(WindowKind::kPianoRoll, pianoRoll);
            });
            f.SetWindowMaker(WindowKind::kEventList, [this](IEditorHost& main) {
                eventList = new CountingView;
                return main.MakeEditorFrame(WindowKind::kEventList, eventList);
            });
        });
        // Contents class 3, maker 1, GV off.
        WriteIni(3, 1, 0);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
    }
    // A song of the chip mode, opened in its Score Window.
    CChildFrame* OpenSong()
    {
        // The song takes the application's chip mode before it is handed over, and its changed
        // state is cleared so that a later close does not ask about saving. The application owns
        // it after the move. The result is null if the window is not a CChildFrame.
        auto doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(app.GetZRMode());
        doc->ClearModified();
        app.SetDocument(std::move(doc));
        return dynamic_cast<CChildFrame*>(frame->OpenWindow(WindowKind::kScore));
    }
    CMainFrame* frame = nullptr;
    CountingView* eventList = nullptr;
    RangeView* pianoRoll = nullptr;
};

TEST_F(ScoreWindowTest, ASecondOpenOnlyActivates)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    EXPECT_NE(FindByCtrlId<CScoreView>(score, ctl::kEditorView), nullptr);
    EXPECT_NE(FindByCtrlId<QScrollBar>(score, ctl::kScoreHScroll), nullptr);
    EXPECT_NE(FindByCtrlId<QScrollBar>(score, ctl::kScoreVScroll), nullptr);
    EXPECT_NE(FindByCtrlId(score, ctl::kScoreCtrlPanel), nullptr);
    // Counted before the Event List opens, so the later count must be exactly one higher; a second
    // Score Window would make it two.
    const auto windows = frame->MdiArea()->subWindowList().size();
    frame->OpenWindow(WindowKind::kEventList);
    EXPECT_EQ(frame->OpenWindow(WindowKind::kScore), score);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), windows + 1) << "only the Event List was added";
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), score);
    // The Event List's frame is not a CChildFrame, so the single match is the Score Window.
    EXPECT_EQ(frame->findChildren<CChildFrame*>().size(), 1);
}

TEST_F(ScoreWindowTest, FrameHeightFollowsTheRowsAndStopsTallerSizes)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    // 17 rows of 20 px are 340, and the parts that do not depend on the rows add 93, so the frame
    // is 433 px high.
    const int rows17 = 17 * 20 + 44 + 20 + 16 + 2 * 4 + 5;
    EXPECT_EQ(score->maximumHeight(), rows17);
    // Qt cuts a resize down to the maximum size, so 2000 becomes 433 while the width of 900 passes
    // unchanged.
    score->resize(900, 2000);
    EXPECT_EQ(score->height(), rows17);
    EXPECT_EQ(score->width(), 900) << "the width is free";

    // Mode setting 2: one row (20 px) lower.
    app.WriteProfileInt(settings::kSectionSetting, "ZR-3_ModeSetting", 2);
    // The mode itself stays the same; setting it again makes the open window take up the new
    // profile value.
    app.SetZRMode(app.GetZRMode());
    EXPECT_EQ(score->maximumHeight(), rows17 - 20);
    EXPECT_EQ(score->height(), rows17 - 20);

    // Chip mode 1: four rows.
    app.WriteProfileInt(settings::kSectionSetting, "ZR-3_ModeSetting", 0);
    app.SetZRMode(chip::kZr1);
    // 80 px of rows and the same fixed 93 give 173.
    EXPECT_EQ(score->maximumHeight(), 4 * 20 + 44 + 20 + 16 + 2 * 4 + 5);
    EXPECT_EQ(FindByCtrlId<CScoreView>(score, ctl::kEditorView)->Columns().total, 380);
}

TEST_F(ScoreWindowTest, PlacementIsKeptUnderTheFramesClassName)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    score->setGeometry(30, 40, 520, 250);
    // Read back instead of reusing the requested numbers, so the later comparisons hold even if
    // the frame adjusted them.
    const QRect placed = score->geometry();
    ASSERT_TRUE(frame->Router().Execute(cmd::kFileClose));
    // Widgets deleted with deleteLater go away when this event is delivered, and no event loop
    // runs here to deliver it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->GetWindow(WindowKind::kScore), nullptr);
    // The default of -1 cannot be mistaken for a stored position, so a missing entry fails the
    // comparison.
    EXPECT_EQ(app.GetProfileInt("WindowPosition\\CChildFrame", "left", -1), placed.left());
    EXPECT_EQ(app.GetProfileInt("WindowPosition\\CChildFrame", "top", -1), placed.top());

    CChildFrame* again = OpenSong();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->geometry(), placed);
}

TEST_F(ScoreWindowTest, FirstShowReopensTheProfilesWindowsThenPostsTheMixer)
{
    Start("[WindowState]\nCPRollFrm=1\nCEListFrm=0\nCMixerDlg=1\n");
    PostedCommands posted;
    frame->installEventFilter(&posted);
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    EXPECT_NE(frame->GetWindow(WindowKind::kPianoRoll), nullptr) << "reopened although it has no maker yet";
    EXPECT_EQ(frame->GetWindow(WindowKind::kEventList), nullptr);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), score);
    // A filter sees a posted event on delivery, not on posting, so the queue is emptied before the
    // ids are read.
    QCoreApplication::sendPostedEvents(frame);
    frame->removeEventFilter(&posted);
    // Comparing the whole list also rules out a second post or any other command.
    EXPECT_EQ(posted.ids, std::vector<int>{cmd::kWindowMixer});
}

TEST_F(ScoreWindowTest, ClosingAChangedSongsScoreWindowAsksAndCancelKeepsEverything)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    frame->OpenWindow(WindowKind::kEventList);
    // OpenSong left the song unchanged; this marks it as changed so that the close has to ask.
    app.GetDocument()->SetModified(0);

    // The answer is queued first because the question is asked and answered inside close().
    ui.answers.push_back(kIdCancel);
    EXPECT_FALSE(score->close());
    EXPECT_TRUE(Shown(msg::kSaveChanges));
    // The flag is static, shared by all Score Windows, so a cancelled close must not leave it set.
    EXPECT_FALSE(CChildFrame::IsClosingDocument());
    EXPECT_EQ(frame->GetWindow(WindowKind::kScore), score);
    EXPECT_NE(frame->GetWindow(WindowKind::kEventList), nullptr);
    EXPECT_NE(app.GetDocument(), nullptr);

    // No: the song and its windows go.
    ui.answers.push_back(kIdNo);
    score->close();
    EXPECT_EQ(frame->GetWindow(WindowKind::kScore), nullptr);
    EXPECT_EQ(frame->GetWindow(WindowKind::kEventList), nullptr);
    EXPECT_EQ(app.GetDocument(), nullptr);
}

TEST_F(ScoreWindowTest, RefreshWithItselfAsSenderFansOutOnce)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    frame->OpenWindow(WindowKind::kEventList);
    ASSERT_NE(eventList, nullptr);
    // Opening the window may already have refreshed the view, so the test compares with this count
    // and not with zero.
    const int before = eventList->refreshes;
    // The view passed as its own sender is the signal to refresh the other windows too; with null
    // the view refreshes just itself.
    score->ScoreView()->Refresh(score->ScoreView());
    EXPECT_EQ(eventList->refreshes, before + 1);
    score->ScoreView()->Refresh(nullptr);
    EXPECT_EQ(eventList->refreshes, before + 1) << "a plain refresh stays in the view";
}

TEST_F(ScoreWindowTest, CopyAndPasteAreTheViewsAndDisabled)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    frame->MdiArea()->setActiveSubWindow(score);
    for (int id : {cmd::kEditCopy, cmd::kEditPaste}) {
        EXPECT_FALSE(frame->Router().Query(id).IsEnabled()) << id;
        EXPECT_FALSE(frame->Router().Execute(id)) << id;
        // A command without any handler could also be disabled and refuse to run; finding the
        // handler in the view tells the two cases apart.
        EXPECT_NE(score->ScoreView()->Commands().FindHandler(id), nullptr) << "the view owns " << id;
    }
}

TEST_F(ScoreWindowTest, RefreshScrollsThePlayPositionIntoView)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    CScoreView* view = score->ScoreView();
    view->resize(900, 300);
    const int tick = 40000; // 10,000 px into the song
    const int ms = app.GetDocument()->TickToMs(tick, 0);
    // The main frame's record of the play, as its player notification
    // leaves it.
    g_playPosition = ms;
    frame->SetPlayTracking(true);
    view->Refresh(nullptr);
    // Computed from the milliseconds and not from the tick, since converting there and back may
    // round. Without rounding, 10,000 px in units of 50 px is position 200.
    const int expected = int(ScoreTicksToPixels(uint32_t(app.GetDocument()->MsToTick(ms))) / kScoreUnitPixels);
    EXPECT_EQ(view->GetHPosition(), expected);
    EXPECT_EQ(view->HBar()->value(), expected);
    // Not while an image transfer runs.
    view->ScrollToStart();
    // The play position is still far to the right, so staying at 0 shows that the transfer holds
    // the scroll back.
    frame->SetImageTransferring(true);
    view->Refresh(nullptr);
    EXPECT_EQ(view->GetHPosition(), 0);
    frame->SetImageTransferring(false);
    frame->SetPlayTracking(false);
    // A global outlives the test, so it is reset for the tests that follow.
    g_playPosition = 0;
}

} // namespace

namespace {

TEST_F(ScoreWindowTest, ThePlayRangeGoesToThePianoRollThenToTheSong)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    frame->OpenWindow(WindowKind::kPianoRoll);
    ASSERT_NE(pianoRoll, nullptr);
    CZR1Doc* doc = app.GetDocument();
    const uint8_t on[3] = {0x90, 60, 100};
    // The note spans ticks 0 to 2000 and so covers the whole range of 240 to 960.
    doc->EditMidiList().push_back(new CMidiEvent(0, 2000, 3, on));
    doc->SetChannelHasNotes(0, 1);

    CScoreView* view = score->ScoreView();
    view->SetPlayRange(1, 0, 240, 960);
    view->PropagatePlayRange();
    ASSERT_EQ(pianoRoll->ranges.size(), 1u);
    // The view was given redraw 0, yet the Piano Roll receives 1: propagating asks the target to
    // redraw whatever the view was told.
    EXPECT_EQ(pianoRoll->ranges[0], (std::array<int, 4>{1, 1, 240, 960}));
    EXPECT_TRUE(doc->IsPlayRangeOn());
    EXPECT_EQ(doc->GetPlayRangeStart(), 240);
    EXPECT_EQ(doc->GetPlayRangeEnd(), 960);
}

TEST_F(ScoreWindowTest, TheBarsAndTheWheelScroll)
{
    Start();
    CChildFrame* score = OpenSong();
    ASSERT_NE(score, nullptr);
    CScoreView* view = score->ScoreView();
    view->resize(900, 200);
    // A page is 5 units and a line is 1, so the position goes 0, 5, 4; a page back from 4 would be
    // -1 and stops at 0.
    view->HBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->GetHPosition(), 5);
    EXPECT_EQ(view->HBar()->value(), 5);
    view->HBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view->GetHPosition(), 4);
    view->HBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(view->GetHPosition(), 0) << "within 4 of the start";
    view->HBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view->GetHPosition(), view->GetMaxScrollPosition());

    view->VBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Vertical positions are row numbers counted from 1, so one line down from the top is 2.
    EXPECT_EQ(view->GetVPosition(), 2);
    view->VBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view->GetVPosition(), 17) << "the stream-PCM row";
    view->VBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view->GetVPosition(), 1);

    // A notch towards the user moves forward by the wheel-scroll lines.
    QWheelEvent wheel(QPointF(300, 100), QPointF(300, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    // With a setting of 3 lines, one notch goes from row 1 to row 4.
    EXPECT_EQ(view->GetVPosition(), 1 + QApplication::wheelScrollLines());
}

} // namespace

namespace {

TEST_F(ScoreWindowTest, FileNewOpensTheSongInItsScoreWindow)
{
    Start();
    // Set before File New, so the new song gets this mode's table: 380 px wide with 4 rows.
    app.SetZRMode(chip::kZr1);
    ASSERT_TRUE(frame->Router().Execute(cmd::kFileNew));
    auto* score = dynamic_cast<CChildFrame*>(frame->GetWindow(WindowKind::kScore));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->windowTitle(), QStringLiteral("Score Window"));
    EXPECT_EQ(score->ScoreView()->Columns().total, 380);
    EXPECT_EQ(score->ScoreView()->Columns().rows, 4);
}

} // namespace

namespace {

TEST_F(ScoreWindowTest, TheTextListsHaveAnItemForEveryPlaceInBothLanguages)
{
    Start();
    struct List {
        int id;
        int items;
    };
    // Each text is one string with its items separated by bars, so 4 items need 3 bars. An empty
    // item still counts, because split keeps empty parts; a translation that drops a bar fails
    // here.
    const List lists[] = {{str::kScoreColumnHeaders, kScoreColumnCount},
                          {str::kScoreChannelTypes, 4},
                          {str::kScoreStreamFormats, 4},
                          {str::kScoreDrumNames, kDrumUser}};
    for (ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
        StringTable().SetLanguage(language);
        for (const List& list : lists) {
            std::string text;
            ASSERT_TRUE(StringTable().Load(list.id, text)) << list.id;
            EXPECT_EQ(QString::fromStdString(text).split(QLatin1Char('|')).size(), list.items)
                << list.id << " in language " << int(language);
        }
    }
    // The string table is shared, so English is restored for later tests.
    StringTable().SetLanguage(ResLanguage::English);
}

} // namespace
