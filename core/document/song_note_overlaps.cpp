// One note at a time per channel for a ZR-1/ZR-2 song: the notes of a
// channel that overlap follow each other (CSongImport::SequenceOverlappingNotes).
#include "core/document/song_note_overlaps.h"

#include "core/document/song_import.h"
#include "core/document/song_import_support.h"
#include "core/document/zr1_doc.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <unordered_map>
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
// Emptying the group looks them up by start (the earliest two), by place
// (the note after a given one) and by end (the latest but one note), each
// in a sorted index, so that a step costs the logarithm of the group
// whatever its size.
class COverlapGroup {
public:
    bool Empty() const { return m_joined.empty(); }
    int64_t Latest() const { return m_latest; }
    void Join(std::unique_ptr<CMidiEvent> note)
    {
        m_latest = std::max(m_latest, End(*note));
        m_joined.push_back(std::move(note));
    }

    // Empties the group; every note or piece that stays goes to `keep`, and
    // `pieceOf` learns which note of the song a piece is a piece of.
    template <class Keep, class PieceOf>
    void Flush(Keep keep, PieceOf pieceOf, uint64_t& work)
    {
        for (std::unique_ptr<CMidiEvent>& note : m_joined) Place(std::move(note));
        m_joined.clear();
        m_latest = 0;
        while (!m_byPlace.empty()) {
            ++work;
            if (m_byPlace.size() == 1) {
                keep(std::move(m_byPlace.begin()->second));
                Clear();
                return;
            }
            const uint64_t p = m_byStart.begin()->second;
            const uint64_t q = std::next(m_byStart.begin())->second;
            const CMidiEvent& qe = *m_byPlace.at(q);
            const int64_t qStart = Start(qe);
            const int64_t qEnd = End(qe);
            const bool outlasts = End(*m_byPlace.at(p)) > qEnd;
            std::unique_ptr<CMidiEvent> rest;
            if (outlasts) {
                rest = std::make_unique<CMidiEvent>(*m_byPlace.at(p));
                pieceOf(m_byPlace.at(p).get(), rest.get());
            }
            std::unique_ptr<CMidiEvent> note = Take(p);
            note->SetEndTick(static_cast<uint32_t>(qStart + kGap));
            if (End(*note) - Start(*note) > kGap) keep(std::move(note));
            if (!outlasts) continue;
            // The rest of the long note follows once the others ended; it
            // only ever moves later, so the group always shrinks.
            const int64_t latest = std::max(qEnd, LatestEndBut(m_byPlace.upper_bound(p)));
            if (latest < End(*rest) && latest > Start(*rest)) {
                rest->SetTick(static_cast<uint32_t>(latest));
                Place(std::move(rest));
            }
        }
    }

private:
    void Place(std::unique_ptr<CMidiEvent> note)
    {
        const uint64_t place = m_nextPlace++;
        m_byStart.emplace(Start(*note), place);
        m_ends.insert(End(*note));
        m_byPlace.emplace(place, std::move(note));
    }
    std::unique_ptr<CMidiEvent> Take(uint64_t place)
    {
        auto found = m_byPlace.find(place);
        std::unique_ptr<CMidiEvent> note = std::move(found->second);
        m_byPlace.erase(found);
        m_byStart.erase({Start(*note), place});
        m_ends.erase(m_ends.find(End(*note)));
        return note;
    }
    // The latest end in the group but that of the note at `skipped` (none
    // when it is the end of the group); 0 for no note.
    int64_t LatestEndBut(std::map<uint64_t, std::unique_ptr<CMidiEvent>>::const_iterator skipped) const
    {
        if (m_ends.empty()) return 0;
        auto latest = m_ends.rbegin();
        if (skipped == m_byPlace.end() || *latest != End(*skipped->second)) return *latest;
        return m_ends.size() >= 2 ? *std::next(latest) : 0;
    }
    void Clear()
    {
        m_byPlace.clear();
        m_byStart.clear();
        m_ends.clear();
        m_nextPlace = 0;
    }

    std::vector<std::unique_ptr<CMidiEvent>> m_joined;
    int64_t m_latest = 0;
    // While the group empties: its notes by the place they joined at (a
    // piece that joins again comes last), by start and place, and their
    // ends.
    std::map<uint64_t, std::unique_ptr<CMidiEvent>> m_byPlace;
    std::set<std::pair<int64_t, uint64_t>> m_byStart;
    std::multiset<int64_t> m_ends;
    uint64_t m_nextPlace = 0;
};

} // namespace

void SequenceChannelNotes(CMidiEventList& events, std::map<int, CNotesLeftOut>* lost, uint64_t* work)
{
    auto isNote = [](const CMidiEvent& e) { return IsNoteOnEvent(e) && e.GetByte(1) < 128; };

    std::vector<std::unique_ptr<CMidiEvent>> output;
    COverlapGroup groups[kChannelCount];
    // Which note of the song each note in the groups is a piece of, and
    // whether some piece of it was kept.
    struct Origin {
        int channel;
        int key;
        bool sounds;  // it lasts: a note on and off at one tick sounds nothing
        bool kept;
    };
    std::vector<Origin> origins;
    std::unordered_map<const CMidiEvent*, size_t> originOf;
    auto keep = [&](std::unique_ptr<CMidiEvent> note) {
        if (auto it = originOf.find(note.get()); it != originOf.end()) origins[it->second].kept = true;
        output.push_back(std::move(note));
    };
    auto pieceOf = [&](const CMidiEvent* note, const CMidiEvent* piece) {
        if (auto it = originOf.find(note); it != originOf.end()) originOf[piece] = it->second;
    };
    uint64_t steps = 0;

    for (CMidiEvent* e : events) {
        std::unique_ptr<CMidiEvent> owned(e);
        ++steps;
        if (!isNote(*e)) {
            output.push_back(std::move(owned));
            continue;
        }
        COverlapGroup& group = groups[ChannelOf(*e)];
        if (!group.Empty() && Start(*e) > group.Latest() - kGap) group.Flush(keep, pieceOf, steps);
        originOf[e] = origins.size();
        origins.push_back({ChannelOf(*e), e->GetByte(1), End(*e) > Start(*e), false});
        group.Join(std::move(owned));
    }
    events.clear();
    for (COverlapGroup& group : groups) group.Flush(keep, pieceOf, steps);
    if (lost) {
        for (const Origin& o : origins) {
            if (o.kept || !o.sounds) continue;
            (*lost)[o.channel].Add(o.key);
        }
    }

    std::stable_sort(output.begin(), output.end(),
                     [](const std::unique_ptr<CMidiEvent>& a, const std::unique_ptr<CMidiEvent>& b) {
                         return a->m_tick < b->m_tick;
                     });
    for (auto& e : output) {
        events.push_back(e.get());
        e.release();
    }
    if (work) *work = steps;
}

int CSongImport::SequenceOverlappingNotes(std::map<int, CNotesLeftOut>* lost)
{
    SequenceChannelNotes(m_doc.m_events.List(), lost);
    return 1;
}
