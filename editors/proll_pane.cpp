/*
 * Gives the panes their common time-axis behaviour: scrolling, zooming, following playback and
 * painting. Each pane holds its own axis, and scrolling ends in HScroll, which changes the column
 * and schedules a repaint only when the target differs. Painting draws the whole pane into an
 * image through the subclass's Draw and copies the damaged part to the screen. The menu runner and
 * the drawn cursor and icon are helpers outside the class.
 */
#include "editors/proll_pane.h"

#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "app/wheel_wnd.h"
#include "core/document/song_clock.h"
#include "core/document/zr1_doc.h"
#include "editors/proll_frame.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

CPRollPane::CPRollPane(CKwtApp& app, CPRollPanes& owner, QWidget* parent)
    : QWidget(parent), m_app(app), m_owner(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_axis.maxColumn = PRollColumns(owner.Host().HostDocument());
}

void CPRollPane::HScroll(int code, int position, QScrollBar* bar)
{
    const int target = PRollHScrollTarget(code, position, m_axis.scrollColumn, m_axis.maxColumn);
    if (bar) {
        // Inside the bar's own action the slider position decides where it ends.
        const QSignalBlocker block(bar);
        bar->setSliderPosition(target);
        bar->setValue(target);
    }
    // This test comes after the bar is set, so a bar dragged beyond the limit is pulled back even
    // when the pane itself does not move.
    if (target == m_axis.scrollColumn) return;
    m_axis.scrollColumn = target;
    update();
}

void CPRollPane::ZoomIn()
{
    if (m_axis.ZoomIn()) update();
}

void CPRollPane::ZoomOut()
{
    if (m_axis.ZoomOut()) update();
}

int CPRollPane::FollowedPlayTick() const
{
    const ScorePlayPosition play = m_owner.PlayPosition();
    const CZR1Doc* doc = m_owner.Host().HostDocument();
    // A result of -1 means there is nothing to follow, and both callers test for it before the
    // tick is made unsigned.
    if (!doc || !play.followed || play.transferring) return -1;
    return SongMsToTick(*doc, play.ms);
}

void CPRollPane::ScrollToColumn(int column) { HScroll(SB_THUMBPOSITION, column, nullptr); }

void CPRollPane::Refresh(const void*)
{
    if (const int tick = FollowedPlayTick(); tick >= 0) {
        // Both positions are pixels from the start of the song, not of the pane. At 50 pixels per
        // column, tick 10000 lies at 2500; with scroll column 0 and 480 visible pixels it is out
        // of view, so column 50 becomes the leftmost.
        const uint64_t x = m_axis.Px(uint32_t(tick));
        const uint64_t first = uint64_t(m_axis.scrollColumn) * uint64_t(m_axis.columnWidth);
        const uint64_t span = uint64_t(std::max(0, TimeRight() - kPRollLabelWidth));
        if (x < first || x > first + span) ScrollToColumn(int(std::min<uint64_t>(x / m_axis.columnWidth, INT32_MAX)));
    }
    repaint();
}

void CPRollPane::SetPlayRange(int on, int start, int end, bool repaint)
{
    m_rangeOn = on != 0;
    // Negative ticks become 0 before the cast; -1 would otherwise turn into 4294967295.
    m_rangeStart = uint32_t(std::max(0, start));
    m_rangeEnd = uint32_t(std::max(0, end));
    if (repaint) update();
}

void CPRollPane::ScrollToStart() { ScrollToColumn(0); }

uint32_t CPRollPane::VisibleEnd() const
{
    const int span = std::max(0, TimeRight() - kPRollLabelWidth);
    // Added in 64 bits and capped below, so a far scroll position cannot wrap to a small tick and
    // make the visible range look empty.
    const uint64_t end = uint64_t(m_axis.VisibleStart()) + m_axis.TickOfPx(uint32_t(span));
    return end > UINT32_MAX ? UINT32_MAX : uint32_t(end);
}

void CPRollPane::DrawPlayBand(QPainter& p, int top, int height) const
{
    const int tick = FollowedPlayTick();
    if (tick < 0) return;
    // XOf is valid only from the visible start on, so ticks to the left have to be rejected before
    // it is called.
    if (uint32_t(tick) < m_axis.VisibleStart() || uint32_t(tick) >= VisibleEnd()) return;
    p.save();
    // Exclusive-or with white inverts what is underneath, which keeps the band visible on light
    // and dark areas alike. The mode is undone by the restore.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(m_axis.XOf(uint32_t(tick)), top, 3, height), Qt::white);
    p.restore();
}

QImage CPRollPane::Picture()
{
    // At least one pixel each way, because an image of zero size is null and cannot be painted on.
    QImage picture(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    picture.fill(Qt::white);
    Draw(picture);
    return picture;
}

void CPRollPane::paintEvent(QPaintEvent* event)
{
    // The background is never erased: the picture covers the pane.
    const QImage picture = Picture();
    QPainter p(this);
    const QRect r = event->rect();
    p.drawImage(r.topLeft(), picture, r);
}

namespace {
PRollMenuRunner g_menuRunner;
} // namespace

void SetPRollMenuRunner(PRollMenuRunner runner) { g_menuRunner = std::move(runner); }

QAction* RunPRollMenu(QMenu& menu, const QPoint& screenPoint)
{
    // An installed runner replaces the modal menu and its answer is returned as it is. Without
    // one, exec blocks until a choice is made and returns null when the menu is dismissed.
    if (g_menuRunner) return g_menuRunner(menu, screenPoint);
    return menu.exec(screenPoint);
}

QCursor PRollMoveCursor()
{
    // A four-way arrow: the note goes where the pointer takes it.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    // Centre of the 32-pixel square and also the hot spot. The tips lie 13 pixels away, at 2 and
    // 28, which leaves room for the white outline.
    const int c = 15;
    path.moveTo(c, 2);
    path.lineTo(c + 5, 7);
    path.lineTo(c + 2, 7);
    path.lineTo(c + 2, c - 2);
    path.lineTo(c + 8, c - 2);
    path.lineTo(c + 8, c - 5);
    path.lineTo(c + 13, c);
    path.lineTo(c + 8, c + 5);
    path.lineTo(c + 8, c + 2);
    path.lineTo(c + 2, c + 2);
    path.lineTo(c + 2, c + 8);
    path.lineTo(c + 5, c + 8);
    path.lineTo(c, c + 13);
    path.lineTo(c - 5, c + 8);
    path.lineTo(c - 2, c + 8);
    path.lineTo(c - 2, c + 2);
    path.lineTo(c - 8, c + 2);
    path.lineTo(c - 8, c + 5);
    path.lineTo(c - 13, c);
    path.lineTo(c - 8, c - 5);
    path.lineTo(c - 8, c - 2);
    path.lineTo(c - 2, c - 2);
    path.lineTo(c - 2, 7);
    path.lineTo(c - 5, 7);
    path.closeSubpath();
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPath(path);
    // Painting has to end before the pixmap is handed to the cursor.
    p.end();
    return QCursor(pixmap, c, c);
}

QIcon PRollTrackIcon()
{
    // A loudspeaker: the track sounds while its toggle is down.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    const QPoint cone[6] = {{2, 6}, {5, 6}, {9, 2}, {9, 13}, {5, 9}, {2, 9}};
    p.drawPolygon(cone, 6);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: starting
    // at -60 and spanning 120 gives a curve that opens towards the cone.
    p.drawArc(QRect(8, 4, 5, 7), -60 * 16, 120 * 16);
    p.drawArc(QRect(8, 2, 7, 11), -60 * 16, 120 * 16);
    p.end();
    return QIcon(pixmap);
}
