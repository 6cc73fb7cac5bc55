/*
 * Pins the ADPCM codec down from three sides: short vectors with known codes, the limits of its
 * predictor and step, and a second, plain statement of the rule that both directions must match
 * exactly. Encode and Decode start from fresh state on each call, so tests about the state itself
 * drive a CAdpcmCodec directly, usually one sample at a time. Such a call leaves its code in the
 * low nibble of the byte. The signals are computed from fixed seeds or formulas, so a failure
 * repeats.
 */
#include "sound/adpcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::vector<uint8_t> Encode(const std::vector<int16_t>& samples)
{
    // The 0xEE filling makes leftover bits show: with an odd sample count the last high nibble
    // must come out as 0, not E.
    std::vector<uint8_t> codes((samples.size() + 1) / 2, 0xEE);
    CAdpcmCodec codec;
    codec.Reset();
    codec.Encode(samples.data(), codes.data(), static_cast<int>(samples.size()));
    return codes;
}

std::vector<int16_t> Decode(const std::vector<uint8_t>& codes)
{
    // Each byte gives two samples, so a wave of odd length comes back one sample longer, the extra
    // one decoded from the padding nibble.
    std::vector<int16_t> samples(2 * codes.size());
    AdpcmDecode(codes.data(), samples.data(), static_cast<int>(codes.size()));
    return samples;
}

// Deterministic pseudo-random samples over the whole 16-bit range.
std::vector<int16_t> Scramble(size_t n, uint32_t seed)
{
    std::vector<int16_t> s(n);
    for (auto& v : s) {
        seed = seed * 1664525u + 1013904223u;
        // The upper half is taken because the low bits of such a generator repeat after short
        // periods.
        v = static_cast<int16_t>(seed >> 16);
    }
    return s;
}

} // namespace

TEST(Adpcm, ReferenceVectorCodesAndDecodes)
{
    // The first sample, 1000, is far above 31, a quarter of the starting step 127, so its code is
    // 7 and the predictor rises by 15 + 127 + 63 + 31 = 236. The fifth lies 2827 below the
    // predictor at step 1570, giving sign 8 and size 7, code F. Codes pack low nibble first, so 7,
    // 7, 7, 1, F, 8 become 77 17 8F.
    const std::vector<int16_t> in = {1000, 2000, 3000, 3000, 0, -1000};
    const std::vector<uint8_t> codes = Encode(in);
    EXPECT_EQ(codes, (std::vector<uint8_t>{0x77, 0x17, 0x8F}));
    EXPECT_EQ(Decode(codes), (std::vector<int16_t>{236, 806, 2172, 2827, -116, -586}));
}

TEST(Adpcm, FirstSampleState)
{
    CAdpcmCodec codec;
    codec.Reset();
    const int16_t x = 1000;
    uint8_t code = 0;
    codec.Encode(&x, &code, 1);
    EXPECT_EQ(code, 0x07);
    EXPECT_EQ(codec.GetPredictor(), 236);
    EXPECT_EQ(codec.GetStep(), 304);
}

TEST(Adpcm, SilenceSwingsBetweenFifteenAndZero)
{
    // Even code 0 moves the predictor by step / 8, here 15. The next sample then lies 15 below it
    // and gets code 8, which moves it back to 0, so each pair packs to 0x80 while the step rests
    // on its floor.
    const std::vector<uint8_t> codes = Encode(std::vector<int16_t>(64, 0));
    for (uint8_t b : codes) ASSERT_EQ(b, 0x80);
    CAdpcmCodec codec;
    codec.Reset();
    std::vector<int16_t> zeros(64, 0);
    std::vector<uint8_t> out(32);
    codec.Encode(zeros.data(), out.data(), 64);
    EXPECT_EQ(codec.GetStep(), 127);
    EXPECT_EQ(codec.GetPredictor(), 0);
    const std::vector<int16_t> back = Decode(codes);
    EXPECT_EQ(back[0], 15);
    EXPECT_EQ(back[1], 0);
}

TEST(Adpcm, FullScaleRunClampsPredictorAndStep)
{
    CAdpcmCodec codec;
    codec.Reset();
    const int16_t x = 32767;
    const int32_t predictors[] = {236, 806, 2172, 5449, 13309};
    const int32_t steps[] = {304, 729, 1748, 4192, 10054};
    uint8_t byte = 0;
    for (int i = 0; i < 5; ++i) {
        codec.Encode(&x, &byte, 1);
        EXPECT_EQ(byte, 0x07) << i;
        EXPECT_EQ(codec.GetPredictor(), predictors[i]) << i;
        EXPECT_EQ(codec.GetStep(), steps[i]) << i;
    }
    codec.Encode(&x, &byte, 1);  // sixth: still 7, just below full scale
    EXPECT_EQ(byte, 0x07);
    EXPECT_LT(codec.GetPredictor(), 32767);
    EXPECT_GT(codec.GetPredictor(), 30000);
    EXPECT_LT(codec.GetStep(), 24576);
    EXPECT_GT(codec.GetStep(), 20000);

    // The sixth sample left the predictor at 32159. The next code is 0, yet its move of 3014 would
    // pass full scale, so the clamp holds the predictor at 32767 and each further code 0 only
    // shrinks the step, by 230 / 256, down to 127.
    int32_t lastStep = codec.GetStep();
    for (int i = 0; i < 60; ++i) {
        codec.Encode(&x, &byte, 1);
        ASSERT_EQ(byte, 0x00) << i;
        ASSERT_EQ(codec.GetPredictor(), 32767);
        if (lastStep > 127) {
            EXPECT_EQ(codec.GetStep(), std::max(127, lastStep * 230 >> 8));
        }
        lastStep = codec.GetStep();
    }
    EXPECT_EQ(codec.GetStep(), 127);
}

TEST(Adpcm, StepStaysInsideItsLimits)
{
    // Full-scale alternation drives the step to its ceiling; silence after
    // it brings it down to its floor.
    std::vector<int16_t> swings(200);
    for (size_t i = 0; i < swings.size(); ++i) swings[i] = (i % 2) ? -32768 : 32767;
    CAdpcmCodec codec;
    codec.Reset();
    std::vector<uint8_t> out(100);
    int32_t maxStep = 0;
    for (size_t i = 0; i < swings.size(); ++i) {
        codec.Encode(&swings[i], out.data(), 1);
        maxStep = std::max(maxStep, codec.GetStep());
        ASSERT_LE(codec.GetStep(), 24576);
    }
    EXPECT_EQ(maxStep, 24576);
    const int16_t zero = 0;
    for (int i = 0; i < 200; ++i) {
        codec.Encode(&zero, out.data(), 1);
        ASSERT_GE(codec.GetStep(), 127);
    }
    EXPECT_EQ(codec.GetStep(), 127);
}

TEST(Adpcm, EncoderPredictionIsWhatTheDecoderOutputs)
{
    // An odd count leaves a padding nibble at the end. Decode turns it into a sample too, so the
    // comparison below runs over the input's length and not the output's.
    const std::vector<int16_t> in = Scramble(4001, 7);
    CAdpcmCodec codec;
    codec.Reset();
    std::vector<uint8_t> codes((in.size() + 1) / 2);
    std::vector<int32_t> predicted(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        uint8_t byte = 0;
        codec.Encode(&in[i], &byte, 1);
        CAdpcmCodec::PutCode(codes.data(), static_cast<int>(i), byte & 0x0F);
        predicted[i] = codec.GetPredictor();
    }
    EXPECT_EQ(codes, Encode(in));
    const std::vector<int16_t> out = Decode(codes);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], predicted[i]) << i;
}

TEST(Adpcm, OddCountSizesAndPadding)
{
    for (int n : {1, 3, 5, 999}) {
        const std::vector<int16_t> in = Scramble(static_cast<size_t>(n), static_cast<uint32_t>(n));
        // The guard byte lies just past the (n + 1) / 2 bytes the codes may take, and is removed
        // before decoding so that it is not read as two more codes.
        std::vector<uint8_t> codes(static_cast<size_t>(n + 1) / 2 + 1, 0xEE);  // one guard byte
        CAdpcmCodec codec;
        codec.Reset();
        codec.Encode(in.data(), codes.data(), n);
        const size_t used = static_cast<size_t>(n + 1) / 2;
        EXPECT_EQ(codes[used - 1] & 0xF0, 0) << n;
        EXPECT_EQ(codes[used], 0xEE) << n;  // nothing written past (n + 1) / 2
        codes.pop_back();
        EXPECT_EQ(Decode(codes).size(), static_cast<size_t>(n + 1)) << n;
    }
}

TEST(Adpcm, NothingWrittenForEmptyCounts)
{
    const int16_t x = 1000;
    uint8_t byte = 0xEE;
    CAdpcmCodec codec;
    codec.Reset();
    codec.Encode(&x, &byte, 0);
    // A negative count must behave like 0, leaving both the output and the starting state as they
    // were.
    codec.Encode(&x, &byte, -5);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(codec.GetPredictor(), 0);
    EXPECT_EQ(codec.GetStep(), 127);
}

TEST(Adpcm, PutCodeNibbles)
{
    uint8_t codes[2] = {0xAB, 0xCD};
    CAdpcmCodec::PutCode(codes, 0, 0x5);  // even: whole byte
    EXPECT_EQ(codes[0], 0x05);
    CAdpcmCodec::PutCode(codes, 1, 0x9);  // odd: high nibble only
    EXPECT_EQ(codes[0], 0x95);
    CAdpcmCodec::PutCode(codes, 3, 0x2);
    EXPECT_EQ(codes[1], 0x2D);
}

TEST(Adpcm, StateCarriesOverWithoutReset)
{
    const std::vector<int16_t> in = {1000, 2000, 3000, 3000, 0, -1000};
    CAdpcmCodec codec;
    codec.Reset();
    std::vector<uint8_t> first(3), second(3);
    codec.Encode(in.data(), first.data(), 6);
    codec.Encode(in.data(), second.data(), 6);
    // The second run starts at predictor -586 and step 3382, where the first sample, 1000, lies
    // only one quarter step away: its code is 1 instead of 7.
    EXPECT_NE(first, second);
    codec.Reset();
    codec.Encode(in.data(), second.data(), 6);
    EXPECT_EQ(first, second);
}

TEST(Adpcm, SineSurvivesARoundTrip)
{
    // 440 Hz at 16 kHz, three quarters of full scale, one second.
    const int n = 16000;
    std::vector<int16_t> in(n);
    for (int i = 0; i < n; ++i)
        in[i] = static_cast<int16_t>(std::lround(24576.0 * std::sin(2.0 * M_PI * 440.0 * i / 16000.0)));
    const std::vector<int16_t> out = Decode(Encode(in));
    double signal = 0, noise = 0;
    for (int i = 0; i < n; ++i) {
        signal += double(in[i]) * in[i];
        const double e = double(out[i]) - in[i];
        noise += e * e;
    }
    const double snr = 10.0 * std::log10(signal / noise);
    std::printf("ADPCM round trip of a 440 Hz sine at 16 kHz: SNR %.1f dB\n", snr);
    RecordProperty("snr_db", std::to_string(snr));
    // 30 dB means the error holds less than a thousandth of the signal's energy, summed over the
    // whole second including the start, where the step is still growing.
    EXPECT_GT(snr, 30.0);
}

namespace {

// The rule as plainly written, one branch per bit: the codec's loops must
// give exactly its codes and samples.
struct PlainRule {
    int32_t predictor = 0;
    int32_t step = 127;
    int32_t Apply(uint32_t code)
    {
        // Factors in 256ths: sizes 0 to 3 shrink the step to about 0.9 of itself, and 4 to 7 grow
        // it, up to about 2.4 times.
        static constexpr int32_t scale[8] = {230, 230, 230, 230, 307, 409, 512, 614};
        const int j = code & 7;
        // Together the terms come to about (j + 1/2) quarter steps, the middle of the range that
        // code j stands for. Each term is cut to an integer on its own, so step 127 with j = 7
        // gives 236, where 127 * 15 / 8 would give 238.
        int32_t delta = step / 8;
        if (j & 4) delta += step;
        if (j & 2) delta += step / 2;
        if (j & 1) delta += step / 4;
        predictor = (code & 8) ? predictor - delta : predictor + delta;
        predictor = std::max(-32768, std::min(32767, predictor));
        // The step changes only after delta was taken from the old one; the decoder depends on the
        // same order.
        step = std::max(127, std::min(24576, (step * scale[j]) >> 8));
        return predictor;
    }
    uint32_t Code(int32_t sample) const
    {
        const int32_t d = sample - predictor;
        // The step never falls below 127, so the divisor is at least 31 and cannot be zero.
        const int32_t j = std::min((d < 0 ? -d : d) / (step / 4), 7);
        // A difference of 0 counts as positive and gives code 0, not 8. Code leaves the state
        // alone; Apply must follow with the same code before the next sample.
        return static_cast<uint32_t>((d < 0 ? 8 : 0) | j);
    }
};

} // namespace

TEST(Adpcm, LoopsGiveExactlyThePlainRule)
{
    std::vector<std::vector<int16_t>> signals;
    signals.push_back(Scramble(4097, 7));
    std::vector<int16_t> tones, square, walk, quiet;
    uint32_t seed = 99;
    int32_t level = 0;
    for (int i = 0; i < 6001; ++i) {
        tones.push_back(static_cast<int16_t>(20000 * std::sin(i * 0.031) + 9000 * std::sin(i * 0.77)));
        // Swings between the extremes every 37 samples, long enough to run the predictor into its
        // clamps.
        square.push_back((i / 37) % 2 ? 32767 : -32768);
        seed = seed * 1664525u + 1013904223u;
        level = std::max(-32768, std::min(32767, level + static_cast<int32_t>(seed >> 22) - 512));
        walk.push_back(static_cast<int16_t>(level));
        // Values from -8 to 7 stay less than 31 away from the predictor, so the step never leaves
        // its floor.
        quiet.push_back(static_cast<int16_t>((seed >> 28) - 8));
    }
    signals.insert(signals.end(), {tones, square, walk, quiet});

    for (const auto& signal : signals) {
        PlainRule rule;
        std::vector<uint8_t> expected((signal.size() + 1) / 2, 0);
        for (size_t i = 0; i < signal.size(); ++i) {
            const uint32_t code = rule.Code(signal[i]);
            rule.Apply(code);
            expected[i / 2] |= static_cast<uint8_t>(code << (i % 2 ? 4 : 0));
        }
        const std::vector<uint8_t> codes = Encode(signal);
        ASSERT_EQ(codes, expected);

        // Every byte value decodes as the rule says, the codes of real
        // sound and arbitrary bytes alike.
        std::vector<uint8_t> bytes = codes;
        // 167 is odd, so b * 167 modulo 256 meets every byte value exactly once, in scattered
        // order, starting from the state the real codes left behind.
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b * 167));
        PlainRule decoder;
        std::vector<int16_t> samples;
        for (uint8_t b : bytes) {
            samples.push_back(static_cast<int16_t>(decoder.Apply(b & 0x0F)));
            samples.push_back(static_cast<int16_t>(decoder.Apply(b >> 4)));
        }
        ASSERT_EQ(Decode(bytes), samples);
    }
}
