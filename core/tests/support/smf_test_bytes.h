#pragma once
// Byte builders for Standard MIDI File images in tests: variable-length
// quantities, tracks from delta-timed events, and the "MThd"/"MTrk" chunks
// around them. Shared by the core and the formats tests so that every test
// image is laid out by one set of rules.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace smfbytes {

using Bytes = std::vector<uint8_t>;

// A variable-length quantity: 7 bits a byte, most significant group first,
// the top bit set on every byte but the last.
inline void PutVlq(Bytes& out, uint32_t v)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

inline void PutU32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One track event: its delta time and its bytes as they stand in the track.
struct Ev {
    uint32_t delta;
    Bytes bytes;
};

// The events of a track, each with its delta time, without the chunk head.
inline Bytes Track(std::initializer_list<Ev> events)
{
    Bytes out;
    for (const Ev& e : events) {
        PutVlq(out, e.delta);
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
}

// The events of a track at absolute ticks (in the order given), closed by
// an end of track, without the chunk head.
inline Bytes TrackAt(const std::vector<std::pair<uint32_t, Bytes>>& events)
{
    Bytes out;
    uint32_t now = 0;
    for (const auto& [tick, bytes] : events) {
        PutVlq(out, tick - now);
        out.insert(out.end(), bytes.begin(), bytes.end());
        now = tick;
    }
    out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    return out;
}

// "MThd" with the format, the track count (the number of tracks unless
// given) and the division, then each track as an "MTrk" chunk.
inline Bytes Smf(const std::vector<Bytes>& tracks, uint16_t division = 480, uint16_t format = 0, int trackCount = -1)
{
    const uint16_t count = trackCount < 0 ? static_cast<uint16_t>(tracks.size()) : static_cast<uint16_t>(trackCount);
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                 static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count), static_cast<uint8_t>(division >> 8),
                 static_cast<uint8_t>(division)};
    for (const Bytes& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        PutU32(out, static_cast<uint32_t>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

} // namespace smfbytes
