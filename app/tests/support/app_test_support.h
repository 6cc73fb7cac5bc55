#pragma once
// Scripted user interface, recording windows and a fixture with an
// application object over a temporary folder, for the tests of app/.
#include "app/kwt_app.h"
#include "app/string_table.h"
#include "app/ui_services.h"
#include "core/services/modes.h"
#include "core/tests/support/mode_print.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Answers boxes from a script (the box's first button when the script is
// empty) and records what was shown and opened.
class ScriptedUi : public IUiServices {
public:
    struct Box {
        int id; // the string id, kComposedMessage for a joined text
        std::string text;
        unsigned style;
        int helpId;
    };
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::vector<std::string> opened;
    bool openSucceeds = true;
    // Web pages opened; folder pickers shown (their titles) and their
    // answers (cancelled when the script is empty).
    std::vector<std::string> urls;
    std::vector<std::string> folderTitles;
    std::deque<std::string> folders;

    // Whether a box of the string id was shown.
    bool Shown(int id) const
    {
        for (const Box& b : boxes)
            if (b.id == id) return true;
        return false;
    }

    // Every box holds its reason: a box without text fails the test that
    // shows it.
    void BoxWithoutText(int id, unsigned style) override
    {
        ADD_FAILURE() << "a message box without text was shown (message " << id << ", style 0x" << std::hex << style
                      << std::dec << ")";
    }

protected:
    int ShowBox(int id, const std::string& text, unsigned style, int helpId) override
    {
        boxes.push_back({id, text, style, helpId});
        if (answers.empty()) return (style & 0x0F) == 3 || (style & 0x0F) == 4 ? kIdYes : kIdOk;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }

public:
    bool OpenDocument(const std::string& path) override
    {
        opened.push_back(path);
        return openSucceeds;
    }
    bool OpenUrl(const std::string& url) override
    {
        urls.push_back(url);
        return openSucceeds;
    }
    bool BrowseForFolder(const std::string& title, std::string& folder) override
    {
        folderTitles.push_back(title);
        if (folders.empty()) return false;
        folder = folders.front();
        folders.pop_front();
        return true;
    }
};

// The answerer whose file dialogs take their names from a script, one per
// dialog: an empty queue or an empty name cancels.
class ScriptedFileUi : public ScriptedUi {
public:
    std::deque<std::string> files;
    std::vector<FileDialogSpec> dialogs;
    bool GetFileName(const FileDialogSpec& spec, std::string& path) override
    {
        dialogs.push_back(spec);
        if (files.empty()) return false;
        path = files.front();
        files.pop_front();
        return !path.empty();
    }
};

class FakeWindows : public IAppWindows {
public:
    bool mainWindow = true;
    int splashCloses = 0;
    int logRefreshes = 0;
    std::vector<ChipMode> chipModes;

    bool HasMainWindow() override { return mainWindow; }
    void CloseSplash() override { ++splashCloses; }
    void SetChipMode(ChipMode mode) override { chipModes.push_back(mode); }
    void RefreshAccessLog() override { ++logRefreshes; }
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had) setenv(m_name, m_old.c_str(), 1);
        else unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

class TempDir {
public:
    TempDir()
    {
        static int n = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("sq_app_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path() const { return m_path.string() + "/"; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A built program run through the shell after `environment` (variable
// assignments, or a command such as "cd x &&" with them), with a time limit
// of two minutes; its standard output and error pass through files of `dir`.
struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not exit
    std::string out, err;
    double seconds = 0; // wall time
};

inline ProgramRun RunProgramIn(const TempDir& dir, const std::string& environment, const std::string& program,
                               const std::vector<std::string>& arguments)
{
    std::string command = environment + " timeout 120 '" + program + "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " >'" + dir.File("stdout") + "' 2>'" + dir.File("stderr") + "'";
    const auto start = std::chrono::steady_clock::now();
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadAll(dir.File("stdout"));
    run.err = ReadAll(dir.File("stderr"));
    return run;
}

// The built batch program in a chip mode, for an installation of a contents
// class (4: ".tnf", 2: ".mmf") and a profile of its own, both in `dir`; the
// profile's [Setting] lines of `settingLines` ("Key=value\n") beside the
// chip mode's.
inline ProgramRun RunBatchProgram(const TempDir& dir, ChipMode chipMode, int contentsClass,
                                  const std::vector<std::string>& arguments, const std::string& language = "",
                                  const std::string& settingLines = "")
{
    std::filesystem::create_directories(dir.File("config/Sonquill"));
    WriteAll(dir.File("ZR5_AT.ini"),
             "[Setting]\nZRMode=5\nContentsClass=" + std::to_string(contentsClass) + "\nMakerID=1\nGV=0\n");
    WriteAll(dir.File("config/Sonquill/Tavrin.ini"),
             "[Setting]\nATMode=" + std::to_string(chip::NumberOf(chipMode)) + "\nOutputType=1\n" + settingLines);
    return RunProgramIn(dir,
                        (language.empty() ? "" : "SONQUILL_LANG=" + language + " ") + "SONQUILL_INI='" +
                            dir.File("ZR5_AT.ini") + "' XDG_CONFIG_HOME='" + dir.File("config") + "' QT_QPA_PLATFORM=offscreen",
                        std::string(std::getenv("SONQUILL_BIN_DIR")) + "/sonquill", arguments);
}

// Whether a run's standard error holds the lines one after another, each
// as the batch run prints it ("sonquill: ..."), once.
inline bool SaidOnce(const std::string& err, const std::vector<std::string>& lines)
{
    std::string block;
    for (const std::string& line : lines) block += "sonquill: " + line + "\n";
    const std::size_t at = err.find(block);
    return at != std::string::npos && err.find(block, at + 1) == std::string::npos;
}

// An application object with a scripted interface, a main window, a
// program folder and a profile of its own, in English.
class AppTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedUi ui;
    FakeWindows windows;
    CKwtApp app;
    ScopedEnv noIniOverride{"SONQUILL_INI", nullptr};

    void SetUp() override
    {
        m_savedLanguage = StringTable().GetLanguage();
        StringTable().SetLanguage(ResLanguage::English);
        app.SetUiServices(&ui);
        app.SetAppWindows(&windows);
        app.SetProgramDir(dir.Path());
        app.OpenProfile(ProfilePath());
    }
    void TearDown() override { StringTable().SetLanguage(m_savedLanguage); }

    std::string ProfilePath() const { return dir.File("config/Sonquill/Tavrin.ini"); }
    // Switches the application to a new, empty profile.
    void FreshProfile() { app.OpenProfile(dir.File("profile" + std::to_string(m_profiles++) + ".ini")); }
    static void SetLanguage(ResLanguage language) { StringTable().SetLanguage(language); }

    // Installs as start-up would: the initialisation file's values, the
    // start-up mode dialog's contents class, the profile settings and the
    // chip mode.
    void Install(ContentsClass contentsClass, int makerId, bool gvInstalled, ChipMode chipMode = chip::kZr5)
    {
        WriteAll(dir.File("ZR5_AT.ini"), "[Setting]\nZRMode=5\nContentsClass=" + std::to_string(contents::NumberOf(contentsClass)) +
                                             "\nMakerID=" + std::to_string(makerId) + "\nGV=" +
                                             (gvInstalled ? "1" : "0") + "\n");
        ASSERT_EQ(app.ReadIniFile(), CKwtApp::kIniOk);
        app.SetContentsClass(contentsClass);
        app.ApplyProfileSettings();
        app.SetZRMode(chipMode);
    }

private:
    ResLanguage m_savedLanguage = ResLanguage::English;
    int m_profiles = 0;
};
