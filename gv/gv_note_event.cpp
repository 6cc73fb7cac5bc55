/*
 * Turns a note event into its compiled bytes and works out the room a core asks for beforehand.
 * EncodeGvNoteEvent builds the event in two parts, the tail first, because L stands before the
 * bytes it counts and itself takes one to three bytes.
 */
#include "gv/gv_note_event.h"

#include "gv/gv_delta_time.h"

#include <algorithm>

namespace {

void PutDelta(std::vector<uint8_t>& out, uint32_t ticks)
{
    uint8_t bytes[3];
    const int n = WriteGvDeltaTime(ticks, bytes);
    out.insert(out.end(), bytes, bytes + n);
}

} // namespace

size_t GvNoteEventRoom(const GvNoteEvent& event, size_t slack)
{
    return event.symbol.size() + 3 * event.pitch.size() + 2 * event.volume.size() + event.tildes.size() + slack;
}

std::vector<uint8_t> EncodeGvNoteEvent(const GvNoteEvent& event)
{
    // What follows L: second time, P, symbol, N, points, V, points, M, marks.
    std::vector<uint8_t> tail;
    PutDelta(tail, event.secondTimeTicks);
    // The counts are single bytes, so the symbol and each list may hold at most 255 entries.
    tail.push_back(static_cast<uint8_t>(event.symbol.size()));
    tail.insert(tail.end(), event.symbol.begin(), event.symbol.end());
    tail.push_back(static_cast<uint8_t>(event.pitch.size()));
    for (const GvEnvelopePoint& p : event.pitch) {
        // The shift makes the value non-negative for its two 7-bit halves: 100 cents gives 8292,
        // stored as 0x64, 0x40.
        const int32_t v = std::clamp(p.value + 8192, 0, 0x3FFF);
        tail.push_back(p.time);
        tail.push_back(static_cast<uint8_t>(v & 0x7F));
        tail.push_back(static_cast<uint8_t>(v >> 7 & 0x7F));
    }
    tail.push_back(static_cast<uint8_t>(event.volume.size()));
    for (const GvEnvelopePoint& p : event.volume) {
        tail.push_back(p.time);
        tail.push_back(static_cast<uint8_t>(std::clamp(p.value, 0, 127)));
    }
    tail.push_back(static_cast<uint8_t>(event.tildes.size()));
    tail.insert(tail.end(), event.tildes.begin(), event.tildes.end());

    std::vector<uint8_t> out;
    // The head needs at most 12 bytes: three deltas of up to 3 each, plus status, note and
    // velocity.
    out.reserve(tail.size() + 16);
    PutDelta(out, event.deltaTicks);
    out.push_back(0x90);
    out.push_back(static_cast<uint8_t>(0x80 | (event.note & 0x7F)));
    out.push_back(static_cast<uint8_t>(event.velocity & 0x7F));
    PutDelta(out, event.durationTicks);
    PutDelta(out, static_cast<uint32_t>(tail.size()));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}
