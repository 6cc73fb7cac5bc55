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

// One event of the merged track: its status byte and where the bytes that
// follow it begin in the source (the data bytes of a channel message, the
// length and data of a system-exclusive message, the type, length and data
// of a meta event). Sixteen bytes, as a song has many: the offset fits 32
// bits because the source does (see Fold), and the length is read again
// from the source, which ReadTrack has checked.
struct Event {
    uint64_t tick;
    uint32_t offset;
    uint8_t status;
};
static_assert(sizeof(Event) == 16);

int ChannelDataCount(uint8_t status)
{
    const uint8_t kind = status & 0xF0u;
    return (kind == 0xC0u || kind == 0xD0u) ? 1 : 2;
}

// The number of bytes that follow the event's status byte in the source,
// read again with the reader that ReadTrack checked them with.
size_t EventLength(const uint8_t* source, size_t sourceSize, const Event& e)
{
    if (e.status < 0xF0u) return static_cast<size_t>(ChannelDataCount(e.status));
    Reader in(source + e.offset, sourceSize - e.offset);
    if (e.status == 0xFFu) in.Byte(); // a meta event's type comes before its length
    const uint32_t length = in.Vlq();
    return in.Position() + length;
}

// Appends the events of one track chunk (`size` bytes from `start`) and
// returns its end tick. Running status starts anew in every track.
uint64_t ReadTrack(const uint8_t* source, size_t start, size_t size, std::vector<Event>& events)
{
    Reader in(source + start, size);
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!in.AtEnd()) {
        tick += in.Vlq();
        uint8_t status = in.Peek();
        if (status & 0x80u) {
            in.Byte();
        } else {
            // A data byte continues the running status of this track.
            if (!running) throw Malformed{};
            status = running;
        }
        const size_t dataStart = in.Position();
        if (status < 0xF0u) {
            running = status;
            for (int i = ChannelDataCount(status); i > 0; --i) {
                if (in.Byte() & 0x80u) throw Malformed{};
            }
        } else if (status == 0xF0u || status == 0xF7u) {
            in.Skip(in.Vlq());
        } else if (status == 0xFFu) {
            const uint8_t type = in.Byte();
            in.Skip(in.Vlq());
            if (type == 0x2Fu) return tick; // end of track; the rest of the chunk is ignored
        } else {
            throw Malformed{}; // system common and real-time messages have no place in a file
        }
        events.push_back({tick, static_cast<uint32_t>(start + dataStart), status});
    }
    return tick; // a track without its end-of-track ends at its last event
}

// Space OrderTick reuses from tick to tick, so that ordering a tick
// allocates nothing once the buffers have grown.
struct TickScratch {
    std::vector<uint8_t> groups;
    std::vector<Event> ordered;
    std::vector<uint16_t> startedKeys;
    bool started[16 * 128] = {};
};

// The events of one tick in three groups, each in the order given: the notes
// that end (note-offs, note-ons of velocity 0), every other event, the notes
// that start. A note that ends at the tick it started (a note-on and its
// note-off at one tick) stays a note that starts and then ends.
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
            if (on && !scratch.started[key]) {
                scratch.started[key] = true;
                scratch.startedKeys.push_back(key);
            }
            group = on || scratch.started[key] ? 2 : 0;
        }
        scratch.groups[i] = group;
        if (i > 0 && group < scratch.groups[i - 1]) regrouped = true;
    }
    for (const uint16_t key : scratch.startedKeys) scratch.started[key] = false;
    scratch.startedKeys.clear();
    if (!regrouped) return;   // already in group order
    scratch.ordered.clear();
    for (uint8_t group = 0; group < 3; ++group)
        for (size_t i = 0; i < count; ++i)
            if (scratch.groups[i] == group) scratch.ordered.push_back(first[i]);
    std::copy(scratch.ordered.begin(), scratch.ordered.end(), first);
}

// Merges the tracks' runs of `events` (each in tick order; `bounds` holds
// where each run starts, and the end) into one run in tick order; at one
// tick an earlier run's events come first, as a stable sort by tick leaves
// them, in log2(runs) passes.
void MergeRuns(std::vector<Event>& events, std::vector<size_t> bounds)
{
    if (bounds.size() <= 2) return;
    std::vector<Event> merged(events.size());
    const auto earlier = [](const Event& a, const Event& b) { return a.tick < b.tick; };
    while (bounds.size() > 2) {
        std::vector<size_t> next{0};
        for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
            const size_t a = bounds[r];
            const size_t b = bounds[r + 1];
            const size_t c = r + 2 < bounds.size() ? bounds[r + 2] : b;
            std::merge(events.begin() + static_cast<std::ptrdiff_t>(a), events.begin() + static_cast<std::ptrdiff_t>(b),
                       events.begin() + static_cast<std::ptrdiff_t>(b), events.begin() + static_cast<std::ptrdiff_t>(c),
                       merged.begin() + static_cast<std::ptrdiff_t>(a), earlier);
            next.push_back(c);
        }
        events.swap(merged);
        bounds.swap(next);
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

    // Room for every event up front: an event takes at least two bytes of
    // its track (a delta and a data byte under running status), so there are
    // at most half as many as the source has bytes. Reserved once, the vector
    // is never copied as it grows, and the pages past its last event are
    // never touched. The reservation stops at 16 MiB, so that a file of long
    // system-exclusive data does not ask for many times its size; a song
    // with more events than that grows its vector as it reads.
    constexpr size_t kReservedEvents = size_t{1} << 20;
    std::vector<Event> events;
    events.reserve(std::min(in.Remaining() / 2, kReservedEvents));
    std::vector<size_t> runs{0};   // where each track's events begin, and the end
    uint64_t endTick = 0;
    for (uint32_t found = 0; found < trackCount;) {
        const size_t chunkStart = in.Position();
        if (in.Remaining() < 8) throw Malformed{};
        in.Skip(4);
        const uint32_t chunkSize = in.Be32();
        if (chunkSize > in.Remaining()) throw Malformed{};
        if (std::memcmp(source + chunkStart, "MTrk", 4) == 0) {
            endTick = std::max(endTick, ReadTrack(source, in.Position(), chunkSize, events));
            runs.push_back(events.size());
            ++found;
        }
        in.Skip(chunkSize); // other chunks are skipped
    }

    // Stable: events at one tick keep track order, then their order in the
    // track, in three groups as a sequencer plays them: the notes that end,
    // every other event, the notes that start. A program or control change
    // that one track sets at the tick of a note in another track then takes
    // effect before that note, and after a note that ends there.
    // Each track's events are in tick order already: merging the tracks is
    // that stable sort.
    MergeRuns(events, std::move(runs));
    TickScratch scratch;
    for (size_t first = 0; first < events.size();) {
        size_t last = first;
        while (last < events.size() && events[last].tick == events[first].tick) ++last;
        OrderTick(source, events.data() + first, events.data() + last, scratch);
        first = last;
    }

    // A merged delta never exceeds the delta it had in its own track, so
    // every delta still fits a four-byte quantity.
    uint64_t trackSize = 0;
    uint64_t last = 0;
    for (const Event& e : events) {
        trackSize += VlqSize(e.tick - last) + 1 + EventLength(source, sourceSize, e);
        last = e.tick;
    }
    trackSize += VlqSize(endTick - last) + 3;
    const uint64_t total = 14 + 8 + trackSize;
    if (total > capacity || total > INT32_MAX) return SMF_FOLD_TOO_SMALL;

    uint8_t* out = destination;
    std::memcpy(out, "MThd", 4);
    out = PutBe32(out + 4, 6);
    const uint8_t header[6] = {0, 0, 0, 1, static_cast<uint8_t>(division >> 8),
                               static_cast<uint8_t>(division)};
    std::memcpy(out, header, sizeof header);
    out += sizeof header;
    std::memcpy(out, "MTrk", 4);
    out = PutBe32(out + 4, static_cast<uint32_t>(trackSize));
    last = 0;
    for (const Event& e : events) {
        out = PutVlq(out, static_cast<uint32_t>(e.tick - last));
        *out++ = e.status;
        const size_t length = EventLength(source, sourceSize, e);
        std::memcpy(out, source + e.offset, length);
        out += length;
        last = e.tick;
    }
    out = PutVlq(out, static_cast<uint32_t>(endTick - last));
    *out++ = 0xFF;
    *out++ = 0x2F;
    *out++ = 0x00;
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
