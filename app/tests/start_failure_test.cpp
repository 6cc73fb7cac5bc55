// A start that fails, as a person meets it: the window program, started
// from the desktop with nobody reading a terminal, shows a box that says
// why, and ends with the status a batch run gives for the same failure,
// never 0. Without a display, as here, each box is its text on standard
// error, which the program writes only for a box. Run through the built
// programs: the window program itself, `sonquill` without an output (which
// becomes the window program) and the batch run the statuses are
// compared with.
#include "app/tests/support/app_test_support.h"
#include "platform/single_instance.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class StartFailureTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string examples = SQ_EXAMPLES_DIR;
    const std::string bin = std::getenv("SONQUILL_BIN_DIR");

    // A program of the folder `folder` (the string tables' and the
    // program's) over the installation `ini`, in `language`, with a fresh
    // copy of the example profile (in chip mode `chipMode` when not 0),
    // which another copy holds when `profileHeld`.
    ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& ini,
                   const std::string& folder, const std::string& language, bool profileHeld, int chipMode)
    {
        fs::remove_all(dir.File("config"));
        fs::remove_all(dir.File("out"));
        fs::create_directories(dir.File("out"));
        fs::copy(examples + "profile", dir.File("config"), fs::copy_options::recursive);
        if (chipMode != 0) {
            WriteAll(dir.File("config/Sonquill/Tavrin.ini"),
                     "[Setting]\nATMode=" + std::to_string(chipMode) + "\nOutputType=1\n");
        }
        CSingleInstanceLock otherCopy;
        if (profileHeld) {
            EXPECT_TRUE(otherCopy.Acquire(dir.File("config/Sonquill/Tavrin_ZRxAT.lock")));
        }
        // A desktop session's own runtime folder, as a user's program has
        // (without one the toolkit says so on standard error).
        fs::create_directories(dir.File("runtime"));
        fs::permissions(dir.File("runtime"), fs::perms::owner_all, fs::perm_options::replace);
        return RunProgramIn(dir,
                            "cd '" + dir.Path() + "' && SONQUILL_LANG=" + language + " SONQUILL_BIN_DIR='" + folder +
                                "' SONQUILL_INI='" + ini + "' XDG_CONFIG_HOME='" + dir.File("config") +
                                "' XDG_RUNTIME_DIR='" + dir.File("runtime") + "' QT_QPA_PLATFORM=offscreen",
                            program, arguments);
    }
    std::string Installation(const std::string& name, const std::string& body)
    {
        WriteAll(dir.File(name), "[Setting]\n" + body);
        return dir.File(name);
    }
    // A program folder `name` of links to the built program's files, but
    // the one named `leftOut`.
    std::string FolderWithout(const std::string& name, const std::string& leftOut)
    {
        fs::create_directories(dir.File(name));
        for (const auto& entry : fs::directory_iterator(bin))
            if (entry.path().filename() != leftOut)
                fs::create_symlink(entry.path(), fs::path(dir.File(name)) / entry.path().filename());
        return dir.File(name);
    }
};

} // namespace

TEST_F(StartFailureTest, EveryFailedWindowStartShowsItsReasonAndEndsAsABatchRunWould)
{
    // Installation files that are missing, a folder, too large, unreadable
    // (a link to itself: refused also to a superuser), of another chip
    // family, and of a MakerID out of range; a program folder without its
    // string tables, its menus or the default voices of the chip mode.
    const std::string missing = dir.File("missing.ini");
    fs::create_directories(dir.File("folder.ini"));
    const std::string huge = Installation("huge.ini", "ZRMode=5\nContentsClass=4\nMakerID=1\n");
    fs::resize_file(huge, 65u << 20);
    ASSERT_EQ(::symlink("loop.ini", dir.File("loop.ini").c_str()), 0);
    const std::string mode3 = Installation("mode3.ini", "ZRMode=3\nContentsClass=4\nMakerID=1\n");
    const std::string maker0 = Installation("maker0.ini", "ZRMode=5\nContentsClass=4\nMakerID=0\n");
    const std::string maker9 = Installation("maker9.ini", "ZRMode=5\nContentsClass=4\nMakerID=9\n");
    const std::string makerWord = Installation("word.ini", "ZRMode=5\nContentsClass=4\nMakerID=Tavrin\n");
    // Contents class 1 runs chip mode 5, whose sound device this build has not.
    const std::string class1 = Installation("class1.ini", "ZRMode=5\nContentsClass=1\nMakerID=1\n");
    const std::string ini = examples + "ZR5_AT.ini";
    const std::string noStrings = dir.File("no-strings");
    fs::create_directories(noStrings);
    // Program folders without their menus, without the default voices of
    // chip modes 2 and 5 (the other chip modes and contents classes are
    // started in process: app/tests/startup_test.cpp).
    const std::string noMenus = FolderWithout("no-menus", "menus");
    const std::string noZr2Voices = FolderWithout("no-zr2-voices", "DefZR2FM.vzr");
    const std::string noZr5Voices = FolderWithout("no-zr5-voices", "DefZR5_16.vz5");
    const std::string class2 = Installation("class2.ini", "ZRMode=5\nContentsClass=2\nMakerID=1\n");

    // The MakerID is named as it is written.
    const auto makerBox = [](const std::string& file, const std::string& value) {
        return "Can not open application. - ZR5_AT.ini(initial) \"" + file + "\" has the MakerID \"" + value +
               "\": it must be a number from 1 to 8.";
    };
    const auto voicesBox = [](const std::string& file) {
        return "Can not open application. - The default voice file \"" + file + "\" can not be used: No such file or directory.";
    };
    const struct {
        const char* what;
        std::string ini, folder;
        const char* language;
        bool profileHeld; // another copy holds the profile
        int status;
        std::string box; // its text as the line on standard error reads
        int chipMode = 0;             // the profile's ATMode; 0: the example profile's
        const char* output = "song.tnf"; // the batch run's
        bool batchConverts = false;   // the batch run needs nothing that is missing
        std::string after = "";       // a window's step line after its box
    } paths[] = {
        {"no installation file", missing, bin, "en", false, 4,
         "Can not open application. - ZR5_AT.ini(initial) file \"" + missing + "\" not found."},
        {"a folder as installation file", dir.File("folder.ini"), bin, "en", false, 4,
         "Can not open application. - ZR5_AT.ini(initial) \"" + dir.File("folder.ini") +
             "\" is not a file (a folder, a device or a pipe)."},
        {"a huge installation file", huge, bin, "en", false, 4,
         "Can not open application. - ZR5_AT.ini(initial) \"" + huge + "\" is larger than 64 MB."},
        {"an unreadable installation file", dir.File("loop.ini"), bin, "en", false, 4,
         "Can not open application. - ZR5_AT.ini(initial) \"" + dir.File("loop.ini") +
             "\" can not be read: Too many levels of symbolic links"},
        {"ZRMode 3", mode3, bin, "en", false, 4,
         "Can not open application. - ZR5_AT.ini(initial) \"" + mode3 + "\" has no ZRMode of 5."},
        {"MakerID 0", maker0, bin, "en", false, 4, makerBox(maker0, "0")},
        {"MakerID 9", maker9, bin, "en", false, 4, makerBox(maker9, "9")},
        {"MakerID a word", makerWord, bin, "en", false, 4, makerBox(makerWord, "Tavrin")},
        {"MakerID 0 in Chinese", maker0, bin, "zh_CN", false, 4,
         "无法打开应用程序。 - ZR5_AT.ini(初始化)“" + maker0 + "”中的 MakerID 为“0”：它必须是 1 到 8 之间的数字。"},
        {"ZRMode 3 in Chinese", mode3, bin, "zh_CN", false, 4, "无法打开应用程序。 - ZR5_AT.ini(初始化)“" + mode3 + "”中没有值为 5 的 ZRMode。"},
        {"the profile held by another copy", ini, bin, "en", true, 1,
         "Can not open application. - Application is already running."},
        {"the profile held by another copy, in Chinese", ini, bin, "zh_CN", true, 1, "无法打开应用程序。 - 应用程序已在运行。"},
        // A step past the main window's creation names itself after the box.
        {"the sound device", class1, bin, "en", false, 1, "Exit application. - Unexpected problem is occurred.", 0,
         "song.tnf", false, "sonquill: start-up failed: the sound device of chip mode 5 did not open\n"},
        // Without the string tables the box's text is the program's own, in
        // English, naming the file.
        {"no string tables", ini, noStrings, "en", false, 4,
         "Can not open application. - The program's texts \"" + noStrings +
             "/strings/strings_en.txt\" can not be used: No such file or directory."},
        // A Chinese run would take its own texts, else the English ones:
        // the box names both (restoring only the English table would start
        // an English program).
        {"no string tables, in Chinese", ini, noStrings, "zh_CN", false, 4,
         "Can not open application. - The program's Simplified Chinese texts \"" + noStrings +
             "/strings/strings_zh_CN.txt\" can not be used: No such file or directory. - Nor can the English texts \"" +
             noStrings + "/strings/strings_en.txt\" that would take their place: No such file or directory."},
        // A window needs its menus; a batch run converts without them. A
        // Chinese window names its own menus and the English ones it would
        // fall back to.
        {"no menus", ini, noMenus, "en", false, 4,
         "Can not open application. - The program's menus \"" + noMenus +
             "/menus/menus_en.txt\" can not be used: No such file or directory.",
         0, "song.tnf", true},
        {"no menus, in Chinese", ini, noMenus, "zh_CN", false, 4,
         "无法打开应用程序。 - 无法使用简体中文菜单“" + noMenus + "/menus/menus_zh_CN.txt”：文件不存在。 - 也无法使用代替它的英文菜单“" +
             noMenus + "/menus/menus_en.txt”：文件不存在。",
         0, "song.tnf", true},
        {"no default voices of chip mode 2", class2, noZr2Voices, "en", false, 4, voicesBox(noZr2Voices + "/DefZR2FM.vzr"), 2,
         "song.mmf"},
        {"no default voices of chip mode 5, in Chinese", ini, noZr5Voices, "zh_CN", false, 4,
         "无法打开应用程序。 - 无法使用默认音色文件“" + noZr5Voices + "/DefZR5_16.vz5”：文件不存在。", 5},
    };
    const std::string song = examples + "song.mid";
    for (const auto& path : paths) {
        SCOPED_TRACE(path.what);
        const auto run = [&](const std::string& program, const std::vector<std::string>& arguments) {
            ProgramRun started =
                Run(program, arguments, path.ini, path.folder, path.language, path.profileHeld, path.chipMode);
            EXPECT_NE(started.err.find("sonquill: " + path.box + "\n"), std::string::npos) << "no box says why:\n"
                                                                                          << started.err;
            return started;
        };
        const ProgramRun window = run(bin + "/sonquill-window", {});
        const ProgramRun windowWithSong = run(bin + "/sonquill", {song});
        for (const ProgramRun* started : {&window, &windowWithSong}) {
            EXPECT_NE(started->status, 0) << "a failed start ended as a success\n" << started->err;
            EXPECT_EQ(started->status, path.status) << started->err;
            // The box is what a window start writes: no line of its own (in
            // English, naming the file again) before it.
            EXPECT_EQ(started->err, "sonquill: " + path.box + "\n" + path.after);
        }
        const std::string output = dir.File("out") + "/" + path.output;
        const std::vector<std::string> batchArguments = {song, "OUTPUT:" + output};
        if (path.batchConverts) {
            const ProgramRun batch =
                Run(bin + "/sonquill", batchArguments, path.ini, path.folder, path.language, path.profileHeld, path.chipMode);
            EXPECT_EQ(batch.status, 0) << batch.err;
            EXPECT_TRUE(fs::is_regular_file(output));
            continue;
        }
        // The batch run ends as the window does, says why as its box does,
        // and writes nothing.
        const ProgramRun batch = run(bin + "/sonquill", batchArguments);
        EXPECT_EQ(batch.status, path.status) << batch.err;
        EXPECT_TRUE(fs::is_empty(dir.File("out")));
        // Every line says something (without string tables, in the
        // program's own English).
        EXPECT_EQ(batch.err.find("sonquill: \n"), std::string::npos) << batch.err;
    }
}
