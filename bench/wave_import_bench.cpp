// Importing a minute of mono 16-bit sound at 44.1 kHz (a 5.3 MB file) from
// a WAVE and from an AIFF file, as the voice editors load a sample: to
// ADPCM (the automatic option), to 8-bit and unconverted. Reports the peak
// of the heap during one import (operator new, counted by heap_counter.h)
// in MB beside the time, and the build it measures (its type and compiler
// options, in the context printed first).
//
// With the outside sound-file libraries installed (Debian libsndfile1-dev
// and libsox-dev; either is optional), each import is also timed against
// their plain read of the same file into a new array of samples (16-bit for
// libsndfile, libsox's own 32-bit ones), in 31 interleaved rounds: the
// counters are the CPU milliseconds of the medians (ours_ms, sndfile_ms,
// sox_ms) and our time over each peer's (vs_sndfile, vs_sox).
#include "bench_songs.h"
#include "cpu_rounds.h"
#include "heap_counter.h"

#include "fake_app_services.h"
#include "sound/wave_file_reader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef SONQUILL_HAVE_SNDFILE
#include <sndfile.h>
#endif
#ifdef SONQUILL_HAVE_SOX
#include <sox.h>
#endif

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("sonquill_wave_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        const std::vector<int16_t> x = bench::Tones(bench::kImportSeconds, bench::kImportRate);
        bench::WriteFile((f / "minute.wav").string(), bench::WaveFile(x, bench::kImportRate));
        bench::WriteFile((f / "minute.aif").string(), bench::AiffFile(x, bench::kImportRate));
        return f;
    }();
    return folder;
}

std::string File(bool aiff)
{
    return (Folder() / (aiff ? "minute.aif" : "minute.wav")).string();
}

#ifdef SONQUILL_HAVE_SNDFILE
// The outside library's plain read of the whole file into 16-bit samples.
size_t ReadBySndfile(const std::string& path, std::vector<int16_t>& samples)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return 0;
    samples.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(f, samples.data(), info.frames);
    sf_close(f);
    return static_cast<size_t>(got);
}

// The same into a new array, as an import makes one.
size_t NewReadBySndfile(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return 0;
    auto samples = std::make_unique_for_overwrite<int16_t[]>(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(f, samples.get(), info.frames);
    benchmark::DoNotOptimize(samples.get());
    sf_close(f);
    return static_cast<size_t>(got);
}
#endif

#ifdef SONQUILL_HAVE_SOX
// The other outside library's plain read of the whole file into its own
// 32-bit samples, into a new array.
size_t NewReadBySox(const std::string& path)
{
    sox_format_t* f = sox_open_read(path.c_str(), nullptr, nullptr, nullptr);
    if (!f)
        return 0;
    const size_t length = static_cast<size_t>(f->signal.length);
    auto samples = std::make_unique_for_overwrite<sox_sample_t[]>(length);
    const size_t got = sox_read(f, samples.get(), length);
    benchmark::DoNotOptimize(samples.get());
    sox_close(f);
    return got;
}
#endif

enum Kind { kAdpcm, kPcm8, kUnconverted };

void BM_Import(benchmark::State& state)
{
    const bool aiff = state.range(0) != 0;
    const Kind kind = static_cast<Kind>(state.range(1));
    static const char* const kKinds[] = {"ADPCM", "8-bit", "unconverted"};
    state.SetLabel(std::string(aiff ? "AIFF " : "WAVE ") + kKinds[kind]);
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr5;
    const std::string path = File(aiff);
    size_t peak = 0;
    for (auto _ : state) {
        const size_t base = bench::ResetPeak();
        {
            CWaveFileReader reader;
            uint8_t error = 0;
            const bool ok = kind == kUnconverted ? reader.LoadUnconverted(path, error)
                                                 : reader.Load(path, kind == kAdpcm ? CWaveFileReader::kLoadAdpcm
                                                                                    : CWaveFileReader::kLoadPcm8,
                                                               error);
            if (!ok) {
                state.SkipWithError("the import failed");
                return;
            }
            benchmark::DoNotOptimize(reader.GetChannelData(0));
        }
        peak = std::max(peak, bench::PeakSince(base));
    }
    const double fileBytes = static_cast<double>(fs::file_size(path));
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_file"] = static_cast<double>(peak) / fileBytes;
    // Our import beside the outside readers' plain reads, interleaved.
    std::vector<std::function<void()>> jobs = {[&] {
        CWaveFileReader reader;
        uint8_t error = 0;
        if (kind == kUnconverted)
            reader.LoadUnconverted(path, error);
        else
            reader.Load(path, kind == kAdpcm ? CWaveFileReader::kLoadAdpcm : CWaveFileReader::kLoadPcm8, error);
        benchmark::DoNotOptimize(reader.GetChannelData(0));
    }};
#ifdef SONQUILL_HAVE_SNDFILE
    jobs.push_back([&] { NewReadBySndfile(path); });
#endif
#ifdef SONQUILL_HAVE_SOX
    jobs.push_back([&] { NewReadBySox(path); });
#endif
    const std::vector<double> medians = bench::InterleavedMedians(31, jobs);
    state.counters["ours_ms"] = medians[0] * 1e3;
    [[maybe_unused]] size_t next = 1;
#ifdef SONQUILL_HAVE_SNDFILE
    state.counters["sndfile_ms"] = medians[next] * 1e3;
    state.counters["vs_sndfile"] = medians[0] / medians[next];
    ++next;
#endif
#ifdef SONQUILL_HAVE_SOX
    state.counters["sox_ms"] = medians[next] * 1e3;
    state.counters["vs_sox"] = medians[0] / medians[next];
#endif
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fileBytes));
}

#ifdef SONQUILL_HAVE_SNDFILE
void BM_Sndfile(benchmark::State& state)
{
    const bool aiff = state.range(0) != 0;
    state.SetLabel(aiff ? "AIFF" : "WAVE");
    const std::string path = File(aiff);
    std::vector<int16_t> samples;
    size_t peak = 0;
    for (auto _ : state) {
        const size_t base = bench::ResetPeak();
        if (ReadBySndfile(path, samples) == 0) {
            state.SkipWithError("the outside reader failed");
            return;
        }
        peak = std::max(peak, bench::PeakSince(base));
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}
#endif

} // namespace

BENCHMARK(BM_Import)
    ->ArgsProduct({{0, 1}, {kAdpcm, kPcm8, kUnconverted}})
    ->ArgNames({"aiff", "kind"})
    ->Unit(benchmark::kMillisecond);
#ifdef SONQUILL_HAVE_SNDFILE
BENCHMARK(BM_Sndfile)->Arg(0)->Arg(1)->ArgName("aiff")->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv)
{
    int status = 0;
    if (bench::HandleWriteInputs(argc, argv, status))
        return status;
#ifdef SONQUILL_HAVE_SOX
    if (sox_init() != SOX_SUCCESS)
        return 1;
    sox_globals.verbosity = 0;
#endif
    benchmark::AddCustomContext("build", bench::BuildName());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
#ifdef SONQUILL_HAVE_SOX
    sox_quit();
#endif
    return 0;
}
