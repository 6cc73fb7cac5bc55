#pragma once
// The started program with the GV windows registered, a fake MIDI
// connection, a file-name answerer and a recorder of the GV set-up sends.
#include "gv/ui/gv_windows.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/editor_window.h"
#include "app/tests/support/startup_fixture.h"
#include "core/services/device_services.h"
#include "core/document/zr1_doc.h"
#include "gv/gv_script_services.h"
#include "gv/ui/gv_ui_common.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "playback/playback_host.h"
#include "strings/string_ids.h"

#include <QApplication>

#include <deque>
#include <fstream>
#include <iterator>

using GvFileUi = ScriptedFileUi;

// Passes every send on to the engine and notes the GV set-up ones:
// "S" channel and type, "V" voice data, "C" the scripts (once per set-up).
class GvSendRecorder : public IDeviceServices {
public:
    explicit GvSendRecorder(IDeviceServices& next) : m_next(next) {}
    std::string log;
    int SendVoice(const CVoiceItem& v, int w) override { return m_next.SendVoice(v, w); }
    int SendVoiceWave(const CVoiceItem& v) override { return m_next.SendVoiceWave(v); }
    int SendWaveToDevice(const DeviceWaveData& w) override { return m_next.SendWaveToDevice(w); }
    int SendDeleteStreamPcmWave(int id) override { return m_next.SendDeleteStreamPcmWave(id); }
    int SendWaveTableData(int i, const uint8_t* d, int s) override { return m_next.SendWaveTableData(i, d, s); }
    int SendDeleteWaveTableData(int i) override { return m_next.SendDeleteWaveTableData(i); }
    int SendStreamPcmReserve(int v) override { return m_next.SendStreamPcmReserve(v); }
    int SendChannelSwitch(int c, int on) override { return m_next.SendChannelSwitch(c, on); }
    int SendGvSetting(int c, int t) override
    {
        log += log.empty() ? "S" : " S";
        return m_next.SendGvSetting(c, t);
    }
    int SendGvVoiceData(const uint8_t* d, int s) override
    {
        log += "V";
        return m_next.SendGvVoiceData(d, s);
    }
    int SendGvScript(int id, const char* t, int l) override
    {
        if (id == 0) log += "C";
        return m_next.SendGvScript(id, t, l);
    }

private:
    IDeviceServices& m_next;
};

// Play images that only count, so that Play runs without a song image.
class GvCountingImages : public IDevicePlayImages {
public:
    int PlaySong(TMidiOutCtrl&) override { return 1; }
    int PlayTunlet(TMidiOutCtrl&) override { return 1; }
    int LoadFileImage(TMidiOutCtrl&, const std::vector<uint8_t>&) override { return 1; }
    int LoadFileTunlet(TMidiOutCtrl&, const std::vector<uint8_t>&) override { return 1; }
    int StartLoadedImage(TMidiOutCtrl&) override { return 1; }
};

class GvWindowTest : public StartupTest {
protected:
    ScopedFakeMidi midi;
    GvFileUi files;
    CMainFrame* frame = nullptr;
    CZR1Doc* doc = nullptr;
    std::unique_ptr<GvSendRecorder> sends;
    // The program installs the GV layer's checker; so do the tests.
    CGvScriptServices gvServices;

    void StartProgram(int contentsClass = 5, const std::string& settings = "", int gv = 1)
    {
        InstallGvServices(&gvServices);
        app.SetWindowRegistration([](CMainFrame& f) { RegisterGvWindows(f); });
        WriteProfile("[Setting]\nATMode=5\nOutputType=1\n" + settings);
        WriteIni(contentsClass, 1, gv);
        ASSERT_NO_FATAL_FAILURE(StartRunning(frame));
        frame->CloseSplash();
        app.SetUiServices(&files);
        midi.midi.AddOutput("Tavrin QDL A Driver");
        midi.midi.AddInput("Tavrin QDL Driver");
        midi.midi.AddReply("Tavrin QDL A Driver", "Tavrin QDL Driver", {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07},
                           {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x03, 0xF7});
        ASSERT_EQ(frame->GetMidiOutCtrl().OpenConnection(1), 1);
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(chip::kZr5);
        song->SetLoading(0);
        doc = song.get();
        app.SetDocument(std::move(song));
        sends = std::make_unique<GvSendRecorder>(frame->GetMidiOutCtrl());
        InstallDeviceServices(sends.get());
        files.boxes.clear();
    }
    void TearDown() override
    {
        InstallDevicePlayImages(nullptr);
        if (frame) {
            frame->GetMidiOutCtrl().Stop();
            InstallDeviceServices(&frame->GetMidiOutCtrl());
        }
        StartupTest::TearDown();
        InstallGvServices(nullptr);
    }

    // Opens a GV window by its command, finds its view and its list by their
    // ids and gives it a size; the sends and boxes of the opening are cleared.
    template <class View, class List>
    void OpenWindow(int command, WindowKind kind, int listId, QSize size, View*& view, List*& list)
    {
        ASSERT_TRUE(frame->Router().Execute(command));
        CEditorFrame* window = frame->GetWindow(kind);
        ASSERT_NE(window, nullptr);
        view = FindByCtrlId<View>(window, ctl::kEditorView);
        ASSERT_NE(view, nullptr);
        list = FindByCtrlId<List>(window, listId);
        ASSERT_NE(list, nullptr);
        window->resize(size);
        sends->log.clear();
        files.boxes.clear();
    }

    bool Shown(int id) const { return files.Shown(id); }
    std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Writes a file of the test's folder and makes it the next one chosen.
    void ChooseFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        files.files.push_back(path);
    }
    // Imports the file into the list, which must refuse it with the open
    // error.
    template <class List>
    void ExpectImportRefused(List& list, const std::string& name, const std::vector<uint8_t>& bytes)
    {
        files.boxes.clear();
        ChooseFile(name, bytes);
        EXPECT_EQ(list.DoCommand(gvcmd::kImport), 0);
        // Named: the file's content, or its extension, is refused.
        ASSERT_EQ(files.boxes.size() > 0 ? files.boxes.back().id : 0, msg::kOpenFileIllegalFormatNamed);
        EXPECT_NE(files.boxes.back().text.find("/" + name + "\"."), std::string::npos) << files.boxes.back().text;
    }
    void Pump()
    {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};
