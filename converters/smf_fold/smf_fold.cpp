#include "converters/smf_fold/smf_fold.h"

#include "converters/cnv_interface.h"

#include <algorithm>
#include <cstring>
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

// One event of the merged track: its status byte and the bytes that follow
// it in the source (the data bytes of a channel message, the length and data
// of a system-exclusive message, the type, length and data of a meta event).
struct Event {
    uint64_t tick;
    size_t offset;
    uint32_t length;
    uint8_t status;
};

int ChannelDataCount(uint8_t status)
{
    const uint8_t kind = status & 0xF0u;
    return (kind == 0xC0u || kind == 0xD0u) ? 1 : 2;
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
        const size_t length = in.Position() - dataStart;
        events.push_back({tick, start + dataStart, static_cast<uint32_t>(length), status});
    }
    return tick; // a track without its end-of-track ends at its last event
}

// The events of one tick in three groups, each in the order given: the notes
// that end (note-offs, note-ons of velocity 0), every other event, the notes
// that start. A note that ends at the tick it started (a note-on and its
// note-off at one tick) stays a note that starts and then ends.
void OrderTick(const uint8_t* source, std::vector<Event>::iterator first, std::vector<Event>::iterator last)
{
    if (last - first < 2) return;
    std::vector<bool> started(16 * 128, false);
    std::vector<std::pair<int, Event>> grouped;
    for (auto it = first; it != last; ++it) {
        const Event& e = *it;
        const uint8_t kind = e.status & 0xF0u;
        int group = 1;
        if (kind == 0x80u || kind == 0x90u) {
            const size_t key = static_cast<size_t>(e.status & 0x0Fu) * 128 + (source[e.offset] & 0x7Fu);
            const bool on = kind == 0x90u && source[e.offset + 1] != 0;
            if (on) started[key] = true;
            group = on || started[key] ? 2 : 0;
        }
        grouped.emplace_back(group, e);
    }
    std::stable_sort(grouped.begin(), grouped.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& g : grouped) *first++ = g.second;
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

    std::vector<Event> events;
    uint64_t endTick = 0;
    for (uint32_t found = 0; found < trackCount;) {
        const size_t chunkStart = in.Position();
        if (in.Remaining() < 8) throw Malformed{};
        in.Skip(4);
        const uint32_t chunkSize = in.Be32();
        if (chunkSize > in.Remaining()) throw Malformed{};
        if (std::memcmp(source + chunkStart, "MTrk", 4) == 0) {
            endTick = std::max(endTick, ReadTrack(source, in.Position(), chunkSize, events));
            ++found;
        }
        in.Skip(chunkSize); // other chunks are skipped
    }

    // Stable: events at one tick keep track order, then their order in the
    // track, in three groups as a sequencer plays them: the notes that end,
    // every other event, the notes that start. A program or control change
    // that one track sets at the tick of a note in another track then takes
    // effect before that note, and after a note that ends there.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    for (size_t first = 0; first < events.size();) {
        size_t last = first;
        while (last < events.size() && events[last].tick == events[first].tick) ++last;
        OrderTick(source, events.begin() + static_cast<std::ptrdiff_t>(first),
                  events.begin() + static_cast<std::ptrdiff_t>(last));
        first = last;
    }

    // A merged delta never exceeds the delta it had in its own track, so
    // every delta still fits a four-byte quantity.
    uint64_t trackSize = 0;
    uint64_t last = 0;
    for (const Event& e : events) {
        trackSize += VlqSize(e.tick - last) + 1 + e.length;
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
        std::memcpy(out, source + e.offset, e.length);
        out += e.length;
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
