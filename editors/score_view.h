#pragma once
#include "app/command_router.h"
#include "app/editor_window.h"
#include "app/transport.h"
#include "core/services/modes.h"
#include "editors/score_gv_measure.h"
#include "editors/score_layout.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>

class CKwtApp;
class IEditorHost;
class CScoreCtrlDlg;
class CZR1Doc;
class QScrollBar;

// A window that shows the play range and takes it from the Score Window
// (the Piano Roll's panes): (on, redraw, start, end).
class IPlayRangeTarget {
public:
    virtual ~IPlayRangeTarget() = default;
    virtual int SetPlayRange(int on, int redraw, int start, int end) = 0;
};

// Where playback is, as the main frame follows it.
struct ScorePlayPosition {
    bool followed = false;     // the play position is being followed
    bool transferring = false; // a device image transfer runs
    int ms = 0;                // play time
};

// The Score Window's view: one row per channel with the channel's settings
// in a table on the left and its notes as bars in a time strip on the right,
// with the KF marks, the ruler, the play range and the play position. A
// 24-px strip at the top holds the control panel; two scroll bars of its own
// (2066 horizontal, 2067 vertical) move the strip and the rows.
//
// Painting composes three off-screen layers (the table, the ruler and grid,
// the bars and marks) and the play range and position on top, and blits the
// picture once; each layer is drawn again only when what it shows changed,
// so a horizontal scroll redraws the strip but not the table.
class CScoreView : public QWidget,
                   public ICommandTarget,
                   public IEditorView,
                   public IPlayRangeTarget,
                   public ITransportView {
    Q_OBJECT
public:
    CScoreView(CKwtApp& app, IEditorHost& host, const CEditorMetrics& metrics, QWidget* parent = nullptr);
    ~CScoreView() override;

    // IEditorView: with itself as sender it fans the change out to the
    // event views; otherwise it follows the play position and repaints.
    void Refresh(const void* sender) override;
    void SetChipMode(ChipMode mode) override;
    CCommandMap& Commands() override { return m_commands; }

    // The column table of a chip mode (with the application's contents
    // class, maker and GV state).
    void SetupColumns(ChipMode chipMode);
    const ScoreColumns& Columns() const { return m_columns; }
    QRect DataArea() const;
    int HitTest(QPoint point, int* row = nullptr) const;
    int GetLastHitRow() const { return m_lastHitRow; }
    int GetSelectedRow() const { return m_selectedRow; }
    void SetSelectedRow(int row);

    // Scrolling by the bars' codes (SB_LINEUP ...).
    void HScroll(int code, int position);
    void VScroll(int code, int position);
    // ITransportView: Rewind brings the song's start into view; after a
    // stop the panel's Set is offered again at once.
    void ScrollToStart() override;
    void OnPlayStopped() override;
    int GetHPosition() const { return m_hpos; }
    int GetVPosition() const { return m_vpos; }
    int GetMaxScrollPosition() const { return m_maxPos; }
    int GetVPage() const { return m_vpage; }
    QScrollBar* HBar() const { return m_hbar; }
    QScrollBar* VBar() const { return m_vbar; }

    // The play range: stored, drawn when redraw is non-zero.
    int SetPlayRange(int on, int redraw, int start, int end) override;
    bool IsPlayRangeOn() const { return m_rangeOn; }
    // Hands the range to the open Piano Roll, then to the document.
    void PropagatePlayRange();
    IEditorHost& Host() const { return m_host; }


    // The whole picture, as a paint draws it.
    using QWidget::render;
    void render(QPainter& painter);
    // Marks every layer to be drawn anew (a full repaint follows).
    void InvalidateLayers();
    // The "fewer than 15 bits per pixel" display: flat bars, no tile.
    void SetLowColour(bool low);

    // How often each layer was drawn (a scroll must not redraw the table).
    struct LayerDraws {
        int table = 0;
        int ruler = 0;
        int bars = 0;
    };
    const LayerDraws& GetLayerDraws() const { return m_layerDraws; }

    // The table as an editor, as the mouse calls it (points in the view):
    // a left click changes the clicked channel's setting, a double click on
    // a name edits the channel's voice, a right click on the part column
    // cycles the part back.
    void OnLButtonDown(QPoint point);
    void OnLButtonDblClk(QPoint point);
    void OnRButtonDown(QPoint point);
    // The channel that sings GV (the GV-Script set's while GV is on), -1.
    int GvChannel() const;

    // The GV notes' measures (kept between paints).
    const CScoreGvMeasure& GvMeasure() const { return m_gvMeasure; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // What a paint reads of the application and the document, once.
    struct PaintState;
    PaintState ReadState() const;
    void UpdateBars();
    void Compose(const QRect& region);
    void DrawTable(QImage& layer, const PaintState& s);
    void DrawTableFirstPass(QPainter& p, const PaintState& s);
    void DrawTableHeader(QPainter& p, const PaintState& s);
    void DrawTableSecondPass(QPainter& p, const PaintState& s);
    void DrawRuler(QImage& layer, const PaintState& s);
    void DrawBars(QImage& layer, const PaintState& s);
    void DrawBar(QPainter& p, const QRect& bar, QRgb hue, bool shaded);
    void DrawCheckBox(QPainter& p, int column, int bandTop, bool checked, bool active);
    void DrawCellText(QPainter& p, int column, int bandTop, const QString& text, int align = Qt::AlignHCenter);
    int StripLeft() const { return m_columns.total; }
    int VisibleBands() const;
    int BandTop(int row) const;
    uint32_t FirstVisibleTick() const { return uint32_t(m_hpos) * kScoreUnitTicks; }
    ScorePlayPosition PlayPosition() const;
    void OnBarAction(QScrollBar* bar, int action, bool horizontal);
    // Editing (score_view_edit.cpp).
    bool IsStopped() const;
    void ChangeGvChannel(int channel);
    void CyclePart(int channel, int direction);
    void EditChannelVoice(int channel);
    void RamCheck();
    void UpdatePartVoicesFlag();

    CKwtApp& m_app;
    IEditorHost& m_host;
    CEditorMetrics m_metrics;
    CCommandMap m_commands;
    ScoreColumns m_columns;
    ChipMode m_chipMode;
    int m_hpos = 0;
    int m_vpos = 1;
    int m_vpage = 1;
    int m_maxPos = kScoreMaxPosition;
    int m_lastHitRow = 0;
    int m_selectedRow = -1;
    bool m_rangeOn = false;
    uint32_t m_rangeStart = 0;
    uint32_t m_rangeEnd = 0;
    bool m_lowColour = false;

    CScoreCtrlDlg* m_panel = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    QImage m_rangeMarks;   // bitmap 1201
    QImage m_tile;         // bitmap 1202
    QImage m_changedMark;  // bitmap 1203
    QImage m_partBadges[4];// bitmaps 2147..2150

    // The layers and the composed picture.
    QImage m_tableLayer;
    QImage m_rulerLayer;
    QImage m_barsLayer;
    int m_layerStrip = -1; // the strip's start the layers were made for
    QImage m_picture;
    bool m_tableDirty = true;
    bool m_rulerDirty = true;
    bool m_barsDirty = true;
    uint32_t m_visibleEndTick = 0;
    std::map<int, QImage> m_boxCache;
    QImage m_tubes[6];     // shaded 13-px columns per hue
    CScoreGvMeasure m_gvMeasure;
    LayerDraws m_layerDraws;
};
