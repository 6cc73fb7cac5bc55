#pragma once
// The program started over a folder of its own (see startup_fixture.h),
// with a song of a chosen chip mode and helpers for the song's dialogs:
// notes in the song, modal dialogs driven while their command runs.
#include "app/tests/support/startup_fixture.h"
#include "core/services/modes.h"

#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

class SongDialogTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;
    CZR1Doc* doc = nullptr;

    // Starts the program for an installation (chip mode 5).
    void Start(int contentsClass, int maker = 1, int gv = 0)
    {
        WriteIni(contentsClass, maker, gv);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        // The splash takes the first key press for itself.
        frame->CloseSplash();
        ui.boxes.clear();
    }

    // A new song in the chip mode, made the program's.
    void OpenSong(ChipMode chipMode)
    {
        app.SetZRMode(chipMode);
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(chipMode);
        song->SetLoading(0);
        doc = song.get();
        app.SetDocument(std::move(song));
    }

    CMidiEvent* Note(int channel, int key, int velocity, uint32_t tick = 0)
    {
        const uint8_t bytes[3] = {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)};
        auto* e = new CMidiEvent(tick, tick + 48, 3, bytes);
        doc->EditMidiList().push_back(e);
        return e;
    }

    // Runs the command; while its modal dialog runs, drive gets it (null
    // when none opened) and must close it.
    void RunModal(int command, const std::function<void(QDialog*)>& drive)
    {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            driven = true;
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            drive(dlg);
            if (dlg && dlg->isVisible()) dlg->reject();
        });
        frame->Router().Execute(command);
        if (!driven) {
            QApplication::processEvents();
        }
    }
};
