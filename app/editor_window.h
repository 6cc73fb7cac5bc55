#pragma once
#include "app/command_router.h"
#include "app/window_kind.h"
#include "core/services/modes.h"

#include <QMdiSubWindow>
#include <QRect>

#include <string>

class IEditorHost;

// What the main frame asks of an editor window's view.
class IEditorView {
public:
    virtual ~IEditorView() = default;
    // Brings the view up to date from the document; sender is the view that
    // made a change (it then only asks the main frame to fan out), or null.
    virtual void Refresh(const void* sender) = 0;
    // Adapts the view to a new chip mode.
    virtual void SetChipMode(ChipMode mode) { (void)mode; }
    // The file a view shows (the Direct Play window's song); the view
    // refreshes its title with it.
    virtual void SetFilePath(const std::string& path) { (void)path; }
    // After the song was reloaded from its SMF: the channel tabs and combos
    // of the view name the song's channels again.
    virtual void RenewChannelTabs() {}
};

// An MDI child frame that embeds one view (the shared frame of the editor
// windows). It stores itself in its kind's slot of the main frame while it
// exists, offers commands to its view before the frame's own routing, keeps
// its placement in the profile under its class name and gives the focus to
// its view. Its class name, first placement and whether it keeps its
// placement are its kind's row (app/window_kind_table.h).
class CEditorFrame : public QMdiSubWindow, public ICommandTarget {
    Q_OBJECT
public:
    CEditorFrame(IEditorHost& host, WindowKind kind, QWidget* view);
    ~CEditorFrame() override;

    WindowKind Kind() const { return m_kind; }
    QWidget* View() const { return widget(); }
    // The view as a command target and as an editor view; null when it is
    // neither.
    ICommandTarget* ViewTarget() const;
    IEditorView* EditorView() const;
    void RefreshView(const void* sender);
    virtual void SetChipMode(ChipMode mode);

    CCommandMap& Commands() override { return m_commands; }

    // The close the program makes (the main frame closing a kind), as
    // opposed to the user's: a frame whose close does more for the user
    // (the Score Window's closes the song) closes plainly then.
    bool CloseFromProgram();
    bool IsClosingFromProgram() const { return m_programClose; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    IEditorHost& m_host;
    CCommandMap m_commands;

private:
    WindowKind m_kind;
    bool m_placementSaved = false;
    bool m_programClose = false;
};

// The File Access Log window's view: told when the application added
// lines to its log, so that the newest ones come into view.
class IAccessLogView {
public:
    virtual ~IAccessLogView() = default;
    virtual void OnLogAppended() = 0;
};

// The view of a window kind whose editor is not part of this build: an
// empty pane that refreshes nothing.
class CEmptyView : public QWidget, public IEditorView {
    Q_OBJECT
public:
    explicit CEmptyView(QWidget* parent = nullptr) : QWidget(parent) {}
    void Refresh(const void*) override {}
};
