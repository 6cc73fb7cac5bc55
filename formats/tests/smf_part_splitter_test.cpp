/*
 * Feeds small in-memory images to the splitter and compares the parts it writes, byte for byte,
 * with expected images from the same builders. Split comes first: it takes the image and a table
 * that names a part for each of the 16 channels. GetPartSize and CopyPart then read the results. A
 * splitter can be used again, and a later Split replaces the parts of the one before.
 */
#include "formats/smf_part_splitter.h"

#include "smf_test_image.h"

#include <gtest/gtest.h>

using namespace smftest;

namespace {

// Channels not listed keep 0, which names no part, so their events reach no output.
struct Table {
    uint8_t parts[16] = {};
    Table(std::initializer_list<std::pair<int, int>> channelParts)
    {
        for (const auto& [channel, part] : channelParts) parts[channel] = static_cast<uint8_t>(part);
    }
};

Bytes Part(const CSmfPartSplitter& s, int part)
{
    Bytes out(static_cast<size_t>(s.GetPartSize(part)));
    if (!out.empty()) {
        EXPECT_EQ(s.CopyPart(part, out.data(), out.size()), 1);
    }
    return out;
}

int Split(CSmfPartSplitter& s, const Bytes& image, const Table& table)
{
    return s.Split(image.data(), image.size(), table.parts);
}

} // namespace

TEST(SmfPartSplitter, RenumbersAPartsFirstFourChannelsInChannelOrder)
{
    const Bytes image = Smf0({{0, NoteOn(9, 36)}, {0, NoteOn(0, 60)}, {0, NoteOn(3, 61)}, {0, NoteOn(5, 62)},
                              {0, NoteOn(7, 63)}, {0, NoteOn(1, 64)}, {10, {0x85, 62, 0}}, {0, EndOfTrack()}});
    CSmfPartSplitter s;
    // New numbers follow the channel order, not the order in the table or the image: channels 0,
    // 3, 5 and 7 become 0, 1, 2 and 3. The note-off 0x85 therefore comes out as 0x82.
    ASSERT_EQ(Split(s, image, Table({{0, 1}, {3, 1}, {5, 1}, {7, 1}, {9, 1}, {1, 3}})), 1);
    // Channel 9 is the part's fifth channel and is dropped.
    EXPECT_EQ(Part(s, 1), Smf0({{0, NoteOn(0, 60)}, {0, NoteOn(1, 61)}, {0, NoteOn(2, 62)}, {0, NoteOn(3, 63)},
                                {10, {0x82, 62, 0}}, {0, EndOfTrack()}}));
    // Channel 1 is alone in part 3 and becomes channel 0. The note-off at tick 10 belongs to part
    // 1, so its delta time moves on to the end-of-track here.
    EXPECT_EQ(Part(s, 3), Smf0({{0, NoteOn(0, 64)}, {10, EndOfTrack()}}));
    // Parts no channel names have no image.
    EXPECT_EQ(s.GetPartSize(2), 0);
    EXPECT_EQ(s.GetPartSize(4), 0);
    EXPECT_EQ(s.GetPartSize(0), 0);
    EXPECT_EQ(s.GetPartSize(5), 0);
}

TEST(SmfPartSplitter, CopiesMetaAndSystemExclusiveToEveryPartAndDropsPressure)
{
    const Bytes metaOnly = Smf0({{0, TickLength(1000)}, {0, {0xFF, 0x01, 0x02, 'h', 'i'}},
                                 {5, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7}}, {20, EndOfTrack()}});
    CSmfPartSplitter s;
    // The image has no channel events, yet parts 1, 2 and 4 are written because the table names
    // them.
    ASSERT_EQ(Split(s, metaOnly, Table({{0, 1}, {4, 2}, {15, 4}})), 1);
    EXPECT_EQ(Part(s, 1), metaOnly);
    EXPECT_EQ(Part(s, 2), metaOnly);
    EXPECT_EQ(Part(s, 4), metaOnly);

    // Pressure never reaches a part; its delta time goes to the next event.
    // Running status in the input is written out with its status.
    const Bytes withPressure = Smf0({{0, {0xA0, 60, 10}}, {5, {0xD0, 20}}, {5, {0xE0, 0, 64}}, {5, {0x01, 0x40}},
                                     {0, Program(0, 3)}, {0, EndOfTrack()}});
    ASSERT_EQ(Split(s, withPressure, Table({{0, 2}})), 1);
    // The two dropped events leave the first pitch bend at 0 + 5 + 5 = 10 ticks; the
    // running-status bend follows 5 ticks later.
    EXPECT_EQ(Part(s, 2), Smf0({{10, {0xE0, 0, 64}}, {5, {0xE0, 1, 0x40}}, {0, Program(0, 3)}, {0, EndOfTrack()}}));
    EXPECT_EQ(s.GetPartSize(1), 0);   // the images of the earlier split are gone
}

TEST(SmfPartSplitter, MergesTheTracksOfAFormat1FileByTick)
{
    const Bytes a = Events({{0, NoteOn(0, 60)}, {100, EndOfTrack()}});
    // Track b ends at 50 + 150 = 200. Counted from the note at 50, that is the delta of 150 in the
    // merged part.
    const Bytes b = Events({{50, NoteOn(1, 62)}, {150, EndOfTrack()}});
    CSmfPartSplitter s;
    ASSERT_EQ(Split(s, Smf({a, b}, 96, 1), Table({{0, 1}, {1, 1}})), 1);
    // One end-of-track, at the later track end.
    EXPECT_EQ(Part(s, 1), Smf0({{0, NoteOn(0, 60)}, {50, NoteOn(1, 62)}, {150, EndOfTrack()}}, 96));

    // Gaps of 0x0FFFFFFF ticks are jumped over.
    const Bytes far = Events({{0x0FFFFFFF, NoteOn(0, 60)}, {0, EndOfTrack()}});
    ASSERT_EQ(Split(s, Smf({far, far}, 96, 1), Table({{0, 1}})), 1);
    EXPECT_EQ(Part(s, 1), Smf0({{0x0FFFFFFF, NoteOn(0, 60)}, {0, NoteOn(0, 60)}, {0, EndOfTrack()}}, 96));
}

TEST(SmfPartSplitter, FailsOnMalformedInput)
{
    const Table table({{0, 1}});
    struct Case {
        const char* what;
        Bytes image;
    };
    // In the last case the kept note lies 0x0FFFFFFF + 0x0FFFFFFF = 0x1FFFFFFE ticks from the
    // start, more than a four-byte delta time can hold.
    const Case cases[] = {
        {"format 2", Smf({Events({{0, EndOfTrack()}})}, 480, 2)},
        {"short", {'M', 'T', 'h', 'd', 0, 0, 0, 6}},
        {"no MTrk", Smf({Events({{0, EndOfTrack()}})}, 480, 0, 2)},
        {"running status without a status", Smf0({{0, {60, 100}}, {0, EndOfTrack()}})},
        {"a cut delta time", Smf({Bytes{0x00, 0x90, 60, 100, 0x81}})},
        // A dropped event leaves a gap of two full delta times.
        {"a gap beyond a delta time", Smf0({{0x0FFFFFFF, NoteOn(5, 60)}, {0x0FFFFFFF, NoteOn(0, 60)}})},
    };
    for (const Case& c : cases) {
        CSmfPartSplitter s;
        EXPECT_EQ(Split(s, c.image, table), 0) << c.what;
    }
    // A null table names no part: nothing to write, and no failure.
    CSmfPartSplitter s;
    const Bytes image = Smf0({{0, NoteOn(0, 60)}, {0, EndOfTrack()}});
    EXPECT_EQ(s.Split(image.data(), image.size(), nullptr), 1);
    EXPECT_EQ(s.GetPartSize(1), 0);
}

TEST(SmfPartSplitter, CopiesNoMoreThanAPartHolds)
{
    const Bytes image = Smf0({{0, NoteOn(0, 60)}, {0, EndOfTrack()}});
    CSmfPartSplitter s;
    ASSERT_EQ(Split(s, image, Table({{0, 1}})), 1);
    const int size = s.GetPartSize(1);
    ASSERT_GT(size, 0);
    // One byte more than the part, so the over-long request below still fits the buffer and has to
    // be refused for the part's size.
    Bytes out(static_cast<size_t>(size) + 1);
    EXPECT_EQ(s.CopyPart(1, nullptr, 4), 0);
    EXPECT_EQ(s.CopyPart(0, out.data(), 4), 0);
    EXPECT_EQ(s.CopyPart(5, out.data(), 4), 0);
    EXPECT_EQ(s.CopyPart(1, out.data(), out.size()), 0);
    EXPECT_EQ(s.CopyPart(2, out.data(), 1), 0);
    // Asking for fewer bytes than the part holds is allowed and copies from its start.
    EXPECT_EQ(s.CopyPart(1, out.data(), 4), 1);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Bytes({'M', 'T', 'h', 'd'}));
}
