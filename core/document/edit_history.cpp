#include "core/document/edit_history.h"

#include "core/services/app_services.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace {

// The main frame's Edit Undo command.
constexpr int kEditUndoCommand = 57643;
// "Start / Stop is specified incorrectly. Adjust Start / Stop point?"
constexpr int kMsgAdjustStartStop = msg::kAdjustStartStop;

// A note, control change or program change of the channel (-1: any).
bool IsRangeEvent(const CMidiEvent& e, int channel)
{
    if (e.m_length == 0) return false;
    const int status = e.GetByte(0);
    const int kind = status & 0xF0;
    if (kind != 0x90 && kind != 0xB0 && kind != 0xC0) return false;
    return channel == -1 || (status & 0x0F) == channel;
}

bool InTicks(const CMidiEvent& e, int from, int to)
{
    const int64_t tick = e.m_tick;
    return from <= tick && tick <= to;
}

// Moves an event's start and (when set) end tick.
void ShiftEvent(CMidiEvent& e, int64_t delta)
{
    e.SetTick(static_cast<uint32_t>(e.m_tick + delta));
    if (e.GetEndTick() != 0) e.SetEndTick(static_cast<uint32_t>(e.GetEndTick() + delta));
}

bool SameEvent(const CMidiEvent& a, const CMidiEvent& b)
{
    return a.GetMarkKind() == b.GetMarkKind() && a.m_tick == b.m_tick && a.GetEndTick() == b.GetEndTick() &&
           a.m_length == b.m_length && std::memcmp(a.GetData(), b.GetData(), a.m_length) == 0;
}

// SameEvent as the equality of a hash table, with a hash that agrees.
struct SameEventEqual {
    bool operator()(const CMidiEvent* a, const CMidiEvent* b) const { return SameEvent(*a, *b); }
};
struct SameEventHash {
    std::size_t operator()(const CMidiEvent* e) const
    {
        std::size_t h = std::hash<uint64_t>{}((uint64_t{e->m_tick} << 32) | e->GetEndTick());
        const uint8_t* data = e->GetData();
        for (uint32_t i = 0; i < e->m_length; ++i) h = h * 1099511628211u + data[i];
        return h ^ (static_cast<std::size_t>(e->m_length) << 8) ^ static_cast<std::size_t>(e->GetMarkKind() & 0xFF);
    }
};

// Every marker point is set again where it is; when the edit left one where
// it may not stand, the user either has the refused points cleared or has
// the edit undone.
void CheckMarkerPoints(CZR1Doc& doc)
{
    for (int kind = 1; kind < CZR1Doc::kMarkerKinds; ++kind) {
        if (doc.SetMarkerPoint(kind, doc.GetMarkerPoint(kind), 0)) continue;
        if (AppMessageBox(kMsgAdjustStartStop) == kIdOk) {
            for (int k = 1; k < CZR1Doc::kMarkerKinds; ++k)
                if (!doc.SetMarkerPoint(k, doc.GetMarkerPoint(k), 0)) doc.SetMarkerPoint(k, -1, 1);
        } else {
            MainFrame().UpdateEventViews();
            MainFrame().PostCommand(kEditUndoCommand);
        }
        return;
    }
}

} // namespace

// ---- commands and history ----

int CEditCommand::Do()
{
    const int result = OnDo();
    m_done = 1;
    return result;
}

int CEditCommand::Undo()
{
    const int result = OnUndo();
    m_done = 0;
    return result;
}

void CEditHistory::Execute(CEditCommand* command)
{
    if (!command && m_busy) return;
    m_command.reset(command);
    if (!command) return;
    m_busy = 1;
    try {
        command->Do();
        m_busy = 0;
    } catch (...) {
        m_busy = 0;
        Execute(nullptr);
    }
}

void CEditHistory::Toggle()
{
    m_busy = 1;
    try {
        if (m_command) {
            if (m_command->IsDone())
                m_command->Undo();
            else
                m_command->Do();
        }
        m_busy = 0;
    } catch (...) {
        m_busy = 0;
        Execute(nullptr);
    }
}

// ---- delete one event ----

CDeleteEventCommand::CDeleteEventCommand(CZR1Doc* doc, const CMidiEvent* event) : m_doc(doc), m_event(event)
{
    m_doc->SetModified(0);
}

CDeleteEventCommand::~CDeleteEventCommand() { delete m_held; }

int CDeleteEventCommand::OnDo()
{
    CMidiEventList& list = m_doc->EditMidiList();
    const auto it = std::find(list.begin(), list.end(), m_event);
    if (it == list.end()) return 0;
    if (m_event->GetMarkKind() != 0) m_doc->SetMarkerPoint(m_event->GetMarkKind(), -1, 0);
    m_next = std::next(it) == list.end() ? nullptr : *std::next(it);
    m_held = *it;
    list.erase(it);
    m_doc->ValidateMidiList(0);
    MainFrame().UpdateEventViews();
    return 1;
}

int CDeleteEventCommand::OnUndo()
{
    if (!m_held) return 0;
    if (m_event->GetMarkKind() != 0)
        m_doc->SetMarkerPoint(m_event->GetMarkKind(), static_cast<int>(m_event->m_tick), 0);
    CMidiEventList& list = m_doc->EditMidiList();
    // Before the event that followed it, where that is still in the list
    // (the validation may have deleted it): the place only counts among
    // the events of its tick that compare equal with it.
    const auto next = m_next ? std::find(list.begin(), list.end(), m_next) : list.end();
    list.insert(next, m_held);
    m_held = nullptr;
    m_doc->ValidateMidiList(0);
    MainFrame().UpdateEventViews();
    return 1;
}

// ---- duplicate or move a range ----

CDuplicateMoveCommand::CDuplicateMoveCommand(CZR1Doc* doc, int srcChannel, int srcStart, int srcEnd, int dstChannel,
                                             int dstTick, int mode)
    : m_doc(doc), m_srcChannel(srcChannel), m_srcStart(srcStart), m_srcEnd(srcEnd), m_dstChannel(dstChannel),
      m_dstTick(dstTick), m_mode(mode)
{
}

CDuplicateMoveCommand::~CDuplicateMoveCommand()
{
    DeleteHeld(m_sources);
    DeleteHeld(m_copies);
}

void CDuplicateMoveCommand::DeleteHeld(CEventArray& events)
{
    for (CMidiEvent* e : events) delete e;
    events.RemoveAll();
}

CMidiEvent* CDuplicateMoveCommand::CopyEvent(const CMidiEvent& source, int64_t delta) const
{
    auto* copy = new CMidiEvent(source);
    ShiftEvent(*copy, delta);
    if (m_dstChannel != -1 && copy->m_length > 0)
        copy->GetData()[0] = static_cast<uint8_t>((copy->GetByte(0) & 0xF0) | (m_dstChannel & 0x0F));
    return copy;
}

int CDuplicateMoveCommand::OnDo()
{
    CMidiEventList& list = m_doc->EditMidiList();
    for (auto it = list.begin(); it != list.end();) {
        CMidiEvent* e = *it;
        if (e->GetMarkKind() != 0 || !InTicks(*e, m_srcStart, m_srcEnd) || !IsRangeEvent(*e, m_srcChannel)) {
            ++it;
            continue;
        }
        auto copy = std::make_unique<CMidiEvent>(*e);
        m_sources.Add(copy.get());
        copy.release();
        if (m_mode == kMove) {
            delete e;
            it = list.erase(it);
        } else {
            ++it;
        }
    }

    const int64_t delta = static_cast<int64_t>(m_dstTick) - m_srcStart;
    CMidiEventList added;
    for (CMidiEvent* source : m_sources) {
        std::unique_ptr<CMidiEvent> copy(CopyEvent(*source, delta));
        auto inList = std::make_unique<CMidiEvent>(*copy);
        m_copies.Add(copy.get());
        copy.release();
        added.push_back(inList.get());
        inList.release();
    }
    AddEditedEvents(list, added);

    m_doc->ValidateMidiList(0);
    CheckMarkerPoints(*m_doc);
    m_doc->SetModified(0);
    MainFrame().UpdateEventViews();
    return 1;
}

int CDuplicateMoveCommand::OnUndo()
{
    CMidiEventList& list = m_doc->EditMidiList();
    // Each copy takes away the first event of the list that is the same as
    // it: of events the same as k copies, the first k go. Counted by kind of
    // event, that is one walk of the list however many events the edit
    // copied.
    std::unordered_map<const CMidiEvent*, int, SameEventHash, SameEventEqual> copies;
    for (const CMidiEvent* copy : m_copies) ++copies[copy];
    for (auto it = list.begin(); it != list.end() && !copies.empty();) {
        CMidiEvent* e = *it;
        const auto found = copies.find(e);
        if (found == copies.end()) {
            ++it;
            continue;
        }
        if (--found->second == 0) copies.erase(found);
        if (e->GetMarkKind() != 0) m_doc->SetMarkerPoint(e->GetMarkKind(), -1, 0);
        it = list.erase(it);
        delete e;
    }
    DeleteHeld(m_copies);

    if (m_mode == kMove) {
        for (CMidiEvent* source : m_sources) list.push_back(source);
        m_sources.RemoveAll();
        m_doc->ValidateMidiList(0);
    } else {
        DeleteHeld(m_sources);
    }
    m_doc->SetModified(0);
    MainFrame().UpdateEventViews();
    return 1;
}

// ---- erase a range ----

CEraseCommand::CEraseCommand(CZR1Doc* doc, int channel, int start, int end, int closeGap)
    : m_doc(doc), m_channel(channel), m_start(start), m_end(end), m_closeGap(closeGap)
{
}

CEraseCommand::~CEraseCommand()
{
    for (CMidiEvent* e : m_erased) delete e;
}

int CEraseCommand::OnDo()
{
    CMidiEventList& list = m_doc->EditMidiList();
    for (auto it = list.begin(); it != list.end();) {
        CMidiEvent* e = *it;
        if (e->GetMarkKind() == 0 && InTicks(*e, m_start, m_end) && IsRangeEvent(*e, m_channel)) {
            m_erased.Add(e);
            it = list.erase(it);
        } else {
            ++it;
        }
    }

    m_moved.RemoveAll();
    if (m_closeGap) {
        const int64_t gap = static_cast<int64_t>(m_end) - m_start;
        // Marks are moved after the walk: setting a marker point may replace
        // the mark events of the list.
        std::vector<std::pair<int, int>> marks;
        for (CMidiEvent* e : list) {
            const int kind = e->GetMarkKind();
            if (static_cast<int64_t>(e->m_tick) <= m_end) {
                if (kind > 0 && kind < kMarkKinds) m_markNotMoved[kind] = 1;
                continue;
            }
            ShiftEvent(*e, -gap);
            if (kind == 0)
                m_moved.Add(e);
            else if (kind < kMarkKinds)
                marks.emplace_back(kind, static_cast<int>(e->m_tick));
        }
        for (const auto& [kind, tick] : marks)
            if (!m_doc->SetMarkerPoint(kind, tick, 0)) m_markNotMoved[kind] = 1;
    }

    CheckMarkerPoints(*m_doc);
    m_doc->SetModified(0);
    MainFrame().UpdateEventViews();
    return 1;
}

int CEraseCommand::OnUndo()
{
    CMidiEventList& list = m_doc->EditMidiList();
    std::vector<std::pair<int, int>> marks;
    if (m_closeGap) {
        const int64_t gap = static_cast<int64_t>(m_end) - m_start;
        // Exactly what the erase moved goes back; an event that has left the
        // list since is not touched.
        std::unordered_set<const CMidiEvent*> present(list.begin(), list.end());
        for (CMidiEvent* e : m_moved)
            if (present.count(e) && e->GetMarkKind() == 0) ShiftEvent(*e, gap);
        for (CMidiEvent* e : list) {
            const int kind = e->GetMarkKind();
            if (kind <= 0 || kind >= kMarkKinds || m_markNotMoved[kind]) continue;
            if (static_cast<int64_t>(e->m_tick) <= m_start) continue;
            ShiftEvent(*e, gap);
            marks.emplace_back(kind, static_cast<int>(e->m_tick));
        }
    }
    m_moved.RemoveAll();

    for (CMidiEvent* e : m_erased) {
        if (e->GetMarkKind() != 0) m_doc->SetMarkerPoint(e->GetMarkKind(), static_cast<int>(e->m_tick), 0);
        list.push_back(e);
    }
    m_erased.RemoveAll();
    for (int32_t& flag : m_markNotMoved) flag = 0;
    m_doc->ValidateMidiList(0);
    // The marks' points are checked against the song as it is again, in
    // its order.
    for (const auto& [kind, tick] : marks) m_doc->SetMarkerPoint(kind, tick, 0);
    m_doc->SetModified(0);
    MainFrame().UpdateEventViews();
    return 1;
}

// ---- transpose ----

CTransposeCommand::CTransposeCommand(CZR1Doc* doc, int channel, int semitones, int from, int to)
    : m_doc(doc), m_channel(channel), m_semitones(semitones), m_from(from), m_to(to)
{
}

int CTransposeCommand::Shift(int semitones)
{
    const int usable = m_doc->GetUsableChannelCount();
    for (CMidiEvent* e : m_doc->EditMidiList()) {
        if (e->m_length < 2 || (e->GetByte(0) & 0xF0) != 0x90 || !InTicks(*e, m_from, m_to)) continue;
        const int channel = e->GetByte(0) & 0x0F;
        if (m_channel == -1 ? channel >= usable : channel != m_channel) continue;
        e->GetData()[1] = static_cast<uint8_t>(e->GetByte(1) + semitones);
    }
    m_doc->SetModified(0);
    MainFrame().UpdateEventViews();
    return 1;
}
