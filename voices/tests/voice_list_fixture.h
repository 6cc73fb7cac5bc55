/*
 * Starts the application with scripted dialogs and popup menus, so a test can drive the voice
 * lists without a user. Start writes the settings, runs the startup, then empties the library and
 * clears its modified mark, so later changes come from the test itself. Each tracked popup is
 * recorded in menus and answered with menuAnswer. Fm and RamPcm build voices owned by the caller,
 * who pastes from them or releases them into a set. TearDown takes out the hooks that outlive a
 * test.
 */
#pragma once
// The application started with the voice layer registered, a user interface
// that also answers file dialogs, and helpers that build library voices.
#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/tests/support/startup_fixture.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "voices/voice_list_dialogs.h"
#include "voices/voice_list_menu.h"
#include "voices/voice_windows.h"

#include <QMdiArea>

#include <deque>
#include <memory>

using FileAnsweringUi = ScriptedFileUi;

class VoiceListTest : public StartupTest {
protected:
    FileAnsweringUi fileUi;
    CMainFrame* frame = nullptr;
    std::vector<vlist::Popup> menus; // what the lists tracked
    int menuAnswer = 0;

    // A failed assertion here returns from Start only, not from the test that called it; frame may
    // then still be null.
    void Start(int contentsClass = 4, int maker = 1, int gv = 0)
    {
        app.SetWindowRegistration([](CMainFrame& f) { RegisterVoiceWindows(f); });
        WriteIni(contentsClass, maker, gv);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        app.SetUiServices(&fileUi);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        Library().GetVoiceSet().Reset(2);
        Library().SetModified(0);
        // The lambda captures this, so it must not outlive the fixture; TearDown clears it.
        vlist::VoiceListMenuTracker() = [this](const vlist::Popup& menu, QPoint) {
            menus.push_back(menu);
            return menuAnswer;
        };
    }
    void TearDown() override
    {
        vlist::VoiceListMenuTracker() = nullptr;
        GetVoiceListDialogs().makeVoiceEditSheet = nullptr;
        GetVoiceListDialogs().zr1VoiceDialog = nullptr;
        GetVoiceListDialogs().zr2VoiceDialog = nullptr;
        StartupTest::TearDown();
    }
    CVoiceLibrary& Library() { return app.GetVoiceLibrary(); }
    bool ShownBox(int id) const { return fileUi.Shown(id); }

    static std::unique_ptr<CVoiceItem> Fm(unsigned msb, unsigned lsb, unsigned program, unsigned note, const char* name)
    {
        auto v = std::make_unique<CVoiceItem>();
        v->SetBankMSB(msb);
        v->SetBankLSB(lsb);
        v->SetProgram(program);
        v->SetNote(note);
        v->SetName(name);
        v->SetKind(0);
        return v;
    }
    // waveNo becomes both the wave id and the wave number, and all 16 sample bytes equal fill, so
    // voices with different fills hold different wave data.
    static std::unique_ptr<CVoiceItem> RamPcm(unsigned msb, unsigned lsb, unsigned program, unsigned note,
                                              unsigned waveNo, uint8_t fill = 0x11, const char* name = "Pcm")
    {
        auto v = std::make_unique<CVoiceItem>();
        v->SetBankMSB(msb);
        v->SetBankLSB(lsb);
        v->SetProgram(program);
        v->SetNote(note);
        v->SetName(name);
        v->SetKind(1);
        v->SetWaveFormat(0);
        v->SetWaveId(waveNo);
        v->SetSamplingRate(8000);
        const std::vector<uint8_t> samples(16, fill);
        v->SetWaveData(samples.data(), uint32_t(samples.size()));
        v->SetWaveNo(waveNo);
        v->SetWaveName("Wave");
        v->SetWaveRecordFormat(0);
        return v;
    }
};
