/*
 * Keeps a note drag consistent between the mouse, the document's event list and the selection, for
 * panes that supply their own list, hit test and drag end. A drag needs HoldForDrag first, which
 * stores a copy to fall back on; a move then needs BeginMove, which takes the note out of the
 * list. SettleMove puts a note back in place and FinishDrag clears the state, in that order,
 * because clearing discards the stored copy. The selection points either at a listed note or at
 * the moving copy, so code that frees one must redirect or clear it.
 */
#include "editors/proll_event_pane.h"

#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "app/string_table.h"
#include "app/wheel_wnd.h"
#include "core/chunks/midi_event.h"
#include "core/services/chip_profile.h"
#include "core/document/zr1_doc.h"
#include "editors/proll_frame.h"
#include "strings/string_ids.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

CPRollEventPane::CPRollEventPane(CKwtApp& app, CPRollPanes& owner, QWidget* parent) : CPRollPane(app, owner, parent)
{
    setFocusPolicy(Qt::ClickFocus);
    m_lowColour = owner.Metrics().bitsPerPixel < 15;
}

CPRollEventPane::~CPRollEventPane() = default;

void CPRollEventPane::SetChipMode(ChipMode mode)
{
    m_chipMode = mode;
    // The channels shown are those a song of the mode plays; a value that is
    // no chip mode keeps them.
    if (const chip::Profile& row = chip::ProfileOf(mode); row.IsKnown()) m_channelCount = row.usableChannels;
}

// The drawing area stops one scroll-bar thickness short of the pane: a pane 600 wide with a
// thickness of 17 ends at 583.
int CPRollEventPane::DrawRight() const { return width() - m_owner.Metrics().hScrollHeight; }

CZR1Doc* CPRollEventPane::Doc() const { return m_owner.Host().HostDocument(); }

bool CPRollEventPane::IsStopped() const { return m_owner.Host().IsStopped(); }

// Compares pointers only and never reads through e, so a pointer kept from earlier can be tested
// before it is used.
bool CPRollEventPane::ListHolds(const CMidiEvent* e) const
{
    CZR1Doc* doc = Doc();
    if (!doc || !e) return false;
    const CMidiEventList& list = EventList(*doc);
    return std::find(list.begin(), list.end(), e) != list.end();
}

void CPRollEventPane::InsertInStartOrder(CMidiEvent* e)
{
    CMidiEventList& list = EditEventList(*Doc());
    // The strict comparison puts a note behind those with an equal tick: 100 inserted into 0, 100,
    // 200 lands just before 200. With no later note it goes to the end.
    auto it = std::find_if(list.begin(), list.end(), [e](const CMidiEvent* o) { return o->m_tick > e->m_tick; });
    list.insert(it, e);
}

void CPRollEventPane::PlaceInStartOrder(const CMidiEvent* e)
{
    CMidiEventList& list = EditEventList(*Doc());
    const auto held = std::find(list.begin(), list.end(), e);
    if (held == list.end()) return;
    CMidiEvent* event = *held;
    list.erase(held);
    InsertInStartOrder(event);
}

bool CPRollEventPane::OnRightPress(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) return false;
    if (IsStopped()) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
    return true;
}

void CPRollEventPane::HoldForDrag(const CMidiEvent* e)
{
    ClearDrag();
    m_selected = e;
    m_saved = std::make_unique<CMidiEvent>(*e);
}

void CPRollEventPane::BeginMove(const CMidiEvent* e, uint32_t tick, int64_t end)
{
    m_mode = kMove;
    // Distances from the grab point to the note's two ends, so the note can keep its place under
    // the pointer. A note from 400 to 1000 grabbed at 600 gives 200 and 400.
    m_grab1 = int64_t(tick) - int64_t(e->m_tick);
    m_grab2 = end - int64_t(tick);
    m_moving = std::make_unique<CMidiEvent>(*e);
    EditEventList(*Doc()).remove(e);
    // The copy has to be made before this, and the selection moved to it afterwards, since e is
    // dangling from here on.
    delete e;
    m_selected = m_moving.get();
}

void CPRollEventPane::CaptureMouse()
{
    // Set even when the pane is hidden and the mouse is not grabbed, because the release handler
    // acts only while this flag is up.
    m_captured = true;
    if (isVisible()) grabMouse();
}

void CPRollEventPane::ReleaseCapture()
{
    m_captured = false;
    releaseMouse();
}

void CPRollEventPane::SettleMove(CMidiEvent* placed)
{
    // Going back needs the copy from HoldForDrag and an open document; neither is checked here.
    if (!placed) {
        placed = new CMidiEvent(*m_saved);
        InsertInStartOrder(placed);
    }
    m_moving.reset();
    m_selected = placed;
}

void CPRollEventPane::FinishDrag()
{
    ClearDrag();
    UpdateCursor();
    Refresh(this);
}

void CPRollEventPane::ClearDrag()
{
    // The selection is dropped only if it is the moving copy about to be freed; a selected note of
    // the list stays selected.
    if (m_selected && m_selected == m_moving.get()) m_selected = nullptr;
    m_mode = kNone;
    m_saved.reset();
    m_moving.reset();
    m_grab1 = 0;
    m_grab2 = 0;
}

void CPRollEventPane::UpdateCursor()
{
    switch (m_mode) {
    case kStartEdge:
    case kEndEdge: setCursor(Qt::SizeHorCursor); break;
    case kMove: setCursor(PRollMoveCursor()); break;
    case kMoveBlocked: setCursor(Qt::ForbiddenCursor); break;
    default: unsetCursor(); break;
    }
}

void CPRollEventPane::AutoScroll(int x)
{
    int code = -1;
    if (x >= DrawRight()) code = SB_LINEDOWN;
    else if (x < kPRollLabelWidth) code = SB_LINEUP;
    if (code < 0) {
        update();
        return;
    }
    HScroll(code, 0, nullptr);
    m_owner.ScrollNotePane(code, 0);
    ScrollOtherPanes(code);
}

void CPRollEventPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_captured) return;
    EndMove(event->position().toPoint());
}

void CPRollEventPane::focusOutEvent(QFocusEvent* event)
{
    CPRollPane::focusOutEvent(event);
    if (!m_captured && m_mode == kNone) return;
    ReleaseCapture();
    // An edge drag changes the listed note itself, so it only needs sorting again. It is looked up
    // first because it may have left the list.
    if ((m_mode == kStartEdge || m_mode == kEndEdge) && ListHolds(m_selected)) PlaceInStartOrder(m_selected);
    if ((m_mode == kMove || m_mode == kMoveBlocked) && m_moving && m_saved && Doc()) SettleMove(nullptr);
    FinishDrag();
}

void CPRollEventPane::OnErase()
{
    if (!IsStopped()) return;
    const CMidiEvent* e = m_selected;
    // Cleared before the erase so that no selection is left pointing at a deleted note.
    m_selected = nullptr;
    EraseEvent(e);
}

void CPRollEventPane::RunEraseMenu(QContextMenuEvent* event)
{
    const CMidiEvent* e = EventAt(event->pos());
    m_selected = e;
    if (e && IsStopped()) {
        std::string text;
        StringTable().Load(str::kFileListDelete, text);
        QMenu menu(this);
        QAction* erase = menu.addAction(QString::fromStdString(text));
        if (RunPRollMenu(menu, event->globalPos()) == erase) OnErase();
    }
    update();
}

void CPRollEventPane::EraseAtCursor()
{
    const CMidiEvent* e = EventAt(mapFromGlobal(QCursor::pos()));
    if (!e) return;
    m_selected = e;
    if (IsStopped()) OnErase();
}

void CPRollEventPane::ShowErased(CZR1Doc& doc)
{
    repaint();
    // The length is renewed before the control bar and the density data before the density bar, so
    // that neither bar is updated ahead of its figures.
    doc.UpdateTotalLength();
    m_owner.Host().UpdateControlBar();
    doc.makeZR3NativeFormatForDensity();
    m_owner.Host().UpdateDensityReportBar();
}
