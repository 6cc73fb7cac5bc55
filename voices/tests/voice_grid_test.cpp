// The scrolling, keys, mouse and hit testing the voice grid views share.
#include "voices/voice_grid.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// One recorded scroll request. The defaulted comparison covers bar, code and position, so a test
// can match a whole call at once.
struct Call {
    char bar; // 'v' or 'h'
    int code;
    int position;
    bool operator==(const Call&) const = default;
};

// A grid view that records its scroll calls.
class RecordingGrid {
public:
    // The range starts at 3 rather than 0, so a jump to the first row that takes the bar's minimum
    // can be told from a plain position of 0.
    RecordingGrid() { m_v.setRange(3, 40); }
    QScrollBar* verticalScrollBar() { return &m_v; }
    void VScroll(int code, int position, QScrollBar* bar)
    {
        // The helper must hand over the grid's own vertical bar, not null or another one.
        EXPECT_EQ(bar, &m_v);
        calls.push_back({'v', code, position});
    }
    void HScroll(int code, int position) { calls.push_back({'h', code, position}); }
    std::vector<Call> calls;

private:
    QScrollBar m_v{Qt::Vertical};
};

// A list view that records its mouse handlers.
struct RecordingList {
    // Each entry pairs a letter for the handler with the point it was given, so a test can check
    // both the choice of handler and the position.
    std::vector<std::pair<char, QPoint>> calls;
    void OnButtonDown(QPoint p) { calls.emplace_back('d', p); }
    void OnRightButtonUp(QPoint p) { calls.emplace_back('u', p); }
    void OnDoubleClick(QPoint p) { calls.emplace_back('2', p); }
};

} // namespace

TEST(VoiceListGrid, StepsStayWithinTheGrid)
{
    // The expected targets are listed as line up, line down, page up, page down, top and bottom.
    // For position 5 of 0 to 9 with a page of 3 they are 4, 6, 2, 8, 0 and 9; a page of 20 from
    // position 2 is held to 0 and 9.
    struct Case {
        int pos, last, page;
        vgrid::ScrollTargets want;
    } const cases[] = {
        {0, 9, 3, {0, 1, 0, 3, 0, 9}},
        {5, 9, 3, {4, 6, 2, 8, 0, 9}},
        {9, 9, 3, {8, 9, 6, 9, 0, 9}},
        {2, 9, 20, {1, 3, 0, 9, 0, 9}},
        // A bar that reaches past the last cell comes back to it.
        {11, 9, 1, {10, 9, 10, 9, 0, 9}},
    };
    for (const Case& c : cases) {
        const vgrid::ScrollTargets t = vgrid::StepsWithin(c.pos, c.last, c.page);
        // Both results are laid out as arrays in the same order, so a failure names the index of
        // the wrong target.
        const int got[] = {t.lineUp, t.lineDown, t.pageUp, t.pageDown, t.top, t.bottom};
        const int want[] = {c.want.lineUp, c.want.lineDown, c.want.pageUp, c.want.pageDown, c.want.top, c.want.bottom};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << "pos " << c.pos << " page " << c.page << " target " << i;
    }
}

TEST(VoiceListGrid, ScrollCodesTakeTheirTargetsAndOtherCodesNothing)
{
    QWidget viewport;
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    // The six targets differ from each other, from the starting 50 and from the thumb position 77,
    // so the bar's final value shows which one was used.
    const vgrid::ScrollTargets targets{.lineUp = 11, .lineDown = 12, .pageUp = 13, .pageDown = 14, .top = 15, .bottom = 16};
    // The two thumb codes use the passed position; the end-of-scroll code and the unknown 99 leave
    // the bar at 50.
    const std::pair<int, int> cases[] = {
        {SB_LINEUP, 11},  {SB_LINEDOWN, 12},       {SB_PAGEUP, 13},     {SB_PAGEDOWN, 14},
        {SB_TOP, 15},     {SB_BOTTOM, 16},         {SB_THUMBTRACK, 77}, {SB_THUMBPOSITION, 77},
        {SB_ENDSCROLL, 50}, {99, 50},
    };
    for (const auto& [code, want] : cases) {
        // Put back before each case, since the previous code may have moved the bar.
        bar.setValue(50);
        vgrid::ScrollBarTo(bar, viewport, code, 77, targets);
        EXPECT_EQ(bar.value(), want) << "code " << code;
    }
    // The bar keeps to its range.
    bar.setValue(50);
    vgrid::ScrollBarTo(bar, viewport, SB_THUMBTRACK, 500, targets);
    EXPECT_EQ(bar.value(), 100);
}

TEST(VoiceListGrid, BarActionsReachTheHandlerAndTheThumbFollowsItsValue)
{
    QScrollBar bar(Qt::Horizontal);
    bar.setRange(0, 20);
    bar.setPageStep(5);
    bar.setValue(10);
    std::vector<std::pair<int, int>> calls;
    vgrid::ForwardScrollActions(&bar, &bar, [&](int code, int position) {
        calls.emplace_back(code, position);
        // The value 3 matches none of the positions Qt would choose, so the last check can tell
        // whose value won.
        bar.setValue(3); // the handler decides where the bar goes
    });
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    // Qt's own jump to the maximum adds nothing to the recorded calls, so the list keeps its four
    // entries.
    bar.triggerAction(QAbstractSlider::SliderToMaximum); // not forwarded
    const std::vector<std::pair<int, int>> want = {
        {SB_LINEDOWN, 0}, {SB_LINEUP, 0}, {SB_PAGEDOWN, 0}, {SB_PAGEUP, 0}};
    EXPECT_EQ(calls, want);
    calls.clear();
    // The calls were cleared before this, and the count of one below shows that setting the value
    // in code is not reported.
    bar.setValue(10);
    // Qt treats a new slider position as a drag only while the slider is down, so this must come
    // before setSliderPosition.
    bar.setSliderDown(true);
    bar.setSliderPosition(17);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(SB_THUMBTRACK, 17));
    // The drag asked for 17, but the thumb ends where the handler put the bar.
    EXPECT_EQ(bar.sliderPosition(), 3);
}

TEST(VoiceListGrid, KeysScrollRowsAndColumns)
{
    // Plain Home and End move across the columns. With Ctrl they move through the rows, as a thumb
    // position taken from the ends of the bar's range, 3 and 40.
    struct Case {
        int key;
        bool ctrl;
        Call want;
    } const cases[] = {
        {Qt::Key_PageUp, false, {'v', SB_PAGEUP, 0}},   {Qt::Key_PageDown, false, {'v', SB_PAGEDOWN, 0}},
        {Qt::Key_Up, false, {'v', SB_LINEUP, 0}},       {Qt::Key_Down, false, {'v', SB_LINEDOWN, 0}},
        {Qt::Key_Left, false, {'h', SB_LINEUP, 0}},     {Qt::Key_Right, false, {'h', SB_LINEDOWN, 0}},
        {Qt::Key_Home, false, {'h', SB_TOP, 0}},        {Qt::Key_End, false, {'h', SB_BOTTOM, 0}},
        {Qt::Key_Home, true, {'v', SB_THUMBPOSITION, 3}}, {Qt::Key_End, true, {'v', SB_THUMBPOSITION, 40}},
    };
    for (const Case& c : cases) {
        // A fresh grid for each key, so that exactly one recorded call belongs to it.
        RecordingGrid grid;
        EXPECT_TRUE(vgrid::ScrollByKey(grid, c.key, c.ctrl)) << c.key;
        ASSERT_EQ(grid.calls.size(), 1u) << c.key;
        EXPECT_EQ(grid.calls[0], c.want) << c.key << (c.ctrl ? " with Ctrl" : "");
    }
    RecordingGrid grid;
    // Keys that don't scroll return false and make no call, with or without Ctrl, so a caller can
    // tell that they were not used.
    EXPECT_FALSE(vgrid::ScrollByKey(grid, Qt::Key_A, false));
    EXPECT_FALSE(vgrid::ScrollByKey(grid, Qt::Key_Return, true));
    EXPECT_TRUE(grid.calls.empty());
}

TEST(VoiceListGrid, HitTestFindsTheCellBelowTheHeaderAndRightOfTheLabels)
{
    // Tab strip 25, header 60, labels 55, cells 225 x 20, a 700 x 300 viewport
    // scrolled to column 2 and row 10, with columns to 9 and rows to 127.
    const vgrid::CellGrid grid{.top = 25, .headerHeight = 60, .leftWidth = 55, .columnWidth = 225, .rowHeight = 20,
                               .width = 700, .height = 300, .firstColumn = 2, .firstRow = 10, .lastColumn = 9,
                               .lastRow = 127};
    // Cells start at x 56 and y 86, one pixel past the grid line at 55 and 85. So x 280 is the
    // last pixel of column 2 and x 281 the first of column 3. At y 324, (324 - 86) / 20 is 11,
    // which gives row 10 + 11 = 21.
    struct Case {
        int x, y;
        bool hit;
        int row, column;
    } const cases[] = {
        {55, 85, true, 10, 2},      // the first pixel: the grid line before the first cell
        {56 + 224, 86 + 19, true, 10, 2},
        {56 + 225, 86 + 20, true, 11, 3},
        {54, 100, false, -1, -1},   // the row labels
        {100, 84, false, -1, -1},   // the header
        {700, 100, false, -1, -1},  // right of the viewport
        {100, 325, false, -1, -1},  // below it
        {100, 324, true, 21, 2},
    };
    for (const Case& c : cases) {
        // Reset for each case; a miss outside the cell area must end with both still reading -1.
        int row = -1, column = -1;
        EXPECT_EQ(vgrid::HitTestCell(grid, QPoint(c.x, c.y), row, column), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    }
    // Past the last row or column: no cell.
    vgrid::CellGrid end = grid;
    end.firstRow = 120, end.firstColumn = 9;
    int row = -1, column = -1;
    // y is 160 pixels into the cells, eight rows below row 120, which gives 128, past the last row
    // 127. The result is false, but the computed row is still written out, so callers must check
    // the result before using it.
    EXPECT_FALSE(vgrid::HitTestCell(end, QPoint(100, 86 + 20 * 8), row, column));
    EXPECT_EQ(row, 128);
    // x 281 is one column past column 9, so the column comes out as 10, beyond the last one.
    EXPECT_FALSE(vgrid::HitTestCell(end, QPoint(56 + 225, 100), row, column));
    EXPECT_EQ(column, 10);
}

TEST(VoiceListGrid, EitherButtonSelectsTheRightReleaseOpensTheMenuTheLeftDoubleClickOpensTheVoice)
{
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        char want; // 0: no handler
    } const cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, 'd'},      {QEvent::MouseButtonPress, Qt::RightButton, 'd'},
        {QEvent::MouseButtonPress, Qt::MiddleButton, 0},      {QEvent::MouseButtonRelease, Qt::RightButton, 'u'},
        {QEvent::MouseButtonRelease, Qt::LeftButton, 0},      {QEvent::MouseButtonDblClick, Qt::LeftButton, '2'},
        {QEvent::MouseButtonDblClick, Qt::RightButton, 0},    {QEvent::MouseMove, Qt::NoButton, 0},
    };
    // This differs from the event's own position of 40, 45, so the last check proves that the
    // handler gets the point passed in and not the one in the event.
    const QPoint client(40, 70);
    for (const Case& c : cases) {
        RecordingList list;
        const QMouseEvent event(c.type, QPointF(40, 45), QPointF(40, 45), c.button, c.button, Qt::NoModifier);
        vgrid::RouteListMouse(list, event, client);
        // A want of 0 means the event must reach no handler: the middle button, a left release, a
        // right double click and plain movement.
        if (!c.want) {
            EXPECT_TRUE(list.calls.empty()) << c.type << " " << c.button;
            continue;
        }
        ASSERT_EQ(list.calls.size(), 1u) << c.type << " " << c.button;
        EXPECT_EQ(list.calls[0].first, c.want);
        EXPECT_EQ(list.calls[0].second, client);
    }
}
