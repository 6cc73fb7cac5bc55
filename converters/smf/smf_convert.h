#pragma once
// The two conversions of the SMF converter library. Both are complete calls:
// they create everything they need, free it before returning and throw
// nothing; every failure becomes a result code.
#include "converters/cnv_interface.h"

namespace smfcnv {

// An outside Standard MIDI File of format 0 in `input` becomes a tool SMF
// image in `output`. `contentsClass` is the class whose defaults the song
// information takes (3 for ZR-3 songs, 5 for ZR-5 songs); it decides the
// contents type the image carries. Returns the bytes written, or
// CNV_ERR_FAILED, CNV_ERR_OUTPUT_OVERFLOW or CNV_ERR_UNSUPPORTED_TYPE; the
// warning bits are ORed into `flags`, none is ever cleared.
uint32_t ImportSmf(CnvParam& param, int contentsClass) noexcept;

// A tool SMF image in `input` (format 0 or 1) becomes an outside Standard
// MIDI File of format 0 in `output`. Returns the bytes written, or
// CNV_ERR_FAILED or CNV_ERR_OUTPUT_OVERFLOW; only CNV_WARN_INVALID_INFO is
// ever added to `flags`.
uint32_t ExportSmf(CnvParam& param) noexcept;

// The program changes whose voice the last ImportSmf changed (see
// "GetZRxVoiceChanges" in the interface): up to `capacity` of them copied
// into `records`; returns how many there are. ClearVoiceChanges forgets
// them (any call but an import that succeeds leaves none).
uint32_t VoiceChangesOfLastImport(CnvVoiceChange* records, uint32_t capacity) noexcept;
void ClearVoiceChanges() noexcept;

} // namespace smfcnv
