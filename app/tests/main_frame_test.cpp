/*
 * Runs the application's main window and the windows that start with it against expected results:
 * command routing, toolbar pictures, dropped files, posted messages, the busy dialog, the mode
 * dialog and the splash. Most tests start from a fixture that writes the settings, starts the
 * application and keeps its frame; tests that need other settings do that start themselves, and
 * the dialog tests need no application at all. Message boxes are recorded in ui.boxes and answered
 * from ui.answers, and seams stand in for file work, so a test can check both. The string table's
 * language and the splash state are shared by the whole process, so tests set them before use, and
 * the dialog tests put the language back.
 */
#include "app/tests/support/startup_fixture.h"

#include "app/busy_dlg.h"
#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/editor_window.h"
#include "app/ctrl_id.h"
#include "app/pellam_mode_dlg.h"
#include "app/splash_wnd.h"
#include "app/toolbar_icons.h"
#include "app/window_placement.h"
#include "core/document/zr1_doc.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QApplication>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include <memory>
#include <vector>

using namespace cmd;

namespace {

// A view that takes Copy itself, so the routing reaches it first.
class CopyView : public CEmptyView, public ICommandTarget {
public:
    // Copy gets a handler that counts its runs. Paste gets only an update handler, which disables
    // it, so a query shows whether the view's own answer is the one that counts.
    CopyView()
    {
        m_commands.On(kEditCopy, [this] { ++copies; });
        m_commands.OnUpdate(kEditPaste, [](CCmdUI& ui) { ui.Enable(false); });
    }
    CCommandMap& Commands() override { return m_commands; }
    int copies = 0;

private:
    CCommandMap m_commands;
};

} // namespace

// Starts the application for each test with contents class 2 and maker 1, and keeps the frame it
// made. The tests use the pointer but never delete it.
class MainFrameTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // The settings must be on disk before InitInstance, which starts from them. If the start
        // fails, the fatal check ends SetUp and the test body is not run, so no test meets a null
        // frame from a failed start.
        WriteIni(2, 1, 1);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        // Drops the boxes recorded during the start, so that a test's count of boxes covers only
        // its own actions.
        ui.boxes.clear();
    }
    CMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, AWindowCommandTogglesItsKindAndOpensOneAtMost)
{
    const auto kind = WindowKind::kVoiceListZr3;
    ASSERT_EQ(frame->GetWindow(kind), nullptr);
    EXPECT_TRUE(frame->Router().Execute(kWindowVoiceList));
    CEditorFrame* open = frame->GetWindow(kind);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(RuntimeClassName(open), "CVListFrmZR3");
    EXPECT_TRUE(frame->Router().Query(kWindowVoiceList).IsChecked());
    // OpenWindow must give back the same pointer, and the MDI area must still hold one subwindow.
    // Both are checked because a second window of the kind could otherwise hide behind the first.
    EXPECT_EQ(frame->OpenWindow(kind), open) << "an open kind is activated, not opened again";
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);

    // The same command closes the window when it is open. GetWindow has to answer null at once,
    // while the MDI area's list is looked at only after a pass of the event loop.
    EXPECT_TRUE(frame->Router().Execute(kWindowVoiceList));
    EXPECT_EQ(frame->GetWindow(kind), nullptr);
    EXPECT_FALSE(frame->Router().Query(kWindowVoiceList).IsChecked());
    QApplication::processEvents();
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());

    // Windows that need a song are disabled without one.
    EXPECT_FALSE(frame->Router().Query(kWindowVoiceAssignMap).IsEnabled());
    // Execute reports false for a disabled command, so a caller can tell that nothing ran.
    EXPECT_FALSE(frame->Router().Execute(kWindowVoiceAssignMap));
    EXPECT_TRUE(frame->Router().Query(kWindowFileList).IsEnabled());
    EXPECT_TRUE(frame->Router().Query(kWindowStmSize).IsEnabled() == false);
}

TEST_F(MainFrameTest, CommandsGoToTheActiveViewFirstAndUnhandledOnesAreDisabled)
{
    CopyView* view = nullptr;
    // Replaces the maker for this kind before the window is opened, so the command builds a frame
    // around the counting view. The view is created inside the maker and is null until then.
    frame->SetWindowMaker(WindowKind::kVoiceAssignMap, [&](IEditorHost& main) {
        view = new CopyView;
        return new CEditorFrame(main, WindowKind::kVoiceAssignMap, view);
    });
    app.SetDocument(std::make_unique<CZR1Doc>());
    EXPECT_TRUE(frame->IsShowingDocumentMenu());
    EXPECT_FALSE(frame->Router().Query(kEditCopy).IsEnabled()) << "nobody takes Copy yet";
    ASSERT_TRUE(frame->Router().Execute(kWindowVoiceAssignMap));
    ASSERT_NE(view, nullptr);
    // The view takes commands only through the active window, so the window is made active
    // explicitly before Copy is queried.
    frame->MdiArea()->setActiveSubWindow(frame->GetWindow(WindowKind::kVoiceAssignMap));
    EXPECT_TRUE(frame->Router().Query(kEditCopy).IsEnabled());
    EXPECT_FALSE(frame->Router().Query(kEditPaste).IsEnabled());
    EXPECT_TRUE(frame->Router().Execute(kEditCopy));
    // The view is read here, before the document closes: closing the song takes the window with
    // it, and the pointer is not used after that.
    EXPECT_EQ(view->copies, 1);

    // One update pass sets every action of an id alike: the toolbar's and
    // the menu's Copy.
    frame->Router().UpdateAll();
    const auto copies = frame->Router().Actions(kEditCopy);
    EXPECT_GE(copies.size(), 2u);
    for (QAction* a : copies) EXPECT_TRUE(a->isEnabled());
    for (QAction* a : frame->Router().Actions(kFileDirectPlay)) EXPECT_FALSE(a->isEnabled());

    // Closing the song closes its windows and shows the frame menu again.
    EXPECT_TRUE(app.CloseDocument(true));
    EXPECT_EQ(frame->GetWindow(WindowKind::kVoiceAssignMap), nullptr);
    EXPECT_FALSE(frame->IsShowingDocumentMenu());
}

TEST_F(MainFrameTest, ToolbarStatusBarAndBarsByInstallation)
{
    EXPECT_EQ(frame->GetToolBarResource(), 1024);
    // The toolbar depends on all of the arguments together. 1021, for example, is reached both by
    // class 1 with 5 and true, and by class 7 with 2 and false, while class 9 with 1 and true gets
    // 1024, the same bar the fixture's installation shows.
    EXPECT_EQ(CMainFrame::ToolBarResourceFor(contents::kClass4, 1, true), 1018);
    EXPECT_EQ(CMainFrame::ToolBarResourceFor(contents::kClass6, 1, true), 1019);
    EXPECT_EQ(CMainFrame::ToolBarResourceFor(contents::kClass1, 5, true), 1021);
    EXPECT_EQ(CMainFrame::ToolBarResourceFor(contents::kClass7, 2, false), 1021);
    EXPECT_EQ(CMainFrame::ToolBarResourceFor(contents::kClass9, 1, true), 1024);
    std::vector<int> ids;
    // A separator carries no command, so it is written as 0, which is also how ToolBarButtons
    // marks one. The comparison then covers the order and the grouping of the buttons as well as
    // their ids.
    for (QAction* a : frame->ToolBar()->actions()) ids.push_back(a->isSeparator() ? 0 : CCommandRouter::CommandId(a));
    EXPECT_EQ(ids, CMainFrame::ToolBarButtons(1024));
    ASSERT_NE(frame->StatusPane(61221), nullptr);
    EXPECT_EQ(frame->StatusPane(61221)->text(), "TL[ms]:");
    EXPECT_EQ(frame->StatusPane(61217)->text(), "SZ[B]:");
    // GV is available here: the GV bar shows.
    EXPECT_FALSE(frame->Bar(DialogBar::kGv)->isHidden());
    EXPECT_EQ(CtrlId(frame->Bar(DialogBar::kControl)), ctl::kControlBar);
}

TEST_F(MainFrameTest, DroppedFilesByExtension)
{
    std::vector<std::string> added;
    // The seam takes the place of the real file list and reports success, so a path that reaches
    // it can be counted without a song file on disk.
    app.GetSeams().addToFileList = [&](const std::string& p) {
        added.push_back(p);
        return true;
    };
    frame->OnDropFiles({"/a/one.mmf", "/a/two.mmf"});
    EXPECT_TRUE(added.empty()) << "two files at once do nothing";
    // The upper-case extension shows that the case of the letters does not matter. The count of 1
    // belongs to this drop alone, since the drop of two files left the list empty.
    frame->OnDropFiles({"/a/one.MMF"});
    EXPECT_EQ(added.size(), 1u);
    EXPECT_NE(frame->GetWindow(WindowKind::kFileList), nullptr);
    // A file of another kind is of an illegal format; a song file that is
    // not there says so. Each box names the file.
    WriteAll(dir.File("picture.png"), "PNG");
    frame->OnDropFiles({dir.File("picture.png")});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can not open file.\n- Illegal file format: \"" + dir.File("picture.png") + "\".");
    ui.boxes.clear();
    // Nothing is written under this name, so reading fails before the kind of file matters, and
    // the box ends with the system's reason. Neither failed drop may leave a document behind.
    frame->OnDropFiles({dir.File("missing.mid")});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can not open file.\n- \"" + dir.File("missing.mid") + "\" can not be read: No such file or directory");
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_TRUE(frame->acceptDrops()) << "drops are back on after a drop";
}

TEST_F(MainFrameTest, PostedMessagesReachTheFrameAndWaitingOnesCanBeDropped)
{
    AppPostMessage(frame, WM_PLAY_MESSAGE, 7081, 0);
    // The first message is still waiting when the second replaces it, so the one delivery that
    // follows shows a single box, for 7084 and not 7081.
    AppReplacePostedMessage(frame, WM_PLAY_MESSAGE, 7084, 0);
    QApplication::sendPostedEvents(frame);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(Shown(7084));
}

TEST_F(MainFrameTest, TitleAndDeviceProfile)
{
    EXPECT_EQ(frame->windowTitle(), "Sonquill");
    std::uint8_t profile[4];
    // Fills four bytes, of which the first is the device kind. Class 2 with maker 1 gives 0, in
    // line with the table in DeviceProfileByContentsClassAndMaker.
    frame->GetDeviceProfile(profile);
    EXPECT_EQ(profile[0], 0);
    EXPECT_EQ(frame->GetPellamModeKind(), 15);
}

// ---------------------------------------------------------------------------
// Tool tips, status prompts and toolbar pictures

namespace {

// Whether the picture has lines of the ink's colour at the size (no letter
// drawing: our pictures are line drawings in the palette's text colour).
int InkPixels(const QIcon& icon, int size, const QColor& ink)
{
    // ARGB32 is not premultiplied: a pixel on a smoothed edge keeps the ink's colour and has only
    // a lower alpha, so it can be compared with the ink directly.
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Faint edge pixels are left out, and each channel may be off by up to 39. The test's
            // inks are 32 and 232 per channel, so the accepted ranges are 0 to 71 and 193 to 255;
            // they do not meet, and a picture drawn in the wrong palette's ink counts nothing.
            if (c.alpha() > 128 && std::abs(c.red() - ink.red()) < 40 && std::abs(c.green() - ink.green()) < 40 &&
                std::abs(c.blue() - ink.blue()) < 40)
                ++n;
        }
    return n;
}

} // namespace

TEST_F(MainFrameTest, EveryToolbarButtonHasATipInBothLanguagesAndAPictureOfItsOwn)
{
    QPalette light, dark;
    light.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
    for (int resource : {1018, 1019, 1021, 1024}) {
        for (int id : CMainFrame::ToolBarButtons(resource)) {
            if (id == 0) continue;
            for (ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
                StringTable().SetLanguage(language);
                // A new action for each language, so that a tip left over from the language before
                // cannot make an empty one pass.
                QAction action;
                ApplyCommandTips(&action, id);
                EXPECT_FALSE(action.toolTip().isEmpty()) << id << " language " << int(language);
                EXPECT_FALSE(action.statusTip().isEmpty()) << id << " language " << int(language);
            }
            // Puts the shared table back to English, so the pictures and the tests after this one
            // do not run in Chinese.
            StringTable().SetLanguage(ResLanguage::English);
            EXPECT_FALSE(ToolbarPicturePath(id).isEmpty()) << "a picture of our own for " << id;
            for (int size : {16, 24}) {
                // The least amount of ink grows with the size: more than 8 pixels at 16 and more
                // than 12 at 24. An empty or wrongly coloured picture fails for either palette.
                EXPECT_GT(InkPixels(ToolbarIcon(id, light, false), size, light.color(QPalette::WindowText)), size / 2)
                    << id << " at " << size;
                EXPECT_GT(InkPixels(ToolbarIcon(id, dark, false), size, dark.color(QPalette::WindowText)), size / 2)
                    << id << " at " << size << " on a dark palette";
            }
        }
    }

    // The frame's own toolbar: every button has its picture and tip.
    auto* toolBar = frame->findChild<QToolBar*>(QStringLiteral("toolBar"));
    ASSERT_NE(toolBar, nullptr);
    int buttons = 0;
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator()) continue;
        ++buttons;
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
        EXPECT_FALSE(action->toolTip().isEmpty()) << action->objectName().toStdString();
    }
    EXPECT_GT(buttons, 10);
}

namespace {

// A picture as an icon holding every listed size drawn up front would show
// it: the reference the on-demand pictures must equal pixel for pixel.
QIcon DrawnUpFront(const QString& path, const QColor* ink, std::initializer_list<int> sizes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QIcon();
    QByteArray svg = file.readAll();
    // The pictures name their line colour as currentColor, which is replaced by the ink as #rrggbb
    // before the SVG is parsed. A null ink leaves the file's own colours, as the program's icon
    // needs.
    if (ink) svg.replace("currentColor", ink->name().toLatin1());
    QSvgRenderer renderer(svg);
    QIcon icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, size, size));
        // Painting has to end before the pixmap is copied into the icon, because a pixmap must not
        // be shared while a painter is still active on it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Asks the same of both icons, in an order that makes the on-demand one
// draw its sizes out of order, and expects the same answers and pixels.
void ExpectSamePictures(const QIcon& shown, const QIcon& reference, const std::string& what)
{
    // A fatal check in a helper leaves only the helper. The calling test goes on with its next
    // picture.
    ASSERT_FALSE(shown.isNull()) << what;
    EXPECT_EQ(shown.availableSizes(), reference.availableSizes()) << what;
    // Besides the sizes drawn up front, the list asks for one below the smallest (12), some in
    // between (20, 33, 40) and one above the largest (130), so that the choice and scaling of the
    // nearest size are compared too. Starting at 40 makes a larger picture come before the small
    // ones.
    for (int size : {40, 16, 20, 130, 24, 12, 48, 33, 64, 32}) {
        EXPECT_EQ(shown.actualSize(QSize(size, size)), reference.actualSize(QSize(size, size))) << what << " " << size;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            for (qreal ratio : {1.0, 2.0}) {
                // At a ratio of 2 the icon needs twice the pixels, so a request for 16 can call
                // for the 32 picture. The ratio is compared apart from the pixels, as toImage
                // comparisons alone would not name it as the cause.
                const QPixmap a = shown.pixmap(QSize(size, size), ratio, mode);
                const QPixmap b = reference.pixmap(QSize(size, size), ratio, mode);
                EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio()) << what << " " << size << " x" << ratio;
                EXPECT_EQ(a.toImage().convertToFormat(QImage::Format_ARGB32),
                          b.toImage().convertToFormat(QImage::Format_ARGB32))
                    << what << " at " << size << " x" << ratio << ", mode " << int(mode);
            }
        }
    }
    // Painted into a rectangle, as a button paints it.
    for (int size : {16, 28}) {
        QImage a(size, size, QImage::Format_ARGB32), b(size, size, QImage::Format_ARGB32);
        a.fill(Qt::transparent);
        b.fill(Qt::transparent);
        QPainter pa(&a), pb(&b);
        shown.paint(&pa, QRect(0, 0, size, size));
        reference.paint(&pb, QRect(0, 0, size, size));
        pa.end();
        pb.end();
        EXPECT_EQ(a, b) << what << " painted at " << size;
    }
}

} // namespace

// The toolbar's and the window's pictures are drawn at a size only when it
// is first shown, and look exactly as if every size had been drawn with the
// frame.
TEST_F(MainFrameTest, ToolbarPicturesDrawnOnDemandLookAsDrawnUpFront)
{
    // The reference must be drawn in the very colour the frame's pictures use, so the ink comes
    // from the application's active palette and not from a fixed value.
    const QColor ink = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
    QToolBar* toolBar = frame->ToolBar();
    ASSERT_NE(toolBar, nullptr);
    int checked = 0;
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator()) continue;
        const int id = action->property("commandId").toInt();
        // A button the desktop theme draws is not ours to compare.
        if (!ToolbarThemeName(id).isEmpty() && QIcon::hasThemeIcon(ToolbarThemeName(id))) continue;
        ExpectSamePictures(action->icon(), DrawnUpFront(ToolbarPicturePath(id), &ink, {16, 24, 32, 48}),
                           "button " + std::to_string(id));
        ++checked;
    }
    // Separators and theme-drawn buttons are skipped, so the count makes sure that some button was
    // really compared.
    EXPECT_GT(checked, 0);
    ExpectSamePictures(ApplicationIcon(), DrawnUpFront(QStringLiteral(":/icons/sonquill.svg"), nullptr,
                                                       {16, 24, 32, 48, 64, 128}),
                       "the program's icon");
    ExpectSamePictures(frame->windowIcon(), DrawnUpFront(QStringLiteral(":/icons/sonquill.svg"), nullptr,
                                                         {16, 24, 32, 48, 64, 128}),
                       "the main window's icon");

    // The shown toolbar paints its enabled buttons with those pictures.
    frame->show();
    int painted = 0;
    for (QAction* action : toolBar->actions()) {
        // Disabled buttons are left out because Qt draws their icons greyed, which would not match
        // the ink.
        if (action->isSeparator() || !action->isEnabled()) continue;
        QWidget* button = toolBar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        // Grabbing renders the button itself, background and all, so this counts by colour alone
        // and needs no alpha check as InkPixels does.
        const QImage shown = button->grab().toImage();
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (std::abs(c.red() - ink.red()) < 40 && std::abs(c.green() - ink.green()) < 40 &&
                    std::abs(c.blue() - ink.blue()) < 40)
                    ++inked;
            }
        EXPECT_GT(inked, 8) << "the picture of button " << action->property("commandId").toInt();
        ++painted;
    }
    EXPECT_GT(painted, 0);
}

TEST_F(MainFrameTest, AHighlightedMenuItemShowsItsPromptInTheMessagePane)
{
    // Several actions share one id. Only the one whose parent is a menu stands for the menu item;
    // if Save As has none there, the Import SMF item is used instead.
    QAction* save = nullptr;
    for (QAction* a : frame->Router().Actions(kFileSaveAs))
        if (qobject_cast<QMenu*>(a->parent())) save = a;
    if (!save)
        for (QAction* a : frame->Router().Actions(kFileImportSmf))
            if (qobject_cast<QMenu*>(a->parent())) save = a;
    ASSERT_NE(save, nullptr);
    std::string text;
    ASSERT_TRUE(StringTable().Load(CCommandRouter::CommandId(save), text));
    // The string holds the prompt before a line break and other text after it. Without a line
    // break find gives npos, and substr then keeps the whole string.
    const QString prompt = QString::fromStdString(text.substr(0, text.find('\n')));
    EXPECT_EQ(save->statusTip(), prompt);
    // Sends the status tip event that highlighting the item would send. It goes to the menu bar
    // and from there up to the main window, which shows it in its status bar.
    save->showStatusText(frame->menuBar());
    EXPECT_EQ(frame->statusBar()->currentMessage(), prompt);
}

TEST_F(MainFrameTest, TheBusyDialogStaysOverTheMainWindowAndGoesAfterTheWork)
{
    const auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CBusyDlg*>(w); dlg && dlg->isVisible()) return dlg;
        // The cast gives both returns the type CBusyDlg*, which the lambda needs to deduce one
        // return type.
        return static_cast<CBusyDlg*>(nullptr);
    };
    app.BeginBusy(2);
    CBusyDlg* dlg = shown();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->windowHandle(), nullptr);
    // The transient parent is what tells the window system to keep the dialog above the main
    // window. The centres may differ by 2 pixels in all, which leaves room for rounding of odd
    // sizes.
    EXPECT_EQ(dlg->windowHandle()->transientParent(), frame->windowHandle());
    EXPECT_LE((dlg->geometry().center() - frame->frameGeometry().center()).manhattanLength(), 2);
    app.EndBusy();
    // The dialog has to be gone as soon as EndBusy returns, with no pass of the event loop in
    // between.
    EXPECT_EQ(shown(), nullptr);
}

// ---------------------------------------------------------------------------
// The device failure path: the song can be saved before the process ends.

TEST_F(MainFrameTest, ADeviceFailureOffersToSaveTheSongAndEndsWithAFailureStatus)
{
    auto doc = std::make_unique<CZR1Doc>();
    doc->SetModified(0);
    app.SetDocument(std::move(doc));
    int rescued = 0;
    app.GetSeams().rescueSave = [&] {
        ++rescued;
        return true;
    };
    // Answers are used in the order the boxes appear: OK for the failure itself (7081), then Yes
    // to the offer to save (7091), which leads to the rescue seam.
    ui.answers = {kIdOk, kIdYes};
    try {
        // This call must not come back. In the tests the end of the process arrives as a
        // ProcessExit exception, which lets the status be checked; a plain return is recorded as a
        // failure.
        app.EndAfterDeviceFailure(7081);
        ADD_FAILURE() << "returned";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.status, CKwtApp::kDeviceFailureExitStatus);
    }
    EXPECT_EQ(rescued, 1);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(Shown(7081));
    EXPECT_TRUE(Shown(7091));
}

TEST_F(MainFrameTest, ResetWithCancelChangesNothing)
{
    auto doc = std::make_unique<CZR1Doc>();
    app.SetDocument(std::move(doc));
    // Cleared after the document is set, so that a mark seen later can come only from the reset.
    app.GetDocument()->ClearModified();
    ui.answers = {kIdCancel};
    frame->Router().Execute(kOptionReset);
    EXPECT_TRUE(Shown(7131));
    EXPECT_EQ(app.GetDocument()->IsModified(2), 0);
    // The same command again, now confirmed. Without this half, a reset that never did anything
    // would pass the Cancel check.
    ui.answers = {kIdOk};
    frame->Router().Execute(kOptionReset);
    EXPECT_NE(app.GetDocument()->IsModified(2), 0) << "a reset makes the device image stale";
}

// ---------------------------------------------------------------------------

TEST_F(StartupTest, DeviceProfileByContentsClassAndMaker)
{
    // kind, a, b and c are the four values expected back. For class 1 with maker 2 the mobile type
    // decides the kind: type 1 gives 1, types 2 and 3 give 4. Maker 1 of the same class gives 2.
    const struct {
        ContentsClass cc;
        int maker, mobileType;
        int kind, a, b, c;
    } cases[] = {
        {contents::kClass1, 1, 1, 2, 0, 0, 1}, {contents::kClass1, 2, 1, 1, 0, 0, 1}, {contents::kClass1, 2, 3, 4, 0, 0, 1}, {contents::kClass1, 2, 2, 4, 0, 0, 1},
        {contents::kClass1, 3, 1, 255, 0, 0, 1}, {contents::kClass7, 4, 1, 3, 0, 0, 1}, {contents::kClass7, 5, 1, 1, 0, 0, 1}, {contents::kClass2, 1, 1, 0, 0, 0, 0},
        {contents::kClass5, 3, 1, 0, 0, 0, 0}, {contents::kClass4, 1, 1, 0, 1, 0, 0}, {contents::kClass6, 2, 3, 1, 1, 0, 0}, {contents::kClass6, 3, 1, 255, 1, 0, 0},
    };
    app.OpenProfile(dir.File("p.ini"));
    for (const auto& c : cases) {
        WriteIni(contents::NumberOf(c.cc), c.maker);
        ASSERT_EQ(app.ReadIniFile(), CKwtApp::kIniOk);
        app.SetContentsClass(c.cc);
        // Written after the settings have been read, so each row's mobile type is the one in force
        // when the profile is asked for.
        app.WriteProfileInt("Setting", "Mobile Type", c.mobileType);
        std::uint8_t kind = 255, a = 0, b = 0, cc = 0;
        app.GetDeviceProfile(kind, a, b, cc);
        // The values are bytes, so they are widened to int; a failure would otherwise print them
        // as characters.
        EXPECT_EQ(int(kind), c.kind) << c.cc << "/" << c.maker << "/" << c.mobileType;
        EXPECT_EQ(int(a), c.a);
        EXPECT_EQ(int(b), c.b);
        EXPECT_EQ(int(cc), c.c);
    }
}

TEST(PellamModeDlg, VariantsByChipModeClassAndLanguage)
{
    // The string table belongs to the whole process, so the language is kept here and put back at
    // the end for the tests that follow.
    const ResLanguage saved = StringTable().GetLanguage();
    const struct {
        ResLanguage language;
        ChipMode mode;
        ContentsClass cc;
        bool startup;
        int variant; // 0: no dialog
    } cases[] = {
        {ResLanguage::English, chip::kZr3, contents::kClass9, true, 0},   {ResLanguage::English, chip::kZr5, contents::kClass4, true, 0},
        {ResLanguage::English, chip::kZr5, contents::kClass1, true, 0},   {ResLanguage::English, chip::kZr5, contents::kClass9, true, 3},
        {ResLanguage::Japanese, chip::kZr5, contents::kClass2, true, 5},  {ResLanguage::Korean, chip::kZr5, contents::kClass9, true, 2},
        {ResLanguage::Chinese, chip::kZr5, contents::kClass9, true, 8},   {ResLanguage::Japanese, chip::kZr5, contents::kClass2, false, 4},
        {ResLanguage::English, chip::kZr5, contents::kClass2, false, 0},  {ResLanguage::Japanese, chip::kZr5, contents::kClass5, false, 1},
        {ResLanguage::Korean, chip::kZr5, contents::kClass5, false, 6},   {ResLanguage::Chinese, chip::kZr5, contents::kClass5, false, 9},
        {ResLanguage::English, chip::kZr5, contents::kClass5, false, 7},  {ResLanguage::Chinese, chip::kZr5, contents::kClass9, false, 8},
    };
    for (const auto& c : cases) {
        StringTable().SetLanguage(c.language);
        CPellamModeDlg dlg(nullptr);
        // Prepare tells whether there is anything to ask, and variant 0 goes with false. Whether
        // the dialog is part of the start matters too: Japanese with class 2 gives variant 5 at
        // the start and 4 later.
        EXPECT_EQ(dlg.Prepare(c.mode, c.cc, c.startup), c.variant != 0) << int(c.language) << " " << c.cc;
        EXPECT_EQ(dlg.GetVariant(), c.variant) << int(c.language) << " " << c.cc;
    }
    StringTable().SetLanguage(saved);
}

namespace {
// Counts the show events of the object it is installed on. It returns false, so the object still
// receives each event and behaves as without the filter.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show) ++shows;
        return false;
    }
};
} // namespace

TEST(PellamModeDlg, OneChoiceConfirmsItselfWithoutShowing)
{
    const ResLanguage saved = StringTable().GetLanguage();
    const struct {
        ResLanguage language;
        int kind;
    } cases[] = {{ResLanguage::English, 15}, {ResLanguage::Korean, 14}, {ResLanguage::Japanese, 13}, {ResLanguage::Chinese, 21}};
    for (const auto& c : cases) {
        StringTable().SetLanguage(c.language);
        CPellamModeDlg dlg(nullptr);
        ShowCounter counter;
        // Installed before Prepare, so a show at any point up to the end of DoModal is counted.
        dlg.installEventFilter(&counter);
        ASSERT_TRUE(dlg.Prepare(chip::kZr5, contents::kClass9, true));
        EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
        EXPECT_EQ(counter.shows, 0);
        EXPECT_EQ(dlg.GetSelection(), c.kind);
        // The choice also settles the contents class: the dialog was prepared with class 9 and
        // ends with class 2 in each of the four languages.
        EXPECT_EQ(dlg.GetContentsClass(), contents::kClass2);
    }
    StringTable().SetLanguage(saved);
}

TEST(PellamModeDlg, EscapeInAVariantWithThreeChoicesEndsWithoutAChoice)
{
    const ResLanguage saved = StringTable().GetLanguage();
    StringTable().SetLanguage(ResLanguage::Japanese);
    CPellamModeDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Prepare(chip::kZr5, contents::kClass5, false));
    // DoModal blocks, so the key press is queued first and runs once the dialog's own event loop
    // turns. With the dialog as context, the call is dropped if the dialog is destroyed before
    // then.
    QTimer::singleShot(0, &dlg, [&dlg] {
        EXPECT_TRUE(dlg.Button(2)->isChecked()) << "variant 1 remembers Japan 2 by default";
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &escape);
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    // A dialog left without a choice reports kind 0 and class 10, not the class 5 it was prepared
    // with, even though a button was checked.
    EXPECT_EQ(dlg.GetSelection(), 0);
    EXPECT_EQ(dlg.GetContentsClass(), contents::kClass10);
    StringTable().SetLanguage(saved);
}

TEST(SplashWnd, PicturesAdvanceOnClickAndBatchModeHasNone)
{
    // With the first argument false no splash is made, whatever the state number. The state is set
    // again before each part because it outlives the test.
    SetSplashState(false, 7);
    QWidget parent;
    CreateSplash(&parent);
    EXPECT_EQ(GetSplash(), nullptr);

    SetSplashState(true, 7);
    CreateSplash(&parent);
    ASSERT_NE(GetSplash(), nullptr);
    EXPECT_EQ(GetSplash()->GetPictureId(), 2571);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The click is taken by the splash, hence true. State 7 shows picture 2571; the first click
    // moves to state 8 and picture 2572, and the second finds no further picture and closes the
    // splash.
    EXPECT_TRUE(SplashPreTranslate(&click));
    ASSERT_NE(GetSplash(), nullptr);
    EXPECT_EQ(GetSplash()->GetPictureId(), 2572);
    EXPECT_EQ(GetSplashState(), 8);
    EXPECT_TRUE(SplashPreTranslate(&click));
    EXPECT_EQ(GetSplash(), nullptr);
    QEvent other(QEvent::Enter);
    EXPECT_FALSE(SplashPreTranslate(&other));

    for (int id : {2571, 2572, 2669, 2670, 2662, 2626, 2627, 5010, 5047}) EXPECT_FALSE(SplashPicture(id).isNull()) << id;
    EXPECT_TRUE(SplashPicture(1).isNull());
    // Lets events still pending for the closed splash run while its parent widget exists.
    QApplication::processEvents();
}

TEST_F(StartupTest, AMessageBoxClosesTheSplashFirst)
{
    // This installation shows picture 5010. The fixture's base does not start the application, so
    // the test can write its own settings first.
    WriteIni(4);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    ASSERT_NE(GetSplash(), nullptr);
    EXPECT_EQ(GetSplash()->GetPictureId(), 5010);
    app.AppMessageBox(7081);
    EXPECT_EQ(GetSplash(), nullptr);
}

namespace {

// Counts the paints of one widget.
class PaintCount : public QObject {
public:
    // The counter is the event filter itself. Qt removes a filter when its object is destroyed, so
    // a counter may go before its widget.
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop until a pass paints nothing more in the main window.
void PaintPending(QWidget* frame)
{
    // Each pass puts new counters on the window and its current children, since a pass may add or
    // remove widgets and a child's paint is sent to the child alone. The limit of 20 keeps a
    // widget that repaints without end from hanging the test.
    for (int pass = 0; pass < 20; ++pass) {
        int paints = 0;
        PaintCount whole(frame);
        std::vector<std::unique_ptr<PaintCount>> parts;
        for (QWidget* child : frame->findChildren<QWidget*>()) parts.push_back(std::make_unique<PaintCount>(child));
        QApplication::processEvents();
        paints = whole.paints;
        for (const auto& part : parts) paints += part->paints;
        if (paints == 0) return;
    }
}

} // namespace

// The splash going and a line in the File Access Log change nothing the main
// window draws: the window is not painted again for them. An open File Access
// Log window is refreshed for the new line.
TEST_F(StartupTest, TheSplashGoingAndALogLineLeaveTheMainWindowUnpainted)
{
    WriteIni(4);
    ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());
    ASSERT_NE(GetSplash(), nullptr);
    auto* toolbar = frame->findChild<QToolBar*>(QStringLiteral("toolBar"));
    ASSERT_NE(toolbar, nullptr);
    // A newly shown window still has paints waiting. They are run off first, so that the counter
    // below sees only what the splash and the log line cause.
    PaintPending(frame);

    PaintCount bar(toolbar);
    app.CloseSplash();
    QApplication::processEvents();
    EXPECT_EQ(GetSplash(), nullptr);
    app.AppLogMessage(msg::kLogOpenFile, "song.mid");
    QApplication::processEvents();
    EXPECT_EQ(app.GetAccessLogCount(), 2u);
    EXPECT_EQ(bar.paints, 0);

    struct CountingLog : CEmptyView {
        int refreshes = 0;
        void Refresh(const void*) override { ++refreshes; }
    };
    CountingLog* view = nullptr;
    frame->SetWindowMaker(WindowKind::kAccessLog, [&view](IEditorHost& host) {
        view = new CountingLog;
        return host.MakeEditorFrame(WindowKind::kAccessLog, view);
    });
    ASSERT_NE(frame->OpenWindow(WindowKind::kAccessLog), nullptr);
    ASSERT_NE(view, nullptr);
    // Taken after the window is open, because opening may refresh the view as well; only the
    // refresh for the new line is to be counted.
    const int before = view->refreshes;
    app.AppLogMessage(msg::kLogOpenFile, "other.mid");
    // The log's count has grown from 2 to 4 for one more message, yet the view is refreshed just
    // once.
    EXPECT_EQ(app.GetAccessLogCount(), 4u);
    EXPECT_EQ(view->refreshes, before + 1);
}

TEST_F(MainFrameTest, TheModelReachesTheFramesUndoStackFmmModeAndPostedCommands)
{
    // The document's reset clears the frame's voice-assign-map stack, and the
    // voice lookups of the model reach the application's library.
    ASSERT_NE(MainFrame().GetVamUndoStack(), nullptr);
    // The model reaches the window through MainFrame() and the application through App(). Both
    // must lead to the very objects this test holds, not to separate ones.
    EXPECT_EQ(MainFrame().GetVamUndoStack(), frame->GetVamUndoStack());
    EXPECT_EQ(App().GetVoiceLibrary(), &app.GetVoiceLibrary());
    EXPECT_EQ(MainFrame().GetFMMMode(), 0);

    // A posted command runs once the event loop gets to it.
    bool ran = false;
    frame->Commands().On(kEditCopy, [&] { ran = true; });
    MainFrame().PostCommand(kEditCopy);
    EXPECT_FALSE(ran);
    // Delivers only the events waiting for the frame, so the posted command runs here and nothing
    // depends on the rest of the event loop.
    QApplication::sendPostedEvents(frame);
    EXPECT_TRUE(ran);
}
