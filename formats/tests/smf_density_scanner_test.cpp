/*
 * Checks how a song's MIDI data is turned into a data rate over time, with small images built in
 * memory. Scan turns ticks into milliseconds by the timing messages it meets, weighs each event in
 * bytes, and adds the weight to overlapping windows that start half a window apart. Each window
 * becomes one sample of start time, bytes per second and start tick, from which the peak is also
 * seen. The tests cover the windows, the weights, the clock, the watched channel and refused
 * images, then the handing over of samples to a caller's list.
 */
#include "formats/smf_density_scanner.h"

#include "smf_test_image.h"

#include <gtest/gtest.h>

#include <vector>

using namespace smftest;

namespace {

struct Sample {
    uint32_t timeMs, rate, tick;
    bool operator==(const Sample& o) const { return timeMs == o.timeMs && rate == o.rate && tick == o.tick; }
};

std::vector<Sample> SamplesOf(const CSmfDensityScanner& s)
{
    std::vector<Sample> out;
    for (const CDensitySample& d : s.GetSamples()) out.push_back({d.GetTimeMs(), d.GetRate(), d.GetTick()});
    return out;
}

// By default windows last 500 ms, so a new one starts every 250 ms; 255 watches no channel.
int Scan(CSmfDensityScanner& s, const Bytes& image, uint32_t windowMs = 500, uint8_t watched = 255)
{
    return s.Scan(image.data(), image.size(), windowMs, watched);
}

// Division 0 and 1,000 µs per tick: a tick is a millisecond.
Bytes MsImage(std::vector<Ev> events)
{
    // The tick length has to come first, at delta 0, so that it governs every delta after it. It
    // weighs nothing, so byte totals count the caller's events alone. Callers add the end of track
    // themselves.
    Bytes track = Events({{0, TickLength(1000)}});
    for (const Ev& e : events) {
        PutVlq(track, e.delta);
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    return Smf({track}, 0);
}

} // namespace

TEST(SmfDensityScanner, CountsEachEventInTheWindowsItFallsInto)
{
    // Notes at 0 ms and 300 ms: both in [0, 500), the second also in
    // [250, 750).
    CSmfDensityScanner s;
    // The first window holds two notes of 3 bytes: 6 × 1000 / 500 = 12 bytes per second. The
    // second holds one: 3 × 1000 / 500 = 6. The average is taken over the song, not the windows: 6
    // × 1000 / 300 = 20.
    ASSERT_EQ(Scan(s, MsImage({{0, NoteOn(0, 60)}, {300, NoteOn(0, 62)}, {0, EndOfTrack()}})), 1);
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{{0, 12, 0}, {250, 6, 250}}));
    EXPECT_EQ(s.GetTotalBytes(), 6u);
    EXPECT_EQ(s.GetPeakDensity(), 12u);
    EXPECT_EQ(s.GetPeakTimeMs(), 0u);
    EXPECT_EQ(s.GetSongLengthMs(), 300u);
    EXPECT_EQ(s.GetAverageDensity(), 20u);
}

TEST(SmfDensityScanner, ClosesTheWindowsInTheOrderTheyEnd)
{
    CSmfDensityScanner s;
    // The notes fall at 600 and 1200 ms, since each delta counts from the event before. The window
    // at 0 holds neither and still gives a sample, with rate 0.
    ASSERT_EQ(Scan(s, MsImage({{600, NoteOn(0, 60)}, {600, NoteOn(0, 60)}, {0, EndOfTrack()}})), 1);
    // Windows start every 250 ms, alternating; a note in [500, 1000) and
    // [250, 750), the other in [1000, 1500) and [750, 1250).
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{
                                {0, 0, 0}, {250, 6, 250}, {500, 6, 500}, {750, 6, 750}, {1000, 6, 1000}}));
    EXPECT_EQ(s.GetPeakTimeMs(), 250u);   // the first of the equal peaks
    EXPECT_EQ(s.GetSongLengthMs(), 1200u);
}

TEST(SmfDensityScanner, WeighsTheBytesTheDeviceReceives)
{
    struct Case {
        const char* what;
        Bytes event;
        uint32_t bytes;
    };
    // A system exclusive message that counts weighs its 0xF0 plus its stated length, but not the
    // length byte: length 7 gives 8, length 9 gives 10. After 0x43 0x79 0x06 0x7F the next byte
    // decides whether it counts; 0x01 and 0x07 weigh 0 here.
    const Case cases[] = {
        {"note-on", NoteOn(0, 60), 3},
        {"note-off", {0x80, 60, 0}, 3},
        {"control change", Control(1, 7, 100), 3},
        {"pitch bend", {0xE2, 0, 64}, 3},
        {"program change", Program(0, 5), 2},
        {"channel pressure", {0xD0, 10}, 0},
        {"polyphonic pressure", {0xA0, 60, 10}, 0},
        {"master volume: its length and one", {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7}, 8},
        {"pair", {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0, 1, 2, 0xF7}, 10},
        {"wave slot", {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x0B, 1, 0, 0, 0xF7}, 10},
        {"setting 10", {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 3, 0xF7}, 8},
        {"voice definition", {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x01, 0, 0xF7}, 0},
        {"stream reservation", {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x07, 1, 0xF7}, 0},
        {"text", {0xFF, 0x01, 0x02, 'h', 'i'}, 0},
    };
    for (const Case& c : cases) {
        CSmfDensityScanner s;
        ASSERT_EQ(Scan(s, MsImage({{10, c.event}, {0, EndOfTrack()}})), 1) << c.what;
        EXPECT_EQ(s.GetTotalBytes(), c.bytes) << c.what;
    }
    // Running status repeats the channel status and weighs the same.
    CSmfDensityScanner s;
    // The second note is stored as two bytes but weighs 3, as if its status were sent again: 3 + 3
    // = 6.
    ASSERT_EQ(Scan(s, MsImage({{0, NoteOn(0, 60)}, {10, {62, 100}}, {0, EndOfTrack()}})), 1);
    EXPECT_EQ(s.GetTotalBytes(), 6u);
}

TEST(SmfDensityScanner, TimesTheSongByItsTimeBases)
{
    struct Case {
        const char* what;
        Bytes image;
        uint32_t lengthMs;
    };
    // The length runs to the end of track, and each delta is timed by the tempo in force before
    // its event. The maker tempo is read in groups of 7 bits: 0x3D, 0x04, 0x40 give 61 × 16384 + 4
    // × 128 + 64 = 1,000,000. The change case has zeros where the others have 0x43 0x79 0x06 and
    // still sets the tempo: 500 + 1000 = 1500 ms. The tick length change gives 100 × 1 + 100 × 2 =
    // 300 ms.
    const Case cases[] = {
        // Without tempo messages: 500,000 µs per quarter over the division,
        // or 1,042 µs per tick without a division.
        {"default tempo", Smf0({{960, NoteOn(0, 60)}, {0, EndOfTrack()}}), 1000},
        {"default tick length", Smf0({{1000, NoteOn(0, 60)}, {0, EndOfTrack()}}, 0), 1042},
        {"maker tempo of 1,000,000 from the start",
         Smf0({{0, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x3D, 0x04, 0x40, 0xF7}}, {480, EndOfTrack()}}), 1000},
        {"maker tempo in four groups",
         Smf0({{0, {0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x00, 0x3D, 0x04, 0x40, 0xF7}}, {480, EndOfTrack()}}), 1000},
        // 500 ms at the default tempo, then 1,000,000 µs per quarter.
        {"maker tempo change",
         Smf0({{480, {0xF0, 0x09, 0x00, 0x00, 0x00, 0x7D, 0x10, 0x3D, 0x04, 0x40, 0xF7}}, {480, EndOfTrack()}}), 1500},
        {"tick length change",
         Smf0({{0, TickLength(1000)}, {100, TickLength(2000)}, {100, EndOfTrack()}}, 0), 300},
        // 5,000,000 ms: microseconds beyond 32 bits.
        {"a long song", Smf0({{0, TickLength(1000)}, {5000000, EndOfTrack()}}, 0), 5000000},
    };
    for (const Case& c : cases) {
        CSmfDensityScanner s;
        ASSERT_EQ(Scan(s, c.image), 1) << c.what;
        EXPECT_EQ(s.GetSongLengthMs(), c.lengthMs) << c.what;
    }
}

TEST(SmfDensityScanner, FlagsTwoWatchedNoteOnsWithin100Ms)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> timesMs;
        uint8_t channel;
        uint32_t flag;
    };
    // The first note stays the reference: 1150 is 50 ms after 1100 but 150 ms after 1000, so no
    // flag is set, and a distance of exactly 100 ms is already too far. With notes at 0 and 50,
    // the one at 0 is passed over, which leaves 50 without a partner.
    const Case cases[] = {
        {"99 ms apart", {1000, 1099}, 3, 1},
        {"measured from the first note", {1000, 1100, 1150}, 3, 0},
        {"a note at 0 is not the first", {0, 50}, 3, 0},
        {"another channel", {1000, 1010}, 4, 0},
        {"no watched channel", {1000, 1010}, 255, 0},
    };
    for (const Case& c : cases) {
        std::vector<Ev> events;
        uint32_t last = 0;
        for (uint32_t t : c.timesMs) {
            // Deltas count from the previous event, so 1000 and 1099 become 1000 and 99.
            events.push_back({t - last, NoteOn(3, 60)});
            last = t;
        }
        events.push_back({0, EndOfTrack()});
        CSmfDensityScanner s;
        ASSERT_EQ(Scan(s, MsImage(events), 500, c.channel), 1) << c.what;
        EXPECT_EQ(s.GetWatchedChannelFlag(), c.flag) << c.what;
    }
}

TEST(SmfDensityScanner, MergesTracksAndJumpsOverLongGaps)
{
    // Two tracks; the maker tempo 0 stops the clock, so the gap of
    // 0x0FFFFFFF ticks takes no time and no window.
    const Bytes a = Events({{0, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0, 0, 0, 0xF7}},
                            {0x0FFFFFFF, NoteOn(0, 60)}, {0, EndOfTrack()}});
    const Bytes b = Events({{0x0FFFFFFF, Program(1, 2)}, {0, EndOfTrack()}});
    CSmfDensityScanner s;
    ASSERT_EQ(Scan(s, Smf({a, b}, 480, 1)), 1);
    // The note-on weighs 3 and the program change 2, and the tempo message adds nothing. Both fall
    // at 0 ms, so the first window has 5 × 1000 / 500 = 10.
    EXPECT_EQ(s.GetTotalBytes(), 5u);
    EXPECT_EQ(s.GetSongLengthMs(), 0u);
    // A song of length 0 has no time to divide by, so the average is 0 despite the 5 bytes.
    EXPECT_EQ(s.GetAverageDensity(), 0u);
    // Tick 240 is where 250 ms falls at the default tempo: 250,000 × 480 / 500,000.
    EXPECT_EQ(SamplesOf(s), (std::vector<Sample>{{0, 10, 0}, {250, 0, 240}}));
}

TEST(SmfDensityScanner, RefusesImagesItCannotTime)
{
    const Bytes good = Smf0({{0, NoteOn(0, 60)}, {0, EndOfTrack()}});
    Bytes wrongTrackId = good;
    // The header takes 14 bytes, so the track's id starts at 14 and its length at 18; byte 21 is
    // the lowest byte of that length.
    wrongTrackId[14] = 'X';
    Bytes longTrack = good;
    longTrack[21] += 1;   // the track claims a byte more than the image has
    // A maker tempo (0x3A0) after the tick length: both timing values found,
    // a fault after them still refuses the image.
    const Bytes tempo = {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x00, 0x07, 0x20, 0xF7};
    struct Case {
        const char* what;
        Bytes image;
        uint32_t windowMs;
    };
    const Case cases[] = {
        {"window of 0", good, 0},
        {"short", Bytes(good.begin(), good.begin() + 13), 500},
        {"no MThd", Bytes(good.begin() + 1, good.end()), 500},
        {"format 2", Smf({Events({{0, EndOfTrack()}})}, 480, 2), 500},
        {"no MTrk", wrongTrackId, 500},
        {"a missing track", Smf({Events({{0, EndOfTrack()}})}, 480, 1, 2), 500},
        {"track beyond the image", longTrack, 500},
        {"event cut by the track end", Smf0({{0, {0x90, 60}}}), 500},
        {"event cut after the timing events", Smf0({{0, TickLength(1000)}, {0, tempo}, {5, NoteOn(0, 60)}, {5, {0x90, 60}}}),
         500},
        {"running status without a status", Smf0({{0, {60, 100}}, {0, EndOfTrack()}}), 500},
        {"tick length 0", Smf0({{0, TickLength(0)}, {0, EndOfTrack()}}, 0), 500},
        {"later tick length 0", Smf0({{0, TickLength(5)}, {10, TickLength(0)}, {0, EndOfTrack()}}, 0), 500},
        {"beyond 5,999,999 ms", Smf0({{0, TickLength(1000)}, {6000000, EndOfTrack()}}, 0), 500},
    };
    // Some of these images fail only after valid events were read, so the checks also show that a
    // failed scan keeps no partial samples or bytes.
    for (const Case& c : cases) {
        CSmfDensityScanner s;
        EXPECT_EQ(Scan(s, c.image, c.windowMs), 0) << c.what;
        EXPECT_TRUE(s.GetSamples().IsEmpty()) << c.what;
        EXPECT_EQ(s.GetTotalBytes(), 0u) << c.what;
    }
    // Just inside the limit.
    CSmfDensityScanner s;
    // One tick is 1 ms, so this ends at 5,999,999 ms, one below the refused case. Windows of
    // 100,000 ms keep the list to about 120 samples instead of about 24,000.
    EXPECT_EQ(Scan(s, Smf0({{0, TickLength(1000)}, {5999999, EndOfTrack()}}, 0), 100000), 1);
}

TEST(SmfDensityScanner, CopiesSamplesOnlyIntoAnEmptyList)
{
    CSmfDensityScanner s;
    ASSERT_EQ(Scan(s, MsImage({{0, NoteOn(0, 60)}, {0, EndOfTrack()}})), 1);
    CDensitySampleList list;
    EXPECT_EQ(s.CopySamplesTo(list), 1);
    // Two samples from one note at 0 ms: the window starting at 250 ms is recorded too, although
    // the song ends before it.
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(s.CopySamplesTo(list), 0);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(SmfDensityScanner, MovesSamplesOnlyIntoAnEmptyList)
{
    CSmfDensityScanner s;
    ASSERT_EQ(Scan(s, MsImage({{0, NoteOn(0, 60)}, {0, EndOfTrack()}})), 1);
    // Taken before the move, which empties the scanner, so that there is something to compare the
    // moved samples with.
    CDensitySampleList copied;
    ASSERT_EQ(s.CopySamplesTo(copied), 1);
    CDensitySampleList full;
    full.AddTail(CDensitySample(1, 2, 3));
    // A refused move has to leave both sides as they were: the target keeps its one sample and the
    // scanner its own.
    EXPECT_EQ(s.MoveSamplesTo(full), 0);
    EXPECT_EQ(full.GetCount(), 1);
    EXPECT_EQ(s.GetSamples().GetCount(), copied.GetCount());

    CDensitySampleList moved;
    EXPECT_EQ(s.MoveSamplesTo(moved), 1);
    EXPECT_TRUE(s.GetSamples().IsEmpty());
    // Stops here on unequal counts, since the loop uses the same index in both lists.
    ASSERT_EQ(moved.GetCount(), copied.GetCount());
    for (int i = 0; i < moved.GetCount(); ++i) {
        EXPECT_EQ(moved.GetAt(i)->GetTimeMs(), copied.GetAt(i)->GetTimeMs());
        EXPECT_EQ(moved.GetAt(i)->GetRate(), copied.GetAt(i)->GetRate());
    }
}
