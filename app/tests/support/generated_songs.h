#pragma once
// Standard MIDI Files made by the tests: format 0, 480 ticks per quarter
// note, 120 beats per minute, notes one after another.
#include <cstdint>
#include <initializer_list>
#include <string>

// `notes` notes on each of the channels, `ticks` long and one after the
// other (the channels sound together), each channel with program 0.
inline std::string GeneratedSong(std::initializer_list<int> channels, int notes, int ticks)
{
    std::string track;
    auto vlq = [&track](uint32_t v) {
        uint8_t bytes[5];
        int n = 0;
        do {
            bytes[n++] = uint8_t(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n > 1) track += char(bytes[--n] | 0x80);
        track += char(bytes[0]);
    };
    const uint8_t tempo[] = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    track.append(reinterpret_cast<const char*>(tempo), sizeof tempo);
    for (int ch : channels) track += std::string(1, '\0') + char(0xC0 | ch) + '\0';
    for (int i = 0; i < notes; ++i) {
        const char key = char(60 + i % 12);
        for (int ch : channels) {
            vlq(0);
            track += std::string(1, char(0x90 | ch)) + key + char(100);
        }
        bool first = true;
        for (int ch : channels) {
            vlq(first ? uint32_t(ticks) : 0);
            first = false;
            track += std::string(1, char(0x80 | ch)) + key + '\0';
        }
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string smf("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    const uint32_t size = uint32_t(track.size());
    smf += "MTrk";
    for (int shift = 24; shift >= 0; shift -= 8) smf += char((size >> shift) & 0xFF);
    return smf + track;
}
