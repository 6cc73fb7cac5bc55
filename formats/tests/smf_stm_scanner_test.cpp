/*
 * Checks how the scanner turns the notes of an image into a curve of streaming load: samples of
 * time in milliseconds, bytes per second and tick. Scan gets the image, a table of wave formats
 * and a channel to leave out; the samples and the peak are read from the scanner afterwards. Most
 * images here use a tick of one millisecond, so times and ticks agree. The byte rate of a single
 * wave format is checked on its own.
 */
#include "formats/smf_stm_scanner.h"

#include "smf_test_image.h"

#include <gtest/gtest.h>

using namespace smftest;

namespace {

// Plain copy of a scanner sample with an equality test, so whole lists can be compared at once.
struct Sample {
    uint32_t timeMs, rate, tick;
    bool operator==(const Sample& o) const { return timeMs == o.timeMs && rate == o.rate && tick == o.tick; }
};

std::vector<Sample> SamplesOf(const CSmfStmScanner& s)
{
    std::vector<Sample> out;
    for (const CStmSizeSample& d : s.GetSamples()) out.push_back({d.GetTimeMs(), d.GetRate(), d.GetTick()});
    return out;
}

// Sets how many stream channels may sound together. Images without this message let two waves
// overlap.
Bytes Reserve(int channels) { return {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x07, static_cast<uint8_t>(channels), 0xF7}; }
// Flag 0 ties waves a and b together, so that starting a also streams b; flag 1 undoes it.
Bytes Pair(int flag, int a, int b)
{
    return {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, static_cast<uint8_t>(flag), static_cast<uint8_t>(a),
            static_cast<uint8_t>(b), 0xF7};
}
// Drum-channel keys of stream waves: wave id w on key w - 1 (waves 1..13).
Bytes WaveOn(int wave, int ch = 9) { return NoteOn(ch, wave - 1); }
Bytes WaveOff(int wave, int ch = 9) { return NoteOff(ch, wave - 1); }

// Waves 1..4 at 4,000, 8,000, 12,000 and 16,000 bytes per second.
CStmWaveTable Waves()
{
    CStmWaveTable table;
    // 4-bit mono takes half a byte per sample period: wave 3 at 24,000 Hz gives 12,000 bytes per
    // second. Wave 5 and up are left out on purpose, as one test needs a wave that is not in the
    // table.
    for (int w = 1; w <= 4; ++w) table.SetWave(w, {static_cast<uint32_t>(8000 * w), 0, false});
    return table;
}

// A tick is a millisecond; channel 9 plays drums from the start.
Bytes MsImage(std::vector<Ev> events)
{
    // The tick length has to stand before the first timed event, or the ticks up to it would count
    // at the default length.
    Bytes track = Events({{0, TickLength(1000)}});
    for (const Ev& e : events) {
        PutVlq(track, e.delta);
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    return Smf({track}, 480);
}

// The default 255 matches none of the MIDI channels 0 to 15, so nothing is left out.
int Scan(CSmfStmScanner& s, const Bytes& image, uint8_t excluded = 255)
{
    const CStmWaveTable waves = Waves();
    return s.Scan(image.data(), image.size(), waves, excluded);
}

} // namespace

TEST(StmByteRate, FollowsTheWaveFormat)
{
    struct Case {
        StmWaveFormat wave;
        uint32_t rate;
    };
    const Case cases[] = {
        {{8000, 0, false}, 4000},       // 4-bit ADPCM, mono
        {{8000, 0, true}, 8000},
        {{44100, 1, false}, 88200},     // 16-bit
        {{44100, 1, true}, 176400},     // four bytes per sample period
        {{16000, 2, false}, 16000},     // 8-bit
        {{16000, 3, true}, 32000},
        {{16000, 4, false}, 0},         // no such format
        {{1, 0, true}, 0},              // 4 bits per second stay below a byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(StmByteRate(c.wave), c.rate) << c.wave.samplingRate << " Hz format " << int(c.wave.format);
}

TEST(SmfStmScanner, OneStreamChannelPlaysTheLatestWave)
{
    CSmfStmScanner s;
    ASSERT_EQ(Scan(s, MsImage({{0, Reserve(1)}, {0, WaveOn(1)}, {100, WaveOn(2)}, {100, WaveOff(2)}, {0, EndOfTrack()}})), 1);
    // Events at tick 0 go into the opening sample, so it already shows 4,000. At 100 ms wave 2
    // takes the one channel from wave 1: the rate is 8,000, not the sum of 12,000.
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{{0, 4000, 0}, {100, 8000, 100}, {200, 0, 200}}));
    EXPECT_EQ(s.GetPeakRate(), 8000u);
    EXPECT_EQ(s.GetPeakTimeMs(), 100u);
}

TEST(SmfStmScanner, NoStreamChannelsLoadNothing)
{
    CSmfStmScanner s;
    ASSERT_EQ(Scan(s, MsImage({{0, Reserve(0)}, {0, WaveOn(1)}, {100, WaveOn(2)}, {100, WaveOff(1)}, {0, EndOfTrack()}})), 1);
    for (const Sample& sample : SamplesOf(s)) EXPECT_EQ(sample.rate, 0u);
    EXPECT_EQ(s.GetPeakRate(), 0u);
}

TEST(SmfStmScanner, TwoStreamChannelsAddTheirRates)
{
    CSmfStmScanner s;
    // Two waves overlap; a third replaces the older, which ends silently.
    ASSERT_EQ(Scan(s, MsImage({{10, WaveOn(1)}, {10, WaveOn(2)}, {10, WaveOn(3)}, {10, WaveOff(1)},
                               {10, WaveOff(2)}, {10, WaveOff(3)}, {0, EndOfTrack()}})), 1);
    // Wave 3 at 30 ms takes the place of wave 1, giving 8,000 + 12,000 = 20,000. The note-off of
    // wave 1 at 40 ms then finds nothing to end and adds no sample.
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{
                                {0, 0, 0}, {10, 4000, 10}, {20, 12000, 20}, {30, 20000, 30}, {50, 12000, 50}, {60, 0, 60}}));
    EXPECT_EQ(s.GetPeakRate(), 20000u);
    EXPECT_EQ(s.GetPeakTimeMs(), 30u);
}

TEST(SmfStmScanner, APairedWaveStreamsItsPartnerBesideIt)
{
    CSmfStmScanner s;
    ASSERT_EQ(Scan(s, MsImage({{0, Pair(0, 1, 4)}, {10, WaveOn(1)}, {10, WaveOff(1)}, {10, Pair(1, 1, 4)},
                               {0, WaveOn(1)}, {10, WaveOff(1)}, {0, EndOfTrack()}})), 1);
    // While paired, wave 1 brings wave 4 along: 4,000 + 16,000 = 20,000, and one note-off ends
    // both. After the pair is undone at 30 ms, wave 1 streams alone.
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{{0, 0, 0}, {10, 20000, 10}, {20, 0, 20}, {30, 4000, 30}, {40, 0, 40}}));
}

TEST(SmfStmScanner, OverlappingNotesOfOneWaveEndAtTheLastNoteOff)
{
    CSmfStmScanner s;
    // The note-off at 20 ms still leaves one note of the wave open, and the one at 30 ms ends the
    // stream. The third, at 40 ms, is surplus and adds no sample.
    ASSERT_EQ(Scan(s, MsImage({{0, WaveOn(2)}, {10, WaveOn(2)}, {10, WaveOff(2)}, {10, WaveOff(2)}, {10, WaveOff(2)},
                               {0, EndOfTrack()}})), 1);
    // The second start restarts the stream: a new sample point at 10 ms.
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{{0, 8000, 0}, {10, 8000, 10}, {30, 0, 30}}));
}

TEST(SmfStmScanner, IgnoresNotesThatNameNoStreamWave)
{
    struct Case {
        const char* what;
        std::vector<Ev> events;
        uint8_t excluded;
    };
    // Waves sit on keys 0 to 12 and 92 to 127, so key 36 names none. On channel 9 a bank select
    // with a program change takes the drum keys away.
    const Case cases[] = {
        {"the excluded channel", {{0, WaveOn(1)}}, 9},
        {"a key of the drum range", {{0, NoteOn(9, 36)}}, 255},
        {"a wave not in the list", {{0, WaveOn(5)}}, 255},
        {"a melodic channel", {{0, NoteOn(0, 0)}}, 255},
        {"a melodic bank on channel 9", {{0, Control(9, 0, 1)}, {0, Program(9, 0)}, {0, WaveOn(1)}}, 255},
    };
    for (const Case& c : cases) {
        std::vector<Ev> events = c.events;
        events.push_back({10, EndOfTrack()});
        CSmfStmScanner s;
        ASSERT_EQ(Scan(s, MsImage(events), c.excluded), 1) << c.what;
        EXPECT_EQ(s.GetPeakRate(), 0u) << c.what;
        EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{{0, 0, 0}})) << c.what;
    }
    // Keys 92 and up name waves 14..49; the user drum bank plays them on any
    // channel.
    CStmWaveTable waves;
    // Key 92 is wave 14, that is, key minus 78; key 127 is wave 49.
    waves.SetWave(14, {8000, 0, false});
    const Bytes image = MsImage({{0, Control(2, 0, 123)}, {0, Program(2, 0)}, {5, NoteOn(2, 92)}, {0, EndOfTrack()}});
    CSmfStmScanner s;
    ASSERT_EQ(s.Scan(image.data(), image.size(), waves, 255), 1);
    EXPECT_EQ(s.GetPeakRate(), 4000u);
    EXPECT_EQ(s.GetPeakTimeMs(), 5u);
}

TEST(SmfStmScanner, TimesEventsByTheTickLength)
{
    // 2,000 µs per tick, then 500 from tick 100 (200 ms).
    const Bytes image = Smf0({{0, TickLength(2000)}, {100, TickLength(500)}, {100, WaveOn(1)}, {0, EndOfTrack()}});
    CSmfStmScanner s;
    ASSERT_EQ(Scan(s, image), 1);
    // 100 ticks of 2 ms and 100 ticks of 0.5 ms make 200 + 50 = 250 ms at tick 200. One tick
    // length for the whole image would give a wrong time.
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{{0, 0, 0}, {250, 4000, 200}}));
    // Without FF 51: 1,042 µs per tick.
    ASSERT_EQ(Scan(s, Smf0({{1000, WaveOn(1)}, {0, EndOfTrack()}})), 1);
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{{0, 0, 0}, {1042, 4000, 1000}}));
}

TEST(SmfStmScanner, RefusesMalformedImages)
{
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {
        {"two tracks", Smf({Events({{0, EndOfTrack()}}), Events({{0, EndOfTrack()}})}, 480, 1)},
        {"format 2", Smf({Events({{0, EndOfTrack()}})}, 480, 2)},
        {"tick length 0", Smf0({{0, TickLength(0)}, {0, EndOfTrack()}})},
        {"later tick length 0", Smf0({{0, TickLength(10)}, {1, TickLength(0)}, {0, EndOfTrack()}})},
        {"running status without a status", Smf0({{0, {60, 1}}})},
        {"event cut by the track end", Smf0({{0, {0xFF, 0x01, 0x05, 'a'}}})},
    };
    for (const Case& c : cases) {
        CSmfStmScanner s;
        EXPECT_EQ(Scan(s, c.image), 0) << c.what;
        // A failed scan leaves no samples, even if the fault comes after events that could be
        // read, as with the later tick length 0.
        EXPECT_TRUE(s.GetSamples().IsEmpty()) << c.what;
    }
    CSmfStmScanner s;
    ASSERT_EQ(Scan(s, Smf0({{0, EndOfTrack()}})), 1);
    CStmSizeSampleList list;
    EXPECT_EQ(s.CopySamplesTo(list), 1);
    // A second copy into the same list is refused, and the list keeps its single sample.
    EXPECT_EQ(s.CopySamplesTo(list), 0);
    EXPECT_EQ(list.GetCount(), 1);
}
