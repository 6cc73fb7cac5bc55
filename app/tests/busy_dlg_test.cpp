// The busy dialog: an animation per mode, none above 7, nothing left behind,
// and none in batch mode.
#include "app/busy_dlg.h"
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

int VisibleTopLevels()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) ++n;
    return n;
}

} // namespace

TEST(BusyDlg, EveryModeUpToSevenShowsAPlayingAnimation)
{
    for (int mode = 0; mode <= 7; ++mode) {
        CBusyDlg dlg(mode);
        EXPECT_TRUE(dlg.isVisible()) << mode;
        EXPECT_FALSE(dlg.isModal());
        EXPECT_TRUE(dlg.Animation().IsOpen()) << mode;
        EXPECT_TRUE(dlg.Animation().IsPlaying()) << mode;
        EXPECT_EQ(dlg.size(), dlg.Animation().size()) << "the window takes the animation's size";
    }
}

TEST(BusyDlg, AModeAboveSevenShowsNothingAndKeepsItsSize)
{
    CBusyDlg dlg(9);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.Animation().IsOpen());
    EXPECT_FALSE(dlg.Animation().IsPlaying());
    EXPECT_EQ(dlg.size(), CBusyDlg::TemplateSize());
}

TEST(BusyDlg, TheAnimationLoopsThroughItsFrames)
{
    CBusyDlg dlg(2);
    const int first = dlg.Animation().Frame();
    QApplication::processEvents();
    for (int i = 0; i < 3 && dlg.Animation().Frame() == first; ++i) {
        QTimer wait;
        wait.setSingleShot(true);
        QEventLoop loop;
        QObject::connect(&wait, &QTimer::timeout, &loop, &QEventLoop::quit);
        wait.start(CBusyAnimation::kFrameMs * 2);
        loop.exec();
    }
    EXPECT_NE(dlg.Animation().Frame(), first);
}

TEST(BusyDlg, AroundAZeroLengthOperationItLeavesNoWindowBehind)
{
    const int before = VisibleTopLevels();
    const auto count = QApplication::topLevelWidgets().size();
    {
        CBusyDlg dlg(3);
        EXPECT_EQ(VisibleTopLevels(), before + 1);
    }
    EXPECT_EQ(VisibleTopLevels(), before);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), count);
}

TEST(BusyDlg, TheApplicationShowsItAroundWorkButNotInBatchMode)
{
    CKwtApp app;
    CKwtAppServices services(app);
    InstallAppServices(&services);
    {
        ScopedBusyDialog outer(2);
        ScopedBusyDialog inner(4);
        EXPECT_EQ(app.GetBusyDialogCount(), 2u);
        EXPECT_GE(VisibleTopLevels(), 2);
    }
    EXPECT_EQ(app.GetBusyDialogCount(), 0u);

    app.SetOutputPath("/tmp/out.tnf");
    const int before = VisibleTopLevels();
    {
        ScopedBusyDialog busy(2);
        EXPECT_EQ(VisibleTopLevels(), before);
    }
    EXPECT_EQ(app.GetBusyDialogCount(), 0u);
    InstallAppServices(nullptr);
}
