/*
 * Draws a song's event density as dots or its stream data rate as a stepped line, over a measure
 * or time grid. RebuildGraph copies the figures from the host's document, SetFigures takes them
 * from the caller, and both then reset the scroll bars. The bars are the view's state: the
 * horizontal value is the song position at the left edge, the vertical value the zoom in position
 * units per pixel. User scrolling and the setters meet in OnHScroll and OnVScroll, which clamp,
 * store and repaint. Painting derives the plot area, the scale, the grid and the points anew from
 * that state.
 */
#include "editors/graph_view.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/wheel_wnd.h"
#include "core/services/app_services.h"
#include "core/document/density_samples.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Full height of the density graph. Higher rates are drawn at the top edge.
constexpr int kDensityCap = 1600;
constexpr int kZoomMin = 1;
constexpr int kZoomMax = 500;
constexpr int kZoomStart = 40;
// In position units, not pixels: at zoom 40 one step moves the picture by 2.5 pixels.
constexpr int kLineStep = 100;
constexpr int kAxisX = 40;
constexpr int kLabelRight = 35; // the value labels end here, left of the axis
// Qt reports 120 units of angle for one notch of a common mouse wheel.
constexpr int kNotch = 120;

// Widens the line spacing as the zoom grows, so the lines do not run together. In 4/4 with
// division 480, zoom 20 gives a line every 480 ticks and zoom 40 every 960: 24 pixels both times.
int GridMultiplier(int zoom)
{
    if (zoom <= 20) return 4;
    if (zoom <= 40) return 8;
    if (zoom <= 80) return 16;
    if (zoom <= 200) return 32;
    if (zoom <= 400) return 64;
    return 128;
}

// A signature's lengths in ticks; false when it has none to draw with.
struct SigLengths {
    int64_t denominator = 0;
    int64_t bar = 0;
    bool valid = false;
};

SigLengths LengthsOf(const GraphTimeSig& sig, int division)
{
    SigLengths l;
    // The bound on the power keeps the shift below well within 64 bits, and a positive division
    // keeps the bar length from being negative.
    if (sig.numerator <= 0 || sig.denominatorPower < 0 || sig.denominatorPower > 30 || division <= 0) return l;
    l.denominator = int64_t(1) << sig.denominatorPower;
    // With division 480, 3/4 gives 3 * 480 * 4 / 4 = 1440 ticks, and 6/8 gives 6 * 480 * 4 / 8 =
    // 1440 as well.
    l.bar = int64_t(sig.numerator) * division * 4 / l.denominator;
    // A very short bar can round down to 0, as 1/64 does at division 8. Marking it invalid
    // protects the divisions by the bar length in MeasureGrid.
    l.valid = l.bar > 0;
    return l;
}

} // namespace

GraphGrid MeasureGrid(const std::vector<GraphTimeSig>& signatures, int division, int hpos, int zoom, int left,
                      int right)
{
    GraphGrid grid;
    // Both must be positive: they make x grow with k, which is what ends the loop.
    if (division <= 0 || zoom <= 0) return grid;
    // Index of the next signature to take over. 0 means the song has none and a default one is
    // used throughout.
    std::size_t nextIndex = 1;
    GraphTimeSig sig = signatures.empty() ? GraphTimeSig{} : signatures.front();
    if (signatures.empty()) nextIndex = 0;
    int64_t barOffset = 0;
    const int64_t spacingUnit = int64_t(division) * GridMultiplier(zoom);
    for (int64_t k = 0;; ++k) {
        // Steps of a sixteenth of a quarter note, worked out from k each time so that rounding
        // does not add up. Division 480 gives 30 ticks a step.
        const int64_t u = k * division / 16;
        const int64_t x = left + (u - hpos) / zoom;
        if (x > right) break;
        // The walk starts at tick 0 even when scrolled; steps left of the view are passed over,
        // and the first visible one catches up on the signatures.
        if (u < hpos) continue;
        // Strictly before u: a line exactly on a change still belongs to the old signature. With
        // 4/4 at division 480 and a change to 3/4 at tick 7680, that line is bar 7680 / 1920 + 1 =
        // 5.
        while (nextIndex > 0 && nextIndex < signatures.size() && int64_t(signatures[nextIndex].tick) < u) {
            const GraphTimeSig& next = signatures[nextIndex];
            const SigLengths l = LengthsOf(sig, division);
            if (l.valid) barOffset += (int64_t(next.tick) - sig.tick) / l.bar;
            sig = next;
            ++nextIndex;
        }
        const SigLengths l = LengthsOf(sig, division);
        if (!l.valid) continue;
        const int64_t spacing = spacingUnit / l.denominator;
        if (spacing <= 0) continue;
        const int64_t since = u - int64_t(sig.tick);
        if (since % spacing != 0) continue;
        grid.lines.push_back(int(x));
        // Only a drawn line can get a number. In 3/4 at division 480 and zoom 40 the lines are 960
        // ticks apart and bars 1440, so they meet every 2880 ticks: bars 1, 3, 5.
        if (since % l.bar == 0)
            grid.labels.emplace_back(int(x), QString::number(since / l.bar + 1 + barOffset));
    }
    return grid;
}

// A line each half second and a number in whole seconds. The label interval grows with the zoom so
// that labels stay at least 25 pixels apart, for example 2000 ms at zoom 80.
GraphGrid TimeGrid(int hpos, int zoom, int left, int right)
{
    GraphGrid grid;
    if (zoom <= 0) return grid;
    const int every = zoom <= 40 ? 1000 : zoom <= 80 ? 2000 : zoom <= 200 ? 5000 : zoom <= 400 ? 10000 : 20000;
    for (int64_t ms = 0;; ms += 500) {
        const int64_t x = left + (ms - hpos) / zoom;
        if (x > right) break;
        if (ms < hpos) continue;
        grid.lines.push_back(int(x));
        if (ms % 1000 == 0 && ms % every == 0) grid.labels.emplace_back(int(x), QString::number(ms / 1000));
    }
    return grid;
}

// 0 means no limit, the value at which render leaves out the band and the line.
int EventDensityLimit(ContentsClass contentsClass)
{
    switch (contentsClass) {
    case contents::kClass1:
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass6:
    case contents::kClass8: return 1000;
    default: return 0;
    }
}

int StmSizeLimit(ContentsClass contentsClass, uint32_t rateLimit)
{
    const bool limited =
        contentsClass == contents::kClass2 || contentsClass == contents::kClass3 || contentsClass == contents::kClass8;
    // 0xFFFFFFFF is the chip mode without a limit.
    if (!limited || rateLimit == 0xFFFFFFFFu || rateLimit > uint32_t(INT32_MAX)) return 0;
    return int(rateLimit);
}

// ---------------------------------------------------------------------------

CGraphView::CGraphView(IEditorHost& host, bool stmSize, QWidget* parent)
    : QAbstractScrollArea(parent), m_host(host), m_stmSize(stmSize)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt then does not clear the viewport before painting, so render must cover all of it; its
    // image is filled white first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(host.HostFont());
    // Qt emits this signal after moving the slider position but before changing the value.
    // OnHScroll works out steps from the old value itself and uses the position only for a drag.
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        QScrollBar* bar = horizontalScrollBar();
        const int pos = bar->sliderPosition();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: OnHScroll(SB_LINEUP, pos); break;
        case QAbstractSlider::SliderSingleStepAdd: OnHScroll(SB_LINEDOWN, pos); break;
        case QAbstractSlider::SliderPageStepSub: OnHScroll(SB_PAGEUP, pos); break;
        case QAbstractSlider::SliderPageStepAdd: OnHScroll(SB_PAGEDOWN, pos); break;
        case QAbstractSlider::SliderMove: OnHScroll(SB_THUMBTRACK, pos); break;
        default: break;
        }
    });
    // The vertical bar does not move the picture: its value is the zoom.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        QScrollBar* bar = verticalScrollBar();
        const int pos = bar->sliderPosition();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: OnVScroll(SB_LINEUP, pos); break;
        case QAbstractSlider::SliderSingleStepAdd: OnVScroll(SB_LINEDOWN, pos); break;
        case QAbstractSlider::SliderPageStepSub: OnVScroll(SB_PAGEUP, pos); break;
        case QAbstractSlider::SliderPageStepAdd: OnVScroll(SB_PAGEDOWN, pos); break;
        case QAbstractSlider::SliderMove: OnVScroll(SB_THUMBTRACK, pos); break;
        default: break;
        }
    });
    SetRanges();
}

void CGraphView::Refresh(const void* sender)
{
    if (sender == this) {
        m_host.UpdateVoiceViews();
        return;
    }
    // Only paints the figures already held. Fresh ones from the document need RebuildGraph.
    viewport()->repaint();
}

// Old samples and signatures go first, so without a document, or with nothing copied, the graph is
// empty. Duration, division and peak change only after a successful copy.
void CGraphView::RebuildGraph()
{
    m_samples.clear();
    m_signatures.clear();
    CZR1Doc* doc = m_host.HostDocument();
    if (doc) {
        bool copied = false;
        if (m_stmSize) {
            CStmSizeSampleList list;
            copied = doc->CopyStmSizeSamples(list) != 0;
            for (const CStmSizeSample& s : list) m_samples.push_back({s.GetTimeMs(), s.GetRate(), s.GetTick()});
        } else {
            CDensitySampleList list;
            copied = doc->CopyDensitySamples(list) != 0;
            for (const CDensitySample& s : list) m_samples.push_back({s.GetTimeMs(), s.GetRate(), s.GetTick()});
        }
        if (copied) {
            m_durationMs = doc->GetDensityDurationMs();
            m_division = doc->GetDivision();
            m_peakRate = doc->GetStmPeakRate();
            // Measure mode scrolls in ticks: the song's end in ticks.
            m_rangeEnd = m_division > 0 ? doc->MsToTick(m_durationMs) : m_durationMs;
            CMidiEventList events;
            doc->CopyTimeSignatures(events);
            // Bytes 3 and 4 of the MIDI time signature event are the numerator and the
            // denominator's power of two: 6 and 3 for 6/8.
            for (const CMidiEvent* e : events)
                m_signatures.push_back({e->m_tick, e->GetByte(3), e->GetByte(4)});
        }
    }
    // The stepped line needs a point ahead of the first change, so a default sample goes in front
    // unless one at time 0 is already there.
    if (m_stmSize && !m_samples.empty() && m_samples.front().timeMs != 0) m_samples.insert(m_samples.begin(), GraphSample{});
    SetRanges();
    viewport()->update();
}

void CGraphView::SetFigures(std::vector<GraphSample> samples, std::vector<GraphTimeSig> signatures, int durationMs,
                            int division, int peakRate)
{
    m_samples = std::move(samples);
    m_signatures = std::move(signatures);
    m_durationMs = durationMs;
    // Taken as given: the conversion to ticks that RebuildGraph makes needs a document.
    m_rangeEnd = durationMs;
    m_division = division;
    m_peakRate = peakRate;
    if (m_stmSize && !m_samples.empty() && m_samples.front().timeMs != 0) m_samples.insert(m_samples.begin(), GraphSample{});
    SetRanges();
    viewport()->update();
}

void CGraphView::SetLimit(int bytesPerSecond)
{
    // A negative limit counts as 0, which draws none.
    m_limit = std::max(0, bytesPerSecond);
    viewport()->update();
}

// Returns the view to the song's start at zoom 40. The zoom is set before the horizontal page,
// which is computed from it.
void CGraphView::SetRanges()
{
    QScrollBar* v = verticalScrollBar();
    v->setRange(kZoomMin, kZoomMax);
    v->setSingleStep(1);
    v->setPageStep(1);
    v->setValue(kZoomStart);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, m_rangeEnd + (m_stmSize ? 100 : 0)));
    h->setSingleStep(kLineStep);
    h->setValue(0);
    SetHorizontalPage();
}

void CGraphView::SetHorizontalPage()
{
    // One page is the visible width in position units: 600 pixels at zoom 40 are 24000. The
    // product is formed in 64 bits and capped to fit the bar's int.
    const int64_t page = int64_t(Zoom()) * std::max(1, PlotRect().width());
    horizontalScrollBar()->setPageStep(int(std::min<int64_t>(page, INT32_MAX)));
}

int CGraphView::HPos() const { return horizontalScrollBar()->value(); }
int CGraphView::Zoom() const { return verticalScrollBar()->value(); }
// Both setters take the route of a dragged slider, so the same clamping and repaint apply.
void CGraphView::SetZoom(int zoom) { OnVScroll(SB_THUMBTRACK, zoom); }
void CGraphView::SetHPos(int pos) { OnHScroll(SB_THUMBTRACK, pos); }

QString CGraphView::Title() const
{
    return DlgText(m_stmSize ? str::kGraphTitleStmSize : str::kGraphTitleEventDensity);
}

int CGraphView::FullScale() const
{
    if (!m_stmSize) return kDensityCap;
    // A peak of -1 stands for none. The scale leaves 1000 above the larger figure: a limit of 4000
    // and a peak of 5200 give 6200.
    const int peak = m_peakRate == -1 ? 0 : m_peakRate;
    return 1000 + std::max(m_limit, peak);
}

int CGraphView::AxisX() const
{
    const std::vector<int> labels = ValueLabels();
    // The last label is the largest value and so stands for the widest. A text of 48 pixels moves
    // the axis to 53, keeping the gap of 5; short ones leave it at 40.
    const int widest = labels.empty() ? 0 : QFontMetrics(font()).horizontalAdvance(QString::number(labels.back()));
    return std::max(kAxisX, widest + kAxisX - kLabelRight);
}

QRect CGraphView::PlotRect() const
{
    const QSize size = viewport()->size();
    // Leaves 15 pixels above for the title and 30 below for the grid labels and the axis name.
    // Built from corner points, so right() equals the viewport width.
    return QRect(QPoint(AxisX(), 15), QPoint(size.width(), size.height() - 30));
}

int CGraphView::ValueY(int value) const { return ValueYIn(PlotRect(), FullScale(), value); }

int CGraphView::ValueYIn(const QRect& plot, int scale, int value)
{
    const int top = plot.top(), bottom = plot.bottom();
    const float h = float(bottom - top);
    if (scale <= 0) return bottom;
    // Y grows downwards, so values are taken off the bottom. With top 15, bottom 270 and scale
    // 1600, the value 800 gives 270 - 127 = 143.
    return bottom - int(h / float(scale) * float(value));
}

std::vector<int> CGraphView::ValueLabels() const
{
    std::vector<int> values;
    const int scale = FullScale();
    if (scale <= 0) return values;
    const int last = m_stmSize ? scale : kDensityCap;
    // The full scale itself gets no label. The loop relies on LabelStep() being above zero.
    for (int v = 0; v < last; v += LabelStep()) values.push_back(v);
    return values;
}

GraphGrid CGraphView::Grid() const
{
    const QRect plot = PlotRect();
    return m_division > 0 ? MeasureGrid(m_signatures, m_division, HPos(), Zoom(), plot.left(), plot.right())
                          : TimeGrid(HPos(), Zoom(), plot.left(), plot.right());
}

std::vector<QPoint> CGraphView::SamplePoints() const { return SamplePointsIn(PlotRect(), FullScale()); }

std::vector<QPoint> CGraphView::SamplePointsIn(const QRect& plot, int scale) const
{
    std::vector<QPoint> points;
    const QRect inside(QPoint(plot.left(), plot.top()), QPoint(plot.right() + 1, plot.bottom() + 1));
    const int hpos = HPos(), zoom = std::max(1, Zoom());
    const int cap = m_stmSize ? scale : kDensityCap;
    for (const GraphSample& s : m_samples) {
        const int position = PositionOf(s);
        // Tested before the division, which rounds towards zero and would put samples just left of
        // the view onto the axis.
        if (position < hpos) continue;
        // At scroll position 1000 and zoom 40 a sample at 5000 lies 100 pixels right of the axis.
        // The rate is capped while still unsigned, so a huge one cannot turn negative in the cast.
        const QPoint p((position - hpos) / zoom + plot.left(),
                       ValueYIn(plot, scale, int(std::min<uint32_t>(s.rate, uint32_t(cap)))));
        if (inside.contains(p)) points.push_back(p);
    }
    return points;
}

void CGraphView::render(QPainter& out)
{
    const QSize size = viewport()->size();
    // All is drawn into an image and copied over at the end, so no half-finished picture shows.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font());
    const int W = size.width(), H = size.height();
    // Plot area and scale are worked out once and handed to the helpers, since finding the axis
    // measures the label texts.
    const QRect plot = PlotRect();
    const int scale = FullScale();
    const int left = plot.left(), top = plot.top(), right = plot.right(), bottom = plot.bottom();

    p.setPen(Qt::black);
    p.drawText(QRect(5, 0, W - 5, 15), Qt::AlignLeft | Qt::AlignVCenter, Title());
    p.drawText(QRect(40, H - 15, W - 45, 15), Qt::AlignRight | Qt::AlignVCenter,
               DlgText(m_division != 0 ? str::kGraphAxisMeasure : str::kGraphAxisTime));

    // Shades the part above the limit. It comes before the grid, which would otherwise be hidden
    // under it.
    if (m_limit > 0) p.fillRect(QRect(QPoint(left + 1, top), QPoint(right, ValueYIn(plot, scale, m_limit))), QColor(0xFF, 0xE1, 0xE1));

    const QPen grey(QColor(0xC0, 0xC0, 0xC0), 1);
    p.setPen(grey);
    const GraphGrid grid = Grid();
    for (int x : grid.lines) p.drawLine(x, top, x, bottom);
    p.setPen(Qt::black);
    for (const auto& [x, text] : grid.labels)
        p.drawText(QRect(x - 50, H - 30, 100, 15), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, text);
    for (int v : ValueLabels()) {
        const int y = ValueYIn(plot, scale, v);
        p.setPen(grey);
        p.drawLine(left, y, right, y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - 8, left - (kAxisX - kLabelRight), 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v));
    }

    p.setPen(Qt::black);
    p.drawLine(left, bottom, right, bottom);
    p.drawLine(left, top, left, bottom);
    if (m_limit > 0) p.drawLine(left, ValueYIn(plot, scale, m_limit), right, ValueYIn(plot, scale, m_limit));

    const QColor blue(0, 0, 255);
    const int hpos = HPos(), zoom = std::max(1, Zoom());
    const QRect inside(QPoint(left, top), QPoint(right + 1, bottom + 1));
    if (!m_stmSize) {
        for (const QPoint& pt : SamplePointsIn(plot, scale)) p.fillRect(pt.x() - 2, pt.y() - 2, 5, 5, blue);
    } else {
        p.setPen(QPen(blue, 1));
        // prev is the end of the line so far. It begins at song position 0 with a rate of zero.
        QPoint prev(left - hpos / zoom, bottom);
        const int cap = scale;
        for (const GraphSample& s : m_samples) {
            const int y = ValueYIn(plot, scale, int(std::min<uint32_t>(s.rate, uint32_t(std::max(0, cap)))));
            const int position = PositionOf(s);
            // A sample left of the view is not drawn, but its rate still holds at the left edge,
            // so the line enters there at its height.
            if (position < hpos) {
                prev = QPoint(left, y);
                continue;
            }
            const QPoint pt((position - hpos) / zoom + left, y);
            if (inside.contains(pt)) {
                p.fillRect(pt.x() - 2, pt.y() - 2, 5, 5, blue);
                // A rate holds until the next sample: first across at the old height, then up or
                // down to the new one.
                p.drawLine(prev, QPoint(pt.x(), prev.y()));
                p.drawLine(QPoint(pt.x(), prev.y()), pt);
            } else {
                // The old rate still runs on towards a sample outside the plot, but the dot and
                // the vertical stroke are left out.
                p.drawLine(prev, QPoint(pt.x(), prev.y()));
            }
            prev = pt;
        }
    }
    // The painter must be finished with the image before it is copied out.
    p.end();
    out.drawImage(0, 0, image);
}

void CGraphView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    render(painter);
}

void CGraphView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page depends on the plot width. The stream graph keeps its page until the next zoom step
    // or reset of the ranges.
    if (!m_stmSize) SetHorizontalPage();
}

void CGraphView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // The stream graph has no wheel zoom, but the event is already accepted and does not go on to
    // a parent.
    if (m_stmSize) return;
    // Fine wheels send parts of a notch, so the rest is kept between events: three of 50 make 150,
    // which is one notch with 30 left over.
    m_wheelRest += event->angleDelta().y();
    const int lines = QApplication::wheelScrollLines();
    while (m_wheelRest <= -kNotch || m_wheelRest >= kNotch) {
        const bool towardsUser = m_wheelRest < 0;
        m_wheelRest += towardsUser ? kNotch : -kNotch;
        // Turning towards the user raises the value and shows more of the song. At 3 scroll lines
        // a notch goes from zoom 40 to 43.
        OnVScroll(SB_THUMBTRACK, Zoom() + (towardsUser ? lines : -lines));
    }
}

void CGraphView::OnHScroll(int code, int position)
{
    QScrollBar* bar = horizontalScrollBar();
    int next = bar->value();
    switch (code) {
    case SB_LINEUP: next -= kLineStep; break;
    case SB_LINEDOWN: next += kLineStep; break;
    case SB_PAGEUP: next -= bar->pageStep(); break;
    case SB_PAGEDOWN: next += bar->pageStep(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = position; break;
    // An unknown code puts the slider back to the stored value and repaints nothing.
    default: bar->setSliderPosition(bar->value()); return;
    }
    next = std::clamp(next, bar->minimum(), bar->maximum());
    bar->setValue(next);
    // Qt applies the slider position after the signal handler returns, so it must match the
    // clamped value or it would replace it.
    bar->setSliderPosition(next);
    viewport()->repaint();
}

void CGraphView::OnVScroll(int code, int position)
{
    QScrollBar* bar = verticalScrollBar();
    int next = bar->value();
    switch (code) {
    case SB_LINEUP: next -= 1; break;
    case SB_LINEDOWN: next += 1; break;
    case SB_PAGEUP: next -= bar->pageStep(); break;
    case SB_PAGEDOWN: next += bar->pageStep(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = position; break;
    default: bar->setSliderPosition(bar->value()); return;
    }
    next = std::clamp(next, kZoomMin, kZoomMax);
    bar->setValue(next);
    bar->setSliderPosition(next);
    // The page is measured in song units and changes with the zoom. The scroll position stays, so
    // zooming keeps the left edge in place.
    SetHorizontalPage();
    viewport()->repaint();
}

CEventDensView::CEventDensView(IEditorHost& host, QWidget* parent) : CGraphView(host, false, parent)
{
    // The base constructor loads no figures, so the window fetches those of the current song as it
    // opens.
    if (Samples().empty()) RebuildGraph();
}

CStmSizeView::CStmSizeView(IEditorHost& host, QWidget* parent) : CGraphView(host, true, parent)
{
    if (Samples().empty()) RebuildGraph();
}

CGraphFrame::CGraphFrame(IEditorHost& host, WindowKind kind, CGraphView* view) : CEditorFrame(host, kind, view)
{
    // The title and the axis texts take 45 pixels of the height, and the plot needs room beyond
    // them.
    setMinimumHeight(280);
}
