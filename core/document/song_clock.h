#pragma once

class CZR1Doc;

// The song's time as its play keeps it in the current chip mode. ZR-1 and
// ZR-2 songs play at their one tempo (CZR1Doc::TicksToMs); ZR-3 and ZR-5
// songs through the tempo map that their decode fills, which stays empty for
// the older chips. Whatever places the play position on the song's ticks, or
// measures the song's time in ticks, asks here, so that it agrees with what
// sounds in every chip mode.

// The tick that sounds at a time in ms, to the nearest tick (0 before 0).
int SongMsToTick(const CZR1Doc& doc, int ms);
// The time in ms at which a tick sounds, to the nearest ms (0 before 0).
int SongTickToMs(const CZR1Doc& doc, int tick);
