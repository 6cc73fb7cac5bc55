/*
 * Checks the small helpers of the codec with tables of inputs and expected results: the lookup of
 * two-letter tags, the sorting of messages into kinds, and big-endian reading and writing. The
 * tables pair each accepted form with near misses, such as a wrong length, maker or letter case.
 */
#include "formats/tool_smf_helpers.h"

#include "core/chunks/byte_stream.h"
#include "core/chunks/midi_item.h"
#include "formats/vlq.h"

#include <gtest/gtest.h>

#include <vector>

// Tags are matched pair by pair and with regard to case. ST and SW stand next to each other, so
// "TS" occurs in the joined letters, but it starts at an odd place and must give -1.
TEST(FindInfoTag, FindsTheTagsInTheirFixedOrder)
{
    struct Case {
        char a, b;
        int index;
    };
    const Case cases[] = {
        {'S', 'T', 0}, {'S', 'W', 1}, {'C', 'R', 8}, {'M', 'I', 17}, {'E', 'S', 18}, {'D', 'V', 19}, {'L', 'C', 23},
        // Not a tag, though the letters stand side by side across two tags.
        {'T', 'S', -1}, {'W', 'A', -1}, {'Z', 'Z', -1}, {'s', 't', -1}, {'\0', '\0', -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindInfoTag(c.a, c.b), c.index) << c.a << c.b;
}

// A kind needs the complete pattern: FF 51 counts only with length 3, and a maker message only
// with maker 43 and a known sub-command. A note-on of velocity 0 still counts as a note, while a
// note-off does not. The message without a sub-command ends after six bytes, so its length has to
// be checked before the seventh is read.
TEST(ClassifyMidiMessage, SortsTheMessagesOfTheStreamPcmChecks)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int kind;
    };
    const Case cases[] = {
        {"tick length", {0xFF, 0x51, 0x03, 0x00, 0x04, 0x12}, kMsgTickLength},
        {"other meta", {0xFF, 0x58, 0x04, 4, 2, 24, 8}, kMsgOther},
        {"tick length of another length", {0xFF, 0x51, 0x02, 0, 0}, kMsgOther},
        {"master volume", {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7}, kMsgMasterVolume},
        {"pair", {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0, 1, 2, 0xF7}, kMsgStreamPcmPair},
        {"wave slot", {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x0B, 1, 0, 0, 0xF7}, kMsgWaveSlot},
        {"native tempo", {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7}, kMsgNativeTempo},
        {"another maker", {0xF0, 0x07, 0x41, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7}, kMsgOther},
        {"another sub-command", {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x07, 0x01, 0xF7}, kMsgOther},
        {"too short for the sub-command", {0xF0, 0x05, 0x43, 0x79, 0x06, 0x7F}, kMsgOther},
        {"note-on", {0x93, 60, 100}, kMsgNote},
        {"note-on of velocity 0", {0x90, 60, 0}, kMsgNote},
        {"note-off", {0x80, 60, 0}, kMsgOther},
        {"program change", {0xC0, 5}, kMsgOther},
        {"empty", {}, kMsgOther},
    };
    for (const Case& c : cases) {
        const CMidiItem item(0, static_cast<uint32_t>(c.bytes.size()), c.bytes.data(), 0, 0);
        EXPECT_EQ(ClassifyMidiMessage(item), c.kind) << c.what;
    }
}

TEST(ByteHelpers, ReadBigEndianValuesAndChainSixteenBitWrites)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(ReadByte(bytes), 0x12);
    EXPECT_EQ(ReadU16BE(bytes), 0x1234);
    EXPECT_EQ(ReadU32BE(bytes), 0x12345678u);

    CByteStream stream;
    // AppendU16 returns the stream, which allows the chain; each value goes out high byte first.
    stream.AppendU16(0xABCD).AppendU16(0x0102);
    ASSERT_EQ(stream.GetSize(), 4);
    const std::vector<uint8_t> written(stream.GetData(), stream.GetData() + 4);
    EXPECT_EQ(written, (std::vector<uint8_t>{0xAB, 0xCD, 0x01, 0x02}));
}
