/*
 * Draws an envelope of nine values as six joined points and lets the mouse drag them. Painting,
 * hit testing and the repaint strips all take their coordinates from Point(), so they agree with
 * each other. A press picks a point, each move turns pixels back into values through the
 * range-checked setters, and accepted values go out as text to the page's edit fields. The setters
 * only store, so a repaint has to follow them, through RefreshForEdit() or the drag's own
 * RepaintStrip().
 */
#include "voices/al_filter_tracker.h"

#include "app/ctrl_id.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// The background: the dark grey of the tracker's window.
const QColor kBackground(64, 64, 64);

// Cuts towards zero, so a distance of less than one unit on the wrong side of zero still counts as
// 0.
int Trunc(double v) { return static_cast<int>(v); }

} // namespace

CALFilterTracker::CALFilterTracker(QWidget* page, int ctrlId) : QWidget(page), m_page(page)
{
    SetCtrlId(this, ctrlId);
    m_colours.fill(QColor(255, 255, 0));
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // over a handle.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    // paintEvent() fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ComputeScales();
}

// ---------------------------------------------------------------------------
// Values

int CALFilterTracker::SetLevel(Value v, int level, int editId, const QColor& colour)
{
    // The test comes before any store, so a refused level leaves the id and colour alone too.
    if (level < kMinLevel || level > kMaxLevel) return 0;
    if (editId != -1) {
        m_editIds[std::size_t(v)] = editId;
        m_colours[std::size_t(v)] = colour;
    }
    m_values[std::size_t(v)] = level;
    return 1;
}

int CALFilterTracker::SetRate(Value v, int rate, int editId, const QColor& colour)
{
    if (rate < 0 || rate > kMaxRate) return 0;
    if (editId != -1) {
        m_editIds[std::size_t(v)] = editId;
        m_colours[std::size_t(v)] = colour;
    }
    // Held as a segment length: a rate of 21 is kept as 10, and the top rate 31 as 0, which puts
    // two neighbouring points at the same x.
    m_values[std::size_t(v)] = kMaxRate - rate;
    return 1;
}

int CALFilterTracker::SetFc0(int level, int editId, const QColor& colour) { return SetLevel(kFc0, level, editId, colour); }
int CALFilterTracker::SetFc1(int level, int editId, const QColor& colour) { return SetLevel(kFc1, level, editId, colour); }
int CALFilterTracker::SetFc2(int level, int editId, const QColor& colour) { return SetLevel(kFc2, level, editId, colour); }
int CALFilterTracker::SetFc3(int level, int editId, const QColor& colour) { return SetLevel(kFc3, level, editId, colour); }
int CALFilterTracker::SetFc4(int level, int editId, const QColor& colour) { return SetLevel(kFc4, level, editId, colour); }
int CALFilterTracker::SetFAR(int rate, int editId, const QColor& colour) { return SetRate(kFar, rate, editId, colour); }
int CALFilterTracker::SetFDR(int rate, int editId, const QColor& colour) { return SetRate(kFdr, rate, editId, colour); }
int CALFilterTracker::SetFSR(int rate, int editId, const QColor& colour) { return SetRate(kFsr, rate, editId, colour); }
int CALFilterTracker::SetFRR(int rate, int editId, const QColor& colour) { return SetRate(kFrr, rate, editId, colour); }

int CALFilterTracker::GetValue(Value v) const
{
    const int held = m_values[std::size_t(v)];
    // Relies on the rates filling the enum from kFar to its end.
    return v >= kFar ? kMaxRate - held : held;
}

int CALFilterTracker::SetEnabled(int enabled)
{
    m_enabled = enabled;
    // A drag cut short here gives back the grab and emits no dragFinished.
    if (!m_enabled) EndDrag();
    repaint();
    return 1;
}

std::uint32_t CALFilterTracker::GetShade(int index)
{
    if (index == 15) return 0x606060;
    if (index == 16) return 0xC6C6C6;
    return 0x808080;
}

// ---------------------------------------------------------------------------
// Geometry

void CALFilterTracker::ComputeScales()
{
    m_left = m_marginLeft;
    m_top = m_marginTop;
    m_right = width() - 5;
    m_bottom = height() - 5;
    // The width holds four segments of the greatest length plus the reserve, 4 * 31 + 10 = 134
    // units. P3 lies at most 93 units from the left and P4 at most 31 from the right, so 10 units
    // stay between them.
    m_xScale = double(m_right - m_left) / double(4 * kMaxRate + kSustainLength);
    m_yScale = double(m_bottom - m_top) / double(kMaxLevel - kMinLevel);
}

void CALFilterTracker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ComputeScales();
}

QPoint CALFilterTracker::Point(int n) const
{
    const int a = m_values[kFar];
    const int d = m_values[kFdr];
    const int s = m_values[kFsr];
    const int f = m_values[kFrr];
    // The level is scaled without taking off the minimum of 8. With an inner height of 146 pixels,
    // 8 gives 0.14 and 8184 gives 146.14, and truncation turns these into the bottom and the top
    // row.
    auto y = [this](Value v) { return m_bottom - Trunc(m_values[std::size_t(v)] * m_yScale); };
    switch (n) {
    case 0: return {m_left, y(kFc0)};
    case 1: return {m_left + Trunc(a * m_xScale), y(kFc1)};
    case 2: return {m_left + Trunc((a + d) * m_xScale), y(kFc2)};
    case 3: return {m_left + Trunc((a + d + s) * m_xScale), y(kFc3)};
    // Measured from the right edge, so the other three rates do not move it; the segment from P3
    // to P4 takes up the slack.
    case 4: return {m_right - Trunc(f * m_xScale), y(kFc3)};
    default: return {m_right, y(kFc4)};
    }
}

int CALFilterTracker::HitTest(const QPoint& pos) const
{
    // Handles are painted in ascending order, so searching downwards finds the one that lies on
    // top.
    for (int n = 5; n >= 0; --n) {
        const QPoint p = Point(n);
        if (std::abs(pos.x() - p.x()) <= kHandleHalf && std::abs(pos.y() - p.y()) <= kHandleHalf) return n;
    }
    return -1;
}

QRect CALFilterTracker::StripRect(int strip) const
{
    int from = 0;
    int to = width();
    switch (strip) {
    // The right end is exclusive: 5 is half a handle plus its centre pixel.
    case 0: from = 0; to = Point(1).x() + 5; break;
    // A new FAR shifts P1, P2 and P3 together, since their x positions add up the lengths before
    // them, so the area reaches on to P4.
    case 1: from = Point(0).x() - 4; to = Point(4).x() - 3; break;
    case 2: from = Point(1).x() - 4; to = Point(4).x() - 3; break;
    case 3:
    case 4: from = Point(2).x() - 4; to = Point(5).x() + 5; break;
    case 5: from = Point(4).x() - 4; to = Point(5).x() + 5; break;
    default: return rect();
    }
    // The lower bound keeps the width from going negative in a widget narrower than its margins.
    return QRect(from, 0, std::max(0, to - from), height());
}

void CALFilterTracker::RepaintStrip(int strip) { repaint(StripRect(strip)); }

int CALFilterTracker::RefreshForEdit(int editId)
{
    if (editId == -1) {
        repaint();
        return 1;
    }
    // The strip each value's edit field repaints, by Value.
    static constexpr int kStrips[kValueCount] = {0, 1, 2, 3, 5, 1, 2, 3, 4};
    for (int v = 0; v < kValueCount; ++v) {
        // Ids start at 0, which stands for no edit field, so 0 must not match the values still
        // without one.
        if (m_editIds[std::size_t(v)] != editId || editId == 0) continue;
        RepaintStrip(kStrips[v]);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Painting

void CALFilterTracker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    const QColor grey = QColor::fromRgb(GetShade(14));
    auto pen = [this, &grey](const QColor& colour) { return QPen(m_enabled ? colour : grey, 1); };
    QPoint p[6];
    for (int n = 0; n < 6; ++n) p[n] = Point(n);
    painter.setPen(pen(m_colours[kFar]));
    painter.drawLine(p[0], p[1]);
    painter.setPen(pen(m_colours[kFdr]));
    painter.drawLine(p[1], p[2]);
    painter.setPen(pen(m_colours[kFsr]));
    painter.drawLine(p[2], p[3]);
    painter.setPen(pen(QColor::fromRgb(GetShade(16))));
    painter.drawLine(p[3], p[4]);
    painter.setPen(pen(m_colours[kFrr]));
    painter.drawLine(p[4], p[5]);

    constexpr Value kHandleColours[6] = {kFc0, kFc1, kFc2, kFc3, kFc3, kFc4};
    constexpr int side = 2 * kHandleHalf + 1;
    for (int n = 0; n < 6; ++n) {
        const QColor colour = m_enabled ? m_colours[std::size_t(kHandleColours[n])] : grey;
        painter.fillRect(QRect(p[n].x() - kHandleHalf, p[n].y() - kHandleHalf, side, side), colour);
    }
}

// ---------------------------------------------------------------------------
// Mouse

void CALFilterTracker::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !m_enabled || m_drag >= 0) return;
    const int hit = HitTest(event->position().toPoint());
    if (hit < 0) return;
    m_drag = hit;
    // The grab keeps the moves coming when the pointer leaves the widget.
    grabMouse(Qt::CrossCursor);
}

void CALFilterTracker::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag >= 0) {
        if (QWidget::mouseGrabber() != this) {
            // The grab went elsewhere: the drag ends without its notice.
            EndDrag();
            return;
        }
        const int n = m_drag;
        ApplyPosition(n, pos);
        // Strip numbers equal point numbers. The strip is measured after the new values are
        // stored.
        RepaintStrip(n);
        return;
    }
    setCursor(m_enabled && rect().contains(pos) && HitTest(pos) >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void CALFilterTracker::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag >= 0 && event->button() == Qt::LeftButton) {
        // Read before EndDrag(), which releases the grab and would make this test fail each time.
        const bool grabbed = QWidget::mouseGrabber() == this;
        EndDrag();
        if (grabbed) emit dragFinished();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CALFilterTracker::hideEvent(QHideEvent* event)
{
    EndDrag();
    QWidget::hideEvent(event);
}

bool CALFilterTracker::event(QEvent* event)
{
    // Whatever takes the grab away (a pop-up, another window) ends the drag.
    if (m_drag >= 0 && (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate))
        EndDrag();
    return QWidget::event(event);
}

void CALFilterTracker::EndDrag()
{
    if (m_drag < 0) return;
    // Cleared before the release, so that an ungrab event arriving during it finds no drag to end.
    m_drag = -1;
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

void CALFilterTracker::ApplyPosition(int n, const QPoint& pos)
{
    const int x = pos.x();
    // The inverse of Point(). With 146 pixels for 8176 levels, one pixel is worth about 56, so a
    // drag reaches levels only in such steps; the bottom row gives 0, which the setter refuses.
    const int level = Trunc((m_bottom - pos.y()) / m_yScale);
    const QColor none;
    // A rate is the horizontal distance from the point before, counted back
    // from 31; a point dragged past its neighbour gives a rate above 31,
    // which the setter refuses.
    auto rateAt = [](int units) { return std::abs(units - kMaxRate); };
    switch (n) {
    case 0:
        if (SetFc0(level, -1, none)) WriteEdit(kFc0);
        break;
    case 1: {
        const int t = Trunc((x - m_left) / m_xScale);
        // The limit has to be tested before rateAt(), whose absolute value would fold 40 units
        // into a valid rate of 9. Rate and level are applied separately, so one can be refused
        // while the other is taken.
        if (t <= kMaxRate && SetFAR(rateAt(t), -1, none)) WriteEdit(kFar);
        if (SetFc1(level, -1, none)) WriteEdit(kFc1);
        break;
    }
    case 2: {
        // The held length of FAR is taken off, which leaves the distance from P1: 26 units from
        // the left with a FAR length of 20 make 6, a rate of 25.
        const int t = Trunc((x - m_left) / m_xScale) - m_values[kFar];
        if (t <= kMaxRate && SetFDR(rateAt(t), -1, none)) WriteEdit(kFdr);
        if (SetFc2(level, -1, none)) WriteEdit(kFc2);
        break;
    }
    case 3: {
        const int t = Trunc((x - m_left) / m_xScale) - m_values[kFar] - m_values[kFdr];
        if (t <= kMaxRate && SetFSR(rateAt(t), -1, none)) WriteEdit(kFsr);
        if (SetFc3(level, -1, none)) WriteEdit(kFc3);
        break;
    }
    case 4: {
        const int t = Trunc((m_right - x) / m_xScale);
        if (t <= kMaxRate && SetFRR(rateAt(t), -1, none)) WriteEdit(kFrr);
        if (SetFc3(level, -1, none)) WriteEdit(kFc3);
        break;
    }
    case 5:
        if (SetFc4(level, -1, none)) WriteEdit(kFc4);
        break;
    default: break;
    }
}

void CALFilterTracker::WriteEdit(Value v)
{
    const int id = m_editIds[std::size_t(v)];
    if (id == 0) return;
    const QString text = QString::number(GetValue(v));
    auto* edit = FindByCtrlId<QLineEdit>(m_page.data(), id);
    // An unchanged text sends no signal, so moves within one step stay silent. A field that is not
    // found still gets the signal below.
    if (edit && edit->text() == text) return;
    if (edit) edit->setText(text);
    emit editWritten(id);
}
