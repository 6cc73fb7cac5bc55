#pragma once

#include <cstdint>
#include <string>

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

// The time in ms, with its fraction, at which the song plays a tick: its
// one tempo in chip modes 1 and 2, its tempo map's exact times
// (CTempoMap::TickToExactMs) in 3 and 5. The times a message names are
// taken from it, rounded once (RoundedMs).
double SongTickExactMs(const CZR1Doc& doc, uint32_t tick);

// "13.100 s": the song's time of a tick of a chip-mode-3/5 song, where a
// user finds the event, for the messages that name one: as the Standard
// MIDI File the song was read from times it by its own tempos, else as the
// song's tempo map does (each to the nearest ms, RoundedMs); with `fileMs`,
// the time (to the nearest ms) at which the file written of the song plays
// the event, beside it where that differs (SongTimeText).
std::string SongTickTimeText(const CZR1Doc& doc, uint32_t tick, uint64_t fileMs);
