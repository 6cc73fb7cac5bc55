// A song file that a command cannot open is named in the box, with why: a
// file that is not there or cannot be read says the system's reason, and
// only a file that was read (or is of another kind by its name) is "of an
// illegal format". A load that said its own reason is not followed by a
// second box.
#include "app/tests/support/file_command_fakes.h"
#include "app/tests/support/startup_fixture.h"

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "strings/string_ids.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// How the file stands where the command looks for it.
enum class Stand { kMissing, kUnreadable, kFolder, kWritten };

// Puts the file in its stand; false where the stand cannot be made (a user
// who reads every file cannot be refused one).
bool Make(const std::string& path, Stand stand)
{
    namespace fs = std::filesystem;
    switch (stand) {
    case Stand::kMissing: return true;
    case Stand::kFolder: return fs::create_directories(path);
    case Stand::kUnreadable:
        if (geteuid() == 0) return false;
        WriteAll(path, "MThd but not a song");
        fs::permissions(path, fs::perms::none);
        return true;
    case Stand::kWritten: WriteAll(path, "MThd but not a song"); return true;
    }
    return false;
}

// The box a stand gives: the file's name with why it cannot be read, or
// with its illegal format.
std::string ExpectedBox(const std::string& path, Stand stand)
{
    const std::string unreadable = "Can not open file.\n- \"" + path + "\" can not be read: ";
    switch (stand) {
    case Stand::kMissing: return unreadable + "No such file or directory";
    case Stand::kUnreadable: return unreadable + "Permission denied";
    case Stand::kFolder: return unreadable + "it is a folder";
    case Stand::kWritten: break;
    }
    return "Can not open file.\n- Illegal file format: \"" + path + "\".";
}

const char* NameOf(Stand stand)
{
    switch (stand) {
    case Stand::kMissing: return "missing";
    case Stand::kUnreadable: return "unreadable";
    case Stand::kFolder: return "a folder";
    case Stand::kWritten: return "written";
    }
    return "";
}

constexpr Stand kStands[] = {Stand::kMissing, Stand::kUnreadable, Stand::kFolder, Stand::kWritten};

} // namespace

// The File menu's opens, each with a file refused by its extension and,
// where the command loads it, a file whose load failed without a word.
TEST_F(FileCommandTest, EveryMenuOpenNamesTheFileAndWhyItWasNotOpened)
{
    const struct Path {
        const char* what;
        ChipMode chipMode;
        const char* name;
        bool loads; // the load is reached, and fails without a word
        std::function<void(CKwtApp&)> command;
    } paths[] = {
        {"Import from SMF of another extension", chip::kZr3, "song.midi", false, [](CKwtApp& a) { a.OnFileImportSmf(); }},
        {"Import from SMF", chip::kZr3, "song.mid", true, [](CKwtApp& a) { a.OnFileImportSmf(); }},
        {"Import from ZR-1 of another extension", chip::kZr1, "song.zr2", false, [](CKwtApp& a) { a.OnFileImportZr1(); }},
        {"Import from ZR-1", chip::kZr1, "song.zr1", true, [](CKwtApp& a) { a.OnFileImportZr1(); }},
    };
    script.openResult = 0;
    int n = 0;
    for (const Path& p : paths) {
        for (const Stand stand : kStands) {
            SCOPED_TRACE(std::string(p.what) + ", the file " + NameOf(stand));
            const std::string path = dir.File("case" + std::to_string(++n) + "/" + p.name);
            std::filesystem::create_directories(dir.File("case" + std::to_string(n)));
            if (!Make(path, stand)) continue;
            Use(p.chipMode, contents::kClass2);
            fileUi.boxes.clear();
            fileUi.files = {path};
            p.command(app);
            EXPECT_EQ(app.GetDocument(), nullptr);
            ASSERT_EQ(fileUi.boxes.size(), 1u);
            EXPECT_EQ(fileUi.boxes[0].text, ExpectedBox(path, stand));
            EXPECT_EQ(fileUi.boxes[0].id, stand == Stand::kWritten ? msg::kOpenFileIllegalFormatNamed : msg::kOpenFileUnreadable);
        }
    }
}

namespace {

class SongOpenFailureTest : public StartupTest {
protected:
    // A window in a chip mode, with the boxes of its start.
    void Start(const std::vector<std::string>& arguments = {}, int chipMode = 5)
    {
        WriteIni(2, 1, 1);
        WriteProfile("[Setting]\nATMode=" + std::to_string(chipMode) + "\nOutputType=1\n");
        ASSERT_EQ(app.InitInstance(arguments), CKwtApp::kStartRunning);
    }
};

} // namespace

// A song dropped on the main window is loaded: a load that could not read
// the file says why here; one that said its own reason stands alone.
TEST_F(SongOpenFailureTest, ADroppedSongNamesTheFileAndWhyItWasNotOpened)
{
    Start();
    ui.boxes.clear();
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    for (const Stand stand : {Stand::kMissing, Stand::kUnreadable}) {
        SCOPED_TRACE(NameOf(stand));
        const std::string path = dir.File(std::string(NameOf(stand)) + ".mid");
        if (!Make(path, stand)) continue;
        ui.boxes.clear();
        frame->OnDropFiles({path});
        EXPECT_EQ(app.GetDocument(), nullptr);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, ExpectedBox(path, stand));
    }
    // The load names a folder itself: no second box follows it.
    const std::string folder = dir.File("folder.mid");
    ASSERT_TRUE(Make(folder, Stand::kFolder));
    ui.boxes.clear();
    frame->OnDropFiles({folder});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].id, msg::kOpenNotRegularFile);
    EXPECT_NE(ui.boxes[0].text.find(folder), std::string::npos) << ui.boxes[0].text;
    // A file that was read and is no song: the load's reason alone.
    const std::string written = dir.File("written.mid");
    ASSERT_TRUE(Make(written, Stand::kWritten));
    ui.boxes.clear();
    frame->OnDropFiles({written});
    EXPECT_EQ(app.GetDocument(), nullptr);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "Can not convert SMF.\n- The file is not a readable Standard MIDI File: it ends inside its header.");
}

// A window started with a song it cannot open stays open without one, and
// says why: before, a missing file was said nowhere.
TEST_F(SongOpenFailureTest, ACommandLineSongThatCannotBeReadIsNamedWithTheReason)
{
    const std::string path = dir.File("missing.mid");
    Start({path});
    EXPECT_EQ(app.GetDocument(), nullptr);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, ExpectedBox(path, Stand::kMissing));
}

// Direct Play takes the files of the File List; another file is named as of
// an illegal format, or with why it cannot be read.
TEST_F(SongOpenFailureTest, DirectPlayNamesTheFileItRefuses)
{
    Start();
    FileUi fileUi;
    app.SetUiServices(&fileUi);
    for (const Stand stand : kStands) {
        SCOPED_TRACE(NameOf(stand));
        const std::string path = dir.File(std::string(NameOf(stand)) + ".wav");
        if (!Make(path, stand)) continue;
        fileUi.boxes.clear();
        fileUi.files = {path};
        app.OnFileDirectPlay();
        ASSERT_EQ(fileUi.boxes.size(), 1u);
        EXPECT_EQ(fileUi.boxes[0].text, ExpectedBox(path, stand));
    }
    app.SetUiServices(&ui);
}

// Open in chip modes 1 and 2 takes the File List's files by their
// extension; another file is named, with why it cannot be read.
TEST_F(SongOpenFailureTest, OpenInChipModeOneNamesTheFileItRefuses)
{
    Start({}, 1);
    ASSERT_EQ(app.GetZRMode(), chip::kZr1);
    FileUi fileUi;
    app.SetUiServices(&fileUi);
    for (const Stand stand : kStands) {
        SCOPED_TRACE(NameOf(stand));
        const std::string path = dir.File(std::string(NameOf(stand)) + ".txt");
        if (!Make(path, stand)) continue;
        fileUi.boxes.clear();
        fileUi.files = {path};
        app.OnFileOpen();
        ASSERT_EQ(fileUi.boxes.size(), 1u);
        EXPECT_EQ(fileUi.boxes[0].text, ExpectedBox(path, stand));
    }
    app.SetUiServices(&ui);
}
