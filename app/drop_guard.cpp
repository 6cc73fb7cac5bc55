/*
 * Remembers in m_armed whether it switched drops off itself, so a window that refused them before
 * is left alone and a second Release does nothing.
 */
#include "app/drop_guard.h"

CDropGuard::CDropGuard(QWidget* window) : m_window(window)
{
    if (window && window->acceptDrops()) {
        window->setAcceptDrops(false);
        m_armed = true;
    }
}

void CDropGuard::Release()
{
    if (m_armed && m_window) m_window->setAcceptDrops(true);
    m_armed = false;
}
