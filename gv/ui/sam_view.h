#pragma once
#include "app/command_router.h"
#include "app/editor_window.h"
#include "app/gv_views.h"
#include "app/wave_drag.h"

#include <QWidget>

#include <string>
#include <vector>

class CEditorFrame;
class CGvScriptEntry;
class CGvScriptListCtrl;
class CKwtApp;
class IEditorHost;
class CZR1Doc;

// The GV-Script Assign Map's view: the song's 64 GV-Script slots in a list
// whose events the view turns into changes of the song; a script dragged
// out of it goes to the Piano Roll's GV pane.
class CSAMView : public QWidget, public ICommandTarget, public IEditorView, public IGvScriptListView {
    Q_OBJECT
public:
    CSAMView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);
    ~CSAMView() override;

    // IEditorView
    void Refresh(const void* sender) override;
    // ICommandTarget
    CCommandMap& Commands() override { return m_commands; }
    // IGvScriptListView: the song's scripts again, marked by its GV notes.
    void ReloadScripts() override;

    CGvScriptListCtrl& List() { return *m_list; }
    CWaveDrag& Drag() { return *m_drag; }

    int OnListEvent(int event, void* argument);
    int OnListChanged();
    int LoadGs5File();
    int SaveGs5File();
    int EditScript(CGvScriptEntry& entry);
    int ValidateScripts(std::vector<CGvScriptEntry>& entries);

    int BeginDragScript(const QPoint& screenPoint);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The dragged script's target under a screen point: the GV pane of the
    // open Piano Roll, seen through the drag's target form.
    class DropAdapter : public IWaveDropTarget {
    public:
        IScriptDropTarget* target = nullptr;
        bool CanDropWave(const QPoint& p, int) override { return target && target->CanDropScript(p) != 0; }
        void DropWave(const QPoint& p, int id) override
        {
            if (target) target->DropScript(p, id);
        }
    };

    CZR1Doc* Doc() const;
    bool IsStopped() const;
    void RefreshGvDisplay();
    IWaveDropTarget* DropTargetAt(const QPoint& screenPoint);

    CKwtApp& m_app;
    IEditorHost& m_host;
    CCommandMap m_commands;
    CGvScriptListCtrl* m_list = nullptr;
    CWaveDrag* m_drag = nullptr;
    DropAdapter m_dropAdapter;
};

// The GV-Script Assign Map window's frame.
CEditorFrame* MakeSamFrame(CKwtApp& app, IEditorHost& host);
