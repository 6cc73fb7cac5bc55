// Changes of a song's events that do not pass the gate of its events
// (core/document/song_events.h), against the real song document: each line
// marked "refused" must not compile, though the song and its events are
// taken to change (not const) and only the list is read. Compiled with
// REFUSED defined, every marked line must hold an error and no other line
// may; compiled without it, the forms that read and the forms that change
// through the gate must compile with warnings as errors
// (cmake/event_change_refusals.cmake).
#include "core/document/zr1_doc.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>

#ifndef REFUSED
// Reading: a read list is a bidirectional range of const events, walked at
// no cost, and the standard algorithms take it.
static_assert(std::bidirectional_iterator<CMidiEventList::const_iterator>);
static_assert(std::is_same_v<decltype(*std::declval<const CMidiEventList&>().begin()), const CMidiEvent* const&>);
static_assert(sizeof(CMidiEventList::const_iterator) == sizeof(CMidiEventList::iterator));

int Read(const CZR1Doc& doc, const CSongEvents& events)
{
    int n = 0;
    for (const CMidiEvent* e : doc.GetMidiList()) n += e->GetByte(0);
    for (auto* e : doc.GetMidiListPCM()) n += static_cast<int>(e->m_tick);
    for (auto it = events.List().rbegin(); it != events.List().rend(); ++it) n += (*it)->GetPlayFlag();
    const CMidiEventList& list = events.List();
    if (!list.empty()) n += static_cast<int>(list.front()->m_tick + list.back()->GetEndTick());
    if (!list.empty()) n += (*std::prev(list.end()))->GetMarkKind();
    n += static_cast<int>(std::count_if(list.begin(), list.end(), [](const CMidiEvent* e) { return e->m_length > 2; }));
    n += std::find(list.begin(), list.end(), nullptr) == list.end();
    n += events.Timing().GetTempo();
    return n;
}

// Changing, through the gate: the Edit lists and an event found by reading.
void Change(CZR1Doc& doc, CSongEvents& events)
{
    for (CMidiEvent* e : doc.EditMidiList()) e->SetTick(0);
    for (auto* e : events.EditPcmList()) e->SetPlayFlag(0);
    CMidiEventList& list = events.EditList();
    CMidiEventList::const_iterator read = list.begin();
    if (read != list.end()) (*list.Changeable(read))->SetEndTick(1);
    if (!events.List().empty())
        if (CMidiEvent* e = events.EditEvent(*events.List().front())) e->GetData()[0] = 0x80;
    if (!doc.GetMidiListPCM().empty())
        if (CMidiEvent* e = doc.EditEvent(*doc.GetMidiListPCM().back())) e->SetStmTrack(1);
    events.EditTiming().SetTempo(120);
}
#else
void Refused1(CZR1Doc& doc) { for (CMidiEvent* e : doc.GetMidiList()) e->SetTick(0); } // refused
void Refused2(CZR1Doc& doc) { for (auto* e : doc.GetMidiListPCM()) e->SetPlayFlag(0); } // refused
void Refused3(CZR1Doc& doc) { CMidiEvent* e = doc.GetMidiList().front(); (void)e; } // refused
void Refused4(CZR1Doc& doc) { doc.GetMidiList().front()->SetEndTick(0); } // refused
void Refused5(CZR1Doc& doc) { doc.GetMidiList().back()->m_tick = 0; } // refused
void Refused6(CZR1Doc& doc) { (*doc.GetMidiList().begin())->GetData()[0] = 0x80; } // refused
void Refused7(CZR1Doc& doc) { (*doc.GetMidiListPCM().rbegin())->SetMarkKind(0); } // refused
void Refused8(CSongEvents& events) { CMidiEvent& e = *events.List().front(); (void)e; } // refused
void Refused9(CSongEvents& events) { CMidiEventList::iterator it = events.List().begin(); (void)it; } // refused
void Refused10(CSongEvents& events) { CMidiEvent* const* held = &*events.PcmList().begin(); (void)held; } // refused
void Refused11(CSongEvents& events) { auto e = *std::find(events.List().begin(), events.List().end(), nullptr); e->SetData(0, nullptr); } // refused
void Refused12(CSongEvents& events) { events.List().push_back(nullptr); } // refused
void Refused13(CSongEvents& events) { events.Timing().SetTempo(120); } // refused
void Refused14(const CSongEvents& events) { events.EditEvent(*events.List().front()); } // refused
#endif
