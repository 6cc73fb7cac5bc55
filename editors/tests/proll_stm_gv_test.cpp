// The Piano Roll's stream-PCM and GV Sequence panes in the running
// application: hit tests, edge and move drags, erasing, the panpot, the
// track toggles and the reservation the device gets, the channel combos,
// wave and script drops, the GV notes' lengths and the script editor.
#include "editors/editor_windows.h"
#include "editors/gvse_view.h"
#include "editors/proll_frame.h"
#include "editors/proll_ids.h"
#include "editors/proll_view.h"
#include "editors/stm_view.h"

#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/gv_views.h"
#include "app/numeric_edits.h"
#include "app/panpot_dlg.h"
#include "app/tests/support/modal_driver.h"
#include "app/tests/support/startup_fixture.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/chunks/setup_data.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/voices/voice_assign_map.h"
#include "core/voices/voice_item.h"
#include "core/document/zr1_doc.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include <vector>

namespace {

// x of a tick at the initial zoom (50 px a column of 200 ticks).
int X(uint32_t tick) { return 120 + int(tick / 4); }

// Start builds the application, a fake MIDI device, the song and the window in that order. The
// tests then send Qt events to the panes and check the notes left in the document, the pane's
// state and the bytes sent to the device.
class PaneTest : public StartupTest {
protected:
    ScopedFakeMidi midi;
    CMainFrame* frame = nullptr;
    CZR1Doc* doc = nullptr;
    CPRollFrm* roll = nullptr;
    CSTMView* stm = nullptr;
    CGVSEView* gv = nullptr;

    // Chip mode, contents class, profile lines, GV, and what the song holds
    // before the window opens.
    void Start(ChipMode mode, int contentsClass = 3, const std::string& profile = "", bool gvOn = false,
               const std::function<void(CZR1Doc&)>& prepare = {})
    {
        // The scroll bars are fixed at 16 pixels so that the positions used in the tests hold on
        // any platform style.
        app.SetWindowRegistration([](CMainFrame& f) {
            CEditorMetrics m;
            m.hScrollHeight = m.vScrollWidth = 16;
            RegisterEditorWindows(f, m);
        });
        WriteProfile("[Setting]\nATMode=" + std::to_string(chip::NumberOf(mode)) + "\n" + profile);
        // The ini file has ZRMode=5 for each test. The mode a test asks for goes into the profile
        // and is set on the application and the song further down.
        WriteIni("ZRMode=5\nContentsClass=" + std::to_string(contentsClass) + "\nMakerID=1\nGV=" +
                 (gvOn ? "1" : "0") + "\n");
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->CloseSplash();
        // The fake device needs its ports and its reply before OpenConnection. The two checks that
        // follow make sure that the device was recognised, because tests for bytes that were not
        // sent would otherwise pass without any device.
        midi.midi.AddOutput("Tavrin QDL A Driver");
        midi.midi.AddInput("Tavrin QDL Driver");
        midi.midi.AddReply("Tavrin QDL A Driver", "Tavrin QDL Driver", {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07},
                           {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x03, 0xF7});
        ASSERT_EQ(frame->GetMidiOutCtrl().OpenConnection(1), 1);
        ASSERT_EQ(frame->GetMidiOutCtrl().FindDevice(0), TMidiOutCtrl::kQdlPair);

        app.SetZRMode(mode);
        if (gvOn) {
            app.SetGVAvailable(true);
            app.SetGVOn(true);
        }
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(mode);
        song->SetLoading(0);
        // 1000 microseconds a tick, so in these tests a tick is a millisecond unless a test sets
        // another timebase.
        song->SetTimebaseMicros(1000);
        doc = song.get();
        // The song is filled before the window opens, because the pane sets its track toggles from
        // the document at that moment.
        if (prepare) prepare(*doc);
        app.SetDocument(std::move(song));
        roll = dynamic_cast<CPRollFrm*>(frame->OpenWindow(WindowKind::kPianoRoll));
        ASSERT_NE(roll, nullptr);
        roll->Panes()->resize(800, 400);
        stm = roll->Panes()->StmPane();
        gv = roll->Panes()->GvPane();
        // Drops the messages of the start-up and the opening window, so that Sent shows only what
        // the test itself causes. It has to stay the last step.
        midi.midi.ClearSent();
    }
    void TearDown() override
    {
        // The runners are set through free functions and would outlive the test. Some of them
        // capture local variables by reference, so a runner left in place would use variables that
        // are gone.
        SetPRollMenuRunner(nullptr);
        SetGvScriptEditRunner(nullptr);
        StartupTest::TearDown();
    }

    std::vector<FakeMidiBackend::Bytes> Sent(uint8_t command)
    {
        // Keeps only complete messages with the given command in the sixth byte, in the order
        // sent. The size test comes first, so that a shorter message is not read past its end.
        std::vector<FakeMidiBackend::Bytes> out;
        for (const auto& b : midi.midi.SentBytes())
            if (b.size() > 5 && b[0] == 0xF0 && b[1] == 0x43 && b[2] == 0x79 && b[3] == 0x06 && b[4] == 0x7F &&
                b[5] == command)
                out.push_back(b);
        return out;
    }

    // A wave in a slot: its wave id is the slot.
    static void SetWave(CZR1Doc& d, int slot, bool stereo = false, uint16_t rate = 8000, uint32_t size = 8000,
                        uint8_t format = 0)
    {
        // The slot's item is changed in place. The bank and program set here are the values that a
        // drop later writes into the song as the channel's setup.
        CWaveItem* item = d.GetStreamPcmSlots().GetSlot(slot);
        item->SetBankMSB(125);
        item->SetBankLSB(0);
        item->SetProgram(0);
        item->SetWaveId(uint32_t(slot));
        item->SetStereo(stereo);
        item->SetFormat(format);
        item->SetSamplingRate(rate);
        const std::vector<uint8_t> data(size, 0x11);
        item->SetData(data.data(), size);
    }
    // The key chooses the wave: key 0 plays slot 1, key 1 slot 2, and key 127 slot 49. The track
    // is stored beside the MIDI bytes, apart from the channel.
    static CMidiEvent* AddStm(CZR1Doc& d, int key, int track, uint32_t start, uint32_t end, int channel = 0)
    {
        const uint8_t bytes[3] = {uint8_t(0x90 | channel), uint8_t(key), 100};
        auto* e = new CMidiEvent(start, end, 3, bytes);
        e->SetStmTrack(track);
        CMidiEventList& list = d.EditMidiListPCM();
        // Inserts before the first note that starts later, so the list stays in start order and
        // notes with the same start keep the order in which they were added.
        auto it = std::find_if(list.begin(), list.end(), [start](const CMidiEvent* o) { return o->m_tick > start; });
        list.insert(it, e);
        return e;
    }
    // Appends at the end without sorting, so callers add the events in tick order.
    static CMidiEvent* AddChannelEvent(CZR1Doc& d, uint32_t tick, std::initializer_list<uint8_t> bytes,
                                       uint32_t end = 0)
    {
        const std::vector<uint8_t> data(bytes);
        auto* e = new CMidiEvent(tick, end, uint32_t(data.size()), data.data());
        d.EditMidiList().push_back(e);
        return e;
    }
    // The stream-PCM notes as (start, end, track, play flag).
    std::vector<std::array<uint32_t, 4>> StmNotes() const
    {
        // Other events in the stream-PCM list, such as a pan, are left out: only status 0x90 on
        // any channel counts as a note.
        std::vector<std::array<uint32_t, 4>> out;
        for (const CMidiEvent* e : doc->GetMidiListPCM())
            if ((e->GetByte(0) & 0xF0) == 0x90)
                out.push_back({e->m_tick, e->GetEndTick(), uint32_t(e->GetStmTrack()), uint32_t(e->GetPlayFlag())});
        return out;
    }

    static void Mouse(QWidget* w, QEvent::Type type, const QPoint& pos)
    {
        // As Qt does it, a move names no button of its own but reports the left one as held, and a
        // release names the button but no longer holds it. sendEvent returns after the event is
        // handled, so a test can check the drag mode on the next line.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void Press(QWidget* w, const QPoint& pos) { Mouse(w, QEvent::MouseButtonPress, pos); }
    static void MoveTo(QWidget* w, const QPoint& pos) { Mouse(w, QEvent::MouseMove, pos); }
    static void Release(QWidget* w, const QPoint& pos) { Mouse(w, QEvent::MouseButtonRelease, pos); }
    static void DeleteKeyAt(QWidget* w, const QPoint& pos)
    {
        // A key event carries no position. The panes erase the note under the pointer, so the real
        // cursor is moved there before the key is sent.
        QCursor::setPos(w->mapToGlobal(pos));
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void ContextMenuAt(QWidget* w, const QPoint& pos)
    {
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
        QApplication::sendEvent(w, &e);
    }
    static QColor Pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
};

// ---------------------------------------------------------------------------
// Stream-PCM pane: hits and drags

TEST_F(PaneTest, HitTestsAndEdgeGrabs)
{
    // Key 0 with a wave in slot 1 gives one playable note from tick 400 to 799. It is drawn from x
    // 220 to x 319.
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        AddStm(d, 0, 1, 400, 799);
    });
    struct Case {
        int y;
        bool click;
        int track; // 0: no hit
    };
    // HitTrack is strict and HitArea is not. For a click, y 34 to 37 between the tracks and the
    // outer rows 2 and 69 hit nothing. For the area the border between the tracks runs between y
    // 35 and 36 without a gap, and even y 0 and y 70 belong to a track.
    const Case cases[] = {{33, true, 1}, {38, true, 2}, {34, true, 0}, {35, true, 0}, {36, true, 0}, {37, true, 0},
                          {2, true, 0},  {69, true, 0}, {35, false, 1}, {36, false, 2}, {0, false, 1}, {70, false, 2}};
    for (const Case& c : cases) {
        int track = 0;
        uint32_t tick = 0;
        const bool hit = c.click ? stm->HitTrack(300, c.y, track, tick) : stm->HitArea(300, c.y, track, tick);
        EXPECT_EQ(hit, c.track != 0) << "y " << c.y;
        if (hit) {
            EXPECT_EQ(track, c.track) << "y " << c.y;
            // Reading a tick from x counts from 119, one pixel left of where tick 0 is drawn: x
            // 300 gives (300 - 119) * 4 = 724. This is why later tests aim at X(tick) - 1 when
            // they want an exact tick.
            EXPECT_EQ(tick, uint32_t((300 - 119) * 4));
        }
    }
    int track = 0;
    uint32_t tick = 0;
    EXPECT_FALSE(stm->HitArea(118, 20, track, tick));
    // DrawRight is the first x outside the area, just as 118 is the last one on the left.
    EXPECT_FALSE(stm->HitArea(stm->DrawRight(), 20, track, tick));

    // The start edge is drawn at x 220: one pixel left grabs it, three do not.
    const struct {
        int x;
        int mode;
    } grabs[] = {{X(400) - 1, CSTMView::kStartEdge}, {X(400) - 3, CSTMView::kNone}, {X(799) - 1, CSTMView::kEndEdge},
                 {X(600), CSTMView::kMove}};
    // Press alone decides the drag mode, from the distance to the note's edges. Release without a
    // move must end the drag and leave the note as it was.
    for (const auto& g : grabs) {
        Press(stm, QPoint(g.x, 20));
        EXPECT_EQ(stm->GetDragMode(), g.mode) << "x " << g.x;
        Release(stm, QPoint(g.x, 20));
        EXPECT_EQ(stm->GetDragMode(), CSTMView::kNone);
    }
    EXPECT_EQ(StmNotes(), (std::vector<std::array<uint32_t, 4>>{{400, 799, 1, 1}})) << "clicks change nothing";
}

TEST_F(PaneTest, StartEdgeStopsAtThePreviousEndAndTheListStaysInStartOrder)
{
    CMidiEvent* moved = nullptr;
    // The test keeps a pointer to the third note to watch its start during the drag, before the
    // release puts the result into the list.
    Start(chip::kZr5, 3, "", false, [&moved](CZR1Doc& d) {
        SetWave(d, 1);
        AddStm(d, 0, 1, 100, 299);
        AddStm(d, 0, 2, 350, 500);
        moved = AddStm(d, 0, 1, 400, 799);
    });
    Press(stm, QPoint(X(400) - 1, 20));
    ASSERT_EQ(stm->GetDragMode(), CSTMView::kStartEdge);
    MoveTo(stm, QPoint(X(900), 20));
    EXPECT_EQ(moved->m_tick, 400u) << "past the end the start stays";
    MoveTo(stm, QPoint(X(200), 20));
    // X(200) is x 170, which reads as tick 204. That is inside the note that ends at 299 on the
    // same track, so the start is held at 299.
    EXPECT_EQ(moved->m_tick, 299u) << "stops at the previous end on the track";
    MoveTo(stm, QPoint(X(320), 20));
    // X(320) is x 200, and (200 - 119) * 4 = 324. The note on track 2 from 350 to 500 does not
    // stop the drag, since only notes of the same track count.
    EXPECT_EQ(moved->m_tick, 324u);
    Release(stm, QPoint(X(320), 20));
    EXPECT_TRUE(doc->IsModified(1));
    // The start went from 400 to 324 and so passed the note at 350. The list has to change its
    // order to keep sorted by start.
    EXPECT_EQ(StmNotes(), (std::vector<std::array<uint32_t, 4>>{{100, 299, 1, 1}, {324, 799, 1, 1}, {350, 500, 2, 1}}));
}

TEST_F(PaneTest, AMoveOntoAnOverlapIsRefusedAndFocusLossRestores)
{
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        AddStm(d, 0, 1, 400, 799);
        AddStm(d, 0, 2, 500, 900);
    });
    const auto before = StmNotes();
    // Grabbing a note in its middle takes it out of the list until the drag ends, so each way out
    // of the drag has to put it back.
    Press(stm, QPoint(X(600), 20));
    ASSERT_EQ(stm->GetDragMode(), CSTMView::kMove);
    EXPECT_EQ(stm->cursor().shape(), Qt::BitmapCursor) << "the move cursor";
    EXPECT_EQ(StmNotes().size(), 1u) << "the moving note leaves the list";
    MoveTo(stm, QPoint(X(600), 50));
    // y 50 is track 2. With the pointer at its old x the note would lie at 400 to 799 there, over
    // the note from 500 to 900.
    EXPECT_EQ(stm->GetDragMode(), CSTMView::kMoveBlocked);
    EXPECT_EQ(stm->cursor().shape(), Qt::ForbiddenCursor);
    Release(stm, QPoint(X(600), 50));
    EXPECT_EQ(StmNotes(), before) << "the note is back exactly";

    // Losing the focus in the middle of a move puts the note back too.
    Press(stm, QPoint(X(600), 20));
    MoveTo(stm, QPoint(X(2000), 50));
    ASSERT_EQ(stm->GetDragMode(), CSTMView::kMove);
    // Past the right edge all three rows scroll by a column.
    MoveTo(stm, QPoint(stm->DrawRight() + 2, 50));
    // The three panes and the scroll bar share one time axis, so a drag that scrolls one of them
    // has to move them all by the same column.
    EXPECT_EQ(stm->GetScrollColumn(), 1);
    EXPECT_EQ(gv->GetScrollColumn(), 1);
    EXPECT_EQ(roll->NotePane()->GetScrollColumn(), 1);
    EXPECT_EQ(roll->GetScrollBar()->value(), 1);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // The event is sent by hand, so the test does not depend on a window really losing the focus.
    QApplication::sendEvent(stm, &out);
    EXPECT_EQ(stm->GetDragMode(), CSTMView::kNone);
    EXPECT_EQ(StmNotes(), before);
    // The mouse button is still down for the user after the focus loss. The later move and release
    // must find no drag to go on with.
    MoveTo(stm, QPoint(X(2400), 50));
    Release(stm, QPoint(X(2400), 50));
    EXPECT_EQ(StmNotes(), before) << "after the focus loss the release moves nothing";
}

TEST_F(PaneTest, MovingToTheOtherTrackEnablesItAndFreesTheOldOne)
{
    Start(chip::kZr5, 3, "ZR-3_StreamPCMReserve=1\n", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        d.SetStreamPcmSetting(1);
        AddStm(d, 0, 1, 400, 799);
    });
    ASSERT_TRUE(stm->IsTrackChecked(1));
    ASSERT_FALSE(stm->IsTrackChecked(2));
    // The pointer goes from X(600) to X(1000), 100 pixels or 400 ticks. The note keeps its length
    // and moves from 400-799 to 800-1199.
    Press(stm, QPoint(X(600), 20));
    MoveTo(stm, QPoint(X(1000), 50));
    Release(stm, QPoint(X(1000), 50));
    EXPECT_EQ(StmNotes(), (std::vector<std::array<uint32_t, 4>>{{800, 1199, 2, 1}}));
    EXPECT_FALSE(stm->IsTrackChecked(1));
    EXPECT_TRUE(stm->IsTrackChecked(2));
    // One track was freed as the other was taken, so one channel is reserved as before, and the
    // device needs no new reserve message.
    EXPECT_EQ(doc->GetStreamPcmSetting(), 1);
    EXPECT_TRUE(Sent(0x07).empty()) << "the count did not change";
}

TEST_F(PaneTest, AStereoNoteSitsOnBothTracksAndBlocksThem)
{
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        SetWave(d, 2, true);
        d.SetStreamPcmSetting(2);
        // A stereo wave needs both tracks. The note is stored once, with track 1, and the pane has
        // to treat the same time on track 2 as taken.
        AddStm(d, 1, 1, 400, 799); // slot 2: stereo
        AddStm(d, 0, 2, 1000, 1399);
    });
    const QImage image = stm->Picture();
    // y 30 lies in track 1 and y 65 in track 2. x is close to the end of each note, at ticks 790
    // and 1390.
    EXPECT_EQ(Pixel(image, X(790), 30), QColor(255, 128, 0));
    EXPECT_EQ(Pixel(image, X(790), 65), QColor(255, 192, 0)) << "the partner box on track 2";
    EXPECT_EQ(Pixel(image, X(1390), 65), QColor(0, 255, 64));

    Press(stm, QPoint(X(1200), 50));
    ASSERT_EQ(stm->GetDragMode(), CSTMView::kMove);
    // 150 pixels to the left are 600 ticks, which would place the note at 400 to 799, exactly
    // under the stereo note's second half.
    MoveTo(stm, QPoint(X(600), 50));
    EXPECT_EQ(stm->GetDragMode(), CSTMView::kMoveBlocked) << "track 2 under the stereo note is taken";
    Release(stm, QPoint(X(600), 50));
    EXPECT_EQ(StmNotes(), (std::vector<std::array<uint32_t, 4>>{{400, 799, 1, 1}, {1000, 1399, 2, 1}}));
}

TEST_F(PaneTest, ColoursOfNotesAndRows)
{
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        // With one reserved channel, the notes on track 1 decide that this is the track that gets
        // checked. Track 2 stays off and its row is grey.
        d.SetStreamPcmSetting(1);
        AddStm(d, 0, 1, 400, 799);
        AddStm(d, 5, 1, 1000, 1399); // slot 6 holds no wave
    });
    ASSERT_TRUE(stm->IsTrackChecked(1));
    ASSERT_FALSE(stm->IsTrackChecked(2));
    const QImage image = stm->Picture();
    EXPECT_EQ(Pixel(image, X(790), 30), QColor(0, 255, 64));
    // Key 5 stands for slot 6, which is empty, so the note is grey although its track is on.
    EXPECT_EQ(Pixel(image, X(1390), 30), QColor(192, 192, 192));
    EXPECT_EQ(Pixel(image, X(300), 60), QColor(224, 224, 224)) << "the disabled track's row";
    EXPECT_EQ(Pixel(image, X(300), 30), QColor(Qt::white));
}

TEST_F(PaneTest, DeleteErasesTheNoteUnderThePointerOnly)
{
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        AddStm(d, 0, 1, 400, 799);
        AddStm(d, 0, 1, 1000, 1399);
    });
    Press(stm, QPoint(X(600), 20));
    Release(stm, QPoint(X(600), 20));
    ASSERT_NE(stm->GetSelected(), nullptr);
    // Tick 900 lies between the two notes. The first one is still selected, and the key must not
    // fall back on the selection.
    DeleteKeyAt(stm, QPoint(X(900), 20));
    EXPECT_EQ(StmNotes().size(), 2u) << "no note under the pointer: the selection stays";
    DeleteKeyAt(stm, QPoint(X(1200), 20));
    // The second note is gone and the selected first one is left, so the pointer decided and not
    // the selection.
    EXPECT_EQ(StmNotes(), (std::vector<std::array<uint32_t, 4>>{{400, 799, 1, 1}}));

    // The context menu and the Erase command take the note under the menu.
    SetPRollMenuRunner([](QMenu& menu, const QPoint&) {
        EXPECT_EQ(menu.actions().size(), 1);
        // Stands in for the user's choice in the menu, which would otherwise wait for input.
        // value(0) gives null on an empty menu instead of failing.
        return menu.actions().value(0);
    });
    ContextMenuAt(stm, QPoint(X(600), 20));
    EXPECT_TRUE(StmNotes().empty());
}

TEST_F(PaneTest, EraseCommandTakesTheStreamPaneSelectionOnly)
{
    CMidiEvent* gvNote = nullptr;
    Start(chip::kZr5, 3, "", true, [&gvNote](CZR1Doc& d) {
        SetWave(d, 1);
        AddStm(d, 0, 1, 400, 799);
        // Channels count from 0 here as well: channel 5 matches the status byte 0x95 of the GV
        // note.
        d.GetGvScriptSet().SetChannel(5);
        d.GetGvScriptSet().SetType(1);
        const uint8_t bytes[3] = {0x95, 3, 100};
        gvNote = new CMidiEvent(400, 800, 3, bytes);
        d.EditMidiList().push_back(gvNote);
    });
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditErase)) << "nothing selected: nothing happens";
    EXPECT_EQ(StmNotes().size(), 1u);
    Press(gv, QPoint(X(400) + 2, 10));
    Release(gv, QPoint(X(400) + 2, 10));
    EXPECT_NE(gv->GetSelected(), nullptr);
    // The GV note is selected at this point and the stream-PCM pane has no selection. The command
    // is accepted but must not touch the GV note.
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditErase));
    EXPECT_EQ(doc->GetMidiList().size(), 1u) << "the GV note stays";
    Press(stm, QPoint(X(700), 20));
    Release(stm, QPoint(X(700), 20));
    ASSERT_TRUE(frame->Router().Execute(cmd::kEditErase));
    EXPECT_TRUE(StmNotes().empty());
    EXPECT_EQ(doc->GetMidiList().size(), 1u);
}

TEST_F(PaneTest, PanpotByDoubleClick)
{
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        AddStm(d, 0, 1, 400, 799);
    });
    const CMidiEvent* note = doc->GetMidiListPCM().front();
    // Clears the flag that building the song may have set, so that the check at the end proves
    // that the dialog caused it.
    doc->ClearModified();
    // The first function opens the modal dialog and the second works on it while it is open. The
    // result says whether a dialog of this type came up.
    const bool opened = DriveModal<CPanpotDlg>(
        [&] { Mouse(stm, QEvent::MouseButtonDblClick, QPoint(X(600), 20)); },
        [](CPanpotDlg& dlg) {
            auto* edit = dlg.findChild<CIntValueEdit*>();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), "100") << "the note's byte";
            edit->SetValue(30);
            dlg.accept();
        });
    ASSERT_TRUE(opened);
    // The note is looked up again after the dialog, so the check reads what the list holds now.
    // The panpot is kept in the third byte, where other notes have their velocity.
    note = doc->GetMidiListPCM().front();
    EXPECT_EQ(note->GetByte(2), 30);
    EXPECT_TRUE(doc->IsModified(1));
}

// ---------------------------------------------------------------------------
// Stream-PCM pane: reservation, combos, drops

TEST_F(PaneTest, UncheckingTrackTwoReservesOneChannelOnce)
{
    Start(chip::kZr3, 3, "ZR-3_StreamPCMReserve=2\n", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        d.SetStreamPcmSetting(2);
        AddStm(d, 0, 1, 0, 399);
        AddStm(d, 0, 2, 400, 799);
    });
    ASSERT_TRUE(stm->IsTrackChecked(1));
    ASSERT_TRUE(stm->IsTrackChecked(2));
    stm->TrackToggle(2)->click();
    // One click sends exactly one message, whose data byte is the new count 1. The count also goes
    // into the document and the profile.
    EXPECT_EQ(Sent(0x07), (std::vector<FakeMidiBackend::Bytes>{{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x07, 0x01, 0xF7}}));
    EXPECT_EQ(doc->GetStreamPcmSetting(), 1);
    EXPECT_EQ(app.GetProfileInt("Setting", "ZR-3_StreamPCMReserve", -1), 1);
    // The note on the track that was switched off stays in the song, but its play flag drops to 0.
    EXPECT_EQ(StmNotes(), (std::vector<std::array<uint32_t, 4>>{{0, 399, 1, 1}, {400, 799, 2, 0}}));
    midi.midi.ClearSent();
    // The profile already holds 1 from the click, so applying the setting again finds no
    // difference and sends nothing.
    stm->ApplyReserveSetting();
    EXPECT_TRUE(Sent(0x07).empty()) << "the count equals the profile value";
}

TEST_F(PaneTest, UncheckingAStereoNotesTrackReleasesTheOtherWhenFree)
{
    Start(chip::kZr5, 3, "ZR-3_StreamPCMReserve=2\n", false, [](CZR1Doc& d) {
        SetWave(d, 2, true);
        d.SetStreamPcmSetting(2);
        AddStm(d, 1, 1, 0, 399);
    });
    ASSERT_TRUE(stm->IsTrackChecked(2));
    // The only note is stereo and uses both tracks. Without track 1 it can't play, and nothing
    // else needs track 2, so both go off and the count drops from 2 to 0 in one click.
    stm->TrackToggle(1)->click();
    EXPECT_FALSE(stm->IsTrackChecked(1));
    EXPECT_FALSE(stm->IsTrackChecked(2));
    EXPECT_EQ(doc->GetStreamPcmSetting(), 0);
    EXPECT_EQ(StmNotes(), (std::vector<std::array<uint32_t, 4>>{{0, 399, 1, 0}}));
}

TEST_F(PaneTest, AReservationOverTheRamLimitIsReportedAndStays)
{
    Start(chip::kZr5, 3, "ZR-3_StreamPCMReserve=0\n", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        d.SetStreamPcmSetting(0);
        AddStm(d, 0, 1, 0, 399);
        // A PCM voice of 8,000 bytes: the song fits until a channel is
        // reserved (1,024 bytes more).
        CVoiceAssignMap& map = d.GetVoiceAssignMap();
        // The assignment and the voice item get the same bank and program, so that entry 1 and its
        // voice belong together.
        map.SetBankMSB(1, 124);
        map.SetBankLSB(1, 1);
        map.SetProgram(1, 1);
        CVoiceItem& v = *map.GetVoiceItem(1);
        v.SetBankMSB(124);
        v.SetBankLSB(1);
        v.SetProgram(1);
        v.SetKind(1);
        v.SetRomWave(0);
        const std::vector<uint8_t> samples(8000, 0x11);
        v.SetWaveData(samples.data(), 8000);
        v.SetWaveNo(1);
        d.SetChannelHasNotes(0, 1);
    });
    // Makes sure that the song fits before the click, so the message that follows can only come
    // from the channel's extra bytes.
    ASSERT_LE(doc->GetUsedRamSize(), doc->GetRamLimit());
    stm->TrackToggle(1)->click();
    EXPECT_TRUE(Shown(msg::kConvertRamOverflow));
    EXPECT_TRUE(stm->IsTrackChecked(1)) << "the change stays";
    EXPECT_EQ(doc->GetStreamPcmSetting(), 1);
    // Forgets the first message box, so that the next check looks only at the second click, which
    // frees the memory again.
    ui.boxes.clear();
    stm->TrackToggle(1)->click();
    EXPECT_FALSE(Shown(msg::kConvertRamOverflow));
    EXPECT_EQ(doc->GetStreamPcmSetting(), 0);
}

TEST_F(PaneTest, InitialTogglesFollowTheDocumentsSetting)
{
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) { SetWave(d, 1); });
    // The number of reserved channels does not say which track is meant. With 1, the track of the
    // existing note is checked, and track 1 if there is no note. With 2 both are on, and with 0
    // none, even if there is a note.
    const struct {
        int setting;
        int track; // of the one note; 0 none
        bool one, two;
    } cases[] = {{2, 0, true, true}, {1, 2, false, true}, {1, 0, true, false}, {0, 1, false, false}};
    for (const auto& c : cases) {
        // The toggles are set when the window opens.
        roll->close();
        // The closed window is deleted later through the event loop. The event is handled here at
        // once, so that the old window is really gone before a new one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(frame->GetWindow(WindowKind::kPianoRoll), nullptr);
        doc->EditMidiListPCM().DeleteAll();
        doc->SetStreamPcmSetting(c.setting);
        if (c.track) AddStm(*doc, 0, c.track, 0, 99);
        roll = dynamic_cast<CPRollFrm*>(frame->OpenWindow(WindowKind::kPianoRoll));
        ASSERT_NE(roll, nullptr);
        // The old pane went with its window, so the pointer has to be taken again before it is
        // used.
        stm = roll->Panes()->StmPane();
        EXPECT_EQ(stm->IsTrackChecked(1), c.one) << c.setting << " " << c.track;
        EXPECT_EQ(stm->IsTrackChecked(2), c.two) << c.setting << " " << c.track;
    }
}

TEST_F(PaneTest, ChannelCombosListFreeChannelsAndNeverTheGvChannel)
{
    Start(chip::kZr5, 3, "", true, [](CZR1Doc& d) {
        d.GetGvScriptSet().SetChannel(5);
        d.GetGvScriptSet().SetType(1);
    });
    auto items = [this] {
        QStringList list;
        for (int i = 0; i < stm->ChannelCombo(1)->count(); ++i) list << stm->ChannelCombo(1)->itemText(i);
        // Both combos must list the same channels, so checking the texts of the first one is
        // enough.
        EXPECT_EQ(stm->ChannelCombo(2)->count(), stm->ChannelCombo(1)->count());
        return list;
    };
    // The byte 2 takes a channel off the list, while 0 and 1 leave it on. Index 5 is the GV
    // channel, shown as 6, and is missing even where its byte is 0 or 1. In the last case it is
    // the only one left, so the list falls back to "--".
    const struct {
        std::vector<int> bytes; // channel-use byte per channel 0..15
        QStringList listed;
    } cases[] = {
        {std::vector<int>(16, 0), {"1", "2", "3", "4", "5", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}},
        {{2, 1, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}, {"2", "16"}},
        {std::vector<int>(16, 2), {"--"}},
        {{2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {"--"}},
    };
    for (const auto& c : cases) {
        for (int ch = 0; ch < 16; ++ch) doc->GetSetup().SetChannelState(ch, uint8_t(c.bytes[std::size_t(ch)]));
        // The combos do not follow the setup by themselves in this test: the bytes are changed
        // directly, and the refresh reads them.
        stm->RefreshChannelCombos();
        EXPECT_EQ(items(), c.listed);
        EXPECT_EQ(stm->ChannelCombo(1)->currentIndex(), 0);
    }
    // "--": every drop is refused.
    SetWave(*doc, 1);
    // The slot holds a good wave and the place is empty, so only the missing channel can be the
    // reason for the refusal.
    EXPECT_FALSE(stm->DropWaveResult(stm->mapToGlobal(QPoint(X(400), 20)), 1));
    EXPECT_TRUE(StmNotes().empty());
}

TEST_F(PaneTest, DropAWaveMakesANoteAsLongAsTheWaveAndItsSetup)
{
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) {
        SetWave(d, 1);                   // 8,000 B ADPCM at 8,000 Hz: 2,000 ms
        SetWave(d, 2, false, 0);         // no sampling rate
        SetWave(d, 49);
        SetWave(d, 0); // slot 0 is bound to no key
        AddStm(d, 49 + 78, 2, 2500, 2600); // slot 49's key: a later note on track 2
        AddChannelEvent(d, 0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        AddChannelEvent(d, 10, {0xB1, 0x07, 100});
    });
    // X(400) - 1 is x 219, which reads as (219 - 119) * 4 = 400, the exact start expected below.
    const QPoint at = stm->mapToGlobal(QPoint(X(400) - 1, 20));
    EXPECT_TRUE(stm->CanDropWave(at, 1));
    EXPECT_EQ(stm->DropWaveResult(at, 1), 1);
    auto notes = StmNotes();
    ASSERT_EQ(notes.size(), 2u);
    // ADPCM packs two samples into a byte, so 8000 bytes are 16000 samples, or 2000 ms at 8000 Hz.
    // At 1 ms a tick the note runs from 400 to 2400.
    EXPECT_EQ(notes[0], (std::array<uint32_t, 4>{400, 2400, 1, 1}));
    // Bank MSB, bank LSB and program right after the tick-0 event.
    std::vector<std::vector<uint8_t>> channelEvents;
    for (const CMidiEvent* e : doc->GetMidiList())
        channelEvents.emplace_back(e->GetData(), e->GetData() + e->m_length);
    // The two events added before the drop, at ticks 0 and 10, show the place: the setup comes
    // after what is already at tick 0 and before the later event. Its values are the bank and
    // program of the wave.
    EXPECT_EQ(channelEvents, (std::vector<std::vector<uint8_t>>{{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                                                               {0xB0, 0x00, 125},
                                                               {0xB0, 0x20, 0},
                                                               {0xC0, 0},
                                                               {0xB1, 0x07, 100}}));
    EXPECT_TRUE(stm->IsTrackChecked(1));
    EXPECT_TRUE(doc->ChannelHasPcmNotes(0));

    // Cut at the later note; no setup again: the program change is there.
    const QPoint later = stm->mapToGlobal(QPoint(X(1000) - 1, 50));
    // Slot 49's wave is as long as slot 1's and would end at 3000. The note at 2500 on the same
    // track cuts it to 1000-2500.
    EXPECT_EQ(stm->DropWaveResult(later, 49), 1);
    notes = StmNotes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1], (std::array<uint32_t, 4>{1000, 2500, 2, 1}));
    EXPECT_EQ(doc->GetMidiList().size(), 5u);

    // Refused: an occupied place, no sampling rate, a slot past the items.
    EXPECT_FALSE(stm->CanDropWave(stm->mapToGlobal(QPoint(X(1000), 20)), 1));
    // Tick 304 on track 2 is empty and takes wave 1. The refusals that follow at this same place
    // therefore come from the slots and not from the position.
    const QPoint free = stm->mapToGlobal(QPoint(X(300), 50));
    EXPECT_TRUE(stm->CanDropWave(free, 1));
    EXPECT_FALSE(stm->CanDropWave(free, 2));
    // The drop checks for itself and does not rely on CanDropWave having been asked first.
    EXPECT_EQ(stm->DropWaveResult(free, 2), 0);
    EXPECT_FALSE(stm->CanDropWave(free, 0));
    EXPECT_FALSE(stm->CanDropWave(free, 50));
    EXPECT_EQ(stm->DropWaveResult(free, 50), 0);
    EXPECT_EQ(StmNotes().size(), 3u);
}

TEST_F(PaneTest, ErasingTheLastNoteOfAChannelRemovesItsSetup)
{
    Start(chip::kZr5, 3, "", false, [](CZR1Doc& d) {
        SetWave(d, 1);
        AddStm(d, 0, 1, 400, 799, 3);
        const uint8_t pan[3] = {0xB3, 10, 64};
        // Goes in at the front because its tick 0 is before the note. It belongs to channel 3, so
        // it has to vanish from the stream-PCM list together with the last note.
        d.EditMidiListPCM().push_front(new CMidiEvent(0, 0, 3, pan));
        AddChannelEvent(d, 0, {0xB3, 0x00, 125});
        AddChannelEvent(d, 0, {0xC3, 0});
        AddChannelEvent(d, 0, {0xC1, 4});
        d.SetChannelHasPcmNotes(3, 1);
    });
    Press(stm, QPoint(X(600), 20));
    Release(stm, QPoint(X(600), 20));
    DeleteKeyAt(stm, QPoint(X(600), 20));
    EXPECT_TRUE(doc->GetMidiListPCM().empty());
    // The bank and program events of channel 3 are gone. The program change of channel 1 was at
    // the same tick and must stay.
    ASSERT_EQ(doc->GetMidiList().size(), 1u);
    EXPECT_EQ(doc->GetMidiList().front()->GetByte(0), 0xC1);
    EXPECT_FALSE(doc->ChannelHasPcmNotes(3));
}

// ---------------------------------------------------------------------------
// GV Sequence pane

// "C3ka, V5kya-." in Shift_JIS kana: 1160 ms.
const char kScript[] = "GV#JC3\x82\xa9\x81\x41V5\x82\xab\x82\xe1\x81\x5b\x81\x42";
// The script's 1160 ms at 4000 microseconds a tick make 290 ticks.
constexpr uint32_t kScriptTicks = 1160 * 1000 / 4000;

// Adds a song with GV on, the GV channel 5 and one script with id 3. The note's key byte is the id
// of the script it plays.
class GvPaneTest : public PaneTest {
protected:
    void StartGv(bool setInUse = true, const std::function<void(CZR1Doc&)>& more = {})
    {
        Start(chip::kZr5, 3, "", true, [&](CZR1Doc& d) {
            // Runs inside Start after the general timebase was set, so it replaces the 1000
            // microseconds. The scripts are measured in these longer ticks.
            d.SetTimebaseMicros(4000);
            d.GetGvScriptSet().SetChannel(5);
            d.GetGvScriptSet().SetType(setInUse ? 1 : 0);
            // sizeof counts the closing zero of the literal, which is not part of the script.
            d.GetGvScriptSet().SetScriptById(3, kScript, sizeof kScript - 1);
            if (more) more(d);
        });
    }
    static CMidiEvent* AddGv(CZR1Doc& d, int id, uint32_t start, uint32_t end)
    {
        const uint8_t bytes[3] = {0x95, uint8_t(id), 100};
        auto* e = new CMidiEvent(start, end, 3, bytes);
        CMidiEventList& list = d.EditMidiList();
        // Keeps the list sorted by start, as AddStm does for the other list; notes with equal
        // starts stay in the order added.
        auto it = std::find_if(list.begin(), list.end(), [start](const CMidiEvent* o) { return o->m_tick > start; });
        list.insert(it, e);
        return e;
    }
    std::vector<std::array<uint32_t, 3>> GvNotes() const
    {
        std::vector<std::array<uint32_t, 3>> out;
        // The whole status byte is compared, so events of other channels in the same list do not
        // count.
        for (const CMidiEvent* e : doc->GetMidiList())
            if (e->GetByte(0) == 0x95) out.push_back({e->m_tick, e->GetEndTick(), e->GetByte(1)});
        return out;
    }
};

TEST_F(GvPaneTest, ANoteIsAsLongAsItsScriptAndClicksWithinItSelectIt)
{
    StartGv(true, [](CZR1Doc& d) {
        AddGv(d, 3, 400, 401);
        AddGv(d, 9, 2000, 2399); // no such script: grey, its own length
    });
    // The length comes from the script and not from the note: 290 ticks for id 3, and 0 for an id
    // without a script.
    EXPECT_EQ(gv->MeasureScript(3), kScriptTicks);
    EXPECT_EQ(gv->MeasureScript(9), 0u);
    const QImage image = gv->Picture();
    // The note is stored as 400 to 401 but drawn to tick 400 + 290 = 690. The probes sit three
    // pixels on either side of that end.
    EXPECT_EQ(Pixel(image, X(400 + kScriptTicks) - 3, 25), QColor(255, 0, 255));
    EXPECT_EQ(Pixel(image, X(400 + kScriptTicks) + 3, 25), QColor(Qt::white));
    EXPECT_EQ(Pixel(image, X(2390), 25), QColor(192, 192, 192));

    // Tick 600 is past the stored end at 401 and before the script's end at 690. The click must go
    // by the drawn length.
    const QPoint pastOwnEnd(X(600), 10);
    Press(gv, pastOwnEnd);
    ASSERT_NE(gv->GetSelected(), nullptr);
    EXPECT_EQ(gv->GetSelected()->GetByte(1), 3);
    EXPECT_EQ(gv->GetDragMode(), CGVSEView::kMove);
    Release(gv, pastOwnEnd);
    // Selecting the note does not write the script's length back into it: the stored end is still
    // 401.
    EXPECT_EQ(GvNotes(), (std::vector<std::array<uint32_t, 3>>{{400, 401, 3}, {2000, 2399, 9}}));
}

TEST_F(GvPaneTest, DropsTrimTheNeighboursAndAnOccupiedStartIsRefused)
{
    StartGv(true, [](CZR1Doc& d) {
        AddGv(d, 3, 0, kScriptTicks);
        AddGv(d, 3, 400, 400 + kScriptTicks);
    });
    EXPECT_EQ(gv->CanDropScript(gv->mapToGlobal(QPoint(X(0) - 1, 10))), 0) << "a note starts there";
    EXPECT_EQ(gv->DropScript(gv->mapToGlobal(QPoint(X(0) - 1, 10)), 3), 0);
    const QPoint between = gv->mapToGlobal(QPoint(X(200) - 1, 10));
    EXPECT_EQ(gv->CanDropScript(between), 1);
    // X(200) - 1 reads as tick 200. The first note ran to 290 and is cut to 200, and the new one
    // would run to 490 and is cut to 400, where the third starts. No note overlaps the next.
    EXPECT_EQ(gv->DropScript(between, 3), 1);
    EXPECT_EQ(GvNotes(), (std::vector<std::array<uint32_t, 3>>{{0, 200, 3}, {200, 400, 3}, {400, 400 + kScriptTicks, 3}}));
    EXPECT_TRUE(doc->IsModified(1));

    // A move onto another note's start goes back.
    Press(gv, QPoint(X(500), 10));
    ASSERT_EQ(gv->GetDragMode(), CGVSEView::kMove);
    // 50 pixels to the left are 200 ticks, so the note at 400 would start at 200, exactly where
    // the middle one starts. Only an equal start is refused; an overlap would be trimmed.
    MoveTo(gv, QPoint(X(300), 10));
    EXPECT_EQ(gv->GetDragMode(), CGVSEView::kMoveBlocked);
    Release(gv, QPoint(X(300), 10));
    EXPECT_EQ(GvNotes(), (std::vector<std::array<uint32_t, 3>>{{0, 200, 3}, {200, 400, 3}, {400, 400 + kScriptTicks, 3}}));
}

TEST_F(GvPaneTest, DeleteErasesTheNoteUnderThePointerOnly)
{
    StartGv(true, [](CZR1Doc& d) {
        AddGv(d, 3, 400, 401);
        AddGv(d, 3, 1400, 1401);
    });
    Press(gv, QPoint(X(500), 10));
    Release(gv, QPoint(X(500), 10));
    ASSERT_NE(gv->GetSelected(), nullptr);
    // The notes reach from 400 to 690 and from 1400 to 1690 by their script. Tick 1000 is in
    // neither, and tick 1500 is inside the second although its stored end is 1401.
    DeleteKeyAt(gv, QPoint(X(1000), 10));
    EXPECT_EQ(GvNotes().size(), 2u) << "no note under the pointer: the selection stays";
    DeleteKeyAt(gv, QPoint(X(1500), 10));
    EXPECT_EQ(GvNotes(), (std::vector<std::array<uint32_t, 3>>{{400, 401, 3}}));
    SetPRollMenuRunner([](QMenu& menu, const QPoint&) { return menu.actions().value(0); });
    ContextMenuAt(gv, QPoint(X(500), 10));
    EXPECT_TRUE(GvNotes().empty());
}

TEST_F(GvPaneTest, GvOffIsBlankAndASetNotInUseIsGreyAndRefusesDrops)
{
    StartGv(false, [](CZR1Doc& d) { AddGv(d, 3, 400, 401); });
    const QImage grey = gv->Picture();
    EXPECT_EQ(Pixel(grey, 600, 15), QColor(224, 224, 224));
    EXPECT_EQ(gv->CanDropScript(gv->mapToGlobal(QPoint(X(1000), 10))), 0);
    bool menuShown = false;
    SetPRollMenuRunner([&menuShown](QMenu&, const QPoint&) {
        menuShown = true;
        // Returns no action, as if the menu had been closed without a choice. The flag is what
        // counts: over a set that is not in use the menu must not come up at all.
        return static_cast<QAction*>(nullptr);
    });
    ContextMenuAt(gv, QPoint(X(450), 10));
    EXPECT_FALSE(menuShown);

    app.SetGVOn(false);
    const QImage blank = gv->Picture();
    for (int x : {10, 200, 600})
        for (int y : {5, 15, 31}) EXPECT_EQ(Pixel(blank, x, y), QColor(Qt::white)) << x << "," << y;
    // The set is now in use, so it is GV being off that refuses the drop and the click. The note
    // itself stays in the document.
    doc->GetGvScriptSet().SetType(1);
    EXPECT_EQ(gv->DropScript(gv->mapToGlobal(QPoint(X(1000), 10)), 3), 0);
    Press(gv, QPoint(X(400) + 1, 10));
    EXPECT_EQ(gv->GetSelected(), nullptr);
    EXPECT_EQ(GvNotes().size(), 1u);
}

TEST_F(GvPaneTest, TheScriptEditor)
{
    StartGv(true, [](CZR1Doc& d) { AddGv(d, 3, 400, 401); });
    const QPoint onNote(X(450), 10);

    // Cancel: the setup goes to the device again and nothing changes.
    CGvScriptEntry seen;
    // Plays the user who edits the text and then cancels: the entry is changed but the result is
    // 0. The changed entry must not reach the document.
    SetGvScriptEditRunner([&seen](QWidget*, CGvScriptEntry& entry) {
        seen = entry;
        entry.SetScript("GV#JC3", 0);
        return 0;
    });
    // A copy made before the editor runs, so that the entries can be compared with it afterwards.
    const CGvScriptSet before = doc->GetGvScriptSet();
    doc->ClearModified();
    midi.midi.ClearSent();
    Mouse(gv, QEvent::MouseButtonDblClick, onNote);
    // The editor was called with the script that the clicked note plays.
    EXPECT_EQ(seen.GetId(), 3u);
    EXPECT_FALSE(midi.midi.SentBytes().empty()) << "the GV setup was sent";
    EXPECT_EQ(doc->GetGvScriptSet().GetEntries(), before.GetEntries());
    EXPECT_FALSE(doc->IsModified(1));
    EXPECT_EQ(GvNotes(), (std::vector<std::array<uint32_t, 3>>{{400, 401, 3}}));

    // OK with a changed script stores it.
    SetGvScriptEditRunner([](QWidget*, CGvScriptEntry& entry) {
        // With length 0 the text is taken up to its closing zero; the check below reads all six
        // characters back.
        entry.SetScript("GV#JC3", 0);
        return 1;
    });
    Mouse(gv, QEvent::MouseButtonDblClick, onNote);
    CGvScriptEntry stored;
    // The script is stored under the same id 3, so the note that plays it needs no change.
    ASSERT_TRUE(doc->GetGvScriptSet().GetEntryById(3, stored));
    CChunkBuffer text;
    stored.GetScript(text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.GetData()), text.GetSize()), "GV#JC3");
    EXPECT_TRUE(doc->IsModified(1));
    EXPECT_EQ(doc->GetGVMapState(1), 1);
}

} // namespace
