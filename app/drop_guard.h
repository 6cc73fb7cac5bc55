#pragma once
#include <QPointer>
#include <QWidget>

// Switches dropped files off on a window while a command runs: armed only
// when the window accepted drops, and Release (or the destructor) switches
// them on again if the window still exists.
class CDropGuard {
public:
    explicit CDropGuard(QWidget* window);
    ~CDropGuard() { Release(); }
    CDropGuard(const CDropGuard&) = delete;
    CDropGuard& operator=(const CDropGuard&) = delete;

    void Release();
    bool IsArmed() const { return m_armed; }

private:
    QPointer<QWidget> m_window;
    bool m_armed = false;
};
