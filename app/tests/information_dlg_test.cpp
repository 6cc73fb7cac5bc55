/*
 * Drives the two song information dialogs, CInformationDlg and CMldInfoDlg, against the contents
 * info of an open song. Most tests start the program, open a song, set values in the info, let
 * InitDialog() fill the controls, change some, click OK and read the info again, so that one pass
 * covers both loading and storing. Two tests reach the dialog through the menu command instead,
 * which shows which dialog is chosen. The static conversions between list index and code byte are
 * checked as tables, and tests that count bytes fix the ANSI code page first.
 */
#include "app/tests/support/song_dialog_fixture.h"

#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/information_dlg.h"
#include "app/mld_info_dlg.h"
#include "app/song_dialog_ids.h"
#include "core/document/contents_info.h"
#include "platform/code_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class InformationTest : public SongDialogTest {
protected:
    // Returns a reference through `doc`: what a test sets here is what a dialog built on `*doc`
    // loads, and what OK stored shows at the next call.
    CContentsInfo& Info() { return doc->GetContentsInfo(); }
    static void Choose(QComboBox* list, int index)
    {
        list->setCurrentIndex(index);
        // Qt sends activated() for a user's choice only, not for setCurrentIndex(), so it is
        // emitted by hand; otherwise a dialog's handler of that signal would not run.
        emit list->activated(index);
    }
};

// Sets the ANSI code page for a test and puts the old one back.
class ScopedAnsiCodePage {
public:
    // The old code page is read in the initialiser, before the body replaces it.
    explicit ScopedAnsiCodePage(unsigned cp) : m_old(platform::GetSystemAnsiCodePage())
    {
        platform::SetSystemAnsiCodePage(cp);
    }
    // Runs also when a failed ASSERT leaves the test early, so the code page does not leak into
    // the next test.
    ~ScopedAnsiCodePage() { platform::SetSystemAnsiCodePage(m_old); }

private:
    unsigned m_old;
};

} // namespace

TEST_F(InformationTest, ClassFiveListsSkip0xE0AndStoreTheClassBack)
{
    // A fatal failure inside Start() returns from Start() only; the macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(Start(5));
    app.SetContentsClass(contents::kClass5); // the start-up's regional choice may have chosen another
    OpenSong(chip::kZr5);
    Info().SetContentsClass(0xE5);
    CInformationDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    QComboBox* classes = dlg.ContentsClassList();
    EXPECT_EQ(classes->count(), 255);
    EXPECT_EQ(classes->findText("0xE0"), -1);
    // With 0xE0 missing, each class above it stands one place lower: 0xE5 is at index 0xE4, and
    // 256 values give 255 entries.
    EXPECT_EQ(classes->currentIndex(), 0xE4);
    EXPECT_EQ(classes->currentText(), "0xE5");
    EXPECT_TRUE(classes->isEnabled());
    EXPECT_EQ(dlg.ContentsTypeList()->count(), 256);
    FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
    EXPECT_EQ(Info().GetContentsClass(), 0xE5);
    EXPECT_FALSE(Shown(7131)) << "nothing asked";

    // Choosing the entry after 0xDF stores 0xE1.
    CInformationDlg again(app, *doc, frame);
    again.InitDialog();
    Choose(again.ContentsClassList(), 0xE0);
    FindByCtrlId<QPushButton>(&again, ctl::kOk)->click();
    EXPECT_EQ(Info().GetContentsClass(), 0xE1) << "a changed class resets the device without asking";
    EXPECT_FALSE(Shown(7131));
}

TEST_F(InformationTest, ClassTwoCodeTypesAndLanguageLists)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr3);
    Info().SetTextCodeType(0x23);
    Info().SetLcFirst(2);
    CInformationDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    QComboBox* codes = dlg.CodeTypeList();
    EXPECT_EQ(codes->currentText(), "UTF-8");
    EXPECT_FALSE(dlg.ContentsClassList()->isEnabled());
    EXPECT_TRUE(codes->isEnabled());
    EXPECT_TRUE(dlg.LanguageList()->isEnabled()) << "a UCS code type has a language";
    EXPECT_EQ(dlg.LanguageList()->currentText(), "Korean");
    // The dialog is not shown here, so isVisible() would be false for every control; isVisibleTo()
    // tells whether the control itself is hidden.
    EXPECT_FALSE(dlg.LanguageList2()->isVisibleTo(&dlg));
    Choose(codes, 0);
    EXPECT_FALSE(dlg.LanguageList()->isEnabled()) << "Shift-JIS has none";
    Choose(codes, codes->findText("EUC-KR"));
    FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
    EXPECT_EQ(Info().GetTextCodeType(), 2);
    EXPECT_EQ(Info().GetCodeType(), 0);
    // The language survives the detour over Shift-JIS, which disabled its list.
    EXPECT_EQ(Info().GetLcFirst(), 2);
    EXPECT_TRUE(doc->IsModified(1));
}

TEST_F(InformationTest, CodeIndexMappingOfTheFourEntryList)
{
    // `appCode` is the fallback: -1 (nothing selected) and 5 (past the four entries) give it back,
    // so 5 with 35 gives 35, which is 0x23.
    struct Case {
        int index, appCode, code;
    } toByte[] = {{0, 1, 0}, {2, 1, 2}, {3, 1, 0x23}, {-1, 1, 1}, {5, 35, 35}};
    for (const Case& c : toByte) EXPECT_EQ(CInformationDlg::CodeIndexToByte(c.index, c.appCode), c.code);
    // 0x20 is not a code of this list, so the index comes from `appCode`: 0x23 gives 3 and 2 gives
    // 2. With 9, which is not in the list either, the result is entry 0.
    struct Back {
        int code, appCode, index;
    } toIndex[] = {{0x23, 0, 3}, {1, 0, 1}, {0x20, 0x23, 3}, {0x20, 2, 2}, {0x20, 9, 0}};
    for (const Back& c : toIndex) EXPECT_EQ(CInformationDlg::CodeByteToIndex(c.code, c.appCode), c.index);
}

TEST_F(InformationTest, ClassFourStoresTunletTypeAndShowsTunletInfo)
{
    ASSERT_NO_FATAL_FAILURE(Start(4));
    OpenSong(chip::kZr5);
    // Type and code type start at values other than the 0xF0 and 0 expected below, so an OK that
    // left them alone would fail.
    Info().SetContentsType(0x31);
    Info().SetCodeType(5);
    Info().SetTunletInfo("part one");
    CInformationDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    auto* tunlet = FindByCtrlId<QPlainTextEdit>(&dlg, ctl::kInfoTunletInfo);
    EXPECT_TRUE(tunlet->isVisibleTo(&dlg));
    EXPECT_TRUE(tunlet->isEnabled());
    EXPECT_EQ(tunlet->toPlainText(), "part one");
    tunlet->setPlainText(QStringLiteral("part two"));
    FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
    EXPECT_EQ(Info().GetContentsType(), 0xF0);
    EXPECT_EQ(Info().GetCodeType(), 0);
    EXPECT_EQ(Info().GetTunletInfo(), "part two");
}

TEST_F(InformationTest, TextsAreCutAtAWholeCharacter)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr5);
    ScopedAnsiCodePage japanese(platform::kCodePageJapanese);
    Info().SetTextCodeType(CContentsInfo::kTextCodeShiftJis);
    CInformationDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    EXPECT_FALSE(FindByCtrlId(&dlg, ctl::kInfoTunletInfo)->isVisibleTo(&dlg)) << "Tunlet only";
    // "a" and 200 double-byte characters: 401 bytes, cut to 255 as "a" and
    // 127 characters.
    const QString text = QStringLiteral("a") + QString(200, QChar(0x3042));
    FindByCtrlId<QPlainTextEdit>(&dlg, ctl::kInfoComposer)->setPlainText(text);
    FindByCtrlId<QPlainTextEdit>(&dlg, ctl::kInfoVendor)->setPlainText(QStringLiteral("Vendor"));
    FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
    const std::string composer = Info().GetTexts().GetComposer();
    EXPECT_EQ(composer.size(), 255u);
    // Converting back shows that the cut left no half character: 255 bytes are 1 + 2 x 127, thus
    // the first 128 characters of the text.
    std::u16string wide;
    platform::MultiByteToWide(platform::kCodePageJapanese, composer, wide);
    EXPECT_EQ(QString::fromStdU16String(wide), text.left(128));
    EXPECT_EQ(Info().GetVendorName(), "Vendor");
}

TEST_F(InformationTest, TheCommandOpensTheDialogOfTheContentsClass)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    EXPECT_FALSE(frame->Router().Query(cmd::kWindowEditInformation).IsEnabled());
    OpenSong(chip::kZr5);
    // ASSERT_NE in the lambda leaves only the lambda, so the flag proves that the callback ran to
    // its end.
    bool opened = false;
    RunModal(cmd::kWindowEditInformation, [&](QDialog* dlg) {
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(CtrlId(dlg), ctl::kInformationDlg);
        FindByCtrlId<QPlainTextEdit>(dlg, ctl::kInfoTitle)->setPlainText(QStringLiteral("Evening"));
        FindByCtrlId<QPushButton>(dlg, ctl::kOk)->click();
        opened = true;
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(Info().GetTexts().GetTitle(), "Evening");
}

TEST_F(InformationTest, MldTitleIsFiftyCharactersAndFiftyBytes)
{
    ASSERT_NO_FATAL_FAILURE(Start(1, 5));
    OpenSong(chip::kZr5);
    ScopedAnsiCodePage japanese(platform::kCodePageJapanese);
    std::string title;
    // 60 characters in 119 bytes, over both limits: loading cuts to 50 characters, which are still
    // 99 bytes, and OK then cuts by bytes.
    platform::WideToMultiByte(platform::kCodePageJapanese, (QStringLiteral("a") + QString(59, QChar(0x3042))).toStdU16String(),
                              title);
    // The texts are changed in a copy, which has to be put back with SetTexts() to reach the song.
    CContentsText texts = Info().GetTexts();
    texts.SetTitle(title);
    Info().SetTexts(texts);
    Info().SetCopyStatus(0x04);
    CMldInfoDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    auto* shown = FindByCtrlId<QPlainTextEdit>(&dlg, ctl::kMldTitle);
    EXPECT_EQ(shown->toPlainText().size(), 50);
    auto* distribution = FindByCtrlId<QComboBox>(&dlg, ctl::kMldDistribution);
    EXPECT_EQ(distribution->currentIndex(), 1) << "bit 2 of the copy status: prohibit";
    auto* codes = FindByCtrlId<QComboBox>(&dlg, ctl::kMldCodeType);
    EXPECT_EQ(codes->count(), 1);
    EXPECT_EQ(codes->currentText(), "UTF-8");
    EXPECT_FALSE(codes->isEnabled());
    // Unlike Choose(), this sends no activated(): the bit must be cleared from the list's current
    // index alone.
    distribution->setCurrentIndex(0);
    FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
    const std::string stored = Info().GetTexts().GetTitle();
    // A 25th double-byte character would make 51 bytes, so the cut stops at 1 + 2 x 24.
    EXPECT_EQ(stored.size(), 49u) << "'a' and 24 double-byte characters: never half of one";
    EXPECT_EQ(Info().GetTextCodeType(), 0x23);
    EXPECT_EQ(Info().GetCopyStatus() & 0x04, 0);
}

TEST_F(InformationTest, MldCodeTypesByClassAndMaker)
{
    ASSERT_NO_FATAL_FAILURE(Start(6, 2));
    OpenSong(chip::kZr5);
    Info().SetTextCodeType(0x23);
    CMldInfoDlg dlg(app, *doc, frame);
    dlg.InitDialog();
    EXPECT_FALSE(FindByCtrlId(&dlg, ctl::kMldCodeType)->isVisibleTo(&dlg));
    EXPECT_FALSE(FindByCtrlId(&dlg, ctl::kMldCodeTypeLabel)->isVisibleTo(&dlg));
    FindByCtrlId<QPushButton>(&dlg, ctl::kOk)->click();
    // With the code list hidden, OK does not keep the song's 0x23 but stores 0.
    EXPECT_EQ(Info().GetTextCodeType(), 0);
    EXPECT_EQ(Info().GetCopyStatus() & 0x04, 0);

    // This list has three entries, numbered differently from CInformationDlg's: index 2 is 0x23
    // here and 2 there, so the two conversions are not interchangeable.
    struct Case {
        int index, appCode, code;
    } toByte[] = {{0, 0x23, 0x00}, {1, 0, 0x20}, {2, 0, 0x23}, {-1, 0x20, 0x20}};
    for (const Case& c : toByte) EXPECT_EQ(CMldInfoDlg::CodeIndexToByte(c.index, c.appCode), c.code);
    // 0x80 is unknown and falls back to `appCode`: 0x23 gives index 2, while 7, unknown too, gives
    // 0.
    struct Back {
        int code, appCode, index;
    } toIndex[] = {{0x20, 0, 1}, {0x23, 0, 2}, {0, 0x23, 0}, {0x80, 0x23, 2}, {0x80, 7, 0}};
    for (const Back& c : toIndex) EXPECT_EQ(CMldInfoDlg::CodeByteToIndex(c.code, c.appCode), c.index);
}

TEST_F(InformationTest, MldWithMakerTwoKeepsTheChosenCode)
{
    ASSERT_NO_FATAL_FAILURE(Start(7, 2));
    OpenSong(chip::kZr5);
    Info().SetTextCodeType(0x20);
    bool opened = false;
    RunModal(cmd::kWindowEditInformation, [&](QDialog* dlg) {
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(CtrlId(dlg), ctl::kMldInfoDlg);
        auto* codes = FindByCtrlId<QComboBox>(dlg, ctl::kMldCodeType);
        EXPECT_EQ(codes->count(), 3);
        EXPECT_EQ(codes->currentText(), "UCS-2");
        // Moves from UCS-2 (0x20, index 1) to index 2, so the 0x23 expected below can only come
        // from this choice.
        codes->setCurrentIndex(2);
        FindByCtrlId<QPushButton>(dlg, ctl::kOk)->click();
        opened = true;
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(Info().GetTextCodeType(), 0x23);
    // OK hands the chosen code to the application as well as to the song.
    EXPECT_EQ(app.GetVentraCodeType(), 0x23);
}
