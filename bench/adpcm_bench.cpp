// 4-bit ADPCM coding and decoding of a minute of sound, in samples per
// second: pure tones (arg 0), whose codes repeat, and a drum loop over
// tones with a noise floor (arg 1), as sampled instruments sound. The codes and samples are checked against a run of the rule as
// plainly written (one branch per bit, a division per code), which is also
// timed: the codec's loops must give exactly its output.
#include "bench_songs.h"

#include "sound/adpcm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Tones with a noise floor and a decaying noise burst (a drum hit) every
// half second.
std::vector<int16_t> DrumLoop()
{
    std::vector<int16_t> x = bench::Tones(bench::kImportSeconds, bench::kImportRate);
    uint32_t seed = 2024;
    for (size_t i = 0; i < x.size(); ++i) {
        // Unsigned arithmetic wraps at 2^32, so the fixed seed gives the same noise in every run.
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(static_cast<int32_t>(seed) >> 16) / 32768.0;
        const double sinceHit = static_cast<double>(i % (bench::kImportRate / 2)) / bench::kImportRate;
        // The noise peak falls from 12600 at the hit to about 1200 after 0.1 s (600 + 12000 *
        // e^-3). With 0.6 of a full-scale tone the sum stays within about 32261, so the clamp
        // below cuts only once a factor is raised.
        const double v = 0.6 * x[i] + noise * (600.0 + 12000.0 * std::exp(-sinceHit * 30.0));
        x[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return x;
}

// The sound of the running benchmark, empty until UseSound fills it: a benchmark calls UseSound
// before Sound or Codes.
std::vector<int16_t> g_sound;

const std::vector<int16_t>& Sound()
{
    return g_sound;
}

void UseSound(const benchmark::State& state)
{
    // Both sounds are made once, on the first call and whichever the argument, and so outside the
    // timed loops.
    static const std::vector<int16_t> tones = bench::Tones(bench::kImportSeconds, bench::kImportRate);
    static const std::vector<int16_t> drums = DrumLoop();
    g_sound = state.range(0) == 0 ? tones : drums;
}

// The rule as plainly written.
struct PlainRule {
    int32_t predictor = 0;
    int32_t step = 127;
    int32_t Apply(uint32_t code)
    {
        static constexpr int32_t scale[8] = {230, 230, 230, 230, 307, 409, 512, 614};
        const int j = code & 7;
        // The eighth of a step is added for every code, so even code 0 moves the predictor. From
        // the start state code 3 gives 15 + 63 + 31 = 109, each part rounded down by itself.
        int32_t delta = step / 8;
        if (j & 4) delta += step;
        if (j & 2) delta += step / 2;
        if (j & 1) delta += step / 4;
        predictor = std::clamp((code & 8) ? predictor - delta : predictor + delta, -32768, 32767);
        // The factors are in 256ths: codes with a magnitude of 0 to 3 shrink the step to about
        // 0.9, the larger ones widen it up to about 2.4 times. The floor of 127 keeps step / 4 at
        // 31 or more, so the division in Encode never meets zero.
        step = std::clamp((step * scale[j]) >> 8, 127, 24576);
        return predictor;
    }
    // Goes on from the current predictor and step, so callers use a fresh PlainRule for each whole
    // sound.
    void Encode(const std::vector<int16_t>& x, std::vector<uint8_t>& codes)
    {
        codes.assign((x.size() + 1) / 2, 0);
        for (size_t i = 0; i < x.size(); ++i) {
            const int32_t d = x[i] - predictor;
            // A first sample of 100 gives 100 / (127 / 4) = 3, code 3, and the predictor goes to
            // 109.
            const uint32_t code = static_cast<uint32_t>((d < 0 ? 8 : 0) | std::min((d < 0 ? -d : d) / (step / 4), 7));
            // The encoder follows the decoder's rounded value, not the true sample, so that coding
            // errors do not add up.
            Apply(code);
            // The first sample of a pair takes the low half of the byte; after an odd count the
            // last high half stays 0.
            codes[i / 2] |= static_cast<uint8_t>(code << (i % 2 ? 4 : 0));
        }
    }
    void Decode(const std::vector<uint8_t>& codes, std::vector<int16_t>& y)
    {
        y.resize(2 * codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            y[2 * i] = static_cast<int16_t>(Apply(codes[i] & 0x0F));
            y[2 * i + 1] = static_cast<int16_t>(Apply(codes[i] >> 4));
        }
    }
};

std::vector<uint8_t> Codes()
{
    std::vector<uint8_t> codes((Sound().size() + 1) / 2);
    CAdpcmCodec codec;
    codec.Reset();
    codec.Encode(Sound().data(), codes.data(), static_cast<int>(Sound().size()));
    return codes;
}

void BM_Encode(benchmark::State& state)
{
    UseSound(state);
    state.SetLabel(state.range(0) == 0 ? "tones" : "drum loop");
    const std::vector<int16_t>& x = Sound();
    std::vector<uint8_t> codes((x.size() + 1) / 2);
    for (auto _ : state) {
        CAdpcmCodec codec;
        codec.Reset();
        codec.Encode(x.data(), codes.data(), static_cast<int>(x.size()));
        benchmark::DoNotOptimize(codes.data());
    }
    // Checked after the timed loop, on the codes of its last pass.
    std::vector<uint8_t> plain;
    PlainRule().Encode(x, plain);
    if (plain != codes)
        state.SkipWithError("the codes differ from the plain rule's");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}

void BM_Decode(benchmark::State& state)
{
    UseSound(state);
    state.SetLabel(state.range(0) == 0 ? "tones" : "drum loop");
    const std::vector<uint8_t> codes = Codes();
    std::vector<int16_t> y(2 * codes.size());
    for (auto _ : state) {
        // The count is in code bytes, and two samples come out of each.
        AdpcmDecode(codes.data(), y.data(), static_cast<int>(codes.size()));
        benchmark::DoNotOptimize(y.data());
    }
    std::vector<int16_t> plain;
    PlainRule().Decode(codes, plain);
    if (plain != y)
        state.SkipWithError("the samples differ from the plain rule's");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(y.size()));
}

void BM_PlainRuleEncode(benchmark::State& state)
{
    UseSound(state);
    state.SetLabel(state.range(0) == 0 ? "tones" : "drum loop");
    std::vector<uint8_t> codes;
    for (auto _ : state) {
        PlainRule().Encode(Sound(), codes);
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Sound().size()));
}

void BM_PlainRuleDecode(benchmark::State& state)
{
    UseSound(state);
    state.SetLabel(state.range(0) == 0 ? "tones" : "drum loop");
    const std::vector<uint8_t> codes = Codes();
    std::vector<int16_t> y;
    for (auto _ : state) {
        PlainRule().Decode(codes, y);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(2 * codes.size()));
}

} // namespace

BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->ArgName("sound")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->ArgName("sound")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRuleEncode)->Arg(0)->Arg(1)->ArgName("sound")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRuleDecode)->Arg(0)->Arg(1)->ArgName("sound")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
