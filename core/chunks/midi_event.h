#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>

#include "core/chunks/block_pool.h"

class CMidiItem;

// Event kinds that the whole program switches on (CMidiEvent::Classify).
enum MidiEventKind {
    kEventOther = 0,
    kEventTempo = 1,          // FF 51 03 tt tt tt
    kEventStmPair = 2,        // F0 <n> 43 79 06 7F 08 ...
    kEventNativeTempo = 3,    // F0 <n> 43 79 06 7D 10 ...
    kEventMarkerQ00 = 4,      // FF 06 03 "Q00"
    kEventMarkerQ0F = 5,      // FF 06 03 "Q0F"
    kEventStmPan = 6,         // F0 <n> 43 79 06 7F 0B ...
    kEventMasterVolume = 7,   // F0 <n> 43 79 06 7F 00 ...
    kEventNoteOn = 8,         // 9n kk vv (any velocity)
    kEventGvChannelMark = 9,  // Bn 38 00|01
    kEventTimeSignature = 10, // FF 58 04 ...
};

// Mark kinds of an event: 0 ordinary; 1..7 song sections; 8 start; 9 stop.
enum MarkKind {
    kMarkNone = 0,
    kMarkIntro = 1,
    kMarkEnding = 2,
    kMarkAMelody = 3,
    kMarkBMelody = 4,
    kMarkBridge = 5,
    kMarkInterlude = 6,
    kMarkRefrain = 7,
    kMarkStart = 8,
    kMarkStop = 9,
};

// One event of the song: the bytes of a Standard MIDI File track event
// without its delta time (a channel message, a meta event FF type len body,
// or a system-exclusive message F0 len body ... F7), at a start tick.
//
// A song holds one per event for as long as it is open, so the record is
// kept to 24 bytes: no virtual table, the small fields in bytes, and the
// data inline or (when longer) on the heap in the same 8 bytes. Every
// channel message and the common meta events fit inline; the few longer
// events pay a heap block of their own.
class CMidiEvent {
public:
    static constexpr uint32_t kInlineBytes = 8;

    CMidiEvent(uint32_t startTick, uint32_t endTick, uint32_t length, const uint8_t* data, int markKind = 0);
    CMidiEvent(const CMidiEvent& other);
    CMidiEvent& operator=(const CMidiEvent&) = delete;
    ~CMidiEvent()
    {
        if (m_onHeap) delete[] m_heap;
    }

    // Events come from a pool of their own (see core/chunks/block_pool.h):
    // a song holds one per event and an import makes them all at once.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // Data byte `index`; 0 past the end.
    uint8_t GetByte(uint32_t index) const { return index < m_length ? GetData()[index] : 0; }
    const uint8_t* GetData() const { return m_onHeap ? m_heap : m_inline; }
    uint8_t* GetData() { return m_onHeap ? m_heap : m_inline; }
    bool IsInline() const { return !m_onHeap; }
    // Replaces the bytes, which may change their length (inline or on the
    // heap as the constructor places them); the times and marks stay.
    void SetData(uint32_t length, const uint8_t* data);

    uint32_t GetEndTick() const { return m_endTick; }
    void SetEndTick(uint32_t tick) { m_endTick = tick; }
    void SetTick(uint32_t tick) { m_tick = tick; }
    // A MarkKind, or -1 while an import joins split notes.
    int GetMarkKind() const { return m_markKind; }
    void SetMarkKind(int kind) { m_markKind = static_cast<int8_t>(kind); }
    // 0, or the stream track (1 or 2) a note plays on.
    int GetStmTrack() const { return m_stmTrack; }
    void SetStmTrack(int track) { m_stmTrack = static_cast<int8_t>(track); }
    // 1 plays, 0 is muted.
    int GetPlayFlag() const { return m_playFlag; }
    void SetPlayFlag(int flag) { m_playFlag = static_cast<uint8_t>(flag); }

    int Classify() const;
    bool IsSameAsItem(const CMidiItem& item) const;

    // Read directly by the model, as the start tick and length always were.
    uint32_t m_tick;
    uint32_t m_length;

private:
    uint32_t m_endTick;
    int8_t m_markKind;
    int8_t m_stmTrack = 0;
    uint8_t m_playFlag = 1;
    bool m_onHeap = false;
    union {
        uint8_t m_inline[kInlineBytes];
        uint8_t* m_heap;
    };
};

// Classifies raw event bytes as CMidiEvent::Classify does.
int ClassifyEventBytes(const uint8_t* data, uint32_t length);

// An owning list of events (the document's m_midlist, m_midlist_PCM and load
// list). Removing a pointer from the list hands its ownership to the caller.
// Its nodes come from a pool of their own.
//
// Its constness reaches the events: a list taken const hands out its events
// const (`const CMidiEvent*`, through every iterator, front() and back()),
// so that code that only reads a list cannot change an event of it, and the
// compiler refuses one that tries. Changing an event takes the list itself
// to change (for a song's lists: through the gate of CSongEvents). Reading
// costs nothing over the list's own: the const iterator is the list's,
// seen through a pointer to const.
class CMidiEventList {
    using Events = std::list<CMidiEvent*, sq::CPoolAllocator<CMidiEvent*>>;

public:
    using value_type = CMidiEvent*;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using iterator = Events::iterator;
    using reverse_iterator = Events::reverse_iterator;

    // A position of a list read: its event is const.
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = const CMidiEvent*;
        using difference_type = std::ptrdiff_t;
        using pointer = const CMidiEvent* const*;
        using reference = const CMidiEvent* const&;

        const_iterator() = default;
        // A changeable position reads as well.
        const_iterator(iterator it) : m_it(it) {}
        // The node holds a CMidiEvent*, read here as the similar type
        // const CMidiEvent* (a qualification conversion, no copy).
        reference operator*() const { return *static_cast<pointer>(&*m_it); }
        pointer operator->() const { return static_cast<pointer>(&*m_it); }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_it++); }
        const_iterator& operator--()
        {
            --m_it;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_it--); }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_it == b.m_it; }

    private:
        friend class CMidiEventList;
        explicit const_iterator(Events::const_iterator it) : m_it(it) {}
        Events::const_iterator m_it;
    };
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    CMidiEventList() = default;
    CMidiEventList(const CMidiEventList&) = delete;
    CMidiEventList& operator=(const CMidiEventList&) = delete;
    ~CMidiEventList() { DeleteAll(); }

    // Deletes every event and empties the list.
    void DeleteAll();

    // Reading: the events const.
    const_iterator begin() const { return const_iterator(m_events.cbegin()); }
    const_iterator end() const { return const_iterator(m_events.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const CMidiEvent* front() const { return m_events.front(); }
    const CMidiEvent* back() const { return m_events.back(); }
    bool empty() const { return m_events.empty(); }
    size_type size() const { return m_events.size(); }

    // Changing: the events and their places.
    iterator begin() { return m_events.begin(); }
    iterator end() { return m_events.end(); }
    reverse_iterator rbegin() { return m_events.rbegin(); }
    reverse_iterator rend() { return m_events.rend(); }
    CMidiEvent*& front() { return m_events.front(); }
    CMidiEvent*& back() { return m_events.back(); }
    // The changeable position of one read from this list.
    iterator Changeable(const_iterator at) { return m_events.erase(at.m_it, at.m_it); }

    void push_back(CMidiEvent* event) { m_events.push_back(event); }
    void push_front(CMidiEvent* event) { m_events.push_front(event); }
    void pop_back() { m_events.pop_back(); }
    void pop_front() { m_events.pop_front(); }
    iterator insert(const_iterator at, CMidiEvent* event) { return m_events.insert(at.m_it, event); }
    template <class Input>
    iterator insert(const_iterator at, Input first, Input last)
    {
        return m_events.insert(at.m_it, first, last);
    }
    iterator erase(const_iterator at) { return m_events.erase(at.m_it); }
    iterator erase(const_iterator first, const_iterator last) { return m_events.erase(first.m_it, last.m_it); }
    // Forgets the pointers without deleting their events: all, or those of
    // one event.
    void clear() { m_events.clear(); }
    void remove(const CMidiEvent* event)
    {
        m_events.remove_if([event](const CMidiEvent* held) { return held == event; });
    }
    void splice(const_iterator at, CMidiEventList& from) { m_events.splice(at.m_it, from.m_events); }
    void splice(const_iterator at, CMidiEventList& from, const_iterator one)
    {
        m_events.splice(at.m_it, from.m_events, one.m_it);
    }
    void splice(const_iterator at, CMidiEventList& from, const_iterator first, const_iterator last)
    {
        m_events.splice(at.m_it, from.m_events, first.m_it, last.m_it);
    }
    template <class Less>
    void sort(Less less)
    {
        m_events.sort(less);
    }
    void swap(CMidiEventList& other) noexcept { m_events.swap(other.m_events); }

private:
    Events m_events;
};

// Where an event stands among the events of its tick as the list gives
// them (SortMidiEvents finds it): a bank select at a program change of its
// channel, and a program change (or a bank select at one) after a note-on
// of its channel.
struct MidiEventStanding {
    bool atProgram = false;
    bool afterNote = false;
};

// The event order of the ZR-1/ZR-2 lists: earlier tick first; at one tick
// the marks (by ascending kind), then the other events by descending status
// (meta and system-exclusive events, pitch bends, channel pressure, program
// changes, control changes, key pressure, notes, note-offs), except that
// control changes among themselves go by value (higher first) and notes
// among themselves by earlier end, then higher key, then higher status. A
// bank select (controller 0
// or 32) takes effect at its channel's next program change, so the song's
// order of the two at one tick is the voice it plays: a bank select `at a
// program change` of its channel at its tick stands with it and compares
// equal with it, and the stable sort keeps the song's order of the two; one
// without stays among the control changes. A note takes the program its
// channel has when it starts, and a player merging a song's tracks applies
// a program change after a note-on of its channel at that tick only to the
// notes after it: a program change `after a note` (with the bank selects
// that stand with it) stays after the notes of its tick (before the
// note-offs), in the same order, so that it never plays the note before it.
// The other channel messages act on a sounding note at once, and keep
// their place before the notes. Answers -1, 0 or 1 and is a strict weak order, so a stable
// sort keeps events that compare equal in list order.
int CompareMidiEvents(const CMidiEvent& first, const CMidiEvent& second, MidiEventStanding firstStanding = {},
                      MidiEventStanding secondStanding = {});
// The order without regard to where the events stand in a list.
inline bool MidiEventLess(const CMidiEvent* a, const CMidiEvent* b) { return CompareMidiEvents(*a, *b) < 0; }
// Stable sort by that order, each event marked by where it stands in the
// given order: a bank select by whether a program change of its channel
// stands at its tick, a program change (and such a bank select) by whether
// a note-on of its channel comes before it at its tick.
void SortMidiEvents(CMidiEvent** first, CMidiEvent** last);
void SortMidiEvents(CMidiEventList& list);

// Moves the events an edit adds (in their order) into a list, after its
// events: the validation's sort puts them in time order. An edit sets a
// program change (or bank select) at a note's tick for that note, as the
// order of kinds puts it, so one of them that would follow a note-on of its
// channel at its tick that the list holds goes before the first such
// note-on instead; one that follows a note-on of its channel at its tick
// among the events added stays after it, as the events it was copied from
// stood.
void AddEditedEvents(CMidiEventList& list, CMidiEventList& added);

// The measure/beat/sub grid of the event dialogs: 120 ticks a measure, 24 a
// beat, on the stored ticks whatever the division.
struct GridPosition {
    uint32_t measure; // from 1
    uint32_t beat;    // 1..5
    uint32_t sub;     // 0..23
};
GridPosition TickToGrid(uint32_t tick);
uint32_t GridToTick(const GridPosition& position);
