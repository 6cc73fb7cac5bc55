/*
 * Turns test tracks into MIDI file bytes and reads such bytes back into one flat event list, so
 * that a test can compare what went in with what came out. On the way out absolute ticks become
 * delta times, TrackBody may drop repeated statuses, Chunk puts the length in front and File joins
 * the chunks behind one header. Parse goes the other way: it adds the deltas up again and restores
 * each dropped status, so its events compare directly with the Event values a test started from.
 */
#pragma once
// Builds Standard MIDI Files for the folder's tests and reads folded ones
// back. Independent of the folder's own reader.
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace smf_test {

using Bytes = std::vector<uint8_t>;

// One event with its absolute tick and its complete bytes, status included.
struct Event {
    uint64_t tick;
    // Must not be empty, since TrackBody takes the first byte as the status. For F0 and FF
    // messages the length bytes are included.
    Bytes bytes;
    bool operator==(const Event&) const = default;
};

struct Track {
    std::vector<Event> events;
    bool endOfTrack = true;   // write FF 2F 00
    uint64_t endTick = 0;     // tick of the end-of-track (at least the last event's)
    bool runningStatus = true;
};

// Collects seven-bit groups from the low end and writes them in reverse, so the group without the
// top bit comes last. 480 leaves 60 and then 83 in tmp and goes out as 83 60; zero still gives one
// byte.
inline void PutVlq(Bytes& out, uint32_t v)
{
    // A full 32-bit value needs five groups, but Parse accepts only four, so values meant for it
    // must stay below 2^28.
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n) out.push_back(tmp[--n]);
}

inline void PutBe(Bytes& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline Bytes Header(uint16_t format, uint16_t tracks, uint16_t division)
{
    Bytes out = {'M', 'T', 'h', 'd'};
    PutBe(out, 6, 4);
    PutBe(out, format, 2);
    PutBe(out, tracks, 2);
    PutBe(out, division, 2);
    return out;
}

inline Bytes Chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    // The length covers the body alone, without the eight bytes of id and size.
    PutBe(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The body of a track chunk; channel messages use running status where the
// track allows it (never across a system-exclusive or meta event).
inline Bytes TrackBody(const Track& t)
{
    Bytes out;
    uint64_t last = 0;
    uint8_t running = 0;
    for (const Event& e : t.events) {
        // Ticks must not decrease from one event to the next, because the unsigned difference
        // would wrap to a huge delta. The same holds for endTick below.
        PutVlq(out, static_cast<uint32_t>(e.tick - last));
        last = e.tick;
        const uint8_t status = e.bytes[0];
        const bool channel = status < 0xF0;
        if (channel && t.runningStatus && status == running) {
            out.insert(out.end(), e.bytes.begin() + 1, e.bytes.end());
        } else {
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        // Zero equals no channel status, so the first channel message after a system-exclusive or
        // meta event is written in full.
        running = channel ? status : 0;
    }
    if (t.endOfTrack) {
        PutVlq(out, static_cast<uint32_t>(t.endTick - last));
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
    }
    return out;
}

inline Bytes File(uint16_t format, uint16_t division, const std::vector<Track>& tracks)
{
    Bytes out = Header(format, static_cast<uint16_t>(tracks.size()), division);
    for (const Track& t : tracks) {
        const Bytes c = Chunk("MTrk", TrackBody(t));
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// A random track: notes, program and control changes, pitch bends, texts,
// tempo changes and system-exclusive messages, several at one tick.
inline Track RandomTrack(std::mt19937& rng, int channel)
{
    Track t;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    t.runningStatus = pick(0, 3) != 0;
    uint64_t tick = 0;
    const int count = pick(0, 40);
    for (int i = 0; i < count; ++i) {
        const int d = pick(0, 9);
        // Four draws in ten keep the tick and four move it by at most 480. The largest step,
        // 1048575, still fits a three-byte delta.
        tick += d < 4 ? 0 : d < 8 ? pick(1, 480) : d < 9 ? pick(481, 20000) : pick(20001, 0x0FFFFF);
        Bytes b;
        const uint8_t ch = static_cast<uint8_t>(channel & 0x0F);
        switch (pick(0, 7)) {
        // Braces fix the order of the pick calls from left to right, so a seed's draws do not
        // depend on the compiler's choice of order. Velocity starts at 1 because a note-on with
        // velocity 0 means note-off.
        case 0: case 1: b = {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(pick(0, 127)), static_cast<uint8_t>(pick(1, 127))}; break;
        case 2: b = {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(pick(0, 127)), 64}; break;
        case 3: b = {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(pick(0, 127))}; break;
        case 4: b = {static_cast<uint8_t>(0xB0 | ch), static_cast<uint8_t>(pick(0, 127)), static_cast<uint8_t>(pick(0, 127))}; break;
        case 5: b = {static_cast<uint8_t>(0xE0 | ch), static_cast<uint8_t>(pick(0, 127)), static_cast<uint8_t>(pick(0, 127))}; break;
        case 6: {
            const int n = pick(0, 300); // lengths of one and two bytes
            b = {0xFF, static_cast<uint8_t>(pick(0, 1) ? 0x01 : 0x51)};
            PutVlq(b, static_cast<uint32_t>(n));
            for (int k = 0; k < n; ++k) b.push_back(static_cast<uint8_t>(pick(0, 255)));
            break;
        }
        default: {
            const int n = pick(1, 20);
            b = {0xF0};
            // The length counts the closing F7, so n = 1 gives F0 01 F7.
            PutVlq(b, static_cast<uint32_t>(n));
            for (int k = 0; k < n - 1; ++k) b.push_back(static_cast<uint8_t>(pick(0, 127)));
            b.push_back(0xF7);
            break;
        }
        }
        t.events.push_back({tick, b});
    }
    t.endOfTrack = pick(0, 5) != 0;
    t.endTick = tick + (t.endOfTrack ? static_cast<uint64_t>(pick(0, 960)) : 0);
    return t;
}

struct Parsed {
    int format = -1;
    int tracks = -1;
    int division = -1;
    int trackChunks = 0;
    int endOfTracks = 0;        // FF 2F events seen
    // Tells about the last track chunk read, as Parse resets it at the start of each one.
    bool endOfTrackLast = false;
    uint64_t endTick = 0;
    std::vector<Event> events;  // every other event, status written out
};

// Reads a whole file; events of every track go into one list, each track's
// events in its order. Throws std::runtime_error on anything malformed.
inline Parsed Parse(const Bytes& f)
{
    size_t p = 0;
    // p never exceeds the file size, so this subtraction cannot wrap, whatever length the file
    // claims.
    auto need = [&](size_t n) { if (n > f.size() - p) throw std::runtime_error("truncated"); };
    auto be = [&](int n) { need(n); uint32_t v = 0; while (n--) v = (v << 8) | f[p++]; return v; };
    Parsed r;
    need(4);
    if (std::string(f.begin(), f.begin() + 4) != "MThd") throw std::runtime_error("no MThd");
    p += 4;
    if (be(4) != 6) throw std::runtime_error("header size");
    r.format = static_cast<int>(be(2));
    r.tracks = static_cast<int>(be(2));
    r.division = static_cast<int>(be(2));
    while (p < f.size()) {
        need(8);
        const std::string id(f.begin() + p, f.begin() + p + 4);
        p += 4;
        const uint32_t size = be(4);
        need(size);
        const size_t end = p + size;
        if (id != "MTrk") { p = end; continue; }
        ++r.trackChunks;
        uint64_t tick = 0;
        uint8_t running = 0;
        r.endOfTrackLast = false;
        while (p < end) {
            uint32_t d = 0;
            for (int i = 0;; ++i) {
                if (p >= end || i == 4) throw std::runtime_error("delta");
                const uint8_t b = f[p++];
                d = (d << 7) | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
            tick += d;
            if (p >= end) throw std::runtime_error("event");
            uint8_t status = f[p];
            // A byte below 80 is already data: it stays unread and the last channel status
            // applies. With none seen in this track, running is 0 and the next line throws.
            if (status & 0x80) ++p; else status = running;
            if (!status) throw std::runtime_error("no status");
            Event e{tick, {status}};
            size_t n = 0;
            if (status < 0xF0) {
                running = status;
                n = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            } else {
                const size_t start = p;
                if (status == 0xFF) ++p;
                uint32_t len = 0;
                for (int i = 0;; ++i) {
                    if (p >= end || i == 4) throw std::runtime_error("length");
                    const uint8_t b = f[p++];
                    len = (len << 7) | (b & 0x7F);
                    if (!(b & 0x80)) break;
                }
                n = (p - start) + len;
                // Steps back so that the meta type and the length bytes are copied along with the
                // data. For FF 2F 00 that makes n = 2, though the event has no data.
                p = start;
            }
            if (n > end - p) throw std::runtime_error("data");
            e.bytes.insert(e.bytes.end(), f.begin() + p, f.begin() + p + n);
            p += n;
            if (status == 0xFF && e.bytes[1] == 0x2F) {
                ++r.endOfTracks;
                r.endTick = tick;
                // Reading goes on after an end-of-track, so a track that closes with some other
                // event leaves this false.
                r.endOfTrackLast = (p == end);
                continue;
            }
            r.events.push_back(e);
        }
    }
    return r;
}

} // namespace smf_test
