// The file commands read their options from the dialogs' panels.
#include "app/command_ids.h"
#include "app/file_dialog_plus_comment.h"
#include "app/orva_save_dlg.h"
#include "app/smf_load_dlg.h"
#include "app/tests/support/file_command_fakes.h"
#include "app/zr1_load_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

using FileCommandPanelTest = FileCommandTest;

// A panel of another type makes the cast null, which counts as a non-fatal failure and lets the
// test run on. Callers therefore test the result before they touch a widget.
template <typename Panel>
Panel* As(CFileDialogPanel& panel)
{
    auto* p = dynamic_cast<Panel*>(&panel);
    EXPECT_NE(p, nullptr) << "the dialog carries another panel";
    return p;
}

TEST_F(FileCommandPanelTest, ImportFromSmfOpensTheChannelsOfThePanel)
{
    Use(chip::kZr1, contents::kClass2);
    // The action has to be queued before the command is called, since the dialog has come and gone
    // by the time the handler returns.
    fileUi.panelActions.push_back([](CFileDialogPanel& panel) {
        if (auto* smf = As<CSMFLoadDlg>(panel))
            for (int i : {1, 3}) smf->ChannelBox(i)->click(); // channels 1 and 3 stay
    });
    fileUi.files = {dir.File("song.mid")};
    ASSERT_NE(app.Commands().FindHandler(cmd::kFileImportSmf), nullptr);
    (*app.Commands().FindHandler(cmd::kFileImportSmf))();
    ASSERT_NE(app.GetDocument(), nullptr);
    // A click toggles a check box, so the boxes start checked: 0x000F without bits 1 and 3 leaves
    // 0x0005. The box index counts from zero, which is why indexes 0 and 2 are channels 1 and 3.
    EXPECT_EQ(app.GetDocument()->GetLoadChannelMask(), 0x0005);

    // Every channel cleared: Open cannot be pressed.
    fileUi.panelActions.push_back([](CFileDialogPanel& panel) {
        if (auto* smf = As<CSMFLoadDlg>(panel))
            for (int i = 0; i < 4; ++i) smf->ChannelBox(i)->click();
    });
    fileUi.files = {dir.File("other.mid")};
    // The first import has already recorded an open, so the list is emptied to let the check below
    // speak for the second import alone.
    script.opened.clear();
    (*app.Commands().FindHandler(cmd::kFileImportSmf))();
    EXPECT_TRUE(script.opened.empty());

    // Chip mode 2 reads all sixteen; 3 and 5 have no panel.
    Use(chip::kZr2, contents::kClass2);
    fileUi.files = {dir.File("song.mid")};
    app.OnFileImportSmf();
    EXPECT_EQ(app.GetDocument()->GetLoadChannelMask(), 0xFFFF);
    EXPECT_NE(fileUi.dialogs.back().panel, nullptr);
    Use(chip::kZr5, contents::kClass2);
    fileUi.files = {dir.File("song.mid")};
    app.OnFileImportSmf();
    EXPECT_EQ(fileUi.dialogs.back().panel, nullptr);
    EXPECT_EQ(app.GetDocument()->GetLoadChannelMask(), 0xFFFF);
}

TEST_F(FileCommandPanelTest, SaveAsTakesTheTimebaseAndCompressionOfTheOrvaPanel)
{
    struct Row {
        ChipMode mode;
        ContentsClass cc;
        bool compressShown;
        int compress; // what the build gets after Compress was clicked
    };
    // Compress is offered for class 5 under kZr3. The same class under kZr5 and the same chip mode
    // with class 8 both hide it, so neither condition is enough alone.
    const Row rows[] = {{chip::kZr3, contents::kClass5, true, 1}, {chip::kZr5, contents::kClass5, false, 0}, {chip::kZr5, contents::kClass2, false, 0}, {chip::kZr3, contents::kClass8, false, 0}};
    for (const Row& row : rows) {
        Use(row.mode, row.cc);
        ops->builds.clear();
        OpenSong(dir.File("untitled"));
        // dvxShown starts as true so that the check for false further down also fails when the
        // action never ran.
        bool shown = false, dvxShown = true;
        fileUi.panelActions.push_back([&](CFileDialogPanel& panel) {
            if (auto* save = As<CZRxSaveZR3OrvaFileDlg>(panel)) {
                // isHidden() tells whether the box itself was hidden. isVisible() would also be
                // false while the parent window is not on screen.
                shown = !save->CompressBox()->isHidden();
                dvxShown = !save->DvxBox()->isHidden();
                save->TimebaseCombo()->setCurrentIndex(2);
                // QComboBox sends activated for a user's choice but not for setCurrentIndex(), so
                // the signal is emitted by hand to reach a slot connected to it.
                emit save->TimebaseCombo()->activated(2);
                if (shown) save->CompressBox()->click(); // the user reaches only a shown box
            }
        });
        fileUi.files = {dir.File("as.mmf")};
        EXPECT_TRUE(app.SaveDocumentAsDialog()) << row.mode << "/" << row.cc;
        EXPECT_EQ(shown, row.compressShown) << row.mode << "/" << row.cc;
        EXPECT_FALSE(dvxShown);
        ASSERT_EQ(ops->builds.size(), 1u);
        EXPECT_EQ(ops->builds[0].timebase, 10);
        EXPECT_EQ(ops->builds[0].compress, row.compress);
        EXPECT_EQ(app.GetDocument()->GetTimebaseMs(), 10);
    }
    // Classes without the panel keep their fixed options.
    Use(chip::kZr5, contents::kClass4);
    OpenSong(dir.File("untitled"));
    fileUi.files = {dir.File("as.tnf")};
    EXPECT_TRUE(app.SaveDocumentAsDialog());
    EXPECT_EQ(fileUi.dialogs.back().panel, nullptr);
}

TEST_F(FileCommandPanelTest, ZrSaveAsAndExportShowTheirCommentOnThePanel)
{
    Use(chip::kZr1, contents::kClass2);
    ops->saveImageSize = 321;
    OpenSong(dir.File("untitled"));
    std::string comment;
    bool optionShown = true;
    fileUi.panelActions.push_back([&](CFileDialogPanel& panel) {
        if (auto* c = As<CFileDialogPlusComment>(panel)) {
            comment = c->CommentEdit()->text().toStdString();
            optionShown = !c->OptionBox()->isHidden();
        }
    });
    fileUi.files = {dir.File("song.mmf")};
    EXPECT_TRUE(app.SaveDocumentAsDialog());
    EXPECT_EQ(comment, "ORVA File Size: 321 [byte]");
    EXPECT_FALSE(optionShown);

    Use(chip::kZr2, contents::kClass2);
    OpenSong(dir.File("untitled"));
    // The mark is not empty, so an empty comment afterwards proves that the action ran and read
    // the field.
    comment = "?";
    fileUi.panelActions.push_back([&](CFileDialogPanel& panel) {
        if (auto* c = As<CFileDialogPlusComment>(panel)) comment = c->CommentEdit()->text().toStdString();
    });
    fileUi.files = {dir.File("song.mmf")};
    EXPECT_TRUE(app.SaveDocumentAsDialog());
    EXPECT_EQ(comment, "") << "chip mode 2 has no comment";
}

TEST_F(FileCommandPanelTest, ImportZr1TakesTheTempoFactorOfThePanel)
{
    Use(chip::kZr1, contents::kClass2);
    fileUi.panelActions.push_back([](CFileDialogPanel& panel) {
        if (auto* zr1 = As<CZR1LoadDlg>(panel)) {
            zr1->TempoCombo()->setCurrentIndex(0);
            emit zr1->TempoCombo()->activated(0);
        }
    });
    fileUi.files = {dir.File("song.zr1")};
    app.OnFileImportZr1();
    ASSERT_NE(app.GetDocument(), nullptr);
    // Index 0 is expected as option 1, so the stored value is not the bare combo index.
    EXPECT_EQ(app.GetDocument()->GetZR1LoadTempoOption(), 1);
}

} // namespace
