#include "core/chunks/midi_event.h"

#include "core/chunks/midi_item.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

CMidiEvent::CMidiEvent(uint32_t startTick, uint32_t endTick, uint32_t length, const uint8_t* data, int markKind)
    : m_tick(startTick), m_length(data ? length : 0), m_endTick(endTick), m_markKind(static_cast<int8_t>(markKind)),
      m_inline{}
{
    if (m_length > kInlineBytes) {
        m_heap = new uint8_t[m_length];
        m_onHeap = true;
        std::memcpy(m_heap, data, m_length);
    } else if (m_length) {
        std::memcpy(m_inline, data, m_length);
    }
}

void CMidiEvent::SetData(uint32_t length, const uint8_t* data)
{
    if (!data) length = 0;
    // The new bytes are in place before the old block goes, so a failed
    // allocation leaves the event as it was and `data` may be the event's
    // own bytes.
    if (length > kInlineBytes) {
        uint8_t* heap = new uint8_t[length];
        std::memcpy(heap, data, length);
        if (m_onHeap) delete[] m_heap;
        m_heap = heap;
        m_onHeap = true;
    } else {
        uint8_t bytes[kInlineBytes] = {};
        if (length) std::memcpy(bytes, data, length);
        if (m_onHeap) delete[] m_heap;
        m_onHeap = false;
        std::memcpy(m_inline, bytes, kInlineBytes);
    }
    m_length = length;
}

CMidiEvent::CMidiEvent(const CMidiEvent& other)
    : CMidiEvent(other.m_tick, other.m_endTick, other.m_length, other.GetData(), other.m_markKind)
{
    m_stmTrack = other.m_stmTrack;
    m_playFlag = other.m_playFlag;
}

static_assert(alignof(CMidiEvent) <= alignof(void*), "pooled blocks are aligned for a pointer only");
static_assert(sizeof(CMidiEvent) <= 24, "a song holds one event record per event");

void* CMidiEvent::operator new(std::size_t size)
{
    return sq::PooledNew<CMidiEvent>(size);
}

void CMidiEvent::operator delete(void* block, std::size_t size) noexcept
{
    sq::PooledDelete<CMidiEvent>(block, size);
}

int ClassifyEventBytes(const uint8_t* d, uint32_t n)
{
    auto at = [&](uint32_t i) -> int { return i < n ? d[i] : -1; };
    if (n == 0) return kEventOther;
    int kind = kEventOther;
    if (at(0) == 0xFF) {
        if (at(1) == 0x51 && at(2) == 3) kind = kEventTempo;
        else if (n == 6 && at(1) == 0x06 && at(2) == 3 && at(3) == 'Q' && at(4) == '0') {
            if (at(5) == '0') kind = kEventMarkerQ00;
            else if (at(5) == 'F') kind = kEventMarkerQ0F;
        }
        if (at(1) == 0x58 && at(2) == 4) kind = kEventTimeSignature;
        return kind;
    }
    if (at(0) == 0xF0) {
        // F0, length byte, 43 79 06, then 7F or 7D and the sub-kind byte.
        if (n < 7 || at(2) != 0x43 || at(3) != 0x79 || at(4) != 0x06) return kEventOther;
        if (at(5) == 0x7F) {
            switch (at(6)) {
            case 0x00: return kEventMasterVolume;
            case 0x08: return kEventStmPair;
            case 0x0B: return kEventStmPan;
            default: return kEventOther;
            }
        }
        if (at(5) == 0x7D && at(6) == 0x10) return kEventNativeTempo;
        return kEventOther;
    }
    if ((at(0) & 0xF0) == 0x90) return kEventNoteOn;
    if ((at(0) & 0xF0) == 0xB0 && n == 3 && at(1) == 0x38 && (at(2) == 0 || at(2) == 1)) return kEventGvChannelMark;
    return kEventOther;
}

int CMidiEvent::Classify() const
{
    return ClassifyEventBytes(GetData(), m_length);
}

bool CMidiEvent::IsSameAsItem(const CMidiItem& item) const
{
    return item.m_tick == m_tick && item.GetEndTime() == m_endTick && item.m_length == m_length &&
           item.GetSkipMark() == m_markKind &&
           (m_length == 0 || std::memcmp(item.GetData(), GetData(), m_length) == 0);
}

void CMidiEventList::DeleteAll()
{
    for (CMidiEvent* e : *this) delete e;
    clear();
}

namespace {

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A bank select (controller 0 or 32).
bool IsBankSelectEvent(const CMidiEvent& e)
{
    return e.m_length >= 2 && e.GetMarkKind() == 0 && (e.GetByte(0) & 0xF0) == 0xB0 &&
           (e.GetByte(1) == 0x00 || e.GetByte(1) == 0x20);
}

// A program change, which a note of its channel struck before it at its
// tick does not hear: the note keeps the program it was struck with. The
// other channel messages (controllers, pressure, bends) act on a sounding
// note at once, so at one tick they play the same before or after it, and
// keep their place before the notes.
bool IsProgramChange(const CMidiEvent& e)
{
    return e.m_length > 0 && e.GetMarkKind() == 0 && (e.GetByte(0) & 0xF0) == 0xC0;
}

// The band of an event among the events of one tick, in order: the events
// before the notes (statuses above the notes'), the notes, the program
// changes after a note-on of their channel with the bank selects that stand
// with them, the rest (note-offs).
int BandOf(const CMidiEvent& e, int status, MidiEventStanding standing)
{
    if (e.m_length > 0 && (status & 0xF0) == 0x90) return 1;
    if (standing.afterNote) return 2;
    return status >= 0xA0 ? 0 : 3;
}

} // namespace

int CompareMidiEvents(const CMidiEvent& a, const CMidiEvent& b, MidiEventStanding aStanding, MidiEventStanding bStanding)
{
    if (a.m_tick != b.m_tick) return a.m_tick < b.m_tick ? -1 : 1;

    const int markA = a.GetMarkKind(), markB = b.GetMarkKind();
    if (markA != 0 || markB != 0) {
        if (markA == 0) return 1;
        if (markB == 0) return -1;
        return Sign(static_cast<long long>(markA) - markB);
    }

    const int statusA = a.GetByte(0), statusB = b.GetByte(0);
    const int bandA = BandOf(a, statusA, aStanding), bandB = BandOf(b, statusB, bStanding);
    if (bandA != bandB) return bandA < bandB ? -1 : 1;
    if (bandA == 1) {
        if (a.GetEndTick() != b.GetEndTick()) return a.GetEndTick() < b.GetEndTick() ? -1 : 1;
        if (a.GetByte(1) != b.GetByte(1)) return a.GetByte(1) > b.GetByte(1) ? -1 : 1;
        return Sign(static_cast<long long>(statusB) - statusA);
    }
    // A bank select at its channel's program change stands where that
    // program change does, and compares equal with it.
    const int orderA = aStanding.atProgram && IsBankSelectEvent(a) ? 0xC0 | (statusA & 0x0F) : statusA;
    const int orderB = bStanding.atProgram && IsBankSelectEvent(b) ? 0xC0 | (statusB & 0x0F) : statusB;
    const bool ccA = a.m_length > 0 && (orderA & 0xF0) == 0xB0;
    const bool ccB = b.m_length > 0 && (orderB & 0xF0) == 0xB0;
    if (ccA && ccB) return Sign(static_cast<long long>(b.GetByte(2)) - a.GetByte(2));
    return Sign(static_cast<long long>(orderB) - orderA);
}

void SortMidiEvents(CMidiEvent** first, CMidiEvent** last)
{
    // Each event with where it stood: of the messages of one controller of
    // a channel at one tick the last is in force, so the sort that orders
    // controllers by value puts them back in their own order.
    struct Entry {
        CMidiEvent* event;
        MidiEventStanding standing;
        std::size_t given;
    };
    std::vector<Entry> events;
    events.reserve(static_cast<std::size_t>(last - first));
    for (CMidiEvent** it = first; it != last; ++it) events.push_back({*it, {}, events.size()});
    // The events of each tick together, in the given order: a list the sort
    // made, or a song read in time, is so already; an edit's events come
    // after the list's.
    const auto earlierTick = [](const Entry& a, const Entry& b) { return a.event->m_tick < b.event->m_tick; };
    if (!std::is_sorted(events.begin(), events.end(), earlierTick))
        std::stable_sort(events.begin(), events.end(), earlierTick);
    // (channel and controller, place) of the controller messages of one tick.
    std::vector<std::pair<int, std::size_t>> controls;
    std::vector<Entry> own;
    for (std::size_t from = 0; from < events.size();) {
        const uint32_t tick = events[from].event->m_tick;
        std::size_t to = from;
        // The channels with a program change at the tick, then, in the given
        // order, those with a note-on so far.
        unsigned programs = 0;
        for (; to < events.size() && events[to].event->m_tick == tick; ++to) {
            const CMidiEvent& e = *events[to].event;
            if (e.m_length >= 2 && e.GetMarkKind() == 0 && (e.GetByte(0) & 0xF0) == 0xC0) programs |= 1u << (e.GetByte(0) & 0x0F);
        }
        unsigned struck = 0;
        for (std::size_t i = from; i < to; ++i) {
            const CMidiEvent& e = *events[i].event;
            const unsigned channel = 1u << (e.GetByte(0) & 0x0F);
            MidiEventStanding& standing = events[i].standing;
            standing.atProgram = IsBankSelectEvent(e) && (programs & channel) != 0;
            standing.afterNote = (IsProgramChange(e) || standing.atProgram) && (struck & channel) != 0;
            if (e.m_length > 0 && e.GetMarkKind() == 0 && (e.GetByte(0) & 0xF0) == 0x90) struck |= channel;
        }
        const auto begin = events.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = events.begin() + static_cast<std::ptrdiff_t>(to);
        if (to - from > 1)
            std::stable_sort(begin, end, [](const Entry& a, const Entry& b) {
                return CompareMidiEvents(*a.event, *b.event, a.standing, b.standing) < 0;
            });
        controls.clear();
        for (std::size_t i = from; i < to; ++i) {
            const CMidiEvent& e = *events[i].event;
            if (e.m_length >= 3 && e.GetMarkKind() == 0 && (e.GetByte(0) & 0xF0) == 0xB0)
                controls.push_back({(e.GetByte(0) & 0x0F) * 128 + (e.GetByte(1) & 0x7F), i});
        }
        from = to;
        if (controls.size() < 2) continue;
        std::stable_sort(controls.begin(), controls.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t g = 0; g < controls.size();) {
            std::size_t h = g;
            while (h < controls.size() && controls[h].first == controls[g].first) ++h;
            if (h - g > 1) {
                own.clear();
                for (std::size_t k = g; k < h; ++k) own.push_back(events[controls[k].second]);
                std::sort(own.begin(), own.end(), [](const Entry& a, const Entry& b) { return a.given < b.given; });
                for (std::size_t k = g; k < h; ++k) events[controls[k].second] = own[k - g];
            }
            g = h;
        }
    }
    for (const Entry& entry : events) *first++ = entry.event;
}

void SortMidiEvents(CMidiEventList& list)
{
    std::vector<CMidiEvent*> events(list.begin(), list.end());
    SortMidiEvents(events.data(), events.data() + events.size());
    std::copy(events.begin(), events.end(), list.begin());
}

void AddEditedEvents(CMidiEventList& list, CMidiEventList& added)
{
    auto isNoteOn = [](const CMidiEvent& e) {
        return e.m_length > 0 && e.GetMarkKind() == 0 && (e.GetByte(0) & 0xF0) == 0x90;
    };
    // The first note-on of each channel at each tick among the list's own
    // events, found before any event moves.
    std::map<std::pair<uint32_t, int>, CMidiEventList::iterator> firstNote;
    // A bank select goes with its program change.
    auto choosesVoice = [](const CMidiEvent& e) { return IsProgramChange(e) || IsBankSelectEvent(e); };
    if (std::any_of(added.begin(), added.end(), [&](const CMidiEvent* e) { return choosesVoice(*e); }))
        for (auto it = list.begin(); it != list.end(); ++it)
            if (isNoteOn(**it)) firstNote.try_emplace({(*it)->m_tick, (*it)->GetByte(0) & 0x0F}, it);
    std::set<std::pair<uint32_t, int>> struck;  // by the events added so far
    while (!added.empty()) {
        const CMidiEvent& e = *added.front();
        const std::pair<uint32_t, int> at{e.m_tick, e.GetByte(0) & 0x0F};
        auto to = list.end();
        if (isNoteOn(e)) {
            struck.insert(at);
        } else if (choosesVoice(e) && struck.count(at) == 0) {
            if (const auto note = firstNote.find(at); note != firstNote.end()) to = note->second;
        }
        list.splice(to, added, added.begin());
    }
}

GridPosition TickToGrid(uint32_t tick)
{
    return {tick / 120 + 1, tick % 120 / 24 + 1, tick % 24};
}

uint32_t GridToTick(const GridPosition& p)
{
    return (p.measure - 1) * 120 + (p.beat - 1) * 24 + p.sub;
}
