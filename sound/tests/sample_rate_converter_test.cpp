/*
 * Checks a mono sample rate converter that filters its input with a windowed sinc. Setup reduces
 * the rates to a step of M over L phases and decides whether coefficients come from a table or are
 * computed; Read then pulls input from the source and delivers 16-bit output. Most of the sample
 * checks compare that output with Reference, a direct and slow evaluation of the same filter.
 * Since Reference takes its coefficients from the converter under test, it proves how inputs and
 * coefficients are paired, while separate tests cover the coefficients themselves. The sources can
 * be told to deliver short reads or to fail.
 */
#include "sound/sample_rate_converter.h"
#include "sound/tests/support/vector_sample_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The usual set-up. A table has L x taps / 2 entries, so the largest L of 640 with 256 taps gives
// exactly the largest table, 640 x 128 = 81920.
constexpr int kTaps = 256;
constexpr int64_t kLargestL = 640;
constexpr int64_t kLargestTable = 81920;

// A deterministic test signal with content across the band.
std::vector<int16_t> Signal(int64_t frames, uint32_t seed = 1)
{
    std::vector<int16_t> x(static_cast<size_t>(frames));
    uint32_t state = seed;
    for (int64_t i = 0; i < frames; ++i) {
        // The unsigned arithmetic wraps at 32 bits, which keeps the sequence the same on every
        // platform.
        state = state * 1664525u + 1013904223u;
        const double tone = 12000.0 * std::sin(0.05 * static_cast<double>(i));
        // The noise term runs from -4000 to 4000 and the tone stays within 12000, so the sum never
        // leaves 16000 either way and the cast can't overflow.
        x[static_cast<size_t>(i)] = static_cast<int16_t>(tone + static_cast<int>((state >> 16) % 8001) - 4000);
    }
    return x;
}

// The quotient rounded up, because each output whose position lies before the end of the input
// counts. From 22050 to 8000, 1001 frames give 8008000 / 22050 = 363.2, so 364 outputs. The
// product needs 64 bits: 600000 x 8000 is already 4.8 billion.
int64_t ExpectedCount(int64_t frames, int64_t in, int64_t out)
{
    return (frames * out + in - 1) / in;
}

// Makes a single Read and keeps what it returned. A failure gives an empty vector, which the size
// checks of the callers catch. The room counts samples, which equal frames here because the
// converter is mono.
std::vector<int16_t> ReadAll(CSampleStream& s, int64_t room)
{
    std::vector<int16_t> out(static_cast<size_t>(room));
    const int64_t got = s.Read(out.data(), room);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

// The output written straight from its definition: output i lies i x M / L
// input samples after the first input, and the filter is centred there.
// Inputs outside the signal are 0.
std::vector<int16_t> Reference(const CSampleRateConverter& conv, const std::vector<int16_t>& x, int64_t count)
{
    const int64_t M = conv.GetInputStep();
    const int64_t L = conv.GetPhases();
    const int64_t N = conv.GetTaps();
    std::vector<int16_t> out;
    for (int64_t i = 0; i < count; ++i) {
        // Splits the position into a whole input sample c and a phase f in steps of 1/L. With M =
        // 441 and L = 160, output 1 lies at 441/160, so c = 2 and f = 121.
        const int64_t c = i * M / L;
        const int64_t f = i * M % L;
        double y = 0.0;
        for (int64_t k = 0; k < N; ++k) {
            // With 256 taps the inputs run from c - 127 to c + 128, and k = 127 is input c itself.
            const int64_t at = c - N / 2 + 1 + k;
            const double sample = at >= 0 && at < static_cast<int64_t>(x.size()) ? x[static_cast<size_t>(at)] : 0.0;
            // The argument is the distance from the output position to the input, in units of 1/L
            // of an input sample. For k = 127 it is -f, and each further tap adds L.
            y += conv.Coefficient(-f - (N / 2 - 1) * L + k * L) * sample;
        }
        // The range is symmetric, so -32768 is never produced. Clamping comes before the cast,
        // which could not hold a larger value.
        const double r = std::clamp(std::round(y), -32767.0, 32767.0);
        out.push_back(static_cast<int16_t>(r));
    }
    return out;
}

} // namespace

TEST(SampleRateConverter, SetsUpTheReducedRatioAndItsTable)
{
    // M and L are the two rates divided by their greatest common divisor: 22050 and 8000 share 50,
    // giving 441 and 160. The cutoff is half the input rate when the rate rises or stays, and is
    // lowered by out / in when it falls, so that nothing above half the output rate folds back.
    struct Case { uint32_t in, out; int64_t M, L; double fc; int64_t tableLength; bool table; };
    const Case cases[] = {
        {8000, 16000, 1, 2, 0.5, 256, true},
        {22050, 8000, 441, 160, 8000 * 0.5 / 22050, 20480, true},
        {11025, 16000, 441, 640, 0.5, 81920, true},  // the largest table allowed
        {12345, 8000, 2469, 1600, 8000 * 0.5 / 12345, 204800, false},
        {44100, 44100, 1, 1, 0.5, 128, true},
    };
    for (const Case& c : cases) {
        CVectorSampleSource source(Signal(10), c.in);
        CSampleRateConverter conv(&source);
        ASSERT_EQ(conv.Setup(c.out, kTaps, kLargestL, kLargestTable), 0) << c.in << "->" << c.out;
        EXPECT_EQ(conv.GetInputStep(), c.M);
        EXPECT_EQ(conv.GetPhases(), c.L);
        EXPECT_DOUBLE_EQ(conv.GetCutoff(), c.fc);
        // The length is reported even where no table is used, as for 12345 to 8000: 1600 x 128 =
        // 204800.
        EXPECT_EQ(conv.GetTableLength(), c.tableLength);
        EXPECT_EQ(conv.UsesTable(), c.table);
        EXPECT_EQ(conv.GetRate(), c.out);
        EXPECT_EQ(conv.GetFrames(), ExpectedCount(10, c.in, c.out));
        EXPECT_EQ(conv.GetFormat().m_dataBytes, 2 * conv.GetFrames());
        // An exact comparison: the centre coefficient keeps double precision even when the table
        // stores the others as floats.
        EXPECT_EQ(conv.Coefficient(0), 2 * c.fc);
    }

    // One step past either limit computes the coefficients per tap.
    CVectorSampleSource source(Signal(10), 11025);
    // L is 640 and the table length 81920 here, so each set-up breaks one limit while the other
    // still holds. The limits themselves are inclusive.
    CSampleRateConverter overL(&source);
    ASSERT_EQ(overL.Setup(16000, kTaps, 639, kLargestTable), 0);
    EXPECT_FALSE(overL.UsesTable());
    CSampleRateConverter overLength(&source);
    ASSERT_EQ(overLength.Setup(16000, kTaps, kLargestL, 81919), 0);
    EXPECT_FALSE(overLength.UsesTable());
}

TEST(SampleRateConverter, TableHoldsTheCoefficientsInSinglePrecision)
{
    CVectorSampleSource source(Signal(10), 22050);
    CSampleRateConverter withTable(&source);
    ASSERT_EQ(withTable.Setup(8000, kTaps, kLargestL, kLargestTable), 0);
    CSampleRateConverter computed(&source);
    // Limits of 0 rule out the table for any ratio, which gives the same filter on the computed
    // path to compare with.
    ASSERT_EQ(computed.Setup(8000, kTaps, 0, 0), 0);
    ASSERT_FALSE(computed.UsesTable());
    // L is 160, so these distances lie next to the centre, around one whole input sample, and at
    // the window's edge, 128 x 160 = 20480.
    for (int64_t a : {1, 2, 159, 160, 161, 7777, 20479, 20480}) {
        const double exact = computed.Coefficient(a);
        EXPECT_EQ(withTable.Coefficient(a), static_cast<double>(static_cast<float>(exact))) << a;
        EXPECT_EQ(withTable.Coefficient(-a), withTable.Coefficient(a)) << a;
        // Computed from a / L, so only symmetric up to the last bits.
        EXPECT_NEAR(computed.Coefficient(-a), exact, 1e-15) << a;
    }
    // At whole input samples the windowed sinc of the cutoff, and at the
    // window's edge nothing.
    EXPECT_NEAR(computed.Coefficient(20480), 0.0, 1e-12);
    // At 0 the plain quotient sin(x) / x would be 0 / 0, so the limit value 1 has to be returned.
    EXPECT_DOUBLE_EQ(Sinc(0.0), 1.0);
    EXPECT_DOUBLE_EQ(Sinc(5e-11), 1.0);
    EXPECT_DOUBLE_EQ(BlackmanWindow(0.0), 1.0);
    // The window's argument runs from -0.5 to 0.5. Its terms cancel at the edges only up to
    // rounding, hence the tolerance.
    EXPECT_NEAR(BlackmanWindow(0.5), 0.0, 1e-15);
    EXPECT_NEAR(BlackmanWindow(-0.5), 0.0, 1e-15);
}

TEST(SampleRateConverter, RefusesBadSetups)
{
    CVectorSampleSource mono(Signal(10), 8000);
    struct Case { uint32_t rate; int taps; };
    // The output rate may run from 1 to 1000000, and a filter needs at least 2 taps.
    const Case refused[] = {{0, 256}, {1000001, 256}, {8000, 1}, {8000, 0}, {8000, -4}};
    for (const Case& c : refused) {
        CSampleRateConverter conv(&mono);
        EXPECT_EQ(conv.Setup(c.rate, c.taps, kLargestL, kLargestTable), -1) << c.rate << " " << c.taps;
    }
    {
        CSampleRateConverter conv(&mono);
        EXPECT_EQ(conv.Setup(1000000, 3, kLargestL, kLargestTable), 0);  // 3 taps are 2
        EXPECT_EQ(conv.GetTaps(), 2);
        EXPECT_EQ(conv.Setup(16000, kTaps, kLargestL, kLargestTable), -1);  // only once
    }

    CVectorSampleSource stereo(Signal(10), 8000, 2);
    CSampleRateConverter fromStereo(&stereo);
    // A source that isn't mono is turned down at construction, before any set-up, and the set-up
    // then fails too.
    EXPECT_EQ(fromStereo.GetChannels(), 0);
    EXPECT_EQ(fromStereo.Setup(16000, kTaps, kLargestL, kLargestTable), -1);

    CVectorSampleSource noRate(Signal(10), 0);
    CSampleRateConverter fromNoRate(&noRate);
    EXPECT_EQ(fromNoRate.Setup(16000, kTaps, kLargestL, kLargestTable), -1);

    CSampleRateConverter fromNothing(nullptr);
    EXPECT_EQ(fromNothing.Setup(16000, kTaps, kLargestL, kLargestTable), -1);

    // Reads before a set-up, without a buffer or with a negative count.
    CSampleRateConverter notSetUp(&mono);
    int16_t b[4];
    EXPECT_EQ(notSetUp.Read(b, 4), -1);
    CSampleRateConverter conv(&mono);
    ASSERT_EQ(conv.Setup(16000, kTaps, kLargestL, kLargestTable), 0);
    EXPECT_EQ(conv.Read(nullptr, 4), -1);
    EXPECT_EQ(conv.Read(b, -1), -1);
    // Asking for nothing is valid and answers 0, unlike a negative count.
    EXPECT_EQ(conv.Read(b, 0), 0);
    // Conversion only runs forward: even a return to the start is refused, on a converter that is
    // set up and has read nothing yet.
    EXPECT_EQ(conv.Rewind(), -1);
    EXPECT_EQ(conv.SeekFrame(0), -1);
}

TEST(SampleRateConverter, EqualRatesGiveTheInputBack)
{
    // With L = 1 each output lies on an input and the cutoff is 0.5. The sinc is then 0 at every
    // other whole sample and 1 at the centre, so one tap decides the result and rounding removes
    // any residue.
    const std::vector<int16_t> in = {0, 1, -1, -3, 3, 100, -100, 32767, -32767, 12345, -12345, -2, 2};
    CVectorSampleSource source(in, 8000);
    CSampleRateConverter conv(&source);
    ASSERT_EQ(conv.Setup(8000, kTaps, kLargestL, kLargestTable), 0);
    EXPECT_EQ(ReadAll(conv, 100), in);

    // -32768 has no mirror image in the output range.
    CVectorSampleSource lowest(std::vector<int16_t>{-32768, 5}, 8000);
    CSampleRateConverter clamp(&lowest);
    ASSERT_EQ(clamp.Setup(8000, kTaps, kLargestL, kLargestTable), 0);
    EXPECT_EQ(ReadAll(clamp, 10), (std::vector<int16_t>{-32767, 5}));
}

TEST(SampleRateConverter, DeliversExactlyTheOutputFrames)
{
    struct Case { uint32_t in, out; int64_t frames; };
    // The counts include exact and rounded-up quotients: 441 frames from 11025 to 16000 give 640,
    // while 5 frames from 44100 to 22050 give 2.5, so 3.
    const Case cases[] = {
        {8000, 16000, 0},    {8000, 16000, 1},    {8000, 16000, 3},  {8000, 16000, 1000},
        {22050, 8000, 1},    {22050, 8000, 2},    {22050, 8000, 1001}, {11025, 16000, 7},
        {11025, 16000, 441}, {44100, 22050, 5},   {12345, 8000, 150}, {8000, 8000, 769},
        {1000000, 1000, 20001},  // more than a ring of input per output
    };
    for (const Case& c : cases) {
        CVectorSampleSource source(Signal(c.frames), c.in);
        source.m_limit = 100;  // a source that hands out less than asked
        CSampleRateConverter conv(&source);
        ASSERT_EQ(conv.Setup(c.out, kTaps, kLargestL, kLargestTable), 0);
        const int64_t expected = ExpectedCount(c.frames, c.in, c.out);
        EXPECT_EQ(conv.GetFrames(), expected) << c.in << "->" << c.out << " " << c.frames;
        // The 10 extra places would take any output beyond the expected count.
        std::vector<int16_t> out(static_cast<size_t>(expected + 10));
        EXPECT_EQ(conv.Read(out.data(), expected + 10), expected) << c.in << "->" << c.out << " " << c.frames;
        // The read that falls short sets the end flag itself; no further call is needed.
        EXPECT_TRUE(conv.GetFlags() & CSampleRateConverter::kFlagEnd);
        EXPECT_EQ(conv.Read(out.data(), 10), 0);
    }
}

TEST(SampleRateConverter, MatchesTheFilterWrittenOut)
{
    // The ring's moves and refills must not change which inputs meet which
    // coefficients, on the table path, the computed path and for ratios far
    // above the ring's length.
    struct Case { uint32_t in, out; int64_t frames; };
    // The last input rate shares no factor with 8000, so L is 8000 and the outputs lie about
    // 268435 inputs apart. The 600000 inputs therefore yield just 3 outputs, and almost all of the
    // input is passed over.
    const Case cases[] = {
        {8000, 16000, 700},  {22050, 8000, 2000},        {12345, 8000, 400},
        {11025, 16000, 300}, {1000000, 1000, 30000},     {2147483647, 8000, 600000},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> x = Signal(c.frames, c.in);
        CVectorSampleSource source(x, c.in);
        CSampleRateConverter conv(&source);
        ASSERT_EQ(conv.Setup(c.out, kTaps, kLargestL, kLargestTable), 0);
        const int64_t expected = ExpectedCount(c.frames, c.in, c.out);
        // Room for 5 more than expected, so that surplus outputs would show in the size.
        const std::vector<int16_t> out = ReadAll(conv, expected + 5);
        ASSERT_EQ(static_cast<int64_t>(out.size()), expected) << c.in << "->" << c.out;
        EXPECT_EQ(out, Reference(conv, x, expected)) << c.in << "->" << c.out;
    }
}

TEST(SampleRateConverter, SamplesSummedTogetherMatchTheFilterWrittenOut)
{
    // Samples of one phase a period apart are summed side by side over
    // several stretches of the ring, and a phase lying on an input gives
    // that input: the samples must stay those of the filter written out,
    // full scale included, read in pieces that cut the stretches anywhere.
    struct Case { uint32_t in, out; int64_t frames; };
    // L is 2, 80 and 441, all within the table limits. Going from 8000 to 16000, each even output
    // lies on an input and must equal it, apart from -32768, which becomes -32767.
    const Case cases[] = {{8000, 16000, 5000}, {44100, 8000, 30000}, {8000, 11025, 6000}};
    for (const Case& c : cases) {
        std::vector<int16_t> x = Signal(c.frames, c.out);
        // Puts a full-scale sample at every 97th place with alternating sign, starting with 32767
        // at index 0, so the clamp is exercised too.
        for (size_t i = 0; i < x.size(); i += 97)
            x[i] = (i / 97) % 2 ? int16_t{-32768} : int16_t{32767};
        CVectorSampleSource source(x, c.in);
        // Neither the source's 1234 nor the 1000 samples of a read divides the other, so refills
        // and reads keep falling at different places.
        source.m_limit = 1234;
        CSampleRateConverter conv(&source);
        ASSERT_EQ(conv.Setup(c.out, kTaps, kLargestL, kLargestTable), 0);
        const int64_t expected = ExpectedCount(c.frames, c.in, c.out);
        std::vector<int16_t> out;
        std::vector<int16_t> piece(1000);
        // Ends on 0 and on -1 alike. A failure halfway is caught by the size check that follows.
        for (int64_t n; (n = conv.Read(piece.data(), 1000)) > 0;)
            out.insert(out.end(), piece.begin(), piece.begin() + n);
        ASSERT_EQ(static_cast<int64_t>(out.size()), expected) << c.in << "->" << c.out;
        EXPECT_EQ(out, Reference(conv, x, expected)) << c.in << "->" << c.out;
    }
}

TEST(SampleRateConverter, KeptPhasesGiveTheComputedSamples)
{
    // Off the table each phase's coefficients are computed once and kept:
    // the samples must be those of the filter written out, when every
    // phase has its own slot and met many times, and when phases share
    // slots and are computed again.
    struct Case { uint32_t in, out; int64_t frames; int64_t slots; };
    constexpr int kWideTaps = 256;
    // The number of phases the cache has room for: each one takes 256 coefficients of 8 bytes, so
    // 2048 bytes.
    const int64_t fit = static_cast<int64_t>(CSampleRateConverter::kPhaseCacheBytes / (8 * kWideTaps));
    // The first case yields 16201 outputs over 1600 phases. In the second, 44101 and 8000 share no
    // factor, and 9071 outputs run through all 8000 phases and meet 1071 of them again.
    const Case cases[] = {
        {12345, 8000, 25000, 1600},  // L = 1600, each phase met about ten times
        {44101, 8000, 50000, fit},   // L = 8000 above the cache's room
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> x = Signal(c.frames, c.in);
        CVectorSampleSource source(x, c.in);
        CSampleRateConverter conv(&source);
        ASSERT_EQ(conv.Setup(c.out, kWideTaps, kLargestL, kLargestTable), 0);
        ASSERT_FALSE(conv.UsesTable());
        // The slot count is L where all phases fit, and the cache's room otherwise.
        EXPECT_EQ(conv.GetCachedPhases(), c.slots) << c.in;
        const int64_t expected = ExpectedCount(c.frames, c.in, c.out);
        const std::vector<int16_t> out = ReadAll(conv, expected);
        ASSERT_EQ(static_cast<int64_t>(out.size()), expected) << c.in;
        EXPECT_EQ(out, Reference(conv, x, expected)) << c.in;
    }

    // With the table nothing is kept beside it.
    const std::vector<int16_t> x = Signal(100, 22050);
    CVectorSampleSource source(x, 22050);
    CSampleRateConverter table(&source);
    ASSERT_EQ(table.Setup(8000, kWideTaps, kLargestL, kLargestTable), 0);
    EXPECT_TRUE(table.UsesTable());
    EXPECT_EQ(table.GetCachedPhases(), 0);
}

TEST(SampleRateConverter, ReadingInPiecesEqualsOneRead)
{
    const std::vector<int16_t> x = Signal(3000);
    CVectorSampleSource wholeSource(x, 22050);
    CSampleRateConverter whole(&wholeSource);
    ASSERT_EQ(whole.Setup(8000, kTaps, kLargestL, kLargestTable), 0);
    // The 3000 inputs give 1089 outputs, well under the room of 5000, so this one read reaches the
    // end.
    const std::vector<int16_t> expected = ReadAll(whole, 5000);

    for (int64_t piece : {1, 7, 333}) {
        CVectorSampleSource source(x, 22050);
        // Short source reads also shift the points where the input is refilled, which must not
        // show in the output.
        source.m_limit = 37;
        CSampleRateConverter conv(&source);
        ASSERT_EQ(conv.Setup(8000, kTaps, kLargestL, kLargestTable), 0);
        std::vector<int16_t> got;
        std::vector<int16_t> buffer(static_cast<size_t>(piece));
        for (;;) {
            const int64_t n = conv.Read(buffer.data(), piece);
            ASSERT_GE(n, 0);
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
            // A read returns less than asked only at the end. With pieces of 7 the last one holds
            // 4 samples, as 1089 = 155 x 7 + 4; with pieces of 1 the loop ends on a read of 0.
            if (n < piece)
                break;
        }
        EXPECT_EQ(got, expected) << piece;
    }
}

TEST(SampleRateConverter, ClampsTheOvershootOfAFullScaleSquare)
{
    std::vector<int16_t> square;
    // Eight samples high, then eight low. The band-limited curve through such steps swings past
    // full scale between the samples, and an unclamped cast could turn a peak into a value of the
    // opposite sign.
    for (int i = 0; i < 800; ++i)
        square.push_back((i / 8) % 2 ? -32768 : 32767);
    CVectorSampleSource source(square, 8000);
    CSampleRateConverter conv(&source);
    ASSERT_EQ(conv.Setup(16000, kTaps, kLargestL, kLargestTable), 0);
    const std::vector<int16_t> out = ReadAll(conv, 2000);
    ASSERT_EQ(out.size(), 1600u);
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    EXPECT_EQ(*hi, 32767);
    EXPECT_EQ(*lo, -32767);
    // Every second output lies on an input, and half of those inputs are high, so the limit is met
    // far more often than 50 times.
    EXPECT_GT(std::count(out.begin(), out.end(), int16_t{32767}), 50);
    EXPECT_GT(std::count(out.begin(), out.end(), int16_t{-32767}), 50);
}

TEST(SampleRateConverter, EndsAtOnceOnAnEmptySource)
{
    CVectorSampleSource source({}, 8000);
    CSampleRateConverter conv(&source);
    // A source without frames is no error: the set-up succeeds and the first read reports the end.
    ASSERT_EQ(conv.Setup(16000, kTaps, kLargestL, kLargestTable), 0);
    EXPECT_EQ(conv.GetFrames(), 0);
    int16_t b[4];
    EXPECT_EQ(conv.Read(b, 4), 0);
    EXPECT_TRUE(conv.GetFlags() & CSampleRateConverter::kFlagEnd);
    EXPECT_EQ(conv.Read(b, 4), 0);
}

TEST(SampleRateConverter, KeepsTheSourcesFailure)
{
    // One failure comes at the very start and one after some input has arrived. In both cases the
    // whole read answers -1, not the number of samples converted until then.
    for (int64_t failAfter : {0, 768}) {
        CVectorSampleSource source(Signal(5000), 8000);
        source.m_failAfter = failAfter;
        CSampleRateConverter conv(&source);
        ASSERT_EQ(conv.Setup(16000, kTaps, kLargestL, kLargestTable), 0);
        std::vector<int16_t> b(10000);
        EXPECT_EQ(conv.Read(b.data(), 10000), -1) << failAfter;
        EXPECT_TRUE(conv.GetFlags() & CSampleRateConverter::kFlagError);
        // The failure is kept, so a later read for a single sample fails as well.
        EXPECT_EQ(conv.Read(b.data(), 1), -1);
    }
}
