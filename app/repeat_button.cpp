/*
 * Turns a held left button into a chain of single waits: a press starts the first, and each
 * wake-up emits repeat and starts the next while m_holding is set. Release, focus loss and hiding
 * only clear that flag, whereas StopAll also cancels the pending wait.
 */
#include "app/repeat_button.h"

#include "app/ctrl_id.h"

#include <QKeyEvent>
#include <QMouseEvent>

CRepeatButton::CTimerClock::CTimerClock()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Runs a copy, because the callback may call Start or Stop, which overwrite m_due while it
        // is still executing.
        if (auto due = m_due) due();
    });
}

void CRepeatButton::CTimerClock::Start(int ms, std::function<void()> due)
{
    m_due = std::move(due);
    m_timer.start(ms < 0 ? 0 : ms);
}

void CRepeatButton::CTimerClock::Stop()
{
    m_timer.stop();
    m_due = nullptr;
}

CRepeatButton::CRepeatButton(QWidget* parent) : QPushButton(parent) {}

CRepeatButton::CRepeatButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

// The pending callback captures this, and a clock set from outside can outlive the button.
CRepeatButton::~CRepeatButton() { StopAll(); }

void CRepeatButton::SetRepeat(bool accelerate, int delayMs)
{
    m_accelerate = accelerate;
    m_delay = delayMs;
}

void CRepeatButton::SetClock(IRepeatClock* clock)
{
    // Must run before the pointer changes, so that it is the old clock that gets stopped; a hold
    // in progress ends too.
    StopAll();
    m_clock = clock;
}

void CRepeatButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    // The base class has handled the press by now, so isDown tells whether it took effect.
    if (event->button() != Qt::LeftButton || !isDown()) return;
    m_holding = true;
    m_wait = m_delay;
    WaitForNext();
}

// With acceleration and a delay of 50, m_wait starts at 50 and the waits are 30, 10, then 0 for
// the rest of the hold.
void CRepeatButton::WaitForNext()
{
    int wait = m_delay;
    if (m_accelerate) {
        if (m_wait > 20) {
            m_wait -= 20;
            wait = m_wait;
        } else {
            wait = 0;
        }
    }
    Clock().Start(wait, [this] { OnDue(); });
}

void CRepeatButton::OnDue()
{
    emit repeat(CtrlId(this));
    // Released meanwhile, or a receiver ended the hold (hid the button).
    if (m_holding) WaitForNext();
}

void CRepeatButton::EndHold() { m_holding = false; }

void CRepeatButton::StopAll()
{
    m_holding = false;
    Clock().Stop();
}

void CRepeatButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Ended first, so receivers of the base class's released and clicked signals already see
    // IsRepeating as false.
    if (event->button() == Qt::LeftButton) EndHold();
    QPushButton::mouseReleaseEvent(event);
}

void CRepeatButton::focusOutEvent(QFocusEvent* event)
{
    if (m_holding) {
        EndHold();
        setDown(false); // the press ends here, without a click
    }
    QPushButton::focusOutEvent(event);
}

void CRepeatButton::hideEvent(QHideEvent* event)
{
    if (m_holding) {
        EndHold();
        setDown(false);
    }
    QPushButton::hideEvent(event);
}

void CRepeatButton::keyPressEvent(QKeyEvent* event)
{
    // Neither m_holding nor the clock is involved; a held key repeats through the auto-repeat
    // presses Qt delivers, each emitting once.
    if (event->key() == Qt::Key_Space) emit repeat(CtrlId(this));
    QPushButton::keyPressEvent(event);
}
