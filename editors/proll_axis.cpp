/*
 * Converts between song ticks and pixels of the piano roll, and works out its scroll range, song
 * limit, row heights and grid. The axis counts from its visible start and scales by the column
 * width, which the zoom changes in fixed steps. The limit functions choose between microseconds
 * per tick, the song clock and milliseconds per tick, depending on how the song was loaded.
 */
#include "editors/proll_axis.h"

#include "app/wheel_wnd.h"
#include "core/services/modes.h"
#include "core/document/song_clock.h"
#include "core/document/zr1_doc.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

namespace {
const QColor kSilver(192, 192, 192);
const QColor kDarkGrey(96, 96, 96);

// Stops at the largest 32 bit value instead of wrapping round.
uint32_t Cut(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : uint32_t(v); }
} // namespace

uint32_t PRollAxis::Px(uint32_t ticks) const
{
    return Cut(uint64_t(ticks) * uint64_t(columnWidth) / kPRollTicksPerColumn);
}

// Reverse of Px. Both round down, so a tick turned into pixels and back may come out lower. The
// width is taken as at least 1 to avoid dividing by zero.
uint32_t PRollAxis::TickOfPx(uint32_t px) const
{
    return Cut(uint64_t(px) * kPRollTicksPerColumn / uint64_t(std::max(1, columnWidth)));
}

// Ticks before the visible start land on the label edge. The cap leaves callers room to add to the
// result without overflowing an int.
int PRollAxis::XOf(uint32_t tick) const
{
    const uint32_t start = VisibleStart();
    const uint32_t px = tick >= start ? Px(tick - start) : 0;
    return int(std::min<uint64_t>(uint64_t(kPRollLabelWidth) + px, INT32_MAX / 2));
}

bool PRollAxis::ZoomIn()
{
    if (columnWidth >= kPRollMaxColumnWidth) return false;
    columnWidth += kPRollZoomStep;
    return true;
}

bool PRollAxis::ZoomOut()
{
    if (columnWidth <= kPRollMinColumnWidth) return false;
    columnWidth -= kPRollZoomStep;
    return true;
}

// Takes the number of ticks up to the time limit and divides it into columns. At 5000 microseconds
// per tick that is 400000 ticks; without a fixed tick length the song clock converts the limit.
int PRollColumns(const CZR1Doc* doc)
{
    if (!doc) return kPRollNoDocColumns;
    long long cols = 0;
    if (doc->IsLoadedFromSmf()) {
        if (const int us = doc->GetTimebaseMicros(); us > 0)
            cols = 2000000000LL / us / kPRollTicksPerColumn;
        else
            cols = static_cast<long long>(SongMsToTick(*doc, kPRollLimitMs) / double(kPRollTicksPerColumn));
    } else {
        // A time base of 0 or less is taken as 4 ms, here and in the two limit functions below,
        // which have to agree.
        const int ms = doc->GetTimebaseMs() > 0 ? doc->GetTimebaseMs() : 4;
        cols = kPRollLimitMs / ms / kPRollTicksPerColumn;
    }
    return int(std::clamp(cols, 0LL, (long long)INT32_MAX / 2));
}

int PRollScrollMaximum(const CZR1Doc* doc)
{
    if (!doc) return kPRollMaxScroll;
    return std::min(PRollColumns(doc) + 1, kPRollMaxScroll);
}

uint32_t PRollLimitTick(const CZR1Doc& doc)
{
    if (doc.IsLoadedFromSmf()) {
        if (const int us = doc.GetTimebaseMicros(); us > 0) return uint32_t(2000000000LL / us);
        return uint32_t(SongMsToTick(doc, kPRollLimitMs));
    }
    const int ms = doc.GetTimebaseMs() > 0 ? doc.GetTimebaseMs() : 4;
    return uint32_t(kPRollLimitMs / ms);
}

// Multiplies in 64 bits because a large tick times its length exceeds 32 bits. The song clock
// takes an int, so the tick is capped before the cast.
bool PRollBeyondLimit(const CZR1Doc& doc, uint32_t tick)
{
    if (doc.IsLoadedFromSmf()) {
        if (const int us = doc.GetTimebaseMicros(); us > 0) return uint64_t(tick) * uint64_t(us) / 1000 > kPRollLimitMs;
        return SongTickToMs(doc, int(std::min<uint32_t>(tick, INT32_MAX))) > kPRollLimitMs;
    }
    const int ms = doc.GetTimebaseMs() > 0 ? doc.GetTimebaseMs() : 4;
    return uint64_t(tick) * uint64_t(ms) > kPRollLimitMs;
}

// Pages move by 5 columns and stop at the ends: from 3 a page up gives 0. Unknown codes keep the
// current position, which is still clamped to the range.
int PRollHScrollTarget(int code, int position, int current, int maximum)
{
    int p = current;
    switch (code) {
    case SB_LINEUP: p = current - 1; break;
    case SB_LINEDOWN: p = current + 1; break;
    case SB_PAGEUP: p = current > 4 ? current - 5 : 0; break;
    case SB_PAGEDOWN: p = current < maximum - 4 ? current + 5 : maximum; break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = maximum; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = position; break;
    default: break;
    }
    return std::clamp(p, 0, std::max(0, maximum));
}

bool PRollModes::NoStreamRow() const
{
    return contentsClass == contents::kClass4 || contentsClass == contents::kClass6 || modeSetting == 2;
}

bool PRollModes::GvRow() const { return chipMode == chip::kZr5 && gvOn; }

// Space goes to the last row first, then the middle, then the top. With height 300, arrow 17 and
// the GV row shown, 283 remain and give 163, 70 and 50; with 100 remaining the rows are 0, 50 and
// 50.
std::array<int, 3> PRollRowHeights(int clientHeight, int arrow, const PRollModes& modes)
{
    int h = clientHeight;
    if (arrow < h) h -= arrow;
    const int g = modes.GvRow() ? 50 : arrow;
    std::array<int, 3> rows{};
    if (modes.NoStreamRow()) {
        // Without the stream row the last row takes back the arrow height: 300 with arrow 17 gives
        // 267, 0 and 33.
        rows = h >= 16 ? std::array<int, 3>{h - 16, 0, arrow + 16} : std::array<int, 3>{0, 0, h};
    } else if (h >= g + 70) {
        rows = {h - g - 70, 70, g};
    } else if (h >= g) {
        rows = {0, h - g, g};
    } else {
        rows = {0, 0, h};
    }
    for (int& r : rows) r = std::max(0, r);
    return rows;
}

int PRollMinWidth() { return 240; }

int PRollMinHeight(int arrow, const PRollModes& modes)
{
    return (modes.NoStreamRow() ? 110 : 180) + (modes.GvRow() ? 50 : arrow);
}

void PRollDrawGrid(QPainter& p, const PRollAxis& axis, int timeRight, int top, int bottom)
{
    PRollForEachGridLine(axis, timeRight, [&](const PRollGridLine& line) {
        p.setPen(line.dark ? kDarkGrey : kSilver);
        p.drawLine(line.x, top, line.x, bottom);
    });
}
