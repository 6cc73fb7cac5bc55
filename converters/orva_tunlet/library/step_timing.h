#pragma once
// Event times from ticks to the 20 ms steps of a Tunlet sequence. The tempo
// that counts is the maker's tempo message (F0 .. 43 79 06 7D 10 ..);
// without a division the ticks count the song's tick length instead.
#include "core/midi_item.h"
#include "core/pointer_array.h"

#include <cstdint>

namespace orva_cnv {

constexpr uint32_t kStepMicroseconds = 20000;
constexpr uint32_t kDefaultTempo = 500000;

// Microseconds to steps: x = t / 20000 as a single-precision value, then
// trunc((x * 10 + 5) / 10) in single precision, as the files of this family
// have always been timed. Negative times give 0.
uint32_t MicrosecondsToSteps(double microseconds);

// Whether the item is the maker's tempo message, and its microseconds per
// quarter note: three 7-bit groups from byte 7, or four when the length
// byte is 10 (when byte 7 has bit 7 set, four only when byte 9 has it too).
bool ReadTempoMessage(const CMidiItem& item, uint32_t& tempo);

// The song's length in steps: the time of the last end-of-track item of the
// array; 0 without one.
uint32_t SongLengthInSteps(const CItemArray& kept, uint32_t division, uint32_t tickLengthMs);

// Converts the start and end of every item of the array that is not marked
// (flag byte) from ticks to steps, in place, and appends it to `timed`
// (which does not own it). A span that rounds to nothing lasts one step; an
// item other than the end of track that starts at the song's length starts
// one step earlier. Throws -108 when memory runs out.
void ConvertToSteps(CItemArray& kept, uint32_t division, uint32_t tickLengthMs, CMidiItemList& timed);

} // namespace orva_cnv
