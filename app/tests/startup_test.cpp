#include "app/tests/support/startup_fixture.h"
#include "app/tests/support/english_words.h"

#include "app/command_ids.h"
#include "app/message_format.h"
#include "platform/dynamic_library.h"
#include "platform/ini_file.h"
#include "platform/midi_port.h"
#include "platform/single_instance.h"
#include "platform/tests/support/pseudo_terminal.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>

#include <link.h>

#include <atomic>
#include <iterator>
#include <random>
#include <string>
#include <filesystem>
#include <string_view>
#include <thread>

using namespace settings;

// An installation file that cannot be used ends the start with a box that
// says why (none ends it in silence) and the status a batch run gives for
// it.
TEST_F(StartupTest, ChecksOfTheInitialisationFile)
{
    const struct {
        const char* ini; // null: no file
        int message;
    } cases[] = {
        // A file that is there is not "not found".
        {"ZRMode=3\nContentsClass=2\nMakerID=1\n", msg::kIniNoZrMode5},
        {"ContentsClass=2\nMakerID=1\n", msg::kIniNoZrMode5},
        {nullptr, msg::kIniFileNotFound},
        {"ZRMode=5\nContentsClass=2\nMakerID=0\n", msg::kIniBadMakerId},
        {"ZRMode=5\nContentsClass=2\nMakerID=9\n", msg::kIniBadMakerId},
        {"ZRMode=5\nContentsClass=2\nMakerID=\n", msg::kIniBadMakerId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no file)");
        if (c.ini) WriteIni(c.ini);
        else std::filesystem::remove(dir.File("ZR5_AT.ini"));
        StartFresh({}, [&](CKwtApp& fresh, CKwtApp::StartResult started) {
            EXPECT_EQ(started, CKwtApp::kStartEnded);
            EXPECT_EQ(fresh.ExitStatusOf(started), CKwtApp::kBatchFailed);
            EXPECT_EQ(fresh.GetMainFrame(), nullptr);
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].id, c.message);
            if (c.message == msg::kIniNoZrMode5) {
                EXPECT_EQ(ui.boxes.back().text,
                          "Can not open application.\n- ZR5_AT.ini(initial) \"" + dir.File("ZR5_AT.ini") + "\" has no ZRMode of 5.");
            }
            // Where the program looked is said.
            if (c.message == msg::kIniFileNotFound) {
                EXPECT_EQ(ui.boxes.back().text,
                          "Can not open application.\n- ZR5_AT.ini(initial) file \"" + dir.File("ZR5_AT.ini") + "\" not found.");
            }
        });
    }
    // The MakerID as it stands, also where it is empty.
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "Can not open application.\n- ZR5_AT.ini(initial) \"" + dir.File("ZR5_AT.ini") +
                                        "\" has the MakerID \"\": it must be a number from 1 to 8.");
}

// String tables that cannot give the program's texts end the start with a
// box all the same: where no table holds its text, the program's own, the
// English table's text as it stands there.
TEST_F(StartupTest, StringTablesThatCannotServeEndTheStartWithTheirOwnBox)
{
    struct Restore {
        ~Restore() { StringTable().LoadFolderFor(platform::ProgramDirectory() + "strings/", ResLanguage::Chinese); }
    } restore;
    const std::string file = platform::ProgramDirectory() + "strings/strings_en.txt";
    std::string format;
    ASSERT_TRUE(StringTable().Load(msg::kStringTableUnusable, format));
    const std::string english = FormatMessageText(
        format, {file, "it lacks " + std::to_string(std::size(kNamedStringIds)) + " of the program's " +
                           std::to_string(std::size(kNamedStringIds)) + " texts"});
    StringTable().SetTable(ResLanguage::English, {});
    StringTable().SetTable(ResLanguage::Chinese, {});
    WriteIni(4);
    StartFresh({}, [&](CKwtApp& fresh, CKwtApp::StartResult started) {
        EXPECT_EQ(started, CKwtApp::kStartEnded);
        EXPECT_EQ(fresh.ExitStatusOf(started), CKwtApp::kBatchFailed);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, english);
        EXPECT_EQ(ui.boxes[0].style, static_cast<unsigned>(kMbIconStop));
    });
}

// A program whose folder is not known (where its texts, voices and
// installation file lie) says so, in the English table's words also where
// no table can be read, and ends as an unusable installation does.
TEST_F(StartupTest, AProgramWhoseFolderIsNotKnownSaysSo)
{
    struct Restore {
        ~Restore() { StringTable().LoadFolderFor(platform::ProgramDirectory() + "strings/", ResLanguage::Chinese); }
    } restore;
    WriteIni(4);
    for (const bool tables : {true, false}) {
        SCOPED_TRACE(tables ? "with string tables" : "without string tables");
        std::string expected;
        ASSERT_TRUE(StringTable().Load(msg::kProgramFolderUnknown, expected));
        if (!tables) {
            StringTable().SetTable(ResLanguage::English, {});
            StringTable().SetTable(ResLanguage::Chinese, {});
        }
        ui.boxes.clear();
        CKwtApp fresh;
        CKwtAppServices freshServices(fresh);
        InstallAppServices(&freshServices);
        fresh.SetUiServices(&ui);
        const CKwtApp::StartResult started = fresh.InitInstance({});
        EXPECT_EQ(started, CKwtApp::kStartEnded);
        EXPECT_EQ(fresh.ExitStatusOf(started), CKwtApp::kBatchFailed);
        fresh.ExitInstance();
        InstallAppServices(&services);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, expected);
    }
}

// A profile that cannot be written is no reason to end the start: it is
// said, and the window opens with the settings kept for the run.
TEST_F(StartupTest, AProfileThatCannotBeWrittenIsSaidAndTheWindowOpens)
{
    WriteIni(4);
    WriteAll(dir.File("cfg"), "a file where the configuration folder goes");
    CMainFrame* frame = nullptr;
    StartRunning(frame);
    ASSERT_TRUE(Shown(msg::kProfileWriteFailed));
    EXPECT_NE(ui.boxes[0].text.find("\"" + ProfilePath() + "\" can not be written: Not a directory."), std::string::npos)
        << ui.boxes[0].text;
}

// The user's default voice file beside the program that stops the start is
// named, and called what it is: too large, a folder, or of an illegal
// format. The start ends as one of an unusable installation.
TEST_F(StartupTest, AUserDefaultVoiceFileThatFailsIsNamedWithWhatItIs)
{
    const std::string program = dir.File("program/");
    std::filesystem::create_directories(program);
    const std::string bin = std::string(std::getenv("SONQUILL_BIN_DIR")) + "/";
    std::filesystem::copy_file(bin + "DefZR5_16.vz5", program + "DefZR5_16.vz5");
    std::filesystem::copy(bin + "menus", program + "menus", std::filesystem::copy_options::recursive);
    const std::string user = program + "DefZR5_16U.vz5";
    enum Stand { kTooLarge, kFolder, kNoVoiceSet };
    const struct {
        Stand stand;
        std::string text;
    } cases[] = {
        {kTooLarge, "Can not open voice file.\n- \"" + user + "\" can not be read: it is larger than 64 MB"},
        // Not passed over as a missing file would be.
        {kFolder, "Can not open voice file.\n- \"" + user + "\" can not be read: it is a folder"},
        {kNoVoiceSet, "Can not open voice file.\n- Illegal file format: \"" + user + "\"."},
    };
    WriteIni(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove_all(user);
        if (c.stand == kFolder) std::filesystem::create_directories(user);
        else WriteAll(user, c.stand == kTooLarge ? "" : "no voice set");
        if (c.stand == kTooLarge) std::filesystem::resize_file(user, (std::uintmax_t(64) << 20) + 1);
        ui.boxes.clear();
        CKwtApp fresh;
        CKwtAppServices freshServices(fresh);
        InstallAppServices(&freshServices);
        fresh.SetUiServices(&ui);
        fresh.SetProgramDir(program);
        const CKwtApp::StartResult started = fresh.InitInstance({});
        EXPECT_EQ(started, CKwtApp::kStartEnded);
        EXPECT_EQ(fresh.ExitStatusOf(started), CKwtApp::kBatchFailed);
        fresh.ExitInstance();
        InstallAppServices(&services);
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().text, c.text);
    }
}

// A Simplified Chinese table that cannot serve every text (cut short,
// damaged) is named, with what it lacks; English serves the texts it lacks
// and the run goes on.
TEST_F(StartupTest, ADamagedChineseStringTableIsNamedAndTheRunGoesOn)
{
    struct Restore {
        ~Restore() { StringTable().LoadFolderFor(platform::ProgramDirectory() + "strings/", ResLanguage::Chinese); }
    } restore;
    StringTable().SetTable(ResLanguage::Chinese, {{str::kUiLanguageCode, "CN"}});
    StringTable().SetLanguage(ResLanguage::Chinese);
    WriteIni(2);
    CMainFrame* frame = nullptr;
    StartRunning(frame);
    ASSERT_TRUE(Shown(msg::kStringTableFallback));
    const std::string expected = "Automatically operated.\n- The Simplified Chinese texts \"" + platform::ProgramDirectory() +
                                 "strings/strings_zh_CN.txt\" can not be used: it lacks " +
                                 std::to_string(std::size(kNamedStringIds) - 1) + " of the program's " +
                                 std::to_string(std::size(kNamedStringIds)) + " texts.\n- English texts are shown where they fail.";
    EXPECT_EQ(ui.boxes[0].text, expected);

    // The whole table says nothing.
    app.ExitInstance();
    ui.boxes.clear();
    StringTable().LoadFolderFor(platform::ProgramDirectory() + "strings/", ResLanguage::Chinese);
    StartFresh({}, [&](CKwtApp&, CKwtApp::StartResult started) {
        EXPECT_EQ(started, CKwtApp::kStartRunning);
        EXPECT_FALSE(Shown(msg::kStringTableFallback));
    });
}

TEST_F(StartupTest, ContentsClassSevenStaysWithoutTheModeDialog)
{
    WriteIni("ZRMode=5\nContentsClass=07\nMakerID=2\n");
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
    EXPECT_EQ(app.GetContentsClass(), contents::kClass7);
    EXPECT_EQ(app.GetPellamModeKind(), 0);
    EXPECT_EQ(app.GetZRMode(), chip::kZr5);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(StartupTest, ClassThreeInEnglishBecomesClassTwoThroughTheModeDialog)
{
    WriteIni(3);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    EXPECT_EQ(app.GetIniContentsClass(), contents::kClass9);
    EXPECT_EQ(app.GetContentsClass(), contents::kClass2);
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

// Without its default voices a chip mode would write songs with voices the
// installation never held: in every chip mode and contents class the start
// ends as one of an unusable installation, in a window as in a batch run,
// and the box names the file and why it cannot serve. Nothing is written.
TEST_F(StartupTest, DefaultVoicesThatCannotServeEndTheStartAsAnUnusableInstallation)
{
    enum Stand { kMissing, kFolder, kEmpty, kBytes };
    // Random bytes in the place of chip mode 1's voice table: a table of
    // voices the program could never have made.
    std::mt19937 random(11);
    std::string noise(std::size_t(1) << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const struct {
        int chipMode;
        int contentsClass; // of the initialisation file: 2 writes ".mmf", 4 ".tnf"
        const char* file;
        Stand stand;
        std::string bytes; // kBytes: what stands in the file's place
        ResLanguage language;
        const char* reason;
    } cases[] = {
        {1, 2, "DefaultVoice.dat", kMissing, "", ResLanguage::English, "No such file or directory"},
        {1, 4, "DefaultVoice.dat", kBytes, "fewer bytes than 128 voices", ResLanguage::English, "its file format is illegal"},
        {1, 2, "DefaultVoice.dat", kBytes, noise.substr(0, 4096), ResLanguage::English, "its file format is illegal"},
        {1, 2, "DefaultVoice.dat", kBytes, noise, ResLanguage::Chinese, "它的文件格式非法"},
        {2, 2, "DefZR2FM.vzr", kMissing, "", ResLanguage::English, "No such file or directory"},
        {2, 4, "DefZR2FM.vzr", kEmpty, "", ResLanguage::English, "it is empty"},
        {3, 2, "DefZR3_16.vz3", kMissing, "", ResLanguage::English, "No such file or directory"},
        {3, 4, "DefZR3P_16.vz3", kFolder, "", ResLanguage::English, "it is a folder"},
        {5, 2, "DefZR5_16.vz5", kMissing, "", ResLanguage::Chinese, "文件不存在"},
        {5, 4, "DefZR5_16.vz5", kBytes, "no voice set", ResLanguage::English, "its file format is illegal"},
    };
    const std::string song = std::string(SQ_EXAMPLES_DIR) + "song.mid";
    for (const auto& c : cases) {
        const std::string output = dir.File(c.contentsClass == 4 ? "out.tnf" : "out.mmf");
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + " in chip mode " + std::to_string(c.chipMode) + ", contents class " +
                         std::to_string(c.contentsClass) + (batch ? ", batch run" : ", window"));
            const std::string program = ProgramFolderWithout({c.file});
            const std::string path = program + c.file;
            if (c.stand == kFolder) std::filesystem::create_directories(path);
            if (c.stand == kEmpty || c.stand == kBytes) WriteAll(path, c.bytes);
            WriteIni(c.contentsClass);
            WriteProfile("[Setting]\nATMode=" + std::to_string(c.chipMode) + "\nOutputType=1\n");
            StringTable().SetLanguage(c.language);
            app.SetProgramDir(program);
            StartFresh(batch ? std::vector<std::string>{song, "OUTPUT:" + output} : std::vector<std::string>{},
                       [&](CKwtApp& fresh, CKwtApp::StartResult started) {
                           EXPECT_EQ(started, CKwtApp::kStartEnded);
                           EXPECT_EQ(fresh.ExitStatusOf(started), CKwtApp::kBatchFailed);
                       });
            StringTable().SetLanguage(ResLanguage::English);
            EXPECT_FALSE(std::filesystem::exists(output));
            ASSERT_FALSE(ui.boxes.empty());
            EXPECT_EQ(ui.boxes.back().text,
                      c.language == ResLanguage::Chinese
                          ? "无法打开应用程序。\n- 无法使用默认音色文件“" + path + "”：" + c.reason + "。"
                          : "Can not open application.\n- The default voice file \"" + path + "\" can not be used: " + c.reason + ".");
            EXPECT_EQ(ui.boxes.back().style, static_cast<unsigned>(kMbIconStop));
        }
    }
}

// A window without its menus cannot be used (no File, no Exit): the start
// ends as one of an unusable installation, naming the file and why. A batch
// run shows no menu and goes on without them.
TEST_F(StartupTest, AWindowWithoutItsMenusDoesNotOpen)
{
    const std::string menus = ReadAll(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/menus/menus_en.txt");
    const std::size_t songMenu = menus.find("\nMENU 1002\n");
    ASSERT_NE(songMenu, std::string::npos);
    enum Stand { kNoFolder, kFolder, kText };
    const struct {
        const char* what;
        Stand stand;
        std::string text; // kText: the English menu file's
        const char* reason;
    } cases[] = {
        {"no menus folder", kNoFolder, "", "No such file or directory"},
        {"a folder as menu file", kFolder, "", "it is a folder"},
        {"an empty menu file", kText, "", "it is empty"},
        {"no menu bar", kText, "# menus\n", "it lacks the main window's menu 1000"},
        {"no song menu", kText, menus.substr(0, songMenu + 1), "it lacks the main window's menu 1002"},
    };
    WriteIni(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string program = ProgramFolderWithout({"menus"});
        const std::string file = program + "menus/menus_en.txt";
        if (c.stand == kFolder) std::filesystem::create_directories(file);
        if (c.stand == kText) {
            std::filesystem::create_directories(program + "menus");
            WriteAll(file, c.text);
        }
        app.SetProgramDir(program);
        StartFresh({}, [&](CKwtApp& fresh, CKwtApp::StartResult started) {
            EXPECT_EQ(started, CKwtApp::kStartEnded);
            EXPECT_EQ(fresh.ExitStatusOf(started), CKwtApp::kBatchFailed);
            EXPECT_EQ(fresh.GetMainFrame(), nullptr);
        });
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text,
                  "Can not open application.\n- The program's menus \"" + file + "\" can not be used: " + c.reason + ".");
        EXPECT_EQ(ui.boxes[0].style, static_cast<unsigned>(kMbIconStop));
    }

    // The batch run converts.
    app.SetProgramDir(ProgramFolderWithout({"menus"}));
    StartFresh({std::string(SQ_EXAMPLES_DIR) + "song.mid", "OUTPUT:" + dir.File("out.tnf")},
               [&](CKwtApp& fresh, CKwtApp::StartResult started) {
                   EXPECT_EQ(started, CKwtApp::kStartEnded);
                   EXPECT_EQ(fresh.ExitStatusOf(started), 0);
               });
    EXPECT_FALSE(Shown(msg::kMenusUnusable));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("out.tnf")));
}

// The MIDI ports' module: where the machine has a sequencer to ask for
// ports, a window does not open without a module that loads (every port
// list would be empty and every open would fail with an untrue reason): the
// start ends as one of an unusable installation, naming the module once and
// why, in the run's language, and nothing else is written (no line of the
// loader's own before the box). Without a sequencer no port is asked for,
// and a batch run opens none: both go on. One case a process: the module is
// loaded once a run.
struct MidiModuleCase {
    const char* what;
    // What stands under the module's name: a copy of a library of ours
    // without the module's entry, the same needing a library that is not
    // there, needing a symbol no library gives or a version of the C++
    // library that it lacks, built for another machine;
    // the module's own first 20000 bytes or its header alone (64 bytes:
    // cut short, which the loader would map and die of), the module with
    // program headers of another size, the program in its place.
    enum Stand {
        kMissing,
        kFolder,
        kEmpty,
        kJunk,
        kNoEntry,
        kNeedsMissing,
        kNeedsSymbol,
        kNeedsVersion,
        kOtherMachine,
        kCut,
        kHeaderOnly,
        kDamaged,
        kProgram
    } stand;
    bool sequencer, chinese, batch;
    const char* reason; // the box's reason, whole; empty: the run goes on
};

class StartupMidiModuleTest : public StartupTest, public testing::WithParamInterface<MidiModuleCase> {};

namespace {

// A library of the program's that is no MIDI ports' module.
std::string OtherLibraryBytes() { return ReadAll(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/SmfFold.so"); }
// A file of the program's folder as built.
std::string BuiltBytes(const char* name) { return ReadAll(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/" + name); }

// Every occurrence of `from` in `bytes` made `to` (of its size); how many.
std::size_t Rename(std::string& bytes, std::string_view from, std::string_view to)
{
    std::size_t renamed = 0;
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
        bytes.replace(at, from.size(), to);
        ++renamed;
    }
    return renamed;
}

// Every library needs the C library: under another name, one that no
// system has.
constexpr std::string_view kNeededLibrary{"libc.so.6\0", 10};
constexpr std::string_view kMissingLibrary{"libq.so.6\0", 10};

} // namespace

TEST_P(StartupMidiModuleTest, AWindowDoesNotOpenWithoutTheMidiPortsModuleWhereThereArePorts)
{
    const MidiModuleCase& c = GetParam();
    WriteIni(4);
    const std::string program = ProgramFolderWithout({"SqMidiSequencer.so"});
    const std::string module = program + "SqMidiSequencer.so";
    switch (c.stand) {
    case MidiModuleCase::kMissing: break;
    case MidiModuleCase::kFolder: std::filesystem::create_directories(module); break;
    case MidiModuleCase::kEmpty: WriteAll(module, ""); break;
    case MidiModuleCase::kJunk: WriteAll(module, "not a library"); break;
    case MidiModuleCase::kNoEntry: WriteAll(module, OtherLibraryBytes()); break;
    case MidiModuleCase::kNeedsMissing: {
        std::string bytes = OtherLibraryBytes();
        ASSERT_GT(Rename(bytes, kNeededLibrary, kMissingLibrary), 0u) << "the library needs no C library by that name";
        WriteAll(module, bytes);
        break;
    }
    case MidiModuleCase::kNeedsSymbol: {
        // The module allocates, through the shared C++ runtime in every
        // build (a GCC build links a private copy into the converter
        // libraries): the name of the operator new it needs made one that
        // no library gives.
        std::string bytes = BuiltBytes("SqMidiSequencer.so");
        ASSERT_GT(Rename(bytes, std::string_view("_Znwm\0", 6), std::string_view("_Znwq\0", 6)), 0u)
            << "the library needs no operator new by that name";
        WriteAll(module, bytes);
        break;
    }
    case MidiModuleCase::kNeedsVersion: {
        std::string bytes = BuiltBytes("SqMidiSequencer.so");
        ASSERT_GT(Rename(bytes, std::string_view("GLIBCXX_3.4\0", 12), std::string_view("GLIBCXX_9.9\0", 12)), 0u)
            << "the library needs no C++ library of that version";
        WriteAll(module, bytes);
        break;
    }
    case MidiModuleCase::kCut: WriteAll(module, BuiltBytes("SqMidiSequencer.so").substr(0, 20000)); break;
    case MidiModuleCase::kHeaderOnly: WriteAll(module, BuiltBytes("SqMidiSequencer.so").substr(0, 64)); break;
    case MidiModuleCase::kDamaged: {
        // The size of a program header (a 64-bit file's, least significant
        // byte first) made 64 where it is 56.
        std::string bytes = BuiltBytes("SqMidiSequencer.so");
        ASSERT_EQ(bytes.substr(0, 6), std::string("\x7f" "ELF\x02\x01", 6));
        ASSERT_EQ(bytes[54], 56);
        bytes[54] = 64;
        WriteAll(module, bytes);
        break;
    }
    case MidiModuleCase::kProgram: WriteAll(module, BuiltBytes("sonquill")); break;
    case MidiModuleCase::kOtherMachine: {
        // The machine field of the ELF header: x86-64 (62) becomes AArch64
        // (183), any other machine x86-64.
        std::string bytes = OtherLibraryBytes();
        ASSERT_GT(bytes.size(), 20u);
        const bool x86 = static_cast<unsigned char>(bytes[18]) == 62 && bytes[19] == 0;
        bytes[18] = static_cast<char>(x86 ? 183 : 62);
        bytes[19] = 0;
        WriteAll(module, bytes);
        break;
    }
    }
    // The module is looked for beside the program.
    ScopedEnv bin{"SONQUILL_BIN_DIR", program.c_str()};
    app.SetProgramDir(program);
    WriteAll(dir.File("seq"), "");
    platform::SetSequencerDevice(c.sequencer ? dir.File("seq") : dir.File("no-seq"));
    StringTable().SetLanguage(c.chinese ? ResLanguage::Chinese : ResLanguage::English);
    std::vector<std::string> arguments;
    if (c.batch) arguments = {std::string(SQ_EXAMPLES_DIR) + "song.mid", "OUTPUT:" + dir.File("out.tnf")};
    testing::internal::CaptureStderr();
    StartFresh(arguments, [&](CKwtApp& fresh, CKwtApp::StartResult started) {
        if (*c.reason) {
            EXPECT_EQ(started, CKwtApp::kStartEnded);
            EXPECT_EQ(fresh.ExitStatusOf(started), CKwtApp::kBatchFailed);
            EXPECT_EQ(fresh.GetMainFrame(), nullptr);
        } else if (c.batch) {
            EXPECT_EQ(fresh.ExitStatusOf(started), 0);
        } else {
            EXPECT_EQ(started, CKwtApp::kStartRunning);
        }
    });
    const std::string written = testing::internal::GetCapturedStderr();
    StringTable().SetLanguage(ResLanguage::English);
    platform::SetSequencerDevice("/dev/snd/seq");
    if (!*c.reason) {
        EXPECT_FALSE(Shown(msg::kMidiModuleUnusable));
        EXPECT_EQ(std::filesystem::is_regular_file(dir.File("out.tnf")), c.batch);
        return;
    }
    // The box says it all, once.
    EXPECT_EQ(written, "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The loader names the C++ library by the file it loaded, as this
    // program loaded it too.
    std::string reason = c.reason;
    if (const std::size_t at = reason.find("@C++@"); at != std::string::npos) {
        std::string library;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* found) {
                if (info->dlpi_name && std::string_view(info->dlpi_name).find("/libstdc++.so") != std::string_view::npos)
                    *static_cast<std::string*>(found) = info->dlpi_name;
                return 0;
            },
            &library);
        reason.replace(at, 5, library);
    }
    const std::string expected = c.chinese ? "无法打开应用程序。\n- 无法加载 MIDI 端口模块“" + module + "”：" + reason
                                           : "Can not open application.\n- The MIDI ports' module \"" + module +
                                                 "\" can not be loaded: " + reason;
    EXPECT_EQ(ui.boxes[0].text, expected);
    EXPECT_EQ(ui.boxes[0].style, static_cast<unsigned>(kMbIconStop));
}

INSTANTIATE_TEST_SUITE_P(
    ByModuleAndMachine, StartupMidiModuleTest,
    testing::Values(
        MidiModuleCase{"Missing", MidiModuleCase::kMissing, true, false, false, "No such file or directory."},
        MidiModuleCase{"MissingInChinese", MidiModuleCase::kMissing, true, true, false, "文件不存在。"},
        MidiModuleCase{"AFolder", MidiModuleCase::kFolder, true, false, false, "it is a folder."},
        MidiModuleCase{"Empty", MidiModuleCase::kEmpty, true, false, false, "it is empty."},
        MidiModuleCase{"NoLibrary", MidiModuleCase::kJunk, true, false, false, "it is not a library this system can load."},
        MidiModuleCase{"NoLibraryInChinese", MidiModuleCase::kJunk, true, true, false, "它不是本系统能加载的库。"},
        MidiModuleCase{"ALibraryOfAnotherMachine", MidiModuleCase::kOtherMachine, true, false, false,
                       "it is not a library this system can load."},
        MidiModuleCase{"WithoutItsEntry", MidiModuleCase::kNoEntry, true, false, false,
                       "it lacks the entry \"SqMidiSequencerBackend\"."},
        MidiModuleCase{"WithoutItsEntryInChinese", MidiModuleCase::kNoEntry, true, true, false,
                       "它缺少入口“SqMidiSequencerBackend”。"},
        MidiModuleCase{"NeedingALibraryThatIsMissing", MidiModuleCase::kNeedsMissing, true, false, false,
                       "the library \"libq.so.6\" that it needs can not be loaded."},
        MidiModuleCase{"NeedingALibraryThatIsMissingInChinese", MidiModuleCase::kNeedsMissing, true, true, false,
                       "无法加载它所需的库“libq.so.6”。"},
        MidiModuleCase{"NeedingASymbolNoLibraryGives", MidiModuleCase::kNeedsSymbol, true, false, false,
                       "it needs the symbol \"_Znwq\", which none of the libraries it loads gives."},
        MidiModuleCase{"NeedingASymbolNoLibraryGivesInChinese", MidiModuleCase::kNeedsSymbol, true, true, false,
                       "它需要符号“_Znwq”，而它加载的库都不提供。"},
        MidiModuleCase{"NeedingAVersionALibraryLacks", MidiModuleCase::kNeedsVersion, true, false, false,
                       "the library \"@C++@\" that it needs lacks the version \"GLIBCXX_9.9\"."},
        MidiModuleCase{"NeedingAVersionALibraryLacksInChinese", MidiModuleCase::kNeedsVersion, true, true, false,
                       "它所需的库“@C++@”缺少版本“GLIBCXX_9.9”。"},
        MidiModuleCase{"CutShort", MidiModuleCase::kCut, true, false, false, "it is cut short."},
        MidiModuleCase{"CutShortInChinese", MidiModuleCase::kCut, true, true, false, "它被截断了。"},
        MidiModuleCase{"ItsHeaderAloneInChinese", MidiModuleCase::kHeaderOnly, true, true, false, "它被截断了。"},
        MidiModuleCase{"WithDamagedHeaders", MidiModuleCase::kDamaged, true, false, false, "its headers are damaged."},
        MidiModuleCase{"WithDamagedHeadersInChinese", MidiModuleCase::kDamaged, true, true, false, "它的文件头已损坏。"},
        MidiModuleCase{"AProgram", MidiModuleCase::kProgram, true, false, false,
                       "it is not a library this system can load."},
        MidiModuleCase{"AProgramInChinese", MidiModuleCase::kProgram, true, true, false, "它不是本系统能加载的库。"},
        MidiModuleCase{"MissingWithoutSequencer", MidiModuleCase::kMissing, false, false, false, ""},
        MidiModuleCase{"MissingInABatchRun", MidiModuleCase::kMissing, true, false, true, ""}),
    [](const testing::TestParamInfo<MidiModuleCase>& info) { return std::string(info.param.what); });

// A Chinese window whose own menus cannot serve shows the English ones and
// says so, as it does for its texts; without the English ones too it does
// not open, naming both files: either would do.
TEST_F(StartupTest, ChineseMenusThatCannotServeGiveWayToTheEnglishOnesWithAWord)
{
    const std::string program = ProgramFolderWithout({"menus"});
    std::filesystem::create_directories(program + "menus");
    const std::string english = program + "menus/menus_en.txt";
    std::filesystem::copy_file(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/menus/menus_en.txt", english);
    app.SetProgramDir(program);
    StringTable().SetLanguage(ResLanguage::Chinese);
    WriteIni(4);
    CMainFrame* frame = nullptr;
    StartRunning(frame);
    ASSERT_TRUE(Shown(msg::kMenusFallback));
    EXPECT_EQ(ui.boxes[0].text,
              "已自动处理。\n- 无法使用简体中文菜单“" + program + "menus/menus_zh_CN.txt”：文件不存在。\n- 将显示英文菜单。");
    ASSERT_NE(frame->menuBar(), nullptr);
    ASSERT_FALSE(frame->menuBar()->actions().isEmpty());
    EXPECT_EQ(frame->menuBar()->actions().front()->text(), QString("&File"));
    app.ExitInstance();

    std::filesystem::remove(english);
    StartFresh({}, [&](CKwtApp& fresh, CKwtApp::StartResult started) {
        EXPECT_EQ(started, CKwtApp::kStartEnded);
        EXPECT_EQ(fresh.ExitStatusOf(started), CKwtApp::kBatchFailed);
    });
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "无法打开应用程序。\n- 无法使用简体中文菜单“" + program + "menus/menus_zh_CN.txt”：文件不存在。\n- 也无法使用代替它的英文菜单“" +
                                    english + "”：文件不存在。");
    EXPECT_EQ(ui.boxes[0].style, static_cast<unsigned>(kMbIconStop));
}

// The menus a window start read and checked are kept for the run: a menu
// file gone since cannot empty the menus built again (as a chip-mode change
// in the Preference dialog builds them).
TEST_F(StartupTest, MenusBuiltAgainWhileRunningAreThoseTheStartRead)
{
    WriteIni(2);
    const std::string program = ProgramFolderWithout({"menus"});
    std::filesystem::copy(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/menus", program + "menus",
                          std::filesystem::copy_options::recursive);
    app.SetProgramDir(program);
    CMainFrame* frame = nullptr;
    StartRunning(frame);
    const auto titles = [&] {
        QStringList shown;
        for (QAction* menu : frame->menuBar()->actions()) shown << menu->text();
        return shown.join(QLatin1Char('|')).toStdString();
    };
    const std::string started = titles();
    ASSERT_EQ(started, "&File|&Edit|&View|&Option|&Window|&Help");
    std::filesystem::remove_all(program + "menus");
    app.RebuildMenus();
    EXPECT_EQ(titles(), started);
    EXPECT_TRUE(frame->FrameMenu().HasItem(cmd::kAppExit));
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

// A port that fails ends the start with 7081, and the line on standard
// error says what was seen: no port (with the system's reason), or a port
// where no board answers, or one whose board sends no version; and when the
// profile's port and COM1 to COM4 all fail, what each of the two ends was.
// A Chinese run says each in Chinese, the device's name aside.
TEST_F(StartupTest, AFailedStartupPortSaysWhatWasSeen)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    WriteAll(dir.File("plain"), "a plain file");
    app.OpenProfile(ProfilePath());
    app.SetBoardReadTimeout(50);
    const std::string noPort = "there is no serial port /nonexistent/tty3: No such file or directory";
    const struct {
        std::string device;
        std::string replies; // the fake board's one reply; empty: none
        std::string seen;
    } cases[] = {
        {"/nonexistent/tty3", "", noPort},
        {dir.File("plain"), "", "there is no serial port " + dir.File("plain") + ": Inappropriate ioctl for device"},
        {"COM0", "", "there is no serial port COM0 (the name is no port's)"},
        {pty.SlavePath(), "", "the serial port " + pty.SlavePath() + " opened, but no evaluation board answered on it"},
        {pty.SlavePath(), std::string(2, '\0'), "the evaluation board on the serial port " + pty.SlavePath() + " sends no version"},
    };
    struct Restore {
        ~Restore() { StringTable().SetLanguage(ResLanguage::English); }
    } restore;
    // The English words of a text without the devices' names.
    auto chineseOnly = [](std::string text, const std::vector<std::string>& devices) {
        for (const std::string& device : devices)
            for (std::size_t at; (at = text.find(device)) != std::string::npos;) text.erase(at, device.size());
        QStringList english = EnglishWords(QString::fromStdString(text));
        english.removeAll("COM");
        return english.join(' ').toStdString();
    };
    for (const ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
        StringTable().SetLanguage(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.seen + (language == ResLanguage::Chinese ? " (Chinese)" : ""));
            app.WriteProfileString(kSectionSetting, "COM3Device", c.device);
            ui.boxes.clear();
            std::unique_ptr<FakeBoard> board;
            if (!c.replies.empty()) board = std::make_unique<FakeBoard>(pty, std::vector<std::string>{c.replies});
            EXPECT_FALSE(app.OpenStartupPort(3));
            board.reset();
            pty.ReadAvailable(10);
            EXPECT_TRUE(Shown(7081));
            const std::string& failure = app.Startup().GetPortFailure();
            if (language == ResLanguage::English) EXPECT_EQ(failure, "the serial port of -COM:3 is not usable: " + c.seen);
            else EXPECT_EQ(chineseOnly(failure, {c.device}), "") << failure;
        }
        // The profile's port (COM5 here), then COM1 to COM4.
        app.WriteProfileInt(kSectionSetting, "OutputType", 0);
        app.WriteProfileInt(kSectionSetting, "COMPort", 4);
        for (int n = 1; n <= 5; ++n)
            app.WriteProfileString(kSectionSetting, "COM" + std::to_string(n) + "Device", n == 4 ? "/nonexistent/tty3" : "/nonexistent/tty");
        EXPECT_FALSE(app.OpenStartupPort(0));
        const std::string& failure = app.Startup().GetPortFailure();
        if (language == ResLanguage::English)
            EXPECT_EQ(failure, "the profile's serial port of the evaluation board is not usable (there is no serial port "
                               "/nonexistent/tty: No such file or directory), nor is any of COM1 to COM4 (COM4: " +
                                   noPort + ")");
        else EXPECT_EQ(chineseOnly(failure, {"/nonexistent/tty3", "/nonexistent/tty"}), "") << failure;
        app.WriteProfileInt(kSectionSetting, "OutputType", 1);
    }
}

// The profile's board port: "OutputType" absent reads as 1 (no board), as
// start-up writes it; a batch run never opens the profile's port, also
// where the profile chooses the board.
TEST_F(StartupTest, TheProfilesBoardPortOnlyWhenChosenAndNeverInABatchRun)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    FakeBoard board(pty, {"12"});
    app.OpenProfile(ProfilePath());
    app.WriteProfileInt(kSectionSetting, "COMPort", 0);
    app.WriteProfileString(kSectionSetting, "COM1Device", pty.SlavePath());
    for (int n = 2; n <= 4; ++n) app.WriteProfileString(kSectionSetting, "COM" + std::to_string(n) + "Device", "/nonexistent/tty");

    EXPECT_TRUE(app.OpenStartupPort(0));
    EXPECT_EQ(app.GetComPort(), 0) << "no OutputType: no board";

    app.WriteProfileInt(kSectionSetting, "OutputType", 0);
    app.SetOutputPath(dir.File("out.tnf"));
    EXPECT_TRUE(app.OpenStartupPort(0));
    EXPECT_EQ(app.GetComPort(), 0) << "a batch run";
    EXPECT_EQ(board.StatusReads(), 0);
    EXPECT_TRUE(ui.boxes.empty());

    app.SetOutputPath("");
    EXPECT_TRUE(app.OpenStartupPort(0));
    EXPECT_EQ(app.GetComPort(), 1) << "the window's run opens the chosen board";
}
