/*
 * Checks the wave reader services with generated audio: resampling an AIFF image, refusing input
 * that cannot be resampled, and encoding an image into the stored formats. Each test makes its own
 * services object and takes its valid image from RampImage, which itself relies on the reader's
 * AIFF conversion.
 */
#include "sound/wave_reader_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A mono 16-bit AIFF image of `frames` samples of a slow ramp at a rate.
std::vector<uint8_t> RampImage(CWaveReaderServices& services, int frames, double rate)
{
    std::vector<uint8_t> samples(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // The ramp climbs from -10000 to 9900 in steps of 100 and restarts after 200 samples. The
        // casts keep the two's-complement bits, so -10000 becomes 0xD8F0 and is stored as D8, F0,
        // high byte first.
        const uint16_t v = static_cast<uint16_t>(static_cast<int16_t>((i % 200) * 100 - 10000));
        samples[2 * i] = static_cast<uint8_t>(v >> 8);
        samples[2 * i + 1] = static_cast<uint8_t>(v);
    }
    std::unique_ptr<IWaveFileReader> reader = services.CreateWaveFileReader();
    reader->SetSourceImage(samples.data(), static_cast<uint32_t>(samples.size()), 1);
    // An empty vector stands for a failed conversion.
    if (!reader->ConvertToAiff(rate)) return {};
    return std::vector<uint8_t>(reader->GetChannelData(0), reader->GetChannelData(0) + reader->GetChannelSize(0));
}

TEST(WaveRateServices, ResamplesAnAiffImageThroughTheImportChain)
{
    CWaveReaderServices services;
    const std::vector<uint8_t> image = RampImage(services, 3000, 8000);
    ASSERT_FALSE(image.empty());
    std::vector<int16_t> out(3000);
    const int64_t got = services.ResampleAiffImage(image.data(), static_cast<uint32_t>(image.size()), 4000,
                                                   out.data(), static_cast<int64_t>(out.size()));
    // 3000 frames at 8000 become 3000 * 4000 / 8000 = 1500 at 4000, give or take 4.
    EXPECT_NEAR(static_cast<double>(got), 1500.0, 4.0);

    // The capacity bounds what is delivered.
    std::vector<int16_t> small(100);
    EXPECT_EQ(services.ResampleAiffImage(image.data(), static_cast<uint32_t>(image.size()), 4000, small.data(), 100),
              100);
}

TEST(WaveRateServices, RefusesWhatIsNoMonoImage)
{
    CWaveReaderServices services;
    std::vector<int16_t> out(16);
    const uint8_t junk[32] = {'F', 'O', 'R', 'M'};
    EXPECT_EQ(services.ResampleAiffImage(junk, sizeof junk, 4000, out.data(), 16), -1);
    EXPECT_EQ(services.ResampleAiffImage(nullptr, 0, 4000, out.data(), 16), -1);
    // The image is valid here, so the refusal has to come from the rate of 0.
    const std::vector<uint8_t> image = RampImage(services, 100, 8000);
    EXPECT_EQ(services.ResampleAiffImage(image.data(), static_cast<uint32_t>(image.size()), 0, out.data(), 16), -1);
}

TEST(WaveRateServices, StoredFormatsRoundTripThroughTheAiffImage)
{
    CWaveReaderServices services;
    const std::vector<uint8_t> image = RampImage(services, 400, 7875);
    ASSERT_FALSE(image.empty());
    for (int format : {0, 2, 3}) {
        std::unique_ptr<IWaveFileReader> encoder = services.CreateWaveFileReader();
        encoder->SetSourceImage(image.data(), static_cast<uint32_t>(image.size()), format);
        ASSERT_TRUE(encoder->ConvertToStoredFormat()) << format;
        // 400 frames take 200 bytes in format 0, half a byte a sample, and 400 bytes in formats 2
        // and 3.
        EXPECT_EQ(encoder->GetChannelSize(0), format == 0 ? 200u : 400u) << format;
    }
    // A source that is not an AIFF image cannot be encoded.
    std::unique_ptr<IWaveFileReader> encoder = services.CreateWaveFileReader();
    const uint8_t bytes[4] = {1, 2, 3, 4};
    encoder->SetSourceImage(bytes, 4, 0);
    EXPECT_FALSE(encoder->ConvertToStoredFormat());
}

} // namespace
