/*
 * Checks the SMF folder by building tracks as event lists, encoding them to file bytes, folding
 * those and parsing the result back. The parsed events are compared with a list worked out
 * separately: from random tracks by a simple sort-and-group model, or written by hand for single
 * rules of order. The remaining tests cover chunk handling, exact and short destinations, refusals
 * and their codes, and bytes after an end of track. Destinations are prefilled with a marker byte,
 * so a refusal can also be checked for having written nothing.
 */
#include "converters/cnv_interface.h"
#include "converters/smf_fold/smf_fold.h"
#include "smf_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace smf_test;

namespace {

int32_t Fold(const Bytes& in, Bytes& out, size_t capacity)
{
    // The 0xAA fill makes untouched bytes recognisable. The tests of refusals rely on it to show
    // that nothing was written.
    out.assign(capacity, 0xAA);
    const int32_t r = smf_fold::FoldToFormat0(in.data(), in.size(), out.data(), out.size());
    // Only a success trims the buffer. After a refusal it keeps its full capacity, so callers can
    // inspect every byte of it.
    if (r > 0) out.resize(static_cast<size_t>(r));
    return r;
}

// What folding must give: the tracks' events merged by tick, stable in
// track order, and at each tick the notes that end first and the notes that
// start last (a note-off after its note-on at the same tick stays after it).
std::vector<Event> Merged(const std::vector<Track>& tracks)
{
    std::vector<Event> all;
    for (const Track& t : tracks) all.insert(all.end(), t.events.begin(), t.events.end());
    // The sort must be stable: the events were appended track by track, so ties on the tick keep
    // track order and then file order.
    std::stable_sort(all.begin(), all.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    std::vector<Event> ordered;
    for (size_t first = 0; first < all.size();) {
        size_t last = first;
        while (last < all.size() && all[last].tick == all[first].tick) ++last;
        // Group 0 is notes that end, 1 everything else, 2 notes that start. Events that are not
        // notes keep the initial 1.
        std::vector<int> group(last - first, 1);
        std::set<int> started;
        for (size_t i = first; i < last; ++i) {
            const Bytes& b = all[i].bytes;
            const int kind = b[0] & 0xF0;
            if (kind != 0x80 && kind != 0x90) continue;
            // One number per channel and key: status 0x91 with key 64 gives 1 * 128 + 64 = 192.
            const int key = (b[0] & 0x0F) * 128 + b[1];
            const bool on = kind == 0x90 && b[2] != 0;
            if (on) started.insert(key);
            // The order of the scan matters. A note-off met after a note-on of its key at this
            // tick joins group 2 and stays behind it; one met before goes to group 0, as the end
            // of an older note.
            group[i - first] = on || started.count(key) ? 2 : 0;
        }
        // One pass per group keeps the order within each group, which sorting by group with an
        // unstable sort would not.
        for (int g = 0; g <= 2; ++g)
            for (size_t i = first; i < last; ++i)
                if (group[i - first] == g) ordered.push_back(all[i]);
        first = last;
    }
    return ordered;
}

// A track without an end-of-track event ends at its last event, or at tick 0 when it has none. The
// folded file must end at the latest of these.
uint64_t EndTick(const std::vector<Track>& tracks)
{
    uint64_t end = 0;
    for (const Track& t : tracks) {
        end = std::max(end, t.endOfTrack ? t.endTick : (t.events.empty() ? 0 : t.events.back().tick));
    }
    return end;
}

} // namespace

TEST(SmfFold, MergedTrackHoldsEveryEventAtItsTickInTrackOrder)
{
    // Fixed seeds make a failure repeatable from the seed in its message, though another standard
    // library may draw different values from the distributions.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        std::vector<Track> tracks;
        const int count = std::uniform_int_distribution<int>(1, 13)(rng);   // up to four merge passes
        for (int i = 0; i < count; ++i) tracks.push_back(RandomTrack(rng, i));
        const uint16_t division = static_cast<uint16_t>(seed % 2 ? 480 : 0xE728); // also an SMPTE division
        const Bytes in = File(1, division, tracks);

        Bytes out;
        // Folding can lengthen a file, since every event gets its own status byte: a program
        // change under running status grows from two bytes to three, counting a one-byte delta.
        const int32_t r = Fold(in, out, 2 * in.size() + 64);
        // ASSERT leaves the test here on a refusal, since the buffer would then hold only the fill
        // and not a file to parse.
        ASSERT_GT(r, 0) << "seed " << seed;
        const Parsed p = Parse(out);
        EXPECT_EQ(p.format, 0) << "seed " << seed;
        EXPECT_EQ(p.tracks, 1);
        EXPECT_EQ(p.trackChunks, 1);
        EXPECT_EQ(p.division, division);
        EXPECT_EQ(p.endOfTracks, 1);
        EXPECT_TRUE(p.endOfTrackLast);
        EXPECT_EQ(p.endTick, EndTick(tracks)) << "seed " << seed;
        EXPECT_EQ(p.events, Merged(tracks)) << "seed " << seed;
    }
}

TEST(SmfFold, EventsAtOneTickFollowTrackOrder)
{
    Track a, b;
    a.events = {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {10, {0x90, 60, 100}}};
    a.endTick = 10;
    // The note-off shares tick 10 with its own note-on in the same track, so it must stay after it
    // and not move to the front.
    b.events = {{0, {0xC1, 5}}, {10, {0x91, 64, 90}}, {10, {0x81, 64, 0}}};
    b.endTick = 30;
    Bytes out;
    ASSERT_GT(Fold(File(1, 96, {a, b}), out, 256), 0);
    const Parsed p = Parse(out);
    const std::vector<Event> expected = {a.events[0], b.events[0], a.events[1], b.events[1], b.events[2]};
    EXPECT_EQ(p.events, expected);
    // The end comes from the longer track, 20 ticks after the last event at tick 10.
    EXPECT_EQ(p.endTick, 30u);
}

TEST(SmfFold, AtOneTickNotesEndFirstAndStartLast)
{
    // A program change of a later track takes effect before the note of an
    // earlier track at its tick, and after the note that ends there.
    Track a, b;
    // The last event is a note-on of velocity 0, which counts as a note that ends. At tick 96 the
    // end of key 60 and the start of key 62 are adjacent here, but the other track's two events
    // must land between them.
    a.events = {{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}, {96, {0x90, 62, 100}}, {192, {0x90, 62, 0}}};
    a.endTick = 192;
    b.events = {{0, {0xC0, 5}}, {96, {0xB0, 0, 0x7C}}, {96, {0xC0, 7}}};
    b.endTick = 96;
    Bytes out;
    ASSERT_GT(Fold(File(1, 96, {a, b}), out, 256), 0);
    const std::vector<Event> expected = {b.events[0], a.events[0], a.events[1], b.events[1],
                                         b.events[2], a.events[2], a.events[3]};
    EXPECT_EQ(Parse(out).events, expected);
}

TEST(SmfFold, ForeignChunksAreSkippedAndHeaderExtraBytesIgnored)
{
    Track a;
    a.events = {{5, {0x90, 60, 100}}};
    a.endTick = 5;
    // The header declares 8 bytes, so the two 0xEE bytes belong to it and must be skipped to reach
    // the first chunk. The track count of 1 covers only MTrk chunks, so the foreign one does not
    // use it up.
    Bytes in = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 1, 0, 1, 0, 96, 0xEE, 0xEE};
    const Bytes alien = Chunk("XFIH", {1, 2, 3});
    in.insert(in.end(), alien.begin(), alien.end());
    const Bytes trk = Chunk("MTrk", TrackBody(a));
    in.insert(in.end(), trk.begin(), trk.end());
    Bytes out;
    ASSERT_GT(Fold(in, out, 256), 0);
    const Parsed p = Parse(out);
    EXPECT_EQ(p.division, 96);
    EXPECT_EQ(p.events, a.events);
}

TEST(SmfFold, DestinationTooSmallWritesNothing)
{
    std::mt19937 rng(7);
    const Bytes in = File(1, 480, {RandomTrack(rng, 0), RandomTrack(rng, 1)});
    Bytes out;
    const int32_t size = Fold(in, out, 4 * in.size() + 64);
    ASSERT_GT(size, 0);
    Bytes exact;
    // A destination of exactly the result's size must succeed, even where the folder's quick upper
    // bound exceeds it and the merged track has to be measured.
    EXPECT_EQ(Fold(in, exact, static_cast<size_t>(size)), size);
    EXPECT_EQ(exact, out);
    Bytes small;
    // One byte less has to be refused before the first write.
    EXPECT_EQ(Fold(in, small, static_cast<size_t>(size) - 1), SMF_FOLD_TOO_SMALL);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0xAA; }));
}

TEST(SmfFold, RefusesWhatItCannotFold)
{
    Track ok;
    ok.events = {{0, {0x90, 60, 100}}};
    const Bytes good = File(1, 480, {ok, ok});
    // Overwrites bytes of a good file in place. Offset 4 is the header's size field; offset 18 is
    // the first track's size field, after 14 header bytes and the four-byte tag.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
    // The declared track count is separate from the single chunk written, so a count of 3 makes
    // the folder run out of chunks.
    auto oneTrack = [](const Bytes& body, uint16_t tracks = 1) {
        Bytes f = Header(1, tracks, 480);
        const Bytes c = Chunk("MTrk", body);
        f.insert(f.end(), c.begin(), c.end());
        return f;
    };
    // Track one leaves running status 0x90 behind; track two starts with a data byte.
    Bytes crossTrack = Header(1, 2, 480);
    for (const Bytes& body : {Bytes{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}, Bytes{0x00, 62, 100}}) {
        const Bytes c = Chunk("MTrk", body);
        crossTrack.insert(crossTrack.end(), c.begin(), c.end());
    }

    struct Case { const char* what; Bytes in; int32_t expected; };
    const Case cases[] = {
        {"empty", {}, SMF_FOLD_MALFORMED},
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}, SMF_FOLD_MALFORMED},
        {"header cut", cut(10), SMF_FOLD_MALFORMED},
        {"header size below 6", with(4, {0, 0, 0, 5}), SMF_FOLD_MALFORMED},
        {"header size past the end", with(4, {0x7F, 0xFF, 0xFF, 0xFF}), SMF_FOLD_MALFORMED},
        {"format 0", File(0, 480, {ok}), SMF_FOLD_NOT_NEEDED},
        {"format 2", File(2, 480, {ok, ok}), SMF_FOLD_UNSUPPORTED},
        {"no track", Header(1, 0, 480), SMF_FOLD_UNSUPPORTED},
        {"track missing", cut(good.size() - 12), SMF_FOLD_MALFORMED},
        {"track size past the end", with(18, {0xFF, 0xFF, 0xFF, 0xFF}), SMF_FOLD_MALFORMED},
        {"fewer tracks than declared", oneTrack({0x00, 0xFF, 0x2F, 0x00}, 3), SMF_FOLD_MALFORMED},
        {"running status across tracks", crossTrack, SMF_FOLD_MALFORMED},
        {"data byte without status", oneTrack({0x00, 0x40, 0x40}), SMF_FOLD_MALFORMED},
        {"status byte as data", oneTrack({0x00, 0x90, 0x3C, 0x90}), SMF_FOLD_MALFORMED},
        {"channel message cut", oneTrack({0x00, 0x90, 0x3C}), SMF_FOLD_MALFORMED},
        {"delta of five bytes", oneTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1}), SMF_FOLD_MALFORMED},
        {"delta cut", oneTrack({0x00, 0xC0, 0x01, 0x81}), SMF_FOLD_MALFORMED},
        {"sysex past the track", oneTrack({0x00, 0xF0, 0x05, 0x43, 0xF7}), SMF_FOLD_MALFORMED},
        {"sysex length of five bytes", oneTrack({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}), SMF_FOLD_MALFORMED},
        {"meta past the track", oneTrack({0x00, 0xFF, 0x01, 0x7F, 'a'}), SMF_FOLD_MALFORMED},
        {"meta without type", oneTrack({0x00, 0xFF}), SMF_FOLD_MALFORMED},
        {"real-time message", oneTrack({0x00, 0xF8}), SMF_FOLD_MALFORMED},
        {"system common message", oneTrack({0x00, 0xF2, 0x00, 0x00}), SMF_FOLD_MALFORMED},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(Fold(c.in, out, 4096), c.expected) << c.what;
        // Holds for errors deep inside a track too, because the folder reads every track through
        // before it writes.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xAA; })) << c.what;
    }
    Bytes out(16);
    EXPECT_EQ(smf_fold::FoldToFormat0(nullptr, 0, out.data(), out.size()), SMF_FOLD_MALFORMED);
}

TEST(SmfFold, EndOfTrackEndsTheTrackAndTrailingBytesAreIgnored)
{
    // Bytes after FF 2F inside the chunk belong to no event.
    const Bytes body = {0x00, 0x90, 60, 100, 0x10, 0xFF, 0x2F, 0x00, 0xF8, 0xF8, 0x00};
    Bytes in = Header(1, 1, 480);
    const Bytes c = Chunk("MTrk", body);
    in.insert(in.end(), c.begin(), c.end());
    Bytes out;
    ASSERT_GT(Fold(in, out, 256), 0);
    const Parsed p = Parse(out);
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.endTick, 0x10u);
}

TEST(SmfFold, ANoteEndingInOneTrackAsAnotherTrackStartsItsKeyEndsFirst)
{
    // Track "ends" holds key 60 of channel 1 until tick 96, where track
    // "starts" strikes the same key: whichever track comes first in the
    // file, the ending note goes before the new one, or the new note would
    // end as it starts. A note-on and note-off at one tick of one track stay
    // a note that starts and ends.
    for (const uint8_t off : {uint8_t(0x80), uint8_t(0x90)}) { // note-off, note-on of velocity 0
        Track ends, starts, blip;
        ends.events = {{0, {0x90, 60, 100}}, {96, {off, 60, 0}}};
        ends.endTick = 96;
        starts.events = {{96, {0x90, 60, 90}}, {192, {off, 60, 0}}};
        starts.endTick = 192;
        blip.events = {{96, {0x90, 60, 80}}, {96, {off, 60, 0}}};
        blip.endTick = 96;
        // The expected order is the same for both file orders. With the starting track first, its
        // note-on is read before the other track's note-off, which must still move ahead of it.
        for (const bool startsFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "note-off " << int(off) << (startsFirst ? ", starting track first" : ""));
            Bytes out;
            const std::vector<Track> tracks = startsFirst ? std::vector<Track>{starts, ends} : std::vector<Track>{ends, starts};
            ASSERT_GT(Fold(File(1, 96, tracks), out, 256), 0);
            const std::vector<Event> expected = {ends.events[0], ends.events[1], starts.events[0], starts.events[1]};
            EXPECT_EQ(Parse(out).events, expected);

            // A track's own note of no length stays as it is beside them.
            const std::vector<Track> three = startsFirst ? std::vector<Track>{blip, starts, ends} : std::vector<Track>{ends, blip, starts};
            ASSERT_GT(Fold(File(1, 96, three), out, 256), 0);
            const std::vector<Event> withBlip = {ends.events[0], ends.events[1], blip.events[0], blip.events[1],
                                                 starts.events[0], starts.events[1]};
            EXPECT_EQ(Parse(out).events, withBlip);
        }
    }
}
