#pragma once
#include "gv/gv_script_compiler.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Running a compiler core over a whole script and taking its events apart.

using GvBytes = std::vector<uint8_t>;

struct GvCompiled {
    std::vector<GvBytes> events;
    int32_t last = 0;  // the result that ended the run
};

// Opens the core, compiles the script with buffers of `capacity` bytes and
// closes it again.
GvCompiled CompileWithCore(const GvScriptCoreEntry& core, const std::string& script, uint32_t capacity = 915);

// The sum of the events' delta times, in ticks.
uint32_t SumGvTicks(const GvCompiled& run);

// A note event taken apart.
struct GvNote {
    uint32_t delta = 0, duration = 0, second = 0;
    int note = -1, velocity = -1;
    std::string symbol;
    std::vector<std::pair<int, int>> pitch;   // time, cents (value - 8192)
    std::vector<std::pair<int, int>> volume;  // time, value
    std::vector<int> tildes;
};

bool IsGvNoteEvent(const GvBytes& event);
GvNote DecodeGvNote(const GvBytes& event);
std::vector<GvNote> GvNotes(const GvCompiled& run);
// The events that are not notes, as (delta, status byte).
std::vector<std::pair<uint32_t, int>> GvOtherEvents(const GvCompiled& run);
