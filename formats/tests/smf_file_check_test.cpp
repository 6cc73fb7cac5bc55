// The search for program changes after a note-on of their channel at their
// tick: which it finds as the tracks merge, and its work on a file made to
// hold as many such program changes at one tick as its size allows.
#include "formats/smf_file_check.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using smfbytes::Smf;
using smfbytes::TrackAt;

std::vector<uint64_t> TicksFound(const Bytes& file)
{
    std::vector<uint64_t> ticks;
    for (const smfcheck::ProgramAfterNote& p : smfcheck::ProgramChangesAfterNotes(file.data(), file.size()))
        ticks.push_back(p.tick);
    return ticks;
}

// Whether a note struck before a program change sounds past its tick is
// known only when the tick has passed: a later track may end it there.
TEST(SmfFileCheckTest, AProgramChangeAfterANoteIsFoundWhereOneOfItsNotesSoundsPastTheTick)
{
    struct Case {
        const char* what;
        std::vector<Bytes> tracks;
        std::vector<uint64_t> found;
    };
    const Case cases[] = {
        {"the note sounds on", {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 5}}, {480, {0x80, 60, 0}}})}, {0}},
        {"a later track ends the note at its tick",
         {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 5}}}), TrackAt({{0, {0x80, 60, 0}}})},
         {}},
        {"the first note ends at its tick, the second sounds",
         {TrackAt({{0, {0x90, 60, 100}}, {0, {0x90, 62, 100}}, {0, {0xC0, 5}}, {0, {0x80, 60, 0}}, {480, {0x80, 62, 0}}})},
         {0}},
        {"only the note ended at its tick is before it",
         {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 5}}, {0, {0x90, 62, 100}}, {0, {0x80, 60, 0}}, {480, {0x80, 62, 0}}})},
         {}},
        {"the voice in force is chosen again", {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 0}}, {480, {0x80, 60, 0}}})}, {}},
        {"one a tick, the note of the first ending at the second",
         {TrackAt({{0, {0x90, 60, 100}}, {0, {0xC0, 5}}, {240, {0x80, 60, 0}}, {240, {0x90, 62, 100}}, {240, {0xC0, 6}},
                   {480, {0x80, 62, 0}}})},
         {0, 240}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TicksFound(Smf(c.tracks, 480, c.tracks.size() > 1 ? 1 : 0)), c.found) << c.what;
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
