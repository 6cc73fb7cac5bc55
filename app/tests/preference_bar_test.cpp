// The preference, GV and ZR-5S control bars in the running program: the
// installation's items, the chip-mode and mode-setting switches (device,
// voice library, menus, profile), the handset and GV rules, and the ZR-5S
// bar over the fake engine library.
#include "app/tests/support/startup_fixture.h"

#include "app/app_dialog_ids.h"
#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/preference_bar.h"
#include "app/preference_dlg.h"
#include "app/profile_values.h"
#include "app/tests/support/modal_driver.h"
#include "core/tests/support/mode_print.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "playback/tests/support/fake_engine_control.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QToolBar>

using namespace cmd;
using namespace settings;

namespace {

QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// A user's choice in a list: the selection, then its notification.
void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// What stands in the program folder under a default voice file's name.
enum class Standing { kMissing, kFolder, kEmpty, kJunk };

} // namespace

class PreferenceBarTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;
    std::unique_ptr<ScopedLibraryFolder> folder;
    std::unique_ptr<FakeEngine> zr5;

    void Start(int contentsClass, int atMode, const std::string& profile = "", int maker = 1, int gv = 0)
    {
        WriteIni(contentsClass, maker, gv);
        WriteProfile("[Setting]\nATMode=" + std::to_string(atMode) + "\nOutputType=1\n" + profile);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame->GetPreferenceBar(), nullptr);
        frame->show();
        ui.boxes.clear();
    }
    // The engine over the fake library from now on.
    void OnFakeEngine()
    {
        folder = std::make_unique<ScopedLibraryFolder>(FakeEngineFolder());
        zr5 = std::make_unique<FakeEngine>("Z5_EmuPellam5.so");
        ASSERT_TRUE(zr5->IsOpen());
    }
    void TearDown() override
    {
        if (frame) frame->GetMidiOutCtrl().Stop();
        StartupTest::TearDown();
        zr5.reset();
        folder.reset();
    }
    CPreferenceBar& Bar() { return *frame->GetPreferenceBar(); }
    QCheckBox* GvSwitch() { return frame->GetGvBar()->Switch(); }
    int Profile(const ProfileValue& value) { return app.GetProfileValue(value); }
    int Count(int id) const
    {
        int n = 0;
        for (const auto& box : ui.boxes) n += box.id == id;
        return n;
    }
    bool Visible(QWidget* panel, int id)
    {
        QWidget* w = FindByCtrlId(panel, id);
        EXPECT_NE(w, nullptr) << id;
        return w && w->isVisibleTo(frame);
    }
    // A voice the library holds under a key of bank 124/2, which the
    // default sets leave empty, marked by its name.
    // A program folder of the build's files with `name` made as `how`.
    std::string FolderWith(const std::string& name, Standing how)
    {
        const std::string folder = ProgramFolderWithout({name});
        switch (how) {
        case Standing::kMissing: break;
        case Standing::kFolder: std::filesystem::create_directories(folder + name); break;
        case Standing::kEmpty: WriteAll(folder + name, ""); break;
        case Standing::kJunk: WriteAll(folder + name, "VOZ5 not a voice set"); break;
        }
        return folder;
    }
    CVoiceItem* LibraryVoice(unsigned program)
    {
        CVoiceItem voice;
        voice.SetBankMSB(124);
        voice.SetBankLSB(2);
        voice.SetProgram(program);
        voice.SetName("marker");
        CVoiceSet& set = app.GetVoiceLibrary().GetVoiceSet();
        set.SetVoice(124, 2, program, voice);
        return set.FindVoice(124, 2, program);
    }
};

// ---------------------------------------------------------------------------
// What the installation shows

struct InstallationCase {
    int contentsClass, maker, gv;
    bool atMode, mobileType;
    QStringList atModes;
    bool gvType, gvSwitch;
};

class PreferenceBarInstallationTest : public PreferenceBarTest,
                                      public testing::WithParamInterface<InstallationCase> {};

TEST_P(PreferenceBarInstallationTest, TheInstallationChoosesTheItemsAndTheChipModeNames)
{
    const InstallationCase& c = GetParam();
    Start(c.contentsClass, 5, "", c.maker, c.gv);
    QWidget* panel = frame->GetPreferenceBar();
    EXPECT_EQ(Visible(panel, ctl::kPrefBarAtMode), c.atMode);
    EXPECT_EQ(Visible(panel, ctl::kPrefBarAtModeLabel), c.atMode);
    EXPECT_EQ(Visible(panel, ctl::kPrefBarMobileType), c.mobileType);
    EXPECT_EQ(Visible(panel, ctl::kPrefBarMobileTypeLabel), c.mobileType);
    EXPECT_FALSE(Visible(panel, ctl::kPrefBarModeSettingLabel));
    EXPECT_TRUE(Visible(panel, ctl::kPrefBarContentsMode));
    EXPECT_EQ(Items(Bar().AtMode()), c.atModes);
    EXPECT_EQ(Bar().AtMode()->currentIndex(), 1);
    // The GV type is shown, never chosen here.
    EXPECT_FALSE(frame->GetGvBar()->Type()->isEnabled());
    EXPECT_EQ(Visible(frame->GetGvBar(), ctl::kGvBarType), c.gvType);
    EXPECT_EQ(Visible(frame->GetGvBar(), ctl::kGvBarTypeLabel), c.gvType);
    EXPECT_EQ(GvSwitch()->isEnabled(), c.gvSwitch);
}

INSTANTIATE_TEST_SUITE_P(ByClassAndMaker, PreferenceBarInstallationTest,
                         testing::Values(InstallationCase{2, 1, 0, true, false, {"ZR-3", "ZR-5"}, false, false},
                                         InstallationCase{2, 1, 1, true, false, {"ZR-3", "ZR-5"}, true, true},
                                         InstallationCase{4, 1, 0, true, false, {"L1(ZR-3)", "L2(ZR-5)"}, false, false},
                                         InstallationCase{1, 2, 0, false, true, {"ZR-3", "ZR-5"}, false, false},
                                         InstallationCase{7, 5, 0, false, false, {"ZR-3", "ZR-5"}, false, false}),
                         [](const testing::TestParamInfo<InstallationCase>& info) {
                             return "Class" + std::to_string(info.param.contentsClass) + "Maker" +
                                    std::to_string(info.param.maker) + "Gv" + std::to_string(info.param.gv);
                         });

TEST_F(PreferenceBarTest, TheSwitchesWaitForAnIdleProgramWithoutASong)
{
    Start(2, 5);
    frame->UpdatePreferenceBar();
    EXPECT_TRUE(Bar().AtMode()->isEnabled());
    EXPECT_TRUE(Bar().ContentsMode()->isEnabled());
    app.SetDocument(std::make_unique<CZR1Doc>());
    frame->UpdatePreferenceBar();
    EXPECT_FALSE(Bar().AtMode()->isEnabled());
    EXPECT_FALSE(Bar().ContentsMode()->isEnabled());
    EXPECT_FALSE(Bar().MobileType()->isEnabled());
    app.SetDocument(nullptr);
}

// ---------------------------------------------------------------------------
// The chip-mode switch

TEST_F(PreferenceBarTest, TheCurrentChipModeOnlyRefreshesTheBars)
{
    Start(2, 5);
    LibraryVoice(7);
    Choose(Bar().AtMode(), 1);
    EXPECT_EQ(app.GetZRMode(), chip::kZr5);
    EXPECT_EQ(Profile(kATMode), 5);
    EXPECT_NE(app.GetVoiceLibrary().GetVoiceSet().FindVoice(124, 2, 7), nullptr) << "no reload";
    EXPECT_TRUE(ui.boxes.empty());
}

// Chip modes ZR-1 and ZR-2 are no entry of the list: it shows none (not its
// first entry, "ZR-3"), and shows the chip mode again once it is one.
TEST_F(PreferenceBarTest, ChipModesOneAndTwoShowNoEntry)
{
    Start(2, 1);
    ASSERT_EQ(app.GetZRMode(), chip::kZr1);
    EXPECT_EQ(Bar().AtMode()->count(), 2);
    EXPECT_EQ(Bar().AtMode()->currentIndex(), -1);
    EXPECT_EQ(Bar().AtMode()->currentText(), "");
    for (const ChipMode mode : {chip::kZr5, chip::kZr2, chip::kZr3, chip::kZr1}) {
        app.WriteProfileChipMode(mode);
        frame->UpdatePreferenceBar();
        EXPECT_EQ(Bar().AtMode()->currentText(), mode == chip::kZr5 ? "ZR-5" : mode == chip::kZr3 ? "ZR-3" : "") << mode;
    }
}

TEST_F(PreferenceBarTest, ASwitchAsksForTheLibraryReloadsItAndSendsTheBlinkSettings)
{
    Start(2, 3, "BlinkLED=2\nBlinkMTR=4\n");
    ASSERT_EQ(app.GetZRMode(), chip::kZr3);
    LibraryVoice(7);
    app.GetVoiceLibrary().SetModified(1);
    int saves = 0;
    app.GetSeams().saveVoiceLibrary = [&] { ++saves; };
    OnFakeEngine();
    ui.answers = {kIdNo};
    Choose(Bar().AtMode(), 1);

    EXPECT_TRUE(Shown(msg::kOverwriteVoiceList));
    EXPECT_EQ(saves, 0) << "answered No";
    EXPECT_EQ(Profile(kATMode), 5);
    EXPECT_EQ(app.GetZRMode(), chip::kZr5);
    EXPECT_EQ(app.GetVoiceLibrary().IsModified(), 0);
    EXPECT_EQ(app.GetVoiceLibrary().GetVoiceSet().FindVoice(124, 2, 7), nullptr) << "the default set again";
    EXPECT_FALSE(Shown(msg::kOpenVoiceIllegalFormat));
    // The blink rates went to the engine after its set-up.
    const auto controls = zr5->Calls("ZrSound_DeviceControl");
    EXPECT_NE(std::find(controls.begin(), controls.end(), "ZrSound_DeviceControl(6,2,0,0)"), controls.end());
    EXPECT_EQ(Bar().AtMode()->currentIndex(), 1);
}

TEST_F(PreferenceBarTest, AChipModeWhoseDefaultVoicesCannotServeIsNotKeptAndTheBoxSaysWhy)
{
    Start(2, 3);
    const int zr3Voices = app.GetVoiceLibrary().GetVoiceSet().GetCount();
    ASSERT_GT(zr3Voices, 0);
    const struct {
        Standing how;
        bool chinese;
        const char* reason;
    } cases[] = {
        {Standing::kMissing, false, "No such file or directory"},
        {Standing::kFolder, false, "it is a folder"},
        {Standing::kEmpty, false, "it is empty"},
        {Standing::kJunk, false, "its file format is illegal"},
        {Standing::kMissing, true, "文件不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string folder = FolderWith("DefZR5_16.vz5", c.how);
        app.SetProgramDir(folder);
        StringTable().SetLanguage(c.chinese ? ResLanguage::Chinese : ResLanguage::English);
        ui.boxes.clear();
        Choose(Bar().AtMode(), 1);
        StringTable().SetLanguage(ResLanguage::English);
        ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.back().text;
        const std::string file = folder + "DefZR5_16.vz5";
        EXPECT_EQ(ui.boxes[0].text, c.chinese ? "无法更改芯片模式。\n- 无法使用默认音色文件“" + file + "”：" + c.reason + "。\n- 芯片模式保持为 ZR-3。"
                                              : "Can not change the chip mode.\n- The default voice file \"" + file +
                                                    "\" can not be used: " + c.reason + ".\n- The chip mode stays ZR-3.");
        // The chip mode in force stays, with its device and its voices.
        EXPECT_EQ(app.GetZRMode(), chip::kZr3);
        EXPECT_EQ(Profile(kATMode), 3);
        EXPECT_EQ(Bar().AtMode()->currentIndex(), 0);
        EXPECT_EQ(app.GetVoiceLibrary().GetVoiceSet().GetCount(), zr3Voices);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// The chip mode in force comes back, but its own voices cannot be read
// again either: one box says both. A voice set is left empty; a ZR-2 list
// that does not read stays as it was, and the box says nothing of it.
struct VoicesInForceCase {
    int atMode;
    const char* inForceFile;
    const char* rest; // of the box, after the ZR-5 file's reason
    bool emptied;
};

void PrintTo(const VoicesInForceCase& c, std::ostream* os) { *os << "chip mode " << c.atMode; }

class VoicesInForceTest : public PreferenceBarTest, public testing::WithParamInterface<VoicesInForceCase> {};

TEST_P(VoicesInForceTest, VoicesInForceThatCannotBeReadAgainAreSaidInTheSameBox)
{
    const VoicesInForceCase& c = GetParam();
    Start(2, c.atMode);
    const int zr2Voices = app.GetVoiceLibrary().GetZR2List().GetCount();
    const std::string folder = ProgramFolderWithout({"DefZR5_16.vz5", c.inForceFile});
    app.SetProgramDir(folder);
    Choose(Bar().AtMode(), 1);
    std::string rest = c.rest;
    if (const auto at = rest.find("{program}"); at != std::string::npos) rest.replace(at, 9, folder);
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.back().text;
    EXPECT_EQ(ui.boxes[0].text, "Can not change the chip mode.\n- The default voice file \"" + folder +
                                    "DefZR5_16.vz5\" can not be used: No such file or directory" + rest);
    EXPECT_EQ(app.GetZRMode(), chip::FromNumber(c.atMode));
    if (c.emptied) {
        EXPECT_EQ(app.GetVoiceLibrary().GetVoiceSet().GetCount(), 0);
    }
    EXPECT_EQ(app.GetVoiceLibrary().GetZR2List().GetCount(), zr2Voices);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    ZrThreeAndTwo, VoicesInForceTest,
    testing::Values(VoicesInForceCase{3, "DefZR3_16.vz3",
                                      ".\n- The chip mode stays ZR-3, but its default voice file \"{program}DefZR3_16.vz3\" "
                                      "can not be used either: No such file or directory.\n- The voice library is left empty.",
                                      true},
                    VoicesInForceCase{2, kDefaultZr2VoiceFile, ".\n- The chip mode stays ZR-2.", false}),
    [](const testing::TestParamInfo<VoicesInForceCase>& info) { return "ChipMode" + std::to_string(info.param.atMode); });

TEST_F(PreferenceBarTest, TheLibrarysSaveQuestionSavesOnlyOnYes)
{
    Start(2, 5);
    int saves = 0;
    app.GetSeams().saveVoiceLibrary = [&] { ++saves; };
    struct Case {
        int modified, answer;
        bool asked;
        int saves, result;
    } const cases[] = {{0, kIdYes, false, 0, kIdYes}, {1, kIdNo, true, 0, kIdNo}, {1, kIdYes, true, 1, kIdYes}};
    for (const Case& c : cases) {
        saves = 0;
        ui.boxes.clear();
        ui.answers = {c.answer};
        app.GetVoiceLibrary().SetModified(c.modified);
        EXPECT_EQ(app.SaveVoiceLibraryIfModified(), c.result) << c.modified << " " << c.answer;
        EXPECT_EQ(Shown(msg::kOverwriteVoiceList), c.asked);
        EXPECT_EQ(saves, c.saves);
    }
    ui.answers.clear();
}

TEST_F(PreferenceBarTest, ADeviceThatCannotBeSetUpEndsTheProgram)
{
    Start(2, 5);
    // Contents class 6 gives the engine no device, so the set-up fails.
    app.SetContentsClass(contents::kClass6);
    Bar().AtMode()->setCurrentIndex(0);
    int status = -1;
    try {
        frame->OnPreferenceBarATMode();
        ADD_FAILURE() << "the program went on";
    } catch (const ProcessExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, CKwtApp::kDeviceFailureExitStatus);
    EXPECT_TRUE(Shown(msg::kExitUnexpected));
    app.SetContentsClass(contents::kClass2);
}

TEST_F(PreferenceBarTest, TheVelocityChangeItemFollowsTheChipModeInClassFour)
{
    Start(4, 5);
    app.SetZRMode(chip::kZr3);
    EXPECT_EQ(app.UpdateVelocityChangeMenu(), 1);
    EXPECT_FALSE(frame->DocMenu().HasItem(kWindowVelocityChange));
    EXPECT_FALSE(app.GetDocMenu().HasItem(kWindowVelocityChange));
    app.SetZRMode(chip::kZr5);
    app.UpdateVelocityChangeMenu();
    const std::vector<int> ids = frame->DocMenu().CommandIds();
    const auto at = std::find(ids.begin(), ids.end(), kWindowVelocityChange);
    ASSERT_NE(at, ids.end());
    ASSERT_NE(at + 1, ids.end());
    EXPECT_EQ(*(at + 1), kWindowAccessLog);
    EXPECT_EQ(frame->DocMenu().FindItem(kWindowVelocityChange)->text, "Velocity Change");
    // Another class keeps its menu.
    app.SetContentsClass(contents::kClass2);
    app.SetZRMode(chip::kZr3);
    app.UpdateVelocityChangeMenu();
    EXPECT_TRUE(frame->DocMenu().HasItem(kWindowVelocityChange));
    app.SetContentsClass(contents::kClass4);
    app.SetZRMode(chip::kZr5);
}

// ---------------------------------------------------------------------------
// The mode setting

TEST_F(PreferenceBarTest, ZrThreeNeverKeepsModeSettingTwo)
{
    // The engine of chip mode 5 hears the message; the bar reads the
    // profile's chip mode.
    Start(2, 5);
    OnFakeEngine();
    ASSERT_EQ(frame->GetMidiOutCtrl().OpenConnection(2), 1);
    zr5->ClearLog();
    app.WriteProfileValue(kATMode, 3);
    app.WriteProfileValue(kModeSetting, 2);
    frame->UpdatePreferenceBar();
    EXPECT_EQ(Profile(kModeSetting), 1);
    EXPECT_EQ(Bar().ContentsMode()->currentText(), "FM32");
    // The device is told mode setting 1.
    EXPECT_EQ(zr5->Calls("SetMidiMsg"), (std::vector<std::string>{"SetMidiMsg(F0 43 79 06 7F 11 01 F7)"}));
}

TEST_F(PreferenceBarTest, AModeSettingWhoseVoicesCannotBeReadGoesBackAndTheBoxSaysWhy)
{
    Start(2, 5);
    ASSERT_EQ(Profile(kModeSetting), 0);
    Choose(Bar().ContentsMode(), 1);
    EXPECT_EQ(Profile(kModeSetting), 1);
    EXPECT_TRUE(ui.boxes.empty());
    const std::string setting0 = ChooseDefaultVoiceFiles(chip::kZr5, contents::kClass2, 1, 0).base;
    const std::string setting1 = ChooseDefaultVoiceFiles(chip::kZr5, contents::kClass2, 1, 1).base;
    ASSERT_NE(setting0, setting1);
    const int voices = app.GetVoiceLibrary().GetVoiceSet().GetCount();

    // Setting 0's file is a folder: setting 1 and its voices stay.
    const std::string folder = FolderWith(setting0, Standing::kFolder);
    app.SetProgramDir(folder);
    Choose(Bar().ContentsMode(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can not change Contents Mode.\n- The default voice file \"" + folder + setting0 +
                                    "\" can not be used: it is a folder.\n- Contents Mode stays as it was.");
    EXPECT_EQ(Profile(kModeSetting), 1) << "the old setting is written back";
    EXPECT_EQ(app.GetVoiceLibrary().GetVoiceSet().GetCount(), voices);

    // Neither file: the same box says the set is left empty.
    const std::string neither = ProgramFolderWithout({setting0, setting1});
    app.SetProgramDir(neither);
    ui.boxes.clear();
    Choose(Bar().ContentsMode(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can not change Contents Mode.\n- The default voice file \"" + neither + setting0 +
                                    "\" can not be used: No such file or directory.\n- Contents Mode stays as it was, "
                                    "but its default voice file \"" + neither + setting1 +
                                    "\" can not be used either: No such file or directory.\n- The voice library is left empty.");
    EXPECT_EQ(Profile(kModeSetting), 1);
    EXPECT_EQ(app.GetVoiceLibrary().GetVoiceSet().GetCount(), 0);
    EXPECT_FALSE(Shown(msg::kOpenVoiceIllegalFormat));
}

// ---------------------------------------------------------------------------
// Refused changes

// Every change of mode that the bar or the Preference dialog refuses (the
// default voices of the new mode cannot serve, or the dialog's OK cannot
// open its port) shows one box, and what it says holds afterwards: the
// modes in force are those before, every control of the bar and the dialog
// shows them (the bar's two boxes at once, the dialog when it opens again),
// and the voice library holds their voices or, where the box says so, none.
struct RefusedChange {
    const char* what;
    int contentsClass, atMode;
    const char* profile;               // more of the profile's settings
    std::vector<std::string> takenOut; // of the program folder, once started
    enum Where { kBarAtMode, kBarContentsMode, kBarRefresh, kDialog, kDialogPortRefused } where;
    int atEntry, contentsEntry; // the choices; -1: none
    const char* atShown;        // what the AT Mode boxes show afterwards
    const char* contentsShown;  // and the Contents Mode boxes
    bool emptied;               // the voice library is left empty
    std::vector<std::string> boxes; // every box shown; {program} is the program folder
    bool chinese = false;           // the boxes in Simplified Chinese
};

void PrintTo(const RefusedChange& c, std::ostream* os) { *os << c.what; }

class PreferenceRefusedChangeTest : public PreferenceBarTest, public testing::WithParamInterface<RefusedChange> {
protected:
    // Opens the Preference dialog by its command and hands it to `drive`.
    bool RunPreference(const std::function<void(CPreferenceDlg&)>& drive)
    {
        return DriveModal<CPreferenceDlg>([this] { frame->Router().Execute(cmd::kOptionPreference); }, drive);
    }
    static QComboBox* List(QWidget& dialog, int id)
    {
        auto* combo = FindByCtrlId<QComboBox>(&dialog, id);
        EXPECT_NE(combo, nullptr) << id;
        return combo;
    }
    static void Click(QWidget& dialog, int id) { FindByCtrlId<QPushButton>(&dialog, id)->click(); }
};

TEST_P(PreferenceRefusedChangeTest, OneTrueBoxAndEveryControlShowsTheModeInForce)
{
    const RefusedChange& c = GetParam();
    Start(c.contentsClass, c.atMode, c.profile);
    // A serial port that the dialog's OK opens, which is not there (the
    // start opened none).
    if (c.where == RefusedChange::kDialogPortRefused) {
        app.WriteProfileInt("Setting", "OutputType", 0);
        app.WriteProfileInt("Setting", "COMPort", 0);
    }
    // A mode setting 2 that ZR-3 has not corrected yet (a start corrects
    // it at once).
    if (c.where == RefusedChange::kBarRefresh) app.WriteProfileValue(kModeSetting, 2);
    const std::string program = ProgramFolderWithout(c.takenOut);
    app.SetProgramDir(program);
    const ChipMode inForce = app.GetZRMode();
    const int settingInForce = Profile(kModeSetting);
    const int voicesInForce = app.GetVoiceLibrary().GetVoiceSet().GetCount();
    ASSERT_GT(voicesInForce, 0);

    auto choose = [&](QComboBox* atMode, QComboBox* contentsMode) {
        if (c.atEntry >= 0) Choose(atMode, c.atEntry);
        if (c.contentsEntry >= 0) {
            ASSERT_LT(c.contentsEntry, contentsMode->count());
            Choose(contentsMode, c.contentsEntry);
        }
    };
    StringTable().SetLanguage(c.chinese ? ResLanguage::Chinese : ResLanguage::English);
    switch (c.where) {
    case RefusedChange::kBarAtMode:
    case RefusedChange::kBarContentsMode: choose(Bar().AtMode(), Bar().ContentsMode()); break;
    case RefusedChange::kBarRefresh: frame->UpdatePreferenceBar(); break;
    case RefusedChange::kDialog:
    case RefusedChange::kDialogPortRefused:
        EXPECT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
            choose(List(dlg, ctl::kPrefAtMode), List(dlg, ctl::kPrefModeSetting));
            Click(dlg, ctl::kOk);
            if (c.where == RefusedChange::kDialogPortRefused) {
                EXPECT_TRUE(dlg.isVisible()) << "a refused port keeps the dialog open";
                Click(dlg, ctl::kCancel);
            }
        }));
        break;
    }
    StringTable().SetLanguage(ResLanguage::English);
    // Every box shown, with every word.
    std::vector<std::string> shown, expected;
    for (const auto& box : ui.boxes) shown.push_back(box.text);
    for (std::string text : c.boxes) {
        for (auto at = text.find("{program}"); at != std::string::npos; at = text.find("{program}"))
            text.replace(at, 9, program);
        expected.push_back(text);
    }
    EXPECT_EQ(shown, expected);
    // The modes in force are those before the change.
    EXPECT_EQ(app.GetZRMode(), inForce);
    EXPECT_EQ(Profile(kATMode), c.atMode);
    EXPECT_EQ(Profile(kModeSetting), settingInForce);
    EXPECT_EQ(app.GetVoiceLibrary().GetVoiceSet().GetCount(), c.emptied ? 0 : voicesInForce);
    // What the bar shows.
    EXPECT_EQ(Bar().AtMode()->currentText().toStdString(), c.atShown);
    EXPECT_EQ(Bar().ContentsMode()->currentText().toStdString(), c.contentsShown);
    // What the dialog shows when it opens again.
    ASSERT_TRUE(RunPreference([&](CPreferenceDlg& dlg) {
        EXPECT_EQ(List(dlg, ctl::kPrefAtMode)->currentText().toStdString(), c.atShown);
        EXPECT_EQ(List(dlg, ctl::kPrefModeSetting)->currentText().toStdString(), c.contentsShown);
        Click(dlg, ctl::kCancel);
    }));
}

namespace {

// The boxes' words for a default voice file of the program folder.
std::string Unusable(const char* head, const char* file, const char* tail)
{
    return std::string(head) + "\n- The default voice file \"{program}" + file +
           "\" can not be used: No such file or directory.\n- " + tail;
}
std::string ChipRefused(const char* file, const char* tail) { return Unusable("Can not change the chip mode.", file, tail); }
std::string ContentsRefused(const char* file, const char* tail = "Contents Mode stays as it was.")
{
    return Unusable("Can not change Contents Mode.", file, tail);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    BarAndDialog, PreferenceRefusedChangeTest,
    testing::Values(
        // The bar's Contents Mode box.
        RefusedChange{"BarFm32InZr3", 4, 3, "", {"DefZR3P_32.vz3"}, RefusedChange::kBarContentsMode, -1, 1, "L1(ZR-3)",
                      "FM16", false, {ContentsRefused("DefZR3P_32.vz3")}},
        RefusedChange{"BarAll64InZr5", 2, 5, "", {"DefZR5_32.vz5"}, RefusedChange::kBarContentsMode, -1, 2, "ZR-5", "FM16",
                      false, {ContentsRefused("DefZR5_32.vz5")}},
        RefusedChange{"BarFm16InZr5", 2, 5, "ZR-3_ModeSetting=1\n", {"DefZR5_16.vz5"}, RefusedChange::kBarContentsMode,
                      -1, 0, "ZR-5", "FM32", false, {ContentsRefused("DefZR5_16.vz5")}},
        // The voices in force cannot be read again either: the same box
        // says so.
        RefusedChange{"BarFm32InZr5NeitherFile", 2, 5, "", {"DefZR5_16.vz5", "DefZR5_32.vz5"},
                      RefusedChange::kBarContentsMode, -1, 1, "ZR-5", "FM16", true,
                      {ContentsRefused("DefZR5_32.vz5", "Contents Mode stays as it was, but its default voice file "
                                                        "\"{program}DefZR5_16.vz5\" can not be used either: No such file "
                                                        "or directory.\n- The voice library is left empty.")}},
        // FM32 and ALL64 read the same file, named once.
        RefusedChange{"BarAll64FromFm32InZr5", 2, 5, "ZR-3_ModeSetting=1\n", {"DefZR5_32.vz5"},
                      RefusedChange::kBarContentsMode, -1, 2, "ZR-5", "FM32", true,
                      {ContentsRefused("DefZR5_32.vz5", "Contents Mode stays as it was, and its voices are in the same "
                                                        "file.\n- The voice library is left empty.")}},
        // The bar's AT Mode box.
        RefusedChange{"BarZr5", 2, 3, "", {"DefZR5_16.vz5"}, RefusedChange::kBarAtMode, 1, -1, "ZR-3", "FM16", false,
                      {ChipRefused("DefZR5_16.vz5", "The chip mode stays ZR-3.")}},
        RefusedChange{"BarZr5NeitherFile", 2, 3, "", {"DefZR5_16.vz5", "DefZR3_16.vz3"}, RefusedChange::kBarAtMode, 1,
                      -1, "ZR-3", "FM16", true,
                      {ChipRefused("DefZR5_16.vz5", "The chip mode stays ZR-3, but its default voice file "
                                                    "\"{program}DefZR3_16.vz3\" can not be used either: No such file or "
                                                    "directory.\n- The voice library is left empty.")}},
        // ZR-3 would play ALL64 with the FM32 voices: the chip mode is
        // refused, and the device's set-up inside the switch does not try
        // the Contents Mode as well.
        RefusedChange{"BarZr3FromAll64", 2, 5, "ZR-3_ModeSetting=2\n", {"DefZR3_32.vz3"}, RefusedChange::kBarAtMode, 0,
                      -1, "ZR-5", "ALL64", false, {ChipRefused("DefZR3_32.vz3", "The chip mode stays ZR-5.")}},
        // ZR-3 never keeps mode setting 2: the bar's refresh corrects it to
        // FM32 through the Contents Mode switch, which refuses it when the
        // voices cannot be read again. ZR-3 plays setting 2 with the FM32
        // voices, so the file of the setting kept failed as well.
        RefusedChange{"BarRefreshCorrectingZr3", 2, 3, "", {"DefZR3_32.vz3"}, RefusedChange::kBarRefresh, -1, -1,
                      "ZR-3", "FM32", true,
                      {ContentsRefused("DefZR3_32.vz3", "Contents Mode stays as it was, and its voices are in the same "
                                                        "file.\n- The voice library is left empty.")}},
        // The dialog's OK.
        RefusedChange{"DialogFm32InZr3", 4, 3, "", {"DefZR3P_32.vz3"}, RefusedChange::kDialog, -1, 1, "L1(ZR-3)", "FM16",
                      false, {ContentsRefused("DefZR3P_32.vz3")}},
        RefusedChange{"DialogFm32InZr5NeitherFile", 2, 5, "", {"DefZR5_16.vz5", "DefZR5_32.vz5"},
                      RefusedChange::kDialog, -1, 1, "ZR-5", "FM16", true,
                      {ContentsRefused("DefZR5_32.vz5", "Contents Mode stays as it was, but its default voice file "
                                                        "\"{program}DefZR5_16.vz5\" can not be used either: No such file "
                                                        "or directory.\n- The voice library is left empty.")}},
        RefusedChange{"DialogZr5", 2, 3, "", {"DefZR5_16.vz5"}, RefusedChange::kDialog, 1, -1, "ZR-3", "FM16", false,
                      {ChipRefused("DefZR5_16.vz5", "The chip mode stays ZR-3.")}},
        RefusedChange{"DialogZr5All64", 2, 3, "", {"DefZR5_32.vz5"}, RefusedChange::kDialog, 1, 2, "ZR-3", "FM16", false,
                      {ChipRefused("DefZR5_32.vz5", "The chip mode stays ZR-3.")}},
        RefusedChange{"DialogZr3FromAll64", 2, 5, "ZR-3_ModeSetting=2\n", {"DefZR3_32.vz3"}, RefusedChange::kDialog, 0,
                      -1, "ZR-5", "ALL64", false, {ChipRefused("DefZR3_32.vz3", "The chip mode stays ZR-5.")}},
        RefusedChange{"DialogZr5NeitherFile", 2, 3, "", {"DefZR5_16.vz5", "DefZR3_16.vz3"}, RefusedChange::kDialog, 1, -1,
                      "ZR-3", "FM16", true,
                      {ChipRefused("DefZR5_16.vz5", "The chip mode stays ZR-3, but its default voice file "
                                                    "\"{program}DefZR3_16.vz3\" can not be used either: No such file or "
                                                    "directory.\n- The voice library is left empty.")}},
        // OK refused by its port, then Cancel: nothing of it is kept.
        RefusedChange{"DialogPortZr5Fm32", 2, 3, "COM1Device=/nonexistent/tty1\n", {}, RefusedChange::kDialogPortRefused,
                      1, 1, "ZR-3", "FM16", false,
                      {"Can not open MIDI device.\n- MIDI device is used another application."}},
        // In Simplified Chinese.
        RefusedChange{"BarZr3FromAll64Chinese", 2, 5, "ZR-3_ModeSetting=2\n", {"DefZR3_32.vz3"},
                      RefusedChange::kBarAtMode, 0, -1, "ZR-5", "ALL64", false,
                      {"无法更改芯片模式。\n- 无法使用默认音色文件“{program}DefZR3_32.vz3”：文件不存在。\n- 芯片模式保持为 ZR-5。"},
                      true},
        RefusedChange{"BarZr5NeitherFileChinese", 2, 3, "", {"DefZR5_16.vz5", "DefZR3_16.vz3"},
                      RefusedChange::kBarAtMode, 1, -1, "ZR-3", "FM16", true,
                      {"无法更改芯片模式。\n- 无法使用默认音色文件“{program}DefZR5_16.vz5”：文件不存在。\n- 芯片模式保持为 "
                       "ZR-3，但也无法使用它的默认音色文件“{program}DefZR3_16.vz3”：文件不存在。\n- 音色库现在为空。"},
                      true},
        RefusedChange{"DialogFm32InZr5NeitherFileChinese", 2, 5, "", {"DefZR5_16.vz5", "DefZR5_32.vz5"},
                      RefusedChange::kDialog, -1, 1, "ZR-5", "FM16", true,
                      {"无法更改内容模式。\n- 无法使用默认音色文件“{program}DefZR5_32.vz5”：文件不存在。\n- 内容模式保持不变，"
                       "但也无法使用它的默认音色文件“{program}DefZR5_16.vz5”：文件不存在。\n- 音色库现在为空。"},
                      true},
        RefusedChange{"BarAll64FromFm32InZr5Chinese", 2, 5, "ZR-3_ModeSetting=1\n", {"DefZR5_32.vz5"},
                      RefusedChange::kBarContentsMode, -1, 2, "ZR-5", "FM32", true,
                      {"无法更改内容模式。\n- 无法使用默认音色文件“{program}DefZR5_32.vz5”：文件不存在。\n- "
                       "内容模式保持不变，它的音色也在这个文件中。\n- 音色库现在为空。"},
                      true}),
    [](const testing::TestParamInfo<RefusedChange>& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------
// Handsets and GV

TEST_F(PreferenceBarTest, HandsetsStoreTheirCodesAndOnlyTheN900KeepsGv)
{
    Start(1, 5, "GV=1\nMobile Type=2\n", 2, 1);
    ASSERT_TRUE(app.IsGVAvailable());
    EXPECT_EQ(Items(Bar().MobileType()), (QStringList{"N505/N252", "N506", "N900"}));
    frame->UpdateGvBar();
    ASSERT_TRUE(GvSwitch()->isChecked());
    ASSERT_TRUE(GvSwitch()->isEnabled());

    const int codes[3] = {1, 3, 2};
    for (int index : {1, 2, 0}) {
        Choose(Bar().MobileType(), index);
        EXPECT_EQ(Profile(kMobileType), codes[index]) << index;
    }
    // "N505/N252" turned GV off and the switch stays disabled.
    EXPECT_FALSE(GvSwitch()->isChecked());
    EXPECT_FALSE(GvSwitch()->isEnabled());
    EXPECT_EQ(Profile(kGV), 0);
    Choose(Bar().MobileType(), 2);
    EXPECT_TRUE(GvSwitch()->isEnabled());
}

TEST_F(PreferenceBarTest, TheGvSwitchWritesTheSettingAndZrThreeHasNone)
{
    Start(2, 5, "GV=0\n", 1, 1);
    ASSERT_TRUE(app.IsGVAvailable());
    frame->UpdateGvBar();
    ASSERT_TRUE(GvSwitch()->isEnabled());
    GvSwitch()->click();
    EXPECT_EQ(Profile(kGV), 1);
    EXPECT_TRUE(app.IsGVOn());
    // By its command id as well.
    frame->Router().Execute(ctl::kGvBarSwitch);
    EXPECT_EQ(Profile(kGV), 0);
    EXPECT_FALSE(frame->Router().Query(ctl::kGvBarSwitch).IsChecked());
    frame->Router().Execute(ctl::kGvBarSwitch);
    EXPECT_TRUE(frame->Router().Query(ctl::kGvBarSwitch).IsChecked());

    app.WriteProfileValue(kATMode, 3);
    frame->UpdateGvBar();
    EXPECT_FALSE(GvSwitch()->isChecked());
    EXPECT_FALSE(GvSwitch()->isEnabled());
}

// ---------------------------------------------------------------------------
// The ZR-5S control bar

TEST_F(PreferenceBarTest, TheZr5sBarNeedsADeviceOfItsKind)
{
    Start(2, 5);
    // The silent engine reports no ZR-5S.
    EXPECT_FALSE(frame->Bar(DialogBar::kZr5sControl)->isVisibleTo(frame));
    EXPECT_FALSE(frame->FrameMenu().HasItem(kViewZr5sControlBar));

    OnFakeEngine();
    zr5->SetResult("ZrSound_DeviceControl", 2);
    ASSERT_EQ(frame->GetMidiOutCtrl().OpenConnection(2), 1);
    frame->InitZr5sControlBar();
    EXPECT_TRUE(frame->Bar(DialogBar::kZr5sControl)->isVisibleTo(frame));
    for (CMenuResource* menu : {&frame->FrameMenu(), &frame->DocMenu()}) {
        ASSERT_GE(menu->Popups().size(), 3u);
        EXPECT_EQ(menu->Popups()[2].children.back().id, kViewZr5sControlBar);
        EXPECT_EQ(menu->Popups()[2].children.back().text, "ZR-5S ControlBar");
    }
    // Menus built again (a device set up anew) keep the item.
    app.RebuildMenus();
    EXPECT_TRUE(frame->FrameMenu().HasItem(kViewZr5sControlBar));
    EXPECT_TRUE(frame->DocMenu().HasItem(kViewZr5sControlBar));
    QComboBox* combo = frame->GetZr5sControlBar()->Equalizer();
    EXPECT_EQ(combo->count(), 64);
    EXPECT_EQ(combo->currentText(), "0");
    EXPECT_TRUE(combo->isEnabled());

    zr5->ClearLog();
    combo->setCurrentIndex(5);
    frame->GetZr5sControlBar()->Dvx()->click();
    EXPECT_EQ(zr5->Calls("ZrSound_DeviceControl"),
              (std::vector<std::string>{"ZrSound_DeviceControl(127,3,1,0)", "ZrSound_DeviceControl(127,2,5,0)"}));
    zr5->ClearLog();
    frame->ReapplyDvxSwitch();
    EXPECT_EQ(zr5->Calls("ZrSound_DeviceControl"),
              (std::vector<std::string>{"ZrSound_DeviceControl(20,0,0,0)", "ZrSound_DeviceControl(127,3,1,0)",
                                        "ZrSound_DeviceControl(127,2,5,0)"}));
    // Its view toggle now has a bar to show and hide.
    EXPECT_TRUE(frame->Router().Query(kViewZr5sControlBar).IsChecked());
}

TEST_F(PreferenceBarTest, ThePreferenceBytesTakeZeroToFiveAndAChipModeThreeOrFiveClearsThem)
{
    Start(2, 5);
    EXPECT_EQ(frame->SetPreferenceByte1(5), 1);
    EXPECT_EQ(frame->SetPreferenceByte2(3), 1);
    EXPECT_EQ(frame->SetPreferenceByte1(6), 0);
    EXPECT_EQ(frame->GetPreferenceByte1(), 5);
    frame->SetupControlsForMode(chip::kZr2);
    EXPECT_EQ(frame->GetPreferenceByte1(), 5) << "not in chip mode 2";
    frame->SetupControlsForMode(chip::kZr3);
    EXPECT_EQ(frame->GetPreferenceByte1(), 0);
    EXPECT_EQ(frame->GetPreferenceByte2(), 0);
}
