// Ordinary multi-track MIDI files through the built program in batch mode:
// every note of the written channels comes out, the warnings are on standard
// error one line each, and the exit status says what happened. The written
// ORVA/Tunlet file is read back through its converter library and the tool
// SMF reader and its notes compared with what must come out.
#include "app/kwt_app.h"
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/tunlet_read_back.h"
#include "formats/cnv_interface.h"
#include "core/chunks/byte_stream.h"
#include "core/tests/support/fake_app_services.h"
#include "core/tests/support/smf_test_bytes.h"
#include "formats/cnv_library.h"
#include "formats/tool_smf_codec.h"
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using smfbytes::Bytes;
using smfbytes::TrackAt;
using smfbytes::Ev;

constexpr uint32_t kStepMs = 20; // a step of the written files

// A note as it sounds: its onset in steps of 20 ms, its channel (0..15) and
// key.
struct Note {
    uint32_t step;
    int channel;
    int key;
    bool operator==(const Note&) const = default;
    bool operator<(const Note& o) const
    {
        return std::tie(step, channel, key) < std::tie(o.step, o.channel, o.key);
    }
};

std::ostream& operator<<(std::ostream& out, const Note& n)
{
    return out << "{" << n.step << ", ch " << n.channel + 1 << ", " << n.key << "}";
}

Bytes ReadBytes(const std::string& path)
{
    const std::string text = ReadAll(path);
    return Bytes(text.begin(), text.end());
}

// The note-ons of a written ".tnf" as the tool SMF reader takes them in.
std::vector<Note> TunletNotes(const std::string& path, ChipMode chipMode)
{
    std::vector<Note> notes;
    for (const TunletNoteOn& n : TunletNoteOns(path, chipMode))
        notes.push_back({static_cast<uint32_t>((n.ms + kStepMs / 2) / kStepMs), n.channel, n.key});
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A Standard MIDI File's note-ons (every track) at their times in ms, for
// files of one tempo; also the time of the latest event.
struct SmfNotes {
    std::vector<std::pair<double, Note>> notes; // ms, and the note (step unused)
    double endMs = 0;
};

uint32_t ReadVlqAt(const Bytes& b, std::size_t& at)
{
    uint32_t v = 0;
    while (at < b.size()) {
        const uint8_t c = b[at++];
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) break;
    }
    return v;
}

SmfNotes ReadSmfNotes(const Bytes& b)
{
    SmfNotes result;
    if (b.size() < 14) return result;
    const int tracks = (b[10] << 8) | b[11];
    const int division = (b[12] << 8) | b[13];
    double microsPerQuarter = 500000;
    bool tempoSeen = false;
    std::size_t at = 14;
    std::vector<std::pair<uint64_t, Note>> ticks;
    uint64_t endTick = 0;
    for (int t = 0; t < tracks && at + 8 <= b.size(); ++t) {
        const std::size_t length = (std::size_t(b[at + 4]) << 24) | (b[at + 5] << 16) | (b[at + 6] << 8) | b[at + 7];
        std::size_t pos = at + 8;
        const std::size_t end = std::min(b.size(), pos + length);
        uint64_t tick = 0;
        uint8_t running = 0;
        while (pos < end) {
            tick += ReadVlqAt(b, pos);
            uint8_t status = b[pos];
            if (status & 0x80) ++pos;
            else status = running;
            if (status == 0xFF) {
                const uint8_t type = b[pos++];
                const uint32_t n = ReadVlqAt(b, pos);
                if (type == 0x51 && n == 3 && !tempoSeen) {
                    microsPerQuarter = (b[pos] << 16) | (b[pos + 1] << 8) | b[pos + 2];
                    tempoSeen = true;
                }
                pos += n;
            } else if (status == 0xF0 || status == 0xF7) {
                pos += ReadVlqAt(b, pos);
            } else {
                running = status;
                const int kind = status & 0xF0;
                if (kind == 0x90 && b[pos + 1] > 0) ticks.push_back({tick, Note{0, status & 0x0F, b[pos]}});
                pos += kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            }
            endTick = std::max(endTick, tick);
        }
        at += 8 + length;
    }
    const double msPerTick = microsPerQuarter / division / 1000.0;
    for (const auto& [tick, note] : ticks) result.notes.push_back({double(tick) * msPerTick, note});
    std::sort(result.notes.begin(), result.notes.end(),
              [](const auto& a, const auto& b) { return std::tie(a.first, a.second) < std::tie(b.first, b.second); });
    result.endMs = double(endTick) * msPerTick;
    return result;
}

const Bytes kTempoTrack = TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}});

std::vector<std::pair<uint32_t, Bytes>> Notes(int channel, std::vector<int> keys, uint32_t start, uint32_t length)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const uint32_t t = start + static_cast<uint32_t>(i) * length;
        events.push_back({t, {uint8_t(0x90 | channel), uint8_t(keys[i]), 100}});
        events.push_back({t + length, {uint8_t(0x80 | channel), uint8_t(keys[i]), 0}});
    }
    return events;
}

std::vector<std::pair<uint32_t, Bytes>> Join(std::vector<std::vector<std::pair<uint32_t, Bytes>>> parts)
{
    std::vector<std::pair<uint32_t, Bytes>> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return all;
}

// The lines of standard error.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(text.substr(at, next - at));
    return lines;
}

const std::string kBankAdjusted = "sonquill: Bank Number is adjusted automatically.";
const std::string kOnlyLastNote = "sonquill: More than one Note messages found on the same duration in a mono mode "
                                  "channel. - Only the last Note message will be accepted.";
// programs.mid sets channel 2's volume, which a Tunlet file does not keep.
const std::vector<std::string> kProgramsWarnings = {
    kBankAdjusted,
    "sonquill: Playing sound disagree on mobiles. - A Tunlet file keeps the bank selects of its voices, controllers 1, "
    "10 and 11 and pitch-bend ranges of 0 to 24 semitones only. These controller messages are not written:",
    "sonquill: Channel 2: 1 message of controller 7"};
const std::string kProgramOnSounding =
    "sonquill: Can not convert. - Program Change is specified at the timing of sounding notes.";

class BatchSongTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string examples = SQ_EXAMPLES_DIR;

    // The program as tools/run-example runs it (the example installation:
    // contents class 4, ".tnf"), in the chip mode given, with Qt's own
    // warnings possible (no runtime folder set).
    ProgramRun RunProgram(const std::vector<std::string>& arguments, ChipMode chipMode)
    {
        std::filesystem::create_directories(dir.File("config/Sonquill"));
        WriteAll(dir.File("config/Sonquill/Tavrin.ini"),
                 "[Setting]\nATMode=" + std::to_string(chip::NumberOf(chipMode)) + "\nOutputType=1\n");
        return RunProgramIn(dir,
                            "env -u XDG_RUNTIME_DIR SONQUILL_INI='" + examples + "ZR5_AT.ini' XDG_CONFIG_HOME='" +
                                dir.File("config") + "'",
                            std::string(std::getenv("SONQUILL_BIN_DIR")) + "/sonquill", arguments);
    }

    std::string Song(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir.File(name);
        WriteAll(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    // Converts the song into out/<name>.tnf; the run.
    ProgramRun Convert(const std::string& song, ChipMode chipMode, const std::string& name = "song")
    {
        std::filesystem::create_directories(dir.File("out"));
        std::filesystem::remove(dir.File("out/" + name + ".tnf"));
        return RunProgram({song, "OUTPUT:" + dir.File("out/" + name + ".tnf")}, chipMode);
    }
};

} // namespace

// A program change without a bank select of its own keeps the channel's
// bank: the notes after it keep their voice and are written.
TEST_F(BatchSongTest, ProgramChangesWithoutBankSelectKeepEveryNote)
{
    const auto pc = [](uint8_t program) { return Bytes{0xC0, program}; };
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, Bytes>> events;
    } rows[] = {
        {"one program change", Join({{{0, pc(0)}}, Notes(0, {60, 62, 64}, 0, 96)})},
        {"a program change repeated at one tick", Join({{{0, pc(0)}, {0, pc(0)}}, Notes(0, {60, 62, 64}, 0, 96)})},
        {"a program change in mid-song",
         Join({{{0, pc(0)}}, Notes(0, {60}, 0, 96), {{96, pc(5)}}, Notes(0, {62, 64}, 96, 96)})},
        {"a program change in mid-song after a bank select",
         Join({{{0, pc(0)}}, Notes(0, {60}, 0, 96), {{96, {0xB0, 0, 0}}, {96, {0xB0, 32, 0}}, {96, pc(5)}},
               Notes(0, {62, 64}, 96, 96)})},
    };
    const std::vector<Note> expected = {{0, 0, 60}, {25, 0, 62}, {50, 0, 64}};
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        for (const auto& row : rows) {
            const std::string song = Song("row.mid", smfbytes::Smf({kTempoTrack, TrackAt(row.events)}, 96, 1));
            const ProgramRun run = Convert(song, mode);
            ASSERT_EQ(run.status, 0) << row.name << " mode " << mode << "\n" << run.err;
            EXPECT_EQ(TunletNotes(dir.File("out/song.tnf"), mode), expected) << row.name << " mode " << mode;
            EXPECT_EQ(Lines(run.err), std::vector<std::string>{kBankAdjusted}) << row.name << " mode " << mode;
        }
    }
}

// A program change that changes nothing does not refuse the song; a real
// change of voice while a note of a written channel sounds does, and says
// where.
TEST_F(BatchSongTest, OnlyARealVoiceChangeOverASoundingNoteRefusesTheSong)
{
    // Channel 1 and the drum channel play at tick 0; a third track repeats
    // the drum channel's program change at tick 0.
    const std::string repeated = Song(
        "repeated.mid",
        smfbytes::Smf({kTempoTrack, TrackAt(Join({{{0, {0xC0, 0}}}, Notes(0, {60}, 0, 96)})),
                       TrackAt(Join({{{0, {0xC9, 0}}}, Notes(9, {36}, 0, 96)})), TrackAt({{0, {0xC9, 0}}})},
                      96, 1));
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        const ProgramRun run = Convert(repeated, mode);
        ASSERT_EQ(run.status, 0) << "mode " << mode << "\n" << run.err;
        const std::vector<Note> notes = TunletNotes(dir.File("out/song.tnf"), mode);
        ASSERT_EQ(notes.size(), 2u) << "mode " << mode;
        EXPECT_EQ(notes[0], (Note{0, 0, 60}));
        EXPECT_EQ(notes[1].step, 0u);
        EXPECT_EQ(notes[1].channel, 1);
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{kBankAdjusted}) << "mode " << mode;
    }

    // Program 0 again at tick 96 while channel 1's note lasts to tick 192:
    // no change, no warning.
    const std::string again = Song(
        "again.mid", smfbytes::Smf({TrackAt(Join({{{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0, {0xC0, 0}}},
                                                  Notes(0, {60}, 0, 192), {{96, {0xC0, 0}}}, Notes(0, {62}, 192, 96)}))},
                                   96, 0));
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        const ProgramRun run = Convert(again, mode);
        ASSERT_EQ(run.status, 0) << "mode " << mode << "\n" << run.err;
        EXPECT_EQ(TunletNotes(dir.File("out/song.tnf"), mode), (std::vector<Note>{{0, 0, 60}, {50, 0, 62}}));
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{kBankAdjusted}) << "mode " << mode;
    }

    // Program 5 at tick 96 while channel 1's note lasts to tick 192.
    const std::string change = Song(
        "change.mid",
        smfbytes::Smf({kTempoTrack, TrackAt(Join({{{0, {0xC0, 0}}}, Notes(0, {60}, 0, 192), {{96, {0xC0, 5}}}}))},
                      96, 1));
    // The ".tnf" save and the ".mid" export say the same: the refusal and
    // where the program change is, and nothing else (no second failure, and
    // no word of what a file that is not written would have lost).
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        for (const char* ext : {".tnf", ".mid"}) {
            const std::string target = dir.File(std::string("out/song") + ext);
            std::filesystem::create_directories(dir.File("out"));
            std::filesystem::remove(target);
            const ProgramRun run = RunProgram({change, "OUTPUT:" + target}, mode);
            EXPECT_EQ(run.status, CKwtApp::kBatchFailed) << "mode " << mode << ext << "\n" << run.err;
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_EQ(Lines(run.err), (std::vector<std::string>{kProgramOnSounding,
                                                               "sonquill: the program change on channel 1 at 0.500 s"}))
                << "mode " << mode << ext;
        }
    }
}

// The fixtures of examples/midi/: the notes that must come out in chip
// modes 3 and 5 (four channels are written in class 4, each a Tunlet part)
// and the warnings, each a line of standard error; nothing else is printed
// there.
TEST_F(BatchSongTest, TheMultiTrackFixturesConvertWhole)
{
    const std::vector<Note> programs = {{0, 0, 60},  {0, 1, 48},   {25, 0, 62}, {50, 0, 64},
                                        {50, 1, 50}, {75, 0, 65}, {100, 0, 67}, {100, 1, 52}};
    const std::vector<Note> melody = {{0, 0, 60}, {25, 0, 64}, {50, 0, 67}, {75, 0, 72}};
    // Every drum key is a voice of the drum channel's part, in both chips. A
    // ZR-3 drum note sounds at its drum voice's own key: the default kick
    // (key 36) plays at 36, the default snare (key 38) at 50.
    std::vector<Note> drums = melody;
    drums.insert(drums.end(), {{0, 1, 36}, {25, 1, 38}, {50, 1, 36}, {75, 1, 38}});
    std::sort(drums.begin(), drums.end());
    std::vector<Note> drumsZr3 = melody;
    drumsZr3.insert(drumsZr3.end(), {{0, 1, 36}, {25, 1, 50}, {50, 1, 36}, {75, 1, 50}});
    std::sort(drumsZr3.begin(), drumsZr3.end());
    // Of a chord only the last note is kept; channels 5 and 10 have no part,
    // and their notes are named in one message.
    // A chord on a part's channel keeps its last note: the others are named.
    const std::vector<std::string> sixWarnings = {
        kBankAdjusted,
        "sonquill: Playing sound disagree on mobiles. - Channel 3: 2 notes of keys 55, 59 are not written. A Tunlet "
        "channel plays one note at a time, and each of them starts with another note of its channel.",
        "sonquill: Playing sound disagree on mobiles. - These notes are not written, as no Tunlet part holds their "
        "channel:",
        "sonquill: Channel 5: 2 notes of keys 67, 69",
        "sonquill: Channel 10: 4 notes of keys 36, 38, 42",
        "sonquill: A Tunlet part holds four channels. A click in a channel's Cv column of the Score Window moves it "
        "into the next part (a right click: the part before); each part is written to a file of its own (part 2 of "
        "song.tnf to song_2.tnf).",
        kOnlyLastNote};
    const std::vector<Note> six = {{0, 0, 72},  {0, 1, 60},  {0, 2, 62},  {0, 3, 48},  {25, 0, 74}, {25, 1, 62},
                                   {25, 3, 50}, {50, 0, 76}, {50, 2, 64}, {50, 3, 52}, {75, 0, 77}};
    const std::vector<Note> chord = {{0, 0, 67}, {25, 0, 72}};
    const std::string chordNotes = "sonquill: Playing sound disagree on mobiles. - Channel 1: 2 notes of keys 60, 64 are "
                                   "not written. A Tunlet channel plays one note at a time, and each of them starts "
                                   "with another note of its channel.";
    const struct {
        const char* file;
        ChipMode mode;
        std::vector<Note> notes;
        std::vector<std::string> warnings;
    } rows[] = {
        {"programs.mid", chip::kZr3, programs, kProgramsWarnings},
        {"programs.mid", chip::kZr5, programs, kProgramsWarnings},
        {"drums.mid", chip::kZr3, drumsZr3, {kBankAdjusted}},
        {"drums.mid", chip::kZr5, drums, {kBankAdjusted}},
        {"six_channels.mid", chip::kZr3, six, sixWarnings},
        {"six_channels.mid", chip::kZr5, six, sixWarnings},
        {"chord.mid", chip::kZr3, chord, {kBankAdjusted, chordNotes, kOnlyLastNote}},
        {"chord.mid", chip::kZr5, chord, {kBankAdjusted, chordNotes, kOnlyLastNote}},
    };
    for (const auto& row : rows) {
        const std::string where = std::string(row.file) + " mode " + std::to_string(chip::NumberOf(row.mode));
        const ProgramRun run = Convert(examples + "midi/" + row.file, row.mode);
        ASSERT_EQ(run.status, 0) << where << "\n" << run.err;
        EXPECT_EQ(run.out, dir.File("out/song.tnf") + "\n") << where;
        EXPECT_EQ(Lines(run.err), row.warnings) << where;
        EXPECT_EQ(TunletNotes(dir.File("out/song.tnf"), row.mode), row.notes) << where;
    }
}

// The bundled example song read back from its ".tnf": every note at its
// time (within one step), channel and key.
TEST_F(BatchSongTest, TheExampleSongsNotesComeBackFromItsTunletFile)
{
    const SmfNotes source = ReadSmfNotes(ReadBytes(examples + "song.mid"));
    ASSERT_FALSE(source.notes.empty());
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        const ProgramRun run = Convert(examples + "song.mid", mode);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Note> notes = TunletNotes(dir.File("out/song.tnf"), mode);
        ASSERT_EQ(notes.size(), source.notes.size()) << "mode " << mode;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const auto& [ms, want] = source.notes[i];
            EXPECT_NEAR(double(notes[i].step) * kStepMs, ms, kStepMs) << i << " mode " << mode;
            EXPECT_EQ(notes[i].channel, want.channel) << i << " mode " << mode;
            EXPECT_EQ(notes[i].key, want.key) << i << " mode " << mode;
        }
    }
}

// A ".tnf" turned back into a Standard MIDI File (CnvFrom of the ORVA/Tunlet
// library, CnvTo of the SMF library) plays at the speed of the ".tnf".
TEST_F(BatchSongTest, AnSmfExportedFromATunletFileLastsAsLongAsTheFile)
{
    const ProgramRun run = Convert(examples + "midi/programs.mid", chip::kZr3);
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes image = TunletImage(dir.File("out/song.tnf"), chip::kZr3);
    ASSERT_FALSE(image.empty());

    Bytes midi(image.size() * 4 + 4096);
    CnvParam param{};
    param.input = image.data();
    param.inputLength = static_cast<uint32_t>(image.size());
    param.output = midi.data();
    param.outputSize = static_cast<uint32_t>(midi.size());
    CCnvLibrary library;
    const uint32_t r = library.Convert(&param, CNV_PARAM_SIZE, 7, CCnvLibrary::kTo);
    ASSERT_TRUE(CNV_SUCCEEDED(r) && r > 0 && r <= midi.size()) << r;
    midi.resize(r);
    const SmfNotes exported = ReadSmfNotes(midi);

    const std::vector<Note> tnf = TunletNotes(dir.File("out/song.tnf"), chip::kZr3);
    ASSERT_EQ(exported.notes.size(), tnf.size());
    for (std::size_t i = 0; i < tnf.size(); ++i) {
        EXPECT_NEAR(exported.notes[i].first, double(tnf[i].step) * kStepMs, kStepMs) << i;
        EXPECT_EQ(exported.notes[i].second.key, tnf[i].key) << i;
    }
    // The song's last note ends 2.5 s in (five quarter notes at 120 a
    // minute, less 8 ticks of 96): so does the exported file.
    EXPECT_NEAR(exported.endMs, 2500 - 8 * 500.0 / 96, kStepMs);
}

// "missing/../w.tnf" names w.tnf: the save writes it and the run says so.
TEST_F(BatchSongTest, AnOutputPathThroughAMissingFolderIsJudgedByTheFileWritten)
{
    std::filesystem::create_directories(dir.File("out"));
    const std::string target = dir.File("out/missing/../w.tnf");
    const ProgramRun run = RunProgram({examples + "midi/programs.mid", "OUTPUT:" + target}, chip::kZr3);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/w.tnf")));
    EXPECT_EQ(run.out, dir.File("out/w.tnf") + "\n");
    EXPECT_EQ(Lines(run.err), kProgramsWarnings);
}

// A save that cannot write names the kind of file, the file and why.
TEST_F(BatchSongTest, AFailedSaveNamesThePathAndTheSystemsReason)
{
    WriteAll(dir.File("plain"), "a file, not a folder");
    const struct {
        std::string target;
        std::string reason;
    } rows[] = {
        {dir.File("nowhere/w.tnf"), "No such file or directory"},
        {dir.File("plain/w.tnf"), "Not a directory"},
    };
    for (const auto& row : rows) {
        const ProgramRun run = RunProgram({examples + "midi/programs.mid", "OUTPUT:" + row.target}, chip::kZr3);
        EXPECT_EQ(run.status, CKwtApp::kBatchFailed) << row.target;
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = Lines(run.err);
        const std::string message = "sonquill: Can not save Tunlet file (.tnf). - " + row.target + ": " + row.reason;
        EXPECT_NE(std::find(lines.begin(), lines.end(), message), lines.end()) << run.err;
    }
}

// The exit statuses of the README's table.
TEST_F(BatchSongTest, TheExitStatusesAreTheReadmesTable)
{
    std::filesystem::create_directories(dir.File("out"));
    const std::string good = examples + "midi/programs.mid";
    const std::string broken = Song("broken.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0});
    const struct {
        const char* meaning;
        std::vector<std::string> arguments;
        int status;
    } rows[] = {
        {"written", {good, "OUTPUT:" + dir.File("out/a.tnf")}, 0},
        {"nothing to convert: no extension", {good, "OUTPUT:" + dir.File("out/a")}, 2},
        {"nothing to convert: no song", {"OUTPUT:" + dir.File("out/a.tnf")}, 2},
        {"the song could not be loaded", {broken, "OUTPUT:" + dir.File("out/b.tnf")}, 4},
        {"the song could not be loaded: no such file", {dir.File("none.mid"), "OUTPUT:" + dir.File("out/b.tnf")}, 4},
        {"the output not written", {good, "OUTPUT:" + dir.File("nowhere/c.tnf")}, 4},
    };
    for (const auto& row : rows) {
        const ProgramRun run = RunProgram(row.arguments, chip::kZr3);
        EXPECT_EQ(run.status, row.status) << row.meaning << "\n" << run.err;
        if (row.status != 0) {
            EXPECT_NE(run.err.find("sonquill: "), std::string::npos) << row.meaning;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/b.tnf")));

    // Start-up fails while another running copy holds the profile.
    std::filesystem::create_directories(dir.File("config/Sonquill"));
    CSingleInstanceLock other;
    ASSERT_TRUE(other.Acquire(dir.File("config/Sonquill/Tavrin_ZRxAT.lock")));
    const ProgramRun held = RunProgram({good, "OUTPUT:" + dir.File("out/d.tnf")}, chip::kZr3);
    EXPECT_EQ(held.status, 1) << held.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/d.tnf")));
}

// Notes that no written file holds are named per channel with their count
// and keys, whatever the output: keys the song cannot hold (above 114, or
// above 110 on a user drum channel) when it is read, and stream-PCM keys of
// a user drum channel whose slots hold no wave when it is written.
TEST_F(BatchSongTest, NotesNoFileHoldsAreNamed)
{
    const std::string key120 = Song("key120.mid", smfbytes::Smf({TrackAt(Notes(0, {120, 60}, 0, 480))}, 480, 0));
    const std::string userDrums =
        Song("user_drums.mid",
             smfbytes::Smf({kTempoTrack, TrackAt(Join({{{0, {0xB9, 0x00, 0x7B}}, {0, {0xC9, 0}}},
                                                        Notes(9, {36, 112, 5, 95, 38, 111}, 0, 96)}))},
                           96, 1));
    // Three Stream PCM notes at one tick: a reservation has two tracks at
    // most, so one of them is left out.
    const std::string streamChord =
        Song("stream_chord.mid",
             smfbytes::Smf({kTempoTrack, TrackAt(Join({{{0, {0xB9, 0x00, 0x7B}}, {0, {0xC9, 0}}}, Notes(9, {5}, 0, 96),
                                                        Notes(9, {6}, 0, 96), Notes(9, {7}, 0, 96), Notes(9, {36}, 96, 96)}))},
                           96, 1));
    const std::string kDisagree = "sonquill: Playing sound disagree on mobiles. - ";
    const std::string highKey120 =
        kDisagree + "Channel 1: 1 note of key 120 is left out. A song keeps keys 0 to 114, and 0 to 110 on a "
                    "user drum channel.";
    const std::string highDrumKeys =
        kDisagree + "Channel 10: 2 notes of keys 111, 112 are left out. A song keeps keys 0 to 114, and 0 to 110 on "
                    "a user drum channel.";
    const std::string streamKeys =
        kDisagree + "Channel 10: 2 notes of keys 5, 95 are not written. They play Stream PCM slots that hold no wave.";
    const std::string streamCut = kDisagree + "Channel 10: 1 note of key 5 is left out. A Stream PCM track plays "
                                              "one wave at a time, and it starts with another note of its track.";
    const std::string streamKeys67 =
        kDisagree + "Channel 10: 2 notes of keys 6, 7 are not written. They play Stream PCM slots that hold no wave.";
    const struct {
        const char* what;
        std::string song;
        const char* output;
        std::vector<std::string> err;
        std::size_t written;
    } rows[] = {
        {"key 120 beside key 60", key120, "song.tnf", {kBankAdjusted, highKey120}, 1},
        {"key 120 beside key 60", key120, "song.mid", {kBankAdjusted, highKey120}, 1},
        {"user drum keys", userDrums, "song.tnf", {highDrumKeys, streamKeys}, 2},
        {"user drum keys", userDrums, "song.mid", {highDrumKeys, streamKeys}, 2},
        {"three stream notes at one tick", streamChord, "song.tnf", {streamCut, streamKeys67}, 1},
    };
    std::filesystem::create_directories(dir.File("out"));
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        for (const auto& row : rows) {
            const std::string where = std::string(row.what) + " to " + row.output + " mode " + std::to_string(chip::NumberOf(mode));
            const std::string target = dir.File(std::string("out/") + row.output);
            std::filesystem::remove(target);
            const ProgramRun run = RunProgram({row.song, "OUTPUT:" + target}, mode);
            ASSERT_EQ(run.status, 0) << where << "\n" << run.err;
            EXPECT_EQ(Lines(run.err), row.err) << where;
            const std::size_t written = target.ends_with(".tnf") ? TunletNotes(target, mode).size()
                                                                 : ReadSmfNotes(ReadBytes(target)).notes.size();
            EXPECT_EQ(written, row.written) << where;
        }
    }
}
