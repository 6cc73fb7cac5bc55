/*
 * Checks the 46-byte voice block: its defaults, the bias of the values stored in it, the pitch in
 * cents and hertz, and the two lengths it can be loaded from. The setters write straight into the
 * bytes that GetData and Write give out, so the tests look at offsets, which makes the layout
 * itself part of what they hold fixed.
 */
#include "core/gv/gv_voice_param.h"

#include "core/chunks/byte_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BlockOf(const CGvVoiceParam& p) { return Bytes(p.GetData(), p.GetData() + p.GetSize()); }

// Byte 0, then nine wide values at 1 to 18, eight narrow ones at 19 to 26, eight plain ones at 27
// to 34, the pitch at 35 and 36, the flag at 37 and a tail of eight: 46 bytes.
Bytes DefaultBlock()
{
    Bytes b = {0x00};
    for (int i = 0; i < 9; ++i) b.insert(b.end(), {0x00, 0x40});
    b.insert(b.end(), 8, 0x40);
    b.insert(b.end(), 8, 0x00);
    b.insert(b.end(), {0x7F, 0x7F, 0x01});
    b.insert(b.end(), 8, 0x00);
    return b;
}

} // namespace

TEST(GvVoiceParamTest, AFreshBlockHoldsTheDefaults)
{
    CGvVoiceParam p;
    EXPECT_EQ(p.GetSize(), 46);
    EXPECT_EQ(BlockOf(p), DefaultBlock());
    EXPECT_EQ(p.GetPitch14(), 16383);
    EXPECT_EQ(p.GetPitchHz(), 210558u);

    CByteStream stream;
    // A byte already in the stream shows that Write appends: 1 + 46 = 47.
    stream.WriteByte(0xAA);
    EXPECT_EQ(p.Write(stream), 1);
    ASSERT_EQ(stream.GetSize(), 47);
    Bytes written(stream.GetData() + 1, stream.GetData() + 47);
    EXPECT_EQ(written, DefaultBlock());
}

TEST(GvVoiceParamTest, SettersStoreTheirBiasedBytes)
{
    CGvVoiceParam p;
    struct Case {
        int value;
        uint8_t low, high;
    };
    // Wide values are stored plus 8192 as two groups of seven bits, low one first. 0 becomes 8192
    // = 64 * 128, so the bytes are 0x00 and 0x40.
    for (const Case& c : {Case{-8192, 0x00, 0x00}, Case{0, 0x00, 0x40}, Case{8191, 0x7F, 0x7F}, Case{1, 0x01, 0x40}}) {
        p.SetWide(9, c.value);
        EXPECT_EQ(p.GetData()[17], c.low) << c.value;
        EXPECT_EQ(p.GetData()[18], c.high) << c.value;
    }
    // Narrow values are stored plus 64, and the indexes count from 1: -64 at index 1 gives 0 at
    // offset 19.
    EXPECT_EQ(p.SetNarrow(1, -64), 1);
    EXPECT_EQ(p.GetData()[19], 0x00);
    p.SetNarrow(8, 63);
    EXPECT_EQ(p.GetData()[26], 0x7F);
    // Only the low eight bits are kept.
    p.SetPlain(8, 0x1FF);
    EXPECT_EQ(p.GetData()[34], 0xFF);
    p.SetFlag(0);
    EXPECT_EQ(p.GetData()[37], 0x00);
    p.SetPitch14(5700);
    // The pitch has no bias: 5700 = 44 * 128 + 68, stored as 68 and 44.
    EXPECT_EQ(p.GetData()[35], 5700 & 0x7F);
    EXPECT_EQ(p.GetData()[36], 5700 >> 7);

    p.Reset();
    EXPECT_EQ(BlockOf(p), DefaultBlock());
}

TEST(GvVoiceParamTest, PitchConvertsBetweenCentsAndHertz)
{
    struct Case {
        int cents;
        unsigned hz;
    };
    CGvVoiceParam p;
    // 1200 cents double the frequency, starting from 440 Hz at 5700.
    for (const Case& c : {Case{4500, 220}, Case{5700, 440}, Case{6900, 880}, Case{0, 16}, Case{16383, 210558},
                          Case{13823, 47993}}) {
        p.SetPitch14(c.cents);
        EXPECT_EQ(p.GetPitchHz(), c.hz) << c.cents;
    }
    // Cents are whole numbers, so 48000 Hz gives 13823, which reads back as 47993. 16 Hz would
    // fall below zero and is held at 0; above 48000 Hz the result jumps to 16383.
    for (const Case& c : {Case{4500, 220}, Case{5700, 440}, Case{6900, 880}, Case{13823, 48000}, Case{67, 17},
                          Case{0, 16}, Case{0, 1}, Case{0, 0}, Case{16383, 48001}, Case{16383, 0xFFFFFFFF}}) {
        // A value no case expects, so a call that did nothing would fail.
        p.SetPitch14(1234);
        p.SetPitchHz(c.hz);
        EXPECT_EQ(p.GetPitch14(), c.cents) << c.hz;
    }
    // Bit 7 of the pitch bytes is not part of the value.
    Bytes b = DefaultBlock();
    b[35] = 0x80 | (5700 & 0x7F);
    b[36] = 0x80 | (5700 >> 7);
    ASSERT_EQ(p.Load(b.data(), b.size()), 1);
    EXPECT_EQ(p.GetPitch14(), 5700);
    EXPECT_EQ(Make14Bit(0xFF, 0xFF), 0x3FFF);
}

TEST(GvVoiceParamTest, LoadTakesTheWholeOrTheOlderBlockAndNothingElse)
{
    Bytes full(46);
    for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i + 1);
    CGvVoiceParam p;
    ASSERT_EQ(p.Load(full.data(), 46), 1);
    EXPECT_EQ(BlockOf(p), full);

    // The older form leaves the tail bytes as they were.
    Bytes old(38, 0x11);
    // 38 bytes reach just past the flag.
    ASSERT_EQ(p.Parse(old.data(), 38), 1);
    Bytes expected = old;
    expected.insert(expected.end(), full.begin() + 38, full.end());
    EXPECT_EQ(BlockOf(p), expected);

    for (size_t length : {0u, 37u, 45u, 47u}) {
        // The buffer is longer than the lengths tried, so a refusal can come only from the length.
        Bytes any(64, 0xEE);
        EXPECT_EQ(p.Load(any.data(), length), 0) << length;
        EXPECT_EQ(BlockOf(p), expected);
    }
    EXPECT_EQ(p.Load(nullptr, 46), 0);

    CGvVoiceParam copy = p;
    EXPECT_EQ(BlockOf(copy), expected);
}
