#pragma once
#include <QPoint>

#include <functional>

class CGvScriptEntry;
class QWidget;

// The meeting points of the GV windows (the GV-Script Assign Map, the
// GV-Script Edit dialog) and the Piano Roll's GV Sequence pane, which live
// in libraries that do not include each other. Each side implements or
// installs its half; the other finds it by dynamic_cast on the open windows
// or through the installed function.

// A window that takes a dragged GV script (the GV Sequence pane).
class IScriptDropTarget {
public:
    virtual ~IScriptDropTarget() = default;
    // 1 when the script may be dropped at the screen point.
    virtual int CanDropScript(const QPoint& screenPoint) = 0;
    // Creates the GV note; 1 when handled, 0 when refused.
    virtual int DropScript(const QPoint& screenPoint, int scriptId) = 0;
};

// A view that shows the song's GV notes and must follow a change of the
// GV-Script set or the GV channel made elsewhere.
class IGvSequenceView {
public:
    virtual ~IGvSequenceView() = default;
    virtual void OnGvChanged() = 0;
};

// The open GV-Script Assign Map's list, reloaded after the GV notes or the
// scripts change elsewhere.
class IGvScriptListView {
public:
    virtual ~IGvScriptListView() = default;
    virtual void ReloadScripts() = 0;
};

// Runs the GV-Script Edit dialog over an entry: 1 (OK, entry changed in
// place) or 0 (Cancel). Installed by the GV windows' registration; unset,
// nothing opens and 0 is answered.
using GvScriptEditRunner = std::function<int(QWidget* parent, CGvScriptEntry& entry)>;
void SetGvScriptEditRunner(GvScriptEditRunner runner);
bool HasGvScriptEditRunner();
int RunGvScriptEdit(QWidget* parent, CGvScriptEntry& entry);
