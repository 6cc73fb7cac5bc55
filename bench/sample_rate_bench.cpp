// Converts a minute of audio between the rates the voice sets meet and
// reports output samples per second, with the error of the result against
// the ideal output, and the build it measures (in the context printed
// first). With the outside resampler installed (Debian libsamplerate0-dev),
// the same conversions by its fastest sinc converter (SINC_FASTEST) run
// beside ours in 15 interleaved rounds, and each of ours reports the CPU
// milliseconds of the medians (ours_ms, samplerate_ms) and its time over the
// outside one's (vs_samplerate).
//
// The test signal is a sum of tones below every Nyquist limit used here,
// so the ideal output is the same tones sampled at the output rate. The
// error is the RMS difference of the 16-bit outputs from it, in dB below
// full scale, leaving out the first and last 10 ms where the filters meet
// the silence around the signal.
#include "sound/sample_rate_converter.h"
#include "sound/sample_stream.h"

#include "cpu_rounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#ifdef SONQUILL_HAVE_SAMPLERATE
#include <samplerate.h>
#endif

namespace {

constexpr double kSeconds = 60.0;
constexpr double kPi = 3.14159265358979323846;

struct Tone { double hz, amplitude, phase; };
constexpr Tone kTones[] = {{311.0, 9000.0, 0.1}, {1093.0, 7000.0, 0.7}, {2297.0, 5000.0, 1.3}, {3109.0, 3000.0, 2.1}};

double Ideal(double seconds)
{
    double v = 0.0;
    for (const Tone& t : kTones)
        v += t.amplitude * std::sin(2 * kPi * t.hz * seconds + t.phase);
    return v;
}

std::vector<int16_t> Signal(uint32_t rate)
{
    const int64_t n = static_cast<int64_t>(kSeconds * rate);
    std::vector<int16_t> x(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(Ideal(static_cast<double>(i) / rate)));
    return x;
}

// RMS error against the ideal, in dB relative to full scale.
double ErrorDb(const std::vector<int16_t>& out, uint32_t rate)
{
    const size_t edge = rate / 100;
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = edge; i + edge < out.size(); ++i) {
        const double d = out[i] - Ideal(static_cast<double>(i) / rate);
        sum += d * d;
        ++count;
    }
    if (count == 0)
        return 0.0;
    return 20.0 * std::log10(std::sqrt(sum / static_cast<double>(count)) / 32768.0);
}

class CBufferSource : public CSampleStream
{
public:
    CBufferSource(const std::vector<int16_t>& x, uint32_t rate) : m_x(x)
    {
        m_format.m_channels = 1;
        m_format.m_bits = 16;
        m_format.m_bytesPerSample = 2;
        m_format.m_bytesPerFrame = 2;
        m_format.m_rate = rate;
        m_format.m_frames = static_cast<int64_t>(x.size());
        m_format.m_dataBytes = 2 * m_format.m_frames;
    }
    int64_t Read(int16_t* buffer, int64_t frames) override
    {
        const int64_t n = std::min(frames, static_cast<int64_t>(m_x.size()) - m_at);
        if (n > 0)
            std::memcpy(buffer, m_x.data() + m_at, static_cast<size_t>(n) * 2);
        m_at += n;
        return n;
    }

private:
    const std::vector<int16_t>& m_x;
    int64_t m_at = 0;
};

// The voice sets' settings: 256 taps, a table up to L = 640 and 81920 entries.
std::vector<int16_t> ConvertOurs(const std::vector<int16_t>& x, uint32_t in, uint32_t out)
{
    CBufferSource source(x, in);
    CSampleRateConverter conv(&source);
    if (conv.Setup(out, 256, 640, 81920) != 0)
        return {};
    std::vector<int16_t> y(static_cast<size_t>(conv.GetFrames()));
    int64_t done = 0;
    while (done < static_cast<int64_t>(y.size())) {
        const int64_t n = conv.Read(y.data() + done, std::min<int64_t>(4096, static_cast<int64_t>(y.size()) - done));
        if (n <= 0)
            break;
        done += n;
    }
    y.resize(static_cast<size_t>(done));
    return y;
}

#ifdef SONQUILL_HAVE_SAMPLERATE
std::vector<int16_t> ConvertOutside(const std::vector<float>& xf, uint32_t in, uint32_t out);
#endif

void BM_Ours(benchmark::State& state)
{
    const auto in = static_cast<uint32_t>(state.range(0));
    const auto out = static_cast<uint32_t>(state.range(1));
    const std::vector<int16_t> x = Signal(in);
    std::vector<int16_t> y;
    for (auto _ : state) {
        y = ConvertOurs(x, in, out);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(y.size()));
    state.counters["error_dBFS"] = ErrorDb(y, out);
#ifdef SONQUILL_HAVE_SAMPLERATE
    // Our time beside the outside converter's on the same input; its input
    // made float once, as it takes it (its output is made 16-bit as ours).
    std::vector<float> xf(x.size());
    src_short_to_float_array(x.data(), xf.data(), static_cast<int>(x.size()));
    const std::vector<double> medians = bench::InterleavedMedians(
        15, {[&] { benchmark::DoNotOptimize(ConvertOurs(x, in, out).data()); },
             [&] { benchmark::DoNotOptimize(ConvertOutside(xf, in, out).data()); }});
    state.counters["ours_ms"] = medians[0] * 1e3;
    state.counters["samplerate_ms"] = medians[1] * 1e3;
    state.counters["vs_samplerate"] = medians[0] / medians[1];
#endif
}

#ifdef SONQUILL_HAVE_SAMPLERATE
std::vector<int16_t> ConvertOutside(const std::vector<float>& xf, uint32_t in, uint32_t out)
{
    const double ratio = static_cast<double>(out) / in;
    std::vector<float> yf(static_cast<size_t>(std::ceil(static_cast<double>(xf.size()) * ratio)) + 16);
    SRC_DATA d{};
    d.data_in = xf.data();
    d.data_out = yf.data();
    d.input_frames = static_cast<long>(xf.size());
    d.output_frames = static_cast<long>(yf.size());
    d.src_ratio = ratio;
    if (src_simple(&d, SRC_SINC_FASTEST, 1) != 0)
        return {};
    std::vector<int16_t> y(static_cast<size_t>(d.output_frames_gen));
    src_float_to_short_array(yf.data(), y.data(), static_cast<int>(y.size()));
    return y;
}

void BM_Outside(benchmark::State& state)
{
    const auto in = static_cast<uint32_t>(state.range(0));
    const auto out = static_cast<uint32_t>(state.range(1));
    const std::vector<int16_t> x = Signal(in);
    std::vector<float> xf(x.size());
    src_short_to_float_array(x.data(), xf.data(), static_cast<int>(x.size()));
    std::vector<int16_t> y;
    for (auto _ : state) {
        y = ConvertOutside(xf, in, out);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(y.size()));
    state.counters["error_dBFS"] = ErrorDb(y, out);
}
#endif

// 44100 -> 8000 and 22050 -> 8000 use the coefficient table, 11025 ->
// 16000 its largest, 8000 -> 16000 a small one; 12345 -> 8000 lies off the
// table (its phases computed once and kept).
void Rates(benchmark::internal::Benchmark* b)
{
    b->Args({44100, 8000})->Args({8000, 16000})->Args({12345, 8000})->Args({22050, 8000})->Args({11025, 16000});
    b->ArgNames({"in", "out"})->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

} // namespace

BENCHMARK(BM_Ours)->Apply(Rates);
#ifdef SONQUILL_HAVE_SAMPLERATE
BENCHMARK(BM_Outside)->Apply(Rates);
#endif

int main(int argc, char** argv)
{
    benchmark::AddCustomContext("build", bench::BuildName());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
