// Painting the Piano Roll's note pane off screen: a song of 10,000 events on
// 16 channels (notes, controllers, marks, a play range), shown in the All
// tab and in one channel's tab. A full repaint draws the pane anew; a
// one-column scroll repaints after the shared bar moved by one column.
// Goal: under 8 ms per full repaint on one core.
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/string_table.h"
#include "app/tests/support/fake_editor_host.h"
#include "app/wheel_wnd.h"
#include "bench/qt_bench_main.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "editors/proll_frame.h"
#include "editors/proll_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabBar>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

struct Song {
    CKwtApp app;
    CKwtAppServices services{app};
    CFakeEditorHost host{app};
    CZR1Doc* doc = nullptr;
    std::unique_ptr<CPRollPanes> panes;

    explicit Song(bool oneChannel)
    {
        InstallAppServices(&services);
        app.OpenProfile((std::filesystem::temp_directory_path() / "sq_piano_roll_paint_bench.ini").string());
        app.SetZRMode(chip::kZr5);
        app.SetContentsClass(contents::kClass3);
        auto d = std::make_unique<CZR1Doc>();
        d->SetChipMode(chip::kZr5);
        doc = d.get();
        Fill();
        app.SetDocument(std::move(d));
        CEditorMetrics m;
        m.captionHeight = 20;
        m.hScrollHeight = m.vScrollWidth = 16;
        m.frameHeight = 4;
        panes = std::make_unique<CPRollPanes>(app, host, m);
        panes->resize(1280, 800);
        panes->LayoutRows(); // a hidden widget gets no resize event
        panes->SetPlayRange(1, 0, 2000, 9000);
        CPRollView* notes = panes->NotePane();
        notes->VScroll(SB_THUMBPOSITION, 60);
        if (oneChannel) notes->Tabs()->setCurrentIndex(1);
        else notes->Tabs()->setCurrentIndex(notes->Tabs()->count() - 1);
    }
    ~Song()
    {
        panes.reset();
        app.SetDocument(nullptr);
        InstallAppServices(nullptr);
    }

    void Fill()
    {
        // 16 channels, each a run of notes 120 ticks apart with a
        // controller after every fourth: 10,000 events in all.
        int events = 0;
        for (uint32_t step = 0; events < 10000; ++step) {
            for (int ch = 0; ch < 16 && events < 10000; ++ch) {
                const uint32_t tick = step * 120 + uint32_t(ch) * 7;
                if (step % 4 == 3) {
                    const uint8_t cc[3] = {uint8_t(0xB0 | ch), 10, uint8_t(100 - step % 50)};
                    doc->EditMidiList().push_back(new CMidiEvent(tick, 0, 3, cc));
                } else {
                    const uint8_t on[3] = {uint8_t(0x90 | ch), uint8_t(48 + (step + ch) % 24), 100};
                    doc->EditMidiList().push_back(new CMidiEvent(tick, tick + 90, 3, on));
                }
                ++events;
            }
        }
        doc->SetLoading(1);
        for (int kind = 1; kind <= 9; ++kind) doc->SetMarkerPoint(kind, 1000 * kind, 0);
        doc->SetLoading(0);
    }
};

void FullRepaint(benchmark::State& state, bool oneChannel)
{
    Song song(oneChannel);
    for (auto _ : state) {
        const QImage image = song.panes->NotePane()->Picture();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void OneColumnScroll(benchmark::State& state)
{
    Song song(false);
    int direction = 1;
    for (auto _ : state) {
        // Back and forth by one column, so the scene stays the same.
        song.panes->ScrollNotePane(direction > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
        direction = -direction;
        const QImage image = song.panes->NotePane()->Picture();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_FullRepaintAll(benchmark::State& state) { FullRepaint(state, false); }
void BM_FullRepaintOneChannel(benchmark::State& state) { FullRepaint(state, true); }
void BM_OneColumnScroll(benchmark::State& state) { OneColumnScroll(state); }

BENCHMARK(BM_FullRepaintAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintOneChannel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneColumnScroll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv, SQ_STRINGS_DIR); }
