/*
 * Shows the library's FM voices as a scrolling grid, voice numbers down and banks across, for
 * either the ZR1 or the ZR2 chip mode. The mode decides which library calls, host clipboard and
 * dialogs a cell uses. A press sets the selected cell, and Copy and Paste act on that cell,
 * whether they come from the command router or from the right-button menu. The view keeps no voice
 * data: names are read from the library at each paint, so a repaint is enough to show a change.
 * After a paste the library is marked modified and the host updates the voice views.
 */
#include "voices/voice_list_zr12.h"

#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/string_table.h"
#include "app/wheel_wnd.h"
#include "core/voices/fm_voice_bank.h"
#include "core/voices/voice_library.h"
#include "core/voices/zr2_fm_voice.h"
#include "strings/string_ids.h"
#include "voices/voice_grid.h"
#include "voices/voice_list_dialogs.h"
#include "voices/voice_list_ids.h"
#include "voices/voice_list_menu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

using namespace vlist;

namespace {

const QColor kHeaderFill(192, 192, 192);
const QColor kNavy(0, 0, 128);

// CanPaste and paintEvent make the same split by column, with 0 and 1 as the default ones. The two
// tests must agree, or a bank would be headed as default and opened as a user bank.
bool IsDefaultZr2Bank(int bank) { return bank == 0 || bank == 1 || bank == 128 || bank == 129; }

} // namespace

CVListView::CVListView(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : QAbstractScrollArea(parent), m_app(app), m_host(host)
{
    m_tab = new QTabBar(this);
    SetCtrlId(m_tab, kTabCtrl);
    m_tab->setDrawBase(false);
    m_tab->setExpanding(false);
    connect(m_tab, &QTabBar::currentChanged, this, [this](int) { viewport()->update(); });
    vgrid::ForwardScrollActions(verticalScrollBar(), this, [this](int code, int position) { VScroll(code, position); });
    vgrid::ForwardScrollActions(horizontalScrollBar(), this, [this](int code, int position) { HScroll(code, position); });
    m_commands.On(cmd::kEditCopy, [this] { OnCopy(); });
    m_commands.OnUpdate(cmd::kEditCopy, [this](CCmdUI& ui) { ui.Enable(m_host.IsStopped() && CanCopy()); });
    m_commands.On(cmd::kEditPaste, [this] { OnPaste(); });
    m_commands.OnUpdate(cmd::kEditPaste, [this](CCmdUI& ui) { ui.Enable(m_host.IsStopped() && CanPaste()); });
    // Needs m_tab, since RebuildTabs works on it. CVListFrmZR2 switches the mode after
    // construction.
    SetMode(chip::kZr1);
}

CKwtApp& CVListView::App() const { return m_app; }

int CVListView::SetMode(ChipMode mode)
{
    // A mode that fails this test leaves the list as it was. The result is 1 either way, so a
    // caller cannot tell from it whether the mode was taken.
    if (!chip::IsZr12(mode)) return 1;
    m_listMode = mode;
    RebuildTabs();
    UpdateScrollRanges();
    viewport()->update();
    return 1;
}

void CVListView::RebuildTabs()
{
    // Removing and adding tabs changes the current index, which would fire currentChanged in the
    // middle of the rebuild. Afterwards the first tab is current, whichever one was chosen before.
    const QSignalBlocker block(m_tab);
    while (m_tab->count()) m_tab->removeTab(0);
    m_tab->addTab(DlgText(str::kVListTabNormal));
    if (m_listMode == chip::kZr2) m_tab->addTab(DlgText(str::kVListTabDrum));
    m_tab->setVisible(m_listMode == chip::kZr2);
    m_tab->setGeometry(0, 0, width(), TabStripHeight());
    // The tab bar is a child of the scroll area, not of the viewport, so the viewport has to start
    // below it.
    setViewportMargins(0, TabStripHeight(), 0, 0);
}

void CVListView::UpdateScrollRanges()
{
    // Division drops a partly visible row, and the lower limit of 1 keeps the page valid in a
    // window too small for a single row.
    const int vPage = std::max(1, (viewport()->height() - kHeaderHeight) / kRowHeight);
    const int hPage = std::max(1, (viewport()->width() - kLeftWidth) / kColumnWidth);
    verticalScrollBar()->setPageStep(vPage);
    // The extra 1 leaves room for one blank row after the last voice. With 20 whole rows in view
    // the maximum is 128 - 20 + 1 = 109, so the bottom position shows rows 109 to 127 in 19 of the
    // 20 places.
    verticalScrollBar()->setRange(0, std::max(0, 128 - vPage + 1));
    horizontalScrollBar()->setPageStep(hPage);
    // The same rule for columns: with 6 columns and 4 in view the maximum is 3, which shows
    // columns 3 to 5.
    horizontalScrollBar()->setRange(0, std::max(0, LastColumn() + 1 - hPage + 1));
}

// ZR1 has a single hidden tab and so always gives 0. For ZR2 the lower limit covers the -1 that
// QTabBar returns while it has no tabs.
int CVListView::TabIndex() const { return m_listMode == chip::kZr2 ? std::max(0, m_tab->currentIndex()) : 0; }
int CVListView::FirstColumn() const { return horizontalScrollBar()->value(); }
int CVListView::FirstRow() const { return verticalScrollBar()->value(); }

void CVListView::VScroll(int code, int position)
{
    // A page is four rows, whatever the window's height.
    QScrollBar* bar = verticalScrollBar();
    vgrid::ScrollBarTo(*bar, *viewport(), code, position, vgrid::StepsWithin(bar->value(), kLastRow, 4));
}

void CVListView::HScroll(int code, int position)
{
    // A page is one column.
    QScrollBar* bar = horizontalScrollBar();
    vgrid::ScrollBarTo(*bar, *viewport(), code, position, vgrid::StepsWithin(bar->value(), LastColumn(), 1));
}

// The header row and the number column stay in place while the cells move, so the whole viewport
// is redrawn instead of being shifted.
void CVListView::scrollContentsBy(int, int) { viewport()->update(); }

// The list scrolls only by its scroll bars.
void CVListView::wheelEvent(QWheelEvent* event) { event->ignore(); }
void CVListView::keyPressEvent(QKeyEvent* event) { event->ignore(); }

// The tab bar is in no layout, so its width must be set here. The scroll ranges depend on how many
// whole rows and columns fit, so they are worked out again as well.
void CVListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_tab->setGeometry(0, 0, width(), TabStripHeight());
    UpdateScrollRanges();
}

// Takes a point in the widget's own coordinates, where the grid begins below the tab strip;
// paintEvent draws in viewport coordinates, which begin at 0. Use row and column only when the
// result is true.
bool CVListView::HitTestCell(QPoint point, int& row, int& column) const
{
    const vgrid::CellGrid grid{.top = TabStripHeight(),
                               .headerHeight = kHeaderHeight,
                               .leftWidth = kLeftWidth,
                               .columnWidth = kColumnWidth,
                               .rowHeight = kRowHeight,
                               .width = viewport()->width(),
                               .height = viewport()->height(),
                               .firstColumn = FirstColumn(),
                               .firstRow = FirstRow(),
                               .lastColumn = LastColumn(),
                               .lastRow = kLastRow};
    return vgrid::HitTestCell(grid, point, row, column);
}

QString CVListView::CellName(int column, int row) const
{
    CVoiceLibrary& lib = App().GetVoiceLibrary();
    if (m_listMode == chip::kZr1) {
        const uint8_t* record = lib.GetZR1Voice(column, row);
        // The name is a fixed-size field that may fill all its bytes with no terminator, so the
        // length search stops at the field's end.
        const char* name = reinterpret_cast<const char*>(record + CFmVoiceBank::kNameOffset);
        return QString::fromLatin1(name, int(strnlen(name, CFmVoiceBank::kNameSize)));
    }
    const CZR2FmVoice* voice = lib.GetZR2Voice(unsigned(BankOf(column)), unsigned(row));
    // A missing voice gives an empty name, which paintEvent leaves undrawn.
    return voice ? QString::fromStdString(voice->GetName()) : QString();
}

void CVListView::OnButtonDown(QPoint point)
{
    int row = 0, column = 0;
    if (HitTestCell(point, row, column)) {
        m_selColumn = column;
        m_selRow = row;
    } else {
        // -1 means no selection; CanCopy, CanPaste and OnCopy test for it before they touch the
        // library. A press outside the cells therefore turns both commands off.
        m_selColumn = m_selRow = -1;
    }
    viewport()->update();
}

void CVListView::mousePressEvent(QMouseEvent* event)
{
    vgrid::RouteListMouse(*this, *event, ClientPoint(event->pos()));
    QAbstractScrollArea::mousePressEvent(event);
}

void CVListView::mouseReleaseEvent(QMouseEvent* event)
{
    vgrid::RouteListMouse(*this, *event, ClientPoint(event->pos()));
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CVListView::mouseDoubleClickEvent(QMouseEvent* event) { vgrid::RouteListMouse(*this, *event, ClientPoint(event->pos())); }

void CVListView::OnDoubleClick(QPoint point)
{
    int row = 0, column = 0;
    if (!HitTestCell(point, row, column)) return;
    const VoiceListDialogs& dialogs = GetVoiceListDialogs();
    if (m_listMode == chip::kZr1) {
        if (dialogs.zr1VoiceDialog) dialogs.zr1VoiceDialog(this, column, row);
    } else {
        const int bank = BankOf(column);
        // The ZR2 dialog is given the bank number, not the column as for ZR1, and its last
        // argument is 0 for a default bank and 1 for a user bank.
        if (dialogs.zr2VoiceDialog) dialogs.zr2VoiceDialog(this, bank, row, IsDefaultZr2Bank(bank) ? 0 : 1);
    }
    viewport()->update();
}

// Any selected ZR1 cell can be copied, while a ZR2 cell must hold a voice that is not empty.
bool CVListView::CanCopy() const
{
    if (m_selColumn < 0 || m_selRow < 0) return false;
    if (m_listMode == chip::kZr1) return true;
    const CZR2FmVoice* voice = App().GetVoiceLibrary().GetZR2Voice(unsigned(BankOf(m_selColumn)), unsigned(m_selRow));
    return voice && !voice->IsEmpty();
}

// Default banks are never a target: bank 0 in ZR1, columns 0 and 1 in ZR2. For ZR2 the library has
// the last word, and it is asked about the voice now in the cell, not the one on the clipboard.
bool CVListView::CanPaste() const
{
    if (m_selColumn < 0 || m_selRow < 0) return false;
    if (m_listMode == chip::kZr1) return BankOf(m_selColumn) != 0 && m_host.GetZR1VoiceClipboard() != nullptr;
    const CZR2FmVoice* clip = m_host.GetZR2VoiceClipboard();
    if (m_selColumn < 2 || !clip) return false;
    CVoiceLibrary& lib = App().GetVoiceLibrary();
    const unsigned bank = unsigned(BankOf(m_selColumn));
    return lib.CanUseVoice(bank, unsigned(m_selRow), lib.GetZR2Voice(bank, unsigned(m_selRow))) != 0;
}

void CVListView::OnCopy()
{
    if (m_selColumn < 0 || m_selRow < 0) return;
    CVoiceLibrary& lib = App().GetVoiceLibrary();
    if (m_listMode == chip::kZr1) {
        // The host takes ownership of a separate copy, so later changes to the library cell do not
        // alter the clipboard.
        auto record = std::make_unique<uint8_t[]>(CFmVoiceBank::kVoiceSize);
        std::memcpy(record.get(), lib.GetZR1Voice(m_selColumn, m_selRow), CFmVoiceBank::kVoiceSize);
        m_host.SetZR1VoiceClipboard(std::move(record));
        return;
    }
    if (!CanCopy()) return;
    const CZR2FmVoice* voice = lib.GetZR2Voice(unsigned(BankOf(m_selColumn)), unsigned(m_selRow));
    m_host.SetZR2VoiceClipboard(std::make_unique<CZR2FmVoice>(*voice));
}

void CVListView::OnPaste()
{
    // Also guards the code below, which uses the selection and dereferences the clipboard without
    // testing them again.
    if (!CanPaste()) return;
    CVoiceLibrary& lib = App().GetVoiceLibrary();
    if (m_listMode == chip::kZr1) {
        std::memcpy(lib.GetZR1Voice(m_selColumn, m_selRow), m_host.GetZR1VoiceClipboard(), CFmVoiceBank::kVoiceSize);
    } else {
        const unsigned bank = unsigned(BankOf(m_selColumn));
        // Works on a copy, so the clipboard voice stays as it is for further pastes.
        CZR2FmVoice voice = *m_host.GetZR2VoiceClipboard();
        lib.SetZR2Voice(bank, unsigned(m_selRow), voice);
    }
    // A paste is a change of the library: its save question must follow.
    lib.SetModified(1);
    Refresh(this);
}

void CVListView::OnRightButtonUp(QPoint point)
{
    if (!m_host.IsStopped()) return;
    int row = 0, column = 0;
    // The click must land on a cell, but Copy and Paste below go by the selected cell, not by this
    // row and column.
    if (!HitTestCell(point, row, column)) return;
    Popup menu = LoadPopup(App(), kMenuMain, 1);
    for (PopupItem& item : menu) {
        if (item.id == 0) continue;
        // The view has handlers for Copy and Paste only, so these three are shown disabled.
        // Commands not named here get their state from the host's router.
        if (item.id == cmd::kEditUndo || item.id == cmd::kEditRedo || item.id == cmd::kEditCut)
            item.enabled = false;
        else if (item.id == cmd::kEditCopy)
            item.enabled = CanCopy();
        else if (item.id == cmd::kEditPaste)
            item.enabled = CanPaste();
        else
            item.enabled = m_host.CommandRouter().Query(item.id).IsEnabled();
    }
    const int chosen = TrackPopup(menu, mapToGlobal(point));
    if (chosen == cmd::kEditCopy)
        OnCopy();
    else if (chosen == cmd::kEditPaste)
        OnPaste();
    else if (chosen != 0)
        m_host.CommandRouter().Execute(chosen);
}

// The view passes itself after its own change, and the host is then asked to update the voice
// views. Any other sender causes only a repaint, so a refresh arriving from outside does not start
// another round.
void CVListView::Refresh(const void* sender)
{
    if (sender == this)
        m_host.UpdateVoiceViews();
    else
        viewport()->update();
}

void CVListView::paintEvent(QPaintEvent*)
{
    // Everything is drawn off screen and copied in one step, so the white fill never flickers on
    // screen. The inner block ends the painter on the pixmap before the pixmap is drawn.
    QPixmap image(viewport()->size());
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // A painter on a pixmap does not pick up the widget's font by itself.
        p.setFont(font());
        const int w = viewport()->width(), h = viewport()->height();
        const QPen gridPen(kHeaderFill, 1);
        p.fillRect(QRect(0, 0, w, kHeaderHeight), kHeaderFill);
        vgrid::EtchedCell(p, QRect(0, 0, kLeftWidth, kHeaderHeight), DlgText(str::kVListNo));
        const int firstRow = FirstRow(), firstCol = FirstColumn();
        // Goes on while a row's top edge is inside the window, so a partly visible last row is
        // drawn too, although UpdateScrollRanges does not count it.
        for (int j = 0; kHeaderHeight + j * kRowHeight < h && firstRow + j <= kLastRow; ++j) {
            const int y = kHeaderHeight + j * kRowHeight;
            p.setPen(Qt::black);
            p.drawText(QRect(0, y, kLeftWidth, kRowHeight), Qt::AlignCenter, QString::number(firstRow + j));
            p.setPen(gridPen);
            p.drawLine(0, y + kRowHeight, w, y + kRowHeight);
        }
        for (int i = 0; firstCol + i <= LastColumn() && kLeftWidth + i * kColumnWidth < w; ++i) {
            const int col = firstCol + i;
            const int x0 = kLeftWidth + i * kColumnWidth;
            QString header;
            if (m_listMode == chip::kZr1)
                header = DlgText(col == 0 ? str::kVListZr1Default : str::kVListZr1Extended);
            else
                header = DlgText(col < 2 ? str::kVListZr2BankDefault : str::kVListZr2BankUser)
                             .replace(QStringLiteral("%d"), QString::number(BankOf(col)));
            vgrid::EtchedCell(p, QRect(x0, 0, kColumnWidth, kHeaderHeight), header);
            p.setPen(gridPen);
            p.drawLine(x0 + kColumnWidth, 0, x0 + kColumnWidth, h);
            for (int j = 0; kHeaderHeight + j * kRowHeight < h && firstRow + j <= kLastRow; ++j) {
                const int row = firstRow + j;
                const QString name = CellName(col, row);
                if (name.isEmpty()) continue;
                const int y = kHeaderHeight + j * kRowHeight;
                // The highlight fills this text box, not the whole cell, which keeps the grid
                // lines visible around it.
                const QRect text(x0 + 1, y + 3, 125, 15);
                const bool selected = col == m_selColumn && row == m_selRow;
                if (selected) p.fillRect(text, kNavy);
                p.setPen(selected ? Qt::white : Qt::black);
                p.drawText(text, Qt::AlignCenter, name);
            }
        }
    }
    QPainter screen(viewport());
    screen.drawPixmap(0, 0, image);
}

// ---------------------------------------------------------------------------

CVListFrm::CVListFrm(CKwtApp& app, IEditorHost& host)
    : CVoiceListFrame(host, WindowKind::kVoiceListZr1, new CVListView(app, host))
{
}

CVListFrmZR2::CVListFrmZR2(CKwtApp& app, IEditorHost& host)
    : CVoiceListFrame(host, WindowKind::kVoiceListZr2, new CVListView(app, host))
{
    // The view's constructor leaves it in ZR1 mode, so the switch has to follow here.
    if (auto* view = qobject_cast<CVListView*>(widget())) view->SetMode(chip::kZr2);
}
