/*
 * Drives the velocity change dialog through its own controls and reads the outcome back from the
 * song's notes. The fixture opens a song, runs the window command and keeps the dialog it finds;
 * the small helpers then look each control up by id whenever they are called. A typed rate has to
 * leave its edit before OK, because that is when it is limited to 50..200 and taken over. OK
 * applies the rate or curve to the selected channel and hides the dialog, so a test shows the same
 * object again for its next round. Cancel and the closing of the song are checked through the rate
 * and channel code that the hidden dialog still holds.
 */
#include "app/tests/support/song_dialog_fixture.h"

#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/numeric_edits.h"
#include "app/song_dialog_ids.h"
#include "app/velocity_change_dlg.h"
#include "strings/string_ids.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

using namespace cmd;

namespace {

class VelocityChangeTest : public SongDialogTest {
protected:
    // Null until Open has found the dialog; the control helpers below search inside it, so they
    // are usable only after Open.
    CVelocityChangeDlg* dlg = nullptr;

    // The dialog shown by its command in a chip-mode-5 song.
    void Open(int contentsClass = 2, int gv = 0)
    {
        ASSERT_NO_FATAL_FAILURE(Start(contentsClass, 1, gv));
        if (gv) app.SetGVOn(true);
        OpenSong(chip::kZr5);
        ASSERT_TRUE(frame->Router().Execute(kWindowVelocityChange));
        dlg = FindByCtrlId<CVelocityChangeDlg>(frame, ctl::kVelocityChangeDlg);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->isVisible());
        // The frame hands out the interface, so the dialog is converted to it first; the two
        // pointers then have to name the same object.
        ASSERT_EQ(static_cast<IVelocityChangeDlg*>(dlg), frame->GetVelocityChangeDlg());
    }
    QComboBox* Channels() const { return FindByCtrlId<QComboBox>(dlg, ctl::kVelocityChannel); }
    CNumberEdit* Rate() const { return FindByCtrlId<CNumberEdit>(dlg, ctl::kVelocityRate); }
    QPushButton* Ok() const { return FindByCtrlId<QPushButton>(dlg, ctl::kOk); }
    QPushButton* Cancel() const { return FindByCtrlId<QPushButton>(dlg, ctl::kCancel); }
    QStringList ChannelItems() const
    {
        QStringList items;
        for (int n = 0; n < Channels()->count(); ++n) items << Channels()->itemText(n).trimmed();
        return items;
    }
    static void PressEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    // setText alone does not count as leaving the edit. sendEvent delivers the focus-out at once,
    // so the text is already limited and GetRate updated when this returns, without real focus or
    // an event loop.
    void SetRate(const char* text)
    {
        Rate()->setText(QString::fromLatin1(text));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(Rate(), &out);
    }
};

} // namespace

// Channel codes count from 0, so list index 0 is channel "1" and matches Note(0, ...). At 150 %,
// 64 becomes 96 while 100 would be 150 and stops at 127; the note on code 1 stays at 100.
TEST_F(VelocityChangeTest, RateScalesTheNotesOfTheChosenChannel)
{
    Open();
    CMidiEvent* loud = Note(0, 60, 100);
    CMidiEvent* soft = Note(0, 62, 64);
    CMidiEvent* other = Note(1, 60, 100);
    Channels()->setCurrentIndex(0);
    SetRate("150");
    Ok()->click();
    EXPECT_FALSE(dlg->isVisible()) << "OK hides the dialog";
    EXPECT_EQ(loud->GetByte(2), 127) << "150 % of 100, clipped";
    EXPECT_EQ(soft->GetByte(2), 96);
    EXPECT_EQ(other->GetByte(2), 100);
    EXPECT_EQ(dlg->GetRate(), 150);
    EXPECT_EQ(dlg->GetChannelCode(), 0);

    // Half of a velocity of 1: the song keeps a note-on sounding (a
    // velocity of 0 would end the note).
    CMidiEvent* faint = Note(2, 60, 1);
    dlg->show();
    // With ALL chosen the note on code 1 is reached too: 100 becomes 50. The faint note would fall
    // to 0.5 and is held at 1.
    dlg->SelectChannelCode(CVelocityChangeDlg::kChannelAll);
    SetRate("50");
    Ok()->click();
    EXPECT_EQ(faint->GetByte(2), 1);
    EXPECT_EQ(other->GetByte(2), 50);
}

TEST_F(VelocityChangeTest, CurvesMapVelocities)
{
    Open();
    // Each row is a curve's list index, the velocity before and the one after. Curve 0 raises the
    // middle (64 to 90), curve 1 lowers it (64 to 32), and both leave 127 alone.
    struct Case {
        int curve, before, after;
    } cases[] = {{0, 1, 11}, {0, 64, 90}, {0, 127, 127}, {1, 8, 1}, {1, 64, 32}, {1, 127, 127}};
    FindByCtrlId<QRadioButton>(dlg, ctl::kVelocityCurveRadio)->click();
    EXPECT_FALSE(Rate()->isEnabled());
    EXPECT_TRUE(FindByCtrlId<QComboBox>(dlg, ctl::kVelocityCurve)->isEnabled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        CMidiEvent* note = Note(0, 60, c.before);
        dlg->show();
        FindByCtrlId<QComboBox>(dlg, ctl::kVelocityCurve)->setCurrentIndex(c.curve);
        dlg->SelectChannelCode(0);
        Ok()->click();
        EXPECT_EQ(note->GetByte(2), c.after);
        // Empties the song so that the next row's OK works on its own note alone.
        doc->EditMidiList().DeleteAll();
    }
}

TEST_F(VelocityChangeTest, TheGvChannelIsLeftOutOfTheList)
{
    Open(2, 1);
    doc->GetGvScriptSet().SetType(1);
    doc->GetGvScriptSet().SetChannel(2);
    // The script set was changed after the dialog had filled its list, so the list is rebuilt by
    // hand. Channel 2 counts from 0, which is why "3" is the entry that goes.
    dlg->FillChannelCombo(0);
    EXPECT_EQ(ChannelItems(), (QStringList{"1", "2", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
                                           "15", "16", DlgText(str::kVelocityStm), DlgText(str::kVelocityAll)}));
    EXPECT_EQ(ChannelItems().last(), "ALL");
    EXPECT_EQ(Channels()->currentIndex(), Channels()->count() - 1) << "ALL selected";
    CMidiEvent* ch4 = Note(3, 60, 100);
    CMidiEvent* ch3 = Note(2, 60, 100);
    // With "3" gone, "4" sits at index 2 but still has code 3. An index taken for a code would
    // change the wrong channel, which the note on code 2 would show.
    Channels()->setCurrentIndex(ChannelItems().indexOf("4"));
    EXPECT_EQ(dlg->SelectedChannelCode(), 3);
    SetRate("50");
    Ok()->click();
    EXPECT_EQ(ch4->GetByte(2), 50);
    EXPECT_EQ(ch3->GetByte(2), 100);
    // Selecting by code goes the other way.
    dlg->SelectChannelCode(5);
    EXPECT_EQ(Channels()->currentText().trimmed(), "6");
    dlg->SelectChannelCode(CVelocityChangeDlg::kChannelStm);
    EXPECT_EQ(Channels()->currentText(), "STM");
    // No entry has code 200, and the selection falls back to ALL.
    dlg->SelectChannelCode(200);
    EXPECT_EQ(Channels()->currentText(), "ALL");
}

TEST_F(VelocityChangeTest, StmOnlyWhereTheSongHasAStreamTrack)
{
    Open(4);
    EXPECT_FALSE(ChannelItems().contains("STM"));
    // Sixteen channels and ALL.
    EXPECT_EQ(ChannelItems().size(), 17);
    frame->close();
    SUCCEED();
}

TEST_F(VelocityChangeTest, ModeSettingTwoHasNoStm)
{
    Open(2);
    // The same contents class lists STM when filled with 0, as the GV test shows; here the
    // argument 2 alone takes it out.
    dlg->FillChannelCombo(2);
    EXPECT_FALSE(ChannelItems().contains("STM"));
    EXPECT_EQ(dlg->GetModeSetting(), 2);
}

TEST_F(VelocityChangeTest, RateLimitsSpinAndCancel)
{
    Open();
    SetRate("300");
    EXPECT_EQ(Rate()->text(), "200") << "leaving the edit takes the nearer limit";
    EXPECT_EQ(dlg->GetRate(), 200);
    auto* spin = FindByCtrlId<QWidget>(dlg, ctl::kVelocitySpin);
    auto* up = spin->findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = spin->findChild<QToolButton*>(QStringLiteral("down"));
    up->click();
    EXPECT_EQ(Rate()->text(), "200") << "not above 200";
    down->click();
    EXPECT_EQ(Rate()->text(), "199");
    SetRate("40");
    EXPECT_EQ(Rate()->text(), "50");
    down->click();
    EXPECT_EQ(Rate()->text(), "50") << "not below 50";
    up->click();
    EXPECT_EQ(Rate()->text(), "51");

    // OK keeps 120 on channel 5; Cancel after other changes goes back.
    SetRate("120");
    dlg->SelectChannelCode(4);
    Ok()->click();
    dlg->show();
    // The rate is taken over on leaving the edit, before any OK, so Cancel has to put back both
    // values of the last OK: 120 and code 4.
    SetRate("80");
    dlg->SelectChannelCode(CVelocityChangeDlg::kChannelAll);
    Cancel()->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Rate()->text(), "120");
    EXPECT_EQ(dlg->GetRate(), 120);
    EXPECT_EQ(dlg->SelectedChannelCode(), 4);

    // Closing the song resets it.
    frame->HideToolWindows();
    EXPECT_EQ(dlg->GetRate(), 100);
    EXPECT_EQ(dlg->SelectedChannelCode(), CVelocityChangeDlg::kChannelAll);
}

TEST_F(VelocityChangeTest, EnterIsRoutedByWhereTheFocusIs)
{
    Open();
    // Qt gives keyboard focus only to a widget in the active window, so without this the setFocus
    // calls would not bring the focus events that the dialog reacts to.
    QApplication::setActiveWindow(dlg);
    CMidiEvent* note = Note(0, 60, 100);
    dlg->SelectChannelCode(0);

    Rate()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(Ok()->isEnabled()) << "OK waits while the rate is being typed";
    Rate()->setText(QStringLiteral("250"));
    // Enter in the rate edit only finishes the typing: 250 becomes 200, the focus leaves, and OK
    // is enabled again for the second Enter.
    PressEnter(Rate());
    EXPECT_EQ(Rate()->text(), "200");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(QApplication::focusWidget(), Rate()) << "the focus moves on";
    EXPECT_TRUE(Ok()->isEnabled());

    Ok()->setFocus();
    QApplication::processEvents();
    PressEnter(Ok());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(note->GetByte(2), 127);

    // Enter on a radio button cancels.
    dlg->show();
    QApplication::setActiveWindow(dlg);
    // 60 % of 127 would be 76, so the unchanged 127 at the end shows that Enter on the radio
    // button did not apply the rate.
    SetRate("60");
    auto* radio = FindByCtrlId<QRadioButton>(dlg, ctl::kVelocityRateRadio);
    radio->setFocus();
    QApplication::processEvents();
    PressEnter(radio);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->GetRate(), 200);
    EXPECT_EQ(note->GetByte(2), 127);
}

TEST_F(VelocityChangeTest, TheCommandNeedsASongAndTheRightClass)
{
    ASSERT_NO_FATAL_FAILURE(Start(4));
    EXPECT_FALSE(frame->Router().Query(kWindowVelocityChange).IsEnabled());
    OpenSong(chip::kZr3);
    EXPECT_FALSE(frame->Router().Query(kWindowVelocityChange).IsEnabled()) << "chip mode 3, contents class 4";
    // Changing the chip mode of the open song is enough to enable the command. Executing it twice
    // then shows and hides the window, which the check mark follows.
    app.SetZRMode(chip::kZr5);
    EXPECT_TRUE(frame->Router().Query(kWindowVelocityChange).IsEnabled());
    EXPECT_TRUE(frame->Router().Execute(kWindowVelocityChange));
    EXPECT_TRUE(frame->Router().Query(kWindowVelocityChange).IsChecked());
    EXPECT_TRUE(frame->Router().Execute(kWindowVelocityChange));
    EXPECT_FALSE(frame->Router().Query(kWindowVelocityChange).IsChecked());
}
