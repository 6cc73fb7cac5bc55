// Event times from ticks to 20 ms steps.
#include "converters/orva_tunlet/library/step_timing.h"
#include "library_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace orva_cnv;
using namespace library_test;

namespace {

Bytes Tempo(uint32_t microseconds)
{
    if (microseconds > 0x1FFFFF)
        return {0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, uint8_t(microseconds >> 21 & 0x7F),
                uint8_t(microseconds >> 14 & 0x7F), uint8_t(microseconds >> 7 & 0x7F), uint8_t(microseconds & 0x7F), 0xF7};
    return {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, uint8_t(microseconds >> 14 & 0x7F),
            uint8_t(microseconds >> 7 & 0x7F), uint8_t(microseconds & 0x7F), 0xF7};
}

const Bytes kEnd = {0xFF, 0x2F, 0x00};

struct Timed {
    uint32_t start;
    uint32_t end;
    bool operator==(const Timed&) const = default;
};

Bytes TickLength(uint32_t microseconds)
{
    return {0xFF, 0x51, 0x03, uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds)};
}

std::vector<Timed> Convert(const Events& events, uint32_t division, uint32_t tickLength = 0)
{
    CItemArray kept;
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events.list); it.Step(item);) kept.Add(item);
    CMidiItemList timed;
    ConvertToSteps(kept, division, tickLength, timed);
    std::vector<Timed> out;
    for (CMidiItemListIter it(timed); it.Step(item);) out.push_back({item->m_tick, item->GetEndTime()});
    return out;
}

TEST(StepTiming, RoundingInSinglePrecision)
{
    const struct {
        double microseconds;
        uint32_t steps;
    } cases[] = {
        {0, 0},       {-5, 0},     {9999, 0}, {10000, 1}, {29999, 1}, {30000, 2}, {500000, 25},
        {9999.99, 0},
        // Just below half a step: exact rounding gives 0, the single-precision
        // quotient is already 0.5.
        {9999.9998, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(MicrosecondsToSteps(c.microseconds), c.steps) << c.microseconds;
}

TEST(StepTiming, TempoMessages)
{
    const struct {
        Bytes bytes;
        int mark;
        bool isTempo;
        uint32_t tempo;
    } cases[] = {
        {{0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7}, 0, true, 500000},
        {{0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x01, 0x00, 0x00, 0x00, 0xF7}, 0, true, 1u << 21},
        // A first group with bit 7 set: four groups only when the third has it too.
        {{0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x81, 0x00, 0x80, 0x00, 0xF7}, 0, true, 1u << 21},
        {{0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x81, 0x00, 0x00, 0x00, 0xF7}, 0, true, 1u << 14},
        {{0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7}, 8, false, 0},
        {{0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7}, 0, false, 0},
        {{0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10}, 0, false, 0},
    };
    for (const auto& c : cases) {
        const CMidiItem item(0, static_cast<uint32_t>(c.bytes.size()), c.bytes.data(), 0, c.mark);
        uint32_t tempo = 0;
        EXPECT_EQ(ReadTempoMessage(item, tempo), c.isTempo);
        if (c.isTempo) {
            EXPECT_EQ(tempo, c.tempo);
        }
    }
}

TEST(StepTiming, TicksUnderTheDefaultTempo)
{
    Events events;
    events.Note(0, 0, 60, 480);
    events.Note(480, 0, 62, 481); // one tick, about a millisecond
    events.Add(960, kEnd);
    EXPECT_EQ(Convert(events, 480), (std::vector<Timed>{{0, 25}, {25, 26}, {50, 50}}));
}

TEST(StepTiming, TempoChangeInsideANote)
{
    Events events;
    events.Add(0, Tempo(500000));
    events.Note(480, 0, 60, 1440);
    events.Add(960, Tempo(250000));
    events.Note(960, 1, 60, 1200);
    events.Add(1920, kEnd);
    // 25 + 25 + 12.5 rounds to 63; after the change a beat lasts 12.5 steps.
    EXPECT_EQ(Convert(events, 480), (std::vector<Timed>{{0, 0}, {25, 63}, {50, 50}, {50, 56}, {75, 75}}));
}

TEST(StepTiming, FirstTempoMessageSetsTheTempoFromTheStart)
{
    Events events;
    events.Note(0, 0, 60, 480);
    events.Add(480, Tempo(1000000));
    events.Add(960, kEnd);
    EXPECT_EQ(Convert(events, 480), (std::vector<Timed>{{0, 50}, {50, 50}, {100, 100}}));
}

TEST(StepTiming, EventsAtTheSongsEndMoveOneStepEarlier)
{
    Events events;
    events.Note(0, 0, 60, 480);
    events.Program(480, 0, 3);
    events.Note(480, 1, 60, 960);
    events.Add(480, kEnd);
    EXPECT_EQ(Convert(events, 480), (std::vector<Timed>{{0, 25}, {24, 24}, {24, 50}, {25, 25}}));

    // Without an end of track the song has no length and nothing moves.
    Events open;
    open.Note(0, 0, 60, 480);
    open.Program(480, 0, 3);
    EXPECT_EQ(Convert(open, 480), (std::vector<Timed>{{0, 25}, {25, 25}}));
}

TEST(StepTiming, WithoutDivisionTicksCountTheTickLength)
{
    const struct {
        uint32_t tickLength;
        uint32_t noteStart, noteEnd, end;
        std::vector<Timed> timed;
    } cases[] = {
        {20000, 3, 10, 12, {{0, 0}, {3, 10}, {12, 12}}},
        // Microseconds, not whole milliseconds: 1.5 ms ticks, the note from
        // 150 to 450 ms, the end at 600 ms (whole milliseconds would make
        // 100, 300 and 400 ms of them: steps 5, 15 and 20).
        {1500, 100, 300, 400, {{0, 0}, {8, 23}, {30, 30}}},
        // A tick length of 0 (or none) is the 1042 microseconds of a song
        // that states none, as the program times it: the song does not
        // stand still.
        {0, 3, 10, 12, {{0, 0}, {0, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        Events events;
        events.Add(0, Tempo(250000)); // no effect without a division
        events.Note(c.noteStart, 0, 60, c.noteEnd);
        events.Add(c.end, kEnd);
        EXPECT_EQ(Convert(events, 0, c.tickLength), c.timed) << c.tickLength;
    }
}

// Without a division a tick length item changes the tick length from its
// tick on, through a note that sounds across it; one of 0 changes nothing.
TEST(StepTiming, WithoutDivisionTheTickLengthChanges)
{
    Events events;
    events.Add(0, TickLength(20000));
    events.Note(0, 0, 60, 20);   // 20 ticks of 20 ms, then 40 ms ticks
    events.Add(10, TickLength(40000));
    events.Add(15, TickLength(0));
    events.Note(20, 0, 62, 25);
    events.Add(25, kEnd);
    // Note 1: 0 to 10 x 20 + 10 x 40 ms = 600 ms (30 steps); the changes at
    // 200 and 400 ms; note 2 from 600 ms to 800 ms (40 steps), the end.
    EXPECT_EQ(Convert(events, 0, 20000), (std::vector<Timed>{{0, 0}, {0, 30}, {10, 10}, {20, 20}, {30, 40}, {40, 40}}));
}

// A tempo message of 0 would stand time still: it is not taken, and the
// tempo before it goes on (before any, the default); with a division a tick
// length item times nothing.
TEST(StepTiming, AValueOfZeroIsNotTaken)
{
    Events events;
    events.Add(0, Tempo(0));
    events.Add(0, TickLength(0));
    events.Note(0, 0, 60, 480);
    events.Add(480, Tempo(250000));
    events.Add(960, Tempo(0));
    events.Note(960, 0, 62, 1440);
    events.Add(1440, kEnd);
    // 480 ticks of 500,000 (25 steps), 480 of 250,000 (12.5), then still
    // 250,000 (another 12.5).
    EXPECT_EQ(Convert(events, 480),
              (std::vector<Timed>{{0, 0}, {0, 0}, {0, 25}, {25, 25}, {38, 38}, {38, 50}, {50, 50}}));
}

TEST(StepTiming, MarkedItemsStayOutAndUnconverted)
{
    Events events;
    events.Note(0, 0, 60, 480);
    CMidiItem* marked = events.Note(480, 0, 62, 960);
    marked->SetFlagByte(1);
    events.Add(960, kEnd);
    EXPECT_EQ(Convert(events, 480), (std::vector<Timed>{{0, 25}, {50, 50}}));
    EXPECT_EQ(marked->m_tick, 480u);
}

// A sequence lasts at most INT32_MAX ms; a song with any time past that is
// refused, with or without an end of track. (Division 1 at the default
// tempo: 25 steps a tick.)
TEST(StepTiming, TimesPastTheLongestSequenceAreRefused)
{
    const uint32_t under = kMaxSteps / 25 - 1000;
    const uint32_t over = kMaxSteps / 25 + 1000;
    const struct {
        const char* what;
        uint32_t noteEnd;
        uint32_t end; // 0: no end of track
        bool fits;
    } cases[] = {
        {"inside", under, under, true},
        {"a late end of track", 10, over, false},
        {"a note ending late", over, under, false},
        {"no end of track, a note ending late", over, 0, false},
        {"no end of track, inside", under, 0, true},
    };
    for (const auto& c : cases) {
        Events events;
        events.Note(0, 0, 60, c.noteEnd);
        if (c.end) events.Add(c.end, kEnd);
        CItemArray kept;
        CMidiItem* item = nullptr;
        for (CMidiItemListIter it(events.list); it.Step(item);) kept.Add(item);
        CMidiItemList timed;
        EXPECT_EQ(ConvertToSteps(kept, 1, 0, timed), c.fits) << c.what;
    }
    EXPECT_EQ(kMaxSteps, 107374182u);
}

TEST(StepTiming, SongLength)
{
    Events events;
    events.Add(0, Tempo(500000));
    events.Add(960, Tempo(250000));
    events.Add(1440, kEnd);
    CItemArray kept;
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events.list); it.Step(item);) kept.Add(item);
    EXPECT_EQ(SongLengthInSteps(kept, 480, 0), 63u); // 50 + 12.5
    EXPECT_EQ(SongLengthInSteps(kept, 0, 20000), 1440u);
    CItemArray none;
    EXPECT_EQ(SongLengthInSteps(none, 480, 0), 0u);
}

} // namespace

namespace {

// The steps of every item as the conversion walked the tempo points inside
// each item, one by one: the times a long item takes from sums made once
// must give the same steps.
std::vector<Timed> WalkedSteps(const Events& events, uint32_t division)
{
    struct Point {
        uint32_t tick;
        uint32_t tempo;
    };
    std::vector<Point> points;
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events.list); it.Step(item);) {
        uint32_t value = 0;
        if (ReadTempoMessage(*item, value)) points.push_back({item->m_tick, value});
    }
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.tick < b.tick; });
    const auto span = [&](int64_t ticks, uint32_t tempo) { return static_cast<double>(ticks) / division * tempo; };
    int64_t base = 0;
    double time = 0.0;
    uint32_t tempo = points.empty() ? kDefaultTempo : points.front().tempo;
    std::vector<Timed> out;
    for (CMidiItemListIter it(events.list); it.Step(item);) {
        const uint32_t startTick = item->m_tick;
        const uint32_t endTick = item->GetEndTime();
        const double start = time + span(int64_t(startTick) - base, tempo);
        double end = start;
        if (endTick != startTick) {
            int64_t previous = base;
            uint32_t soFar = tempo;
            double sum = 0.0;
            for (const Point& p : points) {
                if (p.tick <= startTick || p.tick >= endTick) continue;
                sum += span(int64_t(p.tick) - previous, soFar);
                previous = p.tick;
                soFar = p.tempo;
            }
            end = time + sum + span(int64_t(endTick) - previous, soFar);
        }
        uint32_t startStep = MicrosecondsToSteps(start);
        uint32_t endStep = MicrosecondsToSteps(end);
        if (endTick != startTick && endStep == startStep) endStep = startStep + 1;
        uint32_t value = 0;
        if (ReadTempoMessage(*item, value) && value != tempo) {
            base = startTick;
            time = start;
            tempo = value;
        }
        out.push_back({startStep, endStep});
    }
    return out;
}

} // namespace

TEST(StepTiming, LongItemsThroughManyTempoChangesTakeTheWalksSteps)
{
    // Songs whose notes each last through up to hundreds of tempo changes of
    // odd values and odd divisions, so that the sums carry rounding.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const uint32_t divisions[] = {7, 96, 480, 1000};
        const uint32_t division = divisions[seed % 4];
        const uint32_t points = 50 + random() % 400;
        Events events;
        uint32_t tick = 0;
        for (uint32_t i = 0; i < points; ++i) {
            events.Add(tick, Tempo(100000 + random() % 900000));
            if (random() % 2) {
                const uint32_t length = 1 + random() % (division * 200);
                events.Note(tick, int(random() % 4), 40 + int(random() % 40), tick + length);
            }
            tick += 1 + random() % (division / 2 + 1);
        }
        events.Add(tick + division * 200, kEnd);
        const std::vector<Timed> walked = WalkedSteps(events, division);
        EXPECT_EQ(Convert(events, division), walked);
    }
}
