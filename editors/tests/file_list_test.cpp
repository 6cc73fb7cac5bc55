// The File List window on the started application: drops, the add-file
// dialog, deletion, keys, the pending list across closes and the position
// range on activation.
#include "editors/editor_windows.h"
#include "editors/file_list_view.h"

#include "app/command_ids.h"
#include "app/control_bar.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/main_frame.h"
#include "app/numeric_edits.h"
#include "app/tests/support/startup_fixture.h"
#include "core/tests/support/mode_print.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidgetItem>
#include <QMdiArea>
#include <QMenu>
#include <QKeyEvent>

#include <deque>
#include <string>

namespace {

// Sends the press straight to the widget and returns after it was handled, so the effects can be
// checked on the next line. No release follows.
void Press(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

using FileUi = ScriptedFileUi;

// Runs the File List window in a started application with a scripted UI that supplies file names
// and answers and records the boxes shown. Start brings the application up in a contents class and
// installs a hook that collects paths; the tests then feed the list by drops, the dialog or the
// application's own hand-over, and compare its rows with the boxes and the collected paths.
class FileListTest : public StartupTest {
protected:
    // The hook is static and its lambda holds this fixture, so it must be gone before the fixture
    // is destroyed.
    void TearDown() override
    {
        CPlayListCtrl::SetFileHookForTest(nullptr);
        StartupTest::TearDown();
    }
    // The UI services and the window registration must be in place before InitInstance makes the
    // frame. The contents class written to the settings decides which extension the list takes.
    void Start(int contentsClass)
    {
        app.SetUiServices(&fileUi);
        app.SetWindowRegistration([](CMainFrame& frame) { RegisterEditorWindows(frame); });
        WriteIni(contentsClass, 1, 1);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1000, 800);
        frame->show();
        frame->CloseSplash(); // it takes the first key otherwise
        // Records each path the list reports, in order and with repeats, for the tests to compare.
        CPlayListCtrl::SetFileHookForTest([this](const std::string& path) { hooked.push_back(path); });
    }
    // The command closes an open window, so it is sent only when there is none. Returns null if
    // the window or its list control cannot be found.
    CPlayListViewCtrl* OpenList()
    {
        if (!frame->GetWindow(WindowKind::kFileList)) frame->Router().Execute(cmd::kWindowFileList);
        CEditorFrame* window = frame->GetWindow(WindowKind::kFileList);
        return window ? FindByCtrlId<CPlayListViewCtrl>(window, ctl::kFileListCtrl) : nullptr;
    }
    // Looked up on each call and not stored, because closing and reopening the window makes a new
    // view.
    CPlayListView* View() const
    {
        CEditorFrame* window = frame->GetWindow(WindowKind::kFileList);
        return window ? FindByCtrlId<CPlayListView>(window, ctl::kEditorView) : nullptr;
    }

    FileUi fileUi;
    CMainFrame* frame = nullptr;
    std::vector<std::string> hooked;
};

TEST_F(FileListTest, DropsAreCheckedAgainstTheClassExtensionExactly)
{
    Start(2);
    CPlayListViewCtrl* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->columnCount(), 3);
    // The first column is kept at width 0; the name is in column 1 and the full path in column 2.
    EXPECT_EQ(list->columnWidth(0), 0);
    // Class 2 takes the extension all in lower or all in upper case. Of these five, a.MMF and
    // c.mmf go in, b.Mmf and the name without an extension are refused, and the second a.MMF is a
    // duplicate.
    View()->OnDropFiles({"/songs/a.MMF", "/songs/b.Mmf", "/songs/c.mmf", "/songs/a.MMF", "/songs/d"});
    EXPECT_EQ(list->Paths(), (std::vector<std::string>{"/songs/a.MMF", "/songs/c.mmf"}))
        << "a mixed-case extension is refused, a duplicate ignored";
    // The files are not there: each refusal names its file and says so.
    int refusals = 0;
    // The comparison counts as 1 or 0, so this adds up the boxes with that message.
    for (const auto& box : fileUi.boxes) refusals += box.id == msg::kOpenFileUnreadable;
    EXPECT_EQ(refusals, 2) << "only the refused files are reported; the duplicate is silent";
    ASSERT_FALSE(fileUi.boxes.empty());
    EXPECT_EQ(fileUi.boxes.back().text, "Can not open file.\n- \"/songs/d\" can not be read: No such file or directory");
    // The hook sees a path once its extension is accepted and before duplicates are dropped, so it
    // gets three calls for two rows.
    EXPECT_EQ(hooked, (std::vector<std::string>{"/songs/a.MMF", "/songs/c.mmf", "/songs/a.MMF"}));
    EXPECT_TRUE(frame->IsFileListFilled());
    EXPECT_EQ(list->topLevelItem(0)->text(1), QString("a.MMF"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QString("/songs/a.MMF"));

    // Handed over as a file dropped on the frame or named on the command line.
    ASSERT_TRUE(app.GetSeams().addToFileList);
    // The answer tells the caller whether the extension fitted. The accepted file joins the two
    // rows from the drops, which makes three.
    EXPECT_TRUE(app.GetSeams().addToFileList("/songs/e.mmf"));
    EXPECT_FALSE(app.GetSeams().addToFileList("/songs/e.tnf"));
    EXPECT_EQ(list->topLevelItemCount(), 3);
}

TEST_F(FileListTest, TheAddFileDialogTakesTheClassExtensionAndFilter)
{
    struct Case {
        ContentsClass contentsClass;
        const char* ext;
        const char* filter;
    };
    // Classes 1, 6 and 7 use mld, class 4 uses tnf, and classes 2, 5 and 9 use mmf. The filter has
    // to name the same extension as the default.
    const Case cases[] = {
        {contents::kClass1, "mld", "Score file (*.mld)|*.mld||"}, {contents::kClass6, "mld", "Score file (*.mld)|*.mld||"},
        {contents::kClass7, "mld", "Score file (*.mld)|*.mld||"}, {contents::kClass4, "tnf", "Score file (*.tnf)|*.tnf||"},
        {contents::kClass2, "mmf", "Score file (*.mmf)|*.mmf||"}, {contents::kClass5, "mmf", "Score file (*.mmf)|*.mmf||"},
        {contents::kClass9, "mmf", "Score file (*.mmf)|*.mmf||"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPlayListCtrl::AddFileExtension(c.contentsClass), c.ext) << c.contentsClass;
        // The drop check compares with the dot included, the dialog's default extension has none.
        EXPECT_EQ(CPlayListCtrl::DropExtension(c.contentsClass), std::string(".") + c.ext) << c.contentsClass;
    }

    // Class 6: the dialog accepts the melody files its drops take.
    Start(2);
    // The class changes after the start, so the list must go by the application's current class
    // and not by the one it was started with.
    app.SetContentsClass(contents::kClass6);
    CPlayListViewCtrl* list = OpenList();
    ASSERT_NE(list, nullptr);
    // One name for each of the four dialogs below. The dialog's choice passes the same check as a
    // drop: .mld and .MLD go in, .mmf and the mixed-case .Mld are refused.
    fileUi.files = {"/songs/tune.mld", "/songs/TUNE2.MLD", "/songs/other.mmf", "/songs/x.Mld"};
    for (int i = 0; i < 4; ++i) list->OnListCommand(CPlayListCtrl::kCmdNew);
    ASSERT_EQ(fileUi.dialogs.size(), 4u);
    EXPECT_EQ(fileUi.dialogs[0].defaultExt, "mld");
    EXPECT_EQ(fileUi.dialogs[0].filter, "Score file (*.mld)|*.mld||");
    EXPECT_EQ(list->Paths(), (std::vector<std::string>{"/songs/tune.mld", "/songs/TUNE2.MLD"}));
    EXPECT_TRUE(fileUi.Shown(msg::kOpenFileUnreadable));
}

TEST_F(FileListTest, TheColumnTitlesFitTheirColumns)
{
    Start(2);
    CPlayListViewCtrl* list = OpenList();
    ASSERT_NE(list, nullptr);
    const QFontMetrics metrics = list->header()->fontMetrics();
    // Column 0 is left out because it has no width for a title.
    for (int column : {1, 2})
        EXPECT_GT(list->columnWidth(column), metrics.horizontalAdvance(list->headerItem()->text(column)))
            << list->headerItem()->text(column).toStdString();
}

TEST_F(FileListTest, DeletingTheLastRowClearsTheFlagAndReopeningKeepsTheOrder)
{
    Start(2);
    CPlayListViewCtrl* list = OpenList();
    ASSERT_NE(list, nullptr);
    // Neither sorted nor reversed, so a list that reordered its rows on reopening would be caught.
    View()->OnDropFiles({"/s/3.mmf", "/s/1.mmf", "/s/2.mmf"});

    // Close and reopen: the same paths in the same order.
    frame->Router().Execute(cmd::kWindowFileList);
    ASSERT_EQ(frame->GetWindow(WindowKind::kFileList), nullptr);
    // While the window is closed the application keeps the paths. Reopening takes them over and
    // must leave the pending list empty.
    EXPECT_EQ(app.GetPendingFileList().size(), 3u);
    list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Paths(), (std::vector<std::string>{"/s/3.mmf", "/s/1.mmf", "/s/2.mmf"}));
    EXPECT_TRUE(app.GetPendingFileList().empty());

    // Delete asks 7186; No keeps, Yes deletes.
    list->setFocus();
    // Row 1 is /s/1.mmf, the one that has to be missing after the second press.
    list->setCurrentItem(list->topLevelItem(1));
    fileUi.answers = {kIdNo};
    Press(list, Qt::Key_Delete);
    EXPECT_TRUE(fileUi.Shown(msg::kDeleteThisFile));
    EXPECT_EQ(list->topLevelItemCount(), 3);
    fileUi.answers = {kIdYes};
    Press(list, Qt::Key_Delete);
    EXPECT_EQ(list->Paths(), (std::vector<std::string>{"/s/3.mmf", "/s/2.mmf"}));
    // Two rows remain, so the flag must still be set.
    EXPECT_TRUE(frame->IsFileListFilled());

    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(list->DeleteFile(-1));
    // The deleted item is gone, so the remaining row is made current again before the next
    // deletion.
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(list->DeleteFile(-1));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(frame->IsFileListFilled()) << "the emptied list clears the flag";

    // The menu: Delete needs a selected row.
    std::unique_ptr<QMenu> menu(list->BuildItemMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->property("commandId").toInt(), 32771);
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    // The list is empty here and nothing can be selected; adding a file stays possible.
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
}

TEST_F(FileListTest, EnterAndSpaceUseTheSelectionAndTheSelectionIsThePlayPath)
{
    Start(2);
    CPlayListViewCtrl* list = OpenList();
    ASSERT_NE(list, nullptr);
    View()->OnDropFiles({"/s/a.mmf", "/s/b.mmf"});
    // The drops above were recorded too; clearing them leaves only what the key presses cause.
    hooked.clear();
    list->setFocus();
    list->clearSelection();
    // The current item is reset along with the selection, so that neither can supply a path.
    list->setCurrentItem(nullptr);
    ASSERT_TRUE(list->selectedItems().isEmpty());
    auto* source = dynamic_cast<IFileListSource*>(View());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetSelectedPath(), "");

    // Without a selection Enter offers Open (57601), not the file hook.
    Press(list, Qt::Key_Return);
    EXPECT_TRUE(hooked.empty());

    // Making the row current also selects it, which the path read on the next line confirms.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(source->GetSelectedPath(), "/s/b.mmf");
    Press(list, Qt::Key_Return);
    // Exactly one entry: the press without a selection added none and this one added the selected
    // path.
    EXPECT_EQ(hooked, (std::vector<std::string>{"/s/b.mmf"}));
}

TEST_F(FileListTest, AFileHandedOverWhileOpenOnlyActivatesTheWindow)
{
    Start(2);
    CPlayListViewCtrl* list = OpenList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(app.GetSeams().addToFileList("/songs/chosen.mmf"));
    // With the window open the path goes directly into its list and needs no reopening to show.
    EXPECT_EQ(list->Paths(), (std::vector<std::string>{"/songs/chosen.mmf"}));

    CEditorFrame* window = frame->GetWindow(WindowKind::kFileList);
    EXPECT_EQ(frame->OpenWindow(WindowKind::kFileList), window) << "open already: only activated";
    EXPECT_EQ(frame->MdiArea()->subWindowList().count(window), 1);
}

TEST_F(FileListTest, ActivationGivesTheWholeRangeAndDeactivationTheSection)
{
    Start(2);
    ASSERT_NE(OpenList(), nullptr);
    auto* fileList = dynamic_cast<CZR5UI_PlayListFrame*>(frame->GetWindow(WindowKind::kFileList));
    ASSERT_NE(fileList, nullptr);
    CTimePositionEdit* position = frame->GetControlBar()->Position();
    // A narrow range that neither call would set, so the limits read afterwards must come from the
    // activation.
    position->SetRange(5, 6);
    fileList->OnActivate(true);
    EXPECT_EQ(position->GetRangeMin(), 0u);
    EXPECT_EQ(position->GetRangeMax(), 2000000u);
    // Set again so that the last check cannot pass on the range left by the activation.
    position->SetRange(5, 6);
    fileList->OnActivate(false);
    EXPECT_EQ(position->GetRangeMax(), 2000000u) << "no document: the whole range";
}

} // namespace
