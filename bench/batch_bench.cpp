// The batch conversion's main paths in process, on songs of about 8, 20
// and 53 kB and a 17-minute song of 32,000 notes (bench_songs.h):
//   BM_BatchConversion  load (SMF folder, SMF converter, rebuild of the
//                       song), build, ORVA/Tunlet conversion and write: what
//                       `sonquill song.mid OUTPUT:song.tnf` does after its
//                       start-up
//   BM_SmfImport        the load alone
//   BM_TunletTo/From    the ORVA/Tunlet converter library both ways, on the
//                       tool SMF image the load made and the file it wrote
// in chip mode ZR-3 with contents class 4, with the converter libraries of
// the program folder (SONQUILL_BIN_DIR, else ../bin beside this program).
// The whole process, start-up included, is timed against midicsv by
// bench/whole_process.py, in part 1 of bench/run-all, and its instructions
// are counted in every chip mode and output by bench/batch_instructions
// (part 8), on these songs and bench_songs.h's chord song.
#include "bench_songs.h"

#include "formats/cnv_interface.h"
#include "core/document/zr1_doc.h"
#include "fake_app_services.h"
#include "fake_gv_services.h"
#include "formats/cnv_library.h"
#include "formats/document_io.h"
#include "formats/output_image_builders.h"
#include "formats/tool_smf_codec_factory.h"
#include "bench/library_bench.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSmfConverterType = 7;     // CnvZR3SMF
constexpr int kTunletConverterType = 20; // CnvZR3OrvaTunlet_SW

fs::path Folder()
{
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("sonquill_batch_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        for (const bench::SongSpec& s : bench::kSongs)
            bench::WriteFile((f / (std::string(s.name) + ".mid")).string(),
                             bench::FormatOneSong(s.notesPerTrack, s.ticksPerNote));
        return f;
    }();
    return folder;
}

bench::Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bench::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The services a conversion asks for, as a batch run of the example
// installation answers them.
struct Session {
    bench::ScopedLoadServices services{chip::kZr3, contents::kClass4};
    std::unique_ptr<CZR1Doc> doc;

    bool Load(const std::string& path)
    {
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chip::kZr3);
        return doc->OnOpenDocument(path) == 1;
    }
    bool Save(const std::string& path) { return doc->OnSaveDocument(path) == 1; }
};

const bench::SongSpec& Song(const benchmark::State& state)
{
    return bench::kSongs[state.range(0)];
}

std::string SongPath(const bench::SongSpec& s)
{
    return (Folder() / (std::string(s.name) + ".mid")).string();
}

void BM_BatchConversion(benchmark::State& state)
{
    const bench::SongSpec& s = Song(state);
    state.SetLabel(s.name);
    const std::string out = (Folder() / (std::string(s.name) + ".tnf")).string();
    Session session;
    for (auto _ : state) {
        if (!session.Load(SongPath(s)) || !session.Save(out)) {
            state.SkipWithError("the conversion failed (are the converter libraries in SONQUILL_BIN_DIR?)");
            return;
        }
    }
    state.counters["song_kB"] = static_cast<double>(fs::file_size(SongPath(s))) / 1000.0;
    state.counters["tnf_kB"] = static_cast<double>(fs::file_size(out)) / 1000.0;
}

void BM_SmfImport(benchmark::State& state)
{
    const bench::SongSpec& s = Song(state);
    state.SetLabel(s.name);
    Session session;
    for (auto _ : state) {
        if (!session.Load(SongPath(s))) {
            state.SkipWithError("the import failed (are the converter libraries in SONQUILL_BIN_DIR?)");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(SongPath(s))));
}

// One converter call with room for `factor` times the input.
uint32_t Convert(int direction, uint32_t flags, const bench::Bytes& in, bench::Bytes& out, int factor)
{
    return bench::ConvertWithLibrary(kTunletConverterType, direction, in, out, flags, factor);
}

// The tool SMF image of a song, as the SMF converter makes it, and the
// ORVA/Tunlet file a batch run writes of it.
struct TunletInputs {
    bench::Bytes toolImage;
    bench::Bytes tunlet;
    uint32_t flags = 0;
};

bool MakeTunletInputs(const bench::SongSpec& s, TunletInputs& inputs)
{
    Session session;
    const std::string out = (Folder() / (std::string(s.name) + "_in.tnf")).string();
    if (!session.Load(SongPath(s)) || !session.Save(out))
        return false;
    inputs.tunlet = ReadAll(out);
    CDocumentIo io;
    uint32_t flags = 0;
    if (!CNV_SUCCEEDED(io.ConvertSmfToToolImage(kSmfConverterType, ReadAll(SongPath(s)), flags, inputs.toolImage)))
        return false;
    inputs.flags = COutputImageBuilders::TimebaseFlag(4);
    return true;
}

void BM_TunletTo(benchmark::State& state)
{
    const bench::SongSpec& s = Song(state);
    state.SetLabel(s.name);
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass4;
    TunletInputs inputs;
    if (!MakeTunletInputs(s, inputs)) {
        state.SkipWithError("no input (are the converter libraries in SONQUILL_BIN_DIR?)");
        return;
    }
    bench::Bytes out;
    for (auto _ : state) {
        if (!CNV_SUCCEEDED(Convert(CCnvLibrary::kTo, inputs.flags, inputs.toolImage, out, 2))) {
            state.SkipWithError("CnvTo failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(inputs.toolImage.size()));
}

void BM_TunletFrom(benchmark::State& state)
{
    const bench::SongSpec& s = Song(state);
    state.SetLabel(s.name);
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass4;
    TunletInputs inputs;
    if (!MakeTunletInputs(s, inputs)) {
        state.SkipWithError("no input (are the converter libraries in SONQUILL_BIN_DIR?)");
        return;
    }
    bench::Bytes out;
    for (auto _ : state) {
        if (!CNV_SUCCEEDED(Convert(CCnvLibrary::kFrom, 0, inputs.tunlet, out, 16))) {
            state.SkipWithError("CnvFrom failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(inputs.tunlet.size()));
}

void Songs(benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < static_cast<int>(std::size(bench::kSongs)); ++i)
        b->Arg(i);
    b->ArgName("song")->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_BatchConversion)->Apply(Songs);
BENCHMARK(BM_SmfImport)->Apply(Songs);
BENCHMARK(BM_TunletTo)->Apply(Songs);
BENCHMARK(BM_TunletFrom)->Apply(Songs);

int main(int argc, char** argv)
{
    int status = 0;
    if (bench::HandleWriteInputs(argc, argv, status))
        return status;
    return bench::RunLibraryBenchmarks(argc, argv, Folder());
}
