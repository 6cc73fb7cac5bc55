#pragma once
// What the grid views of voices/ (the Voice Assign Map and the Voice Lists)
// share of their scrolling, keys, mouse, hit testing and header cells. The
// views have different scroll-area bases, so these are free functions over
// the parts they have in common; each view keeps its own steps and geometry.
#include "app/wheel_wnd.h"

#include <QMouseEvent>
#include <QPoint>
#include <QScrollBar>

#include <functional>

class QObject;
class QPainter;
class QRect;
class QString;
class QWidget;

namespace vgrid {

// Turns the user's actions on a scroll bar (arrows, page clicks, dragging
// the thumb) into the view's scroll handler with the scroll code and, for a
// drag, the thumb's position. The handler sets the bar's value; the thumb
// is then put where the handler left the value.
void ForwardScrollActions(QScrollBar* bar, QObject* context, std::function<void(int code, int position)> scroll);

// Where each scroll code takes a bar; SB_THUMBPOSITION and SB_THUMBTRACK take
// the position they carry.
struct ScrollTargets {
    int lineUp = 0;
    int lineDown = 0;
    int pageUp = 0;
    int pageDown = 0;
    int top = 0;
    int bottom = 0;
};

// From pos: one line or one page back or on, kept within 0..last, and the
// ends 0 and last.
ScrollTargets StepsWithin(int pos, int last, int page);

// Moves the bar to the code's target and repaints the viewport; a code that
// does not scroll changes nothing.
void ScrollBarTo(QScrollBar& bar, QWidget& viewport, int code, int position, const ScrollTargets& targets);

// The keys of a grid: Page Up/Down and Up/Down scroll the rows, Left/Right
// the columns, Home/End go to the first/last column or, with Ctrl, to the
// first/last row. True when the key was one of them.
template <class GridView> bool ScrollByKey(GridView& view, int key, bool ctrl)
{
    QScrollBar* v = view.verticalScrollBar();
    switch (key) {
    case Qt::Key_PageUp: view.VScroll(SB_PAGEUP, 0, v); break;
    case Qt::Key_PageDown: view.VScroll(SB_PAGEDOWN, 0, v); break;
    case Qt::Key_Up: view.VScroll(SB_LINEUP, 0, v); break;
    case Qt::Key_Down: view.VScroll(SB_LINEDOWN, 0, v); break;
    case Qt::Key_Left: view.HScroll(SB_LINEUP, 0); break;
    case Qt::Key_Right: view.HScroll(SB_LINEDOWN, 0); break;
    case Qt::Key_Home:
        if (ctrl) view.VScroll(SB_THUMBPOSITION, v->minimum(), v);
        else view.HScroll(SB_TOP, 0);
        break;
    case Qt::Key_End:
        if (ctrl) view.VScroll(SB_THUMBPOSITION, v->maximum(), v);
        else view.HScroll(SB_BOTTOM, 0);
        break;
    default: return false;
    }
    return true;
}

// A grid of equal cells below a header and right of a column of row labels,
// in client pixels (tab strip included).
struct CellGrid {
    int top = 0;          // the header's top: the tab strip's height
    int headerHeight = 0;
    int leftWidth = 0;    // the row labels' width
    int columnWidth = 1;
    int rowHeight = 1;
    int width = 0;        // the viewport's
    int height = 0;       // the viewport's
    int firstColumn = 0;
    int firstRow = 0;
    int lastColumn = 0;
    int lastRow = 0;
};

// The cell under a client point: false off the cells (row and column are
// then set only where the point lies past the last row or column).
bool HitTestCell(const CellGrid& grid, QPoint point, int& row, int& column);

// The mouse of a Voice List grid, at the event's client point: a left or
// right press selects the cell (OnButtonDown), a right release opens the
// menu (OnRightButtonUp), a left double click opens the voice
// (OnDoubleClick).
template <class ListView> void RouteListMouse(ListView& view, const QMouseEvent& event, QPoint client)
{
    const Qt::MouseButton button = event.button();
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if (button == Qt::LeftButton || button == Qt::RightButton) view.OnButtonDown(client);
        break;
    case QEvent::MouseButtonRelease:
        if (button == Qt::RightButton) view.OnRightButtonUp(client);
        break;
    case QEvent::MouseButtonDblClick:
        if (button == Qt::LeftButton) view.OnDoubleClick(client);
        break;
    default: break;
    }
}

// A header cell of a Voice List grid: raised edges and its text centred.
void EtchedCell(QPainter& p, const QRect& r, const QString& text);

} // namespace vgrid
