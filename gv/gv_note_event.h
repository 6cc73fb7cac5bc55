#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A compiled GV note event, as every GV-Script core writes it:
//   delta, 0x90, 0x80 | note, velocity, duration, L, second time,
//   P, P symbol bytes, N, N x (time, value + 8192 low 7 bits, high 7 bits),
//   V, V x (time, value), M, M x tilde position
// where delta, duration, L and the second time are delta-coded tick counts
// and L counts the bytes after it.
struct GvEnvelopePoint {
    uint8_t time;   // 0..127 across the note
    int32_t value;  // pitch in cents around the note (-8192..8191) or volume 0..127
};

struct GvNoteEvent {
    uint32_t deltaTicks = 0;
    uint32_t durationTicks = 0;
    uint32_t secondTimeTicks = 0;
    uint8_t note = 0;
    uint8_t velocity = 0;
    std::string symbol;  // the phoneme symbol bytes
    std::vector<GvEnvelopePoint> pitch;
    std::vector<GvEnvelopePoint> volume;
    std::vector<uint8_t> tildes;
};

// The room a core demands for the event: P + 3N + 2V + M + slack bytes
// (the slack covers the fixed bytes; it is at least their most).
size_t GvNoteEventRoom(const GvNoteEvent& event, size_t slack);

// The event's bytes.
std::vector<uint8_t> EncodeGvNoteEvent(const GvNoteEvent& event);
