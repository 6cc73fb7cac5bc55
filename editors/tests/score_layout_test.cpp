// The Score Window's geometry without a window: columns, frame rows, hit
// test, the horizontal limit, scroll steps, the ruler and the drum names.
#include "editors/score_layout.h"

#include "app/wheel_wnd.h"
#include "core/services/modes.h"
#include "core/tests/support/fake_app_services.h"
#include "core/document/zr1_doc.h"

#include <gtest/gtest.h>

namespace {

ScoreModeInfo Mode(ChipMode chipMode, ContentsClass cc, bool gv = false, int maker = 1, int setting = 0)
{
    ScoreModeInfo info;
    info.chipMode = chipMode;
    info.contentsClass = cc;
    info.makerId = maker;
    info.gvOn = gv;
    info.hasDocument = true;
    info.modeSetting = setting;
    return info;
}

TEST(ScoreColumnsTest, WidthsFollowTheChipModeAndContentsClass)
{
    const ScoreColumns zr1 = SetupScoreColumns(Mode(chip::kZr1, contents::FromNumber(0)));
    EXPECT_EQ(zr1.total, 380);
    EXPECT_EQ(zr1.rows, 4);
    EXPECT_EQ(zr1.extraRow, 0);
    EXPECT_EQ(zr1.width[kColRegion], 60);

    // Contents class 2: KS is there only because GV is on.
    const ScoreColumns gvOff = SetupScoreColumns(Mode(chip::kZr5, contents::kClass2, false));
    const ScoreColumns gvOn = SetupScoreColumns(Mode(chip::kZr5, contents::kClass2, true));
    EXPECT_EQ(gvOff.width[kColKS], 0);
    EXPECT_EQ(gvOn.width[kColKS], 30);
    EXPECT_EQ(gvOn.width[kColGV], 30);
    EXPECT_EQ(gvOn.width[kColVS], 30);
    EXPECT_EQ(gvOn.width[kColAL], 30);

    const ScoreColumns tunlet = SetupScoreColumns(Mode(chip::kZr5, contents::kClass4));
    for (int c : {kColKS, kColVS, kColLED, kColCTyp, kColAL, kColGV}) EXPECT_EQ(tunlet.width[c], 0) << c;
    EXPECT_EQ(tunlet.width[kColCv], 20);
    EXPECT_EQ(tunlet.total, 435);

    // Makers 7 and 8 of the melody classes drop VS/LED and LED.
    EXPECT_EQ(SetupScoreColumns(Mode(chip::kZr3, contents::kClass1, false, 7)).width[kColVS], 0);
    EXPECT_EQ(SetupScoreColumns(Mode(chip::kZr3, contents::kClass7, false, 8)).width[kColVS], 30);
    EXPECT_EQ(SetupScoreColumns(Mode(chip::kZr3, contents::kClass7, false, 8)).width[kColLED], 0);
    // The AL column needs a document and mode setting 0 or 1.
    EXPECT_EQ(SetupScoreColumns(Mode(chip::kZr5, contents::kClass3, false, 1, 2)).width[kColAL], 0);
    ScoreModeInfo noDoc = Mode(chip::kZr5, contents::kClass3);
    noDoc.hasDocument = false;
    EXPECT_EQ(SetupScoreColumns(noDoc).width[kColAL], 0);
    // Mode setting 2 takes the stream-PCM row away in chip modes 3 and 5, not 2.
    EXPECT_EQ(SetupScoreColumns(Mode(chip::kZr5, contents::kClass3, false, 1, 2)).extraRow, 0);
    EXPECT_EQ(SetupScoreColumns(Mode(chip::kZr2, contents::FromNumber(0), false, 1, 2)).extraRow, 1);
    // A channel row each in the other chip modes, and in a value that is none.
    for (const ChipMode mode : {chip::kZr2, chip::kZr3, chip::kZr5, chip::FromNumber(4)})
        EXPECT_EQ(SetupScoreColumns(Mode(mode, contents::kClass3)).rows, 16) << mode;
}

TEST(ScoreFrameTest, HeightCountsTheRowsOfTheChipModeAndModeSetting)
{
    CEditorMetrics m;
    m.captionHeight = 20;
    m.hScrollHeight = 16;
    m.frameHeight = 4;
    EXPECT_EQ(ScoreFrameMaxHeight(ScoreFrameRows(chip::kZr1, 0), m), 4 * 20 + 44 + 20 + 16 + 8 + 5);
    EXPECT_EQ(ScoreFrameMaxHeight(ScoreFrameRows(chip::kZr5, 0), m), 17 * 20 + 44 + 20 + 16 + 8 + 5);
    EXPECT_EQ(ScoreFrameRows(chip::kZr5, 1), 17);
    EXPECT_EQ(ScoreFrameRows(chip::kZr5, 2), 16);
    EXPECT_EQ(ScoreFrameRows(chip::kZr2, 2), 16);
    EXPECT_EQ(ScoreFrameRows(chip::FromNumber(4), 0), 0);
    // Chip mode 1 has its four channels and no stream-PCM row in any
    // setting; the other modes have the row with settings 0 and 1.
    for (const int setting : {0, 1, 2}) EXPECT_EQ(ScoreFrameRows(chip::kZr1, setting), 4) << setting;
    EXPECT_EQ(ScoreFrameRows(chip::kZr2, 0), 17);
    EXPECT_EQ(ScoreFrameRows(chip::kZr3, 1), 17);
    EXPECT_EQ(ScoreFrameRows(chip::kZr3, 2), 16);
}

TEST(ScoreHitTestTest, ColumnsRowsAndTheDeadZones)
{
    const ScoreColumns zr1 = SetupScoreColumns(Mode(chip::kZr1, contents::FromNumber(0))); // Ch 0-19, Mute 20-49, Vo 50-74 ...
    const QRect data = ScoreDataArea(QRect(0, 0, 800, 300), 16, 16);  // y 24..283, x ..783
    struct Case {
        QPoint point;
        int vpos;
        int code;
        int row;
    };
    const Case cases[] = {
        {{5, 23}, 1, -1, -1},      // above the header
        {{5, 24}, 1, -1, -1},      // the header's top line
        {{5, 30}, 1, kColCh, 0},   // the header row
        {{5, 44}, 1, -1, -1},      // a grid line
        {{5, 64}, 1, -1, -1},      // the next one
        {{5, 45}, 1, kColCh, 1},
        {{25, 70}, 1, kColMute, 2},
        {{25, 70}, 3, kColMute, 4}, // scrolled down two rows
        {{379, 50}, 1, kColName, 1},
        {{380, 50}, 1, kColTime, 1}, // the time strip starts at the total width
        {{783, 50}, 1, kColTime, 1},
        {{784, 50}, 1, -1, -1},      // on the vertical bar
        {{50, 284}, 1, -1, -1},      // below the data area
    };
    for (const Case& c : cases) {
        int row = -1;
        EXPECT_EQ(ScoreHitTest(zr1, data, c.vpos, c.point, &row), c.code) << c.point.x() << "," << c.point.y();
        if (c.code >= 0) {
            EXPECT_EQ(row, c.row) << c.point.x() << "," << c.point.y();
        }
    }
    // Hidden columns never match: chip mode 1 has no KS.
    for (int x = 0; x < zr1.total; ++x) EXPECT_NE(ScoreHitTest(zr1, data, 1, {x, 50}), kColKS);
}

TEST(ScoreScrollTest, MaximumPositionByTimebase)
{
    ScopedFakeServices services;
    EXPECT_EQ(ScoreMaxScrollPosition(nullptr), 32766);
    CZR1Doc doc;
    doc.SetLoadKind(0);
    struct Case {
        int ms;
        int expected;
    };
    for (const Case& c : {Case{4, 2500}, Case{0, 2500}, Case{1, 10000}, Case{20, 500}}) {
        doc.SetTimebaseMs(c.ms);
        if (c.ms == 0) {
            ASSERT_EQ(doc.GetTimebaseMs(), 0);
        }
        EXPECT_EQ(ScoreMaxScrollPosition(&doc), c.expected) << c.ms;
    }
    doc.SetLoadKind(5); // from a Standard MIDI File
    ASSERT_TRUE(doc.SetTimebaseMicros(100));
    EXPECT_EQ(ScoreMaxScrollPosition(&doc), 32766);
    ASSERT_TRUE(doc.SetTimebaseMicros(4000));
    EXPECT_EQ(ScoreMaxScrollPosition(&doc), 2500);
}

TEST(ScoreScrollTest, StepsOfBothBars)
{
    // Horizontal: pages of 5 that snap to the ends within 4.
    EXPECT_EQ(ScoreHScrollTarget(SB_PAGEDOWN, 0, 10, 100), 15);
    EXPECT_EQ(ScoreHScrollTarget(SB_PAGEDOWN, 0, 96, 100), 100);
    EXPECT_EQ(ScoreHScrollTarget(SB_PAGEDOWN, 0, 95, 100), 100);
    EXPECT_EQ(ScoreHScrollTarget(SB_PAGEDOWN, 0, 94, 100), 99);
    EXPECT_EQ(ScoreHScrollTarget(SB_PAGEUP, 0, 4, 100), 0);
    EXPECT_EQ(ScoreHScrollTarget(SB_PAGEUP, 0, 5, 100), 0);
    EXPECT_EQ(ScoreHScrollTarget(SB_PAGEUP, 0, 9, 100), 4);
    EXPECT_EQ(ScoreHScrollTarget(SB_LINEUP, 0, 0, 100), 0);
    EXPECT_EQ(ScoreHScrollTarget(SB_LINEDOWN, 0, 100, 100), 100);
    EXPECT_EQ(ScoreHScrollTarget(SB_BOTTOM, 0, 3, 100), 100);
    EXPECT_EQ(ScoreHScrollTarget(SB_THUMBTRACK, 42, 3, 100), 42);
    // Vertical: within the first row and the last (stream-PCM) row.
    EXPECT_EQ(ScoreVScrollTarget(SB_LINEUP, 0, 1, 1, 17, 1), 1);
    EXPECT_EQ(ScoreVScrollTarget(SB_PAGEDOWN, 0, 16, 1, 17, 3), 17);
    EXPECT_EQ(ScoreVScrollTarget(SB_BOTTOM, 0, 1, 1, 16, 1), 16);
    EXPECT_EQ(ScoreVScrollTarget(SB_THUMBPOSITION, 40, 1, 1, 17, 1), 17);
}

TEST(ScoreRulerTest, LinesAndLabelsUpToTheMaximum)
{
    uint32_t end = 0;
    // From 0 across 300 px: seven lines, dark and labelled every fifth unit.
    auto lines = ScoreRuler(0, 100, 400, 2500, &end);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].x, 100);
    EXPECT_TRUE(lines[0].labelled);
    EXPECT_FALSE(lines[1].dark);
    EXPECT_TRUE(lines[5].labelled);
    EXPECT_EQ(lines[5].x, 350);
    EXPECT_EQ(end, 7u * 200);

    // Near the end: the last labelled unit is the maximum (label 500), and
    // the ruler stops one line after it.
    lines = ScoreRuler(2490, 0, 1000, 2500, &end);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().unit, 2501);
    int lastLabel = -1;
    for (const ScoreRulerLine& l : lines)
        if (l.labelled) lastLabel = l.unit / 5;
    EXPECT_EQ(lastLabel, 500);
    EXPECT_EQ(end, 2501u * 200);
    // A maximum that is not a multiple of five: the dark line beyond it has no label.
    lines = ScoreRuler(2495, 0, 1000, 2499, &end);
    EXPECT_EQ(lines.back().unit, 2500);
    EXPECT_FALSE(lines.back().labelled);
}

TEST(ScoreDrumNamesTest, TheTableOfNames)
{
    struct Case {
        ChipMode chip;
        ContentsClass cc;
        int maker, setting, program;
        bool row10;
        int kind, number;
    };
    const Case cases[] = {
        {chip::kZr3, contents::kClass4, 1, 0, 0, false, kDrumF4, 0},
        {chip::kZr3, contents::kClass4, 1, 0, 1, false, kDrumUser, 1},
        {chip::kZr3, contents::kClass6, 1, 0, 9, false, kDrumUser, 9},
        {chip::kZr3, contents::kClass4, 1, 0, 10, false, kDrumF2, 0},
        {chip::kZr3, contents::kClass4, 1, 1, 0, false, kDrumF2, 0},
        {chip::kZr5, contents::kClass4, 1, 0, 0, false, kDrumF4Pcm, 0},
        {chip::kZr5, contents::kClass4, 1, 0, 1, false, kDrumF4, 0},
        {chip::kZr5, contents::kClass4, 1, 0, 2, false, kDrumUser, 1},
        {chip::kZr5, contents::kClass4, 1, 0, 9, false, kDrumUser, 8},
        {chip::kZr5, contents::kClass4, 1, 0, 10, false, kDrumF2Pcm, 0},
        {chip::kZr5, contents::kClass6, 1, 2, 1, false, kDrumF2, 0},
        {chip::kZr5, contents::kClass1, 1, 0, 10, false, kDrumF4Pcm, 0},
        {chip::kZr5, contents::kClass1, 4, 0, 10, false, kDrumF2Pcm, 0},
        {chip::kZr5, contents::kClass2, 1, 0, 10, false, kDrumF2Pcm, 0},
        {chip::kZr5, contents::kClass2, 1, 1, 0, false, kDrumF2Pcm, 0},
        {chip::kZr5, contents::kClass2, 1, 3, 0, false, 0, 0},  // a setting outside 0..2
        {chip::kZr5, contents::kClass2, 1, 0, 11, false, 0, 0}, // a program above 10
        {chip::kZr5, contents::kClass1, 2, 0, 0, true, kDrumF4Pcm, 0},
        {chip::kZr5, contents::kClass7, 5, 1, 0, true, kDrumF2Pcm, 0},
        {chip::kZr5, contents::kClass1, 3, 0, 0, true, 0, 0},
        {chip::kZr5, contents::kClass7, 4, 0, 0, true, kDrumF2Pcm, 0},
        {chip::kZr3, contents::kClass3, 1, 0, 0, true, kDrumF2Pcm, 0},
    };
    for (const Case& c : cases) {
        const ScoreDrumName name = ScoreDrumNameOf(c.chip, c.cc, c.maker, c.setting, c.program, c.row10);
        EXPECT_EQ(name.kind, c.kind) << c.chip << " cc" << c.cc << " m" << c.maker << " s" << c.setting << " p" << c.program;
        if (c.kind == kDrumUser) {
            EXPECT_EQ(name.number, c.number) << c.program;
        }
    }
}

} // namespace
