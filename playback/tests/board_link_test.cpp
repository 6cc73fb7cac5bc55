#include "playback/board_link.h"

#include "core/app_services.h"
#include "platform/tests/support/pseudo_terminal.h"
#include "playback/player_notify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class RecordingPoster : public IMessagePoster {
public:
    struct Posted {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    void PostMessage(WindowHandle, unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_posted.push_back({message, wParam, lParam});
    }
    std::vector<Posted> Posted_()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_posted;
    }

private:
    std::mutex m_lock;
    std::vector<Posted> m_posted;
};

} // namespace

TEST(BoardLink, WakesTheBoardReadsItsStatusAndStopsWhenClosed)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    {
        CBoardLink link(pty.SlavePath());
        link.SetReadTimeout(2000);
        EXPECT_EQ(pty.ReadAvailable(), "X");

        // The board answers the status command.
        std::thread board([&] {
            const std::string asked = pty.ReadAvailable(500);
            if (asked == "FC") pty.Write("12");
        });
        char status[2] = {0, 0};
        EXPECT_EQ(link.ReadStatus(status), 1);
        board.join();
        EXPECT_EQ(std::string(status, 2), "12");

        // A board that stays silent fails the read after the time-out.
        link.SetReadTimeout(30);
        EXPECT_EQ(link.ReadStatus(status), 0);
        EXPECT_EQ(pty.ReadAvailable(), "FC");

        EXPECT_EQ(link.PulseControl(), 1);
        EXPECT_EQ(pty.ReadAvailable(), "320002320000");
    }
    EXPECT_EQ(pty.ReadAvailable(), "FF02003000003100003200003300320000FF00");
}

TEST(BoardLink, OpeningAMissingPortThrows)
{
    try {
        CBoardLink link("/nonexistent/tty");
        ADD_FAILURE() << "opened";
    } catch (int code) {
        EXPECT_EQ(code, -1);
    }
}

TEST(BoardPollThread, StopsAtOnceWhenAskedEvenInALongInterval)
{
    RecordingPoster poster;
    InstallMessagePoster(&poster);
    std::atomic<int> reads{0};
    CBoardPollThread::Reads r;
    r.status = [&] {
        ++reads;
        return true;
    };
    {
        CBoardPollThread poll(300000, r, nullptr);
        EXPECT_TRUE(poll.IsRunning());
        const auto start = std::chrono::steady_clock::now();
        poll.Terminate();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_FALSE(poll.IsRunning());
    }
    EXPECT_EQ(reads.load(), 0);
    InstallMessagePoster(nullptr);
}

TEST(BoardPollThread, ALostBoardIsReportedOnceAndEndsTheThread)
{
    RecordingPoster poster;
    InstallMessagePoster(&poster);
    CBoardPollThread::Reads r;
    r.status = [] { return false; };
    CBoardPollThread poll(0, r, nullptr);
    for (int n = 0; n < 400 && poll.IsRunning(); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(poll.IsRunning());
    const auto posted = poster.Posted_();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_BOARD_POLL);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, reinterpret_cast<intptr_t>(&poll));
    InstallMessagePoster(nullptr);
}

TEST(BoardPollThread, CounterModeReportsValuesAndAStall)
{
    RecordingPoster poster;
    InstallMessagePoster(&poster);
    std::atomic<int> calls{0};
    CBoardPollThread::Reads r;
    // 10, 20, then 20 for ever: the sixth equal value in a row is a stall.
    r.counter = [&](int& value) {
        const int n = calls++;
        value = n == 0 ? 10 : 20;
        return true;
    };
    // The thread starts polling in the constructor, so its first poll may
    // come before SetMode(1): a good status keeps it running.
    r.status = [] { return true; };
    CBoardPollThread poll(0, r, nullptr);
    poll.SetMode(1);
    for (int n = 0; n < 400 && calls < 12; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    poll.Terminate();
    const auto posted = poster.Posted_();
    bool stalled = false;
    int values = 0;
    for (const auto& p : posted) {
        if (p.wParam == 1 && p.lParam == 0) stalled = true;
        if (p.wParam == 1 && p.lParam != 0) ++values;
    }
    EXPECT_TRUE(stalled);
    EXPECT_GE(values, 2);
    InstallMessagePoster(nullptr);
}
