// The voice editor sheet: which voices it refuses, which pages it shows, the
// device's audition connection, the guards of its device operations, the
// RAM overflow recovery, and its page protocol.
#include "voices/tests/voice_edit_test_support.h"

#include "app/first_start_layout.h"

#include "app/main_frame.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/repeat_button.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_fm_page.h"
#include "voices/voice_edit_ids.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

namespace {

// Keeps the page order, so comparing with an expected list checks the order of the tabs as well.
std::vector<VoiceEditPageKind> Kinds(const CZRxVoiceEditDlg& sheet)
{
    std::vector<VoiceEditPageKind> kinds;
    for (int n = 0; n < sheet.GetPageCount(); ++n) kinds.push_back(sheet.GetPage(n)->Kind());
    return kinds;
}

using K = VoiceEditPageKind;

// A refusal comes before anything is done: no playback stop, no message, no window. The drum notes
// 12 and 92 lie just outside the accepted range, 13 and 91 at its ends.
TEST_F(VoiceEditTest, RefusedVoicesReturnTwoWithoutStopOrAnythingSent)
{
    Start(5, 2, 1, "ZR-3_ModeSetting=2\n");
    OnMidiDevice();
    struct Case {
        const char* what;
        int msb, lsb, program, note;
        bool al;
        bool opens;
    } const cases[] = {
        {"bank MSB 0", 0, 1, 5, 0, false, false},
        {"a preset voice", 124, 10, 5, 0, false, false},
        {"drum note 12", 125, 1, 5, 12, false, false},
        {"drum note 92", 125, 1, 5, 92, false, false},
        {"an AL voice with mode setting 2", 124, 1, 5, 0, true, false},
        {"drum note 13", 125, 1, 5, 13, false, true},
        {"drum note 91", 125, 1, 5, 91, false, true},
    };
    for (const Case& c : cases) {
        CVoiceItem voice;
        MakeVoice(voice, c.msb, c.lsb, c.program);
        voice.SetNote(unsigned(c.note));
        voice.SetAL(c.al ? 1 : 0);
        stops = 0;
        midi.midi.ClearSent();
        bool shown = false;
        {
            CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
            sheet.SetVoice(voice, 1, 0);
            // Also 2 for the sheets that open, since the test closes them without OK; shown is
            // what tells a refusal from a cancel.
            EXPECT_EQ(Run(sheet, [&](CZRxVoiceEditDlg&) { shown = true; }), 2) << c.what;
            // Checked while the sheet still exists, because its destructor sends the master
            // volume.
            if (!c.opens) {
                EXPECT_TRUE(Sent().empty()) << c.what;
            }
        }
        EXPECT_EQ(shown, c.opens) << c.what;
        EXPECT_EQ(stops, c.opens ? 1 : 0) << c.what;
    }
}

// While the engine is busy, neither the refused sheet nor its destructor may send to it. The log
// is read after the inner block so that destruction is covered.
TEST_F(VoiceEditTest, ABusyEngineRefusesTheSheet)
{
    Start(5, 2);
    OnFakeEngine(2);
    ASSERT_EQ(Engine().PlayDirect(), 1);
    ASSERT_TRUE(Engine().IsBusy());
    CVoiceItem voice;
    MakeVoice(voice);
    zr5->ClearLog();
    {
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 1, 0);
        EXPECT_EQ(Run(sheet, nullptr), 2);
        // Busy: even the destructor's master volume stays back.
    }
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(zr5->Calls("SetMidiMsg").empty());
    Engine().Stop();
}

// The pages are settled by the constructor and SetVoice(), so the sheet is not run. Mode, class
// and setting have to be in place before it is built.
TEST_F(VoiceEditTest, PagesByChipModeContentsClassSourceAndModeSetting)
{
    Start(5, 2);
    // Source 1 is a library voice and 2 a map voice. In chip mode 5 with class 2, setting 3 leaves
    // a map voice its AL page, 1 takes it from a map voice but not from a library voice, and 2
    // takes it from a library voice too.
    struct Case {
        ChipMode mode;
        ContentsClass cls;
        int modeSetting;
        int source;
        std::vector<K> pages;
    } const cases[] = {
        {chip::kZr3, contents::kClass2, 0, 1, {K::kFm, K::kPcm}},
        {chip::kZr3, contents::kClass6, 0, 1, {K::kFm}},
        {chip::kZr3, contents::kClass4, 0, 1, {K::kFm}},
        {chip::kZr5, contents::kClass6, 0, 1, {K::kFm}},
        {chip::kZr5, contents::kClass4, 0, 1, {K::kFm, K::kPcm}},
        {chip::kZr5, contents::kClass9, 0, 1, {K::kFm, K::kPcm}},
        {chip::kZr5, contents::kClass2, 0, 1, {K::kFm, K::kPcm, K::kAl}},
        // A map voice without a song is used by no AL channel.
        {chip::kZr5, contents::kClass2, 0, 2, {K::kFm, K::kPcm}},
        {chip::kZr5, contents::kClass2, 1, 2, {K::kFm, K::kPcm}},
        {chip::kZr5, contents::kClass2, 1, 1, {K::kFm, K::kPcm, K::kAl}},
        {chip::kZr5, contents::kClass2, 2, 1, {K::kFm, K::kPcm}},
        {chip::kZr5, contents::kClass2, 3, 2, {K::kFm, K::kPcm, K::kAl}},
        {chip::kZr5, contents::kClass7, 0, 1, {K::kFm, K::kPcm, K::kAl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(chip::NumberOf(c.mode)) + "/" + std::to_string(contents::NumberOf(c.cls)) + " mode setting " +
                     std::to_string(c.modeSetting) + " source " + std::to_string(c.source));
        app.SetZRMode(c.mode);
        app.SetContentsClass(c.cls);
        app.WriteProfileInt("Setting", "ZR-3_ModeSetting", c.modeSetting);
        CVoiceItem voice;
        MakeVoice(voice);
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, c.source, 0);
        EXPECT_EQ(Kinds(sheet), c.pages);
        ASSERT_EQ(sheet.Tabs()->count(), int(c.pages.size()));
        EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("FM Voice Edit"));
    }
}

// Entry 1 is played by channel 2, the AL channel, and by no other. Entry 3 is on channel 5 as
// well, so its AL page is dropped and the sheet opens on FM although the voice has AL set.
TEST_F(VoiceEditTest, MapVoicesKeepTheAlPageOnlyWhenTheAlChannelAlonePlaysThem)
{
    Start(5, 2, 1, "ZR-3_ModeSetting=0\n");
    OnMidiDevice();
    app.SetDocument(std::make_unique<CZR1Doc>());
    CZR1Doc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    doc->SetLoading(0);
    ASSERT_EQ(doc->SetGvChannel(2, 0), 1);
    doc->SetChannelUse(2, 1);
    doc->SetChannelUse(2, 3);
    doc->SetChannelUse(5, 3);
    struct Case {
        int entry;
        std::vector<K> pages;
        K start;
    } const cases[] = {
        {1, {K::kFm, K::kPcm, K::kAl}, K::kAl},
        {3, {K::kFm, K::kPcm}, K::kFm}, // two channels play it
    };
    for (const Case& c : cases) {
        CVoiceItem voice;
        MakeVoice(voice);
        voice.SetVoiceNo(unsigned(c.entry));
        voice.SetAL(1);
        voice.SetAlSourceType(2);
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 2, 0);
        EXPECT_EQ(Kinds(sheet), c.pages) << c.entry;
        // Neither case expects the PCM page, so a sheet that does not open cannot pass.
        K shown = K::kPcm;
        Run(sheet, [&](CZRxVoiceEditDlg& s) { shown = s.GetActivePage()->Kind(); });
        EXPECT_EQ(shown, c.start) << c.entry;
    }
}

// An AL voice opens on the AL page while the sheet has one; otherwise the kind decides, 0 for FM
// and 1 for PCM. Source 2 without a song removes the page, which brings out the second rule.
TEST_F(VoiceEditTest, StartPageFollowsTheVoiceKindAndItsAlFlag)
{
    Start(5, 2);
    struct Case {
        int kind;
        bool al;
        int source;
        K page;
    } const cases[] = {
        {0, false, 1, K::kFm}, {1, false, 1, K::kPcm}, {0, true, 1, K::kAl},
        // The AL page removed for a map voice: as in class 4.
        {0, true, 2, K::kFm},  {1, true, 2, K::kPcm},
    };
    for (const Case& c : cases) {
        CVoiceItem voice;
        MakeVoice(voice);
        voice.SetKind(unsigned(c.kind));
        voice.SetAL(c.al ? 1 : 0);
        voice.SetAlSourceType(2);
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, c.source, 0);
        K shown = K::kFm;
        Run(sheet, [&](CZRxVoiceEditDlg& s) { shown = s.GetActivePage()->Kind(); });
        EXPECT_EQ(shown, c.page) << c.kind << " " << c.al << " " << c.source;
    }
}

// The sheet needs a connection for auditioning: type 4 is swapped for type 2 while it is open, and
// type 3 is reopened as itself. Closing leaves the saved type in place. Each opening adds one
// stop, so the count is 1 and then 2.
TEST_F(VoiceEditTest, AuditionSwitchesConnectionsThreeAndFourAndBack)
{
    Start(5, 2);
    CVoiceItem voice;
    MakeVoice(voice);

    // Type 4 becomes the audition connection, which is type 2 and sends.
    OnFakeEngine(4);
    int typeWhileOpen = -1;
    std::size_t sentWhileOpen = 0;
    {
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 1, 0);
        Run(sheet, [&](CZRxVoiceEditDlg& s) {
            typeWhileOpen = Engine().GetConnectionType();
            sentWhileOpen = zr5->Calls("SetMidiMsg").size();
            EXPECT_EQ(s.GetSavedConnectionType(), 4);
        });
        // Read before the destructor runs, so it is the closing that restores the type.
        EXPECT_EQ(Engine().GetConnectionType(), 4) << "closing reopens the saved type";
    }
    EXPECT_EQ(typeWhileOpen, 2);
    EXPECT_GT(sentWhileOpen, 0u);
    EXPECT_EQ(stops, 1);

    // Type 3 is shut down and opened again as type 3, where nothing goes out.
    OnFakeEngine(3);
    ASSERT_EQ(Engine().GetConnectionType(), 3);
    {
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 1, 0);
        Run(sheet, [&](CZRxVoiceEditDlg& s) {
            EXPECT_EQ(Engine().GetConnectionType(), 3);
            const uint8_t data[4] = {1, 2, 3, 4};
            // On type 3 the wave calls still report success, so a caller goes on as if the data
            // had gone out.
            EXPECT_EQ(s.VoiceEditSendWaveTableData(15, data, 4), 1);
            EXPECT_EQ(s.VoiceEditDeleteWaveTableData(15), 1);
        });
    }
    EXPECT_EQ(Engine().GetConnectionType(), 3);
    EXPECT_EQ(stops, 2);
}

// The same type 4 that is swapped for type 2 in class 2 stays open here, and the player is not
// stopped, because nothing will be auditioned.
TEST_F(VoiceEditTest, ClassSevenWithMakerOneNeitherStopsNorSwitches)
{
    Start(5, 2, 1);
    OnFakeEngine(4);
    app.SetContentsClass(contents::kClass7); // maker 1 auditions nothing in class 7
    CVoiceItem voice;
    MakeVoice(voice);
    int typeWhileOpen = -1;
    {
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 1, 0);
        Run(sheet, [&](CZRxVoiceEditDlg&) { typeWhileOpen = Engine().GetConnectionType(); });
    }
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(typeWhileOpen, 4);
    EXPECT_EQ(Engine().GetConnectionType(), 4);
}

// The destructor has two duties, and one does not depend on a connection: the volume goes out if
// it can, while the mark for the loaded image is cleared in either case.
TEST_F(VoiceEditTest, GuardsAndTheDestructorsMasterVolume)
{
    Start(5, 2);
    OnMidiDevice();
    frame->SetPlayImageLoaded(true);
    app.SetMasterVolume(77);
    CVoiceItem voice;
    MakeVoice(voice);
    {
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 1, 0);
        // The channel switch needs the engine (type 2): none on a MIDI device.
        midi.midi.ClearSent();
        sheet.VoiceEditSendChannelSwitch(0, 1);
        EXPECT_TRUE(Sent().empty());
        // Channel 0, note 60 and velocity 100 become 90 3C 64; the last three arguments are the
        // voice's bank 124/1 and program 5.
        EXPECT_EQ(sheet.VoiceEditSendAudition(0, 60, 100, 124, 1, 5), 1);
        EXPECT_EQ(CountSent({0x90, 60, 100}), 1);
        // Last in the block, so what is counted after it comes from the destructor.
        midi.midi.ClearSent();
    }
    // Destruction sends the volume bar's master volume and forgets the image.
    EXPECT_EQ(CountSent({0xF0, 0x43, 0x79, 0x05, 0x7E, 0x09, 77}), 1);
    EXPECT_FALSE(frame->IsPlayImageLoaded());

    // Nothing is sent without a connection, but the flag is cleared.
    ASSERT_EQ(Engine().OpenConnection(9), 0);
    // Set again, as the first sheet has cleared it; otherwise the last check would prove nothing.
    frame->SetPlayImageLoaded(true);
    midi.midi.ClearSent();
    {
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 1, 0);
        sheet.VoiceEditSendVoice(voice);
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(frame->IsPlayImageLoaded());
}

// The sheet is not run: the method needs the open engine connection and no shown window. Arguments
// 0 and 1 end up as the channel and the value in B0 38 01.
TEST_F(VoiceEditTest, ChannelSwitchOnlyInChipModeFiveOnTheEngine)
{
    Start(5, 2);
    OnFakeEngine(2);
    CVoiceItem voice;
    MakeVoice(voice);
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet.SetVoice(voice, 1, 0);
    zr5->ClearLog();
    sheet.VoiceEditSendChannelSwitch(0, 1);
    const auto calls = zr5->Calls("SetMidiMsg");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "SetMidiMsg(B0 38 01)");
}

// The first overflow offers a reset, runs it and sends again. As the replaced reset frees nothing,
// the second attempt overflows too and ends in the plain message. From then on the sheet neither
// shows a message nor resets again.
TEST_F(VoiceEditTest, AnOverflowDuringTheRecoveryShowsRamOverflowOnceThenNothing)
{
    Start(5, 2, 1, "ZR-3_StreamPCMReserve=9\n"); // the reserve alone fills the RAM
    OnFakeEngine(2);
    CVoiceItem voice;
    MakeVoice(voice);
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet.SetVoice(voice, 1, 0);
    int resets = 0;
    sheet.SetResetDevice([&] { ++resets; }); // the device stays full
    ui.boxes.clear();

    sheet.VoiceEditSendVoice(sheet.GetEditedVoice());
    std::vector<int> shown;
    for (const auto& box : ui.boxes) shown.push_back(box.id);
    EXPECT_EQ(shown, (std::vector<int>{msg::kRamOverflowReset, msg::kRamOverflow}));
    EXPECT_EQ(resets, 1);

    ui.boxes.clear();
    sheet.VoiceEditSendVoice(sheet.GetEditedVoice());
    sheet.VoiceEditSendVoiceWave(sheet.GetEditedVoice());
    EXPECT_TRUE(ui.boxes.empty()) << "later overflows of the sheet are silent";
    EXPECT_EQ(resets, 1);
}

// In a Qt dialog Return normally presses the default button, which would close the editor while a
// name is being typed. The keys go to a field, a slider, a step button and to OK and Cancel
// themselves.
TEST_F(VoiceEditTest, ReturnAndEnterLeaveTheSheetOpen)
{
    Start(5, 2);
    OnMidiDevice();
    CVoiceItem voice;
    MakeVoice(voice);
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet.SetVoice(voice, 1, 0);
    bool stillOpen = false;
    Run(sheet, [&](CZRxVoiceEditDlg& s) {
        for (int id : {ctl::fm::kVoiceName, ctl::fm::kArSlider, ctl::fm::kArUp, ctl::kOk, ctl::kCancel}) {
            QWidget* w = FindByCtrlId(&s, id);
            ASSERT_NE(w, nullptr) << id;
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(w, key);
        }
        // The other pages too.
        s.Tabs()->setCurrentIndex(1);
        QTest::keyClick(s.Tabs()->currentWidget(), Qt::Key_Return);
        stillOpen = s.isVisible();
    });
    EXPECT_TRUE(stillOpen);
}

// OK asks the pages before it closes the sheet. The reserved name makes the first click fail with
// a message; after the renaming, the second click on the same sheet succeeds and returns 1.
TEST_F(VoiceEditTest, OkAppliesShownPagesAndARefusingPageKeepsTheSheetOpen)
{
    Start(5, 2);
    OnMidiDevice();
    CVoiceItem voice;
    MakeVoice(voice);
    voice.SetName("ToolDefaultVoice");
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet.SetVoice(voice, 1, 0);
    bool openAfterOk = false;
    const int result = Run(sheet, [&](CZRxVoiceEditDlg& s) {
        FindByCtrlId<QPushButton>(&s, ctl::kOk)->click();
        openAfterOk = s.isVisible();
        auto* name = FindByCtrlId<QLineEdit>(&s, ctl::fm::kVoiceName);
        name->setText(QStringLiteral("Warm Pad"));
        // setText() does not emit editingFinished(), which Qt sends when the user leaves the field
        // or presses Return, so it is sent by hand for the page to take the name.
        emit name->editingFinished();
        FindByCtrlId<QPushButton>(&s, ctl::kOk)->click();
    });
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(Shown(msg::kVoiceNameReserved));
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(sheet.GetEditedVoice().GetName(), "Warm Pad");
}

// A refused switch must also return the tab bar to the old tab, or the selected tab and the active
// page would disagree.
TEST_F(VoiceEditTest, TabSwitchAsksTheLeavingPageThenTheEnteringOne)
{
    Start(5, 2);
    OnMidiDevice();
    CVoiceItem voice;
    MakeVoice(voice);
    voice.SetAL(1);
    voice.SetKind(1);
    voice.SetRomWave(1);
    voice.SetAlSourceType(3); // the FM page refuses an AL voice with a wave source
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet.SetVoice(voice, 1, 0);
    Run(sheet, [&](CZRxVoiceEditDlg& s) {
        ASSERT_EQ(s.GetActivePage()->Kind(), K::kAl);
        // From AL, tab 2, to FM, tab 0: FM refuses source type 3, so page and tab stay at AL. The
        // PCM page accepts the same voice.
        s.Tabs()->setCurrentIndex(0);
        EXPECT_EQ(s.GetActivePage()->Kind(), K::kAl);
        EXPECT_EQ(s.Tabs()->currentIndex(), 2) << "the tab goes back";
        s.Tabs()->setCurrentIndex(1);
        EXPECT_EQ(s.GetActivePage()->Kind(), K::kPcm);
    });
}

// Each round leaves one sheet at a place and opens a second one from the saved position. The inner
// block destroys the first sheet before the second is built.
TEST_F(VoiceEditTest, ThePlacementIsKeptWhileTheScreenHoldsTheWholeFrame)
{
    // FM and PCM pages: narrower than the test's screen.
    Start(5, 4);
    CVoiceItem voice;
    MakeVoice(voice);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The place the sheet is left at, and where it opens again: there while
    // the screen holds its whole frame (with a window manager's title bar
    // and borders), else pulled whole onto the screen.
    const QPoint whole = area.topLeft() + QPoint(1, 1);
    const QPoint pastTheRightEdge = area.topLeft() + QPoint(140, 90);
    for (const QPoint left : {whole, pastTheRightEdge}) {
        {
            CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
            sheet.SetVoice(voice, 1, 0);
            Run(sheet, [&](CZRxVoiceEditDlg& s) { s.move(left); });
        }
        // -1 is the default for a missing entry, so this shows that a position was saved.
        EXPECT_NE(app.GetProfileInt("WindowPosition\\CZRxVoiceEditDlg", "left", -1), -1);
        CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet.SetVoice(voice, 1, 0);
        QPoint at;
        QRect inside;
        Run(sheet, [&](CZRxVoiceEditDlg& s) {
            at = s.pos();
            // pos() counts the window frame and geometry() does not, so the size has to be grown
            // by the decoration before it is compared with the screen.
            inside = s.geometry();
        });
        // A place that holds the whole frame must come back to the pixel; for the other it is
        // enough that the frame ends up on the screen.
        if (left == whole) {
            EXPECT_EQ(at, whole);
        } else {
            // Off screen the window is where its frame goes.
            EXPECT_TRUE(area.contains(QRect(at, inside.size().grownBy(first_start::kDecoration))))
                << "at " << at.x() << "," << at.y();
        }
    }
}

// The language is set before the sheet is built, because title, tabs and controls already have
// their texts when the constructor returns; the sheet is not run.
TEST_F(VoiceEditTest, TextsComeFromTheStringTablesInChinese)
{
    Start(5, 2);
    StringTable().SetLanguage(ResLanguage::Chinese);
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("音色编辑"));
    EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("FM 音色编辑"));
    EXPECT_EQ(FindByCtrlId<QPushButton>(&sheet, ctl::kCancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(FindByCtrlId<QCheckBox>(&sheet, ctl::fm::kBeforeChange)->text(), QStringLiteral("修改前"));
}

// Values out of range are pulled to the nearest limit, not refused: -5 becomes 0 and 300 becomes
// 127, the largest MIDI velocity.
TEST_F(VoiceEditTest, AuditionSettingsAreClamped)
{
    Start(5, 2);
    EXPECT_EQ(app.GetAuditionVolume(), 100);
    EXPECT_EQ(app.GetAuditionVelocity(), 64);
    app.SetAuditionVolume(-5);
    app.SetAuditionVelocity(300);
    EXPECT_EQ(app.GetAuditionVolume(), 0);
    EXPECT_EQ(app.GetAuditionVelocity(), 127);
}

// With neither the MIDI device nor the fake engine chosen, editing has to work just the same: one
// repeat step reaches slider and voice, and OK returns 1.
TEST_F(VoiceEditTest, TheSheetOverTheSilentEngine)
{
    Start(5, 2);
    // No sound library beside the program: whatever the start-up opened.
    CVoiceItem voice;
    MakeVoice(voice);
    CZRxVoiceEditDlg sheet(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    sheet.SetVoice(voice, 1, 0);
    // Stays -1 if the button is missing, as the ASSERT then leaves the lambda early.
    int ar = -1;
    EXPECT_EQ(Run(sheet, [&](CZRxVoiceEditDlg& s) {
                  auto* up = FindByCtrlId<CRepeatButton>(&s, ctl::fm::kArUp);
                  ASSERT_NE(up, nullptr);
                  emit up->repeat(ctl::fm::kArUp);
                  ar = FindByCtrlId<QSlider>(&s, ctl::fm::kArSlider)->value();
                  FindByCtrlId<QPushButton>(&s, ctl::kOk)->click();
              }),
              1);
    EXPECT_EQ(ar, 12);
    EXPECT_EQ(sheet.GetEditedVoice().GetAttackRate(1), 12u);
}

} // namespace
