/*
 * Blinks a read-only edit by swapping its palette on a timer. The timer's existence is the
 * blinking state: starting creates it, stopping discards it, and each tick flips the flag that
 * picks the palette.
 */
#include "app/blink_edit.h"

#include <QTimer>

CBlinkEdit::CBlinkEdit(QWidget* parent) : QLineEdit(parent), m_normalPalette(palette())
{
    setReadOnly(true);
}

void CBlinkEdit::StartBlink()
{
    if (m_timer) return;
    m_timer = new QTimer(this);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &CBlinkEdit::OnBlinkTimer);
    m_timer->start();
}

void CBlinkEdit::StopBlink()
{
    if (!m_timer) return;
    m_timer->stop();
    m_timer->deleteLater();
    // Deletion waits for the event loop, so the pointer is cleared now to let StartBlink work
    // again.
    m_timer = nullptr;
    m_normal = true;
    ApplyColours();
}

bool CBlinkEdit::IsBlinking() const
{
    return m_timer != nullptr;
}

void CBlinkEdit::OnBlinkTimer()
{
    m_normal = !m_normal;
    ApplyColours();
}

void CBlinkEdit::ApplyColours()
{
    if (m_normal) {
        setPalette(m_normalPalette);
    } else {
        QPalette red = m_normalPalette;
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            red.setColor(group, QPalette::Base, BlinkColor());
            red.setColor(group, QPalette::Window, BlinkColor());
        }
        setPalette(red);
    }
    repaint();
}
