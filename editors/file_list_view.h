#pragma once
#include "app/editor_window.h"
#include "app/transport.h"
#include "core/services/modes.h"

#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

class CKwtApp;
class IEditorHost;

namespace ctl {
// The File List's report table.
inline constexpr int kFileListCtrl = 32835;
} // namespace ctl

// The File List's table: one row per finished song file (a blank column,
// the file name, the whole path). It holds paths only and never reads the
// files. Paths are unique (exact comparison).
class CPlayListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // The list's own menu commands (they do not go through the router).
    static constexpr int kCmdNew = 32771;
    static constexpr int kCmdDelete = 32772;

    CPlayListCtrl(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);
    ~CPlayListCtrl() override;

    // Builds the columns when the list is empty, then takes every path of
    // the application's pending list in order and empties it.
    bool Init();
    // Adds a path as the last row; false for one already listed. Sets the
    // main frame's file-list flag.
    bool AddFile(const std::string& path);
    // A file dropped or handed over: the base adds it as it is.
    virtual bool AddDroppedFile(const std::string& path) { return AddFile(path); }
    // The add-file dialog: extension check, add, file hook, control bar.
    void OnAddFile();
    // Asks and deletes the selected rows on Yes.
    bool OnDeleteFiles();
    // Deletes a row, or with -1 every selected row (an emptied list clears
    // the main frame's file-list flag and updates the control bar).
    bool DeleteFile(int row);
    bool StorePaths(std::vector<std::string>& paths) const;
    std::string GetItemPath(int row) const;
    std::string GetSelectedPath() const;
    std::vector<std::string> Paths() const;
    virtual bool OnEnter() { return false; }

    // The pop-up menu at a point of the list (global coordinates); the
    // items' states are those of the moment.
    void ShowItemMenu(const QPoint& globalPos);
    // The menu the list would show, its actions carrying the command ids
    // (tests read it instead of showing it).
    QMenu* BuildItemMenu(QWidget* parent);
    // Runs one of the list's menu commands.
    void OnListCommand(int id);

    // The file hook of the main frame: it takes the path of a file chosen
    // in the list and does nothing; tests replace it to see the calls.
    static void SetFileHookForTest(std::function<void(const std::string&)> hook);

    // The dialog's default extension and filter id for a contents class.
    static std::string AddFileExtension(ContentsClass contentsClass);
    static int AddFileFilterId(ContentsClass contentsClass);
    // The extension a dropped file must have for a contents class.
    static std::string DropExtension(ContentsClass contentsClass);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool IsEngineBusy() const;
    void PassToFileHook(const std::string& path);
    CKwtApp& m_app;
    IEditorHost& m_host;
};

// The File List window's table: checks dropped files and takes the keys.
class CPlayListViewCtrl : public CPlayListCtrl {
    Q_OBJECT
public:
    using CPlayListCtrl::CPlayListCtrl;
    bool AddDroppedFile(const std::string& path) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The File List window's view: the table filling the client area.
class CPlayListView : public QWidget, public IEditorView, public IFileListSource {
    Q_OBJECT
public:
    CPlayListView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);
    CPlayListViewCtrl* Ctrl() const { return m_list; }

    // Hands every path, in order, to the table's drop check.
    void OnDropFiles(const std::vector<std::string>& paths);
    void Refresh(const void* sender) override;
    std::string GetSelectedPath() override { return m_list->GetSelectedPath(); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    IEditorHost& m_host;
    CPlayListViewCtrl* m_list;
};

// The File List window's frame: its activation gives the position edit the
// whole range of a played file, its deactivation the document's section.
class CZR5UI_PlayListFrame : public CEditorFrame {
    Q_OBJECT
public:
    CZR5UI_PlayListFrame(CKwtApp& app, IEditorHost& host);
    ~CZR5UI_PlayListFrame() override;
    CPlayListView* ListView() const;
    // The File List became the active window (true) or stopped being it.
    void OnActivate(bool active);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_active = false;
    QMetaObject::Connection m_stateWatch;
};
