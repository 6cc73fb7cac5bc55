/*
 * Checks the sample streams that bring an AIFF image to a new rate, alone and joined in
 * CWaveImportChain. Data is pulled from the end: a Read on the chain asks the reader, which takes
 * its bytes from the image in memory. SetOutputRate has to succeed before the first Read. Read
 * counts frames, returns fewer when the data runs out, then 0, and gives -1 for a stream that
 * can't be used. The last two tests drive the splitter and the joiner on their own with small
 * vectors.
 */
#include "sound/aiff_stream_reader.h"
#include "sound/channel_joiner.h"
#include "sound/channel_splitter.h"
#include "sound/wave_import_chain.h"
#include "sound/tests/support/aiff_test_image.h"
#include "sound/tests/support/vector_sample_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace aiff_test;

namespace {

// The cast cuts off the fraction, and the amplitude has to stay within the int16_t range. A
// negative one turns the wave upside down.
std::vector<int16_t> Tone(int64_t frames, double step, double amplitude)
{
    std::vector<int16_t> x;
    for (int64_t i = 0; i < frames; ++i)
        x.push_back(static_cast<int16_t>(amplitude * std::sin(step * static_cast<double>(i))));
    return x;
}

// The voice sets' use: a memory image through the reader and the chain.
struct Chain
{
    // Members are built in the order they are declared, not as listed here, and each takes the
    // address of the one before it. Moving a field would hand out an object that isn't built yet.
    // They are destroyed in reverse, so the chain goes first.
    Chain(const Bytes& bytes) : image(bytes), source(image.data(), static_cast<int64_t>(image.size())), reader(&source), chain(&reader) {}
    Bytes image;
    CMemorySource source;
    CAiffReader reader;
    CWaveImportChain chain;
};

// Read counts in frames while the vectors count in samples, hence the factor channels: 100 stereo
// frames need 200 entries. A negative result ends the loop like 0 does, so callers compare sizes
// to notice an error.
std::vector<int16_t> ReadInPieces(CSampleStream& s, int64_t piece)
{
    const int channels = s.GetChannels();
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(static_cast<size_t>(piece * channels));
    for (;;) {
        const int64_t n = s.Read(buffer.data(), piece);
        if (n <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n * channels);
    }
    return out;
}

} // namespace

TEST(WaveImportChain, MonoDeliversAllThenFewerThenNothing)
{
    const std::vector<int16_t> x = Tone(1000, 0.1, 20000);
    Chain c(Image16(x, 1, 8000));
    ASSERT_EQ(c.chain.GetChannels(), 1);
    EXPECT_FALSE(c.chain.IsStereo());
    ASSERT_EQ(c.chain.SetOutputRate(16000, 256, 640, 81920), 0);
    // 1000 frames at twice the rate give 2000 frames of 2 bytes. The data position is 0 because
    // the chain delivers bare samples with no header in front.
    const SampleFormat& f = c.chain.GetFormat();
    EXPECT_EQ(f.m_rate, 16000u);
    EXPECT_EQ(f.m_frames, 2000);
    EXPECT_EQ(f.m_dataBytes, 4000);
    EXPECT_EQ(f.m_dataPosition, 0);

    // The caller asks for rate ratio x image size samples: more than there are.
    const int64_t request = 2 * static_cast<int64_t>(c.image.size());
    std::vector<int16_t> out(static_cast<size_t>(request));
    EXPECT_EQ(c.chain.Read(out.data(), request), 2000);
    EXPECT_EQ(c.chain.Read(out.data(), request), 0);

    // The same samples as a converter straight over the samples.
    CVectorSampleSource direct(x, 8000);
    // The converter gets the same settings as the chain, so the results must match sample for
    // sample, without a tolerance.
    CSampleRateConverter conv(&direct);
    ASSERT_EQ(conv.Setup(16000, 256, 640, 81920), 0);
    std::vector<int16_t> expected(2000);
    ASSERT_EQ(conv.Read(expected.data(), 2000), 2000);
    out.resize(2000);
    EXPECT_EQ(out, expected);
}

TEST(WaveImportChain, StereoEqualsTwoMonoConversions)
{
    const std::vector<int16_t> left = Tone(1500, 0.07, 25000);
    const std::vector<int16_t> right = Tone(1500, 0.31, -18000);
    std::vector<int16_t> both;
    for (size_t i = 0; i < left.size(); ++i) {
        both.push_back(left[i]);
        both.push_back(right[i]);
    }
    for (uint32_t rate : {16000u, 8000u}) {
        // Each channel is first converted alone at the same rate, which gives the exact samples
        // the stereo chain has to deliver.
        Chain mono0(Image16(left, 1, 22050));
        Chain mono1(Image16(right, 1, 22050));
        ASSERT_EQ(mono0.chain.SetOutputRate(rate, 256, 640, 81920), 0);
        ASSERT_EQ(mono1.chain.SetOutputRate(rate, 256, 640, 81920), 0);
        const std::vector<int16_t> l = ReadInPieces(mono0.chain, 4096);
        const std::vector<int16_t> r = ReadInPieces(mono1.chain, 4096);
        ASSERT_EQ(l.size(), r.size());

        // One frame at a time, a middle size, and more than the whole stream of about 1088 frames
        // at 16000 Hz: the size of a request must not change a sample.
        for (int64_t piece : {1, 100, 100000}) {
            Chain stereo(Image16(both, 2, 22050));
            ASSERT_TRUE(stereo.chain.IsStereo());
            ASSERT_EQ(stereo.chain.SetOutputRate(rate, 256, 640, 81920), 0);
            EXPECT_EQ(stereo.chain.GetChannels(), 2);
            EXPECT_EQ(stereo.chain.GetFrames(), static_cast<int64_t>(l.size()));
            EXPECT_EQ(stereo.chain.GetFormat().m_dataBytes, 4 * static_cast<int64_t>(l.size()));
            const std::vector<int16_t> got = ReadInPieces(stereo.chain, piece);
            ASSERT_EQ(got.size(), 2 * l.size()) << rate << " " << piece;
            // One flag collects the comparison, so a mismatch prints a single line instead of
            // thousands. The size check above keeps the indexes in range.
            bool same = true;
            for (size_t i = 0; i < l.size(); ++i)
                same = same && got[2 * i] == l[i] && got[2 * i + 1] == r[i];
            EXPECT_TRUE(same) << rate << " " << piece;
        }
    }
}

TEST(WaveImportChain, UnusableWithoutAGoodSource)
{
    // Three channels, and an image that failed to open.
    const std::vector<int16_t> x(30, 1);
    // The reader accepts three channels, but the chain takes only one or two. The other image
    // stops after the FORM id.
    Chain three(Image16(x, 3, 8000));
    ASSERT_EQ(three.reader.GetChannels(), 3);
    Chain broken(Bytes{'F', 'O', 'R', 'M'});
    for (Chain* c : {&three, &broken}) {
        EXPECT_EQ(c->chain.GetChannels(), 0);
        EXPECT_EQ(c->chain.SetOutputRate(16000, 256, 640, 81920), -1);
        int16_t b[8];
        // The answer is -1 and not 0, so a caller can tell an unusable chain from one that has
        // reached its end.
        EXPECT_EQ(c->chain.Read(b, 4), -1);
    }

    // A refused rate leaves the chain without channels.
    Chain refused(Image16(x, 1, 8000));
    EXPECT_EQ(refused.chain.SetOutputRate(2000000, 256, 640, 81920), -1);
    EXPECT_EQ(refused.chain.GetChannels(), 0);
    int16_t b[8];
    EXPECT_EQ(refused.chain.Read(b, 4), -1);

    // After closing nothing is left to read.
    Chain closed(Image16(x, 1, 8000));
    ASSERT_EQ(closed.chain.SetOutputRate(16000, 256, 640, 81920), 0);
    closed.chain.Close();
    EXPECT_EQ(closed.chain.Read(b, 4), -1);
}

TEST(ChannelSplitter, ChannelZeroPullsTheSourceForBoth)
{
    CVectorSampleSource source({1, -1, 2, -2, 3, -3, 4, -4, 5, -5}, 11025, 2);
    CChannelSplitter splitter(&source);
    CSampleStream* left = splitter.GetChannel(0);
    CSampleStream* right = splitter.GetChannel(1);
    EXPECT_EQ(left->GetChannels(), 1);
    EXPECT_EQ(left->GetFormat().m_bytesPerFrame, 2);
    EXPECT_EQ(right->GetFrames(), 5);
    EXPECT_EQ(right->GetFormat().m_dataBytes, 10);
    EXPECT_EQ(right->GetRate(), 11025u);

    int16_t b[8] = {};
    // Only channel 0 pulls from the source, so 0 from the right channel doesn't mean the end.
    // Whoever reads both has to read the left one first in each round.
    EXPECT_EQ(right->Read(b, 2), 0);  // nothing buffered yet
    EXPECT_EQ(left->Read(b, 2), 2);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(left->Read(b, 2), 2);  // the right channel has not caught up: the buffer grows
    EXPECT_EQ(b[1], 4);
    // The two left reads took four frames, and their right samples -1 to -4 were kept until now.
    // The request for 8 gets those 4 and doesn't fetch the fifth frame.
    EXPECT_EQ(right->Read(b, 8), 4);
    EXPECT_EQ(b[0], -1);
    EXPECT_EQ(b[3], -4);
    EXPECT_EQ(left->Read(b, 8), 1);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(right->Read(b, 8), 1);
    EXPECT_EQ(b[0], -5);
    EXPECT_EQ(left->Read(b, 8), 0);
    EXPECT_EQ(right->Read(b, 8), 0);

    CVectorSampleSource failing({1, 2}, 8000, 2);
    // The source fails on its first read, and the splitter passes that on as -1 instead of an
    // empty result.
    failing.m_failAfter = 0;
    CChannelSplitter broken(&failing);
    EXPECT_EQ(broken.GetChannel(0)->Read(b, 1), -1);
}

TEST(ChannelJoiner, InterleavesAndAnswersTheRightCount)
{
    CVectorSampleSource left({1, 2, 3, 4}, 8000);
    CVectorSampleSource right({-1, -2}, 8000);
    CChannelJoiner joiner(&left, &right);
    const SampleFormat& f = joiner.GetFormat();
    EXPECT_EQ(f.m_channels, 2);
    EXPECT_EQ(f.m_bytesPerFrame, 4);
    EXPECT_EQ(f.m_frames, 2);
    EXPECT_EQ(f.m_dataBytes, 8);
    int16_t b[8] = {};
    // The request for 3 frames writes into up to 6 entries. The left stream fills its three, but
    // the right one has only two, and its count is the answer.
    EXPECT_EQ(joiner.Read(b, 3), 2);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], -1);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[3], -2);
    EXPECT_EQ(b[4], 3);  // the left sample of a frame the right stream could not fill
    EXPECT_EQ(joiner.Read(b, 0), 0);
}
