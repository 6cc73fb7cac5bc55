/*
 * Shows the application's log as a scrollable text view whose whole position lives in the two
 * scroll bars. Scroll requests, from the horizontal bar's actions or from callers, are turned into
 * a clamped target by one shared helper, and the bar is then set and the viewport repainted if it
 * moved. Painting starts at the bars' values and fetches each row from the application at that
 * moment. An appended line may move the vertical bar first, while a refresh only repaints or, when
 * the view itself sent it, is passed on to the host's voice views.
 */
#include "editors/access_log_view.h"

#include "app/editor_host.h"
#include "app/kwt_app.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>

namespace {
constexpr int kColumnStep = 10;
constexpr int kLineStep = 2;
} // namespace

CAccessLogView::CAccessLogView(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : CWheelWnd(parent), m_app(app), m_host(host)
{
    const QFontMetrics metrics(font());
    // Both cell sizes are divisors in VisibleLines and VisibleColumns, so they are kept at 1 or
    // more.
    m_cellWidth = std::max(1, metrics.averageCharWidth());
    m_cellHeight = std::max(1, metrics.height());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The ranges are fixed and do not follow the log's length, so the view can be scrolled past
    // the last line, where the rows are blank.
    horizontalScrollBar()->setRange(0, kMaxColumn);
    verticalScrollBar()->setRange(0, kMaxLine);
    horizontalScrollBar()->setSingleStep(kColumnStep);
    verticalScrollBar()->setSingleStep(kLineStep);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &CAccessLogView::OnHScrollAction);
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
    // viewport itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    UpdatePages();
}

int CAccessLogView::FirstLine() const { return verticalScrollBar()->value(); }
int CAccessLogView::FirstColumn() const { return horizontalScrollBar()->value(); }
int CAccessLogView::VisibleLines() const { return viewport()->height() / m_cellHeight; }
int CAccessLogView::VisibleColumns() const { return viewport()->width() / m_cellWidth; }

void CAccessLogView::UpdatePages()
{
    horizontalScrollBar()->setPageStep(std::max(1, VisibleColumns()));
    verticalScrollBar()->setPageStep(std::max(1, VisibleLines()));
}

void CAccessLogView::resizeEvent(QResizeEvent* event)
{
    CWheelWnd::resizeEvent(event);
    UpdatePages();
}

void CAccessLogView::OnHScrollAction(int action)
{
    QScrollBar* bar = horizontalScrollBar();
    // Qt has already moved the slider position when this signal arrives, but not yet the value.
    // OnHScroll can therefore still work out its step from the old value.
    const int position = bar->sliderPosition();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: OnHScroll(SB_LINEUP, position); break;
    case QAbstractSlider::SliderSingleStepAdd: OnHScroll(SB_LINEDOWN, position); break;
    case QAbstractSlider::SliderPageStepSub: OnHScroll(SB_PAGEUP, position); break;
    case QAbstractSlider::SliderPageStepAdd: OnHScroll(SB_PAGEDOWN, position); break;
    case QAbstractSlider::SliderMove: OnHScroll(SB_THUMBTRACK, position); break;
    default: break;
    }
}

namespace {

// The new position of one scroll request, or -1 for a code that moves nothing.
int Scrolled(int code, int current, int position, int step, int page, int max)
{
    int next = current;
    switch (code) {
    case SB_LINEUP: next = current - step; break;
    case SB_LINEDOWN: next = current + step; break;
    case SB_PAGEUP: next = current - page; break;
    case SB_PAGEDOWN: next = current + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = position; break;
    default: return -1;
    }
    return std::clamp(next, 0, max);
}

} // namespace

void CAccessLogView::OnHScroll(int code, int position)
{
    QScrollBar* bar = horizontalScrollBar();
    const int current = bar->value();
    const int next = Scrolled(code, current, position, kColumnStep, std::max(1, VisibleColumns()), kMaxColumn);
    // The bar may already stand at its action's target: set it either way.
    if (next < 0) {
        // Puts the slider back on the current value, which undoes any move Qt had prepared.
        bar->setSliderPosition(current);
        return;
    }
    bar->setValue(next);
    bar->setSliderPosition(next);
    if (next != current) viewport()->update();
}

void CAccessLogView::VScroll(int code, int position, QScrollBar* bar)
{
    if (!bar) bar = verticalScrollBar();
    const int current = bar->value();
    const int next = Scrolled(code, current, position, kLineStep, std::max(1, VisibleLines()), kMaxLine);
    if (next < 0) {
        bar->setSliderPosition(current);
        return;
    }
    bar->setValue(next);
    bar->setSliderPosition(next);
    if (next != current) viewport()->update();
}

void CAccessLogView::OnLogAppended()
{
    const int count = int(m_app.GetAccessLogCount());
    const int visible = VisibleLines();
    if (count <= int(CKwtApp::kAccessLogLines) && visible < count - FirstLine()) {
        const int first = std::clamp((count - visible + 1) / 2 * 2, 0, kMaxLine);
        verticalScrollBar()->setValue(first);
    }
    viewport()->repaint();
}

void CAccessLogView::Refresh(const void* sender)
{
    if (sender == this) {
        m_host.UpdateVoiceViews();
        return;
    }
    // Only a repaint: a fan-out never moves the view.
    viewport()->update();
}

QString CAccessLogView::RowText(int row) const
{
    const int line = FirstLine() + row;
    if (row < 0 || line >= int(m_app.GetAccessLogCount())) return {};
    const std::string& text = m_app.GetAccessLogLine(unsigned(line));
    // The skip counts bytes of the stored line, before the conversion from the local 8-bit
    // encoding.
    const std::size_t skip = std::size_t(FirstColumn());
    if (skip >= text.size()) return {};
    return QString::fromLocal8Bit(text.data() + skip, qsizetype(std::min(text.size() - skip, CKwtApp::kAccessLogLineChars)));
}

void CAccessLogView::paintEvent(QPaintEvent*)
{
    QPixmap image(viewport()->size());
    image.fill(Qt::white);
    {
        // The inner block ends this painter before the finished image is drawn to the viewport.
        // Painting off screen first avoids flicker.
        QPainter painter(&image);
        painter.setFont(font());
        painter.setPen(Qt::black);
        const QFontMetrics metrics(font());
        const int count = int(m_app.GetAccessLogCount());
        for (int line = FirstLine(), row = 0; line < count; ++line, ++row) {
            const int y = row * m_cellHeight;
            // A row that starts inside the image is drawn even if its lower part is cut off, so
            // one more row than VisibleLines can appear.
            if (y > image.height()) break;
            painter.drawText(0, y + metrics.ascent(), RowText(row));
        }
    }
    QPainter(viewport()).drawPixmap(0, 0, image);
}
