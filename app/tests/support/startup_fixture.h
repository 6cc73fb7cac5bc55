#pragma once
// An application object started as the program starts it, over a folder of
// its own: the initialisation file, the configuration folder (profile and
// single-instance lock) and the program's folder of the build (string
// tables, menus; no sound library, so the silent engine plays).
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/main_frame.h"
#include "app/string_table.h"
#include "app/tests/support/app_test_support.h"
#include "playback/player_notify.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class StartupTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv xdg{"XDG_CONFIG_HOME", dir.File("cfg").c_str()};
    ScopedEnv ini{"SONQUILL_INI", dir.File("ZR5_AT.ini").c_str()};
    ScriptedUi ui;
    CKwtApp app;
    CKwtAppServices services{app};

    void SetUp() override
    {
        ClearSharedPlayValues();
        m_savedLanguage = StringTable().GetLanguage();
        StringTable().SetLanguage(ResLanguage::English);
        app.SetUiServices(&ui);
        app.SetProgramDir(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/");
        app.GetSeams().exitProcess = [](int status) { throw ProcessExit{status}; };
        InstallAppServices(&services);
    }
    void TearDown() override
    {
        app.ExitInstance();
        InstallAppServices(nullptr);
        StringTable().SetLanguage(m_savedLanguage);
    }

    // The values the frame and the engine share across threads (the play
    // position, the repeat switch, ...) live as long as the process and are
    // set by every play: each start here finds them as the program's
    // process starts with them, not as an earlier test's play left them.
    static void ClearSharedPlayValues()
    {
        g_repeatOn = 0;
        g_playPosition = 0;
        g_notifyBusy = 0;
        g_fileImageLoaded = 0;
        g_forceRebuild = 0;
    }

    struct ProcessExit {
        int status;
    };

    void WriteIni(const std::string& body) { WriteAll(dir.File("ZR5_AT.ini"), "[Setting]\n" + body); }
    void WriteIni(int contentsClass, int maker = 1, int gv = 0)
    {
        WriteIni("ZRMode=5\nContentsClass=" + std::to_string(contentsClass) + "\nMakerID=" + std::to_string(maker) +
                 "\nGV=" + std::to_string(gv) + "\n");
    }
    // The profile the start-up will open, written beforehand.
    std::string ProfilePath() const { return dir.File("cfg/Sonquill/Tavrin.ini"); }
    void WriteProfile(const std::string& text)
    {
        std::filesystem::create_directories(dir.File("cfg/Sonquill"));
        WriteAll(ProfilePath(), text);
    }

    // A program folder of the build's files (links to them) but those named
    // in `leftOut`, in a folder of the test's; made anew at each call.
    std::string ProgramFolderWithout(const std::vector<std::string>& leftOut)
    {
        const std::string folder = dir.File("program") + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(std::getenv("SONQUILL_BIN_DIR"))) {
            const std::string name = entry.path().filename().string();
            if (std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end())
                std::filesystem::create_symlink(entry.path(), folder + name);
        }
        return folder;
    }

    // Whether a box of the string id was shown.
    bool Shown(int id) const { return ui.Shown(id); }

    // Starts the program and expects it running with its main frame; a start
    // that stopped names the boxes it showed.
    void StartRunning(CMainFrame*& frame, const std::vector<std::string>& arguments = {})
    {
        const auto started = app.InitInstance(arguments);
        std::string boxes;
        for (const auto& box : ui.boxes) boxes += std::to_string(box.id) + " ";
        ASSERT_EQ(started, CKwtApp::kStartRunning) << "boxes: " << boxes;
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
    }

    // A second application object on this folder and scripted interface,
    // started with `arguments`; `check` sees it and how its start ended
    // before it ends.
    template <class Check>
    void StartFresh(const std::vector<std::string>& arguments, Check check)
    {
        ui.boxes.clear();
        CKwtApp fresh;
        CKwtAppServices freshServices(fresh);
        InstallAppServices(&freshServices);
        fresh.SetUiServices(&ui);
        fresh.SetProgramDir(app.GetAppFolder());
        const CKwtApp::StartResult started = fresh.InitInstance(arguments);
        check(fresh, started);
        fresh.ExitInstance();
        InstallAppServices(&services);
    }

private:
    ResLanguage m_savedLanguage = ResLanguage::English;
};
