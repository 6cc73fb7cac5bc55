// Opening the Event List on a song of 10,000 events on 16 channels (notes
// with a controller after every fourth): the view made and its rows built,
// on the All tab and on one channel's tab. Goal: under 100 ms.
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/string_table.h"
#include "app/tests/support/fake_editor_host.h"
#include "bench/qt_bench_main.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "editors/event_list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabBar>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Fixture for both benchmarks. `app` is declared first because `services` and `host` are built
// from it, and members are destroyed in reverse order, so it outlives them.
struct Song {
    CKwtApp app;
    CKwtAppServices services{app};
    CFakeEditorHost host{app};

    Song()
    {
        InstallAppServices(&services);
        app.OpenProfile((std::filesystem::temp_directory_path() / "sq_event_list_bench.ini").string());
        app.SetZRMode(chip::kZr5);
        app.SetContentsClass(contents::kClass3);
        auto doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chip::kZr5);
        int events = 0;
        // 16 events a step make 625 steps (0 to 624) for 10,000 events: 156 steps of controllers
        // (2,496 events) and 469 of notes (7,504).
        for (uint32_t step = 0; events < 10000; ++step) {
            for (int ch = 0; ch < 16 && events < 10000; ++ch, ++events) {
                // Channel 15 is offset by 105 ticks, less than the 120 of a step, so ticks rise
                // strictly and appending keeps the list in time order.
                const uint32_t tick = step * 120 + uint32_t(ch) * 7;
                if (step % 4 == 3) {
                    const uint8_t cc[3] = {uint8_t(0xB0 | ch), 7, uint8_t(100 - step % 50)};
                    doc->EditMidiList().push_back(new CMidiEvent(tick, 0, 3, cc));
                } else {
                    const uint8_t on[3] = {uint8_t(0x90 | ch), uint8_t(48 + (step + ch) % 24), 100};
                    // Ending after 90 ticks, a note is over before its channel's next event 120
                    // ticks on.
                    doc->EditMidiList().push_back(new CMidiEvent(tick, tick + 90, 3, on));
                }
            }
        }
        // The events went straight into the list, so the channel flags are set by hand.
        for (int ch = 0; ch < 16; ++ch) doc->SetChannelHasNotes(ch, 1);
        app.SetDocument(std::move(doc));
    }
    ~Song()
    {
        // The document is let go while the services are still installed.
        app.SetDocument(nullptr);
        InstallAppServices(nullptr);
    }
};

void BM_OpenOnAllTab(benchmark::State& state)
{
    Song song;
    for (auto _ : state) {
        // Made and destroyed inside the timed loop, while the song is built once outside it.
        CEListView view(song.app, song.host);
        view.Tabs()->setCurrentIndex(view.Tabs()->count() - 1);
        benchmark::DoNotOptimize(view.Model().Rows().size());
    }
}

void BM_OpenOnOneChannel(benchmark::State& state)
{
    Song song;
    for (auto _ : state) {
        // No tab is selected here, so the rows are those of the tab the view opens on.
        CEListView view(song.app, song.host);
        benchmark::DoNotOptimize(view.Model().Rows().size());
    }
}

BENCHMARK(BM_OpenOnAllTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOnOneChannel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv, SQ_STRINGS_DIR); }
