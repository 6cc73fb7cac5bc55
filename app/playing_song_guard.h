#pragma once
#include "core/services/song_change_services.h"

class IMainWindow;

// The program's answer before a song's events change or go
// (core/services/song_change_services.h): when the frame's engine walks
// those events from its own thread (the ZR-1 sequencer), that thread is
// stopped and joined, and the song stops as Stop stops it, so the user sees
// it stop; otherwise nothing happens. Installed with the frame's parts
// (CProgramServices::AttachMainFrame) while the frame lives.
class CPlayingSongGuard final : public ISongChangeServices {
public:
    explicit CPlayingSongGuard(IMainWindow& frame) : m_frame(frame) {}
    void BeforeSongChange(const CSongEvents& events) override;

private:
    IMainWindow& m_frame;
};
