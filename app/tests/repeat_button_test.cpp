// The repeat button: the waits between repeats, what ends them, and the
// space key.
#include "app/repeat_button.h"

#include "app/ctrl_id.h"
#include "app/tests/support/fake_repeat_clock.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A button driven by a clock that the test fires by hand. The clock is declared before the button
// and so is destroyed after it, which keeps the pointer given to SetClock() valid for the button's
// whole life.
struct Button {
    FakeRepeatClock clock;
    CRepeatButton button{QStringLiteral(">"), nullptr};
    QSignalSpy repeats{&button, &CRepeatButton::repeat};
    Button()
    {
        SetCtrlId(&button, 1);
        button.resize(20, 20);
        button.SetClock(&clock);
    }
    void Press() { QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5)); }
};

} // namespace

TEST(RepeatButton, AcceleratedWaitsShrinkByTwentyDownToZero)
{
    Button b;
    EXPECT_TRUE(b.button.IsAccelerated());
    EXPECT_EQ(b.button.GetDelay(), 200);
    b.Press();
    EXPECT_TRUE(b.button.isDown());
    EXPECT_EQ(b.repeats.count(), 0) << "the first repeat comes after a wait";
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(b.clock.Fire());
    // The press itself starts the first wait, already shortened: 200 - 20 = 180. Each of the
    // eleven fires then starts another, which makes twelve entries. The tenth reaches 0 and later
    // ones stay there instead of going negative.
    EXPECT_EQ(b.clock.waits, (std::vector<int>{180, 160, 140, 120, 100, 80, 60, 40, 20, 0, 0, 0}));
    ASSERT_EQ(b.repeats.count(), 11);
    EXPECT_EQ(b.repeats.at(0).at(0).toInt(), 1) << "the button's control id";
}

TEST(RepeatButton, WithoutAccelerationEveryWaitIsTheDelay)
{
    Button b;
    b.button.SetRepeat(false, 50);
    b.Press();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.clock.Fire());
    // One wait from the press and one from each of the three fires.
    EXPECT_EQ(b.clock.waits, (std::vector<int>{50, 50, 50, 50}));
    EXPECT_EQ(b.repeats.count(), 3);

    // A new press starts the waits afresh.
    QTest::mouseRelease(&b.button, Qt::LeftButton, {}, QPoint(5, 5));
    b.button.SetRepeat(true, 60);
    // Dropping the four earlier waits leaves only those of the new press: 60 - 20 = 40, then 20, 0
    // and 0.
    b.clock.waits.clear();
    b.Press();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.clock.Fire());
    EXPECT_EQ(b.clock.waits, (std::vector<int>{40, 20, 0, 0}));
}

// The wait under way still ends with its repeat; no further wait follows.
TEST(RepeatButton, ReleaseOrFocusLossEndsTheRepeats)
{
    Button b;
    b.Press();
    ASSERT_TRUE(b.clock.Fire());
    QTest::mouseRelease(&b.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b.button.IsRepeating());
    EXPECT_EQ(b.repeats.count(), 1);
    // The release cleared the repeating state but left the started wait in place, so this fire
    // still succeeds and sends the second repeat.
    ASSERT_TRUE(b.clock.Fire());
    EXPECT_EQ(b.repeats.count(), 2);
    EXPECT_FALSE(b.clock.Waiting());

    b.Press();
    // The event is sent straight to the button, so the test does not depend on the window system
    // moving the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&b.button, &out);
    EXPECT_FALSE(b.button.IsRepeating());
    EXPECT_FALSE(b.button.isDown()) << "the press ends with the focus";
    ASSERT_TRUE(b.clock.Fire());
    // The spy counts on from the 2 above: the second press adds nothing until its wait ends.
    EXPECT_EQ(b.repeats.count(), 3);
    EXPECT_FALSE(b.clock.Waiting());
}

TEST(RepeatButton, AClickSendsOneRepeat)
{
    Button b;
    QTest::mouseClick(&b.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b.repeats.count(), 0);
    // The release has already come, yet the wait begun by the press is still pending, and its end
    // sends the click's only repeat.
    ASSERT_TRUE(b.clock.Fire());
    EXPECT_EQ(b.repeats.count(), 1);
    EXPECT_EQ(b.clock.waits, std::vector<int>{180});
}

TEST(RepeatButton, SpaceSendsOneRepeat)
{
    Button b;
    QTest::keyClick(&b.button, Qt::Key_Space);
    // The key's repeat is sent at once, without a wait on the clock, unlike that of a mouse click.
    EXPECT_EQ(b.repeats.count(), 1);
    EXPECT_TRUE(b.clock.waits.empty()) << "no repeats follow";
}

// With the event loop's timer a wait of 0 is the loop's next pass, so the
// loop runs between the repeats.
TEST(RepeatButton, TheEventLoopRunsBetweenRepeats)
{
    CRepeatButton button(QStringLiteral("<"), nullptr);
    SetCtrlId(&button, 0);
    button.resize(20, 20);
    // With acceleration on, a delay of 20 makes the very first wait 20 - 20 = 0, so the repeats
    // need only passes of the loop and no real time.
    button.SetRepeat(true, 20);
    QSignalSpy repeats(&button, &CRepeatButton::repeat);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(repeats.count(), 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GE(repeats.count(), 1);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    const int count = repeats.count();
    QTest::qWait(30);
    EXPECT_LE(repeats.count(), count + 1) << "at most the wait under way";
    // The count is taken again because the pending wait may or may not have added a repeat; from
    // here it has to stand still.
    const int last = repeats.count();
    QTest::qWait(30);
    EXPECT_EQ(repeats.count(), last);
}
