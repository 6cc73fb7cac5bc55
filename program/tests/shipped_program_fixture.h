#pragma once
// The windowed program as it ships: the application started over a folder of
// its own with the program's own window registration (RegisterProgramWindows)
// and nothing put between its windows. The one test seam left is the
// process exit, which throws instead of ending the test program.
#include "app/command_ids.h"
#include "app/command_router.h"
#include "app/ctrl_id.h"
#include "app/gv_views.h"
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/startup_fixture.h"
#include "core/document/zr1_doc.h"
#include "core/services/modes.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/player_notify.h"
#include "program/window_registration.h"
#include "voices/voice_list_dialogs.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A command of the main window's menu bar, with where it is shown.
struct MenuCommand {
    int id;
    std::string item; // "with a song: Edit > Erase..."
};

inline void CollectCommands(const QMenu& menu, const std::string& path, std::vector<MenuCommand>& out)
{
    for (QAction* action : menu.actions()) {
        const std::string text = action->text().remove(QLatin1Char('&')).toStdString();
        if (const QMenu* sub = action->menu()) CollectCommands(*sub, path + " > " + text, out);
        else if (const int id = CCommandRouter::CommandId(action)) out.push_back({id, path + " > " + text});
    }
}

// Every command of the main window's menu bar as it is shown now.
inline std::vector<MenuCommand> MenuBarCommands(CMainFrame& frame, const std::string& state)
{
    std::vector<MenuCommand> commands;
    for (QAction* popup : frame.menuBar()->actions())
        if (const QMenu* menu = popup->menu())
            CollectCommands(*menu, state + ": " + popup->text().remove(QLatin1Char('&')).toStdString(), commands);
    return commands;
}

class ShippedProgramTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;

    // Starts in a chip mode and contents class, the engine as the play
    // target, with the arguments of a command line.
    void Start(ChipMode chipMode, ContentsClass contentsClass, const std::vector<std::string>& arguments = {}, int gv = 0,
               const std::string& settings = "")
    {
        ForgetProcessWideRegistrations();
        app.SetWindowRegistration(RegisterProgramWindows);
        WriteIni(contents::NumberOf(contentsClass), 1, gv);
        WriteProfile("[Setting]\nATMode=" + std::to_string(chip::NumberOf(chipMode)) + "\nOutputType=1\n" + settings);
        ASSERT_NO_FATAL_FAILURE(StartRunning(frame, arguments));
        frame->CloseSplash();
    }
    void TearDown() override
    {
        if (frame && !frame->IsStopped()) frame->StopPlayback();
        g_repeatOn = 0;
        StartupTest::TearDown();
        ForgetProcessWideRegistrations();
    }
    // What the registration puts into process-wide registries: emptied
    // around each test, so that only this start's registration can fill
    // them (and nothing keeps a finished test's application).
    static void ForgetProcessWideRegistrations()
    {
        VoiceListDialogs& lists = GetVoiceListDialogs();
        lists.makeVoiceEditSheet = nullptr;
        lists.zr1VoiceDialog = nullptr;
        lists.zr2VoiceDialog = nullptr;
        SetGvScriptEditRunner(nullptr);
    }
    bool Run(int command) { return frame->Router().Execute(command); }
    // Runs the event loop until the condition holds (or about ten seconds
    // passed, which fails the caller's assertion).
    template <class F>
    bool PumpUntil(F done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // A new empty song of the chip mode, made the application's.
    CZR1Doc* NewSong(ChipMode chipMode)
    {
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(chipMode);
        song->SetLoading(0);
        CZR1Doc* doc = song.get();
        app.SetDocument(std::move(song));
        return doc;
    }
};

// The shipped program with a synthesizer and the ZR-2 device's input on the
// fake MIDI ports, and its boxes and file dialogs answered by a script.
class ShippedProgramWithDeviceTest : public ShippedProgramTest {
protected:
    static constexpr const char* kDeviceInput = "Tavrin QDL Driver";
    // Kept until the program has ended, as its engine holds the ports.
    ScopedFakeMidi midi;
    ScriptedFileUi fileUi;

    void SetUp() override
    {
        ShippedProgramTest::SetUp();
        app.SetUiServices(&fileUi);
        midi.midi.AddOutput("Synth");
        midi.midi.AddInput(kDeviceInput);
    }
};
