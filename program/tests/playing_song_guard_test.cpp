// While a song plays, nothing a user can do frees or changes what its player
// reads. The program as it ships, in each chip mode, with Repeat off and on:
// a song with the editor windows open, each kind of edit made while the song
// rests, then Play, and while it plays every command the menus and the
// toolbar offer that the program enables then, Undo and Redo after each
// kind of edit (with Repeat off), the edits of every editor window (its own
// commands, its keys, clicks and controls) and the bars' controls. With
// Repeat on the song lasts a second, so that the ZR-1 sequencer starts
// round after round (and takes what it plays each round with) among the
// edits. The sanitizer build fails on a read of freed memory, the
// ThreadSanitizer build (tools/run-tsan) on a race with the player; the test
// also fails when a song played on while the event list its player walks
// changed (its events, their order or their place in memory).
#include "program/tests/shipped_program_fixture.h"

#include "app/control_bar.h"
#include "app/control_ids.h"
#include "app/editor_window.h"
#include "app/frame_bars.h"
#include "app/tests/support/generated_songs.h"
#include "app/tests/support/modal_driver.h"
#include "app/window_kind_table.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "editors/child_frame.h"
#include "editors/range_edit_dlg.h"
#include "editors/score_ctrl_panel.h"
#include "editors/score_layout.h"
#include "editors/score_view.h"
#include "voices/fm_voice_dialog_ids.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct PlayingMode {
    ChipMode chipMode;
    ContentsClass contentsClass;
    // The player reads the song's event list from its own thread while it
    // plays: the ZR-1 sequencer. The others play an image made before Play
    // (chip mode 2: uploaded to the device; 3 and 5: converted and loaded
    // into the engine), which no edit reaches.
    bool playerWalksTheList;
};

void PrintTo(const PlayingMode& mode, std::ostream* out) { *out << "chip mode " << chip::NumberOf(mode.chipMode); }

const PlayingMode kModes[] = {
    {chip::kZr1, contents::kClass2, true},
    {chip::kZr2, contents::kClass2, false},
    {chip::kZr3, contents::kClass4, false},
    {chip::kZr5, contents::kClass4, false},
};

// Commands left out while a song plays (in the chip modes named; none: in
// every one), and why.
struct LeftOut {
    int id;
    std::vector<ChipMode> chipModes;
    const char* why;
};
const LeftOut kLeftOut[] = {
    {cmd::kAppExit, {}, "ends the program"},
    {cmd::kOptionReset, {chip::kZr1, chip::kZr2},
     "starts the device of chip modes 1 and 2 again, which the test's program folder lacks: the failure ends the "
     "program, whether a song plays or not"},
};

// Commands the program enables without a menu item or a toolbar button.
const int kCommandsWithoutItem[] = {cmd::kToggleOverallOnly,  cmd::kSendAssignedVoices, cmd::kSendStreamPcmWaves,
                                    cmd::kSendGvExtendVoice,  cmd::kSendGvScripts,      cmd::kSendAllParameters};

// The windows that play files rather than the song (Play with them in front
// plays their file): not open while the song plays.
bool PlaysFiles(WindowKind kind) { return kind == WindowKind::kFileList || kind == WindowKind::kDirectPlay; }

std::string WindowName(WindowKind kind) { return WindowKindRows()[std::size_t(kind)].runtimeClass; }

// One event of the list the player walks: where it lies and what it holds.
struct Walked {
    const CMidiEvent* at;
    uint32_t tick;
    uint32_t end;
    int mark;
    std::vector<uint8_t> bytes;
    bool operator==(const Walked&) const = default;
};

std::vector<Walked> WhatThePlayerWalks(const CZR1Doc& doc)
{
    std::vector<Walked> walked;
    for (const CMidiEvent* e : doc.GetMidiList())
        walked.push_back({e, e->m_tick, e->GetEndTick(), e->GetMarkKind(),
                          std::vector<uint8_t>(e->GetData(), e->GetData() + e->m_length)});
    return walked;
}

// Answers what a command or a click opens with its own event loop, as a
// user who takes every offer would: a modal dialog's OK (its default
// button, else accept), and a dialog that stays open after that is
// cancelled; a popup menu's first item.
class Answerer {
public:
    // `fill` first gives a dialog the values its OK needs.
    explicit Answerer(std::function<void(QDialog&)> fill = {}) : m_fill(std::move(fill))
    {
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Answer(); });
        m_poll.start();
    }

private:
    void Answer()
    {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* first = nullptr;
            for (QAction* a : menu->actions())
                if (!first && a->isEnabled() && !a->isSeparator() && !a->menu()) first = a;
            if (first) menu->setActiveAction(first);
            if (first) QTest::keyClick(menu, Qt::Key_Return);
            else menu->close();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (m_answered.contains(dialog)) {
            dialog->reject();
            return;
        }
        m_answered.push_back(dialog);
        if (m_fill) m_fill(*dialog);
        auto* ok = FindByCtrlId<QAbstractButton>(dialog, ctl::kOk);
        if (!ok) {
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->isDefault()) ok = button;
        }
        if (ok && ok->isEnabled() && ok->isVisible()) ok->click();
        else dialog->accept();
    }

    std::function<void(QDialog&)> m_fill;
    QTimer m_poll;
    QList<QPointer<QDialog>> m_answered;
};

// The kinds of edit the song's history keeps, each made through its dialog
// while the song rests.
struct EditKind {
    const char* name;
    int command;
    int option; // the dialog's option box checked (Move, close the gap)
};
const EditKind kEditKinds[] = {
    {"Duplicate", cmd::kEditDuplicateMove, 0},
    {"Move", cmd::kEditDuplicateMove, 1},
    {"Erase", cmd::kEditErase, 0},
    {"Erase closing the gap", cmd::kEditErase, 1},
    {"Transpose", cmd::kEditTranspose, 0},
};

class PlayingSongTest : public ShippedProgramWithDeviceTest {
protected:
    PlayingMode mode{};
    bool repeat = false;
    std::string songPath;
    std::vector<std::string> ran;     // what ran while the song played
    std::vector<std::string> stopped; // what stopped it

    const PlayingMode& Mode() const { return mode; }
    CZR1Doc* Doc() const { return app.GetDocument(); }

    // Two minutes of song on two channels, so that the player is always in
    // the middle of it; with Repeat on, one second, played round and round.
    void StartWithSong(const PlayingMode& playing, bool repeatOn = false)
    {
        mode = playing;
        repeat = repeatOn;
        songPath = dir.File("song.mid");
        WriteAll(songPath, repeat ? GeneratedSong({0, 1}, 8, 120) : GeneratedSong({0, 1}, 240, 480));
        ASSERT_NO_FATAL_FAILURE(Start(Mode().chipMode, Mode().contentsClass, {songPath}));
        ASSERT_NO_FATAL_FAILURE(SetRepeat());
        ASSERT_NE(Doc(), nullptr);
        OpenEditorWindows();
    }
    // The Repeat button as the test wants it (it can be switched only while
    // the song rests).
    void SetRepeat()
    {
        if ((g_repeatOn != 0) == repeat) return;
        CControlBar* bar = frame->GetControlBar();
        ASSERT_NE(bar, nullptr);
        frame->Router().UpdateAll();
        ASSERT_TRUE(bar->Repeat()->isEnabled());
        bar->Repeat()->click();
        ASSERT_EQ(g_repeatOn != 0, repeat);
    }
    // The rounds the ZR-1 sequencer began: each sends the four channels'
    // set-up first, the fourth channel's (which the song does not use)
    // last.
    int SequencerRounds() const
    {
        int rounds = 0;
        const std::vector<std::vector<uint8_t>> sent = midi.midi.SentBytes();
        for (std::size_t n = 1; n < sent.size(); ++n)
            rounds += sent[n - 1].size() == 2 && sent[n - 1][0] == 0xC3 && sent[n].size() == 3 && sent[n][0] == 0xB3 &&
                              sent[n][1] == 7
                          ? 1
                          : 0;
        return rounds;
    }
    void OpenEditorWindows()
    {
        for (int k = 0; k < kWindowKindCount; ++k)
            if (!PlaysFiles(WindowKind(k)) && !frame->GetWindow(WindowKind(k))) frame->OpenWindow(WindowKind(k));
        frame->OpenWindow(WindowKind::kScore);
    }
    void Pump()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // The song back (a command may have closed or replaced it), its windows
    // open and the song playing.
    void PlaySong()
    {
        if (!Doc()) {
            auto song = std::make_unique<CZR1Doc>();
            ASSERT_TRUE(song->OnOpenDocument(songPath));
            app.SetDocument(std::move(song));
        }
        for (int k = 0; k < kWindowKindCount; ++k) {
            CEditorFrame* window = frame->GetWindow(WindowKind(k));
            if (window && PlaysFiles(WindowKind(k))) window->CloseFromProgram();
        }
        if (!frame->GetWindow(WindowKind::kScore)) OpenEditorWindows();
        if (frame->IsStopped()) {
            frame->OpenWindow(WindowKind::kScore);
            ASSERT_NO_FATAL_FAILURE(SetRepeat());
            ASSERT_TRUE(Run(cmd::kTransportPlay)) << "Play is not enabled";
            Pump();
        }
        ASSERT_FALSE(frame->IsStopped()) << "the song does not play";
    }

    // Does something while the song plays: afterwards the song has stopped,
    // or the list its player walks is as it was.
    void WhilePlaying(const std::string& what, const std::function<void()>& act,
                      const std::function<void(QDialog&)>& fill = {})
    {
        ASSERT_NO_FATAL_FAILURE(PlaySong()) << "before " << what;
        const CZR1Doc* doc = Doc();
        const std::vector<Walked> before = WhatThePlayerWalks(*doc);
        try {
            Answerer answerer(fill);
            act();
            Pump();
        } catch (const ProcessExit&) {
            FAIL() << what << " ended the program";
        }
        ran.push_back(what);
        if (frame->IsStopped()) {
            stopped.push_back(what);
            return;
        }
        if (!Mode().playerWalksTheList) return;
        ASSERT_EQ(Doc(), doc) << what << ": the song plays on, its document replaced";
        EXPECT_TRUE(WhatThePlayerWalks(*doc) == before) << what << ": the song plays on, its event list changed";
    }

    bool Enabled(int id)
    {
        frame->Router().UpdateAll();
        return frame->Router().Query(id).IsEnabled();
    }
    const LeftOut* LeftOutWhy(int id) const
    {
        for (const LeftOut& c : kLeftOut) {
            const bool here = c.chipModes.empty() ||
                              std::find(c.chipModes.begin(), c.chipModes.end(), Mode().chipMode) != c.chipModes.end();
            if (c.id == id && here) return &c;
        }
        return nullptr;
    }

    // Every command the menu bar, the toolbar and the list above offer.
    std::vector<MenuCommand> OfferedCommands()
    {
        std::vector<MenuCommand> offered = MenuBarCommands(*frame, "menu");
        for (QAction* a : frame->ToolBar()->actions())
            if (const int id = CCommandRouter::CommandId(a)) offered.push_back({id, "toolbar " + a->text().toStdString()});
        for (int id : kCommandsWithoutItem) offered.push_back({id, "command"});
        std::set<int> seen;
        std::erase_if(offered, [&seen](const MenuCommand& c) { return !seen.insert(c.id).second; });
        return offered;
    }

    // Runs each offered command that is enabled now (with `window` in front,
    // only the commands the window itself takes).
    void RunEnabledCommands(CEditorFrame* window, const std::string& where)
    {
        for (const MenuCommand& command : OfferedCommands()) {
            if (LeftOutWhy(command.id)) continue;
            ASSERT_NO_FATAL_FAILURE(PlaySong());
            if (window) {
                window = frame->OpenWindow(window->Kind());
                const ICommandTarget* view = window->ViewTarget();
                const bool own = window->Commands().FindHandler(command.id) ||
                                 (view && const_cast<ICommandTarget*>(view)->Commands().FindHandler(command.id));
                if (!own) continue;
            }
            if (!Enabled(command.id)) continue;
            ASSERT_NO_FATAL_FAILURE(
                WhilePlaying(where + command.item + " (" + std::to_string(command.id) + ")", [&] { Run(command.id); }));
        }
    }

    // An edit of the kind, made through its dialog while the song rests:
    // measures 1 to 3, to measure 20 where the edit moves them, a semitone up.
    void MakeEdit(const EditKind& kind)
    {
        if (!frame->IsStopped()) frame->StopPlayback();
        ASSERT_TRUE(Enabled(kind.command)) << kind.name;
        const bool opened = DriveModal<QDialog>([&] { Run(kind.command); }, [&](QDialog& dlg) {
            if (auto* to = FindByCtrlId<QLineEdit>(&dlg, ctl::kRangeToMeasure)) to->setText("3");
            if (auto* at = FindByCtrlId<QLineEdit>(&dlg, ctl::kRangeTargetMeasure)) at->setText("20");
            if (auto* option = dlg.findChild<QCheckBox*>()) option->setChecked(kind.option == 1);
            if (auto* value = FindByCtrlId<QComboBox>(&dlg, ctl::kTransposeValue)) value->setCurrentIndex(13);
            FindByCtrlId<QAbstractButton>(&dlg, ctl::kRangeOk)->click();
            if (dlg.isVisible()) dlg.reject();
        });
        ASSERT_TRUE(opened) << kind.name;
        // Chip modes 1 and 2 undo the song's edits (3 and 5 the voice
        // assign map's).
        if (chip::IsZr12(Mode().chipMode)) {
            ASSERT_TRUE(Enabled(cmd::kEditUndo)) << kind.name << " left nothing to undo";
        }
    }

    // What a user can do to a control: click a button, choose the next item
    // of a box, type into an edit, step a slider or an up-down, click and
    // double-click a list's first row or a pane, and the keys that edit.
    void Poke(QWidget* control, const std::string& where, bool panes)
    {
        const std::string name = where + " " + control->metaObject()->className() + " " +
                                 std::to_string(control->property("ctrlId").toInt());
        auto live = [control = QPointer<QWidget>(control)] { return control && control->isVisible() && control->isEnabled(); };
        auto poke = [&](const std::string& how, const std::function<void(QWidget*)>& act) {
            if (!live()) return;
            ASSERT_NO_FATAL_FAILURE(WhilePlaying(name + " " + how, [&] {
                if (live()) act(control);
            }));
        };
        if (qobject_cast<QAbstractButton*>(control)) {
            poke("click", [](QWidget* w) { qobject_cast<QAbstractButton*>(w)->click(); });
        } else if (qobject_cast<QComboBox*>(control)) {
            poke("next item", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            if (qobject_cast<QComboBox*>(edit->parentWidget()) || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                return;
            poke("typed", [](QWidget* w) {
                auto* e = qobject_cast<QLineEdit*>(w);
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, "2");
                QTest::keyClick(e, Qt::Key_Return);
            });
        } else if (qobject_cast<QAbstractSpinBox*>(control)) {
            poke("step", [](QWidget* w) { qobject_cast<QAbstractSpinBox*>(w)->stepUp(); });
        } else if (qobject_cast<QSlider*>(control)) {
            poke("step", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); });
        } else if (qobject_cast<CUpDown*>(control)) {
            poke("up", [](QWidget* w) { qobject_cast<CUpDown*>(w)->Step(1); });
            poke("down", [](QWidget* w) { qobject_cast<CUpDown*>(w)->Step(-1); });
        } else if (qobject_cast<QAbstractItemView*>(control)) {
            auto rowPoint = [](QWidget* w) {
                auto* v = qobject_cast<QAbstractItemView*>(w);
                const QModelIndex first = v->model() ? v->model()->index(0, 0) : QModelIndex();
                return first.isValid() ? v->visualRect(first).center() : QPoint(4, 4);
            };
            poke("row click", [&](QWidget* w) {
                QTest::mouseClick(qobject_cast<QAbstractItemView*>(w)->viewport(), Qt::LeftButton, {}, rowPoint(w));
            });
            poke("row double click", [&](QWidget* w) {
                QTest::mouseDClick(qobject_cast<QAbstractItemView*>(w)->viewport(), Qt::LeftButton, {}, rowPoint(w));
            });
            for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Return})
                poke("key " + std::to_string(key), [key](QWidget* w) { QTest::keyClick(w, key); });
        } else if (panes && !qobject_cast<QLabel*>(control) &&
                   (control->children().isEmpty() || control->testAttribute(Qt::WA_OpaquePaintEvent))) {
            // A pane the program paints: clicks over it and its keys.
            const QSize size = control->size();
            for (int y = 1; y <= 2; ++y) {
                for (int x = 1; x <= 2; ++x) {
                    const QPoint at(size.width() * x / 3, size.height() * y / 3);
                    const std::string place = " at " + std::to_string(x) + "," + std::to_string(y);
                    poke("click" + place, [at](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
                    poke("double click" + place, [at](QWidget* w) { QTest::mouseDClick(w, Qt::LeftButton, {}, at); });
                    poke("right click" + place, [at](QWidget* w) { QTest::mouseClick(w, Qt::RightButton, {}, at); });
                }
            }
            for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Return})
                poke("key " + std::to_string(key), [key](QWidget* w) { QTest::keyClick(w, key); });
        }
    }
    // Every control of a window or a bar as they are now, and with `panes`
    // the panes a window paints.
    void PokeAll(QWidget* root, const std::string& where, bool panes)
    {
        QList<QPointer<QWidget>> controls{root};
        for (QWidget* w : root->findChildren<QWidget*>())
            if (!qobject_cast<QScrollBar*>(w) && !qobject_cast<QMenu*>(w) && !qobject_cast<QHeaderView*>(w))
                controls.push_back(w);
        for (const QPointer<QWidget>& control : controls) {
            if (!control || !control->isVisible() || !control->isEnabled()) continue;
            ASSERT_NO_FATAL_FAILURE(Poke(control, where, panes));
        }
    }

    // The Score Window's cells of the first channel, each clicked and
    // double-clicked (the Vo cell opens the voice index and rebuilds the
    // event list).
    void ClickScoreCells()
    {
        // The Score Window in front (a command may have made it anew).
        const auto scoreView = [this]() -> CScoreView* {
            auto* score = dynamic_cast<CChildFrame*>(frame->OpenWindow(WindowKind::kScore));
            return score ? score->ScoreView() : nullptr;
        };
        const auto cell = [](const CScoreView& view, int column) {
            const ScoreColumns& c = view.Columns();
            return QPoint(c.Start(column) + c.width[std::size_t(column)] / 2, kScoreHeaderBottom + kScoreRowHeight / 2);
        };
        // The voice index a user types: the first entry.
        const auto firstEntry = [](QDialog& dlg) {
            if (auto* index = FindByCtrlId<QLineEdit>(&dlg, vdlg::kVoiceIndexEdit)) index->setText("1");
        };
        ASSERT_NE(scoreView(), nullptr);
        for (int column = 0; column < kScoreColumnCount; ++column) {
            if (scoreView()->Columns().width[std::size_t(column)] <= 0) continue;
            const std::string name = "Score Window column " + std::to_string(column);
            const auto click = [&] {
                if (CScoreView* view = scoreView()) view->OnLButtonDown(cell(*view, column));
            };
            const auto doubleClick = [&] {
                if (CScoreView* view = scoreView()) view->OnLButtonDblClk(cell(*view, column));
            };
            ASSERT_NO_FATAL_FAILURE(WhilePlaying(name + " click", click, firstEntry));
            ASSERT_NO_FATAL_FAILURE(WhilePlaying(name + " double click", doubleClick));
        }
    }
};

class PlayingSongGuardTest : public PlayingSongTest,
                             public ::testing::WithParamInterface<std::tuple<PlayingMode, bool>> {};

TEST_P(PlayingSongGuardTest, NothingAUserDoesWhileTheSongPlaysFreesOrChangesWhatItsPlayerReads)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSong(std::get<0>(GetParam()), std::get<1>(GetParam())));

    // Undo and Redo after each kind of edit (with Repeat off: the edits
    // would make the second-long song far longer, and Repeat changes
    // nothing of what they take back).
    for (const EditKind& kind : kEditKinds) {
        if (repeat) break;
        ASSERT_NO_FATAL_FAILURE(MakeEdit(kind));
        for (int command : {cmd::kEditUndo, cmd::kEditRedo, cmd::kEditUndo}) {
            ASSERT_NO_FATAL_FAILURE(WhilePlaying(std::string(kind.name) + ", then " +
                                                     (command == cmd::kEditUndo ? "Undo" : "Redo"),
                                                 [&] { Run(command); }));
        }
    }

    // The bars' controls and the toolbar's buttons (before the commands,
    // which hide the bars).
    for (int b = 0; b < kDialogBarCount; ++b) {
        ASSERT_NO_FATAL_FAILURE(PlaySong());
        if (QToolBar* bar = frame->Bar(DialogBar(b)); bar && bar->isVisible()) {
            ASSERT_NO_FATAL_FAILURE(PokeAll(bar, "bar " + std::to_string(b), false));
        }
    }
    ASSERT_NO_FATAL_FAILURE(PokeAll(frame->ToolBar(), "toolbar", false));

    // Each editor window's own commands and its controls.
    for (int k = 0; k < kWindowKindCount; ++k) {
        const WindowKind kind = WindowKind(k);
        if (PlaysFiles(kind)) continue;
        ASSERT_NO_FATAL_FAILURE(PlaySong());
        CEditorFrame* window = frame->OpenWindow(kind);
        if (!window) continue;
        ASSERT_NO_FATAL_FAILURE(RunEnabledCommands(window, WindowName(kind) + ": "));
        window = frame->OpenWindow(kind);
        if (!window) continue;
        ASSERT_NO_FATAL_FAILURE(PokeAll(window->View(), WindowName(kind), true));
    }

    ASSERT_NO_FATAL_FAILURE(ClickScoreCells());

    // Every command enabled while the song plays, with the Score Window in
    // front.
    ASSERT_NO_FATAL_FAILURE(RunEnabledCommands(nullptr, ""));

    if (!frame->IsStopped()) frame->StopPlayback();
    EXPECT_GT(ran.size(), 100u) << "the walk reached few of the program's commands and controls";
    if (repeat && Mode().playerWalksTheList) {
        EXPECT_GE(SequencerRounds(), 10) << "the song went round few times while the walk ran";
        RecordProperty("rounds", SequencerRounds());
    }
    std::string stoppers;
    for (const std::string& what : stopped) stoppers += what + "; ";
    RecordProperty("stopped the song", stoppers);
}

// Undo and Redo are greyed while a song plays, as the edits they take back
// or do again are: the song plays on with its events as they were. Once it
// stops they are offered again.
using PlayingSongUndoTest = PlayingSongTest;

TEST_F(PlayingSongUndoTest, UndoAndRedoAreGreyedWhileTheSongPlays)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSong(kModes[0]));
    ASSERT_NO_FATAL_FAILURE(MakeEdit(kEditKinds[0]));
    ASSERT_NO_FATAL_FAILURE(PlaySong());
    const std::vector<Walked> playing = WhatThePlayerWalks(*Doc());
    for (int command : {cmd::kEditUndo, cmd::kEditRedo}) {
        EXPECT_FALSE(Enabled(command)) << command;
        for (QAction* item : frame->Router().Actions(command)) EXPECT_FALSE(item->isEnabled()) << command;
        EXPECT_FALSE(Run(command)) << command;
    }
    EXPECT_FALSE(frame->IsStopped());
    EXPECT_TRUE(WhatThePlayerWalks(*Doc()) == playing);

    ASSERT_TRUE(Run(cmd::kTransportStop));
    EXPECT_TRUE(Enabled(cmd::kEditUndo));
    ASSERT_TRUE(Run(cmd::kEditUndo));
    EXPECT_FALSE(WhatThePlayerWalks(*Doc()) == playing) << "the Duplicate is undone";
    EXPECT_TRUE(Enabled(cmd::kEditRedo));
}

// With Repeat on in chip mode 1, each round plays with the play range it
// began with. NG in the Score Window clears the range while the song plays
// on: the round that plays keeps its range to its end, the next one plays the
// whole song.
using PlayingSongRepeatTest = PlayingSongTest;

TEST_F(PlayingSongRepeatTest, ARangeClearedWhileTheSongPlaysIsLeftOutFromTheNextRound)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSong(kModes[0], true));
    CZR1Doc* doc = Doc();
    // Notes on the first channel, by key: its note-on's tick and its end.
    const auto noteOf = [doc](int key) -> const CMidiEvent* {
        for (const CMidiEvent* e : doc->GetMidiList())
            if (e->GetByte(0) == 0x90 && e->GetByte(1) == key) return e;
        return nullptr;
    };
    const CMidiEvent* third = noteOf(62);
    const CMidiEvent* fourth = noteOf(63);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(fourth, nullptr);
    ASSERT_TRUE(doc->SetPlayRange(1, int(third->m_tick), int(fourth->GetEndTick()) - 1));
    // The keys struck on the first channel in what the player sent from
    // message `from` on, up to the next round's set-up when `oneRound`.
    const auto struck = [this](std::size_t from, bool oneRound) {
        std::set<int> keys;
        const std::vector<std::vector<uint8_t>> sent = midi.midi.SentBytes();
        for (std::size_t n = from; n < sent.size(); ++n) {
            if (oneRound && sent[n].size() == 2 && sent[n][0] == 0xC0) break;
            if (sent[n].size() == 3 && sent[n][0] == 0x90 && sent[n][2] != 0) keys.insert(sent[n][1]);
        }
        return keys;
    };

    ASSERT_NO_FATAL_FAILURE(PlaySong());
    ASSERT_TRUE(PumpUntil([&] { return SequencerRounds() >= 2; }));
    EXPECT_EQ(struck(0, false), (std::set<int>{62, 63})) << "the rounds played the range";

    auto* score = dynamic_cast<CChildFrame*>(frame->OpenWindow(WindowKind::kScore));
    ASSERT_NE(score, nullptr);
    auto* panel = score->ScoreView()->findChild<CScoreCtrlDlg*>();
    ASSERT_NE(panel, nullptr);
    auto* ng = FindByCtrlId<QAbstractButton>(panel, ctl::kPanelNg);
    ASSERT_NE(ng, nullptr);
    ASSERT_TRUE(ng->isEnabled());
    ng->click();
    const std::size_t clicked = midi.midi.SentBytes().size();
    EXPECT_FALSE(doc->IsPlayRangeOn());
    EXPECT_FALSE(frame->IsStopped()) << "NG stopped the song";

    ASSERT_TRUE(PumpUntil([&] { return struck(clicked, false).count(60) != 0; }))
        << "the rounds after NG still leave the song's start out";
    for (int key : struck(clicked, true)) EXPECT_TRUE(key == 62 || key == 63) << "the round NG met played key " << key;
    EXPECT_FALSE(frame->IsStopped());
}

INSTANTIATE_TEST_SUITE_P(ChipModes, PlayingSongGuardTest, ::testing::Combine(::testing::ValuesIn(kModes), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<PlayingMode, bool>>& info) {
                             return "ChipMode" + std::to_string(chip::NumberOf(std::get<0>(info.param).chipMode)) +
                                    (std::get<1>(info.param) ? "WithRepeat" : "");
                         });

} // namespace
