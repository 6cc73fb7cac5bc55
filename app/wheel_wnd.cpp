/*
 * Turns use of the vertical scroll bar and of the wheel into calls of OnVScroll, which hands them
 * to the view's VScroll. Bar actions come through OnScrollAction, the release of the thumb through
 * the lambda in the constructor, and wheel deltas through OnMouseWheel, which keeps what is short
 * of a notch in m_wheelRest. Nothing here sets the bar's value; that is left to the view.
 */
#include "app/wheel_wnd.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int kNotch = 120;
}

CWheelWnd::CWheelWnd(QWidget* parent) : QAbstractScrollArea(parent)
{
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &CWheelWnd::OnScrollAction);
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        QScrollBar* bar = verticalScrollBar();
        OnVScroll(SB_THUMBPOSITION, bar->sliderPosition(), bar);
        // The value is read only after the SB_THUMBPOSITION call has returned, so this call
        // carries whatever value the view has set by then.
        OnVScroll(SB_ENDSCROLL, bar->value(), bar);
    });
}

int ScrollCodeOfAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return -1;
    }
}

void CWheelWnd::OnScrollAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    // The slider position already holds the action's target; the value is
    // still the old one. A view that sets the bar's value decides where the
    // bar ends.
    const int position = bar->sliderPosition();
    const int code = ScrollCodeOfAction(action);
    if (code < 0) return;
    OnVScroll(code, code == SB_THUMBTRACK ? position : bar->value(), bar);
}

void CWheelWnd::wheelEvent(QWheelEvent* event)
{
    OnMouseWheel(event->angleDelta().y());
    event->accept();
}

void CWheelWnd::OnMouseWheel(int angleDelta)
{
    m_wheelRest += angleDelta;
    const int lines = QApplication::wheelScrollLines();
    QScrollBar* bar = verticalScrollBar();
    // Each pass takes off one notch and reads the bar afresh: with 3 lines and the bar at 10, a
    // delta of -240 asks for 13, then for 16 if the view has set 13. Three deltas of 50 make one
    // notch and leave 30.
    while (m_wheelRest <= -kNotch || m_wheelRest >= kNotch) {
        // A negative delta is a turn towards the user: further down.
        const bool towardsUser = m_wheelRest < 0;
        m_wheelRest += towardsUser ? kNotch : -kNotch;
        OnVScroll(SB_THUMBTRACK, bar->value() + (towardsUser ? lines : -lines), bar);
    }
}
