// The volume bar in the running program: its controls by id, the values
// the application keeps, the presets in the profile and the song's master
// volume.
#include "app/tests/support/startup_fixture.h"

#include "app/control_bar.h"
#include "app/ctrl_id.h"
#include "app/document_shell.h"
#include "app/numeric_edits.h"
#include "app/volume_bar.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolBar>

// Each test calls Start itself because contents class, profile and maker differ from test to test;
// frame and bar stay null until it has run.
class VolumeBarTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;
    CVolumeBar* bar = nullptr;

    void Start(int contentsClass, const std::string& profile = "", int maker = 1)
    {
        WriteIni(contentsClass, maker);
        // The caller's text follows directly under [Setting], so it has to be whole key lines
        // ending in a newline, like "MasterVolume=90\n". Both files are written before
        // InitInstance, so that the start sees them.
        WriteProfile("[Setting]\nATMode=5\nOutputType=1\n" + profile);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        bar = frame->GetVolumeBar();
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        // The frame is still null when Start failed before fetching it. The MIDI output is stopped
        // first, while the application and its main frame still exist.
        if (frame) frame->GetMidiOutCtrl().Stop();
        StartupTest::TearDown();
    }
    // Takes the state from the command router, which the preset test also executes the command
    // through, not from the button.
    bool SetEnabled() { return frame->Router().Query(ctl::kVolumeSet).IsEnabled(); }
};

TEST_F(VolumeBarTest, TheControlsAreFoundByIdAndTheMasterVolumeStartsAtTheProfilesDefault)
{
    // 90 differs from the 100 that the "Default" preset sets, so seeing it shows that the
    // profile's value was used.
    Start(2, "MasterVolume=90\n");
    for (int id : {ctl::kVolumeSet, ctl::kVolumePreset, ctl::kVolumeMv, ctl::kVolumeMvUpDown, ctl::kVolumeSp,
                   ctl::kVolumeSpUpDown, ctl::kVolumeHp, ctl::kVolumeHpUpDown, ctl::kVolumeEq, ctl::kVolumeEqUpDown,
                   ctl::kVolumeMvLabel})
        EXPECT_NE(FindByCtrlId(frame->Bar(DialogBar::kVolume), id), nullptr) << id;
    EXPECT_EQ(bar->Mv()->text(), "90");
    EXPECT_EQ(app.GetMasterVolume(), 90);
    EXPECT_EQ(bar->Sp()->text(), "31");
    EXPECT_EQ(bar->Hp()->text(), "31");
}

TEST_F(VolumeBarTest, TheMelodyClassesStartAt100WithTheMasterVolumeDisabled)
{
    // The profile names 90 as in the test above, yet contents class 1 shows 100: the profile's
    // value does not count here.
    Start(1, "MasterVolume=90\n", 2);
    EXPECT_EQ(bar->Mv()->text(), "100");
    EXPECT_FALSE(bar->Mv()->isEnabled());
}

TEST_F(VolumeBarTest, AValueAboveTheRangeBecomes31AndTheUpDownsStoreTheirSteps)
{
    Start(2);
    // Typed keys are checked by the edit itself; a text put in whole is
    // cut to the range.
    bar->Sp()->setText("40");
    // The edit's own text is rewritten as well as the stored value, so the bar and the application
    // agree straight after setText, without an event loop run.
    EXPECT_EQ(bar->Sp()->text(), "31");
    EXPECT_EQ(app.GetSpeakerVolume(), 31);
    bar->Sp()->setText("4");
    EXPECT_EQ(app.GetSpeakerVolume(), 4);
    // The step counts from the 4 just put into the edit: 4 + 1 = 5. An up-down that kept a
    // position of its own would give another value.
    bar->SpUpDown()->Step(1);
    EXPECT_EQ(app.GetSpeakerVolume(), 5);
    EXPECT_EQ(bar->Sp()->text(), "5");
    // The equalizer has not been touched since the start, so it steps from 31 down to 30.
    bar->EqUpDown()->Step(-1);
    EXPECT_EQ(app.GetEqualizer(), 30);
    // The master volume follows its edit and its up-down.
    bar->Mv()->setText("77");
    EXPECT_EQ(app.GetMasterVolume(), 77);
    // The up-down has to take over the typed 77, or the next step would not lead to 78.
    EXPECT_EQ(bar->MvUpDown()->GetPos(), 77);
    bar->MvUpDown()->Step(1);
    EXPECT_EQ(app.GetMasterVolume(), 78);
}

TEST_F(VolumeBarTest, PresetsSetAndTakeTheValuesFromTheProfile)
{
    Start(2);
    // "Default": MV 100, the others 31, and nothing to set.
    bar->Eq()->setText("7");
    bar->Preset()->setCurrentIndex(0);
    // In Qt an index set from code emits no activated signal, so the test calls the frame's
    // handler itself.
    frame->OnVolumeBarPreset();
    EXPECT_EQ(app.GetMasterVolume(), 100);
    EXPECT_EQ(app.GetEqualizer(), 31);
    EXPECT_EQ(bar->Eq()->text(), "31");
    EXPECT_FALSE(SetEnabled());

    // A name of its own keeps the values under Setting\Volume\<name>.
    bar->Mv()->setText("90");
    bar->Hp()->setText("12");
    bar->Preset()->setEditText("Quiet");
    EXPECT_TRUE(SetEnabled());
    // One command stores the preset's name under "Set" and the values under the name's own key. SP
    // was never changed and is still written, as 31.
    ASSERT_TRUE(frame->Router().Execute(ctl::kVolumeSet));
    EXPECT_EQ(app.GetProfileString("Setting\\Volume", "Set", ""), "Quiet");
    EXPECT_EQ(app.GetProfileInt("Setting\\Volume\\Quiet", "MV", -1), 90);
    EXPECT_EQ(app.GetProfileInt("Setting\\Volume\\Quiet", "HP", -1), 12);
    EXPECT_EQ(app.GetProfileInt("Setting\\Volume\\Quiet", "SP", -1), 31);

    // Going back to "Default" first clears the typed values, so the 12 and 90 below can only come
    // from the stored preset.
    bar->Preset()->setCurrentIndex(0);
    frame->OnVolumeBarPreset();
    EXPECT_EQ(app.GetHeadphoneVolume(), 31);
    // findText gives -1 for a name that is not in the list, so this step also relies on the
    // command having added "Quiet" to the combo box.
    bar->Preset()->setCurrentIndex(bar->Preset()->findText("Quiet"));
    frame->OnVolumeBarPreset();
    EXPECT_EQ(app.GetHeadphoneVolume(), 12);
    EXPECT_EQ(app.GetMasterVolume(), 90);
    EXPECT_EQ(bar->Mv()->text(), "90");
}

TEST_F(VolumeBarTest, TheMelodyClassesKeepNoMasterVolumeInAPreset)
{
    Start(1, "", 2);
    bar->Preset()->setEditText("Loud");
    frame->Router().Execute(ctl::kVolumeSet);
    // -1 is the fallback passed in, so getting it back means that no MV key was written. The EQ
    // value below shows that the preset itself was stored.
    EXPECT_EQ(app.GetProfileInt("Setting\\Volume\\Loud", "MV", -1), -1);
    EXPECT_EQ(app.GetProfileInt("Setting\\Volume\\Loud", "EQ", -1), 31);
}

TEST_F(VolumeBarTest, ASongsMasterVolumeWithBit7ShowsAs127)
{
    Start(2);
    CDocumentShell shell(app);
    // 0x85 is 133, that is bit 7 plus 5. The bar shows the top value 127, not the low bits' 5; 64
    // has bit 7 clear and passes unchanged.
    shell.ShowMasterVolume(0x85);
    EXPECT_EQ(bar->Mv()->text(), "127");
    EXPECT_EQ(bar->MvUpDown()->GetPos(), 127);
    EXPECT_EQ(app.GetMasterVolume(), 127);
    shell.ShowMasterVolume(64);
    EXPECT_EQ(bar->Mv()->text(), "64");
}

TEST_F(VolumeBarTest, TheApplicationClampsTheBarsValues)
{
    // Each row holds the input, the master volume's result and the others' result: 200 becomes 127
    // for the master volume but 31 for the rest, while 20 lies in both ranges and stays.
    for (auto [in, mv, sub] : {std::tuple{-5, 0, 0}, {200, 127, 31}, {20, 20, 20}}) {
        app.SetMasterVolume(in);
        app.SetSpeakerVolume(in);
        app.SetEqualizer(in);
        EXPECT_EQ(app.GetMasterVolume(), mv) << in;
        EXPECT_EQ(app.GetSpeakerVolume(), sub) << in;
        EXPECT_EQ(app.GetEqualizer(), sub) << in;
    }
    // -1 is kept as the mark for "unset", although -5 above is raised to 0. A plain clamp to 0 to
    // 127 would lose it.
    app.SetMasterVolume(-1);
    EXPECT_EQ(app.GetMasterVolume(), -1) << "unset stays unset";
}
