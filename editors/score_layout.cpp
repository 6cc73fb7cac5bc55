/*
 * Computes the Score Window's geometry and scrolling as plain functions of their arguments,
 * without painting or keeping state. SetupScoreColumns turns the mode into column widths, and
 * ScoreHitTest uses those widths with the rectangle from ScoreDataArea to map a point to a column
 * and row. The scroll functions turn scroll bar codes into clamped positions, and ScoreRuler lays
 * out the time lines from such a position. ScoreDrumNameOf stands apart and chooses the kind of
 * drum kit name for a program.
 */
#include "editors/score_layout.h"

#include "app/wheel_wnd.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/document/song_clock.h"
#include "core/document/zr1_doc.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {
bool IsClass1Or7(ContentsClass cc) { return cc == contents::kClass1 || cc == contents::kClass7; }
} // namespace

// The left edge is the sum of the widths before the column, so hidden columns of width 0 take no
// room. An index past the last column gives the right end of them all.
int ScoreColumns::Start(int column) const
{
    int x = 0;
    for (int c = 0; c < column && c < kScoreColumnCount; ++c) x += width[std::size_t(c)];
    return x;
}

bool IsStatusColumnAvailable(ContentsClass contentsClass)
{
    return contentsClass != contents::kClass4 && contentsClass != contents::kClass6;
}

// A width of 0 hides a column, and ScoreHitTest skips it. The first two branches each cover one
// chip mode; the last takes all others and also looks at contents class, maker and GV.
ScoreColumns SetupScoreColumns(const ScoreModeInfo& info)
{
    ScoreColumns c;
    auto& w = c.width;
    const ContentsClass cc = info.contentsClass;
    if (info.chipMode == chip::kZr1) {
        w[kColCh] = 20;
        w[kColMute] = 30;
        w[kColVo] = 25;
        w[kColC] = 20;
        w[kColBM] = w[kColBL] = w[kColPch] = 35;
        w[kColRegion] = 60;
        w[kColName] = 120;
        c.extraRow = 0;
    } else if (info.chipMode == chip::kZr2) {
        w[kColCh] = 30;
        w[kColKS] = w[kColVS] = 30;
        w[kColCTyp] = 65;
        w[kColMute] = 30;
        w[kColVo] = 20;
        w[kColC] = 20;
        w[kColBM] = w[kColBL] = w[kColPch] = 35;
        w[kColName] = 100;
        c.extraRow = 1;
    } else {
        w[kColCh] = 35;
        if (IsClass1Or7(cc)) {
            w[kColKS] = 30;
            w[kColVS] = info.makerId == 7 ? 0 : 30;
            w[kColLED] = info.makerId == 7 || info.makerId == 8 ? 0 : 30;
        } else if (cc == contents::kClass2 || cc == contents::kClass8) {
            w[kColKS] = info.gvOn ? 30 : 0;
            w[kColVS] = w[kColLED] = 30;
        } else {
            w[kColKS] = w[kColVS] = w[kColLED] = 30;
        }
        w[kColCTyp] = 65;
        w[kColMute] = 35;
        w[kColC] = 20;
        w[kColBM] = w[kColBL] = w[kColPch] = 40;
        w[kColName] = 205;
        w[kColCv] = cc == contents::kClass4 ? 20 : 0;
        c.extraRow = info.modeSetting == 2 ? 0 : 1;

        // Overrides widths given above, so it must stay after the class branches.
        if (cc == contents::kClass4 && chip::IsZr35(info.chipMode))
            w[kColKS] = w[kColVS] = w[kColLED] = w[kColCTyp] = 0;
        if (info.chipMode == chip::kZr5) {
            // AL needs a loaded document, mode setting 0 or 1, and a class other than 4 and 6; GV
            // depends on gvOn alone.
            if (cc != contents::kClass4 && cc != contents::kClass6 && info.hasDocument &&
                (info.modeSetting == 0 || info.modeSetting == 1))
                w[kColAL] = 30;
            if (info.gvOn) w[kColGV] = 30;
        }
    }
    // A row for each channel a song of the mode plays.
    c.rows = chip::UsableChannelsOf(info.chipMode);
    // Summed last, after every override. ScoreHitTest takes the total as the border between the
    // columns and the time strip.
    for (int width : w) c.total += width;
    return c;
}

CEditorMetrics CEditorMetrics::FromStyle()
{
    CEditorMetrics m;
    const QStyle* style = QApplication::style();
    m.captionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight);
    m.hScrollHeight = m.vScrollWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    m.frameHeight = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    // Without a primary screen the depth keeps its default.
    if (const QScreen* screen = QApplication::primaryScreen()) m.bitsPerPixel = screen->depth();
    return m;
}

int ScoreFrameRows(ChipMode chipMode, int modeSetting)
{
    const chip::Profile& row = chip::ProfileOf(chipMode);
    // An unknown chip mode has no rows at all, not even the stream-PCM row.
    if (!row.IsKnown()) return 0;
    // The stream-PCM row below the channels: in every chip mode but ZR-1,
    // with mode setting 0 or 1.
    const bool streamPcmRow = chipMode != chip::kZr1 && (modeSetting == 0 || modeSetting == 1);
    return row.usableChannels + (streamPcmRow ? 1 : 0);
}

int ScoreFrameMaxHeight(int rows, const CEditorMetrics& m)
{
    // The frame counts twice, for the top and bottom edges.
    return rows * kScoreRowHeight + kScoreHeaderBottom + m.captionHeight + m.hScrollHeight + 2 * m.frameHeight + 5;
}

QRect ScoreDataArea(const QRect& client, int vScrollWidth, int hScrollHeight)
{
    // QRect's corners are inclusive. A client 800 wide has its right at 799; less a 17 pixel
    // scroll bar that is 782, a width of 783.
    return QRect(QPoint(client.left(), client.top() + kScorePanelHeight),
                 QPoint(client.right() - vScrollWidth, client.bottom() - hScrollHeight));
}

// Returns the column, kColTime right of the columns, or -1 for a miss. The row is written only on
// a hit, so a caller must not read it after -1.
int ScoreHitTest(const ScoreColumns& columns, const QRect& dataArea, int vpos, QPoint point, int* row)
{
    const int x = point.x();
    const int y = point.y();
    const int bottom = dataArea.bottom() + 1; // exclusive
    if (y < kScorePanelHeight || y >= bottom) return -1;
    // A grid line (the header's top line at y 24 too).
    if ((y - kScoreHeaderBottom) % kScoreRowHeight == 0) return -1;
    int code = -1;
    if (x < columns.total) {
        int start = 0;
        for (int c = 0; c < kScoreColumnCount; ++c) {
            const int w = columns.width[std::size_t(c)];
            if (w > 0 && x >= start && x < start + w) {
                code = c;
                break;
            }
            start += w;
        }
        // Reached when x is left of the first column, that is negative.
        if (code < 0) return -1;
    } else {
        if (x >= dataArea.right() + 1) return -1;
        code = kColTime;
    }
    // The header reports row 0, which is also a valid channel row, so the row alone doesn't tell
    // them apart. Below it, with vpos 3, the first visible row is 3 and the next 4.
    if (row) *row = y < kScoreHeaderBottom ? 0 : vpos + (y - kScoreHeaderBottom) / kScoreRowHeight;
    return code;
}

// The scroll range covers 2,000,000 ms of song, in units of kScoreUnitTicks. At 4 ms a tick that
// is 500,000 ticks before the division. The SMF branches reach the same time through microseconds
// per tick or the song clock, and the result stays within 0 and kScoreMaxPosition.
int ScoreMaxScrollPosition(const CZR1Doc* doc)
{
    if (!doc) return kScoreMaxPosition;
    long long units = 0;
    if (!doc->IsLoadedFromSmf()) {
        const int ms = doc->GetTimebaseMs() > 0 ? doc->GetTimebaseMs() : 4;
        units = 2000000LL / ms / kScoreUnitTicks;
    } else if (const int us = doc->GetTimebaseMicros(); us > 0) {
        units = 2000000000LL / us / kScoreUnitTicks;
    } else {
        units = static_cast<long long>(SongMsToTick(*doc, 2000000) / double(kScoreUnitTicks));
    }
    if (units + 1 > kScoreMaxPosition) units = kScoreMaxPosition;
    return int(std::max(0LL, units));
}

int ScoreHScrollTarget(int code, int position, int current, int maximum)
{
    int p = current;
    switch (code) {
    case SB_LINEUP: p = current - 1; break;
    case SB_LINEDOWN: p = current + 1; break;
    // A page is 5 units and stops at the ends: from 3 it goes to 0, and with a maximum of 100 it
    // goes from 97 to 100.
    case SB_PAGEUP: p = current <= 4 ? 0 : current - 5; break;
    case SB_PAGEDOWN: p = current >= maximum - 4 ? maximum : current + 5; break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = maximum; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = position; break;
    default: break;
    }
    // std::clamp needs an upper bound no lower than the lower one, so a negative maximum counts as
    // 0. Unknown codes keep the current position but are clamped too.
    return std::clamp(p, 0, std::max(0, maximum));
}

int ScoreVScrollTarget(int code, int position, int current, int first, int last, int page)
{
    int p = current;
    switch (code) {
    case SB_LINEUP: p = current - 1; break;
    case SB_LINEDOWN: p = current + 1; break;
    case SB_PAGEUP: p = current - page; break;
    case SB_PAGEDOWN: p = current + page; break;
    case SB_TOP: p = first; break;
    case SB_BOTTOM: p = last; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = position; break;
    default: break;
    }
    // When last is below first there is nothing to scroll, and the result is first.
    return std::clamp(p, first, std::max(first, last));
}

std::vector<ScoreRulerLine> ScoreRuler(int hpos, int stripLeft, int stripRight, int maximum, uint32_t* visibleEndTick)
{
    std::vector<ScoreRulerLine> lines;
    // The extra one covers a unit only partly in view; a strip with no width still gets one line.
    const int fit = std::max(0, stripRight - stripLeft) / kScoreUnitPixels + 1;
    bool stopped = false;
    int i = 0;
    for (; i < fit; ++i) {
        const int unit = hpos + i;
        const bool dark = unit % 5 == 0;
        lines.push_back({unit, stripLeft + i * kScoreUnitPixels, dark, dark && unit <= maximum});
        // The first line past the maximum is kept as the closing line, then the loop ends. With
        // hpos 8, maximum 10 and enough room the lines are 8, 9, 10 and 11. A closing line on a
        // multiple of 5 is dark, but its last flag stays false.
        if (unit > maximum) {
            stopped = true;
            break;
        }
    }
    if (visibleEndTick) {
        // The end is exclusive: maximum + 1 units after an early stop, otherwise the unit after
        // the last line drawn.
        const uint32_t endUnit = stopped ? uint32_t(maximum + 1) : uint32_t(hpos + i);
        *visibleEndTick = endUnit * kScoreUnitTicks;
    }
    return lines;
}

ScoreDrumName ScoreDrumNameOf(ChipMode chipMode, ContentsClass contentsClass, int makerId, int modeSetting, int program,
                              bool bankZeroRow10)
{
    if (modeSetting < 0 || modeSetting > 2) return {};
    const bool f4 = modeSetting == 0;
    // This case never looks at the program. Classes 1 and 7 depend on the maker, with no name for
    // maker 3; whatever isn't singled out gets kDrumF2Pcm.
    if (bankZeroRow10) {
        if (IsClass1Or7(contentsClass)) {
            if (makerId == 3) return {};
            if (makerId == 1 || makerId == 2 || makerId == 5) return {f4 ? kDrumF4Pcm : kDrumF2Pcm, 0};
        }
        return {kDrumF2Pcm, 0};
    }
    if (program < 0 || program > 10) return {};
    // The same program can mean different user drums: program 5 is user drum 5 for these classes
    // in chip mode kZr3, but user drum 4 in the switch below, where two presets come first.
    const bool ownClass = contentsClass == contents::kClass4 || contentsClass == contents::kClass6;
    if (ownClass && chipMode == chip::kZr3) {
        // Programs 1 to 9 are the user drums 1 to 9.
        if (program == 0 || program == 10) return {f4 && program == 0 ? kDrumF4 : kDrumF2, 0};
        return {kDrumUser, program};
    }
    // Chip mode 5, and every other contents class: two preset kits first.
    switch (program) {
    case 0: return {f4 ? kDrumF4Pcm : kDrumF2Pcm, 0};
    case 1: return {f4 ? kDrumF4 : kDrumF2, 0};
    case 10:
        if (!ownClass && f4 && IsClass1Or7(contentsClass) && makerId != 4) return {kDrumF4Pcm, 0};
        return {kDrumF2Pcm, 0};
    default: return {kDrumUser, program - 1};
    }
}
