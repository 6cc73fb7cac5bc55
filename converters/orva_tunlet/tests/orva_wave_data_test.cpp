/*
 * Reads a wave chunk, whose fourth tag byte is the wave number and whose body is a format byte, a
 * two-byte value with the high byte first (0x1F40 = 8000) and the samples, and splits text at
 * colons.
 */
#include "converters/orva_tunlet/orva_wave_data_chunk.h"
#include "orva_test_helpers.h"

#include <gtest/gtest.h>

using namespace orva_cnv;
using namespace orva_test;

namespace {

TEST(WaveDataChunk, ReadsFormatValueAndWave)
{
    const Bytes image = Chunk(Bytes{'M', 'w', 'a', 0x07}, {0x02, 0x1F, 0x40, 0xA1, 0xA2, 0xA3});
    CByteStream in(image.data(), static_cast<int>(image.size()));
    COrvaWaveDataChunk chunk(in);
    EXPECT_EQ(chunk.GetWaveNumber(), 7);
    EXPECT_EQ(chunk.GetFormat(), 2);
    EXPECT_EQ(chunk.GetValue(), 8000);
    EXPECT_EQ(chunk.GetWaveSize(), 3u);
    EXPECT_EQ(ImageOf(chunk.GetWave()), (Bytes{0xA1, 0xA2, 0xA3}));

    // Two body bytes cannot hold format and value, so the constructor throws.
    const Bytes shortBody = Chunk(Bytes{'M', 'w', 'a', 0x01}, {0x02, 0x1F});
    CByteStream in2(shortBody.data(), static_cast<int>(shortBody.size()));
    EXPECT_THROW(COrvaWaveDataChunk bad(in2), int);
}

TEST(SplitColonField, FieldsUpToTheColon)
{
    // The return value is the step to the next field, with one added for the colon even at the end
    // of the text. It counts uncut text: 301, although only 255 characters fit.
    char out[256];
    EXPECT_EQ(SplitColonField("ab:cd", 5, out), 3);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(SplitColonField("cd", 2, out), 3);
    EXPECT_STREQ(out, "cd");
    EXPECT_EQ(SplitColonField(":x", 2, out), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(SplitColonField("", 0, out), 0);
    EXPECT_EQ(SplitColonField("x", -1, out), 0);
    const std::string longText(300, 'z');
    EXPECT_EQ(SplitColonField(longText.c_str(), 300, out), 301);
    EXPECT_EQ(std::string(out), std::string(255, 'z'));
}

} // namespace
