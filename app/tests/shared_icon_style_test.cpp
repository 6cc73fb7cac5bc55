// The program's style shares the standard icons that each toolbar and MDI
// window makes for itself, and otherwise is the style Qt chooses.
#include "app/tests/support/startup_fixture.h"
#include "app/main_frame.h"
#include "app/shared_icon_style.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <set>

namespace {

QImage PictureOf(const QIcon& icon, int size = 16) { return icon.pixmap(size, size).toImage(); }

} // namespace

// Each shared icon draws what the style under it draws, for either layout
// direction, and a second request gets the same icon; other icons are the
// style's own answer each time.
TEST(SharedIconStyle, SharesTheStylesOwnPictures)
{
    CSharedIconStyle style;
    QStyle* base = style.baseStyle();
    ASSERT_NE(base, nullptr);
    // The style under it is the one the application would choose itself.
    std::unique_ptr<QStyle> chosen(QStyleFactory::create(base->name()));
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(base->metaObject()->className(), chosen->metaObject()->className());

    QWidget widget;
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QStyleOption option;
        option.initFrom(&widget);
        option.direction = direction;
        for (QStyle::StandardPixmap kind :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
              QStyle::SP_TitleBarMinButton, QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarCloseButton,
              QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarMenuButton}) {
            ASSERT_TRUE(CSharedIconStyle::IsShared(kind));
            const QIcon first = style.standardIcon(kind, &option);
            const QIcon again = style.standardIcon(kind, &option);
            EXPECT_EQ(first.cacheKey(), again.cacheKey()) << kind;
            EXPECT_EQ(PictureOf(first), PictureOf(chosen->standardIcon(kind, &option))) << kind << " " << direction;
        }
    }
    // The two directions of the overflow button are not mixed up.
    QStyleOption ltr, rtl;
    ltr.initFrom(&widget);
    rtl.initFrom(&widget);
    ltr.direction = Qt::LeftToRight;
    rtl.direction = Qt::RightToLeft;
    EXPECT_NE(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &ltr).cacheKey(),
              style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rtl).cacheKey());

    EXPECT_FALSE(CSharedIconStyle::IsShared(QStyle::SP_DialogOkButton));
    EXPECT_EQ(PictureOf(style.standardIcon(QStyle::SP_DialogOkButton)),
              PictureOf(chosen->standardIcon(QStyle::SP_DialogOkButton)));
}

// A main-window toolbar's background is painted pixel for pixel as the
// style under it paints it: bars along each edge, at each place in a row of
// bars, wide and narrow, and at an offset in the painted picture.
TEST(SharedIconStyle, PaintsToolBarsAsTheStyleUnderIt)
{
    CSharedIconStyle style;
    std::unique_ptr<QStyle> chosen(QStyleFactory::create(style.baseStyle()->name()));
    ASSERT_NE(chosen, nullptr);
    QMainWindow window;
    auto* bar = new QToolBar(&window);
    window.addToolBar(bar);
    const QColor beneath(200, 0, 200);
    for (Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea, Qt::RightToolBarArea})
        for (QStyleOptionToolBar::ToolBarPosition place :
             {QStyleOptionToolBar::OnlyOne, QStyleOptionToolBar::Beginning, QStyleOptionToolBar::Middle,
              QStyleOptionToolBar::End})
            for (QSize size : {QSize(300, 40), QSize(90, 180)}) {
                QStyleOptionToolBar option;
                option.initFrom(bar);
                option.rect = QRect(QPoint(3, 5), size);
                option.toolBarArea = area;
                option.positionOfLine = place;
                if (area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea)
                    option.state |= QStyle::State_Horizontal;
                else
                    option.state &= ~QStyle::State_Horizontal;
                QImage ours(320, 200, QImage::Format_ARGB32_Premultiplied);
                ours.fill(beneath);
                QImage theirs = ours;
                {
                    QPainter p(&ours);
                    style.drawControl(QStyle::CE_ToolBar, &option, &p, bar);
                }
                {
                    QPainter p(&theirs);
                    chosen->drawControl(QStyle::CE_ToolBar, &option, &p, bar);
                }
                EXPECT_TRUE(ours == theirs) << "area " << area << " place " << place << " " << size.width();
                // Something was painted, and only inside the bar.
                EXPECT_NE(ours.pixelColor(option.rect.center()), beneath);
                EXPECT_EQ(ours.pixelColor(option.rect.right() + 1, option.rect.bottom() + 1), beneath);
            }
}

// The running program's style is the sharing one, and every bar of the main
// window shows one overflow icon, drawn as the style under it draws it.
TEST_F(StartupTest, TheMainWindowsBarsShareOneOverflowIcon)
{
    auto* style = qobject_cast<CSharedIconStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    std::unique_ptr<QStyle> chosen(QStyleFactory::create(style->baseStyle()->name()));
    ASSERT_NE(chosen, nullptr);

    WriteIni(4);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    const QList<QToolBar*> bars = frame->findChildren<QToolBar*>();
    ASSERT_GE(bars.size(), 10);
    std::set<qint64> icons;
    for (QToolBar* bar : bars) {
        auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(overflow, nullptr) << bar->objectName().toStdString();
        icons.insert(overflow->icon().cacheKey());
        QStyleOption option;
        option.initFrom(overflow);
        EXPECT_EQ(PictureOf(overflow->icon(), 12),
                  PictureOf(chosen->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option), 12));
    }
    EXPECT_EQ(icons.size(), 1u);

    // Each bar, with what it holds, looks as it does under the style
    // itself.
    frame->show();
    QApplication::processEvents();
    for (QToolBar* bar : bars) {
        if (!bar->isVisible()) continue;
        const QImage ours = bar->grab().toImage();
        bar->setStyle(chosen.get());
        const QImage theirs = bar->grab().toImage();
        bar->setStyle(nullptr);
        EXPECT_TRUE(ours == theirs) << bar->objectName().toStdString();
    }
}
