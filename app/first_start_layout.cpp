#include "app/first_start_layout.h"

#include <QLayout>
#include <QMainWindow>
#include <QToolBar>

#include <algorithm>
#include <map>

namespace first_start {

namespace {

// The room the main window's layout puts between the bars of a row.
int BarSpacing(const QMainWindow& frame) { return frame.layout() ? std::max(0, frame.layout()->spacing()) : 0; }

bool Shown(const QToolBar* bar) { return bar && !bar->isHidden() && !bar->isFloating(); }

// Bars that follow one another in one area, put into rows no wider than
// `width` from the first on: the first keeps the row it starts, a break goes
// before each other bar that would make its row wider.
void WrapInto(QMainWindow& frame, const std::vector<QToolBar*>& bars, int width)
{
    const int spacing = BarSpacing(frame);
    int row = -1; // the width of the row so far; -1 before its first bar
    for (QToolBar* bar : bars) {
        const int needed = bar->sizeHint().width();
        if (row >= 0) frame.removeToolBarBreak(bar);
        if (row >= 0 && row + spacing + needed > width) {
            frame.insertToolBarBreak(bar);
            row = -1;
        }
        row = row < 0 ? needed : row + spacing + needed;
    }
}

} // namespace

void WrapBars(QMainWindow& frame, const std::vector<QToolBar*>& bars, int width)
{
    std::vector<QToolBar*> top;
    for (QToolBar* bar : bars)
        if (Shown(bar) && frame.toolBarArea(bar) == Qt::TopToolBarArea) top.push_back(bar);
    // One row of them all from the first on.
    if (!top.empty()) frame.removeToolBarBreak(top.front());
    WrapInto(frame, top, width);
}

bool WrapRowsWiderThan(QMainWindow& frame, const std::vector<QToolBar*>& bars, int width)
{
    // The rows as laid out: the bars of a row share their top edge and stand
    // in the row's order from left to right.
    if (frame.layout()) frame.layout()->activate();
    std::map<std::pair<int, int>, std::vector<QToolBar*>> rows; // by area and top edge
    for (QToolBar* bar : bars) {
        if (!Shown(bar)) continue;
        const Qt::ToolBarArea area = frame.toolBarArea(bar);
        if (area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea)
            rows[{int(area), bar->geometry().top()}].push_back(bar);
    }
    const int spacing = BarSpacing(frame);
    bool wrapped = false;
    for (auto& [place, row] : rows) {
        std::sort(row.begin(), row.end(),
                  [](const QToolBar* a, const QToolBar* b) { return a->geometry().left() < b->geometry().left(); });
        int needed = -spacing;
        for (const QToolBar* bar : row) needed += spacing + bar->sizeHint().width();
        if (needed <= width) continue;
        WrapInto(frame, row, width);
        wrapped = true;
    }
    return wrapped;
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
