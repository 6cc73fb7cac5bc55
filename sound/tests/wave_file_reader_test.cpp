#include "sound/adpcm.h"
#include "sound/wave_file_reader.h"
#include "sound/wave_reader_services.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int16_t> Samples16(const CWaveFileReader& r)
{
    std::vector<int16_t> s(r.GetChannelSize(0) / 2);
    const uint8_t* d = r.GetChannelData(0);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(static_cast<uint16_t>((d[2 * i] << 8) | d[2 * i + 1]));
    return s;
}

std::vector<uint8_t> BigEndian(const std::vector<int16_t>& s)
{
    std::vector<uint8_t> b;
    for (int16_t v : s) {
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        b.push_back(static_cast<uint8_t>(v));
    }
    return b;
}

} // namespace

TEST(WaveFileReader, DecodesEachStoredFormatTo16BitBigEndian)
{
    struct Case {
        int format;
        std::vector<uint8_t> in;
        std::vector<int16_t> out;
    };
    const Case cases[] = {
        {0, {0x77, 0x17, 0x8F}, {236, 806, 2172, 2827, -116, -586}},
        {2, {0x80, 0xFF, 0x00, 0x81}, {0, 127 * 256, -128 * 256, 256}},   // offset binary
        {3, {0x00, 0x7F, 0x80, 0xFF}, {0, 127 * 256, -128 * 256, -256}},  // signed
        {100, {0x12, 0x34, 0xFF, 0xFE}, {0x1234, -2}},                     // unchanged
    };
    for (const Case& c : cases) {
        CWaveFileReader r;
        EXPECT_EQ(r.SetSourceImage(c.in.data(), static_cast<uint32_t>(c.in.size()), c.format), 1);
        ASSERT_TRUE(r.ConvertSourceImage()) << c.format;
        EXPECT_EQ(Samples16(r), c.out) << c.format;
        EXPECT_EQ(r.GetFormat(), c.format);
        EXPECT_EQ(r.GetLoopStart(), 0u);
        EXPECT_EQ(r.GetLoopEnd(), 0u);
    }
}

TEST(WaveFileReader, RefusesEmptyImagesAndOtherFormats)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    for (int format : {1, 4, 99}) {
        CWaveFileReader r;
        r.SetSourceImage(bytes, 4, format);
        EXPECT_FALSE(r.ConvertSourceImage()) << format;
        EXPECT_EQ(r.GetChannelSize(0), 4u);  // left as it was
    }
    CWaveFileReader empty;
    EXPECT_FALSE(empty.ConvertSourceImage());
    empty.SetSourceImage(bytes, 0, 0);
    EXPECT_FALSE(empty.ConvertSourceImage());
    EXPECT_EQ(empty.GetChannelData(0), nullptr);
    EXPECT_EQ(empty.GetChannelSize(1), 0u);
    EXPECT_EQ(empty.GetChannelSize(7), 0u);
}

TEST(WaveFileReader, ResamplingIsNotAvailable)
{
    const uint8_t bytes[2] = {0x77, 0x17};
    CWaveFileReader r;
    r.SetSourceImage(bytes, 2, 0);
    EXPECT_FALSE(r.ConvertSourceImageRange(8000.0));
    EXPECT_EQ(r.GetChannelSize(0), 2u);
}

TEST(WaveFileReader, EncodesSamplesBackToStoredFormats)
{
    const std::vector<int16_t> samples = {1000, 2000, 3000, 3000, 0, -1000, 0x7F00};
    const std::vector<uint8_t> image = BigEndian(samples);

    CWaveFileReader adpcm;
    adpcm.SetSourceImage(image.data(), static_cast<uint32_t>(image.size()), 0);
    ASSERT_TRUE(adpcm.ConvertToStoredFormat());
    ASSERT_EQ(adpcm.GetChannelSize(0), 4u);  // (7 + 1) / 2
    EXPECT_EQ(adpcm.GetChannelData(0)[0], 0x77);
    EXPECT_EQ(adpcm.GetChannelData(0)[2], 0x8F);
    EXPECT_EQ(adpcm.GetChannelData(0)[3] & 0xF0, 0);
    EXPECT_EQ(adpcm.GetLoopStart(), 8u);
    EXPECT_EQ(adpcm.GetLoopEnd(), 8u);

    for (int format : {2, 3}) {
        CWaveFileReader r;
        r.SetSourceImage(image.data(), static_cast<uint32_t>(image.size()), format);
        ASSERT_TRUE(r.ConvertToStoredFormat());
        ASSERT_EQ(r.GetChannelSize(0), samples.size());
        const uint8_t flip = format == 2 ? 0x80 : 0x00;
        EXPECT_EQ(r.GetChannelData(0)[0], 0x03 ^ flip);
        EXPECT_EQ(r.GetChannelData(0)[5], 0xFC ^ flip);
        EXPECT_EQ(r.GetChannelData(0)[6], 0x7F ^ flip);
        EXPECT_EQ(r.GetLoopEnd(), samples.size());
        // And back: the high bytes survive.
        ASSERT_TRUE(r.ConvertSourceImage());
        EXPECT_EQ(Samples16(r)[6], 0x7F00);
    }

    const uint8_t odd[3] = {1, 2, 3};
    CWaveFileReader r;
    r.SetSourceImage(odd, 3, 3);
    EXPECT_FALSE(r.ConvertToStoredFormat());
    r.SetSourceImage(image.data(), static_cast<uint32_t>(image.size()), 1);
    EXPECT_FALSE(r.ConvertToStoredFormat());
}

TEST(WaveFileReader, ServicesHandOutWorkingReaders)
{
    CWaveReaderServices services;
    std::unique_ptr<IWaveFileReader> reader = services.CreateWaveFileReader();
    ASSERT_TRUE(reader);
    const uint8_t bytes[3] = {0x77, 0x17, 0x8F};
    EXPECT_EQ(reader->SetSourceImage(bytes, 3, 0), 1);
    ASSERT_TRUE(reader->ConvertSourceImage());
    ASSERT_EQ(reader->GetChannelSize(0), 12u);
    EXPECT_EQ(reader->GetChannelData(0)[0], 0);     // 236 = 0x00EC
    EXPECT_EQ(reader->GetChannelData(0)[1], 0xEC);
}
