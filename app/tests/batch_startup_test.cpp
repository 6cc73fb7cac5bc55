// What a batch run's start-up leaves out: the main frame of a run that
// never shows its window makes no toolbar, dialog bars, status bar or menu
// bar, and asking for the status bar's check does not make one; a frame
// that shows gets them all, with toolbar pictures drawn when asked for.
#include "app/tests/support/startup_fixture.h"

#include "app/command_ids.h"

#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <vector>

namespace {

class BatchStartupTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        WriteIni(4);
    }
};

} // namespace

TEST_F(BatchStartupTest, ABatchRunsFrameHasNoBarsOrMenus)
{
    app.SetOutputPath(dir.File("song.tnf"));
    ASSERT_TRUE(app.IsBatchMode());
    CMainFrame frame(app);
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(frame.ToolBar(), nullptr);
    EXPECT_EQ(frame.Bar(DialogBar::kControl), nullptr);
    EXPECT_EQ(frame.StatusPane(61221), nullptr);
    EXPECT_TRUE(frame.findChildren<QToolBar*>().isEmpty());
    frame.Router().UpdateAll();
    EXPECT_FALSE(frame.Router().Query(cmd::kViewStatusBar).IsChecked());
    EXPECT_EQ(frame.findChild<QStatusBar*>(), nullptr);
}

TEST_F(BatchStartupTest, AShownFramesToolbarDrawsItsPictures)
{
    CMainFrame frame(app);
    ASSERT_TRUE(frame.Create());
    ASSERT_NE(frame.ToolBar(), nullptr);
    EXPECT_NE(frame.StatusPane(61221), nullptr);
    EXPECT_NE(frame.Bar(DialogBar::kControl), nullptr);
    int pictures = 0;
    for (QAction* a : frame.ToolBar()->actions()) {
        if (a->isSeparator()) continue;
        ASSERT_FALSE(a->icon().isNull());
        const QImage image = a->icon().pixmap(16, 16).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16));
        // Each picture is drawn when it is first asked for: some of it is painted.
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x) painted = qAlpha(image.pixel(x, y)) != 0;
        EXPECT_TRUE(painted) << a->property("commandId").toInt();
        ++pictures;
    }
    const std::vector<int> buttons = CMainFrame::ToolBarButtons(frame.GetToolBarResource());
    EXPECT_EQ(pictures, std::count_if(buttons.begin(), buttons.end(), [](int id) { return id != 0; }));
}
