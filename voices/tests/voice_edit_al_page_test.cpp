// The AL page: typed, stepped and dragged filter values, the LFO depth it
// keeps, the sources and the noise voice, the states of its controls, the
// fixed frequencies through the pitch table and the checks of OK.
#include "voices/tests/voice_edit_test_support.h"

#include "app/main_frame.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/repeat_button.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"
#include "sound/pitch_table.h"
#include "strings/string_ids.h"
#include "voices/al_filter_tracker.h"
#include "voices/voice_edit_al_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using Al = CZRxVoiceEdit_PropertyPageAL;

// Fixture that holds a voice, opens the editor sheet on it and hands the test the AL page. Open()
// fills the voice and RunPage() builds the sheet. Ctl(), and Choose() through it, search the
// current sheet, so they may be used once the sheet exists.
class AlPageTest : public VoiceEditTest {
protected:
    CVoiceItem voice;
    // Held by the fixture so that a test can still read the edited voice after Run() has returned;
    // a new RunPage() replaces it.
    std::unique_ptr<CZRxVoiceEditDlg> sheet;

    void TearDown() override
    {
        sheet.reset(); // before the main frame, its host, goes
        VoiceEditTest::TearDown();
    }

    // Must come before RunPage(), which takes the sheet's parent from app.GetMainFrame(). It
    // leaves the voice as MakeAlVoice() fills it, so a test changes fields after this call.
    void Open()
    {
        Start(5, 2);
        CloseSplash();
        OnMidiDevice();
        MakeAlVoice(voice);
    }
    // A user FM voice of four operators with AL on and a filter envelope.
    static void MakeAlVoice(CVoiceItem& v, int alg = 5)
    {
        MakeVoice(v, 124, 1, 5, alg);
        v.SetAL(1);
        v.SetAlSourceType(2);
        // The five levels and the four rates all differ, so a control tied to the wrong field
        // shows a number the tests do not expect.
        v.SetAlCutoff0(1000);
        v.SetAlCutoff1(4000);
        v.SetAlCutoff2(3000);
        v.SetAlCutoff3(2000);
        v.SetAlCutoff4(500);
        v.SetAlFilterAttackRate(20);
        v.SetAlFilterDecayRate(15);
        v.SetAlFilterSustainRate(10);
        v.SetAlFilterReleaseRate(5);
        v.SetAlLfoDepth(5);
        v.SetAlLfoFreq(3);
    }
    // A PCM voice with a RAM wave of the given number.
    static void MakeAlPcmVoice(CVoiceItem& v, int program, unsigned waveNo)
    {
        MakeAlVoice(v);
        v.SetProgram(unsigned(program));
        v.SetKind(1);
        v.SetAlSourceType(3);
        const std::vector<std::uint8_t> bytes(64, 0x21);
        v.SetWaveData(bytes.data(), std::uint32_t(bytes.size()));
        v.SetWaveNo(waveNo);
        v.SetWaveId(waveNo);
        // Rate, loop and end differ from the cleared values and from the PCM defaults (10000, 937,
        // 937), so the noise test can see either reset.
        v.SetSamplingRate(16000);
        v.SetLoopPoint(10);
        v.SetEndPoint(100);
    }
    // Returns what Run() returns: 1 after an accepted OK, 2 when the sheet closes without one. The
    // ASSERTs sit in the lambda because they need a void function; when one fails, drive is
    // skipped.
    int RunPage(int source, const std::function<void(CZRxVoiceEditDlg&, Al&)>& drive, int shareMode = 0)
    {
        sheet = std::make_unique<CZRxVoiceEditDlg>(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet->SetVoice(voice, source, shareMode);
        return Run(*sheet, [&](CZRxVoiceEditDlg& s) {
            auto* page = static_cast<Al*>(s.FindPage(VoiceEditPageKind::kAl));
            ASSERT_NE(page, nullptr);
            // Holds for voices with AL on, which open on this page. A test of a voice with AL off
            // has to build the sheet itself and switch pages.
            ASSERT_EQ(s.GetActivePage(), page);
            // Messages and answers from opening the sheet or from an earlier case are dropped
            // here, so a test must queue its answers inside drive.
            ui.boxes.clear();
            ui.answers.clear();
            drive(s, *page);
        });
    }
    template <typename W = QWidget>
    W* Ctl(int id)
    {
        return FindByCtrlId<W>(sheet->FindPage(VoiceEditPageKind::kAl), id);
    }
    // Acts as a user's choice: setCurrentIndex() does not emit activated(), which Qt keeps for
    // user interaction, so the signal is sent by hand.
    void Choose(int id, int index)
    {
        auto* list = Ctl<QComboBox>(id);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    static int Fnum(const CVoiceItem& v, int op)
    {
        const unsigned f[4] = {v.GetAlFixedFnum1(), v.GetAlFixedFnum2(), v.GetAlFixedFnum3(), v.GetAlFixedFnum4()};
        return int(f[op]);
    }
    static int Block(const CVoiceItem& v, int op)
    {
        const unsigned b[4] = {v.GetAlFixedBlock1(), v.GetAlFixedBlock2(), v.GetAlFixedBlock3(), v.GetAlFixedBlock4()};
        return int(b[op]);
    }
    // Calls of the fake engine with these MIDI bytes.
    // The start-up picture takes the first key presses and clicks.
    void CloseSplash() { frame->CloseSplash(); }
    // One keystroke of the user at the end of the field.
    static void Key(QLineEdit* edit, char key)
    {
        edit->end(false);
        QTest::keyClick(edit, key);
    }
    // Compares the whole logged call, so the bytes must be written as the log has them: two
    // upper-case hex digits each, parted by spaces. Counts since the last ClearLog().
    int EngineMessages(const std::string& bytes)
    {
        int n = 0;
        for (const std::string& call : zr5->Calls("SetMidiMsg")) n += call == "SetMidiMsg(" + bytes + ")" ? 1 : 0;
        return n;
    }
    // Counts the exclusive messages that delete this wave. The list ends at the wave number
    // because CountSent() is satisfied with the start of a message: wave 6 is looked for as F0 43
    // 79 06 7F 04 06.
    int WaveDeletes(int number) { return CountSent({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x04, std::uint8_t(number)}); }
};

// A level typed digit by digit passes through small values. A single digit is held back, and from
// the second digit on each keystroke reaches voice and tracker; a rate is taken from its first
// digit.
TEST_F(AlPageTest, TypedLevelsAreTakenFromTwoDigitsAndSpinsStoreAtOnce)
{
    Open();
    RunPage(1, [&](CZRxVoiceEditDlg& s, Al& page) {
        CVoiceItem& v = s.GetEditedVoice();
        EXPECT_EQ(Ctl<QLineEdit>(ctl::al::kFc0 + 2)->text(), QStringLiteral("3000"));
        EXPECT_EQ(page.Tracker()->GetValue(CALFilterTracker::kFc2), 3000);
        // Typing one thousand into the emptied Fc2.
        QLineEdit* fc2 = Ctl<QLineEdit>(ctl::al::kFc0 + 2);
        fc2->setFocus();
        fc2->clear();
        ASSERT_TRUE(fc2->isEnabled());
        ASSERT_TRUE(page.isVisible());
        struct Step {
            char key;
            unsigned stored;
        } const steps[] = {{'1', 3000}, {'0', 10}, {'0', 100}, {'0', 1000}};
        // The text grows 1, 10, 100, 1000. After the lone 1 the old 3000 is still stored; then 10,
        // 100 and 1000 follow at once, with the tracker in step.
        for (const Step& step : steps) {
            Key(fc2, step.key);
            EXPECT_EQ(v.GetAlCutoff2(), step.stored) << fc2->text().toStdString();
            EXPECT_EQ(page.Tracker()->GetValue(CALFilterTracker::kFc2), int(step.stored));
        }
        EXPECT_FALSE(ui.Shown(msg::kIntRange));

        // A rate is taken from its first digit; one out of its range is
        // refused with the range message.
        QLineEdit* far = Ctl<QLineEdit>(ctl::al::kFar);
        far->clear();
        Key(far, '4');
        Key(far, '5');
        EXPECT_TRUE(ui.Shown(msg::kIntRange));
        EXPECT_EQ(v.GetAlFilterAttackRate(), 4u);
        far->setText(QStringLiteral("20"));

        // A spin step is stored at once and drawn.
        const int uploads = Uploads();
        auto* spin = Ctl<CUpDownButtons>(ctl::al::kFc0Spin + 4);
        spin->UpButton()->click();
        EXPECT_EQ(v.GetAlCutoff4(), 501u);
        EXPECT_EQ(page.Tracker()->GetValue(CALFilterTracker::kFc4), 501);
        EXPECT_GT(Uploads(), uploads);
        // At the top of its range a rate stays.
        Ctl<QLineEdit>(ctl::al::kFsr)->setText(QStringLiteral("31"));
        Ctl<CUpDownButtons>(ctl::al::kFarSpin + 2)->UpButton()->click();
        EXPECT_EQ(Ctl<QLineEdit>(ctl::al::kFsr)->text(), QStringLiteral("31"));
    });
}

// During a drag the tracker and the edit field move together while the voice waits. The end is
// posted to the event loop, and the one store and upload happen there.
TEST_F(AlPageTest, ADragStoresOnceWhenItEnds)
{
    Open();
    RunPage(1, [&](CZRxVoiceEditDlg& s, Al& page) {
        CVoiceItem& v = s.GetEditedVoice();
        CALFilterTracker* tracker = page.Tracker();
        ASSERT_TRUE(tracker->isVisible());
        auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
            // Built as Qt sends them: a move names no button but lists the held ones, and a
            // release no longer lists the button let go. sendEvent() delivers at once, so results
            // can be checked on the next line.
            QMouseEvent e(type, QPointF(p), tracker->mapToGlobal(QPointF(p)), b, bs, Qt::NoModifier);
            QApplication::sendEvent(tracker, &e);
        };
        const QPoint p5 = tracker->Point(5);
        const int uploads = Uploads();
        mouse(QEvent::MouseButtonPress, p5, Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(tracker->IsDragging());
        const QPoint to(p5.x(), tracker->InnerRect().top() + tracker->InnerRect().height() / 2);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        const int level = tracker->GetValue(CALFilterTracker::kFc4);
        EXPECT_NE(level, 500);
        EXPECT_EQ(Ctl<QLineEdit>(ctl::al::kFc0 + 4)->text(), QString::number(level));
        EXPECT_EQ(v.GetAlCutoff4(), 500u) << "nothing is stored while the drag runs";
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(v.GetAlCutoff4(), 500u) << "the end of the drag comes through the event loop";
        QApplication::processEvents();
        EXPECT_EQ(v.GetAlCutoff4(), unsigned(level));
        EXPECT_EQ(Uploads(), uploads + 1);
    });
}

// Switching the LFO off stores depth 0 in the voice, so the page has to remember the depth itself,
// or switching off and on would lose it.
TEST_F(AlPageTest, TheLfoDepthSurvivesSwitchingOffAndSlidersStoreAndReload)
{
    Open();
    RunPage(1, [&](CZRxVoiceEditDlg& s, Al& page) {
        CVoiceItem& v = s.GetEditedVoice();
        auto* enable = Ctl<QCheckBox>(ctl::al::kLfoEnable);
        auto* depth = Ctl<QSlider>(ctl::al::kDepthSlider);
        ASSERT_TRUE(enable->isChecked());
        depth->setValue(6);
        EXPECT_EQ(v.GetAlLfoDepth(), 6u);
        enable->click();
        EXPECT_EQ(v.GetAlLfoDepth(), 0u);
        EXPECT_FALSE(depth->isEnabled());
        // A store and load elsewhere keeps the depth shown.
        Ctl<QSlider>(ctl::al::kResSlider)->setValue(12);
        EXPECT_EQ(v.GetAlResonance(), 12u);
        EXPECT_EQ(Ctl<QLineEdit>(ctl::al::kResValue)->text(), QStringLiteral("12"));
        // At this point the voice holds 0. Had the reload taken the depth from the voice, the
        // slider would show 0 and the next click could not bring 6 back.
        EXPECT_EQ(depth->value(), 6);
        enable->click();
        EXPECT_EQ(v.GetAlLfoDepth(), 6u);

        // The end of a slider's track stores nothing.
        const int uploads = Uploads();
        emit depth->sliderReleased();
        EXPECT_EQ(Uploads(), uploads);
        // A repeat button steps its slider and stores.
        Ctl<CRepeatButton>(ctl::al::kFreqUp)->repeat(ctl::al::kFreqUp);
        EXPECT_EQ(v.GetAlLfoFreq(), 4u);
        // LFO mode is written at once.
        Choose(ctl::al::kLfoMode, 1);
        EXPECT_EQ(v.GetAlLfoMode(), 1u);

        // Note and cents come from the voice on the first load only.
        auto* note = Ctl<QSlider>(ctl::al::kFixedFreq[0].noteSlider);
        const int shown = note->value();
        int fnum = 0, block = 0;
        ASSERT_EQ(CPitchTable().NoteToFnum(fnum, block, 90, 0), 1);
        v.SetAlFixedFnum1(unsigned(fnum));
        v.SetAlFixedBlock1(unsigned(block));
        page.ExchangeVoice(0);
        EXPECT_EQ(note->value(), shown);
    });
}

// Turning a PCM voice into noise gives up its RAM wave, so the page asks first. No and Cancel
// leave wave, rate and source in place. Yes drops the record, and the device is told to delete the
// wave unless another library voice uses its number.
TEST_F(AlPageTest, NoiseAsksBeforeTheWaveGoesAndPcmGetsTheDefaults)
{
    Open();
    // Wave number 6 of the edited voice; another library voice shares 7.
    MakeAlPcmVoice(voice, 5, 6);
    CVoiceItem sharer;
    MakeAlPcmVoice(sharer, 9, 7);
    app.GetVoiceLibrary().GetVoiceSet().SetVoice(124, 1, 9, sharer);
    struct Case {
        const char* what;
        unsigned waveNo;
        int answer;
        bool noise;
        int deletes;
    } const cases[] = {
        {"declined", 6, kIdNo, false, 0},
        {"cancelled", 6, kIdCancel, false, 0},
        {"accepted, unshared", 6, kIdYes, true, 1},
        {"accepted, shared", 7, kIdYes, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeAlPcmVoice(voice, 5, c.waveNo);
        RunPage(1, [&](CZRxVoiceEditDlg& s, Al&) {
            CVoiceItem& v = s.GetEditedVoice();
            midi.midi.ClearSent();
            // Queued before Choose(), since the question is put and answered while the choice is
            // being handled.
            ui.answers = {c.answer};
            Choose(ctl::al::kSource, 2);
            EXPECT_TRUE(ui.Shown(msg::kSoundFileDetached));
            EXPECT_EQ(v.IsAlNoise(), c.noise);
            // Choose() has already moved the list to 2, so after a refusal the page must set it
            // back to 1, PCM.
            EXPECT_EQ(Ctl<QComboBox>(ctl::al::kSource)->currentIndex(), c.noise ? 2 : 1);
            EXPECT_EQ(v.GetWaveRecord() == nullptr, c.noise);
            // Wave 6 belongs to this voice alone and is deleted once; wave 7 stays on the device
            // because the library voice of program 9 has the same number.
            EXPECT_EQ(WaveDeletes(int(c.waveNo)), c.deletes);
            if (!c.noise) {
                EXPECT_EQ(v.GetSamplingRate(), 16000u);
                EXPECT_EQ(v.GetWaveNo(), c.waveNo);
                return;
            }
            // A noise voice keeps kind 1 and source type 3 like a PCM voice; IsAlNoise() is what
            // tells them apart. The ROM wave is set to 1, and the RAM wave's rate and end are
            // cleared.
            EXPECT_EQ(v.GetKind(), 1u);
            EXPECT_EQ(v.GetAlSourceType(), 3u);
            EXPECT_EQ(v.GetRomWave(), 1u);
            EXPECT_EQ(v.GetSamplingRate(), 0u);
            EXPECT_EQ(v.GetEndPoint(), 0u);
            // Back to PCM: the defaults, the ROM wave kept.
            Choose(ctl::al::kSource, 1);
            EXPECT_FALSE(v.IsAlNoise());
            // The old 16000, 10 and 100 do not come back, as the wave they described is gone. Loop
            // and end are equal by default.
            EXPECT_EQ(v.GetSamplingRate(), 10000u);
            EXPECT_EQ(v.GetStartOffset(), 0u);
            EXPECT_EQ(v.GetLoopPoint(), 937u);
            EXPECT_EQ(v.GetEndPoint(), 937u);
            EXPECT_EQ(v.GetRomWave(), 1u);
            // And FM.
            Choose(ctl::al::kSource, 0);
            EXPECT_EQ(v.GetKind(), 0u);
            EXPECT_EQ(v.GetAlSourceType(), 2u);
        });
    }
}

// What the page allows depends on bank, AL flag, source and algorithm together; each later row
// changes one of them from the first.
TEST_F(AlPageTest, ControlStatesFollowTheVoiceAlgorithmAndSwitches)
{
    Open();
    // The source flag also covers the filter fields, and note covers the note and cents sliders. A
    // slider needs its operator to be in use and switched on: with two operators the switch of
    // operator 3 counts for nothing, so note is {1, 0, 0, 0}.
    struct Case {
        const char* what;
        int alg, kind;
        bool al;
        bool enableAl, source, op[4], note[4];
    } const cases[] = {
        {"four operators", 5, 0, true, true, true, {1, 1, 1, 1}, {1, 0, 1, 0}},
        {"two operators", 1, 0, true, true, true, {1, 1, 0, 0}, {1, 0, 0, 0}},
        {"ALG 0", 0, 0, true, true, true, {1, 1, 0, 0}, {1, 0, 0, 0}},
        {"PCM source", 5, 1, true, true, true, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"AL off", 5, 0, false, true, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"not a user voice", 5, 0, true, false, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeAlVoice(voice, c.alg);
        voice.SetBankLSB(c.enableAl ? 1 : 0); // bank 124/0 holds no user voices
        voice.SetAL(c.al ? 1 : 0);
        voice.SetKind(unsigned(c.kind));
        voice.SetAlSourceType(c.kind ? 3 : 2);
        if (c.kind) voice.SetRomWave(1);
        // Operators 1 and 3 switched on in the voice.
        voice.SetAlFixedFreqOn1(1);
        voice.SetAlFixedFreqOn3(1);
        // RunPage() is not used because it expects the AL page to be active at once, which a voice
        // with AL off does not give.
        sheet = std::make_unique<CZRxVoiceEditDlg>(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet->SetVoice(voice, 1, 0);
        Run(*sheet, [&](CZRxVoiceEditDlg& s) {
            s.SetActivePage(s.FindPage(VoiceEditPageKind::kAl));
            EXPECT_EQ(Ctl<QCheckBox>(ctl::al::kEnableAl)->isEnabled(), c.enableAl);
            EXPECT_EQ(Ctl<QComboBox>(ctl::al::kSource)->isEnabled(), c.source);
            EXPECT_EQ(Ctl<QLineEdit>(ctl::al::kFc0)->isEnabled(), c.source);
            EXPECT_FALSE(Ctl<QCheckBox>(ctl::al::kGroup)->isVisible()) << "library voices have no group";
            for (int op = 0; op < 4; ++op) {
                EXPECT_EQ(Ctl<QCheckBox>(ctl::al::kOp1 + op)->isEnabled(), c.op[op]) << op;
                EXPECT_EQ(Ctl<QSlider>(ctl::al::kFixedFreq[op].noteSlider)->isEnabled(), c.note[op]) << op;
                EXPECT_EQ(Ctl<QSlider>(ctl::al::kFixedFreq[op].centsSlider)->isEnabled(), c.note[op]) << op;
            }
        });
    }
}

// Needs the engine, since channel switch messages do not go to a MIDI device, and a song, since
// with this mode setting a map voice gets its AL page from the channel that plays it.
TEST_F(AlPageTest, EnableAlSwitchesTheChannelAndGroupSetsTheShareMode)
{
    Start(5, 2, 1, "ZR-3_ModeSetting=0\n");
    CloseSplash();
    OnFakeEngine(2);
    app.SetDocument(std::make_unique<CZR1Doc>());
    CZR1Doc* doc = app.GetDocument();
    doc->SetLoading(0);
    ASSERT_EQ(doc->SetGvChannel(2, 0), 1);
    // Channel 2 becomes the one user of entry 1, the voice number set below; if a second channel
    // played the entry, the map voice would lose its AL page.
    doc->SetChannelUse(2, 1);
    MakeAlVoice(voice);
    voice.SetVoiceNo(1);
    RunPage(
        2,
        [&](CZRxVoiceEditDlg& s, Al&) {
            CVoiceItem& v = s.GetEditedVoice();
            auto* group = Ctl<QCheckBox>(ctl::al::kGroup);
            EXPECT_TRUE(group->isVisible());
            EXPECT_TRUE(group->isChecked()) << "from the sheet's share mode";
            group->click();
            EXPECT_EQ(s.GetAlShareMode(), 0);
            group->click();
            EXPECT_EQ(s.GetAlShareMode(), 1);

            auto* enable = Ctl<QCheckBox>(ctl::al::kEnableAl);
            ASSERT_TRUE(enable->isEnabled());
            zr5->ClearLog();
            enable->click();
            EXPECT_FALSE(v.IsAL());
            // Controller 38 hex on the first channel, with value 0 for AL off and 1 for on. The
            // program change names program 5, the voice's own.
            EXPECT_EQ(EngineMessages("B0 38 00"), 1);
            EXPECT_EQ(EngineMessages("C0 05"), 1) << "program change";
            EXPECT_FALSE(group->isEnabled());
            EXPECT_FALSE(Ctl<QLineEdit>(ctl::al::kFc0)->isEnabled());
            EXPECT_FALSE(s.GetEditedVoice().IsAL());
            enable->click();
            EXPECT_TRUE(v.IsAL());
            EXPECT_EQ(EngineMessages("B0 38 01"), 1);
            EXPECT_TRUE(group->isEnabled());
        },
        1);
}

// The voice stores a pair of fnum and block while the sliders show note and cents, and some pairs
// have no such name. The page may write a pair only when that operator's slider moves; otherwise
// an unrelated edit would replace it with the slider's note.
TEST_F(AlPageTest, AFixedFrequencyTheTableCannotNameSurvivesOtherEdits)
{
    Open();
    CPitchTable table;
    int fnum = 0, block = 0;
    ASSERT_EQ(table.NoteToFnum(fnum, block, 69, 10), 1);
    // Operator 1: a pair no note and cents give; operator 2: note 69 +10.
    int n = 0, c = 0;
    ASSERT_EQ(table.FnumToNote(n, c, 100, 3), 0);
    voice.SetAlFixedFreqOn1(1);
    voice.SetAlFixedFnum1(100);
    voice.SetAlFixedBlock1(3);
    voice.SetAlFixedFreqOn2(1);
    voice.SetAlFixedFnum2(unsigned(fnum));
    voice.SetAlFixedBlock2(unsigned(block));
    const int result = RunPage(1, [&](CZRxVoiceEditDlg& s, Al&) {
        CVoiceItem& v = s.GetEditedVoice();
        // The table names the pair by its first note and cents.
        int n2 = 0, c2 = 0;
        // Different notes and cents can give one pair, so the sliders are compared with the
        // table's reverse answer and not with 69 and 10.
        ASSERT_EQ(table.FnumToNote(n2, c2, fnum, block), 1);
        EXPECT_EQ(Ctl<QSlider>(ctl::al::kFixedFreq[1].noteSlider)->value(), n2);
        EXPECT_EQ(Ctl<QSlider>(ctl::al::kFixedFreq[1].centsSlider)->value(), c2);
        EXPECT_EQ(Ctl<QSlider>(ctl::al::kFixedFreq[0].noteSlider)->value(), 0) << "the page's own value";
        // Other edits leave both pairs as they are.
        Ctl<QCheckBox>(ctl::al::kKeyFollow)->click();
        Ctl<QSlider>(ctl::al::kResSlider)->setValue(3);
        // Had the store been worked out from the sliders, operator 1 would now hold the pair of
        // note 0.
        EXPECT_EQ(Fnum(v, 0), 100);
        EXPECT_EQ(Block(v, 0), 3);
        EXPECT_EQ(Fnum(v, 1), fnum);
        // Moving operator 2's cents writes the table's value.
        Ctl<QSlider>(ctl::al::kFixedFreq[1].centsSlider)->setValue(-20);
        int f2 = 0, b2 = 0;
        table.NoteToFnum(f2, b2, n2, -20);
        EXPECT_EQ(Fnum(v, 1), f2);
        EXPECT_EQ(Block(v, 1), b2);
        EXPECT_EQ(Fnum(v, 0), 100);
        // Moving operator 1's note writes its table value.
        Ctl<QSlider>(ctl::al::kFixedFreq[0].noteSlider)->setValue(60);
        table.NoteToFnum(f2, b2, 60, 0);
        EXPECT_EQ(Fnum(v, 0), f2);
        EXPECT_EQ(Block(v, 0), b2);
        // The note name follows.
        const int origin = int(app.GetOriginNote());
        // 60 / 12 is octave 5, moved up by the origin setting and down by 2: an origin of 1 gives
        // C4. Note 61 stays in the same octave as C#.
        EXPECT_EQ(Ctl<QLabel>(ctl::al::kFixedFreq[0].noteName)->text(), QStringLiteral("C%1").arg(5 + origin - 2));
        Ctl<QSlider>(ctl::al::kFixedFreq[0].noteSlider)->setValue(61);
        EXPECT_EQ(Ctl<QLabel>(ctl::al::kFixedFreq[0].noteName)->text(), QStringLiteral("C#%1").arg(5 + origin - 2));
        // Put operator 1 back to the pair the table cannot name, then OK.
        v.SetAlFixedFnum1(100);
        // Written straight into the voice, so the slider still stands at 61 when OK is pressed.
        v.SetAlFixedBlock1(3);
        FindByCtrlId<QPushButton>(&s, ctl::kOk)->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Fnum(sheet->GetEditedVoice(), 0), 100) << "OK without a change of its note stores nothing";
    EXPECT_EQ(Block(sheet->GetEditedVoice(), 0), 3);
}

// OK checks the wave and the name. Each refusal shows its message and leaves the sheet open; a ROM
// wave or noise makes up for a missing RAM wave.
TEST_F(AlPageTest, OkRefusesAWavelessPcmAlVoiceAndTheReservedName)
{
    Open();
    struct Case {
        const char* what;
        bool wave, rom, noise;
        const char* name;
        int message;
    } const cases[] = {
        {"no wave, no ROM wave", false, false, false, "Pad", msg::kPcmNoWave},
        {"the reserved name", false, true, false, "ToolDefaultVoice", msg::kVoiceNameReserved},
        {"a ROM wave", false, true, false, "Pad", 0},
        {"a noise voice", false, false, true, "Pad", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeAlPcmVoice(voice, 5, 2);
        if (!c.wave) voice.SetWaveRecord(nullptr, 0);
        voice.SetRomWave(c.rom ? 1 : 0);
        voice.SetAlNoise(c.noise ? 1 : 0);
        voice.SetName(c.name);
        bool stillOpen = false;
        const int result = RunPage(1, [&](CZRxVoiceEditDlg& s, Al&) {
            FindByCtrlId<QPushButton>(&s, ctl::kOk)->click();
            stillOpen = s.isVisible();
            if (c.message) {
                EXPECT_TRUE(ui.Shown(c.message));
            }
        });
        EXPECT_EQ(stillOpen, c.message != 0);
        EXPECT_EQ(result, c.message ? 2 : 1);
    }
}

TEST_F(AlPageTest, TextsComeFromTheStringTable)
{
    Open();
    RunPage(1, [&](CZRxVoiceEditDlg& s, Al&) {
        EXPECT_EQ(s.Tabs()->tabText(s.Tabs()->currentIndex()), QStringLiteral("AL Voice Edit"));
        EXPECT_EQ(Ctl<QCheckBox>(ctl::al::kEnableAl)->text(), QStringLiteral("Enable AL"));
        auto* source = Ctl<QComboBox>(ctl::al::kSource);
        ASSERT_EQ(source->count(), 3);
        EXPECT_EQ(source->itemText(2), QStringLiteral("Noise"));
        EXPECT_EQ(Ctl<QComboBox>(ctl::al::kLfoMode)->itemText(1), QStringLiteral("S&H"));
        // Ids of a group follow each other, so an offset reaches a neighbour: the five level
        // labels come first, and + 5 is the first rate.
        EXPECT_EQ(Ctl<QLabel>(ctl::al::kFc0Label + 5)->text(), QStringLiteral("FAR"));
        EXPECT_EQ(Ctl<QCheckBox>(ctl::al::kOp1 + 3)->text(), QStringLiteral("Op.4"));
    });
}

} // namespace

namespace {

// With drum key assign on, a drum voice sounds at its own note whatever key is pressed: key 60
// plays note 40. For an AL PCM voice the box is disabled and the key's own note goes out.
TEST_F(AlPageTest, DrumKeyAssignPlaysTheDrumVoiceFromAnyKeyUnlessItIsAnAlPcmVoice)
{
    Open();
    struct Case {
        const char* what;
        int kind;
        bool check;
        bool enabled;
        int played;
    } const cases[] = {
        {"FM, assigned", 0, true, true, 40},
        {"FM, not assigned", 0, false, true, 60},
        {"AL PCM", 1, true, false, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeAlVoice(voice);
        voice.SetBankMSB(125);
        voice.SetBankLSB(1);
        voice.SetNote(40);
        voice.SetKind(unsigned(c.kind));
        voice.SetAlSourceType(c.kind ? 3 : 2);
        voice.SetRomWave(1);
        RunPage(1, [&](CZRxVoiceEditDlg&, Al& page) {
            auto* assign = Ctl<QCheckBox>(ctl::al::kDrumKeyAssign);
            EXPECT_EQ(assign->isEnabled(), c.enabled);
            if (c.check && assign->isEnabled()) assign->click();
            EXPECT_EQ(assign->isChecked(), c.check && c.enabled);
            midi.midi.ClearSent();
            page.OnKeyDown(60);
            page.OnKeyUp(60);
            // Both messages start with 90, because MIDI allows a note on with velocity 0 as a note
            // off; matching the first two bytes catches the pair.
            EXPECT_EQ(CountSent({0x90, std::uint8_t(c.played)}), 2) << "note on and its note off";
        });
    }
}

} // namespace
