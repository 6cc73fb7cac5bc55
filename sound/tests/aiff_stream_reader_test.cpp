/*
 * Builds AIFF images in memory and checks what the reader makes of them: the format it reports,
 * the 16-bit samples it delivers, and its refusal of malformed input. Each image is assembled from
 * chunks, wrapped in a memory source and handed to a reader, whose constructor already parses it.
 * There is no separate open call to test, so a refused image shows itself as a channel count of 0.
 * For that reason several tests assert the channel count before they read samples.
 */
#include "sound/aiff_stream_reader.h"
#include "sound/tests/support/aiff_test_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aiff_test;

namespace {

// Keeps an image, the source over it and the reader together for one test. The members are built
// in declaration order, and each points into the one before it, so image must stay first and
// reader last. The bytes are copied, which lets a test pass a temporary.
struct Opened
{
    explicit Opened(const Bytes& bytes)
        : image(bytes), source(image.data(), static_cast<int64_t>(image.size())), reader(&source)
    {
    }
    Bytes image;
    CMemorySource source;
    CAiffReader reader;
};

// Asks for 4 frames more than expected, so a reader that runs past its end returns too many
// samples and the comparison fails. The 8 spare samples hold those 4 frames for up to two
// channels. A failed read gives an empty vector.
std::vector<int16_t> ReadAll(CSampleStream& s, int64_t frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames * s.GetChannels() + 8));
    const int64_t got = s.Read(out.data(), frames + 4);
    out.resize(got > 0 ? static_cast<size_t>(got * s.GetChannels()) : 0);
    return out;
}

} // namespace

TEST(AiffReader, OpensAMono16BitImage)
{
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    Opened o(Image16(samples, 1, 22050));
    const SampleFormat& f = o.reader.GetFormat();
    EXPECT_EQ(f.m_channels, 1);
    EXPECT_EQ(f.m_bits, 16);
    EXPECT_EQ(f.m_bytesPerSample, 2);
    EXPECT_EQ(f.m_bytesPerFrame, 2);
    EXPECT_EQ(f.m_rate, 22050u);
    EXPECT_EQ(f.m_frames, 6);
    EXPECT_EQ(f.m_dataBytes, 12);
    // FORM header, "AIFF", COMM chunk, SSND header with offset and block size.
    EXPECT_EQ(f.m_dataPosition, 12 + 26 + 16);
    EXPECT_EQ(ReadAll(o.reader, 6), samples);
    int16_t more[2];
    // At the end a read answers 0; -1 is kept for a reader that never opened.
    EXPECT_EQ(o.reader.Read(more, 2), 0);

    // Back to the start, and to a given frame.
    EXPECT_EQ(o.reader.Rewind(), 0);
    EXPECT_EQ(o.reader.Read(more, 1), 1);
    EXPECT_EQ(more[0], 0);
    // Frames count from 0, so frame 3 is the fourth sample, 32767.
    EXPECT_EQ(o.reader.SeekFrame(3), 0);
    EXPECT_EQ(o.reader.Read(more, 1), 1);
    EXPECT_EQ(more[0], 32767);
    // The image holds 6 frames, so 7 lies past even the position just after the last one.
    EXPECT_EQ(o.reader.SeekFrame(7), -1);
}

TEST(AiffReader, ScalesEveryWidthToSixteenBits)
{
    // Samples are left-justified in whole bytes, so 12 bits take two: 0x12 0x30 becomes 0x1230.
    // Narrow samples are scaled up, 0x01 to 256, and wide ones lose their low bytes without
    // rounding: 0xFEDCBA gives 0xFEDC, not 0xFEDD. Rounding would also push 0x7FFFFFFF beyond the
    // 16-bit range.
    struct Case { int bits; Bytes data; std::vector<int16_t> expected; };
    const Case cases[] = {
        {8, {0x01, 0xFF, 0x80, 0x7F}, {256, -256, -32768, 32512}},
        {12, {0x12, 0x30, 0xFF, 0xF0}, {0x1230, -16}},
        {24, {0x12, 0x34, 0x56, 0xFE, 0xDC, 0xBA}, {0x1234, static_cast<int16_t>(0xFEDC)}},
        {32, {0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x01}, {32767, -32768}},
    };
    for (const Case& c : cases) {
        const uint32_t frames = static_cast<uint32_t>(c.expected.size());
        const Bytes image = Form({Chunk("COMM", Comm(1, frames, c.bits, Extended(8000))), Chunk("SSND", Ssnd(c.data))});
        Opened o(image);
        ASSERT_EQ(o.reader.GetChannels(), 1) << c.bits;
        EXPECT_EQ(ReadAll(o.reader, frames), c.expected) << c.bits;
    }
}

TEST(AiffReader, DeliversStereoFramesInterleaved)
{
    const std::vector<int16_t> samples = {1, -1, 2, -2, 3, -3};
    Opened o(Image16(samples, 2, 44100));
    EXPECT_EQ(o.reader.GetChannels(), 2);
    EXPECT_EQ(o.reader.GetFormat().m_bytesPerFrame, 4);
    // A frame is one sample per channel: 6 samples in 2 channels are 3 frames of 4 bytes.
    EXPECT_EQ(o.reader.GetFrames(), 3);
    EXPECT_EQ(ReadAll(o.reader, 3), samples);
}

TEST(AiffReader, SkipsOtherChunksAndTheSoundOffset)
{
    // An odd-sized chunk between COMM and SSND is skipped with its pad, a
    // chunk before COMM is passed over, and SSND's offset bytes are skipped.
    const Bytes data = Samples16({100, -100, 7});
    const Bytes image = Form({Chunk("NAME", Bytes{'a', 'b', 'c', 'd'}), Chunk("COMM", Comm(1, 3, 16, Extended(11025))),
                              Chunk("ANNO", Bytes{'x', 'y', 'z'}), Chunk("SSND", Ssnd(data, 5))});
    Opened o(image);
    ASSERT_EQ(o.reader.GetChannels(), 1);
    EXPECT_EQ(o.reader.GetRate(), 11025u);
    EXPECT_EQ(ReadAll(o.reader, 3), (std::vector<int16_t>{100, -100, 7}));
}

TEST(AiffReader, FindsCommAfterTheSoundData)
{
    // With SSND first, the reader can't interpret the sound when it meets it. It has to go on to
    // COMM and still deliver samples from the earlier chunk.
    const Bytes image = Form({Chunk("SSND", Ssnd(Samples16({5, 6}))), Chunk("COMM", Comm(1, 2, 16, Extended(8000)))});
    Opened o(image);
    ASSERT_EQ(o.reader.GetChannels(), 1);
    EXPECT_EQ(ReadAll(o.reader, 2), (std::vector<int16_t>{5, 6}));
}

TEST(AiffReader, StopsAtTheDeclaredFrames)
{
    // Bytes after the declared frames in the SSND body are not samples.
    const Bytes image = Form({Chunk("COMM", Comm(1, 2, 16, Extended(8000))), Chunk("SSND", Ssnd(Samples16({1, 2, 3, 4})))});
    Opened o(image);
    // The read asks for 6 frames and the body holds 4, but the count of 2 in COMM decides.
    EXPECT_EQ(ReadAll(o.reader, 2), (std::vector<int16_t>{1, 2}));
}

TEST(AiffReader, ReadsAFractionalRateAsItsIntegerPart)
{
    // Zero frames with an empty SSND body is a valid image. The rate is cut, not rounded, which
    // would give 22051.
    const Bytes image = Form({Chunk("COMM", Comm(1, 0, 16, Extended(22050.75))), Chunk("SSND", Ssnd({}))});
    Opened o(image);
    EXPECT_EQ(o.reader.GetChannels(), 1);
    EXPECT_EQ(o.reader.GetRate(), 22050u);
    EXPECT_EQ(o.reader.GetFrames(), 0);
}

TEST(AiffReader, RefusesHostileImages)
{
    // These two chunks agree with each other, 2 mono frames and 4 bytes of sound, so each case
    // below fails only for the one thing it changes.
    const Bytes comm = Chunk("COMM", Comm(1, 2, 16, Extended(8000)));
    const Bytes ssnd = Chunk("SSND", Ssnd(Samples16({1, 2})));
    Bytes infinite = Extended(8000);
    // An exponent with all its bits set marks an infinity or NaN in the 80-bit extended format.
    infinite[0] = 0x7F;
    infinite[1] = 0xFF;
    Bytes negative = Extended(8000);
    // The top bit of the first byte is the sign.
    negative[0] |= 0x80;
    Bytes comm16 = Comm(1, 2, 16, Extended(8000));
    // Cuts the last two bytes off the rate, which ends the COMM body.
    comm16.resize(16);
    Bytes notAiff = Form({comm, ssnd});
    // Bytes 8 to 11 hold the form type, which now reads AIFC.
    notAiff[8] = 'A';
    notAiff[11] = 'C';
    Bytes farOffset;
    // An offset of 100 and a block size of 0, followed by only 4 bytes of sound.
    PutU32(farOffset, 100);
    PutU32(farOffset, 0);
    const Bytes two = Samples16({1, 2});
    farOffset.insert(farOffset.end(), two.begin(), two.end());
    Bytes notForm = Form({comm, ssnd});
    notForm[0] = 'R';

    // The sizes must be checked against each other: 3 mono 16-bit frames need 6 bytes where SSND
    // has 4. The last case needs 0xFFFFFFFF x 2 x 4 = 34359738360 bytes, a product that doesn't
    // fit in 32 bits.
    struct Case { const char* what; Bytes image; };
    const Case cases[] = {
        {"empty", {}},
        {"not FORM", notForm},
        {"not AIFF", notAiff},
        {"FORM claims more than the image", Form({comm, ssnd}, 1000)},
        {"SSND claims more than the image", Form({comm, Chunk("SSND", Ssnd(Samples16({1, 2})), 100)})},
        {"SSND holds fewer bytes than the frames", Form({Chunk("COMM", Comm(1, 3, 16, Extended(8000))), ssnd})},
        {"SSND offset past its body", Form({comm, Chunk("SSND", farOffset)})},
        {"no SSND", Form({comm})},
        {"no COMM", Form({ssnd})},
        {"COMM of 16 bytes", Form({Chunk("COMM", comm16), ssnd})},
        {"0 channels", Form({Chunk("COMM", Comm(0, 2, 16, Extended(8000))), ssnd})},
        {"0 bits", Form({Chunk("COMM", Comm(1, 2, 0, Extended(8000))), ssnd})},
        {"33 bits", Form({Chunk("COMM", Comm(1, 2, 33, Extended(8000))), ssnd})},
        {"infinite rate", Form({Chunk("COMM", Comm(1, 2, 16, infinite)), ssnd})},
        {"negative rate", Form({Chunk("COMM", Comm(1, 2, 16, negative)), ssnd})},
        {"rate below 1", Form({Chunk("COMM", Comm(1, 2, 16, Extended(0.5))), ssnd})},
        {"rate 0", Form({Chunk("COMM", Comm(1, 2, 16, Bytes(10, 0))), ssnd})},
        {"rate above 2^31 - 1", Form({Chunk("COMM", Comm(1, 2, 16, Extended(2147483648.0))), ssnd})},
        {"frames far beyond the data", Form({Chunk("COMM", Comm(2, 0xFFFFFFFF, 32, Extended(8000))), ssnd})},
    };
    for (const Case& c : cases) {
        Opened o(c.image);
        EXPECT_EQ(o.reader.GetChannels(), 0) << c.what;
        int16_t buffer[4];
        EXPECT_EQ(o.reader.Read(buffer, 2), -1) << c.what;
        EXPECT_EQ(o.reader.Rewind(), -1) << c.what;
    }

    // The largest rate the field may hold still opens.
    Opened largest(Form({Chunk("COMM", Comm(1, 2, 16, Extended(2147483647.0))), ssnd}));
    EXPECT_EQ(largest.reader.GetRate(), 2147483647u);

    // Every truncation of a good image is refused.
    const Bytes good = Form({comm, ssnd});
    // Any cut leaves either an incomplete header or a FORM size larger than the bytes present, so
    // even losing the last byte is enough for a refusal.
    for (size_t n = 0; n < good.size(); ++n) {
        Opened o(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_EQ(o.reader.GetChannels(), 0) << n;
    }
}
