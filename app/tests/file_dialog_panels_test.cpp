// The option panels of the file dialogs, driven as the user drives them,
// and the dialog that carries them.
#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/file_dialog_ids.h"
#include "app/file_dialog_plus_comment.h"
#include "app/import_vzr_file_dlg.h"
#include "app/orva_load_dlg.h"
#include "app/orva_save_dlg.h"
#include "app/qt_ui_services.h"
#include "app/smf_load_dlg.h"
#include "app/tests/support/file_command_fakes.h"
#include "app/zr1_load_dlg.h"
#include "app/dialog_support.h"
#include "strings/string_ids.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

namespace {

// Drives the option panels with simulated clicks and key presses, then checks both the state of
// their widgets and the values their getters return. Most tests build a panel for a chip mode or
// contents class, apply its setters, pass it to Open and only then act on it. Widgets are looked
// up by control id and compared with the panel's own accessor, so the two ways to reach a box
// cannot drift apart. The later tests go through the dialogs that CQtUiServices builds, where the
// panel and the dialog's Open button have to agree.
class PanelTest : public FileCommandTest {
protected:
    // Shows a panel as its dialog would and initialises it.
    template <typename Panel>
    void Open(Panel& panel)
    {
        // Initialisation comes before showing and runs again on each call. The ORVA save test
        // relies on this when it opens the same panel twice to see the defaults return.
        panel.OnInitDialog();
        panel.show();
        // A failed ASSERT in a helper leaves the helper only, and the calling test carries on with
        // a panel that may not be on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    static void Click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Chooses a combo item with the keyboard (as the user's selection).
    static void Choose(QComboBox* combo, int index)
    {
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    }
    // The channels whose box is enabled, as a bit mask.
    static unsigned EnabledMask(const CSMFLoadDlg& panel)
    {
        // Bit i stands for box i, the same layout as GetChannelMask, so the two masks can be
        // compared directly. The first four boxes give 0x000F.
        unsigned mask = 0;
        for (int i = 0; i < 16; ++i)
            if (panel.ChannelBox(i)->isEnabled()) mask |= 1u << i;
        return mask;
    }
};

// ---------------------------------------------------------------------------
// SMF load

TEST_F(PanelTest, SmfLoadInChipModeOneKeepsToFourChannels)
{
    CSMFLoadDlg panel(chip::kZr1);
    Open(panel);
    for (int i = 0; i < 16; ++i) {
        // The control ids of the sixteen boxes must stay consecutive, since box i is looked up as
        // the first id plus i.
        EXPECT_EQ(FindByCtrlId<QCheckBox>(&panel, ctl::kSmfLoadChannel1 + i), panel.ChannelBox(i));
        EXPECT_EQ(panel.ChannelBox(i)->isChecked(), i < 4) << i;
    }
    EXPECT_EQ(panel.GetChannelMask(), 0x000F);
    EXPECT_EQ(EnabledMask(panel), 0x000Fu) << "channels 5 to 16 start disabled";
    EXPECT_TRUE(panel.IsOkEnabled());

    // Box 1 is bit 0x0002, so 0x000F becomes 0x000D. Three channels are left, one below the limit
    // of four.
    Click(panel.ChannelBox(1));
    EXPECT_EQ(panel.GetChannelMask(), 0x000D) << "bit i is channel i + 1";
    EXPECT_EQ(EnabledMask(panel), 0xFFFFu) << "clearing one enables all sixteen";

    // Box 8 adds 0x0100 to 0x000D. Channels 0, 2, 3 and 8 are now checked, which is four again.
    Click(panel.ChannelBox(8));
    EXPECT_EQ(panel.GetChannelMask(), 0x010D);
    // The enabled mask equals the channel mask here: checked boxes stay enabled at the limit,
    // otherwise the user could not clear one to choose another.
    EXPECT_EQ(EnabledMask(panel), 0x010Du) << "the limit reached again disables the unchecked";

    // Leaves box 8 as the single checked channel, which is still enough for Open. Clearing that
    // one as well takes the mask to 0.
    for (int i : {0, 2, 3}) Click(panel.ChannelBox(i));
    EXPECT_TRUE(panel.IsOkEnabled());
    Click(panel.ChannelBox(8));
    EXPECT_EQ(panel.GetChannelMask(), 0);
    EXPECT_FALSE(panel.IsOkEnabled()) << "no channel: Open is disabled";
    // With nothing checked the boxes are all enabled, so even the last one takes the click and
    // gives bit 15, 0x8000.
    Click(panel.ChannelBox(15));
    EXPECT_TRUE(panel.IsOkEnabled());
    EXPECT_EQ(panel.GetChannelMask(), 0x8000);
}

TEST_F(PanelTest, SmfLoadTakesAllSixteenChannelsAtTimebase24OutsideChipModeOne)
{
    for (ChipMode mode : {chip::kZr2, chip::kZr3, chip::kZr5}) {
        CSMFLoadDlg panel(mode);
        Open(panel);
        // Outside chip mode 1 the limit of four does not apply and every channel starts checked.
        EXPECT_EQ(panel.GetChannelMask(), 0xFFFF) << mode;
        EXPECT_EQ(panel.GetTimebase(), 24);
        EXPECT_EQ(panel.TimebaseCombo()->count(), 6);
        EXPECT_EQ(panel.TimebaseCombo()->itemText(0), QStringLiteral(" 6"));
        // The combo is filled and set although it is hidden. Position 2 goes with the timebase of
        // 24 that the getter reports.
        EXPECT_EQ(panel.TimebaseCombo()->currentIndex(), 2);
        // isHidden reports the widget's own hidden state, so a box that is merely inside a window
        // not yet shown does not count as hidden.
        EXPECT_TRUE(panel.TimebaseCombo()->isHidden()) << "the timebase is not offered";
        EXPECT_TRUE(FindByCtrlId<QLabel>(&panel, ctl::kSmfLoadTimebaseLabel)->isHidden());
    }
}

// ---------------------------------------------------------------------------
// ORVA save

TEST_F(PanelTest, OrvaSaveStartsAt4MsUncompressedWhateverWasChosenBefore)
{
    CZRxSaveZR3OrvaFileDlg panel;
    Open(panel);
    EXPECT_EQ(panel.GetTimebaseMs(), 4);
    EXPECT_EQ(panel.GetCompress(), 0);
    QComboBox* combo = FindByCtrlId<QComboBox>(&panel, ctl::kOrvaSaveTimebase);
    ASSERT_EQ(combo, panel.TimebaseCombo());
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(3), QStringLiteral("20 ms"));

    // Both arrays are indexed by combo position. The codes are not consecutive: position 1 is code
    // 3 and 5 ms, position 2 is code 16 and 10 ms.
    const int codes[] = {2, 3, 16, 17};
    const int ms[] = {4, 5, 10, 20};
    // The panel starts at position 0, so beginning with 1 makes each step a real change. Ending
    // with 0 also moves the selection upwards through the list.
    for (int sel : {1, 2, 3, 0}) {
        Choose(combo, sel);
        EXPECT_EQ(panel.GetTimebaseCode(), codes[sel]) << sel;
        EXPECT_EQ(panel.GetTimebaseMs(), ms[sel]) << sel;
    }
    // Both options are moved off their defaults before the second Open, so 4 ms and no compression
    // afterwards can only come from the initialisation.
    Choose(combo, 3);
    Click(panel.CompressBox());
    EXPECT_EQ(panel.GetCompress(), 1);
    Open(panel);
    EXPECT_EQ(panel.GetTimebaseMs(), 4);
    EXPECT_EQ(panel.GetCompress(), 0);
    EXPECT_FALSE(panel.CompressBox()->isChecked());
}

TEST_F(PanelTest, OrvaSaveTimebaseCodes)
{
    // Pairs of code and milliseconds. Codes 0 to 3 and 16 to 19 each have their own time, while 4
    // and 255 lie outside those ranges and fall back to 4 ms.
    const std::pair<int, int> table[] = {{0, 1}, {1, 2}, {2, 4}, {3, 5}, {16, 10}, {17, 20}, {18, 40}, {19, 50}, {4, 4}, {255, 4}};
    for (auto [code, ms] : table) EXPECT_EQ(CZRxSaveZR3OrvaFileDlg::TimebaseMsOfCode(code), ms) << code;
    // -1 is the index Qt gives for a combo without a selection. It maps to code 2, which is 4 ms
    // in the table above.
    EXPECT_EQ(CZRxSaveZR3OrvaFileDlg::CodeOfSelection(-1), 2);
}

TEST_F(PanelTest, OrvaSaveShowsTheBoxesItsCallerAsksFor)
{
    CZRxSaveZR3OrvaFileDlg panel;
    Open(panel);
    EXPECT_FALSE(panel.CompressBox()->isHidden()) << "Compress shows by default";
    EXPECT_TRUE(panel.DvxBox()->isHidden()) << "DVX does not";

    CZRxSaveZR3OrvaFileDlg dvx;
    // The caller's choices are set before Open, so this also checks that the initialisation
    // applies them and does not overwrite them.
    dvx.SetShowCompress(CZRxSaveZR3OrvaFileDlg::kHide);
    dvx.SetShowDvx(CZRxSaveZR3OrvaFileDlg::kShow);
    dvx.SetDvx(1);
    dvx.SetEnableCompress(0);
    Open(dvx);
    EXPECT_TRUE(dvx.CompressBox()->isHidden());
    // Hidden and disabled are separate settings, so each is checked by itself.
    EXPECT_FALSE(dvx.CompressBox()->isEnabled());
    EXPECT_FALSE(dvx.DvxBox()->isHidden());
    EXPECT_TRUE(dvx.DvxBox()->isChecked());
    // SetDvx(1) made the box start checked, so one click clears it and the getter goes to 0.
    Click(dvx.DvxBox());
    EXPECT_EQ(dvx.GetDvx(), 0);
}

// ---------------------------------------------------------------------------
// ORVA load, ZR-1 load, comment

TEST_F(PanelTest, OrvaLoadReadsTheTypedTempoAsItStands)
{
    CORVALoadDlg panel(chip::kZr2);
    Open(panel);
    QLineEdit* edit = FindByCtrlId<QLineEdit>(&panel, ctl::kOrvaLoadTempo);
    ASSERT_EQ(edit, panel.TempoEdit());
    EXPECT_EQ(edit->text(), QStringLiteral("200"));
    EXPECT_EQ(panel.GetTempo(), 200);
    EXPECT_TRUE(panel.CompressBox()->isHidden()) << "no Compress in chip mode 2";

    // Selecting the text first makes the typed digits replace the 200 instead of being added to
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, "600");
    EXPECT_EQ(panel.GetTempo(), 600) << "the range holds for the arrows only";
    // A step from 600 lands on the upper bound of 500, not on 601. The next step down is an
    // ordinary one, to 499.
    Click(panel.TempoSpin()->UpButton());
    EXPECT_EQ(panel.GetTempo(), 500);
    Click(panel.TempoSpin()->DownButton());
    EXPECT_EQ(panel.GetTempo(), 499);
    edit->selectAll();
    QTest::keyClicks(edit, "-7");
    EXPECT_EQ(panel.GetTempo(), -7) << "a signed number";
    // One below -7 would be -8, under the range, so the arrow brings the value to the lower bound
    // of 0.
    Click(panel.TempoSpin()->DownButton());
    EXPECT_EQ(panel.GetTempo(), 0);

    for (ChipMode mode : {chip::kZr3, chip::kZr5}) {
        CORVALoadDlg zr(mode);
        Open(zr);
        EXPECT_FALSE(zr.CompressBox()->isHidden()) << mode;
        // A single click gives 1, so the box has to start unchecked.
        Click(zr.CompressBox());
        EXPECT_EQ(zr.GetCompress(), 1);
    }
}

TEST_F(PanelTest, Zr1LoadOffersX1AndX2)
{
    CZR1LoadDlg panel;
    Open(panel);
    QComboBox* combo = FindByCtrlId<QComboBox>(&panel, ctl::kZr1LoadTempo);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("x2"));
    EXPECT_EQ(panel.GetTempoFactor(), 2);
    // Position 0 is factor 1 and position 1 is factor 2. The panel starts at x2, so the selection
    // goes up first and then back down.
    Choose(combo, 0);
    EXPECT_EQ(panel.GetTempoFactor(), 1);
    Choose(combo, 1);
    EXPECT_EQ(panel.GetTempoFactor(), 2);
}

TEST_F(PanelTest, CommentPanelShowsItsOptionOnlyWhenItHasOne)
{
    // The constructor argument decides whether the option box is offered: 0 hides it, 1 shows it.
    CFileDialogPlusComment plain(0);
    plain.SetComments("ORVA File Size: 12 [byte]");
    Open(plain);
    EXPECT_EQ(FindByCtrlId<QLineEdit>(&plain, ctl::kCommentText)->text(), QStringLiteral("ORVA File Size: 12 [byte]"));
    EXPECT_TRUE(plain.CommentEdit()->isReadOnly());
    EXPECT_TRUE(FindByCtrlId<QCheckBox>(&plain, ctl::kCommentOption)->isHidden());

    CFileDialogPlusComment option(1);
    option.SetComments("first", "second");
    Open(option);
    ASSERT_FALSE(option.OptionBox()->isHidden());
    // The box switches the displayed text between the two comments: checked shows the second,
    // cleared shows the first.
    Click(option.OptionBox());
    EXPECT_EQ(option.CommentEdit()->text(), QStringLiteral("second"));
    EXPECT_EQ(option.GetOptionState(), 1);
    Click(option.OptionBox());
    EXPECT_EQ(option.CommentEdit()->text(), QStringLiteral("first"));
    EXPECT_EQ(option.GetOptionState(), 0);

    CFileDialogPlusComment same(1);
    // This panel is never opened, so the fallback has to work from SetComments alone.
    same.SetComments("only");
    EXPECT_EQ(same.GetAlternativeComment(), "only") << "no alternative: the comment again";
}

// ---------------------------------------------------------------------------
// Bank choice of the ZR-2 voice list import

TEST_F(PanelTest, BankChoiceStartsAtItsLimitsAndKeepsToThem)
{
    for (ContentsClass cc : {contents::kClass2, contents::kClass4, contents::kClass6, contents::kClass7}) {
        CZR3ImportVZRFileDlg panel(cc);
        Open(panel);
        // The normal row starts with nine banks in all four classes. The drum row has nine in
        // classes 4 and 6 and eight in the other two.
        const int drums = cc == contents::kClass4 || cc == contents::kClass6 ? 9 : 8;
        for (int i = 0; i < 10; ++i) {
            QCheckBox* normal = FindByCtrlId<QCheckBox>(&panel, ctl::kImportVzrNormal0 + i);
            QCheckBox* drum = FindByCtrlId<QCheckBox>(&panel, ctl::kImportVzrDrum0 + i);
            ASSERT_EQ(normal, panel.BankBox(i));
            // Both rows share one numbering: 0 to 9 are the normal banks and 10 to 19 the drum
            // banks, so drum bank 2 is box 12.
            ASSERT_EQ(drum, panel.BankBox(10 + i));
            EXPECT_EQ(normal->isChecked(), i < 9) << cc << " " << i;
            EXPECT_EQ(normal->isEnabled(), i < 9);
            EXPECT_EQ(drum->isChecked(), i < drums);
            EXPECT_EQ(drum->isEnabled(), i < drums);
            EXPECT_EQ(panel.IsBankChecked(i), i < 9 ? 1 : 0);
            EXPECT_EQ(panel.IsBankChecked(10 + i), i < drums ? 1 : 0);
        }
        // Numbers just outside 0 to 19 count as unchecked.
        EXPECT_EQ(panel.IsBankChecked(20), 0);
        EXPECT_EQ(panel.IsBankChecked(-1), 0);
    }

    CZR3ImportVZRFileDlg panel(contents::kClass2);
    Open(panel);
    // The normal row goes from nine checked to eight, which frees box 9 as well as the box just
    // cleared.
    Click(panel.BankBox(3));
    EXPECT_EQ(panel.IsBankChecked(3), 0);
    EXPECT_TRUE(panel.BankBox(3)->isEnabled());
    EXPECT_TRUE(panel.BankBox(9)->isEnabled()) << "below the limit every unchecked box takes a click";
    EXPECT_FALSE(panel.BankBox(19)->isEnabled()) << "the drum row keeps its own limit";
    Click(panel.BankBox(9));
    EXPECT_EQ(panel.IsBankChecked(9), 1);
    EXPECT_FALSE(panel.BankBox(3)->isEnabled()) << "at the limit again the unchecked are disabled";
    // Box 12 is in the drum row. Class 2 allows eight there, so with seven checked the unchecked
    // boxes 18 and 19 open up.
    Click(panel.BankBox(12));
    EXPECT_TRUE(panel.BankBox(18)->isEnabled());
    EXPECT_TRUE(panel.BankBox(19)->isEnabled());
}

// ---------------------------------------------------------------------------
// The dialog around a panel

TEST_F(PanelTest, TheFileDialogCarriesThePanelAndItsOk)
{
    // Declared outside the block so that the dialog is destroyed first and the panel can be
    // examined afterwards.
    CSMFLoadDlg panel(chip::kZr1);
    {
        FileDialogSpec spec;
        spec.filter = "Standard MIDI File (*.mid)|*.mid||";
        spec.defaultExt = "mid";
        spec.initialDir = dir.Path();
        spec.panel = &panel;
        WriteAll(dir.File("song.mid"), "MThd");
        std::unique_ptr<QFileDialog> dialog = CQtUiServices::BuildFileDialog(spec, nullptr);
        // The panel and the lookups below need Qt's own dialog, since a native chooser has no
        // child widgets to find.
        ASSERT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(FindByCtrlId<CSMFLoadDlg>(dialog.get(), ctl::kSmfLoadPanel), &panel);
        // Open is not called in this test, so the mask can only have been set while the dialog was
        // being built.
        EXPECT_EQ(panel.GetChannelMask(), 0x000F) << "the dialog initialises its panel";
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "song.mid");
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QAbstractButton* open = nullptr;
        // The button is found by its role, not by its text, which may differ with the language.
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) open = b;
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->isEnabled());
        for (int i = 0; i < 4; ++i) Click(panel.ChannelBox(i));
        EXPECT_FALSE(open->isEnabled()) << "no channel: Open is disabled";
        // Deletes and retypes the last letter, which leaves the same name but makes the dialog
        // react to changed text. That reaction must not undo the panel's veto.
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, "d");
        EXPECT_FALSE(open->isEnabled()) << "typing does not enable it again";
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << "nor does Enter accept";
        Click(panel.ChannelBox(2));
        EXPECT_TRUE(open->isEnabled());
    }
    // A Qt parent deletes its children, and this panel lives on the stack. It must therefore be
    // detached before the dialog goes, or it would be destroyed twice.
    EXPECT_EQ(panel.parent(), nullptr) << "the panel outlives its dialog";
    EXPECT_EQ(panel.GetChannelMask(), 0x0004);
}

// The folder picker of the Preference dialog's "..." buttons: folders only,
// the desktop's own chooser left to the platform, the folder chosen given
// back and a cancel leaving the one asked with.
TEST_F(PanelTest, TheFolderPickerGivesBackTheChosenFolderOnly)
{
    TempDir tree;
    std::filesystem::create_directories(tree.File("songs"));
    const std::unique_ptr<QFileDialog> dialog = CQtUiServices::BuildFolderDialog("Input", tree.Path(), nullptr);
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Input"));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(QString::fromStdString(tree.Path())).canonicalPath());

    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        // ChooseFolder does not return until the dialog closes, so the user's part is queued
        // beforehand and runs once the dialog's event loop is turning.
        QTimer::singleShot(0, [accept] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            if (!accept) return shown->reject();
            shown->setDirectory(shown->directory().filePath(QStringLiteral("songs")));
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(shown)->accept(); // its Choose button
        });
        // The string goes in as the starting folder and comes back as the chosen one. After a
        // cancel it must still hold the starting folder.
        std::string folder = tree.Path();
        const bool chosen = CQtUiServices::ChooseFolder("Input", folder, nullptr);
        EXPECT_EQ(chosen, accept);
        EXPECT_EQ(QDir(QString::fromStdString(folder)).canonicalPath(),
                  QDir(QString::fromStdString(accept ? tree.File("songs") : tree.Path())).canonicalPath());
    }
}

TEST_F(PanelTest, PanelTextsComeFromTheStringTables)
{
    // The language is set before the panels are built, and they are never opened here, so their
    // texts must be loaded during construction.
    SetLanguage(ResLanguage::Chinese);
    CZR3ImportVZRFileDlg vzr(contents::kClass2);
    CORVALoadDlg orva(chip::kZr3);
    QStringList labels;
    for (QLabel* label : vzr.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(DlgText(str::kPanelNormal)));
    EXPECT_EQ(DlgText(str::kPanelNormal), QStringLiteral("普通"));
    EXPECT_EQ(orva.CompressBox()->text(), QStringLiteral("压缩"));
    SetLanguage(ResLanguage::English);
    // A new panel is built after the switch, as its texts are taken from the language current at
    // that time.
    CORVALoadDlg english(chip::kZr3);
    EXPECT_EQ(english.CompressBox()->text(), QStringLiteral("Compress"));
}

} // namespace
