// What the files of chip modes 1 and 2 leave out of a song's channels besides
// what the load names, through the built program in batch mode: a ".zr1"
// names the pan, expression and later bank selects of the channels it
// writes, every file of chip modes 1 and 2 a channel it starts with another
// voice because the song selects a bank the file cannot hold, and chip mode
// 1's ".mmf" and ".zr1" the controllers of the channels they do not hold.
// Each once, a heading and a line per channel, in English and Chinese.
#include "app/tests/support/app_test_support.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using smfbytes::Bytes;
using smfbytes::Smf;
using smfbytes::TrackAt;

// The built batch program in a chip mode and language, for the
// installation of contents class 2.
ProgramRun Convert(const TempDir& dir, ChipMode chipMode, const std::string& language, const std::string& song,
                   const std::string& output)
{
    std::filesystem::remove(dir.File(output));
    return RunBatchProgram(dir, chipMode, 2, {song, "OUTPUT:" + dir.File(output)}, language);
}

void WriteSong(const std::string& path, const Bytes& bytes) { WriteAll(path, std::string(bytes.begin(), bytes.end())); }

const std::string kDisagree = "Playing sound disagree on mobiles. - ";
const std::string kZr1Heading = kDisagree + "A ZR-1 file (.zr1) holds no pan or expression, and keeps each channel's "
                                            "first voice only. These controller messages are not written:";
const std::string kBankHeading =
    kDisagree + "The files of chip modes ZR-1 and ZR-2 hold banks 0, 124 and 125 only. These channels start with "
                "another voice than the bank and program the song selects:";

// Channel 1: pan and expression before its first note, a pan and a bank
// select while it plays, a modulation. Channel 2: an expression. Channel 3:
// a pan, but no note. Channel 4: notes only.
Bytes PanAndExpressionSong()
{
    return Smf({TrackAt({{0, {0xB0, 10, 30}},  {0, {0xB0, 11, 100}}, {0, {0xB0, 1, 20}},  {0, {0x90, 60, 100}},
                         {0, {0xB1, 11, 90}},  {0, {0x91, 64, 100}}, {0, {0xB2, 10, 64}}, {0, {0x93, 67, 100}},
                         {48, {0xB0, 10, 90}}, {48, {0xB0, 0, 1}},   {96, {0x80, 60, 0}}, {96, {0x90, 62, 100}},
                         {192, {0x80, 62, 0}}, {192, {0x81, 64, 0}}, {192, {0x83, 67, 0}}})},
               96, 0);
}

// Channel 10 selects bank `msb` and program 5 before its notes; channel 1
// plays bank 0.
Bytes DrumBankSong(int msb, int program = 5)
{
    return Smf({TrackAt({{0, {0xB9, 0, static_cast<uint8_t>(msb)}},
                         {0, {0xC9, static_cast<uint8_t>(program)}},
                         {0, {0x99, 36, 100}},
                         {0, {0x90, 60, 100}},
                         {96, {0x89, 36, 0}},
                         {96, {0x99, 38, 100}},
                         {192, {0x89, 38, 0}},
                         {192, {0x80, 60, 0}}})},
               96, 0);
}

} // namespace

TEST(Zr12FilesLeftOut, AZr1NamesThePanExpressionAndLaterBankSelectsOfTheChannelsItWrites)
{
    TempDir dir;
    const std::string song = dir.File("song.mid");
    WriteSong(song, PanAndExpressionSong());
    const ProgramRun run = Convert(dir, chip::kZr1, "en", song, "out.zr1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SaidOnce(run.err, {kZr1Heading, "Channel 1: 4 messages of controllers 0, 10, 11",
                                   "Channel 2: 1 message of controller 11"}))
        << run.err;
    // Channel 3 has no note: the file writes nothing of it.
    EXPECT_EQ(run.err.find("Channel 3: 1 message"), std::string::npos) << run.err;

    // The ".mmf" and ".mid" of chip mode 1 keep them.
    for (const char* output : {"out.mmf", "out.mid"}) {
        const ProgramRun other = Convert(dir, chip::kZr1, "en", song, output);
        ASSERT_EQ(other.status, 0) << other.err;
        EXPECT_EQ(other.err.find("holds no pan or expression"), std::string::npos) << output << "\n" << other.err;
    }

    const ProgramRun chinese = Convert(dir, chip::kZr1, "zh_CN", song, "out.zr1");
    ASSERT_EQ(chinese.status, 0) << chinese.err;
    EXPECT_TRUE(SaidOnce(chinese.err, {"在手机上播放的声音会不一致。 - ZR-1 文件（.zr1）不包含声像和表情，且每个通道只保留其"
                                       "第一个音色。以下控制器消息未写入：",
                                       "通道 1：4 条消息（控制器 0、10、11）", "通道 2：1 条消息（控制器 11）"}))
        << chinese.err;
}

TEST(Zr12FilesLeftOut, AChannelStartedInABankTheFileCannotHoldIsNamed)
{
    TempDir dir;
    const std::string song = dir.File("song.mid");
    // Program 0 of bank 123 shares the voice-map entry of program 0 of bank
    // 0, which the channel of key 60 takes first: the bank is lost all the
    // same.
    const struct {
        int msb;
        int program;
        ChipMode chipMode;
        const char* output;
        bool named;
    } rows[] = {
        {123, 5, chip::kZr2, "out.mmf", true},
        {123, 0, chip::kZr2, "out.mmf", true},
        {125, 5, chip::kZr2, "out.mmf", false},
        {124, 5, chip::kZr2, "out.mmf", false},
        {0, 5, chip::kZr2, "out.mmf", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.output) + ", bank " + std::to_string(row.msb) + ", program " + std::to_string(row.program));
        WriteSong(song, DrumBankSong(row.msb, row.program));
        const ProgramRun run = Convert(dir, row.chipMode, "en", song, row.output);
        ASSERT_EQ(run.status, 0) << run.err;
        if (row.named)
            EXPECT_TRUE(SaidOnce(run.err, {kBankHeading, "Channel 10: bank 123, program " + std::to_string(row.program) +
                                                             "; the file starts it with bank 0, program 0"}))
                << run.err;
        else
            EXPECT_EQ(run.err.find("hold banks 0, 124 and 125 only"), std::string::npos) << run.err;
    }

    WriteSong(song, DrumBankSong(123));
    const ProgramRun chinese = Convert(dir, chip::kZr2, "zh_CN", song, "out.mmf");
    ASSERT_EQ(chinese.status, 0) << chinese.err;
    EXPECT_TRUE(SaidOnce(chinese.err, {"在手机上播放的声音会不一致。 - 芯片模式 ZR-1 和 ZR-2 的文件只包含音色库 0、124 和 125。"
                                       "以下通道开始时的音色不是歌曲选择的音色库和音色：",
                                       "通道 10：音色库 123、音色 5；文件以音色库 0、音色 0 开始该通道"}))
        << chinese.err;
}

// Chip mode 1's ".mmf" and ".zr1" hold channels 1 to 4 only: of channel 10
// they name the notes, the controllers the chips do not keep, and the bank
// select, modulation and volume, each by kind. Its ".mid" writes channel
// 10: it names the controllers the chips do not keep and the program change
// before the first note, which it holds no program for. In English and
// Chinese.
TEST(Zr12FilesLeftOut, AChipMode1FileNamesTheControllersOfTheChannelsItDoesNotHold)
{
    TempDir dir;
    const std::string song = dir.File("song.mid");
    WriteSong(song, Smf({TrackAt({{0, {0xB9, 0, 0}},
                                  {0, {0xC9, 5}},
                                  {0, {0xB9, 1, 20}},
                                  {0, {0xB9, 7, 90}},
                                  {0, {0xB9, 64, 0}},
                                  {0, {0xB9, 91, 10}},
                                  {0, {0x90, 60, 100}},
                                  {0, {0x99, 38, 100}},
                                  {48, {0xB9, 7, 80}},
                                  {96, {0x89, 38, 0}},
                                  {96, {0x80, 60, 0}}})},
                        96, 0));
    const std::string kept = kDisagree + "ZR-1 and ZR-2 keep controllers 0, 1, 7, 10 and 11 only. These controller "
                                         "messages are not written:";
    const std::string unplayed =
        kDisagree + "ZR-1 plays channels 1 to 4 only. These controller messages of its other channels are not written:";
    for (const char* output : {"out.mmf", "out.zr1"}) {
        SCOPED_TRACE(output);
        const ProgramRun run = Convert(dir, chip::kZr1, "en", song, output);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(SaidOnce(run.err, {kept, "Channel 10: 2 messages of controllers 64, 91"})) << run.err;
        EXPECT_TRUE(SaidOnce(run.err, {unplayed, "Channel 10: 4 messages of controllers 0, 1, 7"})) << run.err;
    }

    const ProgramRun mid = Convert(dir, chip::kZr1, "en", song, "out.mid");
    ASSERT_EQ(mid.status, 0) << mid.err;
    EXPECT_TRUE(SaidOnce(mid.err, {kept, "Channel 10: 2 messages of controllers 64, 91"})) << mid.err;
    EXPECT_EQ(mid.err.find("ZR-1 plays channels 1 to 4 only"), std::string::npos) << mid.err;
    EXPECT_NE(mid.err.find("sonquill: Channel 10: 1 program change at or before the channel's first note, which plays "
                           "program 0 of bank 0 instead, as the file holds no program change there, at 0.000 s\n"),
              std::string::npos)
        << mid.err;

    const ProgramRun chinese = Convert(dir, chip::kZr1, "zh_CN", song, "out.mmf");
    ASSERT_EQ(chinese.status, 0) << chinese.err;
    EXPECT_TRUE(SaidOnce(chinese.err, {"在手机上播放的声音会不一致。 - ZR-1 只播放通道 1 至 4。其他通道的以下控制器消息未写入：",
                                       "通道 10：4 条消息（控制器 0、1、7）"}))
        << chinese.err;
    const ProgramRun chineseMid = Convert(dir, chip::kZr1, "zh_CN", song, "out.mid");
    ASSERT_EQ(chineseMid.status, 0) << chineseMid.err;
    EXPECT_NE(chineseMid.err.find("sonquill: 通道 10：1 处音色切换（位于本通道第一个音符处或之前，而文件在该处不包含音色切换，"
                                  "第一个音符改以音色库 0 的音色 0 播放），位于 0.000 秒\n"),
              std::string::npos)
        << chineseMid.err;
}
