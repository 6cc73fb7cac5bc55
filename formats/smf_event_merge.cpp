#include "formats/smf_event_merge.h"

#include "formats/vlq.h"

#include <utility>

using sq::toolsmf::ReadResult;

bool CSmfEventMerge::Open(const uint8_t* image, std::size_t size, int maxTracks)
{
    m_tracks.clear();
    m_heads = CSmfTrackHeads{};
    m_topServed = false;
    if (!sq::toolsmf::ReadImageHeader(image, size, m_header)) return false;
    int count = m_header.trackCount;
    if (maxTracks >= 0) {
        if (count > maxTracks) return false;
        count = 1;
    }
    // Each track needs at least its 8-byte head, so the image bounds the count.
    if (static_cast<std::size_t>(count) > (size - sq::toolsmf::kHeaderSize) / sq::toolsmf::kTrackHeaderSize)
        return false;
    const uint8_t* cursor = image + sq::toolsmf::kHeaderSize;
    const uint8_t* end = image + size;
    m_tracks.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        sq::toolsmf::TrackChunk chunk;
        if (sq::toolsmf::NextTrackChunk(cursor, end, chunk) != ReadResult::kOk) return false;
        Track track;
        track.begin = chunk.data;
        track.end = chunk.data + chunk.size;
        m_tracks.push_back(track);
    }
    Restart();
    return true;
}

void CSmfEventMerge::Restart()
{
    m_malformed = false;
    m_topServed = false;
    m_heads.Clear();
    m_heads.Reserve(m_tracks.size());
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        Track& track = m_tracks[i];
        track.pos = track.begin;
        track.nextTick = 0;
        track.runningStatus = 0;
        track.active = track.pos < track.end;
        track.broken = track.active && !ReadDelta(track);
        if (track.active) m_heads.Add(track.nextTick, i);
    }
    m_heads.Arrange();
}

bool CSmfEventMerge::ReadDelta(Track& track)
{
    uint32_t delta = 0;
    if (!ReadVlq(track.pos, track.end, delta)) return false;
    track.nextTick += delta;
    return true;
}

void CSmfEventMerge::EndTrack(int track)
{
    if (track >= 0 && static_cast<std::size_t>(track) < m_tracks.size()) m_tracks[static_cast<std::size_t>(track)].active = false;
}

CSmfEventMerge::Result CSmfEventMerge::Next(Event& event)
{
    if (m_malformed) return Result::kMalformed;
    if (m_tracks.size() == 1) {
        // One track (format 0, and every image the tool codec writes) merges
        // into itself: its events in order, with no heap to keep.
        Track& track = m_tracks.front();
        if (!track.active) return Result::kEnd;
        const Result r = track.broken ? Result::kMalformed : ReadEvent(track, 0, event);
        if (r == Result::kMalformed) m_malformed = true;
        return r;
    }
    if (std::exchange(m_topServed, false)) {
        // The track of the last event moves to the time of its next one; a
        // track with more events at the same tick stays on top, so it gives
        // them all before the next track in file order.
        const Track& track = m_tracks[m_heads.TopTrack()];
        if (track.active) m_heads.MoveTop(track.nextTick);
    }
    // A track that ended (at its last byte, or by the reader) leaves when it
    // comes up.
    while (!m_heads.Empty() && !m_tracks[m_heads.TopTrack()].active) m_heads.Pop();
    if (m_heads.Empty()) return Result::kEnd;

    const std::size_t index = m_heads.TopTrack();
    Track& track = m_tracks[index];
    m_topServed = true;
    if (track.broken) {
        m_malformed = true;
        return Result::kMalformed;
    }
    const Result r = ReadEvent(track, static_cast<int>(index), event);
    if (r == Result::kMalformed) m_malformed = true;
    return r;
}

CSmfEventMerge::Result CSmfEventMerge::ReadEvent(Track& track, int index, Event& event)
{
    const uint8_t* p = track.pos;
    const std::size_t left = static_cast<std::size_t>(track.end - p);
    event = Event{};
    event.tick = track.nextTick;
    event.track = index;
    event.bytes = p;
    if (left == 0) return Result::kMalformed;   // a delta time with no event after it
    std::size_t used = 0;
    uint8_t status = p[0];
    if (status < 0x80) {
        if (track.runningStatus == 0) return Result::kMalformed;   // running status without a status
        status = track.runningStatus;
        event.runningStatus = true;
    } else {
        used = 1;
    }
    event.status = status;
    if (status < 0xF0) {
        track.runningStatus = status;
        const uint8_t kind = status & 0xF0;
        const std::size_t dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (dataBytes > left - used) return Result::kMalformed;
        event.data = p + used;
        event.dataSize = static_cast<uint32_t>(dataBytes);
        used += dataBytes;
    } else {
        if (status == 0xFF) {
            if (left - used < 1) return Result::kMalformed;
            event.metaType = p[used];
            ++used;
        }
        const uint8_t* q = p + used;
        uint32_t length = 0;
        if (!ReadVlq(q, track.end, length)) return Result::kMalformed;
        used = static_cast<std::size_t>(q - p);
        if (length > left - used) return Result::kMalformed;
        event.data = q;
        event.dataSize = length;
        used += length;
    }
    event.size = static_cast<uint32_t>(used);
    track.pos = p + used;
    uint32_t delta = 0;
    if (track.pos >= track.end) {
        track.active = false;
    } else if (ReadVlq(track.pos, track.end, delta)) {
        track.nextTick += delta;
    } else {
        // Reported when the track is next visited: a reader that stops at
        // this end-of-track never meets it.
        track.broken = true;
    }
    return Result::kOk;
}
