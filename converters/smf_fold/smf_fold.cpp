#include "converters/smf_fold/smf_fold.h"

#include "converters/cnv_interface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace smf_fold {
namespace {

// A malformed file: unwinds to FoldToFormat0, which answers SMF_FOLD_MALFORMED.
struct Malformed {};

// A bounded reader over one span of the source.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos == m_size; }

    uint8_t Byte()
    {
        if (Remaining() < 1) throw Malformed{};
        return m_data[m_pos++];
    }
    uint8_t Peek() const
    {
        if (Remaining() < 1) throw Malformed{};
        return m_data[m_pos];
    }
    uint32_t Be16() { const uint32_t hi = Byte(); return (hi << 8) | Byte(); }
    uint32_t Be32() { const uint32_t hi = Be16(); return (hi << 16) | Be16(); }
    void Skip(size_t n)
    {
        if (n > Remaining()) throw Malformed{};
        m_pos += n;
    }
    // A variable-length quantity of at most four bytes.
    uint32_t Vlq()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            value = (value << 7) | (b & 0x7Fu);
            if (!(b & 0x80u)) return value;
        }
        throw Malformed{};
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// One event of a track: its start tick, its status byte, and where the
// bytes that follow the status begin in the source and how many there are
// (the data bytes of a channel message, the length and data of a
// system-exclusive message, the type, length and data of a meta event), and
// the track it belongs to. The offset and length fit 32 bits because the
// source does (see Fold).
struct Event {
    uint64_t tick;
    uint32_t offset;
    uint32_t length;
    uint32_t track;
    uint8_t status;
};

int ChannelDataCount(uint8_t status)
{
    const uint8_t kind = status & 0xF0u;
    return (kind == 0xC0u || kind == 0xD0u) ? 1 : 2;
}

// Reads one track chunk an event at a time. Running status starts anew in
// every track; an end-of-track event ends the track (the rest of the chunk
// is ignored), and a track without one ends at its last event.
class TrackReader {
public:
    TrackReader(const uint8_t* source, size_t start, size_t size, uint32_t track)
        : m_in(source + start, size), m_start(start), m_track(track) {}

    // Reads the next event into `e`; false at the end of the track.
    bool Next(Event& e)
    {
        if (m_ended || m_in.AtEnd()) {
            m_ended = true;
            return false;
        }
        m_tick += m_in.Vlq();
        uint8_t status = m_in.Peek();
        if (status & 0x80u) {
            m_in.Byte();
        } else {
            // A data byte continues the running status of this track.
            if (!m_running) throw Malformed{};
            status = m_running;
        }
        const size_t dataStart = m_in.Position();
        if (status < 0xF0u) {
            m_running = status;
            for (int i = ChannelDataCount(status); i > 0; --i) {
                if (m_in.Byte() & 0x80u) throw Malformed{};
            }
        } else if (status == 0xF0u || status == 0xF7u) {
            m_in.Skip(m_in.Vlq());
        } else if (status == 0xFFu) {
            const uint8_t type = m_in.Byte();
            m_in.Skip(m_in.Vlq());
            if (type == 0x2Fu) {
                m_ended = true;
                return false;
            }
        } else {
            throw Malformed{}; // system common and real-time messages have no place in a file
        }
        e = {m_tick, static_cast<uint32_t>(m_start + dataStart), static_cast<uint32_t>(m_in.Position() - dataStart),
             m_track, status};
        return true;
    }

    // The tick the track ends at: its end-of-track event's, or its last
    // event's; read once Next has answered false.
    uint64_t EndTick() const { return m_tick; }

private:
    Reader m_in;
    size_t m_start;
    uint32_t m_track;
    uint64_t m_tick = 0;
    uint8_t m_running = 0;
    bool m_ended = false;
};

// Space OrderTick reuses from tick to tick, so that ordering a tick
// allocates nothing once the buffers have grown.
struct TickScratch {
    std::vector<uint8_t> groups;
    std::vector<Event> ordered;
    std::vector<uint16_t> startedKeys;
    // Per channel and key: 1 + the track of the last note-on at the tick,
    // 0 when none.
    uint32_t startedBy[16 * 128] = {};
};

// The events of one tick in three groups, each in the order given: the notes
// that end (note-offs, note-ons of velocity 0), every other event, the notes
// that start. A note that ends at the tick it started (a note-on and its
// note-off at one tick in one track) stays a note that starts and then ends.
// A note-off of a track that started no note of its key at the tick ends the
// note that track has been sounding: when another track starts the same key
// on the same channel at that tick, the ending note comes first, so that
// both notes are played (else the new note would end as it starts and the
// old one sound on).
void OrderTick(const uint8_t* source, Event* first, Event* last, TickScratch& scratch)
{
    const size_t count = static_cast<size_t>(last - first);
    if (count < 2) return;
    scratch.groups.resize(count);
    bool regrouped = false;
    for (size_t i = 0; i < count; ++i) {
        const Event& e = first[i];
        const uint8_t kind = e.status & 0xF0u;
        uint8_t group = 1;
        if (kind == 0x80u || kind == 0x90u) {
            const uint16_t key = static_cast<uint16_t>((e.status & 0x0Fu) * 128u + (source[e.offset] & 0x7Fu));
            const bool on = kind == 0x90u && source[e.offset + 1] != 0;
            if (on) {
                if (!scratch.startedBy[key]) scratch.startedKeys.push_back(key);
                scratch.startedBy[key] = e.track + 1;
            }
            // A track's events of one tick lie together, so the last note-on
            // of the key tells whether this track started it here.
            group = on || scratch.startedBy[key] == e.track + 1 ? 2 : 0;
        }
        scratch.groups[i] = group;
        if (i > 0 && group < scratch.groups[i - 1]) regrouped = true;
    }
    for (const uint16_t key : scratch.startedKeys) scratch.startedBy[key] = 0;
    scratch.startedKeys.clear();
    if (!regrouped) return;   // already in group order
    scratch.ordered.clear();
    for (uint8_t group = 0; group < 3; ++group)
        for (size_t i = 0; i < count; ++i)
            if (scratch.groups[i] == group) scratch.ordered.push_back(first[i]);
    std::copy(scratch.ordered.begin(), scratch.ordered.end(), first);
}

// Where a track chunk's events lie in the source.
struct TrackSpan {
    size_t start;
    size_t size;
};

// Walks the tracks' events merged into one run in tick order, a tick at a
// time: at one tick an earlier track's events come first, then each track's
// in its own order, in three groups as a sequencer plays them: the notes
// that end, every other event, the notes that start. A program or control
// change that one track sets at the tick of a note in another track then
// takes effect before that note, and after a note that ends there. Calls
// `tick(first, last)` for each tick's events.
//
// The tracks are read side by side, so that only one tick's events are
// held at a time whatever the song's length (a song has many).
template <typename TickFn>
void WalkMerged(const uint8_t* source, const std::vector<TrackSpan>& spans, TickFn tick)
{
    std::vector<TrackReader> readers;
    readers.reserve(spans.size());
    std::vector<Event> next(spans.size());
    // The tracks that have an event left, as a binary min-heap on (its next
    // event's tick, track number): the top is the track whose events come
    // next.
    struct Entry {
        uint64_t tick;
        uint32_t track;
    };
    std::vector<Entry> heap;
    heap.reserve(spans.size());
    const auto before = [](const Entry& a, const Entry& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    };
    for (uint32_t t = 0; t < spans.size(); ++t) {
        readers.emplace_back(source, spans[t].start, spans[t].size, t);
        if (readers[t].Next(next[t])) heap.push_back({next[t].tick, t});
    }
    // Tracks with their first events in track order: sifting each up makes
    // the heap.
    const auto siftUp = [&](size_t i) {
        const Entry moved = heap[i];
        while (i > 0 && before(moved, heap[(i - 1) / 2])) {
            heap[i] = heap[(i - 1) / 2];
            i = (i - 1) / 2;
        }
        heap[i] = moved;
    };
    for (size_t i = 1; i < heap.size(); ++i) siftUp(i);
    // The top, whose next event is now later, or the last track in its place,
    // down to where it belongs.
    const auto siftDown = [&]() {
        const size_t size = heap.size();
        const Entry moved = heap[0];
        size_t i = 0;
        for (;;) {
            size_t child = 2 * i + 1;
            if (child >= size) break;
            if (child + 1 < size && before(heap[child + 1], heap[child])) ++child;
            if (!before(heap[child], moved)) break;
            heap[i] = heap[child];
            i = child;
        }
        heap[i] = moved;
    };

    std::vector<Event> events;   // the events of one tick
    TickScratch scratch;
    while (!heap.empty()) {
        const uint64_t at = heap[0].tick;
        events.clear();
        do {
            const uint32_t t = heap[0].track;
            bool more = true;
            do {
                events.push_back(next[t]);
                more = readers[t].Next(next[t]);
            } while (more && next[t].tick == at);
            if (more) {
                heap[0].tick = next[t].tick;
            } else {
                heap[0] = heap.back();
                heap.pop_back();
            }
            if (!heap.empty()) siftDown();
        } while (!heap.empty() && heap[0].tick == at);
        OrderTick(source, events.data(), events.data() + events.size(), scratch);
        tick(events.data(), events.data() + events.size());
    }
}

size_t VlqSize(uint64_t value)
{
    size_t n = 1;
    while (value >>= 7) ++n;
    return n;
}

uint8_t* PutVlq(uint8_t* out, uint32_t value)
{
    uint8_t bytes[5];
    int n = 0;
    bytes[n++] = value & 0x7Fu;
    while (value >>= 7) bytes[n++] = static_cast<uint8_t>(0x80u | (value & 0x7Fu));
    while (n > 0) *out++ = bytes[--n];
    return out;
}

uint8_t* PutBe32(uint8_t* out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>(value >> shift);
    return out;
}

int32_t Fold(const uint8_t* source, size_t sourceSize, uint8_t* destination, size_t capacity)
{
    Reader in(source, sourceSize);
    if (in.Remaining() < 8 || std::memcmp(source, "MThd", 4) != 0) throw Malformed{};
    in.Skip(4);
    const uint32_t headerSize = in.Be32();
    if (headerSize < 6 || headerSize > in.Remaining()) throw Malformed{};
    const uint32_t format = in.Be16();
    const uint32_t trackCount = in.Be16();
    const uint32_t division = in.Be16();
    in.Skip(headerSize - 6);
    if (format == 0) return SMF_FOLD_NOT_NEEDED;
    if (format != 1 || trackCount == 0) return SMF_FOLD_UNSUPPORTED;
    // The library's entry takes at most 4 GiB - 1 bytes, so every offset
    // fits an Event.
    if (sourceSize > UINT32_MAX) return SMF_FOLD_UNSUPPORTED;

    std::vector<TrackSpan> spans;
    for (uint32_t found = 0; found < trackCount;) {
        const size_t chunkStart = in.Position();
        if (in.Remaining() < 8) throw Malformed{};
        in.Skip(4);
        const uint32_t chunkSize = in.Be32();
        if (chunkSize > in.Remaining()) throw Malformed{};
        if (std::memcmp(source + chunkStart, "MTrk", 4) == 0) {
            spans.push_back({in.Position(), chunkSize});
            ++found;
        }
        in.Skip(chunkSize); // other chunks are skipped
    }

    // Every track is read through on its own first: that checks every
    // event before anything is written, and bounds the merged track's size.
    // A merged delta never exceeds the delta it had in its own track (the
    // event before it in the merged track is no earlier than the one before
    // it in its own), so every delta still fits a four-byte quantity and the
    // deltas of the tracks bound the merged ones.
    uint64_t bound = 0;
    uint64_t endTick = 0;
    for (const TrackSpan& span : spans) {
        TrackReader track(source, span.start, span.size, 0);
        Event e{};
        uint64_t previous = 0;
        while (track.Next(e)) {
            bound += VlqSize(e.tick - previous) + 1 + e.length;
            previous = e.tick;
        }
        endTick = std::max(endTick, track.EndTick());
    }
    bound += VlqSize(endTick) + 3;
    constexpr uint64_t kHeaderBytes = 14 + 8;
    const uint64_t room = std::min<uint64_t>(capacity, INT32_MAX);
    if (kHeaderBytes + bound > room) {
        // Only a destination that may be too small costs a walk that
        // measures the merged track exactly.
        uint64_t trackSize = 0;
        uint64_t last = 0;
        WalkMerged(source, spans, [&](const Event* first, const Event* end) {
            for (const Event* e = first; e != end; ++e) {
                trackSize += VlqSize(e->tick - last) + 1 + e->length;
                last = e->tick;
            }
        });
        trackSize += VlqSize(endTick - last) + 3;
        if (kHeaderBytes + trackSize > room) return SMF_FOLD_TOO_SMALL;
    }

    uint8_t* out = destination;
    std::memcpy(out, "MThd", 4);
    out = PutBe32(out + 4, 6);
    const uint8_t header[6] = {0, 0, 0, 1, static_cast<uint8_t>(division >> 8),
                               static_cast<uint8_t>(division)};
    std::memcpy(out, header, sizeof header);
    out += sizeof header;
    std::memcpy(out, "MTrk", 4);
    uint8_t* const trackLength = out + 4;   // written once the track is
    out += 8;
    uint8_t* const trackStart = out;
    uint64_t last = 0;
    WalkMerged(source, spans, [&](const Event* first, const Event* end) {
        for (const Event* e = first; e != end; ++e) {
            out = PutVlq(out, static_cast<uint32_t>(e->tick - last));
            *out++ = e->status;
            std::memcpy(out, source + e->offset, e->length);
            out += e->length;
            last = e->tick;
        }
    });
    out = PutVlq(out, static_cast<uint32_t>(endTick - last));
    *out++ = 0xFF;
    *out++ = 0x2F;
    *out++ = 0x00;
    PutBe32(trackLength, static_cast<uint32_t>(out - trackStart));
    return static_cast<int32_t>(out - destination);
}

} // namespace

int32_t FoldToFormat0(const uint8_t* source, size_t sourceSize, uint8_t* destination,
                      size_t destinationCapacity)
{
    if (!source || !destination) return SMF_FOLD_MALFORMED;
    try {
        return Fold(source, sourceSize, destination, destinationCapacity);
    } catch (const Malformed&) {
        return SMF_FOLD_MALFORMED;
    }
}

} // namespace smf_fold
