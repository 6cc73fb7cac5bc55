// A batch run and its profile: the conversion is written whatever the state
// of the profile's folder, a profile that cannot be written is named with
// its reason, and the evaluation board's serial port is opened only for a
// port the command line names.
#include "app/kwt_app.h"
#include "app/tests/support/app_test_support.h"
#include "platform/tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BatchProfileTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string examples = SQ_EXAMPLES_DIR;

    void SetUp() override
    {
        fs::create_directories(dir.File("out"));
        fs::permissions(dir.File("out"), fs::perms::all);
    }

    // The example installation over the configuration folder `config`. A
    // folder without write permission binds no root: run as root, the
    // program runs as the unprivileged user instead.
    ProgramRun Run(const std::string& config, const std::vector<std::string>& arguments)
    {
        std::string environment = "SONQUILL_INI='" + examples + "ZR5_AT.ini' XDG_CONFIG_HOME='" + config +
                                  "' QT_QPA_PLATFORM=offscreen";
        if (::geteuid() == 0) environment += " setpriv --reuid=65534 --regid=65534 --clear-groups";
        return RunProgramIn(dir, environment, std::string(std::getenv("SONQUILL_BIN_DIR")) + "/sonquill", arguments);
    }
};

// A profile that chooses the board, in a folder the run cannot write: the
// start-up's settings fail to save and are named, the board's port (a
// pseudo-terminal standing in) is never opened, and the song is written.
TEST_F(BatchProfileTest, AReadOnlyProfileFolderChoosingTheBoardStillConvertsAndOpensNoPort)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0666), 0);
    const std::string folder = dir.File("config/Sonquill");
    fs::create_directories(folder);
    const std::string profile = folder + "/Tavrin.ini";
    const std::string text = "[Setting]\nATMode=3\nOutputType=0\nCOMPort=0\nCOM1Device=" + pty.SlavePath() + "\n";
    WriteAll(profile, text);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const std::string target = dir.File("out/song.tnf");
    const ProgramRun run = Run(dir.File("config"), {examples + "song.mid", "OUTPUT:" + target});
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(target).substr(0, 4), "MMMD");
    EXPECT_NE(run.err.find("The settings file \"" + profile + "\" can not be written: Permission denied."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("serial port"), std::string::npos) << run.err;
    EXPECT_EQ(pty.ReadAvailable(), "") << "the board's port was written to";
    EXPECT_EQ(ReadAll(profile), text);
}

// A first start whose profile folder cannot be made at all (a file stands
// where it goes): the defaults serve the run, the profile is named with the
// reason, and the song is written.
TEST_F(BatchProfileTest, AFirstStartWhoseProfileCannotBeWrittenConvertsWithTheDefaults)
{
    WriteAll(dir.File("config"), "a file where the configuration folder goes");
    const std::string target = dir.File("out/song.tnf");
    const ProgramRun run = Run(dir.File("config"), {examples + "song.mid", "OUTPUT:" + target});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(target).substr(0, 4), "MMMD");
    EXPECT_NE(run.err.find("The settings file \"" + dir.File("config") + "/Sonquill/Tavrin.ini\" can not be written: Not a directory."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("serial port"), std::string::npos) << run.err;
    // Said once, not at every setting the start-up writes.
    EXPECT_EQ(run.err.find("can not be written", run.err.find("can not be written") + 1), std::string::npos) << run.err;
}

// A profile that is there but cannot be read is named with the reason, kept
// as it is, and the run converts with the default settings; it is said
// once, not again at each setting the start-up cannot save.
TEST_F(BatchProfileTest, AProfileThatCannotBeReadIsNamedKeptAndTheRunConverts)
{
    const struct {
        const char* what;
        // 0 no permission, 1 a link to itself, 2 no profile with every name
        // to set it aside taken, 3 no profile in a folder the run cannot write
        int setUp;
        std::string reason;
    } cases[] = {
        {"no permission", 0, "Permission denied"},
        {"a link to itself", 1, "Too many levels of symbolic links"},
        {"no profile, every name to set it aside taken", 2, ""},
        {"no profile, in a read-only folder", 3,
         "it is not a settings file, and it can not be set aside: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string config = dir.File(std::string("config") + std::to_string(c.setUp));
        const std::string folder = config + "/Sonquill";
        fs::create_directories(folder);
        const std::string profile = folder + "/Tavrin.ini";
        std::string reason = c.reason;
        switch (c.setUp) {
        case 0:
            WriteAll(profile, "[Setting]\nATMode=3\n");
            fs::permissions(profile, fs::perms::none);
            break;
        case 1: ASSERT_EQ(::symlink("Tavrin.ini", profile.c_str()), 0); break;
        case 3:
            WriteAll(profile, "not a profile\x01");
            fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            break;
        default:
            WriteAll(profile, "not a profile\x01");
            WriteAll(profile + ".bad", "x");
            for (int n = 2; n <= 1000; ++n) WriteAll(profile + ".bad." + std::to_string(n), "x");
            reason = "it is not a settings file, and every name to set it aside is taken (\"" + profile + ".bad\" to \"" +
                     profile + ".bad.1000\")";
            break;
        }
        const std::string target = dir.File("out/song" + std::to_string(c.setUp) + ".tnf");
        const ProgramRun run = Run(config, {examples + "song.mid", "OUTPUT:" + target});
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadAll(target).substr(0, 4), "MMMD");
        EXPECT_NE(run.err.find("Can not read the settings. - The settings file \"" + profile + "\" can not be read: " + reason +
                               ". - The default settings are used for this run and are not saved."),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("can not be written"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("serial port"), std::string::npos) << run.err;
        if (c.setUp >= 2) {
            EXPECT_EQ(ReadAll(profile), "not a profile\x01");
        }
    }
}

// A port named by -COM: is still opened in a batch run; when there is none,
// the line on standard error says so, with the system's reason.
TEST_F(BatchProfileTest, AComSwitchWithoutItsPortSaysThereIsNoPort)
{
    fs::create_directories(dir.File("config/Sonquill"));
    WriteAll(dir.File("config/Sonquill/Tavrin.ini"), "[Setting]\nATMode=3\nOutputType=1\nCOM7Device=" +
                                                        dir.File("no-such-tty") + "\n");
    fs::permissions(dir.File("config/Sonquill"), fs::perms::all);
    fs::permissions(dir.File("config/Sonquill/Tavrin.ini"), fs::perms::all);
    const std::string target = dir.File("out/song.tnf");
    const ProgramRun run = Run(dir.File("config"), {examples + "song.mid", "-COM:7", "OUTPUT:" + target});
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_NE(run.err.find("start-up failed: the serial port of -COM:7 is not usable: there is no serial port " +
                           dir.File("no-such-tty") + ": No such file or directory"),
              std::string::npos)
        << run.err;
}

} // namespace
