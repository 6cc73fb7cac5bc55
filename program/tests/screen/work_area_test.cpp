// The windows the program places by the screen alone keep to its work area
// on a desktop whose panels keep strips of the screen clear (along the top,
// the bottom and the right edge): the busy dialog with no main window to
// centre over and the splash open centred in the work area, and a list of
// several columns that would reach past the work area's right edge ends
// there, not behind the dock.
#include "program/tests/screen/screen_application.h"

#include "app/busy_dlg.h"
#include "app/multi_column_combo.h"
#include "app/splash_wnd.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Whole inside the area and centred in it, to the pixel that halving an odd
// size leaves.
::testing::AssertionResult CentredIn(const QRect& window, const QRect& area)
{
    const double dx = (window.x() + window.width() / 2.0) - (area.x() + area.width() / 2.0);
    const double dy = (window.y() + window.height() / 2.0) - (area.y() + area.height() / 2.0);
    if (area.contains(window) && std::abs(dx) <= 1 && std::abs(dy) <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(window) << " is not centred in the work area " << Describe(area);
}

class WorkAreaTest : public ::testing::Test {
protected:
    const TestScreen screen{{1024, 600}, kPanelsAndDock};

    void SetUp() override
    {
        if (const std::string missing = ScreenToolsMissing(screen); !missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        ASSERT_NE(UseScreen(screen, error), nullptr) << "the screen " << screen.Describe() << ": " << error;
        ASSERT_EQ(Describe(QGuiApplication::primaryScreen()->availableGeometry()), Describe(screen.WorkArea()))
            << "the test's work area";
    }
};

TEST_F(WorkAreaTest, TheBusyDialogWithoutAMainWindowAndTheSplashOpenCentredInTheWorkArea)
{
    {
        CBusyDlg busy(1);
        ASSERT_TRUE(busy.isVisible());
        EXPECT_TRUE(CentredIn(busy.frameGeometry(), screen.WorkArea())) << "the busy dialog";
    }
    SetSplashState(true, 7);
    CreateSplash(nullptr);
    const CSplashWnd* splash = GetSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(CentredIn(splash->frameGeometry(), screen.WorkArea())) << "the splash";
    CloseSplash();
    SetSplashState(false, 7);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WorkAreaTest, AListOfSeveralColumnsEndsAtTheWorkAreasRightEdge)
{
    const QRect area = screen.WorkArea();
    CMultiColumnCombo combo(CMultiColumnCombo::kDropDownList);
    combo.InitColumns(2, 0, 1);
    combo.AddRow({QStringLiteral("Piano"), QStringLiteral("1")});
    combo.AddRow({QStringLiteral("Organ"), QStringLiteral("17")});
    combo.SetColumnWidths({150, 80});
    // Its list, wider than the room left of the dock, would reach behind it.
    combo.setGeometry(area.right() - 80, area.top() + 20, 60, 24);
    combo.show();
    combo.showPopup();
    const QWidget* list = combo.view()->window();
    ASSERT_NE(list, &combo);
    ASSERT_TRUE(list->isVisible());
    EXPECT_GE(list->width(), combo.GetDroppedWidth());
    EXPECT_TRUE(area.contains(list->frameGeometry()))
        << "the list " << Describe(list->frameGeometry()) << ", the work area " << Describe(area);
    combo.hidePopup();
}

} // namespace
