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
class CSharedIconStyle final : public QProxyStyle {
    Q_OBJECT
public:
    CSharedIconStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Whether the style shares the icon of this kind.
    static bool IsShared(StandardPixmap icon);

private:
    mutable std::map<std::tuple<int, int, qint64>, QIcon> m_icons;
};

// Makes the style the application's, once, before the first widget: the
// windowed program's start-up calls it right after making its application
// object.
void InstallSharedIconStyle();
