// The range edit dialogs: Duplicate/Move/Erase collect a range and a target,
// Transpose shifts a range through the document.
#include "editors/editor_windows.h"
#include "editors/range_edit_dlg.h"

#include "app/ctrl_id.h"
#include "app/tests/support/startup_fixture.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Adds a beep count to the scripted UI. The tests see a refused transpose through this count, and
// a message through the inherited Shown().
class CountingUi : public ScriptedUi {
public:
    int beeps = 0;
    void Beep() override { ++beeps; }
};

// Each test starts from a running app in chip::kZr1 that holds a new, empty song.
class RangeEditTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // The UI and the window registration are set before InitInstance, so the start-up already
        // runs with them.
        app.SetUiServices(&countingUi);
        app.SetWindowRegistration([](CMainFrame& f) { RegisterEditorWindows(f); });
        WriteIni(3, 1, 0);
        ASSERT_EQ(app.InitInstance({}), CKwtApp::kStartRunning);
        app.SetZRMode(chip::kZr1);
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(chip::kZr1);
        app.SetDocument(std::move(song));
        // The app took the song over in the move and the local pointer is now null, so doc is read
        // back from the app and does not own it.
        doc = app.GetDocument();
    }
    // The three edits of a position have consecutive control ids, so the id of the first one is
    // enough.
    static void SetPosition(QWidget* dlg, int firstId, int m, int b, int s)
    {
        FindByCtrlId<QLineEdit>(dlg, firstId)->setText(QString::number(m));
        FindByCtrlId<QLineEdit>(dlg, firstId + 1)->setText(QString::number(b));
        FindByCtrlId<QLineEdit>(dlg, firstId + 2)->setText(QString::number(s));
    }
    CountingUi countingUi;
    CZR1Doc* doc = nullptr;
};

TEST_F(RangeEditTest, DuplicateMoveAndEraseSetTheirControlsByMode)
{
    CNoteEditDlg dlg(app, 4);
    EXPECT_EQ(dlg.Source()->count(), 5);
    EXPECT_EQ(dlg.Source()->currentText(), "ALL");
    EXPECT_FALSE(dlg.Target()->isEnabled()) << "ALL: no target channel";
    dlg.Source()->setCurrentIndex(2);
    EXPECT_TRUE(dlg.Target()->isEnabled());
    // Index 4, the last of the five entries, locks the target again, and both channels then read
    // back as -1.
    dlg.Source()->setCurrentIndex(4);
    EXPECT_FALSE(dlg.Target()->isEnabled());
    SetPosition(&dlg, ctl::kRangeFromMeasure, 1, 1, 0);
    SetPosition(&dlg, ctl::kRangeToMeasure, 2, 1, 0);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetSourceChannel(), -1);
    EXPECT_EQ(dlg.GetTargetChannel(), -1);
    // The first two fields count from 1, so 2:1:0 has one full measure before it, which gives 120.
    EXPECT_EQ(dlg.GetPosition(1), 120);

    CNoteEditDlg move(app, 4);
    move.SetMode(CNoteEditDlg::kMove);
    EXPECT_TRUE(move.Option()->isChecked());
    EXPECT_FALSE(move.Option()->isEnabled());

    CNoteEditDlg erase(app, 4);
    erase.SetMode(CNoteEditDlg::kErase);
    // isHidden is used because the dialog is never shown: isVisible would be false for every
    // control in it.
    EXPECT_TRUE(FindByCtrlId(&erase, ctl::kRangeTargetGroup)->isHidden());
    EXPECT_TRUE(erase.Option()->isEnabled()) << "Snip with ALL";
    erase.Source()->setCurrentIndex(2);
    EXPECT_FALSE(erase.Option()->isEnabled());
}

TEST_F(RangeEditTest, ARangeThatDoesNotGrowShowsTheMessageAndFocusesTo)
{
    CNoteEditDlg dlg(app, 4);
    dlg.show();
    SetPosition(&dlg, ctl::kRangeFromMeasure, 2, 1, 0);
    // From and To are equal, the smallest range that has to be refused.
    SetPosition(&dlg, ctl::kRangeToMeasure, 2, 1, 0);
    dlg.accept();
    EXPECT_TRUE(countingUi.Shown(msg::kToAfterFrom));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.focusWidget(), FindByCtrlId<QLineEdit>(&dlg, ctl::kRangeToMeasure));
}

TEST_F(RangeEditTest, TransposeShiftsByTheChosenValue)
{
    const struct {
        const char* text;
        int shift;
    } cases[] = {{"3 Octave Up", 36}, {"+5", 5}, {"-7", -7}, {"3 Octave Down", -36}, {"No Shift", 0}};
    CTransposeDlg dlg(app, *app.GetMainFrame(), 4);
    EXPECT_EQ(dlg.Value()->count(), 29);
    EXPECT_EQ(dlg.Value()->currentText(), "No Shift");
    for (const auto& c : cases) {
        // findText gives -1 for a missing text, so the assert stops the test before ShiftOf gets a
        // bad index.
        const int index = dlg.Value()->findText(c.text);
        ASSERT_GE(index, 0) << c.text;
        EXPECT_EQ(CTransposeDlg::ShiftOf(index), c.shift) << c.text;
    }
}

TEST_F(RangeEditTest, TransposeRunsThroughTheDocumentAndARefusalBeepsAndStaysOpen)
{
    const uint8_t on[3] = {0x90, 60, 100};
    doc->EditMidiList().push_back(new CMidiEvent(0, 48, 3, on));
    CTransposeDlg dlg(app, *app.GetMainFrame(), 4);
    dlg.show();
    SetPosition(&dlg, ctl::kRangeFromMeasure, 1, 1, 0);
    SetPosition(&dlg, ctl::kRangeToMeasure, 2, 1, 0);
    dlg.Value()->setCurrentIndex(dlg.Value()->findText("+5"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Byte 1 of a note-on is its key: 60 + 5 = 65.
    EXPECT_EQ(doc->GetMidiList().front()->GetByte(1), 65);

    // A note that would go past key 127: the document refuses.
    const uint8_t high[3] = {0x90, 125, 100};
    // This note lies in the same range. 125 + 5 = 130 is too high, while the first note, now at
    // 65, would still fit at 70.
    doc->EditMidiList().push_back(new CMidiEvent(24, 48, 3, high));
    CTransposeDlg refused(app, *app.GetMainFrame(), 4);
    // Accepting a dialog hides it, so the visibility check below means something only if the
    // dialog was shown first.
    refused.show();
    SetPosition(&refused, ctl::kRangeFromMeasure, 1, 1, 0);
    SetPosition(&refused, ctl::kRangeToMeasure, 2, 1, 0);
    refused.Value()->setCurrentIndex(refused.Value()->findText("+5"));
    refused.accept();
    EXPECT_NE(refused.result(), QDialog::Accepted);
    EXPECT_TRUE(refused.isVisible());
    // The count covers both dialogs, so the accepted transpose made no beep.
    EXPECT_EQ(countingUi.beeps, 1);
}

} // namespace
