/*
 * Shows the notes of the GV channel as boxes as long as their scripts last, and lets the user
 * move, erase, drop and edit them. Painting and hit testing both measure a note by its script
 * through MeasureScript and fall back on the note's own end when that gives 0. Mouse positions
 * become ticks in HitArea, on which HitNote, the drag and the script drop build. Edits change the
 * document's MIDI list directly: a note is first inserted in start order and then trimmed against
 * its neighbours, after which the document is marked modified and the length, control bar, density
 * and script list are brought up to date.
 */
#include "editors/gvse_view.h"

#include "app/dialog_support.h"
#include "app/editor_host.h"
#include "app/editor_window.h"
#include "app/kwt_app.h"
#include "app/string_table.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "editors/proll_frame.h"
#include "strings/string_ids.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Box rows run from kBoxTop to kBoxBottom - 1 when painted. kSeparator is both the y of the line
// under the row and the last y that HitArea accepts.
constexpr int kBoxTop = 3;
constexpr int kBoxBottom = 29;
constexpr int kSeparator = 31;
// Ticks under the mouse are counted from this x, so it has to agree with the left edge the notes
// are drawn from.
constexpr int kHitLeft = 119;
// Highest script id that is drawn or accepted by a drop; ids start at 0.
constexpr unsigned kLastScriptId = 63;

// Row ground while the song's script set is not in use, then the fill of a note whose script has a
// length, then that of a note whose script measures 0.
const QColor kOffRow(224, 224, 224);
const QColor kScript(255, 0, 255);
const QColor kNoScript(192, 192, 192);

// Languages other than Korean and Chinese are measured as kOther.
CScoreGvMeasure::Language MeasureLanguage()
{
    switch (StringTable().GetLanguage()) {
    case ResLanguage::Korean: return CScoreGvMeasure::kKorean;
    case ResLanguage::Chinese: return CScoreGvMeasure::kChinese;
    default: return CScoreGvMeasure::kOther;
    }
}

} // namespace

CGVSEView::CGVSEView(CKwtApp& app, CPRollPanes& owner, QWidget* parent) : CPRollEventPane(app, owner, parent)
{
    SetChipMode(app.GetZRMode());
}

CGVSEView::~CGVSEView() = default;

// The base pane reaches its events through these two, so here it works on the same MIDI list that
// the painting, trimming and erasing below use.
const CMidiEventList& CGVSEView::EventList(const CZR1Doc& doc) const { return doc.GetMidiList(); }
CMidiEventList& CGVSEView::EditEventList(CZR1Doc& doc) const { return doc.EditMidiList(); }

void CGVSEView::ScrollOtherPanes(int code) { m_owner.ScrollStmPane(code, 0); }

const CMidiEvent* CGVSEView::EventAt(const QPoint& pos)
{
    uint32_t tick = 0;
    return HitNote(pos.x(), pos.y(), tick) ? FindNoteAt(tick) : nullptr;
}

// Includes the test for a document, so handlers that return early on false may use Doc()
// afterwards without testing it again.
bool CGVSEView::InUse() const
{
    const PRollModes modes = m_owner.Modes();
    return modes.GvRow() && !modes.NoStreamRow() && Doc();
}

// The channel must be 0 to 15 to fit the low four bits of a note-on status byte. When this is
// false the row is painted grey and refuses drops and the erase menu.
bool CGVSEView::SetInUse() const
{
    const CZR1Doc* doc = Doc();
    return doc && doc->GetGvScriptSet().GetType() == 1 && doc->GetGvScriptSet().GetChannel() <= 15;
}

int CGVSEView::GvChannel() const
{
    const CZR1Doc* doc = Doc();
    return doc ? int(doc->GetGvScriptSet().GetChannel()) : -1;
}

// The pane's own edits end in Refresh(this), which goes out to the host's event views; a refresh
// from another sender runs the base pane's refresh instead.
void CGVSEView::Refresh(const void* sender)
{
    if (!InUse()) return;
    if (sender == this) {
        m_owner.Host().UpdateEventViews();
        return;
    }
    CPRollPane::Refresh(sender);
}

// Script lengths may have changed, so the boxes are repainted first. The total length is renewed
// before the control bar is updated, so that the bar does not work from the old one.
void CGVSEView::OnGvChanged()
{
    if (!InUse()) return;
    repaint();
    Doc()->UpdateTotalLength();
    m_owner.Host().UpdateControlBar();
    Refresh(this);
}

// Does nothing when the map window is not open or its widget is not a script list.
void CGVSEView::ReloadScriptList()
{
    if (CEditorFrame* map = m_owner.Host().GetWindow(WindowKind::kGvScriptMap))
        if (auto* list = dynamic_cast<IGvScriptListView*>(map->widget())) list->ReloadScripts();
}

// ---------------------------------------------------------------------------
// Notes and their lengths

bool CGVSEView::IsGvNote(const CMidiEvent* e) const
{
    // Compares the whole status byte, so for GV channel 2 only events starting with 0x92 match.
    // The length test keeps out events of more than three bytes.
    return e && e->m_length <= 3 && e->GetByte(0) == 0x90 + GvChannel();
}

// Tells whether a GV note other than except starts exactly at this tick; notes that merely sound
// across it do not count. Needs a document.
bool CGVSEView::StartTaken(uint32_t start, const CMidiEvent* except) const
{
    for (const CMidiEvent* e : Doc()->GetMidiList())
        if (e != except && IsGvNote(e) && e->m_tick == start) return true;
    return false;
}

// The result depends on the GVSG switch and the language as well as on the script, so a note's
// length is asked for when needed and not stored in the event.
uint32_t CGVSEView::MeasureScript(unsigned id)
{
    CZR1Doc* doc = Doc();
    if (!doc) return 0;
    // The note's own length is 0 here: a refused script measures 0.
    return m_measure.Measure(*doc, id, 0, m_app.IsGVSGOn(), MeasureLanguage()).ticks;
}

// With start 480 and script length 120 the end is 600; with length 0 it is the event's own end
// tick. The sum is 64 bits wide so that a late note cannot wrap round.
uint64_t CGVSEView::SpanEnd(const CMidiEvent& e, uint32_t length) const
{
    return length != 0 ? uint64_t(e.m_tick) + length : uint64_t(e.GetEndTick());
}

// ---------------------------------------------------------------------------
// Hit tests

bool CGVSEView::HitArea(int x, int y, uint32_t& tick) const
{
    // Outside the row tick is left as it was, so callers may read it only after a true result or
    // after setting it themselves.
    if (x < kHitLeft || x >= DrawRight() || y < 0 || y > kSeparator) return false;
    // One column width to the right of kHitLeft is kPRollTicksPerColumn ticks after the visible
    // start. The product is taken in 64 bits and multiplied before dividing, to keep the part of a
    // column.
    const int64_t t = int64_t(x - kHitLeft) * kPRollTicksPerColumn / m_axis.columnWidth + int64_t(m_axis.VisibleStart());
    const uint32_t t32 = uint32_t(std::min<int64_t>(t, UINT32_MAX));
    // Past the song limit the result is still a miss, but tick is set to the limit.
    if (const CZR1Doc* doc = Doc(); doc && PRollBeyondLimit(*doc, t32)) {
        tick = PRollLimitTick(*doc);
        return false;
    }
    tick = t32;
    return true;
}

// Narrows the row to the height of the boxes, y 3 to 29, then leaves the tick to HitArea.
bool CGVSEView::HitNote(int x, int y, uint32_t& tick) const
{
    if (y < kBoxTop || y > kBoxBottom) return false;
    return HitArea(x, y, tick);
}

// Searches from the end of the list because Draw paints in list order: where boxes overlap, the
// later note lies on top and must be the one found.
const CMidiEvent* CGVSEView::FindNoteAt(uint32_t tick)
{
    CZR1Doc* doc = Doc();
    if (!doc) return nullptr;
    const CMidiEventList& list = doc->GetMidiList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const CMidiEvent* e = *it;
        if (!IsGvNote(e) || e->m_tick > tick) continue;
        // Both ends count as hits: a note at 100 with a script of 48 ticks answers to 100 through
        // 148. Without a script length the note's own end is used, but never one before its start,
        // so the start tick still hits.
        const uint32_t length = MeasureScript(e->GetByte(1));
        const uint64_t end = length != 0 ? uint64_t(e->m_tick) + length
                                         : uint64_t(e->m_tick) + (e->GetEndTick() - std::min(e->GetEndTick(), e->m_tick));
        if (tick <= end) return e;
    }
    return nullptr;
}

// Resolves overlaps by changing end ticks only. The placed note is itself cut at the next note
// that starts before its end, then the nearest earlier note that reaches past its start is cut
// there. Each direction stops at the first overlap, which relies on the list being in start order.
void CGVSEView::TrimNeighbours(CMidiEvent& n)
{
    CMidiEventList& list = Doc()->EditMidiList();
    auto self = std::find(list.begin(), list.end(), &n);
    // The note must already be in the list, or nothing is trimmed.
    if (self == list.end()) return;
    const uint8_t status = n.GetByte(0);
    auto sameChannelNote = [status](const CMidiEvent* e) { return e->m_length <= 3 && e->GetByte(0) == status; };
    for (auto it = std::next(self); it != list.end(); ++it) {
        const CMidiEvent* later = *it;
        if (!sameChannelNote(later) || later->m_tick >= n.GetEndTick()) continue;
        // A note of 100 to 200 followed by one at 150 now ends at 150. If the later one starts at
        // 100 as well, the end becomes 101, so that at least one tick remains.
        n.SetEndTick(later->m_tick > n.m_tick ? later->m_tick : n.m_tick + 1);
        break;
    }
    for (auto it = std::make_reverse_iterator(self); it != list.rend(); ++it) {
        CMidiEvent* earlier = *it;
        if (!sameChannelNote(earlier) || earlier->GetEndTick() <= n.m_tick) continue;
        // Likewise, an earlier note of 50 to 120 before a new one at 100 now ends at 100.
        earlier->SetEndTick(n.m_tick > earlier->m_tick ? n.m_tick : earlier->m_tick + 1);
        break;
    }
}

// ---------------------------------------------------------------------------
// Painting

void CGVSEView::Draw(QImage& picture)
{
    if (!InUse()) return;
    QPainter p(&picture);
    const int right = DrawRight();
    if (!SetInUse()) p.fillRect(QRect(kPRollLabelWidth, 0, width() - kPRollLabelWidth, kSeparator), kOffRow);
    p.setPen(Qt::black);
    p.drawLine(0, kSeparator, width(), kSeparator);
    p.drawText(QPoint(3, 10 + p.fontMetrics().ascent()), DlgText(str::kPRollGvSequence));
    PRollDrawGrid(p, m_axis, right, 0, kSeparator);
    p.save();
    // Keeps boxes out of the label column and off the area right of the time axis.
    p.setClipRect(QRect(kPRollLabelWidth, 0, std::max(0, right - kPRollLabelWidth), kSeparator));
    // List order decides which box covers which; FindNoteAt depends on it.
    for (const CMidiEvent* e : Doc()->GetMidiList())
        if (IsGvNote(e) && e->GetByte(1) <= kLastScriptId && (e->GetByte(0) & 0x0F) < m_channelCount) DrawNote(p, *e);
    // The copy being dragged comes last, so that it stays visible above the other notes.
    if (m_moving) DrawNote(p, *m_moving);
    p.restore();
    // Drawn after the restore so that the clip for the notes does not cut the band, which spans
    // the full height.
    DrawPlayBand(p, 0, height());
}

void CGVSEView::DrawNote(QPainter& p, const CMidiEvent& e)
{
    const uint32_t length = MeasureScript(e.GetByte(1));
    // The own length counts the end tick too: 100 to 149 is 50 ticks. An end before the start
    // counts as one tick.
    const uint32_t own = e.GetEndTick() >= e.m_tick ? e.GetEndTick() - e.m_tick + 1 : 1;
    const uint64_t boxEnd = uint64_t(e.m_tick) + (length != 0 ? length : own);
    const uint32_t first = m_axis.VisibleStart();
    if (boxEnd <= first || e.m_tick >= VisibleEnd()) return;
    // A note that began before the visible part starts at the label edge, while its right edge is
    // still measured from its true end.
    const int left = e.m_tick < first ? kPRollLabelWidth : m_axis.XOf(e.m_tick);
    const uint64_t rightPx =
        uint64_t(kPRollLabelWidth) + m_axis.Px(uint32_t(std::min<uint64_t>(boxEnd - first, UINT32_MAX)));
    const int right = int(std::min<uint64_t>(rightPx, uint64_t(DrawRight())));
    if (right <= left) return;
    // QRect built from two points includes both, hence the - 1 to end just before right.
    const QRect box(QPoint(left, kBoxTop), QPoint(right - 1, kBoxBottom - 1));
    const QColor colour = length != 0 ? kScript : kNoScript;
    if (m_lowColour) {
        p.fillRect(box, colour);
        return;
    }
    p.setPen(Qt::black);
    p.setBrush(colour);
    // A one pixel outline is drawn one pixel beyond the rectangle's width and height, so the
    // rectangle is made smaller to stay inside the box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
    p.save();
    // Intersecting keeps the clip set by Draw in force, so the id text of a narrow or partly
    // hidden box cannot spill over.
    p.setClipRect(box.adjusted(1, 1, -1, -1), Qt::IntersectClip);
    p.drawText(QPoint(left + 1, kBoxTop + 1 + p.fontMetrics().ascent()),
               DlgText(str::kPRollGvId) + QString::number(e.GetByte(1)));
    p.restore();
}

// ---------------------------------------------------------------------------
// Moving

void CGVSEView::mousePressEvent(QMouseEvent* event)
{
    if (!InUse() || OnRightPress(event)) return;
    // A press while a move holds the mouse belongs to that move.
    if (event->button() != Qt::LeftButton || m_captured) return;
    const bool stopped = IsStopped();
    if (stopped) setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    uint32_t tick = 0;
    const CMidiEvent* e = HitNote(pos.x(), pos.y(), tick) ? FindNoteAt(tick) : nullptr;
    if (e) {
        HoldForDrag(e);
        const uint32_t length = MeasureScript(e->GetByte(1));
        const uint64_t end = SpanEnd(*e, length);
        // Stricter than FindNoteAt, which accepts both ends: on a note of 100 to 148 a press at
        // 100 or 148 only selects, and 101 through 147 starts a move. Moves also need playback to
        // be stopped.
        if (stopped && e->m_tick < tick && tick < end) {
            BeginMove(e, tick, int64_t(end));
            CaptureMouse();
        }
    } else {
        m_selected = nullptr;
    }
    UpdateCursor();
    update();
}

void CGVSEView::mouseMoveEvent(QMouseEvent* event)
{
    if (!InUse()) return;
    // A move runs: the selection is the copy that follows the mouse.
    if (!m_captured || !m_selected || m_selected != m_moving.get()) {
        m_mode = kNone;
        UpdateCursor();
        return;
    }
    const QPoint pos = event->position().toPoint();
    uint32_t tick = 0;
    if (!HitArea(pos.x(), pos.y(), tick)) {
        m_mode = kMoveBlocked;
    } else {
        // m_grab1 is taken off so that the note keeps its place under the pointer: pointer tick
        // 230 with m_grab1 at 30 gives start 200. A start before 0 is shown at 0 but blocks the
        // move.
        int64_t start = int64_t(tick) - m_grab1;
        bool blocked = false;
        if (start < 0) {
            start = 0;
            blocked = true;
        }
        CMidiEvent& sel = *m_moving;
        // Must be worked out before SetTick overwrites the old start; the end is then shifted by
        // the same amount.
        const int64_t shift = start - int64_t(sel.m_tick);
        sel.SetTick(uint32_t(start));
        sel.SetEndTick(uint32_t(std::clamp<int64_t>(int64_t(sel.GetEndTick()) + shift, 0, UINT32_MAX)));
        if (StartTaken(uint32_t(start), &sel)) blocked = true;
        m_mode = blocked ? kMoveBlocked : kMove;
    }
    UpdateCursor();
    AutoScroll(pos.x());
}

// Places the note if the drop is valid, and otherwise hands a null to SettleMove. FinishDrag runs
// in either case, even without a document.
void CGVSEView::EndMove(const QPoint& pos)
{
    ReleaseCapture();
    CZR1Doc* doc = Doc();
    if (doc && m_moving && m_saved) {
        uint32_t tick = 0;
        const bool hit = HitArea(pos.x(), pos.y(), tick);
        CMidiEvent* placed = nullptr;
        if (m_mode == kMove && hit && int64_t(tick) >= m_grab1) {
            // The start is taken again from the release position, which may differ from the last
            // mouse move, so it is also checked again for a note starting there.
            const uint32_t start = uint32_t(int64_t(tick) - m_grab1);
            if (!StartTaken(start, nullptr)) {
                // Built from the saved event and not from the dragged copy, whose end may have
                // been clamped on the way.
                placed = new CMidiEvent(*m_saved);
                const int64_t shift = int64_t(start) - int64_t(m_saved->m_tick);
                placed->SetTick(start);
                placed->SetEndTick(uint32_t(std::clamp<int64_t>(int64_t(m_saved->GetEndTick()) + shift, 0, UINT32_MAX)));
                // Insertion has to come first, because TrimNeighbours looks the note up in the
                // list.
                InsertInStartOrder(placed);
                TrimNeighbours(*placed);
                doc->SetModified(0);
                if (doc->makeZR3NativeFormatForDensity()) m_owner.Host().UpdateDensityReportBar();
                ReloadScriptList();
            }
        }
        SettleMove(placed);
        repaint();
        doc->UpdateTotalLength();
        m_owner.Host().UpdateControlBar();
    }
    FinishDrag();
}

// ---------------------------------------------------------------------------
// The script editor

void CGVSEView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !InUse() || !IsStopped()) return;
    // A move still in progress is ended first, so that the lookup below sees the list as it stands
    // after the drop.
    if (m_captured) EndMove(event->position().toPoint());
    const CMidiEvent* e = EventAt(event->position().toPoint());
    if (!e) return;
    CZR1Doc* doc = Doc();
    const unsigned id = e->GetByte(1);
    CGvScriptSet& set = doc->GetGvScriptSet();
    CGvScriptEntry old;
    // An id without an entry is edited as an empty script carrying that id, so the comparison
    // below works for new scripts too.
    if (!set.GetEntryById(id, old)) old.SetId(id);
    CGvScriptEntry edited = old;
    if (RunGvScriptEdit(this, edited) != 1) {
        doc->SendGVSetup(1, 0, 1);
    } else {
        CGvScriptEntry fresh;
        fresh.Assign(edited);
        // The id always comes from the note, whatever the edited entry holds, so the script goes
        // back under the same id.
        fresh.SetId(id);
        // Closing the editor without a change leaves the document unmodified.
        if (fresh != old) {
            if (set.PutEntry(fresh, 1)) doc->SendGVSetup(1, 0, 1);
            doc->SetGVMapState(1, 1);
            doc->SetModified(0);
            ReloadScriptList();
            doc->UpdateTotalLength();
            m_owner.Host().UpdateControlBar();
            if (doc->makeZR3NativeFormatForDensity()) m_owner.Host().UpdateDensityReportBar();
        }
    }
    ClearDrag();
    Refresh(this);
}

// ---------------------------------------------------------------------------
// Erasing

void CGVSEView::contextMenuEvent(QContextMenuEvent* event)
{
    // No menu during a drag. The test relies on the order of the mode values: those after kNone up
    // to kMoveBlocked count as dragging.
    if (!InUse() || !SetInUse() || (m_mode != kNone && m_mode <= kMoveBlocked)) return;
    RunEraseMenu(event);
}

void CGVSEView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete || !InUse() || (m_mode != kNone && m_mode <= kMoveBlocked) ||
        (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        // Other keys, Delete with Ctrl or Shift, and Delete during a drag go to the base pane.
        CPRollPane::keyPressEvent(event);
        return;
    }
    event->accept();
    EraseAtCursor();
}

void CGVSEView::EraseEvent(const CMidiEvent* e)
{
    CZR1Doc* doc = Doc();
    if (!doc || !e || (e->GetByte(0) & 0xF0) != 0x90 || !ListHolds(e)) return;
    // The event is taken out of the list before it is deleted, so the list never holds a dead
    // pointer; e must not be used after this.
    doc->EditMidiList().remove(e);
    delete e;
    doc->SetModified(0);
    ShowErased(*doc);
    ReloadScriptList();
    Refresh(this);
}

// ---------------------------------------------------------------------------
// Script drop

int CGVSEView::CanDropScript(const QPoint& screenPoint)
{
    if (!InUse() || !SetInUse()) return 0;
    const QPoint pos = mapFromGlobal(screenPoint);
    uint32_t tick = 0;
    if (!HitArea(pos.x(), pos.y(), tick)) return 0;
    // Only an equal start refuses the drop. Landing inside a longer note is allowed, since
    // TrimNeighbours then shortens that note.
    return StartTaken(tick, nullptr) ? 0 : 1;
}

int CGVSEView::DropScript(const QPoint& screenPoint, int scriptId)
{
    if (!CanDropScript(screenPoint)) return 0;
    if (scriptId < 0 || scriptId > int(kLastScriptId)) return 0;
    const QPoint pos = mapFromGlobal(screenPoint);
    uint32_t tick = 0;
    if (!HitArea(pos.x(), pos.y(), tick)) return 1;
    CZR1Doc* doc = Doc();
    // A note-on with the script id as its key and velocity 100: script 5 on GV channel 2 gives
    // 0x92, 5, 100.
    const uint8_t bytes[3] = {uint8_t(0x90 + GvChannel()), uint8_t(scriptId), 100};
    // A script that measures 0 gives a note ending at its own start; the end is capped at the
    // largest 32 bit tick.
    const uint64_t end = uint64_t(tick) + MeasureScript(unsigned(scriptId));
    auto* note = new CMidiEvent(tick, uint32_t(std::min<uint64_t>(end, UINT32_MAX)), 3, bytes);
    InsertInStartOrder(note);
    TrimNeighbours(*note);
    doc->SetModified(0);
    doc->UpdateTotalLength();
    m_owner.Host().UpdateControlBar();
    if (doc->makeZR3NativeFormatForDensity()) m_owner.Host().UpdateDensityReportBar();
    ReloadScriptList();
    Refresh(this);
    repaint();
    return 1;
}
