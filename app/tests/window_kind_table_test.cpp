// The window kinds' table: every kind has its row, and the main frame's and
// the transport's walks over the open windows keep their orders (closing
// with the song and with the tool windows, the refreshes after event and
// voice edits, Rewind, Stop, and the edit controls while playing), as do the
// walks of the windows that open again as the profile says.
#include "app/tests/support/startup_fixture.h"

#include "app/command_ids.h"
#include "app/editor_window.h"
#include "app/mixer_ch16_dlg.h"
#include "app/transport.h"
#include "app/velocity_change_dlg.h"
#include "app/window_kind_table.h"
#include "playback/midi_out_ctrl.h"

#include <QApplication>
#include <QCloseEvent>

#include <set>
#include <string>
#include <vector>

// One namespace for the whole file: a unity batch puts it beside other tests.
namespace window_walks_test {

namespace {

using Walk = WindowWalk;
using WK = WindowKind;

// The dialog field is only a filler here: NameOf reads it just when isDialog is set. Dialog below
// fills the kind with kCount in the same way.
WalkMember Kind(WindowKind kind) { return {false, kind, SongDialog::kMixer}; }
WalkMember Dialog(SongDialog dialog) { return {true, WindowKind::kCount, dialog}; }

std::string NameOf(const WalkMember& m)
{
    // A missing class name gets a text of its own, because a std::string must not be built from a
    // null pointer.
    if (!m.isDialog) return InfoOf(m.kind).runtimeClass ? InfoOf(m.kind).runtimeClass : "(no row)";
    // Without a default label, a compiler that warns about unhandled enumerators points here when
    // a song dialog is added.
    switch (m.dialog) {
    case SongDialog::kMixer: return "mixer";
    case SongDialog::kMixerCh16: return "mixer16";
    case SongDialog::kAdministration: return "administration";
    case SongDialog::kVelocityChange: return "velocity";
    case SongDialog::kCount: break;
    }
    return "?";
}

// The walks are compared as lists of names, so a failed check prints readable text. This needs
// each name to stand for one member, which the first test checks for the windows' class names.
std::vector<std::string> Names(const std::vector<WalkMember>& members)
{
    std::vector<std::string> names;
    for (const WalkMember& m : members) names.push_back(NameOf(m));
    return names;
}

// What each walk visits, in its order: the windows' and dialogs' orders the
// program has always kept, written out here apart from the table.
struct ExpectedWalk {
    Walk walk;
    const char* name;
    std::vector<WalkMember> members;
};

const std::vector<ExpectedWalk>& ExpectedWalks()
{
    // Built at the first call and shared by reference from then on. A deliberate change of a
    // walk's order in the table has to be made here too, as nothing in this list is derived from
    // the table.
    static const std::vector<ExpectedWalk> walks = {
        {Walk::kCloseWithSong, "close with the song",
         {Kind(WK::kPianoRoll), Kind(WK::kEventList), Kind(WK::kTextScore), Kind(WK::kVoiceAssignMap),
          Kind(WK::kStreamPcmMap), Kind(WK::kGvExtendVoiceMap), Kind(WK::kGvScriptMap), Kind(WK::kEventDensity),
          Kind(WK::kStmSize), Kind(WK::kDirectPlay), Kind(WK::kScore)}},
        {Walk::kCloseWithTools, "close with the tool windows",
         {Kind(WK::kVoiceAssignMap), Kind(WK::kStreamPcmMap), Kind(WK::kGvExtendVoiceMap), Kind(WK::kGvScriptMap),
          Dialog(SongDialog::kMixer), Dialog(SongDialog::kMixerCh16), Dialog(SongDialog::kVelocityChange)}},
        {Walk::kEventEdit, "event edits",
         {Kind(WK::kScore), Kind(WK::kPianoRoll), Kind(WK::kEventList), Dialog(SongDialog::kMixer),
          Dialog(SongDialog::kMixerCh16), Kind(WK::kVoiceAssignMap), Kind(WK::kStreamPcmMap), Kind(WK::kFileList),
          Kind(WK::kGvExtendVoiceMap), Kind(WK::kGvScriptMap), Kind(WK::kEventDensity), Kind(WK::kStmSize),
          Kind(WK::kAccessLog)}},
        {Walk::kVoiceEdit, "voice edits",
         {Kind(WK::kScore), Kind(WK::kPianoRoll), Kind(WK::kVoiceListZr1), Kind(WK::kVoiceListZr2),
          Kind(WK::kVoiceListZr3), Dialog(SongDialog::kMixer), Dialog(SongDialog::kMixerCh16),
          Kind(WK::kVoiceAssignMap), Kind(WK::kStreamPcmMap), Kind(WK::kFileList), Kind(WK::kGvExtendVoiceMap),
          Kind(WK::kGvScriptMap)}},
        {Walk::kRewind, "Rewind", {Kind(WK::kScore), Kind(WK::kPianoRoll)}},
        {Walk::kStop, "Stop", {Kind(WK::kFileList), Kind(WK::kGvExtendVoiceMap), Kind(WK::kGvScriptMap)}},
        {Walk::kStopNotice, "Stop's notice", {Kind(WK::kPianoRoll), Kind(WK::kScore)}},
        {Walk::kIdleEdit, "edit while idle",
         {Kind(WK::kTextScore), Dialog(SongDialog::kMixer), Dialog(SongDialog::kMixerCh16)}},
        // The Voice Lists of chip modes 1 and 2 at start-up; the song's
        // windows, then the mixer, with its Score Window.
        {Walk::kReopenAtStart, "reopened at start", {Kind(WK::kVoiceListZr1), Kind(WK::kVoiceListZr2)}},
        {Walk::kReopenWithScore, "reopened with the Score Window",
         {Kind(WK::kPianoRoll), Kind(WK::kEventList), Kind(WK::kTextScore), Dialog(SongDialog::kMixer)}},
    };
    return walks;
}

} // namespace

TEST(WindowKindTable, EveryKindHasItsRowWithAFrameClassOfItsOwn)
{
    // Collects the class names of the rows seen so far; insert reports false for a name that is
    // already there.
    std::set<std::string> classes;
    for (int k = 0; k < kWindowKindCount; ++k) {
        const WindowKindInfo& row = InfoOf(WindowKind(k));
        EXPECT_EQ(int(row.kind), k) << "kind " << k << " has no row of its own: add it to app/window_kind_table.cpp";
        // This must be an ASSERT: the lines below print the name and build a string from it, which
        // a null pointer does not allow.
        ASSERT_NE(row.runtimeClass, nullptr) << "kind " << k << " has no row";
        EXPECT_NE(row.title, nullptr) << row.runtimeClass;
        EXPECT_NE(row.titleId, 0) << row.runtimeClass;
        EXPECT_FALSE(row.defaultRect.isEmpty()) << row.runtimeClass;
        // The Voice Lists of the three chip modes share a title, never a
        // profile key.
        EXPECT_TRUE(classes.insert(row.runtimeClass).second) << row.runtimeClass << " twice";
    }
}

TEST(WindowKindTable, EverySongDialogHasItsRowAtItsSlot)
{
    // The row stores its own dialog value, so comparing it with the index finds rows that stand in
    // another order than the enumeration.
    for (std::size_t d = 0; d < kSongDialogCount; ++d)
        EXPECT_EQ(std::size_t(InfoOf(SongDialog(d)).dialog), d) << "song dialog " << d << " has no row of its own";
}

TEST(WindowKindTable, NoTwoMembersOfAWalkShareAPlace)
{
    for (int w = 0; w < kWindowWalkCount; ++w) {
        // The set is new for every walk, as the same place number may be used in different walks.
        std::set<int> places;
        auto take = [&](const WalkPlaces& p, const std::string& who) {
            const int place = p.At(Walk(w));
            // Place 0 means that the walk does not visit the member. Many rows may have it, so it
            // must not go into the set.
            if (place == 0) return;
            EXPECT_TRUE(places.insert(place).second) << who << " shares place " << place << " of walk " << w;
        };
        // Windows and dialogs are entered in one set because a walk mixes them: event edits visit
        // the mixer between the Event List and the Voice Assign Map.
        for (const WindowKindInfo& row : WindowKindRows()) take(row.walks, row.runtimeClass ? row.runtimeClass : "?");
        for (const SongDialogInfo& row : SongDialogRows()) take(row.walks, NameOf(Dialog(row.dialog)));
    }
}

TEST(WindowKindTable, EachWalkKeepsItsOrder)
{
    // Without this check a walk added to the enumeration but not to the list above would go
    // untested.
    ASSERT_EQ(ExpectedWalks().size(), std::size_t(kWindowWalkCount));
    for (const ExpectedWalk& expected : ExpectedWalks())
        EXPECT_EQ(Names(WalkOrder(expected.walk)), Names(expected.members)) << expected.name;
}

// What the reopen walks open again, by what the profile says was open and
// what is open now.
TEST(WindowKindTable, TheReopenWalksOpenWhatTheProfileSaysWasOpenAndIsNotOpen)
{
    using Step = ReopenStep;
    // A step is either a command or a window kind. A command step has kCount as its kind; a window
    // step has 0 as its command.
    const Step voiceList{cmd::kWindowVoiceList, WK::kCount};
    const Step mixer{cmd::kWindowMixer, WK::kCount};
    // Holds more names than the reopen walks visit, such as CVAMFrm, so the cases also show that a
    // saved name alone opens nothing.
    const std::set<std::string> everything = {"CChildFrame", "CPRollFrm", "CEListFrm", "CZR1TextScoreFrm",
                                              "CVListFrm", "CVListFrmZR2", "CVListFrmZR3", "CVAMFrm",
                                              "CAAMFrm", "CZR5UI_PlayListFrame", "CZRxAccessLogFrm",
                                              "CMixerDlg", "CMixerCh16Dlg", "CVelocityChangeDlg"};
    // saved holds the class names that the profile marks as open, and open the kinds that have a
    // window now. The steps are compared in order.
    struct Case {
        const char* what;
        Walk walk;
        std::set<std::string> saved;
        std::set<WindowKind> open;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"nothing saved", Walk::kReopenWithScore, {}, {}, {}},
        {"at start, everything saved: the Voice List command once", Walk::kReopenAtStart, everything, {},
         {voiceList}},
        {"at start, the ZR-2 list alone", Walk::kReopenAtStart, {"CVListFrmZR2"}, {}, {voiceList}},
        {"at start, the ZR-3/ZR-5 list is not reopened", Walk::kReopenAtStart, {"CVListFrmZR3", "CPRollFrm"}, {}, {}},
        {"with the Score Window, everything saved", Walk::kReopenWithScore, everything, {},
         {{0, WK::kPianoRoll}, {0, WK::kEventList}, {0, WK::kTextScore}, mixer}},
        {"with the Score Window, an open kind is left", Walk::kReopenWithScore, everything, {WK::kPianoRoll},
         {{0, WK::kEventList}, {0, WK::kTextScore}, mixer}},
        {"with the Score Window, the 16-channel mixer's value reopens nothing", Walk::kReopenWithScore,
         {"CMixerCh16Dlg", "CVAMFrm"}, {}, {}},
    };
    for (const Case& c : cases) {
        // Both questions are passed in as functions, so the steps can be checked with plain sets,
        // without a main frame or a profile.
        const auto wasOpen = [&c](const char* key) { return c.saved.count(key) != 0; };
        const auto isOpen = [&c](WindowKind kind) { return c.open.count(kind) != 0; };
        EXPECT_EQ(ReopenSteps(c.walk, wasOpen, isOpen), c.steps) << c.what;
    }
}

namespace {

using CallLog = std::vector<std::string>;

// A view that writes each call the frame and the transport make into the
// log, with its kind's frame class.
class LoggingView : public CEmptyView, public ITransportView {
public:
    // The log is held by reference, so it has to outlive the view. The same goes for the frame
    // below.
    LoggingView(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Refresh(const void*) override { m_log.push_back("refresh " + m_name); }
    void ScrollToStart() override { m_log.push_back("scroll " + m_name); }
    void OnPlayStopped() override { m_log.push_back("stopped " + m_name); }
    void EnableEditControls(bool enable) override
    {
        // On and off get different words, so a test that looks for "edit" does not count a window
        // whose controls were switched off.
        m_log.push_back(std::string(enable ? "edit " : "lock ") + m_name);
    }

private:
    CallLog& m_log;
    std::string m_name;
};

// A frame that writes its close into the log.
class LoggingFrame : public CEditorFrame {
public:
    // The view is made while the base class is being constructed, before m_log is set, so it has
    // to be given the parameter and not the member.
    LoggingFrame(IEditorHost& host, WindowKind kind, CallLog& log)
        : CEditorFrame(host, kind, new LoggingView(log, InfoOf(kind).runtimeClass)),
          m_log(log)
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The entry is written before the base class handles the event, so the log has the order
        // in which the closes arrive, whatever the handling sets off.
        m_log.push_back(std::string("close ") + InfoOf(Kind()).runtimeClass);
        CEditorFrame::closeEvent(event);
    }

private:
    CallLog& m_log;
};

// The log entries a walk's window kinds should make, in the walk's order.
CallLog Expected(Walk walk, const std::string& call)
{
    CallLog calls;
    // Dialogs are left out because the frame's real dialogs are used, and these write nothing into
    // the log. Of the three members of the idle edit walk, only the Text Score remains.
    for (const ExpectedWalk& e : ExpectedWalks())
        if (e.walk == walk)
            for (const WalkMember& m : e.members)
                if (!m.isDialog) calls.push_back(call + " " + NameOf(m));
    return calls;
}

} // namespace

// Every window kind is open as a logging frame when a test begins, so a window that a walk passes
// over shows up as a missing entry.
class WindowWalksTest : public StartupTest {
protected:
    CMainFrame* frame = nullptr;
    CallLog log;

    void SetUp() override
    {
        StartupTest::SetUp();
        WriteIni(2, 1, 1);
        WriteProfile("[Setting]\nOutputType=1\n");
        // The makers have to be in place before the windows are opened below, so the registration
        // is handed over before the start.
        app.SetWindowRegistration([this](CMainFrame& f) {
            for (int k = 0; k < kWindowKindCount; ++k)
                f.SetWindowMaker(WindowKind(k), [this, k](IEditorHost& host) {
                    // k is captured by value because the makers run long after the loop has ended;
                    // a reference to it would no longer be valid.
                    return new LoggingFrame(host, WindowKind(k), log);
                });
        });
        StartRunning(frame);
        for (int k = 0; k < kWindowKindCount; ++k) ASSERT_NE(frame->OpenWindow(WindowKind(k)), nullptr);
        // Lets the events that the opening has posted run now, so that what they log is cleared
        // with the rest and does not turn up in a test.
        QApplication::processEvents();
        log.clear();
    }
    void TearDown() override
    {
        // The frame is null when the start failed, and the base class still has to clean up then.
        if (frame) frame->GetMidiOutCtrl().Stop();
        StartupTest::TearDown();
    }
    // The entries of the log that begin with the call.
    CallLog Calls(const std::string& call) const
    {
        CallLog calls;
        // rfind with position 0 only matches at the beginning of the entry. The added space keeps
        // a call from matching a longer word that starts with it.
        for (const std::string& entry : log)
            if (entry.rfind(call + " ", 0) == 0) calls.push_back(entry);
        return calls;
    }
};

TEST_F(WindowWalksTest, TheRefreshesAfterEditsGoThroughTheOpenWindowsInTheirOrders)
{
    frame->UpdateEventViews();
    // The whole log is compared, not only its refreshes, so any other call to a window would fail
    // here too.
    EXPECT_EQ(log, Expected(Walk::kEventEdit, "refresh"));
    log.clear();
    frame->UpdateVoiceViews();
    EXPECT_EQ(log, Expected(Walk::kVoiceEdit, "refresh"));
}

TEST_F(WindowWalksTest, RewindStopAndTheControlBarReachTheWindowsThatFollowTheTransport)
{
    frame->OnCtrlBarRewind();
    // Only the scroll entries are compared, so Rewind may make other calls as well.
    EXPECT_EQ(Calls("scroll"), Expected(Walk::kRewind, "scroll"));
    log.clear();
    frame->OnCtrlBarStop();
    CallLog stop = Expected(Walk::kStop, "refresh");
    // Both sides list the refreshes first and the notices after them. The order within each group
    // is checked, but not how the two groups mix.
    for (const std::string& notice : Expected(Walk::kStopNotice, "stopped")) stop.push_back(notice);
    CallLog seen = Calls("refresh");
    for (const std::string& notice : Calls("stopped")) seen.push_back(notice);
    EXPECT_EQ(seen, stop);
    // Only "edit" entries are allowed for beyond the expected ones. A scroll, a lock or a close
    // would make the log longer than the sum.
    EXPECT_EQ(log.size(), stop.size() + Calls("edit").size()) << "Stop tells no other window";
    log.clear();
    frame->UpdateControlBar();
    EXPECT_EQ(Calls("edit"), Expected(Walk::kIdleEdit, "edit")) << "nothing plays: the edit controls are on";
}

TEST_F(WindowWalksTest, TheSongsWindowsCloseWithTheScoreWindowLastAndTheToolWindowsApart)
{
    // The dialogs are shown first, so that finding them invisible later proves that they were
    // hidden and not just never shown.
    frame->GetMixer()->show();
    frame->GetMixerCh16()->show();
    frame->GetVelocityChangeWindow()->show();
    // The windows of this walk are closed, but its dialogs are only hidden: the check below still
    // fetches them from the frame.
    frame->HideToolWindows();
    // Runs the pending events, so that closes still waiting in the queue are in the log before it
    // is read.
    QApplication::processEvents();
    EXPECT_EQ(Calls("close"), Expected(Walk::kCloseWithTools, "close"));
    for (const WalkMember& m : WalkOrder(Walk::kCloseWithTools)) {
        if (m.isDialog) {
            EXPECT_FALSE(frame->GetSongDialog(m.dialog)->isVisible()) << NameOf(m);
        }
    }
    // The walk that closes with the song also expects these four windows, which have just been
    // closed, so they are opened again and the log starts afresh.
    for (WindowKind kind : {WK::kVoiceAssignMap, WK::kStreamPcmMap, WK::kGvExtendVoiceMap, WK::kGvScriptMap})
        ASSERT_NE(frame->OpenWindow(kind), nullptr);
    log.clear();

    frame->CloseEditorWindows();
    QApplication::processEvents();
    EXPECT_EQ(Calls("close"), Expected(Walk::kCloseWithSong, "close"));
    // The voice lists, the File List and the File Access Log stay.
    for (int k = 0; k < kWindowKindCount; ++k) {
        // The expectation comes from the row itself: place 0 means the window is not in the walk
        // and must still be there, any other place that its slot is empty now.
        const bool closes = InfoOf(WindowKind(k)).walks.closeWithSong != 0;
        EXPECT_EQ(frame->GetWindow(WindowKind(k)) == nullptr, closes) << InfoOf(WindowKind(k)).runtimeClass;
    }
}

// What the reopen walks read back: every open window and every made song
// dialog under its row's class name, 1 when it was visible.
TEST_F(WindowWalksTest, TheWindowStatesAreWrittenUnderTheRowsClassNames)
{
    // Of the song dialogs only the mixer is shown, so it is the one expected with a 1 below; the
    // others are expected with a 0.
    frame->GetMixer()->show();
    ASSERT_TRUE(frame->SaveWindowStates());
    // SetUp has opened every kind, so each row must read 1. The fallback -1 tells a key that was
    // never written from one saved as 0.
    for (const WindowKindInfo& row : WindowKindRows())
        EXPECT_EQ(app.GetProfileInt("WindowState", row.runtimeClass, -1), 1) << row.runtimeClass;
    for (const SongDialogInfo& row : SongDialogRows()) {
        // A dialog that has not been made yet has no state to check.
        if (!frame->GetSongDialog(row.dialog)) continue;
        const int visible = row.dialog == SongDialog::kMixer ? 1 : 0;
        EXPECT_EQ(app.GetProfileInt("WindowState", row.runtimeClass, -1), visible) << row.runtimeClass;
        // The dialog keeps its placement under the same name.
        EXPECT_EQ(frame->GetSongDialog(row.dialog)->property("sqRuntimeClass").toString().toStdString(),
                  row.runtimeClass);
    }
    frame->GetMixer()->hide();
}

TEST_F(WindowWalksTest, TheSongDialogSlotsAreTheFramesDialogs)
{
    // The cast gives both sides the same pointer type, so the check is for the very same object
    // and not just for a dialog of the same class.
    EXPECT_EQ(frame->GetSongDialog(SongDialog::kMixer), static_cast<QWidget*>(frame->GetMixer()));
    EXPECT_EQ(frame->GetSongDialog(SongDialog::kMixerCh16), static_cast<QWidget*>(frame->GetMixerCh16()));
    EXPECT_EQ(frame->GetSongDialog(SongDialog::kVelocityChange),
              static_cast<QWidget*>(frame->GetVelocityChangeWindow()));
}

} // namespace window_walks_test
