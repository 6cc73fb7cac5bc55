/*
 * Holds the paths of finished song files in a flat table and carries them from one File List
 * window to the next. Init takes the paths from the host's pending list, and an accepted close or
 * the destructor puts the remaining ones back there. Dialog choices and drops pass an extension
 * check for the current contents class before AddFile, the shared entry that rejects duplicates.
 * Menu, Enter, Delete and double click act only while the host is stopped. The frame watches its
 * own activation and switches the transport between the range for listed files and the document's
 * selected section.
 */
#include "editors/file_list_view.h"

#include "app/app_file_commands.h"
#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/file_command_paths.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

// The path is kept as item data on column 0, so the lookups do not depend on the texts shown in
// the other columns.
constexpr int kPathRole = Qt::UserRole;
// 2,000,000 ms, or 33 minutes 20 seconds: the upper end of the position range while the File List
// is active.
constexpr int kWholeRangeMs = 2000000;

// One hook shared by all lists. The function-local static is built on first use, so it does not
// depend on the start-up order of other files.
std::function<void(const std::string&)>& FileHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

// ---------------------------------------------------------------------------
// The table

CPlayListCtrl::CPlayListCtrl(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : QTreeWidget(parent), m_app(app), m_host(host)
{
    SetCtrlId(this, ctl::kFileListCtrl);
    // The tree serves as a flat table: no branch marks, no expanding, one whole row selected at a
    // time.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Equal row heights spare the view from measuring each row, so a long list stays quick to lay
    // out.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// After an accepted close the rows are already cleared, so this appends nothing and the pending
// list gets no path twice.
CPlayListCtrl::~CPlayListCtrl()
{
    // The paths outlive the window: they wait in the application for the
    // next one.
    StorePaths(m_host.PendingFileList());
    clear();
}

// The row count, not a flag, decides whether the columns are built. A call on a filled list only
// adds the pending paths.
bool CPlayListCtrl::Init()
{
    if (topLevelItemCount() == 0) {
        setColumnCount(3);
        setHeaderLabels({QString(), DlgText(str::kFileListColumnName), DlgText(str::kFileListColumnPath)});
        QPalette colours = palette();
        colours.setColor(QPalette::Base, QColor(230, 230, 230));
        setPalette(colours);
        QSize client = viewport()->size();
        if (client.isEmpty()) client = QSize(400, 400);
        // A tenth of the width left beside the scroll bar. With the 400 pixel fallback and a bar
        // of 20 pixels the unit is 38, so the columns ask for 152 and 228.
        const int unit = std::max(0, (client.width() - verticalScrollBar()->sizeHint().width()) / 10);
        header()->setSectionResizeMode(0, QHeaderView::Fixed);
        // Allows column 0 to have no width at all. It shows nothing but carries the path data.
        header()->setMinimumSectionSize(0);
        setColumnWidth(0, 0);
        // Four and six tenths of the list, yet never narrower than the
        // column's title in the header's font (a small window cut them).
        const auto titleWidth = [this](int column) {
            return header()->fontMetrics().horizontalAdvance(headerItem()->text(column)) +
                   2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
        };
        setColumnWidth(1, std::max(4 * unit, titleWidth(1)));
        setColumnWidth(2, std::max(6 * unit, titleWidth(2)));
    }
    std::vector<std::string>& pending = m_host.PendingFileList();
    // The paths are moved out and the pending list is emptied before any row is added, so a later
    // store starts from an empty list.
    const std::vector<std::string> paths = std::move(pending);
    pending.clear();
    for (const std::string& path : paths) AddFile(path);
    return true;
}

// Compares against each row, so the cost grows with the list. A duplicate returns before the flag
// is touched. An empty path sets the flag and returns true without making a row.
bool CPlayListCtrl::AddFile(const std::string& path)
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (GetItemPath(row) == path) return false;
    m_host.SetFileListFilled(true);
    if (path.empty()) return true;
    auto* item = new QTreeWidgetItem;
    const QString whole = QString::fromStdString(path);
    item->setData(0, kPathRole, whole);
    // The name and extension; empty when the path names no file.
    const QString name = QFileInfo(whole).fileName();
    item->setText(1, name);
    item->setText(2, whole);
    addTopLevelItem(item);
    return true;
}

// Gives the extension without its dot. Melody and Tunlet output have their own; the remaining case
// leaves the switch and ends at "mmf".
std::string CPlayListCtrl::AddFileExtension(ContentsClass contentsClass)
{
    switch (contents::ClassProfileOf(contentsClass).output) {
    case contents::OutputKind::kMelody: return "mld";
    case contents::OutputKind::kTunlet: return "tnf";
    case contents::OutputKind::kOrva: break;
    }
    return "mmf";
}

int CPlayListCtrl::AddFileFilterId(ContentsClass contentsClass)
{
    // The filter follows from the extension, so the dialog's two settings cannot disagree.
    const std::string ext = AddFileExtension(contentsClass);
    return ext == "mld" ? str::kFileListFilterMld : ext == "tnf" ? str::kFileListFilterTnf : str::kFileListFilterMmf;
}

std::string CPlayListCtrl::DropExtension(ContentsClass contentsClass) { return "." + AddFileExtension(contentsClass); }

void CPlayListCtrl::OnAddFile()
{
    CKwtApp& app = m_app;
    const ContentsClass cc = app.GetContentsClass();
    const std::string ext = AddFileExtension(cc);
    FileDialogSpec dialog;
    dialog.defaultExt = ext;
    dialog.filter = DlgText(AddFileFilterId(cc)).toStdString();
    dialog.initialDir = app.GetDefaultDir(0);
    std::string path;
    // No file name means no change to the list, the hook or the control bar.
    if (!app.GetFileName(dialog, path)) return;
    // The path must carry the extension the dialog was given, here with its dot, such as ".mld".
    // Otherwise the user is told and nothing is added.
    if (!HasExtensionInOneCase(path, "." + ext)) {
        CAppFileCommands::SayFileRefused(app, path);
        return;
    }
    // The result is not used: a path already listed makes no second row but still goes to the hook
    // as the chosen file.
    AddFile(path);
    PassToFileHook(path);
    m_host.UpdateControlBar();
}

bool CPlayListCtrl::OnDeleteFiles()
{
    if (m_app.AppMessageBox(msg::kDeleteThisFile) != kIdYes) return false;
    return DeleteFile(-1);
}

bool CPlayListCtrl::DeleteFile(int row)
{
    if (row >= 0) {
        if (row >= topLevelItemCount()) return false;
        delete takeTopLevelItem(row);
        return true;
    }
    // selectedItems returns its own list, so the loop can remove rows while the selection changes
    // under it. takeTopLevelItem hands over ownership, hence the delete.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    for (QTreeWidgetItem* item : selected) delete takeTopLevelItem(indexOfTopLevelItem(item));
    if (topLevelItemCount() == 0) {
        m_host.SetFileListFilled(false);
        m_host.UpdateControlBar();
    }
    return true;
}

// Appends and never clears the target, so paths already waiting there keep their place in front.
bool CPlayListCtrl::StorePaths(std::vector<std::string>& paths) const
{
    for (int row = 0; row < topLevelItemCount(); ++row) paths.push_back(GetItemPath(row));
    return true;
}

std::vector<std::string> CPlayListCtrl::Paths() const
{
    std::vector<std::string> paths;
    StorePaths(paths);
    return paths;
}

std::string CPlayListCtrl::GetItemPath(int row) const
{
    // topLevelItem gives null for a row out of range, which becomes an empty string here.
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kPathRole).toString().toStdString() : std::string();
}

std::string CPlayListCtrl::GetSelectedPath() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? std::string() : selected.front()->data(0, kPathRole).toString().toStdString();
}

bool CPlayListCtrl::IsEngineBusy() const { return !m_host.IsStopped(); }

void CPlayListCtrl::SetFileHookForTest(std::function<void(const std::string&)> hook) { FileHook() = std::move(hook); }

void CPlayListCtrl::PassToFileHook(const std::string& path)
{
    // The main frame's file hook does nothing with the chosen file: its
    // Play plays the selected row.
    if (FileHook()) FileHook()(path);
}

// The enabled states are fixed when the menu is built, so build a new one for each showing. The
// given parent owns the menu unless the caller deletes it first.
QMenu* CPlayListCtrl::BuildItemMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool busy = IsEngineBusy();
    QAction* add = menu->addAction(DlgText(str::kFileListNew));
    add->setProperty("commandId", kCmdNew);
    add->setEnabled(!busy);
    QAction* del = menu->addAction(DlgText(str::kFileListDelete));
    del->setProperty("commandId", kCmdDelete);
    del->setEnabled(!busy && !selectedItems().isEmpty());
    connect(add, &QAction::triggered, this, [this] { OnListCommand(kCmdNew); });
    connect(del, &QAction::triggered, this, [this] { OnListCommand(kCmdDelete); });
    return menu;
}

// The engine's state is not tested here; the menu does that by disabling its actions. Other ids do
// nothing.
void CPlayListCtrl::OnListCommand(int id)
{
    if (id == kCmdNew) OnAddFile();
    if (id == kCmdDelete) OnDeleteFiles();
}

void CPlayListCtrl::ShowItemMenu(const QPoint& globalPos)
{
    // exec returns once the menu is closed, and the pointer then deletes it. Left to its parent,
    // each menu would stay until the list goes.
    std::unique_ptr<QMenu> menu(BuildItemMenu(this));
    menu->exec(globalPos);
}

void CPlayListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // A key's menu without a point opens at the list's corner.
    QPoint at = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse && !rect().contains(mapFromGlobal(at)))
        at = mapToGlobal(QPoint(0, 0));
    ShowItemMenu(at);
    event->accept();
}

// ---------------------------------------------------------------------------
// The window's table

bool CPlayListViewCtrl::AddDroppedFile(const std::string& path)
{
    // The contents class is asked for at each file, and a refusal concerns that file only: the
    // rest of a drop goes on.
    if (!HasExtensionInOneCase(path, DropExtension(m_app.GetContentsClass()))) {
        CAppFileCommands::SayFileRefused(m_app, path);
        return false;
    }
    AddFile(path);
    PassToFileHook(path);
    m_host.UpdateControlBar();
    return true;
}

void CPlayListViewCtrl::keyPressEvent(QKeyEvent* event)
{
    // Only Ctrl and Shift count. Enter on the number pad arrives with Qt's keypad modifier and
    // must still be plain.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    const bool selected = !selectedItems().isEmpty();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain) break;
        // While something plays, the key is swallowed without effect, so it does not reach the
        // base class or a parent.
        if (!IsEngineBusy()) {
            if (selected)
                PassToFileHook(GetSelectedPath());
            else
                m_host.CommandRouter().Execute(cmd::kFileOpen);
        }
        event->accept();
        return;
    case Qt::Key_Space:
        // Without a selected file the key is the main window's, as
        // everywhere in it: Play, which says what to choose, or Stop.
        if (!selected) {
            event->ignore();
            return;
        }
        // Unlike Enter and Delete, this runs whatever the engine's state; the router's command
        // decides what follows.
        m_host.CommandRouter().Execute(cmd::kTransportPlay);
        event->accept();
        return;
    case Qt::Key_Delete:
        if (!plain) break;
        if (selected && topLevelItemCount() > 0 && !IsEngineBusy()) OnDeleteFiles();
        event->accept();
        return;
    default: break;
    }
    CPlayListCtrl::keyPressEvent(event);
}

void CPlayListViewCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (IsEngineBusy()) return;
    // The row under the pointer becomes the current one first, so its path is the one passed on.
    // Without any selected row the double click opens the add dialog.
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) setCurrentItem(item);
    if (!selectedItems().isEmpty())
        PassToFileHook(GetSelectedPath());
    else
        OnAddFile();
}

// ---------------------------------------------------------------------------
// The view

CPlayListView::CPlayListView(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_list(new CPlayListViewCtrl(app, host, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setAcceptDrops(true);
    setFocusProxy(m_list);
    // Runs at construction, so a reopened window at once shows the paths its predecessor left.
    m_list->Init();
}

void CPlayListView::OnDropFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) m_list->AddDroppedFile(path);
}

void CPlayListView::Refresh(const void* sender)
{
    // A refresh sent by the view itself goes out to the voice views. One from elsewhere repaints
    // the table and leaves its rows alone.
    if (sender == this) {
        m_host.UpdateVoiceViews();
        return;
    }
    if (m_host.IsStopped() && !m_list->isEnabled()) m_list->setFocus();
    m_list->viewport()->update();
}

void CPlayListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the presence of URLs is tested here; local files and extensions are sorted out at the
    // drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CPlayListView::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    OnDropFiles(paths);
    event->acceptProposedAction();
}

void CPlayListView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_list->setFocus();
}

// ---------------------------------------------------------------------------
// The frame

CZR5UI_PlayListFrame::CZR5UI_PlayListFrame(CKwtApp& app, IEditorHost& host)
    : CEditorFrame(host, WindowKind::kFileList, new CPlayListView(app, host))
{
    // The signal also reports changes such as minimizing, so only a change of the active bit
    // against m_active counts.
    m_stateWatch = connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
        const bool active = now.testFlag(Qt::WindowActive);
        if (active != m_active) OnActivate(active);
    });
}

// Cut before the base destructors run: a state change during them would call the lambda when this
// class's members are gone.
CZR5UI_PlayListFrame::~CZR5UI_PlayListFrame() { disconnect(m_stateWatch); }

void CZR5UI_PlayListFrame::closeEvent(QCloseEvent* event)
{
    // The base decides first whether the close is accepted. A refused close keeps the rows.
    CEditorFrame::closeEvent(event);
    // The paths wait in the application from the close on, so a window
    // reopened before this one is deleted finds them.
    if (event->isAccepted())
        if (CPlayListView* view = ListView()) {
            view->Ctrl()->StorePaths(m_host.PendingFileList());
            // Emptied after storing, or the table's destructor would append the same paths again.
            view->Ctrl()->clear();
        }
}

CPlayListView* CZR5UI_PlayListFrame::ListView() const { return qobject_cast<CPlayListView*>(widget()); }

void CZR5UI_PlayListFrame::OnActivate(bool active)
{
    m_active = active;
    // A file of the list and the document play different ranges: what
    // plays stops and the position starts again.
    if (!m_host.IsStopped()) m_host.StopPlayback();
    // Without a document the whole range stays in force on deactivation too.
    int from = 0, to = kWholeRangeMs;
    if (!active) {
        if (const CZR1Doc* doc = m_host.HostDocument()) {
            const int section = m_host.GetSelectedSection();
            from = doc->GetMarkerTimeMs(section, 0);
            to = doc->GetSectionLengthMs(section, 0, 0);
        }
    }
    m_host.SetPositionEditRange(from, to);
    // The rewind follows the new range, so the transport restarts with it already set.
    m_host.RewindTransport();
    if (active && widget()) widget()->setFocus();
}
