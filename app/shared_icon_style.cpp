#include "app/shared_icon_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintDevice>
#include <QPalette>
#include <QPixmap>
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

void CSharedIconStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element == CE_ToolBar && DrawToolBarByStrip(option, painter, widget)) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool CSharedIconStyle::DrawToolBarByStrip(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // Only where the strip is known to give the very same pixels: Fusion's
    // background of a bar is the same in every column of a horizontal bar
    // and every row of a vertical one, and covers it with the palette's
    // opaque window colour, so the strip needs nothing from beneath it.
    if (m_fusion < 0)
        m_fusion = baseStyle()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
    if (m_fusion == 0 || !bar || !painter || bar->rect.isEmpty() || !painter->device()) return false;
    if (painter->device()->devicePixelRatio() != 1 || painter->transform().type() > QTransform::TxTranslate ||
        painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    if (bar->palette.color(QPalette::Window).alpha() != 255) return false;
    const bool horizontal = bar->state & State_Horizontal;
    const QSize size = horizontal ? QSize(1, bar->rect.height()) : QSize(bar->rect.width(), 1);
    QPixmap strip(size);
    strip.fill(Qt::transparent);
    {
        QStyleOptionToolBar one = *bar;
        one.rect = QRect(QPoint(0, 0), size);
        QPainter p(&strip);
        QProxyStyle::drawControl(CE_ToolBar, &one, &p, widget);
    }
    painter->drawTiledPixmap(bar->rect, strip);
    return true;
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
