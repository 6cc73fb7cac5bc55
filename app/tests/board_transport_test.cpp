// The transport with the evaluation board as its target: Play uploads and
// starts, the poll thread feeds the board's counter into the play position,
// a stalled counter stops play, and the port can be reopened while the
// board is polled.
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/numeric_edits.h"
#include "app/volume_bar.h"
#include "app/tests/support/file_command_fakes.h"
#include "app/tests/support/startup_fixture.h"
#include "core/document/zr1_doc.h"
#include "playback/player_notify.h"
#include "playback/tests/support/fake_board.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class BoardTransportTest : public StartupTest {
protected:
    PseudoTerminal pty;
    FakeBoard board{pty};
    DocScript script;
    FakeDocOps* ops = nullptr;
    CMainFrame* frame = nullptr;

    void StartWithBoard(int atMode = 5)
    {
        ASSERT_TRUE(pty.IsOpen());
        WriteIni(2);
        WriteProfile("[Setting]\nATMode=" + std::to_string(atMode) + "\nOutputType=0\nCOM1Device=" + pty.SlavePath() +
                     "\n");
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        auto fake = std::make_unique<FakeDocOps>(script);
        ops = fake.get();
        app.SetDocumentFileOps(std::move(fake));
        app.SetBoardReadTimeout(1000);
        ASSERT_TRUE(app.OpenComPort(1));
        app.WriteProfileValue(settings::kOutputType, 0);
        ASSERT_EQ(frame->GetPlayTarget(), 1);
        ASSERT_TRUE(frame->IsBoardPollRunning());
        ops->zr1Image = std::string(200, 'A');
        app.SetMasterVolume(100);
        app.SetHeadphoneVolume(31);
        app.SetDocument(std::make_unique<CZR1Doc>());
        app.GetDocument()->SetModified(2);
        ui.boxes.clear();
        g_notifyBusy = 0;
        board.TakeSent();
    }
    void TearDown() override
    {
        app.OpenComPort(0);
        StartupTest::TearDown();
    }
    // Runs the event loop until done() or about `limit` x 5 ms have passed.
    bool PumpUntil(const std::function<bool()>& done, int limit = 1000)
    {
        for (int n = 0; n < limit && !done(); ++n) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
};

} // namespace

TEST_F(BoardTransportTest, PlayFollowsTheCounterAndAStalledCounterStops)
{
    StartWithBoard();
    board.SetCounter("0010"); // 80 ms, stretched to 81 on this early board
    g_playPosition = 0;
    frame->OnCtrlBarPlay();
    EXPECT_FALSE(frame->IsStopped());

    // The same counter again and again: play stops by itself.
    ASSERT_TRUE(PumpUntil([&] { return frame->IsStopped(); }));
    EXPECT_EQ(g_playPosition.load(), 81);
    EXPECT_TRUE(frame->IsBoardPollRunning()) << "the thread goes on polling the idle board";

    // The song went up, was started at the volume bar's volumes, its counter
    // was read, and the board was stopped.
    const std::string sent = board.TakeSent();
    EXPECT_EQ(sent.substr(0, 7), "X104141");
    const std::size_t start = sent.find("FF00" "350064" "36001f" "320001");
    const std::size_t polls = sent.find("F7F7F7F7F7F7");
    const std::size_t stop = sent.find("FF02003000003100003200003300320000FF00");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(polls, std::string::npos);
    ASSERT_NE(stop, std::string::npos);
    EXPECT_LT(start, polls);
    EXPECT_LT(polls, stop);
    EXPECT_FALSE(ui.Shown(7081));
}

// The poll thread reads through the link: reopening the port while it reads
// the counter ends it first, never under a read, and its last posts are no
// loss.
TEST_F(BoardTransportTest, ReopeningThePortWhileTheCounterIsPolled)
{
    StartWithBoard();
    for (int round = 0; round < 30; ++round) {
        char text[16];
        std::snprintf(text, sizeof text, "%04X", round + 1);
        board.SetCounter(text);
        frame->OnCtrlBarPlay();
        ASSERT_FALSE(frame->IsStopped());
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * (round % 6)));
        ASSERT_TRUE(app.OpenComPort(1));
        EXPECT_TRUE(frame->IsBoardPollRunning()) << round;
        frame->OnCtrlBarStop();
        PumpUntil([&] { return ui.Shown(7081); }, 4);
        ASSERT_FALSE(ui.Shown(7081)) << round;
    }
}

TEST_F(BoardTransportTest, InChipModeOnePlayAndANewSongGiveTheBoardTheVolumeBarsVolumes)
{
    StartWithBoard(1);
    CVolumeBar* bar = frame->GetVolumeBar();
    ASSERT_NE(bar, nullptr);
    board.SetCounter("0010"); // a counter that stalls: play stops by itself
    bar->Sp()->SetValue(20);
    bar->Hp()->SetValue(7);
    frame->OnCtrlBarPlay();
    ASSERT_TRUE(PumpUntil([&] { return frame->IsStopped(); }));
    std::string sent = board.TakeSent();
    const std::string volumes = "FF02" "30000031007835001436000737001C" "FF00";
    ASSERT_NE(sent.find(volumes), std::string::npos) << sent;
    EXPECT_LT(sent.find(volumes), sent.find("X104141")) << "before the song goes up";

    // The board has them: the next Play does not send them again; a new
    // song (the document's reset) sends what the bar shows now.
    frame->OnCtrlBarPlay();
    ASSERT_TRUE(PumpUntil([&] { return frame->IsStopped(); }));
    EXPECT_EQ(board.TakeSent().find("FF023000003100"), std::string::npos);
    bar->Sp()->SetValue(31);
    app.SetDocument(std::make_unique<CZR1Doc>());
    sent = board.TakeSent();
    EXPECT_NE(sent.find("FF02" "30000031007835001F36000737001C" "FF00"), std::string::npos) << sent;
}
