// One note at a time per channel for a ZR-1/ZR-2 song: the notes of a
// channel that overlap follow each other (SequenceChannelNotes).
#include "core/document/song_note_overlaps.h"

#include "core/document/song_import_support.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

using namespace song_import_detail;

namespace {

constexpr int kChannelCount = 16;
constexpr int64_t kGap = 20;

int64_t Start(const CMidiEvent& e) { return int64_t{e.m_tick}; }
int64_t End(const CMidiEvent& e) { return int64_t{e.GetEndTick()}; }

// The notes of one channel waiting to follow each other. While notes join,
// they stand in the order they joined, with the latest end among them.
// Emptying the group looks them up by start (the earliest two, in a heap),
// by place (the note after a given one, in a list of places) and by end
// (the latest, in a heap from which notes that left drop out when they come
// to its top), so that a step costs the logarithm of the group whatever its
// size, in arrays rather than trees.
// A note in a group: the note, its place among the events given (kAfter
// for the rest of a note that follows later) and the number of the song's
// note it is (a piece of).
constexpr std::size_t kAfter = SIZE_MAX;
struct CHeldNote {
    std::unique_ptr<CMidiEvent> note;
    std::size_t place = kAfter;
    std::size_t origin = 0;
};

class COverlapGroup {
public:
    bool Empty() const { return m_joined.empty(); }
    int64_t Latest() const { return m_latest; }
    void Join(CHeldNote held)
    {
        m_latest = std::max(m_latest, End(*held.note));
        m_joined.push_back(std::move(held));
    }

    // Empties the group; every note or piece that stays goes to `keep`.
    template <class Keep>
    void Flush(Keep keep, uint64_t& work)
    {
        for (CHeldNote& held : m_joined) Place(std::move(held));
        m_joined.clear();
        m_latest = 0;
        while (m_count > 0) {
            ++work;
            if (m_count == 1) {
                keep(std::move(m_notes[m_first]));
                Clear();
                return;
            }
            const uint32_t p = PopEarliest();
            const uint32_t q = m_byStart.front().place;
            const int64_t qStart = Start(*m_notes[q].note);
            const int64_t qEnd = End(*m_notes[q].note);
            const bool outlasts = End(*m_notes[p].note) > qEnd;
            CHeldNote rest;
            if (outlasts) rest = {std::make_unique<CMidiEvent>(*m_notes[p].note), kAfter, m_notes[p].origin};
            const uint32_t after = m_next[p];
            CHeldNote held = Take(p);
            held.note->SetEndTick(static_cast<uint32_t>(qStart + kGap));
            if (End(*held.note) - Start(*held.note) > kGap) keep(std::move(held));
            if (!outlasts) continue;
            // The rest of the long note follows once the others ended; it
            // only ever moves later, so the group always shrinks.
            const int64_t latest = std::max(qEnd, LatestEndBut(after));
            if (latest < End(*rest.note) && latest > Start(*rest.note)) {
                rest.note->SetTick(static_cast<uint32_t>(latest));
                Place(std::move(rest));
            }
        }
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Key {
        int64_t value;  // a start, or an end
        uint32_t place;
    };
    // Earliest start first, of equal starts the earlier place; latest end
    // first.
    static bool LaterStart(const Key& a, const Key& b)
    {
        return a.value != b.value ? a.value > b.value : a.place > b.place;
    }
    static bool EarlierEnd(const Key& a, const Key& b) { return a.value < b.value; }

    // A note joins at the end of the places.
    void Place(CHeldNote held)
    {
        const uint32_t place = static_cast<uint32_t>(m_notes.size());
        m_byStart.push_back({Start(*held.note), place});
        std::push_heap(m_byStart.begin(), m_byStart.end(), LaterStart);
        m_byEnd.push_back({End(*held.note), place});
        std::push_heap(m_byEnd.begin(), m_byEnd.end(), EarlierEnd);
        m_notes.push_back(std::move(held));
        m_next.push_back(kNone);
        m_previous.push_back(m_last);
        if (m_last != kNone)
            m_next[m_last] = place;
        else
            m_first = place;
        m_last = place;
        ++m_count;
    }
    uint32_t PopEarliest()
    {
        std::pop_heap(m_byStart.begin(), m_byStart.end(), LaterStart);
        const uint32_t place = m_byStart.back().place;
        m_byStart.pop_back();
        return place;
    }
    // Out of the places; its entry in the heap of ends drops out later.
    CHeldNote Take(uint32_t place)
    {
        const uint32_t before = m_previous[place];
        const uint32_t after = m_next[place];
        (before != kNone ? m_next[before] : m_first) = after;
        (after != kNone ? m_previous[after] : m_last) = before;
        --m_count;
        return std::move(m_notes[place]);
    }
    bool Gone(uint32_t place) const { return !m_notes[place].note; }
    void DropGoneEnds()
    {
        while (!m_byEnd.empty() && Gone(m_byEnd.front().place)) {
            std::pop_heap(m_byEnd.begin(), m_byEnd.end(), EarlierEnd);
            m_byEnd.pop_back();
        }
    }
    // The latest end in the group but that of the note at `skipped` (kNone:
    // none skipped); 0 for no note.
    int64_t LatestEndBut(uint32_t skipped)
    {
        DropGoneEnds();
        if (m_byEnd.empty()) return 0;
        if (m_byEnd.front().place != skipped) return m_byEnd.front().value;
        std::pop_heap(m_byEnd.begin(), m_byEnd.end(), EarlierEnd);
        const Key held = m_byEnd.back();
        m_byEnd.pop_back();
        DropGoneEnds();
        const int64_t latest = m_byEnd.empty() ? 0 : m_byEnd.front().value;
        m_byEnd.push_back(held);
        std::push_heap(m_byEnd.begin(), m_byEnd.end(), EarlierEnd);
        return latest;
    }
    void Clear()
    {
        m_notes.clear();
        m_next.clear();
        m_previous.clear();
        m_byStart.clear();
        m_byEnd.clear();
        m_first = m_last = kNone;
        m_count = 0;
    }

    std::vector<CHeldNote> m_joined;
    int64_t m_latest = 0;
    // While the group empties: its notes by place (null once gone; a piece
    // that joins again comes last), the list of places still held, and the
    // two heaps.
    std::vector<CHeldNote> m_notes;
    std::vector<uint32_t> m_next;
    std::vector<uint32_t> m_previous;
    uint32_t m_first = kNone;
    uint32_t m_last = kNone;
    uint32_t m_count = 0;
    std::vector<Key> m_byStart;
    std::vector<Key> m_byEnd;
};

} // namespace

void SequenceChannelNotes(CMidiEventList& events, std::map<int, CNotesLeftOut>* lost, uint64_t* work,
                          CNotePieces* pieces)
{
    auto isNote = [](const CMidiEvent& e) { return IsNoteOnEvent(e) && e.GetByte(1) < 128; };

    // Each event that stays with its place among the events given; a piece
    // of a note that follows later has none (kAfter).
    std::vector<std::pair<std::size_t, std::unique_ptr<CMidiEvent>>> output;
    output.reserve(events.size());
    COverlapGroup groups[kChannelCount];
    // Each note of the song, which the notes in the groups carry the number
    // of, and whether some piece of it was kept.
    struct Origin {
        int channel;
        int key;
        bool sounds;  // it lasts: a note on and off at one tick sounds nothing
        bool kept;
    };
    std::vector<Origin> origins;
    // Every piece kept, by the note it is a piece of, when they are asked for.
    std::vector<std::pair<size_t, const CMidiEvent*>> kept;
    auto keep = [&](CHeldNote held) {
        origins[held.origin].kept = true;
        if (pieces) kept.push_back({held.origin, held.note.get()});
        output.push_back({held.place, std::move(held.note)});
    };
    uint64_t steps = 0;
    std::size_t read = 0;

    for (CMidiEvent* e : events) {
        std::unique_ptr<CMidiEvent> owned(e);
        const std::size_t place = read++;
        ++steps;
        // A note without length sounds nothing (the validation deletes it
        // and the load names it): it takes no note's time, nor cuts the
        // ones it starts with, which would lose them for nothing.
        if (!isNote(*e) || End(*e) <= Start(*e)) {
            output.push_back({place, std::move(owned)});
            continue;
        }
        COverlapGroup& group = groups[ChannelOf(*e)];
        if (!group.Empty() && Start(*e) > group.Latest() - kGap) group.Flush(keep, steps);
        origins.push_back({ChannelOf(*e), e->GetByte(1), End(*e) > Start(*e), false});
        group.Join({std::move(owned), place, origins.size() - 1});
    }
    events.clear();
    for (COverlapGroup& group : groups) group.Flush(keep, steps);
    if (lost) {
        for (const Origin& o : origins) {
            if (o.kept || !o.sounds) continue;
            (*lost)[o.channel].Add(o.key);
        }
    }
    if (pieces) {
        std::vector<int> piecesOf(origins.size(), 0);
        for (const auto& [origin, note] : kept) ++piecesOf[origin];
        for (const auto& [origin, note] : kept)
            if (piecesOf[origin] > 1)
                (*pieces)[origins[origin].channel][{note->m_tick, origins[origin].key}] = static_cast<int>(origin);
    }

    // By tick, and at one tick in the order given: a program change after
    // a note of its channel at its tick stays after it, as the song has it.
    std::stable_sort(output.begin(), output.end(), [](const auto& a, const auto& b) {
        return std::tie(a.second->m_tick, a.first) < std::tie(b.second->m_tick, b.first);
    });
    for (auto& [place, e] : output) {
        events.push_back(e.get());
        e.release();
    }
    if (work) *work = steps;
}
