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
    ProgramRun RunProgram(int chipMode, int contentsClass, const std::vector<std::string>& arguments)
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
        int chipMode;
        int contentsClass;
        std::string target;
        const char* reason;
    } rows[] = {
        {1, 2, dir.File("plain/w.mmf"), "Not a directory"},  {1, 2, dir.File("taken.mmf"), "Is a directory"},
        {2, 2, dir.File("plain/w.mmf"), "Not a directory"},  {2, 2, dir.File("none/w.mmf"), "No such file or directory"},
        {3, 4, dir.File("plain/w.tnf"), "Not a directory"},  {3, 4, dir.File("taken.tnf"), "Is a directory"},
        {5, 4, dir.File("plain/w.tnf"), "Not a directory"},  {5, 4, dir.File("none/w.tnf"), "No such file or directory"},
    };
    for (const auto& row : rows) {
        const std::string where = "chip mode " + std::to_string(row.chipMode) + ", " + row.target;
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
        int chipMode;
        int contentsClass;
        const char* ext;
    } rows[] = {{3, 4, ".tnf"}, {1, 2, ".mmf"}};
    for (const auto& row : rows) {
        const std::string target = deep + "/song" + row.ext;
        const ProgramRun run = RunProgram(row.chipMode, row.contentsClass, {song, "OUTPUT:" + target});
        EXPECT_EQ(run.status, 0) << row.ext << "\n" << run.err;
        EXPECT_EQ(run.out, target + "\n");
        EXPECT_GT(std::filesystem::file_size(target), 0u) << row.ext;
    }
}
