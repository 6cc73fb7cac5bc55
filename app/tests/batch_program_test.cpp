// The built `sonquill` program: a batch run converts in the program without
// windows, any other run becomes the windowed program beside it. The two
// batch paths (the program without windows and the windowed program's own)
// must say, write and end the same.
#include "app/tests/support/app_test_support.h"

#include <filesystem>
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
    // fresh copy of the example profile; outputs go to out/.
    BatchRun Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& ini = "")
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
                                                      "cd '" + dir.Path() + "' && SONQUILL_INI='" + iniPath +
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
    // The windowed program ends quietly on this installation after its
    // message (status 0); the batch path would end with 4.
    const std::string ini = "[Setting]\nZRMode=3\nContentsClass=4\nMakerID=1\n";
    const BatchRun run = Run(bin + "/sonquill", {examples + "song.mid"}, ini);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Can not open application."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("start-up failed"), std::string::npos) << run.err;
}

TEST_F(BatchProgramTest, WithoutTheWindowedProgramARunWithoutAnOutputFailsAndSaysWhy)
{
    std::filesystem::create_directories(dir.File("lonely"));
    std::filesystem::copy_file(bin + "/sonquill", dir.File("lonely/sonquill"));
    std::filesystem::permissions(dir.File("lonely/sonquill"), std::filesystem::perms::owner_all);
    const BatchRun run = Run(dir.File("lonely/sonquill"), {examples + "song.mid"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("sonquill: cannot start"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("sonquill-window"), std::string::npos) << run.err;
}
