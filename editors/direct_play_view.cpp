/*
 * Draws a small looping animation and wraps it in a fixed-size child window. A timer advances the
 * frame number, and each step asks for a repaint that turns the number into arcs and notes. The
 * frame passes the file path through to its view and holds no copy of its own. Closing stops the
 * board first, then the timer, and then lets the base class finish.
 */
#include "editors/direct_play_view.h"

#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// One hook is shared by all Direct Play windows and starts empty; while it is empty, closing goes
// to the host's StopBoardPlay.
std::function<void()>& BoardStopHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

CDirectPlayView::CDirectPlayView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &CDirectPlayView::StepFrame);
}

void CDirectPlayView::PlayAnimation()
{
    m_frame = 0;
    m_timer.start();
    update();
}

void CDirectPlayView::StopAnimation()
{
    m_timer.stop();
    update();
}

void CDirectPlayView::StepFrame()
{
    // Wraps after the last frame: 0, 1, 2, 3, then 0 again.
    m_frame = (m_frame + 1) % kFrames;
    update();
}

void CDirectPlayView::paintEvent(QPaintEvent*)
{
    // A handset sending sound waves: the frame number decides how many
    // arcs have left the speaker.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    const QColor ink = palette().windowText().color();
    const QRectF phone(24, 8, 36, 65);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(phone, 6, 6);
    p.drawRect(QRectF(phone.left() + 6, phone.top() + 8, phone.width() - 12, 22));
    for (int key = 0; key < 6; ++key)
        p.drawEllipse(QPointF(phone.left() + 10 + (key % 3) * 8, phone.top() + 40 + (key / 3) * 9), 1.5, 1.5);
    // Frame 0 shows one arc and frame 3 shows four; a stopped animation shows the handset alone.
    const int arcs = IsAnimating() ? m_frame + 1 : 0;
    const QPointF centre(phone.right() + 6, phone.center().y());
    for (int i = 0; i < arcs; ++i) {
        const qreal r = 22.0 + i * 24.0;
        // Qt counts arc angles in sixteenths of a degree, so this runs from -40 to +40 degrees
        // around the right-hand side. The radii are 22, 46, 70 and 94.
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
    // Notes travelling with the waves.
    p.setBrush(ink);
    for (int i = 0; i < arcs; ++i) {
        const QPointF head(centre.x() + 40 + i * 56, centre.y() + ((i % 2) ? 10 : -6));
        p.drawEllipse(head, 5, 4);
        p.drawLine(head + QPointF(5, 0), head + QPointF(5, -20));
    }
}

CZRxDirectPlayFrm::CZRxDirectPlayFrm(IEditorHost& host)
    : CEditorFrame(host, WindowKind::kDirectPlay, new CDirectPlayView)
{
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setOption(QMdiSubWindow::RubberBandResize, false);
    FitToView();
}

CZRxDirectPlayFrm::~CZRxDirectPlayFrm()
{
    m_host.UnregisterWindow(WindowKind::kDirectPlay, this);
    m_host.UpdateControlBar();
}

CDirectPlayView* CZRxDirectPlayFrm::View() const { return qobject_cast<CDirectPlayView*>(widget()); }

bool CZRxDirectPlayFrm::SetFilePath(const std::string& path)
{
    if (CDirectPlayView* view = View()) view->SetFilePath(path);
    return true;
}

std::string CZRxDirectPlayFrm::GetFilePath() const
{
    CDirectPlayView* view = View();
    return view ? view->GetFilePath() : std::string();
}

void CZRxDirectPlayFrm::SetBoardStopForTest(std::function<void()> stop) { BoardStopHook() = std::move(stop); }

void CZRxDirectPlayFrm::closeEvent(QCloseEvent* event)
{
    // The board may still play the file: stop it before the window goes.
    if (BoardStopHook())
        BoardStopHook()();
    else
        m_host.StopBoardPlay();
    if (CDirectPlayView* view = View()) view->StopAnimation();
    CEditorFrame::closeEvent(event);
}

bool CZRxDirectPlayFrm::event(QEvent* event)
{
    // The base class handles the event first, so that FitToView measures margins that are already
    // up to date.
    const bool handled = CEditorFrame::event(event);
    // The frame's margins are known once it is polished and placed: wrap
    // the animation again then.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange || event->type() == QEvent::Show
        || event->type() == QEvent::StyleChange)
        FitToView();
    return handled;
}

void CZRxDirectPlayFrm::FitToView()
{
    if (!widget()) return;
    const QSize outer = sizeHint();
    // Sets the size only when something differs, since a resize sends further events to this
    // window.
    if (size() != outer || minimumSize() != outer || maximumSize() != outer) setFixedSize(outer);
}
