#pragma once
// Files of legal shape that make a reader or a whole-song pass do the most
// work for their size: many tracks, many overlaps, many records of one key,
// many items nothing claims. The tests bound the readers' work on them and
// bench/growth_bench.cpp times every reader on them at three sizes; both
// make them here, the same on every run.
#include "core/voices/voice_item.h"
#include "smf_test_bytes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace worst {

using Bytes = std::vector<uint8_t>;

inline void PutBE(Bytes& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutChunk(Bytes& out, const char* id, const Bytes& body)
{
    out.insert(out.end(), id, id + 4);
    PutBE(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// One channel of `notes` notes that each overlap the next: note i starts at
// tick 2i and lasts 400 ticks, so a chip-mode-1/2 load keeps the whole
// channel in one group of overlapping notes. Format 0, keys cycling over an
// octave.
inline Bytes OverlappingNotesSmf(uint32_t notes)
{
    // Note-offs fall between the note-ons: event times in order.
    std::vector<std::pair<uint32_t, Bytes>> events;
    events.reserve(2 * static_cast<std::size_t>(notes));
    std::size_t off = 0;
    std::vector<std::pair<uint32_t, uint8_t>> offs;
    offs.reserve(notes);
    for (uint32_t i = 0; i < notes; ++i) {
        const uint32_t at = 2 * i;
        const uint8_t key = static_cast<uint8_t>(60 + i % 12);
        while (off < offs.size() && offs[off].first <= at) {
            events.push_back({offs[off].first, {0x80, offs[off].second, 0}});
            ++off;
        }
        events.push_back({at, {0x90, key, 100}});
        offs.push_back({at + 400, key});
    }
    for (; off < offs.size(); ++off) events.push_back({offs[off].first, {0x80, offs[off].second, 0}});
    return smfbytes::Smf({smfbytes::TrackAt(events)}, 480, 0);
}

// A format-1 song of `tracks` tracks, each of `notes` notes of one tick;
// track t plays its notes at ticks t, t + 65,536, t + 2 x 65,536 and on, so
// that every note starts at a tick of its own and each tick has one track
// with an event: what a walk of every track at each tick costs most on.
// Read as a Standard MIDI File or as a tool SMF image.
inline Bytes ManyTrackSong(uint32_t tracks, uint32_t notes)
{
    std::vector<Bytes> bodies;
    bodies.reserve(tracks);
    for (uint32_t t = 0; t < tracks; ++t) {
        const uint8_t channel = static_cast<uint8_t>(t % 8);
        const uint8_t key = static_cast<uint8_t>(48 + t % 24);
        Bytes body;
        for (uint32_t n = 0; n < notes; ++n) {
            smfbytes::PutVlq(body, n == 0 ? t : 65535);
            body.insert(body.end(), {static_cast<uint8_t>(0x90 | channel), key, 100});
            smfbytes::PutVlq(body, 1);
            body.insert(body.end(), {static_cast<uint8_t>(0x80 | channel), key, 0});
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        bodies.push_back(std::move(body));
    }
    return smfbytes::Smf(bodies, 480, 1);
}

// A native song (".Z3N"/".Z5N" tool SMF image) whose stream-PCM channel 0
// (a user drum channel: bank 0x7D, program 0) has `pairs` pans each taken by
// the stream-PCM note after it, then `unclaimed` pans that no note takes:
// the reader copies every pan of the channel into the stream-PCM list and
// drops the copies nothing took at the end.
inline Bytes StreamPanSong(uint32_t pairs, uint32_t unclaimed)
{
    Bytes track;
    auto event = [&](uint32_t delta, std::initializer_list<uint8_t> bytes) {
        smfbytes::PutVlq(track, delta);
        track.insert(track.end(), bytes);
    };
    event(0, {0xB0, 0x00, 0x7D});
    event(0, {0xC0, 0x00});
    for (uint32_t i = 0; i < pairs; ++i) {
        event(1, {0xB0, 0x0A, static_cast<uint8_t>(i % 128)});
        event(0, {0x90, static_cast<uint8_t>(i % 13), 100});
        event(1, {0x80, static_cast<uint8_t>(i % 13), 0});
    }
    for (uint32_t i = 0; i < unclaimed; ++i) event(1, {0xB0, 0x0A, static_cast<uint8_t>(i % 128)});
    event(0, {0xFF, 0x2F, 0x00});
    return smfbytes::Smf({track}, 480, 0);
}

// A ZR-2 voice file (".vzr") of `records` FM records that fill every bank
// and program the list can hold and then replace them again and again: the
// records come in runs of 128 of one bank (programs 0 to 127, or 13 on for
// banks 10 to 19), the banks cycling over 0 to 255. Each record is a
// 4-operator voice named after its place in the file.
inline Bytes ReplacingVoiceList(uint32_t records)
{
    constexpr uint32_t kNameSize = 16;
    constexpr uint32_t kDataSize = 26;
    Bytes names;
    Bytes data;
    names.reserve(records * kNameSize);
    data.reserve(records * kDataSize);
    for (uint32_t i = 0; i < records; ++i) {
        std::string name = "Voice " + std::to_string(i);
        name.resize(kNameSize, '\0');
        names.insert(names.end(), name.begin(), name.end());
        Bytes record(kDataSize, 0);
        record[1] = static_cast<uint8_t>(i / 128 % 256);  // the bank
        record[3] = 0x04;                                  // ALG 4: four operators
        for (int op = 0; op < 4; ++op) record[5 + 5 * op + 1] = static_cast<uint8_t>(0x40 + i % 16);
        data.insert(data.end(), record.begin(), record.end());
    }
    Bytes body = names;
    body.insert(body.end(), data.begin(), data.end());
    Bytes file;
    PutChunk(file, "FM  ", body);
    return file;
}

// A ZR-1 song file (".zr1") of `words` note words on channel 0, all at one
// step (duration code 11 advances nothing), keys cycling, the modulation bit
// changing at every word, so each note brings a modulation event that
// sounds with it.
inline Bytes OneStepZr1Song(uint32_t words)
{
    Bytes file(84, 0);
    file[68] = 0x00;
    file[69] = 0x40;  // a tempo word
    for (uint32_t i = 0; i < words; ++i) {
        const unsigned keyCode = 1 + i % 7 == 4 ? 5 : 1 + i % 7;  // never 0, 4, 8 or 12
        const unsigned octave = i / 7 % 4;
        const unsigned word = (octave << 14) | (keyCode << 10) | (0u << 8) | ((i & 1u) << 7) | (11u << 3) | 5u;
        PutBE(file, word, 2);
    }
    return file;
}

// A Multi GV-Script file (".gs5") of `entries` entries, all of id 0, each a
// short script: the file holds every entry, the map takes the first.
inline Bytes OneIdScriptFile(uint32_t entries)
{
    Bytes body;
    for (uint32_t i = 0; i < entries; ++i) {
        body.push_back(0);
        std::string name = "Script " + std::to_string(i);
        name.resize(16, '\0');
        body.insert(body.end(), name.begin(), name.end());
        const std::string script = "GV#Gka";
        PutBE(body, static_cast<uint32_t>(script.size()), 4);
        body.insert(body.end(), script.begin(), script.end());
    }
    Bytes file;
    PutChunk(file, "GSZ5", body);
    return file;
}

// A ".vz5" voice set of `voices` RAM-wave PCM voices of distinct keys (bank
// MSB 125, programs 1 to 127, every note) that all play wave number 0,
// then as many wave records of number 0 with one sample each: each record
// once looked for the voices of its number over the whole set. Voice
// record: number, name, the count of the bytes after it (21), MSB, LSB,
// program, note, type 1 (PCM), the PCM block; wave record: number, name,
// count (samples + 1), format, samples.
inline Bytes SharedWaveVoiceSet(uint32_t voices)
{
    Bytes records;
    for (uint32_t n = 0; n < voices; ++n) {
        CVoiceItem voice;
        voice.SetKind(1);
        voice.SetSamplingRate(8000);
        voice.SetWaveId(0);
        PutBE(records, n & 0xFFFF, 2);
        Bytes name(16, 0);
        std::memcpy(name.data(), "Shared", 6);
        records.insert(records.end(), name.begin(), name.end());
        records.push_back(21);
        records.insert(records.end(), {125, static_cast<uint8_t>(n / (127 * 128)),
                                       static_cast<uint8_t>(1 + n / 128 % 127), static_cast<uint8_t>(n % 128), 1});
        records.insert(records.end(), voice.GetPcmParams(), voice.GetPcmParams() + CVoiceItem::kPcmSize);
    }
    Bytes waves;
    for (uint32_t n = 0; n < voices; ++n) {
        waves.push_back(0);
        Bytes name(16, 0);
        std::memcpy(name.data(), "Wave", 4);
        waves.insert(waves.end(), name.begin(), name.end());
        PutBE(waves, 2, 2);  // one sample
        waves.push_back(0);
        waves.push_back(static_cast<uint8_t>(n));
    }
    Bytes file;
    PutChunk(file, "VOZ5", records);
    PutChunk(file, "WVZ5", waves);
    return file;
}

} // namespace worst
