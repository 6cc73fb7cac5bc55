#pragma once
// The lines that name the program changes a file plays with another voice
// than the song selects: one a channel and change, with the song's bank and
// program, the times of its program changes in the song and what plays
// instead.
#include <cstdint>
#include <string>
#include <vector>

// A program change whose voice a read or a file changes: its tick and
// channel (0 to 15), the bank and program the song selects (0xFF for a bank
// it selects none of) and those that play.
struct VoiceChangeOfSong {
    uint32_t tick = 0;
    int channel = 0;
    uint8_t songMsb = 0xFF;
    uint8_t songLsb = 0xFF;
    uint8_t songProgram = 0;
    uint8_t msb = 0;
    uint8_t lsb = 0;
    uint8_t program = 0;
    bool operator==(const VoiceChangeOfSong&) const = default;
};

// `times` holds the song's time of each change as the lines give it, in the
// same order. By channel, then by the change in the order the song first
// makes it; empty when there are none.
std::string VoiceChangeLines(const std::vector<VoiceChangeOfSong>& changes, const std::vector<std::string>& times);
// The same with the song's times in ms.
std::string VoiceChangeLines(const std::vector<VoiceChangeOfSong>& changes, const std::vector<uint64_t>& timesMs);

// "1.200 s (2 changes)": a time of `count` program changes as a list names
// it (the time alone for one).
std::string TimeOfChanges(const std::string& time, int count);
// "0.815 s, 1.200 s (2 changes), 1.847 s": the times of program changes in
// the order given, as BoundedList lists places, each time once, with the
// count of the changes at it where there are more (equal times stand
// together in the order given).
std::string ListedTimes(const std::vector<std::string>& times);
