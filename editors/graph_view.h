#pragma once
#include "app/editor_window.h"
#include "core/services/editor_view_services.h"
#include "core/services/modes.h"

#include <QAbstractScrollArea>
#include <QString>

#include <cstdint>
#include <vector>

class IEditorHost;
class CZR1Doc;

// One sample of a graph: time in ms, bytes per second, tick.
struct GraphSample {
    uint32_t timeMs = 0;
    uint32_t rate = 0;
    uint32_t tick = 0;
};

// A time signature of the song: its tick, numerator and the denominator as
// a power of two.
struct GraphTimeSig {
    uint32_t tick = 0;
    int numerator = 4;
    int denominatorPower = 2;
};

// The vertical grid along the song: lines at x and labels (text centred on x).
struct GraphGrid {
    std::vector<int> lines;
    std::vector<std::pair<int, QString>> labels;
};

// The grid of measure mode (time base > 0): a line every s ticks (s by the
// zoom), a bar number on every bar line. A signature that gives no bar or
// line length (numerator 0, a denominator power above 30 or one that makes
// the lengths 0) counts no bars and draws nothing while it holds.
GraphGrid MeasureGrid(const std::vector<GraphTimeSig>& signatures, int division, int hpos, int zoom, int left,
                      int right);
// The grid of time mode: a line every 500 ms, seconds labelled by the zoom.
GraphGrid TimeGrid(int hpos, int zoom, int left, int right);

// The shared view of the Event Density and STM Size windows: a graph of
// bytes per second along the song with a time or measure axis. The
// horizontal bar is the position along the song, the vertical bar the
// horizontal scale (units per pixel, 1..500).
class CGraphView : public QAbstractScrollArea, public IEditorView {
    Q_OBJECT
public:
    CGraphView(IEditorHost& host, bool stmSize, QWidget* parent = nullptr);

    void Refresh(const void* sender) override;
    // Re-reads the figures from the document.
    void RebuildGraph();
    // Bytes per second above which the graph is shaded; 0 none.
    void SetLimit(int bytesPerSecond);
    int GetLimit() const { return m_limit; }

    // What the view draws with (tests set them without a document).
    void SetFigures(std::vector<GraphSample> samples, std::vector<GraphTimeSig> signatures, int durationMs,
                    int division, int peakRate);
    const std::vector<GraphSample>& Samples() const { return m_samples; }
    int FullScale() const;
    int LabelStep() const { return m_stmSize ? 1000 : 100; }
    QString Title() const;
    int HPos() const;
    int Zoom() const;
    void SetZoom(int zoom);
    void SetHPos(int pos);
    QRect PlotRect() const;
    // Where the value axis stands: 40 pixels, or more where the widest value
    // label does not fit left of it in the view's font.
    int AxisX() const;
    // The y of a value in the plot.
    int ValueY(int value) const;
    // The points a paint puts its sample squares at.
    std::vector<QPoint> SamplePoints() const;
    // The value labels (text) of the value grid.
    std::vector<int> ValueLabels() const;
    GraphGrid Grid() const;

    void OnHScroll(int code, int position);
    void OnVScroll(int code, int position);

    void render(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void SetRanges();
    void SetHorizontalPage();
    int PositionOf(const GraphSample& s) const { return int(m_division > 0 ? s.tick : s.timeMs); }
    // The y of a value in a plot rectangle at a full scale: a paint measures
    // the plot (and the value labels' width) once, not once per sample.
    static int ValueYIn(const QRect& plot, int scale, int value);
    std::vector<QPoint> SamplePointsIn(const QRect& plot, int scale) const;

    IEditorHost& m_host;
    bool m_stmSize;
    std::vector<GraphSample> m_samples;
    std::vector<GraphTimeSig> m_signatures;
    int m_durationMs = 0;
    int m_rangeEnd = 0;
    int m_division = 0;
    int m_peakRate = -1;
    int m_limit = 0;
    int m_wheelRest = 0;
};

// The Event Density window's view (the density samples of the song).
class CEventDensView : public CGraphView, public IEventDensView {
    Q_OBJECT
public:
    explicit CEventDensView(IEditorHost& host, QWidget* parent = nullptr);
    void Rebuild() override { RebuildGraph(); }
};

// The STM Size window's view (the stream-PCM data rate as a step line).
class CStmSizeView : public CGraphView, public IStmSizeView {
    Q_OBJECT
public:
    explicit CStmSizeView(IEditorHost& host, QWidget* parent = nullptr);
    void Rebuild() override { RebuildGraph(); }
};

// The limits the windows open with: Event Density 1000 bytes per second in
// contents classes 1, 2, 3, 6 and 8; STM Size the stream-PCM rate limit in
// classes 2, 3 and 8. 0 is none.
int EventDensityLimit(ContentsClass contentsClass);
int StmSizeLimit(ContentsClass contentsClass, uint32_t rateLimit);

// The frames keep a height of at least 280 pixels.
class CGraphFrame : public CEditorFrame {
    Q_OBJECT
public:
    CGraphFrame(IEditorHost& host, WindowKind kind, CGraphView* view);
};
