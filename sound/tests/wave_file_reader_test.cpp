/*
 * Checks how stored waves and sound files become channel data in a CWaveFileReader, and how they
 * turn back. The first tests hand an image in memory to SetSourceImage with a format number,
 * convert it in place and read the result with GetChannelData and GetChannelSize, so a failed
 * conversion must leave the old bytes standing. The WaveFileLoadTest ones write files with sox or
 * by hand into a temporary folder, load them and compare the channels with the raw chunk bodies.
 * Stereo results also depend on the zrMode in the fake services, which has to be set before Load.
 * The error numbers seen are 1 for a stereo file where mono is needed, 2 for refused content, 3
 * for the extension and 4 for a file that can't be opened.
 */
#include "sound/adpcm.h"
#include "sound/aiff_image.h"
#include "sound/aiff_stream_reader.h"
#include "sound/audio_stream.h"
#include "sound/wave_file_reader.h"
#include "sound/wave_import_chain.h"
#include "sound/wave_reader_services.h"
#include "sound/wav_mmio_reader.h"

#include "fake_app_services.h"
#include "support/aiff_test_image.h"
#include "support/sound_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using sound_files::Bytes;

namespace {

// Joins the bytes of channel 0 in pairs, high byte first, so 0x00 0xEC becomes 236. An odd last
// byte is dropped by the division, and with size 0 the loop never touches the pointer.
std::vector<int16_t> Samples16(const CWaveFileReader& r)
{
    std::vector<int16_t> s(r.GetChannelSize(0) / 2);
    const uint8_t* d = r.GetChannelData(0);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(static_cast<uint16_t>((d[2 * i] << 8) | d[2 * i + 1]));
    return s;
}

// Copies the bytes out, so the result still holds after the reader converts its image again. A
// null channel gives an empty vector.
Bytes Channel(const CWaveFileReader& r, int channel)
{
    const uint8_t* d = r.GetChannelData(channel);
    return d ? Bytes(d, d + r.GetChannelSize(channel)) : Bytes();
}

// Picks the 4-bit code number k from packed ADPCM, low nibble first: from the byte 0x17, k = 0
// gives 7 and k = 1 gives 1. The caller keeps k / 2 inside the vector.
uint8_t Code(const Bytes& codes, size_t k)
{
    return static_cast<uint8_t>((k & 1) ? codes[k / 2] >> 4 : codes[k / 2] & 0x0F);
}

} // namespace

// ---------------------------------------------------------------- stored waves

TEST(WaveFileReader, DecodesEachStoredFormatTo16BitBigEndian)
{
    struct Case {
        int format;
        std::vector<uint8_t> in;
        std::vector<int16_t> out;
    };
    // The ADPCM row gives two samples per byte, low nibble first: in 0x17 the code 7 raises the
    // wave from 806 to 2172, then the code 1 raises it to 2827. For format 2 a sample is (byte -
    // 128) * 256, so 0x81 gives 256; for format 3 the byte is taken as signed, so 0xFF gives -256.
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
    // Format 1 is refused here although ConvertToAiff takes it, so the two conversions don't share
    // one list of formats.
    for (int format : {1, 4, 99}) {
        CWaveFileReader r;
        r.SetSourceImage(bytes, 4, format);
        EXPECT_FALSE(r.ConvertSourceImage()) << format;
        EXPECT_EQ(r.GetChannelSize(0), 4u);  // left as it was
    }
    // Format 100 is the reverse case: ConvertSourceImage accepts it, but it has no way to AIFF or
    // back.
    for (int format : {4, 100}) {
        CWaveFileReader r;
        r.SetSourceImage(bytes, 4, format);
        EXPECT_FALSE(r.ConvertToAiff(8000)) << format;
        EXPECT_FALSE(r.ConvertToStoredFormat()) << format;
        EXPECT_EQ(Channel(r, 0), Bytes(bytes, bytes + 4));
    }
    // A reader that was never given an image and one given zero bytes both refuse to convert.
    // Asking for the size of a channel index past the second gives 0 instead of reading out of
    // range.
    CWaveFileReader empty;
    EXPECT_FALSE(empty.ConvertSourceImage());
    EXPECT_FALSE(empty.ConvertToAiff(8000));
    EXPECT_FALSE(empty.ConvertToStoredFormat());
    empty.SetSourceImage(bytes, 0, 0);
    EXPECT_FALSE(empty.ConvertSourceImage());
    EXPECT_EQ(empty.GetChannelData(0), nullptr);
    EXPECT_EQ(empty.GetChannelSize(1), 0u);
    EXPECT_EQ(empty.GetChannelSize(7), 0u);
}

TEST(WaveFileReader, AdpcmToAiffAndBack)
{
    // The multiplier 91 is odd, so the bytes run through all 256 values before they repeat and
    // each pair of codes turns up.
    Bytes adpcm(1000);
    for (size_t i = 0; i < adpcm.size(); ++i)
        adpcm[i] = static_cast<uint8_t>(i * 91 + 7);
    CWaveFileReader r;
    r.SetSourceImage(adpcm.data(), 1000, 0);
    ASSERT_TRUE(r.ConvertToAiff(8000.0));
    // 1000 bytes hold 2000 codes, each a 16-bit sample, which makes 4000 bytes after the 54-byte
    // header: 12 for FORM, 26 for COMM and 16 for the start of SSND.
    ASSERT_EQ(r.GetChannelSize(0), 4054u);
    EXPECT_EQ(r.GetSampleRate(), 8000u);
    EXPECT_EQ(r.GetFormat(), 0);
    const Bytes image = Channel(r, 0);
    // The rate is an 80-bit extended float at offset 28. Its exponent 0x400B less the bias 0x3FFF
    // is 12, and the mantissa 0xFA / 0x80 is 1.953125; times 4096 that gives 8000.
    EXPECT_EQ(Bytes(image.begin() + 28, image.begin() + 38), Bytes({0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(r.ConvertToStoredFormat());
    EXPECT_EQ(r.GetChannelSize(0), 1000u);
    // Without a loop both points lie at the end of the wave, counted in samples and not in bytes:
    // 1000 bytes * 2 = 2000.
    EXPECT_EQ(r.GetLoopStart(), 2000u);
    EXPECT_EQ(r.GetLoopEnd(), 2000u);
    EXPECT_EQ(r.GetSampleRate(), 8000u);

    // Coding the decoded wave again keeps it close to the first decoding.
    std::vector<int16_t> first(2000);
    // The last argument counts ADPCM bytes, and two samples are written for each, so the output
    // needs room for 2000.
    AdpcmDecode(adpcm.data(), first.data(), 1000);
    std::vector<int16_t> second(2000);
    AdpcmDecode(r.GetChannelData(0), second.data(), 1000);
    int64_t error = 0;
    int64_t energy = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        // The int16_t operands are promoted to int before the subtraction, so even a difference of
        // 65535 doesn't overflow.
        error += std::abs(first[i] - second[i]);
        energy += std::abs(first[i]);
    }
    // ADPCM loses detail on each coding, so the bytes can't be compared directly. The summed error
    // only has to stay below a quarter of the summed magnitude.
    EXPECT_LT(error, energy / 4);
}

TEST(WaveFileReader, EightAndSixteenBitImagesRoundTrip)
{
    // Seven samples, an odd count, with both ends of the range and the two bytes around the
    // middle, where a mix-up of signed and offset values shows at once.
    const Bytes pcm8 = {0x00, 0x7F, 0x80, 0xFF, 0x12, 0x9A, 0x33};
    for (int format : {2, 3}) {
        CWaveFileReader r;
        r.SetSourceImage(pcm8.data(), static_cast<uint32_t>(pcm8.size()), format);
        // The fraction of the rate is cut off, not rounded: 22050.9 is reported as 22050.
        ASSERT_TRUE(r.ConvertToAiff(22050.9)) << format;
        EXPECT_EQ(r.GetChannelSize(0), 54u + 14u);
        EXPECT_EQ(r.GetSampleRate(), 22050u);
        ASSERT_TRUE(r.ConvertToStoredFormat()) << format;
        EXPECT_EQ(Channel(r, 0), pcm8) << format;  // the sign convention survives
        EXPECT_EQ(r.GetLoopStart(), 7u);
        EXPECT_EQ(r.GetLoopEnd(), 7u);
        EXPECT_EQ(r.GetSampleRate(), 22050u);
    }
    // Format 2 is offset binary: 0x80 is silence.
    CWaveFileReader r;
    // Read as signed bytes, 0x80 would be the lowest value, -128, so four zero bytes after the
    // header prove that the offset was removed.
    const uint8_t silence[2] = {0x80, 0x80};
    r.SetSourceImage(silence, 2, 2);
    ASSERT_TRUE(r.ConvertToAiff(8000));
    EXPECT_EQ(Bytes(r.GetChannelData(0) + 54, r.GetChannelData(0) + 58), Bytes(4, 0));

    // 16-bit samples of format 1 become an image as they are.
    const Bytes pcm16 = {0x12, 0x34, 0xAB, 0xCD};
    CWaveFileReader w;
    w.SetSourceImage(pcm16.data(), 4, 1);
    ASSERT_TRUE(w.ConvertToAiff(48000));
    EXPECT_EQ(Bytes(w.GetChannelData(0) + 54, w.GetChannelData(0) + 58), pcm16);
}

TEST(WaveFileReader, ConvertToAiffRefusesRatesNoIntegerHolds)
{
    const uint8_t bytes[2] = {1, 2};
    // 4294967296 is 2^32, the first whole number past what a uint32_t holds. NaN compares false
    // with everything, so a check that only asks whether the rate is too small or too large would
    // let it through.
    for (double rate : {-1.0, 4294967296.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        CWaveFileReader r;
        r.SetSourceImage(bytes, 2, 3);
        EXPECT_FALSE(r.ConvertToAiff(rate)) << rate;
        EXPECT_EQ(r.GetChannelSize(0), 2u);
    }
}

TEST(WaveFileReader, LargeImagesAreKeptWhole)
{
    // 65,535 16-bit samples: more than 16 bits of size.
    Bytes pcm16(131070);
    // The values wrap every 256 bytes. Were the size kept in 16 bits, 131070 would come out as
    // 65534 and both size checks below would fail.
    for (size_t i = 0; i < pcm16.size(); ++i)
        pcm16[i] = static_cast<uint8_t>(i);
    CWaveFileReader r;
    r.SetSourceImage(pcm16.data(), static_cast<uint32_t>(pcm16.size()), 1);
    ASSERT_EQ(r.GetChannelSize(0), 131070u);
    ASSERT_TRUE(r.ConvertToAiff(8000));
    ASSERT_EQ(r.GetChannelSize(0), 54u + 131070u);
    EXPECT_EQ(Bytes(r.GetChannelData(0) + 54, r.GetChannelData(0) + 54 + 131070), pcm16);
}

TEST(WaveFileReader, ImageFeedsTheResamplingChain)
{
    // How callers change a stored wave's rate: an image at the old rate is
    // read by the stream chain at the new one.
    std::vector<int16_t> samples(800);
    // An amplitude of 8000 stays well inside int16_t, which leaves headroom for overshoot of the
    // resampling filter.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.2));
    const Bytes pcm16 = aiff_test::Samples16(samples);
    CWaveFileReader r;
    r.SetSourceImage(pcm16.data(), static_cast<uint32_t>(pcm16.size()), 1);
    ASSERT_TRUE(r.ConvertToAiff(8000));

    // The image stays in r, which is declared first and therefore outlives the source, the reader
    // and the chain built on its bytes.
    CMemorySource source(r.GetChannelData(0), r.GetChannelSize(0));
    CAiffReader reader(&source);
    ASSERT_EQ(reader.GetChannels(), 1);
    CWaveImportChain chain(&reader);
    ASSERT_EQ(chain.SetOutputRate(16000, 256, 640, 81920), 0);
    // 800 samples from 8000 to 16000 Hz give about 1600. With pieces of 256 the last request ends
    // near sample 1856, so 4000 leaves room.
    std::vector<int16_t> out(4000);
    int64_t total = 0;
    // Each piece is written behind the earlier ones. The loop ends on 0 as well as on a negative
    // error, so a failure in the middle shows up as a total that is too small.
    for (int64_t n; (n = chain.Read(out.data() + total, 256)) > 0;)
        total += n;
    chain.Close();
    EXPECT_NEAR(static_cast<double>(total), 1600.0, 4.0);
}

TEST(WaveFileReader, ServicesHandOutWorkingReaders)
{
    CWaveReaderServices services;
    // The reader is owned by the caller and used only through the IWaveFileReader interface from
    // here on.
    std::unique_ptr<IWaveFileReader> reader = services.CreateWaveFileReader();
    ASSERT_TRUE(reader);
    const uint8_t bytes[3] = {0x77, 0x17, 0x8F};
    EXPECT_EQ(reader->SetSourceImage(bytes, 3, 0), 1);
    ASSERT_TRUE(reader->ConvertSourceImage());
    // 3 bytes * 2 codes * 2 bytes per sample = 12.
    ASSERT_EQ(reader->GetChannelSize(0), 12u);
    EXPECT_EQ(reader->GetChannelData(0)[0], 0);  // 236 = 0x00EC
    EXPECT_EQ(reader->GetChannelData(0)[1], 0xEC);
}

// ---------------------------------------------------------------- sound files

class WaveFileLoadTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no file is written without a
    // folder.
    void SetUp() override { ASSERT_TRUE(dir.Ok()); }

    // A sox-made sine file in the test folder.
    std::string Make(const std::string& name, int rate, int channels, int bits, int frames)
    {
        const std::string path = dir / name;
        // ASSERT macros need a function that returns void, so a failing sox run is recorded here
        // and the path is returned all the same.
        EXPECT_TRUE(sound_files::SoxSine(path, rate, channels, bits, frames));
        return path;
    }
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir / name;
        sound_files::WriteFile(path, bytes);
        return path;
    }

    sound_files::TempDir dir;
    // Gives the tests their fake application state; the stereo test changes its zrMode between
    // loads.
    ScopedFakeServices services;
};

TEST_F(WaveFileLoadTest, ExtensionDecidesTheReader)
{
    // Both files are kept as bytes, so that the same content can be stored under other names.
    const Bytes wav = sound_files::ReadFile(Make("m.wav", 8000, 1, 16, 40));
    const Bytes aif = sound_files::ReadFile(Make("m.aif", 8000, 1, 16, 40));
    struct Case {
        std::string name;
        const Bytes* bytes;  // null: no such file
        uint8_t error;       // 0: loads
    };
    // Upper and lower case don't matter, but only the three-letter forms count, and a name without
    // a dot has no extension. The content never picks the reader: AIFF bytes named .wav go to the
    // WAV reader and fail with 2. A missing .aiff gives 4, while an existing one gives 3, so a
    // failure to open wins over the extension.
    const Case cases[] = {
        {"upper.AIF", &aif, 0},
        {"mixed.Wav", &wav, 0},
        {"long.aiff", &aif, 3},
        {"other.mp3", &wav, 3},
        {"wav", &wav, 3},
        {"aif-as.wav", &aif, 2},
        {"missing.wav", nullptr, 4},
        {"missing.aiff", nullptr, 4},
    };
    for (const Case& c : cases) {
        const std::string path = c.bytes ? Write(c.name, *c.bytes) : dir / c.name;
        CWaveFileReader r;
        // The marker 0xEE shows that a load that succeeds leaves error untouched, so callers must
        // look at the return value first.
        uint8_t error = 0xEE;
        EXPECT_EQ(r.Load(path, 0, error), c.error == 0) << c.name;
        EXPECT_EQ(error, c.error == 0 ? 0xEE : c.error) << c.name;
        if (c.error == 0) {
            // 40 samples of 16 bits become ADPCM at two per byte, hence 20.
            EXPECT_EQ(r.GetChannelSize(0), 20u) << c.name;
            EXPECT_EQ(r.GetFormat(), 0) << c.name;
        }
    }
}

TEST_F(WaveFileLoadTest, LoadsSoxFilesByOption)
{
    struct Case {
        const char* ext;
        int rate;
        int bits;
        // 4 asks for ADPCM and 8 for 8-bit samples, while 0 lets the file's depth decide: 16 bits
        // become ADPCM and 8 bits stay as they are.
        int option;
        uint8_t error;  // 0: loads
        int format;
        uint32_t size;
        uint32_t loop;
    };
    // Each file has 501 frames. As ADPCM they need 251 bytes, and the loop points are 502 because
    // the unused half of the last byte counts too; as 8-bit data both numbers are 501. 16-bit WAV
    // cut to 8 bits is signed, format 3, whereas 8-bit WAV stays format 2. Option 4 refuses 8-bit
    // files, and 2 and 16 are refused outright.
    const Case cases[] = {
        {"wav", 8000, 16, 0, 0, 0, 251, 502},
        {"wav", 8000, 16, 4, 0, 0, 251, 502},
        {"wav", 8000, 16, 8, 0, 3, 501, 501},
        {"wav", 11025, 8, 0, 0, 2, 501, 501},
        {"wav", 11025, 8, 8, 0, 2, 501, 501},
        {"wav", 11025, 8, 4, 2, 0, 0, 0},
        {"wav", 8000, 16, 16, 2, 0, 0, 0},
        {"aif", 22050, 16, 0, 0, 0, 251, 502},
        {"aif", 22050, 16, 8, 0, 3, 501, 501},
        {"aif", 44100, 8, 0, 0, 3, 501, 501},
        {"aif", 44100, 8, 4, 2, 0, 0, 0},
        {"aif", 22050, 16, 2, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.ext) + " " + std::to_string(c.bits) + " option " + std::to_string(c.option);
        const std::string path = Make(std::string("f.") + c.ext, c.rate, 1, c.bits, 501);
        CWaveFileReader r;
        // Starting from 0 lets one comparison serve both outcomes, since a good load doesn't write
        // to error.
        uint8_t error = 0;
        ASSERT_EQ(r.Load(path, c.option, error), c.error == 0) << what;
        EXPECT_EQ(error, c.error) << what;
        if (c.error != 0)
            continue;
        EXPECT_EQ(r.GetFormat(), c.format) << what;
        EXPECT_EQ(r.GetChannelCount(), 1) << what;
        EXPECT_EQ(r.GetChannelSize(0), c.size) << what;
        EXPECT_EQ(r.GetChannelSize(1), 0u) << what;
        EXPECT_EQ(r.GetLoopStart(), c.loop) << what;
        EXPECT_EQ(r.GetLoopEnd(), c.loop) << what;
        EXPECT_EQ(r.GetSampleRate(), static_cast<uint32_t>(c.rate)) << what;
    }
}

TEST_F(WaveFileLoadTest, EightBitDataKeepsItsSignConvention)
{
    // WAV stores offset binary (format 2), AIFF signed samples (format 3).
    const std::string wav = Make("s.wav", 8000, 1, 8, 60);
    const std::string aif = Make("s.aif", 8000, 1, 8, 60);
    CWaveFileReader w;
    CWaveFileReader a;
    uint8_t error = 0;
    ASSERT_TRUE(w.Load(wav, 0, error));
    ASSERT_TRUE(a.Load(aif, 0, error));
    EXPECT_EQ(Channel(w, 0), sound_files::ChunkBody(sound_files::ReadFile(wav), "data", false));
    const Bytes ssnd = sound_files::ChunkBody(sound_files::ReadFile(aif), "SSND", true);
    // The SSND body opens with two 4-byte fields, offset and block size, so the samples start 8
    // bytes in.
    EXPECT_EQ(Channel(a, 0), Bytes(ssnd.begin() + 8, ssnd.end()));
    // Flipping the top bit turns offset binary into signed: 0x80 becomes 0x00 and 0xFF becomes
    // 0x7F. A difference of one step is allowed, as the two files come from separate sox runs.
    for (size_t i = 0; i < 60; ++i)
        EXPECT_NEAR(Channel(w, 0)[i] ^ 0x80, Channel(a, 0)[i], 1) << i;
}

TEST_F(WaveFileLoadTest, StereoLayoutsFollowTheChipMode)
{
    const std::string wav8 = Make("s8.wav", 22050, 2, 8, 101);
    const Bytes data8 = sound_files::ChunkBody(sound_files::ReadFile(wav8), "data", false);
    ASSERT_EQ(data8.size(), 202u);
    Bytes left8;
    Bytes right8;
    for (size_t i = 0; i < data8.size(); i += 2) {
        left8.push_back(data8[i]);
        right8.push_back(data8[i + 1]);
    }
    uint8_t error = 0;
    // Load reads the mode, so the same file is laid out differently after a change. With kZr3 each
    // channel gets its own data.
    services.app.zrMode = chip::kZr3;
    CWaveFileReader split;
    ASSERT_TRUE(split.Load(wav8, 0, error));
    EXPECT_EQ(split.GetChannelCount(), 2);
    EXPECT_EQ(split.GetFormat(), 2);
    EXPECT_EQ(Channel(split, 0), left8);
    EXPECT_EQ(Channel(split, 1), right8);
    // The loop points count frames: 101, not the 202 bytes of both channels.
    EXPECT_EQ(split.GetLoopStart(), 101u);
    EXPECT_EQ(split.GetSampleRate(), 22050u);

    services.app.zrMode = chip::kZr5;
    CWaveFileReader joined;
    ASSERT_TRUE(joined.Load(wav8, 0, error));
    // The count still says 2 although channel 0 now holds the whole interleaved wave, so it can't
    // be used to tell how many channels have data.
    EXPECT_EQ(joined.GetChannelCount(), 2);
    EXPECT_EQ(joined.GetFormat(), 2);
    EXPECT_EQ(Channel(joined, 0), data8);
    EXPECT_EQ(joined.GetChannelSize(1), 0u);

    // 16-bit stereo as ADPCM: the interleaved wave holds the two channel
    // waves nibble by nibble, left in the low nibble.
    for (const char* name : {"s16.wav", "s16.aif"}) {
        // 77 is odd on purpose for the packing: separate channels need 39 bytes each, with half of
        // the last byte left over, while the joined wave needs exactly one byte per frame, 77.
        const std::string path = Make(name, 44100, 2, 16, 77);
        services.app.zrMode = chip::kZr3;
        CWaveFileReader two;
        ASSERT_TRUE(two.Load(path, 4, error)) << name;
        ASSERT_EQ(two.GetChannelSize(0), 39u) << name;
        ASSERT_EQ(two.GetChannelSize(1), 39u) << name;
        EXPECT_EQ(two.GetFormat(), 0);
        services.app.zrMode = chip::kZr5;
        CWaveFileReader one;
        ASSERT_TRUE(one.Load(path, 4, error)) << name;
        ASSERT_EQ(one.GetChannelSize(0), 77u) << name;
        const Bytes l = Channel(two, 0);
        const Bytes r = Channel(two, 1);
        const Bytes both = Channel(one, 0);
        // Byte i of the joined wave belongs to frame i, but the same frame lies in byte i / 2 of a
        // split channel. For i = 3 that is the high nibble of byte 1.
        for (size_t i = 0; i < 77; ++i) {
            EXPECT_EQ(both[i] & 0x0F, Code(l, i)) << name << " " << i;
            EXPECT_EQ(both[i] >> 4, Code(r, i)) << name << " " << i;
        }
        EXPECT_EQ(one.GetSampleRate(), 44100u);

        // 8-bit from 16-bit stereo: the high bytes of each channel.
        services.app.zrMode = chip::kZr3;
        CWaveFileReader bytes;
        ASSERT_TRUE(bytes.Load(path, 8, error)) << name;
        EXPECT_EQ(bytes.GetFormat(), 3);
        EXPECT_EQ(bytes.GetChannelSize(0), 77u);
        EXPECT_EQ(bytes.GetChannelSize(1), 77u);
    }
}

TEST_F(WaveFileLoadTest, LoopedAiffFromMarkersAndInstrument)
{
    const std::string plain = Make("plain.aif", 22050, 1, 16, 501);
    Bytes file = sound_files::ReadFile(plain);
    // Append MARK and INST chunks and make the FORM size cover them.
    Bytes mark;
    aiff_test::PutU16(mark, 2);
    // Each marker is an id, a frame position and a name with a length byte in front.
    for (auto [id, position, name] : {std::tuple<int, uint32_t, std::string>{1, 100, "beg loop"},
                                      std::tuple<int, uint32_t, std::string>{2, 400, "end loop"}}) {
        aiff_test::PutU16(mark, static_cast<uint32_t>(id));
        aiff_test::PutU32(mark, position);
        mark.push_back(static_cast<uint8_t>(name.size()));
        mark.insert(mark.end(), name.begin(), name.end());
        // The length byte and 8 letters make 9 bytes; AIFF wants such a string to fill an even
        // number, hence one more.
        mark.push_back(0);
    }
    Bytes inst(20, 0);
    // The first INST byte is the base note. 72 lies 12 semitones above 60, one octave, which is
    // why the loaded rate below is half of 22050. The other bytes stay 0, so the loop points can
    // only come from the MARK chunk.
    inst[0] = 72;
    for (const Bytes& chunk : {aiff_test::Chunk("MARK", mark), aiff_test::Chunk("INST", inst)})
        file.insert(file.end(), chunk.begin(), chunk.end());
    // The FORM size leaves out its own 8 bytes of id and size and is stored high byte first. It is
    // worked out after both chunks are appended, or it would not cover them.
    const uint32_t form = static_cast<uint32_t>(file.size() - 8);
    file[4] = static_cast<uint8_t>(form >> 24);
    file[5] = static_cast<uint8_t>(form >> 16);
    file[6] = static_cast<uint8_t>(form >> 8);
    file[7] = static_cast<uint8_t>(form);
    const std::string looped = Write("looped.aif", file);

    CWaveFileReader r;
    uint8_t error = 0;
    ASSERT_TRUE(r.Load(looped, 0, error));
    EXPECT_EQ(r.GetChannelSize(0), 251u);
    EXPECT_EQ(r.GetLoopStart(), 100u);
    EXPECT_EQ(r.GetLoopEnd(), 400u);
    EXPECT_EQ(r.GetSampleRate(), 11025u);
}

TEST_F(WaveFileLoadTest, UnconvertedLoadsTakeMono16BitOnly)
{
    const std::string wav = Make("u.wav", 8000, 1, 16, 33);
    const std::string aif = Make("u.aif", 16000, 1, 16, 33);
    struct Case {
        std::string path;
        uint8_t error;
        int channels;
    };
    // A stereo file is refused with 1 but its channel count of 2 can still be read, so a caller
    // can tell the user why. For the other refusals the count is 1.
    const Case cases[] = {
        {Make("st.wav", 8000, 2, 16, 33), 1, 2},
        {Make("st.aif", 8000, 2, 16, 33), 1, 2},
        {Make("b8.wav", 8000, 1, 8, 33), 2, 1},
        {Make("b8.aif", 8000, 1, 8, 33), 2, 1},
        {Write("u.aiff", sound_files::ReadFile(aif)), 3, 1},
        {dir / "missing.wav", 4, 1},
    };
    for (const Case& c : cases) {
        CWaveFileReader r;
        uint8_t error = 0;
        EXPECT_FALSE(r.LoadUnconverted(c.path, error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(r.GetChannelCount(), c.channels) << c.path;
    }

    const Bytes data = sound_files::ChunkBody(sound_files::ReadFile(wav), "data", false);
    // WAV stores the low byte first and the reader keeps samples high byte first, so the expected
    // bytes are swapped in pairs.
    Bytes bigEndian = data;
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2)
        std::swap(bigEndian[i], bigEndian[i + 1]);
    CWaveFileReader w;
    uint8_t error = 0;
    ASSERT_TRUE(w.LoadUnconverted(wav, error));
    EXPECT_EQ(w.GetFormat(), 100);
    EXPECT_EQ(Channel(w, 0), bigEndian);
    // After this kind of load the loop end is the size in bytes, 33 * 2 = 66, unlike the sample
    // counts that Load reports.
    EXPECT_EQ(w.GetLoopEnd(), 66u);
    EXPECT_EQ(w.GetSampleRate(), 8000u);

    CWaveFileReader a;
    ASSERT_TRUE(a.LoadUnconverted(aif, error));
    EXPECT_EQ(a.GetFormat(), 100);
    const Bytes ssnd = sound_files::ChunkBody(sound_files::ReadFile(aif), "SSND", true);
    EXPECT_EQ(Channel(a, 0), Bytes(ssnd.begin() + 8, ssnd.end()));
    EXPECT_EQ(a.GetSampleRate(), 16000u);
    // And drawn as it is.
    ASSERT_TRUE(a.ConvertSourceImage());
    EXPECT_EQ(Channel(a, 0), Bytes(ssnd.begin() + 8, ssnd.end()));
}

TEST_F(WaveFileLoadTest, RefusesOtherLayoutsAndBrokenFiles)
{
    using namespace sound_files;
    const Bytes threeChannels = Wave(3, 8000, 16, Bytes(36, 1));
    const Bytes wav = ReadFile(Make("ok.wav", 8000, 1, 16, 100));
    const Bytes aif = ReadFile(Make("ok.aif", 8000, 1, 16, 100));
    Bytes forgedRate = aif;
    // The COMM rate of the sox file lies after its comment chunk: find it.
    const Bytes comm = ChunkBody(aif, "COMM", true);
    ASSERT_EQ(comm.size(), 18u);
    // The search looks for the whole COMM body, not just its id, so the position found is where
    // the body starts. The rate follows 8 bytes in, after channels, frames and sample size.
    const auto at = std::search(forgedRate.begin(), forgedRate.end(), comm.begin(), comm.end()) - forgedRate.begin();
    forgedRate[static_cast<size_t>(at) + 8] = 0x7F;  // exponent 0x7F.. : infinite
    forgedRate[static_cast<size_t>(at) + 9] = 0xFF;
    // A data chunk that claims nearly 4 GB: refused before room is taken.
    Bytes hugeData = wav;
    const Bytes dataId = {'d', 'a', 't', 'a'};
    const auto data = std::search(hugeData.begin(), hugeData.end(), dataId.begin(), dataId.end()) - hugeData.begin();
    // Had the id not been found, data would equal the file size and this would fail, so the four
    // size bytes behind the id are known to exist before they are overwritten.
    ASSERT_LT(static_cast<size_t>(data) + 8, hugeData.size());
    for (int i = 4; i < 8; ++i)
        hugeData[static_cast<size_t>(data + i)] = 0xFF;
    struct Case {
        std::string name;
        Bytes bytes;
    };
    // These files can all be opened, so the answer is 2 and not 4, even for the empty one.
    const Case cases[] = {
        {"huge.wav", hugeData},
        {"three.wav", threeChannels},
        {"cut.wav", Bytes(wav.begin(), wav.end() - 7)},
        {"cut.aif", Bytes(aif.begin(), aif.end() - 7)},
        {"rate.aif", forgedRate},
        {"text.wav", Bytes(100, 'x')},
        {"empty.aif", Bytes()},
    };
    for (const Case& c : cases) {
        CWaveFileReader r;
        uint8_t error = 0;
        EXPECT_FALSE(r.Load(Write(c.name, c.bytes), 0, error)) << c.name;
        EXPECT_EQ(error, 2) << c.name;
    }
    // Options 4 and 8 must refuse the forged size as well, whatever the conversion they ask for.
    for (int option : {4, 8}) {
        CWaveFileReader r;
        uint8_t error = 0;
        EXPECT_FALSE(r.Load(Write("huge.wav", hugeData), option, error)) << option;
        EXPECT_EQ(error, 2) << option;
    }
    // sox writes more than two channels in the extensible layout.
    const std::string many = Make("many.wav", 8000, 3, 16, 20);
    CWaveFileReader r;
    uint8_t error = 0;
    EXPECT_FALSE(r.Load(many, 0, error));
    EXPECT_EQ(error, 2);
}

// A pipe or a folder named like a sound file is refused when it is opened,
// as a file that failed to open (error 4), without waiting for a writer.
// Should a read wait all the same, the pipe is given a writer after a while
// so the test fails instead of hanging.
TEST_F(WaveFileLoadTest, APipeOrFolderNamedAsASoundFileIsRefusedAtOnce)
{
    const std::string wav = dir / "pipe.wav";
    const std::string aif = dir / "pipe.aif";
    ASSERT_EQ(::mkfifo(wav.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(aif.c_str(), 0600), 0);
    const std::string folder = dir / "folder.wav";
    std::filesystem::create_directory(folder);

    // Runs the read on its own thread and returns true only if it came back within 20 seconds and
    // reported failure.
    const auto refusedAtOnce = [](const std::string& path, const std::function<bool()>& read) {
        auto done = std::async(std::launch::async, read);
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return !done.get();
        // A writer that comes and goes: the open goes on, the read ends.
        const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        // The future of std::async waits for its thread when it is destroyed, so a read still
        // blocked on the pipe would hang the test here or at the return. The short-lived writer
        // above is what lets it finish.
        done.wait();
        ADD_FAILURE() << path << ": the read waited for a writer";
        return false;
    };
    for (const std::string& path : {wav, aif, folder}) {
        for (bool unconverted : {false, true}) {
            uint8_t error = 0;
            EXPECT_TRUE(refusedAtOnce(path, [&] {
                CWaveFileReader r;
                return unconverted ? r.LoadUnconverted(path, error) : r.Load(path, 0, error);
            })) << path;
            // The read has ended before refusedAtOnce returns, so error, which the other thread
            // writes through a reference, can be read here without a lock.
            EXPECT_EQ(error, CWaveFileReader::kErrorException) << path << (unconverted ? " unconverted" : "");
        }
        // The plain WAV reader doesn't look at the name, so all three paths are tried with it too;
        // 1 is its answer for a file it opened.
        EXPECT_TRUE(refusedAtOnce(path, [&] { return CWavMmioReader().Open(path) == 1; })) << path;
    }
}
