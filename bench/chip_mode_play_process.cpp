// The windowed program as a whole process, off screen, playing a song in
// the chip mode its profile names, with the Score Window and the Piano Roll
// open and following the play: the CPU time of the whole process (the
// window's thread and the engine's worker) while it plays (bench/run-all
// runs it in chip modes 1, 2 and 3; see the README).
//
//   chip_mode_play_process SECONDS SONG
//       starts as sonquill-window does (the same application object,
//       services, window layers and start-up with the song on the command
//       line), shows the main window, opens the two windows, plays the song
//       for SECONDS and prints:
//           chip_mode=<1|2|3|5> play_cpu_s=<user + system> wall_s=<seconds>
//           score_paints=<paint events of the Score Window's view>
//           playing_at_end=<0|1, 0 when the song ended before the time>
//
// Chip modes 1 and 2 play through a MIDI output port: the process has a
// stand-in one ("Stand-in synth", with the input "Tavrin QDL Driver" that
// chip mode 2 opens beside it) that takes every message at once and sounds
// nothing, so that the figure is the program's own and no synthesizer's.
// Chip modes 3 and 5 play through the silent engine of the program folder.
//
// Needs what the program needs: an installation file (SONQUILL_INI or the
// program folder's ZR5_AT.ini) and a profile (XDG_CONFIG_HOME) whose
// Setting/ATMode chooses the chip mode; the converter libraries and the
// silent engine come from the program folder of this build
// (SONQUILL_BIN_DIR when it is not set). Exit status 0 when the start and
// the play ran, 2 on wrong arguments, 3 when the program did not start with
// the song or the play did not start.
#include "bench/window_program.h"
#include "core/services/modes.h"
#include "platform/midi_port.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A MIDI output that takes every message and sounds nothing, and an input
// that never receives one.
class StandInOut : public platform::MidiOutPort {
public:
    int SendShort(const uint8_t*, std::size_t) override { return 0; }
    int SendLong(const uint8_t*, std::size_t) override { return 0; }
    bool IsLongDone() override { return true; }
    void Reset() override {}
};

class StandInIn : public platform::MidiInPort {
public:
    int Start() override { return 0; }
    void Stop() override {}
    void Reset() override {}
};

class StandInMidi : public platform::MidiBackend {
public:
    std::vector<std::string> GetOutputNames() override { return {"Stand-in synth"}; }
    std::vector<std::string> GetInputNames() override { return {"Tavrin QDL Driver"}; }
    std::unique_ptr<platform::MidiOutPort> OpenOutput(std::size_t index) override
    {
        return index == 0 ? std::make_unique<StandInOut>() : nullptr;
    }
    std::unique_ptr<platform::MidiInPort> OpenInput(std::size_t index, platform::MidiInHandler) override
    {
        return index == 0 ? std::make_unique<StandInIn>() : nullptr;
    }
};

// Counts the paint events of one widget and its children.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* top) : m_top(top) {}
    long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == m_top || m_top->isAncestorOf(widget)) ++paints;
        }
        return false;
    }

private:
    QWidget* m_top;
};

int Usage()
{
    std::fprintf(stderr, "usage: chip_mode_play_process SECONDS SONG\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return Usage();
    const double seconds = std::atof(argv[1]);
    const std::string song = argv[2];
    if (seconds <= 0) return Usage();
    StandInMidi midi;
    platform::InstallMidiBackend(&midi);
    const int status = RunWindowProgram(argc, argv, song, [&](CKwtApp& app, CMainFrame& frame, QApplication& qtApp) {
        frame.CloseSplash();
        frame.resize(1280, 900);
        frame.show();
        frame.CloseEditorWindows();
        for (WindowKind kind : {WindowKind::kScore, WindowKind::kPianoRoll}) frame.OpenWindow(kind);
        for (int n = 0; n < 5; ++n) QApplication::processEvents();
        QWidget* score = frame.GetWindow(WindowKind::kScore);
        PaintCount scorePaints(score ? score : &frame);
        qtApp.installEventFilter(&scorePaints);
        const PlayFigures play = PlayFor(frame, qtApp, seconds);
        qtApp.removeEventFilter(&scorePaints);
        if (!play.started) return 3;
        std::printf("chip_mode=%d play_cpu_s=%.4f wall_s=%.3f score_paints=%ld playing_at_end=%d\n",
                    chip::NumberOf(app.GetZRMode()), play.cpuSeconds, play.wallSeconds, scorePaints.paints,
                    play.playingAtEnd ? 1 : 0);
        return 0;
    });
    std::fflush(nullptr);
    std::_Exit(status);
}
