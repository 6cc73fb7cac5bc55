// The Event Density and STM Size graphs: the measure and time grids, the
// value scale, the samples, the limits and the windows' commands.
#include "editors/editor_windows.h"
#include "editors/graph_view.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/main_frame.h"
#include "app/tests/support/startup_fixture.h"
#include "app/wheel_wnd.h"
#include "core/services/editor_view_services.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <vector>

namespace {

// Drops the pixel positions and keeps the texts in grid order, so a test can check the numbering
// without working out where each label sits.
std::vector<QString> LabelTexts(const GraphGrid& grid)
{
    std::vector<QString> texts;
    for (const auto& label : grid.labels) texts.push_back(label.second);
    return texts;
}

// The arguments after the signatures are 480 ticks a quarter, a start at tick 0, 10 ticks a pixel,
// and the plot's left and right edges. A tick is drawn at 40 + tick / 10. Both edges count: lines
// fall on quarters 0 to 10, so there are 11 of them and the last is at x 520.
TEST(GraphGridTest, ThreeFourAtZoomTenLinesEveryQuarterAndBarsEveryThreeQuarters)
{
    // zoom 10: 48 pixels a quarter, a plot of 480 pixels shows 10 quarters.
    const GraphGrid grid = MeasureGrid({{0, 3, 2}}, 480, 0, 10, 40, 520);
    ASSERT_EQ(grid.lines.size(), 11u);
    for (std::size_t i = 0; i < grid.lines.size(); ++i) EXPECT_EQ(grid.lines[i], 40 + int(i) * 48);
    // A 3/4 bar is 3 * 480 = 1440 ticks or 144 pixels, which puts labels at 40, 184, 328 and 472.
    // The next bar would start at 616, past the right edge.
    ASSERT_EQ(grid.labels.size(), 4u);
    EXPECT_EQ(LabelTexts(grid), (std::vector<QString>{"1", "2", "3", "4"}));
    EXPECT_EQ(grid.labels[1].first, 40 + 144);
}

TEST(GraphGridTest, ABarNumberFollowsASignatureChange)
{
    // 4/4 for two bars, then 3/4 from tick 3840: bar 3 starts there.
    const GraphGrid grid = MeasureGrid({{0, 4, 2}, {3840, 3, 2}}, 480, 0, 10, 40, 40 + 7200 / 10);
    // The 4/4 bars are 1920 ticks or 192 pixels wide, so the change at tick 3840 lies at 40 + 384.
    // From there the step is 144 pixels: 40 + 528 and 40 + 672. The numbering runs on through the
    // change and does not start again at 1.
    std::vector<std::pair<int, QString>> expected = {
        {40, "1"}, {40 + 192, "2"}, {40 + 384, "3"}, {40 + 528, "4"}, {40 + 672, "5"}};
    EXPECT_EQ(grid.labels, expected);
}

TEST(GraphGridTest, ZoomFiveHundredDrawsEveryThirtyTwoQuartersAndLabelsOnlyBarLines)
{
    const GraphGrid grid = MeasureGrid({{0, 3, 2}}, 480, 0, 500, 40, 40 + 400);
    // A line every 15360 ticks (31 pixels at 500 ticks a pixel).
    ASSERT_GE(grid.lines.size(), 3u);
    // One quarter is less than a pixel wide at this zoom, so lines for each quarter would fall on
    // top of each other. The positions are whole pixels: 15360 / 500 is 30.72, and the fraction is
    // dropped.
    EXPECT_EQ(grid.lines[1] - grid.lines[0], 15360 / 500);
    // 15360 is no multiple of the 1440-tick bar, 46080 is.
    std::vector<QString> texts = LabelTexts(grid);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "1");
    if (texts.size() > 1) {
        // Tick 46080 is the first line after tick 0 that is also a bar line. 46080 / 1440 = 32
        // bars have passed by then, so the label reads 33.
        EXPECT_EQ(texts[1], "33");
    }
    EXPECT_LT(grid.labels.size(), grid.lines.size());
}

TEST(GraphGridTest, SignaturesWithoutLengthsCountNoBarsAndDrawNothing)
{
    // The third value is a power of two, so {0, 4, 31} means 4/2^31. A bar lasts 480 * 4 *
    // numerator / 2^power ticks. Numerator 0 makes that 0, and so do the large powers in whole
    // ticks: 1920 / 2^30 is less than one tick. A grid that stepped by such a length would never
    // move forward.
    const GraphTimeSig broken[] = {{0, 0, 2}, {0, 4, 31}, {0, 4, 40}, {0, 1, 30}, {0, 255, 255}};
    for (const GraphTimeSig& sig : broken) {
        const GraphGrid grid = MeasureGrid({sig}, 480, 0, 10, 40, 1000);
        EXPECT_TRUE(grid.labels.empty()) << sig.numerator << "/2^" << sig.denominatorPower;
        if (sig.denominatorPower >= 30 || sig.numerator == 0) {
            EXPECT_TRUE(grid.lines.empty());
        }
    }
    // A broken signature between good ones adds no bars.
    const GraphGrid grid = MeasureGrid({{0, 4, 2}, {1920, 0, 2}, {3840, 4, 2}}, 480, 0, 10, 40, 40 + 576);
    // Bars 1 and 2, nothing while the broken one holds, then bar 3.
    EXPECT_EQ(LabelTexts(grid), (std::vector<QString>{"1", "2", "3"}));
}

TEST(GraphGridTest, TimeModeLabelsSecondsByTheZoom)
{
    // The arguments are the start in ms, the ms a pixel, and the two edges. 100 pixels at 40 ms
    // show 4000 ms. Nine lines over that span, both ends included, are one each 500 ms, while only
    // the whole seconds carry a label.
    const GraphGrid near = TimeGrid(0, 40, 40, 40 + 100);
    EXPECT_EQ(near.lines.size(), 9u);
    EXPECT_EQ(LabelTexts(near), (std::vector<QString>{"0", "1", "2", "3", "4"}));
    // 200 pixels at 100 ms show 20 seconds, and the labels thin out to one in five seconds.
    const GraphGrid far = TimeGrid(0, 100, 40, 40 + 200);
    EXPECT_EQ(LabelTexts(far), (std::vector<QString>{"0", "5", "10", "15", "20"}));
    // The plot runs from 1200 to 1200 + 20 * 40 = 2000 ms. Second 1 is already scrolled away, and
    // second 2 lies exactly on the right edge, which still counts.
    const GraphGrid scrolled = TimeGrid(1200, 40, 40, 40 + 20);
    EXPECT_EQ(LabelTexts(scrolled), (std::vector<QString>{"2"}));
}

TEST(GraphLimitsTest, LimitsByContentsClass)
{
    for (int n = 0; n <= 9; ++n) {
        const ContentsClass cc = contents::FromNumber(n);
        const bool density = n == 1 || n == 2 || n == 3 || n == 6 || n == 8;
        EXPECT_EQ(EventDensityLimit(cc), density ? 1000 : 0) << cc;
        const bool stm = n == 2 || n == 3 || n == 8;
        EXPECT_EQ(StmSizeLimit(cc, 8000), stm ? 8000 : 0) << cc;
    }
    // Class 2 has a limit when the size is 8000, as the loop shows. The largest 32-bit value means
    // that there is none, and it must come back as 0 and not as a huge or negative number.
    EXPECT_EQ(StmSizeLimit(contents::kClass2, 0xFFFFFFFFu), 0) << "no limit in the chip mode";
}

// SetUp registers the editor windows before Start runs InitInstance, and each test then calls
// Start with its contents class. No document is set here, so the views get their data straight
// from SetFigures.
class GraphWindowTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        app.SetWindowRegistration([](CMainFrame& frame) { RegisterEditorWindows(frame); });
    }
    // A failing ASSERT in here leaves only this helper, not the test that called it.
    void Start(int contentsClass)
    {
        WriteIni(contentsClass, 1, 1);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1000, 800);
        frame->show();
    }
    // Gives null when the window is not open, so the tests can check for it before they use the
    // view. The view is found by its control id inside the editor window, and the template
    // argument has to match the window kind.
    template <class View>
    View* ViewOf(WindowKind kind)
    {
        CEditorFrame* window = frame->GetWindow(kind);
        return window ? FindByCtrlId<View>(window, ctl::kEditorView) : nullptr;
    }
    CMainFrame* frame = nullptr;
};

TEST_F(GraphWindowTest, TheCommandsToggleTheWindowsWhichTheDocumentFinds)
{
    Start(2);
    EXPECT_EQ(frame->GetOpenEventDensView(), nullptr);
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowEventDensity));
    auto* density = ViewOf<CEventDensView>(WindowKind::kEventDensity);
    ASSERT_NE(density, nullptr);
    // The frame hands out the view by its interface, so the cast compares pointers of the same
    // type.
    EXPECT_EQ(frame->GetOpenEventDensView(), static_cast<IEventDensView*>(density));
    EXPECT_EQ(density->GetLimit(), 1000);
    EXPECT_EQ(frame->GetWindow(WindowKind::kEventDensity)->windowTitle(), QString("Event Density Window"));
    EXPECT_GE(frame->GetWindow(WindowKind::kEventDensity)->minimumHeight(), 280);
    ASSERT_TRUE(frame->Router().Execute(cmd::kWindowEventDensity));
    EXPECT_EQ(frame->GetWindow(WindowKind::kEventDensity), nullptr) << "a second command closes it";
    EXPECT_EQ(frame->GetOpenEventDensView(), nullptr);

    CEditorFrame* stm = frame->OpenWindow(WindowKind::kStmSize);
    ASSERT_NE(stm, nullptr);
    auto* stmView = ViewOf<CStmSizeView>(WindowKind::kStmSize);
    ASSERT_NE(stmView, nullptr);
    EXPECT_EQ(frame->GetOpenStmSizeView(), static_cast<IStmSizeView*>(stmView));
    // Without a document the rebuild leaves an empty graph.
    frame->GetOpenStmSizeView()->Rebuild();
    EXPECT_TRUE(stmView->Samples().empty());
}

TEST_F(GraphWindowTest, ValuesScaleToTheFullScaleAndTheLimitShades)
{
    Start(4);
    frame->OpenWindow(WindowKind::kEventDensity);
    auto* density = ViewOf<CEventDensView>(WindowKind::kEventDensity);
    ASSERT_NE(density, nullptr);
    EXPECT_EQ(density->GetLimit(), 0) << "class 4: no limit";
    density->resize(600, 400);
    // No time signatures are passed, and the last argument is -1 here, where the STM Size view
    // below gets its peak of 9000.
    density->SetFigures({{0, 5000, 0}, {500, 800, 240}}, {}, 1000, 0, -1);
    const QRect plot = density->PlotRect();
    const std::vector<QPoint> points = density->SamplePoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], QPoint(plot.left(), plot.top())) << "5000 is drawn at the top (capped at 1600)";
    // 800 lies under the cap of 1600, so it is placed by the plain scale and not moved to the top.
    EXPECT_EQ(points[1].y(), density->ValueY(800));
    EXPECT_EQ(density->ValueLabels().back(), 1500);

    // Class 4 paints no shading.
    QImage image(density->viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    density->render(painter);
    painter.end();
    EXPECT_NE(image.pixel(plot.left() + 3, plot.top() + 3), qRgb(0xFF, 0xE1, 0xE1));

    frame->OpenWindow(WindowKind::kStmSize);
    auto* stm = ViewOf<CStmSizeView>(WindowKind::kStmSize);
    ASSERT_NE(stm, nullptr);
    stm->resize(600, 400);
    stm->SetLimit(8000);
    stm->SetFigures({{200, 9000, 96}, {700, 100, 336}}, {}, 1000, 0, 9000);
    // The limit is 8000 and the peak 9000, so the scale has to reach above both. The top value of
    // 10000 gets no label of its own, which is why the expected list ends at 9000.
    EXPECT_EQ(stm->FullScale(), 10000);
    std::vector<int> expected;
    for (int v = 0; v <= 9000; v += 1000) expected.push_back(v);
    EXPECT_EQ(stm->ValueLabels(), expected);
    // Two samples went in and the first is at 200 ms. The added one at time 0 makes three.
    ASSERT_EQ(stm->Samples().size(), 3u);
    EXPECT_EQ(stm->Samples()[0].timeMs, 0u) << "(0, 0, 0) goes in front of a late first sample";
    EXPECT_EQ(stm->Samples()[0].rate, 0u);
    EXPECT_EQ(stm->horizontalScrollBar()->maximum(), 1100);

    QImage shaded(stm->viewport()->size(), QImage::Format_RGB32);
    QPainter p2(&shaded);
    stm->render(p2);
    p2.end();
    const QRect stmPlot = stm->PlotRect();
    const int limitY = stm->ValueY(8000);
    // Both probes are three pixels inside the right edge. One is just below the top of the plot
    // and one just below the line for 8000, so together they show that the shading covers only the
    // part above the limit.
    EXPECT_EQ(shaded.pixel(stmPlot.right() - 3, stmPlot.top() + 2), qRgb(0xFF, 0xE1, 0xE1));
    EXPECT_EQ(shaded.pixel(stmPlot.right() - 3, limitY + 3), qRgb(255, 255, 255)) << "below the limit: white";

    // Five-figure labels fit left of the axis, which moves right for them;
    // four figures keep it at 40 pixels.
    EXPECT_EQ(stmPlot.left(), 40);
    stm->SetLimit(12000);
    stm->SetFigures({{200, 9000, 96}}, {}, 1000, 0, 9000);
    // The samples still peak at 9000, so it is the limit that stretches the labels to 12000.
    ASSERT_EQ(stm->ValueLabels().back(), 12000);
    const int room = stm->PlotRect().left() - 5;
    EXPECT_GE(room, QFontMetrics(stm->font()).horizontalAdvance(QStringLiteral("12000")));
    // The axis position belongs to each view: the wider labels of the STM Size graph leave the
    // density graph's axis where it was.
    EXPECT_EQ(density->PlotRect().left(), 40);
}

TEST_F(GraphWindowTest, ScrollingClampsAndBrokenSignaturesPaint)
{
    Start(2);
    frame->OpenWindow(WindowKind::kEventDensity);
    auto* view = ViewOf<CEventDensView>(WindowKind::kEventDensity);
    ASSERT_NE(view, nullptr);
    view->resize(500, 300);
    view->SetFigures({{0, 100, 0}, {500, 200, 480}}, {{0, 0, 2}, {960, 4, 31}}, 5000, 480, -1);
    EXPECT_EQ(view->Zoom(), 40);
    // The vertical scroll codes change the zoom and not a position. A line step is 1, and a thumb
    // position is held between 1 and 500: 900 gives 500 and -3 gives 1.
    view->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(view->Zoom(), 41);
    view->OnVScroll(SB_THUMBTRACK, 900);
    EXPECT_EQ(view->Zoom(), 500);
    // A page is the time the plot shows: 500 ms a pixel times its width in pixels.
    EXPECT_EQ(view->horizontalScrollBar()->pageStep(), 500 * view->PlotRect().width());
    view->OnVScroll(SB_THUMBTRACK, -3);
    EXPECT_EQ(view->Zoom(), 1);
    view->OnHScroll(SB_LINEDOWN, 0);
    // The horizontal line step is 100 whatever the zoom, which is 1 at this point. The position
    // stops at the length of 5000 given to SetFigures, and a step back from there gives 4900.
    EXPECT_EQ(view->HPos(), 100);
    view->OnHScroll(SB_THUMBTRACK, 999999);
    EXPECT_EQ(view->HPos(), 5000);
    view->OnHScroll(SB_LINEUP, 0);
    EXPECT_EQ(view->HPos(), 4900);

    // Signatures with numerator 0 and denominator power 31 paint.
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    // Back to the start before painting, so that both signatures, at ticks 0 and 960, are in reach
    // of the painted range.
    view->OnHScroll(SB_THUMBTRACK, 0);
    view->render(painter);
    painter.end();
    EXPECT_TRUE(view->Grid().labels.empty());
}

} // namespace
