#pragma once
#include <QObject>
#include <QVariant>
#include <QWidget>

// Control ids: every control that code or tests name carries its id as the
// "ctrlId" property, so a window's controls are found by id rather than by
// object name or position.

inline constexpr const char* kCtrlIdProperty = "ctrlId";

inline void SetCtrlId(QObject* control, int id)
{
    if (control) control->setProperty(kCtrlIdProperty, id);
}

// The control's id, or -1 when it carries none.
inline int CtrlId(const QObject* control)
{
    if (!control) return -1;
    const QVariant id = control->property(kCtrlIdProperty);
    return id.isValid() ? id.toInt() : -1;
}

// The first descendant of root (root itself included) of type T carrying id;
// null when there is none.
template <typename T = QWidget>
T* FindByCtrlId(QObject* root, int id)
{
    if (!root) return nullptr;
    if (auto* self = qobject_cast<T*>(root); self && CtrlId(root) == id) return self;
    const auto children = root->findChildren<T*>();
    for (T* child : children)
        if (CtrlId(child) == id) return child;
    return nullptr;
}
