// The on-screen keyboard: which note a click sends, the octave buttons, the
// fixed key, the disabled state and the highlighted key.
#include "app/piano_image_ctrl.h"

#include "app/ctrl_id.h"
#include "app/repeat_button.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The spies are declared after the keyboard they watch, so they connect once it exists and are
// destroyed before it. The size of 300 by 61 fixes the geometry that the click coordinates below
// rely on.
struct Keyboard {
    CPianoImageCtrl keys;
    QSignalSpy pressed{&keys, &CPianoImageCtrl::notePressed};
    QSignalSpy released{&keys, &CPianoImageCtrl::noteReleased};
    Keyboard()
    {
        keys.resize(300, 61);
        SetCtrlId(&keys, 2190);
    }
    // The notes sent by a click at (x, y), pressed and released; -1 none.
    std::pair<int, int> Click(int x, int y)
    {
        // Signals of an earlier click have to go first, since index 0 is read below as the one
        // this click caused.
        pressed.clear();
        released.clear();
        QTest::mouseClick(&keys, Qt::LeftButton, {}, QPoint(x, y));
        const int down = pressed.isEmpty() ? -1 : pressed.at(0).at(1).toInt();
        const int up = released.isEmpty() ? -1 : released.at(0).at(1).toInt();
        if (!pressed.isEmpty()) {
            EXPECT_EQ(pressed.at(0).at(0).toInt(), 2190) << "the keyboard's control id";
        }
        return {down, up};
    }
    void Scroll(int button) { QTest::keyClick(keys.Button(button), Qt::Key_Space); }
};

} // namespace

TEST(PianoImageCtrl, AClickSendsTheNoteUnderIt)
{
    struct Case {
        int firstKey, x, y, note;
    };
    // White keys are 17 pixels wide: x 118 is still in the seventh (note 11), and 119 = 7 * 17
    // starts the eighth (note 12). C# still answers at x 22 and at y 36, while (22, 37) and (23,
    // 20) fall to D. With first key 1 the strip starts on a black key, and the white C answers
    // below it at x 0. From 120, x 150 is in the ninth white key, 120 + 14 = 134.
    const Case cases[] = {
        {0, 40, 50, 4},    {0, 35, 20, 3},    {12, 40, 50, 16},  {12, 35, 20, 15},
        {0, 22, 36, 1},    {0, 22, 37, 2},    {0, 23, 20, 2},    {0, 118, 50, 11},
        {0, 119, 50, 12},  {1, 0, 20, 1},     {1, 0, 50, 0},     {120, 150, 50, -1}, // past note 127
    };
    Keyboard k;
    for (const Case& c : cases) {
        k.keys.SetFirstKey(c.firstKey);
        const auto [down, up] = k.Click(c.x, c.y);
        EXPECT_EQ(down, c.note) << c.firstKey << " " << c.x << "," << c.y;
        EXPECT_EQ(up, c.note) << "the release sends the same note";
    }
    EXPECT_EQ(k.keys.GetPressedKey(), CPianoImageCtrl::kNoKey);
}

TEST(PianoImageCtrl, TheOctaveButtonsMoveTheStripOneKey)
{
    Keyboard k;
    ASSERT_NE(k.keys.Button(0), nullptr);
    ASSERT_NE(k.keys.Button(1), nullptr);
    EXPECT_EQ(CtrlId(k.keys.Button(0)), 0);
    EXPECT_EQ(CtrlId(k.keys.Button(1)), 1);
    EXPECT_EQ(k.keys.Button(0)->text(), "<");
    EXPECT_EQ(k.keys.Button(1)->text(), ">");
    EXPECT_FALSE(k.keys.Button(0)->IsAccelerated());
    EXPECT_EQ(k.keys.Button(0)->GetDelay(), 50);

    k.Scroll(0);
    EXPECT_EQ(k.keys.GetFirstKey(), 0) << "not below 0";

    // No maximum set: ">" moves on while the rightmost key is below 127.
    k.keys.SetOctave(36);
    // SetOctave takes a note number, not an octave count: 36 and one step give 37.
    k.Scroll(1);
    EXPECT_EQ(k.keys.GetFirstKey(), 37);
    // From 115, a G, note 127 is the eighth white key, at x 119 to 135, so it lies well inside the
    // 300 pixels.
    k.keys.SetFirstKey(115);
    k.Scroll(1);
    EXPECT_EQ(k.keys.GetFirstKey(), 115) << "note 127 is already in view";
    k.Scroll(0);
    EXPECT_EQ(k.keys.GetFirstKey(), 114);

    // With a maximum ">" stops there.
    k.keys.SetMaxFirstKey(40);
    k.keys.SetFirstKey(39);
    k.Scroll(1);
    EXPECT_EQ(k.keys.GetFirstKey(), 40);
    k.Scroll(1);
    EXPECT_EQ(k.keys.GetFirstKey(), 40);
    EXPECT_EQ(k.keys.GetMaxFirstKey(), 40);
}

TEST(PianoImageCtrl, AClickOnAnOctaveButtonMovesOneKey)
{
    Keyboard k;
    k.keys.SetFirstKey(36);
    QTest::mouseClick(k.keys.Button(1), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&k] { return k.keys.GetFirstKey() != 36; }, 2000));
    // The further wait gives a second step time to show itself: one click must end at exactly 37,
    // however the button repeats while it is held.
    QTest::qWait(120);
    EXPECT_EQ(k.keys.GetFirstKey(), 37);
}

TEST(PianoImageCtrl, AFixedKeyIsTheOnlyKeyThatAnswers)
{
    Keyboard k;
    k.keys.SetFirstKey(60);
    k.keys.SetFixedKey(62, true); // D, at x 17..33 under the black keys at 10..21 and 30..41
    // The keyboard is never shown here, so isVisible would be false in either state; isHidden
    // tells whether the button itself was hidden.
    EXPECT_TRUE(k.keys.Button(0)->isHidden());
    EXPECT_TRUE(k.keys.Button(1)->isHidden());
    EXPECT_EQ(k.Click(40, 50).first, -1) << "another key";
    EXPECT_EQ(k.Click(25, 50).first, 62);
    EXPECT_EQ(k.Click(25, 20).first, 62) << "between the black keys";
    EXPECT_EQ(k.Click(31, 20).first, -1) << "on the black key beside it";
    // Click leaves the spy as the last click filled it, so an empty spy proves that no signal
    // came, not that one came with -1.
    EXPECT_TRUE(k.pressed.isEmpty());

    k.keys.SetFixedKey(61, true); // C#, its 12 x 36 rectangle at x 10
    EXPECT_EQ(k.Click(15, 20).first, 61);
    // Below the black key the same x belongs to C, note 60, which is not the fixed key.
    EXPECT_EQ(k.Click(15, 40).first, -1);

    k.keys.SetFixedKey(255, false);
    EXPECT_EQ(k.keys.GetFixedKey(), CPianoImageCtrl::kNoKey);
    EXPECT_FALSE(k.keys.Button(0)->isHidden());
    EXPECT_EQ(k.Click(40, 50).first, 64);
}

TEST(PianoImageCtrl, ADisabledKeyboardSendsNothing)
{
    Keyboard k;
    // SetInactive and SetDisabled work on the same state: what the first switches off, the second
    // switches on again.
    k.keys.SetInactive(true);
    EXPECT_TRUE(k.keys.IsDisabled());
    EXPECT_EQ(k.Click(40, 50), std::make_pair(-1, -1));
    k.keys.SetDisabled(false);
    EXPECT_EQ(k.Click(40, 50).first, 4);
}

TEST(PianoImageCtrl, TheOriginChangesNoHitGeometry)
{
    Keyboard k;
    k.keys.SetOriginNote(1);
    EXPECT_EQ(k.keys.GetOriginNote(), 1);
    EXPECT_EQ(k.Click(40, 50).first, 4);
}

TEST(PianoImageCtrl, ThePressedKeyIsDrawnHighlighted)
{
    Keyboard k;
    const QColor highlight = k.keys.palette().color(QPalette::Active, QPalette::Highlight);
    // grab renders the widget without showing it. Its pixels match the click coordinates at a
    // device pixel ratio of 1: x 40 lies in E (34 to 50) and x 57 in F (51 to 67), both below the
    // black keys.
    EXPECT_EQ(k.keys.grab().toImage().pixelColor(40, 55), QColor(Qt::white));
    QTest::mousePress(&k.keys, Qt::LeftButton, {}, QPoint(40, 50));
    EXPECT_EQ(k.keys.GetPressedKey(), 4);
    const QImage pressed = k.keys.grab().toImage();
    EXPECT_EQ(pressed.pixelColor(40, 55), highlight) << "E";
    EXPECT_EQ(pressed.pixelColor(57, 55), QColor(Qt::white)) << "F";
    QTest::mouseRelease(&k.keys, Qt::LeftButton, {}, QPoint(40, 50));
    EXPECT_EQ(k.keys.grab().toImage().pixelColor(40, 55), QColor(Qt::white));

    k.keys.SetFixedKey(3, true);
    EXPECT_EQ(k.keys.grab().toImage().pixelColor(35, 20), highlight) << "the fixed key is marked";
}
