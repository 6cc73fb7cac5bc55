// Board play through the application: the ZR-1 image put on the evaluation
// board, start, stop and rewind, the counter by board version, and the
// fatal path of a silent board.
#include "app/kwt_app.h"
#include "app/tests/support/file_command_fakes.h"
#include "core/document/zr1_doc.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "platform/tests/support/pseudo_terminal.h"
#include "playback/tests/support/fake_board.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct ProcessEnded {
    int status;
};

const std::string kStop = "FF02" "003000" "003100" "003200" "003300" "320000" "FF00";
const std::string kUploadTail = "340000" "35001C" "36001C" "37001C";

class BoardPlayTest : public FileCommandTest {
protected:
    PseudoTerminal pty;
    FakeBoard board{pty};

    // A board on COM1 that answered its status with `status` (its version).
    void OpenBoard(const std::string& status = "12")
    {
        ASSERT_TRUE(pty.IsOpen());
        Use(chip::kZr5, contents::kClass2);
        board.SetStatus(status);
        app.WriteProfileString(settings::kSectionSetting, "COM1Device", pty.SlavePath());
        app.SetBoardReadTimeout(1000);
        ASSERT_TRUE(app.OpenComPort(1));
        board.TakeSent();
    }
    void TearDown() override
    {
        app.OpenComPort(0);
        FileCommandTest::TearDown();
    }
    int Boxes(int id) const
    {
        int n = 0;
        for (const auto& box : fileUi.boxes) n += box.id == id ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(BoardPlayTest, WithoutASerialPortEveryOperationAnswersZero)
{
    Use(chip::kZr5, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    ops->zr1Image = std::string(200, 'A');
    app.SetBoardImageLoaded(true); // only the link is missing
    const unsigned char words[8] = {};
    char status[2];
    int counter = 5;
    EXPECT_FALSE(app.UploadZr1ImageToBoard());
    EXPECT_EQ(app.StartBoardPlay(), 0);
    EXPECT_EQ(app.StopBoardPlay(), 0);
    EXPECT_EQ(app.RewindBoardPlay(), 0);
    EXPECT_EQ(app.SetupBoardPlay(1, words, 2, 3), 0);
    EXPECT_FALSE(app.ReadBoardStatus(status));
    EXPECT_FALSE(app.ReadBoardCounter(counter));
    EXPECT_FALSE(app.IsBoardAlive());
    EXPECT_TRUE(app.CheckBoardLink());
    EXPECT_TRUE(fileUi.boxes.empty());
}

TEST_F(BoardPlayTest, PlayNeedsAnUploadedImageThatFitsTheBoard)
{
    OpenBoard();
    OpenSong(dir.File("song.mmf"));
    app.SetMasterVolume(100);
    app.SetHeadphoneVolume(31);

    // Nothing to play yet.
    EXPECT_EQ(app.StartBoardPlay(), 0);
    EXPECT_EQ(app.StopBoardPlay(), 0);
    EXPECT_EQ(app.RewindBoardPlay(), 0);
    EXPECT_EQ(board.TakeSent(), "");

    const struct {
        int size;
        bool uploaded;
        int message; // 0 for none
    } cases[] = {
        {28672, false, msg::kZr1TooLarge},
        {83, false, 0}, // no whole header
        {28671, true, 0},
    };
    for (const auto& c : cases) {
        fileUi.boxes.clear();
        ops->zr1Image = std::string(std::size_t(c.size), 'A');
        EXPECT_EQ(app.UploadZr1ImageToBoard(), c.uploaded) << c.size;
        EXPECT_EQ(fileUi.boxes.size(), c.message ? 1u : 0u) << c.size;
        if (c.message) {
            EXPECT_TRUE(Shown(c.message)) << c.size;
        }
        const std::string sent = board.TakeSent();
        if (!c.uploaded) {
            EXPECT_EQ(sent, "") << c.size;
            EXPECT_EQ(app.StartBoardPlay(), 0) << c.size << ": a refused image is not the board's";
            continue;
        }
        // The 41 header registers, the rest two bytes to a register write,
        // the odd last byte padded.
        const std::size_t rest = std::size_t(c.size - 84 + 1) / 2;
        EXPECT_EQ(sent.size(), 1 + 41 * 6 + rest * 6 + kUploadTail.size());
        EXPECT_EQ(sent.substr(0, 7), "X104141");
        EXPECT_EQ(sent.substr(sent.size() - 30), "004100" + kUploadTail);
    }

    // Start passes the board flag and the master and headphone volumes.
    EXPECT_EQ(app.StartBoardPlay(), 1);
    EXPECT_EQ(board.TakeSent(), "FF00" "350064" "36001f" "320001");
    EXPECT_EQ(app.RewindBoardPlay(), 1);
    EXPECT_EQ(app.StopBoardPlay(), 1);
    EXPECT_EQ(board.TakeSent(), kStop);
    const unsigned char words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(app.SetupBoardPlay(1, words, 2, 3), 1);
    const std::string setup = board.TakeSent();
    EXPECT_NE(setup.find("30000031007835006436001F37001C" "004823003000"), std::string::npos) << setup;
}

TEST_F(BoardPlayTest, AFailedBuildMarksTheSongChangedAndNamesAReasonOnly)
{
    OpenBoard();
    const struct {
        const char* reason;
        bool message;
    } cases[] = {{"voice missing", true}, {"", false}};
    for (const auto& c : cases) {
        ScriptedDoc& doc = OpenSong(dir.File("song.mmf"), false);
        ASSERT_FALSE(doc.IsModified(1));
        fileUi.boxes.clear();
        ops->compileResult = 0;
        ops->compileReason = c.reason;
        EXPECT_FALSE(app.UploadZr1ImageToBoard()) << c.reason;
        EXPECT_EQ(Shown(msg::kFileFormatError), c.message) << c.reason;
        EXPECT_TRUE(doc.IsModified(1)) << c.reason;
        EXPECT_EQ(board.TakeSent(), "") << c.reason;
    }
}

TEST_F(BoardPlayTest, CounterIsStretchedOnEarlyBoards)
{
    const struct {
        const char* version;
        int position;
    } cases[] = {{"12", 81}, {"15", 81}, {"16", 80}, {"20", 80}};
    for (const auto& c : cases) {
        OpenBoard(c.version);
        board.SetCounter("0010");
        int position = 0;
        EXPECT_TRUE(app.ReadBoardCounter(position)) << c.version;
        EXPECT_EQ(position, c.position) << c.version;
    }
    // A read time-out set later holds for the open link too.
    board.answering = false;
    app.SetBoardReadTimeout(50);
    int position = 0;
    EXPECT_FALSE(app.ReadBoardCounter(position));
    EXPECT_FALSE(app.IsBoardAlive());
    board.answering = true;
}

// The board falls silent with a changed song: the song is offered, the save
// does not ask the board again, and the loss is told once.
TEST_F(BoardPlayTest, TheRescueSaveOfASilentBoardWritesTheSongWithoutASecondLossMessage)
{
    OpenBoard();
    app.GetSeams().exitProcess = [](int status) { throw ProcessEnded{status}; };
    const std::string path = dir.File("song.mmf");
    OpenSong(path);
    board.answering = false;
    try {
        app.EndAfterDeviceFailure(msg::kExitUnexpected);
        ADD_FAILURE() << "the program went on";
    } catch (const ProcessEnded& e) {
        EXPECT_EQ(e.status, CKwtApp::kDeviceFailureExitStatus);
    }
    EXPECT_TRUE(Shown(msg::kSaveChanges));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Boxes(msg::kExitUnexpected), 1);
    board.answering = true;
}

// The thru seam that start-up and the preferences call sets the
// application's link up: input and output by number, 0 for none.
TEST_F(BoardPlayTest, ThruSeamConnectsTheApplicationsLink)
{
    ScopedFakeMidi fake;
    fake.midi.AddOutput("Synth");
    fake.midi.AddInput("Keyboard");
    const auto& connect = app.GetSeams().connectMidiThru;
    ASSERT_TRUE(connect);
    connect(1, 1);
    EXPECT_TRUE(app.GetMidiThru().IsConnected());
    EXPECT_EQ(fake.midi.ThruJoins(), (std::vector<std::pair<std::string, std::string>>{{"Keyboard", "Synth"}}));
    connect(0, 1);
    EXPECT_FALSE(app.GetMidiThru().IsConnected());
    EXPECT_EQ(fake.midi.OpenOutputs(), 0);
    EXPECT_EQ(fake.midi.OpenInputs(), 0);
    EXPECT_TRUE(fake.midi.ThruJoins().empty());
}
