// Playing by chip mode: the ZR-1 sequencer, the ZR-2 upload and its timer,
// the device timer of ZR-3 and ZR-5, and stopping each.
#include "playback/midi_out_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include "fake_app_services.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"
#include "support/fake_playback_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Waits in real time for a worker thread; the virtual clock runs as fast
// as the worker sleeps.
template <class Pred>
bool WaitFor(Pred pred, int ms = 10000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Timed {
    uint32_t ms;
    Bytes bytes;
    bool operator==(const Timed& o) const { return ms == o.ms && bytes == o.bytes; }
};

std::ostream& operator<<(std::ostream& os, const Timed& t)
{
    os << t.ms << ":";
    for (uint8_t b : t.bytes) os << " " << std::hex << int(b) << std::dec;
    return os;
}

class PlayTest : public ::testing::Test {
protected:
    ScopedFakeServices services;
    ScopedFakePoster posts;
    ScopedFakeMidi fake;
    ScopedPlaybackHost host;
    VirtualClock clock;
    FakePlaybackDocument doc;
    std::unique_ptr<TMidiOutCtrl> engine;
    uint32_t t0 = 0;

    void SetUp() override
    {
        g_repeatOn = 0;
        g_notifyBusy = 0;
        g_playPosition = 0;
        fake.midi.clock = [this] { return clock.Now(); };
        host.host.document = &doc;
        t0 = clock.Now();
    }
    void TearDown() override
    {
        engine.reset();
        g_repeatOn = 0;
        g_notifyBusy = 0;
        g_playPosition = 0;
    }
    void MakeEngine(ChipMode mode, int connection = 1)
    {
        services.app.zrMode = mode;
        engine = std::make_unique<TMidiOutCtrl>();
        engine->SetEnvironment(clock.Environment());
        if (connection == 1) {
            ASSERT_EQ(engine->OpenConnection(1), 1);
        }
    }
    std::vector<Timed> Sent(uint32_t songStart = 0) const
    {
        std::vector<Timed> out;
        for (const auto& s : fake.midi.SentMessages()) out.push_back({s.time - t0 + songStart, s.bytes});
        return out;
    }
    int Count(unsigned message) const
    {
        int n = 0;
        for (const auto& p : posts.poster.Posts()) n += p.message == message ? 1 : 0;
        return n;
    }
    int PendingCount(unsigned message) const
    {
        int n = 0;
        for (const auto& p : posts.poster.Pending()) n += p.message == message ? 1 : 0;
        return n;
    }
    // What the main frame does with a sequencer's request for its next
    // round, on this (the main) thread; false when none waited.
    bool AnswerRound()
    {
        if (PendingCount(WM_PLAY_ROUND) == 0) return false;
        posts.poster.RemovePosted(host.host.mainWindow, WM_PLAY_ROUND);
        engine->HandOverRound();
        return true;
    }
};

// ---- ZR-1 ----

class SequencerTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        fake.midi.AddOutput("Synth");
        host.host.voiceBankBase = 10;
        for (int n = 0; n < 4; ++n) {
            doc.setup[n] = uint8_t(n);
            doc.setup[16 + n] = uint8_t(n);
            doc.setup[32 + n] = uint8_t(100 + n);
        }
        MakeEngine(chip::kZr1, 0);
    }
    static std::vector<Timed> SetUpMessages(uint32_t at)
    {
        return {{at, {0xC0, 10}}, {at, {0xB0, 7, 100}}, {at, {0xC1, 12}}, {at, {0xB1, 7, 101}},
                {at, {0xC2, 14}}, {at, {0xB2, 7, 102}}, {at, {0xC3, 16}}, {at, {0xB3, 7, 103}}};
    }
    void AddSong()
    {
        doc.Add(0, 100, {0x90, 60, 100});
        doc.Add(50, 50, {0xB0, 10, 64});
        doc.Add(50, 50, {0xC0, 5});
        doc.Add(60, 60, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        doc.Add(100, 150, {0x91, 64, 80});
    }
};

TEST_F(SequencerTest, SendsTheSongAtItsTimesAndEndsByItself)
{
    AddSong();
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return engine->IsBusy() == 0; }));
    engine->Stop();

    std::vector<Timed> expected = SetUpMessages(0);
    const std::vector<Timed> song = {{0, {0x90, 60, 100}},  {50, {0xB0, 10, 64}}, {50, {0xC0, 5}},
                                     {100, {0x91, 64, 80}}, {100, {0x90, 60, 0}}, {150, {0x91, 64, 0}}};
    expected.insert(expected.end(), song.begin(), song.end());
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(fake.midi.OpenOutputs(), 0) << "the thread closes its port";
    EXPECT_EQ(engine->GetPosition(), 150);

    // Position ticks at the windows' pace, not one for each millisecond's
    // pass: at 0 and 125 ms of the 150 ms song; never more than one waiting.
    EXPECT_EQ(Count(WM_PLAY_TICK), 2);
    EXPECT_EQ(PendingCount(WM_PLAY_TICK), 1);
    for (const auto& tick : posts.poster.Posts()) {
        if (tick.message != WM_PLAY_TICK) continue;
        EXPECT_EQ(tick.wParam, kPlayTickCode);
        EXPECT_EQ(tick.lParam, reinterpret_cast<intptr_t>(engine.get()));
    }
}

// Over a second of play the ZR-1 sequencer (a pass a millisecond) and the
// ZR-2 timer (a step every 10 ms) post a position notice at the windows'
// pace only; a refresh that is running holds the next one back.
TEST_F(PlayTest, TheSequencerAndTheZr2TimerPostTheirPositionAtTheWindowsPace)
{
    struct Case {
        ChipMode mode;
        int expected; // notices in the first 1000 ms
    };
    for (const Case& c : {Case{chip::kZr1, 8}, Case{chip::kZr2, 8}}) {
        SCOPED_TRACE(c.mode);
        fake.midi.outputs = {"Synth"};
        fake.midi.inputs = {"Tavrin QDL Driver"};
        doc.Add(0, 100000, {0x90, 60, 100}); // sounds far longer than the test
        MakeEngine(c.mode, c.mode == chip::kZr2 ? 1 : 0);
        std::mutex mutex;
        std::vector<uint32_t> postedAt; // the clock at each notice, from the start
        std::size_t seen = posts.poster.Posts().size();
        const uint32_t start = clock.Now();
        TMidiOutCtrl::Environment env = clock.Environment();
        env.sleep = [&](unsigned ms) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                const auto all = posts.poster.Posts();
                for (; seen < all.size(); ++seen)
                    if (all[seen].message == WM_PLAY_TICK) postedAt.push_back(clock.Now() - start);
            }
            clock.Advance(ms);
            std::this_thread::yield();
        };
        engine->SetEnvironment(env);
        ASSERT_EQ(engine->Play(), 1);
        ASSERT_TRUE(WaitFor([&] { return clock.Now() - start >= 1500; }));
        engine->Stop();
        std::vector<uint32_t> first;
        for (uint32_t at : postedAt)
            if (at < 1000) first.push_back(at);
        EXPECT_EQ(int(first.size()), c.expected);
        for (std::size_t n = 1; n < first.size(); ++n) EXPECT_GE(first[n] - first[n - 1], kPlayFollowIntervalMs);
        engine.reset();
        doc.events.DeleteAll();
    }
}

TEST_F(SequencerTest, TheEndOfTheSongIsToldOnceAndNeverAfterAStopOrWithRepeat)
{
    // Played to the end: one end notice to the main window, after the run
    // flag fell.
    AddSong();
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return engine->IsBusy() == 0; }));
    engine->Stop();
    ASSERT_EQ(Count(WM_PLAY_END), 1);
    for (const auto& p : posts.poster.Posts())
        if (p.message == WM_PLAY_END) {
            EXPECT_EQ(p.window, host.host.mainWindow);
            EXPECT_EQ(p.wParam, kPlayEndCode);
        }

    // Played round by repeat, then stopped: the main frame ends that itself.
    g_repeatOn = 1;
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] {
        AnswerRound();
        return fake.midi.SentBytes().size() >= 40u;
    })) << "rounds of the song";
    engine->Stop();
    EXPECT_EQ(Count(WM_PLAY_END), 1);

    // Stopped while a note still sounds: the same.
    g_repeatOn = 0;
    doc.Add(150, 100000000, {0x92, 67, 90});
    fake.midi.ClearSent();
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return fake.midi.SentBytes().size() >= 12u; })) << "the long note sounds";
    engine->Stop();
    EXPECT_EQ(Count(WM_PLAY_END), 1);
}

TEST_F(SequencerTest, RepeatStartsAgainWithTheSetUpUntilStopped)
{
    AddSong();
    g_repeatOn = 1;
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] {
        AnswerRound();
        int setups = 0;
        for (const Bytes& b : fake.midi.SentBytes()) setups += b == Bytes{0xC0, 10} ? 1 : 0;
        return setups >= 3;
    }));
    EXPECT_EQ(engine->IsBusy(), 1);
    EXPECT_EQ(engine->Stop(), 1);
    EXPECT_EQ(engine->IsBusy(), 0);

    const std::vector<Timed> sent = Sent();
    ASSERT_GE(sent.size(), 28u);
    // The second round: the set-up at the end of the first, then the song
    // again from there.
    EXPECT_EQ(std::vector<Timed>(sent.begin() + 14, sent.begin() + 22), SetUpMessages(150));
    EXPECT_EQ(sent[22], (Timed{150, {0x90, 60, 100}}));
    EXPECT_EQ(sent[27], (Timed{300, {0x91, 64, 0}}));
    // Nothing is sent once the worker has ended.
    const std::size_t after = fake.midi.SentMessages().size();
    clock.Advance(1000);
    EXPECT_EQ(fake.midi.SentMessages().size(), after);
}

// With Repeat on, each further round waits until the main thread hands it
// over: the channels' set-up and the part to play, read from the song then.
// The sequencer itself never reads them, so a change made while a round
// plays (the mixer, the markers, the play range's NG) is never read torn,
// and is heard from the next round.
TEST_F(SequencerTest, EachRoundPlaysWhatTheMainThreadHandsOverBeforeIt)
{
    AddSong();
    g_repeatOn = 1;
    ASSERT_EQ(engine->Play(), 1);

    // The first round ends at 150 ms and asks for the next; unanswered, the
    // sequencer waits, silent, where the round ended.
    ASSERT_TRUE(WaitFor([&] { return PendingCount(WM_PLAY_ROUND) == 1; }));
    const std::size_t firstRound = fake.midi.SentMessages().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fake.midi.SentMessages().size(), firstRound);
    EXPECT_EQ(engine->IsBusy(), 1);
    EXPECT_EQ(engine->GetPosition(), 150);
    EXPECT_EQ(PendingCount(WM_PLAY_ROUND), 1) << "one request a round";
    for (const auto& p : posts.poster.Posts())
        if (p.message == WM_PLAY_ROUND) {
            EXPECT_EQ(p.window, host.host.mainWindow);
            EXPECT_EQ(p.wParam, kPlayRoundCode);
            EXPECT_EQ(p.lParam, reinterpret_cast<intptr_t>(engine.get()));
        }

    // Changed while it waits: channel 1's voice and volume, channel 3
    // muted, and the start and stop markers at 50 and 120 ms.
    doc.setup[0] = 5;
    doc.setup[16] = 1;
    doc.setup[32] = 64;
    doc.setup[34] = 0;
    doc.markers[8] = 50;
    doc.markers[9] = 120;
    ASSERT_TRUE(AnswerRound());
    ASSERT_TRUE(WaitFor([&] { return PendingCount(WM_PLAY_ROUND) == 1; }));
    // The markers cleared (the range with them) before the third.
    doc.markers[8] = doc.markers[9] = -1;
    ASSERT_TRUE(AnswerRound());
    ASSERT_TRUE(WaitFor([&] { return PendingCount(WM_PLAY_ROUND) == 1; }));
    EXPECT_EQ(engine->Stop(), 1);

    using Four = std::array<uint8_t, 4>;
    const auto setUp = [](uint32_t at, Four programs, Four volumes) {
        std::vector<Timed> out;
        for (uint8_t n = 0; n < 4; ++n) {
            out.push_back({at, {uint8_t(0xC0 | n), programs[n]}});
            out.push_back({at, {uint8_t(0xB0 | n), 7, volumes[n]}});
        }
        return out;
    };
    const auto song = [](uint32_t at) {
        return std::vector<Timed>{{at, {0x90, 60, 100}},     {at + 50, {0xB0, 10, 64}}, {at + 50, {0xC0, 5}},
                                  {at + 100, {0x91, 64, 80}}, {at + 100, {0x90, 60, 0}}, {at + 150, {0x91, 64, 0}}};
    };
    std::vector<Timed> expected = setUp(0, Four{10, 12, 14, 16}, Four{100, 101, 102, 103});
    for (const Timed& t : song(0)) expected.push_back(t);
    // The second round from 50 to 120 ms of the song: what sounds at 50
    // (the note of 0 to 100) and the events before it go out at once, the
    // range's end silences the rest.
    for (const Timed& t : setUp(150, Four{16, 12, 14, 16}, Four{64, 101, 0, 103})) expected.push_back(t);
    const std::vector<Timed> second = {
        {150, {0x90, 60, 100}}, {150, {0xB0, 10, 64}}, {150, {0xC0, 5}}, {200, {0x91, 64, 80}}, {200, {0x90, 60, 0}}};
    expected.insert(expected.end(), second.begin(), second.end());
    // The third round, the whole song again, from where the second ended.
    for (const Timed& t : setUp(221, Four{16, 12, 14, 16}, Four{64, 101, 0, 103})) expected.push_back(t);
    for (const Timed& t : song(221)) expected.push_back(t);
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(fake.midi.Resets(), 1);

    for (const std::thread::id reader : doc.SetUpReads())
        EXPECT_EQ(reader, std::this_thread::get_id()) << "the sequencer read the set-up, the markers or the range";
    EXPECT_FALSE(doc.SetUpReads().empty());
}

// A main thread that does not answer in time does not hold the song: each
// further round plays with what the first played with, never with the song
// as it has changed since (nobody handed that over).
TEST_F(SequencerTest, RoundsNotHandedOverInTimePlayAsTheRoundBefore)
{
    AddSong();
    TMidiOutCtrl::Environment env = clock.Environment();
    env.roundWaitMs = 20;
    engine->SetEnvironment(env);
    g_repeatOn = 1;
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return PendingCount(WM_PLAY_ROUND) >= 1; }));
    doc.setup[16] = 3;
    doc.markers[8] = 50;
    doc.markers[9] = 120;
    ASSERT_TRUE(WaitFor([&] { return PendingCount(WM_PLAY_ROUND) >= 3; }));
    EXPECT_EQ(engine->Stop(), 1);

    const std::vector<Timed> sent = Sent();
    ASSERT_GE(sent.size(), 42u);
    for (uint32_t round = 0; round < 3; ++round) {
        EXPECT_EQ(std::vector<Timed>(sent.begin() + 14 * round, sent.begin() + 14 * round + 8),
                  SetUpMessages(150 * round))
            << "round " << round + 1;
        EXPECT_EQ(sent[14 * round + 13], (Timed{150 * round + 150, {0x91, 64, 0}})) << "round " << round + 1;
    }
    for (const std::thread::id reader : doc.SetUpReads()) EXPECT_EQ(reader, std::this_thread::get_id());
}

// Stop ends a sequencer that waits for its next round at once (as the
// events' gate and the engine's end do), and the request it left is never
// answered: its song may be gone by the time the request is handled. The
// next Play plays its own round.
TEST_F(SequencerTest, AStopWhileTheNextRoundWaitsEndsItAndTheRequestGoesUnanswered)
{
    AddSong();
    // A wait far longer than the test: only Stop ends it.
    TMidiOutCtrl::Environment env = clock.Environment();
    env.roundWaitMs = 120000;
    engine->SetEnvironment(env);
    g_repeatOn = 1;
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return PendingCount(WM_PLAY_ROUND) == 1; }));
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(engine->Stop(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(60)) << "Stop waited for the round";
    EXPECT_EQ(engine->IsBusy(), 0);
    EXPECT_EQ(fake.midi.OpenOutputs(), 0);

    const std::size_t reads = doc.SetUpReads().size();
    EXPECT_TRUE(AnswerRound());
    EXPECT_EQ(doc.SetUpReads().size(), reads) << "a stale request read the song";

    // Played again, it plays the song's set-up as it is now; the engine then
    // ends with a round waiting.
    fake.midi.ClearSent();
    doc.setup[16] = 3;
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return PendingCount(WM_PLAY_ROUND) == 1; }));
    ASSERT_GE(fake.midi.SentBytes().size(), 1u);
    EXPECT_EQ(fake.midi.SentBytes().front(), (Bytes{0xC0, 13}));
    const auto ending = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(60)) << "the end waited for the round";
    EXPECT_EQ(fake.midi.OpenOutputs(), 0);
}

TEST_F(SequencerTest, RangeOfTheStartAndStopMarkers)
{
    doc.Add(0, 100, {0x90, 60, 100}); // still sounds at the start: sent at once
    doc.Add(10, 50, {0x90, 62, 100}); // over before the start: never sent
    doc.Add(20, 20, {0xB0, 10, 1});   // other events before the start go out at once
    doc.Add(100, 200, {0x90, 64, 100});
    doc.Add(150, 160, {0x90, 65, 100}); // after the end
    doc.markers[8] = 80;
    doc.markers[9] = 140;
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return engine->IsBusy() == 0; }));
    engine->Stop();

    std::vector<Timed> expected = SetUpMessages(80);
    const std::vector<Timed> song = {
        {80, {0x90, 60, 100}}, {80, {0xB0, 10, 1}}, {100, {0x90, 64, 100}}, {100, {0x90, 60, 0}}};
    expected.insert(expected.end(), song.begin(), song.end());
    EXPECT_EQ(Sent(80), expected);
    EXPECT_EQ(fake.midi.Resets(), 1) << "the end of the range silences what still sounds";
}

TEST_F(SequencerTest, SectionRunsFromItsMarkToTheNextSection)
{
    doc.msPerTick = 2.0f;
    doc.Add(0, 0, {0xFF, 0x06, 0x01, 'A'}, 1);
    doc.Add(0, 20, {0x90, 60, 100});
    doc.Add(30, 30, {0xFF, 0x06, 0x01, 'B'}, 3);
    doc.Add(30, 60, {0x90, 62, 100});
    doc.Add(40, 40, {0xFF, 0x06, 0x01, 'S'}, 8); // start and stop marks do not end a section
    doc.Add(50, 50, {0xFF, 0x06, 0x01, 'C'}, 4);
    doc.Add(50, 55, {0x90, 64, 100});
    engine->SetPlaySection(3);
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return engine->IsBusy() == 0; }));
    engine->Stop();

    // A note at the very end still goes out before the range silences all.
    std::vector<Timed> expected = SetUpMessages(60);
    expected.push_back({60, {0x90, 62, 100}});
    expected.push_back({100, {0x90, 64, 100}});
    EXPECT_EQ(Sent(60), expected);
    EXPECT_EQ(fake.midi.Resets(), 1);
}

TEST_F(SequencerTest, NoTicksWhileTheMainFrameRefreshes)
{
    AddSong();
    g_notifyBusy = 1;
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return engine->IsBusy() == 0; }));
    engine->Stop();
    EXPECT_EQ(Count(WM_PLAY_TICK), 0);
}

TEST_F(SequencerTest, AnOutputThatCannotOpenIsReportedToTheMainFrame)
{
    fake.midi.failingOutputs.insert("Synth");
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return engine->IsBusy() == 0; }));
    engine->Stop();
    ASSERT_EQ(Count(WM_PLAY_MESSAGE), 1);
    const auto posted = posts.poster.Posts().front();
    EXPECT_EQ(posted.wParam, 7002u);
    EXPECT_EQ(posted.window, host.host.mainWindow);
    EXPECT_TRUE(services.app.messageIds.empty()) << "the worker shows no box itself";
}

TEST_F(SequencerTest, AnOutputThatCannotOpenIsReportedWithItsTrueReasonAlone)
{
    struct Case {
        const char* what;
        std::vector<std::string> outputs;
        bool taken;      // the chosen output fails to open
        int device;      // the profile's output number
        unsigned message;
    };
    const Case cases[] = {
        {"no output at all", {}, false, 0, msg::kMidiNoOutputToOpen},
        {"the chosen output is gone", {"Synth"}, false, 3, msg::kMidiOutputDeviceGone},
        {"the output is taken", {"Synth"}, true, 0, msg::kMidiDeviceBusy},
    };
    for (const Case& c : cases) {
        fake.midi.outputs = c.outputs;
        fake.midi.failingOutputs.clear();
        if (c.taken) fake.midi.failingOutputs.insert("Synth");
        services.app.profile["Setting/MIDIDeviceOut"] = c.device;
        const int before = Count(WM_PLAY_MESSAGE);
        MakeEngine(chip::kZr1, 0);
        ASSERT_EQ(engine->Play(), 1) << c.what;
        ASSERT_TRUE(WaitFor([&] { return engine->IsBusy() == 0; })) << c.what;
        engine->Stop();
        ASSERT_EQ(Count(WM_PLAY_MESSAGE), before + 1) << c.what;
        const auto all = posts.poster.Posts();
        const auto posted = *std::find_if(all.rbegin(), all.rend(), [](const auto& p) { return p.message == WM_PLAY_MESSAGE; });
        EXPECT_EQ(posted.wParam, c.message) << c.what;
        EXPECT_EQ(posted.lParam, 0) << c.what << ": no second reason";
    }
}

TEST_F(SequencerTest, AThreadThatCannotStartLeavesTheEngineIdle)
{
    TMidiOutCtrl::Environment env = clock.Environment();
    env.startThread = [](std::thread&, std::function<void()>) { return false; };
    engine->SetEnvironment(env);
    EXPECT_EQ(engine->Play(), 0);
    EXPECT_EQ(engine->IsBusy(), 0);
}

// One run on the real clock: the song still comes out whole and in order.
TEST(SequencerWallClock, PlaysAShortSong)
{
    ScopedFakeServices services;
    ScopedFakePoster posts;
    ScopedFakeMidi fake;
    ScopedPlaybackHost host;
    FakePlaybackDocument doc;
    host.host.document = &doc;
    services.app.zrMode = chip::kZr1;
    fake.midi.AddOutput("Synth");
    doc.Add(0, 20, {0x90, 60, 100});
    doc.Add(10, 30, {0x90, 64, 100});
    TMidiOutCtrl engine;
    ASSERT_EQ(engine.Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return engine.IsBusy() == 0; }, 5000));
    engine.Stop();
    const std::vector<Bytes> sent = fake.midi.SentBytes();
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ(std::vector<Bytes>(sent.begin() + 8, sent.end()),
              (std::vector<Bytes>{{0x90, 60, 100}, {0x90, 64, 100}, {0x90, 60, 0}, {0x90, 64, 0}}));
    EXPECT_GE(engine.GetPosition(), 30);
}

// ---- ZR-2 ----

class UploadTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        fake.midi.AddOutput("Device OUT");
        fake.midi.AddInput("Tavrin QDL Driver");
        doc.orvaImage.assign(7100, 0x5A);
        MakeEngine(chip::kZr2);
    }
};

TEST_F(UploadTest, UploadsTheImageInPiecesThenStarts)
{
    ASSERT_EQ(engine->Play(), 1);
    EXPECT_EQ(engine->IsBusy(), 1);
    ASSERT_TRUE(WaitFor([&] { return Count(WM_PLAY_TICK) >= 3; }));
    engine->Stop();
    EXPECT_EQ(engine->IsBusy(), 0);

    const std::vector<Bytes> sent = fake.midi.SentBytes();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0], (Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x00, 0xF7}));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Bytes(sent[i].begin(), sent[i].begin() + 5), (Bytes{0xF0, 0x43, 0x79, 0x05, 0x00})) << i;
    EXPECT_EQ(sent[1].size(), 5u + 4000u + 1u);
    EXPECT_EQ(sent[3].size(), 5u + 115u + 1u) << "the last 100 bytes";
    EXPECT_EQ(sent[4], (Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x01, 0xF7}));
    EXPECT_EQ(sent[5], (Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x03, 0x01, 0xF7}));
    EXPECT_EQ(sent[6], (Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x03, 0x00, 0xF7}));
    EXPECT_EQ(fake.midi.OpenOutputs(), 0);
    EXPECT_EQ(fake.midi.OpenInputs(), 0);
    EXPECT_LE(PendingCount(WM_PLAY_TICK), 1);

    // Unchanged since: only the start.
    doc.changeFlags = 0;
    fake.midi.ClearSent();
    ASSERT_EQ(engine->Play(), 1);
    engine->Stop();
    EXPECT_EQ(fake.midi.SentBytes().front(), (Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x03, 0x01, 0xF7}));
}

TEST_F(UploadTest, PositionCountsFromTheStartMarker)
{
    doc.msPerTick = 2.0f;
    doc.markers[8] = 500;
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(WaitFor([&] { return engine->GetPosition() >= 1100; }));
    engine->Stop();
    EXPECT_EQ((engine->GetPosition() - 1000) % 10, 0) << "every 10 ms from 1000";
}

TEST_F(UploadTest, AnImageThatCannotBeBuiltOrSentPlaysNothing)
{
    doc.orvaBuilds = false;
    EXPECT_EQ(engine->Play(), 0);
    EXPECT_EQ(engine->IsBusy(), 0);
    EXPECT_TRUE(fake.midi.SentBytes().empty());

    doc.orvaBuilds = true;
    fake.midi.neverDone = true;
    EXPECT_EQ(engine->Play(), 0);
    EXPECT_EQ(engine->IsBusy(), 0);
    EXPECT_EQ(fake.midi.SentBytes().size(), 1u) << "the first message did not get out: nothing more";
    fake.midi.neverDone = false;
}

// ---- ZR-3 and ZR-5 ----

TEST_F(PlayTest, DeviceTimerReportsPositionProgressAndResync)
{
    MakeEngine(chip::kZr5, 0);
    // Every position the timer reaches, seen as it goes to sleep.
    std::mutex mutex;
    std::vector<int> positions;
    TMidiOutCtrl::Environment env = clock.Environment();
    env.sleep = [&](unsigned ms) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            positions.push_back(engine->GetPosition());
        }
        clock.Advance(ms);
        std::this_thread::yield();
    };
    engine->SetEnvironment(env);
    const auto seen = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return positions;
    };

    g_playPosition = 500;
    ASSERT_EQ(engine->Play(), 1);
    EXPECT_EQ(host.images.songs, 1);
    ASSERT_TRUE(WaitFor([&] { return engine->GetPosition() >= 5000; }));
    EXPECT_EQ(seen().front(), 500);
    EXPECT_GE(Count(WM_PLAY_PROGRESS), 3);
    EXPECT_LE(PendingCount(WM_PLAY_PROGRESS), 1);
    EXPECT_LE(PendingCount(WM_PLAY_TICK), 1);

    const std::size_t before = seen().size();
    engine->RequestResync(1, 200);
    ASSERT_TRUE(WaitFor([&] { return seen().size() > before + 2; }));
    engine->Stop();
    EXPECT_EQ(engine->IsBusy(), 0);
    const std::vector<int> all = seen();
    EXPECT_NE(std::find(all.begin() + long(before), all.end(), 200), all.end()) << "the clock restarts at 200";
    EXPECT_EQ(host.host.animationStops, 1);
}

TEST_F(PlayTest, Class4PlaysTheTunletImages)
{
    MakeEngine(chip::kZr3, 0);
    services.app.contentsClass = contents::kClass4;
    ASSERT_EQ(engine->Play(), 1);
    engine->Stop();
    EXPECT_EQ(host.images.tunlets, 1);
    EXPECT_EQ(host.images.songs, 0);
}

TEST_F(PlayTest, AnImageThatCannotPlayShows7001)
{
    MakeEngine(chip::kZr3, 0);
    host.images.songResult = 0;
    EXPECT_EQ(engine->Play(), 0);
    EXPECT_EQ(engine->IsBusy(), 0);
    EXPECT_EQ(services.app.messageIds, (std::vector<int>{7001}));
}

TEST_F(PlayTest, WithoutPlayImagesNothingPlays)
{
    InstallDevicePlayImages(nullptr);
    MakeEngine(chip::kZr5, 0);
    EXPECT_EQ(engine->Play(), 0);
    EXPECT_EQ(services.app.messageIds, (std::vector<int>{7001}));
    InstallDevicePlayImages(&host.images);
}

TEST_F(PlayTest, OtherChipModesHaveNothingToPlay)
{
    MakeEngine(chip::FromNumber(4), 0);
    EXPECT_EQ(engine->Play(), 1);
    EXPECT_EQ(engine->IsBusy(), 0);
    EXPECT_EQ(engine->Stop(), 1);
}

} // namespace
