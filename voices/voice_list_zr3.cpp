#include "voices/voice_list_zr3.h"

#include "app/busy_cursor.h"
#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/file_command_paths.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "app/window_kind_table.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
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
#include <QStyle>
#include <QTabBar>

#include <algorithm>

using namespace vlist;

namespace {

const QColor kHeaderFill(192, 192, 192);
const QColor kNavy(0, 0, 128);
const QColor kAlFill(128, 255, 128);
const QColor kAlFillMode2(224, 224, 224);
const QColor kGreyText(128, 128, 128);
const QColor kGreyFill(240, 240, 240);

// The file dialog of a bank import or export: ".gv5" files on the GV tab,
// else the chip mode's voice files (outside chip mode 3 an import takes
// ".vz3" and ".vz5" alike, an export offers ".vz5" first, then ".vz3").
FileDialogSpec BankFileDialog(CKwtApp& app, int tab, bool save)
{
    FileDialogSpec spec;
    spec.save = save;
    spec.initialDir = app.GetDefaultDir(3);
    if (tab == kTabGv) {
        spec.defaultExt = DlgText(str::kVListExtGv5).toStdString();
        spec.filter = DlgText(str::kVListFilterGv5).toStdString();
    } else if (app.GetZRMode() == chip::kZr3) {
        spec.defaultExt = DlgText(str::kExtVz3).toStdString();
        spec.filter = DlgText(str::kFilterVz3).toStdString();
    } else {
        spec.defaultExt = DlgText(str::kExtVz5).toStdString();
        spec.filter = DlgText(save ? str::kFilterVz5OrVz3 : str::kVListFilterVz3Vz5).toStdString();
    }
    return spec;
}

} // namespace

CVListViewZR3::CVListViewZR3(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : CWheelWnd(parent), m_app(app), m_host(host)
{
    m_tab = new QTabBar(this);
    SetCtrlId(m_tab, kTabCtrl);
    m_tab->setDrawBase(false);
    m_tab->setExpanding(false);
    setViewportMargins(0, kTabHeight, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    vgrid::ForwardScrollActions(horizontalScrollBar(), this, [this](int code, int position) { HScroll(code, position); });
    connect(m_tab, &QTabBar::currentChanged, this, [this](int) { viewport()->update(); });
    SetChipMode(chip::kZr1);
    BuildCommands();
}

CKwtApp& CVListViewZR3::App() const { return m_app; }

// ---------------------------------------------------------------------------
// Mode, tabs and scrolling

void CVListViewZR3::SetChipMode(ChipMode mode)
{
    if (mode == chip::kZr5 && App().IsGVOn()) {
        m_listMode = chip::kZr5;
        m_tabCount = 3;
    } else {
        m_listMode = chip::kZr3;
        m_tabCount = 2;
    }
    m_hPage = 1;
    RebuildTabs();
    UpdateScrollRanges();
    viewport()->update();
}

void CVListViewZR3::RebuildTabs()
{
    const QSignalBlocker block(m_tab);
    const int current = std::max(0, m_tab->currentIndex());
    while (m_tab->count()) m_tab->removeTab(0);
    const int captions[3] = {str::kVListTabNormal, str::kVListTabDrum, str::kVListTabGv};
    for (int i = 0; i < m_tabCount; ++i) m_tab->addTab(DlgText(captions[i]));
    m_tab->setCurrentIndex(std::min(current, m_tabCount - 1));
    m_tab->setGeometry(0, 0, width(), kTabHeight);
    if (current >= m_tabCount) viewport()->update();
}

void CVListViewZR3::UpdateScrollRanges()
{
    const int gridHeight = std::max(0, viewport()->height() - kHeaderHeight);
    const int vPage = std::max(1, gridHeight / kRowHeight);
    const int hPage = std::max(1, (viewport()->width() - kLeftWidth) / kColumnWidth);
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(vPage);
    v->setRange(0, std::max(0, kVRangeMax - vPage + 1));
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(hPage);
    h->setRange(0, std::max(0, kLastColumn + 1 - hPage + 1));
}

int CVListViewZR3::FirstColumn() const { return horizontalScrollBar()->value(); }
int CVListViewZR3::FirstRow() const { return verticalScrollBar()->value(); }

void CVListViewZR3::VScroll(int code, int position, QScrollBar* bar)
{
    if (!bar) bar = verticalScrollBar();
    // A page keeps three rows of the last in view; lines stop at the last
    // row, pages at the bar's end.
    const int page = bar->pageStep();
    const int step = std::max(1, page - 3);
    const int pos = bar->value();
    vgrid::ScrollBarTo(*bar, *viewport(), code, position,
                       {.lineUp = std::max(0, pos - 1),
                        .lineDown = std::min(kLastRow, pos + 1),
                        .pageUp = pos < page - 3 ? 0 : pos - step,
                        .pageDown = std::min(bar->maximum(), pos + step),
                        .top = 0,
                        .bottom = kLastRow});
}

void CVListViewZR3::HScroll(int code, int position)
{
    QScrollBar* bar = horizontalScrollBar();
    vgrid::ScrollBarTo(*bar, *viewport(), code, position, vgrid::StepsWithin(bar->value(), kLastColumn, m_hPage));
}

void CVListViewZR3::scrollContentsBy(int, int) { viewport()->update(); }

void CVListViewZR3::resizeEvent(QResizeEvent* event)
{
    CWheelWnd::resizeEvent(event);
    m_tab->setGeometry(0, 0, width(), kTabHeight);
    UpdateScrollRanges();
}

bool CVListViewZR3::OnKeyDown(int key, bool ctrl) { return vgrid::ScrollByKey(*this, key, ctrl); }

void CVListViewZR3::keyPressEvent(QKeyEvent* event)
{
    // The scroll area's own key handling would scroll a second time.
    if (OnKeyDown(event->key(), event->modifiers() & Qt::ControlModifier))
        event->accept();
    else
        CWheelWnd::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Cells and selection

int CVListViewZR3::GetTabKind() const
{
    const int index = m_tab->currentIndex();
    return index < 0 ? kTabNormal : std::min(index, int(kTabGv));
}

bool CVListViewZR3::HitTestCell(QPoint point, int& row, int& column) const
{
    const vgrid::CellGrid grid{.top = kTabHeight,
                               .headerHeight = GetTabKind() == kTabGv ? kGvHeaderHeight : kHeaderHeight,
                               .leftWidth = kLeftWidth,
                               .columnWidth = kColumnWidth,
                               .rowHeight = kRowHeight,
                               .width = viewport()->width(),
                               .height = viewport()->height(),
                               .firstColumn = FirstColumn(),
                               .firstRow = FirstRow(),
                               .lastColumn = kLastColumn,
                               .lastRow = kLastRow};
    return vgrid::HitTestCell(grid, point, row, column);
}

bool CVListViewZR3::SelectionOnTab(int tab) const
{
    switch (tab) {
    case kTabNormal: return m_sel[0] == 124 && m_sel[1] >= 0 && m_sel[2] >= 0;
    case kTabDrum: return m_sel[0] == 125 && m_sel[2] >= 0 && IsDrumNote(m_sel[3]);
    case kTabGv: return m_sel[0] >= 0 && m_sel[0] <= kLastColumn && m_sel[1] == -1 && m_sel[2] >= 0;
    default: return false;
    }
}

CVoiceItem* CVListViewZR3::SelectedVoice() const
{
    const int tab = GetTabKind();
    if (tab == kTabGv || !SelectionOnTab(tab)) return nullptr;
    return App().GetVoiceLibrary().GetVoice(unsigned(m_sel[0]), unsigned(m_sel[1]), unsigned(m_sel[2]),
                                            tab == kTabNormal ? 255u : unsigned(m_sel[3]));
}

void CVListViewZR3::OnButtonDown(QPoint point)
{
    int row = 0, column = 0;
    if (HitTestCell(point, row, column)) {
        switch (GetTabKind()) {
        case kTabNormal: m_sel[0] = 124, m_sel[1] = column, m_sel[2] = row, m_sel[3] = -1; break;
        case kTabDrum: m_sel[0] = 125, m_sel[1] = 0, m_sel[2] = column, m_sel[3] = row; break;
        default: m_sel[0] = column, m_sel[1] = -1, m_sel[2] = row, m_sel[3] = -1; break;
        }
    } else {
        std::fill(std::begin(m_sel), std::end(m_sel), -1);
    }
    viewport()->update();
}

void CVListViewZR3::mousePressEvent(QMouseEvent* event)
{
    vgrid::RouteListMouse(*this, *event, ClientPoint(event->pos()));
    CWheelWnd::mousePressEvent(event);
}

void CVListViewZR3::mouseReleaseEvent(QMouseEvent* event)
{
    vgrid::RouteListMouse(*this, *event, ClientPoint(event->pos()));
    CWheelWnd::mouseReleaseEvent(event);
}

void CVListViewZR3::mouseDoubleClickEvent(QMouseEvent* event) { vgrid::RouteListMouse(*this, *event, ClientPoint(event->pos())); }

// ---------------------------------------------------------------------------
// Menus

void CVListViewZR3::OnRightButtonUp(QPoint point)
{
    if (!m_host.IsStopped()) return;
    const QPoint global = mapToGlobal(point);
    const int tab = GetTabKind();
    int row = 0, column = 0;
    const bool onCell = HitTestCell(point, row, column);
    const int right = viewport()->width();
    int chosen = 0;
    if (tab == kTabGv) {
        if (onCell) {
            const Popup menu = {
                {kCmdCopy, QStringLiteral("&") + DlgText(str::kMenuCopyText), true},
                {kCmdPaste, QStringLiteral("&") + DlgText(str::kMenuPasteText), m_host.GvVoiceClipboard().IsUsed()}};
            chosen = TrackPopup(menu, global);
        } else if (point.y() > kTabHeight && point.y() - kTabHeight < kRowHeight && point.x() >= kLeftWidth + 1) {
            const int col = FirstColumn() + (point.x() - kLeftWidth) / kColumnWidth;
            if (col > kLastColumn) return;
            m_bank = {uint8_t(col), 255, 255};
            chosen = TrackPopup(LoadPopup(App(), kMenuGvBank, 0), global);
        }
    } else if (!onCell) {
        if (point.x() > kLeftWidth && point.x() < right && point.y() > kTabHeight && point.y() < kTabHeight + kRowHeight) {
            const int col = FirstColumn() + (point.x() - (kLeftWidth + 1)) / kColumnWidth;
            if (col > kLastColumn) return;
            m_bank = tab == kTabNormal ? BankSelection{124, uint8_t(col), 0} : BankSelection{125, 0, uint8_t(col)};
            CVoiceItem probe;
            probe.SetBankMSB(m_bank.msb);
            probe.SetBankLSB(m_bank.lsb);
            probe.SetProgram(m_bank.program);
            Popup menu = LoadPopup(App(), kMenuBank, 0);
            for (PopupItem& item : menu)
                if (item.id == kCmdImportBank) item.enabled = probe.IsUserVoice();
            chosen = TrackPopup(menu, global);
        }
    } else if (SelectionOnTab(tab)) {
        Popup menu = LoadPopup(App(), kMenuCell, 0);
        for (PopupItem& item : menu) {
            if (item.id == kCmdCopy) item.enabled = CanCopy();
            if (item.id == kCmdPaste) item.enabled = CanPaste();
        }
        chosen = TrackPopup(menu, global);
    }
    if (chosen == 0) return;
    if (const CCommandMap::Handler* handler = m_commands.FindHandler(chosen))
        (*handler)();
    else
        m_host.CommandRouter().Execute(chosen);
}

// ---------------------------------------------------------------------------
// Commands

void CVListViewZR3::BuildCommands()
{
    for (int id : {kCmdCopy, cmd::kEditCopy}) {
        m_commands.On(id, [this] { OnCopy(); });
        m_commands.OnUpdate(id, [this](CCmdUI& ui) { ui.Enable(CanCopy()); });
    }
    for (int id : {kCmdPaste, cmd::kEditPaste}) {
        m_commands.On(id, [this] { OnPaste(); });
        m_commands.OnUpdate(id, [this](CCmdUI& ui) { ui.Enable(CanPaste()); });
    }
    m_commands.On(kCmdImportBank, [this] { OnImport(); });
    m_commands.On(kCmdExportBank, [this] { OnExport(); });
}

bool CVListViewZR3::CanCopy() const
{
    const int tab = GetTabKind();
    if (tab == kTabGv) return SelectionOnTab(kTabGv);
    return m_host.IsStopped() && SelectionOnTab(tab);
}

bool CVListViewZR3::CanPaste() const
{
    const int tab = GetTabKind();
    if (tab == kTabGv) return SelectionOnTab(kTabGv) && m_host.GvVoiceClipboard().IsUsed();
    if (!m_host.IsStopped() || !SelectionOnTab(tab)) return false;
    if (m_host.GetVoiceClipboardKind() == 0 || !m_host.GetVoiceClipboard()) return false;
    const CVoiceItem* target = SelectedVoice();
    return target && target->IsUserVoice();
}

void CVListViewZR3::OnCopy()
{
    const int tab = GetTabKind();
    if (tab == kTabGv) {
        if (!SelectionOnTab(kTabGv)) return;
        CGvVoiceRecord record;
        if (App().GetVoiceLibrary().GetVoiceSet().GetGvVoices().FindByNumber(std::size_t(m_sel[0]), uint8_t(m_sel[2]),
                                                                                record))
            m_host.GvVoiceClipboard().CopyFrom(record);
        return;
    }
    const CVoiceItem* voice = SelectedVoice();
    if (!voice) return;
    auto copy = std::make_unique<CVoiceItem>();
    copy->Assign(*voice);
    m_host.SetVoiceClipboard(std::move(copy), 1);
}

void CVListViewZR3::OnPaste()
{
    const int tab = GetTabKind();
    if (tab == kTabGv) {
        const CGvVoiceRecord& clip = m_host.GvVoiceClipboard();
        if (!SelectionOnTab(kTabGv) || !clip.IsUsed()) return;
        if (App().GetVoiceLibrary().GetVoiceSet().GetGvVoices().SetRecord(std::size_t(m_sel[0]), std::size_t(m_sel[2]),
                                                                          clip) == 1) {
            App().GetVoiceLibrary().SetModified(1);
            Refresh(this);
        }
        return;
    }
    const CVoiceItem* target = SelectedVoice();
    const CVoiceItem* clip = m_host.GetVoiceClipboard();
    if (!target || !clip || !target->IsUserVoice()) return;
    const unsigned note = tab == kTabNormal ? 255u : unsigned(m_sel[3]);
    if (PasteVoice(App(), *clip, m_host.GetVoiceClipboardKind(), unsigned(m_sel[0]), unsigned(m_sel[1]),
                   unsigned(m_sel[2]), note))
        Refresh(this);
}

void CVListViewZR3::OnDoubleClick(QPoint point)
{
    int row = 0, column = 0;
    if (!HitTestCell(point, row, column)) return;
    OnButtonDown(point);
    const int tab = GetTabKind();
    if (tab == kTabGv) {
        if (m_host.IsStopped()) EditGvVoice(App(), column, row, &m_host);
        viewport()->update();
        return;
    }
    if (!SelectionOnTab(tab)) return;
    const auto& make = GetVoiceListDialogs().makeVoiceEditSheet;
    if (!make) return;
    const CVoiceItem* voice = SelectedVoice();
    std::unique_ptr<IVoiceEditSheet> sheet = make(this, DlgText(str::kVListVoiceEditCaption).toStdString());
    if (!voice || !sheet) return;
    const unsigned msb = unsigned(m_sel[0]), lsb = unsigned(m_sel[1]), program = unsigned(m_sel[2]);
    const unsigned note = tab == kTabNormal ? 255u : unsigned(m_sel[3]);
    sheet->SetVoice(*voice, 1, 0);
    if (sheet->DoModal() == 1)
        StoreEditedVoice(App(), sheet->GetEditedVoice(), note, &m_host);
    else
        DropMissingWavesAt(App(), msb, lsb, program, note);
    viewport()->update();
}

void CVListViewZR3::OnImport()
{
    CKwtApp& app = App();
    const int tab = GetTabKind();
    if (app.GetVoiceLibrary().IsModified() && app.AppMessageBox(msg::kVoiceListOverwrite) == kIdYes) OnExport();
    const FileDialogSpec spec = BankFileDialog(app, tab, false);
    std::string path;
    if (!app.GetFileName(spec, path)) return;
    CBusyCursor busy;
    if (tab == kTabGv) {
        const QString name = QString::fromStdString(path);
        if (!name.endsWith(QStringLiteral(".gv5"), Qt::CaseInsensitive)) {
            // Only GV user voice files are read here: another file is
            // named, with why when it cannot be read at all.
            const FileMessage failure = VoiceFileFailureMessage(path);
            app.AppMessageBox(failure.id, failure.args);
            return;
        }
        ImportGvFile(app, m_bank.msb, path, &m_host);
    } else {
        ImportBankFile(app, m_bank, tab, path, &m_host);
    }
    viewport()->update();
}

void CVListViewZR3::OnExport()
{
    CKwtApp& app = App();
    const int tab = GetTabKind();
    const FileDialogSpec spec = BankFileDialog(app, tab, true);
    std::string path;
    if (!app.GetFileName(spec, path)) return;
    CBusyCursor busy;
    if (const int refusal = CheckExportName(path)) {
        app.AppMessageBox(refusal);
        return;
    }
    if (tab == kTabGv)
        ExportGvFile(app, m_bank.msb, path);
    else
        ExportBankFile(app, m_bank, tab, path);
}

void CVListViewZR3::Refresh(const void* sender)
{
    if (sender == this)
        m_host.UpdateVoiceViews();
    else
        viewport()->update();
}

// ---------------------------------------------------------------------------
// Painting

void CVListViewZR3::paintEvent(QPaintEvent*)
{
    const QRect client(0, 0, viewport()->width(), viewport()->height() + kTabHeight);
    QPixmap image(viewport()->size());
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font());
        p.translate(0, -kTabHeight);
        if (GetTabKind() == kTabGv)
            PaintGvGrid(p, client);
        else
            PaintGrid(p, client);
    }
    QPainter screen(viewport());
    screen.drawPixmap(0, 0, image);
}

void CVListViewZR3::PaintGrid(QPainter& p, const QRect& client)
{
    CKwtApp& app = App();
    CVoiceLibrary& lib = app.GetVoiceLibrary();
    const int tab = GetTabKind();
    const int origin = app.GetOriginPch();
    const bool grey = app.GetZRMode() == chip::kZr5 && app.GetContentsClass() == contents::kClass4;
    const QColor alFill = app.GetProfileValue(settings::kModeSetting) == 2 ? kAlFillMode2 : kAlFill;
    const int top = kTabHeight;
    const int gridTop = top + kHeaderHeight;
    const QPen gridPen(kHeaderFill, 1);

    p.fillRect(QRect(0, top, client.width(), kHeaderHeight), kHeaderFill);
    const int leftLabels[2][3] = {{str::kVListBankM, str::kVListBankL, str::kVListPch},
                                  {str::kVListBankM, str::kVListPch, str::kVListNote}};
    for (int r = 0; r < 3; ++r)
        vgrid::EtchedCell(p, QRect(0, top + r * kRowHeight, kLeftWidth, kRowHeight), DlgText(leftLabels[tab == kTabDrum][r]));

    const int firstCol = FirstColumn(), firstRow = FirstRow();
    for (int i = 0; firstCol + i <= kLastColumn && i * kColumnWidth + kLeftWidth < client.width(); ++i) {
        const int col = firstCol + i;
        const int x0 = i * kColumnWidth;
        const QRect nameCell(x0 + 56, 0, 185, kRowHeight);
        const QRect typeCell(x0 + 241, 0, 38, kRowHeight);
        const int span = typeCell.right() - nameCell.left() + 1;
        vgrid::EtchedCell(p, QRect(x0 + 56, top, span, kRowHeight), QString::number(tab == kTabNormal ? 124 : 125));
        vgrid::EtchedCell(p, QRect(x0 + 56, top + kRowHeight, span, kRowHeight),
                   QString::number(tab == kTabNormal ? col : col + origin));
        vgrid::EtchedCell(p, nameCell.translated(0, top + 2 * kRowHeight), DlgText(str::kVListInstrument));
        vgrid::EtchedCell(p, typeCell.translated(0, top + 2 * kRowHeight), DlgText(str::kVListType));

        for (int j = 0; gridTop + j * kRowHeight < client.bottom() && firstRow + j <= kLastRow; ++j) {
            const int row = firstRow + j;
            const int y = gridTop + j * kRowHeight;
            const QRect name = nameCell.translated(0, y);
            const QRect type = typeCell.translated(0, y);
            p.setPen(gridPen);
            p.drawLine(name.right() + 1, y, name.right() + 1, y + kRowHeight);
            p.drawLine(x0 + kColumnWidth + kLeftWidth, y, x0 + kColumnWidth + kLeftWidth, y + kRowHeight);
            p.drawLine(x0 + kLeftWidth, y + kRowHeight, x0 + kLeftWidth + kColumnWidth, y + kRowHeight);
            if (tab == kTabDrum && !IsDrumNote(row)) continue;
            const unsigned msb = tab == kTabNormal ? 124 : 125;
            const unsigned lsb = tab == kTabNormal ? unsigned(col) : 0;
            const unsigned program = tab == kTabNormal ? unsigned(row) : unsigned(col);
            const unsigned note = tab == kTabNormal ? 255 : unsigned(row);
            const CVoiceItem* voice = lib.GetVoice(msb, lsb, program, note);
            if (!voice) continue;
            const bool selected = tab == kTabNormal
                                      ? (m_sel[0] == 124 && m_sel[1] == col && m_sel[2] == row)
                                      : (m_sel[0] == 125 && m_sel[2] == col && m_sel[3] == row);
            const bool greyRow = grey && tab == kTabDrum && ((row >= 13 && row <= 34) || (row >= 82 && row <= 91));
            QColor text = Qt::black, back = Qt::white;
            if (greyRow) text = kGreyText, back = kGreyFill;
            if (selected) text = Qt::white, back = kNavy;
            QRect nameInner = name.adjusted(0, 1, 0, 0);
            QRect typeInner = type.adjusted(0, 1, 0, 0);
            if (selected && greyRow) p.fillRect(nameInner, kGreyFill);
            p.fillRect(nameInner, back);
            if (voice->IsAL()) {
                p.fillRect(nameInner, alFill);
                if (selected) p.fillRect(nameInner.adjusted(2, 2, -2, -2), kNavy);
            }
            p.fillRect(typeInner, back);
            p.setPen(text);
            p.drawText(nameInner, Qt::AlignCenter, QString::fromLatin1(voice->GetName()));
            const QString kind = voice->GetKind() == 0
                                     ? DlgText(str::kVListFmType).replace(QStringLiteral("%d"),
                                                                       QString::number(voice->GetOperatorCount()))
                                     : DlgText(str::kVListPcmType);
            p.drawText(typeInner, Qt::AlignCenter, kind);
        }
    }
    // Row labels.
    p.setPen(Qt::black);
    for (int j = 0; gridTop + j * kRowHeight < client.bottom() && FirstRow() + j <= kLastRow; ++j) {
        const int row = FirstRow() + j;
        const QRect r(0, gridTop + j * kRowHeight, kLeftWidth, kRowHeight);
        p.setPen(gridPen);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QString::number(tab == kTabNormal ? row + origin : row));
    }
}

void CVListViewZR3::PaintGvGrid(QPainter& p, const QRect& client)
{
    const CGvVoiceList& gv = App().GetVoiceLibrary().GetVoiceSet().GetGvVoices();
    const int top = kTabHeight;
    const int gridTop = top + kGvHeaderHeight;
    const QPen gridPen(kHeaderFill, 1);
    p.fillRect(QRect(0, top, client.width(), kGvHeaderHeight), kHeaderFill);
    p.setPen(gridPen);
    p.drawLine(kLeftWidth, top, kLeftWidth, client.bottom());
    p.setPen(Qt::black);
    p.drawText(QRect(0, top, kLeftWidth, kRowHeight), Qt::AlignCenter, DlgText(str::kVListGvBank));
    p.drawText(QRect(0, top + kRowHeight, kLeftWidth, kRowHeight), Qt::AlignCenter, DlgText(str::kVListGvVoice));
    const int firstCol = FirstColumn(), firstRow = FirstRow();
    for (int i = 0; firstCol + i <= kLastColumn && kLeftWidth + i * kColumnWidth < client.width(); ++i) {
        const int col = firstCol + i;
        const int x0 = kLeftWidth + i * kColumnWidth;
        p.setPen(Qt::black);
        p.drawText(QRect(x0, top, 226, kRowHeight), Qt::AlignCenter, QString::number(col));
        p.drawText(QRect(x0, top + kRowHeight, 226, kRowHeight), Qt::AlignCenter, DlgText(str::kVListInstrument));
        p.setPen(gridPen);
        p.drawLine(x0 + kColumnWidth, gridTop, x0 + kColumnWidth, client.bottom());
        for (int j = 0; gridTop + j * kRowHeight < client.bottom() && firstRow + j <= kLastRow; ++j) {
            const int row = firstRow + j;
            const QRect cell(x0 + 1, gridTop + j * kRowHeight + 1, kColumnWidth - 1, kRowHeight - 1);
            CGvVoiceRecord record;
            if (!gv.FindByNumber(std::size_t(col), uint8_t(row), record)) continue;
            const bool selected = m_sel[0] == col && m_sel[1] == -1 && m_sel[2] == row;
            if (selected) p.fillRect(cell, kNavy);
            p.setPen(selected ? Qt::white : Qt::black);
            p.drawText(cell, Qt::AlignCenter, QString::fromStdString(record.GetName()));
        }
    }
    p.setPen(gridPen);
    for (int j = 0; gridTop + j * kRowHeight < client.bottom() && firstRow + j <= kLastRow; ++j) {
        const int y = gridTop + (j + 1) * kRowHeight;
        p.drawLine(0, y, client.width(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, gridTop + j * kRowHeight, kLeftWidth, kRowHeight), Qt::AlignCenter,
                   QString::number(firstRow + j));
        p.setPen(gridPen);
    }
}

// ---------------------------------------------------------------------------

CVoiceListFrame::CVoiceListFrame(IEditorHost& host, WindowKind kind, QWidget* view) : CEditorFrame(host, kind, view) {}

void CVoiceListFrame::showEvent(QShowEvent* event)
{
    CEditorFrame::showEvent(event);
    if (m_placed || !parentWidget()) return;
    m_placed = true;
    m_host.RestorePlacement(this, 1, InfoOf(Kind()).defaultRect);
}

CVListFrmZR3::CVListFrmZR3(CKwtApp& app, IEditorHost& host)
    : CVoiceListFrame(host, WindowKind::kVoiceListZr3, new CVListViewZR3(app, host))
{
    if (auto* view = qobject_cast<CVListViewZR3*>(widget())) view->SetChipMode(app.GetZRMode());
}
