// What the Piano Roll's note pane paints, read back from its picture: the
// note bars' place and shading, unplayable rows, the event strip per tab,
// the marks, the play range and far notes at the widest zoom.
#include "editors/editor_windows.h"
#include "editors/proll_frame.h"
#include "editors/proll_ids.h"
#include "editors/proll_view.h"

#include "app/ctrl_id.h"
#include "app/tests/support/startup_fixture.h"
#include "app/wheel_wnd.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

namespace {

class PRollPaintTest : public StartupTest {
protected:
    // The order matters: the windows are registered before InitInstance, and the document is set
    // before the Piano Roll opens on it. The pane size is fixed at 800 by 600 because the tests
    // read single pixels.
    void Start(const std::string& ini)
    {
        app.SetWindowRegistration([](CMainFrame& f) {
            CEditorMetrics m;
            // Fixed scroll bar sizes keep the layout, and with it the pixel positions, independent
            // of the platform's style.
            m.hScrollHeight = m.vScrollWidth = 16;
            RegisterEditorWindows(f, m);
        });
        WriteIni(ini);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        auto d = std::make_unique<CZR1Doc>();
        d->SetChipMode(app.GetZRMode());
        d->ClearModified();
        // The application owns the document from SetDocument on. This plain pointer is kept so
        // that the tests can still edit it.
        doc = d.get();
        app.SetDocument(std::move(d));
        roll = dynamic_cast<CPRollFrm*>(app.GetMainFrame()->OpenWindow(WindowKind::kPianoRoll));
        ASSERT_NE(roll, nullptr);
        roll->Panes()->resize(800, 600);
        notes = roll->NotePane();
    }
    void Start(int contentsClass = 3) { Start("ZRMode=5\nContentsClass=" + std::to_string(contentsClass) + "\nMakerID=1\n"); }
    // Channels count from 0, so channel 1 is shown on the tab Ch2. The end is the note's last
    // tick: 400 to 799 is a note of 400 ticks.
    void AddNote(int channel, int key, uint32_t tick, uint32_t end)
    {
        const uint8_t data[3] = {uint8_t(0x90 | channel), uint8_t(key), 100};
        doc->EditMidiList().push_back(new CMidiEvent(tick, end, 3, data));
    }
    void AddEvent(uint32_t tick, std::initializer_list<uint8_t> bytes)
    {
        const std::vector<uint8_t> data(bytes);
        doc->EditMidiList().push_back(new CMidiEvent(tick, tick, uint32_t(data.size()), data.data()));
    }
    void SetMark(int kind, int tick)
    {
        doc->SetLoading(1);
        ASSERT_TRUE(doc->SetMarkerPoint(kind, tick, 0));
        doc->SetLoading(0);
    }
    // A text that no tab carries leaves the current tab as it is.
    void SelectTab(const QString& text)
    {
        QTabBar* tabs = FindByCtrlId<QTabBar>(roll, ctl::kPRollTabs);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == text) tabs->setCurrentIndex(i);
    }
    // Rows run down from key 127, less the rows scrolled away. At position 60 the top key is 67,
    // so key 64 is three rows down. The 48 is the 45 pixels above the first row plus 3 between the
    // row's top and the bar.
    int NoteTop(int key) const { return (127 - key - notes->GetVPosition()) * notes->GetRowHeight() + 48; }
    int StripY(int y) const { return notes->StripTop() + y; }
    QImage Paint() { return notes->Picture(); }

    CZR1Doc* doc = nullptr;
    CPRollFrm* roll = nullptr;
    CPRollView* notes = nullptr;
};

TEST_F(PRollPaintTest, ANoteBarSitsOnItsKeyRowWithItsShading)
{
    Start();
    notes->VScroll(SB_THUMBPOSITION, 60); // top key 67
    AddNote(0, 64, 400, 799);
    const QImage image = Paint();
    const int top = NoteTop(64);
    const int bottom = top + notes->GetRowHeight() - 7;
    // A quarter of the bar's height. The probes use it to hit the highlight at one quarter and the
    // start of the full colour at two quarters.
    const int e = (bottom - top + 1) / 4;
    const int x = 120 + 100 + 10; // inside the bar
    EXPECT_EQ(image.pixel(x, top + e), qRgb(255, 144, 144)) << "the highlight line";
    EXPECT_EQ(image.pixel(x, top + 2 * e), qRgb(255, 0, 0)) << "the lower half starts";
    EXPECT_NE(image.pixel(x, top - 1), qRgb(255, 0, 0));
    EXPECT_NE(qRed(image.pixel(x, bottom)), 255) << "darker at the bottom";
    EXPECT_NE(image.pixel(x, bottom + 1), image.pixel(x, bottom));
    // Left and right ends at ticks 400 and 800.
    EXPECT_EQ(image.pixel(219, top + 2 * e), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(220, top + 2 * e), qRgb(255, 0, 0));
    // The last tick, 799, falls on 120 + 799 / 4 = 319, so that column still belongs to the bar
    // and 320 does not.
    EXPECT_EQ(image.pixel(319, top + 2 * e), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(320, top + 2 * e), qRgb(255, 0, 0));
}

TEST_F(PRollPaintTest, ChannelColoursAndTheTabsFilter)
{
    Start();
    notes->VScroll(SB_THUMBPOSITION, 60);
    AddNote(1, 64, 0, 399);  // green
    AddNote(2, 62, 0, 399);  // blue
    SelectTab("All");
    QImage image = Paint();
    const int e64 = (notes->GetRowHeight() - 7 + 1) / 4;
    // x 150 is tick 120, well inside both notes.
    EXPECT_EQ(image.pixel(150, NoteTop(64) + 2 * e64), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(150, NoteTop(62) + 2 * e64), qRgb(0, 0, 255));
    SelectTab("Ch2");
    image = Paint();
    EXPECT_EQ(image.pixel(150, NoteTop(64) + 2 * e64), qRgb(0, 255, 0));
    EXPECT_NE(image.pixel(150, NoteTop(62) + 2 * e64), qRgb(0, 0, 255)) << "channel 3 is not shown";
}

TEST_F(PRollPaintTest, AZeroLengthNoteIsOneTickLongAndFarNotesReachTheEdge)
{
    Start();
    notes->VScroll(SB_THUMBPOSITION, 60);
    // Fifteen steps of 10 pixels lead from 50 to the widest column of 200. At that zoom one tick
    // is one pixel, so tick 10 is drawn at x 130.
    for (int i = 0; i < 15; ++i) FindByCtrlId<QPushButton>(roll, ctl::kPRollZoomIn)->click();
    ASSERT_EQ(notes->GetColumnWidth(), 200);
    AddNote(0, 64, 10, 5);          // ends before it starts: one tick
    AddNote(0, 62, 0, 21474836);    // far beyond a 32-bit product
    const QImage image = Paint();
    const int e = (notes->GetRowHeight() - 7 + 1) / 4;
    EXPECT_EQ(image.pixel(130, NoteTop(64) + 2 * e), qRgb(255, 0, 0));
    // Only x 130 is filled: a note that ends before it starts gets the width of a single tick,
    // neither nothing nor a bar running backwards.
    EXPECT_NE(image.pixel(131, NoteTop(64) + 2 * e), qRgb(255, 0, 0));
    // The bar must fill the area up to its last pixel. The tick after this note's end, times 200,
    // is more than 32 bits hold; wrapped, it would put the bar's end close to its start.
    EXPECT_EQ(image.pixel(notes->NoteAreaRight() - 1, NoteTop(62) + 2 * e), qRgb(255, 0, 0));
}

TEST_F(PRollPaintTest, EventStripPerTab)
{
    Start();
    AddEvent(200, {0xB1, 10, 64});  // pan on channel 2
    AddEvent(600, {0xC1, 5});       // program change on channel 2
    SelectTab("Ch2");
    QImage image = Paint();
    const int y = StripY(20);
    // Tick 200 is 50 pixels and tick 600 is 150 pixels into the area; one more pixel lands inside
    // the mark. The colour tells the two kinds of event apart.
    EXPECT_EQ(image.pixel(120 + 50 + 1, y), qRgb(240, 128, 255));
    EXPECT_EQ(image.pixel(120 + 150 + 1, y), qRgb(128, 255, 240));
    SelectTab("All");
    image = Paint();
    EXPECT_EQ(image.pixel(120 + 50 + 1, y), qRgb(240, 128, 255)) << "pan shows in All";
    EXPECT_EQ(image.pixel(120 + 150 + 1, y), qRgb(255, 255, 255)) << "program change does not";
    SelectTab("Ch1");
    image = Paint();
    // Both events are on channel 2, so the strip of Ch1 stays white where All shows the pan.
    EXPECT_EQ(image.pixel(120 + 50 + 1, y), qRgb(255, 255, 255));
}

TEST_F(PRollPaintTest, MarksInTheMelodyClasses)
{
    Start(3);
    // The class is changed only after the window has opened with class 3, so the painting has to
    // follow the application's current class.
    app.SetContentsClass(contents::kClass1);
    SetMark(1, 200);  // a rehearsal mark: not drawn in class 1
    SetMark(8, 400);  // start point
    SetMark(9, 800);  // stop point
    const QImage image = Paint();
    const int y = StripY(20);
    EXPECT_EQ(image.pixel(120 + 50 + 1, y), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(120 + 100 + 1, y), qRgb(144, 128, 240));
    EXPECT_EQ(image.pixel(120 + 200 + 1, y), qRgb(240, 96, 144));
}

TEST_F(PRollPaintTest, ThePlayRangeLineAndTheButtonStrip)
{
    Start();
    roll->GetScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(notes->GetScrollColumn(), 1);
    // The range starts at tick 600. With one column of 200 ticks scrolled away, its line is at 120
    // + (600 - 200) / 4 = 220.
    roll->Panes()->SetPlayRange(1, 1, 200 + 400, 200 + 4000);
    const QImage image = Paint();
    // The start line inverts the grid's light line there (column 3).
    EXPECT_EQ(image.pixel(220, notes->NoteAreaBottom() - 2), qRgb(63, 63, 63));
    // 63 is 255 - 192: inverting turns the light grey grid line dark. The line runs on through the
    // event strip and is one pixel wide, as the white pixel at 221 shows.
    EXPECT_EQ(image.pixel(220, StripY(20)), qRgb(63, 63, 63));
    EXPECT_EQ(image.pixel(221, StripY(20)), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(notes->width() - 2, 22), qRgb(165, 162, 165));
}

TEST_F(PRollPaintTest, UnplayableRowsInOneChannelOfChipMode1)
{
    Start();
    // The mode is set in the application, the document and the frame, so that all three agree
    // before the picture is taken.
    app.SetZRMode(chip::kZr1);  // no voice assigned: no key is playable
    doc->SetChipMode(chip::kZr1);
    roll->SetChipMode(chip::kZr1);
    notes->VScroll(SB_THUMBPOSITION, 60);
    // Top key 67: key 60 is the eighth row.
    const int rowMiddle = 45 + 7 * notes->GetRowHeight() + notes->GetRowHeight() / 2;
    SelectTab("Ch1");
    QImage image = Paint();
    EXPECT_EQ(image.pixel(notes->NoteAreaRight() - 5, rowMiddle), qRgb(192, 192, 192));
    SelectTab("All");
    image = Paint();
    // The grey for unplayable keys belongs to the view of a single channel. In All the same row
    // has its normal colour again.
    EXPECT_EQ(image.pixel(notes->NoteAreaRight() - 5, rowMiddle), qRgb(255, 255, 255)) << "key 60 is a white key";
}

} // namespace
