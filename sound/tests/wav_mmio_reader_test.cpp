/*
 * Checks a WAV reader from opening a file, through its raw reads, to its conversion of the data
 * into 4-bit ADPCM, 8-bit or byte-swapped 16-bit sound. Test files are built byte by byte or made
 * by sox, written to a temporary folder and opened by path. Expected ADPCM comes from running the
 * codec directly over whole sample arrays, so the reader is compared with the codec and not with
 * stored bytes. A conversion uses up the data, so the tests call RewindData before they convert or
 * read again from the same reader.
 */
#include "sound/adpcm.h"
#include "sound/wav_mmio_reader.h"

#include "support/sound_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace sound_files;

namespace {

// Two samples share a byte, so an odd count still takes a last, half-used byte: 501 samples give
// 251 bytes. The codec is reset on entry, so two calls never share state; the stereo tests rely on
// this to code left and right independently.
Bytes Encode(const std::vector<int16_t>& samples)
{
    Bytes codes((samples.size() + 1) / 2);
    CAdpcmCodec codec;
    codec.Reset();
    codec.Encode(samples.data(), codes.data(), static_cast<int>(samples.size()));
    return codes;
}

// A repeatable sawtooth between -20000 and 19999 in steps of 613. Sample 65 is 19845 and sample 66
// wraps to -19542, so the codec meets both steady slopes and sudden large drops.
std::vector<int16_t> Ramp(size_t count)
{
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<int16_t>(static_cast<int>(i * 613 % 40000) - 20000);
    return s;
}

} // namespace

class WavMmioReaderTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a path built
    // from an empty folder name.
    void SetUp() override { ASSERT_TRUE(dir.Ok()); }
    // A repeated name overwrites the earlier file. A test that needs two files at once must pass a
    // second name.
    std::string Write(const Bytes& bytes, const std::string& name = "t.wav")
    {
        const std::string path = dir / name;
        WriteFile(path, bytes);
        return path;
    }
    TempDir dir;
};

TEST_F(WavMmioReaderTest, OpenAcceptsPlainPcmAndRefusesTheRest)
{
    const Bytes fmt = RiffChunk("fmt ", FmtBody(1, 1, 8000, 16));
    const Bytes data = RiffChunk("data", Samples16LE({1, 2, 3}));
    Bytes notRiff = Riff({fmt, data});
    notRiff[0] = 'X';
    // Cutting the record to 14 bytes removes its last field, the bits per sample, while the
    // chunk's size field still matches its body.
    Bytes shortFmt = FmtBody(1, 1, 8000, 16);
    shortFmt.resize(14);
    struct Case {
        const char* what;
        Bytes file;
        int opened;
    };
    // The accepted rows hold the same three samples, so one set of checks serves them all. In
    // "data outside the RIFF body" the RIFF size is 28 (form type plus fmt chunk), and the data
    // chunk after it must not be found. In "chunk size past the end" the LIST chunk starts at 36;
    // 36 + 8 + 0xFFFFFFF0 wraps to 28 in 32 bits, so a search using such sums would jump backwards
    // into the fmt chunk.
    const Case cases[] = {
        {"plain", Riff({fmt, data}), 1},
        {"fmt of 18 bytes", Riff({RiffChunk("fmt ", FmtBody(1, 1, 8000, 16, 2)), data}), 1},
        {"LIST between fmt and data", Riff({fmt, RiffChunk("LIST", Bytes(30, 'i')), data}), 1},
        {"data before fmt", Riff({data, fmt}), 1},
        {"odd chunk with its pad byte", Riff({fmt, RiffChunk("junk", {1, 2, 3}), data}), 1},
        {"floating point", Riff({RiffChunk("fmt ", FmtBody(3, 1, 8000, 32)), data}), 0},
        {"extensible", Riff({RiffChunk("fmt ", FmtBody(0xFFFE, 1, 8000, 16, 24)), data}), 0},
        {"not RIFF", notRiff, 0},
        {"not WAVE", Riff({fmt, data}, "AVI "), 0},
        {"fmt of 14 bytes", Riff({RiffChunk("fmt ", shortFmt), data}), 0},
        {"no fmt", Riff({data}), 0},
        {"no data", Riff({fmt}), 0},
        {"data outside the RIFF body", Concat(RiffChunk("RIFF", Concat({'W', 'A', 'V', 'E'}, fmt)), data), 0},
        {"chunk size past the end", Riff({fmt, RiffChunk("LIST", Bytes(4, 0), 0xFFFFFFF0u), data}), 0},
        {"empty file", Bytes(), 0},
    };
    for (const Case& c : cases) {
        CWavMmioReader r;
        EXPECT_EQ(r.Open(Write(c.file)), c.opened) << c.what;
        if (c.opened) {
            EXPECT_EQ(r.GetChannels(), 1) << c.what;
            EXPECT_EQ(r.GetBitsPerSample(), 16) << c.what;
            EXPECT_EQ(r.GetSampleRate(), 8000u) << c.what;
            EXPECT_EQ(r.GetDataSize(), 6u) << c.what;
            uint8_t bytes[8] = {};
            // Asks for two bytes more than the chunk holds. With data before fmt, more file bytes
            // do follow, so the reader has to stop at the end of the chunk and not at the end of
            // the file.
            EXPECT_EQ(r.Read(bytes, 8), 6u) << c.what;
            EXPECT_EQ(bytes[0], 1) << c.what;
            EXPECT_EQ(bytes[4], 3) << c.what;
        }
    }
    // After a failed open the reader must still answer calls: finding the data fails and a read
    // gives zero bytes.
    CWavMmioReader missing;
    EXPECT_EQ(missing.Open(dir / "missing.wav"), 0);
    EXPECT_EQ(missing.FindData(), 0);
    uint8_t b[4];
    EXPECT_EQ(missing.Read(b, 4), 0u);
}

TEST_F(WavMmioReaderTest, MonoToAdpcmCodesEverySample)
{
    struct Case {
        size_t bytes;
        uint32_t result;
        uint32_t loop;
    };
    // Sizes are for an even sample count, an odd one and a sample cut in half. 1002 bytes are 501
    // samples, coded in 251 bytes; the loop position counts both halves of the last byte, hence
    // 502. 999 bytes round up to 500 samples.
    for (const Case& c : {Case{1000, 250, 500}, Case{1002, 251, 502}, Case{999, 250, 500}}) {
        std::vector<int16_t> samples = Ramp((c.bytes + 1) / 2);
        Bytes data = Samples16LE(samples);
        data.resize(c.bytes);
        if (c.bytes & 1)
            samples.back() = static_cast<int16_t>(data.back());  // a cut sample has a zero high byte
        CWavMmioReader r;
        ASSERT_EQ(r.Open(Write(Wave(1, 8000, 16, data))), 1);
        // The eight spare bytes give the converter room to overrun, so the check on the byte just
        // after the result can notice it.
        Bytes out(c.result + 8, 0xCC);
        uint32_t error = 0;
        ASSERT_EQ(r.Mono16ToAdpcm(out.data(), static_cast<uint32_t>(out.size()), &error), c.result) << c.bytes;
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.result), Encode(samples)) << c.bytes;
        EXPECT_EQ(out[c.result], 0xCC);
        EXPECT_EQ(r.GetLoopStart(), c.loop);
        EXPECT_EQ(r.GetLoopEnd(), c.loop);
    }
}

TEST_F(WavMmioReaderTest, ConvertersOnWholeAndCutFrames)
{
    using Convert = std::function<uint32_t(CWavMmioReader&, uint8_t*, uint32_t, uint32_t*)>;
    // Binds a channel selector to a member function, so converters with and without one share the
    // same call shape in the table. Here 1 is left, 2 is right and 3 is both.
    auto sel = [](uint32_t (CWavMmioReader::*f)(int, uint8_t*, uint32_t, uint32_t*), int s) {
        return Convert([f, s](CWavMmioReader& r, uint8_t* b, uint32_t c, uint32_t* e) { return (r.*f)(s, b, c, e); });
    };
    auto plain = [](uint32_t (CWavMmioReader::*f)(uint8_t*, uint32_t, uint32_t*)) {
        return Convert([f](CWavMmioReader& r, uint8_t* b, uint32_t c, uint32_t* e) { return (r.*f)(b, c, e); });
    };
    // 16-bit stereo: L 0x1122, R 0x3344, L 0x5566, R cut to its low byte 0x77.
    const Bytes stereo16 = {0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x77};
    const Bytes mono16 = {0x22, 0x11, 0x44, 0x33, 0x66};
    const Bytes stereo8 = {0x10, 0x20, 0x30, 0x40, 0x50};
    const std::vector<int16_t> left = {0x1122, 0x5566};
    const std::vector<int16_t> right = {0x3344, 0x0077};
    Bytes both;
    const Bytes lc = Encode(left);
    const Bytes rc = Encode(right);
    // With both channels, a byte holds one frame: the left code in the low half, the right in the
    // high half. A single-channel byte holds two successive samples, the first in the low half, so
    // the low halves of lc[0] and rc[0] make frame 0 and the high halves frame 1.
    both.push_back(static_cast<uint8_t>((lc[0] & 0x0F) | ((rc[0] & 0x0F) << 4)));
    both.push_back(static_cast<uint8_t>((lc[0] >> 4) | (rc[0] & 0xF0)));

    struct Case {
        const char* what;
        int channels;
        int bits;
        const Bytes& data;
        Convert convert;
        Bytes out;
        // Counted in ADPCM codes, two to a byte, for the ADPCM converters, and in output bytes for
        // the others.
        uint32_t loop;
    };
    // Cut input is treated differently by converter. Stereo converters to ADPCM or 8 bits complete
    // the last frame with zeros, so the right sample 0x0077 becomes 0x00. Mono16To8 drops the half
    // sample, giving two bytes from five. CopyMono16 keeps the input length: the cut sample 0x0066
    // is swapped to 0x00, 0x66, and its second byte falls outside the five.
    const Case cases[] = {
        {"Stereo16ToAdpcm left", 2, 16, stereo16, sel(&CWavMmioReader::Stereo16ToAdpcm, 1), lc, 2},
        {"Stereo16ToAdpcm right", 2, 16, stereo16, sel(&CWavMmioReader::Stereo16ToAdpcm, 2), rc, 2},
        {"Stereo16ToAdpcm both", 2, 16, stereo16, sel(&CWavMmioReader::Stereo16ToAdpcm, 3), both, 4},
        {"Stereo16To8 left", 2, 16, stereo16, sel(&CWavMmioReader::Stereo16To8, 1), {0x11, 0x55}, 2},
        {"Stereo16To8 right", 2, 16, stereo16, sel(&CWavMmioReader::Stereo16To8, 2), {0x33, 0x00}, 2},
        {"Stereo16To8 both", 2, 16, stereo16, sel(&CWavMmioReader::Stereo16To8, 3), {0x11, 0x33, 0x55, 0x00}, 4},
        {"CopyMono16", 1, 16, mono16, plain(&CWavMmioReader::CopyMono16), {0x11, 0x22, 0x33, 0x44, 0x00}, 5},
        {"Mono16To8", 1, 16, mono16, plain(&CWavMmioReader::Mono16To8), {0x11, 0x33}, 2},
        {"CopyMono8", 1, 8, stereo8, plain(&CWavMmioReader::CopyMono8), stereo8, 5},
        {"Stereo8 left", 2, 8, stereo8, sel(&CWavMmioReader::Stereo8, 1), {0x10, 0x30, 0x50}, 3},
        {"Stereo8 right", 2, 8, stereo8, sel(&CWavMmioReader::Stereo8, 2), {0x20, 0x40, 0x00}, 3},
        {"Stereo8 both", 2, 8, stereo8, sel(&CWavMmioReader::Stereo8, 3), stereo8, 5},
    };
    for (const Case& c : cases) {
        const std::string path = Write(Wave(c.channels, 8000, c.bits, c.data));
        CWavMmioReader r;
        ASSERT_EQ(r.Open(path), 1) << c.what;
        Bytes out(64, 0xCC);
        uint32_t error = 0;
        ASSERT_EQ(c.convert(r, out.data(), 64, &error), c.out.size()) << c.what;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.out.size())), c.out) << c.what;
        EXPECT_EQ(r.GetLoopStart(), c.loop) << c.what;
        EXPECT_EQ(r.GetLoopEnd(), c.loop) << c.what;
        EXPECT_EQ(error, 0u) << c.what;

        // The data is used up until it is found again.
        EXPECT_EQ(c.convert(r, out.data(), 64, &error), 0u) << c.what;
        EXPECT_EQ(error, CWavMmioReader::kNotConverted) << c.what;
        ASSERT_EQ(r.RewindData(), 1);
        // Passing null for the error is allowed, and a rewound reader gives the full result again.
        EXPECT_EQ(c.convert(r, out.data(), 64, nullptr), c.out.size()) << c.what;

        // A capacity one short copies nothing.
        ASSERT_EQ(r.RewindData(), 1);
        // For the single-channel ADPCM rows the result is one byte, so this becomes a capacity of
        // zero.
        Bytes tight(c.out.size() - 1, 0xCC);
        error = 0;
        EXPECT_EQ(c.convert(r, tight.data(), static_cast<uint32_t>(tight.size()), &error), 0u) << c.what;
        EXPECT_EQ(error, CWavMmioReader::kTooSmall) << c.what;
        EXPECT_EQ(tight, Bytes(c.out.size() - 1, 0xCC)) << c.what;

        // A file of the other width is not converted.
        CWavMmioReader other;
        // The second name matters: the default one would overwrite the file that r still has open.
        ASSERT_EQ(other.Open(Write(Wave(c.channels, 8000, c.bits == 8 ? 16 : 8, c.data), "other.wav")), 1);
        error = 0;
        EXPECT_EQ(c.convert(other, out.data(), 64, &error), 0u) << c.what;
        EXPECT_EQ(error, CWavMmioReader::kNotConverted) << c.what;
    }
}

TEST_F(WavMmioReaderTest, DataOfManyReadBlocksConvertsAsOneWhole)
{
    // Data is read and converted in blocks: across the blocks' edges the
    // codec's state, the frames and a cut last frame must come out as from
    // the whole data at once: three blocks, part of a fourth and a cut
    // frame.
    Bytes data(3 * size_t{CWavMmioReader::kBlockBytes} + 3 * 4096 + 3);
    // A fixed seed makes the noise the same on each run. The top byte is taken because the low
    // bits of such a generator repeat after short periods.
    uint32_t seed = 5;
    for (uint8_t& b : data) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    Bytes padded = data;
    // Rounds up to whole 4-byte frames with zeros, the value expected for missing bytes, so 7
    // bytes would become 8. The loops below can then read past the end of data without a check.
    padded.resize((data.size() + 3) / 4 * 4, 0);
    auto sample = [&](size_t k) { return static_cast<int16_t>(padded[2 * k] | (padded[2 * k + 1] << 8)); };
    const size_t frames = padded.size() / 4;
    std::vector<int16_t> left, right, mono;
    for (size_t i = 0; i < frames; ++i) {
        left.push_back(sample(2 * i));
        right.push_back(sample(2 * i + 1));
    }
    for (size_t k = 0; k < (data.size() + 1) / 2; ++k)
        mono.push_back(sample(k));
    const Bytes lc = Encode(left);
    const Bytes rc = Encode(right);
    Bytes both;
    // Repacks the two separately coded channels into one byte per frame. Frame i sits in byte i /
    // 2 of its channel, in the low half when i is even and the high half when it is odd.
    for (size_t i = 0; i < frames; ++i) {
        const int shift = (i & 1) ? 4 : 0;
        both.push_back(static_cast<uint8_t>(((lc[i / 2] >> shift) & 0x0F) | (((rc[i / 2] >> shift) & 0x0F) << 4)));
    }
    Bytes bigEndian, high8, leftHigh, bothHigh;
    // i ^ 1 swaps the bytes of each pair. As the size is meant to be odd, the last index reads the
    // zero padding: 7 bytes come out in the order 1, 0, 3, 2, 5, 4, 7.
    for (size_t i = 0; i < data.size(); ++i)
        bigEndian.push_back(padded[i ^ 1]);
    // Rounds down, since the mono conversion drops a cut sample; bothHigh below rounds up, since
    // the stereo one keeps it as a zero byte.
    for (size_t i = 0; i < data.size() / 2; ++i)
        high8.push_back(padded[2 * i + 1]);
    for (size_t i = 0; i < frames; ++i)
        leftHigh.push_back(padded[4 * i + 1]);
    for (size_t k = 0; k < (data.size() + 1) / 2; ++k)
        bothHigh.push_back(padded[2 * k + 1]);
    Bytes evenBytes;
    for (size_t i = 0; i < (data.size() + 1) / 2; ++i)
        evenBytes.push_back(padded[2 * i]);

    struct Case {
        const char* what;
        int channels;
        int bits;
        std::function<uint32_t(CWavMmioReader&, uint8_t*, uint32_t)> convert;
        // A reference, yet the temporary from Encode(mono) is fine here: bound in a braced
        // aggregate initialiser, it lives as long as the array. With a constructor added to Case
        // it would dangle.
        const Bytes& out;
    };
    const Case cases[] = {
        {"Mono16ToAdpcm", 1, 16, [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.Mono16ToAdpcm(b, c); },
         Encode(mono)},
        {"Stereo16ToAdpcm left", 2, 16,
         [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.Stereo16ToAdpcm(CWavMmioReader::kLeft, b, c); }, lc},
        {"Stereo16ToAdpcm right", 2, 16,
         [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.Stereo16ToAdpcm(CWavMmioReader::kRight, b, c); }, rc},
        {"Stereo16ToAdpcm both", 2, 16,
         [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.Stereo16ToAdpcm(CWavMmioReader::kBoth, b, c); }, both},
        {"CopyMono16", 1, 16, [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.CopyMono16(b, c); }, bigEndian},
        {"Mono16To8", 1, 16, [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.Mono16To8(b, c); }, high8},
        {"Stereo16To8 left", 2, 16,
         [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.Stereo16To8(CWavMmioReader::kLeft, b, c); }, leftHigh},
        {"Stereo16To8 both", 2, 16,
         [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.Stereo16To8(CWavMmioReader::kBoth, b, c); }, bothHigh},
        {"CopyMono8", 1, 8, [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.CopyMono8(b, c); }, data},
        {"Stereo8 left", 2, 8,
         [](CWavMmioReader& r, uint8_t* b, uint32_t c) { return r.Stereo8(CWavMmioReader::kLeft, b, c); }, evenBytes},
    };
    for (const Case& c : cases) {
        CWavMmioReader r;
        ASSERT_EQ(r.Open(Write(Wave(c.channels, 8000, c.bits, data))), 1) << c.what;
        Bytes out(data.size() + 16, 0xCC);
        ASSERT_EQ(c.convert(r, out.data(), static_cast<uint32_t>(out.size())), c.out.size()) << c.what;
        out.resize(c.out.size());
        EXPECT_EQ(out, c.out) << c.what;
    }
}

TEST_F(WavMmioReaderTest, DataSizeBeyondTheFileIsAShortRead)
{
    // The file holds 10 data bytes, and the claims run from slightly too large to close to the
    // 32-bit limit. Unlike the oversized LIST chunk in the open test, an oversized data chunk is
    // still accepted and its claimed size reported.
    for (uint32_t claimed : {12u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        const Bytes file = Riff({RiffChunk("fmt ", FmtBody(1, 1, 8000, 16)), RiffChunk("data", Bytes(10, 1), claimed)});
        CWavMmioReader r;
        ASSERT_EQ(r.Open(Write(file)), 1) << claimed;
        EXPECT_EQ(r.GetDataSize(), claimed);
        Bytes out(64);
        uint32_t error = 0;
        EXPECT_EQ(r.CopyMono16(out.data(), 64, &error), 0u) << claimed;
        // The result is kNotConverted even for the claims far above the capacity of 64, where
        // kTooSmall might be expected.
        EXPECT_EQ(error, CWavMmioReader::kNotConverted);
        ASSERT_EQ(r.RewindData(), 1);
        EXPECT_EQ(r.Read(out.data(), 64), 10u);  // what the file holds
    }
}

TEST_F(WavMmioReaderTest, ReadsFilesMadeBySox)
{
    struct Case {
        int rate;
        int channels;
        int bits;
        int frames;
    };
    // Odd frame counts exercise the rounding: 501 mono samples give 251 ADPCM bytes and 77 left
    // samples give 39. The 33 bytes of 8-bit mono also make an odd data chunk.
    for (const Case& c : {Case{8000, 1, 16, 501}, Case{22050, 2, 8, 101}, Case{44100, 2, 16, 77}, Case{11025, 1, 8, 33}}) {
        const std::string path = dir / "sox.wav";
        ASSERT_TRUE(SoxSine(path, c.rate, c.channels, c.bits, c.frames));
        const Bytes file = ReadFile(path);
        CWavMmioReader r;
        ASSERT_EQ(r.Open(path), 1);
        EXPECT_EQ(r.GetSampleRate(), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(r.GetChannels(), c.channels);
        EXPECT_EQ(r.GetBitsPerSample(), c.bits);
        EXPECT_EQ(r.GetDataSize(), static_cast<uint32_t>(c.frames * c.channels * c.bits / 8));
        Bytes out(4 * file.size());
        if (c.bits == 8 && c.channels == 2) {
            ASSERT_EQ(r.Stereo8(CWavMmioReader::kBoth, out.data(), static_cast<uint32_t>(out.size())), r.GetDataSize());
            // The expected bytes are found by a separate chunk search over the raw file, so a
            // reader that located the wrong data would not agree with it.
            EXPECT_EQ(Bytes(out.begin(), out.begin() + r.GetDataSize()), ChunkBody(file, "data", false));
        } else if (c.bits == 8) {
            EXPECT_EQ(r.CopyMono8(out.data(), static_cast<uint32_t>(out.size())), static_cast<uint32_t>(c.frames));
        } else if (c.channels == 2) {
            EXPECT_EQ(r.Stereo16ToAdpcm(CWavMmioReader::kLeft, out.data(), static_cast<uint32_t>(out.size())),
                      static_cast<uint32_t>((c.frames + 1) / 2));
        } else {
            EXPECT_EQ(r.Mono16ToAdpcm(out.data(), static_cast<uint32_t>(out.size())), static_cast<uint32_t>((c.frames + 1) / 2));
        }
    }
}
