// Batch runs of the built program that save a song where it cannot be
// written, or under a long path: what standard error says and what is
// written.
#include "app/kwt_app.h"
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/generated_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {


std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

bool HasLine(const std::string& text, const std::string& line)
{
    const std::vector<std::string> lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class SongSaveBatchTest : public ::testing::Test {
protected:
    TempDir dir;

    // The built program in a chip mode, for an installation of a contents
    // class (4: ".tnf", 2: ".mmf").
    ProgramRun RunProgram(ChipMode chipMode, int contentsClass, const std::vector<std::string>& arguments)
    {
        return RunBatchProgram(dir, chipMode, contentsClass, arguments);
    }

    // Six notes on channel 1 in a range every chip mode plays.
    std::string WriteSong(const std::string& path)
    {
        WriteAll(path, GeneratedSong({0}, 6, 240));
        return path;
    }
};

} // namespace

// Every chip mode says which kind of file and which file could not be
// written, and the system's reason (chip modes 1 and 2 said only "could not
// write", and every kind read "ORVA(SMF)" with an "illegal output stream").
TEST_F(SongSaveBatchTest, AFailedSaveNamesTheFileAndReasonInEveryChipMode)
{
    const std::string song = WriteSong(dir.File("song.mid"));
    WriteAll(dir.File("plain"), "a file, not a folder");
    std::filesystem::create_directories(dir.File("taken.tnf"));
    std::filesystem::create_directories(dir.File("taken.mmf"));
    const struct {
        ChipMode chipMode;
        int contentsClass;
        std::string target;
        const char* reason;
    } rows[] = {
        {chip::kZr1, 2, dir.File("plain/w.mmf"), "Not a directory"},  {chip::kZr1, 2, dir.File("taken.mmf"), "Is a directory"},
        {chip::kZr2, 2, dir.File("plain/w.mmf"), "Not a directory"},  {chip::kZr2, 2, dir.File("none/w.mmf"), "No such file or directory"},
        {chip::kZr3, 4, dir.File("plain/w.tnf"), "Not a directory"},  {chip::kZr3, 4, dir.File("taken.tnf"), "Is a directory"},
        {chip::kZr5, 4, dir.File("plain/w.tnf"), "Not a directory"},  {chip::kZr5, 4, dir.File("none/w.tnf"), "No such file or directory"},
    };
    for (const auto& row : rows) {
        const std::string where = "chip mode " + std::to_string(chip::NumberOf(row.chipMode)) + ", " + row.target;
        const ProgramRun run = RunProgram(row.chipMode, row.contentsClass, {song, "OUTPUT:" + row.target});
        EXPECT_EQ(run.status, CKwtApp::kBatchFailed) << where << "\n" << run.err;
        EXPECT_EQ(run.out, "") << where;
        // One line: the kind of file saved, then the file and the reason.
        const std::string kind = row.contentsClass == 4 ? "Can not save Tunlet file (.tnf)." : "Can not save ORVA file (.mmf).";
        EXPECT_TRUE(HasLine(run.err, "sonquill: " + kind + " - " + row.target + ": " + row.reason))
            << where << "\n" << run.err;
        EXPECT_EQ(run.err.find("Illegal output stream"), std::string::npos) << where << "\n" << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.tnf")));
}

// A song and its output in a folder whose path is longer than 259
// characters: the song is read and the output written whole.
TEST_F(SongSaveBatchTest, ALongPathIsReadAndWritten)
{
    std::string deep = dir.File("songs");
    while (deep.size() < 600) deep += "/" + std::string(100, 'f');
    std::filesystem::create_directories(deep);
    const std::string song = WriteSong(deep + "/song.mid");
    const struct {
        ChipMode chipMode;
        int contentsClass;
        const char* ext;
    } rows[] = {{chip::kZr3, 4, ".tnf"}, {chip::kZr1, 2, ".mmf"}};
    for (const auto& row : rows) {
        const std::string target = deep + "/song" + row.ext;
        const ProgramRun run = RunProgram(row.chipMode, row.contentsClass, {song, "OUTPUT:" + target});
        EXPECT_EQ(run.status, 0) << row.ext << "\n" << run.err;
        EXPECT_EQ(run.out, target + "\n");
        EXPECT_GT(std::filesystem::file_size(target), 0u) << row.ext;
    }
}

// What a song loses on its way into a file (here a chord's lower note and a
// tempo off the chip's table, both said as the song is read in chip modes 1
// and 2) is said of a file that is written, and only then: a run that
// writes nothing says why, and nothing of losses.
TEST_F(SongSaveBatchTest, LossesAreSaidOnlyOfAWrittenFile)
{
    // 111 quarter notes a minute; a chord of keys 60 and 64, then key 62.
    static const char kTrack[] = "\x00\xFF\x51\x03\x08\x3F\x7C\x00\xC0\x00"
                                 "\x00\x90\x3C\x64\x00\x90\x40\x64\x83\x60\x80\x3C\x00\x00\x80\x40\x00"
                                 "\x00\x90\x3E\x64\x83\x60\x80\x3E\x00\x00\xFF\x2F\x00";
    const std::string track(kTrack, sizeof kTrack - 1);
    const uint32_t n = uint32_t(track.size());
    const std::string song = dir.File("chord.mid");
    WriteAll(song, std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18) + char(n >> 24) + char(n >> 16) +
                       char(n >> 8) + char(n) + track);
    WriteAll(dir.File("plain"), "a file, not a folder");
    const std::string chord = "sonquill: Playing sound disagree on mobiles. - Channel 1: 1 note of key 60 is left "
                              "out. A channel of ZR-1 and ZR-2 plays one note at a time, and it starts with another "
                              "note of its channel.";
    const struct {
        ChipMode chipMode;
        std::string target;
        bool written;
        std::string refusal; // a line of a run that writes nothing
    } rows[] = {
        {chip::kZr1, dir.File("w.mmf"), true, ""},
        {chip::kZr2, dir.File("w.mmf"), true, ""},
        {chip::kZr1, dir.File("w.mid"), true, ""},
        {chip::kZr2, dir.File("w.mid"), false, "sonquill: this chip mode has no Standard MIDI File export"},
        {chip::kZr1, dir.File("plain/w.mmf"), false, "sonquill: Can not save ORVA file (.mmf). - " + dir.File("plain/w.mmf") + ": Not a directory"},
        {chip::kZr2, dir.File("plain/w.mmf"), false, "sonquill: Can not save ORVA file (.mmf). - " + dir.File("plain/w.mmf") + ": Not a directory"},
    };
    for (const auto& row : rows) {
        const std::string where = "chip mode " + std::to_string(chip::NumberOf(row.chipMode)) + ", " + row.target;
        std::error_code ignored;
        std::filesystem::remove(row.target, ignored);
        const ProgramRun run = RunProgram(row.chipMode, 2, {song, "OUTPUT:" + row.target});
        EXPECT_EQ(run.status, row.written ? 0 : CKwtApp::kBatchFailed) << where << "\n" << run.err;
        EXPECT_EQ(std::filesystem::exists(row.target, ignored), row.written) << where;
        EXPECT_EQ(run.out, row.written ? row.target + "\n" : "") << where;
        const bool tempoSaid = run.err.find("sonquill: Automatically operated. - Tempo 111 is not in the tempo table") !=
                               std::string::npos;
        EXPECT_EQ(HasLine(run.err, chord), row.written) << where << "\n" << run.err;
        EXPECT_EQ(tempoSaid, row.written) << where << "\n" << run.err;
        if (!row.written) {
            EXPECT_TRUE(HasLine(run.err, row.refusal)) << where << "\n" << run.err;
        }
    }
}
