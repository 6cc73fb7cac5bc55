#pragma once
// Folds a format-1 Standard MIDI File into format 0: the events of all
// tracks merged by absolute tick into one track (events at one tick keep
// track order, then file order), one end-of-track at the latest end of any
// track, the same division. Every event is written with its own status byte.
#include <cstddef>
#include <cstdint>

namespace smf_fold {

// Returns the number of bytes written to `destination` (above 0), or one of
// the SMF_FOLD_* codes of converters/cnv_interface.h. Nothing is written
// unless the whole result fits. Throws std::bad_alloc only.
int32_t FoldToFormat0(const uint8_t* source, size_t sourceSize, uint8_t* destination,
                      size_t destinationCapacity);

} // namespace smf_fold
