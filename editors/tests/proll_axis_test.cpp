// The Piano Roll's shared time axis and row rules, without a window: row
// heights, the smallest size, the column count and scroll range per
// timebase, pixels of far ticks and the scroll codes.
#include "editors/proll_axis.h"

#include "app/wheel_wnd.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "core/tests/support/mode_print.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The mode setting is 0 unless a case gives it; the cases with 2 show that it can change the
// layout within one contents class.
PRollModes Modes(ChipMode chipMode, ContentsClass contentsClass, bool gv, int modeSetting = 0)
{
    PRollModes m;
    m.chipMode = chipMode;
    m.contentsClass = contentsClass;
    m.gvOn = gv;
    m.modeSetting = modeSetting;
    return m;
}

TEST(PRollRows, HeightsFollowTheModesAndTheClient)
{
    // The rows are the note row, the stream-PCM row and the GV row, from a client height less the
    // 16 passed in. With GV on the third row takes 50, otherwise 16, and the note row gains the 34
    // between them: 264 becomes 298. For a client of 116, 116 - 16 = 100 leaves 50 for the
    // stream-PCM row after the GV row's 50. For 56 only 40 is left, less than the GV row wants, so
    // it gets all of it.
    const struct {
        PRollModes modes;
        int client;
        std::array<int, 3> rows;
    } cases[] = {
        {Modes(chip::kZr5, contents::kClass3, true), 400, {264, 70, 50}},
        {Modes(chip::kZr5, contents::kClass3, false), 400, {298, 70, 16}},
        {Modes(chip::kZr3, contents::kClass4, false), 400, {368, 0, 32}},
        {Modes(chip::kZr3, contents::kClass6, false), 400, {368, 0, 32}},
        {Modes(chip::kZr3, contents::kClass3, false, 2), 400, {368, 0, 32}},
        // Lower than the GV row: all height to the third row.
        {Modes(chip::kZr5, contents::kClass3, true), 56, {0, 0, 40}},
        // Between the GV row and the GV row plus the stream-PCM row.
        {Modes(chip::kZr5, contents::kClass3, true), 116, {0, 50, 50}},
        {Modes(chip::kZr3, contents::kClass4, false), 20, {0, 0, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PRollRowHeights(c.client, 16, c.modes), c.rows) << c.client << " class " << c.modes.contentsClass;
    }
}

TEST(PRollRows, SmallestFrame)
{
    EXPECT_EQ(PRollMinWidth(), 240);
    EXPECT_EQ(PRollMinHeight(16, Modes(chip::kZr5, contents::kClass3, false)), 196);
    // The smallest height moves with the rows: 34 more for the GV row when GV is on, and 70 less
    // (196 to 126) in the modes without a stream-PCM row.
    EXPECT_EQ(PRollMinHeight(16, Modes(chip::kZr5, contents::kClass3, true)), 230);
    EXPECT_EQ(PRollMinHeight(16, Modes(chip::kZr3, contents::kClass4, false)), 126);
    EXPECT_EQ(PRollMinHeight(16, Modes(chip::kZr3, contents::kClass3, false, 2)), 126);
}

TEST(PRollColumns, CountsAndRangeByTimebase)
{
    EXPECT_EQ(PRollColumns(nullptr), 4000);
    EXPECT_EQ(PRollScrollMaximum(nullptr), 32767);

    CZR1Doc doc;
    doc.SetTimebaseMs(1);
    // A column is 200 ticks, so 10000 columns end at tick 2000000. That tick itself is still
    // allowed, and the scroll range goes one column further.
    EXPECT_EQ(PRollColumns(&doc), 10000);
    EXPECT_EQ(PRollScrollMaximum(&doc), 10001);
    EXPECT_EQ(PRollLimitTick(doc), 2000000u);
    EXPECT_FALSE(PRollBeyondLimit(doc, 2000000));
    EXPECT_TRUE(PRollBeyondLimit(doc, 2000001));

    CZR1Doc zero;
    zero.SetTimebaseMs(0);
    EXPECT_EQ(PRollColumns(&zero), 2500) << "0 ms per tick counts as 4";
    EXPECT_EQ(PRollScrollMaximum(&zero), 2501);
}

TEST(PRollAxis, FarTicksDoNotWrap)
{
    PRollAxis axis;
    axis.columnWidth = 200;
    // Px is tick * columnWidth / 200. 21474836 * 200 is 4294967200, which just fits 32 bits; one
    // tick more gives 4294967400, which does not. The product therefore needs a wider type, even
    // though the result fits.
    EXPECT_EQ(axis.Px(21474836), 21474836u);
    EXPECT_EQ(axis.Px(21474837), 21474837u) << "32-bit products would wrap here";
    EXPECT_EQ(axis.Px(UINT32_MAX), UINT32_MAX);
    axis.columnWidth = 50;
    EXPECT_EQ(axis.Px(400), 100u);
    // 400 ticks at 50 pixels a column are 100 pixels, and the note area begins at x 120.
    EXPECT_EQ(axis.XOf(400), 220);
    EXPECT_EQ(axis.TickOfPx(100), 400u);
    axis.scrollColumn = 3;
    EXPECT_EQ(axis.VisibleStart(), 600u);
    // Three columns are 600 ticks, so tick 1000 is drawn 400 ticks after the visible start, again
    // at 120 + 100.
    EXPECT_EQ(axis.XOf(1000), 220);
}

TEST(PRollAxis, ZoomStopsAtItsLimits)
{
    PRollAxis axis;
    int steps = 0;
    while (axis.ZoomIn()) ++steps;
    // ZoomIn and ZoomOut return false once the width can go no further, and both loops rely on
    // that to end. Fifteen steps lead from the initial 50 to 200, so a step is 10 pixels.
    EXPECT_EQ(steps, 15);
    EXPECT_EQ(axis.columnWidth, 200);
    while (axis.ZoomOut()) ++steps;
    EXPECT_EQ(axis.columnWidth, 10);
}

TEST(PRollAxis, ScrollCodes)
{
    // The last argument of the call is the maximum, 100. A line moves by 1 and a page by 5, and
    // the results stay within 0 and 100: a page down from 96 gives 100, not 101. The position
    // counts only for the two thumb codes.
    const struct {
        int code, position, current, expected;
    } cases[] = {
        {SB_LINEUP, 0, 0, 0},         {SB_LINEUP, 0, 7, 6},          {SB_LINEDOWN, 0, 100, 100},
        {SB_LINEDOWN, 0, 99, 100},    {SB_PAGEUP, 0, 4, 0},          {SB_PAGEUP, 0, 5, 0},
        {SB_PAGEUP, 0, 9, 4},         {SB_PAGEDOWN, 0, 96, 100},     {SB_PAGEDOWN, 0, 95, 100},
        {SB_PAGEDOWN, 0, 10, 15},     {SB_TOP, 0, 50, 0},            {SB_BOTTOM, 0, 50, 100},
        {SB_THUMBTRACK, 42, 0, 42},   {SB_THUMBPOSITION, 500, 0, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PRollHScrollTarget(c.code, c.position, c.current, 100), c.expected)
            << "code " << c.code << " from " << c.current;
}

} // namespace
