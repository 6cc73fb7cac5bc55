// The windowed program as a whole process, off screen, for the figures of
// its start-up and of a play (bench/run-all runs it and prints them). It
// starts as sonquill-window does (the same application object, services,
// window layers and start-up with the song on the command line) and adds
// only an end:
//
//   window_process --startup SONG
//       ends as soon as the main window and the song's Score Window have
//       painted; its CPU time, measured from outside, is the start-up's.
//   window_process --play SECONDS [--windows] SONG
//       with --windows opens the Score Window, the Piano Roll and the Event
//       List (they follow the play position; windows the profile reopens
//       stay open, the example profile reopens none), without it closes
//       every editor window; then plays the song for SECONDS and prints the
//       process's CPU time during the play:
//           play_cpu_s=<user + system> wall_s=<seconds> windows=<0|1>
//           playing_at_end=<0|1, 0 when the song ended before the time>
//
// Needs what the program needs: an installation file (SONQUILL_INI or the
// program folder's ZR5_AT.ini) and a profile (XDG_CONFIG_HOME); the
// converter libraries and the silent engine come from the program folder of
// this build (SONQUILL_BIN_DIR when it is not set). Exit status 0 when the
// start and the play ran, 2 on wrong arguments, 3 when the program did not
// start with the song or the play did not start.
#include "bench/window_program.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Notes the first paint of the main window and of the Score Window (any of
// its widgets).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(CMainFrame& frame) : m_frame(frame) {}
    bool framePainted = false;
    bool scorePainted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == &m_frame) framePainted = true;
            const QWidget* score = m_frame.GetWindow(WindowKind::kScore);
            if (score && (widget == score || score->isAncestorOf(widget))) scorePainted = true;
        }
        return false;
    }

private:
    CMainFrame& m_frame;
};

int Usage()
{
    std::fprintf(stderr, "usage: window_process --startup SONG | --play SECONDS [--windows] SONG\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return Usage();
    const bool startup = args[0] == "--startup";
    const bool play = args[0] == "--play";
    double seconds = 0;
    bool windows = false;
    std::string song;
    if (startup && args.size() == 2) {
        song = args[1];
    } else if (play && (args.size() == 3 || (args.size() == 4 && args[2] == "--windows"))) {
        seconds = std::atof(args[1].c_str());
        windows = args.size() == 4;
        song = args.back();
    } else {
        return Usage();
    }
    const int status = RunWindowProgram(argc, argv, song, [&](CKwtApp&, CMainFrame& frame, QApplication& qtApp) {
        if (startup) {
            PaintWatch watch(frame);
            qtApp.installEventFilter(&watch);
            while (!(watch.framePainted && watch.scorePainted))
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            std::fflush(nullptr);
            std::_Exit(0);
        }
        frame.CloseSplash();
        if (windows) {
            for (WindowKind kind : {WindowKind::kScore, WindowKind::kPianoRoll, WindowKind::kEventList})
                frame.OpenWindow(kind);
        } else {
            frame.CloseEditorWindows();
        }
        QApplication::processEvents();
        const PlayFigures play = PlayFor(frame, qtApp, seconds);
        if (!play.started) return 3;
        std::printf("play_cpu_s=%.4f wall_s=%.3f windows=%d playing_at_end=%d\n", play.cpuSeconds, play.wallSeconds,
                    windows ? 1 : 0, play.playingAtEnd ? 1 : 0);
        return 0;
    });
    std::fflush(nullptr);
    std::_Exit(status);
}
