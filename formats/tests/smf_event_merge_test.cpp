// The merge of the tracks of a Standard MIDI File into one stream of events:
// its order (by tick; at one tick the tracks in file order, each with all of
// its events of that tick in file order), the tracks a reader ends, framing
// that fails, and its work on files of many tracks.
#include "formats/smf_event_merge.h"

#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using TrackEvents = std::vector<std::pair<uint32_t, Bytes>>;   // absolute ticks, in track order

struct Given {
    uint64_t tick;
    int track;
    Bytes bytes;
    bool operator==(const Given& o) const { return tick == o.tick && track == o.track && bytes == o.bytes; }
};

std::ostream& operator<<(std::ostream& os, const Given& g)
{
    os << "{" << g.tick << " t" << g.track << " ";
    for (uint8_t b : g.bytes) os << std::hex << int(b) << std::dec << " ";
    return os << "}";
}

Bytes On(int ch, int key) { return {uint8_t(0x90 | ch), uint8_t(key), 100}; }
Bytes Off(int ch, int key) { return {uint8_t(0x80 | ch), uint8_t(key), 0}; }
const Bytes kEndOfTrack = {0xFF, 0x2F, 0x00};

Bytes File(const std::vector<TrackEvents>& tracks)
{
    std::vector<Bytes> bodies;
    for (const TrackEvents& t : tracks) bodies.push_back(smfbytes::TrackAt(t));
    return smfbytes::Smf(bodies, 480, 1);
}

// The order the merge must give, straight from its rule: every event of
// every track (each closed by its end of track at its last tick), sorted by
// tick and then by track, keeping each track's own order.
std::vector<Given> Expected(const std::vector<TrackEvents>& tracks)
{
    std::vector<Given> all;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        uint32_t last = 0;
        for (const auto& [tick, bytes] : tracks[t]) {
            all.push_back({tick, int(t), bytes});
            last = tick;
        }
        all.push_back({last, int(t), kEndOfTrack});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Given& a, const Given& b) { return std::tie(a.tick, a.track) < std::tie(b.tick, b.track); });
    return all;
}

// Every event the merge gives, as its status and data; the result that
// ended it.
std::vector<Given> Merge(CSmfEventMerge& merge, CSmfEventMerge::Result* ended = nullptr, bool endAtEndOfTrack = false)
{
    std::vector<Given> out;
    CSmfEventMerge::Event e;
    CSmfEventMerge::Result r;
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        Bytes bytes = {e.status};
        if (e.IsMeta()) bytes.push_back(e.metaType);
        if (!e.IsChannelMessage()) bytes.push_back(uint8_t(e.dataSize));
        bytes.insert(bytes.end(), e.data, e.data + e.dataSize);
        out.push_back({e.tick, e.track, bytes});
        if (endAtEndOfTrack && e.IsEndOfTrack()) merge.EndTrack(e.track);
    }
    if (ended) *ended = r;
    return out;
}

} // namespace

TEST(SmfEventMerge, GivesEachTicksEventsByTrackInFileOrder)
{
    const struct {
        const char* what;
        std::vector<TrackEvents> tracks;
    } cases[] = {
        {"equal ticks across tracks",
         {{{0, On(0, 60)}, {10, Off(0, 60)}}, {{0, On(1, 62)}, {10, Off(1, 62)}}, {{5, On(2, 64)}, {10, Off(2, 64)}}}},
        {"several events of one track at one tick",
         {{{0, On(0, 60)}, {0, On(0, 64)}, {0, On(0, 67)}, {10, Off(0, 60)}},
          {{0, On(1, 48)}, {0, On(1, 52)}, {10, Off(1, 48)}, {10, Off(1, 52)}}}},
        {"a later track first in time",
         {{{10, On(0, 60)}, {20, Off(0, 60)}}, {{0, On(1, 61)}, {10, Off(1, 61)}, {10, On(1, 62)}},
          {{10, On(2, 63)}, {10, Off(2, 63)}, {20, On(2, 64)}}}},
        {"tracks that end at different times",
         {{{0, On(0, 60)}}, {{0, On(1, 61)}, {500, Off(1, 61)}}, {{0, On(2, 62)}, {3, Off(2, 62)}}}},
        {"an empty track between two",
         {{{4, On(0, 60)}}, {}, {{4, On(2, 62)}, {4, Off(2, 62)}}}},
        {"the same tick far on", {{{100000, On(0, 1)}}, {{99999, On(1, 2)}, {100000, On(1, 3)}}, {{100000, On(2, 4)}}}},
    };
    for (const auto& c : cases) {
        const Bytes file = File(c.tracks);
        CSmfEventMerge merge;
        ASSERT_TRUE(merge.Open(file.data(), file.size())) << c.what;
        CSmfEventMerge::Result ended;
        EXPECT_EQ(Merge(merge, &ended), Expected(c.tracks)) << c.what;
        EXPECT_EQ(ended, CSmfEventMerge::Result::kEnd) << c.what;
        // A second walk gives the same.
        merge.Restart();
        EXPECT_EQ(Merge(merge), Expected(c.tracks)) << c.what << " (again)";
    }
}

// Files of a few tracks whose events crowd a few ticks, many of them shared:
// the merge keeps the rule on every one of them.
TEST(SmfEventMerge, KeepsTheOrderOnManyCrowdedFiles)
{
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int file = 0; file < 200; ++file) {
        std::vector<TrackEvents> tracks(2 + next(8));
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            uint32_t tick = 0;
            const uint32_t events = next(12);
            for (uint32_t n = 0; n < events; ++n) {
                tick += next(3) == 0 ? next(4) : 0;
                tracks[t].push_back({tick, On(int(t), int(n))});
            }
        }
        const Bytes image = File(tracks);
        CSmfEventMerge merge;
        ASSERT_TRUE(merge.Open(image.data(), image.size()));
        ASSERT_EQ(Merge(merge), Expected(tracks)) << "file " << file;
    }
}

TEST(SmfEventMerge, ATrackTheReaderEndsGivesNothingMore)
{
    // Track 0 goes on after its end of track; a reader that stops there
    // never sees the rest, and the other tracks carry on in order.
    Bytes first = smfbytes::Track({{0, On(0, 60)}, {5, kEndOfTrack}, {0, On(0, 61)}, {10, Off(0, 61)}});
    const Bytes second = smfbytes::TrackAt({{5, On(1, 62)}, {20, Off(1, 62)}});
    const Bytes file = smfbytes::Smf({first, second}, 480, 1);
    CSmfEventMerge merge;
    ASSERT_TRUE(merge.Open(file.data(), file.size()));
    const std::vector<Given> expected = {
        {0, 0, On(0, 60)}, {5, 0, kEndOfTrack}, {5, 1, On(1, 62)}, {20, 1, Off(1, 62)}, {20, 1, kEndOfTrack}};
    EXPECT_EQ(Merge(merge, nullptr, true), expected);
    // Without the reader's end, the whole of track 0 comes.
    merge.Restart();
    EXPECT_EQ(Merge(merge).size(), expected.size() + 2);
}

TEST(SmfEventMerge, AFramingFaultEndsTheMergeWhereTheTrackComesUp)
{
    // Track 0's second delta time is cut off: the merge fails when track 0
    // would give its next event, after the events due before it, and stays
    // failed.
    const Bytes cut = {0x00, 0x90, 60, 100, 0x81};
    const Bytes other = smfbytes::TrackAt({{0, On(1, 62)}, {3, Off(1, 62)}});
    const Bytes file = smfbytes::Smf({other, cut}, 480, 1);
    CSmfEventMerge merge;
    ASSERT_TRUE(merge.Open(file.data(), file.size()));
    CSmfEventMerge::Result ended;
    const std::vector<Given> expected = {{0, 0, On(1, 62)}, {0, 1, On(0, 60)}};
    EXPECT_EQ(Merge(merge, &ended), expected);
    EXPECT_EQ(ended, CSmfEventMerge::Result::kMalformed);
    CSmfEventMerge::Event e;
    EXPECT_EQ(merge.Next(e), CSmfEventMerge::Result::kMalformed);

    // A track whose cut delta follows its end of track is no fault for a
    // reader that stops there.
    const Bytes ended0 = {0x00, 0xFF, 0x2F, 0x00, 0x81};
    const Bytes file2 = smfbytes::Smf({other, ended0}, 480, 1);
    ASSERT_TRUE(merge.Open(file2.data(), file2.size()));
    EXPECT_EQ(Merge(merge, &ended, true).size(), 4u);
    EXPECT_EQ(ended, CSmfEventMerge::Result::kEnd);
}

// 30,000 tracks of one note each, every note at a tick of its own (the shape
// that cost a walk over all tracks per tick): the merge's work stays within
// the events times the logarithm of the tracks, and the order holds.
TEST(SmfEventMerge, WorkGrowsWithTheEventsAndTheLogarithmOfTheTracks)
{
    constexpr int kTracks = 30000;
    std::vector<Bytes> bodies;
    bodies.reserve(kTracks);
    for (int t = 0; t < kTracks; ++t) {
        // The last track comes first in time, so that the heap has to work.
        const uint32_t at = uint32_t(kTracks - 1 - t);
        bodies.push_back(smfbytes::TrackAt({{at, On(t % 16, 60)}, {at + 1, Off(t % 16, 60)}}));
    }
    const Bytes image = smfbytes::Smf(bodies, 480, 1);

    CSmfEventMerge merge;
    ASSERT_TRUE(merge.Open(image.data(), image.size()));
    std::size_t events = 0;
    uint64_t lastTick = 0;
    int lastTrack = -1;
    CSmfEventMerge::Event e;
    CSmfEventMerge::Result r;
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        ++events;
        ASSERT_TRUE(e.tick > lastTick || (e.tick == lastTick && e.track >= lastTrack));
        lastTick = e.tick;
        lastTrack = e.track;
    }
    EXPECT_EQ(r, CSmfEventMerge::Result::kEnd);
    EXPECT_EQ(events, std::size_t(3 * kTracks));
    // A track passes at most every level of the heap (four children a
    // head) each time it gives an event or leaves.
    const double levels = std::log2(double(kTracks)) / 2 + 2;
    EXPECT_LE(double(merge.GetWork()), levels * double(events + 2 * kTracks));
}
