// The Piano Roll in the running application: its frame and placement, the
// three rows, the shared bar, the buttons, the tabs, the wheel, the play
// range from the Score Window, the rewind and the play following.
#include "editors/editor_windows.h"
#include "editors/tests/support/editor_test_metrics.h"
#include "editors/proll_frame.h"
#include "editors/proll_ids.h"
#include "editors/gvse_view.h"
#include "editors/proll_view.h"
#include "editors/stm_view.h"

#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/tests/support/startup_fixture.h"
#include "playback/player_notify.h"
#include "app/wheel_wnd.h"
#include "core/gv/gv_script_set.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "editors/child_frame.h"

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

namespace {

// Runs the whole application against a temporary configuration and checks pane sizes, scroll
// positions, tabs and play following through the real main frame. Each test calls Start, then
// NewSong, then opens the Piano Roll, because NewSong reads the chip mode that Start configured
// and opening needs the frame that Start stored. The tests then drive the widgets by clicks,
// slider actions and wheel events, or call the frame and panes directly. The expected pixel values
// rest on a pane area of 600 by 400.
class PRollWindowTest : public StartupTest {
protected:
    // Returns void because the ASSERT macros leave a function without a value. The windows are
    // registered and the configuration written before InitInstance runs, and the main frame is
    // fetched only after it.
    void Start(const std::string& ini)
    {
        app.SetWindowRegistration([](CMainFrame& f) { RegisterEditorWindows(f, TestMetrics()); });
        WriteIni(ini);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
    }
    // The single number is the contents class, not the chip mode, which stays 5: Start(4) writes
    // ZRMode=5 and ContentsClass=4.
    void Start(int contentsClass = 3, bool gv = false) { Start(IniBody(5, contentsClass, gv)); }
    static std::string IniBody(int mode, int contentsClass, bool gv)
    {
        return "ZRMode=" + std::to_string(mode) + "\nContentsClass=" + std::to_string(contentsClass) +
               "\nMakerID=1\nGV=" + std::to_string(gv ? 1 : 0) + "\n";
    }
    // Gives the application a fresh, unmodified song in its current chip mode. The application
    // owns the document, so the returned pointer is only for use while that document stays set.
    CZR1Doc* NewSong()
    {
        auto d = std::make_unique<CZR1Doc>();
        d->SetChipMode(app.GetZRMode());
        d->ClearModified();
        // Taken before the move, which leaves d empty.
        CZR1Doc* doc = d.get();
        app.SetDocument(std::move(d));
        return doc;
    }
    // Sizes the inner panes rather than the frame, so the row heights don't depend on what
    // surrounds them. Returns null when the opened window is no Piano Roll frame, which callers
    // check.
    CPRollFrm* Open()
    {
        auto* roll = dynamic_cast<CPRollFrm*>(frame->OpenWindow(WindowKind::kPianoRoll));
        if (roll) roll->Panes()->resize(600, 400);
        return roll;
    }
    static QStringList TabTexts(const QTabBar* tabs)
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        return texts;
    }
    // Null until Start has fetched it; borrowed from the application.
    CMainFrame* frame = nullptr;
};

TEST_F(PRollWindowTest, TheFrameHoldsThreeRowsOverTheSharedBar)
{
    Start();
    NewSong();
    // A window area that holds the Piano Roll whole: a smaller one would
    // make it smaller.
    frame->resize(1024, 900);
    // Delivers the pending resize and layout events, so that the viewport has its new height
    // before it is checked and the roll is placed in it.
    QApplication::processEvents();
    ASSERT_GE(frame->MdiArea()->viewport()->height(), 400);
    // Opened directly instead of through Open, whose resizing of the panes comes too early for a
    // look at the default placement.
    auto* roll = dynamic_cast<CPRollFrm*>(frame->OpenWindow(WindowKind::kPianoRoll));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->geometry().size(), QSize(600, 400)) << "the default placement";
    EXPECT_EQ(frame->OpenWindow(WindowKind::kPianoRoll), roll) << "a second open activates";
    EXPECT_EQ(roll->minimumWidth(), 240);
    EXPECT_EQ(roll->minimumHeight(), 196);

    for (int id : {ctl::kPRollButtonN, ctl::kPRollButtonW, ctl::kPRollZoomIn, ctl::kPRollZoomOut}) {
        auto* button = FindByCtrlId<QPushButton>(roll, id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->size(), QSize(24, 18));
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    EXPECT_NE(FindByCtrlId<QTabBar>(roll, ctl::kPRollTabs), nullptr);
    EXPECT_NE(FindByCtrlId<QScrollBar>(roll, ctl::kPRollVScroll), nullptr);
    auto* bar = FindByCtrlId<QScrollBar>(roll, ctl::kPRollSharedHScroll);
    ASSERT_EQ(bar, roll->GetScrollBar());
    // Needed beside the comparison above, which two null pointers would also pass.
    ASSERT_NE(bar, nullptr);

    CPRollPanes* panes = roll->Panes();
    panes->resize(600, 400);
    // The note row gets what the others leave: 400 less 70, 16 and the bar's 16 is 298.
    EXPECT_EQ(panes->NotePane()->height(), 298);
    EXPECT_EQ(panes->StmPane()->height(), 70);
    EXPECT_EQ(panes->GvPane()->height(), 16);
    EXPECT_EQ(panes->StmPane()->y(), 298);
    EXPECT_EQ(bar->geometry(), QRect(0, 384, 600, 16));
    // One page is the number of whole columns in the width: 600 pixels at 50 a column give 12.
    EXPECT_EQ(bar->pageStep(), 600 / 50);
    EXPECT_EQ(bar->maximum(), PRollScrollMaximum(app.GetDocument()));

    // The rows have no handles: no child changes the cursor.
    for (QWidget* child : panes->findChildren<QWidget*>()) EXPECT_FALSE(child->testAttribute(Qt::WA_SetCursor));
}

TEST_F(PRollWindowTest, TheRowsFollowTheModes)
{
    Start(4);
    NewSong();
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    // With the middle row hidden, its 70 pixels go to the note row, 298 + 70 = 368, and the
    // minimum height falls by the same 70, from 196 to 126.
    EXPECT_EQ(roll->Panes()->NotePane()->height(), 368);
    EXPECT_TRUE(roll->Panes()->StmPane()->isHidden());
    EXPECT_EQ(roll->Panes()->GvPane()->height(), 32);
    EXPECT_EQ(roll->minimumHeight(), 126);
}

TEST_F(PRollWindowTest, GvRowInChipMode5)
{
    Start(3, true);
    app.SetGVAvailable(true);
    app.SetGVOn(true);
    NewSong();
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    roll->ApplyMinimumSize();
    roll->Panes()->LayoutRows();
    // The lowest row grows from 16 to 50, and those 34 pixels come off the note row, 298 - 34 =
    // 264, and are added to the minimum height, 196 + 34 = 230.
    EXPECT_EQ(roll->Panes()->NotePane()->height(), 264);
    EXPECT_EQ(roll->Panes()->GvPane()->height(), 50);
    EXPECT_EQ(roll->minimumHeight(), 230);
}

TEST_F(PRollWindowTest, ZoomAndRowButtonsStopAtTheirLimits)
{
    Start();
    NewSong();
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    CPRollView* notes = roll->NotePane();
    auto* zoomIn = FindByCtrlId<QPushButton>(roll, ctl::kPRollZoomIn);
    for (int i = 0; i < 15; ++i) {
        zoomIn->click();
        // Checked after every click, so a pane that lags behind for a single step is caught, not
        // just a wrong final width.
        EXPECT_EQ(roll->Panes()->StmPane()->GetColumnWidth(), notes->GetColumnWidth());
        EXPECT_EQ(roll->Panes()->GvPane()->GetColumnWidth(), notes->GetColumnWidth());
    }
    EXPECT_EQ(notes->GetColumnWidth(), 200);
    // One click beyond the limit must change nothing in the panes.
    zoomIn->click();
    EXPECT_EQ(notes->GetColumnWidth(), 200);
    EXPECT_EQ(roll->Panes()->StmPane()->GetColumnWidth(), 200);
    // The page step follows the zoom: 600 / 200 = 3 columns.
    EXPECT_EQ(roll->GetScrollBar()->pageStep(), 3);
    for (int i = 0; i < 25; ++i) FindByCtrlId<QPushButton>(roll, ctl::kPRollZoomOut)->click();
    EXPECT_EQ(notes->GetColumnWidth(), 10);
    EXPECT_EQ(roll->Panes()->GvPane()->GetColumnWidth(), 10);

    auto* n = FindByCtrlId<QPushButton>(roll, ctl::kPRollButtonN);
    auto* w = FindByCtrlId<QPushButton>(roll, ctl::kPRollButtonW);
    for (int i = 0; i < 6; ++i) n->click();
    EXPECT_EQ(notes->GetRowHeight(), 10);
    for (int i = 0; i < 10; ++i) w->click();
    EXPECT_EQ(notes->GetRowHeight(), 24);
}

TEST_F(PRollWindowTest, TheSharedBarScrollsAllPanes)
{
    Start();
    NewSong();
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    QScrollBar* bar = roll->GetScrollBar();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page action must land on column 5, although the bar's page step at this width is 12, so
    // the distance moved is not taken from pageStep.
    for (CPRollPane* pane : std::initializer_list<CPRollPane*>{roll->NotePane(), roll->Panes()->StmPane(),
                                                              roll->Panes()->GvPane()})
        EXPECT_EQ(pane->GetScrollColumn(), 5);
    EXPECT_EQ(bar->value(), 5);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(roll->Panes()->GvPane()->GetScrollColumn(), 4);
    // The transport's rewind reaches every pane.
    roll->Panes()->ScrollToStart();
    EXPECT_EQ(roll->NotePane()->GetScrollColumn(), 0);
    EXPECT_EQ(roll->Panes()->StmPane()->GetScrollColumn(), 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PRollWindowTest, VerticalPositionStaysWithinTheKeys)
{
    Start();
    NewSong();
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    CPRollView* notes = roll->NotePane();
    EXPECT_EQ(notes->GetVPosition(), 55) << "every size event";
    EXPECT_EQ(notes->VBar()->maximum(), 128);

    // This setting is application-wide and normally comes from the desktop; fixing it at 3 makes
    // one notch, an angle delta of 120, worth three rows: 55 - 3 = 52.
    QApplication::setWheelScrollLines(3);
    QWheelEvent away(QPointF(200, 100), QPointF(200, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(notes, &away);
    EXPECT_EQ(notes->GetVPosition(), 52) << "the top key moves up by 3";

    notes->VBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    // The bar's maximum is 128 but the last valid position is 127, so the pane must both limit its
    // own position and set the bar back to 127.
    EXPECT_EQ(notes->GetVPosition(), 127);
    EXPECT_EQ(notes->VBar()->value(), 127);
    notes->VScroll(SB_THUMBTRACK, 128);
    EXPECT_EQ(notes->GetVPosition(), 127);
    for (int i = 0; i < 50; ++i) {
        QWheelEvent toward(QPointF(200, 100), QPointF(200, 100), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(notes, &toward);
    }
    EXPECT_EQ(notes->GetVPosition(), 127);
    notes->VScroll(SB_PAGEUP, 0);
    // A page is 12 rows, 127 - 12 = 115.
    EXPECT_EQ(notes->GetVPosition(), 115);
    notes->VScroll(SB_THUMBTRACK, -4);
    EXPECT_EQ(notes->GetVPosition(), 0);
}

TEST_F(PRollWindowTest, TabsSkipTheGvChannel)
{
    Start(3, true);
    app.SetGVAvailable(true);
    app.SetGVOn(true);
    CZR1Doc* doc = NewSong();
    doc->GetGvScriptSet().SetType(1);
    // Channels count from 0 here, so 3 is the one that would be labelled Ch4. It is set before the
    // roll opens, so the first set of tabs already lacks it.
    doc->GetGvScriptSet().SetChannel(3);
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    QTabBar* tabs = FindByCtrlId<QTabBar>(roll, ctl::kPRollTabs);
    QStringList expected{"Ch1", "Ch2", "Ch3"};
    for (int ch = 5; ch <= 16; ++ch) expected << QString("Ch%1").arg(ch);
    expected << "All";
    EXPECT_EQ(TabTexts(tabs), expected);
    // Past the gap, tab index and channel index differ by one: tab 3 is Ch5, channel 4. Before the
    // gap they agree, as tab 1 shows below.
    tabs->setCurrentIndex(3);
    EXPECT_EQ(roll->NotePane()->GetSelectedChannel(), 4) << "Ch5 shows channel index 4";
    // Rebuilding must turn channel 4 back into tab 3; using the channel number as the tab index
    // would select tab 4.
    roll->NotePane()->RebuildChannelTabs();
    EXPECT_EQ(tabs->currentIndex(), 3);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(roll->NotePane()->GetSelectedChannel(), 1);
}

TEST_F(PRollWindowTest, TunletTabsInClass4)
{
    Start(4);
    NewSong();
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    QTabBar* tabs = FindByCtrlId<QTabBar>(roll, ctl::kPRollTabs);
    const QStringList texts = TabTexts(tabs);
    // 16 channels, 4 tunlets and All make 21. No channel is skipped here, so tab 17, Tunlet2, is
    // also channel 17.
    ASSERT_EQ(texts.size(), 21);
    EXPECT_EQ(texts.mid(16), (QStringList{"Tunlet1", "Tunlet2", "Tunlet3", "Tunlet4", "All"}));
    tabs->setCurrentIndex(17);
    EXPECT_EQ(roll->NotePane()->GetSelectedChannel(), 17);
}

TEST_F(PRollWindowTest, ChipMode1HasFourChannelTabs)
{
    Start();
    NewSong();
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    // The chip-mode switch reaches the note pane through the frame.
    roll->SetChipMode(chip::kZr1);
    EXPECT_EQ(roll->NotePane()->GetChannelCount(), 4);
    EXPECT_EQ(TabTexts(FindByCtrlId<QTabBar>(roll, ctl::kPRollTabs)),
              (QStringList{"Ch1", "Ch2", "Ch3", "Ch4", "All"}));
    ASSERT_NE(roll->Panes()->StmPane(), nullptr);
    EXPECT_EQ(roll->Panes()->StmPane()->GetChannelCount(), 4);
    roll->SetChipMode(chip::kZr5);
    EXPECT_EQ(FindByCtrlId<QTabBar>(roll, ctl::kPRollTabs)->count(), 17);
    EXPECT_EQ(roll->Panes()->StmPane()->GetChannelCount(), 16);
    // A value that is no chip mode leaves the channels as they are.
    roll->SetChipMode(chip::FromNumber(4));
    EXPECT_EQ(roll->NotePane()->GetChannelCount(), 16);
    EXPECT_EQ(roll->Panes()->StmPane()->GetChannelCount(), 16);
}

TEST_F(PRollWindowTest, CommandsNoPaneTakesReachTheMainFrame)
{
    Start();
    NewSong();
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    // The roll is made the active window first, so the command has to get past it to reach the
    // main frame's handler.
    frame->MdiArea()->setActiveSubWindow(roll);
    bool reached = false;
    frame->Commands().On(cmd::kEditCopy, [&] { reached = true; });
    EXPECT_TRUE(frame->Router().Execute(cmd::kEditCopy));
    EXPECT_TRUE(reached);
}

TEST_F(PRollWindowTest, TheScoreWindowsRangeReachesThePanes)
{
    Start();
    NewSong();
    auto* score = dynamic_cast<CChildFrame*>(frame->OpenWindow(WindowKind::kScore));
    ASSERT_NE(score, nullptr);
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    // Checked beforehand, so that the range seen below can only have come from the calls on the
    // score view.
    EXPECT_FALSE(roll->NotePane()->IsPlayRangeOn()) << "starts with the range off";
    score->ScoreView()->SetPlayRange(1, 0, 400, 1200);
    score->ScoreView()->PropagatePlayRange();
    EXPECT_TRUE(roll->NotePane()->IsPlayRangeOn());
    EXPECT_TRUE(roll->Panes()->StmPane()->IsPlayRangeOn());
    EXPECT_TRUE(roll->Panes()->GvPane()->IsPlayRangeOn());
}

TEST_F(PRollWindowTest, FollowingThePlayScrollsThePanesAndTheBar)
{
    Start();
    CZR1Doc* doc = NewSong();
    doc->EditTempoMap().Reset(500000, 480); // 120 beats a minute, 480 ticks a beat
    CPRollFrm* roll = Open();
    ASSERT_NE(roll, nullptr);
    // The main frame's record of the play, as its player notification
    // leaves it.
    frame->SetPlayTracking(true);
    g_playPosition = doc->TickToMs(40000, 0);
    // Converted back instead of assuming 40000, since rounding can shift the column: 40000 ticks
    // last 41666.67 ms, and if that is cut to 41666 it returns as tick 39999, in column 199 rather
    // than 200.
    const int tick = doc->MsToTick(g_playPosition);
    ASSERT_GT(tick, 2000) << "beyond the first view";
    // 50 pixels stand for 200 ticks and a column is 50 pixels wide, so one column covers 200
    // ticks. The integer divisions drop any part column.
    const int column = tick * 50 / 200 / 50;
    roll->Panes()->Refresh(nullptr);
    EXPECT_EQ(roll->NotePane()->GetScrollColumn(), column);
    EXPECT_EQ(roll->Panes()->StmPane()->GetScrollColumn(), column);
    EXPECT_EQ(roll->GetScrollBar()->value(), column) << "the shared bar follows";

    // Inside the span nothing moves; while an image transfer runs nothing follows.
    g_playPosition = doc->TickToMs(tick + 200, 0);
    roll->Panes()->Refresh(nullptr);
    EXPECT_EQ(roll->NotePane()->GetScrollColumn(), column);
    frame->SetImageTransferring(true);
    // Position 0 lies far left of the view, so any following would scroll back and be noticed.
    g_playPosition = 0;
    roll->Panes()->Refresh(nullptr);
    EXPECT_EQ(roll->NotePane()->GetScrollColumn(), column);
    frame->SetImageTransferring(false);
    frame->SetPlayTracking(false);
}

} // namespace
