// The control bar's transport in the running program, driven by command id:
// the boxes and their values, the enable rules, Space, Play of a song and
// of File List files, the notifications, the time base and FMM mode.
#include "app/tests/support/startup_fixture.h"
#include "app/tests/support/answering_board.h"

#include "app/command_ids.h"
#include "app/control_bar.h"
#include "app/ctrl_id.h"
#include "app/numeric_edits.h"
#include "app/toolbar_icons.h"
#include "app/tests/support/generated_songs.h"
#include "app/transport.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "platform/tests/support/pseudo_terminal.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace cmd;

namespace {

// Play images that only count, and answer as told.
class CountingImages : public IDevicePlayImages {
public:
    int result = 1;
    int songs = 0, tunlets = 0, fileLoads = 0, starts = 0;
    // The comma expression counts the call first and then yields `result`, so a call shows up in
    // the counters whatever answer the engine is given.
    int PlaySong(TMidiOutCtrl&) override { return ++songs, result; }
    int PlayTunlet(TMidiOutCtrl&) override { return ++tunlets, result; }
    // Both ways of loading a file raise the same counter, so a test sees that a file was sent
    // without caring which kind of image it became. Starts are counted apart, which tells a fresh
    // load from the replay of an image already loaded.
    int LoadFileImage(TMidiOutCtrl&, const std::vector<uint8_t>&) override { return ++fileLoads, result; }
    int LoadFileTunlet(TMidiOutCtrl&, const std::vector<uint8_t>&) override { return ++fileLoads, result; }
    int StartLoadedImage(TMidiOutCtrl&) override { return ++starts, result; }
};

// A File List whose selection the test sets.
class FakeFileList : public CEmptyView, public IFileListSource {
public:
    std::string selected;
    // The path is handed out by value at the time of the call, so a test can change `selected`
    // between two plays without reopening the window.
    std::string GetSelectedPath() override { return selected; }
};

// A Score Window that counts its refreshes.
class CountingScore : public CEmptyView, public ITransportView {
public:
    int refreshes = 0;
    int scrolls = 0;
    void Refresh(const void*) override { ++refreshes; }
    void ScrollToStart() override { ++scrolls; }
};

// A clock that moves only when the engine's worker sleeps, and then waits
// until the test lets it go on: the notices of each pass of the worker are
// handled before the next pass, however fast or slow the machine.
class LockstepClock {
public:
    // Both functions keep a pointer to this clock, so the clock must outlive the engine's use of
    // them. A test with a local clock puts another environment in place before the clock goes out
    // of scope.
    TMidiOutCtrl::Environment Environment()
    {
        TMidiOutCtrl::Environment env;
        env.now = [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_now;
        };
        env.sleep = [this](unsigned ms) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Time moves before the worker blocks, so a test that finds the worker asleep already
            // reads the time at which that sleep ends.
            m_now += ms;
            m_asleep = true;
            // One condition variable serves both directions: here it tells WaitForSleep that the
            // worker has arrived, and in Wake and Release it tells the worker to go on. The
            // predicates sort out which side a notice concerns and absorb spurious wakeups.
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_go || m_released; });
            // The permission is used up here, so one Wake does not let later sleeps through as
            // well. `m_released` is left alone and therefore keeps its effect.
            m_go = false;
            m_asleep = false;
        };
        return env;
    }
    uint32_t Now()
    {
        // The worker advances `m_now` on its own thread, so reading it from the test needs the
        // lock too.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    // Waits until the worker sleeps (false when it does not within 10 s:
    // it ended or hangs).
    bool WaitForSleep()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_asleep; });
    }
    void Wake()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_go = true;
        m_changed.notify_all();
    }
    // From now on the worker never waits.
    void Release()
    {
        // The flag is not reset, so a worker parked in its sleep goes on and later sleeps still
        // add their milliseconds but return without waiting.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_now = 1000000;
    bool m_asleep = false;
    bool m_go = false;
    bool m_released = false;
};

QStringList Items(QComboBox* combo)
{
    // The texts are kept in display order, so comparing the whole list checks the order and the
    // absence of extra entries along with the names.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

} // namespace

// Each test calls Start itself, because the contents class, chip mode and maker have to be on disk
// before the program starts. `frame`, `fileList` and `score` are borrowed pointers: the last two
// stay null until the test opens the window in question.
class TransportTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;
    CControlBar* bar = nullptr;
    CountingImages images;
    FakeFileList* fileList = nullptr;
    CountingScore* score = nullptr;

    void Start(int contentsClass, ChipMode atMode = chip::kZr5, const std::string& profile = "", int maker = 1)
    {
        WriteIni(contentsClass, maker);
        // The caller's `profile` text follows directly after the [Setting] keys, so plain key
        // lines in it land in that section.
        WriteProfile("[Setting]\nATMode=" + std::to_string(chip::NumberOf(atMode)) + "\nOutputType=1\n" + profile);
        // The makers have to be registered before InitInstance. They replace the two editor
        // windows by the fakes and note the pointer each time a window is made.
        app.SetWindowRegistration([this](CMainFrame& f) {
            f.SetWindowMaker(WindowKind::kFileList, [this](IEditorHost& mf) {
                fileList = new FakeFileList;
                return mf.MakeEditorFrame(WindowKind::kFileList, fileList);
            });
            f.SetWindowMaker(WindowKind::kScore, [this](IEditorHost& mf) {
                score = new CountingScore;
                return mf.MakeEditorFrame(WindowKind::kScore, score);
            });
        });
        // A failed ASSERT leaves just this function, not the test that called it. `frame` is then
        // still null, which TearDown allows for.
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        bar = frame->GetControlBar();
        ASSERT_NE(bar, nullptr);
        InstallDevicePlayImages(&images);
        // Boxes and flags left by the start of the program are cleared last, so that a test counts
        // from zero.
        ui.boxes.clear();
        g_repeatOn = 0;
        g_notifyBusy = 0;
        g_fileImageLoaded = 0;
    }
    void TearDown() override
    {
        // The engine is stopped while the frame and the counting images still exist, since its
        // worker may be using both. The null check covers a start that failed and a test that has
        // already ended the program.
        if (frame) frame->GetMidiOutCtrl().Stop();
        g_repeatOn = 0;
        g_fileImageLoaded = 0;
        StartupTest::TearDown();
    }
    CZR1Doc* NewSong()
    {
        // The application takes ownership of the song. The pointer returned below is borrowed and
        // holds until the document is replaced or the program ends.
        app.SetDocument(std::make_unique<CZR1Doc>());
        frame->UpdateControlBar();
        return app.GetDocument();
    }
    // The answer comes from the command's enable rule and not from the button, so it does not
    // depend on whether the bar has been updated since the last change.
    bool Enabled(int id) { return frame->Router().Query(id).IsEnabled(); }
    void Pump()
    {
        // Several rounds are run so that events posted by the handlers of one round are handled
        // too.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

// ---------------------------------------------------------------------------
// The boxes and their values

TEST_F(TransportTest, TheBarsControlsAreFoundByIdAndKeyAndTempoControlGiveTheirValues)
{
    Start(2);
    for (int id : {ctl::kCtrlBarRewind, ctl::kCtrlBarStop, ctl::kCtrlBarPlay, ctl::kCtrlBarRepeat,
                   ctl::kCtrlBarPosition, ctl::kCtrlBarTempo, ctl::kCtrlBarTempoUpDown, ctl::kCtrlBarPhLabel,
                   ctl::kCtrlBarSection, ctl::kCtrlBarOverallPartial, ctl::kCtrlBarTimebase,
                   ctl::kCtrlBarTimebaseUpDown, ctl::kCtrlBarTcLabel, ctl::kCtrlBarTempoControl,
                   ctl::kCtrlBarKcLabel, ctl::kCtrlBarKeyControl})
        EXPECT_NE(FindByCtrlId(frame->Bar(DialogBar::kControl), id), nullptr) << id;
    EXPECT_FALSE(bar->Play()->icon().isNull());
    // The transport pictures are drawn once and shared by id.
    for (int id : {kIconPlay, kIconRewind, kIconStop}) {
        EXPECT_FALSE(ResourceIcon(id).isNull()) << id;
        // Equal cache keys mean that both calls returned the same shared picture; an icon drawn
        // anew would have a key of its own.
        EXPECT_EQ(ResourceIcon(id).cacheKey(), ResourceIcon(id).cacheKey()) << id;
    }
    EXPECT_TRUE(ResourceIcon(2063).isNull());
    // The 25 entries run from -12 to +12, and the value is the shown number plus 12: "-12" gives
    // 0, "0" gives 12 and "+1" gives 13.
    EXPECT_EQ(bar->KeyControl()->count(), 25);
    EXPECT_EQ(bar->KeyControl()->currentText(), "0");
    // The 61 entries run from 70 to 130 in steps of one, so the value is the index plus 70: index
    // 30 gives 100.
    EXPECT_EQ(bar->TempoControl()->count(), 61);
    EXPECT_EQ(bar->TempoControl()->currentText(), "100");

    for (auto [text, value] : {std::pair{"+12", 24}, {"0", 12}, {"-12", 0}, {"+1", 13}}) {
        bar->KeyControl()->setCurrentText(text);
        EXPECT_EQ(frame->GetKeyControlValue(), value) << text;
    }
    bar->KeyControl()->setEnabled(false);
    // The loop left "+1" in the box, worth 13. Getting 12 therefore shows that a disabled box
    // counts as "0" whatever it displays.
    EXPECT_EQ(frame->GetKeyControlValue(), 12) << "disabled";
    for (auto [index, value] : {std::pair{0, 70}, {30, 100}, {60, 130}}) {
        bar->TempoControl()->setCurrentIndex(index);
        EXPECT_EQ(frame->GetTempoControlValue(), value);
    }
    bar->TempoControl()->setEnabled(false);
    // Index 60, worth 130, is still selected here, so 100 can come only from the disabled state.
    EXPECT_EQ(frame->GetTempoControlValue(), 100) << "disabled";
}

TEST_F(TransportTest, TheSectionBoxListsTheSetMarksInItsOrderAndKeepsTheSelection)
{
    Start(2);
    CZR1Doc* doc = NewSong();
    // The marks are set in an order that is neither that of their kinds nor that of their
    // positions, so the list below can match only if the box applies its own order.
    doc->SetMarkerPoint(7, 1000, 0); // Refrain
    doc->SetMarkerPoint(1, 10, 0);   // Intro.
    doc->SetMarkerPoint(3, 500, 0);  // A Melody
    frame->RefreshSectionCombo();
    EXPECT_EQ(Items(bar->Section()), (QStringList{"Overall", "A Melody", "Intro.", "Refrain"}));
    bar->Section()->setCurrentText("Intro.");
    // The result is the kind of the mark and not its place in the list: "Intro." is entry 2 here
    // but kind 1.
    EXPECT_EQ(frame->GetSelectedSection(), 1);

    // New marks: the list grows around the kept selection.
    doc->SetMarkerPoint(4, 700, 0); // B Melody
    doc->SetMarkerPoint(5, 800, 0); // Bridge
    doc->SetMarkerPoint(6, 900, 0); // Interlude
    doc->SetMarkerPoint(2, 1200, 0); // Ending
    frame->RefreshSectionCombo();
    EXPECT_EQ(Items(bar->Section()), (QStringList{"Overall", "A Melody", "B Melody", "Intro.", "Ending", "Interlude",
                                                  "Bridge", "Refrain"}));
    // "Intro." has moved from entry 2 to entry 3, so a selection kept by index would now show "B
    // Melody".
    EXPECT_EQ(bar->Section()->currentText(), "Intro.");
    // The selected mark goes: back to "Overall".
    doc->SetMarkerPoint(1, -1, 0);
    frame->RefreshSectionCombo();
    EXPECT_EQ(bar->Section()->currentText(), "Overall");
    EXPECT_EQ(frame->GetSelectedSection(), 0);
    EXPECT_EQ(frame->GetPlayState(), 0);
}

TEST_F(TransportTest, MelodyClassesChooseOverallOrPartialInstead)
{
    Start(1, chip::kZr5, "", 2);
    ASSERT_EQ(app.GetZRMode(), chip::kZr5);
    // One mark is set so that the section box has something to offer. The zero expected further
    // down then comes from the contents class and not from an empty song.
    NewSong()->SetMarkerPoint(3, 500, 0);
    frame->RefreshSectionCombo();
    EXPECT_EQ(Items(bar->OverallPartial()), (QStringList{"Overall", "Partial"}));
    EXPECT_EQ(bar->OverallPartial()->currentText(), "Partial") << "chip mode 5";
    EXPECT_EQ(frame->GetPlayState(), 1);
    EXPECT_TRUE(frame->IsPartialPlay());
    bar->OverallPartial()->setCurrentIndex(0);
    EXPECT_EQ(frame->GetPlayState(), 0) << "1 only on \"Partial\"";
    EXPECT_FALSE(frame->IsPartialPlay());
    bar->Section()->setCurrentIndex(bar->Section()->count() - 1);
    EXPECT_EQ(frame->GetSelectedSection(), 0) << "no sections in classes 1 and 7";
    frame->UpdateControlBar();
    // isHidden tells whether the control itself was hidden. isVisible would be false for both
    // boxes here, because the frame is never shown in this test.
    EXPECT_TRUE(bar->Section()->isHidden());
    EXPECT_FALSE(bar->OverallPartial()->isHidden());
}

// ---------------------------------------------------------------------------
// Enable rules, Play and Space

TEST_F(TransportTest, PlayAndRewindNeedRestAndASourceStopNeedsPlay)
{
    Start(2);
    EXPECT_FALSE(Enabled(kTransportPlay));
    EXPECT_FALSE(Enabled(kTransportRewind));
    EXPECT_FALSE(Enabled(kTransportStop));

    frame->SetFileListFilled(true);
    EXPECT_TRUE(Enabled(kTransportPlay)) << "File List files are a source";
    // The list is emptied again so that the results below come from the song alone.
    frame->SetFileListFilled(false);

    NewSong();
    EXPECT_TRUE(Enabled(kTransportPlay));
    EXPECT_TRUE(Enabled(kTransportRewind));
    EXPECT_FALSE(Enabled(kTransportStop));

    // Execute runs the command through its enable rule, as the button and the menu do, so the rule
    // and the action are checked together.
    ASSERT_TRUE(frame->Router().Execute(kTransportPlay));
    EXPECT_EQ(images.songs, 1) << "the open song reached the engine";
    EXPECT_FALSE(frame->IsStopped());
    EXPECT_TRUE(Enabled(kTransportStop));
    EXPECT_FALSE(Enabled(kTransportPlay));
    EXPECT_FALSE(Enabled(kTransportRewind));
    EXPECT_FALSE(bar->Section()->isEnabled()) << "nothing to change while playing";

    ASSERT_TRUE(frame->Router().Execute(kTransportStop));
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_TRUE(Enabled(kTransportPlay));
}

TEST_F(TransportTest, SpaceTogglesPlayExceptOnTheRepeatButton)
{
    Start(2);
    NewSong();
    frame->CloseSplash();
    frame->show();
    QApplication::setActiveWindow(frame);
    // Keyboard focus exists only in an active window, so the key presses below would have no
    // proper target before this wait has succeeded.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    // A disabled widget cannot take the focus in Qt. The buttons are brought in line with the new
    // song first, and again after each stop so that the next round starts from enabled controls.
    frame->Router().UpdateAll();

    for (QWidget* w : {static_cast<QWidget*>(bar->Play()), static_cast<QWidget*>(bar->Position())}) {
        SCOPED_TRACE(CtrlId(w));
        // The counter runs on through both rounds, so each round compares with its own starting
        // value.
        const int before = images.songs;
        w->setFocus();
        Pump();
        QTest::keyClick(w, Qt::Key_Space);
        EXPECT_EQ(images.songs, before + 1);
        EXPECT_FALSE(frame->IsStopped());
        // Play hands the focus to Stop; Space there stops.
        QWidget* focus = QApplication::focusWidget();
        // The focus is looked up instead of assumed, and the second Space goes to whatever widget
        // holds it, as a key press by the user would.
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(CtrlId(focus), ctl::kCtrlBarStop);
        QTest::keyClick(focus, Qt::Key_Space);
        EXPECT_TRUE(frame->IsStopped());
        frame->Router().UpdateAll();
    }

    const int songs = images.songs;
    bar->Repeat()->setFocus();
    Pump();
    QTest::keyClick(bar->Repeat(), Qt::Key_Space);
    EXPECT_EQ(images.songs, songs) << "Space on the repeat button does not play";
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_EQ(g_repeatOn, 1) << "the button took the key itself";
}

TEST_F(TransportTest, AFileListFileIsReadAndSentOnceWhileItsImageIsLoaded)
{
    Start(2);
    const std::string path = dir.File("tune.mmf");
    // The bytes need not form a playable file, because the counting images look at nothing but the
    // call.
    WriteAll(path, "MMMD-file-image");
    frame->SetFileListFilled(true);
    frame->OpenWindow(WindowKind::kFileList);
    ASSERT_NE(fileList, nullptr);
    // No song is open in this test, so the selected file is what Play has to work with.
    fileList->selected = path;

    ASSERT_TRUE(frame->Router().Execute(kTransportPlay));
    EXPECT_EQ(images.fileLoads, 1);
    EXPECT_EQ(images.starts, 1);
    EXPECT_EQ(frame->GetPlayListPath(), path);
    frame->Router().Execute(kTransportStop);

    // The file is not read again: gone from the disk, it still plays.
    std::filesystem::remove(path);
    ASSERT_TRUE(frame->Router().Execute(kTransportPlay));
    EXPECT_EQ(images.fileLoads, 1) << "sent once";
    // The second start without a second load shows that the image already on the device was used,
    // keyed by the unchanged path.
    EXPECT_EQ(images.starts, 2);
    frame->Router().Execute(kTransportStop);

    // Another file that cannot be read: no load, no start, and a message
    // that names it.
    fileList->selected = dir.File("missing.mmf");
    // Execute still returns true here: the command was enabled and handled, and the failure shows
    // in the message and the stopped state.
    ASSERT_TRUE(frame->Router().Execute(kTransportPlay));
    EXPECT_EQ(images.fileLoads, 1);
    EXPECT_EQ(images.starts, 2);
    // Exactly one box also proves that the two plays before passed without a message.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].id, msg::kPlayFileUnreadable);
    EXPECT_NE(ui.boxes[0].text.find(fileList->selected), std::string::npos) << ui.boxes[0].text;
    EXPECT_TRUE(frame->IsStopped());
}

// ---------------------------------------------------------------------------
// Notifications

TEST_F(TransportTest, TheEndOfPlayRepeatsFromTheSectionStartOrStops)
{
    Start(2);
    CZR1Doc* doc = NewSong();
    doc->EditTempoMap().Reset(500000, 480);
    // With 500000 microseconds to a quarter note of 480 ticks, tick 960 lies two quarter notes in,
    // which is 1000 ms before the start offset is added.
    doc->SetMarkerPoint(3, 960, 0);
    frame->RefreshSectionCombo();
    const int start = doc->GetMarkerTimeMs(3, 0) + doc->GetStartOffsetMs();
    // The start must differ from zero, or a restart at the section could not be told from one at
    // the beginning of the song.
    ASSERT_GT(start, 0);

    // A clock that stands still: the engine's position is exactly where it
    // was told to restart.
    TMidiOutCtrl::Environment env;
    env.now = [] { return uint32_t(5000000); };
    // The sleep takes real time although the clock stands still, so the worker gives way to the
    // test instead of spinning.
    env.sleep = [](unsigned) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    frame->GetMidiOutCtrl().SetEnvironment(env);
    g_playPosition = 0;
    frame->Router().UpdateAll();
    bar->Repeat()->defaultAction()->trigger();
    ASSERT_EQ(g_repeatOn, 1);
    ASSERT_TRUE(frame->Router().Execute(kTransportPlay));
    ASSERT_FALSE(frame->IsStopped());
    // Played from the song's start; the section chosen since is where the
    // repeat goes.
    bar->Section()->setCurrentText("A Melody");
    ASSERT_EQ(frame->GetSelectedSection(), 3);
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The worker reaches its position on its own thread, so the test polls with a limit of five
    // seconds. Seeing 0 first makes sure that the later value comes from the restart and was not
    // there before.
    while (frame->GetMidiOutCtrl().GetPosition() != 0 && std::chrono::steady_clock::now() < settle)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(frame->GetMidiOutCtrl().GetPosition(), 0);
    // The end notice is passed in by hand, since with a clock that stands still the song never
    // reaches its end.
    frame->OnPlayerNotify(WM_PLAY_END, kPlayEndCode, 0);
    EXPECT_FALSE(frame->IsStopped()) << "repeat keeps playing";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frame->GetMidiOutCtrl().GetPosition() != start && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(frame->GetMidiOutCtrl().GetPosition(), start) << "restarted at the section's start";

    ASSERT_TRUE(frame->Router().Execute(kTransportStop));
    frame->Router().UpdateAll();
    // The same action switches repeat off again, so the second end of play has to stop the engine.
    bar->Repeat()->defaultAction()->trigger();
    ASSERT_EQ(g_repeatOn, 0);
    ASSERT_TRUE(frame->Router().Execute(kTransportPlay));
    frame->OnPlayerNotify(WM_PLAY_END, kPlayEndCode, 0);
    EXPECT_TRUE(frame->IsStopped());
}

TEST_F(TransportTest, AfterAnEndOfPlayOrAStopTheViewsNoLongerFollowThePlay)
{
    Start(2);
    NewSong();
    frame->OpenWindow(WindowKind::kScore);
    ASSERT_NE(score, nullptr);

    // An end notice that finds the engine at rest has nothing to repeat:
    // the play ended by itself.
    g_repeatOn = 1;
    // Tracking is switched on by hand, without a play, so that the notice is what must switch it
    // off.
    frame->SetPlayTracking(true);
    ASSERT_TRUE(frame->IsStopped());
    frame->OnPlayerNotify(WM_PLAY_END, kPlayEndCode, 0);
    EXPECT_FALSE(frame->IsPlayTracking());

    // A position notice still waiting when the play stops is not taken.
    g_repeatOn = 0;
    frame->SetPlayTracking(true);
    // Posting leaves the notice in the queue, where it stays until Pump runs after the stop. A
    // direct call to OnPlayerNotify would be handled before the stop and would miss the case.
    frame->PostMessage(frame, WM_PLAY_TICK, kPlayTickCode, 0);
    frame->StopPlayback();
    EXPECT_FALSE(frame->IsPlayTracking());
    // The counter is cleared after the stop, so a refresh made by the stop itself does not count
    // against the late notice.
    score->refreshes = 0;
    Pump();
    EXPECT_FALSE(frame->IsPlayTracking());
    EXPECT_EQ(score->refreshes, 0);
}

TEST_F(TransportTest, TicksRefreshTheViewsUnlessARefreshIsRunningAndMessagesShowTheirBoxes)
{
    Start(2);
    NewSong();
    frame->OpenWindow(WindowKind::kScore);
    ASSERT_NE(score, nullptr);
    score->refreshes = 0;
    frame->OnPlayerNotify(WM_PLAY_TICK, kPlayTickCode, 0);
    EXPECT_EQ(score->refreshes, 1);
    // The flag has to be down again when the handler returns, or the next ticks would be dropped
    // as if a refresh were still running.
    EXPECT_EQ(g_notifyBusy, 0);
    g_notifyBusy = 1;
    frame->OnPlayerNotify(WM_PLAY_TICK, kPlayTickCode, 0);
    EXPECT_EQ(score->refreshes, 1) << "dropped while a refresh runs";
    g_notifyBusy = 0;

    // The code of the notice is the id of the message to show, here 7002.
    frame->PostMessage(frame, WM_PLAY_MESSAGE, 7002, 0);
    Pump();
    EXPECT_TRUE(Shown(7002));

    // A waiting progress notice is dropped by code 10.
    frame->PostMessage(frame, WM_PLAY_PROGRESS, 4, 0);
    frame->OnPlayerNotify(WM_PLAY_PROGRESS, kPlayProgressCode, 0);
    // Cleared after the direct call, so that what is counted from here on can come only from the
    // queue.
    score->refreshes = 0;
    Pump();
    EXPECT_EQ(score->refreshes, 0) << "the waiting notice was dropped";
}

// The ZR-1 sequencer steps every millisecond and the ZR-2 timer every 10 ms
// to keep their time; the views follow the play at the device timer's pace
// of chip modes 3 and 5 all the same: over a second of play a handful of
// refreshes, not one for each step.
TEST_F(TransportTest, ASecondOfChipModeOneOrTwoPlayRefreshesTheViewsAFewTimes)
{
    // Each mode needs its own start of the program, so the loop body opens, plays and closes
    // everything itself instead of leaving the end to TearDown.
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(mode);
        ScopedFakeMidi midi;
        // The ports have to exist before Start, so that the program finds them when it comes up.
        midi.midi.AddOutput("Synth");
        midi.midi.AddInput("Tavrin QDL Driver");
        Start(2, mode);
        const std::string path = dir.File("long.mid");
        WriteAll(path, GeneratedSong({0}, 10, 960)); // ten notes of a second each
        auto doc = std::make_unique<CZR1Doc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        app.SetDocument(std::move(doc));
        frame->OpenWindow(WindowKind::kScore);
        ASSERT_NE(score, nullptr);

        LockstepClock clock;
        frame->GetMidiOutCtrl().SetEnvironment(clock.Environment());
        ASSERT_TRUE(frame->Router().Execute(kTransportPlay));
        ASSERT_FALSE(frame->IsStopped());
        // Notices from the start of play are handled first, so the count begins with the measured
        // second.
        Pump();
        score->refreshes = 0;
        const uint32_t start = clock.Now();
        // This is a second of the clock's time and not of real time. It passes in steps of
        // whatever the worker sleeps: about a thousand rounds at 1 ms, about a hundred at 10 ms.
        while (clock.Now() - start < 1000) {
            ASSERT_TRUE(clock.WaitForSleep()) << "the play went on for " << clock.Now() - start << " ms";
            // The worker is parked while the events run, so ticks it posted are handled before it
            // can post more. Without this they would pile up in the queue and the count would
            // depend on the speed of the machine.
            Pump();
            clock.Wake();
        }
        // The count is taken before Release, because a worker that runs freely can post further
        // ticks.
        const int refreshes = score->refreshes;
        // Released before the stop, since a worker still parked in its sleep could not come to an
        // end.
        clock.Release();
        frame->StopPlayback();
        // One refresh more or less is allowed, because the measured second need not begin on a
        // beat of the follow interval. An interval of 50 ms, for example, would allow 19 to 21.
        EXPECT_LE(refreshes, int(1000 / kPlayFollowIntervalMs) + 1);
        EXPECT_GE(refreshes, int(1000 / kPlayFollowIntervalMs) - 1) << "the views follow the play";
        // The environment's functions point into `clock`, which is destroyed at the end of this
        // round.
        frame->GetMidiOutCtrl().SetEnvironment({});
        app.ExitInstance();
        // The frame is gone after ExitInstance. Null keeps TearDown from stopping the engine
        // through it when this was the last round.
        frame = nullptr;
        score = nullptr;
    }
}

// Counts the paint events of one widget.
class PaintCount : public QObject {
public:
    // The counter must be destroyed before the widget, because the destructor reaches back to it.
    // As a local of the test it is gone before TearDown takes the frame apart.
    explicit PaintCount(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~PaintCount() override { m_widget->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // False passes the event on, so the widget still paints itself and the count does not
        // alter what is measured.
        return false;
    }

private:
    QWidget* m_widget;
};

TEST_F(TransportTest, ATickPaintsAtOnceWhatWaitsForPaintingAndNothingElse)
{
    Start(2);
    NewSong();
    frame->CloseSplash();
    frame->show();
    // Qt delivers paint events to exposed windows, so the counts mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // The paints of the first showing are used up before the counters are attached.
    Pump();
    PaintCount position(bar->Position());
    PaintCount play(bar->Play());
    // update() merely queues a paint; whether it is carried out by the tick or later by the event
    // loop is what the counts tell apart.
    bar->Position()->update();
    frame->OnPlayerNotify(WM_PLAY_TICK, kPlayTickCode, 0);
    EXPECT_EQ(position.paints, 1) << "painted by the tick itself, before the event loop runs";
    EXPECT_EQ(play.paints, 0) << "an unchanged control is not painted again";
    Pump();
    EXPECT_EQ(position.paints, 1) << "nothing was left for the event loop";
}

TEST_F(TransportTest, ALostBoardOffersTheChangedSongBeforeTheProgramEnds)
{
    Start(2);
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    AnsweringBoard board(pty);
    app.WriteProfileString(settings::kSectionSetting, "COM1Device", pty.SlavePath());
    app.SetBoardReadTimeout(300);
    ASSERT_TRUE(app.OpenComPort(1));
    CZR1Doc* doc = NewSong();
    doc->SetModified(0);
    ui.boxes.clear();
    // The answers are used in the order of the boxes: OK for the report of the lost board (7081),
    // then No to the offer to save (7091).
    ui.answers = {kIdOk, kIdNo};
    try {
        frame->OnPlayerNotify(WM_BOARD_POLL, 0, 1);
        // The end of the program arrives as an exception, which keeps the test process alive.
        // Reaching this line means that the handler returned normally.
        ADD_FAILURE() << "the program went on";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.status, CKwtApp::kDeviceFailureExitStatus);
    }
    EXPECT_TRUE(Shown(7081));
    EXPECT_TRUE(Shown(7091)) << "the changed song was offered";
    app.OpenComPort(0);
}

TEST_F(TransportTest, PlayOnASilentBoardOffersTheChangedSongBeforeTheProgramEnds)
{
    Start(2);
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    AnsweringBoard board(pty);
    app.WriteProfileString(settings::kSectionSetting, "COM1Device", pty.SlavePath());
    app.SetBoardReadTimeout(300);
    ASSERT_TRUE(app.OpenComPort(1));
    // Output type 0 makes the board the play target, reported as 1 below, in place of the type 1
    // that Start wrote.
    app.WriteProfileValue(settings::kOutputType, 0);
    ASSERT_EQ(frame->GetPlayTarget(), 1);
    CZR1Doc* doc = NewSong();
    doc->SetModified(0); // changed ...
    doc->SetModified(4); // ... and its image on the device
    // The song counts as changed for saving but not for the device, so Play has no new image to
    // send and meets the silence while starting the old one.
    ASSERT_FALSE(doc->IsModified(2));
    // The board falls silent only now, because opening the port above needed its answers.
    board.answering = false;
    ui.boxes.clear();
    ui.answers = {kIdOk, kIdNo};
    try {
        frame->OnCtrlBarPlay();
        ADD_FAILURE() << "the program went on";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.status, CKwtApp::kDeviceFailureExitStatus);
    }
    EXPECT_TRUE(Shown(7081));
    EXPECT_TRUE(Shown(7091));
    board.answering = true;
    app.OpenComPort(0);
}

TEST_F(TransportTest, StopWithTheBoardAsTargetAndNoLinkChangesNoPollState)
{
    Start(2, chip::kZr5, "");
    app.WriteProfileValue(settings::kOutputType, 0);
    ASSERT_EQ(frame->GetPlayTarget(), 1);
    NewSong();
    EXPECT_TRUE(frame->IsStopped());
    // The handler is called directly: at rest the Stop command is disabled, so the router is not
    // the way to reach this case.
    frame->OnCtrlBarStop();
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_FALSE(frame->IsBoardPollRunning());
}

// ---------------------------------------------------------------------------
// Time base and FMM mode

TEST_F(TransportTest, Zr2TimebaseStepsOutsideTheTableAreRefused)
{
    Start(2, chip::kZr2);
    ASSERT_EQ(app.GetZRMode(), chip::kZr2);
    NewSong();
    CUpDown* upDown = bar->TimebaseUpDown();
    ASSERT_TRUE(upDown->isEnabled());
    EXPECT_EQ(upDown->GetMaximum(), 3);
    // SetPos places the index without the program's check; Step is the path on which a change can
    // be refused.
    upDown->SetPos(3);
    upDown->Step(1);
    EXPECT_EQ(upDown->GetPos(), 3) << "index 4 refused";
    upDown->SetPos(0);
    upDown->Step(-1);
    EXPECT_EQ(upDown->GetPos(), 0) << "index -1 refused";
    upDown->Step(1);
    EXPECT_EQ(upDown->GetPos(), 1);
    // Index 1 of the table stands for a time base of 2 ms, so an accepted step reaches the song as
    // well as the box.
    EXPECT_EQ(app.GetDocument()->GetTimebaseMs(), 2);
}

TEST_F(TransportTest, Zr3TimebaseIsLimitedAndRewritesTheDeviceEvents)
{
    Start(2, chip::kZr3);
    CZR1Doc* doc = NewSong();
    // The arithmetic below rests on this value: the device event carries the time base in
    // microseconds times 480.
    ASSERT_EQ(doc->GetSetup().GetTimebase(), 480);
    doc->SetTimebaseMicros(1000);
    const uint8_t device[11] = {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x00, 0x00, 0x00, 0xF7};
    const uint8_t tempo[6] = {0xFF, 0x51, 0x03, 0x00, 0x00, 0x00};
    // The order matters, since the two pointers below are taken from the front and the back of the
    // list. They are read again after each change, so the events have to be rewritten in place and
    // not replaced.
    doc->EditMidiList().push_back(new CMidiEvent(0, 0, 6, tempo));
    doc->EditMidiList().push_back(new CMidiEvent(0, 0, 11, device));
    const CMidiEvent* tempoEvent = doc->GetMidiList().front();
    const CMidiEvent* deviceEvent = doc->GetMidiList().back();

    frame->OnCtrlBarTimebase(40000);
    // 40000 * 480 = 19,200,000 does not fit in 24 bits. The limit is 16777215 / 480 = 34952.5,
    // rounded down.
    EXPECT_EQ(doc->GetTimebaseMicros(), 34952) << "16777215 / 480";

    frame->OnCtrlBarTimebase(4000); // 480 * 4000 = 1,920,000: three groups
    // Three groups of seven bits reach up to 2,097,151. 1,920,000 is stored as 117, 24 and 0, so
    // the event keeps its eleven bytes and its length byte of 9.
    ASSERT_EQ(deviceEvent->m_length, 11u);
    EXPECT_EQ(deviceEvent->GetByte(1), 9);
    EXPECT_EQ((deviceEvent->GetByte(7) << 14) | (deviceEvent->GetByte(8) << 7) | deviceEvent->GetByte(9), 1920000);
    EXPECT_EQ(deviceEvent->GetByte(10), 0xF7);
    // The tempo event holds the time base itself, high byte first: 4000 is 00 0F A0.
    EXPECT_EQ((tempoEvent->GetByte(3) << 16) | (tempoEvent->GetByte(4) << 8) | tempoEvent->GetByte(5), 4000);

    frame->OnCtrlBarTimebase(5000); // 2,400,000: four groups
    // 2,400,000 is over 2,097,151 and needs a fourth group: 1, 18, 62 and 0. The event grows by
    // one byte, so the length byte becomes 10 and the closing F7 moves to index 11.
    ASSERT_EQ(deviceEvent->m_length, 12u);
    EXPECT_EQ(deviceEvent->GetByte(1), 10);
    EXPECT_EQ((deviceEvent->GetByte(7) << 21) | (deviceEvent->GetByte(8) << 14) | (deviceEvent->GetByte(9) << 7) |
                  deviceEvent->GetByte(10),
              2400000);
    EXPECT_EQ(deviceEvent->GetByte(11), 0xF7);
    EXPECT_EQ((tempoEvent->GetByte(3) << 16) | (tempoEvent->GetByte(4) << 8) | tempoEvent->GetByte(5), 5000);
}

TEST_F(TransportTest, FmmModeClearsTheMarksAndLocksTheSectionOnOverall)
{
    // Chip mode 1, whose player walks the song's events while it plays.
    ScopedFakeMidi midi;
    midi.midi.AddOutput("Synth");
    Start(2, chip::kZr1);
    CZR1Doc* doc = NewSong();
    doc->SetLoading(0);
    const uint8_t note[] = {0x90, 60, 100};
    doc->EditMidiList().push_back(new CMidiEvent(0, 480000, 3, note));
    doc->SetMarkerPoint(3, 500, 0);
    doc->SetMarkerPoint(4, 700, 0);
    frame->RefreshSectionCombo();
    // A section other than "Overall" is chosen first, so that the return to "Overall" is a visible
    // change.
    bar->Section()->setCurrentText("B Melody");
    ASSERT_FALSE(frame->IsFMMMode());

    ASSERT_TRUE(frame->Router().Execute(kToggleOverallOnly));
    EXPECT_TRUE(frame->IsFMMMode());
    EXPECT_TRUE(frame->Router().Query(kToggleOverallOnly).IsChecked());
    // All seven kinds are checked, though just two were set; -1 means that the kind has no mark.
    for (int kind = 1; kind <= 7; ++kind) EXPECT_EQ(doc->GetMarkerPoint(kind), -1) << kind;
    EXPECT_EQ(bar->Section()->currentText(), "Overall");
    EXPECT_FALSE(bar->Section()->isEnabled());
    // The mode is also written to the profile, not just held by the frame.
    EXPECT_EQ(app.GetProfileInt(settings::kSectionSetting, "FMMMode", 0), 1);

    ASSERT_TRUE(frame->Router().Execute(kToggleOverallOnly));
    EXPECT_FALSE(frame->IsFMMMode());
    EXPECT_TRUE(bar->Section()->isEnabled());

    // Toggled while the song plays, it stops the song first: the switch
    // rebuilds the event list the player walks (the gate of the song's
    // events stops it).
    ASSERT_TRUE(frame->Router().Execute(kTransportPlay));
    // Without a running play the stopped state below would prove nothing.
    ASSERT_FALSE(frame->IsStopped());
    ASSERT_TRUE(frame->Router().Execute(kToggleOverallOnly));
    EXPECT_TRUE(frame->IsStopped());
    EXPECT_TRUE(frame->IsFMMMode());
}
