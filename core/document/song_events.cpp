// The song's events and its time (core/document/song_events.h).
#include "core/document/song_events.h"

#include "core/services/song_change_services.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Holds the song's channel events, stream-PCM events and timing, and tells the song-change service
// before they are edited, copied over, taken or destroyed. Editors receive a mutable list, event
// or timing only after that call, while the velocity changes make it once and then rewrite bytes
// in place through one shared loop. The static helpers that copy a list or drop empty notes work
// on whatever they are given and make no such call, so their callers have to.
bool IsSongNoteOn(const CMidiEvent& e) { return e.m_length >= 2 && (e.GetByte(0) & 0xF0) == 0x90; }
int SongChannelOf(const CMidiEvent& e) { return e.GetByte(0) & 0x0F; }

// A sounding note keeps a velocity of at least 1: velocity 0 would turn it
// into a note-off and lose it.
uint8_t ClampSongVelocity(int old, long value)
{
    // Velocity 0 is already a note-off; raising it to 1 would start a note that was never there.
    if (old == 0) return 0;
    return static_cast<uint8_t>(std::clamp<long>(value, 1, 127));
}

} // namespace

// Runs in the destructor body, while the lists still exist, so a player can stop before their
// events go.
CSongEvents::~CSongEvents() { BeforeChange(); }

void CSongEvents::BeforeChange() const { SongChangeServices().BeforeSongChange(*this); }

CMidiEventList& CSongEvents::EditList()
{
    BeforeChange();
    return m_list;
}

CMidiEventList& CSongEvents::EditPcmList()
{
    BeforeChange();
    return m_pcmList;
}

CSongTiming& CSongEvents::EditTiming()
{
    BeforeChange();
    return m_timing;
}

CMidiEvent* CSongEvents::EditEvent(const CMidiEvent& event)
{
    // The stream-PCM list, the shorter, first.
    for (CMidiEventList* list : {&m_pcmList, &m_list}) {
        // The match is by address, not by content, and the search goes through const views because
        // nothing may change before the gate has been passed.
        const auto held = std::find(std::as_const(*list).begin(), std::as_const(*list).end(), &event);
        if (held == std::as_const(*list).end()) continue;
        BeforeChange();
        return *list->Changeable(held);
    }
    return nullptr;
}

void CSongEvents::CopyList(CMidiEventList& to, const CMidiEventList& from)
{
    for (const CMidiEvent* e : from) {
        // The unique_ptr holds the copy until push_back has succeeded, so an exception there does
        // not leak it.
        auto copy = std::make_unique<CMidiEvent>(*e);
        to.push_back(copy.get());
        copy.release();
    }
}

void CSongEvents::ClearEvents()
{
    BeforeChange();
    m_list.DeleteAll();
    m_pcmList.DeleteAll();
    m_timing.GetTempoMap().Reset(0, 0);
}

void CSongEvents::CopyInto(CSongEvents& out) const
{
    // Only `out` changes, so only its gate is called. CopyList appends, which is why `out` has to
    // be empty beforehand.
    out.BeforeChange();
    CopyList(out.m_list, m_list);
    CopyList(out.m_pcmList, m_pcmList);
    out.m_timing = m_timing;
}

void CSongEvents::TakeFrom(CSongEvents& from)
{
    BeforeChange();
    // Both songs lose or gain events here, so players of either one must stop first. Afterwards
    // `from` has empty lists but keeps its timing, which is copied rather than swapped.
    from.BeforeChange();
    m_list.DeleteAll();
    m_list.swap(from.m_list);
    m_pcmList.DeleteAll();
    m_pcmList.swap(from.m_pcmList);
    m_timing = from.m_timing;
}

uint32_t CSongEvents::GetEndTick() const
{
    if (m_list.empty()) return 0;
    uint32_t end = 0;
    bool noteSeen = false;
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
        if (((*it)->GetByte(0) & 0xF0) == 0x90) {
            end = (*it)->GetEndTick();
            noteSeen = true;
            break;
        }
    }
    const uint32_t lastTick = m_list.back()->m_tick;
    if (!noteSeen || lastTick > end) end = lastTick;
    for (const CMidiEvent* e : m_pcmList) end = std::max(end, e->GetEndTick());
    return end;
}

template <class Change>
bool CSongEvents::ChangeVelocities(int channel, int skipChannel, Change change)
{
    // A bad channel is refused before the gate, so it stops no player.
    if (!(channel >= 0 && channel <= 16) && channel != 255) return false;
    BeforeChange();
    if (channel != 16) {
        for (CMidiEvent* e : m_list) {
            // IsSongNoteOn accepts two-byte events, but the velocity is the third byte, hence the
            // extra length test.
            if (!IsSongNoteOn(*e) || e->m_length < 3) continue;
            if (channel != 255 && SongChannelOf(*e) != channel) continue;
            if (SongChannelOf(*e) == skipChannel) continue;
            e->GetData()[2] = change(e->GetByte(2));
        }
    }
    if (channel == 16 || channel == 255) {
        for (CMidiEvent* e : m_pcmList)
            if (IsSongNoteOn(*e) && e->m_length >= 3) e->GetData()[2] = change(e->GetByte(2));
    }
    return true;
}

// Velocity 64 at 50 % gives (3200 + 50) / 100 = 32; velocity 100 at 150 % gives 150 and is held at
// 127.
bool CSongEvents::ScaleVelocities(int channel, int percent, int skipChannel)
{
    return ChangeVelocities(channel, skipChannel, [percent](int v) {
        // Half up: velocity 1 at 50 % stays 1.
        return ClampSongVelocity(v, (static_cast<long>(v) * percent + 50) / 100);
    });
}

bool CSongEvents::CurveVelocities(int channel, int curve, int skipChannel)
{
    return ChangeVelocities(channel, skipChannel, [curve](int v) -> uint8_t {
        switch (curve) {
        // Raises quiet notes and keeps 127 fixed: velocity 32 gives sqrt(4064) = 63.7, rounded to
        // 64.
        case 0: return ClampSongVelocity(v, std::lround(std::floor(std::sqrt(127.0 * v) + 0.5)));
        // This is v * v / 127 rounded half up in integers: velocity 64 gives 8319 / 254 = 32, and
        // velocity 1 gives 0, which the clamp lifts back to 1.
        case 1: return ClampSongVelocity(v, (2L * v * v + 127) / 254);
        default: return static_cast<uint8_t>(v);
        }
    });
}

void CSongEvents::DropEmptyNotes(CEventArray& events, uint32_t (&latestEnd)[kChannels])
{
    for (uint32_t& end : latestEnd) end = 0;
    CEventArray kept(events.GetSize());
    std::vector<CMidiEvent*> dropped;
    for (CMidiEvent* e : events) {
        if (IsSongNoteOn(*e)) {
            if (e->m_tick == e->GetEndTick()) {
                dropped.push_back(e);
                continue;
            }
            latestEnd[SongChannelOf(*e)] = std::max(latestEnd[SongChannelOf(*e)], e->GetEndTick());
        }
        kept.Add(e);
    }
    events = std::move(kept);
    // Deleted only once `events` holds the kept array, so it never points at a freed event.
    for (CMidiEvent* e : dropped) delete e;
}
