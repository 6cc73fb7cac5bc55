#include "core/document/song_clock.h"

#include "core/document/tempo_map.h"
#include "core/document/zr1_doc.h"

#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ClockCase {
    ChipMode chipMode;
    int tempo;          // quarter notes a minute, division 480
    int ms, tick;       // SongMsToTick(ms) == tick
    int fromTick, toMs; // SongTickToMs(fromTick) == toMs
};

// Every document below also holds a tempo map of 1 ms a tick, which only the
// ZR-3/ZR-5 play goes by.
const ClockCase kCases[] = {
    // ZR-1 and ZR-2 play at the song's tempo: 200 is 0.625 ms a tick.
    {chip::kZr1, 200, 300, 480, 480, 300},
    {chip::kZr2, 200, 300, 480, 480, 300},
    // ... to the nearest tick and ms: 1 ms is 1.6 ticks, 1 tick 0.625 ms.
    {chip::kZr1, 200, 1, 2, 1, 1},
    {chip::kZr2, 200, 2, 3, 3, 2},
    // A tempo of 0 has no time; one far beyond the table stays in an int.
    {chip::kZr1, 0, 300, 0, 480, 0},
    {chip::kZr2, 1000000, INT_MAX, INT_MAX, 0, 0},
    // Before the start is the start.
    {chip::kZr1, 200, -5, 0, -7, 0},
    // ZR-3 and ZR-5 go by the tempo map, whatever the tempo.
    {chip::kZr3, 200, 300, 300, 480, 480},
    {chip::kZr5, 200, 300, 300, 480, 480},
    {chip::kZr5, 200, -5, 0, -7, 0},
};

TEST(SongClock, EachChipModeConvertsAsItsPlayGoes)
{
    for (const ClockCase& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "chip mode " << c.chipMode << ", tempo " << c.tempo);
        ScopedFakeServices services;
        services.app.zrMode = c.chipMode;
        CZR1Doc doc;
        doc.SetTempo(c.tempo);
        doc.EditTempoMap().Reset(1000, 480);
        EXPECT_EQ(SongMsToTick(doc, c.ms), c.tick) << c.ms << " ms";
        EXPECT_EQ(SongTickToMs(doc, c.fromTick), c.toMs) << "tick " << c.fromTick;
    }
}

TEST(SongClock, ATimeBeyondAnIntOfTicksStaysAtTheLargestInt)
{
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr3;
    CZR1Doc doc;
    doc.EditTempoMap().Reset(1, 480); // 1 microsecond a tick
    EXPECT_EQ(SongMsToTick(doc, 3000000), INT_MAX);
    EXPECT_EQ(SongMsToTick(doc, 2000000), 2000000000);
}

TEST(SongClock, AZr1SongImportedWithoutATempoMapStillHasItsTime)
{
    // What the chip-mode-1/2 import leaves: the song's tempo and no map.
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr1;
    CZR1Doc doc;
    doc.SetTempo(120);
    ASSERT_EQ(doc.MsToTick(2000000), 0) << "the tempo map is empty";
    EXPECT_EQ(SongMsToTick(doc, 2000000), 1920000);
    EXPECT_EQ(SongTickToMs(doc, 1920000), 2000000);
}

} // namespace
