// One play tick of the main frame, as the engine's worker posts it every
// 125 ms while a song plays: the position, the refresh of every open window
// (UpdateEventViews), the control bar (UpdateControlBar) and the immediate
// repaint of the frame. The song has about 10,000 events (8 tracks of 1186
// notes; the import keeps each note as one event, beside its controls and
// metas) and the Score Window, Piano Roll, Event List, Event Density and
// File Access Log are open, in chip mode ZR-5 with
// contents class 2, off screen.
//   BM_PlayTick              the tick with the windows open
//   BM_PlayTickNoWindows     the same without windows (the bars alone)
// Runs in the program folder's company: SONQUILL_BIN_DIR, else ../bin beside
// this program when the program is there, else the folder of the build this
// benchmark came from. The song is imported with the program's SMF converter,
// which is loaded from that folder.
#include "bench_songs.h"

#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/main_frame.h"
#include "app/string_table.h"
#include "core/document/zr1_doc.h"
#include "editors/editor_windows.h"
#include "gv/gv_script_services.h"
#include "gv/ui/gv_windows.h"
#include "platform/dynamic_library.h"
#include "playback/player_notify.h"
#include "sound/ui/sound_windows.h"
#include "sound/wave_reader_services.h"
#include "voices/voice_windows.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The folder of the program and its libraries; the libraries are loaded
// from SONQUILL_BIN_DIR, which is set to it when it was not.
std::string ProgramFolder()
{
    if (const char* bin = std::getenv("SONQUILL_BIN_DIR"); bin && *bin) return std::string(bin) + "/";
    std::string folder = platform::ProgramDirectory() + "../bin/";
    std::error_code ignored;
    if (!fs::exists(folder + "sonquill", ignored)) folder = SQ_BENCH_PROGRAM_DIR;
    setenv("SONQUILL_BIN_DIR", folder.c_str(), 1);
    return folder;
}

// The program with its main window and the song, made once.
struct Program {
    fs::path folder;
    std::unique_ptr<CKwtApp> app;
    std::unique_ptr<CKwtAppServices> services;
    CMainFrame* frame = nullptr;

    Program()
    {
        folder = fs::temp_directory_path() / ("sonquill_play_tick_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder / "cfg" / "Sonquill");
        const std::string ini = "[Setting]\nZRMode=5\nContentsClass=2\nMakerID=1\nGV=0\n";
        bench::WriteFile((folder / "ZR5_AT.ini").string(), bench::Bytes(ini.begin(), ini.end()));
        const std::string profile = "[Setting]\nATMode=5\nOutputType=1\n";
        bench::WriteFile((folder / "cfg" / "Sonquill" / "Tavrin.ini").string(),
                         bench::Bytes(profile.begin(), profile.end()));
        setenv("SONQUILL_INI", (folder / "ZR5_AT.ini").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "cfg").c_str(), 1);
        const std::string song = (folder / "song.mid").string();
        bench::WriteFile(song, bench::FormatOneSong(1186, 240));

        app = std::make_unique<CKwtApp>();
        app->SetProgramDir(ProgramFolder());
        app->SetWindowRegistration([](CMainFrame& f) {
            RegisterEditorWindows(f);
            RegisterVoiceWindows(f);
            RegisterSoundWindows(f);
            RegisterGvWindows(f);
        });
        services = std::make_unique<CKwtAppServices>(*app);
        InstallAppServices(services.get());
        if (app->InitInstance({}) != CKwtApp::kStartRunning) return;
        frame = app->GetMainFrame();
        frame->CloseSplash();
        frame->resize(1280, 900);
        frame->show();
        if (!app->OpenDocumentFile(song, 0xFFFF)) {
            frame = nullptr;
            return;
        }
        frame->UpdateControlBar();
    }
    ~Program()
    {
        if (app) app->ExitInstance();
        InstallAppServices(nullptr);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void OpenWindows()
    {
        for (WindowKind kind : {WindowKind::kScore, WindowKind::kPianoRoll, WindowKind::kEventList,
                                WindowKind::kEventDensity, WindowKind::kAccessLog})
            frame->OpenWindow(kind);
        QApplication::processEvents();
    }
    void CloseWindows()
    {
        frame->CloseEditorWindows();
        frame->CloseWindow(WindowKind::kAccessLog);
        QApplication::processEvents();
    }
};

// Counts the paint events of every widget, so that each tick says how
// many widgets it painted.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Made at the first benchmark and ended before the application object of Qt
// and the services of main go.
std::unique_ptr<Program> g_program;

Program& TheProgram()
{
    if (!g_program) g_program = std::make_unique<Program>();
    return *g_program;
}

void RunTicks(benchmark::State& state, bool windows)
{
    Program& p = TheProgram();
    if (!p.frame) {
        state.SkipWithError("the program or its song did not start (SONQUILL_BIN_DIR?)");
        return;
    }
    if (windows) p.OpenWindows();
    else p.CloseWindows();
    int position = 0;
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    for (auto _ : state) {
        position = (position + 125) % 60000;
        g_playPosition = position;
        p.frame->OnPlayerNotify(WM_PLAY_TICK, kPlayTickCode, 0);
    }
    qApp->removeEventFilter(&counter);
    state.counters["events"] = double(p.app->GetDocument()->GetMidiList().size());
    state.counters["paints_per_tick"] = double(counter.paints) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_PlayTick(benchmark::State& state) { RunTicks(state, true); }
void BM_PlayTickNoWindows(benchmark::State& state) { RunTicks(state, false); }

} // namespace

BENCHMARK(BM_PlayTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayTickNoWindows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    CWaveReaderServices waveServices;
    CGvScriptServices gvServices;
    InstallWaveServices(&waveServices);
    InstallGvServices(&gvServices);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_program.reset();
    InstallGvServices(nullptr);
    InstallWaveServices(nullptr);
    return 0;
}
