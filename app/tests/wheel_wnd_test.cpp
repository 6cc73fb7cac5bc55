// The wheel window base: wheel notches and scroll bar actions become calls
// of the view's VScroll.
#include "app/wheel_wnd.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The override records and never moves the scroll bar, so what the tests see of the bar's value is
// not the view's doing.
class RecordingView : public CWheelWnd {
public:
    struct Call {
        int code, position;
        QScrollBar* bar;
    };
    std::vector<Call> calls;
    void VScroll(int code, int position, QScrollBar* bar) override { calls.push_back({code, position, bar}); }
};

// The event goes to the viewport, where a Qt scroll area receives its wheel events. The delta is
// the angle, 120 to a notch, and the pixel delta is left empty. sendEvent returns after the
// handling, so the calls can be read at once.
void Wheel(RecordingView& view, int delta)
{
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

} // namespace

TEST(WheelWnd, ANotchScrollsByTheWheelScrollLines)
{
    RecordingView view;
    view.resize(100, 100);
    view.verticalScrollBar()->setRange(0, 100);
    view.verticalScrollBar()->setValue(10);
    const int lines = QApplication::wheelScrollLines();

    Wheel(view, -120); // towards the user
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].code, SB_THUMBTRACK);
    // A negative delta moves down the document, so the position grows: with 3 lines a notch, 10
    // becomes 13.
    EXPECT_EQ(view.calls[0].position, 10 + lines);
    EXPECT_EQ(view.calls[0].bar, view.verticalScrollBar());
    EXPECT_EQ(view.verticalScrollBar()->value(), 10) << "the view moves the bar itself";

    Wheel(view, 120);
    ASSERT_EQ(view.calls.size(), 2u);
    // The recording view left the bar at 10, so this notch counts from 10 again and not from the
    // position asked for before: 7 with 3 lines.
    EXPECT_EQ(view.calls[1].position, 10 - lines);

    // Smaller deltas add up to a notch; two notches at once scroll twice.
    Wheel(view, -60);
    // Half a notch makes no call but must be remembered: the next -60 completes -120 and makes the
    // third call. 240 is two notches and brings the count from 3 to 5.
    EXPECT_EQ(view.calls.size(), 2u);
    Wheel(view, -60);
    EXPECT_EQ(view.calls.size(), 3u);
    Wheel(view, 240);
    EXPECT_EQ(view.calls.size(), 5u);
}

TEST(WheelWnd, ScrollBarActionsReachVScroll)
{
    RecordingView view;
    QScrollBar* bar = view.verticalScrollBar();
    bar->setRange(0, 100);
    bar->setValue(50);
    struct Case {
        QAbstractSlider::SliderAction action;
        int code;
    };
    const Case cases[] = {
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP}, {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
        {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},   {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
        {QAbstractSlider::SliderToMinimum, SB_TOP},         {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
    };
    for (const Case& c : cases) {
        view.calls.clear();
        // Starting from the middle gives each action room to move, whatever the round before did
        // to the bar.
        bar->setValue(50);
        // triggerAction takes the path of a user's click on the bar and reports the action before
        // it returns.
        bar->triggerAction(c.action);
        ASSERT_EQ(view.calls.size(), 1u) << c.action;
        EXPECT_EQ(view.calls[0].code, c.code) << c.action;
    }
}
