// The guard over the dialogs: the program as it ships is started on a
// screen of 1024x600 and of 1366x768, in English and in Simplified Chinese,
// in chip modes 1, 2, 3 and 5, half the cases on a desktop whose panels keep
// strips along the top and the bottom clear (a work area smaller than the
// screen and not at its corner), and every dialog it shows is checked as it
// opens and looked at again once it has settled: its frame (its size and the
// title bar and borders a window manager adds, openbox's) lies inside the
// screen's work area, and each of its buttons (OK, Cancel, those of its
// button boxes) is wholly in sight. The dialogs are found by walking what
// opens them: every command of the menus and the toolbars, the windows'
// context menus, the double-clicks and clicks of the windows that open one,
// and inside each dialog its buttons that open another ("...", "Open...",
// "Load Wave File...") and the menus of its controls. The file and folder
// dialogs and the message boxes the walk meets are the program's own, run
// through its interface's calls. A dialog without a row here fails the walk
// that opened it, so a dialog added later joins by its row; a row the walk
// no longer meets in a chip mode it names fails too, and so does a command,
// button, menu item or double-click meant to open a dialog that opens none
// and says nothing. A first start, and a second one with the main window
// kept as a larger screen left it, fail where that window is not whole in
// the work area.
#include "program/tests/screen/screen_application.h"
#include "program/tests/shipped_program_fixture.h"

#include "app/command_router.h"
#include "app/control_ids.h"
#include "app/crestcheck_dlg.h"
#include "app/first_start_layout.h"
#include "app/mld_info_dlg.h"
#include "app/ctrl_id.h"
#include "app/kwt_app_services.h"
#include "app/profile_values.h"
#include "app/qt_ui_services.h"
#include "app/window_placement.h"
#include "editors/score_layout.h"
#include "editors/score_view.h"
#include "gv/ui/gem_list_ctrl.h"
#include "gv/ui/gem_view.h"
#include "gv/ui/sam_list_ctrl.h"
#include "gv/ui/sam_view.h"
#include "sound/ui/aam_view.h"
#include "voices/vam_layout.h"
#include "voices/vam_view.h"
#include "voices/voice_list_zr12.h"
#include "voices/voice_list_zr3.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QByteArray>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What a window manager draws round a dialog: openbox's title bar and
// borders (its default theme).
const QMargins kWindowManagerFrame(1, 20, 1, 4);

// ---------------------------------------------------------------------------
// The rows: every dialog the program shows, by its class, and the chip modes
// in which the walk must meet it.

// A dialog the walk's installation (contents class 2, GV) does not reach is
// opened as the program opens it where it does.
using DirectOpener = void (*)(CKwtApp& app, CMainFrame& frame);

struct DialogRow {
    const char* name;
    std::set<int> chipModes;
    const char* openedBy; // how the walk meets it
    DirectOpener direct = nullptr;
};

const DialogRow kDialogRows[] = {
    {"CAboutDlg", {1, 2, 3, 5}, "Help > About"},
    {"CZR12PreferenceDlg", {1, 2}, "Option > Preference"},
    {"CPreferenceDlg", {3, 5}, "Option > Preference"},
    {"CMixerDlg", {1}, "Window > Mixer"},
    {"CMixerCh16Dlg", {2, 3, 5}, "Window > Mixer"},
    {"CVelocityChangeDlg", {3, 5}, "Window > Velocity Change"},
    {"CInformationDlg", {3, 5}, "Window > Edit Information"},
    {"CMldInfoDlg", {3, 5}, "Window > Edit Information of the melody contents classes",
     [](CKwtApp& app, CMainFrame& frame) { CMldInfoDlg(app, *app.GetDocument(), &frame).DoModal(); }},
    {"CNoteEditDlg", {1, 2}, "Edit > Duplicate/Move, Edit > Erase"},
    {"CTransposeDlg", {1, 2}, "Edit > Transpose"},
    {"CCrestcheckDlg", {3, 5}, "Option > Crestcheck, with the song checker installed",
     [](CKwtApp& app, CMainFrame& frame) { CCrestcheckDlg(app, *app.GetDocument(), &frame).DoModal(); }},
    {"CBusyDlg", {1, 2, 3, 5}, "a song read or written"},
    {"CZRxVoiceEditDlg", {3, 5}, "a double-click on a voice: Voice List, Voice Assign Map, Score Window"},
    {"CZR1VoiceEditDlg", {1}, "a double-click on a voice: Voice List, Voice Assign Map, Score Window"},
    {"CZR2VoiceEditDlg", {2}, "a double-click on a voice: Voice List, Voice Assign Map, Score Window"},
    {"CVoiceIndexDlg", {1, 2}, "a click in the Score Window's Vo column"},
    {"CVoiceChangeDlg", {1, 2}, "the Voice Assign Map: a click on a bank or program, New"},
    {"CPanpotDlg", {1, 2, 3, 5}, "a double-click on a wave's pan in the Stream PCM Assign Map"},
    {"CChannelStatusDlg", {3, 5}, "a click on the Score Window's stream-PCM row of a song with stream-PCM notes",
     [](CKwtApp&, CMainFrame& frame) { frame.Dialogs().ChannelStatus(&frame); }},
    {"CGvScriptEditDlg", {1, 2, 3, 5}, "a double-click in the GV-Script Assign Map, its New"},
    // Only the Japanese interface offers a choice; in English and Chinese
    // the one choice is taken without the dialog.
    {"CPellamModeDlg", {}, "the start-up of an installation that offers a choice of mode"},
    {"QFileDialog", {1, 2, 3, 5}, "every command that asks for a file"},
    {"QMessageBox", {1, 2, 3, 5}, "every message"},
};

const DialogRow* RowOf(const std::string& name)
{
    for (const DialogRow& row : kDialogRows)
        if (name == row.name) return &row;
    return nullptr;
}

// A dialog's name: its class, or the name it keeps its place under.
std::string NameOf(const QDialog& dialog)
{
    if (qobject_cast<const QFileDialog*>(&dialog)) return "QFileDialog";
    return RuntimeClassName(&dialog);
}

// The buttons that close or apply a dialog: those of its button boxes and
// plain push buttons carrying the control id of OK or Cancel.
std::vector<QAbstractButton*> ClosingButtons(QDialog& dialog)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        const bool plain = button->metaObject() == &QPushButton::staticMetaObject;
        const int id = CtrlId(button);
        if (qobject_cast<QDialogButtonBox*>(button->parentWidget()) || (plain && (id == ctl::kOk || id == ctl::kCancel)))
            buttons.push_back(button);
    }
    return buttons;
}

// The part of a widget that its ancestors up to the dialog leave in sight,
// in the widget's coordinates.
QRect SeenPart(const QWidget& widget, const QWidget& dialog)
{
    QRect seen = widget.rect();
    QPoint offset;
    for (const QWidget* w = &widget; w != &dialog && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        seen &= w->parentWidget()->rect().translated(-offset);
    }
    return seen;
}

// Makes a window the one the user works in, as a window manager does when
// it shows or gets back to the front: what the program opens from there
// goes over it (the offscreen screen activates nothing of its own accord).
void Activate(QWidget& window)
{
    window.activateWindow();
    QApplication::processEvents();
}

// ---------------------------------------------------------------------------
// What opens a dialog

// A text that ends in an ellipsis names a command that asks for more before
// it acts: a menu item, button or context-menu item of that text is meant to
// open a dialog. The shortcut after a tab and the mnemonic marks are not part
// of it.
bool MeantToOpenADialog(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).trimmed();
    return text.endsWith(QStringLiteral("...")) || text.endsWith(QChar(0x2026));
}

std::string Plain(const QString& text)
{
    return text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).trimmed().toStdString();
}

// How long a dialog's place and size must stay as they are before it counts
// as settled, and how long the watch waits for that at most.
constexpr std::chrono::milliseconds kSettled{500};
constexpr std::chrono::milliseconds kLongestSettling{5000};

// ---------------------------------------------------------------------------
// The watch: checks every dialog as its window is about to appear (its size
// and place are settled then), again once its loop ran, and, the first time a
// kind of dialog opens, once nothing moved it for a while; it opens what the
// dialog opens and closes it. Context menus are read and their items chosen as
// the walk asks.

class CDialogWatch : public QObject {
public:
    struct Opened {
        std::string name;
        std::string source;
        std::vector<std::string> faults;
    };
    std::vector<Opened> opened;
    std::string source;

    // The walk's wish for the next context menu: its items read (empty), or
    // its item of that text chosen.
    QString menuChoice;
    std::vector<QString> menuItems; // the last menu's enabled items
    bool menuShown = false;

    // The answers that show no dialog of the program's own: the documents
    // and web pages the interface was asked to open.
    std::function<std::size_t()> answersOutside;

    CDialogWatch() { qApp->installEventFilter(this); }
    ~CDialogWatch() override { qApp->removeEventFilter(this); }

    // The time spent waiting for dialogs to settle.
    std::chrono::steady_clock::duration waited{};

    // Everything that answered the user so far: dialogs and message boxes
    // shown, documents and web pages opened.
    std::size_t Answers() const { return opened.size() + (answersOutside ? answersOutside() : 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            if (qobject_cast<QDialog*>(watched)) m_lastChange[watched] = std::chrono::steady_clock::now();
            return false;
        }
        if (event->type() != QEvent::Show || event->spontaneous()) return false;
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            if (menu->isWindow()) TakeMenu(menu);
            return false;
        }
        // The window's own show comes after the widget's: Qt and the
        // program have sized and placed the dialog by then.
        if (watched->isWindowType()) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(top);
                if (dialog && dialog->windowHandle() == watched) Opening(*dialog);
            }
        }
        return false;
    }

private:
    // The dialog kinds already waited for; the buttons and control menus of
    // a dialog kind already opened.
    std::set<std::string> m_settled;
    std::set<std::string> m_explored;
    // When each dialog was last moved or resized (or shown).
    std::map<const QObject*, std::chrono::steady_clock::time_point> m_lastChange;

    // The frame's fault, if any.
    static std::vector<std::string> FrameFaults(const QDialog& dialog)
    {
        const QScreen* screen = dialog.screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // Off screen no window manager frames it: where the program put it
        // is where its frame's corner goes, the frame the window manager's
        // (the platform's thin border of no one's taken off).
        const bool frameless = dialog.windowFlags().testFlag(Qt::FramelessWindowHint);
        const QRect frame(dialog.pos(), frameless ? dialog.size() : dialog.size().grownBy(kWindowManagerFrame));
        if (area.contains(frame)) return {};
        return {"its frame, " + Describe(frame) + ", is not inside the work area " + Describe(area)};
    }

    static std::vector<std::string> ButtonFaults(QDialog& dialog)
    {
        std::vector<std::string> faults;
        for (QAbstractButton* button : ClosingButtons(dialog)) {
            // One the dialog hides of its own accord is not offered.
            if (button->isHidden() && button->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
            const QRect inDialog(button->mapTo(&dialog, QPoint()), button->size());
            if (!button->isVisibleTo(&dialog) || SeenPart(*button, dialog) != button->rect() ||
                !dialog.rect().contains(inDialog))
                faults.push_back("its button \"" + button->text().remove(QLatin1Char('&')).toStdString() + "\" (" +
                                 Describe(inDialog) + ") is not wholly in sight");
        }
        return faults;
    }

    static std::vector<std::string> Faults(QDialog& dialog)
    {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        std::vector<std::string> faults = FrameFaults(dialog);
        for (const std::string& fault : ButtonFaults(dialog)) faults.push_back(fault);
        return faults;
    }

    // Runs the loop until the dialog's place and size stayed as they are
    // for kSettled since it showed: a move made late (by a timer of the
    // program, or a window manager's second thought) is then in sight. The
    // time spent opening what it opens counts. False when it never settled.
    bool WaitUntilSettled(const QPointer<QDialog>& dialog, std::chrono::steady_clock::time_point shown)
    {
        using Clock = std::chrono::steady_clock;
        while (dialog && dialog->isVisible()) {
            const auto now = Clock::now();
            if (now - std::max(shown, m_lastChange[dialog.data()]) >= kSettled) return true;
            if (now - shown >= kLongestSettling) return false;
            QTest::qWait(10);
        }
        return true;
    }

    // The frame as the window is about to appear; the rest once the loop
    // ran (the widgets moved into a scroll area show then), and again once
    // it settled. A dialog gone by then (the busy dialog goes with its work)
    // keeps what was seen.
    void Opening(QDialog& dialog)
    {
        const std::size_t index = opened.size();
        opened.push_back({NameOf(dialog), source, FrameFaults(dialog)});
        const bool busy = opened.back().name == "CBusyDlg";
        const bool firstOfItsKind = m_settled.insert(opened.back().name).second;
        const auto shown = std::chrono::steady_clock::now();
        m_lastChange[&dialog] = shown;
        QPointer<QDialog> guarded(&dialog);
        QTimer::singleShot(0, this, [this, guarded, index, busy, firstOfItsKind, shown] {
            if (!guarded) return;
            if (guarded->isVisible()) Activate(*guarded);
            if (!guarded) return;
            opened[index].faults = Faults(*guarded);
            if (busy || !guarded->isVisible()) return;
            OpenWhatItOpens(guarded, index);
            if (firstOfItsKind && guarded && guarded->isVisible()) {
                const auto waiting = std::chrono::steady_clock::now();
                const bool settled = WaitUntilSettled(guarded, shown);
                waited += std::chrono::steady_clock::now() - waiting;
                if (!settled)
                    opened[index].faults.push_back("it still moved " + std::to_string(kLongestSettling.count()) +
                                                   " ms after it showed");
                if (!guarded) return;
                auto& faults = opened[index].faults;
                for (const std::string& fault : Faults(*guarded))
                    if (std::find(faults.begin(), faults.end(), fault) == faults.end())
                        faults.push_back("once it settled, " + fault);
            }
            if (!guarded || !guarded->isVisible()) return;
            if (guarded->isModal()) guarded->reject();
            if (guarded && guarded->isVisible()) guarded->done(QDialog::Rejected);
            if (guarded && guarded->isVisible()) guarded->hide();
        });
    }

    // Runs `open` (a press or a menu item) from inside a dialog, the dialogs
    // it opens named after it; true when something answered.
    bool OpenFromInside(QDialog& dialog, const std::string& from, const std::function<void()>& open)
    {
        const std::string outer = source;
        const std::size_t before = Answers();
        source = from;
        QPointer<QDialog> guarded(&dialog);
        open();
        // The dialog is in front again once what it opened has gone.
        if (guarded && guarded->isVisible()) Activate(*guarded);
        source = outer;
        return Answers() != before;
    }

    // A control's own menu (the FM page's operator menu): read, then each
    // enabled item chosen in turn; an item meant to open a dialog that
    // answers nothing is a fault of the dialog.
    void WalkControlMenu(QDialog& dialog, QWidget& control, const std::string& from, std::size_t index)
    {
        const QString choice = menuChoice;
        const std::vector<QString> items = menuItems;
        const bool shown = menuShown;
        QPointer<QWidget> guarded(&control);
        auto open = [guarded] {
            if (!guarded) return;
            const auto* tabs = qobject_cast<const QTabBar*>(guarded.data());
            const QPoint at = tabs ? tabs->tabRect(tabs->currentIndex()).center() : guarded->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, guarded->mapToGlobal(at));
            QApplication::sendEvent(guarded, &event);
        };
        menuChoice.clear();
        menuShown = false;
        OpenFromInside(dialog, from + ": its menu", open);
        if (menuShown) {
            const std::vector<QString> offered = menuItems;
            for (const QString& item : offered) {
                menuChoice = item;
                const std::string what = from + ": its menu > " + Plain(item);
                if (!OpenFromInside(dialog, what, open) && MeantToOpenADialog(item))
                    opened[index].faults.push_back(what + " is meant to open a dialog: it opened none and said nothing");
            }
        }
        menuChoice = choice;
        menuItems = items;
        menuShown = shown;
    }

    // What a dialog of the program opens from inside, once for each dialog
    // kind: on each page of its tabs, its buttons meant to open a dialog
    // pressed, and the menus its controls offer on a right click walked.
    // Qt's own file dialogs and message boxes are left alone.
    void OpenWhatItOpens(const QPointer<QDialog>& dialog, std::size_t index)
    {
        if (qobject_cast<QFileDialog*>(dialog.data()) || qobject_cast<QMessageBox*>(dialog.data())) return;
        const std::string name = opened[index].name;
        std::vector<std::pair<QPointer<QTabWidget>, int>> pages{{nullptr, 0}};
        for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
            for (int page = 0; page < tabs->count(); ++page) pages.emplace_back(tabs, page);
        for (const auto& [tabs, page] : pages) {
            if (!dialog || !dialog->isVisible()) return;
            if (tabs) {
                if (!tabs->isTabEnabled(page)) continue;
                tabs->setCurrentIndex(page);
                QApplication::processEvents();
            }
            std::vector<QPointer<QWidget>> controls;
            for (QWidget* control : dialog->findChildren<QWidget*>()) controls.emplace_back(control);
            const std::vector<QAbstractButton*> closing = ClosingButtons(*dialog);
            for (const QPointer<QWidget>& control : controls) {
                if (!dialog || !dialog->isVisible()) return;
                if (!control || !control->isEnabled() || !control->isVisibleTo(dialog)) continue;
                auto* button = qobject_cast<QAbstractButton*>(control.data());
                const bool opener = button && !button->isCheckable() && MeantToOpenADialog(button->text()) &&
                                    std::find(closing.begin(), closing.end(), button) == closing.end();
                const bool menu = control->contextMenuPolicy() == Qt::CustomContextMenu;
                if (!opener && !menu) continue;
                const int id = CtrlId(control);
                const std::string what =
                    (opener ? "its button \"" + Plain(button->text()) + "\"" : std::string("the menu of its control")) +
                    (id > 0 ? " (" + std::to_string(id) + ")" : std::string());
                if (!m_explored.insert(name + ": " + what).second) continue;
                const std::string from = source + " > " + name + ": " + what;
                if (menu) {
                    WalkControlMenu(*dialog, *control, from, index);
                    continue;
                }
                QPointer<QAbstractButton> pressed(button);
                if (!OpenFromInside(*dialog, from, [pressed] {
                        if (pressed) pressed->click();
                    }))
                    opened[index].faults.push_back(what + " is meant to open a dialog: it opened none and said nothing");
            }
        }
    }

    void TakeMenu(QMenu* menu)
    {
        menuShown = true;
        menuItems.clear();
        std::vector<QAction*> items;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isEnabled() || action->menu()) continue;
            items.push_back(action);
            menuItems.push_back(action->text());
        }
        QAction* chosen = nullptr;
        for (QAction* item : items)
            if (!menuChoice.isEmpty() && item->text() == menuChoice) chosen = item;
        QPointer<QMenu> guarded(menu);
        QTimer::singleShot(0, this, [guarded, chosen] {
            if (!guarded) return;
            if (!chosen) {
                guarded->close();
                return;
            }
            guarded->setActiveAction(chosen);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(guarded, &enter);
            if (guarded && guarded->isVisible()) guarded->close();
        });
    }
};

// The interface of the program as it ships: its file and folder dialogs and
// its message boxes are the ones its own calls build and run (the watch
// checks and closes them); the answers come from the script.
class CShowingUi : public ScriptedFileUi {
public:
    bool GetFileName(const FileDialogSpec& spec, std::string& path) override
    {
        std::string chosen;
        CQtUiServices::ChooseFile(spec, chosen, QApplication::activeWindow());
        return ScriptedFileUi::GetFileName(spec, path);
    }
    int ShowBox(int id, const std::string& text, unsigned style, int helpId) override
    {
        CQtUiServices::BuildMessageBox(text, style, QApplication::activeWindow())->exec();
        return ScriptedFileUi::ShowBox(id, text, style, helpId);
    }
    bool BrowseForFolder(const std::string& title, std::string& folder) override
    {
        std::string chosen = folder;
        CQtUiServices::ChooseFolder(title, chosen, QApplication::activeWindow());
        return ScriptedFileUi::BrowseForFolder(title, folder);
    }
};

// ---------------------------------------------------------------------------
// The cases

struct FitCase {
    TestScreen screen;
    ResLanguage language;
    ChipMode chipMode;
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.screen.Describe() << (c.language == ResLanguage::Chinese ? ", Chinese" : ", English") << ", chip mode "
         << chip::NumberOf(c.chipMode);
}

// Half the cases run with a desktop's panels: on each screen, each chip mode
// in one language and each language in two chip modes, the other language
// on the other screen, so that every language and chip mode meets them on
// both screens without doubling the cases.
std::vector<FitCase> AllCases()
{
    std::vector<FitCase> cases;
    const QSize screens[] = {QSize(1024, 600), QSize(1366, 768)};
    const ResLanguage languages[] = {ResLanguage::English, ResLanguage::Chinese};
    const ChipMode modes[] = {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5};
    for (int s = 0; s < 2; ++s)
        for (int l = 0; l < 2; ++l)
            for (int m = 0; m < 4; ++m)
                cases.push_back({{screens[s], (s + l + m) % 2 == 1}, languages[l], modes[m]});
    return cases;
}

// The commands the walk leaves out: they end the run or the song it walks
// with.
const int kNotWalked[] = {cmd::kAppExit, cmd::kFileClose, cmd::kFileNew};

// The first point of the area at which `holds` holds, scanning rows of
// points; (-1, -1) when none does.
QPoint FindPoint(const QRect& area, const std::function<bool(QPoint)>& holds)
{
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            if (holds(QPoint(x, y))) return QPoint(x, y);
    return QPoint(-1, -1);
}

// Whether a step of the walk is meant to open a dialog.
enum class Opens { kMaybe, kADialog };

class DialogFitGuardTest : public ShippedProgramTest, public ::testing::WithParamInterface<FitCase> {
protected:
    CShowingUi showing;
    std::unique_ptr<CDialogWatch> watch;
    QTranslator* qtTexts = nullptr;
    // The steps meant to open a dialog that opened none and said nothing.
    std::vector<std::string> silent;

    void SetUp() override
    {
        const TestScreen& screen = GetParam().screen;
        if (const std::string missing = ScreenToolsMissing(screen); !missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        ASSERT_NE(UseScreen(screen, error), nullptr) << "the screen " << screen.Describe() << ": " << error;
        ShippedProgramTest::SetUp();
        StringTable().SetLanguage(GetParam().language);
        qtTexts = CQtUiServices::LoadQtTranslations(GetParam().language);
        app.SetUiServices(&showing);
        watch = std::make_unique<CDialogWatch>();
        watch->answersOutside = [this] { return showing.opened.size() + showing.urls.size(); };
    }
    void TearDown() override
    {
        // Nothing was started where the screen could not be made.
        if (!watch) return;
        watch->source = "closing the program";
        ShippedProgramTest::TearDown();
        watch.reset();
        if (qtTexts) {
            QCoreApplication::removeTranslator(qtTexts);
            delete qtTexts;
        }
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Lets every dialog the last step opened be checked and closed.
    void Settle()
    {
        for (int n = 0; n < 20; ++n) QApplication::processEvents();
    }

    void Walk(const std::string& source, const std::function<void()>& step, Opens opens = Opens::kMaybe)
    {
        watch->source = source;
        const std::size_t before = watch->Answers();
        Activate(*frame);
        step();
        Settle();
        if (opens == Opens::kADialog && watch->Answers() == before)
            silent.push_back(source + " is meant to open a dialog: it opened none and said nothing");
        // A song dialog left open (the mixers, Velocity Change) is closed.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top) && top->isVisible()) top->hide();
        Settle();
    }

    // A song with notes on several channels, read from a Standard MIDI File
    // as the user imports one.
    void ImportSong()
    {
        showing.files.push_back(std::string(SQ_EXAMPLES_DIR) + "midi/six_channels.mid");
        Walk("File > Import from SMF", [this] { Run(cmd::kFileImportSmf); });
        showing.files.clear();
    }

    // Every command of the menu bar and the toolbars as they are now, once,
    // and whether its menu item is meant to open a dialog.
    struct Command {
        int id;
        std::string source;
        bool asks;
    };
    std::vector<Command> Commands()
    {
        std::vector<Command> commands;
        std::set<int> seen;
        std::function<void(const QMenu&, const std::string&)> collect = [&](const QMenu& menu, const std::string& path) {
            for (QAction* action : menu.actions()) {
                const std::string text = path + " > " + Plain(action->text());
                if (const QMenu* sub = action->menu()) collect(*sub, text);
                else if (const int id = CCommandRouter::CommandId(action); id && seen.insert(id).second)
                    commands.push_back({id, "menu " + text, MeantToOpenADialog(action->text())});
            }
        };
        for (QAction* popup : frame->menuBar()->actions())
            if (const QMenu* menu = popup->menu()) collect(*menu, Plain(popup->text()));
        for (const QToolBar* bar : frame->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (const int id = CCommandRouter::CommandId(action); id && seen.insert(id).second)
                    commands.push_back({id, "toolbar button " + action->toolTip().toStdString(), false});
        return commands;
    }

    void WalkCommands()
    {
        frame->UpdateMenuBar();
        frame->Router().UpdateAll();
        for (const auto& [id, source, asks] : Commands()) {
            if (std::find(std::begin(kNotWalked), std::end(kNotWalked), id) != std::end(kNotWalked)) continue;
            if (!app.GetDocument()) ImportSong();
            frame->Router().UpdateAll();
            // Reset asks first; a reset device of the test ends the run.
            if (id == cmd::kOptionReset) showing.answers.push_back(kIdNo);
            // Only a command that runs in the state the walk is in is held to
            // its ellipsis.
            const bool runs = frame->Router().Query(id).IsEnabled();
            Walk(source + " (" + std::to_string(id) + ")", [this, id = id] { Run(id); },
                 asks && runs ? Opens::kADialog : Opens::kMaybe);
            showing.answers.clear();
            if (!frame->IsStopped()) frame->StopPlayback();
        }
    }

    // The context menu at a point of a widget: read, then each enabled item
    // chosen in turn.
    void WalkContextMenu(const std::string& source, const std::function<void()>& open)
    {
        watch->menuChoice.clear();
        watch->menuShown = false;
        Walk(source + ": its context menu", open);
        if (!watch->menuShown) return;
        const std::vector<QString> items = watch->menuItems;
        for (const QString& item : items) {
            watch->menuChoice = item;
            Walk(source + ": context menu > " + Plain(item), open,
                 MeantToOpenADialog(item) ? Opens::kADialog : Opens::kMaybe);
        }
        watch->menuChoice.clear();
    }

    template <class View>
    View* ViewOf(WindowKind kind)
    {
        CEditorFrame* window = frame->GetWindow(kind) ? frame->GetWindow(kind) : frame->OpenWindow(kind);
        if (!window) return nullptr;
        window->showMaximized();
        QApplication::processEvents();
        return FindByCtrlId<View>(window, ctl::kEditorView);
    }

    // A double-click on a user voice (the second bank's first program),
    // then the context menu there.
    template <class List>
    void WalkVoiceList(WindowKind kind)
    {
        auto* list = ViewOf<List>(kind);
        ASSERT_NE(list, nullptr);
        const QPoint cell = FindPoint(list->rect(), [list](QPoint p) {
            int row = 0, column = 0;
            return list->HitTestCell(p, row, column) && row == 0 && column == 1;
        });
        Walk("Voice List: a double-click on a voice", [&] { list->OnDoubleClick(cell); }, Opens::kADialog);
        WalkContextMenu("Voice List", [&] {
            QTest::mousePress(list->viewport(), Qt::RightButton, {}, cell);
            QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, cell);
        });
    }

    void WalkVoiceList(ChipMode mode)
    {
        const WindowKind kind = CMainFrame::VoiceListKind(mode);
        if (kind == WindowKind::kVoiceListZr3) WalkVoiceList<CVListViewZR3>(kind);
        else WalkVoiceList<CVListView>(kind);
    }

    void WalkVoiceAssignMap()
    {
        auto* map = ViewOf<CVAMView>(WindowKind::kVoiceAssignMap);
        const CZR1Doc* doc = app.GetDocument();
        if (!map || !doc) return;
        auto assigned = [doc](int entry) {
            return entry >= 0 && entry < CZR1Doc::kVamEntries && doc->GetVamProgram(entry) != 255;
        };
        auto cellOf = [map](int column, auto entryWanted) {
            return FindPoint(QRect(0, 0, 1600, 1200), [&](QPoint p) {
                int entry = -1;
                return map->HitTest(p, &entry) == column && entryWanted(entry);
            });
        };
        const QPoint name = cellOf(vam::kColName, assigned);
        const QPoint bank = cellOf(vam::kColBankM, assigned);
        if (bank.x() >= 0) Walk("Voice Assign Map: a click on a bank", [&] { map->OnLButtonDown(bank); });
        // A free entry: its name and, in chip modes 1 and 2, its bank.
        for (const int column : {vam::kColName, vam::kColBankM}) {
            const QPoint free = cellOf(column, [&](int entry) { return entry >= 0 && !assigned(entry); });
            if (free.x() >= 0)
                WalkContextMenu("Voice Assign Map: a free entry", [&] {
                    map->OnLButtonDown(free);
                    map->OnRButtonUp(free);
                });
        }
        if (name.x() >= 0)
            WalkContextMenu("Voice Assign Map: a voice", [&] {
                map->OnLButtonDown(name);
                map->OnRButtonUp(name);
            });
    }

    void WalkScoreWindow()
    {
        auto* score = ViewOf<CScoreView>(WindowKind::kScore);
        if (!score) return;
        auto cellOf = [score](int column, int row) {
            return FindPoint(score->rect(), [&](QPoint p) {
                int hit = 0;
                return score->HitTest(p, &hit) == column && hit == row;
            });
        };
        // The first channel that holds notes.
        int row = 1;
        while (row < 16 && !app.GetDocument()->ChannelHasNotes(row - 1)) ++row;
        const QPoint name = cellOf(kColName, row);
        if (name.x() >= 0)
            Walk("Score Window: a double-click on a channel's voice", [&] { score->OnLButtonDblClk(name); },
                 Opens::kADialog);
        const QPoint vo = cellOf(kColVo, row);
        if (vo.x() >= 0) Walk("Score Window: a click in the Vo column", [&] { score->OnLButtonDown(vo); });
        const QPoint region = cellOf(kColRegion, row);
        if (region.x() >= 0) Walk("Score Window: a click in the Region column", [&] { score->OnLButtonDown(region); });
    }

    // The first row of a GV map's list (the GV-Script Assign Map, the GV
    // Extend Voice Map): a double-click, which edits its script in the
    // GV-Script Edit dialog or hands its voice to the outside GV voice editor
    // (without one the program says so), then the context menu there.
    template <class View>
    void WalkGvMap(WindowKind kind, const std::string& name)
    {
        auto* map = ViewOf<View>(kind);
        if (!map) return;
        auto& list = map->List();
        if (list.topLevelItemCount() == 0) return;
        const QPoint row = list.visualItemRect(list.topLevelItem(0)).center();
        Walk(
            name + ": a double-click on a row",
            [&] {
                QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row);
                QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row);
            },
            Opens::kADialog);
        WalkContextMenu(name, [&] {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, row, list.viewport()->mapToGlobal(row));
            QApplication::sendEvent(list.viewport(), &menu);
        });
    }

    // A wave in the Stream PCM Assign Map (its New, with a file), then a
    // double-click on its pan.
    void WalkStreamPcmMap()
    {
        auto* map = ViewOf<CAAMView>(WindowKind::kStreamPcmMap);
        if (!map) return;
        const std::string wave = dir.File("wave.wav");
        WriteWave(wave);
        map->SetSelectedSlot(1);
        showing.files.push_back(wave);
        Walk("Stream PCM Assign Map: New", [&] { map->OnNew(); });
        showing.files.clear();
        QWidget* area = map->viewport();
        const QPoint pan = FindPoint(area->rect(), [map](QPoint p) {
            int slot = -1;
            return map->HitTest(p, slot) == 5 && slot == 1;
        });
        if (pan.x() >= 0)
            Walk("Stream PCM Assign Map: a double-click on a wave's pan",
                 [&] { QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, pan); }, Opens::kADialog);
    }

    // A short mono 16-bit wave of 8 kHz.
    static void WriteWave(const std::string& path)
    {
        const std::uint32_t frames = 400, dataSize = frames * 2;
        std::string out;
        auto u32 = [&out](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
        };
        auto u16 = [&out](std::uint32_t v) {
            out.push_back(char(v));
            out.push_back(char(v >> 8));
        };
        out += "RIFF";
        u32(36 + dataSize);
        out += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(8000);
        u32(16000);
        u16(2);
        u16(16);
        out += "data";
        u32(dataSize);
        for (std::uint32_t n = 0; n < frames; ++n) u16(std::uint32_t((n % 40) * 800));
        WriteAll(path, out);
    }

    // Every other window: the context menu and a double-click at the middle
    // of each part of its view (the Event List's list, the Piano Roll's
    // panes, ...). None of these double-clicks is held to opening a dialog:
    // the middle of a pane holds nothing to edit, and the Event List's clicks
    // on its rows do nothing by design.
    void WalkOtherWindows()
    {
        const std::set<WindowKind> walked = {WindowKind::kVoiceListZr1,   WindowKind::kVoiceListZr2,
                                             WindowKind::kVoiceListZr3,   WindowKind::kVoiceAssignMap,
                                             WindowKind::kGvScriptMap,    WindowKind::kGvExtendVoiceMap};
        for (int k = 0; k < kWindowKindCount; ++k) {
            const auto kind = WindowKind(k);
            if (walked.count(kind)) continue;
            CEditorFrame* window = frame->GetWindow(kind) ? frame->GetWindow(kind) : frame->OpenWindow(kind);
            if (!window) continue;
            window->showMaximized();
            QApplication::processEvents();
            QWidget* view = FindByCtrlId<QWidget>(window, ctl::kEditorView);
            if (!view) continue;
            const std::string name = window->windowTitle().toStdString();
            for (QWidget* part : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!part->isVisible()) continue;
                auto* scrolled = qobject_cast<QAbstractScrollArea*>(part);
                QWidget* target = scrolled ? scrolled->viewport() : part;
                const QPoint middle = target->rect().center();
                WalkContextMenu(name, [&] {
                    QContextMenuEvent menu(QContextMenuEvent::Mouse, middle, target->mapToGlobal(middle));
                    QApplication::sendEvent(target, &menu);
                });
                Walk(name + ": a double-click", [&] { QTest::mouseDClick(target, Qt::LeftButton, {}, middle); });
            }
        }
    }
};

TEST_P(DialogFitGuardTest, EveryDialogOpensWholeOnTheScreenWithItsButtonsInSight)
{
    const FitCase c = GetParam();
    const int mode = chip::NumberOf(c.chipMode);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(Start(c.chipMode, contents::kClass2, {}, 1));
    ASSERT_EQ(Describe(QGuiApplication::primaryScreen()->availableGeometry()), Describe(c.screen.WorkArea()))
        << "the test's work area";
    ImportSong();
    ASSERT_NE(app.GetDocument(), nullptr) << "the song was not imported";

    WalkCommands();
    if (!app.GetDocument()) ImportSong();
    WalkScoreWindow();
    WalkVoiceList(c.chipMode);
    WalkVoiceAssignMap();
    WalkGvMap<CSAMView>(WindowKind::kGvScriptMap, "GV-Script Assign Map");
    WalkGvMap<CGvExtVoiceMapView>(WindowKind::kGvExtendVoiceMap, "GV Extend Voice Map");
    WalkStreamPcmMap();
    WalkOtherWindows();
    for (const DialogRow& row : kDialogRows)
        if (row.direct && row.chipModes.count(mode))
            Walk(std::string("opened as the program opens it: ") + row.openedBy, [&] { row.direct(app, *frame); });

    std::vector<std::string> faults;
    std::set<std::string> met;
    for (const CDialogWatch::Opened& o : watch->opened) {
        met.insert(o.name);
        if (!RowOf(o.name)) faults.push_back(o.name + ", opened by " + o.source + ", has no row in the guard");
        for (const std::string& fault : o.faults) faults.push_back(o.name + " (" + o.source + "): " + fault);
    }
    faults.insert(faults.end(), silent.begin(), silent.end());
    for (const DialogRow& row : kDialogRows)
        if (row.chipModes.count(mode) && !met.count(row.name))
            faults.push_back(std::string(row.name) + " was not opened (" + row.openedBy + ")");
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << all;
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string names;
    for (const std::string& n : met) names += " " + n;
    std::printf("%zu dialogs opened in %.1f s (%.1f s waiting for them to settle):%s\n", watch->opened.size(),
                seconds, std::chrono::duration<double>(watch->waited).count(), names.c_str());
}

// Where the main window's frame is not whole inside the work area, or the
// window cannot be made as narrow as the area.
std::vector<std::string> MainWindowFaults(const QMainWindow& main)
{
    std::vector<std::string> faults;
    const QRect area = main.screen()->availableGeometry();
    // The program places the window's inside and keeps room for the frame a
    // window manager draws round it.
    const QRect shown = main.geometry().marginsAdded(kWindowManagerFrame);
    if (!area.contains(shown))
        faults.push_back("its frame, " + Describe(shown) + ", is not inside the work area " + Describe(area));
    const int least = std::max(main.minimumWidth(), main.minimumSizeHint().width());
    const int leastFrame = least + kWindowManagerFrame.left() + kWindowManagerFrame.right();
    if (leastFrame > area.width())
        faults.push_back("it cannot be made narrower than " + std::to_string(least) + " (" +
                         std::to_string(leastFrame) + " with its frame), wider than the work area's " +
                         std::to_string(area.width()));
    return faults;
}

std::string Joined(const std::vector<std::string>& faults)
{
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    return all;
}

// The main window of a first start (no place kept: the program lays it out
// for the screen), and of a later start with the main window kept as a
// larger screen left it (a 1366x768 screen's profile: the window at 7,12,
// 1289x625, its bars in the rows that screen holds): on every screen its
// frame, title bar and borders included, opens inside the work area, and
// the window can be made as narrow as the area.
TEST_P(DialogFitGuardTest, TheMainWindowOpensWholeAtAFirstStartAndKeptFromALargerScreen)
{
    const FitCase c = GetParam();
    const QRect kept(7, 12, 1289, 625);
    ASSERT_NO_FATAL_FAILURE(Start(c.chipMode, contents::kClass2, {}, 1));
    QApplication::processEvents();
    const std::vector<std::string> first = MainWindowFaults(*frame);
    EXPECT_TRUE(first.empty()) << "the main window of a first start:" << Joined(first);
    // The bars of the top in rows as wide as a 1366x768 screen holds (less
    // the room kept for a frame), as the user left them there.
    const int rowWidth = 1366 - first_start::kDecoration.left() - first_start::kDecoration.right();
    int row = 0;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        if (frame->toolBarArea(bar) != Qt::TopToolBarArea || bar->isHidden()) continue;
        frame->removeToolBarBreak(bar);
        const int width = bar->sizeHint().width();
        if (row > 0 && row + width > rowWidth) {
            frame->insertToolBarBreak(bar);
            row = 0;
        }
        row += width;
    }
    const QByteArray bars = frame->saveState();
    const std::string section = settings::kSectionWindowPositionPrefix + RuntimeClassName(frame);
    app.ExitInstance();
    frame = nullptr;
    WriteProfile("[Setting]\nATMode=" + std::to_string(chip::NumberOf(c.chipMode)) + "\nOutputType=1\n[" +
                 settings::kSectionToolBarState + "]\nState=" + bars.toHex().toUpper().toStdString() + "\n[" + section +
                 "]\nleft=" + std::to_string(kept.left()) + "\ntop=" + std::to_string(kept.top()) +
                 "\nright=" + std::to_string(kept.left() + kept.width()) +
                 "\nbottom=" + std::to_string(kept.top() + kept.height()) + "\n");

    CKwtApp later;
    CKwtAppServices laterServices(later);
    InstallAppServices(&laterServices);
    later.SetUiServices(&showing);
    later.SetProgramDir(app.GetAppFolder());
    later.SetWindowRegistration(RegisterProgramWindows);
    later.GetSeams().exitProcess = [](int status) { throw ProcessExit{status}; };
    watch->source = "the start with the main window kept from a larger screen";
    std::vector<std::string> faults;
    CKwtApp::StartResult started = CKwtApp::kStartFailed;
    try {
        started = later.InitInstance({});
    } catch (const ProcessExit& exit) {
        faults.push_back("the start ended the program (status " + std::to_string(exit.status) + ")");
    }
    if (CMainFrame* main = later.GetMainFrame(); started == CKwtApp::kStartRunning && main) {
        main->CloseSplash();
        QApplication::processEvents();
        faults = MainWindowFaults(*main);
    } else if (faults.empty()) {
        faults.push_back("the start did not run");
    }
    later.ExitInstance();
    InstallAppServices(&services);
    EXPECT_TRUE(faults.empty()) << "the main window kept at " << kept.width() << "x" << kept.height()
                                << " from a larger screen:" << Joined(faults);
}

INSTANTIATE_TEST_SUITE_P(ScreensLanguagesAndChipModes, DialogFitGuardTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             const FitCase& c = info.param;
                             return "Screen" + std::to_string(c.screen.size.width()) + "x" +
                                    std::to_string(c.screen.size.height()) +
                                    (c.language == ResLanguage::Chinese ? "Chinese" : "English") + "ChipMode" +
                                    std::to_string(chip::NumberOf(c.chipMode)) + (c.screen.HasPanels() ? "WithPanels" : "");
                         });

} // namespace
