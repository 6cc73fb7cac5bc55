// Painting the Stream PCM Assign Map off screen over a stream-PCM list of
// 10,000 notes with all 32 slots assigned: the open map repaints on every
// play tick, and each row asks whether some note plays its slot.
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/string_table.h"
#include "app/tests/support/fake_editor_host.h"
#include "bench/qt_bench_main.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/document/zr1_doc.h"
#include "sound/ui/aam_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

struct Map {
    CKwtApp app;
    CKwtAppServices services{app};
    CFakeEditorHost host{app};
    std::unique_ptr<CAAMView> view;
    QImage image;

    Map()
    {
        InstallAppServices(&services);
        app.OpenProfile((std::filesystem::temp_directory_path() / "sq_aam_paint_bench.ini").string());
        app.SetZRMode(chip::kZr5);
        app.SetContentsClass(contents::kClass2);
        auto doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chip::kZr5);
        CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
        const uint8_t data[64] = {};
        for (int slot = 1; slot <= 32; ++slot) {
            CWaveItem& item = *waves.GetSlot(slot);
            item.SetBankMSB(125);
            item.SetBankLSB(0);
            item.SetProgram(0);
            item.SetWaveId(uint32_t(slot));
            item.SetSamplingRate(8000);
            item.SetName("bench.wav");
            item.SetData(data, sizeof data);
        }
        // Notes of the even slots only, so half the rows are grey.
        for (uint32_t i = 0; i < 10000; ++i) {
            const int slot = 2 + int(i % 16) * 2;
            const uint8_t on[3] = {0x90, uint8_t(waves.GetSlotKey(slot)), 100};
            doc->EditMidiListPCM().push_back(new CMidiEvent(i * 48, i * 48 + 40, 3, on));
        }
        app.SetDocument(std::move(doc));
        view = std::make_unique<CAAMView>(app, host);
        view->resize(700, 20 * 34);
        image = QImage(view->viewport()->size(), QImage::Format_RGB32);
    }
    ~Map()
    {
        view.reset();
        app.SetDocument(nullptr);
        InstallAppServices(nullptr);
    }
};

void BM_FullRepaint(benchmark::State& state)
{
    Map map;
    for (auto _ : state) {
        map.view->Render(map.image);
        benchmark::DoNotOptimize(map.image.constBits());
    }
}

BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv, SQ_STRINGS_DIR); }
