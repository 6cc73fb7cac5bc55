// A native song whose voices a Tunlet file cannot hold as the song selects
// them, saved as ".tnf" by the built program in chip modes 3 and 5: each
// program change whose voice the file changes is named once, in English and
// Chinese, with its channel, the song's time, bank and program, and what the
// file plays; and the file, read back with the tests' own reader, plays
// there the voice that a channel selecting that voice as it stands plays.
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/ledger_tunlet.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using smfbytes::Bytes;

// The lines of standard error from the heading on, up to the first that is
// not one of its channel lines.
std::vector<std::string> LinesFrom(const std::string& err, const std::string& heading, const std::string& channelWord)
{
    std::vector<std::string> lines;
    std::size_t at = err.find("sonquill: " + heading);
    while (at != std::string::npos && at < err.size()) {
        const std::size_t end = err.find('\n', at);
        std::string line = err.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
        if (!lines.empty() && line.rfind(channelWord, 0) != 0) break;
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        at = end + 1;
        if (err.compare(at, 10, "sonquill: ") != 0) break;
    }
    return lines;
}

// What a channel of the file plays at a time: in a ZR-3 file the VOIC
// sub-chunk its last program event names (kind, device voice, bytes); in a
// ZR-5 file its last program event's slot and voice class.
using Played = std::tuple<int, int, int, std::vector<uint8_t>>;
Played PlayedAt(const ledger::TunletFile& file, int channel, double ms)
{
    int program = -1;
    int voiceClass = -1;
    for (const ledger::TunletEvent& e : file.events) {
        if (e.channel != channel || e.ms > ms) continue;
        if (e.type == ledger::TunletEvent::kProgram) program = e.value;
        if (e.type == ledger::TunletEvent::kVoiceClass) voiceClass = e.value;
    }
    if (!file.IsZr3()) return {program, voiceClass, -1, {}};
    const ledger::TunletVoice* voice = file.Zr3VoiceAt(program);
    if (!voice) return {-1, -1, -1, {}};
    return {int(voice->kind), voice->device, voice->p1, voice->bytes};
}

// Division 0, 20 ms a tick (tick 50 is 1.000 s): channel n + 1 selects
// `voices[n]` (bank, LSB, program) at 0 and plays a note to tick 25 (key
// 60, 38, 64, 38); `later` follows.
Bytes FourChannelSong(const std::vector<std::array<uint8_t, 3>>& voices,
                      const std::vector<std::pair<uint32_t, Bytes>>& later)
{
    std::vector<std::pair<uint32_t, Bytes>> events{{0, {0xFF, 0x51, 0x03, 0x00, 0x4E, 0x20}}};
    for (uint8_t ch = 0; ch < 4; ++ch) {
        const auto& [bank, lsb, program] = voices[ch];
        events.push_back({0, {uint8_t(0xB0 | ch), 0, bank}});
        events.push_back({0, {uint8_t(0xB0 | ch), 32, lsb}});
        events.push_back({0, {uint8_t(0xC0 | ch), program}});
    }
    const uint8_t keys[4] = {60, 38, 64, 38};
    for (uint8_t ch = 0; ch < 4; ++ch) events.push_back({0, {uint8_t(0x90 | ch), keys[ch], 100}});
    for (uint8_t ch = 0; ch < 4; ++ch) events.push_back({25, {uint8_t(0x80 | ch), keys[ch], 0}});
    events.insert(events.end(), later.begin(), later.end());
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 0, 0);
}

// Converts `song`, as a native song of chip modes 3 and 5, to a ".tnf" in
// English and Chinese; checks that the run says `said` of its language
// once and whole, and hands the file, read back with the tests' own
// reader, to `plays`.
void ConvertInChipModes3And5(const Bytes& song, const std::map<std::string, std::vector<std::string>>& said,
                             const std::function<void(const ledger::TunletFile&)>& plays)
{
    TempDir dir;
    for (const ChipMode chipMode : {chip::kZr3, chip::kZr5}) {
        const std::string name = chipMode == chip::kZr3 ? "song.Z3N" : "song.Z5N";
        WriteAll(dir.File(name), std::string(song.begin(), song.end()));
        for (const auto& [language, lines] : said) {
            SCOPED_TRACE("chip mode " + std::to_string(chip::NumberOf(chipMode)) + ", " + language);
            std::filesystem::remove(dir.File("out.tnf"));
            const ProgramRun run =
                RunBatchProgram(dir, chipMode, 4, {dir.File(name), "OUTPUT:" + dir.File("out.tnf")}, language);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(SaidOnce(run.err, lines)) << run.err;
            EXPECT_EQ(LinesFrom(run.err, lines[0], language == "en" ? "Channel " : "通道 "), lines) << run.err;

            const std::string text = ReadAll(dir.File("out.tnf"));
            const ledger::TunletFile file = ledger::ReadTunlet(Bytes(text.begin(), text.end()));
            ASSERT_TRUE(file.error.empty()) << file.error;
            plays(file);
        }
    }
}

} // namespace

// Division 0, 20 ms a tick: tick 50 is 1.000 s. Channel 1 selects bank
// 124, LSB 12, program 5 and at 1 s LSB 11, program 5; channel 2 drum set 2
// of bank 125, LSB 3. Channels 3 and 4 select the voices the file plays
// for them as they stand: bank 124, LSB 0, program 5, and drum set 2 of
// bank 125, LSB 0; they are not named.
TEST(TunletVoiceChanges, ANativeSongsProgramChangesWhoseVoiceTheFileChangesAreNamedWithWhatItPlays)
{
    const Bytes song = FourChannelSong({{124, 12, 5}, {125, 3, 2}, {124, 0, 5}, {125, 0, 2}},
                                       {{50, {0xB0, 32, 11}}, {50, {0xC0, 5}}, {50, {0x90, 62, 100}}, {75, {0x80, 62, 0}}});
    const std::map<std::string, std::vector<std::string>> said = {
        {"en",
         {"Playing sound disagree on mobiles. - A Tunlet file of chip modes ZR-3 and ZR-5 plays the melody voices of "
          "bank 124, LSB 0 to 9, and the drum sets 0 to 9 of bank 125, LSB 0, only. These program changes play another "
          "voice than the bank and program the song selects:",
          "Channel 1: bank 124 (LSB 12), program 5, at 0.000 s; it plays bank 124 (LSB 0), program 5 instead",
          "Channel 1: bank 124 (LSB 11), program 5, at 1.000 s; it plays bank 124 (LSB 0), program 5 instead",
          "Channel 2: bank 125 (LSB 3), program 2, at 0.000 s; it plays bank 125 (LSB 0), program 2 instead"}},
        {"zh_CN",
         {"在手机上播放的声音会不一致。 - 芯片模式 ZR-3 和 ZR-5 的 Tunlet 文件只演奏音色库 124（LSB 0 至 9）的旋律音色和"
          "音色库 125（LSB 0）的鼓组 0 至 9。以下音色切换演奏的音色不是歌曲选择的音色库和音色：",
          "通道 1：音色库 124（LSB 12）、音色 5，位于 0.000 秒；改为演奏音色库 124（LSB 0）、音色 5",
          "通道 1：音色库 124（LSB 11）、音色 5，位于 1.000 秒；改为演奏音色库 124（LSB 0）、音色 5",
          "通道 2：音色库 125（LSB 3）、音色 2，位于 0.000 秒；改为演奏音色库 125（LSB 0）、音色 2"}},
    };
    ConvertInChipModes3And5(song, said, [](const ledger::TunletFile& file) {
        // Channel 1 plays at 0 and 1 s the voice channel 3 plays, and
        // channel 2 the drum set channel 4 plays, as the lines say.
        const Played melody = PlayedAt(file, 2, 0);
        const Played drums = PlayedAt(file, 3, 0);
        EXPECT_NE(std::get<0>(melody), -1);
        EXPECT_NE(std::get<0>(drums), -1);
        EXPECT_EQ(PlayedAt(file, 0, 0), melody);
        EXPECT_EQ(PlayedAt(file, 0, 1000), melody);
        EXPECT_EQ(PlayedAt(file, 1, 0), drums);
    });
}

// A native song read in chip modes 3 and 5: a drum set above 9 is read as
// set 2 and the melody bank's LSB 10 as LSB 1, and each such program change
// is named as the song is read, in English and Chinese, with its channel,
// time, the song's bank and program and what plays; the ".tnf" written of it,
// read back with the tests' own reader, plays there what a channel selecting
// that voice as it stands plays. Division 0, 20 ms a tick. Channel 1: bank
// 124, LSB 10, program 7; channel 2: drum set 11 of bank 125 at 0 and drum
// set 12 at 1 s; channel 3: bank 124, LSB 1, program 7; channel 4: drum set
// 2 of bank 125.
TEST(TunletVoiceChanges, ANativeSongReadNamesEachProgramChangeWhoseVoiceTheReadChanges)
{
    const Bytes song = FourChannelSong({{124, 10, 7}, {125, 0, 11}, {124, 1, 7}, {125, 0, 2}},
                                       {{50, {0xC1, 12}}, {50, {0x91, 38, 100}}, {75, {0x81, 38, 0}}});
    const std::map<std::string, std::vector<std::string>> said = {
        {"en",
         {"Playing sound disagree on mobiles. - A native song (.Z3N, .Z5N) read in chip modes ZR-3 and ZR-5 plays the "
          "melody voices of bank 124, LSB 0 to 9, and the drum sets 0 to 9 of bank 125, LSB 0, only. These program "
          "changes play another voice than the bank and program the song selects:",
          "Channel 1: bank 124 (LSB 10), program 7, at 0.000 s; it plays bank 124 (LSB 1), program 7 instead",
          "Channel 2: bank 125 (LSB 0), program 11, at 0.000 s; it plays bank 125 (LSB 0), program 2 instead",
          "Channel 2: bank 125 (LSB 0), program 12, at 1.000 s; it plays bank 125 (LSB 0), program 2 instead"}},
        {"zh_CN",
         {"在手机上播放的声音会不一致。 - 在芯片模式 ZR-3 和 ZR-5 中读入的本机歌曲（.Z3N、.Z5N）只演奏音色库 124（LSB 0 "
          "至 9）的旋律音色和音色库 125（LSB 0）的鼓组 0 至 9。以下音色切换演奏的音色不是歌曲选择的音色库和音色：",
          "通道 1：音色库 124（LSB 10）、音色 7，位于 0.000 秒；改为演奏音色库 124（LSB 1）、音色 7",
          "通道 2：音色库 125（LSB 0）、音色 11，位于 0.000 秒；改为演奏音色库 125（LSB 0）、音色 2",
          "通道 2：音色库 125（LSB 0）、音色 12，位于 1.000 秒；改为演奏音色库 125（LSB 0）、音色 2"}},
    };
    ConvertInChipModes3And5(song, said, [](const ledger::TunletFile& file) {
        const Played melody = PlayedAt(file, 2, 0);
        const Played drums = PlayedAt(file, 3, 0);
        EXPECT_NE(std::get<0>(melody), -1);
        EXPECT_NE(std::get<0>(drums), -1);
        EXPECT_EQ(PlayedAt(file, 0, 0), melody);
        EXPECT_EQ(PlayedAt(file, 1, 0), drums);
        EXPECT_EQ(PlayedAt(file, 1, 1000), drums);
    });
}
