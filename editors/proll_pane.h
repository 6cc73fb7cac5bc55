#pragma once
#include "app/editor_window.h"
#include "core/services/modes.h"
#include "editors/proll_axis.h"
#include "editors/score_view.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CKwtApp;
class CPRollPanes;
class QAction;
class QMenu;
class QScrollBar;

// The panes' popup menus run through one function that tests replace: it
// shows the menu at a screen point and answers the chosen item (or null).
using PRollMenuRunner = std::function<QAction*(QMenu& menu, const QPoint& screenPoint)>;
void SetPRollMenuRunner(PRollMenuRunner runner);
QAction* RunPRollMenu(QMenu& menu, const QPoint& screenPoint);
// The cursor over a note being moved (2659) and the track toggles' picture
// (2658), drawn in code.
QCursor PRollMoveCursor();
QIcon PRollTrackIcon();

// One pane of the Piano Roll on the shared time axis: it keeps its own copy
// of the axis (kept equal through the frame), the play range, scrolling by
// the bars' codes, following the play position, and double-buffered
// painting into an off-screen picture that is blitted once.
class CPRollPane : public QWidget {
    Q_OBJECT
public:
    CPRollPane(CKwtApp& app, CPRollPanes& owner, QWidget* parent = nullptr);

    const PRollAxis& Axis() const { return m_axis; }
    int GetColumnWidth() const { return m_axis.columnWidth; }
    int GetScrollColumn() const { return m_axis.scrollColumn; }
    int GetMaxColumn() const { return m_axis.maxColumn; }

    // Horizontal scroll by code (SB_LINEUP ...); with a bar, the bar's
    // thumb follows.
    virtual void HScroll(int code, int position, QScrollBar* bar);
    virtual void ZoomIn();
    virtual void ZoomOut();
    // With a sender other than a pane: follow the play position, repaint.
    virtual void Refresh(const void* sender);
    virtual void SetPlayRange(int on, int start, int end, bool repaint);
    virtual void ScrollToStart();
    virtual void SetChipMode(ChipMode mode) { (void)mode; }
    bool IsPlayRangeOn() const { return m_rangeOn; }

    // The whole picture, as a paint draws it.
    QImage Picture();

protected:
    // The right edge of the time area (exclusive).
    virtual int TimeRight() const { return width(); }
    // Draws the whole pane onto a white picture.
    virtual void Draw(QImage& picture) = 0;
    // The visible end tick (exclusive) for the time area.
    uint32_t VisibleEnd() const;
    // The play tick while the position is followed; -1 otherwise.
    int FollowedPlayTick() const;
    void DrawPlayBand(QPainter& p, int top, int height) const;
    // Scrolls so that the play tick is in view: through the frame for the
    // note pane (so the shared bar follows), by itself otherwise.
    virtual void ScrollToColumn(int column);
    void paintEvent(QPaintEvent* event) override;

    CKwtApp& m_app;
    CPRollPanes& m_owner;
    PRollAxis m_axis;
    bool m_rangeOn = false;
    uint32_t m_rangeStart = 0;
    uint32_t m_rangeEnd = 0;
};
