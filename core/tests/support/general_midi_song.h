#pragma once
// An ordinary General MIDI song as a Standard MIDI File of format 1: no bank
// selects, one track per instrument family (piano, bass, strings, brass on
// channels 1 to 4, organ on channel 5) and a drum channel (10) playing kick,
// snare, closed, pedal and open hat and a crash. The tests of the default
// voices convert it to see every instrument land on a voice of its own.
#include "smf_test_bytes.h"

#include <utility>
#include <vector>

namespace gmsong {

using smfbytes::Bytes;

struct Part {
    uint8_t channel;
    uint8_t program;
    std::vector<uint8_t> keys; // one per quarter note
};

inline const std::vector<Part>& Parts()
{
    static const std::vector<Part> parts = {
        {0, 0, {60, 64, 67, 72}},      // Acoustic Grand Piano
        {1, 33, {36, 36, 43, 43}},     // Electric Bass (finger)
        {2, 48, {55, 57, 59, 60}},     // String Ensemble 1
        {3, 61, {67, 65, 64, 62}},     // Brass Section
        {4, 16, {48, 52, 55, 60}},     // Drawbar Organ
        {9, 0, {36, 38, 42, 44, 46, 49}}, // kick, snare, hats, crash
    };
    return parts;
}

// The file: division 96, 120 quarter notes a minute; each note lasts a
// quarter note less 8 ticks.
inline Bytes File()
{
    constexpr uint32_t kQuarter = 96;
    std::vector<Bytes> tracks;
    tracks.push_back(smfbytes::Track({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0, {0xFF, 0x2F, 0x00}}}));
    for (const Part& part : Parts()) {
        const uint8_t on = static_cast<uint8_t>(0x90 | part.channel);
        const uint8_t off = static_cast<uint8_t>(0x80 | part.channel);
        Bytes t;
        smfbytes::PutVlq(t, 0);
        t.insert(t.end(), {static_cast<uint8_t>(0xC0 | part.channel), part.program});
        for (std::size_t i = 0; i < part.keys.size(); ++i) {
            smfbytes::PutVlq(t, i == 0 ? 0 : 8);
            t.insert(t.end(), {on, part.keys[i], 100});
            smfbytes::PutVlq(t, kQuarter - 8);
            t.insert(t.end(), {off, part.keys[i], 0});
        }
        t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        tracks.push_back(std::move(t));
    }
    return smfbytes::Smf(tracks, kQuarter, 1);
}

} // namespace gmsong
