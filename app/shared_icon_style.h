#pragma once
#include <QIcon>
#include <QProxyStyle>

#include <map>
#include <tuple>

// The application's style: the style Qt would choose by itself (the
// desktop's, or the one "-style" or QT_STYLE_OVERRIDE names), which
// answers every question, except that the standard icons every toolbar and
// every MDI window makes for itself (the toolbar's overflow button, the
// window title buttons) are made once and shared. Qt's styles read those
// icons from their image files again for each widget: ten toolbars and a
// song window read some forty pictures at start-up. An icon is shared only
// between requests with the same layout direction and palette, the only
// parts of a request that the styles' pictures follow.
//
// Under Fusion it also paints a main-window toolbar's background (a
// gradient across the bar and lines along it) once for a strip one pixel
// across the bar and repeats the strip along it: the same pixels, without
// stroking lines as long as the bar. Qt's raster engine hands each
// stretch of about a hundred pixels of a stroked line to its thread pool,
// and the ten bars painted at start-up made about a hundred hand-overs.
class CSharedIconStyle final : public QProxyStyle {
    Q_OBJECT
public:
    CSharedIconStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Whether the style shares the icon of this kind.
    static bool IsShared(StandardPixmap icon);

private:
    bool DrawToolBarByStrip(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    mutable std::map<std::tuple<int, int, qint64>, QIcon> m_icons;
    mutable int m_fusion = -1; // whether the style under it is Fusion; -1 not yet known
};

// Makes the style the application's, once, before the first widget: the
// windowed program's start-up calls it right after making its application
// object.
void InstallSharedIconStyle();
