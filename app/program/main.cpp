// The Sonquill program: the application object's start-up, the event loop
// and the shutdown.
#include "app/command_line.h"
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/qt_ui_services.h"
#include "app/string_table.h"
#include "app/main_frame.h"
#include "app/voice_lookup_exports.h"
#include "editors/editor_windows.h"
#include "gv/ui/gv_windows.h"
#include "gv/gv_script_services.h"
#include "platform/dynamic_library.h"
#include "sound/ui/sound_windows.h"
#include "sound/wave_reader_services.h"
#include "voices/voice_windows.h"

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

// Runs the program from command line to exit status. Services are installed from the outside in:
// wave and GV services first, then the application object with its UI services, window makers and
// application services. InitInstance then decides whether the event loop runs at all, and teardown
// clears the installed pointers in reverse order.
int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Without a display, or for a batch conversion, Qt draws off screen.
    const bool batch = !ParseCommandLine(arguments).outputPath.empty();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A platform already chosen in the environment is kept, and an empty display variable counts
    // as unset. This must come before QApplication is constructed, which is when Qt picks its
    // platform plugin.
    if (!std::getenv("QT_QPA_PLATFORM") && (batch || ((!display || !*display) && (!wayland || !*wayland))))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sonquill"));
    // Closing the last window doesn't end exec(); the loop needs an explicit quit.
    QApplication::setQuitOnLastWindowClosed(false);
    CQtUiServices::LoadQtTranslations(StringTable().GetLanguage());

    CWaveReaderServices waveServices;
    CGvScriptServices gvServices;
    InstallWaveServices(&waveServices);
    InstallGvServices(&gvServices);

    // Declared outside the block so that it outlives the application object, which is destroyed
    // before the GV and wave services are uninstalled.
    int status = 0;
    {
        CKwtApp app;
        app.SetProgramDir(platform::ProgramDirectory());
        CQtUiServices ui;
        app.SetUiServices(&ui);
        // Every window layer installs its window makers in the main frame
        // as soon as the start-up makes it.
        app.SetWindowRegistration([](CMainFrame& frame) {
            RegisterEditorWindows(frame);
            RegisterVoiceWindows(frame);
            RegisterSoundWindows(frame);
            RegisterGvWindows(frame);
        });
        CKwtAppServices services(app);
        InstallAppServices(&services);
        InstallVoiceLookupApp(&app);

        switch (app.InitInstance(arguments)) {
        case CKwtApp::kStartRunning: status = QApplication::exec(); break;
        case CKwtApp::kStartEnded: status = batch ? app.GetBatchExitStatus() : 0; break;
        case CKwtApp::kStartFailed: status = 1; break;
        }
        // Runs after every start result, a failed one included.
        const int exitStatus = app.ExitInstance();
        // An earlier failure wins: with status 1 and exitStatus 0 the program still returns 1.
        if (status == 0) status = exitStatus;
        // The installed pointers refer to locals of this block, so they are cleared before those
        // go out of scope.
        InstallVoiceLookupApp(nullptr);
        InstallAppServices(nullptr);
    }
    InstallGvServices(nullptr);
    InstallWaveServices(nullptr);
    return status;
}
