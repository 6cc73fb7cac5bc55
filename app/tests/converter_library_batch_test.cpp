// The converter libraries through the built batch program: a library that
// is there but cannot be used is named with its file and why, on one line
// in the run's language, and the run ends with status 4, whichever library
// it is and whatever stands in its place; a song the libraries convert but
// a song cannot hold says why, and one it can hold converts however short
// its file.
#include "app/kwt_app.h"
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/ledger_files.h"
#include "core/services/modes.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ledger::Kind;
using ledger::Message;
using ledger::Written;
using ledger::WrittenFile;
using smfbytes::Bytes;

const std::string kExamples = SQ_EXAMPLES_DIR;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A run of the built batch program over the program folder `folder` (its
// libraries, voices, texts) in chip mode `chipMode` of contents class 4
// (".tnf"), in `language`.
ProgramRun RunIn(const TempDir& dir, const std::string& folder, ChipMode chipMode, const std::string& song,
                 const std::string& output, const std::string& language)
{
    fs::remove_all(dir.File("config"));
    fs::remove_all(dir.File("out"));
    fs::create_directories(dir.File("config/Sonquill"));
    fs::create_directories(dir.File("out"));
    WriteAll(dir.File("ZR5_AT.ini"), "[Setting]\nZRMode=5\nContentsClass=4\nMakerID=1\nGV=0\n");
    WriteAll(dir.File("config/Sonquill/Tavrin.ini"),
             "[Setting]\nATMode=" + std::to_string(chip::NumberOf(chipMode)) + "\nOutputType=1\n");
    return RunProgramIn(dir,
                        "SONQUILL_BIN_DIR='" + folder + "' SONQUILL_LANG=" + language + " SONQUILL_INI='" +
                            dir.File("ZR5_AT.ini") + "' XDG_CONFIG_HOME='" + dir.File("config") + "' QT_QPA_PLATFORM=offscreen",
                        std::string(std::getenv("SONQUILL_BIN_DIR")) + "/sonquill", {song, "OUTPUT:" + dir.File(output)});
}

// Channel 10 in the user drum bank (125), each drum set of `sets` over
// `keys` keys from key 13 on, one short note a key, in running status: a
// short file whose every note plays a voice of its own.
Bytes DrumSetsSong(const std::vector<uint8_t>& sets, int keys)
{
    std::vector<std::pair<uint32_t, Bytes>> events = {{0, {0xB9, 0x00, 125}}, {0, {0x20, 0x00}}};
    uint32_t tick = 0;
    for (const uint8_t set : sets) {
        events.push_back({tick, {0xC9, set}});
        events.push_back({tick, {0x99, 13, 100}});
        events.push_back({tick + 6, {13, 0}});
        for (int key = 14; key < 13 + keys; ++key) {
            tick += 6;
            events.push_back({tick, {uint8_t(key), 100}});
            events.push_back({tick + 6, {uint8_t(key), 0}});
        }
        tick += 6;
    }
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 96);
}

// Two tracks at 96 ticks a quarter note: channel 1 in the user melody bank
// (124), program 0, and channel 10 in the user drum bank, drum set 0, each
// playing 400 notes 24 ticks apart on keys 36 to 83 in turn, channel 10
// changing its drum set to 7, 4, 2 and 2 on the way.
Bytes MelodyAndDrumSetsSong()
{
    const auto part = [](uint8_t channel, uint8_t bank, bool changes) {
        std::vector<std::pair<uint32_t, Bytes>> events = {{0, {uint8_t(0xB0 | channel), 0x00, bank}},
                                                          {0, {uint8_t(0xB0 | channel), 0x20, 0x00}},
                                                          {0, {uint8_t(0xC0 | channel), 0x00}}};
        const std::pair<uint32_t, uint8_t> sets[] = {{1200, 7}, {3528, 4}, {5856, 2}, {8184, 2}};
        for (int n = 0; n < 400; ++n) {
            const uint32_t tick = uint32_t(n) * 24;
            for (const auto& [at, set] : sets)
                if (changes && at > tick - 24 && at <= tick && tick > 0) events.push_back({at, {uint8_t(0xC0 | channel), set}});
            const uint8_t key = uint8_t(36 + n % 48);
            events.push_back({tick, {uint8_t(0x90 | channel), key, 100}});
            events.push_back({tick + 12, {uint8_t(0x80 | channel), key, 0}});
        }
        return smfbytes::TrackAt(events);
    };
    return smfbytes::Smf({part(0, 124, false), part(9, 125, true)}, 96, 1);
}

} // namespace

// Each converter library the program loads, damaged three ways (its first
// 20000 bytes, a program in its place, random bytes): the conversion that
// needs it names it and the judgement's reason on one line, says nothing
// untrue (a song that cannot be opened alone, a library that was not
// found, a stream that is illegal), writes nothing and ends with status 4.
// Without the library's file the run says so, as an installation without
// it (the SMF folder's absence lets the import go on, and the converter
// refuses the format-1 song itself).
TEST(ConverterLibraryBatch, ADamagedLibraryIsNamedWithItsReason)
{
    TempDir dir;
    const std::string bin = std::getenv("SONQUILL_BIN_DIR");
    const std::string folder = dir.File("bin");
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(bin)) fs::create_symlink(entry.path(), folder + "/" + entry.path().filename().string());
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);

    const std::string song = kExamples + "song.mid";
    const struct {
        const char* library;
        ChipMode chipMode;
        bool import; // the song's import needs it (else the save)
        const char* missingEnglish;
        const char* missingChinese;
    } libraries[] = {
        {"CnvZR3SMF.so", chip::kZr3, true, "the converter library of converter type 7 was not found", "未找到转换类型 7 的转换库"},
        {"CnvZR5SMF.so", chip::kZr5, true, "the converter library of converter type 24 was not found", "未找到转换类型 24 的转换库"},
        {"SmfFold.so", chip::kZr3, true, "Can not convert SMF. - DLL: Format 1 of SMF is not supported.",
         "无法转换 SMF。 - DLL: 不支持格式 1 的 SMF。"},
        {"CnvZR3OrvaTunlet_SW.so", chip::kZr3, false, "the converter library of converter type 20 was not found",
         "未找到转换类型 20 的转换库"},
        {"CnvZR5OrvaTunlet_SW.so", chip::kZr5, false, "the converter library of converter type 29 was not found",
         "未找到转换类型 29 的转换库"},
    };
    const struct {
        const char* what;
        std::string bytes; // none: the file is missing
        const char* english;
        const char* chinese;
    } damages[] = {
        {"its first 20000 bytes", "", "it is cut short", "它被截断了"},
        {"a program", ReadAll(fs::canonical("/bin/sh").string()), "it is not a library this system can load", "它不是本系统能加载的库"},
        {"random bytes", noise, "it is not a library this system can load", "它不是本系统能加载的库"},
        {"missing", "", nullptr, nullptr},
    };
    for (const auto& library : libraries) {
        const std::string file = folder + "/" + library.library;
        const std::string whole = ReadAll(bin + "/" + library.library);
        ASSERT_GT(whole.size(), 20000u) << library.library;
        for (const auto& damage : damages) {
            fs::remove(file);
            if (damage.english) WriteAll(file, damage.bytes.empty() ? whole.substr(0, 20000) : damage.bytes);
            for (const bool chinese : {false, true}) {
                SCOPED_TRACE(std::string(library.library) + ", " + damage.what + (chinese ? ", Chinese" : ", English"));
                const ProgramRun run = RunIn(dir, folder, library.chipMode, song, "out/song.tnf", chinese ? "zh_CN" : "en");
                EXPECT_EQ(run.status, CKwtApp::kBatchFailed);
                const std::string line =
                    !damage.english ? "sonquill: " + std::string(chinese ? library.missingChinese : library.missingEnglish) + "\n"
                    : chinese       ? "sonquill: 无法转换。 - 无法使用转换库“" + file + "”：" + damage.chinese + "。\n"
                                    : "sonquill: Can not convert. - The converter library \"" + file +
                                    "\" can not be used: " + damage.english + ".\n";
                // An import that fails names the song after its reason; a
                // save that fails has said why.
                const std::string after = !library.import ? ""
                                          : chinese       ? "sonquill: 无法打开歌曲 " + song + "\n"
                                                          : "sonquill: cannot open the song " + song + "\n";
                EXPECT_EQ(run.err, line + after);
                EXPECT_TRUE(fs::is_empty(dir.File("out")));
            }
        }
        fs::remove(file);
        fs::create_symlink(bin + "/" + library.library, file);
    }
}

// A chip-3 song plays a user voice for each program of the user melody bank
// and each key of each user drum set it plays, and holds at most 128: a
// short song of exactly 128 converts (its image, which declares each voice,
// is many times the size of its file), and songs of more are refused with
// that reason, in both languages; never with an overflow of the program's
// own buffer, nor a song that cannot be opened alone.
TEST(ConverterLibraryBatch, ASongHoldsAtMost128UserVoices)
{
    TempDir dir;
    const std::string bin = std::getenv("SONQUILL_BIN_DIR");
    const Bytes exactly = DrumSetsSong({0, 1}, 64);
    ASSERT_LT(exactly.size(), 1000u);
    WriteAll(dir.File("exactly.mid"), Text(exactly));
    WriteAll(dir.File("fourSets.mid"), Text(DrumSetsSong({0, 1, 2, 3}, 79)));
    WriteAll(dir.File("melodyAndSets.mid"), Text(MelodyAndDrumSetsSong()));

    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        const std::string language = chinese ? "zh_CN" : "en";
        // Written as a Standard MIDI File, which holds every voice (a
        // Tunlet file's parts hold fewer): every note, each with a drum set
        // and key of its own.
        const ProgramRun run = RunIn(dir, bin, chip::kZr3, dir.File("exactly.mid"), "out/exactly.mid", language);
        ASSERT_EQ(run.status, 0) << run.err;
        const WrittenFile written = ledger::SmfRead(dir.File("out/exactly.mid"));
        EXPECT_EQ(written.notes.size(), 128u);
        std::set<std::pair<int, int>> voices;
        for (const Written& note : written.notes) {
            int set = -1;
            for (const Message& m : written.messages)
                if (m.kind == Kind::kProgram && m.channel == 9 && m.order < note.order) set = m.value;
            EXPECT_EQ(note.channel, 9);
            voices.insert({set, note.key});
        }
        EXPECT_EQ(voices.size(), 128u);

        for (const char* song : {"fourSets.mid", "melodyAndSets.mid"}) {
            SCOPED_TRACE(song);
            const ProgramRun refused = RunIn(dir, bin, chip::kZr3, dir.File(song), "out/x.tnf", language);
            EXPECT_EQ(refused.status, CKwtApp::kBatchFailed);
            EXPECT_EQ(refused.err,
                      chinese ? "sonquill: 无法转换 SMF。 - 歌曲演奏的用户音色超过 128 个，这是一首歌曲所能容纳的上限：它演奏的用户旋律音色库中的"
                                "每个音色编号、用户鼓组中的每个鼓组的每个键，各算一个音色。\nsonquill: 无法打开歌曲 " + dir.File(song) + "\n"
                              : "sonquill: Can not convert SMF. - The song plays more than 128 user voices, the most a song "
                                "holds: each program of a user melody bank and each key of each user drum set it plays is "
                                "one voice.\nsonquill: cannot open the song " + dir.File(song) + "\n");
            EXPECT_FALSE(fs::exists(dir.File("out/x.tnf")));
        }
    }
}
