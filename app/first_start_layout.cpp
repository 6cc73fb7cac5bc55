#include "app/first_start_layout.h"

#include <QLayout>
#include <QMainWindow>
#include <QToolBar>

#include <algorithm>

namespace first_start {

void WrapBars(QMainWindow& frame, const std::vector<QToolBar*>& bars, int width)
{
    // The main window's layout puts its spacing between the bars of a row.
    const int spacing = frame.layout() ? std::max(0, frame.layout()->spacing()) : 0;
    int row = -1; // the width of the row so far; -1 before its first bar
    for (QToolBar* bar : bars) {
        if (!bar || bar->isHidden() || frame.toolBarArea(bar) != Qt::TopToolBarArea) continue;
        frame.removeToolBarBreak(bar);
        const int needed = bar->sizeHint().width();
        if (row >= 0 && row + spacing + needed > width) {
            frame.insertToolBarBreak(bar);
            row = -1;
        }
        row = row < 0 ? needed : row + spacing + needed;
    }
}

void FitInto(QMainWindow& frame, const QRect& area)
{
    if (frame.layout()) frame.layout()->activate();
    // Wide enough for each bar at its full width (the layout's minimum
    // would squeeze them), high enough for its rows.
    const QSize least = frame.minimumSizeHint();
    const int wanted = std::max(least.width(), frame.sizeHint().width());
    QRect r = frame.geometry();
    r.setWidth(std::min(area.width(), std::max(r.width(), wanted)));
    r.setHeight(std::min(area.height(), std::max(r.height(), least.height())));
    r.moveLeft(std::clamp(r.left(), area.left(), area.left() + area.width() - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.top() + area.height() - r.height()));
    frame.setGeometry(r);
}

void Fit(QMainWindow& frame, const std::vector<QToolBar*>& bars, const QRect& available)
{
    const QRect area = available.marginsRemoved(kDecoration);
    WrapBars(frame, bars, area.width());
    FitInto(frame, area);
}

} // namespace first_start
