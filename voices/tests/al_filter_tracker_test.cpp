// The AL filter tracker: its setters, the drag of each point and what it
// writes into the page's edit fields, the handles' hit order, the pixels it
// draws enabled and disabled, and the strips an edit repaints.
#include "voices/al_filter_tracker.h"

#include "app/ctrl_id.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using T = CALFilterTracker;

// Indexed by Value. The ids are distinct and not 0, which the tracker treats as no edit field.
constexpr int kEditIds[T::kValueCount] = {2330, 2331, 2332, 2333, 2334, 2335, 2336, 2337, 2338};
// All nine differ from each other and from the tracker's greys, so a pixel's colour tells which
// value drew it.
const QColor kColours[T::kValueCount] = {
    {255, 134, 132}, {255, 255, 132}, {132, 255, 132}, {132, 255, 255}, {255, 134, 255},
    {255, 134, 66},  {0, 255, 0},     {132, 134, 255}, {255, 0, 132},
};

// Records the area of every paint event.
class PaintSpy : public QObject {
public:
    // Grows with each paint event until a test resets it.
    QRegion painted;
    // Returns false so that the event still reaches the tracker and gets painted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

class TrackerTest : public ::testing::Test {
protected:
    // The page: the nine edit fields and the tracker. A client of 143 x 155
    // gives an inner rectangle 134 wide (one pixel per rate unit) and 146
    // high.
    std::unique_ptr<QWidget> page;
    // Owned by the page, like the edit fields, and deleted with it.
    T* tracker = nullptr;
    QLineEdit* edits[T::kValueCount] = {};

    void SetUp() override
    {
        page = std::make_unique<QWidget>();
        page->resize(400, 300);
        for (int v = 0; v < T::kValueCount; ++v) {
            edits[v] = new QLineEdit(page.get());
            SetCtrlId(edits[v], kEditIds[v]);
            // At x 200 the fields stay clear of the tracker, which ends at 143.
            edits[v]->move(200, 20 * v);
        }
        tracker = new T(page.get(), 2417);
        tracker->setGeometry(0, 0, 143, 155);
        // Levels 4000 everywhere, FAR 31, FDR 21, FSR 11, FRR 1.
        Give({4000, 4000, 4000, 4000, 4000}, {31, 21, 11, 1});
        page->show();
        // Qt holds back the resize event of a hidden widget until it is shown, and the tracker
        // computes its scales there. Coordinates are therefore valid for the tests only after this
        // point.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // Gives each value its id and colour as well. The assertions leave only this function when
    // they fail, not the test that runs it.
    void Give(std::array<int, 5> fc, std::array<int, 4> rates)
    {
        ASSERT_EQ(tracker->SetFc0(fc[0], kEditIds[0], kColours[0]), 1);
        ASSERT_EQ(tracker->SetFc1(fc[1], kEditIds[1], kColours[1]), 1);
        ASSERT_EQ(tracker->SetFc2(fc[2], kEditIds[2], kColours[2]), 1);
        ASSERT_EQ(tracker->SetFc3(fc[3], kEditIds[3], kColours[3]), 1);
        ASSERT_EQ(tracker->SetFc4(fc[4], kEditIds[4], kColours[4]), 1);
        ASSERT_EQ(tracker->SetFAR(rates[0], kEditIds[5], kColours[5]), 1);
        ASSERT_EQ(tracker->SetFDR(rates[1], kEditIds[6], kColours[6]), 1);
        ASSERT_EQ(tracker->SetFSR(rates[2], kEditIds[7], kColours[7]), 1);
        ASSERT_EQ(tracker->SetFRR(rates[3], kEditIds[8], kColours[8]), 1);
        // Starts the fields empty, so any text found later was written by a drag.
        for (QLineEdit* e : edits)
            if (e) e->clear();
    }
    // Sends the event straight to the tracker and returns when it is handled, so a test can check
    // the outcome on its next line. For moves, button is NoButton and only buttons tells what is
    // held.
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(pos), tracker->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(tracker, &event);
    }
    void Press(QPoint p) { Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void Move(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void Hover(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void Release(QPoint p) { Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    // The client y of a level.
    int LevelY(int level) const { return 150 - int(level * tracker->YScale()); }
    // The level read back from a client y.
    int YLevel(int y) const { return int((150 - y) / tracker->YScale()); }
};

TEST_F(TrackerTest, SettersRefuseOutOfRangeValuesAndChangeNothing)
{
    using Setter = int (*)(T&, int, int, const QColor&);
    // Lambdas without captures convert to plain function pointers, which lets one loop run all
    // nine setters with their own limits.
    struct Case {
        Setter set;
        T::Value value;
        int low, high;
    } const cases[] = {
        {[](T& t, int v, int id, const QColor& c) { return t.SetFc0(v, id, c); }, T::kFc0, 8, 8184},
        {[](T& t, int v, int id, const QColor& c) { return t.SetFc1(v, id, c); }, T::kFc1, 8, 8184},
        {[](T& t, int v, int id, const QColor& c) { return t.SetFc2(v, id, c); }, T::kFc2, 8, 8184},
        {[](T& t, int v, int id, const QColor& c) { return t.SetFc3(v, id, c); }, T::kFc3, 8, 8184},
        {[](T& t, int v, int id, const QColor& c) { return t.SetFc4(v, id, c); }, T::kFc4, 8, 8184},
        {[](T& t, int v, int id, const QColor& c) { return t.SetFAR(v, id, c); }, T::kFar, 0, 31},
        {[](T& t, int v, int id, const QColor& c) { return t.SetFDR(v, id, c); }, T::kFdr, 0, 31},
        {[](T& t, int v, int id, const QColor& c) { return t.SetFSR(v, id, c); }, T::kFsr, 0, 31},
        {[](T& t, int v, int id, const QColor& c) { return t.SetFRR(v, id, c); }, T::kFrr, 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        const int before = tracker->GetValue(c.value);
        // The foreign id 999 goes along to show that a refused call does not store it either.
        EXPECT_EQ(c.set(*tracker, c.low - 1, 999, Qt::red), 0);
        EXPECT_EQ(c.set(*tracker, c.high + 1, 999, Qt::red), 0);
        EXPECT_EQ(tracker->GetValue(c.value), before);
        EXPECT_EQ(tracker->GetEditId(c.value), kEditIds[c.value]) << "a refused value keeps its edit";
        // Both ends of the range belong to it. For a rate, the low end 0 is held as the greatest
        // length, 31.
        EXPECT_EQ(c.set(*tracker, c.low, -1, Qt::red), 1);
        EXPECT_EQ(tracker->GetValue(c.value), c.low);
        EXPECT_EQ(tracker->GetEditId(c.value), kEditIds[c.value]) << "edit id -1 keeps the edit";
        EXPECT_EQ(c.set(*tracker, c.high, -1, Qt::red), 1);
        EXPECT_EQ(tracker->GetValue(c.value), c.high);
    }
}

TEST_F(TrackerTest, ShadesScalesAndPoints)
{
    EXPECT_EQ(T::GetShade(15), 0x606060u);
    EXPECT_EQ(T::GetShade(16), 0xC6C6C6u);
    EXPECT_EQ(T::GetShade(14), 0x808080u);
    EXPECT_EQ(T::GetShade(0), 0x808080u);
    EXPECT_EQ(tracker->InnerRect(), QRect(QPoint(4, 4), QPoint(138, 150)));
    EXPECT_DOUBLE_EQ(tracker->XScale(), 1.0);
    // The divisor is 8184 - 8.
    EXPECT_DOUBLE_EQ(tracker->YScale(), 146.0 / 8176.0);
    // FAR 31, FDR 21, FSR 11, FRR 1: lengths 0, 10, 20, 30.
    const int x[6] = {4, 4, 14, 34, 108, 138};
    // From the left 4 + 0, + 10 and + 20 give 4, 14 and 34; from the right 138 - 30 gives 108.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(tracker->Point(n).x(), x[n]) << n;
    // P0 and P1 lie on one another: the higher point is hit.
    EXPECT_EQ(tracker->HitTest(QPoint(4, LevelY(4000))), 1);
    // The outermost corner of the handle, four pixels off both ways, still hits; one pixel further
    // to the right misses.
    EXPECT_EQ(tracker->HitTest(QPoint(108 + 4, LevelY(4000) - 4)), 4);
    EXPECT_EQ(tracker->HitTest(QPoint(108 + 5, LevelY(4000))), -1);
}

TEST_F(TrackerTest, DraggingP1SetsFarUntilItsLimitAndTheLevelWithinRange)
{
    QSignalSpy finished(tracker, &T::dragFinished);
    // A length of 10 moves P1 off P0 and leaves P2 at x 24, so the press at 14 can only hit P1.
    tracker->SetFAR(21, -1, QColor()); // P1 at x 14
    const int y = LevelY(4000);
    Press(QPoint(14, y));
    ASSERT_TRUE(tracker->IsDragging());
    Move(QPoint(4, y)); // the far left: length 0
    EXPECT_EQ(tracker->GetValue(T::kFar), 31);
    EXPECT_EQ(edits[T::kFar]->text(), QStringLiteral("31"));
    Move(QPoint(4 + 31, y)); // the last accepted length
    EXPECT_EQ(tracker->GetValue(T::kFar), 0);
    // 40 units exceed the limit of 31, and the drag itself goes on.
    Move(QPoint(4 + 40, y)); // past it: FAR keeps 0
    EXPECT_EQ(tracker->GetValue(T::kFar), 0);
    EXPECT_EQ(edits[T::kFar]->text(), QStringLiteral("0"));
    // Levels: the top of the inner rectangle is taken, above it and at the
    // bottom (level 0) are refused.
    Move(QPoint(20, 4));
    EXPECT_EQ(tracker->GetValue(T::kFc1), YLevel(4));
    EXPECT_EQ(edits[T::kFc1]->text(), QString::number(YLevel(4)));
    // Two rows above the top would be about 8288.
    Move(QPoint(20, 2));
    EXPECT_EQ(tracker->GetValue(T::kFc1), YLevel(4)) << "above 8184";
    Move(QPoint(20, 150));
    EXPECT_EQ(tracker->GetValue(T::kFc1), YLevel(4)) << "below 8";
    EXPECT_EQ(finished.count(), 0);
    // The release applies no position of its own; the values are those of the last move.
    Release(QPoint(20, 150));
    EXPECT_FALSE(tracker->IsDragging());
    EXPECT_EQ(finished.count(), 1);
    // x 20 is 16 units from L: FAR 15. Moves after the release drag nothing.
    EXPECT_EQ(tracker->GetValue(T::kFar), 15);
    Move(QPoint(4, y));
    EXPECT_EQ(tracker->GetValue(T::kFar), 15);
}

TEST_F(TrackerTest, P2LeftOfP1RefusesFdrAndP3P4ShareFc3)
{
    QSignalSpy written(tracker, &T::editWritten);
    tracker->SetFAR(11, -1, QColor()); // A 20: P1 at 24, P2 at 34
    const int y = LevelY(4000);
    Press(QPoint(34, y));
    // 10 units from the left less the FAR length of 20 make -10, a rate of 41, which the setter
    // refuses while the level is still taken.
    Move(QPoint(14, LevelY(2000))); // left of P1
    EXPECT_EQ(tracker->GetValue(T::kFdr), 21) << "refused";
    EXPECT_TRUE(edits[T::kFdr]->text().isEmpty());
    EXPECT_EQ(tracker->GetValue(T::kFc2), YLevel(LevelY(2000)));
    Move(QPoint(30, LevelY(2000))); // 6 right of P1
    EXPECT_EQ(tracker->GetValue(T::kFdr), 25);
    Release(QPoint(30, LevelY(2000)));
    EXPECT_EQ(written.count(), 2) << "Fc2 once, FDR once (the unchanged Fc2 is not written again)";

    // P4 (x 108) and P3 move the same level.
    Press(QPoint(108, y));
    Move(QPoint(118, LevelY(6000)));
    EXPECT_EQ(tracker->GetValue(T::kFc3), YLevel(LevelY(6000)));
    // x 118 lies 20 units from the right edge at 138.
    EXPECT_EQ(tracker->GetValue(T::kFrr), 31 - 20);
    Release(QPoint(118, LevelY(6000)));
    // Asked from the tracker because the drag of P2 changed the FDR length and moved P3 along with
    // it.
    const QPoint p3 = tracker->Point(3);
    Press(p3);
    Move(QPoint(p3.x(), LevelY(1000)));
    EXPECT_EQ(tracker->GetValue(T::kFc3), YLevel(LevelY(1000)));
    // Both points read Fc3, so dragging either one moves the pair.
    EXPECT_EQ(tracker->Point(4).y(), tracker->Point(3).y());
    Release(QPoint(p3.x(), LevelY(1000)));
}

TEST_F(TrackerTest, ADisabledTrackerIgnoresTheMouseAndALostGrabEndsTheDragSilently)
{
    QSignalSpy finished(tracker, &T::dragFinished);
    const QPoint handle = tracker->Point(5);
    Hover(handle);
    EXPECT_EQ(tracker->cursor().shape(), Qt::CrossCursor);
    // Far above the handles, which all lie at the height of level 4000.
    Hover(QPoint(70, 10));
    EXPECT_EQ(tracker->cursor().shape(), Qt::ArrowCursor);

    tracker->SetEnabled(0);
    EXPECT_EQ(tracker->IsEnabled(), 0);
    Hover(handle);
    EXPECT_EQ(tracker->cursor().shape(), Qt::ArrowCursor);
    Press(handle);
    EXPECT_FALSE(tracker->IsDragging());
    Move(QPoint(handle.x(), 10));
    Release(QPoint(handle.x(), 10));
    EXPECT_EQ(tracker->GetValue(T::kFc4), 4000);
    EXPECT_EQ(finished.count(), 0);

    tracker->SetEnabled(1);
    Press(handle);
    ASSERT_TRUE(tracker->IsDragging());
    // Another widget takes the grab.
    page->grabMouse();
    // Leaves no grabber at all. The tracker ends its drag either on the ungrab event or on the
    // next move, when it finds that it no longer holds the grab.
    page->releaseMouse();
    // Would raise Fc4 to near the top if the drag were still alive.
    Move(QPoint(handle.x(), 10));
    EXPECT_FALSE(tracker->IsDragging());
    EXPECT_EQ(tracker->GetValue(T::kFc4), 4000);
    Release(QPoint(handle.x(), 10));
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(TrackerTest, PixelsEnabledAndDisabled)
{
    // P0 -> P1 runs flat at 4000 from x 4 to 35 (FAR 0), P3 -> P4 from 34
    // to 108.
    tracker->SetFAR(0, -1, QColor());
    tracker->SetFDR(31, -1, QColor());
    // With FDR and FSR at 31 their lengths are 0, so P1, P2 and P3 share x 35 and only the FAR and
    // sustain segments and the last one have any width.
    tracker->SetFSR(31, -1, QColor());
    const int y = LevelY(4000);
    // Searches the whole column, so the test does not depend on the exact row of a line.
    auto column = [&](const QImage& image, int x, const QColor& colour) {
        for (int yy = 0; yy < image.height(); ++yy)
            if (image.pixelColor(x, yy) == colour) return true;
        return false;
    };
    const QImage on = tracker->grab().toImage();
    // x 20 lies between the handles of P0 and P1, and x 70 between those of P3 and P4, so only the
    // lines can supply these colours.
    EXPECT_TRUE(column(on, 20, kColours[T::kFar]));
    EXPECT_TRUE(column(on, 70, QColor(198, 198, 198)));
    EXPECT_EQ(on.pixelColor(4, y), kColours[T::kFc0]) << "P1 lies over P0 only when FAR is 31";
    EXPECT_EQ(on.pixelColor(100, 10), QColor(64, 64, 64));

    tracker->SetEnabled(0);
    const QImage off = tracker->grab().toImage();
    const QColor grey(128, 128, 128);
    EXPECT_FALSE(column(off, 20, kColours[T::kFar]));
    EXPECT_TRUE(column(off, 20, grey));
    EXPECT_TRUE(column(off, 70, grey));
    EXPECT_EQ(off.pixelColor(4, y), grey);
    // Handles lose their own colours too, not just the lines.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(off.pixelColor(tracker->Point(n)), grey) << n;
}

TEST_F(TrackerTest, AnEditRepaintsItsStrip)
{
    // Points x: 4, 4, 14, 34, 108, 138; client width 143.
    PaintSpy spy;
    tracker->installEventFilter(&spy);
    struct Case {
        int editId;
        int result;
        int from, to;
    } const cases[] = {
        {2330, 1, 0, 9},    // Fc0: strip 0
        {2331, 1, 0, 105},  // Fc1: strip 1
        {2335, 1, 0, 105},  // FAR: strip 1
        {2332, 1, 0, 105},  // Fc2: strip 2
        {2336, 1, 0, 105},  // FDR: strip 2
        {2333, 1, 10, 143}, // Fc3: strip 3
        {2337, 1, 10, 143}, // FSR: strip 3
        {2338, 1, 10, 143}, // FRR: strip 4
        {2334, 1, 104, 143}, // Fc4: strip 5
        {-1, 1, 0, 143},
        {1234, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editId);
        // Delivers paint events still waiting, which would otherwise be counted for this case.
        QApplication::processEvents();
        spy.painted = QRegion();
        // The tracker repaints synchronously, so the spy has the area as soon as the call returns.
        EXPECT_EQ(tracker->RefreshForEdit(c.editId), c.result);
        // The right end is exclusive, as in StripRect(): strip 3 runs from 14 - 4 = 10 to 138 + 5
        // = 143. Strips 1 and 2 look alike here only because P0 and P1 share x 4. An unknown id
        // must paint nothing, which leaves an empty rectangle.
        const QRect expected = c.result ? QRect(c.from, 0, c.to - c.from, 155) : QRect();
        EXPECT_EQ(spy.painted.boundingRect(), expected);
    }
    tracker->removeEventFilter(&spy);
}

} // namespace
