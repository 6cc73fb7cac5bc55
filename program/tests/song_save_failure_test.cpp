// Saving a song through the program as it ships, where the file cannot be
// written or its path is long: what the box says, what the File Access Log
// records, and that a long path is saved to and opened from whole.
#include "program/tests/shipped_program_fixture.h"

#include "app/tests/support/generated_songs.h"
#include "core/services/modes.h"
#include "strings/string_ids.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {


class SongSaveTest : public ShippedProgramTest {
protected:
    ScriptedFileUi fileUi;

    void SetUp() override
    {
        ShippedProgramTest::SetUp();
        app.SetUiServices(&fileUi);
    }

    // Six notes on channel 1 in a range every chip mode plays.
    std::string WriteSong(const std::string& path)
    {
        WriteAll(path, GeneratedSong({0}, 6, 240));
        return path;
    }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        for (unsigned n = 0; n < app.GetAccessLogCount(); ++n) lines.push_back(app.GetAccessLogLine(n));
        return lines;
    }
    bool Logged(const std::string& path) const
    {
        for (const std::string& line : LogLines())
            if (line == "    " + path) return true;
        return false;
    }

    void SaveAsIntoAFileThenBesideIt(ChipMode chipMode, ContentsClass contentsClass, const std::string& ext);
};

} // namespace

// A Save As into a place that cannot hold the file says which file and why
// in every chip mode (chip mode 1 said nothing and only showed the dialog
// again), and logs nothing; the dialog comes back for another name. A place
// that can hold it then takes the song.
void SongSaveTest::SaveAsIntoAFileThenBesideIt(ChipMode chipMode, ContentsClass contentsClass, const std::string& ext)
{
    const std::string song = WriteSong(dir.File("song.mid"));
    ASSERT_NO_FATAL_FAILURE(Start(chipMode, contentsClass, {song}));
    ASSERT_NE(app.GetDocument(), nullptr);
    WriteAll(dir.File("plain"), "a file, not a folder");
    const std::string target = dir.File("plain/w" + ext);
    const std::size_t logged = app.GetAccessLogCount();
    fileUi.boxes.clear();
    fileUi.files = {target}; // then the dialog again, cancelled

    EXPECT_TRUE(Run(cmd::kFileSaveAs));
    EXPECT_EQ(fileUi.dialogs.size(), 2u);
    ASSERT_EQ(fileUi.boxes.size(), 1u);
    // The first line names the kind of file saved, the second the file and
    // the system's reason.
    const bool tunlet = ext == ".tnf";
    EXPECT_EQ(fileUi.boxes[0].id, tunlet ? msg::kSaveTunletNotWritten : msg::kSaveOrvaNotWritten);
    EXPECT_EQ(fileUi.boxes[0].text, std::string(tunlet ? "Can not save Tunlet file (.tnf)." : "Can not save ORVA file (.mmf).") +
                                        "\n- " + target + ": Not a directory");
    EXPECT_EQ(fileUi.boxes[0].style, unsigned(kMbIconStop));
    EXPECT_EQ(app.GetAccessLogCount(), logged);
    EXPECT_FALSE(Logged(target));
    EXPECT_EQ(app.GetDocument()->GetPathName(), song) << "the song keeps its name";

    const std::string good = dir.File("w" + ext);
    fileUi.files = {good};
    fileUi.boxes.clear();
    EXPECT_TRUE(Run(cmd::kFileSaveAs));
    EXPECT_TRUE(std::filesystem::exists(good));
    EXPECT_EQ(app.GetDocument()->GetPathName(), good);
    EXPECT_TRUE(fileUi.boxes.empty());
}

TEST_F(SongSaveTest, ATunletSaveAsThatCannotWriteNamesTheFileAndReasonAndLogsNothing)
{
    SaveAsIntoAFileThenBesideIt(chip::kZr3, contents::kClass4, ".tnf");
}

TEST_F(SongSaveTest, AZr1SaveAsThatCannotWriteNamesTheFileAndReason)
{
    SaveAsIntoAFileThenBesideIt(chip::kZr1, contents::kClass2, ".mmf");
}

// A song in a folder whose path is longer than 259 characters is opened by
// a drop, and saved beside it under its long name.
TEST_F(SongSaveTest, ASongWithALongPathIsOpenedAndSavedWhole)
{
    std::string deep = dir.File("songs");
    while (deep.size() < 600) deep += "/" + std::string(100, 'f');
    std::filesystem::create_directories(deep);
    const std::string song = WriteSong(deep + "/song.mid");
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr3, contents::kClass4));

    frame->OnDropFiles({song});
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(app.GetDocument()->GetPathName(), song);

    const std::string target = deep + "/song.tnf";
    fileUi.files = {target};
    fileUi.boxes.clear();
    EXPECT_TRUE(Run(cmd::kFileSaveAs));
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(app.GetDocument()->GetPathName(), target);
    EXPECT_EQ(app.GetDocument()->IsModified(1), 0);
}
