// How every reader of the program and of its converter libraries, and every
// pass over a whole song, grows with its input: each is fed the worst legal
// shape found for it (many tracks, many overlaps, many records of one key,
// many items nothing claims; core/tests/support/worst_shapes.h and the
// makers below) at three sizes, each three times the one before, and timed
// as the program runs it. bench/run-all (part 7) prints the CPU time per
// size and the growth exponent between the two larger sizes; every reader
// should grow no faster than about n log n (exponent 1.2 at most) and read
// its largest size well under a second.
//
// The converter libraries are loaded from the program folder
// (SONQUILL_BIN_DIR, else ../bin beside this program). Inputs are made once
// a size, in memory (the sound files in a temporary folder), the same on
// every run; the time of a benchmark includes dropping what it read.
#include "bench/bench_songs.h"
#include "bench/cpu_rounds.h"

#include "core/chunks/byte_stream.h"
#include "core/chunks/chunk_buffer.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/wave_item.h"
#include "core/document/song_note_overlaps.h"
#include "core/document/zr1_doc.h"
#include "core/gv/gv_script_set.h"
#include "core/gv/gv_voice_files.h"
#include "core/voices/fm_voice_bank.h"
#include "core/voices/stream_pcm_assign_map.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "core/voices/zr2_fm_voice.h"
#include "formats/orva_import_host.h"
#include "formats/output_image_builders.h"
#include "formats/smf_density_scanner.h"
#include "formats/stream_pcm_set_file.h"
#include "bench/library_bench.h"
#include "sound/wave_file_reader.h"
#include "worst_shapes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using worst::Bytes;

// ---- the inputs, made once a size ---------------------------------------------------

const Bytes& Made(const std::string& what, uint32_t n, const std::function<Bytes(uint32_t)>& make)
{
    static std::map<std::string, Bytes> made;
    const std::string key = what + "/" + std::to_string(n);
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, make(n)).first;
    return found->second;
}

fs::path Folder()
{
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("sonquill_growth_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// A song of `notes` notes of one tick a note, each channel 0 to 3 in turn,
// in a format-0 Standard MIDI File: plain notes, for the formats whose worst
// shape is just more of them.
Bytes PlainNotes(uint32_t notes)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (uint32_t i = 0; i < notes; ++i) {
        const uint8_t channel = static_cast<uint8_t>(i % 4);
        const uint8_t key = static_cast<uint8_t>(48 + i % 24);
        events.push_back({24 * i, {static_cast<uint8_t>(0x90 | channel), key, 100}});
        events.push_back({24 * i + 20, {static_cast<uint8_t>(0x80 | channel), key, 0}});
    }
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 480, 0);
}

// Channel 1 of a format-0 song with `pairs` bank selects, each with its
// program change and then a volume of channel 5, so that no bank select of
// channel 0 stands two items before any of them: in chip mode ZR-2 the item
// list puts channel 0's bank and program in front of each.
Bytes OddChannelBanks(uint32_t pairs)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    events.push_back({0, {0x90, 60, 100}});
    events.push_back({10, {0x80, 60, 0}});
    for (uint32_t i = 0; i < pairs; ++i) {
        events.push_back({20 + 2 * i, {0xB1, 0x00, static_cast<uint8_t>(i % 2)}});
        events.push_back({20 + 2 * i, {0xC1, static_cast<uint8_t>(i % 128)}});
        events.push_back({20 + 2 * i, {0xB5, 0x07, static_cast<uint8_t>(i % 128)}});
    }
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 480, 0);
}

// Tool SMF image of one track: `pans` pans of channel 0 at ticks of their
// own and every value twice at each tick, with a note every eight pans:
// the pans the converter library thins out.
Bytes ManyPans(uint32_t pans)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (uint32_t i = 0; i < pans; ++i) {
        const uint32_t tick = i / 2;
        events.push_back({tick, {0xB0, 0x0A, static_cast<uint8_t>(tick % 128)}});
        if (i % 8 == 0) events.push_back({tick, {0x90, 60, 100}});
        if (i % 8 == 1) events.push_back({tick, {0x80, 60, 0}});
    }
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 480, 0);
}

// Tool SMF image: sixteen channels that never sound, each with a change of
// every controller at tick 0, then `notes` notes of another channel... the
// sixteenth: the channel messages the converter library looks for a later
// repeat of, over the rest of the song.
Bytes SilentControllers(uint32_t notes)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (uint8_t channel = 0; channel < 15; ++channel)
        for (uint8_t controller = 1; controller < 120; ++controller)
            if (controller != 6 && controller != 32 && controller != 100 && controller != 101)
                events.push_back({0, {static_cast<uint8_t>(0xB0 | channel), controller, 1}});
    for (uint32_t i = 0; i < notes; ++i) {
        events.push_back({1 + 4 * i, {0x9F, static_cast<uint8_t>(40 + i % 40), 100}});
        events.push_back({3 + 4 * i, {0x8F, static_cast<uint8_t>(40 + i % 40), 0}});
    }
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 480, 0);
}

// Tool SMF image: `notes` notes that each last through every tempo change
// after their own: a note and a tempo message at each tick, the tempo
// alternating, every note ending after the last tempo. The converter
// library times each note through the tempo changes inside it.
Bytes LongNotesThroughTempos(uint32_t notes)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (uint32_t i = 0; i < notes; ++i) {
        const uint8_t key = static_cast<uint8_t>(40 + i % 40);
        const uint8_t channel = static_cast<uint8_t>(i % 4);
        const uint32_t tempo = i % 2 ? 400000 : 500000;
        events.push_back({i, {static_cast<uint8_t>(0x90 | channel), key, 100}});
        events.push_back({i, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, static_cast<uint8_t>(tempo >> 14 & 0x7F),
                              static_cast<uint8_t>(tempo >> 7 & 0x7F), static_cast<uint8_t>(tempo & 0x7F), 0xF7}});
        events.push_back({notes + 100 + i, {static_cast<uint8_t>(0x80 | channel), key, 0}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 480, 0);
}

// A ".vz3" voice set of `voices` FM voices of distinct keys, written by the
// voice set itself.
Bytes FmVoiceSet(uint32_t voices)
{
    CVoiceSet set;
    CVoiceItem voice;
    voice.SetKind(0);
    for (uint32_t n = 0; n < voices; ++n) {
        const unsigned note = n % 128;
        set.PutVoice(nullptr, voice, 125, 1 + n / (128 * 128), n / 128 % 128, &note);  // every key a new one
    }
    CByteStream out;
    set.WriteVz3(out, 1, nullptr);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// A GV user voice file (".gv5") of `records` voices, numbered in order as
// the file wants them (so 256 at most).
Bytes GvUserVoices(uint32_t records)
{
    CGvVoiceRecordList list(records);
    for (uint32_t i = 0; i < records; ++i) {
        list[i].SetNumber(static_cast<uint8_t>(i));
        list[i].SetName("GV Voice");
    }
    CGvMapSet set;
    set.SetVoices(list);
    CChunkBuffer out;
    set.Write(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// A ".sz5" stream-PCM set of `entries` waves of 64 bytes, ids 1 to 50 over
// and over (the set takes the first of an id).
Bytes StreamPcmSet5(uint32_t entries)
{
    CStreamPcmEntryList list(entries);
    const uint8_t data[64] = {};
    for (uint32_t i = 0; i < entries; ++i) {
        list[i].SetId(static_cast<uint8_t>(1 + i % 50));
        list[i].SetName("Wave");
        list[i].SetRate(8000);
        list[i].SetData(data, sizeof data);
    }
    CStreamPcmFile file;
    file.SetEntries(list);
    CChunkBuffer out;
    file.Write(out, 1);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// A ".sz3" stream-PCM set of `chunks` chunks of the same 32 waves of 64
// bytes: every chunk replaces the waves the one before set.
Bytes StreamPcmSet3(uint32_t chunks)
{
    CStreamPcmAssignMap map;
    const uint8_t data[64] = {};
    for (int id = 1; id <= 32; ++id) {
        CWaveItem wave;
        wave.SetWaveId(static_cast<uint8_t>(id));
        wave.SetSamplingRate(8000);
        wave.SetFormat(1);
        wave.SetData(data, sizeof data);
        map.SetEntry(id, wave);
    }
    CByteStream out;
    for (uint32_t c = 0; c < chunks; ++c) map.ExportSz3(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// A sound file with `chunks` small chunks of no meaning before its sound
// (a second of it): chunk ids and sizes stand at even offsets as both forms
// want.
Bytes SoundWithChunks(bool wav, uint32_t chunks)
{
    const std::vector<int16_t> tones = bench::Tones(1.0, 8000);
    Bytes file = wav ? bench::WaveFile(tones, 8000) : bench::AiffFile(tones, 8000);
    Bytes junk;
    for (uint32_t i = 0; i < chunks; ++i) {
        junk.insert(junk.end(), {'J', 'U', 'N', 'K'});
        if (wav)
            junk.insert(junk.end(), {2, 0, 0, 0});
        else
            junk.insert(junk.end(), {0, 0, 0, 2});
        junk.insert(junk.end(), {0, 0});
    }
    file.insert(file.begin() + 12, junk.begin(), junk.end());
    const uint32_t size = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + static_cast<std::size_t>(i)] =
            static_cast<uint8_t>(wav ? size >> (8 * i) : size >> (8 * (3 - i)));
    return file;
}

// ---- running them ---------------------------------------------------------------------

// Times `run` on the input; it answers whether the input was read.
void Measure(benchmark::State& state, const Bytes& input, const std::function<bool()>& run)
{
    for (auto _ : state) {
        if (!run()) {
            state.SkipWithError("the input was not read");
            return;
        }
    }
    state.counters["n"] = static_cast<double>(state.range(0));
    state.counters["file_MB"] = static_cast<double>(input.size()) / 1e6;
}

// The services a load asks for, as the example installation answers them.
struct Session : bench::ScopedLoadServices {
    explicit Session(ChipMode mode, ContentsClass contentsClass = contents::kClass3) : ScopedLoadServices(mode, contentsClass) {}
};

// A fresh document of a chip mode reads the input as the load by its
// extension does.
enum class Load { kSmfZr12, kSmfZr35, kNative, kZr1 };
bool LoadDocument(ChipMode mode, Load load, const Bytes& input)
{
    CZR1Doc doc;
    doc.SetChipMode(mode);
    switch (load) {
    case Load::kSmfZr12: return doc.ReadSmfZR1Image(input.data(), input.size()) == 1;
    case Load::kSmfZr35: return doc.ConvertFromSMF_ZR3Image(input) == 1;
    case Load::kNative: return doc.ReadNativeImage(input.data(), input.size()) == 1;
    case Load::kZr1: return doc.ReadZR1Image(input.data(), input.size()) == 1;
    }
    return false;
}

void DocumentLoad(benchmark::State& state, ChipMode mode, Load load, const char* shape,
                  Bytes (*make)(uint32_t), ContentsClass contentsClass = contents::kClass3)
{
    const Bytes& input = Made(shape, static_cast<uint32_t>(state.range(0)), make);
    Session session(mode, contentsClass);
    Measure(state, input, [&] { return LoadDocument(mode, load, input); });
}

uint32_t Convert(int type, int direction, const Bytes& in, Bytes& out, uint32_t flags, int factor)
{
    return bench::ConvertWithLibrary(type, direction, in, out, flags, factor);
}

constexpr int kZr5Tunlet = 29;  // CnvZR5OrvaTunlet_SW
constexpr int kZr3Tunlet = 20;  // CnvZR3OrvaTunlet_SW

void LibraryTo(benchmark::State& state, int type, const char* shape, Bytes (*make)(uint32_t))
{
    const Bytes& input = Made(shape, static_cast<uint32_t>(state.range(0)), make);
    Session session(type == kZr5Tunlet ? chip::kZr5 : chip::kZr3, contents::kClass4);
    Bytes out;
    Measure(state, input, [&] {
        return CNV_SUCCEEDED(Convert(type, CCnvLibrary::kTo, input, out, COutputImageBuilders::TimebaseFlag(4), 2));
    });
}

// ---- the readers ----------------------------------------------------------------------

void BM_SmfZr1Overlaps(benchmark::State& s) { DocumentLoad(s, chip::kZr1, Load::kSmfZr12, "overlaps", worst::OverlappingNotesSmf); }
void BM_SmfZr2Overlaps(benchmark::State& s) { DocumentLoad(s, chip::kZr2, Load::kSmfZr12, "overlaps", worst::OverlappingNotesSmf); }
void BM_SmfZr2ManyTracks(benchmark::State& s)
{
    DocumentLoad(s, chip::kZr2, Load::kSmfZr12, "tracks", [](uint32_t n) { return worst::ManyTrackSong(n, 1); });
}
void BM_SmfZr3Overlaps(benchmark::State& s) { DocumentLoad(s, chip::kZr3, Load::kSmfZr35, "overlaps", worst::OverlappingNotesSmf); }
void BM_SmfZr5Overlaps(benchmark::State& s) { DocumentLoad(s, chip::kZr5, Load::kSmfZr35, "overlaps", worst::OverlappingNotesSmf); }
void BM_SmfZr3ManyTracks(benchmark::State& s)
{
    DocumentLoad(s, chip::kZr3, Load::kSmfZr35, "tracks", [](uint32_t n) { return worst::ManyTrackSong(n, 1); });
}
void BM_Z3nManyTracks(benchmark::State& s)
{
    DocumentLoad(s, chip::kZr3, Load::kNative, "tracks", [](uint32_t n) { return worst::ManyTrackSong(n, 1); });
}
void BM_Z3nStreamPans(benchmark::State& s)
{
    DocumentLoad(s, chip::kZr3, Load::kNative, "pans", [](uint32_t n) { return worst::StreamPanSong(n, n); });
}
void BM_Z5nStreamPans(benchmark::State& s)
{
    DocumentLoad(s, chip::kZr5, Load::kNative, "pans", [](uint32_t n) { return worst::StreamPanSong(n, n); }, contents::kClass5);
}
void BM_Zr1OneStep(benchmark::State& s) { DocumentLoad(s, chip::kZr1, Load::kZr1, "zr1", worst::OneStepZr1Song); }

// The program's ORVA readers compile a ZR-1 ".mmf" (made by the program's
// ZR-1 writer from plain notes) into the ZR-1 song image, which holds at
// most 32,767 words: some 30,000 notes.
void BM_MmfZr1Reader(benchmark::State& state)
{
    Session session(chip::kZr1);
    const Bytes& input = Made("mmf", static_cast<uint32_t>(state.range(0)), [](uint32_t n) {
        CZR1Doc doc;
        doc.SetChipMode(chip::kZr1);
        const Bytes smf = PlainNotes(n);
        if (doc.ReadSmfZR1Image(smf.data(), smf.size()) != 1) return Bytes();
        COutputChannelBlock block{};
        doc.GetSetupBlock(block.data(), 1);
        CByteStream image;
        if (COutputImageBuilders::BuildOrvaImageZR1(doc, image, block) != 1) return Bytes();
        return Bytes(image.GetData(), image.GetData() + image.GetSize());
    });
    static CFmVoiceBank bank0, bank1;
    for (int p = 0; p < CFmVoiceBank::kVoiceCount; ++p) {
        bank0.GetEntry(p)[32] = 0xF0;
        bank1.GetEntry(p)[32] = 0xF0;
    }
    Measure(state, input, [&] {
        if (input.empty()) return false;
        CByteStream image(input.data(), static_cast<int>(input.size()));
        CByteStream out;
        COrvaImportHost host(image, bank0, bank1, out);
        return host.Run() >= 0 && out.GetSize() > 0;
    });
}

// The libraries' CnvFrom on an ORVA/Tunlet file their CnvTo made of plain
// notes.
void BM_TnfCnvFrom(benchmark::State& state)
{
    Session session(chip::kZr5, contents::kClass4);
    const Bytes& input = Made("tnf", static_cast<uint32_t>(state.range(0)), [](uint32_t n) {
        Bytes out;
        const Bytes image = PlainNotes(n);
        if (!CNV_SUCCEEDED(Convert(kZr5Tunlet, CCnvLibrary::kTo, image, out, COutputImageBuilders::TimebaseFlag(4), 2)))
            return Bytes();
        return out;
    });
    Bytes out;
    Measure(state, input, [&] {
        return !input.empty() && CNV_SUCCEEDED(Convert(kZr5Tunlet, CCnvLibrary::kFrom, input, out, 0, 16));
    });
}

void BM_ToolSmfCnvToManyTracks(benchmark::State& s)
{
    LibraryTo(s, kZr5Tunlet, "tracks", [](uint32_t n) { return worst::ManyTrackSong(n, 1); });
}
void BM_ToolSmfZr3CnvToManyTracks(benchmark::State& s)
{
    LibraryTo(s, kZr3Tunlet, "tracks", [](uint32_t n) { return worst::ManyTrackSong(n, 1); });
}
void BM_ToolSmfCnvToPans(benchmark::State& s) { LibraryTo(s, kZr5Tunlet, "many pans", ManyPans); }
void BM_ToolSmfCnvToControllers(benchmark::State& s) { LibraryTo(s, kZr5Tunlet, "controllers", SilentControllers); }
void BM_ToolSmfCnvToTempoSpans(benchmark::State& s) { LibraryTo(s, kZr5Tunlet, "tempo spans", LongNotesThroughTempos); }

void BM_Vz3Voices(benchmark::State& state)
{
    const Bytes& input = Made("vz3", static_cast<uint32_t>(state.range(0)), FmVoiceSet);
    Session session(chip::kZr3);
    Measure(state, input, [&] {
        CVoiceSet set;
        return set.ReadVz3Image(input.data(), input.size(), 0) == 1;
    });
}

void BM_Vz5SharedWaves(benchmark::State& state)
{
    const Bytes& input = Made("vz5", static_cast<uint32_t>(state.range(0)), worst::SharedWaveVoiceSet);
    Session session(chip::kZr5);
    Measure(state, input, [&] {
        CVoiceSet set;
        return set.ReadVz5Image(input.data(), input.size(), 0) == 1;
    });
}

void BM_VzrReplacing(benchmark::State& state)
{
    const Bytes& input = Made("vzr", static_cast<uint32_t>(state.range(0)), worst::ReplacingVoiceList);
    Measure(state, input, [&] {
        CZR2FmVoiceList list;
        return list.ReadImage(input.data(), input.size()) == 1;
    });
}

// The file side of the Voice List's bank import: the ".vz5" read, the
// search for the file's first bank of the Normal tab (LSB 0 to 9) and the
// look-up of its programs, where the only such bank is the set's last
// voices.
void BM_BankVoiceFile(benchmark::State& state)
{
    const Bytes& input = Made("vz5", static_cast<uint32_t>(state.range(0)), worst::SharedWaveVoiceSet);
    Session session(chip::kZr5);
    Measure(state, input, [&] {
        CVoiceSet file;
        if (file.ReadVz5Image(input.data(), input.size(), 0) != 1) return false;
        const CVoiceItem* first = nullptr;
        for (unsigned lsb = 0; lsb <= 9 && !first; ++lsb)
            for (const CVoiceItem* v : file.FindPrograms(124, lsb))
                if (v && !first) first = v;
        const std::array<CVoiceItem*, 128> fills = file.FindPrograms(124, first ? first->GetBankLSB() : 0);
        return fills.size() == 128;
    });
}

void BM_Gs5OneId(benchmark::State& state)
{
    const Bytes& input = Made("gs5", static_cast<uint32_t>(state.range(0)), worst::OneIdScriptFile);
    Measure(state, input, [&] {
        CGvScriptEntryList entries;
        return ReadGvScriptFile(input.data(), input.size(), entries) == 1;
    });
}

void BM_Gv5Voices(benchmark::State& state)
{
    const Bytes& input = Made("gv5", static_cast<uint32_t>(state.range(0)), GvUserVoices);
    Measure(state, input, [&] {
        CGvMapSet set;
        CGvVoiceRecordList list;
        return set.Read(input.data(), input.size()) == 1 && set.GetVoices(list, 2) == 1;
    });
}

// A GV extend voice file (".gvp") of `records` voices of id 0, and as many
// names of id 1, which no voice has.
Bytes GvExtendVoices(uint32_t records)
{
    CGvVoiceRecordList voices(records);
    for (CGvVoiceRecord& r : voices) {
        r.SetProgram(0);
        r.SetName("Voice");
    }
    CGvVoiceEntry entry;
    entry.SetVoice(voices);
    CChunkBuffer data;
    entry.Write(data, 1);
    // The names: a "GVN" part of the ids the voices lack.
    CGvVoiceRecordList names(records);
    for (CGvVoiceRecord& r : names) {
        r.SetProgram(1);
        r.SetName("Nameless");
    }
    CGvVoiceEntry named;
    named.SetVoice(names);
    CChunkBuffer both;
    named.Write(both, 3);
    // The data part of the first and the name part of the second, in one
    // "GVP" element.
    CGvVoiceEntry read;
    read.Parse(both.GetData(), both.GetSize());
    CGvVoiceEntry parts;
    parts.Parse(data.GetData(), data.GetSize());
    CChunkBuffer out;
    CGvParamChunk param;
    param.SetParts(parts.GetDataChunk(), read.GetNameChunk());
    param.WriteElement(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

void BM_GvpNames(benchmark::State& state)
{
    const Bytes& input = Made("gvp", static_cast<uint32_t>(state.range(0)), GvExtendVoices);
    Measure(state, input, [&] {
        CGvVoiceEntry entry;
        CGvVoiceRecordList list;
        return entry.Parse(input.data(), input.size()) == 1 && entry.GetVoice(list) == 1;
    });
}

void BM_Sz5Waves(benchmark::State& state)
{
    const Bytes& input = Made("sz5", static_cast<uint32_t>(state.range(0)), StreamPcmSet5);
    Measure(state, input, [&] {
        CStreamPcmFile file;
        CStreamPcmEntryList entries;
        return file.Read(input.data(), input.size(), 0) == 1 && file.GetEntries(entries) == 1;
    });
}

void BM_Sz3Waves(benchmark::State& state)
{
    const Bytes& input = Made("sz3", static_cast<uint32_t>(state.range(0)), StreamPcmSet3);
    Measure(state, input, [&] {
        CStreamPcmAssignMap map;
        return map.ImportSz3Image(input.data(), input.size(), false) == 1;
    });
}

void SoundFile(benchmark::State& state, bool wav)
{
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const Bytes& input = Made(wav ? "wav" : "aiff", n, [wav](uint32_t chunks) { return SoundWithChunks(wav, chunks); });
    const std::string path = (Folder() / ((wav ? "chunks_" : "chunks_aif_") + std::to_string(n) +
                                          (wav ? ".wav" : ".aif"))).string();
    bench::WriteFile(path, input);
    ScopedFakeServices services;
    Measure(state, input, [&] {
        CWaveFileReader reader;
        uint8_t error = 0;
        return reader.Load(path, CWaveFileReader::kLoadAdpcm, error);
    });
}
void BM_WavChunks(benchmark::State& s) { SoundFile(s, true); }
void BM_AiffChunks(benchmark::State& s) { SoundFile(s, false); }

// ---- the passes over a whole song ---------------------------------------------------------

// The chip-mode-1/2 overlap step alone, on a channel whose notes each
// overlap the next.
void BM_OverlapStep(benchmark::State& state)
{
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    Measure(state, Bytes(), [&] {
        CMidiEventList events;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t bytes[3] = {0x90, static_cast<uint8_t>(60 + i % 12), 100};
            events.push_back(new CMidiEvent(2 * i, 2 * i + 400, 3, bytes));
        }
        SequenceChannelNotes(events, nullptr);
        return events.size() >= n;
    });
}

// The chip-mode-2 item list of a song whose bank selects all want their
// partner's put in front of them.
void BM_PairPassZr2(benchmark::State& state)
{
    const Bytes& input = Made("odd banks", static_cast<uint32_t>(state.range(0)), OddChannelBanks);
    Session session(chip::kZr2);
    CZR1Doc doc;
    doc.SetChipMode(chip::kZr2);
    if (doc.ReadSmfZR1Image(input.data(), input.size()) != 1) {
        state.SkipWithError("the song was not read");
        return;
    }
    Measure(state, input, [&] {
        CMidiItemList items;
        uint8_t block[CSetupData::kChannelBlockSize] = {};
        doc.makeMidiList(items, block, 0);
        const bool made = items.GetCount() > static_cast<int>(4 * state.range(0));
        items.DeleteAllItems();
        return made;
    });
}

// The event density scan over an image of many tracks (the merge of the
// tool SMF analyses).
void BM_DensityScanManyTracks(benchmark::State& state)
{
    const Bytes& input = Made("tracks", static_cast<uint32_t>(state.range(0)),
                              [](uint32_t n) { return worst::ManyTrackSong(n, 1); });
    Session session(chip::kZr3);
    Measure(state, input, [&] {
        CSmfDensityScanner scanner;
        return scanner.Scan(input.data(), input.size(), 500, 0xFF) == 1;
    });
}

// The document rebuild, the voice-usage scan and the density figures of a
// song of many program changes over every channel (a native song).
void BM_RebuildManyPrograms(benchmark::State& state)
{
    DocumentLoad(state, chip::kZr3, Load::kNative, "programs", [](uint32_t n) {
        std::vector<std::pair<uint32_t, Bytes>> events;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t channel = static_cast<uint8_t>(i % 16);
            events.push_back({4 * i, {static_cast<uint8_t>(0xB0 | channel), 0x00, 0x7C}});
            events.push_back({4 * i, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(i / 16 % 8)}});
            events.push_back({4 * i, {static_cast<uint8_t>(0x90 | channel), 60, 100}});
            events.push_back({4 * i + 2, {static_cast<uint8_t>(0x80 | channel), 60, 0}});
        }
        return smfbytes::Smf({smfbytes::TrackAt(events)}, 480, 0);
    });
}

// Three sizes, each three times the one before; the median of three runs
// of each, as the machine may be shared.
void Sizes(benchmark::internal::Benchmark* b, int64_t largest)
{
    b->Arg(largest / 9)->Arg(largest / 3)->Arg(largest)->ArgName("n")->Unit(benchmark::kMillisecond);
    b->Repetitions(3)->ReportAggregatesOnly(true);
}

// The report names the build it measures, as bench/run-all reads it.
const bool kBuildNamed = (benchmark::AddCustomContext("build", bench::BuildName()), true);

} // namespace

BENCHMARK(BM_SmfZr1Overlaps)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_SmfZr2Overlaps)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_SmfZr2ManyTracks)->Apply([](auto* b) { Sizes(b, 63000); });
BENCHMARK(BM_SmfZr3Overlaps)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_SmfZr5Overlaps)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_SmfZr3ManyTracks)->Apply([](auto* b) { Sizes(b, 63000); });
BENCHMARK(BM_Z3nManyTracks)->Apply([](auto* b) { Sizes(b, 63000); });
BENCHMARK(BM_Z3nStreamPans)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_Z5nStreamPans)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_Zr1OneStep)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_MmfZr1Reader)->Apply([](auto* b) { Sizes(b, 29997); });
BENCHMARK(BM_TnfCnvFrom)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_ToolSmfCnvToManyTracks)->Apply([](auto* b) { Sizes(b, 63000); });
BENCHMARK(BM_ToolSmfZr3CnvToManyTracks)->Apply([](auto* b) { Sizes(b, 63000); });
BENCHMARK(BM_ToolSmfCnvToPans)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_ToolSmfCnvToControllers)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_ToolSmfCnvToTempoSpans)->Apply([](auto* b) { Sizes(b, 54000); });
BENCHMARK(BM_Vz3Voices)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_Vz5SharedWaves)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_VzrReplacing)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_BankVoiceFile)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_Gs5OneId)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_Gv5Voices)->Apply([](auto* b) { Sizes(b, 252); });
BENCHMARK(BM_GvpNames)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_Sz5Waves)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_Sz3Waves)->Apply([](auto* b) { Sizes(b, 9999); });
BENCHMARK(BM_WavChunks)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_AiffChunks)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_OverlapStep)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_PairPassZr2)->Apply([](auto* b) { Sizes(b, 99999); });
BENCHMARK(BM_DensityScanManyTracks)->Apply([](auto* b) { Sizes(b, 63000); });
BENCHMARK(BM_RebuildManyPrograms)->Apply([](auto* b) { Sizes(b, 99999); });

int main(int argc, char** argv)
{
    return bench::RunLibraryBenchmarks(argc, argv, Folder());
}
