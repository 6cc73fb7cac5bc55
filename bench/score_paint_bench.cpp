// Painting the Score Window off screen: a song of 10,000 events on 16
// channels (notes, controllers, marks, a play range), once with a GV
// channel. A full repaint draws every layer anew; a one-column scroll
// redraws what a scroll invalidates. Goal: under 8 ms per full repaint on
// one core.
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/string_table.h"
#include "app/tests/support/fake_editor_host.h"
#include "bench/qt_bench_main.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "editors/score_view.h"
#include "gv/gv_script_services.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// The GV-Script of the GV channel's notes: Japanese kana in Shift_JIS.
const char kGvScript[] = "GV#JC3\x82\xa9\x81\x41V5\x82\xab\x82\xe1\x81\x5b\x81\x42";

struct Song {
    CKwtApp app;
    CKwtAppServices services{app};
    CFakeEditorHost host{app};
    CGvScriptServices gvServices;
    CZR1Doc* doc = nullptr;
    std::unique_ptr<CScoreView> view;
    QImage image;

    explicit Song(bool gv)
    {
        InstallAppServices(&services);
        InstallGvServices(&gvServices);
        app.OpenProfile((std::filesystem::temp_directory_path() / "sq_score_paint_bench.ini").string());
        app.SetZRMode(chip::kZr5);
        app.SetContentsClass(gv ? contents::kClass2 : contents::kClass3);
        app.SetGVAvailable(gv);
        app.SetGVOn(gv);
        auto d = std::make_unique<CZR1Doc>();
        d->SetChipMode(chip::kZr5);
        doc = d.get();
        Fill(gv);
        app.SetDocument(std::move(d));
        CEditorMetrics m;
        m.captionHeight = 20;
        m.hScrollHeight = m.vScrollWidth = 16;
        m.frameHeight = 4;
        view = std::make_unique<CScoreView>(app, host, m);
        view->resize(1280, 24 + 17 * 20 + 20 + 16);
        view->SetPlayRange(1, 0, 2000, 9000);
        image = QImage(view->size(), QImage::Format_RGB32);
    }
    ~Song()
    {
        view.reset();
        app.SetDocument(nullptr);
        InstallGvServices(nullptr);
        InstallAppServices(nullptr);
    }

    void Fill(bool gv)
    {
        // 16 channels, each a run of notes 120 ticks apart with a
        // controller after every fourth: 10,000 events in all.
        int events = 0;
        for (uint32_t step = 0; events < 10000; ++step) {
            for (int ch = 0; ch < 16 && events < 10000; ++ch) {
                const uint32_t tick = step * 120 + uint32_t(ch) * 7;
                if (step % 4 == 3) {
                    const uint8_t cc[3] = {uint8_t(0xB0 | ch), 7, uint8_t(100 - step % 50)};
                    doc->EditMidiList().push_back(new CMidiEvent(tick, 0, 3, cc));
                } else {
                    const uint8_t note = gv && ch == 0 ? uint8_t(step % 3) : uint8_t(48 + (step + ch) % 24);
                    const uint8_t on[3] = {uint8_t(0x90 | ch), note, 100};
                    doc->EditMidiList().push_back(new CMidiEvent(tick, tick + 90, 3, on));
                }
                ++events;
            }
        }
        for (int ch = 0; ch < 16; ++ch) doc->SetChannelHasNotes(ch, 1);
        doc->SetLoading(1);
        for (int kind = 1; kind <= 9; ++kind) doc->SetMarkerPoint(kind, 1000 * kind, 0);
        doc->SetLoading(0);
        if (gv) {
            CGvScriptSet& set = doc->GetGvScriptSet();
            set.SetChannel(0);
            set.SetType(1);
            for (unsigned id = 0; id < 3; ++id) set.SetScriptById(id, kGvScript, sizeof kGvScript - 1);
        }
    }

    void Paint()
    {
        QPainter painter(&image);
        view->render(painter);
    }
};

void FullRepaint(benchmark::State& state, bool gv)
{
    Song song(gv);
    for (auto _ : state) {
        song.view->InvalidateLayers();
        song.Paint();
        benchmark::DoNotOptimize(song.image.constBits());
    }
}

void OneColumnScroll(benchmark::State& state)
{
    Song song(false);
    song.Paint();
    int direction = 1;
    for (auto _ : state) {
        // Back and forth by one column, so the scene stays the same.
        song.view->HScroll(direction > 0 ? 1 : 0, 0);
        direction = -direction;
        song.Paint();
        benchmark::DoNotOptimize(song.image.constBits());
    }
}

void BM_FullRepaint(benchmark::State& state) { FullRepaint(state, false); }
void BM_FullRepaintWithGvChannel(benchmark::State& state) { FullRepaint(state, true); }
void BM_OneColumnScroll(benchmark::State& state) { OneColumnScroll(state); }

BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintWithGvChannel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneColumnScroll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv, SQ_STRINGS_DIR); }
