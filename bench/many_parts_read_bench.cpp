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
// same on every run.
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

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using bench::Bytes;

constexpr uint32_t kVz5Voices = 100000;
constexpr uint32_t kZ3nTracks = 65535;
constexpr uint32_t kZr2Tracks = 32000;

void PutChunk(Bytes& out, const char* id, const Bytes& body)
{
    out.insert(out.end(), id, id + 4);
    bench::PutBE(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// Voices of distinct keys (bank MSB 125, programs 1 to 127, every note),
// each a RAM-wave PCM voice of wave number 0, then as many wave records of
// number 0 with one sample each. Voice record: number, name, the count of
// the bytes after it (21), MSB, LSB, program, note, type 1 (PCM), the PCM
// block; wave record: number, name, count (samples + 1), format, samples.
Bytes SharedWaveVoiceSet()
{
    Bytes voices;
    for (uint32_t n = 0; n < kVz5Voices; ++n) {
        CVoiceItem voice;
        voice.SetKind(1);
        voice.SetSamplingRate(8000);
        voice.SetWaveId(0);
        bench::PutBE(voices, n & 0xFFFF, 2);
        Bytes name(16, 0);
        std::memcpy(name.data(), "Shared", 6);
        voices.insert(voices.end(), name.begin(), name.end());
        voices.push_back(21);
        voices.insert(voices.end(), {125, static_cast<uint8_t>(n / (127 * 128)),
                                     static_cast<uint8_t>(1 + n / 128 % 127), static_cast<uint8_t>(n % 128), 1});
        voices.insert(voices.end(), voice.GetPcmParams(), voice.GetPcmParams() + CVoiceItem::kPcmSize);
    }
    Bytes waves;
    for (uint32_t n = 0; n < kVz5Voices; ++n) {
        waves.push_back(0);
        Bytes name(16, 0);
        std::memcpy(name.data(), "Wave", 4);
        waves.insert(waves.end(), name.begin(), name.end());
        bench::PutBE(waves, 2, 2);   // one sample
        waves.push_back(0);
        waves.push_back(static_cast<uint8_t>(n));
    }
    Bytes file;
    PutChunk(file, "VOZ5", voices);
    PutChunk(file, "WVZ5", waves);
    return file;
}

// A format-1 song of `tracks` tracks, each of `notes` notes of one tick;
// track t plays its notes at ticks t, t + 65,536, t + 2 x 65,536 and on, so
// that every note starts at a tick of its own.
Bytes ManyTrackSong(uint32_t tracks, uint32_t notes)
{
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    bench::PutBE(file, tracks, 2);
    bench::PutBE(file, 480, 2);
    for (uint32_t t = 0; t < tracks; ++t) {
        const uint8_t channel = static_cast<uint8_t>(t % 8);
        const uint8_t key = static_cast<uint8_t>(48 + t % 24);
        Bytes body;
        for (uint32_t n = 0; n < notes; ++n) {
            bench::PutVlq(body, n == 0 ? t : 65535);
            body.insert(body.end(), {static_cast<uint8_t>(0x90 | channel), key, 100});
            bench::PutVlq(body, 1);
            body.insert(body.end(), {static_cast<uint8_t>(0x80 | channel), key, 0});
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        bench::AppendTrack(file, body);
    }
    return file;
}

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
    static const Bytes file = SharedWaveVoiceSet();
    ScopedFakeServices services;
    services.app.zrMode = 5;
    MeasureReads(state, file, [&] {
        CVoiceSet set;
        return set.ReadVz5Image(file.data(), file.size(), 0) == 1 && set.GetCount() == static_cast<int>(kVz5Voices);
    });
}

void BM_Z3nManyTracks(benchmark::State& state)
{
    const Bytes file = ManyTrackSong(kZ3nTracks, static_cast<uint32_t>(state.range(0)));
    ScopedFakeServices services;
    ScopedFakeGvServices gv;
    services.app.zrMode = 3;
    services.app.contentsClass = 3;
    services.app.installedContentsClass = 3;
    InstallToolSmfCodecFactory(true);
    MeasureReads(state, file, [&] {
        CZR1Doc doc;
        doc.SetChipMode(3);
        return doc.ReadNativeImage(file.data(), file.size()) == 1;
    });
    InstallToolSmfCodecFactory(false);
}

void BM_SmfManyTracksZr2(benchmark::State& state)
{
    static const Bytes file = ManyTrackSong(kZr2Tracks, 1);
    ScopedFakeServices services;
    services.app.zrMode = 2;
    MeasureReads(state, file, [&] {
        CZR1Doc doc;
        doc.SetChipMode(2);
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
