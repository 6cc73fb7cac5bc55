// The File Access Log and Direct Play windows on the started application.
#include "editors/access_log_view.h"
#include "editors/direct_play_view.h"
#include "editors/editor_windows.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/main_frame.h"
#include "app/tests/support/startup_fixture.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QScrollBar>
#include <QKeyEvent>

#include <string>

namespace {

// Starts the application afresh for each test and drives its log and Direct Play windows the way a
// user would: commands through the router, scroll codes and wheel events to the view, a close on
// the window. The tests then read the state back from the view, the frame or the profile. SetUp
// leaves the main frame in a shared pointer, which the helpers below use to open a window or find
// the one already open.
class LogAndDirectPlayTest : public StartupTest {
protected:
    // The registration has to be set before InitInstance, because the frame is made in there and
    // its window makers are installed at that moment. The fixed frame size gives the MDI windows
    // room to be resized by the tests.
    void SetUp() override
    {
        StartupTest::SetUp();
        app.SetWindowRegistration([](CMainFrame& frame) { RegisterEditorWindows(frame); });
        WriteIni(4, 1, 1);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1000, 800);
        frame->show();
    }
    // The board-stop hook is static and one test installs a lambda that refers to its own locals,
    // so it is removed here before another test can close a Direct Play window.
    void TearDown() override
    {
        CZRxDirectPlayFrm::SetBoardStopForTest(nullptr);
        StartupTest::TearDown();
    }

    // The command toggles the window, so it is sent only while the log is closed; sent to an open
    // log it would close it. Returns null when there is no window or no log view under the id.
    CAccessLogView* OpenLog()
    {
        if (!frame->GetWindow(WindowKind::kAccessLog)) frame->Router().Execute(cmd::kWindowAccessLog);
        CEditorFrame* window = frame->GetWindow(WindowKind::kAccessLog);
        return window ? FindByCtrlId<CAccessLogView>(window, ctl::kEditorView) : nullptr;
    }
    // Sizes the log's client area to hold exactly `lines` lines.
    static void ShowLines(CAccessLogView* view, int lines)
    {
        // The frame and scroll bars take up the difference between the view and its viewport.
        // Adding that difference back to the wanted text area makes the viewport itself exactly
        // the given number of lines high.
        const QSize cell = view->CellSize();
        const QSize chrome = view->size() - view->viewport()->size();
        view->parentWidget()->resize(view->parentWidget()->size() + QSize(cell.width() * 40, 0)); // room
        view->resize(QSize(cell.width() * 40, cell.height() * lines) + chrome);
        // Lets pending layout and resize events run before the caller reads the visible line
        // count.
        QApplication::processEvents();
    }
    // The count is in lines and should be even: 3 would still run for 0 and 2 and write four
    // lines. The number in each text is the index of its message line, so AddLines(4) writes entry
    // 0, its path, entry 2, its path.
    void AddLines(int count)
    {
        // Each logged operation writes two lines: the message and its path.
        for (int i = 0; i < count; i += 2)
            app.AppendAccessLog(("entry " + std::to_string(i)).c_str(), ("/songs/" + std::to_string(i)).c_str());
    }

    CMainFrame* frame = nullptr;
};

TEST_F(LogAndDirectPlayTest, AnAppendScrollsTheNewestLinesIntoViewAndAFanOutDoesNot)
{
    CAccessLogView* view = OpenLog();
    ASSERT_NE(view, nullptr);
    ShowLines(view, 10);
    ASSERT_EQ(view->VisibleLines(), 10);

    // 28 lines here and two from the message below make the 30 that the scroll arithmetic relies
    // on.
    AddLines(28);
    // The last logged operation goes through the application's log message.
    app.AppLogMessage(msg::kOpenFileIllegalFormat, "/songs/last.mmf");
    ASSERT_EQ(app.GetAccessLogCount(), 30u);
    // 30 - 10 + 1 is 21, which becomes 20, so the ten visible lines are 20 to 29, the newest ones.
    EXPECT_EQ(view->FirstLine(), 20) << "(30 - 10 + 1) rounded down to an even line";

    // Moves well away from the bottom, so that a refresh that scrolled to the newest line would be
    // noticed.
    view->VScroll(SB_THUMBTRACK, 4, nullptr);
    frame->UpdateVoiceViews();
    frame->UpdateEventViews();
    EXPECT_EQ(view->FirstLine(), 4) << "a refresh of every window only repaints";

    // Lines that already show need no scroll.
    view->VScroll(SB_THUMBTRACK, 25, nullptr);
    app.AppendAccessLog("x", "y");
    EXPECT_EQ(view->FirstLine(), 25);
}

TEST_F(LogAndDirectPlayTest, ScrollingStepsAndStaysInsideTheRanges)
{
    CAccessLogView* view = OpenLog();
    ASSERT_NE(view, nullptr);
    ShowLines(view, 10);
    struct Step {
        bool horizontal;
        int start, code, position, expected;
    };
    // A line step is 10 columns or 2 lines and a page is what the window shows. Results are held
    // to 0..255 columns and 0..499 lines: 250 + 10 ends at 255, 498 + 2 and 495 + 10 both end at
    // 499. The end-scroll and top codes leave the position alone.
    const Step steps[] = {
        {true, 0, SB_LINEDOWN, 0, 10},      {true, 20, SB_LINEUP, 0, 10},
        {true, 5, SB_LINEUP, 0, 0},         {true, 250, SB_LINEDOWN, 0, 255},
        {true, 0, SB_THUMBTRACK, 900, 255}, {true, 7, SB_ENDSCROLL, 99, 7},
        {true, 0, SB_PAGEDOWN, 0, view->VisibleColumns()},
        {false, 0, SB_LINEDOWN, 0, 2},      {false, 1, SB_LINEUP, 0, 0},
        {false, 498, SB_LINEDOWN, 0, 499},  {false, 0, SB_PAGEDOWN, 0, 10},
        {false, 495, SB_PAGEDOWN, 0, 499},  {false, 0, SB_THUMBPOSITION, -5, 0},
        {false, 3, SB_TOP, 0, 3},
    };
    for (const Step& s : steps) {
        if (s.horizontal) {
            // A thumb request sets the start position first, so no row of the table depends on the
            // one before it.
            view->OnHScroll(SB_THUMBTRACK, s.start);
            view->OnHScroll(s.code, s.position);
            EXPECT_EQ(view->FirstColumn(), s.expected) << "horizontal code " << s.code << " from " << s.start;
        } else {
            view->VScroll(SB_THUMBTRACK, s.start, nullptr);
            view->VScroll(s.code, s.position, nullptr);
            EXPECT_EQ(view->FirstLine(), s.expected) << "vertical code " << s.code << " from " << s.start;
        }
    }

    // The wheel goes through the same request and the same limits.
    view->VScroll(SB_THUMBTRACK, 499, nullptr);
    // Three notches towards the user ask for later lines, but the view already stands at the last
    // position and must stay there.
    QWheelEvent towardsUser(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120 * 3),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &towardsUser);
    EXPECT_EQ(view->FirstLine(), 499);
}

TEST_F(LogAndDirectPlayTest, LinesShowFromTheFirstColumnAndEmptyPastTheirEnd)
{
    // Logged before the window exists, so the rows can only come from the application's own log.
    AddLines(4);
    CAccessLogView* view = OpenLog();
    ASSERT_NE(view, nullptr);
    ShowLines(view, 10);
    EXPECT_EQ(view->RowText(0), QString("entry 0"));
    EXPECT_EQ(view->RowText(1), QString("    /songs/0"));
    EXPECT_EQ(view->RowText(4), QString()) << "no line stored there";
    // Six columns cut off "entry " with its space and leave the digit.
    view->OnHScroll(SB_THUMBTRACK, 6);
    EXPECT_EQ(view->RowText(0), QString("0"));
    view->OnHScroll(SB_THUMBTRACK, 200);
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(view->RowText(row).isEmpty());

    // It paints white with the lines in black, and nothing past the end.
    view->OnHScroll(SB_THUMBTRACK, 0);
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    // Red is neither the background nor the text colour, so the white corner pixel checked below
    // must have been painted by the view.
    image.fill(Qt::red);
    view->viewport()->render(&image);
    bool inked = false;
    // Searches only the height of the first row for a dark pixel, which is where "entry 0" is
    // drawn.
    for (int x = 0; x < image.width() && !inked; ++x)
        for (int y = 0; y < view->CellSize().height(); ++y) inked |= qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(inked);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), qRgb(255, 255, 255));

    // The window keeps no copy: reopened, it reads the same lines.
    frame->Router().Execute(cmd::kWindowAccessLog);
    ASSERT_EQ(frame->GetWindow(WindowKind::kAccessLog), nullptr);
    view = OpenLog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->RowText(3), QString("    /songs/2"));
}

// Opens the window, or takes the open one, and hands it the path through the general editor view.
// The result is null if no window came or it is of another class.
CZRxDirectPlayFrm* OpenDirectPlay(CMainFrame* frame, const std::string& path)
{
    CEditorFrame* window = frame->OpenWindow(WindowKind::kDirectPlay);
    if (window && window->EditorView()) window->EditorView()->SetFilePath(path);
    return dynamic_cast<CZRxDirectPlayFrm*>(window);
}

TEST_F(LogAndDirectPlayTest, DirectPlayHoldsItsPathAndWrapsTheAnimation)
{
    CZRxDirectPlayFrm* window = OpenDirectPlay(frame, "/songs/a.tnf");
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(window->GetFilePath(), "/songs/a.tnf");
    EXPECT_TRUE(window->SetFilePath("/songs/b.tnf"));
    EXPECT_EQ(window->GetFilePath(), "/songs/b.tnf");
    EXPECT_EQ(window->windowTitle(), QString("Direct Play"));
    auto* view = FindByCtrlId<CDirectPlayView>(window, ctl::kEditorView);
    ASSERT_EQ(view, window->View());
    EXPECT_EQ(view->size(), QSize(308, 81));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the user cannot resize it";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    // A resize from code is tried as well, since the fixed size must hold for more than the user's
    // mouse.
    window->resize(600, 400);
    EXPECT_EQ(view->size(), QSize(308, 81));

    // The transport reads the path and runs the animation through its interface.
    auto* source = dynamic_cast<IDirectPlaySource*>(view);
    // The transport knows the view only through this interface, so the path is read the same way
    // here.
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetPlayPath(), "/songs/b.tnf");
    frame->StartDirectPlayAnimation();
    EXPECT_TRUE(view->IsAnimating());
    EXPECT_EQ(view->CurrentFrame(), 0);
    // From frame 0 the five steps give 1, 2, 3, 0, 1.
    for (int i = 1; i <= 5; ++i) view->StepFrame();
    EXPECT_EQ(view->CurrentFrame(), 1) << "four frames, repeating";
    frame->StopDirectPlayAnimation();
    EXPECT_FALSE(view->IsAnimating());

    // A second file while open reuses the window.
    CZRxDirectPlayFrm* again = OpenDirectPlay(frame, "/songs/c.tnf");
    EXPECT_EQ(again, window);
    EXPECT_EQ(window->GetFilePath(), "/songs/c.tnf");
    EXPECT_EQ(frame->MdiArea()->subWindowList().count(window), 1);
}

TEST_F(LogAndDirectPlayTest, ClosingStopsTheBoardFirstAndSavesNoPlacement)
{
    CZRxDirectPlayFrm* window = OpenDirectPlay(frame, "/songs/a.tnf");
    ASSERT_NE(window, nullptr);
    // Set only if the frame still lists the window when the hook runs, which proves the order and
    // not just that the stop happened.
    bool stoppedWhileOpen = false;
    CZRxDirectPlayFrm::SetBoardStopForTest([&] {
        stoppedWhileOpen = frame->GetWindow(WindowKind::kDirectPlay) == window;
    });
    // Gives the window a position of its own before it closes; reading back the default of -7 then
    // shows that no left value was stored.
    window->move(123, 45);
    ASSERT_TRUE(window->close());
    EXPECT_TRUE(stoppedWhileOpen) << "the board stops before the window goes";
    EXPECT_EQ(frame->GetWindow(WindowKind::kDirectPlay), nullptr);
    EXPECT_EQ(app.GetProfileInt("WindowPosition\\CZRxDirectPlayFrm", "left", -7), -7) << "no placement kept";
}

} // namespace
