#pragma once
#include "core/services/modes.h"

#include <cstdint>

// What the control bar's time-base and play-position edits ask of the main
// frame: its time-base handler, the song's time base, and the playback
// engine's seeks. The main frame implements it; tests install a fake. The
// edits know nothing else of the frame.
class ITimebaseSeekHost {
public:
    virtual ~ITimebaseSeekHost() = default;

    // The frame's time-base handler (CMainFrame::OnCtrlBarTimebase) with a
    // value in microseconds per tick; 1 when the song took it.
    virtual int OnCtrlBarTimebase(int micros) = 0;
    // The song's time base in microseconds per tick (0 without a song).
    virtual int GetTimebaseMicros() = 0;

    // The installation's contents class; class 4 seeks a Tunlet slot.
    virtual ContentsClass GetContentsClass() = 0;
    // The playback engine's current Tunlet slot and its seeks
    // (TMidiOutCtrl::GetCurrentSlot, SendSlotSeek, SendSeek).
    virtual int GetCurrentSlot() = 0;
    virtual int SendSlotSeek(int slot, std::uint32_t position) = 0;
    virtual int SendSeek(std::uint32_t position, int force) = 0;
};
