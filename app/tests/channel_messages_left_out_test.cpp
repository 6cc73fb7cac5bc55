// What the files of chip modes 3 and 5 cannot hold of a song's channel
// messages, through the built program in batch mode: a ".tnf" names the
// controllers it does not keep, the pressure and (chip mode ZR-3) the
// velocities of the channels its part holds; a ".mid" the pressure; and
// every file of a Standard MIDI File the parameter messages its import left
// out. Each kind once, a heading and then a line per channel with its count
// and controllers, on standard error in English and Chinese.
#include "app/tests/support/app_test_support.h"
#include "core/tests/support/smf_test_bytes.h"
#include "formats/smf_event_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using smfbytes::Bytes;
using smfbytes::Smf;
using smfbytes::TrackAt;

// The built batch program in a chip mode and language, for the
// installation of contents class 4.
ProgramRun Convert(const TempDir& dir, ChipMode chipMode, const std::string& language, const std::string& song,
                   const std::string& output)
{
    std::filesystem::remove(dir.File(output));
    return RunBatchProgram(dir, chipMode, 4, {song, "OUTPUT:" + dir.File(output)}, language);
}

const std::string kDisagree = "Playing sound disagree on mobiles. - ";
const std::string kParametersHeading =
    kDisagree + "A song read from a Standard MIDI File in chip modes ZR-3 and ZR-5 keeps no non-registered "
                "parameter, no registered parameter but a pitch-bend range of 0 to 24 semitones, and no controller "
                "38. These controller messages are left out:";
const std::string kControllersHeading =
    kDisagree + "A Tunlet file keeps the bank selects of its voices, controllers 1, 10 and 11 and pitch-bend ranges "
                "of 0 to 24 semitones only. These controller messages are not written:";
const std::string kPressureHeading = kDisagree + "The files of chip modes ZR-3 and ZR-5 hold no key or channel "
                                                 "pressure. These pressure messages are not written:";
const std::string kVelocitiesHeading = kDisagree + "A ZR-3 Tunlet file holds no velocity. The notes of these channels "
                                                   "(their velocities in the song) play at velocity 100: ";
const std::string kVelocities = kVelocitiesHeading + "Channel 1 (20 to 120).";

// Channel 1: volumes, a sustain pedal and an effect, notes of velocities 20
// and 120. Channel 2: a bend range of 2 with its second byte and the null
// parameter after it, then a non-registered parameter and a pitch bend.
// Channel 3: a bend range of 30, channel and key pressure. Channel 4: a note.
// Channel 10, the fifth channel with notes, which no Tunlet part holds:
// a volume, pressure and two velocities.
Bytes SongOfEveryKind()
{
    const Bytes tempo = TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}});
    const Bytes channels = TrackAt({{0, {0xB0, 7, 100}},     {0, {0xB0, 64, 0}},      {0, {0xB0, 91, 40}},
                                    {0, {0xB1, 101, 0}},     {0, {0xB1, 100, 0}},     {0, {0xB1, 6, 2}},
                                    {0, {0xB1, 38, 0}},      {0, {0xB1, 101, 127}},   {0, {0xB1, 100, 127}},
                                    {0, {0xB2, 101, 0}},     {0, {0xB2, 100, 0}},     {0, {0xB2, 6, 30}},
                                    {0, {0xB9, 7, 90}},      {0, {0x90, 60, 20}},     {0, {0x91, 64, 100}},
                                    {0, {0x92, 67, 100}},    {0, {0x93, 48, 100}},    {0, {0x99, 36, 50}},
                                    {10, {0xB1, 99, 1}},     {10, {0xB1, 98, 8}},     {10, {0xB1, 6, 64}},
                                    {10, {0xB1, 38, 0}},     {10, {0xD9, 20}},        {20, {0xE1, 0, 0x50}},
                                    {30, {0xD2, 40}},        {31, {0xA2, 67, 30}},    {48, {0xB0, 7, 80}},
                                    {96, {0x80, 60, 0}},     {96, {0x90, 62, 120}},   {96, {0x89, 36, 0}},
                                    {96, {0x99, 38, 90}},    {192, {0x80, 62, 0}},    {192, {0x81, 64, 0}},
                                    {192, {0x82, 67, 0}},    {192, {0x83, 48, 0}},    {192, {0x89, 38, 0}}});
    return Smf({tempo, channels}, 96, 1);
}

// The velocity each note of a ".tnf" plays at, per channel (0 to 3) in the
// order of its notes, read as docs/formats/orva-tunlet.md lays the file out:
// the SEQU events of its MMMG chunk, where a note plays at its channel's last
// velocity event (0x36), and every note of a ZR-3 file (format byte 1) at
// velocity 100. Empty when the file is not laid out so.
std::map<int, std::vector<int>> TunletNoteVelocities(const Bytes& file)
{
    const auto u32 = [&](std::size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    // The body of the first chunk of an identifier between `from` and `to`.
    const auto chunk = [&](std::size_t from, std::size_t to, const char* id, std::size_t& body, std::size_t& end) {
        while (from + 8 <= to) {
            const std::size_t size = u32(from + 4);
            if (size > to - from - 8) return false;
            if (std::equal(id, id + 4, file.begin() + static_cast<std::ptrdiff_t>(from))) {
                body = from + 8;
                end = body + size;
                return true;
            }
            from += 8 + size;
        }
        return false;
    };
    std::size_t mmmg = 0, mmmgEnd = 0, sequ = 0, sequEnd = 0;
    if (file.size() < 10 || !chunk(8, file.size() - 2, "MMMG", mmmg, mmmgEnd) || mmmgEnd - mmmg < 2 ||
        !chunk(mmmg + 2, mmmgEnd, "SEQU", sequ, sequEnd))
        return {};
    const bool zr3 = file[mmmg] == 1;
    std::map<int, std::vector<int>> velocities;
    int velocity[4] = {-1, -1, -1, -1}; // none given yet
    std::size_t at = sequ;
    const auto number = [&] {
        if (at >= sequEnd) return 0u;
        const uint8_t a = file[at++];
        if (a < 0x80 || at >= sequEnd) return unsigned(a);
        const uint8_t b = file[at++];
        if (b < 0x80 || at >= sequEnd) return ((a & 0x7Fu) << 7 | b) + 128;
        return ((a & 0x7Fu) << 14 | (b & 0x7Fu) << 7 | file[at++]) + 16511;
    };
    while (at < sequEnd) {
        number(); // the delta
        if (at >= sequEnd) break;
        const uint8_t head = file[at++];
        if (head == 0x00) { // a channel event: the values from 0x30 up carry a byte
            const uint8_t t = at < sequEnd ? file[at++] : 0;
            if ((t & 0x3F) < 0x30) continue;
            const uint8_t v = at < sequEnd ? file[at++] : 0;
            if ((t & 0x3F) == 0x36) velocity[t >> 6] = v;
        } else if (head == 0xFF) { // filler, device control, or a system exclusive of its length
            const uint8_t kind = at < sequEnd ? file[at++] : 0;
            if (kind == 0xF0 && at < sequEnd) at += 1 + file[at];
        } else { // a note and its gate
            number();
            velocities[head >> 6].push_back(zr3 ? 100 : velocity[head >> 6]);
        }
    }
    return velocities;
}

// The voice each note of a Standard MIDI File plays, per channel in the
// order of its notes, as a player takes it: a bank select (MSB, LSB) waits
// for the channel's next program change; a channel starts with bank 0, LSB
// 0 and program 0.
std::map<int, std::vector<std::array<int, 3>>> SmfNoteVoices(const Bytes& file)
{
    std::map<int, std::vector<std::array<int, 3>>> notes;
    CSmfEventMerge merge;
    if (!merge.Open(file.data(), file.size())) return notes;
    std::array<int, 3> selected[16] = {}, playing[16] = {};
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk) {
        if (!e.IsChannelMessage() || e.dataSize < 1) continue;
        const int ch = e.status & 0x0F;
        if ((e.status & 0xF0) == 0xB0 && e.dataSize == 2 && e.data[0] == 0) selected[ch][0] = e.data[1];
        if ((e.status & 0xF0) == 0xB0 && e.dataSize == 2 && e.data[0] == 32) selected[ch][1] = e.data[1];
        if ((e.status & 0xF0) == 0xC0) playing[ch] = {selected[ch][0], selected[ch][1], e.data[0]};
        if ((e.status & 0xF0) == 0x90 && e.dataSize == 2 && e.data[1] != 0) notes[ch].push_back(playing[ch]);
    }
    return notes;
}

} // namespace

// A program change whose voice the files of chip modes 3 and 5 change is
// named with its channel, its times in the song, the bank and program the
// song selects and what plays instead; banks the files read as others (122
// as 124) and the General MIDI bank, which plays the same voices from bank
// 124 (LSB 1) and, on channel 10, the standard drum set as bank 125,
// program 2, are not. What a line says plays is what the written Standard
// MIDI File plays, read back note by note; a ".tnf" says the same.
TEST(ChannelMessagesLeftOut, AProgramChangeWhoseVoiceTheFilesChangeIsNamed)
{
    TempDir dir;
    const std::string song = dir.File("voices.mid");
    // Division 96 at 120 quarter notes a minute: 96 ticks are 0.500 s.
    // Channel 1 selects bank 8, channel 2 bank 122 (read as 124), channel 3
    // the General MIDI bank; channel 10 drum set 11 twice, then set 3.
    const Bytes bytes = Smf({TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                                      {0, {0xB9, 0, 125}},
                                      {0, {0xC9, 11}},
                                      {0, {0x99, 36, 100}},
                                      {0, {0xB1, 0, 122}},
                                      {0, {0xB1, 32, 1}},
                                      {0, {0xC1, 5}},
                                      {0, {0xC2, 7}},
                                      {10, {0x91, 64, 100}},
                                      {10, {0x92, 67, 100}},
                                      {48, {0x89, 36, 0}},
                                      {96, {0xB0, 0, 8}},
                                      {96, {0xC0, 5}},
                                      {100, {0x90, 60, 100}},
                                      {140, {0x80, 60, 0}},
                                      {140, {0x81, 64, 0}},
                                      {140, {0x82, 67, 0}},
                                      {192, {0xC9, 11}},
                                      {200, {0x99, 38, 100}},
                                      {240, {0x89, 38, 0}},
                                      {384, {0xC9, 3}},
                                      {400, {0x99, 42, 100}},
                                      {440, {0x89, 42, 0}}})},
                            96, 0);
    WriteAll(song, std::string(bytes.begin(), bytes.end()));
    const std::map<std::string, std::vector<std::string>> said = {
        {"en",
         {"Playing sound disagree on mobiles. - A song read from a Standard MIDI File in chip modes ZR-3 and ZR-5 plays "
          "the melody voices of bank 124, LSB 0 to 9, and the drum sets 0 to 9 of bank 125, LSB 0, only. These program "
          "changes play another voice than the bank and program the song selects:",
          "Channel 1: bank 8 (LSB 0), program 5, at 0.500 s; it plays bank 124 (LSB 1), program 5 instead",
          "Channel 10: 2 program changes to bank 125 (LSB 0), program 11, at 0.000 s, 1.000 s; they play bank 125 (LSB "
          "0), program 2 instead"}},
        {"zh_CN",
         {"在手机上播放的声音会不一致。 - 在芯片模式 ZR-3 和 ZR-5 中从标准 MIDI 文件读入的歌曲只演奏音色库 124（LSB 0 至 "
          "9）的旋律音色和音色库 125（LSB 0）的鼓组 0 至 9。以下音色切换演奏的音色不是歌曲选择的音色库和音色：",
          "通道 1：音色库 8（LSB 0）、音色 5，位于 0.500 秒；改为演奏音色库 124（LSB 1）、音色 5",
          "通道 10：2 处切换到音色库 125（LSB 0）、音色 11 的音色切换，位于 0.000 秒、1.000 秒；改为演奏音色库 125（LSB "
          "0）、音色 2"}},
    };
    // The voice each note plays: those of the named program changes as the
    // lines say, the others the song's as the files read them.
    const std::map<int, std::vector<std::array<int, 3>>> played = {
        {0, {{124, 1, 5}}}, {1, {{124, 1, 5}}}, {2, {{124, 1, 7}}}, {9, {{125, 0, 2}, {125, 0, 2}, {125, 0, 3}}}};
    for (const ChipMode chipMode : {chip::kZr3, chip::kZr5}) {
        for (const char* output : {"out.mid", "out.tnf"}) {
            for (const auto& [language, lines] : said) {
                SCOPED_TRACE(std::string(output) + ", chip mode " + std::to_string(chip::NumberOf(chipMode)) + ", " +
                             language);
                const ProgramRun run = Convert(dir, chipMode, language, song, output);
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_TRUE(SaidOnce(run.err, lines)) << run.err;
                if (std::string(output) != "out.mid") continue;
                const std::string file = ReadAll(dir.File(output));
                EXPECT_EQ(SmfNoteVoices(Bytes(file.begin(), file.end())), played);
            }
        }
    }
}

// A ZR-3 ".tnf" plays every note at one velocity: each channel with a note
// the file plays at another velocity than the song's is named with the
// velocities of its notes, and only those. A ZR-5 ".tnf" plays each note at
// its own velocity and names none. Judged by the file read back against the
// song, note by note.
TEST(ChannelMessagesLeftOut, ATunletNamesEveryChannelItPlaysAtOtherVelocities)
{
    TempDir dir;
    const std::string song = dir.File("song.mid");
    // Per channel the velocities of its notes, one after another: one
    // velocity soft, one loud, one the ZR-3 file's own, and three.
    const std::vector<std::vector<int>> channels = {{30, 30}, {120, 120, 120}, {100, 100}, {20, 100, 120}};
    std::vector<std::pair<uint32_t, Bytes>> events = {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}};
    for (uint8_t c = 0; c < channels.size(); ++c)
        for (std::size_t n = 0; n < channels[c].size(); ++n) {
            const auto key = static_cast<uint8_t>(60 + n);
            events.push_back({uint32_t(96 * n), {uint8_t(0x90 | c), key, uint8_t(channels[c][n])}});
        }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each note ends where the next of its channel starts.
    std::vector<std::pair<uint32_t, Bytes>> withEnds;
    for (const auto& e : events) {
        if (e.second[0] >= 0x90 && e.second[0] <= 0x9F)
            withEnds.push_back({e.first + 96, {uint8_t(0x80 | (e.second[0] & 0x0F)), e.second[1], 0}});
        withEnds.push_back(e);
    }
    std::stable_sort(withEnds.begin(), withEnds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const Bytes bytes = Smf({TrackAt(withEnds)}, 96, 0);
    WriteAll(song, std::string(bytes.begin(), bytes.end()));

    for (const ChipMode chipMode : {chip::kZr3, chip::kZr5}) {
        for (const std::string language : {"en", "zh_CN"}) {
            SCOPED_TRACE("chip mode " + std::to_string(chip::NumberOf(chipMode)) + ", " + language);
            const ProgramRun run = Convert(dir, chipMode, language, song, "out.tnf");
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string text = ReadAll(dir.File("out.tnf"));
            const std::map<int, std::vector<int>> played = TunletNoteVelocities(Bytes(text.begin(), text.end()));
            ASSERT_EQ(played.size(), channels.size()) << "the file read back has other channels";
            // The channels whose notes the file plays at other velocities.
            std::vector<std::string> named;
            for (int c = 0; c < int(channels.size()); ++c) {
                const std::vector<int>& ofSong = channels[std::size_t(c)];
                ASSERT_EQ(played.at(c).size(), ofSong.size()) << "channel " << c + 1;
                if (played.at(c) == ofSong) continue;
                const auto [lowest, highest] = std::minmax_element(ofSong.begin(), ofSong.end());
                const bool chinese = language == "zh_CN";
                std::string item = (chinese ? "通道 " : "Channel ") + std::to_string(c + 1) + (chinese ? "（" : " (") +
                                   std::to_string(*lowest);
                if (*highest != *lowest) item += (chinese ? " 至 " : " to ") + std::to_string(*highest);
                named.push_back(item + (chinese ? "）" : ")"));
            }
            std::string said;
            for (const std::string& item : named) said += (said.empty() ? "" : language == "en" ? ", " : "、") + item;
            const std::string heading = language == "en" ? kVelocitiesHeading
                                                         : "在手机上播放的声音会不一致。 - ZR-3 Tunlet 文件不包含力度。"
                                                           "以下通道的音符（括号内为其在歌曲中的力度）都以力度 100 播放：";
            if (chipMode == chip::kZr3) {
                EXPECT_EQ(named.size(), 3u) << "channel 3 plays at the file's velocity";
                EXPECT_TRUE(SaidOnce(run.err, {heading + said + (language == "en" ? "." : "。")})) << run.err;
            } else {
                EXPECT_TRUE(named.empty());
                const char* velocities = language == "en" ? "A ZR-3 Tunlet file holds no velocity" : "ZR-3 Tunlet 文件不包含力度";
                EXPECT_EQ(run.err.find(velocities), std::string::npos) << run.err;
            }
        }
    }
}

TEST(ChannelMessagesLeftOut, EachKindAFileCannotHoldIsNamedOncePerChannel)
{
    TempDir dir;
    const std::string song = dir.File("song.mid");
    const Bytes bytes = SongOfEveryKind();
    WriteAll(song, std::string(bytes.begin(), bytes.end()));
    using Block = std::vector<std::string>;
    const Block parameters = {kParametersHeading, "Channel 2: 7 messages of controllers 6, 38, 98, 99, 100, 101",
                              "Channel 3: 3 messages of controllers 6, 100, 101"};
    const Block controllers = {kControllersHeading, "Channel 1: 4 messages of controllers 7, 64, 91"};
    const Block partPressure = {kPressureHeading, "Channel 3: 2 messages"};
    const Block filePressure = {kPressureHeading, "Channel 3: 2 messages", "Channel 10: 1 message"};
    const Block velocities = {kVelocities};
    const struct {
        ChipMode chipMode;
        const char* output;
        std::vector<Block> said;
        std::vector<std::string> unsaid;
    } rows[] = {
        {chip::kZr3, "out.tnf", {parameters, controllers, partPressure, velocities}, {}},
        {chip::kZr5, "out.tnf", {parameters, controllers, partPressure}, {"A ZR-3 Tunlet file holds no velocity"}},
        {chip::kZr3, "out.mid", {parameters, filePressure}, {kControllersHeading, "A ZR-3 Tunlet file"}},
        {chip::kZr5, "out.mid", {parameters, filePressure}, {kControllersHeading, "A ZR-3 Tunlet file"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.output) + ", chip mode " + std::to_string(chip::NumberOf(row.chipMode)));
        const ProgramRun run = Convert(dir, row.chipMode, "en", song, row.output);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.out, dir.File(row.output) + "\n") << run.err;
        for (const Block& block : row.said) EXPECT_TRUE(SaidOnce(run.err, block)) << block.front() << "\n" << run.err;
        for (const std::string& text : row.unsaid) EXPECT_EQ(run.err.find(text), std::string::npos) << text;
    }

    // The same in Chinese.
    const ProgramRun run = Convert(dir, chip::kZr3, "zh_CN", song, "out.tnf");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string disagree = "在手机上播放的声音会不一致。 - ";
    const std::vector<Block> chinese = {
        {disagree + "在芯片模式 ZR-3 和 ZR-5 中从标准 MIDI 文件读入的歌曲不保留非注册参数、除 0 至 24 个半音的弯音范围"
                    "以外的注册参数，也不保留控制器 38。以下控制器消息被略去：",
         "通道 2：7 条消息（控制器 6、38、98、99、100、101）", "通道 3：3 条消息（控制器 6、100、101）"},
        {disagree + "Tunlet 文件只保留其音色的音色库选择、控制器 1、10 和 11，以及 0 至 24 个半音的弯音范围。"
                    "以下控制器消息未写入：",
         "通道 1：4 条消息（控制器 7、64、91）"},
        {disagree + "芯片模式 ZR-3 和 ZR-5 的文件不包含键压力或通道压力。以下压力消息未写入：", "通道 3：2 条消息"},
        {disagree + "ZR-3 Tunlet 文件不包含力度。以下通道的音符（括号内为其在歌曲中的力度）都以力度 100 播放：通道 1（20 至 120）。"},
    };
    for (const Block& block : chinese) EXPECT_TRUE(SaidOnce(run.err, block)) << block.front() << "\n" << run.err;
}

// A song with none of these messages hears none of the messages: a bend
// range of 0 to 24 with its selection, bank selects and the controllers a
// Tunlet file holds, in every output.
TEST(ChannelMessagesLeftOut, ASongOfMessagesEveryFileHoldsHearsNoneOfTheMessages)
{
    TempDir dir;
    const std::string song = dir.File("song.mid");
    const Bytes bytes = Smf({TrackAt({{0, {0xB0, 0, 0x7C}},
                                      {0, {0xB0, 32, 1}},
                                      {0, {0xC0, 0}},
                                      {0, {0xB0, 101, 0}},
                                      {0, {0xB0, 100, 0}},
                                      {0, {0xB0, 6, 12}},
                                      {0, {0xB0, 1, 20}},
                                      {0, {0xB0, 10, 64}},
                                      {0, {0xB0, 11, 100}},
                                      {0, {0x90, 60, 100}},
                                      {10, {0xE0, 0, 0x50}},
                                      {96, {0x80, 60, 0}},
                                      {96, {0x90, 62, 100}},
                                      {192, {0x80, 62, 0}}})},
                            96, 0);
    WriteAll(song, std::string(bytes.begin(), bytes.end()));
    for (const ChipMode chipMode : {chip::kZr3, chip::kZr5}) {
        for (const char* output : {"out.tnf", "out.mid"}) {
            SCOPED_TRACE(std::string(output) + ", chip mode " + std::to_string(chip::NumberOf(chipMode)));
            const ProgramRun run = Convert(dir, chipMode, "en", song, output);
            ASSERT_EQ(run.status, 0) << run.err;
            for (const std::string& heading : {kParametersHeading, kControllersHeading, kPressureHeading, kVelocities})
                EXPECT_EQ(run.err.find(heading.substr(kDisagree.size(), 40)), std::string::npos) << heading << "\n" << run.err;
        }
    }
}
