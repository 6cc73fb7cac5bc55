// The guard of the program's joints: the program as it ships fills every
// slot a window calls and has a maker for every window kind, every command
// its menus offer has a handler, and every place that casts an open window's
// view (or one of the frame's dialogs) to an interface meets a class that
// answers. It names what is missing.
#include "program/tests/shipped_program_fixture.h"

#include "app/document_shell.h"
#include "app/editor_host.h"
#include "app/gv_views.h"
#include "app/mixer_ch16_dlg.h"
#include "app/mixer_dlg.h"
#include "app/string_table.h"
#include "app/transport.h"
#include "app/velocity_change_dlg.h"
#include "app/wheel_wnd.h"
#include "app/wave_drag.h"
#include "core/services/editor_view_services.h"
#include "core/services/modes.h"
#include "core/services/voice_view_services.h"
#include "core/gv/gv_script_set.h"
#include "core/document/zr1_doc.h"
#include "core/tests/support/mode_print.h"
#include "editors/child_frame.h"
#include "editors/proll_frame.h"
#include "editors/proll_view.h"
#include "editors/score_view.h"
#include "voices/voice_list_dialogs.h"

#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

const char* KindName(WindowKind kind)
{
    static const char* const names[] = {
        "Score Window",       "Piano Roll",         "Event List",     "Text Score",        "Voice List ZR-1",
        "Voice List ZR-2",    "Voice List ZR-3",    "Voice Assign Map", "Stream PCM Assign Map", "File List",
        "GV Extend Voice Map", "GV-Script Assign Map", "Event Density", "STM Size",          "Direct Play",
        "File Access Log"};
    static_assert(sizeof names / sizeof names[0] == std::size_t(kWindowKindCount));
    return names[int(kind)];
}

// Every slot and maker the shipped program must fill, by name, that is
// empty.
std::vector<std::string> MissingJoints(CKwtApp& app, CMainFrame& frame)
{
    std::vector<std::string> missing;
    auto need = [&missing](bool set, const std::string& name) {
        if (!set) missing.push_back(name);
    };
    for (const std::string& slot : frame.Dialogs().Missing()) missing.push_back("host dialog " + slot);
    const CKwtApp::Seams& seams = app.GetSeams();
    need(bool(seams.saveVoiceLibrary), "application slot saveVoiceLibrary");
    need(bool(seams.rescueSave), "application slot rescueSave");
    need(bool(seams.addToFileList), "application slot addToFileList");
    need(bool(seams.connectMidiThru), "application slot connectMidiThru");
    need(bool(seams.transposeDialog), "application slot transposeDialog");
    need(bool(seams.crestcheckDialog), "application slot crestcheckDialog");
    const VoiceListDialogs& lists = GetVoiceListDialogs();
    need(bool(lists.makeVoiceEditSheet), "voice list dialog makeVoiceEditSheet");
    need(bool(lists.zr1VoiceDialog), "voice list dialog zr1VoiceDialog");
    need(bool(lists.zr2VoiceDialog), "voice list dialog zr2VoiceDialog");
    need(bool(lists.gvVoiceEditor), "voice list dialog gvVoiceEditor");
    need(HasGvScriptEditRunner(), "GV-Script Edit runner");
    for (int k = 0; k < kWindowKindCount; ++k)
        need(frame.HasWindowMaker(WindowKind(k)), std::string("window maker ") + KindName(WindowKind(k)));
    return missing;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += "\n  missing: " + name;
    return text;
}

using JointsGuardTest = ShippedProgramTest;

class JointsGuardByModeTest : public JointsGuardTest, public ::testing::WithParamInterface<ChipMode> {};

TEST_P(JointsGuardByModeTest, TheShippedProgramFillsEverySlotItsWindowsCall)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), contents::kClass3));
    const std::vector<std::string> missing = MissingJoints(app, *frame);
    EXPECT_TRUE(missing.empty()) << Joined(missing);
}

INSTANTIATE_TEST_SUITE_P(ChipModes, JointsGuardByModeTest, ::testing::Values(chip::kZr1, chip::kZr3, chip::kZr5));

// ---------------------------------------------------------------------------
// The menus' commands

// Commands the menus show that nothing handles, by design: greyed items.
struct UnhandledCommand {
    int id;
    std::vector<ChipMode> chipModes;
    const char* reason;
};
const UnhandledCommand kUnhandledByDesign[] = {
    {cmd::kFileVoiceOpen01, {chip::kZr1, chip::kZr2},
     "Voice Open (01) opens ZR-3 voice files; chip modes 1 and 2 keep the item, greyed"},
    {cmd::kEditCut, {chip::kZr1, chip::kZr2}, "nothing of a song is cut; chip modes 1 and 2 keep the item, greyed"},
};
// Commands only the windows that hold something to copy handle (greyed
// while another window or none is active): some window must take them.
const int kWindowCommands[] = {cmd::kEditCopy, cmd::kEditPaste};

const UnhandledCommand* UnhandledByDesign(int id, ChipMode chipMode)
{
    for (const UnhandledCommand& c : kUnhandledByDesign) {
        if (c.id == id && std::find(c.chipModes.begin(), c.chipModes.end(), chipMode) != c.chipModes.end())
            return &c;
    }
    return nullptr;
}

struct MenuInstallation {
    ChipMode chipMode;
    ResLanguage language;
};

void PrintTo(const MenuInstallation& installation, std::ostream* out)
{
    *out << "chip mode " << chip::NumberOf(installation.chipMode)
         << (installation.language == ResLanguage::Chinese ? ", Chinese" : ", English");
}

class MenuCommandGuardTest : public JointsGuardTest, public ::testing::WithParamInterface<MenuInstallation> {};

// The menus the main window shows in a chip mode, without a song and with
// one, in an installation that shows the most of them (contents class from
// the start-up mode dialog, GV installed; the language picks the website
// item): each command has a handler in the main frame or the application,
// is one the windows take and some window does, or is on the short list of
// greyed items above.
TEST_P(MenuCommandGuardTest, EveryCommandTheMenusOfferHasAHandler)
{
    const MenuInstallation installation = GetParam();
    const ChipMode mode = installation.chipMode;
    StringTable().SetLanguage(installation.language);
    ASSERT_NO_FATAL_FAILURE(Start(mode, contents::kClass9, {}, 1));
    std::vector<MenuCommand> offered = MenuBarCommands(*frame, "without a song");
    NewSong(mode);
    frame->UpdateMenuBar();
    for (const MenuCommand& command : MenuBarCommands(*frame, "with a song")) offered.push_back(command);
    ASSERT_GT(offered.size(), 40u) << "the menus were not built";

    // Every window the registration makes, with its view's commands.
    std::vector<ICommandTarget*> windows;
    for (int k = 0; k < kWindowKindCount; ++k) {
        if (CEditorFrame* window = frame->OpenWindow(WindowKind(k))) {
            windows.push_back(window);
            if (ICommandTarget* view = window->ViewTarget()) windows.push_back(view);
        }
    }
    auto handles = [](ICommandTarget& target, int id) { return target.Commands().FindHandler(id) != nullptr; };

    std::vector<std::string> missing;
    std::set<int> greyedSeen;
    for (const MenuCommand& command : offered) {
        const std::string named = command.item + " (" + std::to_string(command.id) + ")";
        if (handles(*frame, command.id) || handles(app, command.id)) {
            if (UnhandledByDesign(command.id, mode)) missing.push_back(named + " is handled: take it off the list");
            continue;
        }
        if (std::find(std::begin(kWindowCommands), std::end(kWindowCommands), command.id) != std::end(kWindowCommands)) {
            if (std::none_of(windows.begin(), windows.end(), [&](ICommandTarget* w) { return handles(*w, command.id); }))
                missing.push_back(named + ": no window handles it");
            continue;
        }
        if (UnhandledByDesign(command.id, mode)) {
            greyedSeen.insert(command.id);
            continue;
        }
        missing.push_back(named + ": no handler");
    }
    for (const UnhandledCommand& greyed : kUnhandledByDesign)
        if (UnhandledByDesign(greyed.id, mode) && !greyedSeen.count(greyed.id))
            missing.push_back("listed as greyed, not in the menus: " + std::to_string(greyed.id));
    EXPECT_TRUE(missing.empty()) << "chip mode " << mode << Joined(missing);
}

INSTANTIATE_TEST_SUITE_P(
    ChipModesAndLanguages, MenuCommandGuardTest,
    ::testing::Values(MenuInstallation{chip::kZr1, ResLanguage::English}, MenuInstallation{chip::kZr2, ResLanguage::English},
                      MenuInstallation{chip::kZr3, ResLanguage::English}, MenuInstallation{chip::kZr5, ResLanguage::English},
                      MenuInstallation{chip::kZr1, ResLanguage::Chinese}, MenuInstallation{chip::kZr2, ResLanguage::Chinese},
                      MenuInstallation{chip::kZr3, ResLanguage::Chinese}, MenuInstallation{chip::kZr5, ResLanguage::Chinese}),
    [](const ::testing::TestParamInfo<MenuInstallation>& info) {
        return "ChipMode" + std::to_string(chip::NumberOf(info.param.chipMode)) +
               (info.param.language == ResLanguage::Chinese ? "Chinese" : "English");
    });

// ---------------------------------------------------------------------------

// Each place that casts a window's view to an interface, with the window the
// program opens there: the cast answers.
TEST_F(JointsGuardTest, EveryViewCastMeetsAClassThatAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr5, contents::kClass3, {}, 1));
    app.SetGVAvailable(true);
    app.SetGVOn(true);
    NewSong(chip::kZr5);

    struct Cast {
        WindowKind kind;
        const char* interfaceName;
        std::function<bool(QWidget* view)> answers;
    };
    auto is = [](auto* typed) { return typed != nullptr; };
    const Cast casts[] = {
        // The transport (Rewind, Play, Stop).
        {WindowKind::kScore, "ITransportView", [&](QWidget* v) { return is(dynamic_cast<ITransportView*>(v)); }},
        {WindowKind::kPianoRoll, "ITransportView", [&](QWidget* v) { return is(dynamic_cast<ITransportView*>(v)); }},
        {WindowKind::kTextScore, "ITransportView", [&](QWidget* v) { return is(dynamic_cast<ITransportView*>(v)); }},
        {WindowKind::kFileList, "IFileListSource", [&](QWidget* v) { return is(dynamic_cast<IFileListSource*>(v)); }},
        {WindowKind::kDirectPlay, "IDirectPlaySource",
         [&](QWidget* v) { return is(dynamic_cast<IDirectPlaySource*>(v)); }},
        // The stream-PCM channels and the GV changes (Score Window, Stream
        // PCM Assign Map, GV-Script Assign Map).
        {WindowKind::kEventList, "IStreamPcmChannelViews",
         [&](QWidget* v) { return is(dynamic_cast<IStreamPcmChannelViews*>(v)); }},
        {WindowKind::kPianoRoll, "IStreamPcmChannelViews",
         [&](QWidget* v) { return is(dynamic_cast<IStreamPcmChannelViews*>(v)); }},
        {WindowKind::kPianoRoll, "IGvSequenceView", [&](QWidget* v) { return is(dynamic_cast<IGvSequenceView*>(v)); }},
        {WindowKind::kPianoRoll, "IPlayRangeTarget", [&](QWidget* v) { return is(dynamic_cast<IPlayRangeTarget*>(v)); }},
        {WindowKind::kPianoRoll, "IWaveDropTarget", [&](QWidget* v) { return is(dynamic_cast<IWaveDropTarget*>(v)); }},
        {WindowKind::kPianoRoll, "IScriptDropTarget", [&](QWidget* v) { return is(dynamic_cast<IScriptDropTarget*>(v)); }},
        {WindowKind::kGvScriptMap, "IGvScriptListView",
         [&](QWidget* v) { return is(dynamic_cast<IGvScriptListView*>(v)); }},
        {WindowKind::kGvExtendVoiceMap, "IGvVoiceMapView",
         [&](QWidget* v) { return is(dynamic_cast<IGvVoiceMapView*>(v)); }},
        // The frame's getters of open views.
        {WindowKind::kEventDensity, "IEventDensView", [&](QWidget*) { return is(frame->GetOpenEventDensView()); }},
        {WindowKind::kStmSize, "IStmSizeView", [&](QWidget*) { return is(frame->GetOpenStmSizeView()); }},
        {WindowKind::kVoiceAssignMap, "IVamView", [&](QWidget*) { return is(frame->GetOpenVamView()); }},
        {WindowKind::kAccessLog, "IAccessLogView", [&](QWidget* v) { return is(dynamic_cast<IAccessLogView*>(v)); }},
    };
    for (const Cast& cast : casts) {
        CEditorFrame* window = frame->OpenWindow(cast.kind);
        ASSERT_NE(window, nullptr) << KindName(cast.kind);
        EXPECT_TRUE(cast.answers(window->View())) << KindName(cast.kind) << " as " << cast.interfaceName;
    }
    // Every open window's view takes the refresh.
    for (int k = 0; k < kWindowKindCount; ++k) {
        if (CEditorFrame* window = frame->GetWindow(WindowKind(k))) {
            EXPECT_NE(window->EditorView(), nullptr) << KindName(WindowKind(k)) << " as IEditorView";
        }
    }

    // The transport's dialogs: both mixers and the Velocity Change dialog
    // follow Play and Stop.
    ASSERT_NE(frame->GetMixer(), nullptr);
    ASSERT_NE(frame->GetMixerCh16(), nullptr);
    ASSERT_NE(frame->GetVelocityChangeWindow(), nullptr);
    for (QWidget* dialog : std::initializer_list<QWidget*>{frame->GetMixer(), frame->GetMixerCh16(),
                                                            frame->GetVelocityChangeWindow()})
        EXPECT_NE(dynamic_cast<ITransportView*>(dialog), nullptr) << dialog->objectName().toStdString();
}

// Rewind scrolls the real Score Window to the song's start.
TEST_F(JointsGuardTest, RewindScrollsTheScoreWindowToTheStart)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr3, contents::kClass3));
    CZR1Doc* doc = NewSong(chip::kZr3);
    doc->EditTempoMap().Reset(500000, 480);
    auto* score = dynamic_cast<CChildFrame*>(frame->OpenWindow(WindowKind::kScore));
    ASSERT_NE(score, nullptr);
    CScoreView* view = score->ScoreView();
    view->resize(900, 300);
    view->HScroll(SB_THUMBPOSITION, 400);
    ASSERT_GT(view->GetHPosition(), 0);
    ASSERT_TRUE(Run(cmd::kTransportRewind));
    EXPECT_EQ(view->GetHPosition(), 0);
}

// After Reload from SMF the main frame renews the windows' channel tabs: the
// Piano Roll's follow the song's GV channel.
TEST_F(JointsGuardTest, RenewingTheChannelTabsReachesThePianoRoll)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr5, contents::kClass3, {}, 1));
    app.SetGVAvailable(true);
    app.SetGVOn(true);
    CZR1Doc* doc = NewSong(chip::kZr5);
    auto* roll = dynamic_cast<CPRollFrm*>(frame->OpenWindow(WindowKind::kPianoRoll));
    ASSERT_NE(roll, nullptr);
    const int tabs = roll->NotePane()->Tabs()->count();
    doc->GetGvScriptSet().SetType(1);
    doc->GetGvScriptSet().SetChannel(2);
    frame->RenewChannelTabs();
    EXPECT_EQ(roll->NotePane()->Tabs()->count(), tabs - 1) << "the GV channel has no tab of its own";
}

} // namespace
