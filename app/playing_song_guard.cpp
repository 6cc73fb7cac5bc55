#include "app/playing_song_guard.h"

#include "app/main_window.h"
#include "core/document/song_events.h"
#include "playback/midi_out_ctrl.h"

void CPlayingSongGuard::BeforeSongChange(const CSongEvents& events)
{
    TMidiOutCtrl& engine = m_frame.GetMidiOutCtrl();
    if (!engine.WalksList(events.List())) return;
    // The player's thread is joined first, so nothing the frame's Stop
    // refreshes finds it still walking; then the transport rests as after
    // Stop.
    engine.Stop();
    m_frame.StopPlayback();
}
