#pragma once
// The converter libraries' reports of changed voices ("GetZRxVoiceChanges")
// as the lines that name them (core/services/voice_change_lines.h).
#include "core/services/voice_change_lines.h"
#include "formats/cnv_interface.h"

#include <cstdint>
#include <string>
#include <vector>

template <class Times>
std::string VoiceChangeLines(const std::vector<CnvVoiceChange>& changes, const std::vector<Times>& times)
{
    std::vector<VoiceChangeOfSong> ofSong;
    ofSong.reserve(changes.size());
    for (const CnvVoiceChange& c : changes)
        ofSong.push_back({c.tick, c.channel, c.songMsb, c.songLsb, c.songProgram, c.msb, c.lsb, c.program});
    return VoiceChangeLines(ofSong, times);
}
