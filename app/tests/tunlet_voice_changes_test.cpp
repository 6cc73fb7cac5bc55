// A native song whose voices a Tunlet file cannot hold as the song selects
// them, saved as ".tnf" by the built program in chip modes 3 and 5: each
// program change whose voice the file changes is named once, in English and
// Chinese, with its channel, the song's time, bank and program, and what the
// file plays; and the file, read back with the tests' own reader, plays
// there the voice that a channel selecting that voice as it stands plays.
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/ledger_files.h"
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

namespace {

// A song of one drum note (key 38) on channel 10 at 0, to tick 25, after
// `voice` (its bank select, if any, and program change): a Standard MIDI
// File of division 96 at 120 quarter notes a minute, or a native song of
// division 0 at 20 ms a tick.
Bytes DrumSong(bool native, const std::vector<Bytes>& voice)
{
    std::vector<std::pair<uint32_t, Bytes>> events{
        {0, native ? Bytes{0xFF, 0x51, 0x03, 0x00, 0x4E, 0x20} : Bytes{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}};
    for (const Bytes& b : voice) events.push_back({0, b});
    events.push_back({0, {0x99, 38, 100}});
    events.push_back({25, {0x89, 38, 0}});
    return smfbytes::Smf({smfbytes::TrackAt(events)}, native ? 0 : 96, 0);
}

// What a written ".tnf" plays, read back with the tests' own reader: its
// voices (kind, device voice, P1 to P3, bytes), then each note's channel and
// key and each program and voice-class event.
std::string TunletPlays(const std::string& path)
{
    const std::string text = ReadAll(path);
    const ledger::TunletFile file = ledger::ReadTunlet(Bytes(text.begin(), text.end()));
    if (!file.error.empty()) return "unreadable: " + file.error;
    std::string plays;
    for (const ledger::TunletVoice& v : file.voices) {
        plays += "voice " + std::to_string(int(v.kind)) + " " + std::to_string(v.device) + " " + std::to_string(v.p1) +
                 " " + std::to_string(v.p2) + " " + std::to_string(v.p3) + ":";
        for (const uint8_t b : v.bytes) plays += " " + std::to_string(b);
        plays += "\n";
    }
    for (const ledger::TunletNote& n : file.notes)
        plays += "note " + std::to_string(n.channel) + " " + std::to_string(n.key) + "\n";
    for (const ledger::TunletEvent& e : file.events)
        if (e.type == ledger::TunletEvent::kProgram || e.type == ledger::TunletEvent::kVoiceClass)
            plays += "event " + std::to_string(e.channel) + " " + std::to_string(int(e.type)) + " " + std::to_string(e.value) + "\n";
    return plays;
}

} // namespace

// Every path into a song of chip modes 3 and 5 plays a drum set above 9 as
// set 2 and sets 0 to 9 as they stand: a Standard MIDI File, a native song
// that selects the drum bank, and a native song whose drum channel selects
// no bank (the read puts it in the drum bank). The ".mid" written of it
// selects that set, the ".tnf" plays what a native song selecting that set
// as it stands plays, read back with the tests' own readers, and each set
// so changed is named with its channel and time.
TEST(TunletVoiceChanges, EveryPathPlaysADrumSetAbove9AsSet2)
{
    TempDir dir;
    enum Path { kSmf, kNative, kNativeWithoutBank };
    const auto voice = [](Path path, uint8_t set) {
        return path == kNativeWithoutBank ? std::vector<Bytes>{{0xC9, set}}
                                          : std::vector<Bytes>{{0xB9, 0, 125}, {0xB9, 32, 0}, {0xC9, set}};
    };
    const auto name = [](Path path) {
        return std::string(path == kSmf ? "a Standard MIDI File" : path == kNative ? "a native song" : "a native song without a bank select");
    };
    const int sets[] = {9, 10, 11, 20};
    for (const ChipMode chipMode : {chip::kZr3, chip::kZr5}) {
        const std::string native = chipMode == chip::kZr3 ? ".Z3N" : ".Z5N";
        const auto convert = [&](const std::string& song, const Bytes& bytes, const std::string& output) {
            WriteAll(dir.File(song), std::string(bytes.begin(), bytes.end()));
            std::filesystem::remove(dir.File(output));
            return RunBatchProgram(dir, chipMode, 4, {dir.File(song), "OUTPUT:" + dir.File(output)});
        };
        // What a song that selects sets 2 and 9 as they stand plays.
        std::map<int, std::string> reference;
        for (const uint8_t set : {2, 9}) {
            const ProgramRun run = convert("reference" + native, DrumSong(true, voice(kNative, set)), "reference.tnf");
            ASSERT_EQ(run.status, 0) << run.err;
            reference[set] = TunletPlays(dir.File("reference.tnf"));
        }
        ASSERT_NE(reference[2], reference[9]);
        for (const Path path : {kSmf, kNative, kNativeWithoutBank}) {
            for (const int set : sets) {
                SCOPED_TRACE("chip mode " + std::to_string(chip::NumberOf(chipMode)) + ", " + name(path) + ", drum set " +
                             std::to_string(set));
                const int plays = set > 9 ? 2 : set;
                const std::string song = path == kSmf ? "song.mid" : "song" + native;
                const Bytes bytes = DrumSong(path != kSmf, voice(path, uint8_t(set)));
                const std::string named = "Channel 10: bank " + std::string(path == kNativeWithoutBank ? "0" : "125") +
                                          " (LSB 0), program " + std::to_string(set) +
                                          ", at 0.000 s; it plays bank 125 (LSB 0), program 2 instead";
                // (The ".mid" of chip mode ZR-3 is read and written as ZR-5's.)
                for (const std::string output : {"out.tnf", "out.mid"}) {
                    if (output == "out.mid" && chipMode == chip::kZr3) continue;
                    SCOPED_TRACE(output);
                    const ProgramRun run = convert(song, bytes, output);
                    ASSERT_EQ(run.status, 0) << run.err;
                    EXPECT_EQ(run.err.find(named) != std::string::npos, plays != set) << run.err;
                    EXPECT_EQ(run.err.find("Channel 10: bank"), run.err.rfind("Channel 10: bank")) << run.err;
                    if (output == "out.tnf") {
                        EXPECT_EQ(TunletPlays(dir.File(output)), reference[plays]);
                        continue;
                    }
                    std::vector<int> programs;
                    for (const ledger::Message& m : ledger::SmfRead(dir.File(output)).messages)
                        if (m.channel == 9 && (m.kind == ledger::Kind::kProgram ||
                                               (m.kind == ledger::Kind::kController && m.number == 0)))
                            programs.push_back(m.kind == ledger::Kind::kProgram ? m.value : -m.value);
                    EXPECT_EQ(programs, (std::vector<int>{-125, plays}));
                }
            }
        }
    }
}
