// Journeys through the program as it ships (offscreen, the silent engine,
// nothing put between its windows): what a user does, and what the windows
// show for it.
#include "program/tests/shipped_program_fixture.h"

#include "app/control_bar.h"
#include "app/control_ids.h"
#include "app/crestcheck_dlg.h"
#include "app/numeric_edits.h"
#include "app/song_dialog_ids.h"
#include "app/mixer_dlg.h"
#include "app/tests/support/modal_driver.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"
#include "editors/child_frame.h"
#include "editors/event_list_view.h"
#include "editors/proll_frame.h"
#include "editors/proll_view.h"
#include "editors/score_view.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "sound/ui/aam_view.h"
#include "voices/voice_edit_dlg.h"
#include "voices/voice_edit_ids.h"
#include "voices/voice_list_zr3.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// Drives the program's windows through its own commands, key events, clicks and direct calls on
// its views, then checks what the document, the voice library and the other windows show. A
// journey starts the program through the fixture, prepares a song or a voice, opens the windows
// concerned and only then makes the change under test. The state is asserted before the change as
// well, so a later check proves a change and not a value that was there from the start. The
// playback journey depends most on order, since each stage uses the play state the previous one
// left.
class JourneyTest : public ShippedProgramTest {
protected:
    // Finds the view inside its frame by the control ID the editor views share. The result is null
    // when no window opens, so callers assert it before use.
    template <class View>
    View* OpenView(WindowKind kind)
    {
        CEditorFrame* window = frame->OpenWindow(kind);
        return window ? FindByCtrlId<View>(window, ctl::kEditorView) : nullptr;
    }
};

TEST_F(JourneyTest, ADoubleClickInTheVoiceListEditsThatVoiceInTheLibrary)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr5, contents::kClass4));
    CVoiceLibrary& library = app.GetVoiceLibrary();
    library.GetVoiceSet().Reset(2);
    // A library already marked as modified would pass the closing IsModified check without any
    // edit, so the flag starts cleared.
    library.SetModified(0);
    auto voice = std::make_unique<CVoiceItem>();
    voice->SetBankMSB(124);
    voice->SetBankLSB(3);
    voice->SetProgram(2);
    voice->SetName("Before");
    voice->SetAlgorithm(5);
    // release() ends the unique_ptr's ownership, so the voice set receives a raw pointer and the
    // test does not delete it.
    library.GetVoiceSet().AddItem(voice.release());

    ASSERT_TRUE(Run(cmd::kWindowVoiceList));
    CEditorFrame* window = frame->GetWindow(WindowKind::kVoiceListZr3);
    ASSERT_NE(window, nullptr);
    // The click below lands at x = 56 + 675 + 100 = 831 and y = 25 + 60 + 1 + 40 + 10 = 136, so
    // the window is made large enough to hold that cell.
    window->resize(1200, 900);
    auto* list = FindByCtrlId<CVListViewZR3>(window, ctl::kEditorView);
    ASSERT_NE(list, nullptr);

    // Bank LSB 3 is the fourth column, program 2 the third row.
    const QPoint cell(56 + 3 * 225 + 100, 25 + 60 + 1 + 2 * 20 + 10);
    std::string shownName;
    // The first callback opens the sheet and the second works on it while it is open, so shownName
    // is read before the name is changed.
    const bool opened = DriveModal<CZRxVoiceEditDlg>([&] { list->OnDoubleClick(cell); },
                                                     [&](CZRxVoiceEditDlg& sheet) {
                                                         shownName = sheet.GetStartVoice().GetName();
                                                         auto* name = FindByCtrlId<QLineEdit>(&sheet, ctl::fm::kVoiceName);
                                                         ASSERT_NE(name, nullptr);
                                                         name->setText(QStringLiteral("Warm Pad"));
                                                         // QLineEdit::setText does not emit editingFinished,
                                                         // which normally follows Return or loss of focus, so
                                                         // the test emits it before pressing OK.
                                                         emit name->editingFinished();
                                                         FindByCtrlId<QPushButton>(&sheet, ctl::kOk)->click();
                                                     });
    ASSERT_TRUE(opened) << "the voice editor sheet opens";
    EXPECT_EQ(shownName, "Before") << "on the voice clicked";
    // The lookup uses the bank and program the voice was added with, so the new name must be found
    // under the old address.
    const CVoiceItem* stored = library.GetVoiceSet().FindVoice(124, 3, 2);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->GetName(), "Warm Pad");
    EXPECT_TRUE(library.IsModified());
}

#ifdef SQ_FAKE_OUTSIDE_DIR
TEST_F(JourneyTest, OptionCrestcheckOpensItsDialogWithTheCheckerInstalled)
{
    // The program's libraries are looked for in the stand-ins' folder.
    ScopedEnv libraries{"SONQUILL_BIN_DIR", SQ_FAKE_OUTSIDE_DIR};
    // The library folder is set before the start and stays set until the test body ends.
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr5, contents::kClass3));
    NewSong(chip::kZr5);
    frame->Router().UpdateAll();
    ASSERT_TRUE(frame->Router().Query(cmd::kOptionCrestcheck).IsEnabled());
    // Starts false, so the last check also fails when the dialog never opens or the button is not
    // found.
    bool checkEnabled = false;
    const bool opened = DriveModal<CCrestcheckDlg>([&] { Run(cmd::kOptionCrestcheck); },
                                                   [&](CCrestcheckDlg& dlg) {
                                                       auto* check = FindByCtrlId<QPushButton>(&dlg, ctl::kCrestCheck);
                                                       checkEnabled = check && check->isEnabled();
                                                       dlg.reject();
                                                   });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(checkEnabled);
}
#endif

TEST_F(JourneyTest, AStreamPcmAssignMapChangeRenamesTheOpenEventListsTabs)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr5, contents::kClass3, {}, 1));
    app.SetGVAvailable(true);
    app.SetGVOn(true);
    CZR1Doc* doc = NewSong(chip::kZr5);
    auto* events = OpenView<CEListView>(WindowKind::kEventList);
    ASSERT_NE(events, nullptr);
    auto* map = OpenView<CAAMView>(WindowKind::kStreamPcmMap);
    ASSERT_NE(map, nullptr);
    // Tabs count from 0, so index 2 is Ch3, the same channel that SetChannel(2) names below.
    ASSERT_EQ(events->Tabs()->tabText(2), QStringLiteral("Ch3"));

    // Channel 3 became the GV channel while the list was open; a wave's
    // notes then take a stream-PCM channel.
    doc->GetGvScriptSet().SetType(1);
    doc->GetGvScriptSet().SetChannel(2);
    doc->SetStreamPcmSetting(0);
    // A three-byte MIDI note-on: status 0x90, the key that belongs to slot 3, velocity 100. Taking
    // the key from the slot table ties the note to the slot reserved below.
    const uint8_t on[3] = {0x90, uint8_t(doc->GetStreamPcmSlots().GetSlotKey(3)), 100};
    auto* note = new CMidiEvent(0, 48, 3, on);
    note->SetStmTrack(1);
    doc->EditMidiListPCM().push_back(note);
    map->ReserveForSlot(3, false);
    // The setting was put to 0 above, so 1 shows that reserving the slot changed it; the tab's
    // name is checked only after that.
    ASSERT_EQ(doc->GetStreamPcmSetting(), 1);
    EXPECT_EQ(events->Tabs()->tabText(2), QStringLiteral("GV"));
}

// Playback followed by the windows, chip modes 3 and 5, on a real song.
class PlayJourneyTest : public JourneyTest, public ::testing::WithParamInterface<ChipMode> {};

TEST_P(PlayJourneyTest, TheWindowsFollowThePlayAndTheEventListKeepsItsRowsUntilStop)
{
    // The folder macro is joined to "midi/" without a separator, so it must end with one.
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), contents::kClass4, {std::string(SQ_EXAMPLES_DIR) + "midi/six_channels.mid"}));
    CZR1Doc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    auto* score = dynamic_cast<CChildFrame*>(frame->GetWindow(WindowKind::kScore));
    ASSERT_NE(score, nullptr);
    auto* roll = dynamic_cast<CPRollFrm*>(frame->OpenWindow(WindowKind::kPianoRoll));
    ASSERT_NE(roll, nullptr);
    auto* events = OpenView<CEListView>(WindowKind::kEventList);
    ASSERT_NE(events, nullptr);
    // The chip mode's mixer, shown or not.
    CMixerBase* mixer = frame->MixerOfChipMode();
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(mixer->Mute(0)->isEnabled());
    const int songMs = doc->GetSectionLengthMs(0, 0, 1);
    // With more than 1000 ms, the half typed below is at least 500 ms, well away from the song's
    // start.
    ASSERT_GT(songMs, 1000);

    // The song is short: it plays in a loop, as the Repeat button has it,
    // from the middle of the song typed into the position edit.
    frame->GetControlBar()->Repeat()->defaultAction()->trigger();
    ASSERT_EQ(g_repeatOn, 1);
    CTimePositionEdit* position = frame->GetControlBar()->Position();
    ASSERT_TRUE(position->isEnabled());
    // Real key events go through the edit's own input handling, and Return commits them: a song of
    // 3000 ms would be typed as 1500.
    QTest::keyClicks(position, QString::number(songMs / 2));
    QTest::keyClick(position, Qt::Key_Return);
    ASSERT_TRUE(position->IsEntered());
    // Emptied so that the failure text below lists only the boxes that Play brought up.
    ui.boxes.clear();
    ASSERT_TRUE(Run(cmd::kTransportPlay));
    std::string boxes;
    for (const auto& box : ui.boxes) boxes += std::to_string(box.id) + " ";
    ASSERT_FALSE(frame->IsStopped()) << "the silent engine plays; boxes: " << boxes;
    EXPECT_FALSE(mixer->Mute(0)->isEnabled()) << "the mixer's channels rest while playing";
    // The address of the row array serves as its identity: it stays the same while the list keeps
    // its rows, and a different one after Stop is taken as a rebuild.
    const EventListRow* rowsBefore = events->Model().Rows().data();
    ASSERT_NE(rowsBefore, nullptr);

    // The engine's position notice comes.
    frame->OnPlayerNotify(WM_PLAY_TICK, kPlayTickCode, 0);
    // Tracking must be on before the pictures are taken, or there would be no band to compare.
    ASSERT_TRUE(frame->IsPlayTracking());
    const int tick = doc->MsToTick(frame->GetPlayPositionMs());
    EXPECT_GT(tick, 0);

    // The Score Window draws its play band there: the picture with the
    // band differs from the one without it.
    CScoreView* view = score->ScoreView();
    auto picture = [](auto draw, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        draw(painter);
        return image;
    };
    const QImage withBand = picture([&](QPainter& p) { view->render(p); }, view->size());
    const QImage rollWithBand = roll->NotePane()->Picture();
    EXPECT_EQ(events->Model().Rows().data(), rowsBefore) << "the Event List keeps its rows while playing";

    // Only tracking is switched between the two sets of pictures, so a difference comes from the
    // band. It is switched on again afterwards so that Stop has something to end.
    frame->SetPlayTracking(false);
    const QImage withoutBand = picture([&](QPainter& p) { view->render(p); }, view->size());
    const QImage rollWithoutBand = roll->NotePane()->Picture();
    frame->SetPlayTracking(true);
    EXPECT_NE(withBand, withoutBand) << "the Score Window's play band is in view";
    EXPECT_NE(rollWithBand, rollWithoutBand) << "the Piano Roll's play band is in view";

    ASSERT_TRUE(Run(cmd::kTransportStop));
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_FALSE(frame->IsPlayTracking());
    EXPECT_NE(events->Model().Rows().data(), rowsBefore) << "the Event List is rebuilt after Stop";
    EXPECT_TRUE(mixer->Mute(0)->isEnabled()) << "the mixer's channels are editable again";
}

INSTANTIATE_TEST_SUITE_P(ChipModes, PlayJourneyTest, ::testing::Values(chip::kZr3, chip::kZr5));

} // namespace
