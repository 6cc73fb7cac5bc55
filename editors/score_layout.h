#pragma once
// The Score Window's geometry without a window: its columns by chip mode and
// contents class, the frame's height, the hit test, the horizontal limit,
// the scroll steps, the ruler and the drum names of the Name column. The
// view and its painting use these; so do the tests, directly.
#include "core/services/modes.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

class CZR1Doc;

// Column codes of the table, left to right; code 17 is the time strip.
enum ScoreColumn {
    kColCh, kColKS, kColVS, kColLED, kColCTyp, kColGV, kColAL, kColMute, kColVo, kColC, kColCR,
    kColBM, kColBL, kColPch, kColRegion, kColName, kColCv,
    kScoreColumnCount,
    kColTime = kScoreColumnCount,
};

// What the column layout depends on.
struct ScoreModeInfo {
    ChipMode chipMode = chip::kZr1;
    ContentsClass contentsClass;
    int makerId = 0;
    bool gvOn = false;
    bool hasDocument = false;
    int modeSetting = 0; // the profile's ZR-3 mode setting
};

// The table: a width per column (0 hidden), their sum, the channel rows and
// whether the stream-PCM row follows them.
struct ScoreColumns {
    std::array<int, kScoreColumnCount> width{};
    int total = 0;
    int rows = 16;
    int extraRow = 0;

    int Start(int column) const;
};

ScoreColumns SetupScoreColumns(const ScoreModeInfo& info);
// The KS, VS, LED and CTyp cells take part except in contents classes 4 and 6.
bool IsStatusColumnAvailable(ContentsClass contentsClass);

// The system's sizes the Score Window's frame and view are laid out with.
// Tests and the benchmark set them; the program takes them from the style.
struct CEditorMetrics {
    int captionHeight = 0;   // an MDI child's title bar
    int hScrollHeight = 0;   // a horizontal scroll bar
    int vScrollWidth = 0;    // a vertical scroll bar
    int frameHeight = 0;     // one sizing frame of an MDI child
    int bitsPerPixel = 32;   // of the display; below 15 the bars are flat
    static CEditorMetrics FromStyle();
};

// Row count the frame is sized for: the channels a song of the mode plays
// (4 in chip mode 1, else 16) and, but in chip mode 1, the stream-PCM row
// with mode setting 0 or 1; 0 in a value that is no chip mode.
int ScoreFrameRows(ChipMode chipMode, int modeSetting);
// The tallest the Score Window's frame may be.
int ScoreFrameMaxHeight(int rows, const CEditorMetrics& metrics);

// Layout constants of the view.
inline constexpr int kScorePanelHeight = 24;  // the control panel strip
inline constexpr int kScoreRowHeight = 20;
inline constexpr int kScoreHeaderBottom = kScorePanelHeight + kScoreRowHeight; // 44
inline constexpr int kScoreUnitPixels = 50;   // pixels of one scroll unit
inline constexpr int kScoreUnitTicks = 200;   // ticks of one scroll unit
inline constexpr int kScoreLabelTicks = 1000; // ticks of one labelled ruler division
inline constexpr int kScoreMaxPosition = 32766;

inline uint32_t ScoreTicksToPixels(uint32_t ticks) { return ticks * kScoreUnitPixels / kScoreUnitTicks; }
inline uint32_t ScorePixelsToTicks(uint32_t pixels) { return pixels * kScoreUnitTicks / kScoreUnitPixels; }

// The data area: the client rectangle below the panel, left of the vertical
// and above the horizontal scroll bar.
QRect ScoreDataArea(const QRect& client, int vScrollWidth, int hScrollHeight);

// The column code under a point, or -1 (above the header, below the data
// area, on a grid line, in no column); row gets 0 in the header, else the
// 1-based row under the point at vertical position vpos.
int ScoreHitTest(const ScoreColumns& columns, const QRect& dataArea, int vpos, QPoint point, int* row = nullptr);

// The last horizontal scroll position: 2,000,000 ms of song time in scroll
// units, at most 32766 (also without a document).
int ScoreMaxScrollPosition(const CZR1Doc* doc);

// Scroll codes of the bars' steps (the SB_ codes of app/wheel_wnd.h).
// Horizontal: line +-1, page +-5 (to the end when within 4 of it), top,
// bottom, thumb; within 0..maximum.
int ScoreHScrollTarget(int code, int position, int current, int maximum);
// Vertical: line +-1, page +-page, top, bottom, thumb; within first..last.
int ScoreVScrollTarget(int code, int position, int current, int first, int last, int page);

// One line of the time ruler.
struct ScoreRulerLine {
    int unit;       // scroll unit the line starts
    int x;          // its x in the view
    bool dark;      // every fifth unit
    bool labelled;  // a dark line within the maximum: labelled unit / 5
};
// The lines from position hpos across a strip [stripLeft, stripRight): as
// many as fit plus one, ending after the first unit beyond the maximum.
// visibleEndTick gets the end of the tick range the strip shows.
std::vector<ScoreRulerLine> ScoreRuler(int hpos, int stripLeft, int stripRight, int maximum, uint32_t* visibleEndTick);

// The Name column's drum names (chip modes 3 and 5), in the order of the
// string table's list: kind 0 is no name, and "Drum User%1" takes a number.
enum ScoreDrum { kDrumNone, kDrumF4, kDrumF2, kDrumF4Pcm, kDrumF2Pcm, kDrumUser };
struct ScoreDrumName {
    int kind = kDrumNone;
    int number = 0;
};
// bank 125 by program, or bank 0 on channel row 10 (bankZeroRow10 true).
ScoreDrumName ScoreDrumNameOf(ChipMode chipMode, ContentsClass contentsClass, int makerId, int modeSetting, int program,
                              bool bankZeroRow10);
