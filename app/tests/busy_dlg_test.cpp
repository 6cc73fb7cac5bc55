// The busy dialog: an animation per mode, none above 7, nothing left behind,
// and none in batch mode.
#include "app/busy_dlg.h"
#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/kwt_app_services.h"
#include "app/main_frame.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Counts only windows that are showing. Callers compare the result with an earlier count or a
// lower bound, so other windows the test process has open do not matter.
int VisibleTopLevels()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) ++n;
    return n;
}

} // namespace

TEST(BusyDlg, EveryModeUpToSevenShowsAPlayingAnimationAndItsText)
{
    for (int mode = 0; mode <= 7; ++mode) {
        CBusyDlg dlg(mode);
        EXPECT_TRUE(dlg.isVisible()) << mode;
        EXPECT_FALSE(dlg.isModal());
        EXPECT_TRUE(dlg.Animation().IsOpen()) << mode;
        EXPECT_TRUE(dlg.Animation().IsPlaying()) << mode;
        // Compares addresses: the lookup by control id and the accessor must reach the same
        // object.
        EXPECT_EQ(FindByCtrlId<CBusyAnimation>(&dlg, CBusyDlg::kAnimationCtrl), &dlg.Animation());
        EXPECT_EQ(dlg.Animation().width(), dlg.width()) << "the animation spans the window";
        auto* text = FindByCtrlId<QLabel>(&dlg, CBusyDlg::kTextCtrl);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isVisible()) << mode;
        EXPECT_FALSE(text->text().isEmpty()) << mode;
        EXPECT_EQ(text->text(), CBusyDlg::TextOf(mode));
        // QRect::bottom() is the last row inside: an animation at y 0 with height 60 has bottom
        // 59, so a label starting at 60 passes.
        EXPECT_GE(text->y(), dlg.Animation().geometry().bottom()) << "the text is under the pictures";
        EXPECT_LE(text->geometry().bottom(), dlg.height()) << mode;
    }
    // One text per kind of waiting.
    EXPECT_EQ(CBusyDlg::TextOf(3), CBusyDlg::TextOf(4));
    EXPECT_NE(CBusyDlg::TextOf(1), CBusyDlg::TextOf(2));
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
    // Looks at most three times, two frame times apart, and stops at the first different frame, so
    // one late tick does not fail the test.
    for (int i = 0; i < 3 && dlg.Animation().Frame() == first; ++i) {
        QTimer wait;
        wait.setSingleShot(true);
        // A local event loop instead of a sleep, because timers of this thread fire only while its
        // events are handled.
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
    // This count includes hidden windows, so a dialog that was merely hidden and not destroyed
    // would still be noticed.
    const auto count = QApplication::topLevelWidgets().size();
    {
        CBusyDlg dlg(3);
        EXPECT_EQ(VisibleTopLevels(), before + 1);
    }
    EXPECT_EQ(VisibleTopLevels(), before);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), count);
}

// The services object is a local, so the installed pointer is cleared at the end, before the
// object goes out of scope.
TEST(BusyDlg, TheApplicationShowsItAroundWorkButNotInBatchMode)
{
    CKwtApp app;
    CKwtAppServices services(app);
    InstallAppServices(&services);
    {
        // Nested scopes each count and each open a window: two scopes give a count of 2, and it
        // must be back at 0 once both have closed.
        ScopedBusyDialog outer(2);
        ScopedBusyDialog inner(4);
        EXPECT_EQ(app.GetBusyDialogCount(), 2u);
        EXPECT_GE(VisibleTopLevels(), 2);
    }
    EXPECT_EQ(app.GetBusyDialogCount(), 0u);

    // The output path puts the application in batch mode, so the same scope as above must now add
    // no window.
    app.SetOutputPath("/tmp/out.tnf");
    const int before = VisibleTopLevels();
    {
        ScopedBusyDialog busy(2);
        EXPECT_EQ(VisibleTopLevels(), before);
    }
    EXPECT_EQ(app.GetBusyDialogCount(), 0u);
    InstallAppServices(nullptr);
}

namespace {

// Gives the first visible busy dialog, or null when none shows. The caller does not own it and
// must not use it after the matching EndBusy.
CBusyDlg* ShownBusyDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<CBusyDlg*>(w); dlg && dlg->isVisible()) return dlg;
    return nullptr;
}

} // namespace

namespace {

// The pixels of an area of a picture that stand out from the background.
int InkPixels(const QImage& image, const QRect& area, const QColor& background)
{
    // The differences of red, green and blue are summed and must exceed 60: against (240, 240,
    // 240), a pixel of (220, 220, 220) sums to exactly 60 and is not ink, while (219, 220, 220)
    // is. The loops include right() and bottom(), which are the last pixels inside a QRect.
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 60)
                ++ink;
        }
    return ink;
}

} // namespace

// Long work on this thread right after BeginBusy keeps the event loop from
// painting: the dialog's first frame, as it stands before any event is
// handled, already holds its pictures and its text.
TEST(BusyDlg, ItsFirstFrameHoldsItsPicturesAndTextBeforeAnyEventIsHandled)
{
    CKwtApp app;
    CKwtAppServices services(app);
    InstallAppServices(&services);
    for (const int mode : {1, 2, 4, 6}) {
        app.BeginBusy(mode);
        CBusyDlg* dlg = ShownBusyDialog();
        ASSERT_NE(dlg, nullptr) << mode;
        // grab() renders the widget directly, without the event loop. Handling events between
        // BeginBusy and this line would let a dialog that paints late pass.
        const QImage frame = dlg->grab().toImage();
        ASSERT_EQ(frame.size(), dlg->size() * dlg->devicePixelRatioF());
        const QColor background = dlg->palette().color(QPalette::Window);
        // Two pixels are cut from every side so that a border is not taken for pictures. The ink
        // must then exceed one row's width, which a single horizontal line cannot reach.
        const QRect pictures = dlg->Animation().geometry().adjusted(2, 2, -2, -2);
        const QRect text = FindByCtrlId<QLabel>(dlg, CBusyDlg::kTextCtrl)->geometry();
        EXPECT_GT(InkPixels(frame, pictures, background), pictures.width()) << "the pictures, mode " << mode;
        EXPECT_GT(InkPixels(frame, text, background), 10) << "the text, mode " << mode;
        // Not a black box: most of the window is its background.
        EXPECT_LT(InkPixels(frame, frame.rect(), background), frame.width() * frame.height() / 2) << mode;
        // Closed before the next mode begins, or ShownBusyDialog could find this mode's dialog
        // again.
        app.EndBusy();
    }
    EXPECT_EQ(app.GetBusyDialogCount(), 0u);
    InstallAppServices(nullptr);
}

TEST(BusyDlg, ItMovesWhileAConversionWaitsAndGoesWhenItEnds)
{
    CKwtApp app;
    CKwtAppServices services(app);
    InstallAppServices(&services);

    // A stand-in converter that takes its time on the worker; the grabs are
    // taken meanwhile by this thread, as the screen would be painted.
    std::vector<QImage> grabs;
    std::vector<int> frames;
    QTimer grabber;
    // Runs on this thread, so the two vectors need no lock. It fires during the work only if
    // RunBusy goes on handling events while it waits.
    QObject::connect(&grabber, &QTimer::timeout, [&] {
        if (CBusyDlg* dlg = ShownBusyDialog()) {
            grabs.push_back(dlg->grab().toImage());
            frames.push_back(dlg->Animation().Frame());
        }
    });
    // One grab per one and a half frame times against work of eight frame times gives about five
    // grabs, at 1.5, 3, 4.5, 6 and 7.5.
    grabber.start(CBusyAnimation::kFrameMs * 3 / 2);
    std::atomic<bool> ranOnWorker{false};
    const auto gui = std::this_thread::get_id();
    App().RunBusy(4, [&] {
        ranOnWorker = std::this_thread::get_id() != gui;
        std::this_thread::sleep_for(std::chrono::milliseconds(CBusyAnimation::kFrameMs * 8));
    });
    // Stopped here so that the second RunBusy below adds no more grabs.
    grabber.stop();

    EXPECT_TRUE(ranOnWorker);
    // Has to be an assertion that ends the test: front() and back() below are undefined on an
    // empty vector. Both vectors grow together, so one size check covers both.
    ASSERT_GE(grabs.size(), 2u) << "the dialog was painted while the work ran";
    EXPECT_NE(frames.front(), frames.back());
    bool changed = false;
    for (std::size_t i = 1; i < grabs.size(); ++i) changed = changed || grabs[i] != grabs[0];
    EXPECT_TRUE(changed) << "the pictures of the animation change";
    EXPECT_EQ(app.GetBusyDialogCount(), 0u);
    EXPECT_EQ(ShownBusyDialog(), nullptr) << "gone when the work ends";

    // An exception of the work comes through, and the dialog still goes.
    EXPECT_THROW(App().RunBusy(3, [] { throw std::runtime_error("converter failed"); }), std::runtime_error);
    EXPECT_EQ(ShownBusyDialog(), nullptr);
    InstallAppServices(nullptr);
}

TEST(BusyDlg, MessagesPostedToTheMainWindowWaitForTheWork)
{
    // A posted message runs only after the work, not beside it.
    std::vector<int> order;
    struct Receiver : QObject {
        std::vector<int>* order;
        bool event(QEvent* e) override
        {
            // Records the posted message and leaves other events to QObject.
            if (dynamic_cast<CPostedMessageEvent*>(e)) {
                order->push_back(2);
                return true;
            }
            return QObject::event(e);
        }
    } receiver;
    receiver.order = &order;
    CBusyDlg dlg(3);
    dlg.RunWhileShown([&] {
        // postEvent may be called from another thread and takes ownership of the event, which
        // therefore has to come from new.
        QCoreApplication::postEvent(&receiver, new CPostedMessageEvent(1, 0, 0));
        // Leaves the dialog's loop two frame times in which it could wrongly deliver the message;
        // the order would then be 2, 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(CBusyAnimation::kFrameMs * 2));
        order.push_back(1);
    });
    // Delivers the held message now, as no event loop runs after this point; without it the order
    // could end as just 1.
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
