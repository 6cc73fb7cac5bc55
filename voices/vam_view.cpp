// The Voice Assign Map window: layout, painting, hit testing, scrolling,
// selection and tabs. Its edits are in vam_edit.cpp.
#include "voices/vam_view.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/editor_bitmaps.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/string_table.h"
#include "core/voices/fm_voice_bank.h"
#include "core/voices/gm_voice_names.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/voices/voice_item.h"
#include "core/document/zr1_doc.h"
#include "core/voices/zr2_fm_voice.h"
#include "strings/string_ids.h"
#include "voices/voice_grid.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>

#include <algorithm>
#include <bit>
#include <cstring>

using namespace vam;

namespace {

const QColor kSilver(192, 192, 192);
const QColor kNavy(0, 0, 128);
const QColor kPresetText(0, 0, 127);
const QColor kUnusedCell(224, 224, 224);

// Indexed by column number, so the string needs a place for hidden columns as well.
QStringList Headers() { return DlgText(str::kVamColumnHeaders).split(QLatin1Char('|')); }

// White is drawn after grey and so takes the two corners the edges share.
void EtchedRect(QPainter& p, const QRect& r)
{
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

MenuTracker& vam::VamMenuTracker()
{
    // Built on the first call and shared by all callers from then on.
    static MenuTracker tracker;
    return tracker;
}

// Turns a paste command id back into bank, program and key. The outputs are left untouched when it
// returns false, so callers must test the result before using them.
bool vam::DecodeLibraryPaste(int id, int& msb, int& lsb, int& program, int& key)
{
    if (id >= kFirstDrumPaste && id < kFirstDrumPaste + 10 * 128) {
        const int offset = id - kFirstDrumPaste;
        // Each drum program owns a block of 128 ids, of which offsets 0 to 78 stand for keys 13 to
        // 91. An offset of 130 is program 1, key 15; an offset of 79 is refused.
        if (offset % 128 > 91 - 13) return false;
        msb = 125, lsb = 0, program = offset / 128, key = offset % 128 + 13;
        return true;
    }
    if (id >= kFirstMelodyPaste && id <= kLastLibraryPaste) {
        const int offset = id - kFirstMelodyPaste;
        // The offset packs lsb and program in base 128: 130 becomes lsb 1, program 2. Key 255 is
        // stored because a melody voice has no drum key, and the Note column shows 0 for this
        // bank.
        msb = 124, lsb = offset / 128, program = offset % 128, key = 255;
        return true;
    }
    return false;
}

CVAMView::CVAMView(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : CWheelWnd(parent), m_app(app), m_host(host)
{
    SetCtrlId(this, ctl::kEditorView);
    setFocusPolicy(Qt::StrongFocus);
    setFont(host.HostFont());
    m_tab = new QTabBar(this);
    SetCtrlId(m_tab, kTabCtrl);
    m_tab->setDrawBase(false);
    m_tab->setExpanding(false);
    m_tab->setFont(host.HostFont());
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    vgrid::ForwardScrollActions(horizontalScrollBar(), this, [this](int code, int position) { HScroll(code, position); });
    // Has to come before UpdateScrollRanges, which reads the m_lastEntry and m_hPage set here.
    SetChipMode(app.GetZRMode());
    BuildTabs();
    UpdateScrollRanges();
    // Connected once the strip is filled, so that building it does not run OnTabChanged and
    // refresh the host's views from within the constructor.
    connect(m_tab, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
    BuildCommands();
}

CVAMView::~CVAMView() = default;

CKwtApp& CVAMView::App() const { return m_app; }
IEditorHost& CVAMView::Host() const { return m_host; }
// Asked of the host on each call, and may be null. Most methods test it themselves; PaintEntry
// relies on the test in PaintGrid.
CZR1Doc* CVAMView::Doc() const { return m_host.HostDocument(); }

// ---------------------------------------------------------------------------
// Layout, tabs and scrolling

void CVAMView::SetChipMode(ChipMode mode)
{
    m_chipMode = mode;
    const CZR1Doc* doc = Doc();
    const chip::Profile& row = chip::ProfileOf(mode);
    // Without a document the slot count comes from the chip profile, and from 16 when the chip is
    // not known.
    m_slotCount = doc ? doc->GetVoiceSlotCount() : (row.IsKnown() ? row.voiceSlots : 16);
    // The last entry is zero-based and inclusive: 128 slots in chip modes 3 and 5 would give 127.
    // The other modes have a fixed 16 entries, 0 to 15, whatever the slot count.
    m_lastEntry = chip::IsZr35(mode) ? std::max(0, m_slotCount - 1) : 15;
    // A placeholder until resizeEvent measures the page against the new widths.
    m_hPage = 1;
    m_widths = ColumnWidths(mode, App().GetContentsClass(), App().GetProfileInt("Setting", "ZR-3_ModeSetting", 0));
    // The strip is shown only where the chip mode has one.
    setViewportMargins(0, GetTabHeight(), 0, 0);
    if (m_tab) {
        m_tab->setGeometry(0, 0, width(), GetTabHeight());
        m_tab->setVisible(GetTabHeight() > 0);
    }
    viewport()->update();
}

// The order of the tabs is a contract with OnTabChanged, which turns a tab's index into a filter
// value by subtracting 1. Tabs are appended without clearing the strip, so a second call would
// double them.
void CVAMView::BuildTabs()
{
    // QTabBar makes the first tab added the current one and signals it; the blocker keeps that
    // quiet.
    const QSignalBlocker block(m_tab);
    m_tab->addTab(DlgText(str::kVamTabAll));
    for (int ch = 1; ch <= 16; ++ch) m_tab->addTab(DlgText(str::kVamTabChannel).arg(ch));
    if (App().GetContentsClass() == contents::kClass4)
        for (int part = 1; part <= 4; ++part) m_tab->addTab(DlgText(str::kVamTabTunlet).arg(part));
    m_tab->setCurrentIndex(0);
}

// Scroll positions count columns and entries, not pixels. The ranges run to the last column and
// the last entry themselves, so either can be scrolled to the left or top edge. Call it after
// m_hPage, m_lastEntry or the viewport height changes.
void CVAMView::UpdateScrollRanges()
{
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, kColumnCount - 1);
    h->setPageStep(m_hPage);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, m_lastEntry);
    // A viewport lower than one row still gets a page of 1.
    v->setPageStep(std::max(1, viewport()->height() / kRowHeight));
}

// The scroll bars are the sole store of the scroll position; painting and hit testing both read it
// here and so agree on what is visible.
int CVAMView::FirstColumn() const { return horizontalScrollBar()->value(); }
int CVAMView::FirstEntry() const { return verticalScrollBar()->value(); }

QRect CVAMView::GetGridRect() const
{
    // Client coordinates, with the tab strip above the grid. The viewport height already excludes
    // the strip, so it is shifted down and not shortened: a strip of 25 and a viewport height of
    // 400 give y from 25 to 424.
    return QRect(0, GetTabHeight(), viewport()->width(), viewport()->height());
}

void CVAMView::InvalidateGrid() { viewport()->update(); }

int CVAMView::HitTest(QPoint point, int* entry) const
{
    Grid g;
    g.widths = m_widths;
    g.tabHeight = GetTabHeight();
    const QRect grid = GetGridRect();
    // QRect's right and bottom are the last pixels inside, while Grid wants exclusive edges, hence
    // the + 1.
    g.right = grid.right() + 1;
    g.bottom = grid.bottom() + 1;
    g.firstColumn = FirstColumn();
    g.firstEntry = FirstEntry();
    return vam::HitTest(g, point, entry);
}

void CVAMView::resizeEvent(QResizeEvent* event)
{
    CWheelWnd::resizeEvent(event);
    m_tab->setGeometry(0, 0, width(), GetTabHeight());
    m_tab->setVisible(GetTabHeight() > 0);
    // Measured first, because UpdateScrollRanges hands m_hPage to the bar as its page step.
    m_hPage = HorizontalPage(m_widths, FirstColumn(), viewport()->width());
    UpdateScrollRanges();
}

void CVAMView::HScroll(int code, int position)
{
    QScrollBar* bar = horizontalScrollBar();
    vgrid::ScrollBarTo(*bar, *viewport(), code, position, vgrid::StepsWithin(bar->value(), kColumnCount - 1, m_hPage));
}

void CVAMView::VScroll(int code, int position, QScrollBar* bar)
{
    if (!bar) bar = verticalScrollBar();
    // A page keeps one row of the last in view; lines stop at the last
    // entry, pages at the bar's end.
    const int page = std::max(1, viewport()->height() / kRowHeight);
    const int pos = bar->value();
    // With ten rows in view and the bar at 30, a page goes up to 21 or down to 39. At 5 a page up
    // is cut to the bar's minimum.
    vgrid::ScrollBarTo(*bar, *viewport(), code, position,
                       {.lineUp = pos > 0 ? pos - 1 : pos,
                        .lineDown = pos < m_lastEntry ? pos + 1 : pos,
                        .pageUp = pos < page - 1 ? bar->minimum() : pos - (page - 1),
                        .pageDown = std::min(bar->maximum(), pos + (page - 1)),
                        .top = 0,
                        .bottom = m_lastEntry});
}

// The deltas are in columns and rows, so the pixels cannot be shifted by them and the whole
// viewport is repainted.
void CVAMView::scrollContentsBy(int, int) { InvalidateGrid(); }

bool CVAMView::OnKeyDown(int key, bool ctrl) { return vgrid::ScrollByKey(*this, key, ctrl); }

void CVAMView::keyPressEvent(QKeyEvent* event)
{
    // The scroll area's own keys would scroll a second time.
    if (OnKeyDown(event->key(), event->modifiers() & Qt::ControlModifier)) event->accept();
    else CWheelWnd::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Entries, scope and selection

bool CVAMView::IsAssigned(int entry) const
{
    const CZR1Doc* doc = Doc();
    // Program 255 marks an entry with no voice. The range test comes first so that the -1 of a
    // missed hit test is never looked up.
    return doc && entry >= 0 && entry < CZR1Doc::kVamEntries && doc->GetVamProgram(entry) != 255;
}

CVoiceItem* CVAMView::EntryVoice(int entry) const
{
    CZR1Doc* doc = Doc();
    // Null without a document or for an entry outside the map, so callers test the pointer before
    // using the voice.
    return doc && entry >= 0 && entry < CZR1Doc::kVamEntries ? doc->GetVamVoiceItem(entry) : nullptr;
}

bool CVAMView::IsUsedByAnyChannel(int entry) const
{
    CZR1Doc* doc = Doc();
    if (!doc) return false;
    if (!doc->IsVoiceUnused(entry, -1, 1)) return true;
    // The ZR-1 and ZR-2 songs record no channel-use masks: their channels
    // point at entries and pick them by program change.
    return chip::IsZr12(m_chipMode) && IsAssigned(entry) && !doc->IsVoiceUnused(entry, -1, 0);
}

// Decides whether an entry counts as used under the current tab. Painting takes its text colour
// from this, and a left click on a name accepts an entry by it on any tab but ALL.
bool CVAMView::IsUsedInScope(int entry) const
{
    CZR1Doc* doc = Doc();
    if (!doc) return false;
    if (m_filter < 0) return IsUsedByAnyChannel(entry);
    if (m_filter < kFilterFirstPart) return !doc->IsVoiceUnused(entry, m_filter, 1);
    // Filter 17 means part 2: the entry is in scope when at least one channel set to part 2 uses
    // it.
    const int part = m_filter - kFilterFirstPart + 1;
    for (int ch = 0; ch < 16; ++ch)
        if (doc->GetChannelPart(ch) == part && !doc->IsVoiceUnused(entry, ch, 1)) return true;
    return false;
}

void CVAMView::OnTabChanged(int tab)
{
    // Tab 0, and the -1 QTabBar reports when it has no tab, become ALL. Tab 1 gives filter 0, the
    // first channel, and tab 17 gives 16, the first Tunlet part.
    m_filter = tab <= 0 ? kFilterAll : tab - 1;
    // The selected entry may lie outside the new scope, so the selection is dropped.
    m_selected = -1;
    Refresh(this);
}

void CVAMView::OnLButtonDown(QPoint point)
{
    // Stays -1 when no cell is hit; column is then -1 too and the default branch clears the
    // selection.
    int entry = -1;
    const int column = HitTest(point, &entry);
    switch (column) {
    case kColName:
        // On the ALL tab, clicking the name of a free entry clears the selection. On the other
        // tabs, a click on an entry that is free or out of scope leaves the selection as it was.
        if (m_filter == kFilterAll)
            m_selected = IsAssigned(entry) && InRange(entry) ? entry : -1;
        else if (IsAssigned(entry) && InRange(entry) && IsUsedInScope(entry))
            m_selected = entry;
        InvalidateGrid();
        return;
    case kColC: return;
    case kColBankM:
    case kColBankL:
    case kColPch:
    case kColNote:
        // The voice change dialog is offered for assigned entries in the ZR-1 and ZR-2 modes;
        // elsewhere a click on these cells does nothing and keeps the selection.
        if (!chip::IsZr12(m_chipMode) || !IsAssigned(entry) || !InRange(entry)) return;
        if (Host().Dialogs().VoiceChange(this, entry) == 1) Refresh(this);
        return;
    case kColAl: OnAlCell(entry); return;
    default:
        // The sixteen channel columns have consecutive numbers, so a range test replaces sixteen
        // case labels.
        if (column >= kColCh1 && column <= kColCh16) {
            OnPartCell(column, entry);
            return;
        }
        m_selected = -1;
        InvalidateGrid();
        return;
    }
}

void CVAMView::OnRButtonDown(QPoint point)
{
    int entry = -1;
    const int column = HitTest(point, &entry);
    // Selects on the press, before OnRButtonUp runs for the release. Unlike the left button it
    // ignores the tab's scope, so an unused entry can be selected from a channel tab.
    if (column == kColName && IsAssigned(entry) && InRange(entry)) m_selected = entry;
    else m_selected = -1;
    InvalidateGrid();
}

void CVAMView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = ClientPoint(event->pos());
    if (event->button() == Qt::LeftButton) OnLButtonDown(point);
    else if (event->button() == Qt::RightButton) OnRButtonDown(point);
    event->accept();
}

void CVAMView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) OnRButtonUp(ClientPoint(event->pos()));
    CWheelWnd::mouseReleaseEvent(event);
}

void CVAMView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so OnLButtonDown runs for the first click
    // alone.
    if (event->button() == Qt::LeftButton) OnLButtonDblClk(ClientPoint(event->pos()));
    event->accept();
}

void CVAMView::Refresh(const void* sender)
{
    // A change made by this view is passed to the host for all voice views. Any other sender
    // causes just a repaint here, so a refresh that arrives from the host is not sent back to it.
    if (sender == this) m_host.UpdateVoiceViews();
    else InvalidateGrid();
}

// ---------------------------------------------------------------------------
// Painting

void CVAMView::paintEvent(QPaintEvent*)
{
    const QImage picture = Picture();
    QPainter screen(viewport());
    // The picture includes the height of the tab strip, which lies outside the viewport, so
    // copying starts below it.
    screen.drawImage(0, 0, picture, 0, GetTabHeight());
}

QImage CVAMView::Picture()
{
    // Taller than the viewport by the strip, so that PaintGrid can draw in the same client
    // coordinates as HitTest uses.
    QImage image(viewport()->width(), viewport()->height() + GetTabHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // A painter on an image does not take over the widget's font.
    p.setFont(font());
    PaintGrid(p);
    return image;
}

// Paints in layers: row backgrounds, numbers and lines, then column headers and dividers, then the
// voices. Later layers cover earlier ones, so the order matters.
void CVAMView::PaintGrid(QPainter& p)
{
    CZR1Doc* doc = Doc();
    const QRect grid = GetGridRect();
    const int y0 = grid.top();
    const int width = grid.width();
    const int bottom = grid.bottom() + 1;
    const int c0 = FirstColumn(), e0 = FirstEntry();
    const QPen gridPen(kSilver, 1);

    p.fillRect(QRect(0, y0, width, kRowHeight), kSilver);
    p.setPen(Qt::black);
    p.drawText(QRect(0, y0, kRowHeaderWidth, kRowHeight), Qt::AlignCenter, DlgText(str::kVamRowHeader));

    // Row 0 is the header, so row j shows entry e0 + j - 1. The loop includes j == rows to cover a
    // row cut off at the bottom: a height of 410 gives 20 full rows and a partial one at 400.
    const int rows = grid.height() / kRowHeight;
    for (int j = 0; j <= rows; ++j) {
        const int y = y0 + j * kRowHeight;
        const int entry = e0 + j - 1;
        if (j > 0 && entry <= m_lastEntry) {
            // Entries that cannot be edited are hatched first, leaving the lines and texts
            // readable on top.
            if (doc && !doc->IsVamEntryEditable(entry))
                p.fillRect(QRect(kRowHeaderWidth, y, width - kRowHeaderWidth, kRowHeight),
                           QBrush(kSilver, Qt::DiagCrossPattern));
            p.setPen(Qt::black);
            p.drawText(QRect(0, y, kRowHeaderWidth, kRowHeight), Qt::AlignCenter, QString::number(entry + 1));
        }
        // Goes one entry too far on purpose: the line above the row after the last entry is the
        // last entry's bottom edge.
        if (j == 0 || entry <= m_lastEntry + 1) {
            p.setPen(gridPen);
            p.drawLine(0, y, width, y);
        }
    }
    p.setPen(gridPen);
    p.drawLine(0, 0, width, 0);
    p.drawLine(kRowHeaderWidth, y0, kRowHeaderWidth, bottom);
    EtchedRect(p, QRect(0, y0, kRowHeaderWidth, kRowHeight));

    const QStringList headers = Headers();
    int left = kRowHeaderWidth;
    for (int c = c0; c < kColumnCount && left < width; ++c) {
        const int w = m_widths[std::size_t(c)];
        // Skips the drawing but not the index, so headers and widths stay matched to the column
        // number.
        if (w == 0) continue;
        const QRect head(left, y0, w, kRowHeight);
        p.setPen(Qt::black);
        p.drawText(head, Qt::AlignCenter, headers.value(c));
        // Each header frame reaches 2 pixels into the next one, except for kColTs, which has no
        // column after it.
        EtchedRect(p, QRect(left, y0, c == kColTs ? w : w + 2, kRowHeight));
        p.setPen(gridPen);
        p.drawLine(left + w, y0, left + w, bottom);
        left += w;
    }

    if (!doc) return;
    bool anyNotes = false;
    for (int ch = 0; ch < 16; ++ch) anyNotes = anyNotes || doc->ChannelHasNotes(ch);
    // Until at least one channel has notes the grid stays empty, even when entries are assigned.
    if (!anyNotes) return;
    for (int j = 1; j <= rows; ++j) {
        const int entry = e0 + j - 1;
        if (entry > m_lastEntry) break;
        if (!IsAssigned(entry)) continue;
        // Silver marks an assigned entry that is not used under the current tab. Used entries are
        // black, or dark blue for preset voices in chip modes 3 and 5.
        QColor text = kSilver;
        if (IsUsedInScope(entry)) {
            const CVoiceItem* voice = EntryVoice(entry);
            text = chip::IsZr35(m_chipMode) && voice && voice->IsPresetVoice() ? kPresetText : QColor(Qt::black);
        }
        PaintEntry(p, entry, y0 + j * kRowHeight, text);
    }
}

// Draws one entry's visible cells. Most cases just set text, which is drawn after the switch with
// whatever pen the case left; the marks, check boxes and channel cells draw themselves.
void CVAMView::PaintEntry(QPainter& p, int entry, int y, const QColor& textColour)
{
    CKwtApp& app = App();
    CZR1Doc& doc = *Doc();
    const CVoiceItem* voice = EntryVoice(entry);
    if (!voice) return;
    const int msb = doc.GetVamBankMSB(entry), lsb = doc.GetVamBankLSB(entry);
    const int program = doc.GetVamProgram(entry), key = doc.GetVamDrumKey(entry);
    CellContext ctx;
    ctx.chipMode = m_chipMode;
    ctx.contentsClass = app.GetContentsClass();
    ctx.makerId = app.GetMakerID();
    ctx.modeSetting = app.GetProfileInt("Setting", "ZR-3_ModeSetting", 0);
    const bool zr35 = chip::IsZr35(m_chipMode);
    const QRect grid = GetGridRect();
    const int alChannel = doc.GetGvChannel();
    CGMVoiceNames gm;

    int left = kRowHeaderWidth;
    for (int c = FirstColumn(); c < kColumnCount && left < grid.width(); ++c) {
        const int w = m_widths[std::size_t(c)];
        if (w == 0) continue;
        // Leaves out the left and top pixel of the cell, where the grid lines run.
        const QRect cell(left + 1, y + 1, w - 1, kRowHeight - 1);
        // Advanced before the switch, so no case can leave the next cell misplaced.
        left += w;
        QString text;
        p.setPen(textColour);
        switch (c) {
        case kColC:
            if (doc.IsVamVoiceEdited(entry)) {
                const QImage mark = EditorBitmap(bmp::kChangedVoice);
                // The header's text stands in when the mark cannot be loaded or is wider than the
                // column.
                if (mark.isNull() || mark.width() > w)
                    text = Headers().value(kColC);
                else
                    p.drawImage(cell.center() - QPoint(mark.width() / 2, mark.height() / 2) + QPoint(1, 1), mark);
            }
            break;
        case kColBankM: text = QString::number(msb); break;
        case kColBankL: text = QString::number(lsb); break;
        // The stored program is shifted by the application's first program number for display;
        // comparisons use the stored value.
        case kColPch: text = QString::number(program + app.GetOriginPch()); break;
        case kColNote: text = QString::number(msb == 124 ? 0 : key); break;
        case kColName: {
            // Colours the name when exactly one channel uses the entry and that channel is
            // alChannel. With alChannel 3, a mask of 0x0008 has one bit and qualifies, while
            // 0x0018 has two and does not.
            if (zr35 && alChannel != -1 && std::popcount(unsigned(
                                                 [&] {
                                                     unsigned mask = 0;
                                                     for (int ch = 0; ch < 16; ++ch)
                                                         if (doc.IsEntryUsedByChannel(ch, entry)) mask |= 1u << ch;
                                                     return mask;
                                                 }())) == 1 &&
                doc.IsEntryUsedByChannel(alChannel, entry)) {
                const QRect fill(cell.left() + 1, y - 1, cell.right() - cell.left(), kRowHeight - 1);
                if (voice->IsAL())
                    p.fillRect(fill, ctx.modeSetting == 2 ? QColor(224, 224, 224) : QColor(128, 255, 128));
                else if (voice->IsUserVoice() && ctx.modeSetting != 2)
                    p.fillRect(fill, QColor(192, 255, 192));
            }
            if (m_chipMode == chip::kZr1) {
                uint8_t record[CVoiceAssignMap::kZr1VoiceSize] = {};
                doc.GetVamZr1Voice(record, entry);
                const char* name = reinterpret_cast<const char*>(record + CFmVoiceBank::kNameOffset);
                // strnlen bounds the name, which may fill its field without a terminating zero.
                text = QString::fromLatin1(name, int(strnlen(name, CFmVoiceBank::kNameSize)));
            } else if (m_chipMode == chip::kZr2) {
                if (const CZR2FmVoice* v = doc.GetVamZr2VoicePtr(entry)) text = QString::fromStdString(v->GetName());
            } else if (msb == 0) {
                // In bank 0 a key other than 0 means a drum, and the two kinds have separate name
                // lookups. Either can return null, which shows as an empty name.
                const char* name = key != 0 ? gm.GetDrumName(msb, lsb, program, key) : gm.GetMelodyName(msb, lsb, program);
                text = name ? QString::fromLatin1(name) : QString();
            } else {
                text = QString::fromLatin1(voice->GetName());
            }
            // Painted after the colour fill so that the selection covers it. The white pen set
            // here is the one the name is drawn with.
            if (entry == m_selected) {
                const int inset = w / 16;
                p.fillRect(cell.adjusted(inset, 1, -inset, -1), kNavy);
                p.setPen(Qt::white);
            }
            break;
        }
        case kColType:
            // ZR-1 entries match neither branch and leave the cell blank.
            if (m_chipMode == chip::kZr2) {
                if (voice->GetKind() == 1)
                    text = Word(kWordP);
                else if (const CZR2FmVoice* v = doc.GetVamZr2VoicePtr(entry))
                    text = Word(kWordF).arg(v->GetOperatorCount());
            } else if (zr35) {
                text = TypeText(*voice, msb, program, key, ctx);
            }
            break;
        case kColAl: {
            // Just a picture of a check box; clicks are taken by OnLButtonDown, which calls
            // OnAlCell. It is ticked for an AL voice used by the Gv channel alone, and looks
            // enabled if such a voice is a user voice.
            const bool only = doc.IsGvOnlyVoice(entry);
            QStyleOptionButton box;
            const int side = std::min(w, kRowHeight) / 2 + 2;
            box.rect = QRect(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
            box.state = (only && voice->IsAL() ? QStyle::State_On : QStyle::State_Off);
            if (only && voice->IsUserVoice()) box.state |= QStyle::State_Enabled;
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
            break;
        }
        case kColWs15:
        case kColWs23:
        case kColWs31: {
            const int slot = c == kColWs15 ? 15 : c == kColWs23 ? 23 : 31;
            // Preset voices show the dashes even if an operator selects the slot.
            text = !voice->IsPresetVoice() && UsesBasicWave(*voice, doc, slot) ? Word(kWordUsed) : Word(kWordNone);
            break;
        }
        case kColWaveId: text = WaveIdText(*voice); break;
        case kColTs: text = QString::number(RamBytes(*voice, doc, msb, program, key, ctx)); break;
        default:
            if (c >= kColCh1 && c <= kColCh16) {
                const int ch = c - kColCh1;
                // Grey means this channel does not use the entry or has no notes, so there is no
                // part choice to show.
                if (!doc.IsEntryUsedByChannel(ch, entry) || !doc.ChannelHasNotes(ch)) {
                    p.fillRect(cell, kUnusedCell);
                    break;
                }
                const int part = doc.GetChannelPart(ch);
                // Decides between full and pale pictures. A channel of part 2 is in scope on the
                // ALL tab, on its own tab and under filter 16 + 2 - 1 = 17.
                const bool inScope = m_filter == kFilterAll || m_filter == ch ||
                                     (part > 0 && m_filter == kFilterFirstPart + part - 1);
                int picture = 0;
                if (doc.GetVoicePart(ch, entry) != 0) {
                    // A channel without a part gets its mark in scope and nothing otherwise. For
                    // the others the bitmap ids run on from part 1, so part - 1 is the offset.
                    if (part == 0) picture = inScope ? bmp::kNoPart : 0;
                    else picture = (inScope ? bmp::kPart1 : bmp::kPalePart1) + part - 1;
                } else if (m_chipMode == chip::kZr3 && part > 0) {
                    // In the kZr3 mode a voice with no part of its own gets the pale picture when
                    // another key of the same bank and program has one on this channel. The
                    // picture depends on the channel's part alone, so the first match ends the
                    // search.
                    for (int other = 0; other < CZR1Doc::kVamEntries && !picture; ++other)
                        if (other != entry && doc.GetVoicePart(ch, other) != 0 && doc.GetVamBankMSB(other) == msb &&
                            doc.GetVamBankLSB(other) == lsb && doc.GetVamProgram(other) == program &&
                            doc.GetVamDrumKey(other) != key)
                            picture = bmp::kPalePart1 + part - 1;
                }
                // Drawing into a rectangle scales the bitmap to the cell.
                if (picture) p.drawImage(cell, EditorBitmap(picture));
            }
            break;
        }
        if (!text.isEmpty()) p.drawText(cell, Qt::AlignCenter, text);
    }
}

// ---------------------------------------------------------------------------

CVAMFrm::CVAMFrm(CKwtApp& app, IEditorHost& host)
    : CEditorFrame(host, WindowKind::kVoiceAssignMap, new CVAMView(app, host))
{
}
