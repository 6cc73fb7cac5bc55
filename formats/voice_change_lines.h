#pragma once
// The lines that name the program changes a file plays with another voice
// than the song selects (the converter libraries' "GetZRxVoiceChanges"
// reports): one a channel and change, with the song's bank and program, the
// times of its program changes in the song and what plays instead.
#include "formats/cnv_interface.h"

#include <cstdint>
#include <string>
#include <vector>

// `timesMs` holds the song's time of each change, in the same order. By
// channel, then by the change in the order the song first makes it; empty
// when there are none.
std::string VoiceChangeLines(const std::vector<CnvVoiceChange>& changes, const std::vector<uint64_t>& timesMs);
