// The search for program changes after a note-on of their channel at their
// tick: which it finds as the tracks merge, and its work on a file made to
// hold as many such program changes at one tick as its size allows.
#include "formats/smf_file_check.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using smfbytes::Smf;
using smfbytes::TrackAt;

// Each program change found: its tick, and whether a file of every note
// ('A') and a Tunlet file, which plays a channel's last note of a tick only
// ('L'), play a note struck before it with another voice than a player.
std::vector<std::pair<uint64_t, std::string>> FoundIn(const Bytes& file)
{
    std::vector<std::pair<uint64_t, std::string>> found;
    for (const smfcheck::ProgramAfterNote& p : smfcheck::ProgramChangesAfterNotes(file.data(), file.size()))
        found.push_back({p.tick, std::string(p.allNotes ? "A" : "") + (p.lastNoteOnly ? "L" : "")});
    return found;
}

// A player plays a note with the voice in force when it is struck, whatever
// its length; the files play every note of a tick with the voice in force
// once the tick has passed. A program change after a note-on at its tick is
// found where one of the notes before it has another voice than that; the
// note-offs of the tick, in any track, tell whether the channel's last note
// has a length a Tunlet file plays.
TEST(SmfFileCheckTest, AProgramChangeAfterANoteIsFoundWhereTheFilesPlayANoteWithAnotherVoice)
{
    using Found = std::vector<std::pair<uint64_t, std::string>>;
    struct Case {
        const char* what;
        std::vector<Bytes> tracks;
        Found found;
    };
    const Case cases[] = {
        {"the note sounds on", {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 5}}, {480, {0x80, 60, 0}}})}, {{0, "AL"}}},
        {"a later track ends the note at its tick",
         {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 5}}}), TrackAt({{0, {0x80, 60, 0}}})},
         {{0, "A"}}},
        {"its note ends at its tick in its track", {TrackAt({{0, {0x90, 60, 100}}, {0, {0x80, 60, 0}}, {0, {0xC0, 5}}})}, {{0, "A"}}},
        {"a note-off at the tick ends an older note of the key",
         {TrackAt({{0, {0x90, 60, 100}}, {240, {0x90, 60, 100}}, {240, {0xC0, 5}}, {240, {0x80, 60, 0}}, {480, {0x80, 60, 0}}})},
         {{240, "AL"}}},
        {"the first note ends at its tick, the second sounds",
         {TrackAt({{0, {0x90, 60, 100}}, {0, {0x90, 62, 100}}, {0, {0xC0, 5}}, {0, {0x80, 60, 0}}, {480, {0x80, 62, 0}}})},
         {{0, "AL"}}},
        {"a chord split by the program change",
         {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 5}}, {0, {0x90, 62, 100}}, {0, {0x80, 60, 0}}, {480, {0x80, 62, 0}}})},
         {{0, "A"}}},
        {"the voice in force is chosen again", {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 0}}, {480, {0x80, 60, 0}}})}, {}},
        {"another voice and back to the one in force",
         {TrackAt({{0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {0, {0xC0, 41}}, {0, {0xC0, 3}}, {480, {0x80, 60, 0}}})},
         {}},
        {"two voices after the note", {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 41}}, {0, {0xC0, 5}}, {480, {0x80, 60, 0}}})},
         {{0, "AL"}, {0, "AL"}}},
        {"the same program in another bank",
         {TrackAt({{0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {0, {0xB0, 0, 124}}, {0, {0xB0, 32, 0}}, {0, {0xC0, 3}}, {480, {0x80, 60, 0}}})},
         {{0, "AL"}}},
        {"the same program and MSB in another LSB",
         {TrackAt({{0, {0xB0, 0, 124}}, {0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {0, {0xB0, 32, 1}}, {0, {0xC0, 3}}, {480, {0x80, 60, 0}}})},
         {{0, "AL"}}},
        {"a bank select after the note with no program change after it",
         {TrackAt({{0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {0, {0xB0, 0, 124}}, {480, {0x80, 60, 0}}})},
         {}},
        {"the second chord note struck with the voice the tick ends in",
         {TrackAt({{0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {0, {0xC0, 41}}, {0, {0x90, 64, 100}}, {0, {0xC0, 3}},
                   {480, {0x80, 60, 0}}, {480, {0x80, 64, 0}}})},
         {{0, "AL"}}},
        {"another channel's note", {TrackAt({{0, {0x91, 60, 100}}, {0, {0xC0, 5}}, {480, {0x81, 60, 0}}})}, {}},
        {"one a tick, the note of the first ending at the second",
         {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 5}}, {240, {0x80, 60, 0}}, {240, {0x90, 62, 100}}, {240, {0xC0, 6}},
                   {480, {0x80, 62, 0}}})},
         {{0, "AL"}, {240, "AL"}}},
    };
    // A last track with a note-off of channel 1 that ends nothing puts the
    // channel in two tracks: the search then merges the tracks, and finds
    // the same.
    const Bytes stray = TrackAt({{0, {0x80, 127, 0}}});
    for (const Case& c : cases) {
        EXPECT_EQ(FoundIn(Smf(c.tracks, 480, c.tracks.size() > 1 ? 1 : 0)), c.found) << c.what;
        std::vector<Bytes> tracks = c.tracks;
        tracks.push_back(stray);
        EXPECT_EQ(FoundIn(Smf(tracks, 480, 1)), c.found) << c.what << ", tracks merged";
    }
}

// Channels in tracks of their own, the tempos in another: each found with
// its channel and its time by the tempos before its tick, in the song's
// order (at one tick the tracks in file order), as when the tracks merge.
TEST(SmfFileCheckTest, ProgramChangesAfterNotesOfChannelsInTracksOfTheirOwnComeInTheSongsOrderWithTheirTimes)
{
    const Bytes tempos = TrackAt({{480, {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}},     // 250,000 from 0.5 s
                                  {960, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}},     // 1,000,000 from 0.75 s
                                  {1440, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}});  // 500,000 from 1.75 s
    const Bytes second = TrackAt({{480, {0x91, 64, 100}}, {480, {0xC1, 9}}, {700, {0x81, 64, 0}},
                                  {960, {0x91, 65, 100}}, {960, {0xC1, 10}}, {1000, {0x81, 65, 0}}});
    const Bytes first = TrackAt({{480, {0x90, 60, 100}}, {480, {0xC0, 5}}, {600, {0x80, 60, 0}},
                                 {1440, {0x90, 62, 100}}, {1440, {0xC0, 7}}, {1500, {0x80, 62, 0}}});
    using Found = std::vector<std::tuple<int, uint64_t, uint64_t>>;  // channel, tick, ms
    auto found = [](const Bytes& file) {
        Found all;
        for (const smfcheck::ProgramAfterNote& p : smfcheck::ProgramChangesAfterNotes(file.data(), file.size()))
            all.push_back({p.channel, p.tick, p.ms});
        return all;
    };
    const Found wanted = {{1, 480, 500}, {0, 480, 500}, {1, 960, 750}, {0, 1440, 1750}};
    EXPECT_EQ(found(Smf({tempos, second, first}, 480, 1)), wanted);
    EXPECT_EQ(found(Smf({tempos, second, first, TrackAt({{0, {0x80, 127, 0}}})}, 480, 1)), wanted) << "tracks merged";
}

// Each program change at a tick stands after all the note-ons before it:
// its search keeps one step an event, not one for each of those notes.
TEST(SmfFileCheckTest, ManyProgramChangesAfterNotesAtOneTickTakeOneStepAnEvent)
{
    for (const uint32_t n : {100u, 20000u}) {
        std::vector<std::pair<uint32_t, Bytes>> events;
        for (uint32_t i = 0; i < n; ++i) {
            events.push_back({0, {0x90, static_cast<uint8_t>(i % 128), 100}});
            events.push_back({0, {0xC0, static_cast<uint8_t>(1 + i % 2)}});
        }
        const Bytes file = Smf({TrackAt(events)});
        std::size_t work = 0;
        const std::vector<smfcheck::ProgramAfterNote> found =
            smfcheck::ProgramChangesAfterNotes(file.data(), file.size(), &work);
        EXPECT_EQ(found.size(), n) << "every one after a note that sounds on";
        EXPECT_LE(work, 2ull * n + 2) << n << " pairs";
    }
}

} // namespace
