#include "core/document/tempo_map.h"
#include "core/document/zr1_doc.h"
#include "core/services/bounded_list.h"

#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int kNearest = CTempoMap::kRoundNearest;
constexpr int kUp = CTempoMap::kRoundUp;
constexpr int kDown = CTempoMap::kRoundDown;

struct DocTempoTest : ::testing::Test {
    ScopedFakeServices services;
};

} // namespace

TEST(TempoMap, OneMillisecondPerTickGivesTheTickInEveryRounding)
{
    CTempoMap map;
    map.Reset(1000, 0);
    for (int rounding : {kNearest, kUp, kDown, 7}) {
        EXPECT_EQ(map.TickToMs(480, rounding, 1, 0), 480u) << rounding;
        EXPECT_EQ(map.MsToTick(480, rounding), 480u) << rounding;
    }
}

TEST(TempoMap, RoundingOfTickToMsAndMsToTick)
{
    struct Case { uint32_t value, tick, up, down, nearest; };
    const Case toMs[] = {
        {1500, 1, 2, 1, 2}, {1400, 1, 2, 1, 1}, {1500, 3, 5, 4, 5}, {2000, 3, 6, 6, 6},
    };
    for (const auto& c : toMs) {
        CTempoMap map;
        map.Reset(c.value, 0);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(map.TickToMs(c.tick, kUp, 1, 0), c.up);
        EXPECT_EQ(map.TickToMs(c.tick, kDown, 1, 0), c.down);
        EXPECT_EQ(map.TickToMs(c.tick, kNearest, 1, 0), c.nearest);
    }

    CTempoMap map;
    map.Reset(2000, 0); // 2 ms per tick: 3 ms is 1.5 ticks
    EXPECT_EQ(map.MsToTick(3, kUp), 2u);
    EXPECT_EQ(map.MsToTick(3, kDown), 1u);
    EXPECT_EQ(map.MsToTick(3, kNearest), 2u);
}

TEST(TempoMap, LaterPointsContinueFromTheTimeOfTheirTick)
{
    CTempoMap map;
    map.Reset(1000, 0);
    ASSERT_EQ(map.AddTempo(480, 2000), 1);
    ASSERT_EQ(map.GetTempoPoints().size(), 2u);
    EXPECT_EQ(map.GetTempoPoints()[1].GetTimeMs(), 480u);
    EXPECT_EQ(map.TickToMs(240, kNearest, 1, 0), 240u);
    EXPECT_EQ(map.TickToMs(960, kNearest, 1, 0), 480u + 960u);
    EXPECT_EQ(map.MsToTick(1440, kNearest), 960u);
    EXPECT_EQ(map.MsToTick(480, kNearest), 480u);
}

TEST(TempoMap, StepQuantisationAndTheLimitTick)
{
    CTempoMap map;
    map.Reset(1000, 0);
    struct Case { uint32_t tick; int rounding; uint32_t limit; uint32_t expected; };
    const Case cases[] = {
        {8, kUp, 0, 8},        // a multiple stays
        {7, kDown, 0, 4},
        {7, kNearest, 0, 8},   // 3 of 4 rounds up
        {5, kNearest, 0, 4},   // 1 of 4 rounds down
        {5, kUp, 0, 8},
        {7, kUp, 100, 8},      // the limit lies beyond
        {7, kUp, 7, 4},        // rounding up would pass the limit's time
        {7, kNearest, 7, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.TickToMs(c.tick, c.rounding, 4, c.limit), c.expected) << c.tick << " " << c.rounding << " " << c.limit;
}

TEST(TempoMap, NativePointsTakePrecedenceWhileADivisorIsSet)
{
    CTempoMap map;
    map.Reset(1000, 480);
    EXPECT_EQ(map.TickToMs(480, kNearest, 1, 0), 480u); // no native point yet
    ASSERT_EQ(map.AddNativeTempo(0, 960000), 1);        // 2 ms per tick
    ASSERT_EQ(map.AddNativeTempo(480, 480000), 1);      // then 1 ms per tick
    EXPECT_EQ(map.GetNativePoints()[1].GetTimeMs(), 960u);
    EXPECT_EQ(map.TickToMs(240, kNearest, 1, 0), 480u);
    EXPECT_EQ(map.TickToMs(960, kNearest, 1, 0), 1440u);
    EXPECT_EQ(map.MsToTick(480, kNearest), 480u); // the way back ignores them

    CTempoMap fine;
    fine.Reset(1000, 1);
    fine.AddNativeTempo(0, 1500); // 1.5 ms per tick
    EXPECT_EQ(fine.TickToMs(1, kUp, 1, 0), 2u);
    EXPECT_EQ(fine.TickToMs(1, kDown, 1, 0), 1u);
    EXPECT_EQ(fine.TickToMs(1, kNearest, 1, 0), 2u);

    CTempoMap noDivisor;
    noDivisor.Reset(1000, 0);
    EXPECT_EQ(noDivisor.AddNativeTempo(0, 960000), 0);
    EXPECT_TRUE(noDivisor.GetNativePoints().empty());
}

// A message names a tick's time as a player of the song sounds it: each
// point's time exact from the song's start, rounded once. Play's clock counts
// from each point's whole ms, so that a tick a quarter note after a tempo
// change at a time of a fraction of a ms is a ms early there. Division 96,
// 500,000 microseconds a quarter note to tick 4 (20.833 ms), then 400,000:
// tick 299 sounds at 1250 ms exactly. Tick lengths alike: 1300 microseconds
// to tick 3 (3.9 ms), then 4000.
TEST(TempoMap, ExactTimesCountEachPointFromTheSongsStart)
{
    CTempoMap native;
    native.Reset(5208, 96);
    native.AddNativeTempo(0, 500000);
    native.AddNativeTempo(4, 400000);
    EXPECT_EQ(native.TickToMs(299, kNearest, 1, 0), 1249u);
    EXPECT_NEAR(native.TickToExactMs(299), 1250.0, 1e-6);
    EXPECT_EQ(RoundedMsOf(native.TickToExactMs(299)), 1250u);
    EXPECT_NEAR(native.TickToExactMs(2), 2 * 500000.0 / 96 / 1000, 1e-9);

    CTempoMap lengths;
    lengths.Reset(1300, 0);
    lengths.AddTempo(3, 4000);
    EXPECT_EQ(lengths.TickToMs(3 + 300, kNearest, 1, 0), 1203u);
    EXPECT_NEAR(lengths.TickToExactMs(3 + 300), 1203.9, 1e-9);
    EXPECT_EQ(RoundedMsOf(lengths.TickToExactMs(3 + 300)), 1204u);
    EXPECT_EQ(CTempoMap().TickToExactMs(480), 0.0);
}

TEST(TempoMap, EmptyMapsAndZeroTemposGiveNoTimeAndNeverDivideByZero)
{
    CTempoMap map;
    EXPECT_EQ(map.TickToMs(480, kNearest, 4, 0), 0u);
    EXPECT_EQ(map.MsToTick(480, kNearest), 0u);

    map.Reset(0, 0);
    EXPECT_TRUE(map.GetTempoPoints().empty());
    EXPECT_EQ(map.AddTempo(0, 0), 0); // FF 51 03 00 00 00 in a file
    EXPECT_TRUE(map.GetTempoPoints().empty());

    map.Reset(1000, 0);
    EXPECT_EQ(map.AddTempo(480, 0), 0); // refused: the previous tempo goes on
    EXPECT_EQ(map.MsToTick(960, kNearest), 960u);
    EXPECT_EQ(map.TickToMs(960, kNearest, 1, 0), 960u);
}

TEST(TempoMap, LongSongsDoNotWrapAround)
{
    CTempoMap map;
    map.Reset(20000, 0); // 20 ms per tick
    EXPECT_EQ(map.TickToMs(250000, kNearest, 1, 0), 5000000u);
    EXPECT_EQ(map.MsToTick(5000000, kNearest), 250000u);
    map.AddTempo(250000, 20000);
    EXPECT_EQ(map.GetTempoPoints()[1].GetTimeMs(), 5000000u);
    EXPECT_EQ(map.TickToMs(0xFFFFFFFFu, kUp, 4, 0), 0xFFFFFFFFu - 0xFFFFFFFFu % 4); // held, not wrapped
}

TEST_F(DocTempoTest, DocumentConvertsThroughItsTempoMap)
{
    CZR1Doc doc;
    doc.EditTempoMap().Reset(1000, 0);
    for (int rounding : {kNearest, kUp, kDown}) EXPECT_EQ(doc.TickToMs(480, rounding), 480);
    EXPECT_EQ(doc.MsToTick(480), 480);
    doc.DeleteContents();
    EXPECT_TRUE(doc.GetTempoMap().GetTempoPoints().empty());
    EXPECT_EQ(doc.TickToMs(480, kNearest), 0);
}

TEST_F(DocTempoTest, TempoTableOfTheOlderChips)
{
    services.app.zrMode = chip::kZr1;
    CZR1Doc doc;
    // Timebase 0 and 1 ms play every entry.
    EXPECT_EQ(doc.GetTempoTableValue(0), 1092);
    EXPECT_EQ(doc.GetTempoTableValue(82), 9);
    EXPECT_EQ(doc.GetTempoTableValue(83), 0);
    EXPECT_EQ(doc.GetTempoTableValue(-1), 0);
    EXPECT_EQ(doc.GetTempoTableIndex(5), 82);
    doc.SetTimebaseMs(1);
    EXPECT_EQ(doc.GetTempoTableIndex(1092), 0);

    // At 4 ms 1092 and 728 are too fast.
    doc.SetTimebaseMs(4);
    EXPECT_EQ(doc.GetTempoTableValue(0), 546);
    EXPECT_EQ(doc.GetTempoTableValue(80), 9);
    EXPECT_EQ(doc.GetTempoTableValue(81), 0);
    EXPECT_EQ(doc.GetTempoTableIndex(1092), 0);
    EXPECT_EQ(doc.GetTempoTableIndex(200), 7); // 199
    EXPECT_EQ(doc.GetTempoTableIndex(5), 80);  // the slowest playable entry

    struct Case { int tempo, timebase, expected; };
    const Case cases[] = {
        {200, 4, 199}, {199, 4, 199}, {2000, 4, 546}, {2000, 1, 1092}, {1000, 5, 437},
        {2000, 4000, 546}, // timebases above 5 ms count as 4
        {9, 4, 9}, {5, 4, 9}, {0, 4, 9}, {-3, 5, 9}, // never below the slowest entry
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.QuantizeTempo(c.tempo, c.timebase), c.expected) << c.tempo << " at " << c.timebase;
}

TEST_F(DocTempoTest, TempoTableInOtherChipModes)
{
    services.app.zrMode = chip::kZr5;
    CZR1Doc doc;
    EXPECT_EQ(doc.GetTempoTableValue(77), 77);
    EXPECT_EQ(doc.GetTempoTableIndex(77), 77);
    EXPECT_EQ(doc.QuantizeTempo(3, 4), 3);
    services.app.zrMode = chip::FromNumber(4); // no chip mode
    EXPECT_EQ(doc.GetTempoTableValue(77), 0);
    EXPECT_EQ(doc.GetTempoTableIndex(77), 0);
}

TEST_F(DocTempoTest, SetTimebaseMsQuantisesTheTempoAndRecordsAnEdit)
{
    services.app.zrMode = chip::kZr2;
    CZR1Doc doc;
    doc.ClearModified();
    EXPECT_EQ(doc.SetTimebaseMs(4000), 1);
    EXPECT_EQ(doc.GetTimebaseMs(), 4000);
    EXPECT_EQ(doc.GetTempo(), 199);
    EXPECT_EQ(doc.GetTimebaseOption(), 4);
    EXPECT_EQ(doc.IsModified(3), 3);
    EXPECT_TRUE(services.app.messageIds.empty());
}

TEST_F(DocTempoTest, QuantizeTempoForTimebaseTellsWhenItMovesTheTempo)
{
    services.app.zrMode = chip::kZr1;
    CZR1Doc doc;
    EXPECT_EQ(doc.QuantizeTempoForTimebase(200, 24), 199);
    EXPECT_EQ(doc.GetTempo(), 199);
    ASSERT_EQ(services.app.messageIds, std::vector<int>{7054});
    EXPECT_EQ(doc.QuantizeTempoForTimebase(199, 24), 199);
    EXPECT_EQ(services.app.messageIds.size(), 1u);
}

TEST_F(DocTempoTest, TheTempoMessageSaysWhereTheSongPlaysAndHowMuchLongerItLasts)
{
    services.app.zrMode = chip::kZr1;
    struct Case {
        int tempo, played, message;
        const char* change;
    };
    const Case cases[] = {
        {120, 115, 7054, "4.3 %"},   // no table tempo between 121 and 115: slower, not faster
        {200, 199, 7054, "0.5 %"},
        {2000, 546, 7054, "266.3 %"}, // faster than the step lets the table go
        {5, 9, 7324, "44.4 %"},      // below the table: faster, and shorter
    };
    for (const Case& c : cases) {
        CZR1Doc doc;
        services.app.messages.clear();
        EXPECT_EQ(doc.QuantizeTempoForTimebase(c.tempo, 24), c.played) << c.tempo;
        EXPECT_EQ(doc.GetTempo(), c.played) << c.tempo;
        ASSERT_EQ(services.app.messages.size(), 1u) << c.tempo;
        const auto& m = services.app.messages[0];
        EXPECT_EQ(m.id, c.message) << c.tempo;
        ASSERT_EQ(m.args.size(), 3u) << c.tempo;
        EXPECT_EQ(m.args[0].text, std::to_string(c.tempo));
        EXPECT_EQ(m.args[1].number, c.played);
        EXPECT_EQ(m.args[2].text, c.change) << c.tempo;
    }
}

TEST_F(DocTempoTest, TicksAndMillisecondsAtTheSongTempo)
{
    services.app.zrMode = chip::kZr1;
    CZR1Doc doc; // tempo 200, division 480: 0.625 ms per tick
    EXPECT_FLOAT_EQ(doc.TicksToMs(480), 300.0f);
    EXPECT_FLOAT_EQ(doc.MsToTicks(300), 480.0f);
    doc.SetTempo(0);
    EXPECT_EQ(doc.TicksToMs(480), 0.0f);
    EXPECT_EQ(doc.MsToTicks(300), 0.0f);
}

// A tick finds the last point at or before it, and a time the last point
// whose time is at or before it, however many points the map holds: the
// points of a song come in tick order and are found by halving. Random
// maps with points at one tick and long runs of points, against the
// points found by looking back from the end.
TEST(TempoMap, ManyPointsFindTheLastPointAtOrBeforeATickOrATime)
{
    std::mt19937 random(13);
    for (int round = 0; round < 30; ++round) {
        CTempoMap map;
        map.Reset(0, 0);
        uint32_t tick = 0;
        const int points = 1 + round * 40;
        for (int i = 0; i < points; ++i) {
            tick += random() % 3 == 0 ? 0 : 1 + random() % 500;
            map.AddTempo(tick, 100 + random() % 5000);
        }
        const std::vector<CTempoPoint>& list = map.GetTempoPoints();
        for (int probe = 0; probe < 200; ++probe) {
            // Half the ticks probed are the points' own.
            const uint32_t t = probe % 2 ? list[random() % list.size()].GetTick() : random() % (tick + 1000);
            const CTempoPoint* at = nullptr;
            for (auto it = list.rbegin(); it != list.rend() && !at; ++it)
                if (it->GetTick() <= t) at = &*it;
            const uint64_t x = at ? uint64_t{at->GetValue()} * (t - at->GetTick()) : 0;
            const uint32_t time = at ? at->GetTimeMs() : 0;
            ASSERT_EQ(map.TickToMs(t, CTempoMap::kRoundDown, 1, 0), at ? time + uint32_t(x / 1000) : 0) << t;
            ASSERT_EQ(map.TickToMs(t, CTempoMap::kRoundUp, 1, 0), at ? time + uint32_t((x + 999) / 1000) : 0) << t;

            const uint32_t ms = random() % (list.back().GetTimeMs() + 1000);
            const CTempoPoint* from = nullptr;
            for (auto it = list.rbegin(); it != list.rend() && !from; ++it)
                if (it->GetTimeMs() <= ms) from = &*it;
            const uint64_t d = uint64_t{ms - (from ? from->GetTimeMs() : 0)} * 1000;
            const uint32_t value = from ? from->GetValue() : 1;
            ASSERT_EQ(map.MsToTick(ms, CTempoMap::kRoundDown), (from ? from->GetTick() : 0) + d / value)
                << "round " << round << " ms " << ms;
        }
    }
}
