// The report, density report, LED/MTR and contents-information bars in the
// running program: their controls by id, the blink of the RAM and density
// figures (timers stepped by hand, colours read from the grabbed controls),
// the lamps and the status flags, and the bars' view toggles.
#include "app/tests/support/startup_fixture.h"

#include "app/blink_edit.h"
#include "app/color_label.h"
#include "app/command_ids.h"
#include "app/contents_info_bar.h"
#include "app/ctrl_id.h"
#include "app/led_mtr_bar.h"
#include "app/report_bar.h"
#include "core/document/contents_info.h"
#include "core/tests/support/fake_tool_smf_codec.h"
#include "core/voices/voice_assign_map.h"
#include "core/voices/voice_item.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

using namespace cmd;

namespace {

// The colour in the middle of a grabbed control, a little in from its left
// edge (clear of the text).
QColor GrabbedColor(QWidget* w)
{
    // grab() renders the widget off screen, so a control that was never shown, such as a
    // parentless edit, can be read too.
    const QImage image = w->grab().toImage();
    return image.pixelColor(3, image.height() / 2);
}

// Compared for exact equality, so any other shade counts as not red in these tests.
const QColor kRed(192, 0, 0);

} // namespace

// Runs the bars inside a started program. A test calls Start first, usually opens a song with
// NewSong, fills it, and then calls an update method of the frame itself, since setting data on
// the song is not expected to refresh a bar. Blink phases are stepped by calling the timer
// handlers directly, so no test waits for real time.
class DialogBarsTest : public StartupTest {
protected:
    // Borrowed from the app and null until Start gets past InitInstance; TearDown tests for that.
    CMainFrame* frame = nullptr;

    // A failed ASSERT in here leaves only this helper. The test body carries on, possibly with
    // frame still null.
    void Start(int contentsClass, int atMode = 5, const std::string& profile = "", int maker = 1)
    {
        WriteIni(contentsClass, maker);
        // The extra profile text lands inside the [Setting] section, so it must be key=value
        // lines, each ended by a newline. Both files are written before InitInstance so that the
        // startup finds them.
        WriteProfile("[Setting]\nATMode=" + std::to_string(atMode) + "\nOutputType=1\n" + profile);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame->GetReportBar(), nullptr);
        // The view toggle test asks isVisible(), which is true only while the parent window is
        // shown as well.
        frame->show();
        ui.boxes.clear();
    }
    void TearDown() override
    {
        // Comes before the base class tears down, while the borrowed frame pointer can still be
        // used.
        if (frame) frame->GetMidiOutCtrl().Stop();
        StartupTest::TearDown();
    }
    // Replaces the app's current song. The app owns the new one, so the returned pointer is good
    // only until the next SetDocument.
    CZR1Doc* NewSong()
    {
        app.SetDocument(std::make_unique<CZR1Doc>());
        app.GetDocument()->SetLoading(0);
        return app.GetDocument();
    }
    // A PCM voice of a wave of the size in an entry, used by part 1-4.
    void PartVoice(CZR1Doc* doc, int entry, int part, uint32_t waveSize)
    {
        // The bank and program go into both the map entry and its voice, so that the two agree.
        // The program equals the entry number, which gives different entries different keys.
        // Calling this again for an entry overwrites its wave, which is how a test moves a part
        // back under the limit.
        CVoiceAssignMap& map = doc->GetVoiceAssignMap();
        map.SetBankMSB(entry, 124);
        map.SetBankLSB(entry, 1);
        map.SetProgram(entry, uint8_t(entry));
        CVoiceItem& v = *map.GetVoiceItem(entry);
        v.SetBankMSB(124);
        v.SetBankLSB(1);
        v.SetProgram(unsigned(entry));
        v.SetKind(1);
        v.SetRomWave(0);
        std::vector<uint8_t> samples(waveSize, 0x11);
        v.SetWaveData(samples.data(), waveSize);
        // Numbered by entry, so two entries do not share a wave number.
        v.SetWaveNo(unsigned(entry));
        map.SetPartSelection(0, entry, uint8_t(part));
        doc->SetChannelHasNotes(0, 1);
    }
    // Null when the control is missing or is not a line edit. Callers use the result unchecked, so
    // the id must be that of a line edit in the report bar.
    QLineEdit* ReportItem(int id) { return qobject_cast<QLineEdit*>(FindByCtrlId(frame->GetReportBar(), id)); }
};

// ---------------------------------------------------------------------------
// The report bar

struct ReportCase {
    ContentsClass contentsClass;
    int maker;
    // The texts of the visible items in the order the test asks for them; a hidden item is left
    // out, not listed as empty.
    QStringList shown;
    // Whether the separate Java size item is visible as well.
    bool java;
};

class ReportBarNamesTest : public DialogBarsTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(ReportBarNamesTest, TheReportBarNamesTheSizesByContentsClassAndMaker)
{
    const ReportCase& c = GetParam();
    Start(contents::NumberOf(c.contentsClass), 5, "", c.maker);
    // No song has been opened, so the texts can be compared whole, ending at the colon.
    frame->UpdateReportBar();
    QStringList shown;
    // isVisibleTo() tells whether the item itself is hidden relative to the frame, whatever the
    // state of the frame on the screen.
    for (int id : {ctl::kReportRs, ctl::kReportPart2, ctl::kReportPart3, ctl::kReportPart4})
        if (ReportItem(id)->isVisibleTo(frame)) shown << ReportItem(id)->text();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ReportItem(ctl::kReportRsJava)->isVisibleTo(frame), c.java);
    if (c.java) {
        EXPECT_EQ(ReportItem(ctl::kReportRsJava)->text(), "RS(for Java)[B]:");
    }
}

INSTANTIATE_TEST_SUITE_P(ByClassAndMaker, ReportBarNamesTest,
                         testing::Values(ReportCase{contents::kClass4, 1, {"P1RS[B]:", "P2RS[B]:", "P3RS[B]:", "P4RS[B]:"}, false},
                                         ReportCase{contents::kClass2, 1, {"RS[B]:"}, false},
                                         ReportCase{contents::kClass1, 2, {"RS[B]:"}, true}, ReportCase{contents::kClass7, 5, {"RS[B]:"}, true}),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                             // GoogleTest needs unique suffixes without spaces or punctuation, so
                             // a new row must differ from the others in class or maker.
                             return "Class" + std::to_string(contents::NumberOf(info.param.contentsClass)) + "Maker" +
                                    std::to_string(info.param.maker);
                         });

TEST_F(DialogBarsTest, OnlyThePartAboveTheRamLimitBlinksEveryTick)
{
    Start(4);
    CZR1Doc* doc = NewSong();
    PartVoice(doc, 1, 2, 2000); // above the 1792 bytes of contents class 4
    // The counterexample: 100 bytes stay far below the limit, so part 3 must not turn red.
    PartVoice(doc, 2, 3, 100);
    frame->UpdateReportBar();
    // The caption is eight characters long; cutting there leaves any figure after it out of the
    // comparison.
    EXPECT_EQ(ReportItem(ctl::kReportPart2)->text().left(8), "P2RS[B]:");
    EXPECT_TRUE(frame->IsReportBlinking());
    EXPECT_TRUE(frame->IsReportBlinkTimerRunning());

    // The two phases alternate: only the part over the limit turns red.
    QColor first[4], second[4];
    // In this class the kReportRs item carries the caption of part 1, so index n stands for part n
    // + 1.
    const int ids[4] = {ctl::kReportRs, ctl::kReportPart2, ctl::kReportPart3, ctl::kReportPart4};
    frame->OnReportBarTimer();
    for (int n = 0; n < 4; ++n) first[n] = GrabbedColor(ReportItem(ids[n]));
    frame->OnReportBarTimer();
    for (int n = 0; n < 4; ++n) second[n] = GrabbedColor(ReportItem(ids[n]));
    // True when exactly one of the two samples is red. The test does not depend on which phase
    // comes first.
    EXPECT_TRUE((first[1] == kRed) != (second[1] == kRed)) << "part 2 alternates";
    for (int n : {0, 2, 3}) {
        EXPECT_NE(first[n], kRed) << n;
        EXPECT_NE(second[n], kRed) << n;
    }

    // Back under the limit: the blink ends with the normal colour.
    PartVoice(doc, 1, 2, 100);
    // Entry 1 now holds 100 bytes instead of 2000. The update itself must end the blink and
    // restore the colour, as no tick follows before the colours are read.
    frame->UpdateReportBar();
    EXPECT_FALSE(frame->IsReportBlinking());
    for (int n = 0; n < 4; ++n) EXPECT_NE(GrabbedColor(ReportItem(ids[n])), kRed) << n;

    // Without a song the timer stops.
    PartVoice(doc, 1, 2, 2000);
    // Starts the blink once more, so that the song is closed in the middle of blinking.
    frame->UpdateReportBar();
    app.SetDocument(nullptr);
    // The general update is called here, not UpdateReportBar, so it has to reach the report bar's
    // timer too.
    frame->UpdateControlBar();
    EXPECT_FALSE(frame->IsReportBlinkTimerRunning());
}

TEST_F(DialogBarsTest, TheSongsRamAboveTheLimitBlinksTheRsItem)
{
    Start(2);
    CZR1Doc* doc = NewSong();
    PartVoice(doc, 1, 0, 9000); // above the 8192 bytes
    frame->UpdateReportBar();
    EXPECT_TRUE(frame->IsReportBlinking());
    EXPECT_TRUE(ReportItem(ctl::kReportRs)->text().startsWith("RS[B]:"));
    frame->OnReportBarTimer(); // phase 0: normal
    const QColor a = GrabbedColor(ReportItem(ctl::kReportRs));
    frame->OnReportBarTimer(); // phase 1: red
    const QColor b = GrabbedColor(ReportItem(ctl::kReportRs));
    // Unlike the test by parts, this one pins the order: the first tick after the blink starts
    // paints normal, the second red.
    EXPECT_NE(a, kRed);
    EXPECT_EQ(b, kRed);
}

// ---------------------------------------------------------------------------
// The density report bar

TEST_F(DialogBarsTest, DensityFiguresBlinkAboveTheirLimitsInTheCheckedClasses)
{
    struct Case {
        ContentsClass contentsClass;
        uint32_t average, maximum;
        bool adBlinks, mdBlinks;
    };
    // 500/1000 lies exactly on the limits and must not blink, while 501/1001 is one above both.
    // 400/1200 shows that the two figures are judged separately, and 900/2000 that classes 4 and 6
    // do not blink even far above.
    const Case cases[] = {
        {contents::kClass2, 500, 1000, false, false}, {contents::kClass2, 501, 1001, true, true}, {contents::kClass1, 501, 1001, true, true},
        {contents::kClass8, 400, 1200, false, true},  {contents::kClass4, 900, 2000, false, false}, {contents::kClass6, 900, 2000, false, false},
    };
    Start(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.contentsClass << ": " << c.average << "/" << c.maximum);
        app.SetContentsClass(c.contentsClass);
        CZR1Doc* doc = NewSong();
        FakeCodecScript script;
        script.densityTotalBytes = c.average;
        // Over 1000 ms the total in bytes equals the average in bytes per second: 501 bytes give
        // 501 B/s.
        script.densityDurationMs = 1000;
        script.maxDensity = c.maximum;
        script.densityPeakTime = 40;
        FakeToolSmfCodec codec(script);
        doc->SetEventDensity(&codec);
        frame->UpdateControlBar();
        CBlinkEdit* ad = frame->GetDensityEdit(ctl::kDensityAd);
        EXPECT_EQ(ad->text(), "AD[B/s]:" + QString::number(c.average));
        EXPECT_EQ(frame->GetDensityEdit(ctl::kDensityMdp)->text(), "MDP[ms]:40");
        EXPECT_EQ(ad->IsBlinking(), c.adBlinks);
        EXPECT_EQ(frame->GetDensityEdit(ctl::kDensityMd)->IsBlinking(), c.mdBlinks);
        // The peak time has no limit of its own; it blinks together with the maximum density.
        EXPECT_EQ(frame->GetDensityEdit(ctl::kDensityMdp)->IsBlinking(), c.mdBlinks);
        // Without the song nothing blinks.
        app.SetDocument(nullptr);
        // This also gives the next case a start without blinking, as the program runs on through
        // the whole loop.
        frame->UpdateControlBar();
        for (int id : {ctl::kDensityAd, ctl::kDensityMd, ctl::kDensityMdp})
            EXPECT_FALSE(frame->GetDensityEdit(id)->IsBlinking()) << id;
    }
}

TEST_F(DialogBarsTest, ADensityErrorShowsErrorAndTheStreamRateOnlyInItsClasses)
{
    Start(2);
    CZR1Doc* doc = NewSong();
    FakeCodecScript script;
    script.densityError = 1;
    FakeToolSmfCodec codec(script);
    doc->SetEventDensity(&codec);
    frame->UpdateDensityReportBar();
    EXPECT_EQ(frame->GetDensityEdit(ctl::kDensityAd)->text(), "AD[B/s]:Error");
    EXPECT_EQ(frame->GetDensityEdit(ctl::kDensityMd)->text(), "MD[B/s]:Error");
    EXPECT_EQ(frame->GetDensityEdit(ctl::kDensityMdp)->text(), "MDP[ms]:Error");
    // The stream rate item is shown in this class even though it has no figure after its caption.
    EXPECT_TRUE(frame->GetDensityStmEdit()->isVisibleTo(frame));
    EXPECT_EQ(frame->GetDensityStmEdit()->text(), "STM[B/s]:");
    app.SetDocument(nullptr);
    app.SetContentsClass(contents::kClass4);
    // With the song gone the captions must stand alone again, with no "Error" left from the last
    // update.
    frame->UpdateDensityReportBar();
    EXPECT_FALSE(frame->GetDensityStmEdit()->isVisibleTo(frame));
    EXPECT_EQ(frame->GetDensityEdit(ctl::kDensityAd)->text(), "AD[B/s]:");
}

TEST_F(DialogBarsTest, ABlinkEditAlternatesWithRedAndStopsNormal)
{
    CBlinkEdit edit;
    // Gives the unshown control a known size, so the sampled point (3, 10) lies inside it.
    edit.resize(80, 20);
    // Taken before the blink as the reference, since the normal colour depends on the palette in
    // use.
    const QColor normal = GrabbedColor(&edit);
    edit.StartBlink();
    edit.StartBlink(); // one timer only
    EXPECT_TRUE(edit.IsBlinking());
    // Here the first tick already paints red, the reverse of the report bar's order.
    edit.OnBlinkTimer();
    EXPECT_EQ(GrabbedColor(&edit), kRed);
    edit.OnBlinkTimer();
    EXPECT_EQ(GrabbedColor(&edit), normal);
    // The third tick leaves the control red, so StopBlink has to restore the normal colour itself.
    edit.OnBlinkTimer();
    edit.StopBlink();
    EXPECT_FALSE(edit.IsBlinking());
    EXPECT_TRUE(edit.IsNormal());
    EXPECT_EQ(GrabbedColor(&edit), normal);
}

TEST_F(DialogBarsTest, AColorLabelFillsItselfWithItsColour)
{
    CColorLabel label;
    label.resize(60, 20);
    label.setText("Op1");
    label.SetColor(QColor(10, 200, 30));
    // The corner pixel is clear of the text, so it shows the fill.
    EXPECT_EQ(label.grab().toImage().pixelColor(1, 1), QColor(10, 200, 30));
}

// ---------------------------------------------------------------------------
// The LED/MTR bar

TEST_F(DialogBarsTest, TheLampsAreDarkWhenIdleAndTheBlinkRatesAreStored)
{
    Start(2);
    CLedMtrBar* bar = frame->GetLedMtrBar();
    ASSERT_NE(bar, nullptr);
    for (int id : {ctl::kLedPicture, ctl::kMtrPicture, ctl::kLedBlink, ctl::kMtrBlink})
        EXPECT_NE(FindByCtrlId(frame->Bar(DialogBar::kLedMtr), id), nullptr) << id;
    // Both lamps are lit first, so the update has to turn them off while nothing plays.
    bar->SetLamps(true, true);
    frame->UpdateControlBar();
    EXPECT_FALSE(bar->IsLedLit());
    EXPECT_FALSE(bar->IsMtrLit());
    EXPECT_TRUE(bar->LedBlink()->isEnabled());
    // Serves as the dark reference for both lamps; the last comparison therefore also needs the
    // two pictures to have the same size and dark look.
    const QImage dark = bar->LedPicture()->grab().toImage();
    bar->SetLamps(true, false);
    EXPECT_NE(bar->LedPicture()->grab().toImage(), dark);
    EXPECT_EQ(bar->MtrPicture()->grab().toImage(), dark);

    bar->LedBlink()->setCurrentIndex(3);
    bar->MtrBlink()->setCurrentIndex(5);
    frame->OnLedMtrBarBlink();
    // The profile keeps the list index. The default of 0 differs from 3 and 5, so a missing key
    // would fail the check.
    EXPECT_EQ(app.GetProfileInt("Setting", "BlinkLED", 0), 3);
    EXPECT_EQ(app.GetProfileInt("Setting", "BlinkMTR", 0), 5);
}

// ---------------------------------------------------------------------------
// The contents-information bar

TEST_F(DialogBarsTest, TheStatusFlagsShowTheProfileAndAClickWritesAndMarksTheSong)
{
    Start(2, 5, "CopyStatus=253\nEditStatus=128\n");
    CContentsInfoBar* bar = frame->GetContentsInfoBar();
    ASSERT_NE(bar, nullptr);
    frame->UpdateContentsInfoBar();
    // The flags are inverted: a clear bit means a checked button. Bit 0 is Trans, bit 1 Save and
    // bit 2 Edit, so 253 (binary 11111101) checks Save alone.
    auto checked = [&](int id) { return bar->Button(id)->isChecked(); };
    // 253: only bit 1 clear, "Save"; 128: all three clear.
    EXPECT_FALSE(checked(ctl::kInfoCopyEdit));
    EXPECT_TRUE(checked(ctl::kInfoCopySave));
    EXPECT_FALSE(checked(ctl::kInfoCopyTrans));
    for (int id : {ctl::kInfoEditEdit, ctl::kInfoEditSave, ctl::kInfoEditTrans}) EXPECT_TRUE(checked(id)) << id;

    // A click writes 0xF8 with the unchecked bits.
    CZR1Doc* doc = NewSong();
    // The song gets the same flags as the buttons show, so the click below changes a single bit.
    doc->GetContentsInfo().SetCopyStatus(0xFD);
    doc->GetContentsInfo().SetEditStatus(0xF8);
    doc->SetModified(3);
    frame->Router().Execute(ctl::kInfoCopyTrans); // now checked: bit 0 clear
    // Save and Trans are checked and Edit is not, so bit 2 is added to 0xF8: 0xFC.
    EXPECT_EQ(app.GetProfileInt("Setting", "CopyStatus", 0), 0xFC);
    // The edit status is written by the same click: the profile's 128 becomes 0xF8, with the three
    // low bits still clear.
    EXPECT_EQ(app.GetProfileInt("Setting", "EditStatus", 0), 0xF8);
    EXPECT_EQ(doc->GetContentsInfo().GetCopyStatus(), 0xFC);
    EXPECT_TRUE(frame->Router().Query(ctl::kInfoCopyTrans).IsChecked());
    EXPECT_TRUE(doc->IsModified(1));

    // The same flags as the song's change nothing.
    doc->SetModified(3);
    frame->Router().Execute(ctl::kInfoCopyTrans);
    frame->Router().Execute(ctl::kInfoCopyTrans);
    EXPECT_EQ(doc->GetContentsInfo().GetCopyStatus(), 0xFC);
}

// ---------------------------------------------------------------------------
// The view toggles

TEST_F(DialogBarsTest, EachBarsToggleHidesAndShowsItAndIsCheckedWhileShown)
{
    Start(2);
    const std::pair<int, DialogBar> toggles[] = {
        {kViewControlBar, DialogBar::kControl},         {kViewReportBar, DialogBar::kReport},
        {kViewVolumeBar, DialogBar::kVolume},           {kViewDensityReportBar, DialogBar::kDensityReport},
        {kViewLedMtrBar, DialogBar::kLedMtr},           {kViewPreferenceBar, DialogBar::kPreference},
        {kViewGvBar, DialogBar::kGv},                   {kViewContentsInfoBar, DialogBar::kContentsInfo}};
    for (auto [id, which] : toggles) {
        SCOPED_TRACE(id);
        QToolBar* bar = frame->Bar(which);
        ASSERT_NE(bar, nullptr);
        // Gives a known start, whatever visibility the bar had after startup.
        bar->show();
        EXPECT_TRUE(frame->Router().Query(id).IsChecked());
        frame->Router().Execute(id);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(frame->Router().Query(id).IsChecked());
        // A second run of the same command must bring the bar back, so the command toggles and
        // does not just hide.
        frame->Router().Execute(id);
        EXPECT_TRUE(bar->isVisible());
    }
}
