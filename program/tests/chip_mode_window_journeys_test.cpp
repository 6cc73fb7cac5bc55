// Journeys through the program as it ships, in the chip modes that play
// through a MIDI port and beside them: Open of an ORVA file and the File
// List around Open, its menu item and Play, what the commands that act on
// the song's information and the device offer in each chip mode, the one
// box of the channels no Tunlet part holds, where a mixer and the modal
// dialogs open from one session to the next, and where new windows open in
// the window area.
#include "program/tests/shipped_program_fixture.h"

#include "app/control_bar.h"
#include "app/control_ids.h"
#include "app/mixer_ch16_dlg.h"
#include "app/tests/support/generated_songs.h"
#include "app/string_table.h"
#include "app/tests/support/modal_driver.h"
#include "app/window_placement.h"
#include "core/services/modes.h"
#include "app/numeric_edits.h"
#include "editors/file_list_view.h"
#include "editors/score_ctrl_panel.h"
#include "editors/score_ids.h"
#include "platform/file_path.h"
#include "playback/midi_out_ctrl.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

namespace {

// The ZR-2 device's report that the song has ended.
const FakeMidiBackend::Bytes kZr2SongEnded = {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x05, 0x00, 0x00, 0x00, 0x00, 0xF7};

class ChipModeJourneyTest : public ShippedProgramWithDeviceTest {
protected:
    void Pump()
    {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Waits until `done` with no event handled meanwhile.
    template <class Done>
    static bool WaitWithoutEvents(Done done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    }
    std::string WriteSong(const std::string& name, std::initializer_list<int> channels)
    {
        const std::string path = dir.File(name);
        WriteAll(path, GeneratedSong(channels, 6, 240));
        return path;
    }
    // Ends this start as Exit does, so that the next one reads what it saved.
    void EndSession()
    {
        app.ExitInstance();
        frame = nullptr;
    }
    // A later session: an application object of its own started on this
    // test's folder and profile with the program's registration; `check`
    // sees its main frame, then it ends as Exit ends it.
    template <class Check>
    void NextSession(const std::vector<std::string>& arguments, Check check)
    {
        CKwtApp next;
        CKwtAppServices nextServices(next);
        InstallAppServices(&nextServices);
        next.SetUiServices(&fileUi);
        next.SetProgramDir(app.GetAppFolder());
        next.GetSeams().exitProcess = [](int status) { throw ProcessExit{status}; };
        ForgetProcessWideRegistrations();
        next.SetWindowRegistration(RegisterProgramWindows);
        const CKwtApp::StartResult started = next.InitInstance(arguments);
        EXPECT_EQ(started, CKwtApp::kStartRunning);
        if (started == CKwtApp::kStartRunning && next.GetMainFrame()) {
            next.GetMainFrame()->CloseSplash();
            check(*next.GetMainFrame());
        }
        next.ExitInstance();
        ForgetProcessWideRegistrations();
        InstallAppServices(&services);
    }
    int BoxesOf(int id) const
    {
        int n = 0;
        for (const auto& box : fileUi.boxes) n += box.id == id ? 1 : 0;
        return n;
    }
    // The action of a command on the main toolbar, as the user sees it.
    QAction* ToolbarAction(int id) const
    {
        if (!frame->ToolBar()) return nullptr;
        for (QAction* action : frame->ToolBar()->actions())
            if (action->objectName() == QStringLiteral("cmd_%1").arg(id)) return action;
        return nullptr;
    }
};

} // namespace

class ChipModesOneAndTwo : public ChipModeJourneyTest, public ::testing::WithParamInterface<ChipMode> {};

// File > Open of the ".mmf" the program has just saved, in chip modes 1 and
// 2: the file goes to the File List, as one named on the command line does
// (the song document reads no ORVA file; Open loaded it as the song and
// ended in nothing). The song stays. Play with the File List in front says
// why its file does not play in these chip modes, and once the song is
// closed there is nothing to play: Play is disabled.
TEST_P(ChipModesOneAndTwo, OpenOfAnOrvaFilePutsItInTheFileList)
{
    const ChipMode mode = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(mode, contents::kClass2, {WriteSong("song.mid", {0})}));
    const std::string saved = dir.File("saved.mmf");
    fileUi.files = {saved};
    ASSERT_TRUE(Run(cmd::kFileSaveAs));
    ASSERT_TRUE(std::filesystem::exists(saved));
    const CZR1Doc* const doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);

    fileUi.boxes.clear();
    fileUi.dialogs.clear();
    fileUi.files = {saved};
    ASSERT_TRUE(Run(cmd::kFileOpen));
    ASSERT_EQ(fileUi.dialogs.size(), 1u);
    EXPECT_EQ(fileUi.dialogs[0].panel, nullptr) << "the plain open dialog";
    EXPECT_TRUE(fileUi.boxes.empty()) << fileUi.boxes.front().text;
    CEditorFrame* list = frame->GetWindow(WindowKind::kFileList);
    ASSERT_NE(list, nullptr);
    auto* view = qobject_cast<CPlayListView*>(list->View());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Ctrl()->topLevelItemCount(), 1);
    EXPECT_EQ(view->Ctrl()->GetItemPath(0), saved);
    EXPECT_EQ(app.GetDocument(), doc) << "the song stays";
    EXPECT_NE(frame->GetWindow(WindowKind::kScore), nullptr);

    // A dropped ORVA file goes there too (it closed the song and opened
    // nothing).
    const std::string dropped = dir.File("dropped.mmf");
    std::filesystem::copy_file(saved, dropped);
    frame->OnDropFiles({dropped});
    ASSERT_EQ(view->Ctrl()->topLevelItemCount(), 2);
    EXPECT_EQ(view->Ctrl()->GetItemPath(1), dropped);
    EXPECT_EQ(app.GetDocument(), doc);

    // A dropped file of no kind the program opens is refused with a word
    // that names it, and the song it would have replaced stays.
    WriteAll(dir.File("picture.png"), "PNG");
    frame->OnDropFiles({dir.File("picture.png")});
    EXPECT_EQ(BoxesOf(msg::kOpenFileIllegalFormatNamed), 1);
    EXPECT_EQ(app.GetDocument(), doc);

    // Play with the File List in front: a message, and the transport rests.
    view->Ctrl()->setCurrentItem(view->Ctrl()->topLevelItem(0));
    frame->Router().UpdateAll();
    ASSERT_TRUE(Run(cmd::kTransportPlay));
    ASSERT_EQ(BoxesOf(msg::kPlayFileListChipMode), 1);
    EXPECT_EQ(fileUi.boxes.back().text,
              "Can not play file.\n- Chip mode ZR-" + std::to_string(chip::NumberOf(mode)) +
                  " plays the song of its Score Window only: the files of the File List play in chip modes ZR-3 "
                  "and ZR-5.");
    EXPECT_TRUE(frame->IsStopped());

    // Without the song the File List's file is nothing to play.
    ASSERT_TRUE(Run(cmd::kFileClose));
    ASSERT_EQ(app.GetDocument(), nullptr);
    Pump();
    EXPECT_FALSE(frame->Router().Query(cmd::kTransportPlay).IsEnabled());
    EXPECT_FALSE(frame->GetControlBar()->Play()->isEnabled());

    // A dropped song keeps the channels a load of the chip mode keeps.
    frame->OnDropFiles({WriteSong("dropped.mid", {0, 5})});
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(app.GetDocument()->GetLoadChannelMask(), mode == chip::kZr1 ? 0x000F : 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(ChipMode, ChipModesOneAndTwo, ::testing::Values(chip::kZr1, chip::kZr2),
                         [](const ::testing::TestParamInfo<ChipMode>& info) { return "ZR" + std::to_string(chip::NumberOf(info.param)); });

// Open in chip modes 1 and 2 opens the File List only with a file for it:
// a cancelled dialog, or a file the list refuses (its extension is the
// contents class's in lower case or in capitals), leaves it closed (it stood
// open and empty). Window > File List, which these chip modes do not offer
// otherwise, closes a list Open opened.
TEST_P(ChipModesOneAndTwo, OpenOpensTheFileListOnlyWithAFileAndItsMenuItemClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), contents::kClass2, {WriteSong("song.mid", {0})}));
    const auto menuItem = [this] {
        frame->Router().UpdateAll();
        return frame->Router().Query(cmd::kWindowFileList);
    };
    EXPECT_FALSE(menuItem().IsEnabled());
    struct Refused {
        std::string chosen; // empty: the dialog is cancelled
        int boxes;
    };
    const Refused refused[] = {{"", 0}, {dir.File("notes.mid"), 1}, {dir.File("Mixed.Mmf"), 1}};
    for (const Refused& r : refused) {
        fileUi.boxes.clear();
        fileUi.dialogs.clear();
        if (!r.chosen.empty()) WriteAll(r.chosen, "a file");
        fileUi.files = {r.chosen};
        ASSERT_TRUE(Run(cmd::kFileOpen));
        EXPECT_EQ(fileUi.dialogs.size(), 1u) << r.chosen;
        EXPECT_EQ(BoxesOf(msg::kOpenFileIllegalFormatNamed), r.boxes) << r.chosen;
        EXPECT_EQ(frame->GetWindow(WindowKind::kFileList), nullptr) << r.chosen;
        EXPECT_FALSE(menuItem().IsEnabled()) << r.chosen;
    }

    const std::string orva = dir.File("song.mmf");
    fileUi.files = {orva};
    ASSERT_TRUE(Run(cmd::kFileOpen));
    CEditorFrame* list = frame->GetWindow(WindowKind::kFileList);
    ASSERT_NE(list, nullptr);
    auto* view = qobject_cast<CPlayListView*>(list->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Ctrl()->Paths(), std::vector<std::string>{orva});
    EXPECT_TRUE(menuItem().IsEnabled());
    EXPECT_TRUE(menuItem().IsChecked());
    ASSERT_TRUE(Run(cmd::kWindowFileList));
    Pump();
    EXPECT_EQ(frame->GetWindow(WindowKind::kFileList), nullptr);
    EXPECT_FALSE(menuItem().IsEnabled());
}

class ChipModesThreeAndFive : public ChipModeJourneyTest,
                              public ::testing::WithParamInterface<std::pair<ChipMode, ResLanguage>> {};

// Play with the File List in front plays the file selected there: with none
// selected it says to select one (it did nothing and said nothing), and a
// listed file that is gone is named with the reason (it ended without a
// word). The transport rests after both.
TEST_P(ChipModesThreeAndFive, PlayWithTheFileListInFrontSaysWhyNothingPlays)
{
    const bool chinese = GetParam().second == ResLanguage::Chinese;
    StringTable().SetLanguage(GetParam().second);
    // Contents class 4: Open probes the ORVA/Tunlet converter built here.
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().first, contents::kClass4));
    frame->show();
    Pump();
    const std::string gone = dir.File("gone.tnf");
    fileUi.files = {gone};
    ASSERT_TRUE(Run(cmd::kFileOpen));
    CEditorFrame* list = frame->GetWindow(WindowKind::kFileList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(frame->MdiArea()->activeSubWindow(), list);
    auto* view = qobject_cast<CPlayListView*>(list->View());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Ctrl()->Paths(), std::vector<std::string>{gone});
    view->Ctrl()->clearSelection();
    frame->Router().UpdateAll();
    ASSERT_TRUE(frame->Router().Query(cmd::kTransportPlay).IsEnabled()) << "the listed file is a source";

    // The space bar in the list, as anywhere in the main window, plays.
    fileUi.boxes.clear();
    view->Ctrl()->setFocus();
    QTest::keyClick(view->Ctrl(), Qt::Key_Space);
    ASSERT_EQ(fileUi.boxes.size(), 1u);
    EXPECT_EQ(fileUi.boxes[0].id, msg::kPlayFileListNoneSelected);
    EXPECT_EQ(fileUi.boxes[0].style, unsigned(kMbIconStop));
    EXPECT_EQ(fileUi.boxes[0].text,
              chinese ? "无法播放文件。\n- 文件列表中没有选中的文件：请在列表中选择要播放的文件（“文件 > "
                        "打开”可向列表添加文件）。"
                      : "Can not play file.\n- No file is selected in the File List: select the file to play in the "
                        "list (File > Open adds files to it).");
    EXPECT_TRUE(frame->IsStopped());

    view->Ctrl()->setCurrentItem(view->Ctrl()->topLevelItem(0));
    fileUi.boxes.clear();
    frame->Router().UpdateAll();
    QTest::mouseClick(frame->GetControlBar()->Play(), Qt::LeftButton);
    ASSERT_EQ(fileUi.boxes.size(), 1u);
    EXPECT_EQ(fileUi.boxes[0].id, msg::kPlayFileUnreadable);
    const std::string named = chinese ? "无法播放文件。\n- 无法读取“" + gone + "”："
                                      : "Can not play file.\n- \"" + gone + "\" can not be read: ";
    EXPECT_EQ(fileUi.boxes[0].text.substr(0, named.size()), named);
    EXPECT_GT(fileUi.boxes[0].text.size(), named.size()) << "with the reason";
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_TRUE(frame->GetControlBar()->Play()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(ChipMode, ChipModesThreeAndFive,
                         ::testing::Values(std::make_pair(chip::kZr3, ResLanguage::English),
                                           std::make_pair(chip::kZr5, ResLanguage::Chinese)),
                         [](const auto& info) {
                             return "ZR" + std::to_string(chip::NumberOf(info.param.first)) +
                                    (info.param.second == ResLanguage::Chinese ? "Chinese" : "English");
                         });

class EachChipMode : public ChipModeJourneyTest, public ::testing::WithParamInterface<ChipMode> {};

// Edit Information opens a dialog in chip modes 3 and 5 only: in chip modes
// 1 and 2 it is disabled, in the menu and on the toolbar, where it did
// nothing when chosen; without a song it is disabled in every chip mode.
// The status bar and Option > Reset's question name the chip mode the
// program is in, and what Reset resets there.
TEST_P(EachChipMode, EditInformationResetAndTheStatusBarFollowTheChipMode)
{
    const ChipMode mode = GetParam();
    const bool zr35 = mode == chip::kZr3 || mode == chip::kZr5;
    ASSERT_NO_FATAL_FAILURE(Start(mode, contents::kClass2, {WriteSong("song.mid", {0})}));
    frame->Router().UpdateAll();
    EXPECT_EQ(frame->Router().Query(cmd::kWindowEditInformation).IsEnabled(), zr35);
    QAction* button = ToolbarAction(cmd::kWindowEditInformation);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->isEnabled(), zr35);

    QLabel* pane = frame->StatusPane(ctl::kPaneChip);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text().toStdString(), "ZR-" + std::to_string(chip::NumberOf(mode)));
    fileUi.boxes.clear();
    fileUi.answers = {kIdCancel};
    ASSERT_TRUE(Run(cmd::kOptionReset));
    ASSERT_EQ(fileUi.boxes.size(), 1u);
    const std::string n = std::to_string(chip::NumberOf(mode));
    EXPECT_EQ(fileUi.boxes[0].text, zr35 ? "Confirm operation.\n- Reset ZR-" + n + " Emulator ?"
                                         : "Confirm operation.\n- Reset the MIDI device of chip mode ZR-" + n + " ?");
    EXPECT_EQ(fileUi.boxes[0].style, unsigned(kMbIconInformation | kMbOkCancel));

    ASSERT_TRUE(Run(cmd::kFileClose));
    frame->Router().UpdateAll();
    EXPECT_FALSE(frame->Router().Query(cmd::kWindowEditInformation).IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(ChipMode, EachChipMode, ::testing::Values(chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5),
                         [](const ::testing::TestParamInfo<ChipMode>& info) { return "ZR" + std::to_string(chip::NumberOf(info.param)); });

// A Tunlet save of a song with several channels that no part holds shows
// one box naming them all with their notes, at every save; a save that then
// fails adds its own box, no more.
TEST_F(ChipModeJourneyTest, TheChannelsNoTunletPartHoldsAreNamedInOneBox)
{
    const std::string song = WriteSong("song.mid", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr5, contents::kClass4, {song}));
    CZR1Doc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    std::vector<int> outside;
    for (int ch = 0; ch < 10; ++ch)
        if (doc->GetChannelPart(ch) == 0) outside.push_back(ch + 1);
    ASSERT_GE(outside.size(), 2u) << "the song has channels no part holds";

    fileUi.boxes.clear();
    fileUi.files = {dir.File("w.tnf")};
    ASSERT_TRUE(Run(cmd::kFileSaveAs));
    ASSERT_TRUE(std::filesystem::exists(dir.File("w.tnf")));
    ASSERT_EQ(BoxesOf(msg::kChannelInNoPart), 1);
    std::string named;
    for (const auto& box : fileUi.boxes)
        if (box.id == msg::kChannelInNoPart) named = box.text;
    for (int ch : outside)
        EXPECT_NE(named.find("\nChannel " + std::to_string(ch) + ": 6 notes of keys 60, 61, 62, 63, 64, 65"),
                  std::string::npos)
            << named;
    EXPECT_NE(named.find("Cv column of the Score Window"), std::string::npos) << named;

    // Save (Ctrl+S) to a place that cannot take the file.
    std::filesystem::remove(dir.File("w.tnf"));
    std::filesystem::create_directories(dir.File("w.tnf"));
    fileUi.boxes.clear();
    fileUi.files.clear(); // the Save As that follows is cancelled
    ASSERT_TRUE(Run(cmd::kFileSave));
    EXPECT_EQ(BoxesOf(msg::kChannelInNoPart), 1);
    EXPECT_EQ(BoxesOf(msg::kSaveTunletNotWritten), 1);
}

// Where the mixer of chip mode 3 opens in a session: its frame's corner.
QPoint MixerCornerOnOpen(CMainFrame& frame)
{
    frame.show();
    QApplication::processEvents();
    EXPECT_TRUE(frame.Router().Execute(cmd::kWindowMixer));
    CMixerCh16Dlg* mixer = frame.GetMixerCh16();
    EXPECT_TRUE(mixer && mixer->isVisible());
    if (!mixer) return {};
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    return mixer->frameGeometry().topLeft();
}

// Where a dialog of that size opens when nothing placed it: centred over
// the main window.
QPoint CentredOver(const CMainFrame& frame, const QSize& size)
{
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
    return DialogOpenPosition(size, std::nullopt, frame.frameGeometry(), screens);
}

// A session that never opens the mixer saves no place for it; the next
// session opens it centred over the main window, not at the screen's
// corner over the menu bar. A place the user gives it is kept from one
// session to the next.
TEST_F(ChipModeJourneyTest, AMixerOpensWhereTheUserLastHadItOrOverTheMainWindow)
{
    const std::string song = WriteSong("song.mid", {0, 1});
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr3, contents::kClass2, {song}));
    EndSession(); // Exit without opening the mixer
    const std::string profile = ReadAll(ProfilePath());
    EXPECT_EQ(profile.find("CMixerCh16Dlg"), std::string::npos) << profile;

    QPoint moved;
    NextSession({song}, [&](CMainFrame& f) {
        const QPoint at = MixerCornerOnOpen(f);
        EXPECT_EQ(at, CentredOver(f, f.GetMixerCh16()->frameGeometry().size()));
        EXPECT_NE(at, QPoint(0, 0));
        moved = at + QPoint(17, 11); // moved by the user
        f.GetMixerCh16()->move(moved);
        QApplication::processEvents();
    });
    NextSession({song}, [&](CMainFrame& f) { EXPECT_EQ(MixerCornerOnOpen(f), moved); });
}

// A profile that the earlier program wrote for a mixer it never showed (Qt's
// rectangle of a window not placed yet) places nothing.
TEST_F(ChipModeJourneyTest, AMixerPlacementSavedWithoutAShowPlacesNothing)
{
    const std::string song = WriteSong("song.mid", {0, 1});
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr3, contents::kClass2, {song}));
    EndSession();
    WriteAll(ProfilePath(), ReadAll(ProfilePath()) +
                                "\n[WindowPosition\\CMixerCh16Dlg]\nshowCmd=1\nptMinPositionX=0\nptMinPositionY=0\n"
                                "ptMaxPositionX=0\nptMaxPositionY=0\ntop=0\nbottom=30\nleft=0\nright=100\n");
    NextSession({song}, [&](CMainFrame& f) {
        const QPoint at = MixerCornerOnOpen(f);
        EXPECT_EQ(at, CentredOver(f, f.GetMixerCh16()->frameGeometry().size()));
    });
}

// After Stop, and after a play that ended by itself, the Score Window's
// Set is offered again at once (it stayed grey until something reached the
// control panel, a click).
TEST_P(ChipModesOneAndTwo, SetIsEnabledAgainAfterStopAndAfterAPlayThatEnded)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), contents::kClass2, {WriteSong("song.mid", {0})}));
    CEditorFrame* score = frame->GetWindow(WindowKind::kScore);
    ASSERT_NE(score, nullptr);
    auto* set = FindByCtrlId<QPushButton>(score, ctl::kPanelSet);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->isEnabled());
    const auto playUntilSetIsGrey = [&] {
        ASSERT_TRUE(Run(cmd::kTransportPlay));
        ASSERT_TRUE(PumpUntil([&] { return !set->isEnabled(); })) << "Set is disabled while the play is followed";
    };

    ASSERT_NO_FATAL_FAILURE(playUntilSetIsGrey());
    ASSERT_TRUE(Run(cmd::kTransportStop));
    EXPECT_TRUE(set->isEnabled()) << "after Stop";

    // The song (1.5 s) plays to its end: the ZR-1 sequencer knows it, the
    // ZR-2 device says it. The end notice is handled as the event loop
    // would, with nothing else reaching the panel.
    ASSERT_NO_FATAL_FAILURE(playUntilSetIsGrey());
    if (GetParam() == chip::kZr1)
        ASSERT_TRUE(WaitWithoutEvents([&] { return frame->GetMidiOutCtrl().IsBusy() == 0; }));
    else
        midi.midi.Deliver(kDeviceInput, kZr2SongEnded);
    frame->OnPlayerNotify(WM_PLAY_END, kPlayEndCode, 0);
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_TRUE(set->isEnabled()) << "after the end of the song";
}

// After an import the position field shows the new song's start, not where
// the song before was left (nor a position typed for it).
TEST_P(EachChipMode, ThePositionFieldShowsTheImportedSongsStart)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), contents::kClass2, {WriteSong("first.mid", {0})}));
    CTimePositionEdit* field = frame->GetControlBar()->Position();
    field->setFocus();
    QTest::keyClicks(field, "1.250");
    QTest::keyClick(field, Qt::Key_Return);
    frame->GetControlBar()->Play()->setFocus();
    frame->UpdateControlBar();
    ASSERT_EQ(field->text(), QStringLiteral("00 . 01 . 250"));
    ASSERT_TRUE(field->IsEntered());

    fileUi.files = {WriteSong("second.mid", {0})};
    ASSERT_TRUE(Run(cmd::kFileImportSmf));
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(platform::FileNameOf(app.GetDocument()->GetPathName()), "second.mid");
    EXPECT_EQ(field->text(), QStringLiteral("00 . 00 . 000"));
    EXPECT_FALSE(field->IsEntered()) << "the next play starts at the song's start";
}

// A save that could not write leaves an unchanged song unchanged (the save's
// options were stored in the song before the file was written); a save that
// wrote keeps them.
TEST_P(EachChipMode, AFailedSaveLeavesAnUnchangedSongUnchanged)
{
    const ChipMode mode = GetParam();
    const bool zr35 = mode == chip::kZr3 || mode == chip::kZr5;
    // Tunlet files are made in chip modes 3 and 5 only.
    const ContentsClass contentsClass = zr35 ? contents::kClass4 : contents::kClass2;
    const std::string ext = zr35 ? ".tnf" : ".mmf";
    ASSERT_NO_FATAL_FAILURE(Start(mode, contentsClass, {WriteSong("song.mid", {0})}));
    CZR1Doc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->IsModified(1), 0);
    WriteAll(dir.File("plain"), "a file, not a folder");

    fileUi.files = {dir.File("plain/w" + ext)}; // then the dialog again, cancelled
    ASSERT_TRUE(Run(cmd::kFileSaveAs));
    EXPECT_EQ(doc->IsModified(1), 0) << "a Save As that wrote nothing";

    fileUi.files = {dir.File("w" + ext)};
    ASSERT_TRUE(Run(cmd::kFileSaveAs));
    ASSERT_TRUE(std::filesystem::exists(dir.File("w" + ext)));
    EXPECT_EQ(doc->IsModified(1), 0);
    if (zr35) {
        EXPECT_EQ(doc->GetTimebaseMs(), 20) << "a Tunlet song keeps the timebase it was written with";
    }

    std::filesystem::remove(dir.File("w" + ext));
    std::filesystem::create_directories(dir.File("w" + ext));
    fileUi.files.clear();
    ASSERT_TRUE(Run(cmd::kFileSave));
    EXPECT_EQ(doc->IsModified(1), 0) << "a Save that wrote nothing";
}

// Where each window opened stands: the kind and the size it opens at (that
// of its frame) when the area is large enough.
struct WindowAtSize {
    WindowKind kind;
    QSize size;
};

// Checks that every window is whole inside the MDI area, at its size, below
// the Score Window's control panel (panelBottom) or, where it would not fit
// there, ending at the area's foot; no two share a corner.
void ExpectWholeInsideTheArea(CMainFrame& frame, const std::vector<WindowAtSize>& windows, int panelBottom)
{
    const QRect area = frame.MdiArea()->viewport()->rect();
    std::vector<QPoint> corners;
    for (const WindowAtSize& w : windows) {
        CEditorFrame* window = frame.GetWindow(w.kind);
        ASSERT_NE(window, nullptr) << int(w.kind);
        const QRect at = window->geometry();
        const std::string where = std::to_string(int(w.kind)) + " at " + std::to_string(at.x()) + "," +
                                  std::to_string(at.y()) + " " + std::to_string(at.width()) + "x" +
                                  std::to_string(at.height()) + " in " + std::to_string(area.width()) + "x" +
                                  std::to_string(area.height());
        EXPECT_TRUE(area.contains(at)) << where;
        EXPECT_EQ(at.size(), w.size.boundedTo(area.size())) << where;
        EXPECT_TRUE(at.top() >= panelBottom || at.bottom() == area.bottom()) << where;
        EXPECT_EQ(std::count(corners.begin(), corners.end(), at.topLeft()), 0) << where;
        corners.push_back(at.topLeft());
    }
}

// The lower edge of the Score Window's control panel in the MDI area.
int PanelBottom(CMainFrame& frame)
{
    CEditorFrame* score = frame.GetWindow(WindowKind::kScore);
    auto* panel = score ? FindByCtrlId<QWidget>(score, ctl::kScoreCtrlPanel) : nullptr;
    EXPECT_NE(panel, nullptr);
    return panel ? panel->mapTo(frame.MdiArea()->viewport(), QPoint(0, panel->height())).y() : 0;
}

// Chip mode 3 with the Score Window open: the Window menu's windows, then
// the Piano Roll and the Event List from the control panel, in an area as
// high as the main window's on a 1366x768 screen under a window manager. The
// windows the profile does not place open whole inside the area at their own
// size: cascaded below the control panel where they fit, as high as they
// must where they do not (the Piano Roll stood 90 px past the area's foot,
// its scroll bar and lower pane out of sight).
TEST_F(ChipModeJourneyTest, NewWindowsOpenCascadedWholeInsideTheWindowArea)
{
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr3, contents::kClass2, {WriteSong("song.mid", {0})}));
    frame->show();
    Pump();
    QWidget* area = frame->MdiArea()->viewport();
    frame->resize(frame->width(), frame->height() + 475 - area->height());
    Pump();
    ASSERT_EQ(area->height(), 475);
    const int panelBottom = PanelBottom(*frame);
    CEditorFrame* score = frame->GetWindow(WindowKind::kScore);
    ASSERT_NE(score, nullptr);

    for (int command : {cmd::kWindowVoiceList, cmd::kWindowVoiceAssignMap, cmd::kWindowStreamPcmMap,
                        cmd::kWindowEventDensity, cmd::kWindowStmSize, cmd::kWindowAccessLog, cmd::kWindowFileList}) {
        ASSERT_TRUE(Run(command)) << command;
        Pump();
    }
    for (int button : {ctl::kPanelPianoRoll, ctl::kPanelEventList}) {
        QTest::mouseClick(FindByCtrlId<QPushButton>(score, button), Qt::LeftButton);
        Pump();
    }
    ExpectWholeInsideTheArea(*frame,
                             {{WindowKind::kVoiceListZr3, {320, 400}},
                              {WindowKind::kVoiceAssignMap, {310, 212}},
                              {WindowKind::kStreamPcmMap, {310, 212}},
                              {WindowKind::kEventDensity, {400, 300}},
                              {WindowKind::kStmSize, {400, 300}},
                              {WindowKind::kAccessLog, {400, 300}},
                              {WindowKind::kFileList, {310, 212}},
                              {WindowKind::kPianoRoll, {600, 400}},
                              {WindowKind::kEventList, {340, 300}}},
                             panelBottom);
    CEditorFrame* pianoRoll = frame->GetWindow(WindowKind::kPianoRoll);
    ASSERT_NE(pianoRoll, nullptr);
    EXPECT_EQ(pianoRoll->geometry().bottom(), area->rect().bottom()) << "no room below the cascade: it went up";
}

class AreaHeights : public ChipModeJourneyTest, public ::testing::WithParamInterface<int> {};

// A start that reopens the Piano Roll the last session left open, its place
// not kept: in chip mode 1, in a window area lower than the control panel
// and the Piano Roll together, it opens whole inside the area at 600x400; in
// an area lower than the Piano Roll it is made as high as the area.
TEST_P(AreaHeights, AReopenedPianoRollWithoutAPlaceOpensWholeInsideTheArea)
{
    const int areaHeight = GetParam();
    const std::string song = WriteSong("song.mid", {0});
    ASSERT_NO_FATAL_FAILURE(Start(chip::kZr1, contents::kClass2, {song}));
    frame->show();
    Pump();
    QWidget* area = frame->MdiArea()->viewport();
    frame->resize(frame->width(), frame->height() + areaHeight - area->height());
    Pump();
    ASSERT_EQ(area->height(), areaHeight);
    QTest::mouseClick(FindByCtrlId<QPushButton>(frame->GetWindow(WindowKind::kScore), ctl::kPanelPianoRoll),
                      Qt::LeftButton);
    Pump();
    ASSERT_NE(frame->GetWindow(WindowKind::kPianoRoll), nullptr);
    ASSERT_TRUE(Run(cmd::kAppExit));
    EndSession();
    // The profile keeps the Piano Roll open, but not where.
    std::string profile = ReadAll(ProfilePath());
    const std::size_t from = profile.find("[WindowPosition\\CPRollFrm]");
    ASSERT_NE(from, std::string::npos) << profile;
    profile.erase(from, profile.find('[', from + 1) - from);
    WriteAll(ProfilePath(), profile);

    NextSession({song}, [&](CMainFrame& f) {
        Pump();
        ASSERT_EQ(f.MdiArea()->viewport()->height(), areaHeight);
        ExpectWholeInsideTheArea(f, {{WindowKind::kPianoRoll, {600, 400}}}, PanelBottom(f));
    });
}

INSTANTIATE_TEST_SUITE_P(Area, AreaHeights, ::testing::Values(447, 360));

// Where a modal dialog opens in this session, its frame's corner; `moveTo`:
// where the user then puts it before closing it.
QPoint DialogOpenedAt(CMainFrame& frame, int command, const std::optional<QPoint>& moveTo = std::nullopt)
{
    QPoint at;
    EXPECT_TRUE(DriveModal<QDialog>([&] { frame.Router().Execute(command); },
                                    [&](QDialog& dlg) {
                                        QApplication::processEvents();
                                        at = dlg.frameGeometry().topLeft();
                                        if (moveTo) dlg.move(*moveTo);
                                        dlg.reject();
                                    }))
        << command;
    return at;
}

class DialogsInEachLanguage : public ChipModeJourneyTest,
                              public ::testing::WithParamInterface<std::pair<ResLanguage, ChipMode>> {};

// About and Option > Preference (the dialog of chip modes 3 and 5, and
// that of chip modes 1 and 2), closed where the user put them, open there
// again to the pixel, start after start: the profile keeps the frame's
// corner and the dialog is placed by its frame. (Under a window manager a
// dialog that took its size only when shown was placed by its inside: it
// opened one title bar lower than kept, and crept up one title bar a start.)
TEST_P(DialogsInEachLanguage, ADialogClosedWhereTheUserPutItOpensThereStartAfterStart)
{
    StringTable().SetLanguage(GetParam().first);
    const ChipMode mode = GetParam().second;
    const std::string song = WriteSong("song.mid", {0});
    ASSERT_NO_FATAL_FAILURE(Start(mode, contents::kClass2, {song}));
    frame->show();
    Pump();
    // About asks a ZR-1 device for its version and waits for it: chip mode 1
    // takes Preference alone.
    const std::vector<int> commands = mode == chip::kZr1 ? std::vector<int>{cmd::kOptionPreference}
                                                         : std::vector<int>{cmd::kAppAbout, cmd::kOptionPreference};
    // Where the user puts each: near the screen's corner, which holds it
    // however large the fonts make it.
    std::vector<QPoint> put;
    for (const int command : commands) {
        const QPoint first = DialogOpenedAt(*frame, command);
        put.push_back(QPoint(41, 29) + int(put.size()) * QPoint(16, 14));
        ASSERT_NE(first, put.back());
        EXPECT_EQ(DialogOpenedAt(*frame, command, put.back()), first) << command;
    }
    EndSession();
    for (int start = 0; start < 3; ++start)
        NextSession({song}, [&](CMainFrame& f) {
            for (std::size_t i = 0; i < commands.size(); ++i)
                EXPECT_EQ(DialogOpenedAt(f, commands[i]), put[i]) << "start " << start + 2 << ", command " << commands[i];
        });
}

INSTANTIATE_TEST_SUITE_P(Language, DialogsInEachLanguage,
                         ::testing::Values(std::make_pair(ResLanguage::English, chip::kZr3),
                                           std::make_pair(ResLanguage::Chinese, chip::kZr3),
                                           std::make_pair(ResLanguage::Chinese, chip::kZr1)),
                         [](const auto& info) {
                             return std::string(info.param.first == ResLanguage::Chinese ? "Chinese" : "English") +
                                    "ZR" + std::to_string(chip::NumberOf(info.param.second));
                         });
