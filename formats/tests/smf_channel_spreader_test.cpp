#include "formats/smf_channel_spreader.h"

#include "smf_test_image.h"

#include <gtest/gtest.h>

using namespace smftest;

namespace {

// Spreads the image and answers the output's events.
std::vector<Out> Spread(CSmfChannelSpreader& s, const Bytes& image)
{
    EXPECT_EQ(s.Spread(image.data(), image.size()), 1);
    Bytes out(static_cast<size_t>(s.GetOutputSize()));
    EXPECT_EQ(s.CopyOutput(out.data(), out.size()), 1);
    EXPECT_EQ(ReadU16(out, 8), 0);    // format 0
    EXPECT_EQ(ReadU16(out, 10), 1);   // one track
    return Parse(out);
}

// The image without its last `n` bytes.
Bytes Cut(Bytes image, size_t n)
{
    image.resize(image.size() > n ? image.size() - n : 0);
    return image;
}

} // namespace

TEST(SmfChannelSpreader, GivesDeclaringChannelsTheirSlotsInChannelOrder)
{
    const Bytes image = Smf0({{0, Control(0, 55, 4)}, {0, Control(2, 55, 2)}, {0, NoteOn(1, 60)},
                              {0, NoteOn(3, 62)}, {0, NoteOn(0, 64)}, {0, EndOfTrack()}}, 96);
    CSmfChannelSpreader s;
    const auto events = Spread(s, image);
    // Channel 0 slots 0-3, channel 1 (used) slot 4, channel 2 slots 5-6,
    // channel 3 slot 7.
    const uint8_t owners[] = {0, 0, 0, 0, 1, 2, 2, 3, 255};
    for (int slot = 0; slot < 9; ++slot) EXPECT_EQ(s.GetSlot(slot).m_sourceChannel, owners[slot]) << slot;
    EXPECT_EQ(s.GetSlotCount(0), 4);
    EXPECT_EQ(s.GetSlotCount(1), 255);
    // The declarations are not written; notes go to their slots.
    EXPECT_EQ(events, (std::vector<Out>{{0, NoteOn(4, 60)}, {0, NoteOn(7, 62)}, {0, NoteOn(0, 64)}, {0, EndOfTrack()}}));
}

TEST(SmfChannelSpreader, SpreadsMelodicNotesAndStealsTheOldest)
{
    // Five notes at one tick on four slots: the fifth is dropped.
    CSmfChannelSpreader s;
    auto events = Spread(s, Smf0({{0, Control(0, 55, 4)}, {0, NoteOn(0, 60)}, {0, NoteOn(0, 61)}, {0, NoteOn(0, 62)},
                                  {0, NoteOn(0, 63)}, {0, NoteOn(0, 64)}, {0, EndOfTrack()}}));
    EXPECT_EQ(events, (std::vector<Out>{{0, NoteOn(0, 60)}, {0, NoteOn(1, 61)}, {0, NoteOn(2, 62)}, {0, NoteOn(3, 63)},
                                        {0, EndOfTrack()}}));

    // A later fifth note steals the slot of the earliest start after ending
    // its note; a repeated note keeps its slot; note ends follow their note.
    events = Spread(s, Smf0({{0, Control(0, 55, 4)}, {0, NoteOn(0, 60)}, {1, NoteOn(0, 61)}, {1, NoteOn(0, 62)},
                             {1, NoteOn(0, 63)}, {1, NoteOn(0, 62)}, {5, NoteOn(0, 64)}, {5, NoteOff(0, 61)},
                             {0, {0x80, 62, 0}}, {0, NoteOff(0, 99)}, {0, EndOfTrack()}}));
    EXPECT_EQ(events, (std::vector<Out>{{0, NoteOn(0, 60)}, {1, NoteOn(1, 61)}, {2, NoteOn(2, 62)}, {3, NoteOn(3, 63)},
                                        {4, NoteOn(2, 62)}, {9, NoteOff(0, 60)}, {9, NoteOn(0, 64)},
                                        {14, NoteOff(1, 61)}, {14, {0x82, 62, 0}}, {14, EndOfTrack()}}));
    EXPECT_EQ(s.GetSlot(2).m_melodicNote, 62);   // one of its two note-ons is still on
    EXPECT_EQ(s.GetSlot(2).m_melodicCount, 1);
    EXPECT_EQ(s.GetSlot(1).m_melodicNote, 255);
}

TEST(SmfChannelSpreader, CopiesControllersBendsAndProgramsToEverySlot)
{
    CSmfChannelSpreader s;
    const auto events = Spread(s, Smf0({{0, Control(0, 55, 2)}, {0, Control(0, 0, 122)}, {0, Program(0, 7)},
                                        {3, {0xE0, 0, 64}}, {0, {0xD0, 5}}, {0, {0xA0, 60, 5}},
                                        {0, TickLength(1000)}, {0, EndOfTrack()}}));
    EXPECT_EQ(events, (std::vector<Out>{{0, Control(0, 0, 122)}, {0, Control(1, 0, 122)}, {0, Program(0, 7)},
                                        {0, Program(1, 7)}, {3, {0xE0, 0, 64}}, {3, {0xE1, 0, 64}},
                                        {3, TickLength(1000)}, {3, EndOfTrack()}}));
}

TEST(SmfChannelSpreader, GivesEachDrumNoteASlotOfItsOwn)
{
    CSmfChannelSpreader s;
    const auto events = Spread(s, Smf0({{0, Control(9, 55, 2)}, {0, NoteOn(9, 12)}, {0, NoteOn(9, 92)},
                                        {0, NoteOn(9, 36)}, {0, NoteOn(9, 38)}, {0, NoteOn(9, 42)},
                                        {1, NoteOff(9, 36)}, {1, NoteOn(9, 36)}, {0, EndOfTrack()}}));
    // Keys outside 13..91 and a third kind of drum note are dropped; a
    // reserved slot takes its key again.
    EXPECT_EQ(events, (std::vector<Out>{{0, NoteOn(0, 36)}, {0, NoteOn(1, 38)}, {1, NoteOff(0, 36)},
                                        {2, NoteOn(0, 36)}, {2, EndOfTrack()}}));
    EXPECT_EQ(s.GetSlot(0).m_drumReserved, 36);
    EXPECT_EQ(s.GetSlot(1).m_drumReserved, 38);
}

TEST(SmfChannelSpreader, AProgramChangeEndsTheNotesOfTheOtherUse)
{
    // A melodic note held while the channel turns to drums ends there.
    CSmfChannelSpreader s;
    const auto events = Spread(s, Smf0({{0, Control(0, 55, 2)}, {0, NoteOn(0, 60)}, {0, NoteOn(0, 60)},
                                        {4, Control(0, 0, 123)}, {0, Program(0, 1)}, {0, NoteOn(0, 40)},
                                        {0, EndOfTrack()}}));
    EXPECT_EQ(events, (std::vector<Out>{{0, NoteOn(0, 60)}, {0, NoteOn(0, 60)}, {4, Control(0, 0, 123)},
                                        {4, Control(1, 0, 123)}, {4, NoteOff(0, 60)}, {4, NoteOff(0, 60)},
                                        {4, Program(0, 1)}, {4, Program(1, 1)}, {4, NoteOn(0, 40)},
                                        {4, EndOfTrack()}}));
}

TEST(SmfChannelSpreader, FailsWithoutADeclarationAndOnMalformedInput)
{
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {
        {"no declaration", Smf0({{0, NoteOn(0, 60)}, {0, EndOfTrack()}})},
        {"a declaration after a program change", Smf0({{0, Program(0, 1)}, {0, Control(0, 55, 4)}, {0, EndOfTrack()}})},
        {"a declaration after tick 0", Smf0({{1, Control(0, 55, 4)}, {0, EndOfTrack()}})},
        {"two tracks", Smf({Events({{0, Control(0, 55, 4)}}), Events({{0, EndOfTrack()}})}, 480, 1)},
        {"format 2", Smf({Events({{0, Control(0, 55, 4)}})}, 480, 2)},
        {"running status without a status", Smf0({{0, {60, 1}}, {0, Control(0, 55, 4)}})},
        {"a track beyond the image", Cut(Smf0({{0, Control(0, 55, 4)}, {0, EndOfTrack()}}), 1)},
    };
    for (const Case& c : cases) {
        CSmfChannelSpreader s;
        EXPECT_EQ(s.Spread(c.image.data(), c.image.size()), 0) << c.what;
    }
    CSmfChannelSpreader s;
    uint8_t out[4];
    EXPECT_EQ(s.CopyOutput(nullptr, 0), 0);
    EXPECT_EQ(s.CopyOutput(out, 4), 0);   // nothing spread yet
}
