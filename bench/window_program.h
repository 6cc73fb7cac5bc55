#pragma once
// The windowed program as sonquill-window starts it, for the benchmarks that
// measure it as a whole process (bench/window_process.cpp,
// bench/chip_mode_play_process.cpp): its start-up with a song, and a play of
// that song timed from inside.
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/program_services.h"
#include "app/qt_ui_services.h"
#include "app/shared_icon_style.h"
#include "app/string_table.h"
#include "editors/editor_windows.h"
#include "gv/ui/gv_windows.h"
#include "platform/process_heap.h"
#include "sound/ui/sound_windows.h"
#include "voices/voice_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdlib>
#include <string>

// The process's CPU time so far (user + system), in seconds.
inline double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Starts the program with `song` on its command line as sonquill-window's
// main does and, when it runs with its main window and the song, gives
// `run` the application, its main frame and Qt's application; what `run`
// returns is the result. 3 when the program did not start with the song.
// The program folder is this build's (SONQUILL_BIN_DIR when it is not
// set), the platform off screen unless QT_QPA_PLATFORM says otherwise.
template <class Run>
int RunWindowProgram(int argc, char** argv, const std::string& song, Run run)
{
    if (!std::getenv("SONQUILL_BIN_DIR")) setenv("SONQUILL_BIN_DIR", SQ_BENCH_PROGRAM_DIR, 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::PrepareWindowedHeap();
    QApplication qtApp(argc, argv);
    InstallSharedIconStyle();
    QApplication::setApplicationName(QStringLiteral("Sonquill"));
    QApplication::setQuitOnLastWindowClosed(false);
    CQtUiServices::LoadQtTranslations(StringTable().GetLanguage());
    CKwtApp app;
    app.SetProgramDir(std::getenv("SONQUILL_BIN_DIR"));
    CQtUiServices ui;
    app.SetUiServices(&ui);
    // The program's registration (program/window_registration.cpp).
    app.SetWindowRegistration([](CMainFrame& f) {
        RegisterEditorWindows(f);
        RegisterVoiceWindows(f);
        RegisterSoundWindows(f);
        RegisterGvWindows(f);
    });
    CProgramServices services(app);
    app.SetServices(&services);
    if (app.InitInstance({song}) != CKwtApp::kStartRunning || !app.GetMainFrame() || !app.GetDocument()) return 3;
    return run(app, *app.GetMainFrame(), qtApp);
}

// A play of the song for `seconds`, from Play to the end of the time.
struct PlayFigures {
    bool started = false;  // Play started the song
    double cpuSeconds = 0; // the process's CPU time meanwhile
    double wallSeconds = 0;
    bool playingAtEnd = false; // false when the song ended before the time
};

inline PlayFigures PlayFor(CMainFrame& frame, QApplication& qtApp, double seconds)
{
    PlayFigures figures;
    const double cpu = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    frame.OnCtrlBarPlay();
    if (frame.IsStopped()) return figures;
    figures.started = true;
    QTimer::singleShot(int(seconds * 1000), &qtApp, [] { QApplication::exit(0); });
    QApplication::exec();
    figures.playingAtEnd = !frame.IsStopped();
    figures.cpuSeconds = ProcessCpuSeconds() - cpu;
    figures.wallSeconds = double(wall.nsecsElapsed()) * 1e-9;
    return figures;
}
