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
        OnVScroll(SB_ENDSCROLL, bar->value(), bar);
    });
}

void CWheelWnd::OnScrollAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    // The slider position already holds the action's target; the value is
    // still the old one. A view that sets the bar's value decides where the
    // bar ends.
    const int position = bar->sliderPosition();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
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
    while (m_wheelRest <= -kNotch || m_wheelRest >= kNotch) {
        // A negative delta is a turn towards the user: further down.
        const bool towardsUser = m_wheelRest < 0;
        m_wheelRest += towardsUser ? kNotch : -kNotch;
        OnVScroll(SB_THUMBTRACK, bar->value() + (towardsUser ? lines : -lines), bar);
    }
}
