#include "core/document/zr1_tie_merge.h"

#include "core/document/song_import_support.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <tuple>
#include <vector>

using namespace song_import_detail;

namespace {

constexpr int kChannelCount = 16;
constexpr uint8_t kCutVelocity = 0xFF;
constexpr int kTied = -1;

bool IsNote(const CMidiEvent* e) { return IsNoteOnEvent(*e); }
bool IsCut(const CMidiEvent* e) { return e->GetByte(2) == kCutVelocity; }
// A channel message other than a note: kept, and cut by the notes after it.
bool IsOtherChannelMessage(const CMidiEvent* e) { return !IsNote(e) && e->GetByte(0) < 0xF0; }

// One pass as the rule reads: at each note, a walk of its channel's kept
// events. True when it merged a note.
bool ScanPass(CMidiEventList& list)
{
    bool merged = false;
    std::vector<CMidiEvent*> kept;
    // Per channel the kept events that may still reach a later note.
    std::vector<CMidiEvent*> open[kChannelCount];
    for (CMidiEvent* r : list) {
        if (!IsNote(r)) {
            kept.push_back(r);
            if (r->GetByte(0) < 0xF0) open[song_import_detail::ChannelOf(*r)].push_back(r);
            continue;
        }
        auto& channel = open[song_import_detail::ChannelOf(*r)];
        if (IsCut(r)) {
            for (CMidiEvent* s : channel)
                if (s->GetEndTick() > r->m_tick) s->SetEndTick(r->m_tick + 10);
            delete r;
            continue;
        }
        channel.erase(std::remove_if(channel.begin(), channel.end(),
                                     [&](const CMidiEvent* s) { return s->GetEndTick() < r->m_tick; }),
                      channel.end());
        bool taken = false;
        for (CMidiEvent* s : channel) {
            const bool reaches = s->GetMarkKind() == kTied || s->GetEndTick() > r->m_tick;
            if (!reaches) continue;
            if (IsNote(s) && s->GetByte(1) == r->GetByte(1)) {
                s->SetEndTick(r->GetEndTick());
                s->SetMarkKind(r->GetMarkKind());
                taken = true;
                break;
            }
            s->SetEndTick(r->m_tick + 10);
        }
        if (taken) {
            delete r;
            merged = true;
            continue;
        }
        kept.push_back(r);
        channel.push_back(r);
    }
    list.clear();
    list.insert(list.end(), kept.begin(), kept.end());
    return merged;
}

// The pass below holds when each channel's notes come in tick order and no
// other channel message is tied: then a kept event that no longer reaches
// a note never reaches a later one and is never changed again.
bool InChannelTickOrder(const CMidiEventList& list)
{
    uint32_t last[kChannelCount] = {};
    for (const CMidiEvent* e : list) {
        if (IsOtherChannelMessage(e) && e->GetMarkKind() == kTied) return false;
        if (!IsNote(e)) continue;
        uint32_t& tick = last[song_import_detail::ChannelOf(*e)];
        if (e->m_tick < tick) return false;
        tick = e->m_tick;
    }
    return true;
}

// The other channel messages of one channel that may still be cut. Each
// note cuts those kept before a place (all of them, or those before the
// note it merges into) to one end: the messages are held by the place they
// were kept at, in runs of places that share an end, so that a cut costs
// the runs it joins into one, and those whose end a note has reached leave
// by the runs, earliest end first.
class COpenMessages {
public:
    void Add(CMidiEvent* e, uint64_t place)
    {
        m_events.emplace(place, e);
        NewRun(place, e->GetEndTick());
    }
    // The messages that end at or before `tick` no longer reach a note:
    // they keep that end.
    void EndAt(uint32_t tick)
    {
        while (!m_byEnd.empty() && std::get<0>(m_byEnd.top()) <= tick) {
            const auto [end, id, start] = m_byEnd.top();
            m_byEnd.pop();
            const auto run = m_runs.find(start);
            if (run == m_runs.end() || run->second.id != id) continue;  // joined into a later run
            const auto next = std::next(run);
            const auto last = next == m_runs.end() ? m_events.end() : m_events.lower_bound(next->first);
            for (auto it = m_events.lower_bound(start); it != last; it = m_events.erase(it)) it->second->SetEndTick(end);
            m_runs.erase(run);
        }
    }
    // Every message kept before `place` (all of them: kAll) ends at `end`.
    void Cut(uint64_t place, uint32_t end)
    {
        if (place == 0 || m_events.empty()) return;
        if (place != kAll) {
            // The run that holds the place goes on after it with its end.
            const auto at = m_runs.lower_bound(place);
            if ((at == m_runs.end() || at->first != place) && at != m_runs.begin())
                NewRun(place, std::prev(at)->second.end);
        }
        m_runs.erase(m_runs.begin(), m_runs.lower_bound(place));
        NewRun(0, end);
    }
    static constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();
    // The messages left keep the end of their run.
    void Finish()
    {
        for (const auto& [place, e] : m_events) e->SetEndTick(std::prev(m_runs.upper_bound(place))->second.end);
        m_events.clear();
        m_runs.clear();
        m_byEnd = {};
    }

private:
    struct Run {
        uint32_t end;
        uint64_t id;
    };
    void NewRun(uint64_t start, uint32_t end)
    {
        const uint64_t id = m_nextId++;
        m_runs[start] = {end, id};
        m_byEnd.emplace(end, id, start);
    }
    std::map<uint64_t, CMidiEvent*> m_events;
    // A run from its first place to the next run's.
    std::map<uint64_t, Run> m_runs;
    using Entry = std::tuple<uint32_t, uint64_t, uint64_t>;  // end, run id, first place
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> m_byEnd;
    uint64_t m_nextId = 0;
};

// One pass for a list in channel tick order. Once a kept note no longer
// reaches a note it is dropped; the notes that reach are one a key at most.
bool OrderedPass(CMidiEventList& list)
{
    struct Kept {
        CMidiEvent* note;
        uint64_t place;
    };
    bool merged = false;
    std::vector<CMidiEvent*> kept;
    std::vector<Kept> notes[kChannelCount];
    COpenMessages messages[kChannelCount];
    uint64_t places[kChannelCount] = {};
    for (CMidiEvent* r : list) {
        const int channel = song_import_detail::ChannelOf(*r);
        if (!IsNote(r)) {
            kept.push_back(r);
            if (r->GetByte(0) < 0xF0) messages[channel].Add(r, places[channel]++);
            continue;
        }
        const uint32_t tick = r->m_tick;
        std::vector<Kept>& open = notes[channel];
        if (IsCut(r)) {
            for (const Kept& k : open)
                if (k.note->GetEndTick() > tick) k.note->SetEndTick(tick + 10);
            messages[channel].EndAt(tick);
            messages[channel].Cut(COpenMessages::kAll, tick + 10);
            delete r;
            continue;
        }
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](const Kept& k) {
                                      const uint32_t end = k.note->GetEndTick();
                                      return !(end > tick || (end == tick && k.note->GetMarkKind() == kTied));
                                  }),
                   open.end());
        const auto into = std::find_if(open.begin(), open.end(),
                                       [&](const Kept& k) { return k.note->GetByte(1) == r->GetByte(1); });
        for (auto it = open.begin(); it != into; ++it) it->note->SetEndTick(tick + 10);
        messages[channel].EndAt(tick);
        messages[channel].Cut(into == open.end() ? COpenMessages::kAll : into->place, tick + 10);
        if (into != open.end()) {
            into->note->SetEndTick(r->GetEndTick());
            into->note->SetMarkKind(r->GetMarkKind());
            delete r;
            merged = true;
            continue;
        }
        kept.push_back(r);
        open.push_back({r, places[channel]++});
    }
    for (COpenMessages& m : messages) m.Finish();
    list.clear();
    list.insert(list.end(), kept.begin(), kept.end());
    return merged;
}

void ClearTies(CMidiEventList& list)
{
    for (CMidiEvent* e : list)
        if (e->GetMarkKind() == kTied) e->SetMarkKind(0);
}

} // namespace

void MergeZr1TiedNotes(CMidiEventList& list, int* passes)
{
    int count = 0;
    for (bool merged = true; merged; ++count) merged = InChannelTickOrder(list) ? OrderedPass(list) : ScanPass(list);
    ClearTies(list);
    if (passes) *passes = count;
}

void MergeZr1TiedNotesByScanning(CMidiEventList& list)
{
    while (ScanPass(list)) {
    }
    ClearTies(list);
}
