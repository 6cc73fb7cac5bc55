#pragma once
#include "app/command_router.h"
#include "app/editor_window.h"
#include "app/gv_views.h"
#include "app/transport.h"
#include "app/wave_drag.h"
#include "core/services/modes.h"
#include "editors/proll_axis.h"
#include "editors/score_layout.h"
#include "editors/score_view.h"

#include <QWidget>

class CKwtApp;
class IEditorHost;
class CGVSEView;
class CPRollPane;
class CPRollView;
class CSTMView;
class QScrollBar;

// The Piano Roll's client: three panes in fixed rows (notes, stream PCM,
// GV Sequence) over one shared horizontal bar (2098). The rows have no
// handles: the user cannot drag them and the cursor never changes over the
// joins; only the frame sizes them. It is the frame's one view, so the
// fan-outs, the chip-mode switch, the play range and the transport's rewind
// reach it and it passes them to the three panes. The other windows reach
// the stream-PCM and GV panes through it: the channel combos, the GV
// changes and the drops (a drop over another row finds no place there).
class CPRollPanes : public QWidget,
                    public ICommandTarget,
                    public IEditorView,
                    public IPlayRangeTarget,
                    public ITransportView,
                    public IStreamPcmChannelViews,
                    public IGvSequenceView,
                    public IWaveDropTarget,
                    public IScriptDropTarget {
    Q_OBJECT
public:
    CPRollPanes(CKwtApp& app, IEditorHost& host, const CEditorMetrics& metrics, QWidget* parent = nullptr);

    CPRollView* NotePane() const { return m_note; }
    CSTMView* StmPane() const { return m_stm; }
    CGVSEView* GvPane() const { return m_gv; }
    QScrollBar* GetScrollBar() const { return m_bar; }
    const CEditorMetrics& Metrics() const { return m_metrics; }

    // IEditorView
    void Refresh(const void* sender) override;
    void SetChipMode(ChipMode mode) override;
    // After a Reload from SMF: the channel tabs, the stream-PCM combos and
    // the GV pane name the song's channels again.
    void RenewChannelTabs() override;
    // ICommandTarget: the panes' commands, the note pane's first.
    CCommandMap& Commands() override;
    // IPlayRangeTarget
    int SetPlayRange(int on, int redraw, int start, int end) override;
    // ITransportView
    void ScrollToStart() override;
    void OnPlayStopped() override;
    // IStreamPcmChannelViews
    void RefreshChannelCombos() override;
    void RebuildChannelTabs() override;
    // IGvSequenceView
    void OnGvChanged() override;
    // IWaveDropTarget, IScriptDropTarget: the panes'.
    bool CanDropWave(const QPoint& screenPoint, int slot) override;
    void DropWave(const QPoint& screenPoint, int slot) override;
    int CanDropScript(const QPoint& screenPoint) override;
    int DropScript(const QPoint& screenPoint, int scriptId) override;

    // After the note pane's own zoom step: the same step for the others.
    void ZoomInPanes();
    void ZoomOutPanes();
    void ScrollNotePane(int code, int position);
    void ScrollStmPane(int code, int position);
    void ScrollGvPane(int code, int position);

    // The song's modes as the rows see them.
    PRollModes Modes() const;
    std::array<int, 3> RowHeights() const;
    int MinimumFrameHeight() const;

    // The play position as the host records it.
    ScorePlayPosition PlayPosition() const;
    // What the panes ask of the program.
    IEditorHost& Host() const { return m_host; }

    void LayoutRows();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnBarAction(int action);

    CKwtApp& m_app;
    IEditorHost& m_host;
    CEditorMetrics m_metrics;
    CPRollView* m_note = nullptr;
    CSTMView* m_stm = nullptr;
    CGVSEView* m_gv = nullptr;
    QScrollBar* m_bar = nullptr;
};

// The Piano Roll's frame.
class CPRollFrm : public CEditorFrame {
    Q_OBJECT
public:
    CPRollFrm(CKwtApp& app, IEditorHost& host, const CEditorMetrics& metrics);

    CPRollPanes* Panes() const { return m_panes; }
    CPRollView* NotePane() const;
    QScrollBar* GetScrollBar() const;
    void SetChipMode(ChipMode mode) override;
    // The smallest size follows the song's modes.
    void ApplyMinimumSize();

private:
    CPRollPanes* m_panes;
};
