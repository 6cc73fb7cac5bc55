/*
 * Carries a grid view's scrolling from the user's action to the bar's new value, finds the cell
 * under a point and draws header cells. ForwardScrollActions translates Qt's actions into scroll
 * codes for the view's handler, which can take its targets from StepsWithin and pass them to
 * ScrollBarTo. Positions live in the bar itself; nothing else is remembered between calls.
 */
#include "voices/voice_grid.h"

#include <QAbstractSlider>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace vgrid {

void ForwardScrollActions(QScrollBar* bar, QObject* context, std::function<void(int code, int position)> scroll)
{
    QObject::connect(bar, &QScrollBar::actionTriggered, context, [bar, scroll = std::move(scroll)](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: scroll(SB_LINEDOWN, 0); break;
        case QAbstractSlider::SliderSingleStepSub: scroll(SB_LINEUP, 0); break;
        case QAbstractSlider::SliderPageStepAdd: scroll(SB_PAGEDOWN, 0); break;
        case QAbstractSlider::SliderPageStepSub: scroll(SB_PAGEUP, 0); break;
        case QAbstractSlider::SliderMove: scroll(SB_THUMBTRACK, bar->sliderPosition()); break;
        default: return;
        }
        // Qt has moved the slider position before this signal and makes it the value afterwards.
        // Without this line its own step would override the one the handler chose.
        bar->setSliderPosition(bar->value());
    });
}

ScrollTargets StepsWithin(int pos, int last, int page)
{
    ScrollTargets t;
    t.lineUp = std::max(0, pos - 1);
    t.lineDown = std::min(last, pos + 1);
    // With pos 3, page 10 and last 20, a page up stops at 0 and a page down goes to 13.
    t.pageUp = std::max(0, pos - page);
    t.pageDown = std::min(last, pos + page);
    t.top = 0;
    t.bottom = last;
    return t;
}

void ScrollBarTo(QScrollBar& bar, QWidget& viewport, int code, int position, const ScrollTargets& targets)
{
    int pos = 0;
    switch (code) {
    case SB_LINEUP: pos = targets.lineUp; break;
    case SB_LINEDOWN: pos = targets.lineDown; break;
    case SB_PAGEUP: pos = targets.pageUp; break;
    case SB_PAGEDOWN: pos = targets.pageDown; break;
    case SB_TOP: pos = targets.top; break;
    case SB_BOTTOM: pos = targets.bottom; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = position; break;
    default: return;
    }
    bar.setValue(pos);
    viewport.update();
}

bool HitTestCell(const CellGrid& grid, QPoint point, int& row, int& column)
{
    const int x = point.x(), y = point.y();
    const int cellsTop = grid.top + grid.headerHeight;
    if (x < grid.leftWidth || x >= grid.width || y < cellsTop || y >= grid.top + grid.height) return false;
    // The first pixel of a cell is the grid line before it.
    column = grid.firstColumn + (x - (grid.leftWidth + 1)) / grid.columnWidth;
    // With cellsTop 40 and rows of 20, y 41 to 60 give the first row and 61 the next; y 40 gives
    // -1 / 20, which C++ rounds to 0.
    row = grid.firstRow + (y - (cellsTop + 1)) / grid.rowHeight;
    return row <= grid.lastRow && column <= grid.lastColumn;
}

void EtchedCell(QPainter& p, const QRect& r, const QString& text)
{
    p.setPen(QColor(255, 255, 255));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace vgrid
