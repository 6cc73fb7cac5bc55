/*
 * Shows and edits the table that assigns stream-PCM waves to slots, as a scrolling grid painted by
 * hand with one row per slot. Mouse events select a slot, drag its wave towards the piano roll, or
 * open the pan dialog or a menu; menus and routed commands end in the same OnNew, OnDelete,
 * OnImport and OnExport. Those change the document's slots, keep the playback engine informed and
 * refresh the voice views through the host. Along the way ReserveForSlot and ReleaseForSlot work
 * out from the song's notes how many stream tracks are needed, and ApplyReserve stores that count.
 * A file-wide changed mark makes import offer an export first.
 */
#include "sound/ui/aam_view.h"

#include "app/command_ids.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/file_command_paths.h"
#include "app/panpot_dlg.h"
#include "app/profile_values.h"
#include "app/ui_services.h"
#include "core/chunks/byte_stream.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/chunks/setup_data.h"
#include "core/voices/stream_pcm_assign_map.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/chunks/wave_item.h"
#include "core/document/zr1_doc.h"
#include "formats/stream_pcm_set_file.h"
#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "playback/midi_out_ctrl.h"
#include "sound/wave_file_reader.h"
#include "strings/string_ids.h"

#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <iterator>

namespace {

// Shared by every instance of the view. Edits set it; a finished export or import clears it, and
// OnImport reads it to decide whether to ask before overwriting.
bool g_mapChanged = false;
// When set, these two hooks stand in for the modal menu and the modal pan dialog, so the handlers
// can run without waiting for a user.
CAAMView::MenuTracker g_menuTracker;
CAAMView::PanpotRunner g_panpotRunner;

bool IsStreamNote(const CMidiEvent* e) { return e && e->Classify() == kEventNoteOn; }

// Unpacks 0xRRGGBB: 0x804020 gives red 128, green 64, blue 32.
QColor Rgb(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

// The titles come as one string split at '|', so their order there must match the column numbers
// used in Render.
QStringList ColumnHeaders() { return DlgText(str::kAamColumns).split('|'); }

} // namespace

bool CAAMView::IsMapChanged() { return g_mapChanged; }
void CAAMView::SetMapChanged(bool on) { g_mapChanged = on; }
void CAAMView::SetMenuTracker(MenuTracker tracker) { g_menuTracker = std::move(tracker); }
void CAAMView::SetPanpotRunner(PanpotRunner runner) { g_panpotRunner = std::move(runner); }

CAAMView::CAAMView(CKwtApp& app, IEditorHost& host, QWidget* parent) : CWheelWnd(parent), m_app(app), m_host(host)
{
    m_drag = new CWaveDrag(viewport(), [this](const QPoint& p) { return DropTargetAt(p); });
    // Without tracking, Qt sends move events only while a button is held, which is all a drag
    // needs.
    viewport()->setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    SetColumnLayout(m_app.GetZRMode());
    // The scroll value is a count of rows, not pixels: at value v the first row under the header
    // is slot v + 1.
    verticalScrollBar()->setRange(0, aam::kLastRow);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // New needs an empty selected slot and Delete a filled one, so a selection of -1 disables
    // both. Copy and Paste get empty handlers and stay disabled while this view handles commands.
    m_commands.On(cmd::kAamNew, [this] { OnNew(); })
        .OnUpdate(cmd::kAamNew, [this](CCmdUI& ui) { ui.Enable(m_selected >= 1 && !HoldsWave(m_selected)); })
        .On(cmd::kAamDelete, [this] { OnDelete(); })
        .OnUpdate(cmd::kAamDelete, [this](CCmdUI& ui) { ui.Enable(m_selected >= 1 && HoldsWave(m_selected)); })
        .On(cmd::kAamImport, [this] { OnImport(); })
        .On(cmd::kAamExport, [this] { OnExport(); })
        .OnUpdate(cmd::kAamExport, [this](CCmdUI& ui) { ui.Enable(AnyWave()); })
        .On(cmd::kEditCopy, [] {})
        .OnUpdate(cmd::kEditCopy, [](CCmdUI& ui) { ui.Enable(false); })
        .On(cmd::kEditPaste, [] {})
        .OnUpdate(cmd::kEditPaste, [](CCmdUI& ui) { ui.Enable(false); });
}

CAAMView::~CAAMView() = default;

// Needs a host that has an engine at the time of the call, since the pointer is dereferenced
// directly.
TMidiOutCtrl& CAAMView::Engine() const { return *m_host.HostEngine(); }

CZR1Doc* CAAMView::Doc() const { return m_host.HostDocument(); }
ChipMode CAAMView::CurrentChipMode() const { return m_app.GetZRMode(); }
bool CAAMView::IsStopped() const { return m_host.IsStopped(); }

// A slot counts as filled when its program is set. Slot 0, numbers past the last row and a missing
// document all give false, so callers may pass a raw hit-test result.
bool CAAMView::HoldsWave(int slot) const
{
    const CZR1Doc* doc = Doc();
    if (!doc || slot < 1 || slot > aam::kRowCount) return false;
    return doc->GetStreamPcmSlots().GetSlotProgram(slot) != CWaveItem::kUnset;
}

bool CAAMView::AnyWave() const
{
    for (int slot = 1; slot <= aam::kRowCount; ++slot)
        if (HoldsWave(slot)) return true;
    return false;
}

void CAAMView::ResetSlot(int slot)
{
    CZR1Doc* doc = Doc();
    if (!doc) return;
    CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    waves.ResetSlot(slot);
    // An emptied slot forgets its name too, so that a later wave without one
    // does not show (and export) the deleted wave's.
    if (CWaveItem* item = waves.GetSlot(slot)) item->SetName(nullptr);
}

// The layout has to be filled in first, as the scroll range and page sizes are taken from it. The
// horizontal position is a column number, and it returns to the first column of the new layout.
void CAAMView::SetColumnLayout(ChipMode chipMode)
{
    aam::SetColumnLayout(m_layout, chipMode);
    horizontalScrollBar()->setRange(m_layout.firstColumn, aam::kLastColumn);
    horizontalScrollBar()->setValue(m_layout.firstColumn);
    UpdateScrollPages();
    viewport()->update();
}

// With this view as the sender, the host is asked to update the voice views and nothing is
// repainted directly; any other sender leads to a repaint. RefreshAll uses the first path after an
// edit.
void CAAMView::Refresh(const void* sender)
{
    if (sender == this) {
        m_host.UpdateVoiceViews();
        return;
    }
    viewport()->update();
}

void CAAMView::RefreshAll() { Refresh(this); }

// Returns the column and passes the row's slot back through the reference; callers treat a
// negative column as a miss. Both scroll values go in because the grid is laid out from the
// scrolled position.
int CAAMView::HitTest(const QPoint& point, int& slot) const
{
    return aam::HitTest(m_layout, point.x(), point.y(), viewport()->width(), viewport()->height(),
                        horizontalScrollBar()->value(), verticalScrollBar()->value(), slot);
}

// True for a filled slot that no note-on reaches. Byte 1 of the note is its key, which the slot
// table maps to a slot; an empty slot gives false, not true.
bool CAAMView::IsSlotUnplayed(int slot) const
{
    const CZR1Doc* doc = Doc();
    if (!doc || !HoldsWave(slot)) return false;
    const CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    for (const CMidiEvent* e : const_cast<CZR1Doc*>(doc)->GetMidiListPCM())
        if (IsStreamNote(e) && waves.FindSlotByKey(e->GetByte(1)) == slot) return false;
    return true;
}

// ---- scrolling ----

void CAAMView::UpdateScrollPages()
{
    int sum = 0, count = 0;
    for (int c = m_layout.firstColumn; c <= aam::kLastColumn; ++c)
        if (m_layout.widths[c] > 0) sum += m_layout.widths[c], ++count;
    const int average = count ? sum / count : 1;
    const int hPage = std::max(1, (viewport()->width() - aam::kHeaderWidth) / std::max(1, average));
    (void)hPage; // a column a step: the bar's page stays one column
    // The count includes the header band, so it is one more than the data rows in view. VScroll
    // makes up for that by paging one row less.
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / aam::kRowHeight));
}

void CAAMView::VScroll(int code, int position, QScrollBar* bar)
{
    if (!bar) bar = verticalScrollBar();
    int pos = bar->value();
    const int page = bar->pageStep();
    switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    // With a page of 10 rows, one of them the header, a page moves by 9: from 20 up to 11. From 5
    // it goes straight to the minimum.
    case SB_PAGEUP: pos = pos < page - 1 ? bar->minimum() : pos - (page - 1); break;
    case SB_PAGEDOWN: pos += page - 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = position; break;
    case SB_TOP: pos = bar->minimum(); break;
    case SB_BOTTOM: pos = bar->maximum(); break;
    // Unknown scroll codes leave the bar alone and cause no repaint.
    default: return;
    }
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    viewport()->update();
}

// The header band and the id column are painted into the same viewport, so shifting its pixels
// would carry them along; a full repaint keeps them in place.
void CAAMView::scrollContentsBy(int, int) { viewport()->update(); }

void CAAMView::resizeEvent(QResizeEvent* event)
{
    CWheelWnd::resizeEvent(event);
    UpdateScrollPages();
}

void CAAMView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape: m_drag->Cancel(); return;
    case Qt::Key_PageUp: VScroll(SB_PAGEUP, 0, v); return;
    case Qt::Key_PageDown: VScroll(SB_PAGEDOWN, 0, v); return;
    case Qt::Key_Up: VScroll(SB_LINEUP, 0, v); return;
    case Qt::Key_Down: VScroll(SB_LINEDOWN, 0, v); return;
    case Qt::Key_Left: h->setValue(h->value() - 1); return;
    case Qt::Key_Right: h->setValue(h->value() + 1); return;
    // Home and End move across the columns, and with Ctrl along the rows.
    case Qt::Key_Home: ctrl ? VScroll(SB_TOP, 0, v) : h->setValue(h->minimum()); return;
    case Qt::Key_End: ctrl ? VScroll(SB_BOTTOM, 0, v) : h->setValue(h->maximum()); return;
    default: CWheelWnd::keyPressEvent(event);
    }
}

// ---- painting ----

void CAAMView::paintEvent(QPaintEvent*)
{
    // Painting into an image first avoids flicker and lets Render, which is given any image, draw
    // without a paint event.
    QImage image(viewport()->size(), QImage::Format_RGB32);
    Render(image);
    QPainter(viewport()).drawImage(0, 0, image);
}

// Draws from back to front: header band and ids, grid lines, column titles, then cells. The cells
// come last because a stereo pair wipes out a grid line that must already be there. Sizes come
// from the image, while the scroll bars say which column and row come first.
void CAAMView::Render(QImage& image) const
{
    const int width = image.width();
    const int height = image.height();
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font());
    const QColor grey = Rgb(aam::kGrey);
    const int hPos = horizontalScrollBar()->value();
    const int vPos = verticalScrollBar()->value();
    const int row = aam::kRowHeight;

    // Header band and row numbers.
    p.fillRect(0, 0, width, row, grey);
    p.setPen(Qt::black);
    p.drawText(QRect(1, 3, 53, 16), Qt::AlignCenter, DlgText(str::kAamWaveId));
    // d counts rows on screen and 0 is the header, so with the bar at 10 the row d = 1 shows slot
    // 11.
    for (int d = 1; d * row < height; ++d) {
        const int id = vPos + d;
        if (id <= aam::kRowCount) p.drawText(QRect(1, row * d + 3, 53, 18), Qt::AlignCenter, QString::number(id));
    }
    p.setPen(grey);
    for (int d = 0; d <= aam::kLastRow + 1 && d * row < height; ++d) p.drawLine(0, row * d, width, row * d);
    p.drawLine(0, 0, width, 0);
    p.drawLine(aam::kHeaderWidth, 0, aam::kHeaderWidth, height);

    // Column headers.
    const QStringList headers = ColumnHeaders();
    int x = aam::kHeaderWidth;
    for (int c = hPos; c <= aam::kLastColumn; ++c) {
        const int w = m_layout.widths[c];
        // A width of 0 hides a column in this layout. The cell loop below skips the same columns,
        // which keeps titles and cells aligned.
        if (w == 0) continue;
        p.setPen(Qt::black);
        p.drawText(QRect(x + 1, 3, w - 2, 18), Qt::AlignCenter, headers.value(c));
        x += w;
        p.setPen(grey);
        p.drawLine(x, 0, x, height);
    }

    // Cells.
    const CZR1Doc* doc = Doc();
    // Without a document the empty grid is still drawn.
    if (!doc) return;
    const CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    const CSetupData& setup = doc->GetSetup();
    const bool zr3 = CurrentChipMode() == chip::kZr3;
    // Which slots some note plays: one walk of the list for the whole
    // paint (the open map repaints on every play tick).
    bool played[CStreamPcmSlots::kItems] = {};
    for (const CMidiEvent* e : const_cast<CZR1Doc*>(doc)->GetMidiListPCM()) {
        if (!IsStreamNote(e)) continue;
        const int s = waves.FindSlotByKey(e->GetByte(1));
        // A key may belong to no slot, so the index is checked before it is used.
        if (s >= 0 && s < CStreamPcmSlots::kItems) played[s] = true;
    }
    for (int d = 1; d * row < height; ++d) {
        const int slot = vPos + d;
        if (slot > aam::kRowCount) break;
        const CWaveItem* item = waves.GetSlot(slot);
        if (!item || item->GetProgram() == CWaveItem::kUnset) continue;
        bool grey_ = !played[slot];
        const int pair = item->GetPairSlot();
        // The halves of a pair share their colour: if slots 5 and 6 are paired and notes reach
        // just 5, row 6 is black as well. HoldsWave also keeps the pair number within the rows
        // before it indexes the array.
        if (zr3 && grey_ && pair != CWaveItem::kUnset && HoldsWave(pair)) grey_ = !played[pair];
        p.setPen(grey_ ? grey : QColor(Qt::black));
        int left = aam::kHeaderWidth;
        const int top = row * d;
        for (int c = hPos; c <= aam::kLastColumn; ++c) {
            const int w = m_layout.widths[c];
            if (w == 0) continue;
            QString text;
            // The case numbers are column numbers and must agree with the layout, the title order
            // and the double-click test for column 5.
            switch (c) {
            case 1: text = AnsiToQt(item->GetName()); break;
            case 2: text = DlgText(str::kAamRate, item->GetSamplingRate()); break;
            case 3: text = QString::number(item->GetKey()); break;
            case 4:
                if (item->GetFormat() == 0) text = DlgText(str::kAamAdpcm);
                else if (item->GetFormat() == 2 || item->GetFormat() == 3) text = DlgText(str::kAamPcm8);
                break;
            case 5: {
                // Kind 0 shows its value if below 128 and kind 2 shows the off text. Other kinds,
                // among them the 1 written on deletion, leave the cell blank.
                const int kind = setup.GetWavePanMode(slot);
                const int value = setup.GetWavePanValue(slot);
                if (kind == 0 && value < 128) text = QString::number(value);
                else if (kind == 2) text = DlgText(str::kAamPanOff);
                break;
            }
            case 6: text = DlgText(str::kAamSize, int(item->GetDataSize())); break;
            case 7: text = DlgText(item->IsStereo() ? str::kAamStereo : str::kAamMono); break;
            default: break;
            }
            QRect r(left, top + 4, w, 14);
            // These columns centre their text in a narrower box: a width of 80 starts 5 pixels in
            // and is 70 wide.
            if (c >= 3 && c <= 6) r = QRect(left + w / 16, top + 4, 7 * w / 8, 14);
            p.drawText(r, Qt::AlignCenter, text);
            left += w;
        }
        // A stereo pair reads as one entry: no line between its rows.
        if (zr3 && pair == slot + 1 && slot + 1 <= aam::kRowCount && (d + 1) * row < height) {
            // Starting one pixel right of the header rule leaves that rule whole and keeps the
            // line between the two ids.
            p.setPen(Qt::white);
            p.drawLine(aam::kHeaderWidth + 1, row * (d + 1), width, row * (d + 1));
        }
    }
}

// ---- mouse ----

IWaveDropTarget* CAAMView::DropTargetAt(const QPoint& screenPoint) const
{
    CEditorFrame* roll = m_host.GetWindow(WindowKind::kPianoRoll);
    if (!roll) return nullptr;
    // Climbs from the widget under the pointer to the first ancestor that accepts waves. It counts
    // only when it lies inside the piano roll; reaching the roll itself, or running out of
    // parents, means no target.
    for (QWidget* w = CWaveDrag::WidgetAt(screenPoint); w; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<IWaveDropTarget*>(w)) return roll->isAncestorOf(w) ? target : nullptr;
        if (w == roll) break;
    }
    return nullptr;
}

void CAAMView::mousePressEvent(QMouseEvent* event)
{
    // Slots are not picked up or edited by mouse unless playback is stopped.
    if (event->button() != Qt::LeftButton || !IsStopped()) return;
    int slot = 0;
    const int column = HitTest(event->position().toPoint(), slot);
    // A press on an empty slot returns before the selection changes, so the earlier one stays.
    if (column < 0 || slot > aam::kRowCount || !HoldsWave(slot)) return;
    m_selected = slot >= 1 && slot <= aam::kLastRow ? slot : -1;
    // Global coordinates are used throughout the drag because the drop target lies in another
    // window.
    if (m_selected > 0) m_drag->Begin(m_selected, event->globalPosition().toPoint());
}

void CAAMView::mouseMoveEvent(QMouseEvent* event) { m_drag->Move(event->globalPosition().toPoint()); }

void CAAMView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Passed on without asking whether playback is stopped, so that a drag begun earlier can
        // still end if playback has started since.
        m_drag->Release(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::RightButton || !IsStopped()) return;
    const QPoint point = event->position().toPoint();
    int slot = 0;
    const int column = HitTest(point, slot);
    const QPoint global = event->globalPosition().toPoint();
    // A right click in the header band, right of the id column, opens the menu for the whole map;
    // the rows below have their own menu.
    if (column < 0 && point.y() > 0 && point.y() < aam::kRowHeight && point.x() >= aam::kHeaderWidth &&
        point.x() < viewport()->width()) {
        QMenu menu(this);
        menu.addAction(DlgText(str::kAamMenuImport))->setData(cmd::kAamImport);
        QAction* exp = menu.addAction(DlgText(str::kAamMenuExport));
        exp->setData(cmd::kAamExport);
        exp->setEnabled(AnyWave());
        const int chosen = TrackMenu(menu, global);
        if (chosen == cmd::kAamImport) OnImport();
        else if (chosen == cmd::kAamExport && AnyWave()) OnExport();
        return;
    }
    if (column < 0 || slot > aam::kRowCount) return;
    // OnNew and OnDelete work on the selection rather than on a parameter, so it has to be set
    // before the menu runs.
    m_selected = slot >= 1 && slot <= aam::kLastRow ? slot : -1;
    QMenu menu(this);
    QAction* add = menu.addAction(DlgText(str::kAamMenuNew));
    add->setData(cmd::kAamNew);
    add->setEnabled(!HoldsWave(slot));
    QAction* del = menu.addAction(DlgText(str::kAamMenuDelete));
    del->setData(cmd::kAamDelete);
    del->setEnabled(HoldsWave(slot));
    const int chosen = TrackMenu(menu, global);
    // The slot is tested again after the menu closes: its state may have changed meanwhile, and a
    // menu hook can return a command that was disabled.
    if (chosen == cmd::kAamNew && !HoldsWave(slot)) OnNew();
    else if (chosen == cmd::kAamDelete && HoldsWave(slot)) OnDelete();
}

int CAAMView::TrackMenu(QMenu& menu, const QPoint& globalPos)
{
    // Both paths yield the command id kept in the action's data; 0 means the menu was dismissed.
    if (g_menuTracker) return g_menuTracker(menu, globalPos);
    QAction* chosen = menu.exec(globalPos);
    return chosen ? chosen->data().toInt() : 0;
}

void CAAMView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsStopped()) return;
    int slot = 0;
    // HitTest must run first because it fills in the slot that HoldsWave checks. Column 5 is the
    // pan column.
    if (HitTest(event->position().toPoint(), slot) != 5 || !HoldsWave(slot)) return;
    CZR1Doc* doc = Doc();
    if (!doc) return;
    int kind = doc->GetSetup().GetWavePanMode(slot);
    int value = doc->GetSetup().GetWavePanValue(slot);
    bool ok = false;
    if (g_panpotRunner) {
        ok = g_panpotRunner(kind, value);
    } else {
        CPanpotDlg dlg(m_app, this);
        // The dialog takes the value before the kind, whereas SetChannelMixer below takes the kind
        // first.
        dlg.SetValues(value, kind);
        ok = dlg.DoModal() == QDialog::Accepted;
        kind = dlg.GetMode();
        value = dlg.GetPanpot();
    }
    if (!ok) return;
    doc->SetChannelMixer(slot, kind, value);
    doc->SetModified(0);
    RefreshAll();
}

// ---- files ----

std::string CAAMView::AskFile(bool save, int extId, int filterId)
{
    FileDialogSpec spec;
    spec.save = save;
    spec.defaultExt = DlgText(extId).toStdString();
    spec.filter = DlgText(filterId).toStdString();
    spec.initialDir = m_app.GetDefaultDir(2);
    std::string path;
    // An empty path means no file was chosen, and callers stop on it without a message.
    if (!m_app.GetFileName(spec, path)) return {};
    return path;
}

void CAAMView::OnNew()
{
    // Load, rate check and overlap check all come before the first write to a slot, so a refusal
    // there leaves the old waves in place. What can still fail afterwards is the pair event of a
    // ZR3 stereo wave, and that path deletes both slots again.
    CZR1Doc* doc = Doc();
    const int slot = m_selected;
    if (!doc || slot < 1 || slot > aam::kRowCount) return;
    const std::string path = AskFile(false, str::kExtSound, str::kFilterSound);
    if (path.empty()) return;
    g_mapChanged = true;
    const ChipMode mode = CurrentChipMode();
    const ContentsClass contentsClass = m_app.GetContentsClass();
    CWaveFileReader reader;
    uint8_t error = 0;
    // Classes 1 and 6 load as ADPCM, and the other classes leave the choice of format to the
    // reader.
    const int option = contentsClass == contents::kClass1 || contentsClass == contents::kClass6 ? CWaveFileReader::kLoadAdpcm : CWaveFileReader::kLoadAuto;
    if (!reader.Load(path, option, error)) {
        const FileMessage failure = SoundFileFailureMessage(path);
        m_app.AppMessageBox(failure.id, failure.args);
        return;
    }
    const bool adpcm = reader.GetFormat() == 0;
    const bool stereo = reader.GetChannelCount() == 2;
    const bool zr3 = mode == chip::kZr3;
    const uint32_t rate = reader.GetSampleRate();
    int messageId = 0;
    // Class 6 skips the rate rule altogether, so the 16-bit bound further down is what still
    // limits its rates.
    if (contentsClass != contents::kClass6 && !aam::CheckNewWaveRate(aam::NewWaveRateRule(mode, contentsClass, m_app.GetMakerID(), adpcm, stereo), rate,
                                           messageId)) {
        m_app.AppMessageBox(messageId);
        return;
    }
    CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    // On ZR3 a stereo wave takes two neighbouring slots, left then right, so the next slot must be
    // empty and must exist.
    if (zr3 && stereo) {
        if (waves.GetSlotProgram(slot + 1) != CWaveItem::kUnset) {
            m_app.AppMessageBox(msg::kAamStereoAssigned);
            return;
        }
        if (slot == aam::kLastRow) {
            m_app.AppMessageBox(msg::kAamStereoOverId);
            return;
        }
    }
    // This is a notice and not a refusal; the assignment goes on after it.
    if (zr3 && contentsClass != contents::kClass5 && !adpcm) m_app.AppMessageBox(msg::kAamPcm8Converted);
    // Without a limit (class 9, or a class turned 6) the rate may not fit the
    // item's 16 bits: say so rather than stop without a word.
    if (rate >= 65536) {
        m_app.AppMessageBox(msg::kSoundConvertFailed);
        return;
    }
    if (stereo) {
        // Refuses a stereo wave whose notes would overlap any other stream note. slotEnd is the
        // end of this slot's latest note and allEnd the furthest end so far, so both directions
        // are caught in one walk, provided the list is in tick order. With an own note from 0 to
        // 480, another note at 240 is refused, but one at 480 passes.
        uint32_t slotEnd = 0, allEnd = 0;
        for (const CMidiEvent* e : doc->GetMidiListPCM()) {
            if (!IsStreamNote(e)) continue;
            const bool mine = waves.FindSlotByKey(e->GetByte(1)) == slot;
            if (e->m_tick < slotEnd || (mine && e->m_tick < allEnd)) {
                m_app.AppMessageBox(msg::kAamStereoAssigned);
                return;
            }
            if (mine) slotEnd = e->GetEndTick();
            allEnd = std::max(allEnd, e->GetEndTick());
        }
    }
    const std::string name = aam::ShortWaveName(QFileInfo(QString::fromStdString(path)).fileName());
    // Copies one channel of the loaded file into one slot. HoldsWave goes by the program set here,
    // so the slot counts as filled from then on.
    auto fill = [&](int s, int channel, bool stereoFlag) {
        CWaveItem* item = waves.GetSlot(s);
        item->SetBankMSB(125);
        item->SetBankLSB(0);
        item->SetProgram(0);
        item->SetWaveId(uint32_t(s));
        item->SetStereo(stereoFlag ? 1 : 0);
        item->SetFormat(uint8_t(reader.GetFormat()));
        // The mask loses nothing, because rates from 65536 up have already returned; 70000 would
        // otherwise be stored as 4464.
        item->SetSamplingRate(uint16_t(rate & 0xFFFF));
        item->SetData(reader.GetChannelData(channel), reader.GetChannelSize(channel));
        item->SetName(name.c_str());
        return item;
    };
    // On ZR3 the left channel is stored as a mono wave even for a stereo file, since the right one
    // gets a slot of its own. Elsewhere one slot carries the stereo flag.
    CWaveItem* item = fill(slot, 0, zr3 ? false : stereo);
    CSetupData& setup = doc->GetSetup();
    // An existing pan setting is kept. ZR3 stereo is left out because its halves are set to 0 and
    // 127 below.
    if (setup.GetWavePanMode(slot) == CWaveItem::kUnset && !(zr3 && stereo)) {
        if (stereo || zr3) doc->SetChannelMixer(slot, 2, 64);
        else doc->SetChannelMixer(slot, 0, 64);
    }
    auto played = [&](int s) {
        for (const CMidiEvent* e : doc->GetMidiListPCM())
            if (IsStreamNote(e) && waves.FindSlotByKey(e->GetByte(1)) == s) return true;
        return false;
    };
    // Tracks are reserved only once a note really plays the slot; an unused wave costs none.
    if (played(slot)) ReserveForSlot(slot, item->IsStereo() != 0);
    doc->SetModified(0);
    doc->ClearStmSize(1);
    RefreshAll();
    if (zr3 && stereo) {
        CWaveItem* right = fill(slot + 1, 1, false);
        doc->SetChannelMixer(slot, 0, 0);
        doc->SetChannelMixer(slot + 1, 0, 127);
        if (!AddPairEvent(slot, slot + 1, false)) {
            // The items are not linked to each other yet at this point, so the neighbour has to be
            // requested through the second argument.
            DeleteSlotZR3(slot, true);
            m_app.AppMessageBox(msg::kSoundConvertFailed);
            return;
        }
        doc->SetModified(0);
        doc->ClearStmSize(1);
        // Both links must be set before ReserveForSlot runs, which finds the partner through them
        // and counts its notes too.
        item->SetPairSlot(uint8_t(slot + 1));
        right->SetPairSlot(uint8_t(slot));
        if (played(slot) || played(slot + 1)) ReserveForSlot(slot + 1, true);
        RefreshAll();
    }
    m_app.AppLogMessage(msg::kLogAamNew, path);
}

int CAAMView::AddPairEvent(int slot, int partner, bool send)
{
    try {
        CZR1Doc* doc = Doc();
        if (!doc) return 0;
        // A result of 0 means failure, and an exception is turned into 0 as well, so OnNew needs
        // just one test. Without send, the event goes into the document but not to the engine.
        const int ok = doc->AddStreamPcmPairEvent(slot, partner);
        if (ok && send) Engine().SendStreamPcmPair(0, slot, partner);
        m_host.UpdateEventViews();
        return ok;
    } catch (...) {
        return 0;
    }
}

int CAAMView::RemovePairEvents(int a, int b)
{
    try {
        CZR1Doc* doc = Doc();
        if (!doc) return 0;
        // The list holds plain pointers, so an event taken out must also be deleted here. erase
        // returns the next position, which is why the loop advances by hand.
        CMidiEventList& list = doc->EditMidiListPCM();
        for (auto it = list.begin(); it != list.end();) {
            CMidiEvent* e = *it;
            const int x = e->GetByte(8), y = e->GetByte(9);
            // The pair matches in either order: removing 5 and 6 also finds an event stored as 6,
            // 5. Finding none still returns 1.
            if (e->Classify() == kEventStmPair && ((x == a && y == b) || (x == b && y == a))) {
                Engine().SendStreamPcmPair(1, x, y);
                it = list.erase(it);
                delete e;
            } else {
                ++it;
            }
        }
        m_host.UpdateEventViews();
        return 1;
    } catch (...) {
        return 0;
    }
}

void CAAMView::DeleteSlotZR3(int slot, bool withPartner)
{
    CZR1Doc* doc = Doc();
    if (!doc) return;
    TMidiOutCtrl& out = Engine();
    CSetupData& setup = doc->GetSetup();
    CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    // Empties one slot on both sides: the engine drops the wave, the document forgets it, and the
    // engine then gets pan kind 1 with the value still held in the setup.
    auto drop = [&](int s) {
        out.SendDeleteStreamPcmWave(s);
        ResetSlot(s);
        out.SendStreamPcmPanpot(s, 1, setup.GetWavePanValue(s));
    };
    drop(slot);
    ReleaseForSlot(slot, false);
    // There are two ways to reach the other half. OnNew's failure path names the next slot
    // directly, while an ordinary delete follows the pair link and also removes the pair events
    // from the song.
    if (withPartner) {
        drop(slot + 1);
        ReleaseForSlot(slot + 1, false);
    } else if (CWaveItem* item = waves.GetSlot(slot); item && item->GetPairSlot() != CWaveItem::kUnset) {
        const int p = item->GetPairSlot();
        doc->SetChannelMixer(slot, 1, setup.GetWavePanValue(slot));
        drop(p);
        doc->SetChannelMixer(p, 1, setup.GetWavePanValue(p));
        RemovePairEvents(slot, p);
        // Both links have to go, or a later delete of either slot would follow a stale link and
        // empty the other.
        item->SetPairSlot(CWaveItem::kUnset);
        if (CWaveItem* partner = waves.GetSlot(p)) partner->SetPairSlot(CWaveItem::kUnset);
        ReleaseForSlot(p, false);
    }
    doc->SetModified(0);
    doc->ClearStmSize(1);
    m_host.UpdateVoiceViews();
}

void CAAMView::OnDelete()
{
    CZR1Doc* doc = Doc();
    const int slot = m_selected;
    if (!doc || slot < 1 || slot > aam::kRowCount) return;
    // ZR3 has its own path because a wave may span two slots there; on ZR5 a stereo wave sits in
    // one. In other modes nothing happens.
    const ChipMode mode = CurrentChipMode();
    if (mode == chip::kZr3) {
        DeleteSlotZR3(slot, false);
        g_mapChanged = true;
    } else if (mode == chip::kZr5) {
        const bool stereo = doc->GetStreamPcmSlots().GetSlot(slot)->IsStereo() != 0;
        TMidiOutCtrl& out = Engine();
        out.SendDeleteStreamPcmWave(slot);
        ResetSlot(slot);
        out.SendStreamPcmPanpot(slot, 1, doc->GetSetup().GetWavePanValue(slot));
        doc->SetModified(0);
        doc->ClearStmSize(1);
        m_host.UpdateVoiceViews();
        g_mapChanged = true;
        ReleaseForSlot(slot, stereo);
    }
}

void CAAMView::OnImport()
{
    const ChipMode mode = CurrentChipMode();
    // Asks only if there are waves to lose and they have changed since the last export or import.
    // Yes exports first and stops if that fails, No carries on, and Cancel stops.
    if (AnyWave() && g_mapChanged) {
        const int answer = m_app.AppMessageBox(msg::kAamOverwriteExport);
        // The import would overwrite the map: it goes on only when the map
        // was saved or the user chose not to.
        if (answer == kIdYes && !OnExport()) return;
        if (answer == kIdCancel) return;
    }
    std::string path = mode == chip::kZr5 ? AskFile(false, str::kExtSz5, str::kFilterSz3Sz5)
                                          : AskFile(false, str::kExtSz3, str::kFilterSz3);
    if (path.empty()) return;
    bool ok = false;
    if (mode == chip::kZr3) {
        ok = ImportSz3(path);
    } else if (mode == chip::kZr5) {
        const QString name = QString::fromStdString(path);
        // ZR5 reads both kinds of set, and the last four characters decide regardless of case:
        // "a.sz3" goes to ImportSz3, anything else to ImportSz5.
        ok = name.right(4).compare(".SZ3", Qt::CaseInsensitive) == 0 ? ImportSz3(path) : ImportSz5(path);
    } else {
        return;
    }
    // A failed read left the map as it was, and so its changed mark.
    if (ok) g_mapChanged = false;
}

namespace {

// A set that did not open names the file: why it cannot be read, or that
// its content is not a Stream PCM set.
void ShowSetOpenFailure(CKwtApp& app, const std::string& path)
{
    const FileMessage failure =
        FileOpenFailureMessage(path, platform::kDefaultFileReadLimit, msg::kAamOpenSpcmUnreadable, msg::kAamOpenSpcmIllegal);
    app.AppMessageBox(failure.id, failure.args);
}

} // namespace

// Reads the whole file into a separate map first, so a failed read touches neither slots nor
// engine. Then it goes slot by slot, deleting the old wave and copying the new one. Returns true
// even when some waves were refused for their rate.
bool CAAMView::ImportSz3(const std::string& path)
{
    CZR1Doc* doc = Doc();
    if (!doc) return false;
    CStreamPcmAssignMap map;
    if (!map.ImportSz3(path)) {
        ShowSetOpenFailure(m_app, path);
        return false;
    }
    CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    TMidiOutCtrl& out = Engine();
    const ChipMode mode = CurrentChipMode();
    bool refused = false;
    // Slot 0 is not shown in the grid but is part of the set, so the loop includes it.
    for (int slot = 0; slot <= aam::kRowCount; ++slot) {
        CWaveItem* item = waves.GetSlot(slot);
        if (item->GetWaveId() != CWaveItem::kUnset) {
            out.SendDeleteStreamPcmWave(int(item->GetWaveId()));
            const int saved = m_selected;
            // Deleting the lower half of an old pair also empties the upper one and clears both
            // links. When the loop reaches the upper slot, it therefore cannot wipe out the wave
            // just imported into the lower.
            DeleteSlotZR3(slot, false);
            m_selected = saved;
        }
        CWaveItem* entry = map.GetEntry(slot);
        if (!entry || entry->GetWaveId() == CWaveItem::kUnset) continue;
        if (!aam::IsRateSupported(*entry, mode, m_app.GetContentsClass(), m_app.GetMakerID())) {
            // The slot stays empty, and a single message after the loop covers however many were
            // refused.
            refused = true;
            continue;
        }
        item->SetBankMSB(125);
        item->SetBankLSB(0);
        item->SetProgram(0);
        item->SetWaveId(entry->GetWaveId());
        item->SetStereo(entry->IsStereo());
        item->SetFormat(entry->GetFormat());
        item->SetSamplingRate(entry->GetSamplingRate());
        item->SetData(entry->GetData(), entry->GetDataSize());
        // Clears any name left from the previous wave, which would otherwise label the imported
        // one.
        item->SetName(nullptr);
        ReserveForSlot(int(entry->GetWaveId()), entry->IsStereo() != 0);
    }
    if (refused) m_app.AppMessageBox(msg::kAamRateDeleted);
    // OnImport clears this mark again once true is returned.
    g_mapChanged = true;
    doc->SetModified(0);
    doc->ClearStmSize(1);
    RefreshAll();
    m_app.AppLogMessage(msg::kLogAamImport, path);
    return true;
}

bool CAAMView::ImportSz5(const std::string& path)
{
    CZR1Doc* doc = Doc();
    if (!doc) return false;
    std::vector<uint8_t> bytes;
    // A failed read is made to look like an empty file, so both cases share the failure message
    // below.
    if (!platform::ReadFileBytes(path, bytes)) bytes.clear();
    std::vector<CStreamPcmEntry> entries;
    // Every entry is checked before anything is deleted: a file the map
    // cannot hold leaves the slots and the device as they were.
    if (bytes.empty() || !aam::ReadSz5Image(bytes.data(), bytes.size(), entries)) {
        ShowSetOpenFailure(m_app, path);
        return false;
    }
    CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    TMidiOutCtrl& out = Engine();
    // All slots are emptied before any entry is stored, because entries are placed by their own id
    // and not by loop position. The engine is told only about slots that held a wave.
    for (int slot = 0; slot <= aam::kRowCount; ++slot) {
        if (waves.GetSlotProgram(slot) != CWaveItem::kUnset) out.SendDeleteStreamPcmWave(slot);
        ResetSlot(slot);
    }
    bool refused = false;
    const ChipMode mode = CurrentChipMode();
    for (const CStreamPcmEntry& entry : entries) {
        const int slot = entry.GetId();
        CWaveItem* item = waves.GetSlot(slot);
        // The conversion writes straight into the slot, so a failed one is reset in case the item
        // was partly filled. Such an entry is skipped without a message.
        if (!aam::EntryToWaveItem(entry, *item)) {
            ResetSlot(slot);
            continue;
        }
        // The rate can be judged only after conversion, since the rule takes a wave item; a
        // refused wave is therefore removed again.
        if (aam::IsRateSupported(*item, mode, m_app.GetContentsClass(), m_app.GetMakerID())) {
            ReserveForSlot(slot, item->IsStereo() != 0);
        } else {
            ResetSlot(slot);
            refused = true;
        }
    }
    if (refused) m_app.AppMessageBox(msg::kAamRateDeleted);
    doc->SetModified(0);
    doc->ClearStmSize(1);
    RefreshAll();
    m_app.AppLogMessage(msg::kLogAamImport, path);
    return true;
}

// Returns true only after the file has been written. OnImport depends on this: any false makes it
// keep the current map.
bool CAAMView::OnExport()
{
    CZR1Doc* doc = Doc();
    if (!doc) return false;
    const ChipMode mode = CurrentChipMode();
    if (!chip::IsZr35(mode)) return false;
    const std::string path = mode == chip::kZr5 ? AskFile(true, str::kExtSz5, str::kFilterSz5)
                                                : AskFile(true, str::kExtSz3, str::kFilterSz3);
    if (path.empty()) return false;
    std::vector<uint8_t> image;
    const CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    if (mode == chip::kZr3) {
        CStreamPcmAssignMap map;
        for (int slot = 0; slot <= aam::kRowCount; ++slot)
            if (waves.GetSlotProgram(slot) != CWaveItem::kUnset) map.SetEntry(slot, *waves.GetSlot(slot));
        CByteStream stream;
        map.ExportSz3(stream);
        // The stream's position after writing is the number of bytes to copy.
        if (stream.GetData() && stream.GetPosition() > 0)
            image.assign(stream.GetData(), stream.GetData() + stream.GetPosition());
    } else if (!aam::BuildSz5Image(waves, image)) {
        m_app.AppMessageBox(msg::kAamSaveSpcmFailed);
        return false;
    }
    const QFileInfo info(QString::fromStdString(path));
    // The limit counts bytes after conversion to ANSI, not characters: 59 pass and 60 are refused.
    // The base name runs to the last dot, so "a.b.sz5" is measured as "a.b".
    if (QtToAnsi(info.completeBaseName()).size() >= 60) {
        m_app.AppMessageBox(msg::kFileNameTooLong);
        return false;
    }
    if (info.suffix().isEmpty()) {
        m_app.AppMessageBox(msg::kFileNoExtension);
        return false;
    }
    if (!WriteWholeFileOrSay(m_app, msg::kAamSaveSpcmFileFailed, path, image.data(), image.size())) return false;
    // Cleared only once the file is there, so a failed write still guards
    // the map against an unasked import.
    g_mapChanged = false;
    m_app.AppLogMessage(msg::kLogAamExport, path);
    return true;
}

// ---- the reserved stream-PCM channels ----

void CAAMView::ApplyReserve(int needed, int current)
{
    // Expects an open document, which both callers have checked. needed is the number of tracks
    // the notes require, 0 to 2, and current is what the song had.
    CZR1Doc* doc = Doc();
    if (needed == current) return;
    // The song keeps what its notes need even when the device already has it.
    doc->SetStreamPcmSetting(needed);
    // The profile remembers the last count sent, so the engine hears of a change only when the new
    // count differs from it.
    if (needed != m_app.GetProfileValue(settings::kZR3StreamPCMReserve) && needed <= 2) {
        Engine().SendStreamPcmReserve(needed);
        m_app.WriteProfileValue(settings::kZR3StreamPCMReserve, needed);
        const ChipMode mode = CurrentChipMode();
        if (chip::IsZr35(mode)) {
            bool over = false;
            const int limit = doc->GetRamLimit();
            if (m_app.GetContentsClass() == contents::kClass4) {
                // Class 4 compares each of its four parts with the limit, other classes the total.
                // Going over only brings a warning; the reservation stays.
                for (int part = 1; part <= 4; ++part) over = over || doc->GetPartRamSize(part) > limit;
            } else {
                over = doc->GetUsedRamSize() > limit;
            }
            if (over) m_app.AppMessageBox(msg::kConvertRamOverflow);
        }
        m_host.UpdateReportBar();
    }
    RefreshChannelViews();
}

void CAAMView::RefreshChannelViews()
{
    // A window that is not open, or whose widget lacks the interface, is passed over.
    if (CEditorFrame* roll = m_host.GetWindow(WindowKind::kPianoRoll))
        if (auto* views = dynamic_cast<IStreamPcmChannelViews*>(roll->widget())) {
            views->RefreshChannelCombos();
            views->RebuildChannelTabs();
        }
    if (CEditorFrame* list = m_host.GetWindow(WindowKind::kEventList))
        if (auto* views = dynamic_cast<IStreamPcmChannelViews*>(list->widget())) views->UpdateChannelTabNames();
}

void CAAMView::ReserveForSlot(int slot, bool stereo)
{
    CZR1Doc* doc = Doc();
    if (!doc) return;
    int current = doc->GetStreamPcmSetting();
    // Two tracks are the most that can be reserved, so there is nothing to add.
    if (current == 2) return;
    // Values above 2 count as no reservation, so 3 is treated as 0.
    if (current > 2) current = 0;
    CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    int partner = CWaveItem::kUnset;
    if (CurrentChipMode() == chip::kZr3 && stereo) {
        const int p = waves.GetSlot(slot)->GetPairSlot();
        if (p != CWaveItem::kUnset && waves.GetSlotProgram(p) != CWaveItem::kUnset) partner = p;
    }
    // Indexed by track number, with entry 0 unused. Any track other than 2 counts as track 1.
    bool need[3] = {false, false, false};
    bool any = false;
    for (CMidiEvent* e : doc->EditMidiListPCM()) {
        if (!IsStreamNote(e)) continue;
        const int s = waves.FindSlotByKey(e->GetByte(1));
        const int track = e->GetStmTrack() == 2 ? 2 : 1;
        // Notes of this slot or its partner claim their track, or both tracks if the wave is
        // stereo. Other notes claim theirs only if they already play. A mono note on track 1
        // beside a playing note on track 2 thus needs two tracks.
        if (s == slot || (partner != CWaveItem::kUnset && s == partner)) {
            any = true;
            e->SetPlayFlag(1);
            // The low four bits of a MIDI status byte are the channel: 0x93 is channel 3, counted
            // from 0.
            doc->SetChannelHasPcmNotes(e->GetByte(0) & 0x0F, 1);
            if (stereo) need[1] = need[2] = true;
            else need[track] = true;
        } else if (e->GetPlayFlag() == 1) {
            need[track] = true;
        }
    }
    if (!any) return;
    // A second pass is needed because the tracks are known only after the first. Every stream note
    // on a reserved track then plays, including notes of other slots.
    for (CMidiEvent* e : doc->EditMidiListPCM()) {
        if (!IsStreamNote(e)) continue;
        if (need[e->GetStmTrack() == 2 ? 2 : 1]) {
            e->SetPlayFlag(1);
            doc->SetChannelHasPcmNotes(e->GetByte(0) & 0x0F, 1);
        }
    }
    ApplyReserve(int(need[1]) + int(need[2]), current);
}

void CAAMView::ReleaseForSlot(int slot, bool stereo)
{
    (void)stereo;
    CZR1Doc* doc = Doc();
    if (!doc) return;
    const int current = doc->GetStreamPcmSetting();
    if (current == 0 || current > 2) return;
    CStreamPcmSlots& waves = doc->GetStreamPcmSlots();
    const bool zr3 = CurrentChipMode() == chip::kZr3;
    bool need[3] = {false, false, false};
    bool any = false;
    for (CMidiEvent* e : doc->EditMidiListPCM()) {
        if (!IsStreamNote(e)) continue;
        // First silences the notes of the emptied slot, so that the next pass counts only what
        // still plays. If no note used the slot, the reservation stays as it is.
        if (waves.FindSlotByKey(e->GetByte(1)) == slot) {
            e->SetPlayFlag(0);
            any = true;
        }
    }
    if (!any) return;
    for (CMidiEvent* e : doc->EditMidiListPCM()) {
        if (!IsStreamNote(e) || e->GetPlayFlag() != 1) continue;
        const int s = waves.FindSlotByKey(e->GetByte(1));
        const CWaveItem* item = s != CStreamPcmSlots::kNoSlot ? waves.GetSlot(s) : nullptr;
        const bool wide =
            item && (zr3 ? item->GetPairSlot() != CWaveItem::kUnset : item->IsStereo() != 0) && current == 2;
        const int track = e->GetStmTrack() == 2 ? 2 : 1;
        need[track] = true;
        // A stereo wave needs the other track too, and 3 - track swaps 1 and 2. This matters only
        // while two tracks are reserved.
        if (wide) need[3 - track] = true;
    }
    // Both tracks needed gives 2, one of them gives 1, and neither gives 0.
    int needed = 2;
    if (!need[1]) needed = std::min(needed - 1, 1);
    if (!need[2]) needed -= 1;
    for (CMidiEvent* e : doc->EditMidiListPCM()) {
        if (!IsStreamNote(e)) continue;
        // The flag follows the track and not the wave, so notes on a track that stays reserved are
        // switched on and the rest off.
        if (need[e->GetStmTrack() == 2 ? 2 : 1]) {
            e->SetPlayFlag(1);
            doc->SetChannelHasPcmNotes(e->GetByte(0) & 0x0F, 1);
        } else {
            e->SetPlayFlag(0);
        }
    }
    if (needed == 0) {
        doc->SetChannelHasPcmNotes(16, 0);
        RefreshAll();
    }
    ApplyReserve(needed, current);
}

CEditorFrame* MakeAAMFrame(CKwtApp& app, IEditorHost& host)
{
    // The view calls back into app and host from its handlers, so both must outlive it.
    return host.MakeEditorFrame(WindowKind::kStreamPcmMap, new CAAMView(app, host));
}
