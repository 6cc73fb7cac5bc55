// The ZR-1 and ZR-2 FM voice dialogs and the voice choice dialogs, driven
// through their controls (found by id) over the program's voice library and
// a song of the chip mode.
#include "voices/tests/voice_list_fixture.h"
#include "voices/fm_voice_dialog_ids.h"
#include "voices/voice_choice_dlg.h"
#include "voices/zr1_voice_edit_dlg.h"
#include "voices/zr2_voice_edit_dlg.h"

#include "app/control_ids.h"
#include "app/dialog_support.h"
#include "core/services/modes.h"
#include "core/chunks/byte_stream.h"
#include "core/document/zr1_doc.h"
#include "formats/zr1_voice_table.h"
#include "platform/code_page.h"
#include "core/tests/support/mode_print.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <vector>

namespace {

// Drives the ZR-1 and ZR-2 voice editors and the voice choice dialogs as a user would, by setting
// and clicking controls, then compares the library's voices, the song's entries and their modified
// flags with what OK or Cancel should have left. The tests here call Start and OpenSong first,
// load a voice into a dialog, call InitDialog and show, and only then touch controls. The fixture
// replaces the dialog host's board and playback hooks with recorders, so notes and stops are
// counted and nothing sounds. The two editors save either into the voice library or into one entry
// of the song.
class FmVoiceDialogTest : public VoiceListTest {
protected:
    // Not owned: the application holds the document, and the next OpenSong replaces it, so do not
    // keep this pointer across a second OpenSong.
    CZR1Doc* doc = nullptr;
    // One note the dialog asked the board to play. The voice words passed along with it are not
    // recorded.
    struct Played {
        int octave;
        int keyCode;
        int length;
    };
    std::vector<Played> played;
    int stops = 0;
    int transportStops = 0;
    int volumeBars = 0;
    // Answer of the fake board link. It starts false, so a test that wants the key buttons enabled
    // sets it before opening the dialog.
    bool linked = false;

    // The hooks capture this and read the members when called, so a test can change linked after
    // SetUp. The play and stop fakes answer 1, where the application without a board answers 0.
    void SetUp() override
    {
        VoiceListTest::SetUp();
        Zr1DialogHost& host = GetZr1DialogHost();
        host.boardLinked = [this] { return linked; };
        // The comma expression counts the call and then returns 1.
        host.stopBoardPlay = [this] { return ++stops, 1; };
        host.setupBoardPlay = [this](int octave, const uint8_t*, int keyCode, int length) {
            played.push_back({octave, keyCode, length});
            return 1;
        };
        host.stopPlayback = [this] { ++transportStops; };
        host.applyVolumeBar = [this] { ++volumeBars; };
    }
    // The host is shared by the whole process and its hooks point into this fixture, so they are
    // replaced by a default host before the fixture goes away. Otherwise a later dialog would call
    // into a destroyed object.
    void TearDown() override
    {
        GetZr1DialogHost() = Zr1DialogHost{};
        VoiceListTest::TearDown();
    }

    // Puts a new, empty song of the given chip mode into the application. The application's mode
    // and the document's mode are set alike, and the raw pointer is taken before ownership moves
    // to the application.
    void OpenSong(ChipMode chipMode)
    {
        app.SetZRMode(chipMode);
        auto song = std::make_unique<CZR1Doc>();
        song->SetChipMode(chipMode);
        song->SetLoading(0);
        doc = song.get();
        app.SetDocument(std::move(song));
        // These calls come last so that later IsModified checks see only what the dialog did.
        // Tests that assign voices after OpenSong repeat both for the same reason.
        doc->SetModified(3);
        doc->SetModified(4);
    }

    // Uses EXPECT because the ASSERT macros only work in functions that return void. A missing
    // control is reported with its id and null goes back to the caller, so the id must exist in
    // the dialog.
    template <typename T = QWidget>
    static T* Ctrl(QWidget* dlg, int id)
    {
        T* w = FindByCtrlId<T>(dlg, id);
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    // QLineEdit::setText raises textChanged but not textEdited, so the signal that real typing
    // would send is emitted by hand.
    static void SetText(QWidget* dlg, int id, const QString& text)
    {
        auto* edit = Ctrl<QLineEdit>(dlg, id);
        edit->setText(text);
        emit edit->textEdited(text);
    }
};

// Copies the 33 bytes of a voice, so that a later comparison is not made against the live bank
// memory.
std::vector<uint8_t> Record(CFmVoiceBank& bank, int n) { return {bank.GetEntry(n), bank.GetEntry(n) + 33}; }

// ---- ZR-1 ------------------------------------------------------------------

TEST(Zr1VoiceFields, EveryFieldRoundTripsThroughTheBigEndianWordsAndKeepsTheOthers)
{
    // max is the field's largest value and so also its unshifted mask; shift is the position of
    // its lowest bit. The eleven fields together fill all 32 bits of the word without overlap.
    struct Case {
        Zr1Field field;
        int max;
        int shift;
    };
    const Case cases[] = {
        {Zr1Field::kMulti, 7, 29}, {Zr1Field::kVib, 1, 28}, {Zr1Field::kEgt, 1, 27}, {Zr1Field::kSus, 1, 26},
        {Zr1Field::kRr, 15, 22},   {Zr1Field::kDr, 15, 18}, {Zr1Field::kAr, 15, 14}, {Zr1Field::kSl, 15, 10},
        {Zr1Field::kTl, 63, 4},    {Zr1Field::kWave, 1, 3}, {Zr1Field::kFl, 7, 0},
    };
    for (int op = 0; op < 2; ++op) {
        for (const Case& c : cases) {
            uint8_t record[33];
            // A pattern of mixed ones and zeros, so that a write which clears or sets neighbouring
            // bits shows up. An all-zero record would hide wrongly cleared bits.
            std::memset(record, 0xA5, sizeof record);
            uint8_t before[33];
            std::memcpy(before, record, 33);
            SetZr1Field(record, op, c.field, c.max);
            EXPECT_EQ(GetZr1Field(record, op, c.field), c.max);
            SetZr1Field(record, op, c.field, c.max + 1); // wider values keep only the field's bits
            EXPECT_EQ(GetZr1Field(record, op, c.field), 0) << int(c.field);
            SetZr1Field(record, op, c.field, 1);
            // The word at 20 (modulator) or 24 (carrier), most significant byte first.
            const uint32_t word = CFmVoiceBank::GetRecordWord(before, op);
            // The expected word is worked out from the untouched copy. For kTl the mask is 63 << 4
            // = 0x3F0, so 0xA5A5A5A5 becomes 0xA5A5A405 when cleared and 0xA5A5A415 with the value
            // 1 set; its last byte is then 0x15.
            const uint32_t mask = uint32_t(c.max) << c.shift;
            const uint32_t expected = (word & ~mask) | (1u << c.shift);
            const int at = op ? 24 : 20;
            EXPECT_EQ(record[at], uint8_t(expected >> 24));
            EXPECT_EQ(record[at + 3], uint8_t(expected));
            EXPECT_EQ(std::memcmp(record + (op ? 20 : 24), before + (op ? 20 : 24), 4), 0) << "the other word";
            EXPECT_EQ(std::memcmp(record, before, 20), 0);
            // Bytes 28 to 32 hold the four range bytes and the byte with the range mask and basic
            // range, none of which belongs to an operator word.
            EXPECT_EQ(std::memcmp(record + 28, before + 28, 5), 0);
        }
    }
}

// Pins the ends of the scales. TL goes in steps of 0.75, so 63 gives -47.25, and SL in steps of 3,
// so 15 gives -45. A MULTI of 0 means one half, not zero.
TEST(Zr1VoiceFields, ValueTexts)
{
    EXPECT_EQ(Zr1ArText(1), "38081.68");
    EXPECT_EQ(Zr1ArText(15), "0");
    EXPECT_EQ(Zr1DrText(1), "73234.00");
    EXPECT_EQ(Zr1DrText(0), "---");
    EXPECT_EQ(Zr1SlText(15), "-45");
    EXPECT_EQ(Zr1SlText(0), "0");
    EXPECT_EQ(Zr1TlText(63), "-47.25");
    EXPECT_EQ(Zr1TlText(0), "0.00");
    EXPECT_EQ(Zr1TlText(1), "-0.75");
    EXPECT_EQ(Zr1FlText(7), "4");
    EXPECT_EQ(Zr1FlText(1), "1/16");
    EXPECT_EQ(Zr1MultText(0), "1/2");
    EXPECT_EQ(Zr1MultText(7), "7");
    EXPECT_EQ(CZR1VoiceEditDlg::KeyCode(0), 1);
}

TEST_F(FmVoiceDialogTest, TheCommandOpensTheDefaultBankReadOnlyAndCancelCloses)
{
    Start();
    OpenSong(chip::kZr1);
    // Gives the carrier an attack rate whose label text is known, 38081.68, so the check below
    // proves that voice 0 of bank 0 was loaded. The snapshot is taken after this write.
    SetZr1Field(Library().GetZR1Bank(0).GetEntry(0), 1, Zr1Field::kAr, 1);
    const auto before = Record(Library().GetZR1Bank(0), 0);
    EXPECT_TRUE(frame->Router().Query(cmd::kZr1VoiceEdit).IsEnabled());
    bool driven = false;
    // Execute does not return while the modal dialog is open, so the checks are queued first and
    // run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Whatever fails below, the dialog closes.
        struct Closer {
            QDialog* d;
            ~Closer()
            {
                if (d && d->isVisible()) d->reject();
            }
        } closer{dlg};
        // A failed ASSERT returns from the lambda only. The closer's destructor still rejects the
        // dialog then, without which Execute would never return.
        ASSERT_NE(dlg, nullptr);
        // Set only after the dialog was found; the check after Execute fails if the queued
        // function did not get this far.
        driven = true;
        EXPECT_EQ(CtrlId(dlg), vdlg::kZr1Dialog);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Voice Edit"));
        EXPECT_EQ(transportStops, 1);
        EXPECT_EQ(volumeBars, 1);
        EXPECT_EQ(Ctrl<QComboBox>(dlg, vdlg::kZr1Bank)->currentText(), QStringLiteral("Default"));
        EXPECT_EQ(Ctrl<QLabel>(dlg, vdlg::kZr1CarArText)->text(), QStringLiteral("38081.68"));
        std::vector<int> editing = {ctl::kOk, vdlg::kZr1Name};
        for (int id : {1952, 1950, 1951, 1953, 2111, 2112, 2118, 2119, 2120, 2113, 1948, 1946, 1947, 1949, 2102,
                       2103, 2108, 2109, 2110})
            editing.push_back(id);
        // The four rows are the voice's ranges 0 to 3, whose control ids follow each other, so
        // first + r addresses one row.
        for (int r = 0; r < 4; ++r)
            for (int first : {vdlg::kZr1Multiple0, vdlg::kZr1ModMult0, vdlg::kZr1CarMult0, vdlg::kZr1Basic0})
                editing.push_back(first + r);
        for (int id : editing) EXPECT_FALSE(Ctrl(dlg, id)->isEnabled()) << id;
        EXPECT_TRUE(Ctrl(dlg, vdlg::kZr1Chooser)->isEnabled());
        EXPECT_FALSE(Ctrl(dlg, vdlg::kZr1KeyButtons[0])->isEnabled()) << "no board";
        Ctrl<QPushButton>(dlg, ctl::kCancel)->click();
        EXPECT_FALSE(dlg->isVisible());
    });
    ASSERT_TRUE(frame->Router().Execute(cmd::kZr1VoiceEdit));
    EXPECT_TRUE(driven);
    EXPECT_EQ(Record(Library().GetZR1Bank(0), 0), before);
    EXPECT_FALSE(Library().IsModified());

    app.SetZRMode(chip::kZr2);
    EXPECT_FALSE(frame->Router().Query(cmd::kZr1VoiceEdit).IsEnabled()) << "chip mode 1 only";

    // Without a board link the board's note play answers 0.
    const uint8_t words[8] = {};
    // These go to the application itself and not through the host's fakes, which would have
    // answered 1.
    EXPECT_EQ(app.StopBoardPlay(), 0);
    EXPECT_EQ(app.SetupBoardPlay(1, words, 1, 0), 0);
}

// Bank 1 is the editable one. The test follows a voice from its stored bytes to the controls and
// back, with the library marked only by OK and not by opening or cancelling.
TEST_F(FmVoiceDialogTest, ExtendedBankSavesNameBasicRangeAndMarksTheLibrary)
{
    Start();
    OpenSong(chip::kZr1);
    CFmVoiceBank& bank = Library().GetZR1Bank(1);
    std::memset(bank.GetEntry(5), 0, 33);
    // A range byte holds the modulator's MULTI in the high four bits and the carrier's in the low
    // four.
    bank.GetEntry(5)[28 + 2] = 0x53; // range 2: M 5, C 3
    {
        // Opening and cancelling marks nothing.
        CZR1VoiceEditDlg dlg(app);
        dlg.SetLibraryVoice(5, 1);
        dlg.InitDialog();
        dlg.show();
        Ctrl<QPushButton>(&dlg, ctl::kCancel)->click();
        EXPECT_FALSE(Library().IsModified());
    }
    CZR1VoiceEditDlg dlg(app);
    dlg.SetLibraryVoice(5, 1);
    dlg.InitDialog();
    dlg.show();
    EXPECT_TRUE(Ctrl(&dlg, ctl::kOk)->isEnabled());
    EXPECT_EQ(Ctrl<QLabel>(&dlg, vdlg::kZr1ModMultText0 + 2)->text(), QStringLiteral("5"));
    // Twenty letters, of which the saved name keeps the first 16, followed by a zero byte at
    // offset 16.
    Ctrl<QLineEdit>(&dlg, vdlg::kZr1Name)->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    // Choosing range 2 as the basic range makes its pair the voice's own MULTI values, so 5 and 3
    // are expected in the two operator words after saving.
    Ctrl<QRadioButton>(&dlg, vdlg::kZr1Basic0 + 2)->click();
    Ctrl<QCheckBox>(&dlg, vdlg::kZr1Multiple0 + 3)->setChecked(true);
    Ctrl<QSlider>(&dlg, vdlg::kZr1ModTl)->setValue(63);
    EXPECT_EQ(Ctrl<QLabel>(&dlg, vdlg::kZr1ModTlText)->text(), QStringLiteral("-47.25"));
    Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    const uint8_t* rec = bank.GetEntry(5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec)), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(rec[16], 0);
    EXPECT_EQ(GetZr1Field(rec, 0, Zr1Field::kMulti), 5);
    EXPECT_EQ(GetZr1Field(rec, 1, Zr1Field::kMulti), 3);
    EXPECT_EQ(GetZr1Field(rec, 0, Zr1Field::kTl), 63);
    // The high four bits are one bit for each checked "Multiple" box and the low four the basic
    // range: box 3 gives 0x10 << 3 = 0x80, and basic range 2 adds 0x02.
    EXPECT_EQ(rec[32], 0x82) << "mask of range 3, basic range 2";
    EXPECT_TRUE(Library().IsModified());
}

// Every voice the dialog saves is one a ZR-1 voice file keeps: voices of
// the "Extended" bank saved at the dialog's extremes (every slider at its
// least or most, every box off or on, each basic range, names empty, cut,
// split before a double-byte character or holding a zero character), over
// slots that held bytes the dialog never writes, are written as Voice Save
// writes the bank and read back whole as Voice Open reads a file.
TEST_F(FmVoiceDialogTest, EveryVoiceTheDialogSavesReadsBackFromAVoiceFile)
{
    Start();
    OpenSong(chip::kZr1);
    CFmVoiceBank& bank = Library().GetZR1Bank(1);
    // Clears the slots no case uses as well, so that the whole table written later has known
    // contents.
    std::memset(bank.GetVoiceTable(), 0, CFmVoiceBank::kTableSize);
    const struct {
        const char* what;
        QString name;
        bool most;
        int basic;
        unsigned codePage;
    } cases[] = {
        {"least, empty name", QString(), false, 0, platform::kCodePageWestern},
        {"most, name cut to 16 bytes", QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), true, 3, platform::kCodePageWestern},
        {"least, basic range 3, every byte value", QString::fromLatin1("\x01\x7F\xA0\xFF" "abc"), false, 3,
         platform::kCodePageWestern},
        {"most, basic range 1, double-byte name split at 16", QString::fromUtf8("ABCDEFGHIJKLMNO中文"), true, 1,
         platform::kCodePageChinese},
        {"most, basic range 2, a zero character in the name", QString("AB") + QChar(0) + QString("CD"), true, 2,
         platform::kCodePageWestern},
    };
    const unsigned codePage = platform::GetSystemAnsiCodePage();
    int slot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The name's bytes and the place where it is cut depend on the system code page, so it is
        // set before the dialog is built and stays until OK has saved.
        platform::SetSystemAnsiCodePage(c.codePage);
        // Fills the slot with old bytes, so that whatever the dialog leaves unwritten is 0xFF when
        // the file is written, not a harmless zero.
        std::memset(bank.GetEntry(slot), 0xFF, CFmVoiceBank::kVoiceSize);
        CZR1VoiceEditDlg dlg(app);
        dlg.SetLibraryVoice(slot, 1);
        dlg.InitDialog();
        dlg.show();
        Ctrl<QLineEdit>(&dlg, vdlg::kZr1Name)->setText(c.name);
        for (QSlider* slider : dlg.findChildren<QSlider*>()) slider->setValue(c.most ? slider->maximum() : slider->minimum());
        // The keyboard box switches playing by PC keys and is no part of the voice, so it keeps
        // its state.
        for (QCheckBox* box : dlg.findChildren<QCheckBox*>())
            if (CtrlId(box) != vdlg::kZr1Kb) box->setChecked(c.most);
        Ctrl<QRadioButton>(&dlg, vdlg::kZr1Basic0 + c.basic)->click();
        Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
        ++slot;
    }
    // The code page is a process-wide setting; the value saved before the loop is put back for the
    // tests that follow.
    platform::SetSystemAnsiCodePage(codePage);

    CByteStream file;
    WriteZr1VoiceTable(bank, bank.GetBankByte(), file);
    CFmVoiceBank read;
    // A second stream over the written bytes starts reading at their beginning, as a freshly
    // opened file would.
    CByteStream in(file.GetData(), file.GetSize());
    ASSERT_NO_THROW(ReadZr1VoiceTable(read, in));
    for (int n = 0; n < slot; ++n) {
        // Compares 16 name bytes and the terminator, then 13 bytes from offset 20: two operator
        // words, four range bytes and the mask byte. Bytes 17 to 19 lie between the two and are
        // not compared.
        EXPECT_EQ(std::memcmp(read.GetEntry(n), bank.GetEntry(n), 17), 0) << "name of voice " << n;
        EXPECT_EQ(std::memcmp(read.GetEntry(n) + 20, bank.GetEntry(n) + 20, 13), 0) << "sound of voice " << n;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.GetEntry(1))), "ABCDEFGHIJKLMNOP");
    // Fifteen letters leave one byte of the 16, but the next character needs two in this code
    // page, so it is dropped whole and not cut in half.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.GetEntry(3))), "ABCDEFGHIJKLMNO");
    // The name ends at the zero character, so "CD" does not survive.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.GetEntry(4))), "AB");
}

// Editing changes the dialog's working values only. Moving focus to the bank list or the number
// field stores them, while picking another voice in the chooser drops them.
TEST_F(FmVoiceDialogTest, FocusIntoTheBankListOrNumberSavesButChoosingAVoiceDoesNot)
{
    Start();
    OpenSong(chip::kZr1);
    CFmVoiceBank& bank = Library().GetZR1Bank(1);
    std::memset(bank.GetEntry(1), 0, 33);
    std::memset(bank.GetEntry(2), 0, 33);
    CZR1VoiceEditDlg dlg(app);
    dlg.SetLibraryVoice(1, 1);
    dlg.InitDialog();
    dlg.show();
    auto* chooser = Ctrl<QComboBox>(&dlg, vdlg::kZr1Chooser);
    ASSERT_EQ(chooser->count(), 128);
    Ctrl<QSlider>(&dlg, vdlg::kZr1CarDr)->setValue(9);
    chooser->setCurrentIndex(2);
    // QComboBox::setCurrentIndex does not raise activated, the signal for a user's choice, so it
    // is emitted by hand.
    emit chooser->activated(2);
    EXPECT_EQ(dlg.GetVoiceNumber(), 2);
    EXPECT_EQ(GetZr1Field(bank.GetEntry(1), 1, Zr1Field::kDr), 0) << "choosing did not save";
    EXPECT_FALSE(Library().IsModified());

    for (int id : {vdlg::kZr1Bank, vdlg::kZr1Number}) {
        // The two rounds use different values, 4 and then 6, so the second check cannot pass on
        // what the first focus change saved.
        Ctrl<QSlider>(&dlg, vdlg::kZr1CarDr)->setValue(id == vdlg::kZr1Bank ? 4 : 6);
        // Sending the event directly runs the handler at once and does not depend on the test
        // window really getting keyboard focus.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(Ctrl(&dlg, id), &in);
        EXPECT_EQ(GetZr1Field(bank.GetEntry(2), 1, Zr1Field::kDr), id == vdlg::kZr1Bank ? 4 : 6) << id;
    }
    EXPECT_TRUE(Library().IsModified());
    dlg.reject();
}

// Buttons and PC keys address the same 36 notes. With the key offset counted from "S", the note is
// octave * 12 + offset, and a key outside 0 to 35 is consumed without a sound.
TEST_F(FmVoiceDialogTest, AuditionByButtonsAndPcKeysOnAFakeBoard)
{
    Start();
    OpenSong(chip::kZr1);
    linked = true;
    std::memset(Library().GetZR1Bank(1).GetEntry(0), 0, 33);
    CZR1VoiceEditDlg dlg(app);
    dlg.SetLibraryVoice(0, 1);
    dlg.InitDialog();
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(Ctrl(&dlg, vdlg::kZr1KeyButtons[0])->isEnabled());
    // The cleared voice has no "Multiple" box set, and with none set the next command would
    // disable the keys, so one is checked before any click.
    Ctrl<QCheckBox>(&dlg, vdlg::kZr1Multiple0)->setChecked(true);
    Ctrl<QRadioButton>(&dlg, vdlg::kZr1Length0 + 4)->click();
    // The twelve semitones map to codes that skip 4, 8 and 12. Button 13, for example, has 13 % 12
    // = 1 and 13 / 12 + 1 = 2, so it plays code 2 in octave 2.
    const int codes[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    for (int k = 0; k < 36; ++k) {
        played.clear();
        Ctrl<QPushButton>(&dlg, vdlg::kZr1KeyButtons[k])->click();
        ASSERT_EQ(played.size(), 1u) << k;
        EXPECT_EQ(played[0].keyCode, codes[k % 12]) << k;
        EXPECT_EQ(played[0].octave, k / 12 + 1);
        EXPECT_EQ(played[0].length, 4);
    }

    // The PC keyboard: octave 1 to start; "A" lowers, "Q" raises.
    Ctrl<QCheckBox>(&dlg, vdlg::kZr1Kb)->click();
    played.clear();
    EXPECT_TRUE(dlg.HandleAuditionKey(Qt::Key_A));
    EXPECT_EQ(dlg.GetOctave(), 0);
    EXPECT_FALSE(dlg.HandleAuditionKey(Qt::Key_A)) << "at octave 0 A goes on";
    // "Z" lies one semitone below "S", which at octave 0 is index -1, before the first key.
    EXPECT_TRUE(dlg.HandleAuditionKey(Qt::Key_Z)) << "consumed";
    EXPECT_TRUE(played.empty()) << "but silent";
    // Sent to the name field and not to the dialog, to show that the dialog catches the key before
    // the control can take it as text.
    QTest::keyClick(Ctrl(&dlg, vdlg::kZr1Name), Qt::Key_S);
    ASSERT_EQ(played.size(), 1u) << "a key of the dialog's controls plays";
    EXPECT_EQ(played[0].octave, 1);
    EXPECT_EQ(played[0].keyCode, 1);
    EXPECT_TRUE(Ctrl<QLineEdit>(&dlg, vdlg::kZr1Name)->text().isEmpty()) << "and is consumed";
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(dlg.HandleAuditionKey(Qt::Key_Q));
    EXPECT_EQ(dlg.GetOctave(), 3);
    EXPECT_FALSE(dlg.HandleAuditionKey(Qt::Key_Q)) << "at octave 3 Q goes on";
    played.clear();
    EXPECT_TRUE(dlg.HandleAuditionKey(Qt::Key_S)) << "index 36 is beyond the keyboard";
    EXPECT_TRUE(played.empty());
    // "Z" at octave 3 is index 36 - 1 = 35, the last key: octave 35 / 12 + 1 = 3 and code 15.
    EXPECT_TRUE(dlg.HandleAuditionKey(Qt::Key_Z));
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].octave, 3);
    EXPECT_EQ(played[0].keyCode, 15);

    // No "Multiple" box checked: the next command disables OK and the keys.
    Ctrl<QCheckBox>(&dlg, vdlg::kZr1Multiple0)->setChecked(false);
    EXPECT_TRUE(Ctrl(&dlg, ctl::kOk)->isEnabled());
    // Unchecking by setChecked left OK enabled just above; this click is the command that makes
    // the dialog look at the boxes again.
    Ctrl<QRadioButton>(&dlg, vdlg::kZr1Length0)->click();
    EXPECT_FALSE(Ctrl(&dlg, ctl::kOk)->isEnabled());
    EXPECT_FALSE(Ctrl(&dlg, vdlg::kZr1KeyButtons[5])->isEnabled());
    dlg.reject();
}

// A dialog opened by SetVoiceIndex edits the song's entry. OK writes into that entry and marks the
// song, while the library voice of the same program stays byte for byte as it was.
TEST_F(FmVoiceDialogTest, EntryModeEditsAPrivateCopyAndWritesTheEntryBack)
{
    Start();
    OpenSong(chip::kZr1);
    ASSERT_TRUE(doc->AssignVoice(3, 0, 0, 9, 0));
    doc->SetModified(3);
    doc->SetModified(4);
    const auto libraryBefore = Record(Library().GetZR1Bank(0), 9);
    CZR1VoiceEditDlg dlg(app);
    dlg.SetVoiceIndex(3);
    dlg.InitDialog();
    dlg.show();
    EXPECT_EQ(dlg.GetVoiceNumber(), 9);
    EXPECT_TRUE(Ctrl(&dlg, vdlg::kZr1Entry)->isVisible());
    // Entries count from 0 in the document and from 1 on screen, so index 3 reads "4".
    EXPECT_EQ(Ctrl<QLineEdit>(&dlg, vdlg::kZr1Entry)->text(), QStringLiteral("4"));
    EXPECT_FALSE(Ctrl(&dlg, vdlg::kZr1Bank)->isVisible());
    EXPECT_TRUE(Ctrl(&dlg, ctl::kOk)->isEnabled());
    Ctrl<QSlider>(&dlg, vdlg::kZr1CarTl)->setValue(17);
    Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
    uint8_t rec[33] = {};
    ASSERT_TRUE(doc->GetVamZr1Voice(rec, 3));
    EXPECT_EQ(GetZr1Field(rec, 1, Zr1Field::kTl), 17);
    EXPECT_TRUE(doc->IsModified(1));
    EXPECT_EQ(Record(Library().GetZR1Bank(0), 9), libraryBefore);
    EXPECT_FALSE(Library().IsModified());
}

// ---- ZR-2 ------------------------------------------------------------------

TEST(Zr2VoiceTexts, ValueTexts)
{
    EXPECT_EQ(Zr2SlText(15), "45.00");
    EXPECT_EQ(Zr2TlText(63), "47.25");
    EXPECT_EQ(Zr2RateText(2), "-");
    EXPECT_EQ(Zr2RateText(4), "41536.90");
    EXPECT_EQ(Zr2ArText(15), "406.02");
    EXPECT_EQ(Zr2MultiText(11), "10");
    EXPECT_EQ(Zr2MultiText(0), "1/2");
    EXPECT_EQ(Zr2FbText(5), "pi");
    EXPECT_EQ(Zr2LfoText(3), "7.2");
    EXPECT_EQ(Zr2KslText(1), "3.0");
    EXPECT_EQ(Zr2DvbText(3), "26.8");
    EXPECT_EQ(Zr2DamText(0), "1.3");
}

// Builds a voice with four operators, as ALG 5 requires. Each operator gets its own TL (10, 20,
// 30, 40) and MULTI, so a test can tell from one value which operator is shown or stored.
CZR2FmVoice FourOpVoice(unsigned bank, unsigned program)
{
    CZR2FmVoice v;
    v.SetBankNo(bank);
    v.SetProgramNo(program);
    v.SetNameText("Four");
    v.SetALG(5);
    for (int op = 1; op <= 4; ++op) {
        v.SetOpTL(op, unsigned(10 * op));
        v.SetOpMULTI(op, unsigned(op));
    }
    return v;
}

TEST_F(FmVoiceDialogTest, Zr2ReadOnlyVoiceDisablesItsControls)
{
    Start();
    OpenSong(chip::kZr2);
    // Storing a voice this way does not mark the library, as the last check of this test shows, so
    // a mark seen in other tests comes from the dialog.
    Library().SetZR2Voice(0, 3, FourOpVoice(0, 3));
    CZR2VoiceEditDlg dlg(app);
    dlg.LoadLibraryVoice(0, 3, false);
    dlg.InitDialog();
    dlg.show();
    const int ids[] = {1509, 1510, 1508, 1494, 1489, 1475, 1476, 1477, 1478, 1467, 1468, 1471, 1496, 1498,
                       1484, 1474, 1500, 1503, 1491, 1486, 1482, 1507, 1504, 1487, 1501, 1492, 1472, ctl::kOk};
    for (int id : ids) EXPECT_FALSE(Ctrl(&dlg, id)->isEnabled()) << id;
    EXPECT_TRUE(Ctrl(&dlg, ctl::kCancel)->isEnabled());
    EXPECT_EQ(Ctrl<QTabBar>(&dlg, vdlg::kZr2Tab)->count(), 4);
    EXPECT_EQ(Ctrl<QTabBar>(&dlg, vdlg::kZr2Tab)->tabText(3), QStringLiteral("Operator4"));
    // The dialog opens on operator 1, whose TL is 10: 10 * 0.75 = 7.50.
    EXPECT_EQ(Ctrl<QLabel>(&dlg, vdlg::kZr2TlText)->text(), QStringLiteral("7.50"));
    dlg.reject();
    EXPECT_FALSE(Library().IsModified());
}

// Going down to two operators takes away the tabs of operators 3 and 4 but not their values. The
// edit made on operator 4 before the switch must therefore still be in the stored voice.
TEST_F(FmVoiceDialogTest, Zr2FourToTwoOperatorsMovesToOperator2AndKeepsOperators3And4)
{
    Start();
    OpenSong(chip::kZr2);
    Library().SetZR2Voice(128, 7, FourOpVoice(128, 7));
    CZR2VoiceEditDlg dlg(app);
    dlg.LoadLibraryVoice(128, 7, true);
    dlg.InitDialog();
    dlg.show();
    auto* tabs = Ctrl<QTabBar>(&dlg, vdlg::kZr2Tab);
    tabs->setCurrentIndex(3);
    EXPECT_EQ(dlg.ShownOperator(), 4);
    EXPECT_EQ(Ctrl<QSlider>(&dlg, vdlg::kZr2Tl)->value(), 40);
    Ctrl<QSlider>(&dlg, vdlg::kZr2Tl)->setValue(63);
    EXPECT_EQ(Ctrl<QLabel>(&dlg, vdlg::kZr2TlText)->text(), QStringLiteral("47.25"));
    Ctrl<QSlider>(&dlg, vdlg::kZr2Sl)->setValue(15);
    EXPECT_EQ(Ctrl<QLabel>(&dlg, vdlg::kZr2SlText)->text(), QStringLiteral("45.00"));
    Ctrl<QRadioButton>(&dlg, vdlg::kZr2TwoOp)->click();
    EXPECT_EQ(tabs->count(), 2);
    // Tab 3 no longer exists, so the last remaining tab is selected and the sliders are reloaded
    // from operator 2, whose TL is 20.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(dlg.ShownOperator(), 2);
    EXPECT_EQ(Ctrl<QSlider>(&dlg, vdlg::kZr2Tl)->value(), 20);
    EXPECT_EQ(Ctrl<QSlider>(&dlg, vdlg::kZr2Alg)->maximum(), 1);
    Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const CZR2FmVoice* stored = Library().GetZR2List().Find(128, 7);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetOperatorCount(), 2);
    EXPECT_EQ(stored->GetOpTL(3), 30) << "operator 3 keeps its values";
    EXPECT_EQ(stored->GetOpTL(4), 63) << "operator 4 keeps what was edited on it";
    EXPECT_EQ(stored->GetOpSL(4), 15);
    EXPECT_TRUE(Library().IsModified()) << "a changed library voice marks the library";
}

// The same edit is made twice, first cancelled and then accepted. Whether OK is enabled depends on
// the entry: entry 4 takes a two-operator voice only, so OK follows the operator choice in both
// directions.
TEST_F(FmVoiceDialogTest, Zr2EntryModeFollowsTheEntryAndCancelChangesNothing)
{
    Start();
    OpenSong(chip::kZr2);
    ASSERT_TRUE(doc->AssignVoice(0, 0, 0, 1, 0));
    ASSERT_TRUE(doc->AssignVoice(4, 0, 0, 2, 0));
    doc->SetModified(3);
    doc->SetModified(4);
    CZR2FmVoice entryBefore;
    doc->GetVamZr2Voice(entryBefore, 4);
    {
        CZR2VoiceEditDlg dlg(app);
        dlg.LoadVoice(4);
        dlg.InitDialog();
        dlg.show();
        EXPECT_FALSE(Ctrl(&dlg, vdlg::kZr2VoiceNo)->isEnabled());
        EXPECT_TRUE(Ctrl(&dlg, ctl::kOk)->isEnabled());
        Ctrl<QRadioButton>(&dlg, vdlg::kZr2FourOp)->click();
        EXPECT_EQ(Ctrl<QTabBar>(&dlg, vdlg::kZr2Tab)->count(), 4);
        EXPECT_FALSE(Ctrl(&dlg, ctl::kOk)->isEnabled()) << "entry 4 takes no four-operator voice";
        Ctrl<QRadioButton>(&dlg, vdlg::kZr2TwoOp)->click();
        EXPECT_TRUE(Ctrl(&dlg, ctl::kOk)->isEnabled());
        Ctrl<QSlider>(&dlg, vdlg::kZr2Ar)->setValue(12);
        Ctrl<QPushButton>(&dlg, ctl::kCancel)->click();
    }
    CZR2FmVoice entryAfter;
    doc->GetVamZr2Voice(entryAfter, 4);
    // Compares kSize bytes from the start of the name, so a change to any parameter would show,
    // not just one to the name.
    EXPECT_EQ(std::memcmp(entryAfter.GetNameBytes(), entryBefore.GetNameBytes(), CZR2FmVoice::kSize), 0);
    EXPECT_FALSE(doc->IsModified(3));
    EXPECT_FALSE(Library().IsModified());

    CZR2VoiceEditDlg dlg(app);
    dlg.LoadVoice(4);
    dlg.InitDialog();
    dlg.show();
    Ctrl<QSlider>(&dlg, vdlg::kZr2Ar)->setValue(12);
    Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
    doc->GetVamZr2Voice(entryAfter, 4);
    // No tab was chosen, so the slider acted on operator 1.
    EXPECT_EQ(entryAfter.GetOpAR(1), 12);
    EXPECT_TRUE(doc->IsModified(1));
    EXPECT_FALSE(Library().IsModified());
}

// ---- Voice Index and Voice Change -------------------------------------------

TEST_F(FmVoiceDialogTest, VoiceIndexRangesByChipMode)
{
    Start();
    struct Case {
        ChipMode chipMode;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {{chip::kZr1, "9", false}, {chip::kZr1, "8", true}, {chip::kZr2, "17", false},
                          {chip::kZr3, "128", true}, {chip::kZr3, "0", false}};
    for (const Case& c : cases) {
        OpenSong(c.chipMode);
        // Drops the messages of the previous case; otherwise an accepted number could still find
        // an earlier range message.
        fileUi.boxes.clear();
        CVoiceIndexDlg dlg(app);
        dlg.SetChannel(0);
        dlg.InitDialog();
        dlg.show();
        SetText(&dlg, vdlg::kVoiceIndexEdit, QString::fromLatin1(c.text));
        Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
        EXPECT_EQ(dlg.isVisible(), !c.accepted) << c.chipMode << " " << c.text;
        EXPECT_EQ(ShownBox(msg::kIntRange), !c.accepted) << c.chipMode << " " << c.text;
        if (!c.accepted) {
            EXPECT_EQ(fileUi.boxes.back().text, c.chipMode == chip::kZr1   ? "Please enter an integer between 1 and 8."
                                                : c.chipMode == chip::kZr2 ? "Please enter an integer between 1 and 16."
                                                                           : "Please enter an integer between 1 and 128.");
            EXPECT_FALSE(doc->IsModified(1));
        }
        dlg.reject();
    }
}

// Choosing an entry without a voice fills it from the library and then points the channel at it.
// Program 5 is in use, so the new entry gets 6, although 0 to 4 are unused too.
TEST_F(FmVoiceDialogTest, VoiceIndexOnAFreeEntryAssignsTheNextFreeProgram)
{
    Start();
    OpenSong(chip::kZr1);
    ASSERT_TRUE(doc->AssignVoice(0, 0, 0, 5, 0));
    doc->SetChannelVamIndex(1, 0);
    doc->SetModified(3);
    doc->SetModified(4);
    // Program 255 marks an entry that holds no voice; the test needs entry 2 to be such a one.
    ASSERT_EQ(doc->GetVamProgram(2), 255);
    CVoiceIndexDlg dlg(app);
    dlg.SetChannel(1);
    dlg.InitDialog();
    dlg.show();
    EXPECT_EQ(Ctrl<QLineEdit>(&dlg, vdlg::kVoiceIndexEdit)->text(), QStringLiteral("1"));
    // The field counts from 1, so "3" means entry 2.
    SetText(&dlg, vdlg::kVoiceIndexEdit, QStringLiteral("3"));
    Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(doc->GetVamBankMSB(2), 0);
    EXPECT_EQ(doc->GetVamProgram(2), 6);
    uint8_t rec[33] = {};
    ASSERT_TRUE(doc->GetVamZr1Voice(rec, 2));
    EXPECT_EQ(std::memcmp(rec, Library().GetZR1Bank(0).GetEntry(6), 33), 0) << "the library's voice of program 6";
    EXPECT_EQ(doc->GetChannelVamIndex(1), 2);
    EXPECT_TRUE(doc->IsModified(1));
}

// In chip mode 1 only the program can be changed. In chip mode 3 the bank bytes decide whether OK
// is enabled and whether a note can be given.
TEST_F(FmVoiceDialogTest, VoiceChangeEnablingByChipMode)
{
    Start();
    OpenSong(chip::kZr1);
    ASSERT_TRUE(doc->AssignVoice(0, 0, 0, 5, 0));
    {
        CVoiceChangeDlg dlg(app);
        dlg.SetVamEntry(0);
        dlg.InitDialog();
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Voice Change"));
        for (int id : {vdlg::kVoiceChangeMsb, vdlg::kVoiceChangeMsbSpin, vdlg::kVoiceChangeLsb, vdlg::kVoiceChangeLsbSpin,
                       vdlg::kVoiceChangeNote, vdlg::kVoiceChangeNoteSpin})
            EXPECT_FALSE(Ctrl(&dlg, id)->isEnabled()) << id;
        EXPECT_TRUE(Ctrl(&dlg, vdlg::kVoiceChangePch)->isEnabled());
        EXPECT_EQ(Ctrl<QLineEdit>(&dlg, vdlg::kVoiceChangePch)->text(), QStringLiteral("5"));
        SetText(&dlg, vdlg::kVoiceChangePch, QStringLiteral("200"));
        Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(ShownBox(msg::kIntRange));
        dlg.reject();
        EXPECT_EQ(doc->GetVamProgram(0), 5) << "Cancel changes nothing";
    }

    // Chip mode 3 (no window opens it there; the rules hold on the dialog).
    OpenSong(chip::kZr3);
    CVoiceChangeDlg dlg(app);
    dlg.SetVamEntry(0);
    dlg.InitDialog();
    dlg.show();
    struct Case {
        const char* msb;
        const char* lsb;
        bool ok;
        int note; // -1 unchanged
    };
    // Only MSB 125 enables the note field, and 124 disables it. MSB 7 is refused, and a nonzero
    // LSB is refused both with 125 and with 0.
    const Case cases[] = {{"125", "1", false, 1}, {"125", "0", true, 1}, {"124", "0", true, 0},
                          {"7", "0", false, -1},  {"0", "0", true, -1},  {"0", "3", false, -1}};
    // One dialog runs through all rows, so each row sets both bank fields before checking and does
    // not rely on what the row before left.
    for (const Case& c : cases) {
        SetText(&dlg, vdlg::kVoiceChangeMsb, QString::fromLatin1(c.msb));
        SetText(&dlg, vdlg::kVoiceChangeLsb, QString::fromLatin1(c.lsb));
        EXPECT_EQ(Ctrl(&dlg, ctl::kOk)->isEnabled(), c.ok) << c.msb << "/" << c.lsb;
        if (c.note >= 0) {
            EXPECT_EQ(Ctrl(&dlg, vdlg::kVoiceChangeNote)->isEnabled(), c.note == 1) << c.msb;
        }
    }
    dlg.reject();
}

// The dialog looks the typed program up while it is being edited: 20 is a four-operator voice in
// the library and blocks OK for entry 4, and 21 releases it again.
TEST_F(FmVoiceDialogTest, VoiceChangeInChipMode2FollowsTheEntryCheck)
{
    Start();
    OpenSong(chip::kZr2);
    Library().SetZR2Voice(0, 20, FourOpVoice(0, 20));
    ASSERT_TRUE(doc->AssignVoice(4, 0, 0, 2, 0));
    doc->SetModified(3);
    doc->SetModified(4);
    CVoiceChangeDlg dlg(app);
    dlg.SetVamEntry(4);
    dlg.InitDialog();
    dlg.show();
    EXPECT_TRUE(Ctrl(&dlg, vdlg::kVoiceChangeMsb)->isEnabled());
    EXPECT_FALSE(Ctrl(&dlg, vdlg::kVoiceChangeLsb)->isEnabled());
    EXPECT_TRUE(Ctrl(&dlg, ctl::kOk)->isEnabled());
    SetText(&dlg, vdlg::kVoiceChangePch, QStringLiteral("20"));
    EXPECT_FALSE(Ctrl(&dlg, ctl::kOk)->isEnabled()) << "entry 4 takes no four-operator voice";
    SetText(&dlg, vdlg::kVoiceChangePch, QStringLiteral("21"));
    EXPECT_TRUE(Ctrl(&dlg, ctl::kOk)->isEnabled());
    Ctrl<QPushButton>(&dlg, ctl::kOk)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(doc->GetVamProgram(4), 21);
    EXPECT_TRUE(doc->IsModified(1));
}

// The language is switched before any dialog is built, since the texts are fetched while a dialog
// is constructed and initialised. The title is there after construction; the tab and bank list
// texts are read after InitDialog.
TEST_F(FmVoiceDialogTest, TextsInChinese)
{
    Start();
    OpenSong(chip::kZr1);
    StringTable().SetLanguage(ResLanguage::Chinese);
    CVoiceChangeDlg change(app);
    EXPECT_EQ(change.windowTitle(), QStringLiteral("音色更改"));
    CZR2VoiceEditDlg zr2(app);
    zr2.InitDialog();
    EXPECT_EQ(Ctrl<QTabBar>(&zr2, vdlg::kZr2Tab)->tabText(1), QStringLiteral("算子2"));
    CZR1VoiceEditDlg zr1(app);
    zr1.InitDialog();
    EXPECT_EQ(Ctrl<QComboBox>(&zr1, vdlg::kZr1Bank)->itemText(1), QStringLiteral("扩展"));
}

} // namespace
