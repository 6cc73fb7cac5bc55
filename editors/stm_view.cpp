/*
 * Shows the notes of the song's PCM event list as boxes on two tracks and lets the user move,
 * stretch, pan, erase and drop them. A mouse position becomes a track and a tick, which select a
 * note; a drag then changes that note's edge in place or moves a copy that is put in the list on
 * release. Wave slots and pair messages decide whether a note takes one track or both, which
 * drives conflicts and colours. After an edit the track toggles, the notes' play flags and the
 * stored count of enabled tracks must be brought into step, in that order.
 */
#include "editors/stm_view.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "app/panpot_dlg.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/document/song_clock.h"
#include "core/document/zr1_doc.h"
#include "editors/proll_frame.h"
#include "editors/proll_ids.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {

// The boxes lie at y 3 to 33 and 38 to 68, with the separators at 35 and 70 below them. Hit tests
// count ticks from x 119.
constexpr int kTrack1Top = 3;
constexpr int kTrack1Bottom = 33;
constexpr int kTrack2Top = 38;
constexpr int kTrack2Bottom = 68;
constexpr int kSeparator1 = 35;
constexpr int kSeparator2 = 70;
constexpr int kHitLeft = 119;

const QColor kOffRow(224, 224, 224);
const QColor kMono(0, 255, 64);
const QColor kMonoOff(0, 128, 64);
const QColor kStereo(255, 128, 0);
const QColor kStereoOff(128, 64, 0);
const QColor kNoWave(192, 192, 192);
const QColor kNoWaveOff(128, 128, 128);
const QColor kPartner(255, 192, 0);
const QColor kPartnerOff(128, 96, 0);

// A slot counts as in use only when it exists and its program is set, so callers may pass a slot
// number that yields no item.
bool InUseSlot(const CStreamPcmSlots& waves, int slot)
{
    const CWaveItem* item = waves.GetSlot(slot);
    return item && item->GetProgram() != CWaveItem::kUnset;
}

} // namespace

CSTMView::CSTMView(CKwtApp& app, CPRollPanes& owner, QWidget* parent) : CPRollEventPane(app, owner, parent)
{
    setMouseTracking(true);
    // This runs before the combos and toggles are created, which is why SetChipMode tests
    // m_combo[0] before it touches them.
    SetChipMode(app.GetZRMode());

    for (int i = 0; i < 2; ++i) {
        auto* combo = new QComboBox(this);
        combo->setFocusPolicy(Qt::NoFocus);
        combo->setGeometry(53, i == 0 ? 5 : 40, 40, 25);
        m_combo[i] = combo;

        auto* toggle = new QPushButton(this);
        SetCtrlId(toggle, i == 0 ? ctl::kPRollStmTrack1 : ctl::kPRollStmTrack2);
        toggle->setCheckable(true);
        toggle->setIcon(PRollTrackIcon());
        toggle->setIconSize(QSize(16, 16));
        toggle->setFocusPolicy(Qt::NoFocus);
        toggle->setGeometry(95, i == 0 ? 5 : 40, 20, 25);
        const QString tip = DlgText(i == 0 ? str::kPRollStmCh1 : str::kPRollStmCh2);
        toggle->setToolTip(tip);
        toggle->setAccessibleName(tip);
        // The toggle has already changed when the click arrives.
        const int track = i + 1;
        // The clicked signal comes from the user only; setChecked does not emit it. Code can
        // therefore change a toggle through SetTrackChecked without starting a reservation change
        // again.
        connect(toggle, &QPushButton::clicked, this, [this, track] { OnEnableTrack(track); });
        m_toggle[i] = toggle;
    }

    // The initial state follows the document's reservation.
    FillCombos();
    if (const CZR1Doc* doc = Doc(); doc && InUse()) {
        const int setting = doc->GetStreamPcmSetting();
        if (setting == 2) {
            SetTrackChecked(1, true);
            SetTrackChecked(2, true);
        } else if (setting == 1) {
            // A setting of 1 does not say which track it means, so the notes with play flag 1
            // decide. When no note has it, track 1 is taken.
            SyncTrackChecks(0);
            if (!IsTrackChecked(1) && !IsTrackChecked(2)) SetTrackChecked(1, true);
        } else {
            SetTrackChecked(1, false);
            SetTrackChecked(2, false);
        }
    }
    UpdateControlsShown();
}

CSTMView::~CSTMView() = default;

const CMidiEventList& CSTMView::EventList(const CZR1Doc& doc) const { return doc.GetMidiListPCM(); }
CMidiEventList& CSTMView::EditEventList(CZR1Doc& doc) const { return doc.EditMidiListPCM(); }

void CSTMView::ScrollOtherPanes(int code) { m_owner.ScrollGvPane(code, 0); }

const CMidiEvent* CSTMView::EventAt(const QPoint& pos)
{
    int track = 0;
    uint32_t tick = 0;
    return HitTrack(pos.x(), pos.y(), track, tick) ? FindEventAt(track, tick) : nullptr;
}

bool CSTMView::InUse() const { return !m_owner.Modes().NoStreamRow(); }

void CSTMView::resizeEvent(QResizeEvent* event)
{
    CPRollPane::resizeEvent(event);
    UpdateControlsShown();
}

void CSTMView::UpdateControlsShown()
{
    const bool on = InUse();
    for (int i = 0; i < 2; ++i) {
        m_combo[i]->setVisible(on);
        m_toggle[i]->setVisible(on);
    }
}

void CSTMView::SetControlsEnabled(bool on)
{
    for (int i = 0; i < 2; ++i) {
        m_combo[i]->setEnabled(on);
        m_toggle[i]->setEnabled(on);
    }
}

void CSTMView::SetChipMode(ChipMode mode)
{
    CPRollEventPane::SetChipMode(mode);
    if (m_combo[0]) UpdateControlsShown();
}

void CSTMView::EnableControls()
{
    if (InUse()) SetControlsEnabled(true);
}

void CSTMView::Refresh(const void* sender)
{
    if (!InUse()) return;
    // Edits in this pane call Refresh(this), which only passes the change on to the event views.
    // The work on this pane itself is done for other senders.
    if (sender == this) {
        m_owner.Host().UpdateEventViews();
        return;
    }
    const TMidiOutCtrl* engine = m_owner.Host().HostEngine();
    // The combos and toggles are locked while the engine is busy, except when a device image
    // transfer is what keeps it busy.
    const bool playing = engine && engine->IsBusy() && !m_owner.PlayPosition().transferring;
    SetControlsEnabled(!playing);
    // Follows the play position and repaints at once.
    CPRollPane::Refresh(sender);
}

// ---------------------------------------------------------------------------
// Notes, waves and conflicts

bool CSTMView::IsStmNote(const CMidiEvent* e) const
{
    // The list also holds pair messages and channel setup, so nearly every loop here filters with
    // this test. It accepts up to three bytes with a status of 0x90 to 0x9F.
    return e && e->m_length <= 3 && (e->GetByte(0) & 0xF0) == 0x90;
}

// Any stored value other than 2 counts as track 1, so the result can index used[3] and pick a
// toggle without a further check.
int CSTMView::TrackOf(const CMidiEvent& e) { return e.GetStmTrack() == 2 ? 2 : 1; }

// Goes from the note's key to its slot, takes that slot's wave ID, and returns the first slot in
// use with the same ID. If key 60 leads to slot 5 with ID 7 and slot 2 also carries ID 7, the
// result is slot 2. slotOut is written only on success.
const CWaveItem* CSTMView::WaveEntry(const CMidiEvent& e, int* slotOut) const
{
    const CZR1Doc* doc = Doc();
    if (!doc) return nullptr;
    const CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    const CWaveItem* item = waves.GetSlot(waves.FindSlotByKey(e.GetByte(1)));
    if (!item || item->GetWaveId() == CWaveItem::kUnset) return nullptr;
    const uint32_t id = item->GetWaveId();
    for (int i = 0; i < CStreamPcmSlots::kItems; ++i) {
        const CWaveItem* entry = waves.GetSlot(i);
        if (entry->GetProgram() != CWaveItem::kUnset && entry->GetWaveId() == id) {
            if (slotOut) *slotOut = i;
            return entry;
        }
    }
    return nullptr;
}

bool CSTMView::HasWaveEntry(const CMidiEvent& e) const { return WaveEntry(e) != nullptr; }

// Returns 1 when the slot is paired at the note, 0 when a message parted it, and -1 when no
// message names it. The last matching message wins, and other is written only when there is one.
int CSTMView::PairState(const CMidiEvent& e, int slot, int& other) const
{
    const CZR1Doc* doc = Doc();
    int state = -1;
    if (!doc) return state;
    // Pair messages before the note in the list (all of them for a note the
    // list does not hold) that start at or before it.
    for (const CMidiEvent* m : doc->GetMidiListPCM()) {
        if (m == &e) break;
        if (m->m_tick > e.m_tick || m->Classify() != kEventStmPair) continue;
        const int a = m->GetByte(8);
        const int b = m->GetByte(9);
        if (a != slot && b != slot) continue;
        // Byte 7 at zero means paired. With such a message at tick 0 and one with byte 7 at 1 at
        // tick 480, a note at 240 gives 1, and a note at 480 listed after the second message gives
        // 0.
        state = m->GetByte(7) == 0 ? 1 : 0;
        other = a == slot ? b : a;
    }
    return state;
}

// Outside the ZR-3 mode, or without a pair slot, the wave's own stereo flag decides. In ZR-3 mode
// a paired entry is stereo unless the latest pair message before the note has parted it.
bool CSTMView::IsStereoEvent(const CMidiEvent& e) const
{
    int slot = CStreamPcmSlots::kNoSlot;
    const CWaveItem* entry = WaveEntry(e, &slot);
    if (!entry) return false;
    if (m_chipMode != chip::kZr3 || entry->GetPairSlot() == CWaveItem::kUnset) return entry->IsStereo() != 0;
    int other = 0;
    // Pair messages are matched with the slot the key leads to, which can differ from the slot
    // WaveEntry found through the wave ID.
    const int keySlot = Doc()->GetStreamPcmSlots().FindSlotByKey(e.GetByte(1));
    const int state = PairState(e, keySlot, other);
    return state < 0 ? true : state == 1;
}

// In ZR-3 mode a pair message overrides the entry's own partner: state 1 gives the slot named in
// the message, state 0 gives kUnset. Without a message, and in other modes, the entry's pair slot
// stands.
int CSTMView::PartnerSlot(const CMidiEvent& e, const CWaveItem& entry, int) const
{
    int partner = entry.GetPairSlot();
    if (m_chipMode == chip::kZr3) {
        int other = 0;
        const int keySlot = Doc()->GetStreamPcmSlots().FindSlotByKey(e.GetByte(1));
        const int state = PairState(e, keySlot, other);
        if (state == 1) partner = other;
        else if (state == 0) partner = CWaveItem::kUnset;
    }
    return partner;
}

// Not the same question as IsStereoEvent: here the partner slot must really be in use, and the
// pairing counts in every chip mode. A mono wave with a partner in use takes both tracks outside
// ZR-3 mode, though IsStereoEvent says no.
bool CSTMView::OccupiesBothTracks(const CMidiEvent& e) const
{
    int slot = CStreamPcmSlots::kNoSlot;
    const CWaveItem* entry = WaveEntry(e, &slot);
    if (!entry) return false;
    const int partner = PartnerSlot(e, *entry, slot);
    if (partner != CWaveItem::kUnset && InUseSlot(Doc()->GetStreamPcmSlots(), partner)) return true;
    return entry->IsStereo() != 0;
}

bool CSTMView::Conflicts(const CMidiEvent& a, const CMidiEvent& b) const
{
    // Only tells whether the two notes share a track; a stereo note shares one with any other.
    // Callers compare the times themselves.
    return TrackOf(a) == TrackOf(b) || IsStereoEvent(a) || IsStereoEvent(b);
}

uint32_t CSTMView::LimitTick() const
{
    const CZR1Doc* doc = Doc();
    return doc ? PRollLimitTick(*doc) : UINT32_MAX;
}

int64_t CSTMView::TickOfX(int px) const
{
    // px counts from the left edge of the strip and may be negative, so the sum is done in 64
    // signed bits and the result can lie before tick 0.
    return int64_t(px) * kPRollTicksPerColumn / m_axis.columnWidth + int64_t(m_axis.VisibleStart());
}

// ---------------------------------------------------------------------------
// Hit tests

bool CSTMView::HitArea(int x, int y, int& track, uint32_t& tick) const
{
    if (x < kHitLeft || x >= DrawRight() || y < 0 || y > kSeparator2) return false;
    track = y > kSeparator1 ? 2 : 1;
    const int64_t t = TickOfX(x - kHitLeft);
    const CZR1Doc* doc = Doc();
    if (doc && PRollBeyondLimit(*doc, uint32_t(std::min<int64_t>(t, UINT32_MAX)))) {
        // Past the song's limit the call fails, yet track and tick are filled in. An end edge
        // dragged beyond the limit relies on this, since edge drags use the tick without asking
        // for a hit. Outside the area neither output is written, so callers set them beforehand.
        tick = LimitTick();
        return false;
    }
    tick = uint32_t(std::min<int64_t>(t, UINT32_MAX));
    return true;
}

bool CSTMView::HitTrack(int x, int y, int& track, uint32_t& tick) const
{
    // Stricter than HitArea: the margins and the gap at y 34 to 37 are refused, so a press must
    // land on a box row. Drags and drops use HitArea and accept the gap.
    if (y < kTrack1Top || y > kTrack2Bottom || (y > kTrack1Bottom && y < kTrack2Top)) return false;
    return HitArea(x, y, track, tick);
}

const CMidiEvent* CSTMView::FindEventAt(int track, uint32_t tick) const
{
    CZR1Doc* doc = Doc();
    if (!doc) return nullptr;
    for (const CMidiEvent* e : doc->GetMidiListPCM()) {
        if (!IsStmNote(e)) continue;
        // The end tick belongs to the note, and a stereo note is found on either track. Where
        // notes touch, the first one in the list wins.
        if (e->m_tick <= tick && tick <= e->GetEndTick() && (TrackOf(*e) == track || IsStereoEvent(*e))) return e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Painting

void CSTMView::Draw(QImage& picture)
{
    if (!InUse()) return;
    QPainter p(&picture);
    const int right = DrawRight();
    // The rows of switched-off tracks are greyed first, so that the separators, the grid and the
    // boxes come out on top.
    if (!IsTrackChecked(1)) p.fillRect(QRect(kPRollLabelWidth, 0, width() - kPRollLabelWidth, kSeparator1), kOffRow);
    if (!IsTrackChecked(2))
        p.fillRect(QRect(kPRollLabelWidth, kSeparator1, width() - kPRollLabelWidth, kSeparator2 - kSeparator1), kOffRow);
    p.setPen(Qt::black);
    p.drawLine(0, kSeparator1, width(), kSeparator1);
    p.drawLine(0, kSeparator2, width(), kSeparator2);
    const int ascent = p.fontMetrics().ascent();
    p.drawText(QPoint(3, 10 + ascent), DlgText(str::kPRollStmCh1));
    p.drawText(QPoint(3, 45 + ascent), DlgText(str::kPRollStmCh2));
    PRollDrawGrid(p, m_axis, right, 0, kSeparator2);

    if (CZR1Doc* doc = Doc()) {
        p.save();
        // Keeps the boxes out of the label column; the restore below lifts the clip again before
        // the play band is drawn.
        p.setClipRect(QRect(kPRollLabelWidth, 0, std::max(0, right - kPRollLabelWidth), kSeparator2 + 1));
        for (const CMidiEvent* e : doc->GetMidiListPCM()) {
            if (!IsStmNote(e) || (e->GetByte(0) & 0x0F) >= m_channelCount) continue;
            DrawEvent(p, *e);
        }
        // The copy being dragged is not in the list, so it needs its own call, and it is drawn
        // last to stay visible above the others.
        if (m_moving) DrawEvent(p, *m_moving);
        p.restore();
    }
    DrawPlayBand(p, 0, height());
}

void CSTMView::DrawBox(QPainter& p, int track, uint32_t start, uint32_t end, const QColor& colour, uint32_t id)
{
    const uint32_t first = m_axis.VisibleStart();
    // Both ends count, so a note from 10 to 19 covers 10 ticks and boxEnd is 20. An end before the
    // start is drawn as one tick. The sum is 64 bits wide because start plus n can pass the 32-bit
    // range.
    const uint64_t n = end >= start ? uint64_t(end) - start + 1 : 1;
    const uint64_t boxEnd = uint64_t(start) + n;
    if (boxEnd <= first || start >= VisibleEnd()) return;
    // A note that begins left of the view starts at the label edge. The right side is measured
    // from the first visible tick: with first at 100 and boxEnd at 400 it lies 300 ticks into the
    // strip, cut at DrawRight().
    const int left = start < first ? kPRollLabelWidth : m_axis.XOf(start);
    const uint64_t rightPx =
        uint64_t(kPRollLabelWidth) + m_axis.Px(uint32_t(std::min<uint64_t>(boxEnd - first, UINT32_MAX)));
    const int right = int(std::min<uint64_t>(rightPx, uint64_t(DrawRight())));
    const int top = track == 2 ? kTrack2Top : kTrack1Top;
    const int bottom = track == 2 ? kTrack2Bottom : kTrack1Bottom;
    if (right <= left) return;
    // A QRect made from two points includes both of them, hence the - 1 on right and bottom.
    const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (m_lowColour) {
        p.fillRect(box, colour);
        return;
    }
    p.setPen(Qt::black);
    p.setBrush(colour);
    // drawRect with a one-pixel pen paints one pixel beyond the width and height given, so the
    // rectangle is made smaller by one to stay within the box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
    p.save();
    // Intersecting with the strip's clip keeps the text inside the frame without letting it run
    // into the label column.
    p.setClipRect(box.adjusted(1, 1, -1, -1), Qt::IntersectClip);
    p.drawText(QPoint(left + 1, top + 1 + p.fontMetrics().ascent()), DlgText(str::kPRollWaveId) + QString::number(id));
    p.restore();
}

void CSTMView::DrawEvent(QPainter& p, const CMidiEvent& e)
{
    const CZR1Doc* doc = Doc();
    const CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    const int track = TrackOf(e);
    const int other = track == 1 ? 2 : 1;
    const bool on = IsTrackChecked(track);
    const bool otherOn = IsTrackChecked(other);
    int slot = CStreamPcmSlots::kNoSlot;
    const CWaveItem* entry = WaveEntry(e, &slot);
    const bool stereo = entry && IsStereoEvent(e);
    QColor colour;
    if (entry) colour = stereo ? (on ? kStereo : kStereoOff) : (on ? kMono : kMonoOff);
    else colour = on ? kNoWave : kNoWaveOff;
    // The number shown is the wave ID of the entry, failing that the ID in the key's own slot, and
    // failing that the key itself, so a note without a wave still has a label.
    uint32_t id = entry ? entry->GetWaveId() : uint32_t(e.GetByte(1));
    if (!entry) {
        const CWaveItem* item = waves.GetSlot(waves.FindSlotByKey(e.GetByte(1)));
        if (item && item->GetWaveId() != CWaveItem::kUnset) id = item->GetWaveId();
    }
    DrawBox(p, track, e.m_tick, e.GetEndTick(), colour, id);
    if (!stereo) return;

    // The partner wave on the other track.
    uint32_t partnerId = entry->GetWaveId();
    const int partner = PartnerSlot(e, *entry, slot);
    // A stereo wave fills both tracks by itself, so its own ID is shown twice. Only a mono wave
    // takes the ID from its partner slot.
    if (!entry->IsStereo() && partner != CWaveItem::kUnset)
        if (const CWaveItem* item = waves.GetSlot(partner)) partnerId = item->GetWaveId();
    bool carried = false;
    // The second box has the grey of a missing wave unless some slot in use carries the partner's
    // ID. Otherwise its colour depends on both toggles and the chip mode: with the note's track on
    // and the other one off, ZR-5 shows the bright partner colour and ZR-3 the dark one.
    for (int i = 0; i < CStreamPcmSlots::kItems && !carried; ++i)
        carried = InUseSlot(waves, i) && waves.GetSlot(i)->GetWaveId() == partnerId;
    QColor second = colour;
    if (!carried) {
        second = otherOn ? kNoWave : kNoWaveOff;
    } else if (on && otherOn) {
        if (m_chipMode == chip::kZr3) second = OccupiesBothTracks(e) ? kPartner : kPartnerOff;
        else if (m_chipMode == chip::kZr5) second = kPartner;
    } else if (on) {
        if (m_chipMode == chip::kZr5) second = kPartner;
        else if (m_chipMode == chip::kZr3) second = kPartnerOff;
    } else {
        second = kPartnerOff;
    }
    DrawBox(p, other, e.m_tick, e.GetEndTick(), second, partnerId);
}

// ---------------------------------------------------------------------------
// Mouse editing

void CSTMView::mousePressEvent(QMouseEvent* event)
{
    if (OnRightPress(event)) return;
    // A press while a drag holds the mouse belongs to that drag.
    if (event->button() != Qt::LeftButton || !InUse() || m_captured) return;
    const bool stopped = IsStopped();
    if (stopped) setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    int track = 0;
    uint32_t tick = 0;
    const CMidiEvent* e = HitTrack(pos.x(), pos.y(), track, tick) ? FindEventAt(track, tick) : nullptr;
    if (e) {
        HoldForDrag(e);
        if (stopped) {
            // An edge is grabbed when its tick lies between the pointer and two pixels to its
            // right. The start is tested first, so on a note too short to tell them apart the
            // start edge wins. A press strictly inside the note begins a move.
            const int64_t t0 = TickOfX(pos.x() - kPRollLabelWidth);
            const int64_t t1 = TickOfX(pos.x() - kPRollLabelWidth + 2);
            const int64_t start = e->m_tick;
            const int64_t end = e->GetEndTick();
            if (start >= t0 && start <= t1) {
                m_mode = kStartEdge;
            } else if (end >= t0 && end <= t1) {
                m_mode = kEndEdge;
            } else if (start < int64_t(tick) && int64_t(tick) < end) {
                BeginMove(e, tick, end);
            }
            if (m_mode != kNone) CaptureMouse();
        }
    } else {
        m_selected = nullptr;
    }
    UpdateCursor();
    update();
}

void CSTMView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    CZR1Doc* doc = Doc();
    if (!InUse() || !doc) return;
    // Without a drag in progress the mode only serves the cursor: it is worked out anew for each
    // mouse position and no note is changed.
    if (!m_captured || !m_selected) {
        m_mode = kNone;
        int track = 0;
        uint32_t tick = 0;
        if (HitTrack(pos.x(), pos.y(), track, tick))
            if (const CMidiEvent* e = FindEventAt(track, tick)) {
                const int64_t t0 = TickOfX(pos.x() - kPRollLabelWidth);
                const int64_t t1 = TickOfX(pos.x() - kPRollLabelWidth + 2);
                if (int64_t(e->m_tick) >= t0 && int64_t(e->m_tick) <= t1) m_mode = kStartEdge;
                else if (int64_t(e->GetEndTick()) >= t0 && int64_t(e->GetEndTick()) <= t1) m_mode = kEndEdge;
            }
        UpdateCursor();
        return;
    }

    int track = 0;
    uint32_t tick = 0;
    const bool hit = HitArea(pos.x(), pos.y(), track, tick);
    const CMidiEvent& sel = *m_selected;
    if (m_mode == kStartEdge) {
        // The start may go back to the visible start or to the latest end among conflicting notes
        // that begin earlier. With a neighbour from 100 to 199, a pointer at 150 sets the start to
        // 199. A pointer at or past the note's own end changes nothing.
        int64_t lower = m_axis.VisibleStart();
        for (const CMidiEvent* o : doc->GetMidiListPCM())
            if (o != &sel && IsStmNote(o) && o->m_tick < sel.m_tick && Conflicts(sel, *o))
                lower = std::max<int64_t>(lower, o->GetEndTick());
        std::optional<uint32_t> start;
        if (int64_t(tick) < lower) start = uint32_t(lower);
        else if (tick < sel.GetEndTick()) start = tick;
        if (CMidiEvent* edited = start ? doc->EditEvent(sel) : nullptr) edited->SetTick(*start);
        doc->SetModified(0);
    } else if (m_mode == kEndEdge) {
        // The end may go as far as the visible end, the song's limit or the start of the next
        // conflicting note, whichever comes first. With a neighbour at 300, a pointer at 350 sets
        // the end to 300.
        int64_t upper = std::min<int64_t>(VisibleEnd(), LimitTick());
        for (const CMidiEvent* o : doc->GetMidiListPCM())
            if (o != &sel && IsStmNote(o) && o->m_tick >= sel.GetEndTick() && Conflicts(sel, *o))
                upper = std::min<int64_t>(upper, o->m_tick);
        std::optional<uint32_t> end;
        if (int64_t(tick) > upper) end = uint32_t(upper);
        else if (tick > sel.m_tick) end = tick;
        if (CMidiEvent* edited = end ? doc->EditEvent(sel) : nullptr) edited->SetEndTick(*end);
        doc->SetModified(0);
    } else if ((m_mode == kMove || m_mode == kMoveBlocked) && m_moving) {
        if (!hit) {
            // The copy stays where it last was; EndMove places nothing while the mode is blocked.
            m_mode = kMoveBlocked;
        } else {
            // m_grab1 and m_grab2 are the distances from the grabbed tick to the note's start and
            // end, so the length is kept. With m_grab1 at 20 and the pointer at tick 15 the start
            // would be -5; it is shown at 0 and the move is blocked.
            int64_t start = int64_t(tick) - m_grab1;
            bool blocked = false;
            if (start < 0) {
                start = 0;
                blocked = true;
            }
            const uint32_t end = uint32_t(std::min<int64_t>(int64_t(tick) + m_grab2, UINT32_MAX));
            // The copy that follows the mouse, out of the list.
            CMidiEvent& moving = *m_moving;
            moving.SetTick(uint32_t(start));
            moving.SetEndTick(end);
            moving.SetStmTrack(track);
            // The copy takes on the state of the track it hovers over, as a note on a switched-off
            // track has play flag 0.
            moving.SetPlayFlag(IsTrackChecked(track) ? 1 : 0);
            for (const CMidiEvent* o : doc->GetMidiListPCM()) {
                if (blocked) break;
                if (!IsStmNote(o)) continue;
                // Two ranges with inclusive ends overlap when each begins no later than the other
                // ends. One conflicting overlap is enough to block the drop.
                if (o->m_tick <= moving.GetEndTick() && moving.m_tick <= o->GetEndTick() && Conflicts(moving, *o))
                    blocked = true;
            }
            m_mode = blocked ? kMoveBlocked : kMove;
        }
    }
    UpdateCursor();
    AutoScroll(pos.x());
}

void CSTMView::SetTrackChecked(int track, bool on)
{
    if (QPushButton* toggle = TrackToggle(track)) toggle->setChecked(on);
}

bool CSTMView::IsTrackChecked(int track) const
{
    const QPushButton* toggle = TrackToggle(track);
    return toggle && toggle->isChecked();
}

// Needs an open document. Besides setting the play flag of each note on the track, it marks the
// channels of its unmarked notes as having PCM notes.
void CSTMView::MarkTrackSounding(int track)
{
    CZR1Doc* doc = Doc();
    for (CMidiEvent* e : doc->EditMidiListPCM()) {
        if (!IsStmNote(e) || TrackOf(*e) != track) continue;
        e->SetPlayFlag(1);
        if (e->GetMarkKind() == kMarkNone) doc->SetChannelHasPcmNotes(e->GetByte(0) & 0x0F, 1);
    }
}

// Switches on the note's track and, when the note takes both, the other one too. The other notes
// on a track switched on this way sound as well.
void CSTMView::EnsureTrackEnabled(const CMidiEvent& e)
{
    const int track = TrackOf(e);
    SetTrackChecked(track, true);
    MarkTrackSounding(track);
    if (OccupiesBothTracks(e)) {
        const int other = track == 1 ? 2 : 1;
        SetTrackChecked(other, true);
        MarkTrackSounding(other);
    }
}

void CSTMView::AfterEdit()
{
    CZR1Doc* doc = Doc();
    // repaint draws at once, so the edit is on screen before the length and the density are worked
    // out.
    repaint();
    doc->UpdateTotalLength();
    m_owner.Host().UpdateControlBar();
    if (doc->makeZR3NativeFormatForDensity()) m_owner.Host().UpdateDensityReportBar();
}

void CSTMView::EndMove(const QPoint& pos)
{
    ReleaseCapture();
    CZR1Doc* doc = Doc();
    const int mode = m_mode;
    // An edge drag has already changed the note itself, so only its place in the list, its play
    // flag and the track state are left to settle. The list is asked first whether it still holds
    // the note.
    if (doc && (mode == kStartEdge || mode == kEndEdge) && m_selected && ListHolds(m_selected)) {
        const CMidiEvent* e = m_selected;
        // The start may have moved past other notes, and code such as the neighbour search in
        // DropWaveResult depends on the list being in start order.
        PlaceInStartOrder(e);
        if (CMidiEvent* edited = doc->EditEvent(*e)) edited->SetPlayFlag(1);
        EnsureTrackEnabled(*e);
        ApplyReserveSetting();
        doc->ClearStmSize(1);
    } else if (doc && (mode == kMove || mode == kMoveBlocked) && m_moving) {
        int track = 0;
        uint32_t tick = 0;
        const bool hit = HitArea(pos.x(), pos.y(), track, tick);
        CMidiEvent* placed = nullptr;
        // The position is worked out again from the release point. A drop counts only if the last
        // move was not blocked, the point is in the area and the start does not fall before tick
        // 0.
        if (mode == kMove && hit && int64_t(tick) >= m_grab1) {
            const uint32_t start = uint32_t(int64_t(tick) - m_grab1);
            uint32_t end = uint32_t(std::min<int64_t>(int64_t(tick) + m_grab2, UINT32_MAX));
            CMidiEvent& copy = *m_moving;
            copy.SetTick(start);
            copy.SetEndTick(end);
            copy.SetStmTrack(track);
            bool blocked = false;
            for (const CMidiEvent* o : doc->GetMidiListPCM())
                if (IsStmNote(o) && o->m_tick >= start && o->m_tick <= end && Conflicts(copy, *o)) blocked = true;
            if (!blocked) {
                // A note dropped across the song's limit is cut there, so it can come out shorter
                // than it was.
                end = std::min(end, LimitTick());
                copy.SetEndTick(end);
                placed = new CMidiEvent(copy);
                InsertInStartOrder(placed);
                // Putting the note back where it was leaves the toggles and the reservation alone.
                const bool changed = track != TrackOf(*m_saved) || start != m_saved->m_tick ||
                                     placed->GetEndTick() != m_saved->GetEndTick();
                if (changed) {
                    EnsureTrackEnabled(*placed);
                    const int oldTrack = TrackOf(*m_saved);
                    // The track left behind is switched off only if nothing else needs it. A
                    // stereo note still lies on both tracks, so for it the old track stays on.
                    if (oldTrack != track && !IsStereoEvent(*placed) && IsTrackChecked(oldTrack))
                        DisableTrackWhenFree(oldTrack);
                    ApplyReserveSetting();
                }
                doc->SetModified(0);
                doc->ClearStmSize(1);
            }
        }
        // placed is still null when the drop was refused, which tells SettleMove that no new note
        // went into the list.
        SettleMove(placed);
    }
    if (doc && mode != kNone) AfterEdit();
    FinishDrag();
}

void CSTMView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !InUse() || !IsStopped()) return;
    // A double click ends the move its first press began.
    if (m_captured) EndMove(event->position().toPoint());
    const CMidiEvent* e = EventAt(event->position().toPoint());
    if (!e) return;
    CPanpotDlg dlg(m_app, this);
    // Byte 2 of the note message, where an ordinary note-on has its velocity, supplies the pan
    // value here and receives it back.
    dlg.SetValues(e->GetByte(2), 0);
    // The dialog runs its own event loop, so the list is asked again whether it still holds the
    // note before the pointer is used.
    if (dlg.DoModal() == QDialog::Accepted && ListHolds(e)) {
        CZR1Doc* doc = Doc();
        const int own = TrackOf(*e);
        // Confirming the dialog for a note on a switched-off track turns that track on, even when
        // the pan value stays the same.
        if (!IsTrackChecked(own)) {
            if (CMidiEvent* edited = doc->EditEvent(*e)) edited->SetPlayFlag(1);
            SetTrackChecked(own, true);
            MarkTrackSounding(own);
            ApplyReserveSetting();
        }
        // Only a changed value is stored; the dialog's mode is not used here.
        CMidiEvent* edited = e->m_length >= 3 && dlg.GetPanpot() != e->GetByte(2) ? doc->EditEvent(*e) : nullptr;
        if (edited) {
            edited->GetData()[2] = dlg.GetPanpot();
            doc->SetModified(0);
        }
        Refresh(this);
    }
    ClearDrag();
}

// ---------------------------------------------------------------------------
// Erasing

void CSTMView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!InUse() || (m_mode != kNone && m_mode <= kMoveBlocked)) return;
    RunEraseMenu(event);
}

void CSTMView::keyPressEvent(QKeyEvent* event)
{
    // Delete goes to the base class while a drag mode is set or when Ctrl or Shift is held;
    // otherwise it is used up here even if the pane is not in use.
    if (event->key() != Qt::Key_Delete || (m_mode != kNone && m_mode <= kMoveBlocked) ||
        (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        CPRollPane::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!InUse()) return;
    EraseAtCursor();
}

void CSTMView::EraseEvent(const CMidiEvent* e)
{
    CZR1Doc* doc = Doc();
    if (!doc || !IsStmNote(e) || !ListHolds(e)) return;
    // Track, stereo state and channel are read while the note still exists, because the clean-up
    // after the deletion needs them.
    const int track = TrackOf(*e);
    const bool stereo = IsStereoEvent(*e);
    const int channel = e->GetByte(0) & 0x0F;
    // Removing the note from the list does not free it, so it is deleted separately. It must be
    // out of the list before the calls below, which search the list to see what is still needed.
    doc->EditMidiListPCM().remove(e);
    delete e;
    if (m_selected == e) m_selected = nullptr;
    RemoveChannelSetupWhenFree(channel);
    DisableTrackWhenFree(track);
    if (stereo) DisableTrackWhenFree(track == 1 ? 2 : 1);
    ApplyReserveSetting();
    doc->SetModified(0);
    doc->ClearStmSize(1);
    ShowErased(*doc);
    Refresh(this);
}

// ---------------------------------------------------------------------------
// Reservation

void CSTMView::OnEnableTrack(int track)
{
    if (!IsStopped()) return;
    ApplyReservation(track);
    m_owner.Host().UpdateReportBar();
    Refresh(this);
    update();
}

void CSTMView::RamCheck()
{
    CZR1Doc* doc = Doc();
    // RAM is checked only in the ZR-3 and ZR-5 modes. For contents class 4 each of the four parts
    // must fit the limit, otherwise the total; reaching the limit exactly is allowed.
    if (!chip::IsZr35(m_chipMode) || !doc) return;
    bool over = false;
    if (m_app.GetContentsClass() == contents::kClass4) {
        for (int part = 1; part <= 4 && !over; ++part) over = doc->GetPartRamSize(part) > doc->GetRamLimit();
    } else {
        over = doc->GetUsedRamSize() > doc->GetRamLimit();
    }
    if (over) m_app.AppMessageBox(msg::kConvertRamOverflow);
}

// Carries out a toggle the user has just clicked: t is that track, u the other. The notes' flags
// are set first, then the other track follows where notes span both, and only then is the number
// of enabled tracks counted.
void CSTMView::ApplyReservation(int t)
{
    CZR1Doc* doc = Doc();
    if (!doc) return;
    const int u = t == 1 ? 2 : 1;
    const bool on = IsTrackChecked(t);
    bool paired = false;
    bool remembered[16] = {};
    for (CMidiEvent* e : doc->EditMidiListPCM()) {
        if (!IsStmNote(e) || TrackOf(*e) != t) continue;
        // When switching on, a note must really occupy both tracks to bring in the other one; when
        // switching off, being stereo is enough to have the other one examined.
        if ((on && OccupiesBothTracks(*e)) || (!on && IsStereoEvent(*e))) paired = true;
        e->SetPlayFlag(on ? 1 : 0);
        const int channel = e->GetByte(0) & 0x0F;
        // Switching on marks the channel at once. Switching off only remembers it, since the
        // channel may still have sounding notes on the other track.
        if (on) doc->SetChannelHasPcmNotes(channel, 1);
        else remembered[channel] = true;
    }
    if (paired) {
        // Switching on takes the other track along without condition. Switching off releases it
        // only if no note still needs it.
        if (on) EnableTrack(u);
        else DisableTrackWhenFree(u);
    }
    const int count = int(IsTrackChecked(t)) + int(IsTrackChecked(u));
    doc->SetStreamPcmSetting(count);
    // The engine and the profile hear of the count only when it differs from the stored one; the
    // document gets it each time.
    if (count != m_app.GetProfileValue(settings::kZR3StreamPCMReserve)) {
        if (TMidiOutCtrl* engine = m_owner.Host().HostEngine()) engine->SendStreamPcmReserve(count);
        m_app.WriteProfileValue(settings::kZR3StreamPCMReserve, count);
    }
    if (count > 0) {
        for (int channel = 0; channel < m_channelCount; ++channel) {
            // A channel loses its PCM mark only when none of its notes has play flag 1 any more.
            // If channel 3 has notes on both tracks and track 2 goes off, its notes on track 1
            // keep the mark.
            if (!remembered[channel]) continue;
            bool sounding = false;
            for (const CMidiEvent* e : doc->GetMidiListPCM())
                if (IsStmNote(e) && (e->GetByte(0) & 0x0F) == channel && e->GetPlayFlag() == 1) sounding = true;
            if (!sounding) doc->SetChannelHasPcmNotes(channel, 0);
        }
    } else {
        doc->SetChannelHasPcmNotes(m_channelCount, 0);
    }
    doc->SetModified(0);
    doc->ClearStmSize(1);
    RamCheck();
}

// Stores how many tracks are on, 0 to 2, so the toggles must be in their final state before this
// is called. The engine and the profile are updated only on a change.
void CSTMView::ApplyReserveSetting()
{
    CZR1Doc* doc = Doc();
    if (!doc) return;
    const int count = int(IsTrackChecked(1)) + int(IsTrackChecked(2));
    doc->SetStreamPcmSetting(count);
    if (count != m_app.GetProfileValue(settings::kZR3StreamPCMReserve)) {
        if (TMidiOutCtrl* engine = m_owner.Host().HostEngine()) engine->SendStreamPcmReserve(count);
        m_app.WriteProfileValue(settings::kZR3StreamPCMReserve, count);
    }
    RamCheck();
    m_owner.Host().UpdateReportBar();
}

// Derives the toggles from the notes with play flag 1. Mode 0 looks at their tracks alone. Mode 1
// ignores notes without a wave, and at the first note that occupies both tracks it returns with
// both toggles still on from the lines below.
void CSTMView::SyncTrackChecks(int mode)
{
    SetTrackChecked(1, true);
    SetTrackChecked(2, true);
    bool used[3] = {};
    if (const CZR1Doc* doc = Doc()) {
        for (const CMidiEvent* e : doc->GetMidiListPCM()) {
            if (!IsStmNote(e) || e->GetPlayFlag() != 1) continue;
            if (mode == 1) {
                if (!HasWaveEntry(*e)) continue;
                if (OccupiesBothTracks(*e)) return;
            }
            used[TrackOf(*e)] = true;
        }
    }
    if (!used[1]) SetTrackChecked(1, false);
    if (!used[2]) SetTrackChecked(2, false);
}

void CSTMView::EnableTrack(int track)
{
    if (IsTrackChecked(track)) return;
    SetTrackChecked(track, true);
    MarkTrackSounding(track);
}

// A track is needed by its own notes that have a wave, and by notes of the other track that reach
// over to it while that track is on. Notes without a wave do not hold a track.
bool CSTMView::TrackNeeded(int track) const
{
    const CZR1Doc* doc = Doc();
    if (!doc) return false;
    const int other = track == 1 ? 2 : 1;
    for (const CMidiEvent* e : doc->GetMidiListPCM()) {
        if (!IsStmNote(e)) continue;
        if (TrackOf(*e) == track && HasWaveEntry(*e)) return true;
        if (TrackOf(*e) == other && IsTrackChecked(other) && OccupiesBothTracks(*e)) return true;
    }
    return false;
}

// Does nothing when the track is off already or still needed. The notes left on a released track
// have no wave, and their play flags are cleared to match the toggle.
void CSTMView::DisableTrackWhenFree(int track)
{
    if (!IsTrackChecked(track) || TrackNeeded(track)) return;
    SetTrackChecked(track, false);
    if (CZR1Doc* doc = Doc())
        for (CMidiEvent* e : doc->EditMidiListPCM())
            if (IsStmNote(e) && TrackOf(*e) == track) e->SetPlayFlag(0);
}

void CSTMView::FillCombos()
{
    const CZR1Doc* doc = Doc();
    int gvChannel = -1;
    if (doc && m_app.IsGVOn() && doc->GetGvScriptSet().GetType() == 1)
        gvChannel = int(doc->GetGvScriptSet().GetChannel());
    QStringList items;
    // Channels with a setup byte of 0 are offered; the second pass, for a byte of 1, runs only if
    // the first found none. The GV channel is left out of both.
    for (int pass = 0; pass < 2 && items.isEmpty() && doc; ++pass)
        for (int channel = 0; channel < 16; ++channel)
            if (channel != gvChannel && doc->GetSetupByte(channel) == pass) items << QString::number(channel + 1);
    // This entry is no number, so DropWaveResult fails to read a channel from it and refuses the
    // drop.
    if (items.isEmpty()) items << QStringLiteral("--");
    for (QComboBox* combo : m_combo) {
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(0);
    }
}

void CSTMView::RefreshChannelCombos()
{
    if (!InUse()) return;
    // The toggles are settled from the notes first, because the flags cleared next and the count
    // stored after that both depend on them.
    SyncTrackChecks(1);
    if (CZR1Doc* doc = Doc())
        for (CMidiEvent* e : doc->EditMidiListPCM())
            if (IsStmNote(e) && !IsTrackChecked(TrackOf(*e))) e->SetPlayFlag(0);
    ApplyReserveSetting();
    FillCombos();
    repaint();
    Refresh(this);
}

void CSTMView::RemoveChannelSetupWhenFree(int channel)
{
    CZR1Doc* doc = Doc();
    if (!doc) return;
    // 255 stands for all channels and is handled by calling this method once per channel.
    if (channel == 255) {
        for (int c = 0; c < m_channelCount; ++c) RemoveChannelSetupWhenFree(c);
        return;
    }
    auto ofChannel = [channel](const CMidiEvent* e) { return (e->GetByte(0) & 0x0F) == channel; };
    // One remaining note of the channel in the PCM list, sounding or not, keeps its setup messages
    // in place.
    for (const CMidiEvent* e : doc->GetMidiListPCM())
        if (IsStmNote(e) && ofChannel(e)) return;
    doc->SetChannelHasPcmNotes(channel, 0);
    auto removeShort = [&](CMidiEventList& list) {
        for (auto it = list.begin(); it != list.end();) {
            CMidiEvent* e = *it;
            if (e->GetMarkKind() == kMarkNone && e->m_length <= 3 && e->GetByte(0) >= 0x80 && e->GetByte(0) < 0xF0 &&
                ofChannel(e)) {
                // erase returns the next position, so the event can be freed without losing the
                // place in the loop. Only unmarked channel messages of up to three bytes, with a
                // status from 0x80 to 0xEF, are taken.
                it = list.erase(it);
                delete e;
            } else {
                ++it;
            }
        }
    };
    removeShort(doc->EditMidiListPCM());
    // The main list may have ordinary notes on the same channel that need its bank and program, so
    // its setup is removed only when there are none.
    for (const CMidiEvent* e : doc->GetMidiList())
        if (e->m_length <= 3 && (e->GetByte(0) & 0xF0) == 0x90 && ofChannel(e)) return;
    removeShort(doc->EditMidiList());
}

// ---------------------------------------------------------------------------
// Wave drop

bool CSTMView::CanDropWave(const QPoint& screenPoint, int slot)
{
    CZR1Doc* doc = Doc();
    if (!doc || !InUse()) return false;
    const QPoint pos = mapFromGlobal(screenPoint);
    int track = 0;
    uint32_t tick = 0;
    if (!HitArea(pos.x(), pos.y(), track, tick)) return false;

    // The time of the tick after the drop point stays in the song area.
    const uint64_t next = uint64_t(tick) + 1;
    uint64_t ms = 0;
    if (doc->GetDivision() != 0) {
        // With a fixed tick length the time is a plain product: tick 999 at 500 microseconds per
        // tick gives 1000 * 500 / 1000 = 500 ms. Otherwise the song's own clock converts the tick.
        if (const int us = doc->GetTimebaseMicros(); us > 0) ms = next * uint64_t(us) / 1000u;
        else ms = uint64_t(SongTickToMs(*doc, int(std::min<uint64_t>(next, INT32_MAX))));
    } else {
        // Without a division the timebase gives whole milliseconds per tick, with 4 as the
        // fallback. DropWaveResult uses the same fallback, and the two must agree.
        const int perTick = doc->GetTimebaseMs() > 0 ? doc->GetTimebaseMs() : 4;
        ms = next * uint64_t(perTick);
    }
    if (ms > uint64_t(kPRollLimitMs)) return false;

    const CWaveItem* entry = doc->GetStreamPcmSlots().GetSlot(slot);
    // A wave without a sampling rate has no length to give the note, and
    // one without a key (slot 0) no note to play it.
    if (!entry || entry->GetSamplingRate() == 0 || entry->GetKey() > 127) return false;
    const bool stereo =
        entry->IsStereo() || (m_chipMode == chip::kZr3 && entry->GetPairSlot() != CWaveItem::kUnset);
    for (const CMidiEvent* e : doc->GetMidiListPCM()) {
        // Only notes that cover the drop tick stand in the way. A note that starts later does not
        // refuse the drop but shortens the new note.
        if (!IsStmNote(e) || e->m_tick > tick || tick > e->GetEndTick()) continue;
        if (stereo || IsStereoEvent(*e) || TrackOf(*e) == track) return false;
    }
    return true;
}

void CSTMView::DropWave(const QPoint& screenPoint, int slot) { DropWaveResult(screenPoint, slot); }

int CSTMView::DropWaveResult(const QPoint& screenPoint, int slot)
{
    if (!CanDropWave(screenPoint, slot)) return 0;
    CZR1Doc* doc = Doc();
    const CWaveItem* entry = doc->GetStreamPcmSlots().GetSlot(slot);
    if (!entry) return 0;
    const QPoint pos = mapFromGlobal(screenPoint);
    int track = 0;
    uint32_t tick = 0;
    if (!HitArea(pos.x(), pos.y(), track, tick)) return 1;

    bool ok = false;
    // The combo shows channels from 1, while the messages need 0 to 15: channel 3 gives ch 2 and
    // the status bytes 0xB2, 0xC2 and 0x92.
    const int n = ChannelCombo(track)->currentText().toInt(&ok);
    if (!ok || n < 1 || n > 16) return 0;
    const uint8_t ch = uint8_t(n - 1);

    const uint8_t msb[3] = {uint8_t(0xB0 + ch), 0x00, entry->GetBankMSB()};
    const uint8_t lsb[3] = {uint8_t(0xB0 + ch), 0x20, entry->GetBankLSB()};
    const uint8_t program[2] = {uint8_t(0xC0 + ch), entry->GetProgram()};
    const uint8_t noteBytes[3] = {uint8_t(0x90 + ch), entry->GetKey(), 100};
    // The end is provisional; the note has to exist already for the pairing and conflict tests
    // below. Until it enters the list the unique_ptr owns it, so the early returns free it.
    auto note = std::make_unique<CMidiEvent>(tick, tick + 1, 3, noteBytes);
    note->SetStmTrack(track);
    note->SetPlayFlag(1);

    // The hit track (and the other one for a note on both) sounds.
    if (!IsTrackChecked(track)) {
        SetTrackChecked(track, true);
        MarkTrackSounding(track);
    }
    const int other = track == 1 ? 2 : 1;
    if (OccupiesBothTracks(*note) && !IsTrackChecked(other)) {
        SetTrackChecked(other, true);
        MarkTrackSounding(other);
    }

    // The note is as long as the wave plays.
    const uint64_t bits = entry->GetFormat() == 0 ? 4 : 8;
    const uint64_t channels = entry->IsStereo() ? 2 : 1;
    // Format 0 counts 4 bits a sample, the others 8. A mono wave of format 0 at 16000 Hz plays
    // 8000 bytes a second, so 24000 bytes last 3000 ms, which is 750 ticks at 4 ms each.
    const uint64_t byteRate = bits * channels * entry->GetSamplingRate() / 8;
    // The sampling rate is not zero here, but the division by 8 can still round down to 0, as with
    // 4 bits, mono and a rate of 1.
    if (byteRate == 0) return 0;
    const uint64_t ms = uint64_t(entry->GetDataSize()) * 1000u / byteRate;
    uint64_t ticks = 0;
    if (doc->GetDivision() == 0) {
        ticks = ms / uint64_t(doc->GetTimebaseMs() > 0 ? doc->GetTimebaseMs() : 4);
    } else if (const int us = doc->GetTimebaseMicros(); us > 0) {
        ticks = ms * 1000u / uint64_t(us);
    } else {
        ticks = uint64_t(SongMsToTick(*doc, int(std::min<uint64_t>(ms, INT32_MAX))));
    }
    uint64_t end = std::min<uint64_t>(uint64_t(tick) + ticks, LimitTick());
    // The list is in start order, so the first conflicting note after the drop tick is the nearest
    // one and the search can stop. Dropped at 100 with 750 ticks, the note would end at 850; a
    // conflicting note at 500 cuts it to 500.
    for (const CMidiEvent* e : doc->GetMidiListPCM()) {
        if (!IsStmNote(e) || e->m_tick < tick + 1) continue;
        if (Conflicts(*note, *e)) {
            end = std::min<uint64_t>(end, e->m_tick);
            break;
        }
    }
    if (end <= tick) return 0;
    note->SetEndTick(uint32_t(end));
    // release passes the note to the list, which owns it from here on.
    InsertInStartOrder(note.release());
    doc->SetChannelHasPcmNotes(ch, 1);

    // The channel's bank and program, unless a program change of the
    // channel already comes before the note.
    CMidiEventList& list = doc->EditMidiList();
    auto insertAt = list.begin();
    bool programBefore = false;
    for (auto it = list.begin(); it != list.end(); ++it) {
        const CMidiEvent* e = *it;
        if (e->m_tick > tick) break;
        // Leaves insertAt behind the last event of tick 0, so the setup comes after what is
        // already there. With no event at tick 0 it stays at the start of the list.
        if (e->m_tick == 0) insertAt = std::next(it);
        if (e->GetMarkKind() == kMarkNone && e->m_length == 2 && e->GetByte(0) == 0xC0 + ch) {
            programBefore = true;
            break;
        }
    }
    if (!programBefore) {
        // Each message goes in before the same position, so they end up as bank MSB, bank LSB,
        // program. That order matters because a bank select takes effect with the program change
        // that follows it.
        for (auto* setup : {new CMidiEvent(0, 0, 3, msb), new CMidiEvent(0, 0, 3, lsb), new CMidiEvent(0, 0, 2, program)})
            list.insert(insertAt, setup);
    }

    // Comes after the toggles, flags and note are in place, because it counts the enabled tracks
    // and then checks the RAM.
    ApplyReserveSetting();
    doc->SetModified(0);
    doc->ClearStmSize(1);
    doc->UpdateTotalLength();
    m_owner.Host().UpdateControlBar();
    if (doc->makeZR3NativeFormatForDensity()) m_owner.Host().UpdateDensityReportBar();
    Refresh(this);
    repaint();
    return 1;
}
