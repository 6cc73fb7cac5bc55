#pragma once
#include "core/services/modes.h"

#include <array>
#include <cstdint>

class CZR1Doc;
class QPainter;

// The time axis the Piano Roll's three panes share: a tick lies at the same
// x in all of them. Ticks are grouped in columns of 200; the column width is
// the zoom.
inline constexpr int kPRollTicksPerColumn = 200;
inline constexpr int kPRollMajorColumns = 5;   // a dark grid line every 1000 ticks
inline constexpr int kPRollLabelWidth = 120;   // key names and captions left of the time area
inline constexpr int kPRollColumnWidth = 50;   // initial zoom
inline constexpr int kPRollMinColumnWidth = 10;
inline constexpr int kPRollMaxColumnWidth = 200;
inline constexpr int kPRollZoomStep = 10;
inline constexpr int kPRollNoDocColumns = 4000;
inline constexpr int kPRollMaxScroll = 32767;
inline constexpr int kPRollLimitMs = 2000000;

struct PRollAxis {
    int columnWidth = kPRollColumnWidth;
    int scrollColumn = 0;
    int maxColumn = kPRollNoDocColumns;

    // Pixels of a tick span. Worked in 64 bits and then cut, so far ticks
    // at a wide zoom do not wrap round to the left.
    uint32_t Px(uint32_t ticks) const;
    uint32_t TickOfPx(uint32_t px) const;
    uint32_t VisibleStart() const { return uint32_t(scrollColumn) * kPRollTicksPerColumn; }
    // x of a tick at or after the visible start.
    int XOf(uint32_t tick) const;
    bool ZoomIn();
    bool ZoomOut();
};

// Columns of the 2,000,000-ms song area (the panes' maximum column; 4000
// without a document) and the shared bar's maximum (min(cols + 1, 32767);
// 32767 without a document).
int PRollColumns(const CZR1Doc* doc);
int PRollScrollMaximum(const CZR1Doc* doc);
// The last tick of the song area and whether a tick lies past it.
uint32_t PRollLimitTick(const CZR1Doc& doc);
bool PRollBeyondLimit(const CZR1Doc& doc, uint32_t tick);

// The new scroll column for a horizontal scroll code (SB_LINEUP ...).
int PRollHScrollTarget(int code, int position, int current, int maximum);

// The three row heights (notes, stream PCM, GV) for a client height, the
// scroll-bar arrow width a and the song's modes.
struct PRollModes {
    ChipMode chipMode;
    ContentsClass contentsClass;
    int modeSetting = 0;
    bool gvOn = false;
    bool NoStreamRow() const;
    bool GvRow() const;
};
std::array<int, 3> PRollRowHeights(int clientHeight, int arrow, const PRollModes& modes);
// The smallest frame: width 240, height base (110 without the stream-PCM
// row, else 180) plus 50 with the GV row, else a.
int PRollMinWidth();
int PRollMinHeight(int arrow, const PRollModes& modes);

// Grid of a pane: vertical lines from top to bottom (inclusive) starting at
// x 120, dark every 5th column. Calls `label(x, unit)` at each dark line
// when given. Returns the visible end tick.
struct PRollGridLine {
    int x;
    int column;
    bool dark;
};
template <typename F>
void PRollForEachGridLine(const PRollAxis& axis, int timeRight, F&& f)
{
    const int count = (timeRight - kPRollLabelWidth) / axis.columnWidth + 1;
    for (int i = 0; i < count; ++i) {
        const int column = axis.scrollColumn + i;
        f(PRollGridLine{kPRollLabelWidth + i * axis.columnWidth, column, column % kPRollMajorColumns == 0});
        if (column > axis.maxColumn) break;
    }
}
void PRollDrawGrid(QPainter& p, const PRollAxis& axis, int timeRight, int top, int bottom);
