/*
 * Drives the song check dialog and the channel status dialog by clicking their controls, then
 * reads back the fields, the document and the calls the checker recorded. The checker is a shared
 * library in a folder of its own. A test opens it by path, writes the result it is to give into
 * its state and points SONQUILL_BIN_DIR at that folder, so that the dialog loads the same file and
 * both sides work on one state. The folder has to be set before InitDialog, after which the check
 * button is already expected to be enabled or disabled.
 */
#include "app/tests/support/song_dialog_fixture.h"

#include "app/channel_status_dlg.h"
#include "app/crestcheck_dlg.h"
#include "app/ctrl_id.h"
#include "app/song_dialog_ids.h"
#include "fake_converter.h"
#include "platform/dynamic_library.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstddef>
#include <cstring>

namespace {

const std::string kOutsideDir = SQ_FAKE_OUTSIDE_DIR;

class CrestcheckTest : public SongDialogTest {
protected:
    // The id has to belong to a line edit, as the widget found is used without a test for null.
    static QString Field(QWidget* dlg, int id) { return FindByCtrlId<QLineEdit>(dlg, id)->text(); }
};

// The fake checker's state, held open while the dialog loads the same file.
class FakeChecker {
public:
    // When the library lacks the entry, state stays null and the test using it can skip.
    explicit FakeChecker(const char* file) : m_lib(kOutsideDir + file)
    {
        const auto stateFn = m_lib.Function<FakeCnvStateFn>(FAKE_CNV_STATE_ENTRY);
        if (stateFn) {
            state = stateFn();
            // Clears just the fields that stand before layout; layout and what follows it keep the
            // library's values.
            std::memset(state, 0, offsetof(FakeCnvState, layout));
        }
    }
    // Points into the library's own memory, so it is valid only while m_lib keeps the library
    // loaded.
    FakeCnvState* state = nullptr;

private:
    platform::DynamicLibrary m_lib;
};

} // namespace

TEST(CrestcheckFlags, ByModeSettingSequenceAndOutputFile)
{
    struct Case {
        int modeSetting;
        ChipMode chipMode;
        bool sequence, outputFile;
        // The bits do not simply add up: setting 2 alone gives 0x0A, but with the sequence check
        // and the output file it gives 0x8012, which is 0x8000, 0x10 and 0x02 without the 0x08.
        std::uint32_t flags;
    } cases[] = {
        {0, chip::kZr5, false, false, 0x00}, {1, chip::kZr5, false, false, 0x02}, {2, chip::kZr5, false, false, 0x0A},
        {7, chip::kZr5, false, false, 0x00}, {0, chip::kZr3, true, false, 0x08},  {1, chip::kZr5, true, false, 0x12},
        {2, chip::kZr3, true, true, 0x8012}, {0, chip::kZr5, false, true, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(CCrestcheckDlg::CheckFlags(c.modeSetting, c.chipMode, c.sequence, c.outputFile), c.flags);
    }
}

TEST_F(CrestcheckTest, TheCheckerIsAbsentHere)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr5);
    CCrestcheckDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    EXPECT_FALSE(FindByCtrlId(&dlg, ctl::kCrestCheck)->isEnabled());
}

TEST_F(CrestcheckTest, ResultsOfTheChecker)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr5);
    FakeChecker checker("ZR5Crestcheck.so");
    if (!checker.state) GTEST_SKIP() << "the fake song checker is not built";
    doc->SetChannelHasNotes(0, 1);
    Note(0, 60, 100, 0);
    Note(0, 62, 100, 480);
    app.WriteProfileInt("Setting", "ZR-3_ModeSetting", 1);
    // Set before the dialog is built, and in force until the test ends.
    ScopedEnv bin("SONQUILL_BIN_DIR", kOutsideDir.c_str());
    CCrestcheckDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    auto* check = FindByCtrlId<QPushButton>(&dlg, ctl::kCrestCheck);
    ASSERT_TRUE(check->isEnabled());

    // An error shows "Error" and nothing else.
    checker.state->result = 0x80000010;
    check->click();
    ASSERT_EQ(checker.state->callCount, 1) << "the song gave no image";
    EXPECT_STREQ(checker.state->last.entry, "CnvTo");
    EXPECT_EQ(checker.state->last.seen.flags, 0x02u);
    EXPECT_GT(checker.state->last.seen.inputLength, 0u);
    EXPECT_EQ(checker.state->last.seen.outputSize, 0u);
    EXPECT_EQ(Field(&dlg, ctl::kCrestResult), "Error");
    EXPECT_TRUE(Field(&dlg, ctl::kCrestTime).isEmpty());
    EXPECT_TRUE(Field(&dlg, ctl::kCrestFm).isEmpty());
    EXPECT_TRUE(Field(&dlg, ctl::kCrestPcm).isEmpty());

    // Over the maximum: where and how many.
    checker.state->result = 480;
    // The FM count goes in from bit 24 and the PCM count from bit 16, giving 0x05030008. The
    // result of 480 is the tick shown as a time.
    checker.state->flagsOr = 0x08 | (5u << 24) | (3u << 16);
    check->click();
    EXPECT_EQ(Field(&dlg, ctl::kCrestResult), "Over");
    EXPECT_EQ(Field(&dlg, ctl::kCrestTime), QString::number(doc->TickToMs(480, 2)));
    EXPECT_EQ(Field(&dlg, ctl::kCrestFm), "5");
    EXPECT_EQ(Field(&dlg, ctl::kCrestPcm), "3");

    // Within it: "OK" with details only for the sequence check.
    checker.state->flagsOr = 0;
    // The result is still 480, so "OK" follows from the cleared flags and not from the position.
    check->click();
    EXPECT_EQ(Field(&dlg, ctl::kCrestResult), "OK");
    EXPECT_TRUE(Field(&dlg, ctl::kCrestFm).isEmpty());
    FindByCtrlId<QComboBox>(&dlg, ctl::kCrestMode)->setCurrentIndex(1);
    FindByCtrlId<QCheckBox>(&dlg, ctl::kCrestOutputFile)->setChecked(true);
    check->click();
    // 0x8000 for the output file, 0x10 for the sequence check and 0x02 for mode setting 1; bit
    // 0x08 is left open.
    EXPECT_EQ(checker.state->last.seen.flags & ~0x08u, 0x8012u);
    EXPECT_EQ(Field(&dlg, ctl::kCrestResult), "OK");
    EXPECT_EQ(Field(&dlg, ctl::kCrestFm), "0");
}

TEST_F(CrestcheckTest, ChannelStatusEditsTheFlagsOfChannelsWithNotes)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr5);
    for (int ch = 0; ch < 16; ++ch)
        if (ch != 2) doc->SetChannelHasPcmNotes(ch, 1);
    doc->SetChannelLED(0, 1);
    doc->SetChannelVS(1, 1);
    // Clears the marks of the preparation, so that a later modified state can come only from the
    // dialogs.
    doc->ClearModified();
    CChannelStatusDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    EXPECT_TRUE(dlg.Led(0)->isChecked());
    EXPECT_TRUE(dlg.Vs(1)->isChecked());
    EXPECT_FALSE(dlg.Led(2)->isEnabled()) << "channel 3 has no notes";
    EXPECT_FALSE(dlg.Vs(2)->isEnabled());
    EXPECT_TRUE(FindByCtrlId(&dlg, ctl::kChannelLedLabel)->isVisibleTo(&dlg));

    FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
    EXPECT_FALSE(doc->IsModified(1)) << "nothing changed";

    CChannelStatusDlg again(app, *doc, frame);
    again.InitDialog();
    // One flag is taken away and another added, so both directions of the edit are covered.
    again.Led(0)->setChecked(false);
    again.Vs(5)->setChecked(true);
    FindByCtrlId<QPushButton>(&again, ctl::kOk)->click();
    EXPECT_EQ(doc->GetChannelLED(0), 0);
    EXPECT_EQ(doc->GetChannelVS(5), 1);
    EXPECT_TRUE(doc->IsModified(1));
}

TEST_F(CrestcheckTest, ChannelStatusHidesTheLedsForMakerEight)
{
    // The installation's values only; no window is needed.
    WriteIni(1, 8);
    ASSERT_EQ(app.ReadIniFile(), CKwtApp::kIniOk);
    app.SetContentsClass(contents::kClass1);
    CZR1Doc song;
    // With notes on the channel, a disabled LED box must be due to the maker and not to an empty
    // channel.
    song.SetChannelHasPcmNotes(0, 1);
    CChannelStatusDlg dlg(app, song);
    dlg.InitDialog();
    EXPECT_FALSE(FindByCtrlId(&dlg, ctl::kChannelLedLabel)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.Led(0)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.Led(0)->isEnabled());
    EXPECT_TRUE(dlg.Vs(0)->isEnabled());
}
