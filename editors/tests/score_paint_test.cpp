// What the Score Window paints, read back from its picture: marks and notes
// at their ticks, the mark and bar colours, the table's states, GV notes,
// the stream-PCM row and the play range.
#include "editors/score_view.h"

#include "app/profile_values.h"
#include "app/tests/support/fake_editor_host.h"
#include "app/tests/support/startup_fixture.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "playback/player_notify.h"

#include <QPainter>
#include <QScrollBar>

namespace {

class ScorePaintTest : public StartupTest {
protected:
    void Start(int contentsClass, bool gv = false, int maker = 1)
    {
        WriteIni(contentsClass, maker, gv ? 1 : 0);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        if (gv) {
            app.SetGVAvailable(true);
            app.SetGVOn(true);
        }
        auto d = std::make_unique<CZR1Doc>();
        d->SetChipMode(app.GetZRMode());
        doc = d.get();
        app.SetDocument(std::move(d));
        CEditorMetrics m;
        m.hScrollHeight = m.vScrollWidth = 16;
        view = std::make_unique<CScoreView>(app, host, m);
        view->resize(1000, 24 + 18 * 20 + 16);
    }
    void TearDown() override
    {
        view.reset();
        StartupTest::TearDown();
    }
    void AddNote(int channel, uint32_t tick, uint32_t length, int note = 60)
    {
        const uint8_t data[3] = {uint8_t(0x90 | channel), uint8_t(note), 100};
        doc->EditMidiList().push_back(new CMidiEvent(tick, tick + length - 1, 3, data));
        doc->SetChannelHasNotes(channel, 1);
    }
    void SetMark(int kind, int tick)
    {
        doc->SetLoading(1);
        ASSERT_TRUE(doc->SetMarkerPoint(kind, tick, 0));
        doc->SetLoading(0);
    }
    QImage Paint()
    {
        view->InvalidateLayers();
        QImage image(view->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        view->render(painter);
        return image;
    }
    int Strip() const { return view->Columns().total; }
    static int BandTop(int row) { return 44 + 20 * (row - 1); }
    // The darkest grey value in a rectangle.
    static int Darkest(const QImage& image, const QRect& r)
    {
        int darkest = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    }
    QRect Cell(int column, int row) const
    {
        return QRect(view->Columns().Start(column) + 2, BandTop(row) + 2, view->Columns().width[column] - 4, 14);
    }

    CZR1Doc* doc = nullptr;
    CFakeEditorHost host{app};
    std::unique_ptr<CScoreView> view;
};

TEST_F(ScorePaintTest, TheCornerBetweenTheScrollBarsIsPainted)
{
    Start(2);
    // Whatever was on the screen there before: the window paints over it.
    QImage image(view->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    view->QWidget::render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QPoint corner(view->width() - 8, view->height() - 8);
    EXPECT_EQ(QColor(image.pixel(corner)), view->palette().window().color());
}

TEST_F(ScorePaintTest, AStartMarkAndANoteAtTick400AreBothAHundredPixelsIn)
{
    Start(3);
    SetMark(8, 400);
    AddNote(0, 400, 400);
    const QImage image = Paint();
    const int x = Strip() + 100;
    const int markY = BandTop(6) + 10; // a row without notes
    EXPECT_EQ(image.pixel(x, markY), qRgb(144, 128, 240));
    EXPECT_EQ(image.pixel(x + 3, markY), qRgb(144, 128, 240));
    EXPECT_NE(image.pixel(x - 1, markY), qRgb(144, 128, 240));
    EXPECT_NE(image.pixel(x + 4, markY), qRgb(144, 128, 240));
    // The bar's top line is the full hue of channel 0; it begins at x and
    // runs 100 px (400 ticks).
    const int barTop = BandTop(1) + 4;
    EXPECT_EQ(image.pixel(x, barTop), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(x + 99, barTop), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(x - 1, barTop), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(x + 101, barTop), qRgb(255, 0, 0));
    // The tube fades to black at the bottom.
    EXPECT_LT(qRed(image.pixel(x + 50, barTop + 12)), 64);

    // Scrolled by one unit (200 ticks) everything moves 50 px left.
    view->HScroll(1 /*SB_LINEDOWN*/, 0);
    ASSERT_EQ(view->GetHPosition(), 1);
    const QImage moved = Paint();
    EXPECT_EQ(moved.pixel(x - 50, markY), qRgb(144, 128, 240));
    EXPECT_EQ(moved.pixel(x - 50, barTop), qRgb(255, 0, 0));
}

TEST_F(ScorePaintTest, MarkColoursAndTheBarHuesByChannel)
{
    Start(3);
    const QRgb colours[9] = {qRgb(192, 128, 240), qRgb(128, 144, 240), qRgb(240, 32, 192),
                             qRgb(192, 240, 64),  qRgb(128, 240, 96),  qRgb(96, 144, 240),
                             qRgb(144, 240, 128), qRgb(144, 128, 240), qRgb(240, 96, 144)};
    AddNote(1, 40, 400); // the start point needs a note after it
    for (int kind = 1; kind <= 9; ++kind) SetMark(kind, 40 * kind);
    for (int ch = 0; ch < 6; ++ch) AddNote(ch, 1200, 400);
    const QImage image = Paint();
    for (int kind = 1; kind <= 9; ++kind)
        EXPECT_EQ(image.pixel(Strip() + 10 * kind + 1, BandTop(9) + 10), colours[kind - 1]) << kind;
    const QRgb hues[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (int ch = 0; ch < 6; ++ch)
        EXPECT_EQ(image.pixel(Strip() + 300 + 10, BandTop(ch + 1) + 4), hues[ch % 4]) << ch;
}

TEST_F(ScorePaintTest, MelodyClassesDrawOnlyTheStartAndStopPoints)
{
    Start(7, false, 2);
    AddNote(0, 0, 2000);
    for (int kind = 1; kind <= 9; ++kind) SetMark(kind, 40 * kind);
    const QImage image = Paint();
    const QRgb colours[9] = {qRgb(192, 128, 240), qRgb(128, 144, 240), qRgb(240, 32, 192),
                             qRgb(192, 240, 64),  qRgb(128, 240, 96),  qRgb(96, 144, 240),
                             qRgb(144, 240, 128), qRgb(144, 128, 240), qRgb(240, 96, 144)};
    for (int kind = 1; kind <= 7; ++kind)
        EXPECT_NE(image.pixel(Strip() + 10 * kind + 1, BandTop(9) + 10), colours[kind - 1]) << kind;
    EXPECT_EQ(image.pixel(Strip() + 80 + 1, BandTop(9) + 10), colours[7]);
    EXPECT_EQ(image.pixel(Strip() + 90 + 1, BandTop(9) + 10), colours[8]);
}

TEST_F(ScorePaintTest, AChannelWithoutNotesIsGreyedAndASelectedNameIsNavy)
{
    Start(3);
    AddNote(0, 0, 400);
    QImage image = Paint();
    // The channel with notes shows its type in black, the other in silver.
    EXPECT_LT(Darkest(image, Cell(kColCTyp, 1)), 100);
    EXPECT_GE(Darkest(image, Cell(kColCTyp, 2)), 150);
    // Its boxes are drawn inactive: the two unchecked Mute boxes differ.
    EXPECT_NE(image.copy(Cell(kColMute, 1)), image.copy(Cell(kColMute, 2)));
    // An empty name.
    EXPECT_EQ(Darkest(image, Cell(kColName, 2)), Darkest(image, QRect(Cell(kColName, 2).topLeft(), QSize(1, 1))));

    view->SetSelectedRow(1);
    image = Paint();
    const QRect name = Cell(kColName, 2);
    EXPECT_EQ(image.pixel(name.left() + 20, name.center().y()), qRgb(0, 0, 128));
}

TEST_F(ScorePaintTest, GvNotesByTheirScripts)
{
    Start(2, true);
    ASSERT_TRUE(app.IsGVOn());
    doc->GetGvScriptSet().SetChannel(0);
    doc->GetGvScriptSet().SetType(1);
    AddNote(0, 0, 400, 64);  // an id above 63: no bar
    AddNote(0, 800, 400, 5); // an id without a script: a flat silver bar
    const QImage image = Paint();
    const int barTop = BandTop(1) + 4;
    EXPECT_EQ(image.pixel(Strip() + 10, barTop + 6), image.pixel(Strip() + 10, BandTop(5) + 10));
    EXPECT_EQ(image.pixel(Strip() + 201, barTop), qRgb(192, 192, 192));
    EXPECT_EQ(image.pixel(Strip() + 201, barTop + 12), qRgb(192, 192, 192));
    // The Ch cell names the GV channel.
    EXPECT_LT(Darkest(image, Cell(kColCh, 1)), 100);

    // A measured length in ms becomes ticks at the song's timebase.
    ASSERT_NE(doc->GetDivision(), 0);
    ASSERT_TRUE(doc->SetTimebaseMicros(4000));
    EXPECT_EQ(CScoreGvMeasure::MsToTicks(*doc, 2000), 500u);
}

TEST_F(ScorePaintTest, ModeSettingTwoHasNoStreamPcmRow)
{
    Start(3);
    const uint8_t data[3] = {0x90, 60, 100};
    doc->EditMidiListPCM().push_back(new CMidiEvent(0, 399, 3, data));
    const int stmRow = 17;
    QImage image = Paint();
    EXPECT_LT(Darkest(image, Cell(kColCh, stmRow)), 100) << "STM";
    EXPECT_EQ(image.pixel(Strip() + 10, BandTop(stmRow) + 4), qRgb(255, 0, 0));

    app.WriteProfileInt(settings::kSectionSetting, "ZR-3_ModeSetting", 2);
    view->SetupColumns(app.GetZRMode());
    EXPECT_EQ(view->Columns().extraRow, 0);
    EXPECT_EQ(view->VBar()->maximum(), 16);
    image = Paint();
    EXPECT_GE(Darkest(image, Cell(kColCh, stmRow)), 150);
    EXPECT_NE(image.pixel(Strip() + 10, BandTop(stmRow) + 4), qRgb(255, 0, 0));
}

TEST_F(ScorePaintTest, LowColourBarsAreFlatAndThePlayRangeIsInverted)
{
    Start(3);
    AddNote(0, 0, 400);
    view->SetLowColour(true);
    QImage image = Paint();
    EXPECT_EQ(image.pixel(Strip() + 10, BandTop(1) + 4 + 12), qRgb(255, 0, 0));

    const int x = Strip() + 100;
    const QRgb before = image.pixel(x, BandTop(8) + 5);
    const QRgb beside = image.pixel(x + 1, BandTop(8) + 5);
    view->SetPlayRange(1, 1, 400, 800);
    image = Paint();
    EXPECT_EQ(image.pixel(x, BandTop(8) + 5), before ^ 0x00FFFFFF) << "the start's line is inverted";
    EXPECT_EQ(image.pixel(x + 1, BandTop(8) + 5), beside);
    EXPECT_EQ(image.pixel(x + 100, BandTop(8) + 5), before ^ 0x00FFFFFF) << "the end's line";
    // The glyphs are ANDed above the rows: the start's staff ends at x.
    EXPECT_LT(qGray(image.pixel(x, 30)), 100);
    EXPECT_LT(qGray(image.pixel(x + 100, 30)), 100);
}

} // namespace

namespace {

TEST_F(ScorePaintTest, AGvNoteIsAsLongAsItsScriptSings)
{
    Start(3);
    // "C3ka, V5kya-." in Shift_JIS kana: 1160 ms.
    const char text[] = "GV#JC3\x82\xa9\x81\x41V5\x82\xab\x82\xe1\x81\x5b\x81\x42";
    ASSERT_TRUE(doc->GetGvScriptSet().SetScriptById(3, text, sizeof text - 1));
    ASSERT_TRUE(doc->SetTimebaseMicros(4000));
    CScoreGvMeasure measure;
    CScoreGvMeasure::Bar bar = measure.Measure(*doc, 3, 77, false, CScoreGvMeasure::kOther);
    EXPECT_EQ(bar.shape, CScoreGvMeasure::kScript);
    EXPECT_EQ(bar.ticks, 1160u * 1000 / 4000);
    // Measured once; a new timebase converts the kept milliseconds anew.
    ASSERT_TRUE(doc->SetTimebaseMicros(2000));
    bar = measure.Measure(*doc, 3, 77, false, CScoreGvMeasure::kOther);
    EXPECT_EQ(bar.ticks, 1160u * 1000 / 2000);
    EXPECT_EQ(measure.CacheSize(), 1u);
    // A text the compiler refuses keeps the note's length.
    bar = measure.Measure(*doc, 3, 77, false, CScoreGvMeasure::kKorean);
    EXPECT_EQ(bar.shape, CScoreGvMeasure::kScript);
    EXPECT_GE(bar.ticks, 1u);
    EXPECT_EQ(measure.Measure(*doc, 4, 77, false, CScoreGvMeasure::kOther).shape, CScoreGvMeasure::kNoScript);
    EXPECT_EQ(measure.Measure(*doc, 64, 77, false, CScoreGvMeasure::kOther).shape, CScoreGvMeasure::kNone);
}

} // namespace

namespace {

TEST_F(ScorePaintTest, InContentsClassTwoOnlyTheGvChannelShowsAKsBox)
{
    Start(2, true);
    ASSERT_GT(view->Columns().width[kColKS], 0) << "shown because GV is on";
    doc->GetGvScriptSet().SetChannel(0);
    doc->GetGvScriptSet().SetType(1);
    AddNote(0, 0, 400, 70);
    AddNote(1, 0, 400);
    doc->SetChannelKS(0, 1);
    doc->SetChannelKS(1, 1);
    const QImage image = Paint();
    const QRect gvCell = Cell(kColKS, 1);
    const QRect otherCell = Cell(kColKS, 2);
    // The GV channel's cell holds a box; the other channel's is bare.
    EXPECT_LT(Darkest(image, gvCell), 200);
    bool bare = true;
    for (int y = otherCell.top(); y <= otherCell.bottom(); ++y)
        for (int x = otherCell.left(); x <= otherCell.right(); ++x)
            bare = bare && image.pixel(x, y) == image.pixel(otherCell.topLeft());
    EXPECT_TRUE(bare);
}

} // namespace

namespace {

TEST_F(ScorePaintTest, AHorizontalScrollRedrawsTheStripButNotTheTable)
{
    Start(3);
    AddNote(0, 0, 4000);
    QImage image(view->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view->render(painter);
    const CScoreView::LayerDraws first = view->GetLayerDraws();
    view->render(painter);
    EXPECT_EQ(view->GetLayerDraws().table, first.table) << "nothing changed: the layers are reused";
    EXPECT_EQ(view->GetLayerDraws().bars, first.bars);

    view->HScroll(1 /*SB_LINEDOWN*/, 0);
    view->render(painter);
    EXPECT_EQ(view->GetLayerDraws().table, first.table);
    EXPECT_EQ(view->GetLayerDraws().ruler, first.ruler + 1);
    EXPECT_EQ(view->GetLayerDraws().bars, first.bars + 1);

    view->Refresh(nullptr); // the document may have changed: everything anew
    view->render(painter);
    EXPECT_EQ(view->GetLayerDraws().table, first.table + 1);
}

TEST_F(ScorePaintTest, APlayPositionRefreshDrawsNoLayerAnewAndShowsWhatAFullRefreshShows)
{
    Start(3);
    AddNote(0, 0, 4000);
    QImage image(view->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view->render(painter);
    host.tracking = true;
    for (int ms : {0, 250, 500, 30000}) {
        SCOPED_TRACE(ms);
        host.playMs = ms;
        const CScoreView::LayerDraws before = view->GetLayerDraws();
        g_notifyBusy = 1; // as the frame runs the refresh of a play tick
        view->Refresh(nullptr);
        g_notifyBusy = 0;
        QImage tick(view->size(), QImage::Format_RGB32);
        tick.fill(Qt::magenta); // other colours than the full one's: every pixel is painted
        QPainter tickPainter(&tick);
        view->render(tickPainter);
        EXPECT_EQ(view->GetLayerDraws().table, before.table);
        if (ms < 30000) {
            EXPECT_EQ(view->GetLayerDraws().bars, before.bars) << "the position needs no scroll";
        }

        view->Refresh(nullptr);
        QImage full(view->size(), QImage::Format_RGB32);
        full.fill(Qt::cyan);
        QPainter fullPainter(&full);
        view->render(fullPainter);
        EXPECT_EQ(view->GetLayerDraws().table, before.table + 1);
        EXPECT_TRUE(tick == full) << "the same picture as from every layer anew";
    }
    host.tracking = false;
}

} // namespace

// The layers follow the table's width: after a chip mode with other columns,
// and at window widths about the strip's start, the view paints what a view
// made for that mode and width paints.
TEST_F(ScorePaintTest, AViewWhoseColumnsOrWidthChangePaintsAsANewOne)
{
    Start(4);
    for (int ch = 0; ch < 4; ++ch) AddNote(ch, 200 + ch * 150, 600);
    SetMark(1, 300);
    view->SetPlayRange(1, 1, 250, 3000);
    const int firstStrip = Strip();
    Paint();
    auto paintedAsNew = [&](ChipMode mode, int width) {
        view->SetChipMode(mode);
        view->resize(width, view->height());
        // Two pictures begun in other colours: a pixel that neither paint
        // reaches differs, whatever memory the pictures were given.
        QImage kept(view->size(), QImage::Format_RGB32);
        kept.fill(Qt::magenta);
        QPainter keptPainter(&kept);
        view->render(keptPainter); // the layers as the view keeps them
        CEditorMetrics m;
        m.hScrollHeight = m.vScrollWidth = 16;
        CScoreView fresh(app, host, m);
        fresh.SetChipMode(mode);
        fresh.SetPlayRange(1, 1, 250, 3000);
        fresh.resize(view->size());
        QImage made(fresh.size(), QImage::Format_RGB32);
        made.fill(Qt::cyan);
        QPainter madePainter(&made);
        fresh.render(madePainter);
        return kept == made;
    };
    bool otherColumns = false;
    for (ChipMode mode : {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(paintedAsNew(mode, 1000));
        otherColumns = otherColumns || Strip() != firstStrip;
        for (int width : {Strip() - 1, Strip(), Strip() + 1, 1000}) EXPECT_TRUE(paintedAsNew(mode, width)) << width;
    }
    EXPECT_TRUE(otherColumns) << "some mode has other columns";
}
