/*
 * Drives the panpot and velocity dialogs with simulated keys and clicks, and checks the edit's
 * text, the OK button, the dialog's result and the values it returns. The fixture gives the
 * application a fake user interface that counts beeps, so a refused key can be seen by its beep as
 * well as by the unchanged text.
 */
#include "app/audio_edit_dlg.h"
#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/numeric_edits.h"
#include "app/panpot_dlg.h"
#include "app/song_dialog_ids.h"
#include "app/tests/support/file_command_fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

// An application whose warning beeps are counted, and a shown dialog whose
// edit has the focus.
class ValueDialogTest : public ::testing::Test {
protected:
    // Declared before `app`, which is handed its address, so it is destroyed after it.
    FileUi ui;
    CKwtApp app;
    void SetUp() override { app.SetUiServices(&ui); }

    // Fills the dialog before showing it, then makes its window active so that the edit can take
    // the focus; the pending events are processed before keys are sent.
    template <typename Dlg>
    static CIntValueEdit* ShowWithEdit(Dlg& dlg, int editId)
    {
        dlg.InitDialog();
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        auto* edit = FindByCtrlId<CIntValueEdit>(&dlg, editId);
        edit->setFocus();
        QApplication::processEvents();
        return edit;
    }
    // Passes through the empty text, then types one key at a time, so the edit judges each step:
    // "126" goes in as "1", "12", "126". An empty `text` just clears the edit.
    static void Retype(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // `which` is the object name of the button inside the spin control, "up" or "down".
    static QToolButton* Arrow(QWidget* dlg, int spinId, const char* which)
    {
        return FindByCtrlId(dlg, spinId)->findChild<QToolButton*>(QString::fromLatin1(which));
    }
};

} // namespace

TEST_F(ValueDialogTest, PanpotEditKeepsToABeepsAndOkFollowsTheText)
{
    CPanpotDlg dlg(app);
    dlg.SetValues(12, 0);
    CIntValueEdit* edit = ShowWithEdit(dlg, ctl::kPanpotValue);
    auto* ok = FindByCtrlId<QPushButton>(&dlg, ctl::kOk);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "12");
    // With the cursor at the end, the 8 would make 128, above the limit of 127, so the key is
    // refused with one beep and OK stays enabled.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_8);
    EXPECT_EQ(edit->text(), "12") << "128 is no panpot";
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(ok->isEnabled());

    Retype(edit, "");
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("127"));
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetPanpot(), 127);
    EXPECT_EQ(dlg.GetMode(), 0);
}

// Mode 0 enables the value controls, while modes 1 and 2 disable them. A disabled value is still
// returned after OK.
TEST_F(ValueDialogTest, PanpotOffDisablesTheValueAndKeepsIt)
{
    CPanpotDlg dlg(app);
    dlg.SetValues(40, 2);
    dlg.SetValues(200, 7); // out of range: both ignored
    dlg.InitDialog();
    dlg.show();
    EXPECT_TRUE(FindByCtrlId<QRadioButton>(&dlg, ctl::kPanpotModeOff)->isChecked());
    EXPECT_FALSE(FindByCtrlId(&dlg, ctl::kPanpotValue)->isEnabled());
    EXPECT_FALSE(FindByCtrlId(&dlg, ctl::kPanpotSpin)->isEnabled());
    FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetMode(), 2);
    EXPECT_EQ(dlg.GetPanpot(), 40);

    // "Panpot" gives the value controls back; "Clear" takes them.
    CPanpotDlg again(app);
    again.SetValues(64, 1);
    again.InitDialog();
    EXPECT_FALSE(FindByCtrlId(&again, ctl::kPanpotValue)->isEnabled());
    FindByCtrlId<QRadioButton>(&again, ctl::kPanpotModePanpot)->click();
    EXPECT_TRUE(FindByCtrlId(&again, ctl::kPanpotValue)->isEnabled());
    // The arrow steps from the 64 set above, which mode 1 kept, to 65; choosing "Panpot" has
    // changed the mode from 1 to 0.
    Arrow(&again, ctl::kPanpotSpin, "up")->click();
    FindByCtrlId<QPushButton>(&again, ctl::kOk)->click();
    EXPECT_EQ(again.GetMode(), 0);
    EXPECT_EQ(again.GetPanpot(), 65);
}

TEST_F(ValueDialogTest, AudioEditRefusesZeroAndEmptyAndSpinsWithinLimits)
{
    CAudioEditDlg dlg(app);
    dlg.SetVelocity(5);
    CIntValueEdit* edit = ShowWithEdit(dlg, ctl::kAudioEditVelocity);
    auto* ok = FindByCtrlId<QPushButton>(&dlg, ctl::kOk);
    EXPECT_EQ(edit->text(), "5");
    // Backspace empties the edit without a beep; the one beep counted is for the refused 0.
    Retype(edit, "0");
    EXPECT_EQ(ui.beeps, 1) << "0 is no velocity";
    EXPECT_TRUE(edit->text().isEmpty()) << "the previous (empty) text returns";
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("2"));
    EXPECT_TRUE(ok->isEnabled());
    // The velocity follows the typing at once, before OK is pressed.
    EXPECT_EQ(dlg.GetVelocity(), 2);

    QToolButton* down = Arrow(&dlg, ctl::kAudioEditSpin, "down");
    QToolButton* up = Arrow(&dlg, ctl::kAudioEditSpin, "up");
    // From 2, the first click gives 1 and the second changes nothing; below, 126 goes to 127 and
    // stays there.
    down->click();
    down->click();
    EXPECT_EQ(edit->text(), "1") << "not below 1";
    Retype(edit, "126");
    up->click();
    up->click();
    EXPECT_EQ(edit->text(), "127") << "not above 127";
    EXPECT_EQ(dlg.GetVelocity(), 127);
}

// Typing changes the velocity at once, so Cancel has to put back the last value that SetVelocity
// accepted: 90, 30 while typing, then 90 again. OK keeps the 30.
TEST_F(ValueDialogTest, AudioEditCancelRestoresTheVelocitySetBefore)
{
    CAudioEditDlg dlg(app);
    dlg.SetVelocity(90);
    dlg.SetVelocity(0); // refused, the saved value stays 90
    CIntValueEdit* edit = ShowWithEdit(dlg, ctl::kAudioEditVelocity);
    Retype(edit, "30");
    EXPECT_EQ(dlg.GetVelocity(), 30);
    FindByCtrlId<QPushButton>(&dlg, ctl::kCancel)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.GetVelocity(), 90);

    CAudioEditDlg ok(app);
    ok.SetVelocity(90);
    edit = ShowWithEdit(ok, ctl::kAudioEditVelocity);
    Retype(edit, "30");
    FindByCtrlId<QPushButton>(&ok, ctl::kOk)->click();
    EXPECT_EQ(ok.result(), QDialog::Accepted);
    EXPECT_EQ(ok.GetVelocity(), 30);
}
