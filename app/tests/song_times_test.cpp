// Every message that names a time names the song's: the time at which the
// song's own Standard MIDI File, by its own tempos, plays the event, where a
// user finds it in the song; with the time the file plays it at beside it
// where the file plays the song at another tempo. Songs whose tempos the
// files do not play as they stand (a tempo the chip rounds, a tempo change
// before the event, a tempo beyond the import's range, a division whose tick
// whole microseconds round) go through the built program in the chip modes
// whose messages name such a time; the expected times are worked out here
// from the tempos each song is written with.
#include "app/tests/support/app_test_support.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
// before the first), in ms cut from the exact microseconds.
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
    return sum / division / 1000;
}

// The time at which the import of chip modes 3 and 5 plays a tick: the
// tempos brought into 60,000 to 6,000,000 microseconds a quarter note, a
// tick of whole microseconds (rounded), the time rounded to ms.
uint64_t ImportMs(const std::vector<Tempo>& tempos, unsigned division, uint64_t tick)
{
    auto perTick = [division](uint64_t quarter) {
        quarter = std::clamp<uint64_t>(quarter, 60000, 6000000);
        return (quarter + division / 2) / division;
    };
    uint64_t micros = 0, at = 0, length = perTick(500000);
    for (const Tempo& t : tempos) {
        if (t.tick >= tick) break;
        micros += (t.tick - at) * length;
        at = t.tick;
        length = perTick(t.micros);
    }
    micros += (tick - at) * length;
    return (micros + 500) / 1000;
}

// A chip-mode-1/2 file at 121 quarter notes a minute, a tempo it plays as
// it stands: the time of a tick of a division, cut to ms.
uint64_t At121Ms(unsigned division, uint64_t tick) { return tick * 60000 / (121 * division); }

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
        {"two of them, of a division whose tick the import rounds",
         Song("song10.mid", kHalfSecond,
              Events{{0, {0xB0, 0, 124}}, {0, {0xC0, 5}}, {29000, {0xB0, 0, 124}}, {29000, {0xB0, 32, 12}},
                     {29000, {0xC0, 7}}, {45000, {0xC0, 7}}} +
                  Note(0, 96, 0, 60) + Note(29000, 96, 0, 62) + Note(45000, 96, 0, 64),
              30000),
         chip::kZr5, 4, "tnf", 0,
         "Channel 1: 2 program changes to bank 124 (LSB 12), program 7, at " + Seconds(SongMs(kHalfSecond, 30000, 29000)) +
             " (" + Seconds(ImportMs(kHalfSecond, 30000, 29000)) + " in the file), " +
             Seconds(SongMs(kHalfSecond, 30000, 45000)) + " (" + Seconds(ImportMs(kHalfSecond, 30000, 45000)) +
             " in the file); they play bank 124 (LSB 1), program 7 instead"},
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
        {"a program change over a sounding note, of a division whose tick the import rounds",
         Song("song13.mid", kHalfSecond, Note(0, 96, 0, 60) + Note(28000, 2000, 0, 62) + Events{{0, {0xC0, 5}}, {29000, {0xC0, 7}}},
              30000),
         chip::kZr5, 4, "tnf", 4,
         "the program change on channel 1 at " + Seconds(SongMs(kHalfSecond, 30000, 29000)) + " (" +
             Seconds(ImportMs(kHalfSecond, 30000, 29000)) + " in the file)"},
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

    const std::string bank = Song("song16.mid", kSlower,
                                  Events{{0, {0xB0, 0, 123}}, {0, {0xC0, 5}}, {384, {0xC0, 7}}} + Note(0, 96, 0, 60) + Note(384, 96, 0, 62));
    run = RunBatchProgram(dir, chip::kZr2, 2, {bank, "OUTPUT:" + dir.File("out.mmf")}, "zh_CN");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SaidOnce(run.err, {"通道 1：音色库 123、音色 7，位于 " + ZhSeconds(SongMs(kSlower, 96, 384)) + "（文件中为 " +
                                   ZhSeconds(At121Ms(96, 384)) + "）；文件播放音色库 0、音色 7"}))
        << run.err;
}
