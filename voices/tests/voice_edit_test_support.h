#pragma once
// A started application with its main frame for the voice editor tests: the
// engine on an outside MIDI device (FakeMidiBackend) or on the fake chip
// emulator libraries, a counter of the transport's Stop command, and
// readers of what went to the device.
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/tests/support/startup_fixture.h"
#include "core/voices/voice_item.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "playback/sysex_packing.h"
#include "playback/tests/support/fake_engine_control.h"
#include "voices/voice_edit_dlg.h"

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

class VoiceEditTest : public StartupTest {
protected:
    ScopedFakeMidi midi;
    CMainFrame* frame = nullptr;
    int stops = 0;

    // Starts chip mode `mode` in a contents class with a profile of extra
    // "Setting" lines.
    void Start(int mode, int contentsClass, int maker = 1, const std::string& settings = "")
    {
        WriteProfile("[Setting]\nATMode=" + std::to_string(mode) + "\n" + settings);
        WriteIni(contentsClass, maker);
        const auto started = app.InitInstance({});
        std::string boxes;
        for (const auto& box : ui.boxes) boxes += std::to_string(box.id) + " ";
        ASSERT_EQ(started, CKwtApp::kStartRunning) << "boxes: " << boxes;
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        // The sheet's Stop command is counted; the transport's update would
        // disable it while nothing plays, so it is kept enabled here.
        frame->Commands().On(cmd::kTransportStop, [this] { ++stops; });
        frame->Commands().OnUpdate(cmd::kTransportStop, [](CCmdUI& ui) { ui.Enable(true); });
        midi.midi.AddOutput("Tavrin QDL A Driver");
        midi.midi.AddInput("Tavrin QDL Driver");
        // The device answers its state queries: ready.
        midi.midi.AddReply("Tavrin QDL A Driver", "Tavrin QDL Driver", {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07},
                           {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x03, 0xF7});
    }
    TMidiOutCtrl& Engine() { return frame->GetMidiOutCtrl(); }

    // The engine on the outside MIDI device.
    void OnMidiDevice()
    {
        ASSERT_EQ(Engine().OpenConnection(1), 1);
        ASSERT_EQ(Engine().FindDevice(0), TMidiOutCtrl::kQdlPair);
        midi.midi.ClearSent();
    }
    // The engine on a fake emulator library: type 2, 3 or 4.
    void OnFakeEngine(int type)
    {
        // One library folder for the test: a second one made while the first
        // lives would restore the real folder when the first goes, and then,
        // when the test ends, leave the fake folder as the program's folder
        // of every test after it.
        if (!folder) folder = std::make_unique<ScopedLibraryFolder>(FakeEngineFolder());
        zr5 = std::make_unique<FakeEngine>("Z5_EmuPellam5.so");
        ASSERT_EQ(Engine().OpenConnection(type), 1);
        zr5->ClearLog();
    }

    // A user FM voice of bank 124 with four operators and a name.
    static void MakeVoice(CVoiceItem& voice, int msb = 124, int lsb = 1, int program = 5, int alg = 5)
    {
        voice.Reset();
        voice.SetBankMSB(unsigned(msb));
        voice.SetBankLSB(unsigned(lsb));
        voice.SetProgram(unsigned(program));
        voice.SetAlgorithm(unsigned(alg));
        voice.SetName("Bright Bell");
        for (int op = 1; op <= 4; ++op) {
            voice.SetAttackRate(op, 10 + unsigned(op));
            voice.SetTotalLevel(op, 20 + unsigned(op));
            voice.SetMultiple(op, unsigned(op));
        }
    }

    // Runs the sheet; drive acts on it while it shows, and a sheet still
    // open afterwards is cancelled.
    int Run(CZRxVoiceEditDlg& sheet, const std::function<void(CZRxVoiceEditDlg&)>& drive)
    {
        QTimer::singleShot(0, &sheet, [&sheet, drive] {
            if (!sheet.isVisible()) return;
            if (drive) drive(sheet);
            if (sheet.isVisible()) sheet.reject();
        });
        return sheet.DoModal();
    }

    // The messages sent on the outside device.
    // The messages sent on the outside device, without the state queries
    // and stop messages of the device's readiness waits.
    std::vector<FakeMidiBackend::Bytes> Sent()
    {
        std::vector<FakeMidiBackend::Bytes> out;
        for (const auto& b : midi.midi.SentBytes())
            if (!Starts(b, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07}) && !Starts(b, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x03}))
                out.push_back(b);
        return out;
    }
    static bool Starts(const FakeMidiBackend::Bytes& bytes, std::initializer_list<uint8_t> prefix)
    {
        return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
    }
    int CountSent(std::initializer_list<uint8_t> prefix)
    {
        int n = 0;
        for (const auto& bytes : Sent()) n += Starts(bytes, prefix) ? 1 : 0;
        return n;
    }
    // The FM block of the last voice uploaded to the outside device.
    std::optional<CVoiceItem*> LastUploaded(CVoiceItem& out)
    {
        const auto sent = Sent();
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (!Starts(*it, {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x01}) || it->size() < 12) continue;
            const std::vector<uint8_t> fm = UnpackSevenBit(it->data() + 11, it->size() - 12);
            out.Reset();
            std::memcpy(out.GetFmParams(), fm.data(), std::min<std::size_t>(fm.size(), CVoiceItem::kFmSize));
            return &out;
        }
        return std::nullopt;
    }
    int Uploads() { return CountSent({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x01}); }

    std::unique_ptr<ScopedLibraryFolder> folder;
    std::unique_ptr<FakeEngine> zr5;

    void TearDown() override
    {
        StartupTest::TearDown();
        zr5.reset();
        folder.reset();
    }
};
