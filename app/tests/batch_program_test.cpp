// The built `sonquill` program: a batch run converts in the program without
// windows, any other run becomes the windowed program beside it. The two
// batch paths (the program without windows and the windowed program's own)
// must say, write and end the same.
#include "app/tests/support/app_test_support.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A run, the profile it left and the files it wrote (name, bytes).
struct BatchRun : ProgramRun {
    std::string profile;
    std::vector<std::pair<std::string, std::string>> written;
};

class BatchProgramTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string examples = SQ_EXAMPLES_DIR;
    const std::string bin = std::getenv("SONQUILL_BIN_DIR");

    // A program of the folder on the example installation (or `ini`) and a
    // fresh copy of the example profile; outputs go to out/. `shell` runs
    // first (a limit of the run).
    BatchRun Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& ini = "",
                 const std::string& shell = "")
    {
        std::filesystem::remove_all(dir.File("config"));
        std::filesystem::remove_all(dir.File("out"));
        std::filesystem::create_directories(dir.File("out"));
        std::filesystem::copy(examples + "profile", dir.File("config"), std::filesystem::copy_options::recursive);
        std::string iniPath = examples + "ZR5_AT.ini";
        if (!ini.empty()) {
            iniPath = dir.File("ZR5_AT.ini");
            WriteAll(iniPath, ini);
        }
        BatchRun run;
        static_cast<ProgramRun&>(run) = RunProgramIn(dir,
                                                      "cd '" + dir.Path() + "' && " + shell + " SONQUILL_INI='" + iniPath +
                                                          "' XDG_CONFIG_HOME='" + dir.File("config") +
                                                          "' QT_QPA_PLATFORM=offscreen",
                                                      program, arguments);
        run.profile = ReadAll(dir.File("config/Sonquill/Tavrin.ini"));
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
            run.written.emplace_back(entry.path().filename().string(), ReadAll(entry.path().string()));
        std::sort(run.written.begin(), run.written.end());
        return run;
    }
};

} // namespace

TEST_F(BatchProgramTest, BothBatchPathsSayWriteAndEndTheSame)
{
    const std::string song = examples + "song.mid";
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{song, "OUTPUT:" + dir.File("out/song.tnf")}, 0},
        {{song, "OUTPUT:" + dir.File("out/song.mid")}, 0},
        {{song, "OUTPUT:" + dir.File("out/song.zr1")}, 4}, // chip mode 3 makes no ZR-1 image of it
        {{song, "OUTPUT:" + dir.File("out/song.xyz")}, 2},
        {{dir.File("missing.mid"), "OUTPUT:" + dir.File("out/song.tnf")}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const BatchRun batch = Run(bin + "/sonquill", c.arguments);
        const BatchRun windowed = Run(bin + "/sonquill-window", c.arguments);
        EXPECT_EQ(batch.status, c.status) << batch.err;
        EXPECT_EQ(batch.status, windowed.status);
        EXPECT_EQ(batch.out, windowed.out);
        EXPECT_EQ(batch.err, windowed.err);
        EXPECT_EQ(batch.written.empty(), c.status != 0);
        EXPECT_EQ(batch.written, windowed.written);
        EXPECT_EQ(batch.profile, windowed.profile);
    }
}

// The windowed program leaves Qt its own options and reads what Qt
// leaves: "-style fusion" is no song and no unknown switch there, while
// the program without windows, which has no Qt, refuses "-style" as a
// switch it does not know.
TEST_F(BatchProgramTest, TheWindowedProgramLeavesQtItsOwnOptions)
{
    const std::string song = examples + "song.mid";
    const std::vector<std::string> arguments = {"-style", "fusion", song, "OUTPUT:" + dir.File("out/song.tnf")};
    const BatchRun windowed = Run(bin + "/sonquill-window", arguments);
    EXPECT_EQ(windowed.status, 0) << windowed.err;
    EXPECT_EQ(windowed.written.size(), 1u);
    const BatchRun batch = Run(bin + "/sonquill", arguments);
    EXPECT_EQ(batch.status, CKwtApp::kBatchNotConverted);
    EXPECT_NE(batch.err.find("the argument -style is not used"), std::string::npos) << batch.err;
}

// Standard output names every kind of written file in one form, the
// absolute path, whatever was typed: a save (".tnf", ".mmf") and an export
// (".mid", ".zr1") alike. Dropping a ".." that follows a link to a folder
// would name another file: that name stays as it was reached.
TEST_F(BatchProgramTest, EveryWrittenFileIsNamedByItsAbsolutePath)
{
    std::filesystem::create_directories(dir.File("deep/inner"));
    std::filesystem::create_symlink(dir.File("deep/inner"), dir.File("link"));
    const std::string chipModeOne = "sed -i 's/^ATMode=.*/ATMode=1/' config/Sonquill/Tavrin.ini &&";
    const std::string orvaInstallation = "[Setting]\nZRMode=5\nContentsClass=2\nMakerID=1\nGV=0\n";
    const struct {
        std::string output, ini, shell, named;
    } cases[] = {
        {"out/song.tnf", "", "", dir.File("out/song.tnf")},
        {"out/song.mid", "", "", dir.File("out/song.mid")},
        {"./out/../out/./song.mid", "", "", dir.File("out/song.mid")},
        {"out/song.mmf", orvaInstallation, chipModeOne, dir.File("out/song.mmf")},
        {"out/song.zr1", orvaInstallation, chipModeOne, dir.File("out/song.zr1")},
        {"link/../song.mid", "", "", dir.File("link/../song.mid")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        std::filesystem::remove(dir.File("deep/song.mid"));
        const BatchRun run = Run(bin + "/sonquill", {examples + "song.mid", "OUTPUT:" + c.output}, c.ini, c.shell);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.named + "\n");
        EXPECT_TRUE(std::filesystem::is_regular_file(c.named));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("deep/song.mid")));
}

TEST_F(BatchProgramTest, AFailedStartUpEndsBothBatchPathsTheSame)
{
    // An installation whose ZRMode is not 5: message 7078, no conversion.
    const std::string ini = "[Setting]\nZRMode=3\nContentsClass=4\nMakerID=1\n";
    const std::vector<std::string> arguments = {examples + "song.mid", "OUTPUT:" + dir.File("out/song.tnf")};
    const BatchRun batch = Run(bin + "/sonquill", arguments, ini);
    const BatchRun windowed = Run(bin + "/sonquill-window", arguments, ini);
    EXPECT_EQ(batch.status, 4);
    EXPECT_NE(batch.err.find("Can not open application."), std::string::npos) << batch.err;
    EXPECT_EQ(batch.status, windowed.status);
    EXPECT_EQ(batch.err, windowed.err);
    EXPECT_TRUE(batch.written.empty());
}

TEST_F(BatchProgramTest, ARunWithoutAnOutputIsTheWindowedProgram)
{
    // The windowed program ends on this installation after its message
    // with the batch path's status, and no step line: its box says it.
    const std::string ini = "[Setting]\nZRMode=3\nContentsClass=4\nMakerID=1\n";
    const BatchRun run = Run(bin + "/sonquill", {examples + "song.mid"}, ini);
    EXPECT_EQ(run.status, CKwtApp::kBatchFailed) << run.err;
    EXPECT_NE(run.err.find("Can not open application."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("start-up failed"), std::string::npos) << run.err;
}

// The line names the windowed program once, in the run's language, and the
// run ends with the status of an installation that cannot be used.
TEST_F(BatchProgramTest, WithoutTheWindowedProgramARunWithoutAnOutputFailsAndSaysWhy)
{
    std::filesystem::create_directories(dir.File("lonely"));
    std::filesystem::copy_file(bin + "/sonquill", dir.File("lonely/sonquill"));
    std::filesystem::permissions(dir.File("lonely/sonquill"), std::filesystem::perms::owner_all);
    const std::string window = dir.File("lonely/sonquill-window");
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        const BatchRun run = Run(dir.File("lonely/sonquill"), {examples + "song.mid"}, "",
                                 chinese ? "SONQUILL_LANG=zh_CN" : "SONQUILL_LANG=en");
        EXPECT_EQ(run.status, CKwtApp::kBatchFailed);
        EXPECT_EQ(run.err, chinese ? "sonquill: 无法启动窗口程序“" + window + "”：文件不存在\n"
                                   : "sonquill: the window program \"" + window +
                                         "\" can not be started: No such file or directory\n");
    }
}

namespace {

// A copy of the program `from` whose loader is named `loader` (no longer
// than the name it had).
std::string WithLoader(const std::string& from, const std::string& loader)
{
    std::string program = ReadAll(from);
    const auto number = [&](std::size_t at, std::size_t bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = bytes; i-- > 0;) value = value << 8 | static_cast<unsigned char>(program[at + i]);
        return value;
    };
    for (std::uint64_t i = 0, table = number(32, 8); i < number(56, 2); ++i) {
        const std::uint64_t entry = table + i * 56;
        if (number(entry, 4) != 3) continue; // the loader's name
        const std::uint64_t at = number(entry + 8, 8), bytes = number(entry + 32, 8);
        if (loader.size() < bytes) program.replace(at, bytes, loader + std::string(bytes - loader.size(), '\0'));
    }
    return program;
}

} // namespace

// The program judges the windowed program before the system runs it, as
// its start judges the libraries: one the system would map and fault in
// before any of its code ran (cut short, its headers alone) or could not
// run at all is refused with its reason, and a start the system refuses
// says the system's reason, both in the run's language, with the status of
// an installation that cannot be used.
TEST_F(BatchProgramTest, AWindowedProgramThatCannotRunIsRefusedWithItsReason)
{
    std::filesystem::create_directories(dir.File("lonely"));
    std::filesystem::copy_file(bin + "/sonquill", dir.File("lonely/sonquill"));
    std::filesystem::permissions(dir.File("lonely/sonquill"), std::filesystem::perms::owner_all);
    const std::string window = dir.File("lonely/sonquill-window");
    const std::string whole = ReadAll(bin + "/sonquill-window");
    ASSERT_GT(whole.size(), 20000u);
    const std::string smallProgram = std::filesystem::canonical("/bin/true").string();
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
    const struct {
        const char* what;
        std::string bytes; // the program's bytes; none: a folder
        bool folder, busy;
        const char* english;
        const char* chinese;
    } cases[] = {
        {"its first 20000 bytes", whole.substr(0, 20000), false, false, "it is cut short", "它被截断了"},
        {"its first 64 bytes", whole.substr(0, 64), false, false, "it is cut short", "它被截断了"},
        {"a library", ReadAll(bin + "/SmfFold.so"), false, false, "it is not a program this system can run",
         "它不是本系统能运行的程序"},
        {"random bytes", noise, false, false, "it is not a program this system can run", "它不是本系统能运行的程序"},
        {"empty", "", false, false, "it is empty", "它是空文件"},
        {"a folder", "", true, false, "Is a directory", "这是一个文件夹"},
        {"a program whose loader is missing", WithLoader(smallProgram, "/no/such/loader"), false, false,
         "the loader \"/no/such/loader\" that it names can not be used: No such file or directory",
         "它指定的加载器“/no/such/loader”无法使用：文件不存在"},
        {"a program being written", ReadAll(smallProgram), false, true, "Text file busy (a program is writing it)",
         "文本文件忙（有程序正在写入它）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(window);
        if (c.folder) {
            std::filesystem::create_directories(window);
        } else {
            WriteAll(window, c.bytes);
            std::filesystem::permissions(window, std::filesystem::perms::owner_all);
        }
        std::ofstream writer;
        if (c.busy) writer.open(window, std::ios::binary | std::ios::app);
        for (const bool chinese : {false, true}) {
            SCOPED_TRACE(chinese ? "Chinese" : "English");
            const BatchRun run = Run(dir.File("lonely/sonquill"), {examples + "song.mid"}, "",
                                     chinese ? "SONQUILL_LANG=zh_CN" : "SONQUILL_LANG=en");
            EXPECT_EQ(run.status, CKwtApp::kBatchFailed);
            EXPECT_EQ(run.err, chinese ? "sonquill: 无法启动窗口程序“" + window + "”：" + c.chinese + "\n"
                                       : "sonquill: the window program \"" + window + "\" can not be started: " +
                                             c.english + "\n");
        }
    }
}

namespace {

// A variable-length quantity of a Standard MIDI File.
std::string Vlq(uint32_t value)
{
    std::string bytes(1, char(value & 0x7F));
    while (value >>= 7) bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
    return bytes;
}

// A format-0 song of one note held for `ticks` at 480 ticks a quarter note
// and the default tempo (a tick is 1.04 ms).
std::string OneNoteSong(uint32_t ticks)
{
    const std::string track = std::string("\x00\x90\x3C\x64", 4) + Vlq(ticks) + std::string("\x80\x3C\x00\x00\xFF\x2F\x00", 7);
    const uint32_t n = uint32_t(track.size());
    return std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk" + char(n >> 24) + char(n >> 16) +
           char(n >> 8) + char(n) + track;
}

} // namespace

// Songs the conversion must refuse, in both batch paths, with the reason on
// standard error, the status the README gives, nothing written and the
// song as it was.
TEST_F(BatchProgramTest, RefusedSongsAndOutputsSayWhyAndWriteNothing)
{
    const std::string song = dir.File("same.mid");
    std::filesystem::copy_file(examples + "song.mid", song);
    std::filesystem::create_symlink(song, dir.File("link.mid"));
    std::filesystem::create_hard_link(song, dir.File("hard.mid"));
    std::filesystem::create_directories(dir.File("folder.mid"));
    // A song header followed by 100 MB of zeros (a sparse file: no disk
    // space, but a read of it would take them all in).
    WriteAll(dir.File("huge.mid"), OneNoteSong(480));
    std::filesystem::resize_file(dir.File("huge.mid"), 100u << 20);
    // Over the length limit of 2,000,000 ms.
    WriteAll(dir.File("long.mid"), OneNoteSong(2100000));
    const std::string before = ReadAll(song);

    const struct {
        std::string song, output;
        int status;
        std::string reason;
    } cases[] = {
        {song, song, 2, "the output is the song file itself"},
        {song, dir.File("link.mid"), 2, "the output is the song file itself"},
        {dir.File("link.mid"), dir.File("hard.mid"), 2, "the output is the song file itself"},
        {dir.File("folder.mid"), dir.File("out/x.tnf"), 4, "is not a file"},
        {"/dev/zero", dir.File("out/x.tnf"), 4, "is not a file"},
        {dir.File("huge.mid"), dir.File("out/x.tnf"), 4, "The file is larger than 8 MB"},
        {dir.File("long.mid"), dir.File("out/x.tnf"), 4, "Total Length is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song + " -> " + c.output);
        const std::vector<std::string> arguments = {c.song, "OUTPUT:" + c.output};
        const BatchRun batch = Run(bin + "/sonquill", arguments);
        EXPECT_EQ(batch.status, c.status) << batch.err;
        EXPECT_NE(batch.err.find(c.reason), std::string::npos) << batch.err;
        EXPECT_TRUE(batch.written.empty());
        EXPECT_TRUE(ReadAll(song) == before) << "the song was overwritten";
        const BatchRun windowed = Run(bin + "/sonquill-window", arguments);
        EXPECT_EQ(windowed.status, batch.status);
        EXPECT_EQ(windowed.err, batch.err);
        EXPECT_TRUE(windowed.written.empty());
        EXPECT_TRUE(ReadAll(song) == before) << "the song was overwritten";
    }
}

// Messages that said something else than what happened.
TEST_F(BatchProgramTest, RefusalsAndFailuresSayWhatHappenedOnce)
{
    // SMPTE timing: a division with its top bit set (25 frames of 40).
    WriteAll(dir.File("smpte.mid"), std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\xE7\x28MTrk\x00\x00\x00\x0C"
                                                "\x00\x90\x3C\x64\x60\x80\x3C\x00\x00\xFF\x2F\x00",
                                                34));
    // The same division in a native song: refused with the same reason, not
    // timed by it nor called a file of another form.
    WriteAll(dir.File("smpte.Z3N"), ReadAll(dir.File("smpte.mid")));
    // A track that ends inside its first event.
    WriteAll(dir.File("broken.mid"), std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00\x64\x00\x90", 24));
    // A song of no length: the conversion refuses it.
    WriteAll(dir.File("empty.mid"), OneNoteSong(0));
    const std::string longName = dir.File(std::string(300, 'a') + ".tnf");
    const std::string song = examples + "song.mid";
    const struct {
        std::vector<std::string> arguments;
        std::string shell;
        int status;
        std::vector<std::string> once; // each said exactly once
        std::vector<std::string> never;
    } cases[] = {
        {{dir.File("smpte.mid"), "OUTPUT:" + dir.File("out/x.tnf")}, "", 4, {"SMPTE timing is not supported"}, {"20(msec)", "Illegal output stream"}},
        {{dir.File("smpte.Z3N"), "OUTPUT:" + dir.File("out/x.tnf")}, "", 4, {"SMPTE timing is not supported"},
         {"Illegal file format", "20(msec)", "Illegal output stream"}},
        {{dir.File("smpte.Z3N"), "OUTPUT:" + dir.File("out/x.mid")}, "", 4, {"SMPTE timing is not supported"},
         {"Illegal file format"}},
        {{dir.File("broken.mid"), "OUTPUT:" + dir.File("out/x.tnf")}, "", 4, {"not a readable Standard MIDI File"}, {"Can not create file"}},
        {{dir.File("empty.mid"), "OUTPUT:" + dir.File("out/x.tnf")}, "", 4, {"Total length is less than 20(msec)"}, {"Illegal output stream", "could not be converted"}},
        // A long path is taken (the system's limit), but not a file name
        // longer than a save takes.
        {{song, "OUTPUT:" + longName}, "", 4, {"the file name is longer than 63 bytes: " + longName}, {"could not write " + song}},
        // A full disk, as a file-size limit of one block (512 bytes, under
        // the export's 591 and over what standard error gets) makes it: the
        // signal ignored, the write fails with EFBIG and its reason is said.
        {{song, "OUTPUT:" + dir.File("out/x.mid")}, "trap '' XFSZ && ulimit -f 1 &&", 4, {dir.File("out/x.mid") + ": File too large"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        const BatchRun batch = Run(bin + "/sonquill", c.arguments, "", c.shell);
        EXPECT_EQ(batch.status, c.status) << batch.err;
        for (const std::string& text : c.once) {
            const std::size_t at = batch.err.find(text);
            EXPECT_NE(at, std::string::npos) << text << "\n" << batch.err;
            EXPECT_TRUE(at == std::string::npos || batch.err.find(text, at + 1) == std::string::npos) << text << "\n" << batch.err;
        }
        for (const std::string& text : c.never) EXPECT_EQ(batch.err.find(text), std::string::npos) << text << "\n" << batch.err;
        EXPECT_TRUE(batch.written.empty());
        const BatchRun windowed = Run(bin + "/sonquill-window", c.arguments, "", c.shell);
        EXPECT_EQ(windowed.status, batch.status);
        EXPECT_EQ(windowed.err, batch.err);
    }
}

// "OUTPUT:" with no path (a script's empty variable) asks for a batch run
// that names no file: refused at once in every spelling of the switch, not
// taken for a windowed run that never ends without a display.
TEST_F(BatchProgramTest, AnOutputSwitchWithoutAPathIsRefused)
{
    const std::string song = examples + "song.mid";
    for (const char* output : {"OUTPUT:", "-OUTPUT:", "/OUTPUT:", "output:"}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{song, output}, {song, "OUTPUT:" + dir.File("out/x.tnf"), output}}) {
            SCOPED_TRACE(arguments.back() + " after " + std::to_string(arguments.size() - 1) + " arguments");
            const BatchRun run = Run(bin + "/sonquill", arguments);
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_EQ(run.err, "sonquill: OUTPUT: names no file to write (OUTPUT:<path>): nothing was converted\n");
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.written.empty());
        }
    }
}

TEST_F(BatchProgramTest, AStartThatEndsWithAnUnexpectedProblemNamesTheStep)
{
    // Contents class 1 runs chip mode 5, whose sound device this build has
    // not: message 7081 names no step, standard error does.
    const std::string ini = "[Setting]\nZRMode=5\nContentsClass=1\nMakerID=1\n";
    const BatchRun run = Run(bin + "/sonquill", {examples + "song.mid"}, ini);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Unexpected problem is occurred"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("start-up failed: the sound device of chip mode 5 did not open"), std::string::npos) << run.err;
}

// Installations and command lines that cannot convert: each says what is
// wrong and names the file, with the status the README gives, and nothing
// is written. Also both batch paths say it the same.
TEST_F(BatchProgramTest, UnusableInstallationsAndCommandLinesNameTheFileAndTheReason)
{
    namespace fs = std::filesystem;
    const std::string song = examples + "song.mid";
    const std::string output = "OUTPUT:" + dir.File("out/x.tnf");

    // Program folders of string tables that are missing, empty, cut short
    // or a folder.
    const std::string table = ReadAll(bin + "/strings/strings_en.txt");
    const auto folderWithTable = [&](const std::string& name, const std::function<void(const std::string&)>& make) {
        fs::create_directories(dir.File(name + "/strings"));
        make(dir.File(name + "/strings/strings_en.txt"));
        return dir.File(name);
    };
    const std::string noTable = folderWithTable("no-table", [](const std::string&) {});
    const std::string emptyTable = folderWithTable("empty-table", [](const std::string& p) { WriteAll(p, ""); });
    const std::string cutTable =
        folderWithTable("cut-table", [&](const std::string& p) { WriteAll(p, table.substr(0, table.size() / 2)); });
    const std::string folderTable = folderWithTable("folder-table", [](const std::string& p) { fs::create_directories(p); });

    // Initialisation files that are a folder, a pipe without a writer, and
    // more than 64 MB (sparse).
    fs::create_directories(dir.File("ini-folder"));
    ASSERT_EQ(::mkfifo(dir.File("ini-pipe").c_str(), 0600), 0);
    WriteAll(dir.File("ini-huge"), "[Setting]\nZRMode=5\nContentsClass=4\nMakerID=1\n");
    fs::resize_file(dir.File("ini-huge"), 65u << 20);

    // The program folder with a user default voice file of 200,000 empty
    // voice chunks (the example installation reads "DefZR3P_16U.vz3").
    const std::string userVoices = dir.File("user-voices");
    fs::create_directories(userVoices);
    for (const auto& entry : fs::directory_iterator(bin))
        fs::create_symlink(entry.path(), userVoices + "/" + entry.path().filename().string());
    const std::string userFile = userVoices + "/DefZR3P_16U.vz3";
    fs::remove(userFile);
    std::string chunks;
    for (int n = 0; n < 200000; ++n) chunks += std::string("FMZ3\0\0\0\0", 8);
    WriteAll(userFile, chunks);

    const std::string ini = examples + "ZR5_AT.ini";
    const struct {
        const char* what;
        std::string folder, ini;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> said;
    } cases[] = {
        {"no string table", noTable, ini, {song, output}, 4,
         {"the string table is unusable: " + noTable + "/strings/strings_en.txt: No such file or directory"}},
        {"an empty string table", emptyTable, ini, {song, output}, 4,
         {"the string table is unusable: " + emptyTable + "/strings/strings_en.txt lacks "}},
        {"half a string table", cutTable, ini, {song, output}, 4,
         {"the string table is unusable: " + cutTable + "/strings/strings_en.txt lacks "}},
        {"a folder as string table", folderTable, ini, {song, output}, 4,
         {"the string table is unusable: " + folderTable + "/strings/strings_en.txt is not a file"}},
        {"a folder as initialisation file", bin, dir.File("ini-folder"), {song, output}, 4,
         {"ZR5_AT.ini(initial) \"" + dir.File("ini-folder") + "\" is not a file",
          "the initialisation file " + dir.File("ini-folder") + " is not a file"}},
        {"a pipe as initialisation file", bin, dir.File("ini-pipe"), {song, output}, 4,
         {"ZR5_AT.ini(initial) \"" + dir.File("ini-pipe") + "\" is not a file"}},
        {"a huge initialisation file", bin, dir.File("ini-huge"), {song, output}, 4,
         {"ZR5_AT.ini(initial) \"" + dir.File("ini-huge") + "\" is larger than 64 MB"}},
        {"a user default voice file of empty chunks", userVoices, ini, {song, output}, 4,
         {"Illegal file format: \"" + userFile + "\"", "did not load: " + userFile}},
        {"a missing song", bin, ini, {dir.File("missing.mid"), output}, 4,
         {"cannot open the song " + dir.File("missing.mid") + ": No such file or directory"}},
        {"two outputs", bin, ini, {song, output, "OUTPUT:" + dir.File("out/y.mid")}, 2, {"OUTPUT: is given 2 times"}},
        {"two songs", bin, ini, {song, song, output}, 2, {"the argument " + song + " is not used: a run converts one song"}},
        {"a switch the program does not know", bin, ini, {song, "-verbose", output}, 2,
         {"the argument -verbose is not used: the program has no such switch"}},
        {"a port that names nothing", bin, ini, {song, "-COM:x", output}, 2,
         {"the argument -COM:x is not used: a COM: switch names its port by a whole decimal number (COM:1 and above "
          "for serial port COM1 and above, COM:0 for none)"}},
        {"a port number with more after it", bin, ini, {song, "-COM:3x", output}, 2, {"the argument -COM:3x is not used"}},
        // Refused before any port is opened: there is no COM7 or COM8 here.
        {"two ports", bin, ini, {song, "-COM:7", "-COM:8", output}, 2, {"COM: is given 2 times: a run opens one port"}},
        {"a switch before the song", bin, ini, {"COM:7", song, output}, 2,
         {"sonquill: no song file to convert was given (the song comes before the switches)\n"}},
        {"an output before the song", bin, ini, {output, song}, 2, {"(the song comes before the switches)"}},
        {"a port of none before the song", bin, ini, {"COM:0", song, output}, 2, {"(the song comes before the switches)"}},
        {"an empty song argument", bin, ini, {"", song, output}, 2,
         {"no song file to convert was given: the argument in the song's place is empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun runs[2];
        const std::string programs[2] = {bin + "/sonquill", bin + "/sonquill-window"};
        for (int n = 0; n < 2; ++n) {
            fs::remove_all(dir.File("config"));
            fs::remove_all(dir.File("out"));
            fs::create_directories(dir.File("out"));
            fs::copy(examples + "profile", dir.File("config"), fs::copy_options::recursive);
            runs[n] = RunProgramIn(dir,
                                   "cd '" + dir.Path() + "' && SONQUILL_LANG=en SONQUILL_BIN_DIR='" + c.folder +
                                       "' SONQUILL_INI='" + c.ini + "' XDG_CONFIG_HOME='" + dir.File("config") +
                                       "' QT_QPA_PLATFORM=offscreen",
                                   programs[n], c.arguments);
            EXPECT_TRUE(fs::is_empty(dir.File("out"))) << programs[n];
        }
        EXPECT_EQ(runs[0].status, c.status) << runs[0].err;
        for (const std::string& text : c.said) EXPECT_NE(runs[0].err.find(text), std::string::npos) << text << "\n" << runs[0].err;
        EXPECT_EQ(runs[1].status, runs[0].status);
        EXPECT_EQ(runs[1].err, runs[0].err);
    }
}
