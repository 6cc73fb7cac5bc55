#pragma once
#include <cstddef>

// The largest song file the program reads. A handset chip holds songs of
// kilobytes to a few hundred kilobytes, and a Standard MIDI File meant for
// one is no larger; a file many times that size is no song for it and is
// refused before it is read whole.
constexpr std::size_t kMaxSongFileBytes = std::size_t(8) << 20;
