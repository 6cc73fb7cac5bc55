/*
 * Checks the link to the playback board and the thread that polls it. The link tests open the
 * slave side of a pseudo terminal and compare the hex texts arriving at the other side, first with
 * a board played by hand, then with a FakeBoard that answers and records. The poll tests mostly
 * stand lambdas in for the board's reads and look at what a RecordingPoster received: wParam 0 for
 * a lost board, 1 with the thread object's address for a value, 1 with lParam 0 for a stall. The
 * poster is installed globally, so each poll test installs its own before the thread starts and
 * removes it at the end.
 */
#include "playback/board_link.h"

#include "core/services/app_services.h"
#include "platform/tests/support/pseudo_terminal.h"
#include "playback/player_notify.h"
#include "support/fake_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

// Keeps every post in order of arrival. The poll thread posts while the test may be reading, so
// both sides take the lock, and Posted_ returns a copy that later posts cannot change.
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

// A poll clock whose waits end at once, at their deadline: the thread polls
// as fast as it runs, and every wait it asked for is recorded.
class JumpingPollClock : public IPollClock {
public:
    TimePoint Now() override { return m_now; }
    void WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint due,
                   const std::function<bool()>& done) override
    {
        // A wait whose condition already holds, such as a requested end, is neither recorded nor
        // moves the clock, so the list keeps only waits that would have run to their deadline.
        if (done()) return;
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(due - m_now));
        // A deadline already past leaves the time where it is; the clock never runs backwards.
        if (due > m_now) m_now = due;
    }
    // Read by the test once the thread has ended.
    std::vector<std::chrono::milliseconds> waits;

private:
    TimePoint m_now{};
};

} // namespace

TEST(BoardLink, WakesTheBoardReadsItsStatusAndStopsWhenClosed)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    {
        CBoardLink link(pty.SlavePath());
        link.SetReadTimeout(2000);
        // Opening the link sends the wake-up text by itself. Reading it here also takes it out of
        // the way, so the board below sees only the status command.
        EXPECT_EQ(pty.ReadAvailable(), "X");

        // The board answers the status command.
        std::thread board([&] {
            const std::string asked = pty.ReadAvailable(500);
            if (asked == "FC") pty.Write("12");
        });
        char status[2] = {0, 0};
        EXPECT_EQ(link.ReadStatus(status), 1);
        // Joined before the reply is compared, so the thread is done with the terminal before the
        // silent part begins.
        board.join();
        EXPECT_EQ(std::string(status, 2), "12");

        // A board that stays silent fails the read after the time-out.
        link.SetReadTimeout(30);
        EXPECT_EQ(link.ReadStatus(status), 0);
        // The command still went out; only the reply was missing. Reading it here keeps it from
        // mixing with the pulse texts.
        EXPECT_EQ(pty.ReadAvailable(), "FC");

        EXPECT_EQ(link.PulseControl(), 1);
        EXPECT_EQ(pty.ReadAvailable(), "320002320000");
    }
    // Closing the link sends the stop sequence, the same text as kStop below, so a board is not
    // left playing when its link goes away.
    EXPECT_EQ(pty.ReadAvailable(), "FF02003000003100003200003300320000FF00");
}

TEST(BoardLink, OpeningAMissingPortThrows)
{
    // The constructor throws a plain int, which a handler for std::exception would not catch.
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
        // Five minutes between polls: if Terminate had to sit out the interval, the two-second
        // limit below would fail. The first poll comes only after an interval, so no read may have
        // happened.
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
    // Gives the thread up to about two seconds to end on its own. Terminate is not called, because
    // the failed read itself has to end it.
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
    // The thread's waits end at once, so twelve polls take what the reads
    // take, however slow the machine.
    JumpingPollClock clock;
    std::atomic<int> calls{0};
    std::promise<void> twelvePolls;
    CBoardPollThread::Reads r;
    // 10, 20, then 20 for ever: the sixth equal value in a row is a stall.
    r.counter = [&](int& value) {
        const int n = calls++;
        value = n == 0 ? 10 : 20;
        // Only the twelfth call may set the promise, as setting it twice throws; the thread can go
        // on polling before Terminate reaches it.
        if (n == 11) twelvePolls.set_value();
        return true;
    };
    // The thread starts polling in the constructor, so its first poll may
    // come before SetMode(1): a good status keeps it running.
    r.status = [] { return true; };
    CBoardPollThread poll(1000, r, nullptr, &clock);
    poll.SetMode(1);
    twelvePolls.get_future().wait();
    // The posts and the clock's waits are examined only after this, when the thread no longer adds
    // to them.
    poll.Terminate();
    // Seven values (10, then 20 until the sixth repeat), then a stall at
    // every poll.
    const auto posted = poster.Posted_();
    int values = 0;
    int stalls = 0;
    for (const auto& p : posted) {
        if (p.wParam == 1 && p.lParam == 0) ++stalls;
        if (p.wParam == 1 && p.lParam != 0) {
            EXPECT_EQ(stalls, 0) << "a value after the stall";
            ++values;
        }
    }
    EXPECT_EQ(values, 7);
    // Polls 1 to 7 give the values and polls 8 to 12 the five stalls; more may follow before the
    // thread is stopped.
    EXPECT_GE(stalls, 5);
    // The first poll comes after the interval; each later one too, counted
    // from the one before, which is followed by a pause of 20 ms.
    const auto& waits = clock.waits;
    // One wait before the first poll and two before each of the eleven others make 1 + 2 * 11 =
    // 23. The pause and the rest of the interval add up to 20 + 980 = 1000 ms.
    ASSERT_GE(waits.size(), 23u);
    EXPECT_EQ(waits[0], std::chrono::milliseconds(1000));
    for (std::size_t n = 1; n < waits.size(); ++n)
        EXPECT_EQ(waits[n], std::chrono::milliseconds(n % 2 ? 20 : 980)) << "wait " << n;
    InstallMessagePoster(nullptr);
}

// ---------------------------------------------------------------------------
// The board's commands on the wire

namespace {

// A link to a fake board whose wake-up "X" has been taken off the record.
struct BoardOnPty {
    // The order of the members matters: the board and the link use the terminal, and the link,
    // destroyed first, still finds it open for its closing stop texts.
    PseudoTerminal pty;
    FakeBoard board{pty};
    std::unique_ptr<CBoardLink> link;
    BoardOnPty()
    {
        link = std::make_unique<CBoardLink>(pty.SlavePath());
        link->SetReadTimeout(2000);
        board.TakeSent();
    }
};

// An image whose byte n is n (mod 256).
std::vector<unsigned char> CountingImage(int size)
{
    std::vector<unsigned char> image(static_cast<std::size_t>(size));
    for (int n = 0; n < size; ++n) image[std::size_t(n)] = static_cast<unsigned char>(n);
    return image;
}

// The 41 header registers of CountingImage: "10" "0203", "11" "0405" ...
// "38" "5253".
std::string HeaderRegisters()
{
    std::string text;
    char item[8];
    for (int r = 0; r < 41; ++r) {
        // Starts at byte 2, so the image's first two bytes are not in these texts. The last
        // register, r = 40, is 38h with bytes 82 and 83 (52h, 53h), which is why 84 bytes is the
        // smallest image accepted. Six digits and the end mark fit into item.
        std::snprintf(item, sizeof item, "%02X%02X%02X", 0x10 + r, 2 + 2 * r, 3 + 2 * r);
        text += item;
    }
    return text;
}

const std::string kUploadTail = "340000" "35001C" "36001C" "37001C";
const std::string kStop = "FF02" "003000" "003100" "003200" "003300" "320000" "FF00";

} // namespace

TEST(BoardLink, EachCommandSendsItsTexts)
{
    BoardOnPty b;
    ASSERT_TRUE(b.pty.IsOpen());
    const std::string header = HeaderRegisters();
    // Checks the helper itself at both ends, since the upload cases below rely on its text.
    ASSERT_EQ(header.substr(0, 12), "100203110405");
    ASSERT_EQ(header.substr(header.size() - 6), "385253");
    const unsigned char words[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

    // Past the 84 header bytes an image goes out in pairs behind "00": bytes 84 and 85 give
    // 005455, and an odd last byte 86 is filled up to 005600. A refused image sends nothing, not
    // even the "X". The case of the hex digits counts too: 31 is 1f from StartPlay but 1F from
    // SetupPlay and SetVolumes.
    const struct {
        const char* what;
        std::function<int(CBoardLink&)> run;
        int result;
        std::string sent;
    } cases[] = {
        {"image of 84 bytes", [](CBoardLink& l) { return l.UploadImage(CountingImage(84).data(), 84); }, 1,
         "X" + header + kUploadTail},
        {"image of 86 bytes", [](CBoardLink& l) { return l.UploadImage(CountingImage(86).data(), 86); }, 1,
         "X" + header + "005455" + kUploadTail},
        {"odd image", [](CBoardLink& l) { return l.UploadImage(CountingImage(87).data(), 87); }, 1,
         "X" + header + "005455" + "005600" + kUploadTail},
        {"image of 83 bytes", [](CBoardLink& l) { return l.UploadImage(CountingImage(83).data(), 83); }, 0, ""},
        {"no image", [](CBoardLink& l) { return l.UploadImage(nullptr, 200); }, 0, ""},
        {"start with the flag", [](CBoardLink& l) { return l.StartPlay(1, 100, 31); }, 1,
         "FF04" "350064" "36001f" "320001"},
        {"start without it", [](CBoardLink& l) { return l.StartPlay(0, 0, 127); }, 1,
         "FF00" "350000" "36007f" "320001"},
        {"stop", [](CBoardLink& l) { return l.StopPlay(); }, 1, kStop},
        {"set-up", [&](CBoardLink& l) { return l.SetupPlay(1, words, 2, 3, 100, 31); }, 1,
         "FF02" "330007380000340000320000" "100102" "110304" "120506" "130708" "30000031007835006436001F37001C"
         "004823003000" "320001" "FF00"},
        {"volumes", [](CBoardLink& l) { return l.SetVolumes(100, 31); }, 1,
         "FF02" "30000031007835006436001F37001C" "FF00"},
        {"control pulse", [](CBoardLink& l) { return l.PulseControl(); }, 1, "320002" "320000"},
    };
    // All cases share one link. TakeSent empties the record each time, so a stray text would show
    // up in the case that sent it.
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(*b.link), c.result) << c.what;
        EXPECT_EQ(b.board.TakeSent(), c.sent) << c.what;
    }
}

TEST(BoardLink, SetUpWordByNoteLengthType)
{
    BoardOnPty b;
    ASSERT_TRUE(b.pty.IsOpen());
    const unsigned char words[8] = {};
    // (((a * 16 + (b & 15)) * 1024 + e) & FFFFh) + 8 * f, four digits padded
    // with blanks.
    const struct {
        // For 1, 2 and type 3, (16 + 2) * 1024 is 4800h and the type adds 23h, giving 4823. With a
        // = 4 the product is 10000h, which wraps to 0 and leaves only 23h, padded with two blanks.
        int a, b, type;
        const char* word;
    } cases[] = {
        {1, 2, 1, "4869"}, {1, 2, 2, "483E"}, {1, 2, 3, "4823"}, {1, 2, 4, "4811"},
        {1, 2, 255, "485F"}, {1, 2, 0, "487E"}, {1, 0x12, 3, "4823"}, // only b's low four bits count
        {0, 0, 4, "  11"}, {4, 0, 3, "  23"},                           // a word past FFFFh wraps
    };
    for (const auto& c : cases) {
        ASSERT_EQ(b.link->SetupPlay(c.a, words, c.b, c.type, 0, 0), 1);
        const std::string sent = b.board.TakeSent();
        // The word is looked for together with its fixed neighbours, so the same digits elsewhere
        // in the set-up cannot match.
        EXPECT_NE(sent.find(std::string("00") + c.word + "003000"), std::string::npos)
            << c.a << "/" << c.b << "/" << c.type << ": " << sent;
    }
}

TEST(BoardLink, CounterRepliesByBoardVersion)
{
    BoardOnPty b;
    ASSERT_TRUE(b.pty.IsOpen());
    // The case without a reply has to wait this time out, so it is kept short.
    b.link->SetReadTimeout(300);
    const struct {
        const char* reply; // "" for none
        int version;
        int result;
        int value; // when read
    } cases[] = {
        {"0010", 16, 1, 80},   {"0010", 15, 1, 81},     {"0000", 15, 1, 0}, {"ffff", 16, 1, 327675},
        {"FFFF", 16, 1, 327675}, {"00g0", 16, 0, 0},    {"-001", 16, 0, 0}, {"00 1", 16, 0, 0},
        {"12", 16, 0, 0},      {"", 16, 0, 0},
    };
    for (const auto& c : cases) {
        b.board.SetCounter(c.reply);
        // A value no case expects, so that a failed read that wrote to it would be noticed.
        int value = -7;
        EXPECT_EQ(b.link->ReadCounter(value, c.version), c.result) << c.reply;
        if (c.result) EXPECT_EQ(value, c.value) << c.reply;
        else EXPECT_EQ(value, -7) << c.reply << ": a failed read leaves the value";
        EXPECT_EQ(b.board.TakeSent(), "F7") << c.reply;
    }
}

TEST(BoardLink, SilentBoardFailsBothReadsWithinTheTimeout)
{
    BoardOnPty b;
    ASSERT_TRUE(b.pty.IsOpen());
    b.board.answering = false;
    b.link->SetReadTimeout(50);
    char status[2];
    int value = 0;
    EXPECT_EQ(b.link->ReadStatus(status), 0);
    EXPECT_EQ(b.link->ReadCounter(value, 16), 0);
    // Both commands are sent once each; the failed status read neither repeats its command nor
    // keeps the counter command from going out.
    EXPECT_EQ(b.board.TakeSent(), "FCF7");
}

// Two threads sending at once: every sequence reaches the wire whole.
TEST(BoardLink, SequencesFromTwoThreadsNeverInterleave)
{
    BoardOnPty b;
    ASSERT_TRUE(b.pty.IsOpen());
    const std::string start = "FF00" "350010" "360020" "320001";
    const std::string volumes = "FF02" "30000031007835001036002037001C" "FF00";
    const unsigned char words[8] = {};
    // The set-up text is recorded from a first call, made while no other thread is sending, with
    // the same arguments the second thread uses later.
    b.link->SetupPlay(0, words, 0, 0, 0, 0);
    const std::string setup = b.board.TakeSent();
    const std::string status = "FC";
    constexpr int kRounds = 12;
    std::thread other([&] {
        for (int n = 0; n < kRounds; ++n) {
            b.link->StopPlay();
            b.link->SetupPlay(0, words, 0, 0, 0, 0);
        }
    });
    char reply[2];
    for (int n = 0; n < kRounds; ++n) {
        b.link->StartPlay(0, 16, 32);
        b.link->SetVolumes(16, 32);
        EXPECT_EQ(b.link->ReadStatus(reply), 1);
    }
    other.join();
    std::string sent = b.board.TakeSent();
    std::size_t sequences = 0;
    while (!sent.empty()) {
        bool matched = false;
        // None of the five texts is the beginning of another, so at most one can match at the
        // front and the order of trying does not matter.
        for (const std::string* whole : {&start, &volumes, &kStop, &setup, &status})
            if (sent.compare(0, whole->size(), *whole) == 0) {
                sent.erase(0, whole->size());
                matched = true;
                ++sequences;
                break;
            }
        ASSERT_TRUE(matched) << "mixed texts at: " << sent.substr(0, 40);
    }
    // Two sequences a round from the other thread and three from this one: 5 * 12 = 60. The count
    // also catches a sequence that was lost whole.
    EXPECT_EQ(sequences, std::size_t(5 * kRounds));
}

// ---------------------------------------------------------------------------
// The poll thread

namespace {

// Removes the poster even when a failed ASSERT leaves the test early. Declared before the poll
// thread, it is destroyed after it, so the thread does not outlast its poster.
struct ScopedPoster {
    RecordingPoster poster;
    ScopedPoster() { InstallMessagePoster(&poster); }
    ~ScopedPoster() { InstallMessagePoster(nullptr); }
};

bool WaitUntil(const std::function<bool()>& done)
{
    // Waits up to about five seconds, with a last look at the condition after the final sleep. It
    // returns as soon as the condition holds, so the long limit costs time only on failure.
    for (int n = 0; n < 1000; ++n) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

} // namespace

// Values, the stall from the sixth equal value in a row, and the end when a
// read fails, in the order they came.
TEST(BoardPollThread, CounterPostsInOrderUntilTheReadFails)
{
    ScopedPoster posts;
    const std::vector<int> script = {10, 20, 20, 20, 20, 20, 20, 20, 20, 30};
    std::atomic<std::size_t> next{0};
    CBoardPollThread::Reads r;
    r.status = [] { return true; };
    r.counter = [&](int& value) {
        const std::size_t n = next++;
        // The end of the script acts as a lost board: the failed read stops the thread, which the
        // test waits for instead of calling Terminate.
        if (n >= script.size()) return false;
        value = script[n];
        return true;
    };
    CBoardPollThread poll(0, r, nullptr);
    poll.SetMode(1);
    ASSERT_TRUE(WaitUntil([&] { return !poll.IsRunning(); }));
    std::vector<std::string> seen;
    for (const auto& p : posts.poster.Posted_()) {
        ASSERT_EQ(p.message, WM_BOARD_POLL);
        const bool self = p.lParam == reinterpret_cast<intptr_t>(&poll);
        // Each post becomes wParam and a letter: "1p" a value, "10" a stall, "0p" the loss; "?"
        // marks an lParam that is neither this thread nor 0.
        seen.push_back(std::to_string(p.wParam) + (self ? "p" : p.lParam == 0 ? "0" : "?"));
    }
    // 10, 20 and five more 20s are values; the sixth and seventh equal ones
    // are stalls; 30 is a value again; then the failed read.
    const std::vector<std::string> expected = {"1p", "1p", "1p", "1p", "1p", "1p", "1p", "10", "10", "1p", "0p"};
    EXPECT_EQ(seen, expected);
}

TEST(BoardPollThread, NewValuesAreNotPostedWhileTheNotificationIsBusy)
{
    ScopedPoster posts;
    std::atomic<int> reads{0};
    CBoardPollThread::Reads r;
    r.status = [] { return true; };
    r.counter = [&](int& value) {
        // Every read differs from the one before, so no stall can arise and only new values are at
        // stake.
        value = ++reads;
        return true;
    };
    // Set before the thread starts and cleared only after it has ended, so every poll finds the
    // notification busy.
    g_notifyBusy = 1;
    {
        CBoardPollThread poll(0, r, nullptr);
        poll.SetMode(1);
        ASSERT_TRUE(WaitUntil([&] { return reads >= 5; }));
        poll.Terminate();
    }
    g_notifyBusy = 0;
    EXPECT_TRUE(posts.poster.Posted_().empty());
}

TEST(BoardPollThread, ASilentBoardEndsTheThreadWithALossPost)
{
    ScopedPoster posts;
    BoardOnPty b;
    ASSERT_TRUE(b.pty.IsOpen());
    b.board.answering = false;
    b.link->SetReadTimeout(50);
    CBoardPollThread::Reads r;
    r.status = [&] { return true; };
    // Here the counter goes through the real link: the 50 ms time-out turns into a result of 0,
    // which the thread takes as a lost board. The link is declared before the thread and so
    // outlives it.
    r.counter = [&](int& value) { return b.link->ReadCounter(value, 16) == 1; };
    CBoardPollThread poll(0, r, nullptr);
    poll.SetMode(1);
    ASSERT_TRUE(WaitUntil([&] { return !poll.IsRunning(); }));
    const auto posted = posts.poster.Posted_();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, reinterpret_cast<intptr_t>(&poll));
}

// A play start shortens the idle interval: the next poll comes at once, not
// when the idle interval would have ended.
TEST(BoardPollThread, AShorterIntervalWakesALongWait)
{
    ScopedPoster posts;
    std::atomic<int> reads{0};
    CBoardPollThread::Reads r;
    r.status = [&] {
        ++reads;
        return true;
    };
    CBoardPollThread poll(300000, r, nullptr);
    // Gives the thread time to enter its long wait, so that SetInterval has a wait to interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(reads.load(), 0);
    poll.SetInterval(20);
    EXPECT_TRUE(WaitUntil([&] { return reads >= 3; })) << "polls every 20 ms";
    poll.SetInterval(300000);
    const int settled = reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // One more read is allowed, because a poll may already be under way when the interval is
    // lengthened.
    EXPECT_LE(reads.load(), settled + 1) << "back to the idle interval";
}
