// Every message that names a time names the song's: the time at which the
// song's own Standard MIDI File, by its own tempos, plays the event, where a
// user finds it in the song; with the time the file plays it at beside it
// where the file plays the song at another tempo. Songs whose tempos the
// files do not play as they stand (a tempo the chip rounds, a tempo change
// before the event, a tempo beyond the import's range), or whose times fall
// between whole ms, go through the built program in the chip modes whose
// messages name such a time; the expected times are worked out here from
// the tempos each song is written with, each to the nearest ms.
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/ledger_files.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using smfbytes::Bytes;
using smfbytes::TrackAt;

// A text as a regular expression matches it.
std::string Escaped(const std::string& text) { return std::regex_replace(text, std::regex(R"([.()\\])"), R"(\$&)"); }

// A tempo change: from `tick` on, `micros` microseconds a quarter note.
struct Tempo {
    uint32_t tick;
    uint32_t micros;
};

Bytes TempoTrack(const std::vector<Tempo>& tempos)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (const Tempo& t : tempos)
        events.push_back({t.tick, {0xFF, 0x51, 0x03, uint8_t(t.micros >> 16), uint8_t(t.micros >> 8), uint8_t(t.micros)}});
    return TrackAt(events);
}

// The events of one track at their ticks, in any order; a note is a note-on
// and its note-off.
using Events = std::vector<std::pair<uint32_t, Bytes>>;
Events Note(uint32_t tick, uint32_t length, int channel, int key)
{
    return {{tick, {uint8_t(0x90 | channel), uint8_t(key), 100}}, {tick + length, {uint8_t(0x80 | channel), uint8_t(key), 0}}};
}
Events operator+(Events a, const Events& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Track(Events events)
{
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return TrackAt(events);
}

// "1.215 s": ms as the messages give them.
std::string Seconds(uint64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu s", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

std::string ZhSeconds(uint64_t ms) { return std::regex_replace(Seconds(ms), std::regex(" s$"), " 秒"); }

// The time of a tick by the tempos (500,000 microseconds a quarter note
// before the first), in ms to the nearest (a half up), from the exact
// microseconds: as every message names a time.
uint64_t SongMs(const std::vector<Tempo>& tempos, unsigned division, uint64_t tick)
{
    // Quarter-note microseconds times ticks, summed piece by piece.
    uint64_t sum = 0, at = 0, quarter = 500000;
    for (const Tempo& t : tempos) {
        if (t.tick >= tick) break;
        sum += (t.tick - at) * quarter;
        at = t.tick;
        quarter = t.micros;
    }
    sum += (tick - at) * quarter;
    return (sum + 500 * division) / (1000 * division);
}

// The time at which the import of chip modes 3 and 5, and every file
// written of its song, plays a tick: the tempos brought into 60,000 to
// 6,000,000 microseconds a quarter note, the time to the nearest ms.
uint64_t ImportMs(const std::vector<Tempo>& tempos, unsigned division, uint64_t tick)
{
    std::vector<Tempo> played = tempos;
    for (Tempo& t : played) t.micros = std::clamp<uint32_t>(t.micros, 60000, 6000000);
    return SongMs(played, division, tick);
}

// A chip-mode-1/2 file at 121 quarter notes a minute, a tempo it plays as
// it stands: the time of a tick of a division, to the nearest ms.
uint64_t At121Ms(unsigned division, uint64_t tick) { return (tick * 120000 + 121 * division) / (2 * 121 * division); }

class SongTimesTest : public ::testing::Test {
protected:
    TempDir dir;

    std::string Song(const std::string& name, const std::vector<Tempo>& tempos, const Events& events,
                     unsigned division = 96)
    {
        const Bytes smf = smfbytes::Smf({TempoTrack(tempos), Track(events)}, uint16_t(division), 1);
        WriteAll(dir.File(name), std::string(smf.begin(), smf.end()));
        return dir.File(name);
    }

    // A native song of division 96 timed by its tempo messages (microseconds
    // a quarter note in three 7-bit groups): 500,000 from tick 0, 400,000
    // from tick 4 (20.833 ms), so that tick 299 sounds at 1.250 s exactly.
    // Channel 1 plays bank 124, LSB 10, program 7 at 0 and program 8 at tick
    // 299, a voice the read plays with LSB 1; or (`overNote`) program 7 and
    // program 8 at tick 299 while its note of ticks 250 to 350 sounds.
    std::string NativeSong(const std::string& name, bool overNote = false)
    {
        auto tempo = [](uint32_t micros) {
            return Bytes{0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, uint8_t(micros >> 14 & 0x7F),
                         uint8_t(micros >> 7 & 0x7F), uint8_t(micros & 0x7F), 0xF7};
        };
        const Events events =
            overNote ? Events{{0, tempo(500000)}, {4, tempo(400000)}, {0, {0xC0, 7}}, {299, {0xC0, 8}}} + Note(0, 60, 0, 60) +
                           Note(250, 100, 0, 62)
                     : Events{{0, tempo(500000)}, {4, tempo(400000)}, {0, {0xB0, 0, 124}}, {0, {0xB0, 32, 10}},
                              {0, {0xC0, 7}},     {299, {0xB0, 32, 10}}, {299, {0xC0, 8}}} +
                           Note(0, 60, 0, 60) + Note(299, 60, 0, 62);
        const Bytes smf = smfbytes::Smf({Track(events)}, 96, 0);
        WriteAll(dir.File(name), std::string(smf.begin(), smf.end()));
        return dir.File(name);
    }
};

// The tempos of the table's songs.
const std::vector<Tempo> kRounded = {{0, 486223}};                    // 123.4 quarter notes a minute
const std::vector<Tempo> kSlower = {{0, 495868}, {96, 1000000}};      // 121, then 60 from tick 96
const std::vector<Tempo> kHundred = {{0, 600000}};                    // 100
const std::vector<Tempo> kFast = {{0, 50000}};                        // 1,200: beyond the import's range
const std::vector<Tempo> kHalfSecond = {{0, 500000}};                 // 120

} // namespace

// The messages that name a time, one song each, in the chip mode and file
// that say it: the line holds the song's time of the event and, where the
// file plays it at another time, that time beside it. Where the file's time
// is worked out here, the whole line is expected; elsewhere the song's time
// and, where one is given, a time "in the file".
TEST_F(SongTimesTest, EveryMessageNamesTheSongsTimeOfItsEvent)
{
    const struct {
        const char* what;
        std::string song;
        ChipMode chipMode;
        int contentsClass;
        const char* output;
        int status;
        std::string line;      // all of it, or (where `pattern`) a regular expression of it
        bool pattern = false;
    } rows[] = {
        // A note of key 20, below every octave a ZR-1 voice plays.
        {"a note outside the octaves, at a tempo the file rounds",
         Song("song1.mid", kRounded, Note(0, 88, 0, 60) + Note(240, 50, 0, 20)), chip::kZr1, 2, "zr1", 4,
         "Can not convert\\. - Channel 1: note 20 at " + Escaped(Seconds(SongMs(kRounded, 96, 240))) +
             "( \\([0-9]+\\.[0-9]{3} s in the file\\))? is outside the octaves its voice can play\\.",
         true},
        {"a note outside the octaves after a tempo change",
         Song("song2.mid", kSlower, Note(0, 88, 0, 60) + Note(384, 50, 0, 20)), chip::kZr1, 2, "zr1", 4,
         "Can not convert. - Channel 1: note 20 at " + Seconds(SongMs(kSlower, 96, 384)) + " (" +
             Seconds(At121Ms(96, 384)) + " in the file) is outside the octaves its voice can play."},
        {"the same note, saving a ZR-1 ORVA file",
         Song("song3.mid", kSlower, Note(0, 88, 0, 60) + Note(384, 50, 0, 20)), chip::kZr1, 2, "mmf", 4,
         "Can not convert. - Channel 1: note 20 at " + Seconds(SongMs(kSlower, 96, 384)) + " (" +
             Seconds(At121Ms(96, 384)) + " in the file) is outside the octaves its voice can play."},
        {"a note above the octaves, of division 480",
         Song("song4.mid", kHundred, Note(0, 400, 0, 60) + Note(1234, 200, 1, 110), 480), chip::kZr1, 2, "zr1", 4,
         "Can not convert\\. - Channel 2: note 110 at " + Escaped(Seconds(SongMs(kHundred, 480, 1234))) +
             "( \\([0-9]+\\.[0-9]{3} s in the file\\))? is outside the octaves its voice can play\\.",
         true},
        // The tempo line: the first change at the song's time.
        {"a tempo change the file does not keep",
         Song("song5.mid", kSlower, Note(0, 88, 0, 60) + Note(384, 50, 0, 62)), chip::kZr1, 2, "mid", 0,
         "Playing sound disagree on mobiles. - ZR-1 and ZR-2 play a whole song at one tempo: 1 tempo change, at " +
             Seconds(SongMs(kSlower, 96, 96)) + ", is not kept, and the song ends at " + Seconds(At121Ms(96, 434)) +
             " instead of " + Seconds(SongMs(kSlower, 96, 434)) + "."},
        // The program-change lines of chip modes 1 and 2.
        {"a program change while a note sounds",
         Song("song6.mid", kSlower, Note(0, 288, 0, 60) + Note(384, 96, 0, 62) + Events{{192, {0xC0, 5}}}),
         chip::kZr1, 2, "zr1", 0,
         "Channel 1: 1 program change while a note of the channel sounds, at " + Seconds(SongMs(kSlower, 96, 192)) +
             " (" + Seconds(At121Ms(96, 192)) + " in the file)"},
        {"a program change a ZR-1 file does not hold",
         Song("song7.mid", kSlower, Note(0, 96, 0, 60) + Note(384, 96, 0, 62) + Events{{300, {0xC0, 7}}}),
         chip::kZr1, 2, "zr1", 0,
         "Channel 1: 1 program change, at " + Seconds(SongMs(kSlower, 96, 300)) + " (" + Seconds(At121Ms(96, 300)) +
             " in the file)"},
        {"a later program change of a bank the files do not hold",
         Song("song8.mid", kSlower,
              Events{{0, {0xB0, 0, 123}}, {0, {0xC0, 5}}, {384, {0xC0, 7}}} + Note(0, 96, 0, 60) + Note(384, 96, 0, 62)),
         chip::kZr2, 2, "mmf", 0,
         "Channel 1: bank 123, program 7, at " + Seconds(SongMs(kSlower, 96, 384)) + " (" + Seconds(At121Ms(96, 384)) +
             " in the file); the file plays bank 0, program 7"},
        // Chip modes 3 and 5: the program changes the import plays with
        // another voice (LSB 12 of bank 124 is not one of them) ...
        {"a voice the import changes, at a tempo beyond its range",
         Song("song9.mid", kFast,
              Events{{0, {0xB0, 0, 124}}, {0, {0xC0, 5}}, {960, {0xB0, 0, 124}}, {960, {0xB0, 32, 12}}, {960, {0xC0, 7}}} +
                  Note(0, 96, 0, 60) + Note(960, 96, 0, 62)),
         chip::kZr3, 4, "tnf", 0,
         "Channel 1: bank 124 (LSB 12), program 7, at " + Seconds(SongMs(kFast, 96, 960)) + " (" +
             Seconds(ImportMs(kFast, 96, 960)) + " in the file); it plays bank 124 (LSB 1), program 7 instead"},
        // A tick of a fraction of a microsecond: the files play the song's
        // tempos, not the tick lengths of whole microseconds the import
        // writes beside them, and so the song's times.
        {"two of them, of a division of 30,000",
         Song("song10.mid", kHalfSecond,
              Events{{0, {0xB0, 0, 124}}, {0, {0xC0, 5}}, {29000, {0xB0, 0, 124}}, {29000, {0xB0, 32, 12}},
                     {29000, {0xC0, 7}}, {45000, {0xC0, 7}}} +
                  Note(0, 96, 0, 60) + Note(29000, 96, 0, 62) + Note(45000, 96, 0, 64),
              30000),
         chip::kZr5, 4, "tnf", 0,
         "Channel 1: 2 program changes to bank 124 (LSB 12), program 7, at " + Seconds(SongMs(kHalfSecond, 30000, 29000)) +
             ", " + Seconds(SongMs(kHalfSecond, 30000, 45000)) + "; they play bank 124 (LSB 1), program 7 instead"},
        // ... and where a write refuses a program change over a sounding
        // note.
        {"a program change over a sounding note, at a tempo beyond the range",
         Song("song11.mid", kFast, Note(0, 96, 0, 60) + Note(900, 200, 0, 62) + Events{{0, {0xC0, 5}}, {960, {0xC0, 7}}}),
         chip::kZr3, 4, "tnf", 4,
         "the program change on channel 1 at " + Seconds(SongMs(kFast, 96, 960)) + " (" + Seconds(ImportMs(kFast, 96, 960)) +
             " in the file)"},
        {"a program change over a sounding note after a tempo change",
         Song("song12.mid", kSlower, Note(0, 96, 0, 60) + Note(900, 200, 0, 62) + Events{{0, {0xC0, 5}}, {960, {0xC0, 7}}}),
         chip::kZr5, 4, "tnf", 4, "the program change on channel 1 at " + Seconds(SongMs(kSlower, 96, 960))},
        // The import's voice lines and its line of program changes after a
        // note-on at their tick, after a tempo change: the song's time of a
        // fraction of a ms above the half is named to the nearest ms.
        {"a voice the import changes, after a tempo change",
         Song("song17.mid", kSlower,
              Events{{0, {0xB0, 0, 124}}, {0, {0xC0, 5}}, {960, {0xB0, 0, 124}}, {960, {0xB0, 32, 12}}, {960, {0xC0, 7}}} +
                  Note(0, 96, 0, 60) + Note(960, 96, 0, 62)),
         chip::kZr5, 4, "tnf", 0,
         "Channel 1: bank 124 (LSB 12), program 7, at " + Seconds(SongMs(kSlower, 96, 960)) +
             "; it plays bank 124 (LSB 1), program 7 instead"},
        {"a program change after a note-on at its tick, after a tempo change",
         Song("song18.mid", kSlower, Note(0, 96, 0, 60) + Note(960, 96, 0, 62) + Events{{960, {0xC0, 7}}}), chip::kZr3,
         4, "tnf", 0, "Channel 1: 1 program change, at " + Seconds(SongMs(kSlower, 96, 960))},
        // A native song times itself by its tempo map: a program change a
        // quarter note after a tempo change at a fraction of a ms is named
        // where its ".mid" places it, 1.250 s, in both chip modes.
        {"a native song's voice the read changes, after a tempo change", NativeSong("song19.Z3N"), chip::kZr3, 4, "tnf",
         0, "Channel 1: bank 124 (LSB 10), program 8, at 1.250 s; it plays bank 124 (LSB 1), program 8 instead"},
        {"the same in chip mode 5", NativeSong("song20.Z5N"), chip::kZr5, 4, "tnf", 0,
         "Channel 1: bank 124 (LSB 10), program 8, at 1.250 s; it plays bank 124 (LSB 1), program 8 instead"},
        {"a program change over a sounding note, of a division of 30,000",
         Song("song13.mid", kHalfSecond, Note(0, 96, 0, 60) + Note(28000, 2000, 0, 62) + Events{{0, {0xC0, 5}}, {29000, {0xC0, 7}}},
              30000),
         chip::kZr5, 4, "tnf", 4,
         "the program change on channel 1 at " + Seconds(SongMs(kHalfSecond, 30000, 29000))},
        // A native song's, where the files play its tempo messages.
        {"a native song's program change over a sounding note", NativeSong("song22.Z5N", true), chip::kZr5, 4, "tnf", 4,
         "the program change on channel 1 at 1.250 s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string target = dir.File(std::string("out.") + row.output);
        std::filesystem::remove(target);
        const ProgramRun run = RunBatchProgram(dir, row.chipMode, row.contentsClass, {row.song, "OUTPUT:" + target});
        EXPECT_EQ(run.status, row.status) << run.err;
        if (row.pattern) {
            EXPECT_TRUE(std::regex_search(run.err, std::regex("(^|\n)sonquill: " + row.line + "\n"))) << row.line << "\n" << run.err;
        } else {
            EXPECT_TRUE(SaidOnce(run.err, {row.line})) << row.line << "\n" << run.err;
        }
    }
}

// The same times in Chinese, where a time of the file stands beside the
// song's in the words of the table; the line of a later program change in a
// bank the files cannot hold separates the bank from the program as the
// other voice lines do.
TEST_F(SongTimesTest, TheSongsTimeInChinese)
{
    const std::string slower = Song("song14.mid", kSlower, Note(0, 88, 0, 60) + Note(384, 50, 0, 20));
    ProgramRun run = RunBatchProgram(dir, chip::kZr1, 2, {slower, "OUTPUT:" + dir.File("out.zr1")}, "zh_CN");
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_TRUE(SaidOnce(run.err, {"无法转换。 - 通道 1：音符 20 位于 " + ZhSeconds(SongMs(kSlower, 96, 384)) + "（文件中为 " +
                                   ZhSeconds(At121Ms(96, 384)) + "），超出其音色可演奏的八度范围。"}))
        << run.err;

    const std::string fast = Song("song15.mid", kFast, Note(0, 96, 0, 60) + Note(900, 200, 0, 62) + Events{{0, {0xC0, 5}}, {960, {0xC0, 7}}});
    run = RunBatchProgram(dir, chip::kZr3, 4, {fast, "OUTPUT:" + dir.File("out.tnf")}, "zh_CN");
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_TRUE(SaidOnce(run.err, {"通道 1 上位于 " + ZhSeconds(SongMs(kFast, 96, 960)) + "（文件中为 " +
                                   ZhSeconds(ImportMs(kFast, 96, 960)) + "）的音色切换"}))
        << run.err;

    const std::string start = Song("song21.mid", {{96, 300000}}, Note(0, 80, 0, 60) + Note(96, 80, 0, 62) + Note(192, 80, 0, 64));
    run = RunBatchProgram(dir, chip::kZr2, 2, {start, "OUTPUT:" + dir.File("out.mmf")}, "zh_CN");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SaidOnce(run.err, {"在手机上播放的声音会不一致。 - ZR-1 和 ZR-2 以同一个速度播放整首歌曲，即其第一个速度事件（位于 0.500 秒）的"
                                   "速度：MIDI 文件在此之前播放的每分钟 120 个四分音符不会保留，歌曲将在 0.854 秒 结束，而不是 1.050 秒。"}))
        << run.err;

    const std::string bank = Song("song16.mid", kSlower,
                                  Events{{0, {0xB0, 0, 123}}, {0, {0xC0, 5}}, {384, {0xC0, 7}}} + Note(0, 96, 0, 60) + Note(384, 96, 0, 62));
    run = RunBatchProgram(dir, chip::kZr2, 2, {bank, "OUTPUT:" + dir.File("out.mmf")}, "zh_CN");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SaidOnce(run.err, {"通道 1：音色库 123、音色 7，位于 " + ZhSeconds(SongMs(kSlower, 96, 384)) + "（文件中为 " +
                                   ZhSeconds(At121Ms(96, 384)) + "）；文件播放音色库 0、音色 7"}))
        << run.err;
}

// A file plays 120 quarter notes a minute before its first tempo event. A
// song whose first tempo, 200, stands at its second quarter note: notes of
// 80 ticks at ticks 0, 96 and 192 (division 96), the last ending at 1.050
// s. Chip modes 1 and 2 play the whole song at 199, the table tempo below
// 200: every file of theirs says so, naming the 120 of the start among the
// tempos not kept, with where the file ends and where the song does, and
// read back plays each quarter note in 301.5 ms. Chip modes 3 and 5 play
// the start at 120 and the rest at 200, as a player does, and need no line.
TEST_F(SongTimesTest, TheStartAt120BeforeALaterFirstTempoIsPlayedOrNamedInEveryChipMode)
{
    const std::string song = Song("start.mid", {{96, 300000}}, Note(0, 80, 0, 60) + Note(96, 80, 0, 62) + Note(192, 80, 0, 64));
    const std::string lost = "Playing sound disagree on mobiles. - ZR-1 and ZR-2 play a whole song at one tempo, that of its "
                             "first tempo event, at 0.500 s: the 120 quarter notes a minute a MIDI file plays before it are "
                             "not kept, and the song ends at 0.854 s instead of 1.050 s.";
    const double at199[] = {0, 60000.0 / 199, 120000.0 / 199};
    const double asPlayed[] = {0, 500, 800};
    const struct {
        ChipMode chipMode;
        int contentsClass;
        const char* output;
        bool oneTempo;
        double withinMs;  // the file's step
    } rows[] = {
        {chip::kZr1, 2, "mid", true, 1},  {chip::kZr1, 2, "mmf", true, 5}, {chip::kZr1, 2, "zr1", true, 3},
        {chip::kZr2, 2, "mmf", true, 5},  {chip::kZr3, 4, "tnf", false, 20}, {chip::kZr3, 2, "mid", false, 1},
        {chip::kZr5, 4, "tnf", false, 20}, {chip::kZr5, 2, "mid", false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("chip mode " + std::to_string(chip::NumberOf(row.chipMode)) + ", ." + row.output);
        const std::string target = dir.File(std::string("played.") + row.output);
        std::filesystem::remove(target);
        const ProgramRun run = RunBatchProgram(dir, row.chipMode, row.contentsClass, {song, "OUTPUT:" + target});
        ASSERT_EQ(run.status, 0) << run.err;
        if (row.oneTempo) {
            EXPECT_TRUE(SaidOnce(run.err, {lost})) << run.err;
        } else {
            EXPECT_EQ(run.err.find("at one tempo"), std::string::npos) << run.err;
        }

        ledger::WrittenFile file;
        const std::string output = row.output;
        if (output == "mid") {
            file = ledger::SmfRead(target);
            // The chip-mode-1 file holds its one tempo from tick 0; the others
            // the song's tempos as they stand, 120 before the first.
            const std::vector<std::pair<uint32_t, uint32_t>> tempos =
                row.oneTempo ? std::vector<std::pair<uint32_t, uint32_t>>{{0, 301507}}
                             : std::vector<std::pair<uint32_t, uint32_t>>{{0, 500000}, {96, 300000}};
            EXPECT_EQ(file.tempos, tempos);
        } else if (output == "mmf") {
            file = ledger::OrvaRead(target);
        } else if (output == "zr1") {
            const std::string text = ReadAll(target);
            file = ledger::Zr1ReadBytes(ledger::FileBytes(text.begin(), text.end())).file;
        } else {
            file = ledger::TunletRead(target);
        }
        ASSERT_EQ(file.notes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(file.notes[i].ms, row.oneTempo ? at199[i] : asPlayed[i], row.withinMs) << i;
    }
}
