#include "app/tests/support/song_dialog_fixture.h"

#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/mixer_ch16_dlg.h"
#include "app/song_dialog_ids.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace cmd;

namespace {

class MixerTest : public SongDialogTest {
protected:
    // A chip-mode-5 song whose channels 1 to 8 have notes, with the
    // 16-channel mixer shown.
    CMixerCh16Dlg* OpenMixer16()
    {
        OpenSong(chip::kZr5);
        for (int ch = 0; ch < 8; ++ch) doc->SetChannelHasNotes(ch, 1);
        EXPECT_TRUE(frame->Router().Execute(kWindowMixer));
        auto* mixer = FindByCtrlId<CMixerCh16Dlg>(frame, ctl::kMixer16Dlg);
        EXPECT_NE(mixer, nullptr);
        EXPECT_TRUE(mixer && mixer->isVisible());
        return mixer;
    }
    template <typename T>
    static T* Ctrl(QWidget* mixer, int first, int ch)
    {
        T* w = FindByCtrlId<T>(mixer, first + ch);
        EXPECT_NE(w, nullptr) << "control " << first + ch;
        return w;
    }
    // Types into an edit of the mixer, replacing its text.
    static void Type(QLineEdit* edit, const char* text)
    {
        QApplication::setActiveWindow(edit->window());
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    static void LeaveEdit(QLineEdit* edit)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
};

} // namespace

TEST_F(MixerTest, TheCommandShowsTheMixerOfTheChipMode)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    EXPECT_FALSE(frame->Router().Query(kWindowMixer).IsEnabled()) << "no song";

    OpenSong(chip::kZr1);
    QWidget* mixer4 = FindByCtrlId(frame, ctl::kMixerDlg);
    QWidget* mixer16 = FindByCtrlId(frame, ctl::kMixer16Dlg);
    ASSERT_NE(mixer4, nullptr);
    ASSERT_NE(mixer16, nullptr);
    EXPECT_FALSE(mixer4->isVisible()) << "made hidden with the frame";
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    EXPECT_TRUE(mixer4->isVisible());
    EXPECT_FALSE(mixer16->isVisible());
    EXPECT_TRUE(frame->Router().Query(kWindowMixer).IsChecked());
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    EXPECT_FALSE(mixer4->isVisible());
    EXPECT_FALSE(frame->Router().Query(kWindowMixer).IsChecked());

    app.SetZRMode(chip::kZr3);
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    EXPECT_TRUE(mixer16->isVisible());
    EXPECT_FALSE(mixer4->isVisible());

    // Closing the song hides and resets them.
    frame->HideToolWindows();
    EXPECT_FALSE(mixer16->isVisible());

    // Every chip mode but ZR-1 has the 16-channel mixer; a value that is no
    // chip mode has none.
    for (const ChipMode mode : {chip::FromNumber(4), chip::kZr1, chip::kZr2, chip::kZr5, chip::kZr3}) {
        app.SetZRMode(mode);
        QWidget* expected = mode == chip::kZr1 ? mixer4 : mode == chip::FromNumber(4) ? nullptr : mixer16;
        EXPECT_EQ(static_cast<QWidget*>(frame->MixerOfChipMode()), expected) << mode;
    }
}

TEST_F(MixerTest, ContentsClassesFourAndSixHaveNoMixer)
{
    ASSERT_NO_FATAL_FAILURE(Start(4));
    OpenSong(chip::kZr5);
    EXPECT_FALSE(frame->Router().Query(kWindowMixer).IsEnabled());
    EXPECT_FALSE(frame->Router().Execute(kWindowMixer));
}

TEST_F(MixerTest, TypedVolumesAreClampedShownAndStored)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    CMixerCh16Dlg* mixer = OpenMixer16();
    ASSERT_NE(mixer, nullptr);
    struct Case {
        const char* typed;
        int shown;
    } cases[] = {{"200", 127}, {"-5", 0}, {"64", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = Ctrl<QLineEdit>(mixer, ctl::kMixer16VolumeFirst, 1);
        Type(edit, c.typed);
        LeaveEdit(edit);
        EXPECT_EQ(edit->text(), QString::number(c.shown));
        EXPECT_EQ(doc->GetChannelVolume(1), c.shown);
        EXPECT_EQ(Ctrl<QSlider>(mixer, ctl::kMixer16SliderFirst, 1)->value(), 127 - c.shown);
    }
    // Enter takes every edit and keeps the mixer open.
    QLineEdit* edit = Ctrl<QLineEdit>(mixer, ctl::kMixer16VolumeFirst, 2);
    edit->setText(QStringLiteral("300"));
    QApplication::setActiveWindow(mixer);
    edit->setFocus();
    QApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(doc->GetChannelVolume(2), 127);
    EXPECT_TRUE(mixer->isVisible());

    // The slider: top loud; moving it sets 127 - position.
    Ctrl<QSlider>(mixer, ctl::kMixer16SliderFirst, 3)->setValue(20);
    EXPECT_EQ(doc->GetChannelVolume(3), 107);
    EXPECT_EQ(Ctrl<QLineEdit>(mixer, ctl::kMixer16VolumeFirst, 3)->text(), "107");
}

TEST_F(MixerTest, AnUnsetVolumeShowsAsOneHundredAndStaysUnset)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr5);
    doc->SetChannelHasNotes(0, 1);
    doc->SetChannelHasNotes(1, 1);
    ASSERT_EQ(doc->GetChannelVolume(0), 255);
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    auto* mixer = FindByCtrlId<CMixerCh16Dlg>(frame, ctl::kMixer16Dlg);
    EXPECT_EQ(Ctrl<QLineEdit>(mixer, ctl::kMixer16VolumeFirst, 0)->text(), "100");
    EXPECT_EQ(Ctrl<QSlider>(mixer, ctl::kMixer16SliderFirst, 0)->value(), 27);
    // A mute elsewhere leaves the unset volume alone.
    Ctrl<QCheckBox>(mixer, ctl::kMixer16MuteFirst, 1)->click();
    EXPECT_EQ(doc->GetChannelMute(1), 1);
    EXPECT_EQ(doc->GetChannelVolume(0), 255);
}

TEST_F(MixerTest, SolosAreMutesOfTheOtherChannels)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    CMixerCh16Dlg* mixer = OpenMixer16();
    ASSERT_NE(mixer, nullptr);
    auto solo = [&](int ch) { return Ctrl<QCheckBox>(mixer, ctl::kMixer16SoloFirst, ch); };
    auto mutes = [&] {
        std::string m;
        for (int ch = 0; ch < 16; ++ch) m += doc->GetChannelMute(ch) ? '1' : '0';
        return m;
    };
    solo(4)->click();
    EXPECT_EQ(mutes(), "1111011111111111");
    solo(2)->click();
    EXPECT_EQ(mutes(), "1101111111111111") << "channel 3 alone is heard";
    EXPECT_TRUE(solo(2)->isChecked());
    EXPECT_FALSE(solo(4)->isChecked());
    solo(2)->click();
    EXPECT_EQ(mutes(), "0000000000000000") << "clearing the only solo unmutes all";
}

TEST_F(MixerTest, UnusedChannelsAreDisabledAndTheGvChannelIsLabelled)
{
    ASSERT_NO_FATAL_FAILURE(Start(2, 1, 1));
    app.SetGVOn(true);
    ASSERT_TRUE(app.IsGVOn());
    OpenSong(chip::kZr5);
    doc->GetGvScriptSet().SetType(1);
    doc->GetGvScriptSet().SetChannel(3);
    CMixerCh16Dlg* mixer = nullptr;
    for (int ch = 0; ch < 8; ++ch) doc->SetChannelHasNotes(ch, 1);
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    mixer = FindByCtrlId<CMixerCh16Dlg>(frame, ctl::kMixer16Dlg);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(Ctrl<QLabel>(mixer, ctl::kMixer16LabelFirst, 3)->text(), "GV");
    EXPECT_EQ(Ctrl<QLabel>(mixer, ctl::kMixer16LabelFirst, 4)->text(), "Ch5");
    EXPECT_TRUE(Ctrl<QLineEdit>(mixer, ctl::kMixer16ProgramFirst, 3)->text().isEmpty());
    EXPECT_FALSE(Ctrl<QLineEdit>(mixer, ctl::kMixer16ProgramFirst, 4)->text().isEmpty());
    EXPECT_TRUE(Ctrl<QCheckBox>(mixer, ctl::kMixer16MuteFirst, 7)->isEnabled());
    EXPECT_FALSE(Ctrl<QCheckBox>(mixer, ctl::kMixer16MuteFirst, 8)->isEnabled());
    EXPECT_FALSE(Ctrl<QSlider>(mixer, ctl::kMixer16SliderFirst, 15)->isEnabled());
    EXPECT_TRUE(Ctrl<QLineEdit>(mixer, ctl::kMixer16BankMsbFirst, 9)->text().isEmpty());
}

TEST_F(MixerTest, ProgramsComeFromTheFramesChannelTableWithTheProgramOrigin)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    CMixerCh16Dlg* mixer = OpenMixer16();
    ASSERT_NE(mixer, nullptr);
    frame->UpdateEventViews();
    const MixerChannelEntry& e = frame->GetMixerChannelTable()[0];
    EXPECT_EQ(e.program, std::uint8_t(doc->GetChannelProgram(0)));
    EXPECT_EQ(Ctrl<QLineEdit>(mixer, ctl::kMixer16ProgramFirst, 0)->text(),
              QString::number(e.program + app.GetOriginPch()));
    EXPECT_EQ(Ctrl<QLineEdit>(mixer, ctl::kMixer16BankMsbFirst, 0)->text(), QString::number(e.bankMsb));
}

TEST_F(MixerTest, FourChannelSoloAndVolumes)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr1);
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    auto* mixer = FindByCtrlId<CMixerDlg>(frame, ctl::kMixerDlg);
    ASSERT_NE(mixer, nullptr);
    QCheckBox* solo2 = Ctrl<QCheckBox>(mixer, ctl::kMixerSoloFirst, 1);
    ASSERT_FALSE(solo2->isChecked()) << "no channel muted: no solo shown";
    solo2->click();
    EXPECT_EQ(doc->GetChannelMute(0), 1);
    EXPECT_EQ(doc->GetChannelMute(1), 0);
    EXPECT_EQ(doc->GetChannelMute(2), 1);
    EXPECT_EQ(doc->GetChannelMute(3), 1);
    EXPECT_TRUE(solo2->isChecked());
    solo2->click();
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(doc->GetChannelMute(ch), 0);

    QLineEdit* edit = Ctrl<QLineEdit>(mixer, ctl::kMixerVolumeFirst, 0);
    edit->setText(QStringLiteral("200"));
    LeaveEdit(edit);
    EXPECT_EQ(edit->text(), "127");
    EXPECT_EQ(doc->GetChannelVolume(0), 127);
}

TEST_F(MixerTest, AnOpenMixerIsRecordedInTheWindowState)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr1);
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    doc->ClearModified();
    frame->close();
    EXPECT_EQ(app.GetProfileInt("WindowState", "CMixerDlg", -1), 1);
    EXPECT_EQ(app.GetProfileInt("WindowState", "CMixerCh16Dlg", -1), 0);
    EXPECT_EQ(app.GetProfileInt("WindowState", "CVelocityChangeDlg", -1), 0);
}

// The 16-channel mixer is made hidden with the frame but makes its channels'
// controls only when it first shows: the Mixer command through the router
// shows them filled from the song as it is then, following the transport
// state it was told before, whichever way they come to be made.
struct MadeOnShowCase {
    const char* what;
    bool playingBefore; // the transport told the hidden mixer "playing"
    bool byCommand;     // made by the Mixer command, else by asking for a control
};

class MixerMadeOnShowTest : public MixerTest, public ::testing::WithParamInterface<MadeOnShowCase> {};

TEST_P(MixerMadeOnShowTest, TheSixteenChannelMixerMakesItsChannelsWhenFirstShown)
{
    const MadeOnShowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(2));
    auto* mixer = FindByCtrlId<CMixerCh16Dlg>(frame, ctl::kMixer16Dlg);
    ASSERT_NE(mixer, nullptr) << "the dialog itself comes with the frame";
    EXPECT_FALSE(mixer->HasChannels());
    EXPECT_EQ(FindByCtrlId(mixer, ctl::kMixer16MuteFirst), nullptr);

    OpenSong(chip::kZr5);
    for (int ch = 0; ch < 3; ++ch) doc->SetChannelHasNotes(ch, 1);
    doc->SetChannelMute(1, 1);
    doc->SetChannelVolume(2, 40);
    // The song's refreshes and the transport reach the hidden mixer before
    // it has controls.
    frame->UpdateEventViews();
    mixer->EnableEditControls(!c.playingBefore);
    EXPECT_FALSE(mixer->HasChannels()) << "a refresh of the hidden mixer makes nothing";

    if (c.byCommand) {
        ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
        EXPECT_TRUE(mixer->isVisible());
        EXPECT_TRUE(frame->Router().Query(kWindowMixer).IsChecked());
    } else {
        ASSERT_NE(frame->MixerOfChipMode()->Mute(0), nullptr);
        EXPECT_FALSE(mixer->isVisible());
    }
    ASSERT_TRUE(mixer->HasChannels());
    EXPECT_EQ(mixer->ChannelCount(), 16);
    EXPECT_FALSE(Ctrl<QCheckBox>(mixer, ctl::kMixer16MuteFirst, 0)->isChecked());
    EXPECT_TRUE(Ctrl<QCheckBox>(mixer, ctl::kMixer16MuteFirst, 1)->isChecked());
    EXPECT_EQ(Ctrl<QLineEdit>(mixer, ctl::kMixer16VolumeFirst, 2)->text(), "40");
    EXPECT_EQ(Ctrl<QSlider>(mixer, ctl::kMixer16SliderFirst, 2)->value(), 87);
    EXPECT_EQ(Ctrl<QLabel>(mixer, ctl::kMixer16LabelFirst, 0), mixer->Label(0));
    EXPECT_FALSE(mixer->Label(0)->text().isEmpty());
    for (int ch : {0, 2})
        EXPECT_EQ(Ctrl<QCheckBox>(mixer, ctl::kMixer16MuteFirst, ch)->isEnabled(), !c.playingBefore) << ch;
    EXPECT_FALSE(Ctrl<QCheckBox>(mixer, ctl::kMixer16MuteFirst, 5)->isEnabled()) << "a channel without notes";

    // Hidden and shown again: the same controls, not a second set.
    QCheckBox* mute0 = Ctrl<QCheckBox>(mixer, ctl::kMixer16MuteFirst, 0);
    mixer->hide();
    ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
    EXPECT_EQ(FindByCtrlId<QCheckBox>(mixer, ctl::kMixer16MuteFirst), mute0);
    EXPECT_EQ(mixer->findChildren<QCheckBox*>().size(), 32);
}

INSTANTIATE_TEST_SUITE_P(Ways, MixerMadeOnShowTest,
                         ::testing::Values(MadeOnShowCase{"command_stopped", false, true},
                                           MadeOnShowCase{"command_after_play_locked_it", true, true},
                                           MadeOnShowCase{"control_asked_for", false, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The 4-channel mixer is made hidden with the frame and makes its channels'
// controls only when first shown or asked for. What they show then is what
// the refreshes, resets and the transport before would have left on them:
// a refresh clears the solos of muted channels (all of them unless exactly
// one channel is heard), so a solo depends on the whole history.
struct FourChannelHistoryCase {
    const char* what;
    std::vector<std::string> mutes; // the song's mutes at each refresh before
    bool resetAfter;                // the song's tool windows hidden after them
    bool playing;                   // the transport told it "playing"
    bool byCommand;                 // made by the Mixer command (which refreshes first), else by asking for a control
    const char* solos;              // the solos shown once made
    bool volumesShown;              // a refresh has shown the volumes
    bool entriesShown;              // and the bank and program fields are still filled
};

class FourChannelMadeLateTest : public MixerTest, public ::testing::WithParamInterface<FourChannelHistoryCase> {};

TEST_P(FourChannelMadeLateTest, TheControlsShowWhatTheHistoryLeft)
{
    const FourChannelHistoryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(2));
    auto* mixer = FindByCtrlId<CMixerDlg>(frame, ctl::kMixerDlg);
    ASSERT_NE(mixer, nullptr) << "the dialog itself comes with the frame";
    EXPECT_FALSE(mixer->HasChannels());
    EXPECT_EQ(FindByCtrlId(mixer, ctl::kMixerMuteFirst), nullptr);

    OpenSong(chip::kZr1);
    doc->SetChannelVolume(2, 40);
    for (const std::string& mutes : c.mutes) {
        for (int ch = 0; ch < 4; ++ch) doc->SetChannelMute(ch, mutes[std::size_t(ch)] == '1');
        frame->UpdateEventViews();
    }
    if (c.resetAfter) frame->HideToolWindows();
    mixer->EnableEditControls(!c.playing);
    EXPECT_FALSE(mixer->HasChannels()) << "a refresh or reset of the hidden mixer makes nothing";

    if (c.byCommand) {
        ASSERT_TRUE(frame->Router().Execute(kWindowMixer));
        EXPECT_TRUE(mixer->isVisible());
    } else {
        ASSERT_NE(frame->MixerOfChipMode()->Solo(0), nullptr);
        EXPECT_FALSE(mixer->isVisible());
    }
    ASSERT_TRUE(mixer->HasChannels());
    std::string solos, mutes;
    for (int ch = 0; ch < 4; ++ch) {
        solos += Ctrl<QCheckBox>(mixer, ctl::kMixerSoloFirst, ch)->isChecked() ? '1' : '0';
        mutes += Ctrl<QCheckBox>(mixer, ctl::kMixerMuteFirst, ch)->isChecked() ? '1' : '0';
        EXPECT_EQ(Ctrl<QSlider>(mixer, ctl::kMixerSliderFirst, ch)->isEnabled(), !c.playing) << ch;
    }
    EXPECT_EQ(solos, c.solos);
    EXPECT_EQ(mutes, c.mutes.empty() ? "0000" : c.mutes.back());
    EXPECT_EQ(Ctrl<QLineEdit>(mixer, ctl::kMixerVolumeFirst, 2)->text(), c.volumesShown ? "40" : "");
    EXPECT_EQ(Ctrl<QSlider>(mixer, ctl::kMixerSliderFirst, 2)->value(), c.volumesShown ? 87 : 0);
    EXPECT_EQ(Ctrl<QLineEdit>(mixer, ctl::kMixerProgramFirst, 0)->text().isEmpty(), !c.entriesShown);

    // The made controls go on as before: a refresh with one channel heard
    // keeps that channel's solo as shown.
    for (int ch = 0; ch < 4; ++ch) doc->SetChannelMute(ch, ch != 3);
    frame->UpdateEventViews();
    EXPECT_FALSE(Ctrl<QCheckBox>(mixer, ctl::kMixerSoloFirst, 0)->isChecked());
    EXPECT_EQ(Ctrl<QCheckBox>(mixer, ctl::kMixerSoloFirst, 3)->isChecked(), c.solos[3] == '1');
    EXPECT_EQ(mixer->findChildren<QCheckBox*>().size(), 8) << "one set of controls";
}

INSTANTIATE_TEST_SUITE_P(
    Histories, FourChannelMadeLateTest,
    ::testing::Values(
        FourChannelHistoryCase{"command_without_refresh_before", {}, false, false, true, "0000", true, true},
        FourChannelHistoryCase{"asked_for_without_refresh", {}, false, false, false, "1111", false, false},
        FourChannelHistoryCase{"one_channel_heard_keeps_its_solo", {"1011"}, false, false, true, "0100", true, true},
        FourChannelHistoryCase{"cleared_before_one_was_heard", {"0000", "1011"}, false, false, true, "0000", true, true},
        FourChannelHistoryCase{"reset_brings_the_solos_back", {"0000"}, true, false, false, "1111", true, false},
        FourChannelHistoryCase{"reset_then_one_heard", {"1011"}, true, false, true, "0100", true, true},
        FourChannelHistoryCase{"asked_for_after_play_locked_it", {"1110"}, false, true, false, "0001", true, true}),
    [](const auto& info) { return std::string(info.param.what); });
