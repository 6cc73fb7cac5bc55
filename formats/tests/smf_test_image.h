#pragma once
// Small Standard MIDI File images for the tests of the SMF analyses.
#include "core/tests/support/smf_test_bytes.h"
#include "formats/smf_track.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace smftest {

using Bytes = std::vector<uint8_t>;

using smfbytes::Ev;
using smfbytes::PutU32;
using smfbytes::PutVlq;
using smfbytes::Smf;

// The events of a track, each with its delta time, without the chunk head.
inline Bytes Events(std::initializer_list<Ev> events) { return smfbytes::Track(events); }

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
