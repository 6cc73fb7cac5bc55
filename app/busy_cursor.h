#pragma once
#include <QCursor>
#include <QGuiApplication>

// The wait cursor while a long call blocks the user-interface thread.
class CBusyCursor {
public:
    CBusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_set = true;
        }
    }
    ~CBusyCursor()
    {
        if (m_set) QGuiApplication::restoreOverrideCursor();
    }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

private:
    bool m_set = false;
};
