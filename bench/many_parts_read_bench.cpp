// Reading files of legal shape that hold very many of one part, each part of
// which once cost a walk over all the others:
//   BM_Vz5SharedWaves       a ".vz5" voice set of 100,000 RAM-wave PCM voices
//                           and 100,000 wave records, all of wave number 0
//                           (6 MB): what a user default voice set beside the
//                           program costs at every start in chip mode ZR-5
//   BM_Z3nManyTracks/1      a ".Z3N" of 65,535 tracks of one note (1.3 MB),
//                           every note at a tick of its own
//   BM_Z3nManyTracks/10     the same with ten notes a track (6 MB)
//   BM_SmfManyTracksZr2     a ".mid" of 32,000 tracks of one note, read in
//                           chip mode ZR-2
// each read whole into a fresh voice set or song, as the program reads it.
// Goal: each well under a second. The files are made here, in memory, the
// same on every run (core/tests/support/worst_shapes.h).
#include "bench/bench_songs.h"
#include "bench/cpu_rounds.h"

#include "core/document/zr1_doc.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "fake_app_services.h"
#include "fake_gv_services.h"
#include "formats/document_io.h"
#include "formats/output_image_builders.h"
#include "formats/tool_smf_codec_factory.h"
#include "worst_shapes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using bench::Bytes;

constexpr uint32_t kVz5Voices = 100000;
constexpr uint32_t kZ3nTracks = 65535;
constexpr uint32_t kZr2Tracks = 32000;

// Reads `file` once an iteration through `read`, which answers whether it
// read; the time includes dropping what was read.
template <class Read>
void MeasureReads(benchmark::State& state, const Bytes& file, Read read)
{
    for (auto _ : state) {
        if (!read()) {
            state.SkipWithError("the file did not read");
            return;
        }
    }
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_Vz5SharedWaves(benchmark::State& state)
{
    static const Bytes file = worst::SharedWaveVoiceSet(kVz5Voices);
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr5;
    MeasureReads(state, file, [&] {
        CVoiceSet set;
        return set.ReadVz5Image(file.data(), file.size(), 0) == 1 && set.GetCount() == static_cast<int>(kVz5Voices);
    });
}

void BM_Z3nManyTracks(benchmark::State& state)
{
    const Bytes file = worst::ManyTrackSong(kZ3nTracks, static_cast<uint32_t>(state.range(0)));
    ScopedFakeServices services;
    ScopedFakeGvServices gv;
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass3;
    services.app.installedContentsClass = contents::kClass3;
    InstallToolSmfCodecFactory(true);
    MeasureReads(state, file, [&] {
        CZR1Doc doc;
        doc.SetChipMode(chip::kZr3);
        return doc.ReadNativeImage(file.data(), file.size()) == 1;
    });
    InstallToolSmfCodecFactory(false);
}

void BM_SmfManyTracksZr2(benchmark::State& state)
{
    static const Bytes file = worst::ManyTrackSong(kZr2Tracks, 1);
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr2;
    MeasureReads(state, file, [&] {
        CZR1Doc doc;
        doc.SetChipMode(chip::kZr2);
        return doc.ReadSmfZR1Image(file.data(), file.size()) == 1;
    });
}

// The report names the build it measures, as bench/run-all reads it (set
// before the main below reads the context).
const bool kBuildNamed = (benchmark::AddCustomContext("build", bench::BuildName()), true);

} // namespace

BENCHMARK(BM_Vz5SharedWaves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Z3nManyTracks)->Arg(1)->Arg(10)->ArgName("notes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmfManyTracksZr2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
