#include "app/shared_icon_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleOption>

CSharedIconStyle::CSharedIconStyle() = default;

bool CSharedIconStyle::IsShared(StandardPixmap icon)
{
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton:
    case SP_TitleBarMenuButton:
    case SP_TitleBarMinButton:
    case SP_TitleBarMaxButton:
    case SP_TitleBarCloseButton:
    case SP_TitleBarNormalButton:
    case SP_TitleBarShadeButton:
    case SP_TitleBarUnshadeButton:
    case SP_TitleBarContextHelpButton: return true;
    default: return false;
    }
}

QIcon CSharedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (!IsShared(icon)) return QProxyStyle::standardIcon(icon, option, widget);
    const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
    const qint64 palette = option ? option->palette.cacheKey() : QGuiApplication::palette().cacheKey();
    const auto key = std::make_tuple(int(icon), int(direction), palette);
    auto found = m_icons.find(key);
    if (found == m_icons.end()) found = m_icons.emplace(key, QProxyStyle::standardIcon(icon, option, widget)).first;
    return found->second;
}

void InstallSharedIconStyle()
{
    // Asking the application for its style would make the default one
    // first: a flag keeps a second call from making the style again.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QApplication::setStyle(new CSharedIconStyle);
}
