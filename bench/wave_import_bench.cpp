// Importing a minute of mono 16-bit sound at 44.1 kHz (a 5.3 MB file) from
// a WAVE and from an AIFF file, as the voice editors load a sample: to
// ADPCM (the automatic option), to 8-bit and unconverted. Reports the peak
// of the heap during one import (operator new, counted by heap_counter.h)
// in MB beside the time.
//
// With the outside sound-file library installed (Debian libsndfile1-dev),
// it reads the same files in the same run into 16-bit samples, and each
// import reports its time against that reader's as `time_vs_sndfile` (our
// time divided by the reader's).
#include "bench_songs.h"
#include "heap_counter.h"

#include "fake_app_services.h"
#include "sound/wave_file_reader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef SONQUILL_HAVE_SNDFILE
#include <sndfile.h>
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

double SndfileSeconds(const std::string& path)
{
    std::vector<int16_t> samples;
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ReadBySndfile(path, samples);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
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
    services.app.zrMode = 5;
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
#ifdef SONQUILL_HAVE_SNDFILE
    // The time of one import over the outside reader's, both the best of
    // five runs made now, one after the other.
    double ours = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        CWaveFileReader reader;
        uint8_t error = 0;
        if (kind == kUnconverted)
            reader.LoadUnconverted(path, error);
        else
            reader.Load(path, kind == kAdpcm ? CWaveFileReader::kLoadAdpcm : CWaveFileReader::kLoadPcm8, error);
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["time_vs_sndfile"] = ours / SndfileSeconds(path);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
