#pragma once
// The written files of the ledger test read back: every note-on (its time,
// channel, key and velocity where the file holds one) and every other
// channel message (controllers, program changes, pitch bends, key and
// channel pressure) of a Standard MIDI File, a ZR-1/ZR-2 ORVA file (".mmf")
// and a Tunlet file (".tnf"), each timed in ms as the file plays it and
// numbered in the order the file holds them. A Tunlet file is read by the
// tests' own reader (ledger_tunlet.h), not by the converter library.
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/ledger_tunlet.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ledger {

using FileBytes = std::vector<uint8_t>;

// The time of a tick in ms under a tempo map of (tick, microseconds a
// quarter note), in ticks of a division; 500000 before the first tempo.
inline double MsAt(const std::vector<std::pair<uint32_t, uint32_t>>& tempos, uint64_t tick, unsigned division)
{
    double micros = 0;
    uint64_t at = 0;
    uint32_t quarter = 500000;
    for (const auto& [tempoTick, value] : tempos) {
        if (tempoTick >= tick) break;
        micros += double(tempoTick - at) * quarter;
        at = tempoTick;
        quarter = value;
    }
    micros += double(tick - at) * quarter;
    return micros / division / 1000.0;
}

// The kinds of channel message besides notes.
enum class Kind { kController, kProgram, kBend, kKeyPressure, kChannelPressure };

// A channel message of a song or a file: its time in ms, channel (0-based),
// kind, number (the controller, or the key of a key pressure; 0 else) and
// value (a bend's 14 bits). Of a file, its place in the file's order (a
// note before it at its time sounds before it); of a song, its tick, the
// track of the song's file that holds it and its time in the song (`ms` is
// the time the file plays it at, which a file that plays the song at one
// tempo moves).
struct Message {
    double ms;
    int channel;
    Kind kind;
    int number;
    int value;
    int order = 0;
    uint32_t tick = 0;
    int track = 0;
    double songMs = 0;
    double imageMs = 0;  // its time in the song as a chip-mode-3/5 image times it
    bool afterNotes = false;  // at its tick, after the note-ons of its track (of the song's file)
};

// The message of channel bytes (status first); false for a note or any
// other event.
inline bool MessageOf(const uint8_t* bytes, std::size_t size, double ms, Message& message)
{
    if (size < 2) return false;
    const int channel = bytes[0] & 0x0F;
    switch (bytes[0] & 0xF0) {
    case 0xB0:
        if (size < 3) return false;
        message = {ms, channel, Kind::kController, bytes[1], bytes[2]};
        return true;
    case 0xC0: message = {ms, channel, Kind::kProgram, 0, bytes[1]}; return true;
    case 0xD0: message = {ms, channel, Kind::kChannelPressure, 0, bytes[1]}; return true;
    case 0xA0:
        if (size < 3) return false;
        message = {ms, channel, Kind::kKeyPressure, bytes[1], bytes[2]};
        return true;
    case 0xE0:
        if (size < 3) return false;
        message = {ms, channel, Kind::kBend, 0, bytes[1] | bytes[2] << 7};
        return true;
    default: return false;
    }
}

// A note of a written file: its onset in ms, its channel and key, the
// velocity it plays at (-1 where the file holds none), its place in the
// file's order and where it ends as the file plays it (its note-off, its
// gate; -1 where the file ends it nowhere).
struct Written {
    double ms;
    int channel;
    int key;
    int velocity = -1;
    int order = 0;
    double endMs = -1;
};

// The notes and other channel messages of a written file; of a Tunlet file
// also its voices (VOIC) and the pitch-bend ranges its channels play from
// each point on (as controller 6 messages: the file holds them as ranges,
// not as the registered parameter).
struct WrittenFile {
    std::vector<Written> notes;
    std::vector<Message> messages;
    std::vector<TunletVoice> voices;
    std::vector<Message> bendRanges;
    // A Standard MIDI File's tempos: (tick, microseconds a quarter note),
    // and its division (ticks a quarter note).
    std::vector<std::pair<uint32_t, uint32_t>> tempos;
    unsigned division = 0;
};

// The note-ons and channel messages of a Standard MIDI File, timed by its
// own tempos.
inline WrittenFile SmfRead(const std::string& path)
{
    const std::string text = ReadAll(path);
    const FileBytes d(text.begin(), text.end());
    WrittenFile file;
    if (d.size() < 14) return file;
    const unsigned division = unsigned(d[12]) << 8 | d[13];
    std::vector<std::pair<uint32_t, uint32_t>> tempos;
    std::vector<std::pair<uint64_t, FileBytes>> events;
    std::size_t at = 8 + (uint32_t(d[4]) << 24 | uint32_t(d[5]) << 16 | uint32_t(d[6]) << 8 | d[7]);
    // The tracks one after another: at one tick a later track's events
    // come after an earlier one's, as a player merges them.
    while (at + 8 <= d.size()) {
        const std::size_t length = uint32_t(d[at + 4]) << 24 | uint32_t(d[at + 5]) << 16 | uint32_t(d[at + 6]) << 8 | d[at + 7];
        const std::size_t end = std::min(d.size(), at + 8 + length);
        std::size_t i = at + 8;
        uint64_t tick = 0;
        uint8_t running = 0;
        auto vlq = [&] {
            uint32_t v = 0;
            while (i < end) {
                const uint8_t b = d[i++];
                v = v << 7 | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
            return v;
        };
        while (i < end) {
            tick += vlq();
            if (i >= end) break;
            const uint8_t status = d[i];
            if (status == 0xFF) {
                const uint8_t type = d[i + 1];
                i += 2;
                const uint32_t n = vlq();
                if (type == 0x51 && n == 3 && i + 3 <= end)
                    tempos.push_back({uint32_t(tick), uint32_t(d[i]) << 16 | uint32_t(d[i + 1]) << 8 | d[i + 2]});
                i += n;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                ++i;
                i += vlq();
                continue;
            }
            if (status & 0x80) {
                running = status;
                ++i;
            }
            const int kind = running & 0xF0;
            const std::size_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (i + size > end) break;
            FileBytes bytes = {running};
            bytes.insert(bytes.end(), d.begin() + long(i), d.begin() + long(i + size));
            events.push_back({tick, std::move(bytes)});
            i += size;
        }
        at = end;
    }
    std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    file.tempos = tempos;
    file.division = division;
    int order = 0;
    // A note-off (or a note-on of velocity 0) ends the oldest note of its
    // channel and key that still sounds.
    std::map<std::pair<int, int>, std::vector<std::size_t>> sounding;
    for (const auto& [tick, bytes] : events) {
        const double ms = MsAt(tempos, tick, division);
        Message message{};
        const int kind = bytes[0] & 0xF0;
        if (kind == 0x90 && bytes[2] != 0) {
            sounding[{bytes[0] & 0x0F, bytes[1]}].push_back(file.notes.size());
            file.notes.push_back({ms, bytes[0] & 0x0F, bytes[1], bytes[2], order});
        } else if (kind == 0x80 || kind == 0x90) {
            std::vector<std::size_t>& keyNotes = sounding[{bytes[0] & 0x0F, bytes[1]}];
            if (!keyNotes.empty()) {
                file.notes[keyNotes.front()].endMs = ms;
                keyNotes.erase(keyNotes.begin());
            }
        } else if (MessageOf(bytes.data(), bytes.size(), ms, message)) {
            message.order = order;
            file.messages.push_back(message);
        }
        ++order;
    }
    return file;
}

// The control events of a ZR-1/ZR-2 sequence, as the controllers and
// program changes they stand for (the volume as the file's value).
inline bool OrvaMessage(int code, int value, double ms, int channel, Message& message)
{
    static const std::map<int, int> kControllers = {{0x31, 0}, {0x33, 1}, {0x37, 7}, {0x3A, 10}, {0x3B, 11}};
    if (code == 0x30) {
        message = {ms, channel, Kind::kProgram, 0, value};
        return true;
    }
    const auto it = kControllers.find(code);
    if (it == kControllers.end()) return false;
    message = {ms, channel, Kind::kController, it->second, value};
    return true;
}

// The notes and channel messages of a ZR-1 or ZR-2 ORVA file (".mmf"),
// decoded from the sequences of its score tracks as their layout stands: a
// track's first events set each of its channels' bank, program and volume
// at its start. A note holds its key as its note byte and the slot's octave
// shift give it, and sounds for its gate.
inline WrittenFile OrvaReadBytes(const FileBytes& f)
{
    auto be32 = [&](std::size_t at) { return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3]; };
    WrittenFile file;
    if (f.size() < 8) return file;
    int order = 0;
    const std::size_t fileEnd = std::min(f.size(), std::size_t(8) + be32(4));
    for (std::size_t at = 8; at + 8 <= fileEnd; at += 8 + be32(at + 4)) {
        if (f[at] != 'M' || f[at + 1] != 'T' || f[at + 2] != 'R') continue;
        const int track = f[at + 3];
        const std::size_t bodyEnd = std::min(fileEnd, at + 8 + be32(at + 4));
        static const std::map<int, int> kTimebaseMs = {{0x00, 1}, {0x01, 2}, {0x02, 4}, {0x03, 5}, {0x10, 10}, {0x11, 20}, {0x12, 40}, {0x13, 50}};
        const int stepMs = kTimebaseMs.count(f[at + 8 + 2]) ? kTimebaseMs.at(f[at + 8 + 2]) : 4;
        for (std::size_t sub = at + 8 + 6; sub + 8 <= bodyEnd; sub += 8 + be32(sub + 4)) {
            if (std::string(f.begin() + long(sub), f.begin() + long(sub) + 4) != "Mtsq") continue;
            std::size_t i = sub + 8;
            const std::size_t end = std::min(bodyEnd, sub + 8 + be32(sub + 4));
            auto duration = [&] {
                const uint32_t b0 = f[i++];
                if (b0 < 0x80) return b0;
                return (((b0 & 0x7F) << 7) | f[i++]) + 128;
            };
            int shift[4] = {};
            uint64_t steps = 0;
            while (i + 3 <= end) {
                steps += duration();
                const uint8_t b = f[i];
                const double ms = double(steps * uint64_t(stepMs));
                if (b == 0x00) {
                    if (f[i + 1] == 0 && f[i + 2] == 0) break;  // the end of the sequence
                    const int slot = f[i + 1] >> 6;
                    const int channel = track == 0 ? slot : 4 * (track - 1) + slot;
                    const int code = f[i + 1] & 0x3F;
                    if (code == 0x32) shift[slot] = f[i + 2] & 0x80 ? -(f[i + 2] & 0x7F) : f[i + 2];
                    Message message{};
                    if (OrvaMessage(code, f[i + 2], ms, channel, message)) {
                        message.order = order++;
                        file.messages.push_back(message);
                    }
                    i += 3;
                } else if (b == 0xFF) {
                    i += f[i + 1] == 0xF0 ? 3 + std::size_t(f[i + 2]) : 2;
                } else {
                    ++i;
                    const uint32_t gate = duration();
                    const int slot = b >> 6;
                    const int key = shift[slot] == -4 ? 0 : 12 * shift[slot] + 37 + 12 * ((b >> 4) & 3) + (b & 0x0F) - 1;
                    file.notes.push_back(
                        {ms, track == 0 ? slot : 4 * (track - 1) + slot, key, -1, order++, ms + double(uint64_t(gate) * uint64_t(stepMs))});
                }
            }
        }
    }
    return file;
}

inline WrittenFile OrvaRead(const std::string& path)
{
    const std::string text = ReadAll(path);
    return OrvaReadBytes(FileBytes(text.begin(), text.end()));
}

// The tempo codes a ZR-1 or ZR-2 ORVA file holds (docs/formats/
// orva-zr1-zr2.md), in file order: of each score track the set-up's
// ("Mtsu": FF F0 05 43 02|03 80 T F7, where the track has one) and the
// sequence's ("Mtsq": its tempo event, FF F0 06 43 01|03 80 31 T F7).
inline std::vector<int> OrvaTempoCodes(const FileBytes& f)
{
    auto be32 = [&](std::size_t at) { return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3]; };
    std::vector<int> codes;
    if (f.size() < 8) return codes;
    const std::size_t fileEnd = std::min(f.size(), std::size_t(8) + be32(4));
    auto exclusive = [&](std::size_t at, std::size_t end, std::initializer_list<int> head) {
        // FF F0, the length, the bytes: those of `head` (-1 for any), then the code and F7.
        if (at + 3 + head.size() + 2 > end || f[at] != 0xFF || f[at + 1] != 0xF0 || f[at + 2] != head.size() + 2) return -1;
        std::size_t i = at + 3;
        for (const int b : head) {
            if (b >= 0 && f[i] != b) return -1;
            ++i;
        }
        return f[i + 1] == 0xF7 ? int(f[i]) : -1;
    };
    for (std::size_t at = 8; at + 8 <= fileEnd; at += 8 + be32(at + 4)) {
        if (f[at] != 'M' || f[at + 1] != 'T' || f[at + 2] != 'R') continue;
        const std::size_t bodyEnd = std::min(fileEnd, at + 8 + be32(at + 4));
        for (std::size_t sub = at + 8 + 6; sub + 8 <= bodyEnd; sub += 8 + be32(sub + 4)) {
            const std::string id(f.begin() + long(sub), f.begin() + long(sub) + 4);
            const std::size_t from = sub + 8;
            const std::size_t end = std::min(bodyEnd, from + be32(sub + 4));
            int code = -1;
            if (id == "Mtsu") code = exclusive(from, end, {0x43, -1, 0x80});
            // The sequence starts with the tempo, at duration 0.
            if (id == "Mtsq" && from < end && f[from] == 0) code = exclusive(from + 1, end, {0x43, -1, 0x80, 0x31});
            if (code >= 0) codes.push_back(code);
        }
    }
    return codes;
}

// A ".zr1" (the ZR-1 song image) read as the chip plays it, from
// docs/formats/zr1-song-image.md: the note words' onsets in ms, by the
// chip channel (0-3, the channels that play in their order), each with a
// modulation message (controller 1, 127 on, 0 off) at its onset, as the
// word holds it on or off; and the voice frames of the chip channels. A
// channel's octave is its voice's, which the words do not hold: a key is
// read in the lowest octave a ZR-1 channel plays (notes 37 to 72), whole
// octaves from the song's key. A chip channel plays one note at a time,
// and a note word of the key that still sounds on its channel (by the gate
// of the word that struck it) lengthens that note, as the image writes a
// tie; a word of duration code 11 or above and gate code 7 (56 steps) is
// tied into the next word of its key within those steps. Those words are
// no strikes of their own. A note sounds for its gate (with the gates of
// the words tied into it), or until a word of another key strikes on its
// channel.
struct Zr1Image {
    WrittenFile file;
    std::vector<FileBytes> frames; // of chip channels 0 to 3
};

inline Zr1Image Zr1ReadBytes(const FileBytes& f)
{
    static constexpr int kDurationSteps[16] = {0, 2, 3, 4, 6, 8, 9, 12, 18, 24, 48, 0, 16, 24, 36, 48};
    static constexpr int kKeyCodes[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    constexpr std::size_t kWords = 84;
    Zr1Image image;
    if (f.size() < kWords) return image;
    for (std::size_t c = 0; c < 4; ++c) image.frames.emplace_back(f.begin() + long(2 + 8 * c), f.begin() + long(10 + 8 * c));
    const std::size_t length = std::min(f.size(), std::size_t(f[0]) << 8 | f[1]);
    const double stepMs = 5000.0 * (f[69] + 1) / 8739.0;
    static constexpr int kGateSteps[2][8] = {{1, 2, 3, 5, 7, 8, 11, 17}, {15, 23, 29, 32, 35, 41, 47, 56}};
    uint64_t steps = 0;
    int order = 0;
    // By chip channel: the key that sounds, the step its note ends at and
    // whether it is tied into the next word of its key.
    struct Sounding {
        int key = -1;
        uint64_t end = 0;
        bool tie = false;
        std::size_t note = 0; // the written note it sounds for
    };
    Sounding sounding[4];
    for (std::size_t at = kWords; at + 2 <= length; at += 2) {
        const uint8_t b0 = f[at];
        const uint8_t b1 = f[at + 1];
        const double ms = double(steps) * stepMs;
        const uint64_t start = steps;
        const int durationCode = (b1 >> 3) & 0x0F;
        steps += uint64_t(kDurationSteps[durationCode]);
        if (b0 >> 6 == 0) continue; // a rest
        const int channel = b0 & 3;
        const int* code = std::find(std::begin(kKeyCodes), std::end(kKeyCodes), (b0 >> 2) & 0x0F);
        if (code == std::end(kKeyCodes)) continue;
        const int key = 37 + 12 * ((b0 >> 6) - 1) + int(code - std::begin(kKeyCodes));
        Sounding& before = sounding[channel];
        const bool tied = before.key == key && (before.tie ? start <= before.end : start < before.end);
        const uint64_t end = start + uint64_t(kGateSteps[durationCode >= 11][b1 & 7]);
        // A chip channel sounds one note: a word struck while another
        // sounds ends it there, and one tied into it lengthens it.
        if (before.key >= 0 && !tied && start < before.end) image.file.notes[before.note].endMs = ms;
        if (tied) {
            image.file.notes[before.note].endMs = double(end) * stepMs;
            before = {key, end, durationCode >= 11 && (b1 & 7) == 7, before.note};
            continue;
        }
        before = {key, end, durationCode >= 11 && (b1 & 7) == 7, image.file.notes.size()};
        image.file.messages.push_back({ms, channel, Kind::kController, 1, b1 & 0x80 ? 127 : 0, order++});
        image.file.notes.push_back({ms, channel, key, -1, order++, double(end) * stepMs});
    }
    return image;
}

// The notes and channel messages of a written ".tnf", by the channel of
// its part (0 to 3), as a handset plays them: a program event as a program
// change of its value (a voice slot or VOIC place, which the file's voices
// say more of), a voice class as a bank select of its value, modulation,
// pan and expression as controllers 1, 10 and 11, a bend as its upper 7
// bits; a failure of the test when the file cannot be read.
inline WrittenFile TunletRead(const std::string& path)
{
    const std::string text = ReadAll(path);
    const TunletFile tunlet = ReadTunlet(FileBytes(text.begin(), text.end()));
    EXPECT_EQ(tunlet.error, "") << path;
    WrittenFile file;
    file.voices = tunlet.voices;
    for (const TunletNote& n : tunlet.notes) file.notes.push_back({n.ms, n.channel, n.key, n.velocity, n.order, n.endMs});
    for (const TunletEvent& e : tunlet.events) {
        Message message{e.ms, e.channel, Kind::kController, 0, e.value, e.order};
        switch (e.type) {
        case TunletEvent::kProgram: message.kind = Kind::kProgram; break;
        case TunletEvent::kVoiceClass: message.number = 0; break;
        case TunletEvent::kModulation: message.number = 1; break;
        case TunletEvent::kPan: message.number = 10; break;
        case TunletEvent::kExpression: message.number = 11; break;
        case TunletEvent::kBend: message.kind = Kind::kBend; break;
        case TunletEvent::kBendRange:
            message.number = 6;
            file.bendRanges.push_back(message);
            continue;
        }
        file.messages.push_back(message);
    }
    return file;
}

} // namespace ledger
