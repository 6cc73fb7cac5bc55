// What the messages of a song say, through the built program in batch mode:
// a list longer than ten names ten and counts the others, in English and in
// Chinese, each in the words of its language (Chinese lists joined by "、",
// the rest counted with a measure word that fits what is listed, said once);
// a count of one names its noun as one; and every line of a Chinese run,
// the place of a refused program change too, is Chinese.
#include "app/tests/support/app_test_support.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using smfbytes::Bytes;
using smfbytes::Smf;
using smfbytes::TrackAt;

// A native song's tick length (FF 51: microseconds a tick) and its tool
// tempo message (microseconds a quarter note).
Bytes TickLength(uint32_t micros)
{
    return {0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
}
Bytes ToolTempo(uint32_t micros)
{
    return {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, uint8_t(micros >> 14 & 0x7F), uint8_t(micros >> 7 & 0x7F),
            uint8_t(micros & 0x7F), 0xF7};
}

// Forty values of 0 at ticks 100, 300, ... 7900, each after a value of its
// own (1000 + i at ticks 0, 200, ...), and a note on channel 1 through them.
Bytes FortyZeros(uint16_t division, Bytes (*timing)(uint32_t), uint32_t first)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (uint32_t i = 0; i < 40; ++i) {
        events.push_back({200 * i, timing(first + i)});
        events.push_back({200 * i + 100, timing(0)});
    }
    events.push_back({0, {0x90, 60, 100}});
    events.push_back({8000, {0x80, 60, 0}});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return Smf({TrackAt(events)}, division, 0);
}

// A Standard MIDI File with forty tempos above the import's range
// (7000000 + 1000 i microseconds a quarter note at tick 10 i) over a note.
Bytes FortySlowTempos()
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (uint32_t i = 0; i < 40; ++i) {
        const uint32_t tempo = 7000000 + 1000 * i;
        events.push_back({10 * i, {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)}});
    }
    events.push_back({0, {0x90, 60, 100}});
    events.push_back({400, {0x80, 60, 0}});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return Smf({TrackAt(events)}, 96, 0);
}

// Thirteen notes on channel 1, each with a program change after it before
// the next: the twelve program changes stay in the song, and a ".zr1" holds
// none of them.
Bytes TwelveVoices()
{
    std::vector<std::pair<uint32_t, Bytes>> events = {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}};
    for (uint32_t i = 0; i < 13; ++i) {
        events.push_back({96 * i, {0x90, 60, 100}});
        events.push_back({96 * i + 48, {0x80, 60, 0}});
        if (i < 12) events.push_back({96 * i + 72, {0xC0, uint8_t(i + 1)}});
    }
    return Smf({TrackAt(events)}, 96, 0);
}

// Fifteen notes on channel 1 that start together, of keys 50 to 64: a
// channel of chip modes 1 and 2 plays the last, and leaves out the others.
Bytes FifteenKeys()
{
    std::vector<std::pair<uint32_t, Bytes>> events = {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}};
    for (uint8_t key = 50; key <= 64; ++key) events.push_back({0, {0x90, key, 100}});
    for (uint8_t key = 50; key <= 64; ++key) events.push_back({96, {0x80, key, 0}});
    return Smf({TrackAt(events)}, 96, 0);
}

// Messages of fourteen controllers that the files of chip modes 1 and 2 do
// not keep (2 to 19 but 6, 7, 10 and 11) before a note on channel 1.
Bytes FourteenControllers()
{
    std::vector<std::pair<uint32_t, Bytes>> events = {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}};
    for (uint8_t controller = 2; controller <= 19; ++controller)
        if (controller != 6 && controller != 7 && controller != 10 && controller != 11)
            events.push_back({0, {0xB0, controller, 64}});
    events.push_back({0, {0x90, 60, 100}});
    events.push_back({96, {0x80, 60, 0}});
    return Smf({TrackAt(events)}, 96, 0);
}

// "a<sep>b<sep>...": the numbers from..from + step * 9 of a list's first ten.
std::string FirstTen(uint32_t from, uint32_t step, const std::string& separator)
{
    std::string list;
    for (uint32_t i = 0; i < 10; ++i) list += (i ? separator : "") + std::to_string(from + step * i);
    return list;
}

} // namespace

TEST(SongMessageTexts, ALongListNamesTenAndCountsTheRestInTheWordsOfItsLanguage)
{
    TempDir dir;
    const std::string ticks = FirstTen(100, 200, ", ");
    const std::string ticksZh = FirstTen(100, 200, "、");
    std::string tempos, temposZh;
    for (uint32_t i = 0; i < 10; ++i) {
        tempos += (i ? ", " : "") + std::to_string(7000000 + 1000 * i) + " (" + std::to_string(10 * i) + ")";
        temposZh += (i ? "、" : "") + std::to_string(7000000 + 1000 * i) + "（" + std::to_string(10 * i) + "）";
    }
    // A song's time, with the file's beside it where the file plays at
    // another tempo (120 against the table's 115 here).
    const std::string time = R"(\d+\.\d{3} s( \(\d+\.\d{3} s in the file\))?)";
    const std::string timeZh = R"(\d+\.\d{3} 秒(（文件中为 \d+\.\d{3} 秒）)?)";
    const std::string seconds = "(" + time + ", ){9}" + time;
    const std::string secondsZh = "(" + timeZh + "、){9}" + timeZh;
    const struct {
        const char* what;
        const char* file;
        Bytes song;
        ChipMode chipMode;
        int contentsClass;
        const char* output;
        std::string english;  // the line on standard error, a pattern
        std::string chinese;
    } rows[] = {
        {"the tempos of 0 of a native song and the tempos kept", "zeros.Z3N", FortyZeros(480, ToolTempo, 400000),
         chip::kZr3, 4, "out.tnf",
         R"(Tick: )" + ticks + R"( and 30 more\. Tempo kept \(microseconds a quarter note\): )" +
             FirstTen(400000, 1, ", ") + R"( and 30 more\.)",
         "所在位置（tick）：" + ticksZh + "，另有 30 处。沿用的速度（每四分音符微秒数）：" + FirstTen(400000, 1, "、") +
             "，另有 30 个。"},
        {"the tick lengths of 0 of a native song of division 0 and those kept", "ticks.Z3N",
         FortyZeros(0, TickLength, 1000), chip::kZr3, 4, "out.tnf",
         R"(Tick: )" + ticks + R"( and 30 more\. Tick length kept \(microseconds\): )" + FirstTen(1000, 1, ", ") +
             R"( and 30 more\.)",
         "所在位置（tick）：" + ticksZh + "，另有 30 处。沿用的 tick 长度（微秒）：" + FirstTen(1000, 1, "、") + "，另有 30 个。"},
        {"the tempos a Standard MIDI File brings into range", "slow.mid", FortySlowTempos(), chip::kZr5, 4, "out.tnf",
         R"(Tempo \(tick\): )" + std::regex_replace(tempos, std::regex(R"([()])"), R"(\$&)") + R"( and 30 more\.)",
         "速度（tick）：" + temposZh + "，另有 30 个。"},
        {"the program changes a .zr1 holds none of", "voices.mid", TwelveVoices(), chip::kZr1, 2, "out.zr1",
         "Channel 1: 12 program changes, at " + seconds + " and 2 more",
         "通道 1：12 处音色切换，位于 " + secondsZh + "，另有 2 处"},
        // Keys and controllers are values, listed as every list is.
        {"the keys of the notes a channel leaves out", "keys.mid", FifteenKeys(), chip::kZr2, 2, "out.mmf",
         "Channel 1: 14 notes of keys " + FirstTen(50, 1, ", ") + " and 4 more are left out\\.",
         "通道 1：14 个音符（键 " + FirstTen(50, 1, "、") + "，另有 4 个）被略去。"},
        {"the controllers a file does not keep", "controllers.mid", FourteenControllers(), chip::kZr1, 2, "out.mmf",
         "Channel 1: 14 messages of controllers 2, 3, 4, 5, 8, 9, 12, 13, 14, 15 and 4 more\n",
         "通道 1：14 条消息（控制器 2、3、4、5、8、9、12、13、14、15，另有 4 个）\n"},
    };
    for (const auto& row : rows) {
        const std::string song = dir.File(row.file);
        WriteAll(song, std::string(row.song.begin(), row.song.end()));
        for (const std::string language : {"en", "zh_CN"}) {
            SCOPED_TRACE(std::string(row.what) + ", " + language);
            const ProgramRun run =
                RunBatchProgram(dir, row.chipMode, row.contentsClass, {song, "OUTPUT:" + dir.File(row.output)}, language);
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string& line = language == "en" ? row.english : row.chinese;
            EXPECT_TRUE(std::regex_search(run.err, std::regex(line))) << line << "\n" << run.err;
            if (language == "en") continue;
            // Every list reads as Chinese: no English separator or unit, no
            // measure word said twice.
            EXPECT_FALSE(std::regex_search(run.err, std::regex(R"(\d, \d)"))) << run.err;
            EXPECT_FALSE(std::regex_search(run.err, std::regex(R"(\d s\b)"))) << run.err;
            for (const char* twice : {"处 处", "个 处", "处 微秒", "个 微秒", " and "})
                EXPECT_EQ(run.err.find(twice), std::string::npos) << twice << "\n" << run.err;
        }
    }
}

// Chip modes 1 and 2 play a whole song at one tempo: every later tempo of
// the song that differs from the one before it is a change the files do
// not keep, and is counted, however near it lies to the one before (steps
// of 1,000 microseconds a quarter note, which round to one number of
// quarter notes a minute by twos and threes). The ".mid" of chip mode 1,
// read back, holds the one tempo.
TEST(SongMessageTexts, EveryTempoChangeAChip12FileDropsIsCounted)
{
    TempDir dir;
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (uint32_t i = 0; i <= 14; ++i) {
        const uint32_t tempo = 500000 + 1000 * i;
        events.push_back({96 * i, {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)}});
        events.push_back({96 * i, {0x90, 60, 100}});
        events.push_back({96 * i + 48, {0x80, 60, 0}});
    }
    const Bytes song = Smf({TrackAt(events)}, 96, 0);
    WriteAll(dir.File("tempos.mid"), std::string(song.begin(), song.end()));
    const struct {
        const char* language;
        std::string line;
    } lines[] = {
        {"en", R"(sonquill: Playing sound disagree on mobiles\. - ZR-1 and ZR-2 play a whole song at one tempo: 14 tempo )"
               R"(changes, the first at 0\.500 s, are not kept, and the song ends at \d+\.\d{3} s instead of \d+\.\d{3} s\.\n)"},
        {"zh_CN", R"(sonquill: 在手机上播放的声音会不一致。 - ZR-1 和 ZR-2 以同一个速度播放整首歌曲：14 处速度变化（第一处位于 )"
                  R"(0\.500 秒）不会保留，歌曲将在 \d+\.\d{3} 秒 结束，而不是 \d+\.\d{3} 秒。\n)"},
    };
    for (const auto& [chipMode, output] : {std::pair{chip::kZr1, "out.mmf"}, std::pair{chip::kZr2, "out.mmf"},
                                           std::pair{chip::kZr1, "out.zr1"}, std::pair{chip::kZr1, "out.mid"}}) {
        for (const auto& [language, line] : lines) {
            SCOPED_TRACE(std::string(output) + ", chip mode " + std::to_string(chip::NumberOf(chipMode)) + ", " + language);
            const ProgramRun run =
                RunBatchProgram(dir, chipMode, 2, {dir.File("tempos.mid"), "OUTPUT:" + dir.File(output)}, language);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(std::regex_search(run.err, std::regex(line))) << run.err;
        }
        if (std::string(output) != "out.mid") continue;
        const std::string file = ReadAll(dir.File(output));
        int tempos = 0;
        for (std::size_t at = 0; (at = file.find("\xFF\x51\x03", at)) != std::string::npos; ++at) ++tempos;
        EXPECT_EQ(tempos, 1);
    }
}

// A line names one controller or one key as one, whatever the count of
// messages or notes: "3 messages of controller 7", "2 notes of key 60".
TEST(SongMessageTexts, OneControllerOrKeyIsNamedAsOne)
{
    TempDir dir;
    const Bytes tempo = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    // Channel 1: three volumes; two chords of keys 60 and 64, of which a
    // Tunlet channel plays the later note at a tick (64).
    const Bytes song = Smf({TrackAt({{0, tempo},
                                     {0, {0xB0, 7, 100}},
                                     {0, {0x90, 60, 100}},
                                     {0, {0x90, 64, 100}},
                                     {48, {0xB0, 7, 90}},
                                     {72, {0xB0, 7, 80}},
                                     {96, {0x80, 60, 0}},
                                     {96, {0x80, 64, 0}},
                                     {96, {0x90, 60, 100}},
                                     {96, {0x90, 64, 100}},
                                     {192, {0x80, 60, 0}},
                                     {192, {0x80, 64, 0}}})},
                           96, 0);
    WriteAll(dir.File("song.mid"), std::string(song.begin(), song.end()));
    for (const ChipMode chipMode : {chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE("chip mode " + std::to_string(chip::NumberOf(chipMode)));
        const ProgramRun run = RunBatchProgram(dir, chipMode, 4, {dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* line : {"sonquill: Channel 1: 3 messages of controller 7\n",
                                 "sonquill: Playing sound disagree on mobiles. - Channel 1: 2 notes of key 60 are not "
                                 "written. A Tunlet channel plays one note at a time, and each of them starts with "
                                 "another note of its channel.\n"})
            EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    }
}

// A song of chip mode ZR-3 or ZR-5 with a program change while a note of its
// channel sounds is refused, and the line after the refusal says where the
// program change is, in the run's language.
TEST(SongMessageTexts, TheRefusedProgramChangeIsPlacedInTheRunsLanguage)
{
    TempDir dir;
    const Bytes song = Smf({TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                                     {0, {0xC0, 0}},
                                     {0, {0x90, 60, 100}},
                                     {96, {0xC0, 5}},
                                     {192, {0x80, 60, 0}}})},
                           96, 0);
    WriteAll(dir.File("song.mid"), std::string(song.begin(), song.end()));
    const struct {
        const char* language;
        const char* refusal;
        const char* place;
    } rows[] = {
        {"en", "sonquill: Can not convert. - Program Change is specified at the timing of sounding notes.\n",
         "sonquill: the program change on channel 1 at 0.500 s\n"},
        {"zh_CN", "sonquill: 无法转换。 - 在音符发音期间指定了音色切换。\n",
         "sonquill: 通道 1 上位于 0.500 秒的音色切换\n"},
    };
    for (const ChipMode chipMode : {chip::kZr3, chip::kZr5}) {
        for (const auto& row : rows) {
            SCOPED_TRACE("chip mode " + std::to_string(chip::NumberOf(chipMode)) + ", " + row.language);
            const ProgramRun run = RunBatchProgram(dir, chipMode, 4, {dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")},
                                                   row.language);
            EXPECT_NE(run.status, 0);
            EXPECT_NE(run.err.find(std::string(row.refusal) + row.place), std::string::npos) << run.err;
        }
    }
}
