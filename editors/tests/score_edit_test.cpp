// The Score Window's table as an editor: clicks on the setting cells, the
// GV and AL columns, the voice dialogs and the Tunlet part cycle, each read
// back from the song.
#include "editors/score_view.h"

#include "app/main_frame.h"
#include "app/tests/support/song_dialog_fixture.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_event.h"
#include "core/voices/voice_item.h"
#include "core/document/zr1_doc.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

namespace {

class ScoreEditTest : public SongDialogTest {
protected:
    // A chip-mode-1 play sends to a MIDI output: without one its sequencer
    // ends the play by itself as soon as its worker runs.
    ScopedFakeMidi midi;
    std::unique_ptr<CScoreView> view;

    void Open(ChipMode chipMode, ContentsClass contentsClass, bool gv = false)
    {
        if (midi.midi.outputs.empty()) midi.midi.AddOutput("Synth");
        // Class 4 starts without the start-up mode dialog; the class wanted
        // is set after the start.
        ASSERT_NO_FATAL_FAILURE(Start(4, 1, gv ? 1 : 0));
        app.SetContentsClass(contentsClass);
        if (gv) {
            app.SetGVAvailable(true);
            app.SetGVOn(true);
        }
        OpenSong(chipMode);
        CEditorMetrics m;
        m.hScrollHeight = m.vScrollWidth = 16;
        view = std::make_unique<CScoreView>(app, *frame, m);
        view->resize(1200, 24 + 18 * 20 + 16);
        view->SetupColumns(chipMode);
    }
    void TearDown() override
    {
        view.reset();
        SongDialogTest::TearDown();
    }
    void Notes(int channel)
    {
        Note(channel, 60, 100, 0);
        doc->SetChannelHasNotes(channel, 1);
    }
    // The centre of a cell of a channel's row (first row on top).
    QPoint Cell(int column, int channel) const
    {
        const ScoreColumns& c = view->Columns();
        return QPoint(c.Start(column) + c.width[std::size_t(column)] / 2, 44 + 20 * channel + 10);
    }
    void Click(int column, int channel) { view->OnLButtonDown(Cell(column, channel)); }
    void SetGv(int channel)
    {
        doc->GetGvScriptSet().SetChannel(unsigned(channel));
        doc->GetGvScriptSet().SetType(1);
    }
    void Play()
    {
        g_repeatOn = 1;
        ASSERT_EQ(frame->GetMidiOutCtrl().Play(), 1);
        ASSERT_FALSE(frame->IsStopped());
    }
    void StopPlaying()
    {
        frame->GetMidiOutCtrl().Stop();
        g_repeatOn = 0;
    }
};

TEST_F(ScoreEditTest, KsCyclesInClass3AndOnlyTheGvChannelsKsChangesInClasses2And8)
{
    Open(chip::kZr5, contents::kClass3);
    Notes(0);
    std::vector<int> seen{doc->GetChannelKS(0)};
    for (int i = 0; i < 4; ++i) {
        Click(kColKS, 0);
        seen.push_back(doc->GetChannelKS(0));
    }
    EXPECT_EQ(seen, std::vector<int>({0, 1, 2, 0, 1}));
    EXPECT_TRUE(doc->IsModified(1));

    for (ContentsClass cls : {contents::kClass2, contents::kClass8}) {
        SCOPED_TRACE(cls);
        app.SetContentsClass(cls);
        app.SetGVAvailable(true);
        app.SetGVOn(true);
        view->SetupColumns(chip::kZr5);
        ASSERT_GT(view->Columns().width[kColKS], 0);
        Notes(1);
        SetGv(1);
        doc->SetChannelKS(0, 0);
        Click(kColKS, 0);
        EXPECT_EQ(doc->GetChannelKS(0), 0);
        std::vector<int> gv;
        doc->SetChannelKS(1, 0);
        for (int i = 0; i < 3; ++i) {
            Click(kColKS, 1);
            gv.push_back(doc->GetChannelKS(1));
        }
        EXPECT_EQ(gv, std::vector<int>({2, 1, 2}));
    }
}

TEST_F(ScoreEditTest, SettingClicksDoNothingWhilePlayingButVoAndTheNameStillOpen)
{
    Open(chip::kZr1, contents::kClass3);
    Notes(0);
    // A long song, so that it still plays while the clicks are made.
    Note(1, 62, 100, 200000);
    int indexDialogs = 0, edits = 0;
    frame->HostDialogs().voiceIndexDialog = [&](QWidget*, int channel) {
        EXPECT_EQ(channel, 0);
        return ++indexDialogs, 1;
    };
    frame->HostDialogs().editZr1EntryVoice = [&](QWidget*, int) { return ++edits, 2; };
    ASSERT_NO_FATAL_FAILURE(Play());
    const int mute = doc->GetChannelMute(0);
    Click(kColMute, 0);
    EXPECT_EQ(doc->GetChannelMute(0), mute);
    view->OnLButtonDblClk(Cell(kColName, 0));
    EXPECT_FALSE(frame->IsStopped());
    // A voice index taken rebuilds the event list the player walks: the
    // song stops before it does (the player read freed list nodes).
    Click(kColVo, 0);
    EXPECT_TRUE(frame->IsStopped());
    StopPlaying();
    EXPECT_EQ(indexDialogs, 1);
    EXPECT_EQ(edits, 1);
    Click(kColMute, 0);
    EXPECT_NE(doc->GetChannelMute(0), mute);
}

TEST_F(ScoreEditTest, EachSettingClickChangesItsSettingOnce)
{
    Open(chip::kZr5, contents::kClass3);
    Notes(0);
    const int vs = doc->GetChannelVS(0), led = doc->GetChannelLED(0);
    const int type = doc->GetChannelType(0), mute = doc->GetChannelMute(0);
    Click(kColVS, 0);
    Click(kColLED, 0);
    Click(kColCTyp, 0);
    Click(kColMute, 0);
    EXPECT_NE(doc->GetChannelVS(0), vs);
    EXPECT_NE(doc->GetChannelLED(0), led);
    EXPECT_EQ(doc->GetChannelType(0), (type + 1) % 4);
    EXPECT_NE(doc->GetChannelMute(0), mute);
    // A channel without notes is left alone.
    Click(kColVS, 3);
    EXPECT_EQ(doc->GetChannelVS(3), 0);
}

TEST_F(ScoreEditTest, GvAndAlColumnsKeepOutOfEachOther)
{
    Open(chip::kZr5, contents::kClass3, true);
    Notes(0);
    Notes(1);
    ASSERT_GT(view->Columns().width[kColGV], 0);
    ASSERT_GT(view->Columns().width[kColAL], 0);
    // The AL channel set: GV clicks do nothing.
    ASSERT_TRUE(doc->SetGvChannel(0, 1));
    Click(kColGV, 1);
    EXPECT_EQ(view->GvChannel(), -1);
    ASSERT_TRUE(doc->SetGvChannel(0, 1)); // the same channel clears it
    ASSERT_EQ(doc->GetGvChannel(), -1);
    // AL on the GV channel does nothing.
    SetGv(1);
    Click(kColAL, 1);
    EXPECT_EQ(doc->GetGvChannel(), -1);
    Click(kColAL, 0);
    EXPECT_EQ(doc->GetGvChannel(), 0);
}

TEST_F(ScoreEditTest, AGvClickMovesOrRemovesGvAndAFailedRebuildPutsTheSetBack)
{
    Open(chip::kZr5, contents::kClass2, true);
    doc->GetContentsInfo().SetContentsType(0x35); // a song with GV
    for (int ch = 0; ch < 2; ++ch) {
        // A program change makes the channel a melody channel in the image.
        const uint8_t program[2] = {uint8_t(0xC0 | ch), 5};
        doc->EditMidiList().push_back(new CMidiEvent(0, 0, 2, program));
        Notes(ch);
    }
    SetGv(0);
    // A song whose image can be made: the click on channel 1 moves GV.
    Click(kColGV, 1);
    ASSERT_EQ(view->GvChannel(), 1);
    EXPECT_EQ(doc->GetGvScriptSet().GetChannel(), 1u);
    // A click on the GV channel takes GV away.
    Click(kColGV, 1);
    EXPECT_EQ(view->GvChannel(), -1);
    // A song without notes in its lists cannot be rebuilt: the set goes back.
    doc->EditMidiList().DeleteAll();
    for (int ch = 0; ch < 2; ++ch) doc->SetChannelHasNotes(ch, 1);
    SetGv(0);
    Click(kColGV, 1);
    EXPECT_EQ(view->GvChannel(), 0);
    EXPECT_EQ(doc->GetGvScriptSet().GetChannel(), 0u);
    Click(kColGV, 0);
    EXPECT_EQ(view->GvChannel(), 0);
    EXPECT_EQ(doc->GetGvScriptSet().GetType(), 1u);
}

TEST_F(ScoreEditTest, APresetVoiceOpensNoEditorButRunsTheRamCheckAndTheRefresh)
{
    Open(chip::kZr5, contents::kClass3);
    Notes(0);
    Notes(1);
    int edits = 0;
    frame->HostDialogs().editSongVoice = [&](QWidget*, CVoiceItem& voice, int&) {
        voice.SetName("Edited");
        return ++edits, 1;
    };
    CVoiceItem preset;
    doc->StoreVamEntry(0, 0, 0, 5, 0, preset, 0);
    doc->SetChannelVamIndex(0, 0);
    CVoiceItem user;
    doc->StoreVamEntry(1, 124, 1, 5, 255, user, 0);
    doc->SetChannelVamIndex(1, 1);
    view->OnLButtonDblClk(Cell(kColName, 0));
    EXPECT_EQ(edits, 0);
    view->OnLButtonDblClk(Cell(kColName, 1));
    EXPECT_EQ(edits, 1);
    EXPECT_STREQ(doc->GetVamVoiceItem(1)->GetName(), "Edited");
    EXPECT_FALSE(ui.Shown(msg::kConvertRamOverflow));
}

TEST_F(ScoreEditTest, TheRightClickOnThePartColumnCyclesBackAndTheFlagFollows)
{
    Open(chip::kZr5, contents::kClass4);
    ASSERT_GT(view->Columns().width[kColCv], 0);
    for (int ch = 0; ch < 6; ++ch) Notes(ch);
    view->OnRButtonDown(Cell(kColCv, 0));
    EXPECT_EQ(doc->GetChannelPart(0), 4);
    Click(kColCv, 0);
    EXPECT_EQ(doc->GetChannelPart(0), 0);
    // Part 4 full: the reverse cycle moves on to part 3.
    for (int ch = 1; ch <= 4; ++ch) ASSERT_TRUE(doc->SetChannelPart(ch, 4, 1));
    view->OnRButtonDown(Cell(kColCv, 5));
    EXPECT_EQ(doc->GetChannelPart(5), 3);
    EXPECT_EQ(doc->GetPartVoicesFlag(), 0);
}

} // namespace
