/*
 * Checks the SEQU body in both directions, from MIDI items to bytes and back, against exact byte
 * strings. A body is a row of events, each led by a delta counted from the event before it. Notes
 * carry their length as a gate time, so there are no note-offs, and velocity and octave shift are
 * events of their own, written ahead of the note that needs them. Encode and Decode wrap the
 * chunk's methods; Decode also takes handwritten bodies, which reach forms that the encoder does
 * not write.
 */
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_sequence_chunk.h"
#include "orva_test_helpers.h"

#include <gtest/gtest.h>

using namespace orva_cnv;
using namespace orva_test;

namespace {

// Chip and room stay at their defaults here. With a small room the encoder may return null, so
// RoomBoundsTheBody calls it directly.
Bytes Encode(const Items& items, uint32_t* length = nullptr)
{
    auto chunk = COrvaSequenceChunk::Encode(items.list);
    if (length) *length = chunk->GetLength();
    return chunk->GetBody();
}

// Stores the bytes as they are, without the encoder, so that a test can feed any body, even a
// broken one.
std::unique_ptr<COrvaSequenceChunk> ChunkOf(const Bytes& body)
{
    auto chunk = std::make_unique<COrvaSequenceChunk>();
    chunk->SetBody(body);
    return chunk;
}

std::vector<Items::Seen> Decode(const Bytes& body, uint32_t* flags = nullptr)
{
    Items out;
    ChunkOf(body)->Decode(out.list, flags);
    return out.All();
}

using Seen = Items::Seen;

TEST(SequenceNumbers, OneAndTwoByteFormsAndFillers)
{
    // One byte holds up to 127. Two bytes hold 128 more than their 14 bits say, so 80 00 is 128
    // and FF 7F is 16511. A longer delta is split by the filler event FF 00: 20000 is 16511 and
    // then 3489, where 3489 - 128 = 26 * 128 + 33 gives 9A 21.
    const struct {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x00}},
        {16511, {0xFF, 0x7F}},
        {16512, {0xFF, 0x7F, 0xFF, 0x00, 0x01}},
        {20000, {0xFF, 0x7F, 0xFF, 0x00, 0x9A, 0x21}},
    };
    for (const auto& c : cases) {
        CByteStream out;
        WriteSequDelta(out, c.value);
        EXPECT_EQ(ImageOf(out), c.bytes) << c.value;
    }
    // The three-byte form is only read.
    const Bytes three = {0x81, 0x80, 0x05};
    CByteStream in(three.data(), static_cast<int>(three.size()));
    // The three groups of 7 bits are 1, 0 and 5, which gives 16384 + 5, and the offset 16511
    // brings it to 32900.
    EXPECT_EQ(ReadSequNumber(in), (1u << 14) + 5 + 16511);
}

TEST(SequenceNumbers, OctaveWindows)
{
    // Without a shift the note codes reach keys 37 to 84, and each step moves this range by 12.
    // The shift nearest to 0 is taken: key 13 would fit -3 as well as -2, and gets -2.
    EXPECT_EQ(OctaveOfKey(0), -4);
    EXPECT_EQ(OctaveOfKey(12), -3);
    EXPECT_EQ(OctaveOfKey(13), -2);
    EXPECT_EQ(OctaveOfKey(36), -1);
    EXPECT_EQ(OctaveOfKey(37), 0);
    EXPECT_EQ(OctaveOfKey(84), 0);
    EXPECT_EQ(OctaveOfKey(85), 1);
    EXPECT_EQ(OctaveOfKey(96), 1);
    EXPECT_EQ(OctaveOfKey(97), 2);
    EXPECT_TRUE(IsKeyInWindow(-4, 0));
    // A shift of -4 would reach keys up to 36 by the same sum, but it is kept for key 0 alone.
    EXPECT_FALSE(IsKeyInWindow(-4, 1));
    EXPECT_TRUE(IsKeyInWindow(1, 49));
    EXPECT_FALSE(IsKeyInWindow(1, 48));
}

TEST(SequenceEncode, FirstNoteWritesVelocityThenNote)
{
    Items items;
    // The note starts at tick 5, so the delta 05 goes to the velocity event and the note follows
    // with 0. The end mark counts from the note's start, 15 - 5 = 0A.
    items.Note(5, 0, 60, 100, 15);
    items.EndOfTrack(15);
    uint32_t length = 0;
    const Bytes body = Encode(items, &length);
    EXPECT_EQ(body, (Bytes{0x05, 0x00, 0x36, 0x64, 0x00, 0x1C, 0x0A, 0x0A, 0xFF, 0x00}));
    EXPECT_EQ(length, 15u);

    const auto decoded = Decode(body);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], (Seen{5, {0x90, 0x3C, 0x64}, 15}));
    EXPECT_EQ(decoded[1], (Seen{15, {0xFF, 0x2F, 0x00}, 15}));
}

TEST(SequenceEncode, OctaveShiftsTakeTheNotesDelta)
{
    // The delta of 4 goes to the shift event and the note itself gets 0; giving it to both would
    // make the note late. The shift value has its sign in the top bit, so 0x83 is -3. Velocity is
    // written once, since it stays at 100.
    Items items;
    items.Note(0, 0, 30, 100, 2);
    items.Note(4, 0, 96, 100, 6);
    items.Note(8, 0, 12, 100, 10);
    items.Note(12, 0, 0, 100, 14);
    items.EndOfTrack(14);
    const Bytes body = Encode(items);
    const Bytes expected = {
        0x00, 0x00, 0x36, 0x64,                         // velocity
        0x00, 0x00, 0x32, 0x81, 0x00, 0x06, 0x02,       // shift -1, key 30: octave 0, note 6
        0x04, 0x00, 0x32, 0x01, 0x00, 0x3C, 0x02,       // shift 1, key 96: octave 3, note 12
        0x04, 0x00, 0x32, 0x83, 0x00, 0x0C, 0x02,       // shift -3, key 12
        0x04, 0x00, 0x32, 0x84, 0x00, 0x0C, 0x02,       // shift -4 for key 0 only
        0x02, 0xFF, 0x00,
    };
    EXPECT_EQ(body, expected);
    const auto decoded = Decode(body);
    ASSERT_EQ(decoded.size(), 5u);
    EXPECT_EQ(decoded[0].data[1], 30);
    EXPECT_EQ(decoded[1].data[1], 96);
    EXPECT_EQ(decoded[2].data[1], 12);
    EXPECT_EQ(decoded[3].data[1], 0);
}

TEST(SequenceEncode, LongDeltaUsesFillers)
{
    Items items;
    // The pause is longer than 16511, the largest two-byte delta. The decoder adds the split
    // deltas up again, and the FF 00 filler between them makes no item of its own.
    items.Add(20000, {0xC0, 0x05});
    items.EndOfTrack(20000);
    const Bytes body = Encode(items);
    EXPECT_EQ(body, (Bytes{0xFF, 0x7F, 0xFF, 0x00, 0x9A, 0x21, 0x00, 0x30, 0x05, 0x00, 0xFF, 0x00}));
    const auto decoded = Decode(body);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], (Seen{20000, {0xC0, 0x05}, 20000}));
}

TEST(SequenceEncode, LongNoteIsContinuedAndTiedBack)
{
    Items items;
    // A gate holds at most 16511, so the note is cut into three. Each new piece starts after 16510
    // steps, one before the last gate runs out, so that the pieces overlap and the decoder can
    // join them. The last gate is 40000 - 2 * 16510 = 6980.
    items.Note(0, 0, 60, 100, 40000);
    items.EndOfTrack(40000);
    uint32_t length = 0;
    const Bytes body = Encode(items, &length);
    const Bytes expected = {
        0x00, 0x00, 0x36, 0x64, 0x00, 0x1C, 0xFF, 0x7F, // gate 16511
        0xFF, 0x7E, 0x1C, 0xFF, 0x7F,                   // at 16510, gate 16511
        0xFF, 0x7E, 0x1C, 0xB5, 0x44,                   // at 33020, gate 6980
        0xB5, 0x44, 0xFF, 0x00,                         // end at 40000
    };
    EXPECT_EQ(body, expected);
    EXPECT_EQ(length, 40000u);

    uint32_t flags = 0;
    const auto decoded = Decode(body, &flags);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], (Seen{0, {0x90, 0x3C, 0x64}, 40000}));
    EXPECT_EQ(flags, CNV_WARN_NOTES_TIED);
}

// The room bounds the body: a body that fits comes out whole, one byte more
// than the room gives nothing. Until the stream has passed its first step
// the room does not count (such a song is refused for its length).
TEST(SequenceEncode, RoomBoundsTheBody)
{
    Items longNote, longPause, manyAtOnce, heldForMonths;
    longNote.Note(0, 0, 60, 100, 40000);
    longNote.EndOfTrack(40000);
    longPause.Add(20000, {0xC0, 0x05});
    longPause.EndOfTrack(20000);
    // Ticks are only 0 and 1, so the stream never passes its first step, and even a room of 0 must
    // give the whole body.
    for (int i = 0; i < 40; ++i) manyAtOnce.Add(i % 2, {0xC0, uint8_t(i)});
    manyAtOnce.EndOfTrack(1);
    heldForMonths.Note(0, 1, 70, 100, 100000000);
    heldForMonths.EndOfTrack(100000000);

    const struct {
        const char* what;
        const Items* items;
        bool roomCounts;
    } cases[] = {
        {"a long note", &longNote, true},
        {"a long pause", &longPause, true},
        {"events of the first step", &manyAtOnce, false},
    };
    for (const auto& c : cases) {
        const Bytes whole = Encode(*c.items);
        const auto fits = COrvaSequenceChunk::Encode(c.items->list, kBuildChip, whole.size());
        ASSERT_TRUE(fits) << c.what;
        EXPECT_EQ(fits->GetBody(), whole) << c.what;
        // One byte less than the body needs must give null and not a body cut short.
        const auto tight = COrvaSequenceChunk::Encode(c.items->list, kBuildChip, whole.size() - 1);
        EXPECT_EQ(tight == nullptr, c.roomCounts) << c.what;
        if (!c.roomCounts) {
            const auto none = COrvaSequenceChunk::Encode(c.items->list, kBuildChip, 0);
            ASSERT_TRUE(none) << c.what;
            EXPECT_EQ(none->GetBody(), whole) << c.what;
        }
    }
    // A note held for 23 days would take about 24 KB; 1 KB of room ends it.
    EXPECT_FALSE(COrvaSequenceChunk::Encode(heldForMonths.list, kBuildChip, 1024));
    EXPECT_FALSE(COrvaSequenceChunk::Encode(heldForMonths.list, kChipZR3, 1024));
}

TEST(SequenceEncode, ControllerCodes)
{
    // The top two bits of the code are the channel, so channel 1 turns 02 into 42. Expression 31,
    // 95 and 127 have one-byte codes 2, 10 and 14, while 100 has none and takes the long form 3B
    // 64. Modulation does the same with 29 and 33. A bank of 0x80 also brings program 0 with it.
    // An empty list means that the message is left out.
    const struct {
        Bytes message;
        Bytes bytes;
    } cases[] = {
        {{0xB0, 0x0B, 100}, {0x00, 0x3B, 0x64}},
        {{0xB0, 0x0B, 95}, {0x00, 0x0A}},
        {{0xB0, 0x0B, 127}, {0x00, 0x0E}},
        {{0xB0, 0x0B, 0}, {0x00, 0x01}},
        {{0xB1, 0x0B, 31}, {0x00, 0x42}},
        {{0xB0, 0x01, 64}, {0x00, 0x29}},
        {{0xB0, 0x01, 0}, {0x00, 0x21}},
        {{0xB0, 0x01, 65}, {0x00, 0x33, 0x41}},
        {{0xB2, 0x0A, 40}, {0x00, 0xBA, 0x28}},
        {{0xB0, 0x00, 0x01}, {0x00, 0x31, 0x01}},
        {{0xB0, 0x00, 0x80}, {0x00, 0x31, 0x80, 0x00, 0x00, 0x30, 0x00}},
        {{0xB0, 0x00, 0x05}, {}},
        {{0xB0, 0x07, 100}, {}},
        {{0xC3, 0x07}, {0x00, 0xF0, 0x07}},
        {{0xE0, 0x00, 0x50}, {0x00, 0x34, 0x50}},
        {{0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x03, 0xF7}, {0xFF, 0x13}},
        {{0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x11, 0x03, 0xF7}, {}},
        {{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {}},
    };
    for (const auto& c : cases) {
        Items items;
        items.Add(0, c.message);
        items.EndOfTrack(0);
        Bytes expected = c.bytes;
        // Only a message that gives an event needs a leading delta. The end mark's own delta is 0
        // either way.
        if (!expected.empty()) expected.insert(expected.begin(), 0x00);
        expected.insert(expected.end(), {0x00, 0xFF, 0x00});
        EXPECT_EQ(Encode(items), expected) << int(c.message[0]) << " " << int(c.message[1]);
    }
}

TEST(SequenceDecode, ControllerCodesReadBack)
{
    // One event can become several items: the pitch-bend range turns into controllers 101, 100 and
    // 6, and voice class 0 into bank numbers 124 and 10. Expression codes 0 and 15 are read
    // although the encoder cases above do not produce them.
    const Bytes body = {
        0x00, 0x00, 0x3B, 0x64, // expression 100
        0x00, 0x00, 0x0A,       // expression code 10: 95
        0x00, 0x00, 0x00,       // expression code 0: 126
        0x00, 0x00, 0x0F,       // expression code 15: 0
        0x00, 0x00, 0x29,       // modulation code 9: 64
        0x00, 0x00, 0x2F,       // modulation code 15: 127
        0x00, 0x00, 0x35, 0x0C, // pitch-bend range 12
        0x00, 0x00, 0x31, 0x00, // voice class 0
        0x00, 0x00, 0x30, 0x07, // program
        0x00, 0xFF, 0x15,       // device control 5
        0x00, 0xFF, 0xF0, 0x05, 0x43, 0xF7, // skipped system exclusive
        0x00, 0x00, 0x3C, 0x01, // ignored
    };
    const auto d = Decode(body);
    const std::vector<Seen> expected = {
        {0, {0xB0, 0x0B, 100}, 0}, {0, {0xB0, 0x0B, 95}, 0}, {0, {0xB0, 0x0B, 126}, 0},
        {0, {0xB0, 0x0B, 0}, 0},   {0, {0xB0, 0x01, 64}, 0}, {0, {0xB0, 0x01, 127}, 0},
        {0, {0xB0, 0x65, 0}, 0},   {0, {0xB0, 0x64, 0}, 0},  {0, {0xB0, 0x06, 12}, 0},
        {0, {0xB0, 0x00, 124}, 0}, {0, {0xB0, 0x20, 10}, 0}, {0, {0xC0, 0x07}, 0},
        {0, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x05, 0xF7}, 0},
    };
    EXPECT_EQ(d, expected); // and no end-of-track without FF 00 .. FF 0F
}

TEST(SequenceEncode, PitchBendRangeOnlyAfterAValidDataEntry)
{
    // Controllers 101 and 100 at 0 select the pitch-bend range, and the data entry gives its
    // value. None of them makes an event at tick 0; the range is held back until the first bend.
    auto encode = [](uint8_t dataEntry) {
        Items items;
        items.Add(0, {0xB0, 101, 0});
        items.Add(0, {0xB0, 100, 0});
        items.Add(0, {0xB0, 6, dataEntry});
        items.Add(1, {0xE0, 0x00, 0x60});
        items.Add(2, {0xE0, 0x00, 0x40});
        items.EndOfTrack(2);
        return Encode(items);
    };
    // The range takes the first bend's delta of 1 and the bend follows with 0. The second bend
    // does not repeat it. A range of 30 is refused, and the bends are written without one.
    EXPECT_EQ(encode(12), (Bytes{0x01, 0x00, 0x35, 0x0C, 0x00, 0x00, 0x34, 0x60, 0x01, 0x00, 0x34, 0x40,
                                 0x00, 0xFF, 0x00}));
    EXPECT_EQ(encode(30), (Bytes{0x01, 0x00, 0x34, 0x60, 0x01, 0x00, 0x34, 0x40, 0x00, 0xFF, 0x00}));
}

TEST(SequenceEncode, OnlyChannelsZeroToThreeAndKeptItems)
{
    Items items;
    items.Note(0, 4, 60, 100, 5);
    items.Add(0, {0xB5, 0x0B, 100});
    items.Add(0, {0xC9, 0x01});
    items.Note(1, 0, 60, 100, 0); // no length
    items.list.AddItem(new CMidiItem(2, 2, Bytes{0xC0, 0x01}.data(), 2, 1)); // skip mark
    items.EndOfTrack(5);
    // No item gets through, which leaves an end mark at tick 0 and a second one at tick 5, where
    // the track ends.
    EXPECT_EQ(Encode(items), (Bytes{0x00, 0xFF, 0x00, 0x05, 0xFF, 0x00}));
}

TEST(SequenceEncode, OverlappingNotesOfOneKeyAreJoined)
{
    Items items;
    // The second note starts inside the first, so they become one from 0 to 20. The third starts
    // at 25, after that end, and stays separate.
    items.Note(0, 1, 60, 90, 10);
    items.Note(5, 1, 60, 90, 20);
    items.Note(25, 1, 60, 90, 30);
    items.EndOfTrack(30);
    const auto d = Decode(Encode(items));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], (Seen{0, {0x91, 0x3C, 90}, 20}));
    EXPECT_EQ(d[1], (Seen{25, {0x91, 0x3C, 90}, 30}));
}

TEST(SequenceEncode, WithoutEndOfTrackTheLatestEndCounts)
{
    Items items;
    items.Note(2, 0, 60, 100, 12);
    uint32_t length = 0;
    const Bytes body = Encode(items, &length);
    // With no end-of-track item the end mark goes where the last note stops: the delta 0A leads
    // from tick 2 to 12.
    EXPECT_EQ(body, (Bytes{0x02, 0x00, 0x36, 0x64, 0x00, 0x1C, 0x0A, 0x0A, 0xFF, 0x00}));
    EXPECT_EQ(length, 12u);
}

TEST(SequenceEncode, EndOfTrackAfterTheLastNoteAddsASecondMark)
{
    Items items;
    items.Note(0, 0, 60, 100, 10);
    items.Note(0, 0, 64, 100, 50); // clamped to the end of track
    items.EndOfTrack(30);
    uint32_t length = 0;
    Encode(items, &length);
    EXPECT_EQ(length, 30u);

    Items shortSong;
    shortSong.Note(0, 0, 60, 100, 10);
    shortSong.EndOfTrack(40);
    const Bytes body = Encode(shortSong, &length);
    EXPECT_EQ(length, 40u);
    // The first mark stands at tick 10, where the note ends, and the second comes 0x1E = 30 steps
    // later at 40. The length counts up to the second.
    EXPECT_EQ(body, (Bytes{0x00, 0x00, 0x36, 0x64, 0x00, 0x1C, 0x0A, 0x0A, 0xFF, 0x00, 0x1E, 0xFF, 0x00}));
}

TEST(SequenceDecode, DrumProgramFollowsTheNotesOwnChannel)
{
    const Bytes body = {
        0x00, 0x00, 0x71, 0x80, // channel 1 becomes a drum channel (class 0x80)
        0x00, 0x1C, 0x05,       // channel 0 note, key 60
        0x00, 0x5C, 0x05,       // channel 1 note, key 60 - 2
        0x00, 0x5C, 0x05,       // again: the program is not repeated
    };
    const auto d = Decode(body);
    // A drum note comes out as key 58 with program 10 set just before it on channel 1, not on the
    // channel that played last. Velocity is 127 because the body sets none. The two equal channel
    // 1 notes overlap and come back as one.
    const std::vector<Seen> expected = {
        {0, {0xB1, 0x00, 125}, 0}, {0, {0xB1, 0x20, 0}, 0}, {0, {0x90, 0x3C, 127}, 5},
        {0, {0xC1, 10}, 0},        {0, {0x91, 0x3A, 127}, 5},
    };
    EXPECT_EQ(d, expected);
}

TEST(SequenceDecode, ProgramOnDrumChannelCountsAsItsDrumProgram)
{
    const Bytes body = {0x00, 0x00, 0x31, 0x81, 0x00, 0x00, 0x30, 0x00, 0x00, 0x1C, 0x05};
    const auto d = Decode(body);
    // Two bank numbers, one program and the note: program 0 comes out as drum program 2 and not
    // also as itself.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[2], (Seen{0, {0xC0, 2}, 0}));
    EXPECT_EQ(d[3], (Seen{0, {0x90, 58, 127}, 5}));
}

TEST(SequenceDecode, HostileStreams)
{
    // Keys outside 0..127 make no note.
    EXPECT_TRUE(Decode({0x00, 0x00, 0x32, 0x7F, 0x00, 0x3F, 0x01}).empty());
    // The shift 0xFF is -127, so note code 01 would be key 37 - 127 * 12 = -1487.
    EXPECT_TRUE(Decode({0x00, 0x00, 0x32, 0xFF, 0x00, 0x01, 0x01}).empty());
    // Short bodies give nothing; numbers or events past the end throw -48.
    EXPECT_TRUE(Decode({}).empty());
    EXPECT_TRUE(Decode({0x05}).empty());
    // In turn these lack the event code, the end of a number, the gate, the velocity value, the
    // byte after FF and the rest of a system exclusive.
    const Bytes truncated[] = {
        {0x00, 0x00},       {0x80, 0x80},       {0x00, 0x1C},
        {0x00, 0x00, 0x36}, {0x00, 0xFF},       {0x00, 0xFF, 0xF0, 0x01, 0x02},
    };
    for (const Bytes& body : truncated) {
        Items out;
        try {
            ChunkOf(body)->Decode(out.list, nullptr);
            ADD_FAILURE() << "no throw for " << body.size() << " bytes";
        } catch (int code) {
            EXPECT_EQ(code, -48);
        }
    }
}

TEST(SequenceRoundTrip, MixedSongDecodesToWhatWasEncoded)
{
    Items items;
    items.Add(0, {0xB0, 0x00, 0x01});
    items.Add(0, {0xC0, 0x05});
    items.Add(0, {0xB1, 0x0A, 64});
    items.Note(0, 0, 60, 100, 10);
    items.Note(0, 1, 72, 80, 20);
    items.Add(10, {0xB0, 0x0B, 100});
    items.Note(12, 0, 40, 100, 30);
    items.Note(15, 3, 90, 127, 25);
    items.EndOfTrack(30);
    const auto d = Decode(Encode(items));
    // Bank 1 comes back as the pair 124 and 1, so the decoded list differs there from what went
    // in. Key 90 needs an octave shift in the body, which leaves no item behind. The track ends
    // with the last note, so one end mark is enough.
    const std::vector<Seen> expected = {
        {0, {0xB0, 0x00, 124}, 0}, {0, {0xB0, 0x20, 1}, 0},      {0, {0xC0, 0x05}, 0},
        {0, {0xB1, 0x0A, 64}, 0},  {0, {0x90, 60, 100}, 10},     {0, {0x91, 72, 80}, 20},
        {10, {0xB0, 0x0B, 100}, 10}, {12, {0x90, 40, 100}, 30},  {15, {0x93, 90, 127}, 25},
        {30, {0xFF, 0x2F, 0x00}, 30},
    };
    EXPECT_EQ(d, expected);
}

} // namespace
