// The windows the program places by the screen alone keep to its work area
// on a desktop whose panels keep strips of the screen clear (along the top,
// the bottom and the right edge): the busy dialog with no main window to
// centre over and the splash open centred in the work area, and a list of
// several columns that would reach past the work area's right edge ends
// there, not behind the dock; and a dialog placed as it shows asks the
// window system for no window of another size than its own.
#include "program/tests/screen/screen_application.h"

#include "app/busy_dlg.h"
#include "app/dialog_fit.h"
#include "app/multi_column_combo.h"
#include "app/qt_ui_services.h"
#include "app/splash_wnd.h"
#include "core/services/app_services.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// Notes each time a dialog, shown, stands in a window of another size: the
// size the window system was asked for then.
class CWindowSizeWatch : public QObject {
public:
    explicit CWindowSizeWatch(QWidget& dialog) : m_dialog(dialog) { dialog.installEventFilter(this); }
    std::vector<std::string> others;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool change = event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                            event->type() == QEvent::Show;
        const QWindow* window = m_dialog.windowHandle();
        if (change && m_dialog.isVisible() && window && window->size() != m_dialog.size())
            others.push_back("the dialog " + Describe(m_dialog.geometry()) + " in a window of " +
                             Describe(window->geometry()));
        return false;
    }

private:
    QWidget& m_dialog;
};

// A dialog is made in a window of the size Qt gives a child window it has
// not sized (100x30), and placed as it shows, before Qt gives the window the
// dialog's size: the move asked the window system for the new place at that
// size, and its answer, handled alone on a busy machine, laid the dialog out
// at 100x30 (the guard saw its buttons 36x-3). Every dialog, as the program
// fits them, and a message box, which centres itself.
TEST_F(WorkAreaTest, ADialogPlacedAsItShowsAsksForNoWindowOfAnotherSize)
{
    QWidget owner;
    owner.setGeometry(screen.WorkArea().adjusted(40, 40, -300, -200));
    owner.show();
    QObject fitting;
    FitEveryDialog(&fitting);
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> dialogs = {
        {"a dialog",
         [&owner] {
             auto dialog = std::make_unique<QDialog>(&owner);
             auto* grid = new QGridLayout(dialog.get());
             for (int row = 0; row < 4; ++row) {
                 grid->addWidget(new QLabel(QStringLiteral("Channel"), dialog.get()), row, 0);
                 grid->addWidget(new QComboBox(dialog.get()), row, 1);
             }
             grid->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get()), 4, 0,
                             1, 2);
             return dialog;
         }},
        {"a message box",
         [&owner]() -> std::unique_ptr<QDialog> {
             return CQtUiServices::BuildMessageBox("The song has notes past its end.", kMbOkCancel, &owner);
         }},
    };
    for (const auto& [name, make] : dialogs) {
        std::unique_ptr<QDialog> dialog = make();
        CWindowSizeWatch watch(*dialog);
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(watch.others.empty()) << name << ": " << watch.others.front();
        EXPECT_NE(dialog->pos(), QPoint()) << name << " was placed as it showed";
        dialog->hide();
    }
}

} // namespace
