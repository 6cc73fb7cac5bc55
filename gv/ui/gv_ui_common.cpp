/*
 * Shared helpers behind the GV map lists: their look and row colours, the mapping of keys and
 * menus to commands, and the import and export of map files. A list is set up once, then its rows
 * are coloured one by one, and the gray colour doubles as a state that can be read back from the
 * item. Menus pass through one replaceable function, so a command id can come from a real menu or
 * from an installed tracker. File transfers ask for a path, check it, move the bytes, and only
 * after success write the log line and clear the song's unsaved mark for that map.
 */
#include "gv/ui/gv_ui_common.h"

#include "app/dialog_support.h"
#include "app/editor_host.h"
#include "app/file_command_paths.h"
#include "app/kwt_app.h"
#include "core/document/zr1_doc.h"
#include "platform/file_bytes.h"
#include "app/ui_services.h"
#include "platform/atomic_file.h"
#include "strings/string_ids.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QTreeWidget>


namespace gvui {

namespace {
// Empty until SetMenuTracker is called, and shared by all menus run through TrackMenu; setting an
// empty function brings back the real menu.
MenuTracker g_menuTracker;
} // namespace

QColor TextColor() { return QApplication::palette().color(QPalette::Active, QPalette::WindowText); }
QColor GrayColor() { return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText); }

void SetUpReportList(QTreeWidget& list, std::function<void(const QPoint&)> headerMenu)
{
    list.setRootIsDecorated(false);
    list.setItemsExpandable(false);
    list.setUniformRowHeights(true);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setAllColumnsShowFocus(true);
    QHeaderView* header = list.header();
    header->setSectionsClickable(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list is the connection's context object, so the handler goes away with it and the
    // captured header pointer is not used afterwards. The point arrives in header coordinates and
    // is mapped to the screen for the menu.
    QObject::connect(header, &QWidget::customContextMenuRequested, &list,
                     [header, menu = std::move(headerMenu)](const QPoint& p) { menu(header->mapToGlobal(p)); });
}

void SetUpColumns(QTreeWidget& list, int titlesId)
{
    QPalette p = list.palette();
    p.setColor(QPalette::Base, ListBackground());
    list.setPalette(p);
    // With "a|b|c" columns 1 to 3 get a, b and c; value() gives an empty title where the string
    // has fewer parts.
    const QStringList titles = DlgText(titlesId).split('|');
    list.setColumnCount(4);
    list.setHeaderLabels({QString(), titles.value(0), titles.value(1), titles.value(2)});
}

void PaintRow(QTreeWidgetItem& item, bool inUse, bool filled)
{
    for (int c = 0; c < 4; ++c) {
        item.setForeground(c, inUse ? TextColor() : GrayColor());
        item.setBackground(c, filled ? QApplication::palette().color(QPalette::Base) : ListBackground());
    }
}

// Compares with the current palette's gray, so the answer matches what PaintRow set only while the
// palette stays the same. A row that does not exist counts as not gray.
bool IsRowGray(const QTreeWidget& list, int row, int column)
{
    const QTreeWidgetItem* item = list.topLevelItem(row);
    return item && item->foreground(column).color() == GrayColor();
}

int SelectedRow(const QTreeWidget& list, int rows)
{
    const QList<QTreeWidgetItem*> items = list.selectedItems();
    if (items.isEmpty()) return -1;
    const int row = list.indexOfTopLevelItem(items.front());
    // Rows from `rows` upward are reported as no selection: with rows = 5, row 4 is returned and
    // row 5 gives -1.
    return row >= 0 && row < rows ? row : -1;
}

void SelectRow(QTreeWidget& list, int row)
{
    if (QTreeWidgetItem* item = list.topLevelItem(row)) {
        list.setCurrentItem(item);
        item->setSelected(true);
    }
}

QPoint MenuPoint(const QWidget& list, const QContextMenuEvent& event)
{
    const QPoint global = event.globalPos();
    return list.rect().contains(list.mapFromGlobal(global)) ? global : list.mapToGlobal(QPoint(0, 0));
}

ListKey ListKeyOf(const QKeyEvent& event)
{
    // Only Ctrl and Shift are tested, since Enter on the numeric keypad carries a keypad modifier
    // and must still edit.
    const bool plain = !(event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return plain ? ListKey::kEdit : ListKey::kNone;
    case Qt::Key_Delete: return plain ? ListKey::kDelete : ListKey::kNone;
    case Qt::Key_C: return ctrl ? ListKey::kCopy : ListKey::kNone;
    case Qt::Key_V: return ctrl ? ListKey::kPaste : ListKey::kNone;
    default: return ListKey::kNone;
    }
}

void SetMenuTracker(MenuTracker tracker) { g_menuTracker = std::move(tracker); }

int TrackMenu(QMenu& menu, const QPoint& globalPos)
{
    if (g_menuTracker) return g_menuTracker(menu, globalPos);
    QAction* chosen = menu.exec(globalPos);
    // A dismissed menu and an entry without a command id both give 0, so 0 cannot serve as a
    // command.
    return chosen ? chosen->data().toInt() : 0;
}

QAction* AddCommand(QMenu& menu, int textId, int command, bool enabled)
{
    QAction* action = menu.addAction(DlgText(textId));
    action->setData(command);
    action->setEnabled(enabled);
    return action;
}

int ChosenCommand(QMenu& menu, const QPoint& globalPos)
{
    const int chosen = TrackMenu(menu, globalPos);
    if (chosen == 0) return 0;
    // An installed tracker may return any id, so the choice counts only if an enabled entry of
    // this menu carries it. Entries of submenus are not searched.
    for (const QAction* a : menu.actions())
        if (!a->isSeparator() && a->data().toInt() == chosen && a->isEnabled()) return chosen;
    return 0;
}

bool HasExtension(const std::string& path, const char* dotExtension)
{
    const std::string ext(dotExtension);
    // Without this check the subtraction below would wrap around for a path shorter than the
    // extension.
    if (path.size() < ext.size()) return false;
    const std::string tail = path.substr(path.size() - ext.size());
    // The casts keep bytes above 127 from reaching tolower as negative values, which it does not
    // accept.
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(ext[i])))
            return false;
    return true;
}

std::string AskFile(CKwtApp& app, bool save, int extId, int filterId)
{
    FileDialogSpec spec;
    spec.save = save;
    spec.defaultExt = DlgText(extId).toStdString();
    spec.filter = DlgText(filterId).toStdString();
    spec.initialDir = app.GetDefaultDir(save ? 1 : 0);
    std::string path;
    if (!app.GetFileName(spec, path)) return {};
    return path;
}

bool SaveFile(CKwtApp& app, const std::string& path, const void* data, std::size_t size)
{
    const QFileInfo info(QString::fromStdString(path));
    // The title runs up to the last dot, so "a.b.gvp" is measured as "a.b". The limit applies to
    // the converted bytes, not the characters: 59 pass, 60 are refused.
    if (QtToAnsi(info.completeBaseName()).size() >= 60) {
        app.AppMessageBox(msg::kFileNameTooLong);
        return false;
    }
    if (info.suffix().isEmpty()) {
        app.AppMessageBox(msg::kFileNoExtension);
        return false;
    }
    // A temporary file and a rename: a failed write leaves the old file whole.
    return WriteWholeFileOrSay(app, msg::kGvSaveFileFailed, path, data, size);
}

void ShowOpenFailure(CKwtApp& app, const std::string& path)
{
    const FileMessage failure =
        FileOpenFailureMessage(path, platform::kDefaultFileReadLimit, msg::kOpenFileUnreadable, msg::kOpenFileIllegalFormatNamed);
    app.AppMessageBox(failure.id, failure.args);
}

int ImportMapFile(CKwtApp& app, const MapFile& file, const std::function<bool(const std::vector<uint8_t>&)>& take)
{
    const std::string path = AskFile(app, false, file.extId, file.filterId);
    if (path.empty()) return 0;
    if (!HasExtension(path, file.dotExtension)) {
        app.AppMessageBox(msg::kOpenFileIllegalFormatNamed, {path});
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes)) {
        ShowOpenFailure(app, path);
        return 0;
    }
    // `take` never sees an empty buffer, and its refusal ends the import before the log and the
    // map state are touched.
    if (bytes.empty() || !take(bytes)) {
        app.AppMessageBox(msg::kOpenFileIllegalFormatNamed, {path});
        return 0;
    }
    app.AppLogMessage(file.importLogId, path);
    if (CZR1Doc* doc = app.GetDocument()) doc->SetGVMapState(file.mapState, 0);
    return 1;
}

int ExportMapFile(CKwtApp& app, const MapFile& file, const std::vector<uint8_t>& bytes)
{
    const std::string path = AskFile(app, true, file.extId, file.filterId);
    if (path.empty() || !SaveFile(app, path, bytes.data(), bytes.size())) return 0;
    app.AppLogMessage(file.exportLogId, path);
    if (CZR1Doc* doc = app.GetDocument()) doc->SetGVMapState(file.mapState, 0);
    return 1;
}

// The question comes last in the chain, so the user is asked only when there is a document with an
// unsaved, non-empty map. False covers both nothing to save and any answer but yes.
bool WantsSaveFirst(CKwtApp& app, const MapFile& file, bool holdsMap, int questionId)
{
    const CZR1Doc* doc = app.GetDocument();
    return doc && doc->GetGVMapState(file.mapState) && holdsMap && app.AppMessageBox(questionId) == kIdYes;
}

bool RefreshMapView(IEditorHost& host, QWidget& view, QAbstractItemView& list, const void* sender)
{
    if (sender == &view) {
        host.UpdateVoiceViews();
        return false;
    }
    if (!host.IsStopped()) {
        list.setEnabled(false);
        return false;
    }
    // Focus is taken only when the list comes back from being disabled, so ordinary refreshes
    // leave it where the user put it.
    if (!list.isEnabled()) {
        list.setEnabled(true);
        list.setFocus();
    }
    view.update();
    list.viewport()->update();
    return true;
}

} // namespace gvui
