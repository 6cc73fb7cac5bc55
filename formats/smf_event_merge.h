#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/document/smf_track_heads.h"
#include "formats/tool_smf_image.h"

// Reads the tracks of a Standard MIDI File image merged into one stream of
// events in tick order, for the analyses of the tool SMF (density, part
// split, channel spread, stream-PCM load).
//
// Tracks that have an event at one tick give it in file order: at each tick
// every track in turn yields all of its events up to that tick. The reader
// then jumps straight to the next tick at which some track has an event.
// The tracks wait in the track heads' heap by (next tick, file index)
// (core/document/smf_track_heads.h, which the chip-mode-1/2 reader uses
// too), which gives exactly that order: an event costs the logarithm of the
// tracks, however many a file holds.
//
// Every length is checked against the bytes left in its track and every
// track against the image, so nothing is read outside the image. A data byte
// where a status belongs repeats the track's last channel status; meta and
// system-exclusive events leave that status alone.
class CSmfEventMerge {
public:
    struct Event {
        uint64_t tick = 0;        // absolute tick
        int track = 0;            // index of the track in the file
        uint8_t status = 0;       // the status in effect (running status applied)
        uint8_t metaType = 0;     // FF events only
        // Channel messages: the one or two data bytes. Meta and system
        // exclusive events: the bytes after the length.
        const uint8_t* data = nullptr;
        uint32_t dataSize = 0;
        // The whole event as it stands in the track (without its status byte
        // when it relies on running status).
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        bool runningStatus = false;

        bool IsChannelMessage() const { return status < 0xF0; }
        bool IsMeta() const { return status == 0xFF; }
        bool IsSysEx() const { return status == 0xF0 || status == 0xF7; }
        bool IsEndOfTrack() const { return status == 0xFF && metaType == sq::toolsmf::kMetaEndOfTrack; }
        uint8_t Channel() const { return status & 0x0F; }
        uint8_t Kind() const { return status & 0xF0; }
        uint8_t Data(uint32_t i) const { return i < dataSize ? data[i] : 0; }
    };

    enum class Result { kOk, kEnd, kMalformed };

    // Checks the header (at least 14 bytes, "MThd", format 0 or 1) and
    // locates the tracks that it announces, each of which must be an "MTrk"
    // chunk inside the image. With `maxTracks` >= 0 a header announcing more
    // tracks is refused, and exactly one track is read even when the header
    // announces none. False for any failure.
    bool Open(const uint8_t* image, std::size_t size, int maxTracks = -1);
    // Back to the first event of every track.
    void Restart();

    // The next event in merge order.
    Result Next(Event& event);
    // Ends the track of the last event (an end-of-track event for readers
    // that stop there).
    void EndTrack(int track);

    // The heap steps of the merge since Open (each a level of the heap that
    // a track passed on its way to its place): the measure of its work,
    // which grows with the events and the logarithm of the tracks.
    std::size_t GetWork() const { return static_cast<std::size_t>(m_heads.Work()); }

    const sq::toolsmf::ImageHeader& Header() const { return m_header; }

private:
    struct Track {
        const uint8_t* begin = nullptr;
        const uint8_t* pos = nullptr;
        const uint8_t* end = nullptr;
        uint64_t nextTick = 0;
        uint8_t runningStatus = 0;
        bool active = false;
        // Its next delta time is cut or too long: the track fails when it is
        // next visited, unless the reader ended it first.
        bool broken = false;
    };
    bool ReadDelta(Track& track);
    Result ReadEvent(Track& track, int index, Event& event);

    sq::toolsmf::ImageHeader m_header;
    std::vector<Track> m_tracks;
    // The active tracks by next event. The track of the last event stays on
    // top until the next call, which moves it to its new place (or drops it
    // when it ended).
    CSmfTrackHeads m_heads;
    bool m_topServed = false;   // the top gave the last event
    bool m_malformed = false;   // sticky once an event failed
};
