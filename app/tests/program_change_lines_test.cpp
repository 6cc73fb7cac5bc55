// The lines that name a program change after a note-on of its channel at
// its tick, through the built program in batch mode: each file names those
// it plays a note of with another voice than a MIDI player does, and only
// those. A voice is a bank (MSB and LSB) and a program together; a note is
// struck at its tick whatever its length; program changes that come back
// to the voice in force need no line; two at one time are listed with it
// once and their count.
#include "app/tests/support/app_test_support.h"
#include "core/tests/support/smf_test_bytes.h"
#include "formats/smf_event_merge.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace program_change_lines {

using smfbytes::Bytes;
using smfbytes::TrackAt;
using Events = std::vector<std::pair<uint32_t, Bytes>>;

const std::string kDisagree = "Playing sound disagree on mobiles. - ";
const std::string kAfterNotes =
    kDisagree + "Chip modes ZR-3 and ZR-5 take a program change at a note's tick before that note, in any track, where a "
                "MIDI player plays the note with the program before a program change that comes after its note-on. These "
                "program changes come after a note of their channel at their tick, and play that note too:";
const std::string kLeftOut =
    kDisagree + "ZR-1 and ZR-2 change a channel's voice only between two of its notes. These program changes are left out:";

// Songs of channel 1 in the tracks given, 96 ticks a quarter note at 50
// quarter notes a minute (a tempo the chips' table holds): a tick lasts
// 12.5 ms in the song and in every file.
std::string WriteSong(const TempDir& dir, const std::string& name, std::vector<Events> tracks)
{
    tracks.front().insert(tracks.front().begin(), {0, {0xFF, 0x51, 0x03, 0x12, 0x4F, 0x80}});
    std::vector<Bytes> chunks;
    for (const Events& events : tracks) chunks.push_back(TrackAt(events));
    const Bytes smf = smfbytes::Smf(chunks, 96, tracks.size() > 1 ? 1 : 0);
    WriteAll(dir.File(name), std::string(smf.begin(), smf.end()));
    return dir.File(name);
}

// The bank (MSB, LSB) and program each note-on of channel 1 of a Standard
// MIDI File plays, in the order a player merges the tracks: a bank select
// waits for the next program change; bank 0 and program 0 before any.
std::vector<std::array<int, 3>> NoteVoices(const std::string& path)
{
    const std::string text = ReadAll(path);
    const Bytes file(text.begin(), text.end());
    std::vector<std::array<int, 3>> voices;
    CSmfEventMerge merge;
    if (!merge.Open(file.data(), file.size())) return voices;
    int msb = 0, lsb = 0;
    std::array<int, 3> voice{};
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk) {
        if (e.IsEndOfTrack()) merge.EndTrack(e.track);
        if (!e.IsChannelMessage() || e.Channel() != 0) continue;
        if (e.Kind() == 0xB0 && e.Data(0) == 0x00) msb = e.Data(1);
        else if (e.Kind() == 0xB0 && e.Data(0) == 0x20) lsb = e.Data(1);
        else if (e.Kind() == 0xC0) voice = {msb, lsb, e.Data(0)};
        else if (e.Kind() == 0x90 && e.Data(1) != 0) voices.push_back(voice);
    }
    return voices;
}

struct LineOutput {
    ChipMode chipMode;
    int contentsClass;
    const char* output;
};
constexpr LineOutput kZr1Mid{chip::kZr1, 2, "mid"}, kZr1Mmf{chip::kZr1, 2, "mmf"}, kZr1Zr1{chip::kZr1, 2, "zr1"},
    kZr2Mmf{chip::kZr2, 2, "mmf"}, kZr3Tnf{chip::kZr3, 4, "tnf"}, kZr5Tnf{chip::kZr5, 4, "tnf"}, kZr5Mid{chip::kZr5, 4, "mid"};

ProgramRun Convert(const TempDir& dir, const LineOutput& run, const std::string& song, const std::string& language = "en")
{
    const std::string target = dir.File(std::string("out.") + run.output);
    std::filesystem::remove(target);
    return RunBatchProgram(dir, run.chipMode, run.contentsClass, {song, "OUTPUT:" + target}, language);
}

std::string Said(const LineOutput& run)
{
    return "chip mode " + std::to_string(chip::NumberOf(run.chipMode)) + ", " + run.output;
}

} // namespace program_change_lines

using namespace program_change_lines;

// Chip modes 3 and 5 play every note struck at a tick with the voice in
// force once the tick has passed. A Standard MIDI File of the song writes
// every note; a Tunlet file a channel's last note of a tick only, and only
// one with length: each names the program changes after a note that it
// plays with another voice, and says nothing of the notes it leaves out
// (those are named as not written).
TEST(ProgramChangeLines, ChipModes3And5NameTheProgramChangesAfterANoteThatTheFilePlaysWithIt)
{
    TempDir dir;
    // A note-on and its note-off at tick 0 in track 1, program 22 in track 2
    // at tick 0: a player plays that note with program 0.
    const std::string struckAlone = WriteSong(
        dir, "alone.mid", {{{0, {0x90, 60, 100}}, {0, {0x80, 60, 0}}, {96, {0x90, 62, 100}}, {176, {0x80, 62, 0}}}, {{0, {0xC0, 22}}}});
    // A chord split by program 41: a player plays key 60 with 3, 64 with 41.
    const std::string splitChord =
        WriteSong(dir, "chord.mid", {{{0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {0, {0xC0, 41}}, {0, {0x90, 64, 100}},
                                      {80, {0x80, 60, 0}}, {80, {0x80, 64, 0}}, {96, {0x90, 62, 100}}, {176, {0x80, 62, 0}}}});
    const struct {
        const char* what;
        std::string song;
        LineOutput run;
        bool named;
        std::string notWritten;  // a note the file names as not written
    } rows[] = {
        {"a note without length", struckAlone, kZr5Mid, true, ""},
        {"a note without length", struckAlone, kZr3Tnf, false,
         "Channel 1: 1 note of key 60 is not written. It ends at the tick it starts at, and a Tunlet file plays no note "
         "without length."},
        {"a split chord", splitChord, kZr5Mid, true, ""},
        {"a split chord", splitChord, kZr5Tnf, false,
         "Channel 1: 1 note of key 60 is not written. A Tunlet channel plays one note at a time, and it starts with another "
         "note of its channel."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.what) + ", " + Said(row.run));
        const ProgramRun run = Convert(dir, row.run, row.song);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(SaidOnce(run.err, {kAfterNotes, "Channel 1: 1 program change, at 0.000 s"}), row.named) << run.err;
        if (!row.named) {
            EXPECT_EQ(run.err.find("program change"), std::string::npos) << run.err;
        }
        if (!row.notWritten.empty()) {
            EXPECT_TRUE(SaidOnce(run.err, {kDisagree + row.notWritten})) << run.err;
        }
    }
    // What the line says: the ".mid" plays the first note of each song with
    // the program change that comes after it.
    for (const auto& [song, first] : {std::pair{struckAlone, 22}, std::pair{splitChord, 41}}) {
        ASSERT_EQ(Convert(dir, kZr5Mid, song).status, 0);
        const std::vector<std::array<int, 3>> voices = NoteVoices(dir.File("out.mid"));
        ASSERT_FALSE(voices.empty()) << song;
        EXPECT_EQ(voices.front()[2], first) << song;
    }
}

// The voice in force is a bank and a program together: a program change
// after the channel's first note-on at its tick that selects its program in
// another bank changes the voice of the notes after it. Chip modes 1 and 2
// play those with the voice the channel starts with, and every file names
// the program change; chip modes 3 and 5 play the first note with it, and
// name it too.
TEST(ProgramChangeLines, AProgramChangeOfTheSameProgramInAnotherBankIsAnotherVoice)
{
    TempDir dir;
    const std::string song = WriteSong(
        dir, "bank.mid", {{{0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {0, {0xB0, 0, 124}}, {0, {0xB0, 32, 0}}, {0, {0xC0, 3}},
                           {80, {0x80, 60, 0}}, {96, {0x90, 62, 100}}, {176, {0x80, 62, 0}}, {192, {0x90, 64, 100}},
                           {272, {0x80, 64, 0}}}});
    const std::string zr12Line =
        "Channel 1: 1 program change at or before the channel's first note, which plays the voice set for the channel "
        "instead, at 0.000 s";
    for (const LineOutput& output : {kZr1Mid, kZr1Mmf, kZr1Zr1, kZr2Mmf, kZr3Tnf, kZr5Mid}) {
        SCOPED_TRACE(Said(output));
        const ProgramRun run = Convert(dir, output, song);
        ASSERT_EQ(run.status, 0) << run.err;
        const bool zr12 = chip::IsZr12(output.chipMode);
        EXPECT_TRUE(SaidOnce(run.err, {zr12 ? kLeftOut : kAfterNotes, zr12 ? zr12Line : "Channel 1: 1 program change, at 0.000 s"}))
            << run.err;
    }
    // What the chip-mode-1 ".mid" plays: every note with program 3 of bank 0.
    ASSERT_EQ(Convert(dir, kZr1Mid, song).status, 0);
    const std::vector<std::array<int, 3>> voices = NoteVoices(dir.File("out.mid"));
    ASSERT_EQ(voices.size(), 3u);
    for (const auto& voice : voices) EXPECT_EQ(voice, (std::array<int, 3>{0, 0, 3}));

    const ProgramRun chinese = Convert(dir, kZr2Mmf, song, "zh_CN");
    ASSERT_EQ(chinese.status, 0) << chinese.err;
    EXPECT_TRUE(SaidOnce(chinese.err, {"在手机上播放的声音会不一致。 - ZR-1 和 ZR-2 只在一个通道的两个音符之间切换它的音色。以下音色切换被略去：",
                                       "通道 1：1 处音色切换（位于本通道第一个音符处或之前，而第一个音符改以为本通道设定的音色播放），位于 0.000 秒"}))
        << chinese.err;
}

// After a note-on at 1.200 s, with program 3 in force: programs 41 and 3
// come back to the voice in force, which every file plays the notes with,
// as a player does; programs 41 and 5 change it, and each chip mode names
// both at their one time with its count.
TEST(ProgramChangeLines, ProgramChangesBackToTheVoiceInForceNeedNoLineAndOneTimeIsListedOnce)
{
    TempDir dir;
    const auto song = [&](const std::string& name, int second) {
        return WriteSong(dir, name, {{{0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {80, {0x80, 60, 0}}, {96, {0x90, 62, 100}},
                                      {96, {0xC0, 41}}, {96, {0xC0, uint8_t(second)}}, {176, {0x80, 62, 0}},
                                      {192, {0x90, 64, 100}}, {272, {0x80, 64, 0}}}});
    };
    const std::string back = song("back.mid", 3);
    const std::string other = song("other.mid", 5);
    for (const LineOutput& output : {kZr1Mid, kZr2Mmf, kZr3Tnf, kZr5Mid}) {
        SCOPED_TRACE(Said(output));
        const ProgramRun quiet = Convert(dir, output, back);
        ASSERT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(quiet.err.find("program change"), std::string::npos) << quiet.err;
        const ProgramRun named = Convert(dir, output, other);
        ASSERT_EQ(named.status, 0) << named.err;
        EXPECT_TRUE(SaidOnce(named.err, {chip::IsZr12(output.chipMode) ? kLeftOut : kAfterNotes,
                                         chip::IsZr12(output.chipMode)
                                             ? "Channel 1: 2 program changes while a note of the channel sounds, at 1.200 s (2 changes)"
                                             : "Channel 1: 2 program changes, at 1.200 s (2 changes)"}))
            << named.err;
    }
    // Read back, the files of the first song play every note with program 3.
    for (const LineOutput& output : {kZr1Mid, kZr5Mid}) {
        ASSERT_EQ(Convert(dir, output, back).status, 0);
        for (const auto& voice : NoteVoices(dir.File("out.mid"))) EXPECT_EQ(voice[2], 3) << Said(output);
    }
    const ProgramRun chinese = Convert(dir, kZr5Mid, other, "zh_CN");
    ASSERT_EQ(chinese.status, 0) << chinese.err;
    EXPECT_TRUE(SaidOnce(chinese.err, {"通道 1：2 处音色切换，位于 1.200 秒（2 处）"})) << chinese.err;
}

// A batch run writes one file, which names the program changes the song
// loses on its channels in one list: chip mode 1's ".mid" those of channel
// 1, which the chip plays, and of channel 5, which it does not, under one
// heading; its ".mmf" those of channel 1.
TEST(ProgramChangeLines, ABatchRunNamesTheProgramChangesLeftOutUnderOneHeading)
{
    TempDir dir;
    const std::string song = WriteSong(
        dir, "two.mid", {{{0, {0xC4, 7}}, {0, {0x94, 60, 100}}, {0, {0x90, 60, 100}}, {48, {0xC0, 9}}, {80, {0x80, 60, 0}},
                          {80, {0x84, 60, 0}}, {96, {0x90, 62, 100}}, {176, {0x80, 62, 0}}}});
    const std::string first = "Channel 1: 1 program change while a note of the channel sounds, at 0.600 s";
    const std::string fifth = "Channel 5: 1 program change at or before the channel's first note, which plays program 0 of "
                              "bank 0 instead, as the file holds no program change there, at 0.000 s";
    const ProgramRun mid = Convert(dir, kZr1Mid, song);
    ASSERT_EQ(mid.status, 0) << mid.err;
    EXPECT_TRUE(SaidOnce(mid.err, {kLeftOut, first, fifth})) << mid.err;
    EXPECT_EQ(mid.err.find(kLeftOut), mid.err.rfind(kLeftOut)) << mid.err;
    const ProgramRun mmf = Convert(dir, kZr1Mmf, song);
    ASSERT_EQ(mmf.status, 0) << mmf.err;
    EXPECT_TRUE(SaidOnce(mmf.err, {kLeftOut, first})) << mmf.err;
    EXPECT_EQ(mmf.err.find("Channel 5: 1 program change"), std::string::npos) << mmf.err;
}

