#include "playback/tunlet_image_length.h"

#include <gtest/gtest.h>

#include "support/tunlet_image_builder.h"

TEST(TunletImageLength, CountsDeltasAndGatesInTwentyMsSteps)
{
    const std::vector<uint8_t> sequence = {
        0x00, 0x11, 50,              // note at 0 for 50 steps
        100, 0x00, 0x30, 0x05,       // program change with its data byte at 100
        0x00, 0x00, 0x21,            // table modulation, no data byte
        0x00, 0xFF, 0x00,            // filler
        0x80, 72,                    // a two-byte delta: 128 + 72 = 200, at 300
        0x51, 10,                    // note on channel 1 until 310
        0x00, 0xFF, 0xF0, 0x03, 0x43, 0x79, 0xF7, // a system-exclusive message
    };
    const std::vector<uint8_t> image = TunletImage(&sequence);
    EXPECT_EQ(TunletImageLengthMs(image.data(), image.size()), 310 * 20);

    // A note that outlasts later events sets the end.
    const std::vector<uint8_t> longNote = {0x00, 0x11, 0x81, 0x00, 5, 0x00, 0xFF, 0x00}; // gate 256
    const std::vector<uint8_t> image2 = TunletImage(&longNote);
    EXPECT_EQ(TunletImageLengthMs(image2.data(), image2.size()), 256 * 20);

    // Three-byte numbers.
    const std::vector<uint8_t> far = {0x80, 0x80, 0x01, 0xFF, 0x00};
    const std::vector<uint8_t> image3 = TunletImage(&far);
    EXPECT_EQ(TunletImageLengthMs(image3.data(), image3.size()), (16511 + 1) * 20);
}

TEST(TunletImageLength, ImageWithoutSequenceLastsNothing)
{
    const std::vector<uint8_t> image = TunletImage(nullptr);
    EXPECT_EQ(TunletImageLengthMs(image.data(), image.size()), 0);
}

TEST(TunletImageLength, OtherOrBrokenBytesCannotTell)
{
    const std::vector<uint8_t> sequence = OneNote(10);
    const std::vector<uint8_t> good = TunletImage(&sequence);
    ASSERT_EQ(TunletImageLengthMs(good.data(), good.size()), 200);

    EXPECT_EQ(TunletImageLengthMs(nullptr, 100), -1);
    const uint8_t smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    EXPECT_EQ(TunletImageLengthMs(smf, sizeof smf), -1);

    // Every truncation either still finds the whole sequence or says -1.
    for (std::size_t n = 0; n < good.size() - 2; ++n) {
        const int32_t length = TunletImageLengthMs(good.data(), n);
        EXPECT_TRUE(length == -1) << n << " gave " << length;
    }

    // A chunk size beyond the bytes there.
    std::vector<uint8_t> oversized = good;
    oversized[8 + 4] = 0x7F; // CNTI's size
    EXPECT_EQ(TunletImageLengthMs(oversized.data(), oversized.size()), -1);

    // A sequence ending inside a note.
    const std::vector<uint8_t> cut = {0x00, 0x11};
    const std::vector<uint8_t> image = TunletImage(&cut);
    EXPECT_EQ(TunletImageLengthMs(image.data(), image.size()), -1);

    // A system-exclusive message without its end.
    const std::vector<uint8_t> open = {0x00, 0xFF, 0xF0, 0x03, 0x43};
    const std::vector<uint8_t> image4 = TunletImage(&open);
    EXPECT_EQ(TunletImageLengthMs(image4.data(), image4.size()), -1);
}
