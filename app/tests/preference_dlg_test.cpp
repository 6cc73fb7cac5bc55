// The Preference dialogs, opened by their command and driven as a user
// would: the values they show for the profile, what OK writes and applies,
// the GV rules, the port failure and the device failure.
#include "app/tests/support/startup_fixture.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_library.h"

#include "app/app_dialog_ids.h"
#include "app/control_bar.h"
#include "app/control_ids.h"
#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/preference_dlg.h"
#include "app/tests/support/modal_driver.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "platform/file_path.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <type_traits>
#include <utility>

namespace {

// Loads from the string table in the language in force at the moment of the call. An expectation
// built with it therefore follows SetLanguage and has to be evaluated before the language is
// switched back.
std::string Text(int id)
{
    std::string text;
    StringTable().Load(id, text);
    return text;
}

// Keeps the list order, so comparing the result checks the count and the order of the entries as
// well as their texts.
QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

template <class T = QWidget>
T* Ctrl(QWidget& dialog, int id)
{
    // EXPECT records the missing id and carries on, since gtest's ASSERT can not be used in a
    // function that returns a value. The caller then gets the null pointer.
    T* control = FindByCtrlId<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// click() runs the connected slots before it returns, so a test can look at the dialog on the next
// line, for instance to see whether OK closed it. Qt ignores the click when the button is
// disabled.
void Click(QWidget& dialog, int id) { Ctrl<QPushButton>(dialog, id)->click(); }

// A user's choice in a list: the selection, then its notification.
void Choose(QComboBox* combo, int index)
{
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so both are
    // needed to reach a rule tied to that signal. The index is set first because a slot may read
    // it from the list.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

// Runs the program against a fake MIDI system with two outputs and two inputs. A test calls Start
// with the profile it needs, opens the dialog with RunPreference, acts on it in the lambda, and
// then reads back the profile, the application and the recorded message boxes.
class PreferenceTest : public StartupTest {
protected:
    ScopedFakeMidi fakeMidi;

    void SetUp() override
    {
        // The base set-up runs first. The order of adding gives the device indexes the profiles
        // use: output 0 is "Synth A" and output 1 is "Synth B".
        StartupTest::SetUp();
        fakeMidi.midi.AddOutput("Synth A");
        fakeMidi.midi.AddOutput("Synth B");
        fakeMidi.midi.AddInput("Keys In");
        fakeMidi.midi.AddInput("Pads In");
    }

    // Starts in chip mode 5 (or the profile's ATMode) with a contents class,
    // and the song of `arguments` (the command line) when it names one.
    void Start(int contentsClass, int maker, int gv, const std::string& profile,
               const std::vector<std::string>& arguments = {})
    {
        // Both files must be written before InitInstance, which starts the program from them.
        // Profile lines are put under [Setting], so each needs its own line end and no section
        // header.
        WriteIni(contentsClass, maker, gv);
        WriteProfile("[Setting]\n" + profile);
        ASSERT_EQ(app.InitInstance(arguments), CKwtApp::kStartRunning);
        // Drops the boxes start-up may have shown, so that Shown and ui.boxes speak about the
        // dialog under test.
        ui.boxes.clear();
    }
    // The odd default stands for a missing key, so a value that was not written fails the
    // comparison. Tests where an absent key is just as good pass the expected value as the
    // default, as in Profile("ATMode", 5).
    int Profile(const char* key, int def = -12345) const { return app.GetProfileInt("Setting", key, def); }

    // Runs Preference and hands its dialog to drive; false when none opened.
    template <class D = CPreferenceDlg>
    bool RunPreference(const std::function<void(std::type_identity_t<D>&)>& drive)
    {
        // Going through the command also tests which dialog class the chip mode selects. The
        // type_identity_t in the parameter keeps D out of deduction, so a lambda converts to the
        // std::function and D is CPreferenceDlg unless the call names another.
        return DriveModal<D>([this] { app.GetMainFrame()->Router().Execute(cmd::kOptionPreference); }, drive);
    }
};

TEST_F(PreferenceTest, ListsShowTheProfileCodingsAndOkWritesThemBack)
{
    // 750 and 11025 are not in their lists and device 7 is beyond the two outputs, so each has to
    // fall back. 253 is 11111101 in binary, one check on; 128 is 10000000, with all three low bits
    // clear and so all three checks on.
    Start(2, 1, 0, "DensWidth=750\nEmulator_Frequency=11025\nCopyStatus=253\nEditStatus=128\nMIDIDeviceOut=7\n");
    ASSERT_EQ(app.GetZRMode(), chip::kZr5);
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        EXPECT_EQ(Ctrl<QComboBox>(dlg, ctl::kPrefDensWidth)->currentText(), "0.5s");
        EXPECT_EQ(Ctrl<QComboBox>(dlg, ctl::kPrefEmulatorFrequency)->currentText(), "48kHz");
        // Copy row: only "Save"; edit row: all three.
        EXPECT_FALSE(Ctrl<QCheckBox>(dlg, ctl::kPrefCopyEdit)->isChecked());
        EXPECT_TRUE(Ctrl<QCheckBox>(dlg, ctl::kPrefCopySave)->isChecked());
        EXPECT_FALSE(Ctrl<QCheckBox>(dlg, ctl::kPrefCopyTrans)->isChecked());
        for (int id : {ctl::kPrefEditEdit, ctl::kPrefEditSave, ctl::kPrefEditTrans})
            EXPECT_TRUE(Ctrl<QCheckBox>(dlg, id)->isChecked());
        EXPECT_EQ(Items(Ctrl<QComboBox>(dlg, ctl::kPrefAtMode)), QStringList({"ZR-3", "ZR-5"}));
        EXPECT_EQ(Ctrl<QComboBox>(dlg, ctl::kPrefAtMode)->currentIndex(), 1);
        EXPECT_EQ(Items(Ctrl<QComboBox>(dlg, ctl::kPrefOutputFormat)), QStringList({"ORVA"}));
        Click(dlg, ctl::kOk);
    }));
    // OK writes what the lists show, not what was stored. The user touched neither list, yet 750
    // becomes 500 and 11025 becomes 48000.
    EXPECT_EQ(Profile("DensWidth"), 500);
    EXPECT_EQ(Profile("Emulator_Frequency"), 48000);
    EXPECT_EQ(Profile("CopyStatus"), 253);
    // The three checks are the same as before, but bits 3 to 7 are now set: 128 turns into
    // 11111000, which is 248.
    EXPECT_EQ(Profile("EditStatus"), 248);
    EXPECT_EQ(Profile("MIDIDeviceOut"), 0) << "a device beyond the list is the first";
    EXPECT_EQ(Profile("MIDIDeviceThruOut"), 1) << "the thru output follows the device";
    EXPECT_EQ(Profile("OutputFormat"), 3);
    EXPECT_FALSE(Shown(msg::kExitUnexpected)) << "the re-initialisation for the new frequency succeeded";

    // All three copy checks cleared: 255.
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        // The dialog opens on the 253 just written, so Save is the one check that is on and this
        // click clears it.
        Ctrl<QCheckBox>(dlg, ctl::kPrefCopySave)->click();
        Choose(Ctrl<QComboBox>(dlg, ctl::kPrefDensWidth), 5);
        Click(dlg, ctl::kOk);
    }));
    EXPECT_EQ(Profile("CopyStatus"), 255);
    EXPECT_EQ(Profile("DensWidth"), 2000);
}

// Tests the conversions between stored values and list entries directly, without opening a dialog.
TEST_F(PreferenceTest, ValueCodings)
{
    // Unlisted widths take index 2, which is a fixed default and not the nearest entry: 0 gives
    // 500, although 100 is closer.
    const struct {
        int ms, index, back;
    } widths[] = {{100, 0, 100}, {200, 1, 200}, {500, 2, 500}, {1000, 3, 1000}, {1500, 4, 1500},
                  {2000, 5, 2000}, {750, 2, 500}, {0, 2, 500}, {-1, 2, 500}};
    for (const auto& w : widths) {
        EXPECT_EQ(CPreferenceDlg::DensWidthToIndex(w.ms), w.index) << w.ms;
        EXPECT_EQ(CPreferenceDlg::IndexToDensWidth(w.index), w.back) << w.ms;
    }
    // Unlisted rates take index 0, again not the nearest: 11025 gives 48000, although 22050 is
    // closer.
    const struct {
        int hz, index;
    } rates[] = {{48000, 0}, {44100, 1}, {32000, 2}, {22050, 3}, {11025, 0}, {0, 0}};
    for (const auto& r : rates) EXPECT_EQ(CPreferenceDlg::FrequencyToIndex(r.hz), r.index) << r.hz;
    // An index past either end of the list gives the default rate. Minus one matters because it is
    // what a combo box reports without a selection.
    EXPECT_EQ(CPreferenceDlg::IndexToFrequency(7), 48000);
    EXPECT_EQ(CPreferenceDlg::IndexToFrequency(-1), 48000);
    // Status bytes: a check is on when its bit is 0; bits 3 to 7 are set.
    EXPECT_EQ(CPreferenceDlg::StatusToChecks(253), (std::array<bool, 3>{false, true, false}));
    // Starting from 255, the first and third checks clear the bits worth 4 and 1, which leaves
    // 250.
    EXPECT_EQ(CPreferenceDlg::ChecksToStatus({true, false, true}), 250);
    EXPECT_EQ(CPreferenceDlg::ChecksToStatus({false, true, false}), 253);
    EXPECT_EQ(CPreferenceDlg::ChecksToStatus({true, true, true}), 248);
    EXPECT_EQ(CPreferenceDlg::ChecksToStatus({false, false, false}), 255);
    // The round trip does not return every byte: 0 has all three checks on, but the upper five
    // bits come back set.
    EXPECT_EQ(CPreferenceDlg::ChecksToStatus(CPreferenceDlg::StatusToChecks(0)), 248);
}

TEST_F(PreferenceTest, ClassFourNamesTheGenerationsAndWritesTheTunletFormat)
{
    Start(4, 1, 0, "OutputFormat=0\n");
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        EXPECT_EQ(Items(Ctrl<QComboBox>(dlg, ctl::kPrefAtMode)), QStringList({"L1(ZR-3)", "L2(ZR-5)"}));
        EXPECT_EQ(Items(Ctrl<QComboBox>(dlg, ctl::kPrefOutputFormat)), QStringList({"ORVA/Tunlet"}));
        EXPECT_FALSE(Ctrl<QComboBox>(dlg, ctl::kPrefOutputFormat)->isEnabled());
        Click(dlg, ctl::kOk);
    }));
    // The number comes from the contents class. The list has one entry, at index 0, and the
    // profile held 0, yet 5 is written.
    EXPECT_EQ(Profile("OutputFormat"), 5);
}

TEST_F(PreferenceTest, AClassOutsideTheRangeListsNoFormatAndWritesThree)
{
    Start(2, 1, 0, "OutputFormat=4\n");
    // Replaces the class after start-up, which ran normally with class 2, so the dialog alone
    // meets the value outside the range.
    app.SetContentsClass(ContentsClass());
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        EXPECT_EQ(Ctrl<QComboBox>(dlg, ctl::kPrefOutputFormat)->count(), 0);
        Click(dlg, ctl::kOk);
    }));
    // The profile held 4, so reading 3 shows that OK wrote a value even with an empty list.
    EXPECT_EQ(Profile("OutputFormat"), 3);
    app.SetContentsClass(contents::kClass2);
}

TEST_F(PreferenceTest, GvTypeListFollowsTheInterfaceLanguage)
{
    Start(2, 1, 1, "");
    ASSERT_TRUE(app.IsGVAvailable());
    // The second number of an entry is the item data and differs from the list position: in
    // Korean, position 0 holds type 1 and position 1 holds type 0.
    const struct {
        ResLanguage language;
        std::vector<std::pair<int, int>> entries; // string id, GV type
        bool enabled;
    } cases[] = {
        {ResLanguage::English, {{str::kGvTypeGlobal, 0}}, false},
        {ResLanguage::Japanese, {{str::kGvTypeJapanese, 0}}, false},
        {ResLanguage::Korean, {{str::kGvTypeKorean, 1}, {str::kGvTypeGlobal, 0}}, true},
        {ResLanguage::Chinese, {{str::kGvTypeChinese, 2}, {str::kGvTypeGlobal, 0}}, true},
    };
    // The GV rule disables the list whenever AT Mode has a selection (the
    // type then follows GV-Script/Global); without one the list stays as
    // the language leaves it.
    app.WriteProfileInt("Setting", "ATMode", 7);
    for (const auto& c : cases) {
        // The language is set before the dialog opens, because the list is filled for the language
        // in force at that time.
        StringTable().SetLanguage(c.language);
        ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
            auto* list = Ctrl<QComboBox>(dlg, ctl::kPrefGvType);
            // The count is asserted first so that the loop below can not index past c.entries.
            ASSERT_EQ(list->count(), int(c.entries.size()));
            for (int i = 0; i < list->count(); ++i) {
                EXPECT_EQ(list->itemText(i).toStdString(), Text(c.entries[std::size_t(i)].first));
                EXPECT_EQ(list->itemData(i).toInt(), c.entries[std::size_t(i)].second);
            }
            EXPECT_EQ(list->isEnabled(), c.enabled) << int(c.language);
            // Cancel keeps the ATMode of 7 in the profile, which the next language needs to open
            // without a selection again.
            Click(dlg, ctl::kCancel);
        }));
    }
    // The string table is reached without the fixture, so a language left set here would carry
    // over to later tests.
    StringTable().SetLanguage(ResLanguage::English);
}

TEST_F(PreferenceTest, TheGvRulesTypeIsWrittenOnOkOnly)
{
    // Korean offers two GV types. With the single entry of the English list, the change from type
    // 1 to Global could not be seen.
    StringTable().SetLanguage(ResLanguage::Korean);
    Start(2, 1, 1, "GV=1\nGVSG=0\nGVType=1\n");
    ASSERT_EQ(app.GetZRMode(), chip::kZr5);
    ASSERT_TRUE(app.IsGVOn());
    ASSERT_EQ(app.GetDocument(), nullptr);

    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        auto* gvsg = Ctrl<QCheckBox>(dlg, ctl::kPrefGvsg);
        EXPECT_TRUE(gvsg->isVisible());
        EXPECT_TRUE(gvsg->isEnabled());
        gvsg->click();
        // Compares the item data because Global has type 0 but stands at index 1 in the Korean
        // list.
        EXPECT_EQ(Ctrl<QComboBox>(dlg, ctl::kPrefGvType)->currentData().toInt(), 0) << "the rule picks Global";
        EXPECT_FALSE(Ctrl<QComboBox>(dlg, ctl::kPrefGvType)->isEnabled());
        Click(dlg, ctl::kCancel);
    }));
    EXPECT_EQ(Profile("GVType"), 1) << "Cancel leaves the profile as it was";
    EXPECT_EQ(Profile("GVSG"), 0);

    // Cancel wrote nothing, so the check is off again and the same click switches it on once more.
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        Ctrl<QCheckBox>(dlg, ctl::kPrefGvsg)->click();
        Click(dlg, ctl::kOk);
    }));
    EXPECT_EQ(Profile("GVType"), 0);
    EXPECT_EQ(Profile("GVSG"), 1);
    EXPECT_FALSE(Shown(msg::kExitUnexpected));
}

TEST_F(PreferenceTest, AtModeZr3SwitchesGvOffAndDropsAll64)
{
    // GV is installed but switched off. That is what lets ALL64, entry 2, be offered and selected
    // at first.
    Start(2, 1, 1, "GV=0\nZR-3_ModeSetting=2\n");
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        auto* contents = Ctrl<QComboBox>(dlg, ctl::kPrefModeSetting);
        EXPECT_EQ(Items(contents), QStringList({"FM16", "FM32", "ALL64"})) << "GV off allows ALL64";
        EXPECT_EQ(contents->currentIndex(), 2);
        // Entry 0 is ZR-3. The choice refills the Contents Mode list at once, and the selection,
        // whose entry 2 is gone, moves to FM32 at index 1.
        Choose(Ctrl<QComboBox>(dlg, ctl::kPrefAtMode), 0);
        EXPECT_EQ(Items(contents), QStringList({"FM16", "FM32"}));
        EXPECT_EQ(contents->currentIndex(), 1);
        EXPECT_FALSE(Ctrl<QCheckBox>(dlg, ctl::kPrefGv)->isEnabled());
        EXPECT_FALSE(Ctrl<QCheckBox>(dlg, ctl::kPrefGv)->isChecked());
        Click(dlg, ctl::kCancel);
    }));
    // Start wrote no ATMode, so the default of 5 accepts a key that is still missing. The test
    // fails if Cancel stored ZR-3.
    EXPECT_EQ(Profile("ATMode", 5), 5);
    EXPECT_EQ(Profile("ZR-3_ModeSetting"), 2);
}

TEST_F(PreferenceTest, AtModeAndContentsModeEmptyTheVoiceClipboardAndOkStoresTheBlinkRates)
{
    Start(2, 1, 0, "BlinkLED=3\nBlinkMTR=4\n");
    CMainFrame* frame = app.GetMainFrame();
    // Each rule under test empties the clipboard, so it is filled again before every step.
    // Otherwise the null checks would pass without the rule having run.
    auto copy = [frame] { frame->SetVoiceClipboard(std::make_unique<CVoiceItem>(), 1); };
    copy();
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        EXPECT_EQ(frame->GetVoiceClipboard(), nullptr) << "the Contents Mode rule runs at the start";
        // The clipboard was already emptied while the dialog opened, before this lambda got
        // control.
        copy();
        Choose(Ctrl<QComboBox>(dlg, ctl::kPrefAtMode), 0);
        EXPECT_EQ(frame->GetVoiceClipboard(), nullptr) << "AT Mode";
        EXPECT_EQ(frame->GetVoiceClipboardKind(), 0);
        copy();
        Choose(Ctrl<QComboBox>(dlg, ctl::kPrefModeSetting), 1);
        EXPECT_EQ(frame->GetVoiceClipboard(), nullptr) << "Contents Mode";
        // Back to the modes the program runs in: OK changes no mode.
        Choose(Ctrl<QComboBox>(dlg, ctl::kPrefAtMode), 1);
        // Contents Mode is chosen after AT Mode, because an AT Mode choice can change this list
        // and its selection.
        Choose(Ctrl<QComboBox>(dlg, ctl::kPrefModeSetting), 0);
        Click(dlg, ctl::kOk);
    }));
    // The dialog does not have to touch these values: OK hands BlinkLED to the first byte and
    // BlinkMTR to the second.
    EXPECT_EQ(frame->GetPreferenceByte1(), 3);
    EXPECT_EQ(frame->GetPreferenceByte2(), 4);
}

// OK with a chip mode or a Contents Mode whose default voices cannot serve:
// the modes in force stay with their voices and menus, and the box names
// the file and why. The program goes on.
TEST_F(PreferenceTest, ModesWhoseDefaultVoicesCannotServeAreNotKept)
{
    Start(2, 1, 0, "");
    CMainFrame* frame = app.GetMainFrame();
    // The count is the measure that the voices in force survive a refused mode. Requiring it to be
    // above zero rules out comparing one empty set with another.
    const int voices = app.GetVoiceLibrary().GetVoiceSet().GetCount();
    ASSERT_GT(voices, 0);
    // Asks the program's own selection for the file name, so the test follows it if the default
    // file of this mode is renamed.
    const std::string setting1 = ChooseDefaultVoiceFiles(chip::kZr5, contents::kClass2, 1, 1).base;
    const struct {
        const char* what;
        int control, entry;
        std::string file; // taken out of the program folder
        std::string box;  // after the file's name
    } cases[] = {
        {"AT Mode ZR-3", ctl::kPrefAtMode, 0, "DefZR3_16.vz3",
         "\" can not be used: No such file or directory.\n- The chip mode stays ZR-5."},
        {"Contents Mode FM32", ctl::kPrefModeSetting, 1, setting1,
         "\" can not be used: No such file or directory.\n- Contents Mode stays as it was."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The returned path is put directly in front of the file name in the expected text, so it
        // must end with a separator.
        const std::string program = ProgramFolderWithout({c.file});
        // The folder is swapped after start-up has loaded its voices from the full one. Just the
        // load that OK triggers finds the file gone.
        app.SetProgramDir(program);
        ui.boxes.clear();
        ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
            Choose(Ctrl<QComboBox>(dlg, c.control), c.entry);
            Click(dlg, ctl::kOk);
        }));
        // One box per refused mode. The boxes are cleared for each case, so a leftover from the
        // case before can not satisfy this.
        ASSERT_EQ(ui.boxes.size(), 1u);
        const std::string head = c.control == ctl::kPrefAtMode ? "Can not change the chip mode." : "Can not change Contents Mode.";
        EXPECT_EQ(ui.boxes[0].text, head + "\n- The default voice file \"" + program + c.file + c.box);
        // The second case relies on these checks too: it starts from the modes the first one had
        // to leave in place.
        EXPECT_EQ(app.GetZRMode(), chip::kZr5);
        EXPECT_EQ(Profile("ATMode", 5), 5);
        EXPECT_EQ(Profile("ZR-3_ModeSetting", 0), 0);
        EXPECT_EQ(app.GetVoiceLibrary().GetVoiceSet().GetCount(), voices);
        // An item still found in the frame menu shows that the refused change did not leave the
        // menus empty.
        EXPECT_TRUE(frame->FrameMenu().HasItem(cmd::kAppExit));
    }
}

TEST_F(PreferenceTest, FolderButtonsAskWithTheirTitlesAndOkWritesTheFolders)
{
    Start(2, 1, 0, "DefDir_SOUND=/old/sound\n");
    // A long folder is kept whole; one the system cannot name is not taken.
    ui.folders = {"/new/input", std::string(300, 'x'), std::string(platform::kMaxPath, 'y')};
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        // The folder edits have consecutive ids, and the buttons use the same offsets: 0 input, 1
        // output, 2 sound, 3 voice.
        EXPECT_EQ(Ctrl<QLineEdit>(dlg, ctl::kPrefDirInput + 2)->text(), "/old/sound");
        Click(dlg, ctl::kPrefDirInputButton);
        Click(dlg, ctl::kPrefDirInputButton + 3);
        Click(dlg, ctl::kPrefDirInputButton + 2); // too long: unchanged
        // The three prepared answers are used up by now, so this fourth question gets none and
        // counts as cancelled.
        Click(dlg, ctl::kPrefDirInputButton + 1); // cancelled: unchanged
        EXPECT_EQ(Ctrl<QLineEdit>(dlg, ctl::kPrefDirInput)->text(), "/new/input");
        EXPECT_EQ(Ctrl<QLineEdit>(dlg, ctl::kPrefDirInput + 3)->text().size(), 300);
        EXPECT_EQ(Ctrl<QLineEdit>(dlg, ctl::kPrefDirInput + 2)->text(), "/old/sound");
        Click(dlg, ctl::kOk);
    }));
    // The titles stand in the order of the clicks, offsets 0, 3, 2, 1. The question is recorded
    // for the rejected and the cancelled folder as well.
    EXPECT_EQ(ui.folderTitles, (std::vector<std::string>{Text(str::kDefaultInputDir), Text(str::kDefaultVoiceDir),
                                                          Text(str::kDefaultSoundDir), Text(str::kDefaultOutputDir)}));
    // GetDefaultDir takes the same offsets as the controls. Entry 1 stays empty because its
    // question was cancelled.
    EXPECT_EQ(app.GetDefaultDir(0), "/new/input");
    EXPECT_EQ(app.GetDefaultDir(1), "");
    EXPECT_EQ(app.GetDefaultDir(2), "/old/sound");
}

TEST_F(PreferenceTest, AFailingReinitialisationOffersTheSaveAndEnds)
{
    // GV-Script/Global is on in the profile but not shown in English: OK
    // switches it off, which needs the device set up again. Contents class 6
    // gives the engine no device, so the set-up fails.
    Start(2, 1, 1, "GVSG=1\n");
    ASSERT_TRUE(app.IsGVAvailable());
    auto doc = std::make_unique<CZR1Doc>();
    // The song has to count as modified for the save question to come up. The 0 does not clear the
    // mark; ClearModified does that.
    doc->SetModified(0);
    app.SetDocument(std::move(doc));
    // Set after Start, since start-up needs a working device and would fail with this class.
    app.SetContentsClass(contents::kClass6);
    int rescued = 0;
    // Stands in for the real save and reports success, so the test counts the calls without
    // writing a file.
    app.GetSeams().rescueSave = [&] {
        ++rescued;
        return true;
    };
    // One answer for each box in the order they appear: OK to the failure message, then Yes to
    // saving the changes.
    ui.answers = {kIdOk, kIdYes};
    int status = -1;
    // In the tests the end of the program arrives as a ProcessExit exception, so RunPreference
    // must not return here. The line after it is reached when the program wrongly went on.
    try {
        RunPreference([&](CPreferenceDlg& dlg) { Click(dlg, ctl::kOk); });
        ADD_FAILURE() << "the program went on";
    } catch (const ProcessExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, CKwtApp::kDeviceFailureExitStatus);
    EXPECT_TRUE(Shown(msg::kExitUnexpected));
    EXPECT_TRUE(Shown(msg::kSaveChanges));
    EXPECT_EQ(rescued, 1);
    // Puts back the class Start used and drops the modified song before the fixture is torn down.
    app.SetContentsClass(contents::kClass2);
    app.SetDocument(nullptr);
}

TEST_F(PreferenceTest, AnOpenSongLocksTheModesAndTakesTheContentsInformation)
{
    Start(2, 1, 0, "CopyStatus=253\n");
    app.SetDocument(std::make_unique<CZR1Doc>());
    // A clean song at the start means that the marks checked below were set by OK.
    app.GetDocument()->ClearModified();
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        EXPECT_FALSE(Ctrl<QComboBox>(dlg, ctl::kPrefAtMode)->isEnabled());
        EXPECT_FALSE(Ctrl<QComboBox>(dlg, ctl::kPrefModeSetting)->isEnabled());
        EXPECT_FALSE(Ctrl<QComboBox>(dlg, ctl::kPrefEmulatorFrequency)->isEnabled());
        Ctrl<QCheckBox>(dlg, ctl::kPrefCopyEdit)->click();
        Click(dlg, ctl::kOk);
    }));
    // Edit is the bit worth 4: 253 is 11111101, and clearing that bit gives 11111001, which is
    // 249. Save was on already and stays on.
    EXPECT_EQ(Profile("CopyStatus"), 249);
    // With a song open the new status goes into its contents information as well as into the
    // profile.
    EXPECT_EQ(app.GetDocument()->GetContentsInfo().GetCopyStatus(), 249);
    EXPECT_TRUE(app.GetDocument()->IsModified(1));
    EXPECT_TRUE(app.GetDocument()->IsModified(2)) << "the device image is stale";
    app.SetDocument(nullptr);
}

TEST_F(PreferenceTest, OriginsAreSetFromTheRadioButtons)
{
    // Pitch origin 1 is valid and must be shown as stored, while 7 matches no note button and has
    // to fall back.
    Start(2, 1, 0, "OriginPch=1\nOriginNote=7\n");
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        EXPECT_TRUE(Ctrl<QRadioButton>(dlg, ctl::kPrefPchOrigin1)->isChecked());
        EXPECT_TRUE(Ctrl<QRadioButton>(dlg, ctl::kPrefNoteOriginA3)->isChecked()) << "an unknown origin shows A3";
        Ctrl<QRadioButton>(dlg, ctl::kPrefPchOrigin0)->click();
        Ctrl<QRadioButton>(dlg, ctl::kPrefNoteOriginA4)->click();
        Click(dlg, ctl::kOk);
    }));
    // OK has to update the running program and the profile alike, so both are read.
    EXPECT_EQ(app.GetOriginPch(), 0);
    EXPECT_EQ(app.GetOriginNote(), 1);
    EXPECT_EQ(Profile("OriginPch"), 0);
    EXPECT_EQ(Profile("OriginNote"), 1);
}

TEST_F(PreferenceTest, ChipModeFourOpensNothing)
{
    Start(2, 1, 0, "");
    // Set directly after a normal start in chip mode 5, so the command alone meets mode 4.
    app.SetZRMode(chip::FromNumber(4));
    // The lambda is not expected to run. Its Cancel is there so that a dialog opened by mistake
    // closes and the test fails instead of hanging.
    EXPECT_FALSE(RunPreference([&](CPreferenceDlg& dlg) { Click(dlg, ctl::kCancel); }));
    EXPECT_TRUE(ui.boxes.empty());
    app.SetZRMode(chip::kZr5);
}

// ---------------------------------------------------------------------------
// Chip modes 1 and 2

TEST_F(PreferenceTest, Zr12WithMidiOpensNoPortAndKeepsThePortIndex)
{
    // ATMode 1 starts the program in a mode whose Preference command opens CZR12PreferenceDlg.
    // Output type 1 is MIDI.
    Start(2, 1, 0, "ATMode=1\nOutputType=1\nCOMPort=2\nMIDIDeviceOut=1\nMIDIDeviceThruIn=2\n");
    ASSERT_EQ(app.GetZRMode(), chip::kZr1);
    std::vector<std::pair<int, int>> thru;
    // Replaced after Start, so the vector holds the connections made by OK and none from start-up.
    app.GetSeams().connectMidiThru = [&](int in, int out) { thru.push_back({in, out}); };
    ASSERT_TRUE(RunPreference<CZR12PreferenceDlg>([&](CZR12PreferenceDlg& dlg) {
        EXPECT_EQ(Ctrl<QComboBox>(dlg, ctl::kPrefOutputType)->currentText(), "MIDI");
        EXPECT_FALSE(Ctrl<QComboBox>(dlg, ctl::kPrefPort)->isEnabled());
        EXPECT_TRUE(Ctrl<QComboBox>(dlg, ctl::kPrefMidiDevice)->isEnabled());
        // "None" takes index 0 of the input list, so the stored 2 means "Pads In", the second
        // device.
        EXPECT_EQ(Items(Ctrl<QComboBox>(dlg, ctl::kPrefThruIn)),
                  QStringList({QString::fromStdString(Text(str::kPrefNone)), "Keys In", "Pads In"}));
        EXPECT_EQ(Ctrl<QComboBox>(dlg, ctl::kPrefChipMode)->currentText(), "ZR1-ORVA");
        EXPECT_FALSE(Ctrl<QComboBox>(dlg, ctl::kPrefChipMode)->isEnabled());
        EXPECT_EQ(Items(Ctrl<QComboBox>(dlg, ctl::kPrefModeSetting)),
                  QStringList({QString::fromStdString(Text(str::kPrefNormal)), "FMM"}));
        Click(dlg, ctl::kOk);
    }));
    // With MIDI output the program reports port 0, while the profile keeps index 2 for a later
    // return to the serial port.
    EXPECT_EQ(app.GetComPort(), 0);
    EXPECT_EQ(Profile("COMPort"), 2);
    EXPECT_EQ(Profile("OutputType"), 1);
    EXPECT_EQ(Profile("MIDIDeviceOut"), 1);
    EXPECT_EQ(app.GetMainFrame()->GetMidiOutCtrl().GetMidiOutDevice(), 1);
    EXPECT_EQ(thru, (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(app.GetZRMode(), chip::kZr1);
}

// Mode Setting sets the FMM mode as command 32791 does: the mode, the
// profile, the section box on "Overall", the song's marks cleared and its
// events validated for the mode (FMM keeps no program change after a
// channel's first note).
TEST_F(PreferenceTest, Zr1ModeSettingSetsTheFmmModeWithAllItBrings)
{
    // Channel 1: program 0, a note, then program 5 and another note.
    const std::string song = dir.File("program_later.mid");
    // The data contains zero bytes, so the length is passed explicitly. It must be kept in step
    // when bytes are added or removed.
    const std::string track("\x00\xFF\x51\x03\x07\xA1\x20"
                            "\x00\xC0\x00\x00\x90\x3C\x64\x83\x60\x80\x3C\x00"
                            "\x83\x60\xC0\x05\x00\x90\x3E\x64\x83\x60\x80\x3E\x00"
                            "\x00\xFF\x2F\x00",
                            36);
    // The header literal ends in the three upper bytes of the track length, and the size follows
    // as a single char. The track must therefore stay below 256 bytes.
    WriteAll(song, std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00", 21) +
                       char(track.size()) + track);
    Start(2, 1, 0, "ATMode=1\nOutputType=1\n", {song});
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_EQ(app.GetZRMode(), chip::kZr1);
    CZR1Doc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    // The program changes the song plays, "program@tick".
    auto programs = [doc] {
        std::vector<std::string> out;
        // The length test comes first because GetByte(1) is read for every match. Masking with
        // 0xF0 drops the channel, so a program change on any channel counts.
        for (const CMidiEvent* e : std::as_const(*doc).GetMidiList())
            if (e->m_length >= 2 && (e->GetByte(0) & 0xF0) == 0xC0)
                out.push_back(std::to_string(e->GetByte(1)) + "@" + std::to_string(e->m_tick));
        return out;
    };
    // The program a channel starts with is its set-up's.
    ASSERT_EQ(programs(), (std::vector<std::string>{"5@960"}));
    QComboBox* section = frame->GetControlBar()->Section();
    // The marks must be set and the list refreshed before the selection, since setCurrentText
    // picks an entry the list already has. The ASSERT makes sure there is a selection for the mode
    // change to reset.
    auto markTheSong = [&] {
        doc->SetMarkerPoint(3, 400, 0);
        doc->SetMarkerPoint(4, 900, 0);
        frame->RefreshSectionCombo();
        section->setCurrentText("B Melody");
        ASSERT_EQ(section->currentText(), "B Melody");
    };
    // `shown` is the entry the dialog must open with, and `entry` is the one to choose: 0 for
    // Normal, 1 for FMM.
    auto chooseModeSetting = [&](int entry, const char* shown) {
        ASSERT_TRUE(RunPreference<CZR12PreferenceDlg>([&](CZR12PreferenceDlg& dlg) {
            auto* modeSetting = Ctrl<QComboBox>(dlg, ctl::kPrefModeSetting);
            EXPECT_EQ(modeSetting->currentText().toStdString(), shown) << "the mode in force";
            Choose(modeSetting, entry);
            Click(dlg, ctl::kOk);
        }));
    };
    auto marksCleared = [&] {
        // Minus one is the position of a mark that is not set. All seven kinds are checked, not
        // just the two that markTheSong places.
        for (int kind = 1; kind <= 7; ++kind) EXPECT_EQ(doc->GetMarkerPoint(kind), -1) << kind;
        EXPECT_EQ(section->currentText(), "Overall");
    };

    // FMM on a song without marks (clearing a mark validates the events
    // too): the validation for the mode alone leaves the change out.
    chooseModeSetting(1, "Normal");
    EXPECT_TRUE(frame->IsFMMMode());
    // The command's check mark has to agree with the mode although the mode was changed from the
    // dialog and not by the command.
    EXPECT_TRUE(frame->Router().Query(cmd::kToggleOverallOnly).IsChecked());
    EXPECT_EQ(Profile("FMMMode"), 1);
    EXPECT_EQ(programs(), std::vector<std::string>{}) << "FMM plays no later program change";
    EXPECT_TRUE(Shown(msg::kZr12ProgramChangesLeftOut));
    EXPECT_EQ(section->currentText(), "Overall");
    EXPECT_FALSE(section->isEnabled());

    // OK without a change leaves the mode and the song as they are.
    doc->SetMarkerPoint(3, 400, 0);
    // The first switch showed the message about omitted program changes, which would otherwise be
    // found again below.
    ui.boxes.clear();
    chooseModeSetting(1, "FMM");
    EXPECT_TRUE(frame->IsFMMMode());
    // Setting the same mode again would clear the marks, so the surviving mark at 400 proves that
    // OK skipped it.
    EXPECT_EQ(doc->GetMarkerPoint(3), 400);
    EXPECT_TRUE(ui.boxes.empty());
    doc->SetMarkerPoint(3, -1, 0);

    // Back to Normal, as the command goes back: the mode off, the marks
    // cleared and the section box on "Overall"; what FMM left out stays
    // out.
    markTheSong();
    chooseModeSetting(0, "FMM");
    EXPECT_FALSE(frame->IsFMMMode());
    EXPECT_EQ(Profile("FMMMode"), 0);
    marksCleared();
    EXPECT_TRUE(section->isEnabled());
    // The switch to FMM took the event out of the song itself, so leaving the mode does not bring
    // it back.
    EXPECT_EQ(programs(), std::vector<std::string>{});

    // And FMM again on a marked song.
    markTheSong();
    chooseModeSetting(1, "Normal");
    EXPECT_TRUE(frame->IsFMMMode());
    marksCleared();
}

TEST_F(PreferenceTest, Zr12PortFailureKeepsTheDialogOpenAndWhatWasApplied)
{
    // Start-up runs with MIDI output, so the device path that does not exist is first tried when
    // OK opens port 0.
    Start(2, 1, 0, "ATMode=1\nOutputType=1\nCOMPort=0\nCOM1Device=/nonexistent/tty1\n");
    bool stayedOpen = false;
    ASSERT_TRUE(RunPreference<CZR12PreferenceDlg>([&](CZR12PreferenceDlg& dlg) {
        Choose(Ctrl<QComboBox>(dlg, ctl::kPrefOutputType), 0);
        EXPECT_TRUE(Ctrl<QComboBox>(dlg, ctl::kPrefPort)->isEnabled());
        // No notification is sent here: OK reads the device from the list, so the selection alone
        // is enough.
        Ctrl<QComboBox>(dlg, ctl::kPrefMidiDevice)->setCurrentIndex(1);
        Click(dlg, ctl::kOk);
        // Has to be read inside the lambda, between OK and Cancel. Afterwards the dialog is closed
        // in either case.
        stayedOpen = dlg.isVisible();
        Click(dlg, ctl::kCancel);
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(Shown(msg::kMidiDeviceBusy));
    // OK works in steps: the MIDI device is applied first, then the port is opened, then the rest
    // is written. A failure stops it there without undoing the device.
    EXPECT_EQ(app.GetMainFrame()->GetMidiOutCtrl().GetMidiOutDevice(), 1) << "the device step stays applied";
    EXPECT_EQ(Profile("OutputType"), 1) << "nothing after the port was written";
}

TEST_F(PreferenceTest, PortFailureOfTheZr35DialogKeepsItOpen)
{
    // Output type 1 lets start-up pass without opening the serial port. The profile is switched to
    // it afterwards.
    Start(2, 1, 0, "OutputType=1\nCOM1Device=/nonexistent/tty1\nDensWidth=200\n");
    // The output type is one of the values the dialog does not show: a
    // serial port in the profile makes OK open it.
    app.WriteProfileInt("Setting", "OutputType", 0);
    app.WriteProfileInt("Setting", "COMPort", 0);
    bool stayedOpen = false;
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        // Entry 4 stands for 1500. The profile must still hold 200 at the end, because the width
        // is written after the port step.
        Choose(Ctrl<QComboBox>(dlg, ctl::kPrefDensWidth), 4);
        Click(dlg, ctl::kOk);
        stayedOpen = dlg.isVisible();
        Click(dlg, ctl::kCancel);
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(Shown(msg::kMidiDeviceBusy));
    EXPECT_EQ(Profile("DensWidth"), 200) << "the steps after the port did not run";
}

TEST_F(PreferenceTest, MobileTypeDecidesWhetherGvIsOffered)
{
    // The stored number is not the list index: 2 shows "N900", the third entry, and the first
    // entry is written as 1.
    Start(7, 2, 1, "Mobile Type=2\nGV=1\n");
    // Installed and available differ: the program still has GV after the change of mobile type,
    // but the type decides whether it may be used.
    ASSERT_TRUE(app.IsGVInstalled());
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        auto* mobile = Ctrl<QComboBox>(dlg, ctl::kPrefMobileType);
        EXPECT_TRUE(Ctrl<QGroupBox>(dlg, ctl::kPrefMobileTypeGroup)->isVisible());
        EXPECT_EQ(Items(mobile), QStringList({"N505/N252", "N506", "N900"}));
        EXPECT_EQ(mobile->currentText(), "N900");
        auto* gv = Ctrl<QCheckBox>(dlg, ctl::kPrefGv);
        EXPECT_TRUE(gv->isEnabled());
        EXPECT_TRUE(gv->isChecked());
        EXPECT_FALSE(Ctrl<QComboBox>(dlg, ctl::kPrefAtMode)->isVisible()) << "classes 1 and 7 have no AT Mode";
        Choose(mobile, 0);
        // The choice takes effect in the open dialog at once; the application's own GV state is
        // checked after OK.
        EXPECT_FALSE(gv->isEnabled());
        Click(dlg, ctl::kOk);
    }));
    EXPECT_EQ(Profile("Mobile Type"), 1);
    EXPECT_FALSE(app.IsGVAvailable());
    EXPECT_FALSE(app.IsGVOn());
    // Class 7 writes format 4, where class 2 writes 3 and class 4 writes 5.
    EXPECT_EQ(Profile("OutputFormat"), 4);
}

TEST_F(PreferenceTest, TextsComeFromTheInterfaceLanguagesTable)
{
    Start(2, 1, 0, "");
    for (ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
        // Each pass opens a new dialog after the switch, since the texts are compared with the
        // table of the language just set.
        StringTable().SetLanguage(language);
        ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
            EXPECT_EQ(dlg.windowTitle().toStdString(), Text(str::kPrefTitle));
            EXPECT_EQ(Ctrl<QCheckBox>(dlg, ctl::kPrefCopyEdit)->text().toStdString(), Text(str::kPrefEdit));
            Click(dlg, ctl::kCancel);
        }));
    }
    StringTable().SetLanguage(ResLanguage::Chinese);
    // The loop compares the dialog with the same table it reads from, so it would also pass if
    // both languages held the same text. A literal title shows that the Chinese table is really in
    // use.
    EXPECT_EQ(Text(str::kPrefTitle), "参数设置");
    StringTable().SetLanguage(ResLanguage::English);
}
