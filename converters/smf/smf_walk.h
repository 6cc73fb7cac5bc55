#pragma once
// Reading a Standard MIDI File for the SMF converter: the header, the track
// chunks and one walk over all tracks merged by absolute time. Every length,
// quantity and event is checked against the bytes left in its chunk; anything
// that does not fit throws kMalformed. The input bytes are only read, never
// written: running status is resolved into the event instead of being patched
// into the caller's buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace smfcnv {

// Thrown (as an int) for input that is not a well-formed file. The caller's
// status stays what it was, normally CNV_ERR_FAILED.
constexpr int kMalformed = 0;

struct SmfHeader {
    uint16_t format = 0;
    uint16_t trackCount = 0;
    uint16_t division = 0;
};

// Reads "MThd" and its fields. The header's own length is honoured: bytes
// beyond the six known ones are skipped, so the first track starts at 8 +
// length. False for fewer than 14 bytes, another id, a length below 6 or one
// running past the input; `tracksAt` then stays untouched.
bool ReadSmfHeader(const uint8_t* data, std::size_t size, SmfHeader& header, std::size_t& tracksAt);

struct TrackSpan {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The first `count` chunks from `tracksAt` on; each must be "MTrk" and lie
// inside the input, else kMalformed is thrown. Bytes after them are ignored.
std::vector<TrackSpan> ReadTrackChunks(const uint8_t* data, std::size_t size, std::size_t tracksAt, int count);

// One event as the walk hands it over.
struct SmfEvent {
    uint64_t tick = 0;        // absolute tick (all tracks start at tick 0)
    int track = 0;
    // The channel status (running status resolved), or the first byte of a
    // system-exclusive (F0..FE) or meta (FF) event.
    uint8_t status = 0;
    uint8_t metaType = 0;     // FF events only
    // Channel events: the one or two data bytes. System-exclusive: the bytes
    // after the length. Meta: the data after the length.
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    // System-exclusive and meta events: the whole event from its first byte
    // as it stands in the input, for copying.
    const uint8_t* raw = nullptr;
    std::size_t rawSize = 0;

    bool IsChannel() const { return status < 0xF0; }
    uint8_t Kind() const { return status & 0xF0; }
    uint8_t Channel() const { return status & 0x0F; }
    bool IsMeta(uint8_t type) const { return status == 0xFF && metaType == type; }
};

// Walks the tracks merged by absolute time: at each tick the tracks are taken
// in file order, each with all its events up to that tick. The walk goes
// straight to the next tick at which an event lies, so a long pause costs
// nothing, and many tracks cost a logarithm each. A track ends with its end-of-track event (which is still handed
// over) or where its chunk ends.
class CMergedWalk {
public:
    explicit CMergedWalk(std::vector<TrackSpan> tracks) : m_tracks(std::move(tracks)) {}

    // In tick order, the events of a tick are handed over as a sequencer
    // plays them: first the notes that end (note-offs and note-ons of
    // velocity 0), then every other event, then the notes that start, each
    // group in walk order. A program or control change that one track sets
    // at the tick of a note in another track then comes before that note,
    // and after a note that ends there.
    void SetTickOrder(bool tickOrder) { m_tickOrder = tickOrder; }

    template <class Handler>
    void Run(Handler&& handle)
    {
        Start();
        SmfEvent event;
        std::vector<SmfEvent> held; // the events of the current tick
        std::vector<int> groups;
        auto flush = [&] {
            if (held.empty()) return;
            TickGroups(held, groups);
            for (int group = 0; group < 3; ++group)
                for (std::size_t i = 0; i < held.size(); ++i)
                    if (groups[i] == group) handle(static_cast<const SmfEvent&>(held[i]));
            held.clear();
        };
        // The track with the earliest next event comes first, and of tracks
        // at one tick the one earlier in the file; it then gives all its
        // events up to that tick.
        while (!m_queue.empty()) {
            const auto [tick, track] = m_queue.top();
            m_queue.pop();
            if (!held.empty() && held.front().tick != tick) flush();
            Cursor& c = m_cursors[track];
            while (c.active && c.time <= tick) {
                Read(track, event);
                if (m_tickOrder)
                    held.push_back(event);
                else
                    handle(static_cast<const SmfEvent&>(event));
                Advance(track, event);
            }
            if (c.active) m_queue.push({c.time, track});
        }
        flush();
    }

    // The latest tick any track reached: its end-of-track or last event.
    uint64_t EndTick() const { return m_endTick; }

private:
    struct Cursor {
        const uint8_t* pos = nullptr;
        const uint8_t* end = nullptr;
        uint64_t time = 0;
        uint8_t running = 0;
        bool active = false;
    };

    void Start();
    void Read(std::size_t track, SmfEvent& event);
    void Advance(std::size_t track, const SmfEvent& event);
    void ReadDelta(Cursor& cursor);

    std::vector<TrackSpan> m_tracks;
    std::vector<Cursor> m_cursors;
    using Entry = std::pair<uint64_t, std::size_t>; // next event's tick, track
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> m_queue;
    uint64_t m_endTick = 0;
    bool m_tickOrder = false;

    // The group of each event of one tick: 0 a note that ends, 2 a note that
    // starts, 1 any other event. A note-off after a note-on of its key at
    // the same tick in the same track ends that note: it stays after it
    // (group 2). A note-off of a track that started no such note ends the
    // note its track has been sounding, also when another track starts the
    // key at that tick: it comes first, so that both notes are played.
    void TickGroups(const std::vector<SmfEvent>& events, std::vector<int>& groups);

    // Per key (channel * 128 + key): 1 + the track of the last note-on at
    // the tick TickGroups looks at, 0 when none; and the list of the keys
    // set. All 0 between its calls, so one table serves every tick without
    // an allocation.
    std::array<uint32_t, 16 * 128> m_startedBy{};
    std::vector<uint16_t> m_startedKeys;
};

} // namespace smfcnv
