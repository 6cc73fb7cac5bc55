// The FM page: what each control stores, what goes to the device after a
// change, the operator tabs, mutes, "before the change", the operator
// clipboard and the keyboard's audition.
#include "voices/tests/voice_edit_test_support.h"

#include "app/main_frame.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/piano_image_ctrl.h"
#include "app/repeat_button.h"
#include "core/chunks/named_block.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_fm_page.h"
#include "voices/voice_edit_ids.h"
#include "voices/voice_edit_pictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

namespace {

using Fm = CZRxVoiceEdit_PropertyPageFM;

// Tests call Open(), adjust voice if they need to, then do their work inside RunPage(). The sheet
// stays alive after the run, so its edited voice can still be read.
class FmPageTest : public VoiceEditTest {
protected:
    // The starting voice. Open() fills it, so changes made before Open() would be lost; changes
    // made after it reach the next sheet.
    CVoiceItem voice;

    void Open(ContentsClass contentsClass = contents::kClass2, int maker = 1)
    {
        Start(5, 2, maker);
        // Start() has already set up class 2, so only another class has to be set, and that before
        // the device and the voice are set up.
        if (contentsClass != contents::kClass2) app.SetContentsClass(contentsClass);
        OnMidiDevice();
        MakeVoice(voice);
    }
    // Runs the sheet on the voice from the library; drive gets the FM page.
    int RunPage(const std::function<void(CZRxVoiceEditDlg&, Fm&)>& drive)
    {
        // Each run gets a new sheet, which takes voice and the application's settings as they are
        // now. A test can therefore change them and run again.
        sheet = std::make_unique<CZRxVoiceEditDlg>(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
        sheet->SetVoice(voice, 1, 0);
        return Run(*sheet, [&](CZRxVoiceEditDlg& s) {
            auto* page = static_cast<Fm*>(s.FindPage(VoiceEditPageKind::kFm));
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(s.GetActivePage(), page);
            // Drops what opening the sheet sent, so that drive counts only the messages it causes
            // itself.
            midi.midi.ClearSent();
            drive(s, *page);
        });
    }
    template <typename T = QWidget>
    T* Ctl(int id)
    {
        // Searches the current sheet, so it is of use only once a sheet has been made.
        return FindByCtrlId<T>(sheet.get(), id);
    }
    QSlider* Slider(int id) { return Ctl<QSlider>(id); }
    // The FM block of the last upload.
    CVoiceItem uploaded;
    // Refreshes uploaded, which otherwise keeps the values of an earlier call. Call it after the
    // change and before reading uploaded.
    bool Uploaded() { return LastUploaded(uploaded).has_value(); }

    std::unique_ptr<CZRxVoiceEditDlg> sheet;

    void TearDown() override
    {
        sheet.reset(); // before the main frame, its host, goes
        VoiceEditTest::TearDown();
    }
};

TEST_F(FmPageTest, AlgFiveToOneOnOperatorThreeSelectsOperatorOneAndDropsTwoTabs)
{
    Open();
    RunPage([&](CZRxVoiceEditDlg& s, Fm& page) {
        auto* tabs = Ctl<QTabBar>(ctl::fm::kOperatorTabs);
        ASSERT_EQ(tabs->count(), 4);
        // Tabs count from 0 and operators from 1, so index 2 is operator 3.
        tabs->setCurrentIndex(2);
        EXPECT_EQ(page.GetCurrentOperator(), 3);
        EXPECT_EQ(Slider(ctl::fm::kMultiSlider)->value(), 3);
        // Algorithm 1 has two operators, so the selected operator 3 goes away and the page has to
        // fall back to operator 1.
        Slider(ctl::fm::kAlgSlider)->setValue(1);
        EXPECT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Operator1"));
        EXPECT_EQ(page.GetCurrentOperator(), 1);
        EXPECT_EQ(Slider(ctl::fm::kAlgSlider)->value(), 1);
        EXPECT_EQ(s.GetEditedVoice().GetAlgorithm(), 1u);
        // The controls still showed operator 3, whose multiple is 3, when the algorithm changed.
        // Storing them into operator 1 would have left a 3 here.
        EXPECT_EQ(s.GetEditedVoice().GetMultiple(1), 1u) << "operator 1 kept its own values";
        EXPECT_FALSE(page.IsOperatorPresent(3));
        // And back: four tabs again.
        Slider(ctl::fm::kAlgSlider)->setValue(2);
        EXPECT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(3), QStringLiteral("Operator4"));
    });
}

TEST_F(FmPageTest, WaveSelectMappingWithoutUserBasicWaveforms)
{
    // With the mapping on, positions 0 to 28 stand for the waveforms other than 15, 23 and 31.
    // Position 15 is therefore WS 16, one further on, and position 22 is WS 24, two further on.
    // Positions outside the range, such as 29 and -1, give WS 0.
    struct Case {
        int position, ws;
    } const toWs[] = {{0, 0}, {14, 14}, {15, 16}, {21, 22}, {22, 24}, {28, 30}, {29, 0}, {-1, 0}};
    for (const Case& c : toWs) EXPECT_EQ(Fm::PositionToWs(c.position, true), c.ws) << c.position;
    // The way back: the three skipped waveforms and the out-of-range 40 all land on position 0.
    const Case toPosition[] = {{0, 15}, {0, 23}, {0, 31}, {14, 14}, {15, 16}, {21, 22}, {22, 24}, {28, 30}, {0, 40}};
    for (const Case& c : toPosition) EXPECT_EQ(Fm::WsToPosition(c.ws, true), c.position) << c.ws;
    // With the mapping off, all 32 values pass through unchanged in both directions.
    for (int v = 0; v < 32; ++v) {
        EXPECT_EQ(Fm::PositionToWs(v, false), v);
        EXPECT_EQ(Fm::WsToPosition(v, false), v);
    }

    // Class 6: position 15 stores 16; WS 23 loads at 0 and is stored as 0.
    Open(contents::kClass6, 2);
    voice.SetWaveSelect(1, 23);
    RunPage([&](CZRxVoiceEditDlg& s, Fm&) {
        QSlider* ws = Slider(ctl::fm::kWsSlider);
        EXPECT_EQ(ws->maximum(), 28);
        EXPECT_EQ(ws->value(), 0);
        // Moves a different slider on purpose: a change of any one stores the WS slider's position
        // as well, so the 23 that it could not show becomes 0.
        Slider(ctl::fm::kTlSlider)->setValue(40);
        EXPECT_EQ(s.GetEditedVoice().GetWaveSelect(1), 0u);
        ws->setValue(15);
        EXPECT_EQ(s.GetEditedVoice().GetWaveSelect(1), 16u);
        EXPECT_EQ(Ctl<QLineEdit>(ctl::fm::kWsValue)->text(), QStringLiteral("16"));
    });
}

TEST_F(FmPageTest, EverySliderNotificationUploadsButMvSendsTheMasterVolume)
{
    Open();
    RunPage([&](CZRxVoiceEditDlg& s, Fm&) {
        QSlider* tl = Slider(ctl::fm::kTlSlider);
        // Marks the slider as held, so the two values arrive as they would during a drag. Both
        // must upload at once, and letting go must not add a third upload.
        tl->setSliderDown(true); // dragging
        tl->setValue(30);
        tl->setValue(31);
        tl->setSliderDown(false);
        EXPECT_EQ(Uploads(), 2);
        ASSERT_TRUE(Uploaded());
        EXPECT_EQ(uploaded.GetTotalLevel(1), 31u);
        EXPECT_EQ(s.GetEditedVoice().GetTotalLevel(1), 31u);
        EXPECT_EQ(Ctl<QLineEdit>(ctl::fm::kTlValue)->text(), QStringLiteral("31"));

        // The repeat buttons step their slider and upload too.
        emit Ctl<CRepeatButton>(ctl::fm::kTlDown)->repeat(ctl::fm::kTlDown);
        EXPECT_EQ(tl->value(), 30);
        EXPECT_EQ(Uploads(), 3);

        midi.midi.ClearSent();
        Slider(ctl::fm::kMvSlider)->setValue(90);
        EXPECT_EQ(Uploads(), 0);
        // The last byte is the slider's value. No voice upload goes with it, because the volume is
        // not part of the voice.
        EXPECT_EQ(CountSent({0xF0, 0x43, 0x79, 0x05, 0x7E, 0x09, 90}), 1);
        EXPECT_EQ(s.GetAuditionMv(), 90);
        midi.midi.ClearSent();
        Slider(ctl::fm::kVelocitySlider)->setValue(33);
        // Velocity on its own sends nothing; the sheet only remembers it.
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(s.GetAuditionVelocity(), 33);
        // A store hands both to the application.
        tl->setValue(20);
    });
    // Checked after the run, when the sheet has closed and the application must hold both values.
    EXPECT_EQ(app.GetAuditionVolume(), 90);
    EXPECT_EQ(app.GetAuditionVelocity(), 33);
}

TEST_F(FmPageTest, MutingAnOperatorSilencesItOnTheDeviceOnly)
{
    Open();
    RunPage([&](CZRxVoiceEditDlg& s, Fm& page) {
        // The mute boxes have consecutive ids, so the first plus 1 belongs to operator 2.
        Ctl<QCheckBox>(ctl::fm::kMuteOp1 + 1)->click();
        ASSERT_TRUE(Uploaded());
        // Muting works by uploading attack rate 0 for that operator. The edited voice keeps its
        // 12, which is what lets the second click bring the sound back.
        EXPECT_EQ(uploaded.GetAttackRate(2), 0u);
        EXPECT_EQ(uploaded.GetAttackRate(1), 11u);
        EXPECT_EQ(s.GetEditedVoice().GetAttackRate(2), 12u);
        EXPECT_TRUE(page.IsOperatorMuted(2));
        Ctl<QCheckBox>(ctl::fm::kMuteOp1 + 1)->click();
        ASSERT_TRUE(Uploaded());
        EXPECT_EQ(uploaded.GetAttackRate(2), 12u);
    });
    // The sheet's result must not carry the mute either.
    EXPECT_EQ(sheet->GetEditedVoice().GetAttackRate(2), 12u);
}

TEST_F(FmPageTest, BeforeTheChangePlaysTheStartingVoiceAndLocksEditing)
{
    Open();
    RunPage([&](CZRxVoiceEditDlg&, Fm&) {
        // Moves the edited voice away from its starting level of 21, so that the two uploads below
        // can be told apart.
        Slider(ctl::fm::kTlSlider)->setValue(50);
        midi.midi.ClearSent();
        Ctl<QCheckBox>(ctl::fm::kBeforeChange)->click();
        EXPECT_EQ(Uploads(), 1);
        ASSERT_TRUE(Uploaded());
        EXPECT_EQ(uploaded.GetTotalLevel(1), 21u) << "the starting voice";
        // A sample across the page: a slider, a step button, the algorithm, a check box and a
        // mute. The name field is checked separately, because it becomes read-only and not
        // disabled.
        for (int id : {ctl::fm::kTlSlider, ctl::fm::kArUp, ctl::fm::kAlgSlider, ctl::fm::kPe, ctl::fm::kMuteOp1})
            EXPECT_FALSE(Ctl(id)->isEnabled()) << id;
        EXPECT_TRUE(Ctl<QLineEdit>(ctl::fm::kVoiceName)->isReadOnly());

        midi.midi.ClearSent();
        Ctl<QCheckBox>(ctl::fm::kBeforeChange)->click();
        ASSERT_TRUE(Uploaded());
        EXPECT_EQ(uploaded.GetTotalLevel(1), 50u) << "the edited state again";
        EXPECT_TRUE(Ctl(ctl::fm::kTlSlider)->isEnabled());
    });
}

TEST_F(FmPageTest, OperatorClipboardWithCtrlCAndCtrlV)
{
    Open();
    // Set after Open(), which fills the voice. Feedback 5 on operator 1 is what the pastes below
    // either drop or keep.
    voice.SetFeedback(1, 5);
    voice.SetAlgorithm(2);
    RunPage([&](CZRxVoiceEditDlg& s, Fm&) {
        QSlider* ar = Slider(ctl::fm::kArSlider);
        ASSERT_FALSE(frame->HasVoiceEditClip());

        // Ctrl+V with an empty clipboard changes nothing.
        QTest::keyClick(ar, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Uploads(), 0);

        // Ctrl+C on a control outside the operator's ids does nothing.
        QTest::keyClick(Ctl(ctl::fm::kLfoSlider), Qt::Key_C, Qt::ControlModifier);
        EXPECT_FALSE(frame->HasVoiceEditClip());
        QTest::keyClick(ar, Qt::Key_C, Qt::ControlModifier);
        ASSERT_TRUE(frame->HasVoiceEditClip());

        // Paste operator 1 into operator 2: its FB is cleared.
        Ctl<QTabBar>(ctl::fm::kOperatorTabs)->setCurrentIndex(1);
        midi.midi.ClearSent();
        // Pastes from the TL slider although the copy was made on the AR slider: the clipboard
        // holds the whole operator, not one value.
        QTest::keyClick(Ctl(ctl::fm::kTlSlider), Qt::Key_V, Qt::ControlModifier);
        const CVoiceItem& edited = s.GetEditedVoice();
        EXPECT_EQ(edited.GetAttackRate(2), 11u);
        EXPECT_EQ(edited.GetTotalLevel(2), 21u);
        // Operator 2 has no feedback of its own, so the copied 5 must not reach it.
        EXPECT_EQ(edited.GetFeedback(2), 0u);
        // The controls are reloaded after the paste and show the pasted values.
        EXPECT_EQ(Slider(ctl::fm::kTlSlider)->value(), 21);
        ASSERT_TRUE(Uploaded());
        EXPECT_EQ(uploaded.GetTotalLevel(2), 21u);

        // Operator 3 keeps FB (ALG 2).
        Ctl<QTabBar>(ctl::fm::kOperatorTabs)->setCurrentIndex(2);
        QTest::keyClick(Ctl(ctl::fm::kArSlider), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edited.GetFeedback(3), 5u);
    });
}

TEST_F(FmPageTest, FeedbackAndDrumKeyAreEnabledWhereTheyApply)
{
    Open();
    RunPage([&](CZRxVoiceEditDlg&, Fm&) {
        auto* tabs = Ctl<QTabBar>(ctl::fm::kOperatorTabs);
        // Starts at 2 because algorithm 1 has only two tabs and so no operator 3 to select.
        for (int alg = 2; alg <= 7; ++alg) {
            Slider(ctl::fm::kAlgSlider)->setValue(alg);
            tabs->setCurrentIndex(2);
            // Operator 3 has feedback in algorithms 2 and 5 alone, while operator 1 has it in all
            // of these and operator 2 in none.
            EXPECT_EQ(Ctl(ctl::fm::kFbSlider)->isEnabled(), alg == 2 || alg == 5) << alg;
            EXPECT_EQ(Ctl(ctl::fm::kFbUp)->isEnabled(), alg == 2 || alg == 5) << alg;
            tabs->setCurrentIndex(0);
            EXPECT_TRUE(Ctl(ctl::fm::kFbSlider)->isEnabled()) << alg;
            tabs->setCurrentIndex(1);
            EXPECT_FALSE(Ctl(ctl::fm::kFbSlider)->isEnabled()) << alg;
        }
        EXPECT_FALSE(Ctl(ctl::fm::kDrumKeySlider)->isEnabled()) << "bank 124";
        EXPECT_FALSE(Ctl(ctl::fm::kDrumKeyAssign)->isEnabled());
        EXPECT_TRUE(Ctl(ctl::fm::kNote)->isHidden());
    });

    // Bank 125 makes it a drum voice: the drum key controls come alive, the note is shown and the
    // keyboard is fixed on that note, 40.
    voice.SetBankMSB(125);
    voice.SetNote(40);
    RunPage([&](CZRxVoiceEditDlg&, Fm&) {
        EXPECT_TRUE(Ctl(ctl::fm::kDrumKeySlider)->isEnabled());
        EXPECT_TRUE(Ctl(ctl::fm::kDrumKeyAssign)->isEnabled());
        EXPECT_FALSE(Ctl(ctl::fm::kNote)->isHidden());
        EXPECT_EQ(Ctl<CPianoImageCtrl>(ctl::fm::kKeyboard)->GetFixedKey(), 40);
    });
}

TEST_F(FmPageTest, CancelUploadsTheStartingVoice)
{
    Open();
    EXPECT_EQ(RunPage([&](CZRxVoiceEditDlg& s, Fm&) {
                  Slider(ctl::fm::kTlSlider)->setValue(60);
                  // Clears the upload of the edit, so the one found after the run can only come
                  // from cancelling.
                  midi.midi.ClearSent();
                  FindByCtrlId<QPushButton>(&s, ctl::kCancel)->click();
              }),
              2);
    ASSERT_TRUE(Uploaded());
    EXPECT_EQ(uploaded.GetTotalLevel(1), 21u);
}

TEST_F(FmPageTest, DrumKeyAssignPlaysTheVoicesOwnNoteWithThePressedKey)
{
    Open();
    // A drum voice whose own note and drum key are both 40, so the pressed key 55 stands out in
    // what is sent.
    voice.SetBankMSB(125);
    voice.SetNote(40);
    voice.SetDrumKey(40);
    RunPage([&](CZRxVoiceEditDlg& s, Fm&) {
        auto* keyboard = Ctl<CPianoImageCtrl>(ctl::fm::kKeyboard);
        emit keyboard->notePressed(ctl::fm::kKeyboard, 40);
        EXPECT_EQ(CountSent({0x90, 40, 64}), 1);

        Ctl<QCheckBox>(ctl::fm::kDrumKeyAssign)->click();
        // While assigning, the keyboard is released from the voice's note, so that another key can
        // be chosen.
        EXPECT_EQ(keyboard->GetFixedKey(), CPianoImageCtrl::kNoKey);
        midi.midi.ClearSent();
        emit keyboard->notePressed(ctl::fm::kKeyboard, 55);
        const auto sent = Sent();
        // A copy with drum key 55, the note of the voice, the voice again.
        std::vector<int> drumKeys;
        bool noteOn = false;
        for (const auto& bytes : sent) {
            if (Starts(bytes, {0x90, 40, 64})) noteOn = true;
            if (Starts(bytes, {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x01})) {
                // Skips 11 bytes of header and leaves out the closing byte, hence size minus 12: a
                // message of 40 bytes has 28 packed ones. The first unpacked byte is the drum key.
                const auto fm = UnpackSevenBit(bytes.data() + 11, bytes.size() - 12);
                drumKeys.push_back(fm.empty() ? -1 : fm[0]);
                // The size is 1 just after the first voice message was added, so this fails if the
                // note had already gone out by then.
                EXPECT_FALSE(noteOn && drumKeys.size() == 1) << "the copy goes before the note";
            }
        }
        EXPECT_TRUE(noteOn);
        // The copy with the pressed key goes first, then the voice itself, so the device does not
        // keep the trial key.
        EXPECT_EQ(drumKeys, (std::vector<int>{55, 40}));
        EXPECT_EQ(CountSent({0x90, 55}), 0);
        emit keyboard->noteReleased(ctl::fm::kKeyboard, 55);
        // Releasing key 55 has to end note 40, the one that sounded. A note-on with velocity 0 is
        // a note-off.
        EXPECT_EQ(CountSent({0x90, 40, 0}), 1);
        // Trying a key does not change the edited voice.
        EXPECT_EQ(s.GetEditedVoice().GetDrumKey(), 40u);
    });
}

TEST_F(FmPageTest, EachActivationResendsTheFilledBasicWaveformSlots)
{
    Open();
    CNamedBlock wave;
    const uint8_t samples[6] = {1, 2, 3, 4, 5, 6};
    wave.SetData(samples, sizeof samples);
    wave.SetName("Cycle");
    ASSERT_EQ(app.GetVoiceLibrary().SetBasicWave(23, wave), 1);
    RunPage([&](CZRxVoiceEditDlg& s, Fm&) {
        // Leaves the FM page and comes back. Clearing between the two steps limits the count to
        // what the return sends.
        s.Tabs()->setCurrentIndex(1);
        midi.midi.ClearSent();
        s.Tabs()->setCurrentIndex(0);
        EXPECT_EQ(CountSent({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0D, 23}), 1);
        EXPECT_EQ(CountSent({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0C, 23}), 1);
        int filled = 0;
        // Takes the expected count from the library, because slots other than 23 may be filled
        // too. A block without data counts as empty.
        for (int slot = 0; slot < 32; ++slot) {
            const CNamedBlock* block = app.GetVoiceLibrary().GetBasicWave(slot);
            filled += block && block->GetDataSize() > 0 ? 1 : 0;
        }
        // Leaves the slot number out of the prefix, so the messages of all slots are counted
        // together.
        EXPECT_EQ(CountSent({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0D}), filled) << "every filled slot, none else";
    });
}

TEST_F(FmPageTest, TheNameFieldShowsAWholeName)
{
    Open();
    RunPage([&](CZRxVoiceEditDlg&, Fm&) {
        auto* name = Ctl<QLineEdit>(ctl::fm::kVoiceName);
        name->setText(QStringLiteral("Synth Strings 16"));
        // Lets pending layout work finish, so the width read next is the final one.
        QApplication::processEvents();
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->text()))
            << "the field cuts \"" << name->text().toStdString() << "\"";
    });
}

TEST_F(FmPageTest, ANameLongerThanItsSixteenBytesKeepsThePage)
{
    Open();
    RunPage([&](CZRxVoiceEditDlg& s, Fm& page) {
        auto* name = Ctl<QLineEdit>(ctl::fm::kVoiceName);
        EXPECT_EQ(name->maxLength(), 16);
        // Ten characters pass the field's limit of 16, but at 3 bytes each they make 30 bytes. The
        // field alone cannot catch that, so the page has to check the bytes.
        name->setText(QString::fromUtf8("\xE9\x9F\xB3\xE8\x89\xB2\xE9\x9F\xB3\xE8\x89\xB2\xE9\x9F\xB3\xE8\x89\xB2"
                                        "\xE9\x9F\xB3\xE8\x89\xB2\xE9\x9F\xB3\xE8\x89\xB2"));
        EXPECT_EQ(page.ExchangeVoice(1), 0);
        EXPECT_TRUE(Shown(msg::kVoiceNameTooLong));
        // The page refuses to be left while the name does not fit, and the voice keeps its old
        // name.
        s.Tabs()->setCurrentIndex(1);
        EXPECT_EQ(s.GetActivePage(), &page);
        EXPECT_STREQ(s.GetEditedVoice().GetName(), "Bright Bell");
    });
}

TEST_F(FmPageTest, ClassRulesHideAndDisableRows)
{
    Open(contents::kClass4);
    RunPage([&](CZRxVoiceEditDlg&, Fm&) {
        EXPECT_TRUE(Ctl(ctl::fm::kMvSlider)->isHidden());
        EXPECT_FALSE(Ctl(ctl::fm::kVelocitySlider)->isHidden()) << "chip mode 5 keeps it";
        EXPECT_TRUE(Ctl(ctl::fm::kSus)->isHidden());
        EXPECT_FALSE(Ctl(ctl::fm::kXof)->isHidden());
        // Position 28 is the last when the user waveforms are left out, as in the mapping test
        // above.
        EXPECT_EQ(Slider(ctl::fm::kWsSlider)->maximum(), 28);
    });
    // The next run builds its sheet from this class. Here the SUS and XOF boxes are disabled,
    // where class 4 hides SUS and shows XOF.
    app.SetContentsClass(contents::kClass6);
    RunPage([&](CZRxVoiceEditDlg&, Fm&) {
        EXPECT_TRUE(Ctl(ctl::fm::kMvSlider)->isHidden());
        EXPECT_FALSE(Ctl(ctl::fm::kXof)->isEnabled());
        EXPECT_FALSE(Ctl(ctl::fm::kSus)->isEnabled());
    });
}

TEST_F(FmPageTest, AlgRangeOfMapVoicesFollowsTheModeSetting)
{
    Open();
    // Written before the sheet is made, so that the page finds the setting when it works out its
    // range.
    app.WriteProfileInt("Setting", "ZR-3_ModeSetting", 1);
    // Does not use RunPage(), which passes 1 as the second argument of SetVoice(); a map voice
    // needs 2.
    sheet = std::make_unique<CZRxVoiceEditDlg>(app, str::kVoiceEditCaption, nullptr, 0, app.GetMainFrame());
    voice.SetAlgorithm(1);
    sheet->SetVoice(voice, 2, 0);
    Run(*sheet, [&](CZRxVoiceEditDlg&) { EXPECT_EQ(Slider(ctl::fm::kAlgSlider)->maximum(), 1); });
}

TEST(VoiceEditPictures, EveryPictureIdIsDrawn)
{
    // Both ends are included, and the ids just outside them must give a null picture.
    for (int id = kAlgorithmPictureFirst; id <= kWavePictureLast; ++id)
        EXPECT_FALSE(VoiceEditPicture(id).isNull()) << id;
    EXPECT_TRUE(VoiceEditPicture(kAlgorithmPictureFirst - 1).isNull());
    EXPECT_TRUE(VoiceEditPicture(kWavePictureLast + 1).isNull());
    // The selected operator is marked: the pictures of one algorithm differ.
    EXPECT_NE(VoiceEditPicture(AlgorithmPictureId(5, 0)).toImage(), VoiceEditPicture(AlgorithmPictureId(5, 3)).toImage());
    // Compared as images because QPixmap has no comparison of its contents.
    EXPECT_NE(VoiceEditPicture(kWavePictureBase + 0).toImage(), VoiceEditPicture(kWavePictureBase + 1).toImage());
}

} // namespace
