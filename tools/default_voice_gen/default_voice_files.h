#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The installation's default voice files, made from the parameter table of
// default_voice_table.h:
//   DefZR3_16.vz3, DefZR3_32.vz3    ZR-3 sets (FM and ROM-wave PCM voices,
//                                   user basic waveforms)
//   DefZR3P_16.vz3, DefZR3P_32.vz3  ZR-3 sets of FM voices only
//   DefZR5_16.vz5, DefZR5_32.vz5    ZR-5 sets
//   DefZR2FM.vzr                    ZR-2 voices
//   DefaultVoice.dat                ZR-1 voice table
// The "16" sets hold four-operator melody voices, the "32" sets
// two-operator ones. Each set holds the melody programs (124, 0, p) and the
// drum set (125, 0, 0, n) for n = 13..91, which the program copies into the
// preset banks, and the same voices in the General MIDI banks (124, 1, p)
// and (125, 0, 2, n) that a song without bank selects lands on. The bytes
// depend on nothing but the table, so every build gives the same files.
namespace default_voices {

struct VoiceFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Every default voice file; false with the reason when a voice fails its
// type-code or PCM check or a set cannot be written.
bool BuildFiles(std::vector<VoiceFile>& files, std::string& error);

// Builds them and writes each into the folder through a temporary file and
// a rename.
bool WriteFiles(const std::string& folder, std::string& error);

} // namespace default_voices
