// The application's commands of the Help, Edit, Option and File menus that
// open pages, dialogs and the Direct Play window, run through the router.
#include "app/tests/support/startup_fixture.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/main_frame.h"
#include "app/preference_dlg.h"
#include "app/tests/support/modal_driver.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QPushButton>
#include <QTest>

#include <cstring>
#include <deque>
#include <memory>

using namespace cmd;

namespace {

using DialogUi = ScriptedFileUi;

// Records the refreshes that commands ask of the main frame.
class RecordingFrame : public IMainFrameServices {
public:
    // Kept in call order and compared as a whole, so a missing, extra or reordered refresh fails a
    // test. The overrides that record nothing cannot disturb that comparison.
    std::vector<std::string> calls;
    void UpdateEventViews() override { calls.push_back("events"); }
    void UpdateVoiceViews() override { calls.push_back("voices"); }
    void UpdateControlBar() override { calls.push_back("control"); }
    void UpdateReportBar() override { calls.push_back("report"); }
    void RefreshSectionCombo() override {}
    int GetSelectedSection() override { return 0; }
    int GetPlayState() override { return 0; }
    // The bounds become part of the entry, so a wrong range fails like a missing call: 0 and
    // 2000000 give "range 0..2000000".
    void SetPositionEditRange(int from, int to) override
    {
        calls.push_back("range " + std::to_string(from) + ".." + std::to_string(to));
    }
};

// The full sequence expected after Direct Play, both when the chosen file is refused and when the
// file dialog is cancelled.
const std::vector<std::string> kDirectPlayRefresh = {"range 0..2000000", "control", "report", "events", "voices"};

} // namespace

class AppCommandTest : public StartupTest {
protected:
    // Answers and file names are queued here before a command runs; the boxes, file dialogs and
    // addresses it asked for are read back afterwards.
    DialogUi dialogUi;
    RecordingFrame recording;

    // The scripted interface is installed only after InitInstance, so what it records comes from
    // the commands under test and not from the start.
    void Start(int contentsClass = 2, int maker = 1, int gv = 0)
    {
        WriteIni(contentsClass, maker, gv);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        app.SetUiServices(&dialogUi);
    }
    // The recording frame is a member of this fixture, so the real main frame is installed again
    // before that member goes away. The document is dropped before the base class tears down the
    // application.
    void TearDown() override
    {
        // A test that never calls InitInstance, such as the table of website pages, may have no
        // main frame to put back.
        if (app.GetMainFrame()) InstallMainFrameServices(app.GetMainFrame());
        app.SetDocument(nullptr);
        StartupTest::TearDown();
    }
    CCommandRouter& Router() { return app.GetMainFrame()->Router(); }
    // Called after Start, so that refreshes made during start-up do not enter the log.
    void Record() { InstallMainFrameServices(&recording); }
    bool ShownBox(int id) const { return dialogUi.Shown(id); }
};

// ---------------------------------------------------------------------------
// Websites

TEST_F(AppCommandTest, WebsitePagesByClassMakerAndLanguage)
{
    const std::string orva = "https://orva.test";
    const std::string gv = "http://gv.test";
    // For the language commands, classes 1 and 7 go by maker: 5 to sorin, 2 to nevar, others to
    // the "other" page. Japanese adds "/jp" except for sorin, so class 1 with maker 2 gives
    // "/jp/tools/nevar/index.html". The remaining classes get the root of the language whatever
    // the maker. The GV command sends classes 1, 6 and 7 to the ventra page, and a command that is
    // no website command gives no address.
    const struct {
        int command;
        ContentsClass contentsClass;
        int maker;
        std::string url;
    } cases[] = {
        {kHelpWebsiteJapanese, contents::kClass7, 5, orva + "/tools/sorin/index.html"},
        {kHelpWebsiteJapanese, contents::kClass1, 2, orva + "/jp/tools/nevar/index.html"},
        {kHelpWebsiteJapanese, contents::kClass7, 1, orva + "/jp/what/other.html"},
        {kHelpWebsiteGlobal, contents::kClass1, 2, orva + "/tools/nevar/index.html"},
        {kHelpWebsiteKorean, contents::kClass7, 5, orva + "/tools/sorin/index.html"},
        {kHelpWebsiteChinese, contents::kClass1, 4, orva + "/what/other.html"},
        {kHelpWebsiteJapanese, contents::kClass2, 2, orva + "/jp/"},
        {kHelpWebsiteGlobal, contents::kClass4, 5, orva + "/"},
        {kHelpWebsiteKorean, contents::kClass2, 1, orva + "/kr/"},
        {kHelpWebsiteChinese, contents::kClass6, 2, orva + "/cn/"},
        {kHelpGvWebsite, contents::kClass2, 1, gv + "/jp/"},
        {kHelpGvWebsite, contents::kClass4, 1, gv + "/jp/"},
        {kHelpGvWebsite, contents::kClass1, 2, gv + "/jp/ventra/"},
        {kHelpGvWebsite, contents::kClass6, 1, gv + "/jp/ventra/"},
        {kHelpGvWebsite, contents::kClass7, 5, gv + "/jp/ventra/"},
        {kAppAbout, contents::kClass2, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CKwtApp::WebsiteUrl(c.command, c.contentsClass, c.maker, orva, gv), c.url)
            << c.command << " class " << c.contentsClass << " maker " << c.maker;
        // An unset site has to give an empty address, not a bare path such as "/jp/".
        EXPECT_EQ(CKwtApp::WebsiteUrl(c.command, c.contentsClass, c.maker, "", ""), "") << "no site set";
    }
}

TEST(WebsiteAddress, TakesOnlyWebAddressesWithoutTheirTrailingSlash)
{
    const struct {
        const char* text;
        const char* address;
    } cases[] = {
        {"https://www.orva.test/", "https://www.orva.test"},
        {" HTTP://orva.test// ", "HTTP://orva.test"},
        {"http://orva.test/sub", "http://orva.test/sub"},
        {"", ""},
        {"https://", ""},
        {"orva.test", ""},
        {"file:///usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CKwtApp::WebsiteAddress(c.text), c.address) << c.text;
}

TEST_F(AppCommandTest, WebsiteCommandsOpenThePageAndSayNothingWhenItFails)
{
    WriteIni("ZRMode=5\nContentsClass=2\nMakerID=1\nGV=0\nOrvaWebsite=https://orva.test/\nGVWebsite=https://gv.test\n");
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    app.SetUiServices(&dialogUi);
    EXPECT_TRUE(Router().Execute(kHelpWebsiteKorean));
    EXPECT_TRUE(Router().Execute(kHelpGvWebsite));
    // From here opening a page fails. The command still counts as executed and the address is
    // still recorded, but no message box may appear.
    dialogUi.openSucceeds = false;
    EXPECT_TRUE(Router().Execute(kHelpWebsiteGlobal));
    EXPECT_EQ(dialogUi.urls, (std::vector<std::string>{"https://orva.test/kr/", "https://gv.test/jp/", "https://orva.test/"}));
    EXPECT_TRUE(dialogUi.boxes.empty());
}

TEST_F(AppCommandTest, WebsiteItemsAreDisabledWhileTheirSiteIsNotSet)
{
    // Runs the updater registered in the application's command table on a fresh CCmdUI, without
    // the router. The identifier must have an updater, since the result of the lookup is
    // dereferenced.
    const auto enabled = [&](int id) {
        CCmdUI ui(id);
        (*app.Commands().FindUpdater(id))(ui);
        return ui.IsEnabled();
    };
    // OrvaWebsite is left out and GVWebsite is set, so the two groups of items must differ: each
    // follows its own site.
    WriteIni("ZRMode=5\nContentsClass=2\nMakerID=1\nGV=0\nGVWebsite=https://gv.test\n");
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    app.SetUiServices(&dialogUi);
    for (int id : {kHelpWebsiteJapanese, kHelpWebsiteGlobal, kHelpWebsiteKorean, kHelpWebsiteChinese})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(kHelpGvWebsite));
    // The handler is called directly, past the disabled state, to show that it opens nothing by
    // itself when the address is empty.
    app.OnHelpWebsite(kHelpWebsiteGlobal);
    EXPECT_TRUE(dialogUi.urls.empty()) << "nothing to open";
}

// ---------------------------------------------------------------------------
// Direct Play

TEST_F(AppCommandTest, DirectPlayRefusesOtherFilesAndRefreshesInEveryCase)
{
    Start(2);
    Record();
    // The file really exists, so its refusal cannot be put down to a missing file.
    WriteAll(dir.File("tune.wav"), "RIFF");
    // Only one name is queued. The first command uses it up, and the second finds none, which acts
    // as Cancel.
    dialogUi.files = {dir.File("tune.wav")};
    ASSERT_TRUE(Router().Execute(kFileDirectPlay));
    EXPECT_TRUE(ShownBox(msg::kOpenFileIllegalFormatNamed));
    EXPECT_EQ(recording.calls, kDirectPlayRefresh);
    EXPECT_EQ(app.GetMainFrame()->GetWindow(WindowKind::kDirectPlay), nullptr);
    ASSERT_EQ(dialogUi.dialogs.size(), 1u);
    EXPECT_EQ(dialogUi.dialogs[0].filter, "Direct Play File(*.mmf)|*.mmf||");
    EXPECT_FALSE(dialogUi.dialogs[0].save);

    // Cancel at the file dialog: no message, the same refreshes.
    recording.calls.clear();
    // The box from the refused file has to go first, or the check that Cancel shows no message
    // would fail.
    dialogUi.boxes.clear();
    ASSERT_TRUE(Router().Execute(kFileDirectPlay));
    EXPECT_TRUE(dialogUi.boxes.empty());
    EXPECT_EQ(recording.calls, kDirectPlayRefresh);
}

TEST_F(AppCommandTest, DirectPlayOfASongFileOpensItsWindow)
{
    Start(2);
    // The extension is matched without regard to case, and .tnf and .mld open in class 2 too,
    // although the filter offered there lists only *.mmf.
    for (const char* path : {"/songs/a.MMF", "/songs/b.tnf", "/songs/c.Mld"}) {
        // Set again in every pass, so the 0 checked below is the work of this command and not left
        // over from the pass before.
        g_fileImageLoaded = 1;
        dialogUi.files = {path};
        ASSERT_TRUE(Router().Execute(kFileDirectPlay));
        EXPECT_EQ(g_fileImageLoaded.load(), 0) << path;
        EXPECT_NE(app.GetMainFrame()->GetWindow(WindowKind::kDirectPlay), nullptr) << path;
    }
    EXPECT_TRUE(dialogUi.boxes.empty());
}

TEST_F(AppCommandTest, DirectPlayCancelledAtTheSavePromptDoesNothingMore)
{
    Start(2);
    Record();
    auto doc = std::make_unique<CZR1Doc>();
    doc->SetModified(0);
    app.SetDocument(std::move(doc));
    dialogUi.answers = {kIdCancel};
    // A file is queued although the prompt is cancelled; the empty dialog list below then shows
    // that the file dialog was never reached.
    dialogUi.files = {"/songs/a.mmf"};
    ASSERT_TRUE(Router().Execute(kFileDirectPlay));
    EXPECT_TRUE(ShownBox(msg::kSaveChanges));
    EXPECT_TRUE(dialogUi.dialogs.empty());
    // Cancelling here differs from cancelling at the file dialog: no refresh is made, and the
    // document stays in place.
    EXPECT_TRUE(recording.calls.empty());
    EXPECT_NE(app.GetDocument(), nullptr);
}

TEST_F(AppCommandTest, DirectPlayFilterFollowsTheContentsClass)
{
    Start(2);
    const struct {
        ContentsClass contentsClass;
        const char* filter;
    } cases[] = {{contents::kClass1, "Direct Play File(*.mld)|*.mld||"}, {contents::kClass6, "Direct Play File(*.mld)|*.mld||"},
                 {contents::kClass7, "Direct Play File(*.mld)|*.mld||"}, {contents::kClass4, "Direct Play File(*.tnf)|*.tnf||"},
                 {contents::kClass8, "Direct Play File(*.mmf)|*.mmf||"}};
    for (const auto& c : cases) {
        // The class is changed in the running application, so the filter has to be worked out for
        // each command and not once at start-up.
        app.SetContentsClass(c.contentsClass);
        // Cleared in each pass so that the single entry expected below belongs to this class. No
        // file is queued, so every dialog ends as cancelled.
        dialogUi.dialogs.clear();
        ASSERT_TRUE(Router().Execute(kFileDirectPlay));
        ASSERT_EQ(dialogUi.dialogs.size(), 1u);
        EXPECT_EQ(dialogUi.dialogs[0].filter, c.filter) << c.contentsClass;
    }
    app.SetContentsClass(contents::kClass2);
}

// ---------------------------------------------------------------------------
// Enable rules

TEST_F(AppCommandTest, DirectPlayIsEnabledInClassesOneToEight)
{
    Start(2);
    // Runs past both ends of the enabled range: 0 below it, 9 and 10 above it.
    for (int n = 0; n <= 10; ++n) {
        app.SetContentsClass(contents::FromNumber(n));
        EXPECT_EQ(Router().Query(kFileDirectPlay).IsEnabled(), n >= 1 && n <= 8) << n;
    }
    app.SetContentsClass(contents::kClass2);
}

TEST_F(AppCommandTest, CrestcheckIsDisabledWithoutTheChecker)
{
    Start(2);
    EXPECT_FALSE(Router().Query(kOptionCrestcheck).IsEnabled());
    int runs = 0;
    // A dialog is supplied on purpose, so the refused command and the count of 0 come from the
    // disabled state and not from a missing dialog.
    app.GetSeams().crestcheckDialog = [&] { ++runs; };
    EXPECT_FALSE(Router().Execute(kOptionCrestcheck));
    EXPECT_EQ(runs, 0);
}

#ifdef SQ_FAKE_OUTSIDE_DIR
TEST_F(AppCommandTest, CrestcheckIsEnabledWithTheCheckerAndRunsItsDialog)
{
    // The program's libraries are looked for in the stand-ins' folder.
    ScopedEnv libraries{"SONQUILL_BIN_DIR", SQ_FAKE_OUTSIDE_DIR};
    // Starts only after the folder is set, so that the start and the later query both look for the
    // checker there.
    Start(2);
    EXPECT_TRUE(Router().Query(kOptionCrestcheck).IsEnabled());
    int runs = 0;
    app.GetSeams().crestcheckDialog = [&] { ++runs; };
    EXPECT_TRUE(Router().Execute(kOptionCrestcheck));
    EXPECT_EQ(runs, 1);
    // Not in contents class 4.
    app.SetContentsClass(contents::kClass4);
    // The command still reports that it was executed, but the count stays at 1: in class 4 the
    // dialog is not run.
    EXPECT_TRUE(Router().Execute(kOptionCrestcheck));
    EXPECT_EQ(runs, 1);
    app.SetContentsClass(contents::kClass2);
}
#endif

TEST_F(AppCommandTest, PreferenceIsDisabledWhilePlaying)
{
    Start(2);
    EXPECT_TRUE(Router().Query(kOptionPreference).IsEnabled());
    TMidiOutCtrl& engine = app.GetMainFrame()->GetMidiOutCtrl();
    // A play whose worker thread never starts keeps the engine busy.
    TMidiOutCtrl::Environment environment;
    // Reports a started thread without ever running its function, so PlayDirect succeeds and the
    // engine stays busy until Stop, with no timing involved.
    environment.startThread = [](std::thread&, std::function<void()>) { return true; };
    engine.SetEnvironment(environment);
    ASSERT_EQ(engine.PlayDirect(), 1);
    EXPECT_FALSE(Router().Query(kOptionPreference).IsEnabled());
    EXPECT_FALSE(Router().Execute(kOptionPreference));
    // Stopping is what ends the busy state; the default environment is put back only after that,
    // and Preference must then be enabled again.
    engine.Stop();
    engine.SetEnvironment({});
    EXPECT_TRUE(Router().Query(kOptionPreference).IsEnabled());
}

// ---------------------------------------------------------------------------
// Small commands

TEST_F(AppCommandTest, TransposeRunsItsDialogOnceThereIsOne)
{
    Start(2);
    int runs = 0;
    // The dialog is present but there is no song, so only the missing song can explain the greyed
    // command.
    app.GetSeams().transposeDialog = [&] { ++runs; };
    EXPECT_FALSE(Router().Query(kEditTranspose).IsEnabled()) << "greyed without a song: it edits the song";
    EXPECT_FALSE(Router().Execute(kEditTranspose));
    EXPECT_EQ(runs, 0);
    app.SetDocument(std::make_unique<CZR1Doc>());
    // Now the reverse case: a song without a dialog. The command is enabled and reports success,
    // and an empty function must not be called.
    app.GetSeams().transposeDialog = nullptr;
    EXPECT_TRUE(Router().Execute(kEditTranspose)) << "no dialog yet: nothing happens";
    app.GetSeams().transposeDialog = [&] { ++runs; };
    EXPECT_TRUE(Router().Execute(kEditTranspose));
    EXPECT_EQ(runs, 1);
}

TEST_F(AppCommandTest, GvEditCallContextIsZeroedBeforeTheCall)
{
    // Filled with non-zero bytes so that the zeroing can be seen in each of the four.
    unsigned char context[4] = {1, 2, 3, 4};
    CKwtApp::BeginGvEditCall(context);
    EXPECT_EQ(std::memcmp(context, "\0\0\0\0", 4), 0);
    // Written between the two calls, as a callee might do; the end of the call must leave the
    // value as it is.
    context[0] = 9;
    CKwtApp::EndGvEditCall(context);
    EXPECT_EQ(context[0], 9);
    // A null context has to be accepted; the test passes if the call simply returns.
    CKwtApp::BeginGvEditCall(nullptr);
}

TEST_F(AppCommandTest, PreferenceAsksToSaveAChangedVoiceLibraryFirst)
{
    Start(2);
    int saves = 0;
    // Stands in for the real save and only counts, so the test can tell when and how often a save
    // was asked for.
    app.GetSeams().saveVoiceLibrary = [&] { ++saves; };
    app.GetVoiceLibrary().SetModified(1);
    // Queued before the command, because the prompt about the changed library comes up before the
    // dialog does.
    dialogUi.answers = {kIdYes};
    // The count is checked inside the second callback, while the dialog is open, since a check
    // after closing could not tell a save before opening from a later one.
    const bool opened = DriveModal<CPreferenceDlg>([&] { ASSERT_TRUE(Router().Execute(kOptionPreference)); },
                                                   [&](CPreferenceDlg& dlg) {
                                                       EXPECT_EQ(saves, 1) << "saved before the dialog opened";
                                                       QTest::mouseClick(FindByCtrlId<QPushButton>(&dlg, ctl::kCancel),
                                                                         Qt::LeftButton);
                                                   });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ShownBox(msg::kOverwriteVoiceList));
    // Still 1 after Cancel, so closing the dialog asks for no second save.
    EXPECT_EQ(saves, 1);
    app.GetVoiceLibrary().SetModified(0);
}
