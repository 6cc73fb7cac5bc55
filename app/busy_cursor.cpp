/*
 * Pushes a wait cursor on construction and pops it on destruction only if this object pushed one.
 */
#include "app/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

CBusyCursor::CBusyCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_set = true;
    }
}

CBusyCursor::~CBusyCursor()
{
    if (m_set) QGuiApplication::restoreOverrideCursor();
}
