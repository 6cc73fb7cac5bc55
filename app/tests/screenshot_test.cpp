// The main window as drawn, in English and in Simplified Chinese: every
// top-level menu title is drawn, and drawn with real glyphs (the Chinese
// titles not as the boxes of a missing font).
#include "app/tests/support/startup_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QMenuBar>
#include <QPainter>

namespace {

// The text in the font, black on white.
QImage Render(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 4, metrics.height() + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(2, 2 + metrics.ascent(), text);
    return image;
}

bool HasInk(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    const QRgb background = image.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != background) return true;
    return false;
}

QString Plain(QString title)
{
    return title.remove(QLatin1Char('&'));
}

} // namespace

class ScreenshotTest : public StartupTest {
protected:
    void Check(ResLanguage language, const QStringList& expectedTitles)
    {
        StringTable().SetLanguage(language);
        WriteIni(2, 1, 1);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        CMainFrame* frame = app.GetMainFrame();
        frame->resize(900, 600);
        QApplication::processEvents();
        const QImage shot = frame->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        if (const char* out = std::getenv("SONQUILL_SCREENSHOT_DIR"))
            shot.save(QString::fromUtf8(out) + QStringLiteral("/main_window_%1.png").arg(int(language)));

        QMenuBar* bar = frame->menuBar();
        QStringList titles;
        for (QAction* action : bar->actions()) {
            const QString title = Plain(action->text());
            titles << title;
            ASSERT_FALSE(title.isEmpty());
            const QRect inBar = bar->actionGeometry(action);
            const QRect inShot(bar->mapTo(frame, inBar.topLeft()), inBar.size());
            EXPECT_TRUE(HasInk(shot, inShot.adjusted(2, 2, -2, -2))) << title.toStdString() << " is not drawn";

            // Real glyphs: the title does not draw like as many characters
            // that no font has.
            const QString missing(title.size(), QChar(0xE000));
            EXPECT_NE(Render(title, bar->font()), Render(missing, bar->font())) << title.toStdString();
        }
        EXPECT_EQ(titles, expectedTitles);
    }
};

TEST_F(ScreenshotTest, EnglishMenus)
{
    Check(ResLanguage::English, {"File", "Edit", "View", "Option", "Window", "Help"});
}

TEST_F(ScreenshotTest, ChineseMenus)
{
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        << "a font with Chinese characters is needed (tools/install-deps installs one)";
    Check(ResLanguage::Chinese, {"文件(F)", "编辑(E)", "视图(V)", "选项(O)", "窗口(W)", "帮助(H)"});
}
