#pragma once
// The two conversions of the ORVA/Tunlet converter library behind its
// entries: a tool SMF image to an ORVA/Tunlet file (ConvertToTunlet, the
// entry "CnvTo") and back (ConvertFromTunlet, "CnvFrom"). Each builds its
// song model, chunk objects and buffers and destroys them before it returns;
// only the static tables (CRC tables, the used-voice tables) stay between
// calls, so calls must not overlap. Nothing is thrown out of either.
//
// The result is the number of bytes written to the record's output, or an
// error code from 0x80000000 up. The output and its size field are written
// only when the whole result fits; otherwise they stay as they were.
//
// The work of CnvTo is bounded by its input and the caller's room: a song
// whose times lie past kMaxSteps (step_timing.h) fails at once with
// CNV_ERR_DURATION_RANGE in the flags, and the sequence is encoded only as
// long as it fits the room (CNV_ERR_OUTPUT_OVERFLOW as soon as it does not).
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_chip.h"

#include <cstdint>

namespace orva_cnv {

// The flag bits each conversion keeps from the caller's record.
constexpr uint32_t kFromKeptFlags = 0x0000FF8D;
constexpr uint32_t kToKeptFlags = 0x00FFFFFF;
// The timebase code of the images CnvFrom writes: 20 ms steps.
constexpr uint32_t kFromTimebaseFlags = 5u << CNV_TIMEBASE_SHIFT;
// The tick length of those images, in microseconds per tick (one step).
constexpr uint32_t kFromTickLength = 20000;

// The chip says which build's conversion runs; the entries pass their own.
uint32_t ConvertToTunlet(CnvParam& param, const COrvaChipParams& chip = kBuildChip);
uint32_t ConvertFromTunlet(CnvParam& param, const COrvaChipParams& chip = kBuildChip);

// The program changes whose voice the last ConvertToTunlet played otherwise
// than its input selects (GetZRxVoiceChanges, voice_change_log.h): up to
// `capacity` copied into `records`; how many there are. Any other call, or
// a conversion that failed, leaves none.
uint32_t TunletVoiceChanges(CnvVoiceChange* records, uint32_t capacity);

// The version word of this build (GetZRxVersion).
uint32_t TunletVersionWord();

} // namespace orva_cnv
