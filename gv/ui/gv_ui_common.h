#pragma once
#include <QColor>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CKwtApp;
class IEditorHost;
class QAbstractItemView;
class QAction;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Commands of the GV map lists (their menus, the keyboard and the views send
// them to the list's DoCommand).
namespace gvcmd {
inline constexpr int kImport = 32769;
inline constexpr int kExport = 32770;
inline constexpr int kNew = 32772;
inline constexpr int kDelete = 32773;
inline constexpr int kCopy = 32774;
inline constexpr int kPaste = 32775;
} // namespace gvcmd

// Control ids of the GV windows (the views carry ctl::kEditorView).
namespace ctl {
inline constexpr int kGemList = 0xE920;
inline constexpr int kSamList = 0xE921;
// The GV-Script Edit dialog and its controls.
inline constexpr int kGvEditDlg = 2573;
inline constexpr int kGvEditText = 2574;
inline constexpr int kGvEditOpen = 2575;
inline constexpr int kGvEditSave = 2576;
inline constexpr int kGvEditPlay = 2577;
inline constexpr int kGvEditName = 2578;
inline constexpr int kGvEditFont = 2579;
inline constexpr int kGvEditOptimize = 2645;
inline constexpr int kGvEditAddHeader = 2646;
inline constexpr int kGvEditAddCopyright = 2647;
inline constexpr int kGvEditCopySave = 2648;
inline constexpr int kGvEditCopyEdit = 2649;
inline constexpr int kGvEditCopyTrans = 2650;
inline constexpr int kGvEditAdjust = 2651;
inline constexpr int kGvEditGarbage = 2652;
inline constexpr int kGvEditMv = 5003;
inline constexpr int kGvEditMvSpin = 5004;
inline constexpr int kGvEditMvLabel = 5005;
} // namespace ctl

namespace gvui {

// Background of the lists and of their empty rows.
inline QColor ListBackground() { return QColor(230, 230, 230); }
// Text colours of a row in use and of an empty (or unused) one.
QColor TextColor();
QColor GrayColor();

// The GV map lists are report views of four columns, the first one blank:
// whole rows are selected, one at a time; the header does not sort and pops
// up `headerMenu` at a screen point.
void SetUpReportList(QTreeWidget& list, std::function<void(const QPoint&)> headerMenu);
// Gives the list its background and its columns: the blank one and the
// titles of string `titlesId` ("a|b|c").
void SetUpColumns(QTreeWidget& list, int titlesId);
// Colours a row: its text as in use or gray, its background as filled or
// empty.
void PaintRow(QTreeWidgetItem& item, bool inUse, bool filled);
// Whether the row's text in the column is drawn gray.
bool IsRowGray(const QTreeWidget& list, int row, int column);
// The selected row, -1 when none or when it is not below `rows`.
int SelectedRow(const QTreeWidget& list, int rows);
void SelectRow(QTreeWidget& list, int row);
// Where a context menu opens: at the event's point, or at the list's corner
// when that point is outside it (the menu key).
QPoint MenuPoint(const QWidget& list, const QContextMenuEvent& event);

// The lists' keys: Enter edits and Delete deletes (both without Ctrl or
// Shift), Ctrl+C copies and Ctrl+V pastes.
enum class ListKey { kNone, kEdit, kDelete, kCopy, kPaste };
ListKey ListKeyOf(const QKeyEvent& event);

// The lists' pop-up menus run through one function (tests answer the chosen
// command id, or 0); the default runs the menu at the point.
using MenuTracker = std::function<int(QMenu& menu, const QPoint& globalPos)>;
void SetMenuTracker(MenuTracker tracker);
int TrackMenu(QMenu& menu, const QPoint& globalPos);
// A menu entry that carries its command id.
QAction* AddCommand(QMenu& menu, int textId, int command, bool enabled = true);
// Runs the menu: the command chosen, when its entry is enabled; otherwise 0.
int ChosenCommand(QMenu& menu, const QPoint& globalPos);

// Whether the path's last four characters are the extension (".gvp" etc.),
// ignoring case.
bool HasExtension(const std::string& path, const char* dotExtension);

// Asks for a file to open (kind 0) or save (kind 1) in the profile's default
// directory of that kind; empty when cancelled.
std::string AskFile(CKwtApp& app, bool save, int extId, int filterId);

// Checks a chosen save name (title under 60 bytes: 7026; an extension:
// 7180) and writes the bytes through a temporary file; a failed write shows
// the GV windows' save error. True when the file was written.
bool SaveFile(CKwtApp& app, const std::string& path, const void* data, std::size_t size);

// A GV map's file: how it is asked for, what the log says of it and which
// of the song's map states (1 the scripts', 2 the extend voices') notes it
// unsaved.
struct MapFile {
    int extId;
    int filterId;
    const char* dotExtension;
    int importLogId;
    int exportLogId;
    int mapState;
};
// The open error of a GV file that could not be read, naming it: why it
// cannot be read, or, when it was read, that its format is illegal.
void ShowOpenFailure(CKwtApp& app, const std::string& path);

// Asks for a map file to open and hands its bytes to `take`; a wrong
// extension, an empty or unreadable file or one `take` refuses shows the
// open error, naming the file. A file taken is logged and leaves the song's
// map saved. 1 when a file was taken.
int ImportMapFile(CKwtApp& app, const MapFile& file, const std::function<bool(const std::vector<uint8_t>&)>& take);
// Asks for a name and saves the map's bytes there; a file written is logged
// and leaves the song's map saved. 1 when written.
int ExportMapFile(CKwtApp& app, const MapFile& file, const std::vector<uint8_t>& bytes);
// Before a file is read over a map the song holds unsaved, asks
// `questionId`: true when the user wants the map saved first.
bool WantsSaveFirst(CKwtApp& app, const MapFile& file, bool holdsMap, int questionId);

// A GV map view's refresh: its own change (sender the view) goes on to the
// voice views; otherwise its list works only while the song is stopped.
// True when the song is stopped and the view and list were repainted.
bool RefreshMapView(IEditorHost& host, QWidget& view, QAbstractItemView& list, const void* sender);

} // namespace gvui
