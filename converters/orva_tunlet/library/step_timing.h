#pragma once
// Event times from ticks to the 20 ms steps of a Tunlet sequence. The tempo
// that counts is the maker's tempo message (F0 .. 43 79 06 7D 10 ..);
// without a division the ticks count the song's tick length instead (FF 51,
// microseconds a tick), from its first and through its changes, as the
// program times such a song. A tempo or tick length of 0 is not taken: the
// one before it goes on.
#include "core/chunks/midi_item.h"
#include "core/chunks/pointer_array.h"

#include <climits>
#include <cstdint>
#include <functional>

namespace orva_cnv {

constexpr uint32_t kStepMicroseconds = 20000;
constexpr uint32_t kDefaultTempo = 500000;

// The latest step a converted time may reach. A Tunlet's playing time is
// measured in milliseconds as a signed 32-bit count (the too-short check of
// the conversion, the player's length of a file), so a sequence may last at
// most INT32_MAX ms: 107,374,182 steps, a little less than 25 days. Later
// times are refused rather than written, since every 16,511 steps a note or
// pause lasts cost the file bytes of their own.
constexpr uint32_t kMaxSteps = INT32_MAX / (kStepMicroseconds / 1000);

// Microseconds to steps: x = t / 20000 as a single-precision value, then
// trunc((x * 10 + 5) / 10) in single precision, as the files of this family
// have always been timed. Negative times give 0; times past the 32-bit
// range of steps give UINT32_MAX.
uint32_t MicrosecondsToSteps(double microseconds);

// Whether the item is the maker's tempo message, and its microseconds per
// quarter note: three 7-bit groups from byte 7, or four when the length
// byte is 10 (when byte 7 has bit 7 set, four only when byte 9 has it too).
bool ReadTempoMessage(const CMidiItem& item, uint32_t& tempo);

// The song's length in steps: the time of the last end-of-track item of the
// array; 0 without one. It may lie past kMaxSteps.
// `tickLength` is the song's tick length in microseconds (its first FF 51),
// which counts only without a division.
uint32_t SongLengthInSteps(const CItemArray& kept, uint32_t division, uint32_t tickLength);

// Converts the start and end of every item of the array that is not marked
// (flag byte) from ticks to steps, in place, and appends it to `timed`
// (which does not own it). A span that rounds to nothing lasts one step; an
// item other than the end of track that starts at the song's length starts
// one step earlier. Throws -108 when memory runs out.
//
// False when the song's length or the start or end of an item lies past
// kMaxSteps: the song is longer than a sequence may be. The length is
// checked before anything is converted; an item past the limit ends the
// walk with the items before it converted and appended (the caller gives
// the conversion up).
bool ConvertToSteps(CItemArray& kept, uint32_t division, uint32_t tickLength, CMidiItemList& timed);
// The same, handing each converted item to `take` in turn instead of a list.
bool ConvertToSteps(CItemArray& kept, uint32_t division, uint32_t tickLength,
                    const std::function<void(CMidiItem*)>& take);

} // namespace orva_cnv
