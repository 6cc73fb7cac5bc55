/*
 * Checks the header, cuts the tracks into spans and merges their events by time. ReadSmfHeader
 * yields the offset at which ReadTrackChunks begins, and the walk runs over the resulting spans.
 * Start reads each track's first delta time and queues the track; after that Read takes one event
 * from a cursor and Advance moves the cursor to the time of the next. Spans and events point into
 * the input, which must outlive them.
 */
#include "converters/smf/smf_walk.h"

#include "formats/vlq.h"

#include <cstring>

namespace smfcnv {

namespace {

constexpr std::size_t kChunkHead = 8;

std::size_t Left(const uint8_t* pos, const uint8_t* end)
{
    return pos < end ? static_cast<std::size_t>(end - pos) : 0;
}

} // namespace

bool ReadSmfHeader(const uint8_t* data, std::size_t size, SmfHeader& header, std::size_t& tracksAt)
{
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) return false;
    const uint32_t length = ReadU32BE(data + 4);
    // The size is at least 14 here, so the subtraction cannot wrap.
    if (length < 6 || length > size - kChunkHead) return false;
    header.format = ReadU16BE(data + 8);
    header.trackCount = ReadU16BE(data + 10);
    header.division = ReadU16BE(data + 12);
    tracksAt = kChunkHead + length;
    return true;
}

std::vector<TrackSpan> ReadTrackChunks(const uint8_t* data, std::size_t size, std::size_t tracksAt, int count)
{
    std::vector<TrackSpan> tracks;
    std::size_t at = tracksAt;
    for (int i = 0; i < count; ++i) {
        // Testing `at` against the size first keeps size - at from wrapping.
        if (at > size || kChunkHead > size - at) throw kMalformed;
        if (std::memcmp(data + at, "MTrk", 4) != 0) throw kMalformed;
        const uint32_t length = ReadU32BE(data + at + 4);
        at += kChunkHead;
        if (length > size - at) throw kMalformed;
        tracks.push_back({data + at, length});
        at += length;
    }
    return tracks;
}

void CMergedWalk::Start()
{
    m_cursors.assign(m_tracks.size(), Cursor{});
    m_queue = {};
    m_endTick = 0;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        Cursor& c = m_cursors[i];
        c.pos = m_tracks[i].data;
        c.end = m_tracks[i].data + m_tracks[i].size;
        // An empty chunk has no delta time to read, so its track sits out instead of throwing.
        c.active = m_tracks[i].size > 0;
        if (c.active) {
            ReadDelta(c);
            m_queue.push({c.time, i});
        }
    }
}

void CMergedWalk::ReadDelta(Cursor& c)
{
    uint32_t delta = 0;
    if (!ReadVlq(c.pos, c.end, delta)) throw kMalformed;
    // Times add up from 0: deltas of 10 and 20 put the events at 10 and 30.
    c.time += delta;
}

void CMergedWalk::Read(std::size_t track, SmfEvent& event)
{
    Cursor& c = m_cursors[track];
    if (c.pos >= c.end) throw kMalformed;
    event = SmfEvent{};
    event.tick = c.time;
    event.track = static_cast<int>(track);
    const uint8_t first = *c.pos;
    if (first >= 0xF0) {
        // System-exclusive, meta and the other system bytes all carry a
        // length; none of them touches the running status.
        const uint8_t* start = c.pos++;
        event.status = first;
        if (first == 0xFF) {
            if (c.pos >= c.end) throw kMalformed;
            event.metaType = *c.pos++;
        }
        uint32_t length = 0;
        if (!ReadVlq(c.pos, c.end, length) || length > Left(c.pos, c.end)) throw kMalformed;
        event.data = c.pos;
        event.size = length;
        c.pos += length;
        event.raw = start;
        event.rawSize = static_cast<std::size_t>(c.pos - start);
        return;
    }
    if (first & 0x80) {
        // The status is kept for events that leave it out: 90 3C 40 followed by 3E 40 gives two
        // note-ons, both with status 90.
        c.running = first;
        ++c.pos;
    } else if (c.running == 0) {
        throw kMalformed; // a data byte with no status to repeat
    }
    event.status = c.running;
    const uint8_t kind = c.running & 0xF0;
    // Program change and channel pressure carry one data byte, the other channel events two.
    const std::size_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (count > Left(c.pos, c.end)) throw kMalformed;
    for (std::size_t k = 0; k < count; ++k) {
        if (c.pos[k] & 0x80) throw kMalformed; // a status byte where data belongs
    }
    event.data = c.pos;
    event.size = count;
    c.pos += count;
}

void CMergedWalk::Advance(std::size_t track, const SmfEvent& event)
{
    Cursor& c = m_cursors[track];
    if (event.tick > m_endTick) m_endTick = event.tick;
    // Bytes behind an end-of-track event are never read. If other bytes are left, they must begin
    // with a valid delta time, else ReadDelta throws.
    if (event.IsMeta(0x2F) || c.pos >= c.end) {
        c.active = false;
        return;
    }
    ReadDelta(c);
}

void CMergedWalk::TickGroups(const std::vector<SmfEvent>& events, std::vector<int>& groups)
{
    // Group 1 is the default, and a lone event keeps it even if it is a note, as there is nothing
    // to order.
    groups.assign(events.size(), 1);
    if (events.size() < 2) return;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SmfEvent& e = events[i];
        if (!e.IsChannel() || (e.Kind() != 0x80 && e.Kind() != 0x90) || e.size < 2) continue;
        // Channel 1, key 60 gives 1 * 128 + 60 = 188.
        const uint16_t key = static_cast<uint16_t>(e.Channel() * 128 + (e.data[0] & 0x7F));
        const bool on = e.Kind() == 0x90 && e.data[1] != 0;
        const uint32_t track = static_cast<uint32_t>(e.track) + 1;
        if (on) {
            if (!m_startedBy[key]) m_startedKeys.push_back(key);
            m_startedBy[key] = track;
        }
        // A track's events of one tick lie together, so the last note-on of
        // the key tells whether this track started it here.
        groups[i] = on || m_startedBy[key] == track ? 2 : 0;
    }
    // Clearing just the keys that were set spares a pass over the whole table at each tick.
    for (const uint16_t key : m_startedKeys) m_startedBy[key] = 0;
    m_startedKeys.clear();
}

} // namespace smfcnv
