// The batch conversion: start-up with a song and an "OUTPUT:" path saves or
// exports by the output's extension, prints what it wrote and ends with a
// status that tells whether the output was written. First through the
// application object with scripted document operations, then end to end
// through the built program on the bundled example song.
#include "app/command_line.h"
#include "app/tests/support/file_command_fakes.h"
#include "app/editor_window.h"
#include "app/tests/support/startup_fixture.h"
#include "app/main_frame.h"
#include "strings/string_ids.h"

#include <QMdiArea>
#include <QToolBar>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdint>
#include <filesystem>

// ---------------------------------------------------------------------------
// In process

namespace {

class BatchTest : public StartupTest {
protected:
    DocScript script;
    FakeDocOps* ops = nullptr;

    void SetUp() override
    {
        StartupTest::SetUp();
        auto fake = std::make_unique<FakeDocOps>(script);
        ops = fake.get();
        app.SetDocumentFileOps(std::move(fake));
        WriteAll(dir.File("song.mid"), "MThd");
    }

    // Starts up with the arguments; standard output and error as captured.
    CKwtApp::StartResult Run(const std::vector<std::string>& arguments)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const CKwtApp::StartResult r = app.InitInstance(arguments);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return r;
    }
    std::string out, err;

    // A run of its own application object, the scripted operations set up
    // by `configure`; the batch exit status.
    int RunFresh(const std::vector<std::string>& arguments, const std::function<void(FakeDocOps&)>& configure = {})
    {
        CKwtApp run;
        run.SetUiServices(&ui);
        run.SetProgramDir(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/");
        auto fake = std::make_unique<FakeDocOps>(script);
        if (configure) configure(*fake);
        run.SetDocumentFileOps(std::move(fake));
        CKwtAppServices runServices(run);
        InstallAppServices(&runServices);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const CKwtApp::StartResult r = run.InitInstance(arguments);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        run.ExitInstance();
        InstallAppServices(&services);
        EXPECT_EQ(r, CKwtApp::kStartEnded);
        return run.GetBatchExitStatus();
    }

    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(BatchTest, ASongOnTheCommandLineGivesTheCaptionOfTheInstallation)
{
    WriteIni(4);
    ASSERT_EQ(app.InitInstance({dir.File("song.mid")}), CKwtApp::kStartRunning);
    ASSERT_NE(app.GetDocument(), nullptr);
    ASSERT_FALSE(app.GetDocument()->GetPathName().empty());
    EXPECT_EQ(app.GetMainFrame()->windowTitle().toStdString(),
              "ORVA/Tunlet L2 Authoring Tool " + app.GetDocument()->GetPathName());
}

// The song's windows and bars are set up with the window's paints held:
// once the start is through, the window and the song's Score Window paint
// again, and the Score Window is drawn by the next pass.
TEST_F(BatchTest, ASongOnTheCommandLineLeavesTheWindowPainting)
{
    WriteIni(4);
    ASSERT_EQ(app.InitInstance({dir.File("song.mid")}), CKwtApp::kStartRunning);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->updatesEnabled());
    CEditorFrame* score = frame->GetWindow(WindowKind::kScore);
    ASSERT_NE(score, nullptr);
    EXPECT_TRUE(score->updatesEnabled());
    ASSERT_NE(score->widget(), nullptr);
    EXPECT_TRUE(score->widget()->updatesEnabled());
}

// A hold keeps the window area and the windows opened during it from
// painting, leaves the bars painting, and its end lets every one paint again.
TEST_F(BatchTest, HeldPaintsCoverTheWindowAreaAndAreReleased)
{
    WriteIni(4);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CEditorFrame* before = frame->OpenWindow(WindowKind::kScore);
    ASSERT_NE(before, nullptr);
    frame->HoldPaints(true);
    CEditorFrame* opened = frame->OpenWindow(WindowKind::kEventList);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(frame->updatesEnabled());
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) EXPECT_TRUE(bar->updatesEnabled());
    EXPECT_FALSE(frame->MdiArea()->updatesEnabled());
    EXPECT_FALSE(before->updatesEnabled());
    EXPECT_FALSE(opened->updatesEnabled());
    frame->HoldPaints(false);
    EXPECT_TRUE(frame->MdiArea()->updatesEnabled());
    for (QWidget* w : {static_cast<QWidget*>(before), before->widget(), static_cast<QWidget*>(opened), opened->widget()}) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->updatesEnabled());
    }
}

TEST_F(BatchTest, ATunletSaveWritesEveryPartFileAndPrintsIt)
{
    WriteIni(4);
    ops->imageParts = {"part one", "", "part three"};
    std::filesystem::create_directories(dir.File("out"));
    WriteAll(dir.File("out/song_2.tnf"), "stale"); // not written by this run
    ASSERT_EQ(Run({dir.File("song.mid"), "OUTPUT:" + dir.File("out/song.tnf")}), CKwtApp::kStartEnded);
    EXPECT_EQ(app.GetBatchExitStatus(), 0) << err;
    EXPECT_EQ(ReadAll(dir.File("out/song.tnf")), "part one");
    EXPECT_EQ(ReadAll(dir.File("out/song_3.tnf")), "part three");
    EXPECT_EQ(out, dir.File("out/song.tnf") + "\n" + dir.File("out/song_3.tnf") + "\n");
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    ASSERT_EQ(ops->builds.size(), 1u);
}

TEST_F(BatchTest, ASaveThatWritesNothingEndsWithAFailureStatusAndItsReason)
{
    WriteIni(4);
    const std::string target = dir.File("song.tnf");
    // The build fails; the store fails; the build leaves nothing to store.
    const std::vector<std::function<void()>> failures = {
        [&] { ops->makeResult = 0; },
        [&] { script.saveFails = true; },
        [&] { ops->imageParts.clear(); },
    };
    for (std::size_t i = 0; i < failures.size(); ++i) {
        ops->makeResult = 1;
        script.saveFails = false;
        ops->imageParts = {"image"};
        failures[i]();
        const int status = RunFresh({dir.File("song.mid"), "-OUTPUT:" + target}, [&](FakeDocOps& fake) {
            fake.makeResult = ops->makeResult;
            fake.imageParts = ops->imageParts;
        });
        EXPECT_EQ(status, CKwtApp::kBatchFailed) << i;
        EXPECT_FALSE(std::filesystem::exists(target)) << i;
        EXPECT_EQ(out, "") << i;
        EXPECT_NE(err.find("sonquill: "), std::string::npos) << i;
        EXPECT_TRUE(script.saved.empty()) << i;
    }
}

TEST_F(BatchTest, AnSmfExportInChipModeThreeWritesTheConvertedFile)
{
    WriteIni(4);
    WriteProfile("[Setting]\nATMode=3\n");
    ops->convertOutput = "MThd-out";
    ops->convertResult = uint32_t(ops->convertOutput.size());
    ASSERT_EQ(Run({dir.File("song.mid"), "OUTPUT:" + dir.File("o.mid")}), CKwtApp::kStartEnded);
    EXPECT_EQ(app.GetBatchExitStatus(), 0) << err;
    EXPECT_EQ(ReadAll(dir.File("o.mid")), "MThd-out");
    EXPECT_EQ(out, dir.File("o.mid") + "\n");
    ASSERT_EQ(ops->converts.size(), 1u);
    EXPECT_EQ(ops->converts[0].type, 7);
}

TEST_F(BatchTest, AConverterThatFailsEndsTheExportWithAFailureStatus)
{
    WriteIni(4);
    WriteProfile("[Setting]\nATMode=3\n");
    ops->convertResult = 0; // the library is missing
    ASSERT_EQ(Run({dir.File("song.mid"), "OUTPUT:" + dir.File("o.mid")}), CKwtApp::kStartEnded);
    EXPECT_EQ(app.GetBatchExitStatus(), CKwtApp::kBatchFailed);
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.mid")));
    EXPECT_NE(err.find("converter type 7 was not found"), std::string::npos) << err;
}

TEST_F(BatchTest, ARunWithNothingToConvertEndsAtOnceWithoutLoadingTheSong)
{
    WriteIni(4);
    const struct {
        std::vector<std::string> arguments;
        std::string reason;
    } rows[] = {
        {{"OUTPUT:" + dir.File("x.tnf")}, "no song file"},
        {{"-OUTPUT:" + dir.File("x.tnf")}, "no song file"},
        {{dir.File("song.mid"), "OUTPUT:" + dir.File("out")}, "three letters"},
        {{dir.File("song.mid"), "OUTPUT:" + dir.File("out.tn")}, "three letters"},
        {{dir.File("song.mid"), "OUTPUT:" + dir.File("out.xyz")}, ".xyz names no conversion"},
        {{dir.File("song.mid"), "OUTPUT:" + dir.File("out.mmf")}, ".mmf names no conversion"},
        {{dir.File("other.TNF"), "OUTPUT:" + dir.File("out.tnf")}, "ORVA file"},
        // An argument the run would not use: a second song, a switch the
        // program does not know, a port that names nothing.
        {{dir.File("song.mid"), dir.File("six.mid"), "OUTPUT:" + dir.File("out.tnf")},
         "is not used: a run converts one song"},
        {{dir.File("song.mid"), "-verbose", "OUTPUT:" + dir.File("out.tnf")}, "the argument -verbose is not used"},
        {{dir.File("song.mid"), "-COM:", "OUTPUT:" + dir.File("out.tnf")}, "the argument -COM: is not used"},
        {{dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf"), "/COM:x"}, "the argument /COM:x is not used"},
        // Text after the colon that is not a whole number names no port.
        {{dir.File("song.mid"), "-COM:3x", "OUTPUT:" + dir.File("out.tnf")},
         "the argument -COM:3x is not used: a COM: switch names its port by a whole decimal number"},
        {{dir.File("song.mid"), "/COM:99999999999", "OUTPUT:" + dir.File("out.tnf")}, "the argument /COM:99999999999 is not used"},
        {{dir.File("song.mid"), "-COM:3", "/COM:5", "OUTPUT:" + dir.File("out.tnf")}, "COM: is given 2 times: a run opens one port"},
        {{dir.File("song.mid"), "-COM:0", "-COM:3", "OUTPUT:" + dir.File("out.tnf")}, "COM: is given 2 times"},
        // A switch written first without its '-' or '/' takes the song's
        // place, whatever follows it; an empty argument there is no song.
        {{"OUTPUT:" + dir.File("out.tnf"), dir.File("song.mid")}, "no song file to convert was given (the song comes before the switches)"},
        {{"output:" + dir.File("out.tnf"), dir.File("song.mid")}, "(the song comes before the switches)"},
        {{"COM:0", dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")}, "(the song comes before the switches)"},
        {{"COM:x", dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")}, "(the song comes before the switches)"},
        {{"COM:", dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")}, "(the song comes before the switches)"},
        {{"COM:3", dir.File("song.mid"), "-verbose", "OUTPUT:" + dir.File("out.tnf")}, "(the song comes before the switches)"},
        {{"", dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")}, "the argument in the song's place is empty"},
        {{" \t", dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")},
         "the argument in the song's place is white space only"},
        // An empty or blank argument after the song is named as what it is,
        // not as nothing between two spaces.
        {{dir.File("song.mid"), "", "OUTPUT:" + dir.File("out.tnf")},
         "an empty argument is not used: a run converts one song, and the song is " + dir.File("song.mid")},
        {{dir.File("song.mid"), "   ", "OUTPUT:" + dir.File("out.tnf")},
         "an argument of white space only (U+0020, U+0020, U+0020) is not used: a run converts one song"},
        {{"", "", "OUTPUT:" + dir.File("out.tnf")}, "the argument in the song's place is empty"},
        // The spaces of Unicode and the characters of no width show as
        // nothing either: they are named by their code points.
        {{"\u00A0\u2003", dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")},
         "no song file to convert was given: the argument in the song's place is white space only (U+00A0, U+2003)"},
        {{dir.File("song.mid"), "\u3000", "OUTPUT:" + dir.File("out.tnf")},
         "an argument of white space only (U+3000) is not used: a run converts one song"},
        {{dir.File("song.mid"), "\u200B\uFEFF\t", "OUTPUT:" + dir.File("out.tnf")},
         "an argument of white space only (U+200B, U+FEFF, U+0009) is not used"},
        // A long one names ten, then how many more, as every list does.
        {{dir.File("song.mid"), std::string(12, ' ') + "\u00A0", "OUTPUT:" + dir.File("out.tnf")},
         "an argument of white space only (U+0020, U+0020, U+0020, U+0020, U+0020, U+0020, U+0020, U+0020, U+0020, "
         "U+0020 and 3 more) is not used"},
        // Text among the blanks is an argument as any other.
        {{dir.File("song.mid"), "\u00A0x", "OUTPUT:" + dir.File("out.tnf")}, "the argument \u00A0x is not used"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RunFresh(row.arguments), CKwtApp::kBatchNotConverted) << row.reason;
        EXPECT_NE(err.find(row.reason), std::string::npos) << err;
        EXPECT_EQ(err.find("the argument  "), std::string::npos) << err;
        for (const std::string& argument : row.arguments) {
            if (!argument.empty() && IsBlankArgument(argument) && argument.find(' ') == std::string::npos) {
                EXPECT_EQ(err.find(argument), std::string::npos) << "a blank argument as it stands: " << err;
            }
        }
        EXPECT_TRUE(script.opened.empty()) << row.reason;
    }
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"ZR5_AT.ini", "cfg", "song.mid"}));
}

TEST_F(BatchTest, AStartThatEndsBeforeTheSongNeverReportsSuccess)
{
    WriteIni("ZRMode=3\nContentsClass=4\n");
    ASSERT_EQ(Run({dir.File("song.mid"), "OUTPUT:" + dir.File("out.tnf")}), CKwtApp::kStartEnded);
    EXPECT_TRUE(Shown(msg::kIniNoZrMode5)); // the file is there: not "not found"
    EXPECT_EQ(app.GetBatchExitStatus(), CKwtApp::kBatchFailed);
    EXPECT_NE(err.find("ended before the song was converted"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.tnf")));
}

// ---------------------------------------------------------------------------
// End to end: the built program on the bundled example

namespace {

// CRC-16 of the ORVA file: polynomial 0x1021, initial 0xFFFF, inverted.
uint16_t OrvaCrc(const std::string& bytes)
{
    uint16_t crc = 0xFFFF;
    for (unsigned char b : bytes) {
        crc ^= uint16_t(b << 8);
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return uint16_t(~crc);
}

class ExampleRunTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string examples = SQ_EXAMPLES_DIR;

    // The program as tools/run-example runs it: the example installation,
    // a copy of the example profile, no display.
    ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& profile = "")
    {
        std::filesystem::create_directories(dir.File("config"));
        std::filesystem::copy(examples + "profile", dir.File("config"),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        if (!profile.empty()) WriteAll(dir.File("config/Sonquill/Tavrin.ini"), profile);
        return RunProgramIn(dir,
                            "SONQUILL_INI='" + examples + "ZR5_AT.ini' XDG_CONFIG_HOME='" + dir.File("config") +
                                "' QT_QPA_PLATFORM=offscreen",
                            std::string(std::getenv("SONQUILL_BIN_DIR")) + "/sonquill", arguments);
    }

    std::vector<std::string> Written() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(ExampleRunTest, AnOutputWithoutAConversionEndsAtOnceAndWritesNothing)
{
    std::filesystem::create_directories(dir.File("out"));
    for (const char* name : {"out", "out.xyz"}) {
        const ProgramRun run = RunProgram({examples + "song.mid", "OUTPUT:" + dir.File("out/") + name});
        EXPECT_EQ(run.status, CKwtApp::kBatchNotConverted) << name << "\n" << run.err;
        EXPECT_LT(run.seconds, 60) << name;
        EXPECT_NE(run.err.find("sonquill: "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_TRUE(Written().empty()) << name;
    }
}

TEST_F(ExampleRunTest, TheExampleSongBecomesAnOrvaTunletFile)
{
    std::filesystem::create_directories(dir.File("out"));
    const std::string target = dir.File("out/song.tnf");
    const ProgramRun run = RunProgram({examples + "song.mid", "OUTPUT:" + target});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, target.size() + 1), target + "\n");
    const std::string bytes = ReadAll(target);
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 4), "MMMD");
    const uint32_t size = uint32_t((uint8_t(bytes[4]) << 24) | (uint8_t(bytes[5]) << 16) | (uint8_t(bytes[6]) << 8) |
                                   uint8_t(bytes[7]));
    EXPECT_EQ(size, bytes.size() - 8);
    const uint16_t stored = uint16_t((uint8_t(bytes[bytes.size() - 2]) << 8) | uint8_t(bytes[bytes.size() - 1]));
    EXPECT_EQ(stored, OrvaCrc(bytes.substr(0, bytes.size() - 2)));
    // Every file the run printed exists; nothing else was written.
    std::vector<std::string> printed;
    for (std::size_t at = 0, next; (next = run.out.find('\n', at)) != std::string::npos; at = next + 1)
        printed.push_back(std::filesystem::path(run.out.substr(at, next - at)).filename().string());
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, Written());
}

TEST_F(ExampleRunTest, TheExampleSongIsExportedAsAStandardMidiFileInChipModeThree)
{
    std::filesystem::create_directories(dir.File("out"));
    const std::string target = dir.File("out/o.mid");
    const ProgramRun run = RunProgram({examples + "song.mid", "OUTPUT:" + target}, "[Setting]\nATMode=3\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, target + "\n");
    const std::string bytes = ReadAll(target);
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 4), "MThd");
    EXPECT_NE(bytes.find("MTrk"), std::string::npos);
}
