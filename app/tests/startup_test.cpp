#include "app/tests/support/startup_fixture.h"

#include "app/command_ids.h"
#include "platform/ini_file.h"
#include "platform/single_instance.h"
#include "platform/tests/support/pseudo_terminal.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QMdiArea>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace settings;

TEST_F(StartupTest, ChecksOfTheInitialisationFile)
{
    const struct {
        const char* ini; // null: no file
        CKwtApp::StartResult result;
        int message; // 0: none
    } cases[] = {
        // A file that is there is not "not found".
        {"ZRMode=3\nContentsClass=2\nMakerID=1\n", CKwtApp::kStartEnded, msg::kIniNoZrMode5},
        {"ContentsClass=2\nMakerID=1\n", CKwtApp::kStartEnded, msg::kIniNoZrMode5},
        {nullptr, CKwtApp::kStartEnded, msg::kIniNotFound},
        {"ZRMode=5\nContentsClass=2\nMakerID=0\n", CKwtApp::kStartEnded, 0},
        {"ZRMode=5\nContentsClass=2\nMakerID=9\n", CKwtApp::kStartEnded, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no file)");
        if (c.ini) WriteIni(c.ini);
        else std::filesystem::remove(dir.File("ZR5_AT.ini"));
        StartFresh({}, [&](CKwtApp& fresh, CKwtApp::StartResult started) {
            EXPECT_EQ(started, c.result);
            EXPECT_EQ(fresh.GetMainFrame(), nullptr);
            if (c.message) {
                EXPECT_TRUE(Shown(c.message));
            } else {
                EXPECT_TRUE(ui.boxes.empty());
            }
        });
    }
}

TEST_F(StartupTest, ContentsClassSevenStaysWithoutTheModeDialog)
{
    WriteIni("ZRMode=5\nContentsClass=07\nMakerID=2\n");
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
    EXPECT_EQ(app.GetContentsClass(), 7);
    EXPECT_EQ(app.GetPellamModeKind(), 0);
    EXPECT_EQ(app.GetZRMode(), 5);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StartupTest, ClassThreeInEnglishBecomesClassTwoThroughTheModeDialog)
{
    WriteIni(3);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    EXPECT_EQ(app.GetIniContentsClass(), 9);
    EXPECT_EQ(app.GetContentsClass(), 2);
    EXPECT_EQ(app.GetPellamModeKind(), 15);
}

TEST_F(StartupTest, ASecondInstanceIsRefused)
{
    WriteIni(2);
    CSingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(dir.File("cfg/Sonquill/Tavrin_ZRxAT.lock")));
    EXPECT_EQ(app.InitInstance({}), CKwtApp::kStartFailed);
    EXPECT_TRUE(Shown(7077));
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    first.Release();
}

TEST_F(StartupTest, AFailingComSwitchPortEndsTheStartWithoutFallback)
{
    WriteIni(2);
    WriteProfile("[Setting]\nCOM3Device=/nonexistent/tty3\nCOM1Device=/nonexistent/tty1\n");
    EXPECT_EQ(app.InitInstance({"-COM:3"}), CKwtApp::kStartFailed);
    EXPECT_TRUE(Shown(7081));
    EXPECT_FALSE(Shown(7080));
}

TEST_F(StartupTest, AMissingDefaultVoiceSetEndsTheStart)
{
    // A program folder without the default voice files.
    WriteIni(2);
    app.SetProgramDir(dir.Path());
    EXPECT_EQ(app.InitInstance({}), CKwtApp::kStartFailed);
    EXPECT_TRUE(Shown(7045));
}

TEST_F(StartupTest, TheDefaultVoicesOfTheChipModeAreLoaded)
{
    WriteIni(2);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    EXPECT_NE(app.GetVoiceLibrary().GetVoiceSet().FindVoice(124, 0, 0), nullptr);
}

TEST_F(StartupTest, ReachesTheEventLoopAndEndsOnFileExit)
{
    WriteIni(2, 1, 1);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->acceptDrops());
    QTimer::singleShot(0, [frame] { EXPECT_TRUE(frame->Router().Execute(cmd::kAppExit)); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(app.ExitInstance(), 0);

    // Closing recorded the window and the bars.
    platform::ProfileFile profile;
    profile.Open(ProfilePath());
    EXPECT_EQ(profile.GetString(kSectionVolume, "Set", ""), "Default");
    EXPECT_NE(profile.GetInt("WindowPosition\\CMainFrame", "right", -1), -1);
    std::vector<std::uint8_t> state;
    EXPECT_TRUE(profile.GetBinary(kSectionToolBarState, "State", state));
}

TEST_F(StartupTest, SavedVoiceListValuesOpenTheVoiceListOnce)
{
    const struct {
        const char* state;
        bool open;
    } cases[] = {
        {"CVListFrm=1\nCVListFrmZR2=1\n", true},
        {"CVListFrm=1\n", true},
        {"CVListFrmZR2=1\n", true},
        {"CVListFrm=0\nCVListFrmZR2=0\n", false},
    };
    for (const auto& c : cases) {
        CKwtApp fresh;
        CKwtAppServices freshServices(fresh);
        InstallAppServices(&freshServices);
        fresh.SetUiServices(&ui);
        fresh.SetProgramDir(app.GetAppFolder());
        WriteIni(2);
        WriteProfile(std::string("[WindowState]\n") + c.state);
        ASSERT_EQ(fresh.InitInstance({}), CKwtApp::kStartRunning) << c.state;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(fresh.GetMainFrame()->GetWindow(WindowKind::kVoiceListZr3) != nullptr, c.open) << c.state;
        fresh.ExitInstance();
        InstallAppServices(&services);
    }
}

TEST_F(StartupTest, AnOrvaFileOnTheCommandLineGoesToTheFileList)
{
    WriteIni(2);
    std::vector<std::string> added;
    app.GetSeams().addToFileList = [&](const std::string& path) {
        added.push_back(path);
        return true;
    };
    ASSERT_EQ(app.InitInstance({"/music/SONG.MMF"}), CKwtApp::kStartRunning);
    EXPECT_NE(app.GetMainFrame()->GetWindow(WindowKind::kFileList), nullptr);
    EXPECT_EQ(app.GetDocument(), nullptr);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], "/music/SONG.MMF");
}

// A batch run never stays behind in its hidden window: an ORVA file is not
// converted, and the run ends at once with a status that says so.
TEST_F(StartupTest, AnOrvaFileInBatchModeEndsTheRunWithoutConverting)
{
    WriteIni(2);
    std::vector<std::string> added;
    app.GetSeams().addToFileList = [&](const std::string& path) {
        added.push_back(path);
        return true;
    };
    ASSERT_EQ(app.InitInstance({"/music/SONG.MMF", "-OUTPUT:/tmp/out.mmf"}), CKwtApp::kStartEnded);
    EXPECT_TRUE(app.IsBatchMode());
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(app.GetBatchExitStatus(), CKwtApp::kBatchNotConverted);
}

TEST_F(StartupTest, ASongThatDoesNotLoadLeavesTheWindowOpenWithoutASong)
{
    // One note held past the length limit of 2,000,000 ms (480 ticks a
    // quarter note at the default tempo: 2,100,000 ticks are 2,187,500 ms).
    const std::string track = std::string("\x00\x90\x3C\x64\x81\x80\x96\x20\x80\x3C\x00\x00\xFF\x2F\x00", 15);
    WriteAll(dir.File("long.mid"), std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00", 21) +
                                       char(track.size()) + track);
    std::filesystem::create_directories(dir.File("folder.mid"));
    const struct {
        std::string song;
        int message;
    } cases[] = {
        {dir.File("long.mid"), msg::kTotalLengthRange},
        {dir.File("folder.mid"), msg::kOpenNotRegularFile},
        {dir.File("missing.mid"), 0},
    };
    WriteIni(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        StartFresh({c.song}, [&](CKwtApp& fresh, CKwtApp::StartResult started) {
            EXPECT_EQ(started, CKwtApp::kStartRunning);
            EXPECT_NE(fresh.GetMainFrame(), nullptr);
            EXPECT_EQ(fresh.GetDocument(), nullptr);
            EXPECT_TRUE(!c.message || Shown(c.message));
        });
    }
}

// ---------------------------------------------------------------------------
// The serial port at start-up, with a fake board on a pseudo-terminal.

namespace {

// Answers every status command with the next reply of its list (the last
// one repeats).
class FakeBoard {
public:
    FakeBoard(PseudoTerminal& pty, std::vector<std::string> replies) : m_pty(pty), m_replies(std::move(replies))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~FakeBoard()
    {
        m_stop = true;
        m_thread.join();
    }
    int StatusReads() const { return m_reads; }

private:
    void Run()
    {
        std::string pending;
        while (!m_stop) {
            pending += m_pty.ReadAvailable(10);
            std::size_t at;
            while ((at = pending.find("FC")) != std::string::npos) {
                pending.erase(0, at + 2);
                const std::size_t n = std::min<std::size_t>(std::size_t(m_reads), m_replies.size() - 1);
                ++m_reads;
                m_pty.Write(m_replies[n]);
            }
        }
    }
    PseudoTerminal& m_pty;
    std::vector<std::string> m_replies;
    std::atomic<int> m_reads{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

TEST_F(StartupTest, TheProfilePortFallsBackToTheFirstOfCom1ToCom4)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    FakeBoard board(pty, {"12"});
    app.OpenProfile(ProfilePath());
    app.WriteProfileInt(kSectionSetting, "OutputType", 0);
    app.WriteProfileInt(kSectionSetting, "COMPort", 4);
    for (int n : {1, 3, 4, 5}) app.WriteProfileString(kSectionSetting, "COM" + std::to_string(n) + "Device", "/nonexistent/tty");
    app.WriteProfileString(kSectionSetting, "COM2Device", pty.SlavePath());

    EXPECT_TRUE(app.OpenStartupPort(0));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Automatically operated.\n- System has been changed to use COM2");
    EXPECT_EQ(app.GetProfileInt(kSectionSetting, "COMPort", -1), 1);
    EXPECT_EQ(app.GetComPort(), 2);
    EXPECT_EQ(app.GetBoardVersion(), 12);

    // None of the four answers: 7081.
    ui.boxes.clear();
    app.WriteProfileString(kSectionSetting, "COM2Device", "/nonexistent/tty");
    EXPECT_FALSE(app.OpenStartupPort(0));
    EXPECT_TRUE(Shown(7081));
}

TEST_F(StartupTest, TheBoardVersionReadGivesUpOnABoardThatOnlySendsZeros)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    app.OpenProfile(ProfilePath());
    app.WriteProfileString(kSectionSetting, "COM1Device", pty.SlavePath());
    {
        FakeBoard board(pty, {std::string(2, '\0'), std::string(2, '\0'), "07"});
        EXPECT_TRUE(app.OpenComPort(1));
        EXPECT_EQ(app.GetBoardVersion(), 7);
    }
    {
        FakeBoard board(pty, {std::string(2, '\0')});
        EXPECT_FALSE(app.OpenComPort(1));
        EXPECT_EQ(app.GetBoardLink(), nullptr);
        EXPECT_LE(board.StatusReads(), CKwtApp::kBoardStatusRetries + 1);
    }
    EXPECT_TRUE(app.OpenComPort(0));
    EXPECT_EQ(app.GetComPort(), 0);
}
