#pragma once
// Small Standard MIDI File images for the tests of the SMF analyses.
#include "formats/smf_track.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace smftest {

using Bytes = std::vector<uint8_t>;

struct Ev {
    uint32_t delta;
    Bytes bytes;
};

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

// The events of a track, each with its delta time, without the chunk head.
inline Bytes Events(std::initializer_list<Ev> events)
{
    Bytes out;
    for (const Ev& e : events) {
        PutVlq(out, e.delta);
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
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

inline Bytes Smf0(std::initializer_list<Ev> events, uint16_t division = 480)
{
    return Smf({Events(events)}, division);
}

inline Bytes EndOfTrack() { return {0xFF, 0x2F, 0x00}; }
// FF 51 03: microseconds per tick in these images.
inline Bytes TickLength(uint32_t us)
{
    return {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
}
inline Bytes NoteOn(int ch, int key, int vel = 100)
{
    return {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key), static_cast<uint8_t>(vel)};
}
inline Bytes NoteOff(int ch, int key) { return NoteOn(ch, key, 0); }
inline Bytes Control(int ch, int controller, int value)
{
    return {static_cast<uint8_t>(0xB0 | ch), static_cast<uint8_t>(controller), static_cast<uint8_t>(value)};
}
inline Bytes Program(int ch, int program)
{
    return {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(program)};
}

inline uint16_t ReadU16(const Bytes& b, size_t at)
{
    return at + 1 < b.size() ? static_cast<uint16_t>((b[at] << 8) | b[at + 1]) : 0xFFFF;
}

// One parsed event of an output image.
struct Out {
    uint32_t tick;
    Bytes bytes;
    bool operator==(const Out& o) const { return tick == o.tick && bytes == o.bytes; }
};

// The events of a format-0 image as the track parser reads them; empty when
// it does not parse.
inline std::vector<Out> Parse(const Bytes& image)
{
    std::vector<Out> out;
    CSmfTrack track;
    if (!track.Parse(image.data(), static_cast<int>(image.size()))) return out;
    for (int i = 0; i < track.GetEventCount(); ++i) {
        const CSmfEvent* e = track.GetEvent(i);
        out.push_back({e->GetTime(), Bytes(e->GetData(), e->GetData() + e->GetLength())});
    }
    return out;
}

} // namespace smftest
