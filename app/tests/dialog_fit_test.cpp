// Dialogs whole on the screen: the size a dialog opens at, its contents put
// into a scroll area with its buttons kept beside it, and the fitting as a
// dialog shows (a dialog that fits keeps its size and place; one that does
// not is made scrollable or smaller and moved whole inside).
#include "app/dialog_fit.h"

#include "app/control_ids.h"
#include "app/first_start_layout.h"
#include "app/ctrl_id.h"
#include "app/qt_ui_services.h"
#include "app/window_placement.h"
#include "core/services/app_services.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialog_fit_test {

namespace {

TEST(FittedDialogSizeTest, AsItIsWhereItsFrameFitsElseBoundedWithRoomForTheScrollBar)
{
    const QSize area(1024, 600);
    const QMargins frame(1, 20, 1, 4);
    struct Case {
        const char* what;
        QSize size;
        QSize expected;
    };
    const Case cases[] = {
        {"fits", {776, 500}, {776, 500}},
        {"fits exactly with its frame", {1022, 576}, {1022, 576}},
        {"one pixel too tall: as tall as the room, the bar beside", {776, 577}, {790, 576}},
        {"too tall: the bar's width added", {776, 736}, {790, 576}},
        {"too wide: the bar's height added", {1300, 400}, {1022, 414}},
        {"too tall and too wide: the room", {1300, 900}, {1022, 576}},
        {"too tall and nearly as wide as the room: no wider than it", {1015, 900}, {1022, 576}},
    };
    for (const Case& c : cases) EXPECT_EQ(FittedDialogSize(c.size, area, frame, 14), c.expected) << c.what;
}

// A dialog of contents of the given size and its buttons, laid out as `lay`
// says; the contents are one label.
struct Built {
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    QLabel* contents = nullptr;
    std::vector<QWidget*> buttons;
};

Built Build(const std::function<void(Built&)>& lay, const QSize& contentsSize = QSize(300, 200))
{
    Built b;
    b.contents = new QLabel(QStringLiteral("contents"), b.dialog.get());
    b.contents->setMinimumSize(contentsSize);
    lay(b);
    return b;
}

QDialogButtonBox* Box(Built& b)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, b.dialog.get());
    for (QAbstractButton* button : box->buttons()) b.buttons.push_back(button);
    return box;
}

// OK and Cancel of the dialog's own, as the dialogs of the program make
// them (control ids, children of the dialog).
QVBoxLayout* OwnButtons(Built& b)
{
    auto* column = new QVBoxLayout;
    for (const int id : {ctl::kOk, ctl::kCancel}) {
        auto* button = new QPushButton(QStringLiteral("button"), b.dialog.get());
        SetCtrlId(button, id);
        column->addWidget(button);
        b.buttons.push_back(button);
    }
    return column;
}

std::string Describe(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

bool InScrollArea(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QScrollArea*>(w)) return true;
    return false;
}

TEST(MakeDialogScrollableTest, TheContentsScrollAndTheButtonsStayOnTheirSide)
{
    struct Case {
        const char* what;
        std::function<void(Built&)> lay;
        bool buttonsApart;
        // Where the buttons stand: below (0, 1), right (1, 0) of the contents.
        QPoint side;
    };
    const Case cases[] = {
        {"a column, its button box last",
         [](Built& b) {
             auto* layout = new QVBoxLayout(b.dialog.get());
             layout->addWidget(b.contents);
             layout->addWidget(Box(b));
         },
         true, {0, 1}},
        {"a column, its own buttons in a row last with spacing after",
         [](Built& b) {
             auto* layout = new QVBoxLayout(b.dialog.get());
             layout->addWidget(b.contents);
             auto* row = new QHBoxLayout;
             row->addLayout(OwnButtons(b));
             layout->addLayout(row);
             layout->addStretch();
         },
         true, {0, 1}},
        {"a grid, its button box in a row of its own below",
         [](Built& b) {
             auto* grid = new QGridLayout(b.dialog.get());
             grid->addWidget(new QLabel(QStringLiteral("label"), b.dialog.get()), 0, 0);
             grid->addWidget(b.contents, 0, 1);
             grid->addWidget(Box(b), 1, 0, 1, 2);
         },
         true, {0, 1}},
        {"a row, its own buttons in a column at the right",
         [](Built& b) {
             auto* layout = new QHBoxLayout(b.dialog.get());
             layout->addWidget(b.contents);
             layout->addLayout(OwnButtons(b));
         },
         true, {1, 0}},
        {"a grid, its buttons beside the contents in their row: everything scrolls",
         [](Built& b) {
             auto* grid = new QGridLayout(b.dialog.get());
             grid->addWidget(b.contents, 0, 0);
             grid->addWidget(Box(b), 0, 1);
             grid->addWidget(new QLabel(QStringLiteral("below"), b.dialog.get()), 1, 0, 1, 2);
         },
         false, {}},
        {"a column, its button box between two parts: everything scrolls",
         [](Built& b) {
             auto* layout = new QVBoxLayout(b.dialog.get());
             layout->addWidget(b.contents);
             layout->addWidget(Box(b));
             layout->addWidget(new QLabel(QStringLiteral("below"), b.dialog.get()));
         },
         false, {}},
    };
    for (const Case& c : cases) {
        Built b = Build(c.lay);
        ASSERT_TRUE(MakeDialogScrollable(*b.dialog)) << c.what;
        EXPECT_TRUE(IsDialogScrollable(*b.dialog)) << c.what;
        EXPECT_TRUE(InScrollArea(b.contents)) << c.what;
        b.dialog->resize(b.dialog->sizeHint());
        b.dialog->layout()->activate();
        for (QWidget* button : b.buttons) {
            EXPECT_EQ(InScrollArea(button), !c.buttonsApart) << c.what;
            if (!c.buttonsApart) continue;
            const QWidget* scroll = b.dialog->findChild<QScrollArea*>();
            const QRect contents(scroll->mapTo(b.dialog.get(), QPoint()), scroll->size());
            const QPoint at = button->mapTo(b.dialog.get(), QPoint());
            if (c.side.y()) {
                EXPECT_GE(at.y(), contents.bottom()) << c.what;
            }
            if (c.side.x()) {
                EXPECT_GE(at.x(), contents.right()) << c.what;
            }
        }
        // Made so once: a second call changes nothing.
        QLayout* outer = b.dialog->layout();
        EXPECT_TRUE(MakeDialogScrollable(*b.dialog)) << c.what;
        EXPECT_EQ(b.dialog->layout(), outer) << c.what;
    }
    QDialog bare;
    EXPECT_FALSE(MakeDialogScrollable(bare)) << "a dialog without a layout";
}

TEST(DialogButtonsTest, TheButtonBoxesAndTheDialogsOwnOkAndCancelNotTheContentsButtons)
{
    Built b = Build([](Built& b) {
        auto* layout = new QVBoxLayout(b.dialog.get());
        // A control of the contents with the same small id (the keyboard's
        // octave buttons carry 1).
        auto* inner = new QWidget(b.dialog.get());
        auto* octave = new QPushButton(QStringLiteral(">"), inner);
        SetCtrlId(octave, ctl::kOk);
        layout->addWidget(inner);
        layout->addWidget(Box(b));
        layout->addLayout(OwnButtons(b));
    });
    const std::vector<QAbstractButton*> found = DialogButtons(*b.dialog);
    ASSERT_EQ(found.size(), b.buttons.size());
    for (QWidget* button : b.buttons)
        EXPECT_NE(std::find(found.begin(), found.end(), button), found.end()) << button->objectName().toStdString();
}

// ---------------------------------------------------------------------------
// As a dialog shows

class FitDialogTest : public ::testing::Test {
protected:
    QWidget owner;

    void SetUp() override
    {
        owner.resize(400, 300);
        owner.move(Area().topLeft() + QPoint(40, 30));
    }
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The frame the dialog will have off screen, where no window manager
    // draws one.
    static QRect Frame(const QDialog& dialog) { return QRect(dialog.pos(), dialog.size().grownBy(first_start::kDecoration)); }

    // Shows the dialog as exec() does, lets `look` see it and closes it.
    static void ShowModal(QDialog& dialog, const std::function<void()>& look)
    {
        QTimer::singleShot(0, &dialog, [&] {
            look();
            dialog.reject();
        });
        dialog.exec();
    }
};

TEST_F(FitDialogTest, ADialogThatFitsOpensAtItsSizeAndPlaceAsWithoutTheFitting)
{
    auto shown = [this](bool fitting) {
        QObject watchOwner;
        if (fitting) FitEveryDialog(&watchOwner);
        Built b = Build([](Built& b) {
            auto* layout = new QVBoxLayout(b.dialog.get());
            layout->addWidget(b.contents);
            layout->addWidget(Box(b));
        });
        b.dialog->setParent(&owner, Qt::Dialog);
        QRect geometry;
        bool scrollable = true;
        ShowModal(*b.dialog, [&] {
            geometry = b.dialog->geometry();
            scrollable = IsDialogScrollable(*b.dialog);
        });
        b.dialog->setParent(nullptr);
        return std::make_pair(geometry, scrollable);
    };
    owner.show();
    const auto [plain, plainScrolls] = shown(false);
    const auto [fitted, fittedScrolls] = shown(true);
    EXPECT_EQ(fitted, plain);
    EXPECT_FALSE(fittedScrolls);
}

TEST_F(FitDialogTest, ATallDialogOpensWholeInsideScrollingWithItsButtonsInSight)
{
    QObject watchOwner;
    FitEveryDialog(&watchOwner);
    owner.show();
    const QSize tall(300, Area().height() + 200);
    Built b = Build(
        [](Built& b) {
            auto* layout = new QVBoxLayout(b.dialog.get());
            layout->addWidget(b.contents);
            layout->addWidget(Box(b));
        },
        tall);
    b.dialog->setParent(&owner, Qt::Dialog);
    ShowModal(*b.dialog, [&] {
        EXPECT_TRUE(Area().contains(Frame(*b.dialog))) << Describe(Frame(*b.dialog)) << " in " << Describe(Area());
        EXPECT_TRUE(IsDialogScrollable(*b.dialog));
        for (QWidget* button : b.buttons) {
            EXPECT_FALSE(InScrollArea(button));
            EXPECT_TRUE(b.dialog->rect().contains(QRect(button->mapTo(b.dialog.get(), QPoint()), button->size())));
        }
        // The contents keep their width beside the scroll bar.
        EXPECT_GE(b.dialog->width(), tall.width());
    });
    b.dialog->setParent(nullptr);
}

TEST_F(FitDialogTest, ContentsThatShrinkAreOnlyMadeSmaller)
{
    QObject watchOwner;
    FitEveryDialog(&watchOwner);
    owner.show();
    QDialog dialog(&owner);
    auto* layout = new QVBoxLayout(&dialog);
    // A list asks for more than the screen and makes do with little.
    auto* list = new QListWidget(&dialog);
    list->setMinimumHeight(50);
    list->setFixedWidth(200);
    for (int n = 0; n < 5; ++n) list->addItem(QStringLiteral("item"));
    layout->addWidget(list);
    dialog.resize(300, Area().height() + 300);
    ShowModal(dialog, [&] {
        EXPECT_TRUE(Area().contains(Frame(dialog))) << Describe(Frame(dialog)) << " in " << Describe(Area());
        EXPECT_FALSE(IsDialogScrollable(dialog));
    });
}

TEST_F(FitDialogTest, ADialogPutPartlyOffTheScreenIsMovedWholeInside)
{
    QObject watchOwner;
    FitEveryDialog(&watchOwner);
    owner.show();
    QDialog dialog(&owner);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("contents"), &dialog));
    dialog.adjustSize();
    dialog.move(Area().right() - 30, Area().bottom() - 20);
    ShowModal(dialog, [&] { EXPECT_TRUE(Area().contains(Frame(dialog))) << Describe(Frame(dialog)) << " in " << Describe(Area()); });
}

// Message boxes size themselves to their text as they show: one that fits
// keeps that size and place; one whose frame would leave the work area is
// fitted once it has, its text scrolling above its buttons.
TEST_F(FitDialogTest, AMessageThatFitsKeepsTheSizeItGivesItself)
{
    QObject watchOwner;
    FitEveryDialog(&watchOwner);
    owner.show();
    const std::string text = "The file could not be opened.\nIt may be in use by another program.";
    const auto box = CQtUiServices::BuildMessageBox(text, kMbIconExclamation | kMbOkCancel, &owner);
    QMessageBox plain(QMessageBox::Warning, QStringLiteral("Sonquill"), QString::fromStdString(text),
                      QMessageBox::Ok | QMessageBox::Cancel, &owner);
    QRect own, fitted;
    ShowModal(plain, [&] { own = plain.geometry(); });
    ShowModal(*box, [&] {
        QApplication::processEvents();
        fitted = box->geometry();
        EXPECT_FALSE(IsDialogScrollable(*box));
    });
    EXPECT_EQ(fitted, own);
}

TEST_F(FitDialogTest, AMessageTooTallForTheScreenScrollsAboveItsButtons)
{
    QObject watchOwner;
    FitEveryDialog(&watchOwner);
    owner.show();
    auto lines = [](int count, const std::string& line) {
        std::string text = "Some events were left out:";
        for (int n = 0; n < count; ++n) text += "\n" + std::to_string(n) + " " + line;
        return text;
    };
    const std::string longLine(600, 'x');
    struct Case {
        const char* what;
        std::string text;
        unsigned style;
    };
    const Case cases[] = {
        {"many short lines, OK", lines(80, "channel 3, tick 480"), kMbIconExclamation},
        {"many short lines, Yes, No and Cancel", lines(80, "channel 3, tick 480"), kMbIconQuestion | kMbYesNoCancel},
        {"many lines that wrap, words longer than the screen is wide", lines(16, "the program change " + longLine),
         kMbIconInformation},
        {"no icon", lines(80, "tick 0"), 0},
    };
    // The text's label in a box.
    auto textOf = [](const QMessageBox& box) {
        for (QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == box.text()) return label;
        return static_cast<QLabel*>(nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = CQtUiServices::BuildMessageBox(c.text, c.style, &owner);
        // The width Qt's own box gives the text, past the screen's foot, and
        // whether it wraps it.
        QMessageBox plain(box->icon(), box->windowTitle(), box->text(), box->standardButtons(), &owner);
        int ownWidth = 0;
        bool wraps = false;
        ShowModal(plain, [&] {
            ownWidth = textOf(plain)->width();
            wraps = textOf(plain)->wordWrap();
        });
        ShowModal(*box, [&] {
            // The layout requests of the contents moved into the scroll
            // area, and those they lead to, are handled.
            for (int n = 0; n < 5; ++n) QApplication::processEvents();
            EXPECT_TRUE(Area().contains(Frame(*box))) << Describe(Frame(*box)) << " in " << Describe(Area());
            EXPECT_TRUE(IsDialogScrollable(*box));
            // As tall as the screen allows (Qt's box sizes itself anew at
            // each layout request, and one whose text scrolls would shrink
            // to a few lines).
            EXPECT_GT(Frame(*box).height(), Area().height() * 9 / 10)
                << "the box, " << Describe(Frame(*box)) << ", scrolls";
            // The text keeps its width beside the scroll bar.
            const auto* scroll = box->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the text scrolls sideways";
            // Lines that do not wrap are not cut beside the scroll bar.
            ASSERT_NE(textOf(*box), nullptr);
            if (!wraps) {
                EXPECT_GE(textOf(*box)->width(), ownWidth) << "the text is cut: narrower than the box laid it";
            }
            const QSize fitted = box->size();
            // Its own sizing, at each layout request, leaves it as fitted.
            QCoreApplication::postEvent(box.get(), new QEvent(QEvent::LayoutRequest));
            QApplication::processEvents();
            EXPECT_EQ(box->size(), fitted) << "a layout request made the box " << Describe(box->geometry())
                                           << ", fitted " << fitted.width() << "x" << fitted.height();
            ASSERT_FALSE(box->buttons().isEmpty());
            for (QAbstractButton* button : box->buttons()) {
                EXPECT_FALSE(InScrollArea(button)) << button->text().toStdString();
                EXPECT_TRUE(button->isVisibleTo(box.get()));
                EXPECT_TRUE(box->rect().contains(QRect(button->mapTo(box.get(), QPoint()), button->size())))
                    << button->text().toStdString();
            }
        });
    }
}

TEST(DialogFrameMarginsTest, AssumedWhileNoWindowManagerDrewOneNoneForAFramelessWindow)
{
    QDialog dialog;
    EXPECT_EQ(DialogFrameMargins(dialog), first_start::kDecoration) << "off screen nothing is drawn";
    EXPECT_EQ(FrameStillToCome(dialog), first_start::kDecoration);
    EXPECT_EQ(DrawnFrameMargins(dialog), QMargins());
    QDialog frameless(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    EXPECT_EQ(DialogFrameMargins(frameless), QMargins());
}

} // namespace

} // namespace dialog_fit_test
