#pragma once
#include <QAbstractScrollArea>

class QScrollBar;

// Scroll codes of CWheelWnd::VScroll.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

// The scroll code of a scroll bar's action (QAbstractSlider::SliderAction):
// steps, pages, the ends and the dragged thumb; -1 for any other action.
int ScrollCodeOfAction(int action);

// The base of the views that scroll vertically by themselves: every use of
// the vertical scroll bar and every notch of the mouse wheel becomes one
// call of VScroll, which the view implements (it sets the bar's position
// itself). A notch (120 units of angle delta; smaller deltas add up) towards
// the user asks for the position plus the desktop's wheel scroll lines, away
// from the user minus them, as SB_THUMBTRACK.
class CWheelWnd : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CWheelWnd(QWidget* parent = nullptr);

    virtual void VScroll(int code, int position, QScrollBar* bar) = 0;
    // The vertical-scroll handler every wheel view shares: (code, position,
    // bar) go to VScroll unchanged.
    void OnVScroll(int code, int position, QScrollBar* bar) { VScroll(code, position, bar); }

protected:
    void wheelEvent(QWheelEvent* event) override;
    // The wheel as a plain handler, for views that take the event elsewhere.
    void OnMouseWheel(int angleDelta);

private:
    void OnScrollAction(int action);

    int m_wheelRest = 0; // angle delta short of a notch
};
