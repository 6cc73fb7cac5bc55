// The GV-Script Edit dialog in the started program: its buttons clicked,
// files opened, saved and dropped, and its own player on the fake emulator.
#include "gv/ui/gv_script_edit_dlg.h"
#include "gv/ui/tests/gv_window_fixture.h"

#include "app/control_ids.h"
#include "app/gv_views.h"
#include "app/ctrl_id.h"
#include "app/numeric_edits.h"
#include "app/string_table.h"
#include "app/tests/support/modal_driver.h"
#include "gv/ui/gv_script_codec.h"
#include "gv/ui/gv_ui_common.h"
#include "playback/player_notify.h"
#include "playback/tests/support/fake_engine_control.h"
#include "strings/string_ids.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

// "か" in the Japanese double-byte coding.
const std::string kKa = "\x82\xA9";
// Six bytes: the four of the header and the two of one kana. The edit shows them as five
// characters, so the tests compare ScriptText() with bytes like these and toPlainText() with UTF-8
// literals.
const std::string kJapanese = "GV#J" + kKa;

} // namespace

// Runs the dialog over a started program. A test calls Open() itself, queues the answers that file
// dialogs and message boxes will need, and then works the controls through their ids.
class GvScriptEditTest : public GvWindowTest {
protected:
    // Null until Open(). Tests that run the dialog modally reset it early, so that the fixture's
    // dialog is not alive beside theirs.
    std::unique_ptr<CGvScriptEditDlg> dlg;

    // Contents class 3 without GV-SG: the script must be in the interface's language.
    void Open(int contentsClass = 3, int gv = 0)
    {
        StartProgram(contentsClass, "", gv);
        // Channel and type go into the song before the dialog is built, because its Play button
        // depends on them; without them the first test would find Play disabled even with a good
        // text.
        doc->GetGvScriptSet().SetChannel(3);
        doc->GetGvScriptSet().SetType(1);
        dlg = std::make_unique<CGvScriptEditDlg>(app);
        dlg->InitDialog();
    }
    void TearDown() override
    {
        // The dialog was built on app, so it has to go before the base class's TearDown. Resetting
        // is harmless when a test has already done it or has not opened a dialog.
        dlg.reset();
        GvWindowTest::TearDown();
    }
    // The helpers below use the result without checking it, so the id must belong to a control of
    // the dialog and T must fit that control's type.
    template <class T = QWidget>
    T* Ctrl(int id)
    {
        return FindByCtrlId<T>(dlg.get(), id);
    }
    QPlainTextEdit* Text() { return Ctrl<QPlainTextEdit>(ctl::kGvEditText); }
    QString Name() { return Ctrl<QLineEdit>(ctl::kGvEditName)->text(); }
    bool Enabled(int id) { return Ctrl(id)->isEnabled(); }
    // Writes the bytes as given, with no recoding, so a case can pick the header, the coding and
    // the length freely. Returns the full path, ready to be queued for a file dialog.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return path;
    }
    // Sends a real mouse click, so the button's enabled state counts: a click on a disabled button
    // does nothing.
    void Click(int id) { QTest::mouseClick(Ctrl<QPushButton>(id), Qt::LeftButton); }
    // Types at the end of the script edit (any character, not only keys).
    static void TypeInto(QPlainTextEdit* edit, const QString& text)
    {
        // insertPlainText() works at the cursor and would replace a selection, so the cursor goes
        // to the end first. The insertion is an edit of the document and sets its modified flag,
        // which the save question relies on.
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(text);
    }
    void Type(const QString& text) { TypeInto(Text(), text); }
};

// Walks the button states from an empty edit through the two options to a valid text. Each step
// builds on the one before, so the order of the clicks matters.
TEST_F(GvScriptEditTest, WithoutTextOnlyOptimizeWithAHeaderOpenAndCancelWork)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "GV-Script Edit");
    EXPECT_FALSE(Ctrl(ctl::kGvEditFont)->isVisible());
    for (int id : {ctl::kGvEditSave, ctl::kOk, ctl::kGvEditMv, ctl::kGvEditPlay, ctl::kGvEditOptimize})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(ctl::kGvEditOpen));
    EXPECT_TRUE(Enabled(ctl::kCancel));
    Ctrl<QAbstractButton>(ctl::kGvEditAddHeader)->click();
    EXPECT_TRUE(Enabled(ctl::kGvEditOptimize));
    EXPECT_FALSE(Enabled(ctl::kGvEditCopySave));
    Ctrl<QAbstractButton>(ctl::kGvEditAddCopyright)->click();
    EXPECT_TRUE(Enabled(ctl::kGvEditCopySave));

    // E3 81 8B is the UTF-8 form of the kana that kKa holds as 82 A9. The edit works in Unicode,
    // so typed text is given as UTF-8 and file contents in the double-byte coding.
    Type(QString::fromUtf8("GV#J\xE3\x81\x8B"));
    for (int id : {ctl::kGvEditSave, ctl::kOk, ctl::kGvEditMv, ctl::kGvEditPlay}) EXPECT_TRUE(Enabled(id)) << id;
    // Play needs the song's GV channel with type 1.
    doc->GetGvScriptSet().SetType(0);
    // The added character gives the dialog a text change after the type went to 0. The text is
    // still a good script, so Play going off comes from the song and not from the text.
    Type(QString::fromUtf8("\xE3\x81\x8B"));
    EXPECT_FALSE(Enabled(ctl::kGvEditPlay));
}

// Runs refused and accepted files through the Open button, one after the other on the same dialog.
TEST_F(GvScriptEditTest, OpenLoadsOnlyAGvsFileInTheExpectedLanguage)
{
    Open();
    struct Case {
        const char* what;
        std::string name, bytes;
        int message; // 0: loaded
    };
    // The refused files come first, while the edit is still empty; the accepted ones follow, each
    // replacing the last. The checks after the loop expect UPPER.GVS to be the final one loaded.
    // GV#C is refused because this setup wants the interface's language, whose header here is
    // GV#J.
    const Case cases[] = {
        {"another extension", "song.txt", kJapanese, msg::kOpenFileIllegalFormatNamed},
        {"an empty file", "empty.gvs", "", msg::kGvScriptFileEmpty},
        {"another language", "pinyin.gvs", "GV#Cba1", msg::kGvScriptInvalid},
        {"a name cut to 16 bytes", "abcdefghijklmnopqrst.gvs", kJapanese, 0},
        {"the extension in capitals", "UPPER.GVS", kJapanese + kKa, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A box left from an earlier case could satisfy Shown() or spoil the check that a good
        // file shows none.
        files.boxes.clear();
        const std::string before = dlg->ScriptText();
        // The file dialog takes its path from this queue instead of asking, so the path must be in
        // place before the click.
        files.files.push_back(File(c.name, c.bytes));
        Click(ctl::kGvEditOpen);
        // Open starts in default folder 0; the save test below expects folder 1.
        EXPECT_EQ(files.dialogs.back().initialDir, app.GetDefaultDir(0));
        if (c.message) {
            EXPECT_TRUE(Shown(c.message));
            // A refused file must leave the text as it was, not clear it.
            EXPECT_EQ(dlg->ScriptText(), before);
        } else {
            EXPECT_TRUE(files.boxes.empty());
            // Compares bytes, not characters: the file was decoded for the edit and is encoded
            // again here, so the round trip has to give back exactly what was read.
            EXPECT_EQ(dlg->ScriptText(), c.bytes);
        }
    }
    // The name is the file's title without its extension, with its capitals kept.
    EXPECT_EQ(Name(), "UPPER");
    EXPECT_EQ(Text()->toPlainText(), QString::fromUtf8("GV#J\xE3\x81\x8B\xE3\x81\x8B")) << "shown in its coding";
}

// Opens a file over an edited text. Each way the save can fall through must keep the typed text;
// after a written save the new file may replace it.
TEST_F(GvScriptEditTest, AnEditedTextIsOfferedForSavingAndNotLostWhenThatFails)
{
    Open();
    // Ten bytes with three kana, against eight bytes with two for the typed text, so the checks
    // can tell which of the two the edit holds.
    const std::string other = File("other.gvs", kJapanese + kKa + kKa);
    files.files.push_back(File("first.gvs", kJapanese));
    Click(ctl::kGvEditOpen);
    Type(QString::fromUtf8("\xE3\x81\x8B"));
    // The modified flag is what brings up the question. Without it the cases below would load the
    // other file straight away, so the test stops here if it is not set.
    ASSERT_TRUE(Text()->document()->isModified());
    const QString typed = Text()->toPlainText();

    struct Case {
        const char* what;
        int answer;
        std::deque<std::string> names; // the save's name, then the open's
        bool loads;
    };
    // The three rows fall through at different points: at the question, at the save's file dialog,
    // and at the save itself, where a name without the extension is refused.
    const Case cases[] = {
        {"Cancel", kIdCancel, {}, false},
        {"Yes, the save cancelled", kIdYes, {""}, false},
        {"Yes, the save refused", kIdYes, {dir.File("noext")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.boxes.clear();
        // Answers and names are assigned, not appended, so whatever the last case left unused is
        // gone.
        files.answers = {c.answer};
        files.files = c.names;
        // The other file is queued in every case although it should not be reached. If the dialog
        // went on after a failed save, it would load this file and the comparison with the typed
        // text would fail.
        files.files.push_back(other);
        Click(ctl::kGvEditOpen);
        EXPECT_TRUE(Shown(msg::kGvScriptUnderEdit));
        EXPECT_EQ(Text()->toPlainText(), typed);
    }
    // Yes and a written save: the file holds the typed text, then the other
    // one loads.
    files.boxes.clear();
    files.answers = {kIdYes};
    const std::string saved = dir.File("saved.gvs");
    // One click uses both names in this order: the save takes the first, then the open takes the
    // second.
    files.files = {saved, other};
    Click(ctl::kGvEditOpen);
    // Six bytes from the first file plus the typed kana, eight in all, in the double-byte coding
    // and not in the UTF-8 it was typed from.
    const std::string typedBytes = kJapanese + kKa;
    EXPECT_EQ(ReadBytes(saved), std::vector<uint8_t>(typedBytes.begin(), typedBytes.end()));
    EXPECT_EQ(dlg->ScriptText(), kJapanese + kKa + kKa);
    // A freshly loaded text counts as unedited, so the next Open would not ask about saving.
    EXPECT_FALSE(Text()->document()->isModified());
}

// Saves the same text to five targets in a row. Four fail and the last is written, which also
// shows that a failed save leaves the text ready for another try.
TEST_F(GvScriptEditTest, SaveWritesTheBytesAndReportsAFailedWrite)
{
    Open();
    files.files.push_back(File("in.gvs", kJapanese));
    Click(ctl::kGvEditOpen);
    // This file already exists with other contents, so the last case tests replacing a file and
    // not just creating one.
    const std::string kept = File("kept.gvs", "old");
    // A folder whose name ends in .gvs gets past the extension check, so the save fails in the
    // write itself and has to report the system's reason.
    std::filesystem::create_directory(dir.File("busy.gvs"));
    struct Case {
        const char* what;
        std::string path;
        int message;
        std::string said; // in the box: the file and the system's reason
    };
    // The first two rows fail in the file system and name path and reason in the box. The next two
    // are refused for the name alone: a 60-byte title, then a missing extension. The written case
    // stands last.
    const Case cases[] = {
        {"a folder in the way", dir.File("busy.gvs"), msg::kGvSaveFileFailed, dir.File("busy.gvs") + ": Is a directory"},
        {"a folder that is not there", dir.File("none/x.gvs"), msg::kGvSaveFileFailed,
         dir.File("none/x.gvs") + ": No such file or directory"},
        {"a title of 60 bytes", dir.File(std::string(60, 'a') + ".gvs"), msg::kFileNameTooLong, ""},
        {"no extension", dir.File("bare"), msg::kFileNoExtension, ""},
        {"written", kept, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.boxes.clear();
        files.files.push_back(c.path);
        Click(ctl::kGvEditSave);
        EXPECT_EQ(files.dialogs.back().initialDir, app.GetDefaultDir(1));
        if (c.message) {
            EXPECT_TRUE(Shown(c.message));
            // Calling back() on an empty list is undefined, so the test stops here if no box came
            // up.
            ASSERT_FALSE(files.boxes.empty());
            EXPECT_NE(files.boxes.back().text.find(c.said), std::string::npos) << files.boxes.back().text;
        } else {
            EXPECT_TRUE(files.boxes.empty());
        }
    }
    // The old three bytes are gone and the file holds the six of the script, with nothing added or
    // left over.
    EXPECT_EQ(ReadBytes(kept), std::vector<uint8_t>(kJapanese.begin(), kJapanese.end()));
}

TEST_F(GvScriptEditTest, ADroppedFileLoadsLikeOpen)
{
    Open();
    // Builds what a file manager hands over: a list of local file URLs. The event is handled
    // before event() returns, so the mime data on the stack lives long enough. The cast to QObject
    // is needed because event() is public there but protected in QWidget.
    auto drop = [this](const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
        data.setUrls(urls);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the dialog: outside a running drag the application
        // hands a drop to nobody.
        static_cast<QObject*>(dlg.get())->event(&event);
    };
    // The extension is checked as for Open, with the same message, even though the contents would
    // be a good script.
    drop({File("notes.txt", kJapanese)});
    EXPECT_TRUE(Shown(msg::kOpenFileIllegalFormatNamed));
    files.boxes.clear();
    drop({File("dropped.gvs", kJapanese), File("second.gvs", kJapanese + kKa)});
    EXPECT_TRUE(files.boxes.empty());
    EXPECT_EQ(dlg->ScriptText(), kJapanese) << "only the first file counts";
    EXPECT_EQ(Name(), "dropped");
}

// The header's letter selects the coding, so the same characters can be fine under one header and
// impossible under another.
TEST_F(GvScriptEditTest, TextsThatTheirHeaderCannotCodeAreRefused)
{
    Open();
    struct Case {
        const char* what;
        const char* utf8;
        bool codes;
    };
    // Under GV#K the first hangul becomes B0 A1, while the second has no code in that set and
    // makes Encode fail. Kana fail under GV#C, which takes pinyin in plain letters.
    const Case cases[] = {
        {"kana under GV#J", "GV#J\xE3\x81\x8B", true},
        {"hangul under GV#K", "GV#K\xEA\xB0\x80", true},
        {"hangul outside KS X 1001 under GV#K", "GV#K\xEA\xB0\x82", false},
        {"kana under GV#C", "GV#C\xE3\x81\x8B", false},
        {"pinyin under GV#C", "GV#Cba1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        // Encode's result says whether the whole text could be coded. The bytes are used only on
        // success, where decoding them has to bring back the same text.
        EXPECT_EQ(gvcodec::Encode(QString::fromUtf8(c.utf8), app, bytes), c.codes);
        if (c.codes) {
            EXPECT_EQ(gvcodec::Decode(bytes, app), QString::fromUtf8(c.utf8));
        }
    }
    // OK on a text that cannot be coded: the message, the dialog stays.
    Type(QString::fromUtf8("GV#C\xE3\x81\x8B"));
    Click(ctl::kOk);
    EXPECT_TRUE(Shown(msg::kGvScriptInvalid));
    // QDialog::accept() would set the result to 1, so the 0 here shows that OK did not close the
    // dialog with success.
    EXPECT_EQ(dlg->result(), 0);
}

// Checks the two static functions as a chain: text and interface language give a device kind, and
// that kind gives a language.
TEST_F(GvScriptEditTest, TheGvsgDeviceFollowsTheScriptsLanguage)
{
    Open();
    struct Case {
        const char* what;
        std::string text;
        int ui;
        int kind, language;
    };
    // The header alone does not decide: GV#C gives kind 21 under a Chinese interface but falls
    // back to 11, the romaji kind, under a Japanese one. Text without a header gives 0. Language 0
    // belongs to both 11 and 0, so it does not tell these two apart.
    const Case cases[] = {
        {"romaji", "GV#Gka", kUiEnglish, 11, 0},
        {"Korean under a Korean interface", "GV#K\xB0\xA1", kUiKorean, 14, 1},
        {"Chinese under a Chinese interface", "GV#Cba1", kUiChinese, 21, 2},
        {"Chinese under another interface", "GV#Cba1", kUiJapanese, 11, 0},
        {"no script at all", "hello", kUiEnglish, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int kind = CGvScriptEditDlg::GvsgDeviceKind(c.text, c.ui);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(CGvScriptEditDlg::GvsgLanguage(kind), c.language);
    }
}

// Runs the dialog modally twice on the same entry, first cancelled and then accepted. The second
// run depends on the first having left the entry unchanged.
TEST_F(GvScriptEditTest, CancelKeepsTheEntryButMakesTheNextPlayUploadAgain)
{
    Open();
    CGvScriptEntry entry;
    entry.SetId(4);
    entry.SetName("verse", 0);
    entry.SetScript(kJapanese.data(), uint32_t(kJapanese.size()));
    doc->GetGvScriptSet().PutEntry(entry, 1);
    // Taken after PutEntry(), so it includes the script under edit and any later difference comes
    // from running the dialog.
    const CGvScriptSet before = doc->GetGvScriptSet();
    doc->SetModified(3);
    // Set to 1 so that the 0 checked after Cancel shows the dialog cleared it; this is what makes
    // the next Play upload again.
    g_fileImageLoaded = 1;
    dlg.reset();
    // The dialog works on this copy, which leaves the original to compare with.
    CGvScriptEntry edited = entry;
    // The first function opens the dialog and blocks until it closes; the second runs while it is
    // open. The return value is therefore checked inside the first: 0 for Cancel, 1 for OK further
    // down.
    ASSERT_TRUE(DriveModal<CGvScriptEditDlg>([&] { EXPECT_EQ(RunGvScriptEditDialog(app, nullptr, edited, frame), 0); },
                                             [&](CGvScriptEditDlg& d) {
                                                 auto* text = FindByCtrlId<QPlainTextEdit>(&d, ctl::kGvEditText);
                                                 EXPECT_EQ(text->toPlainText(), QString::fromUtf8("GV#J\xE3\x81\x8B"));
                                                 EXPECT_EQ(FindByCtrlId<QLineEdit>(&d, ctl::kGvEditName)->text(),
                                                           "verse");
                                                 // Gives Cancel a real change to throw away; without
                                                 // it an unchanged entry would prove nothing.
                                                 QTest::keyClicks(text, "x");
                                                 d.reject();
                                             }));
    EXPECT_EQ(edited, entry);
    EXPECT_EQ(doc->GetGvScriptSet().GetEntries(), before.GetEntries());
    EXPECT_NE(doc->IsModified(1), 0);
    EXPECT_EQ(g_fileImageLoaded.load(), 0);

    // OK takes name and text into the entry and keeps its id.
    ASSERT_TRUE(DriveModal<CGvScriptEditDlg>([&] { EXPECT_EQ(RunGvScriptEditDialog(app, nullptr, edited, frame), 1); },
                                             [&](CGvScriptEditDlg& d) {
                                                 auto* name = FindByCtrlId<QLineEdit>(&d, ctl::kGvEditName);
                                                 // The edit still holds "verse", and typed keys would
                                                 // be added to it instead of replacing it.
                                                 name->clear();
                                                 QTest::keyClicks(name, "chorus");
                                                 TypeInto(FindByCtrlId<QPlainTextEdit>(&d, ctl::kGvEditText),
                                                          QString::fromUtf8("\xE3\x81\x8B"));
                                                 QTest::mouseClick(FindByCtrlId<QPushButton>(&d, ctl::kOk),
                                                                   Qt::LeftButton);
                                             }));
    EXPECT_EQ(edited.GetId(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(edited.GetNameBuffer().GetData()),
                          edited.GetNameBuffer().GetSize()),
              "chorus");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(edited.GetScriptBuffer().GetData()),
                          edited.GetScriptBuffer().GetSize()),
              kJapanese + kKa);
}

// Follows the sound engine's calls while the dialog opens, plays, changes its volume and closes.
// The log is cleared between the steps, so each check sees just the calls of its own step.
TEST_F(GvScriptEditTest, TheDialogsPlayerTakesTheDeviceAndGivesItBack)
{
    Open();
    // Declared before the fake engine and therefore destroyed after it.
    ScopedLibraryFolder folder(FakeEngineFolder());
    FakeEngine zr5("Z5_EmuPellam5.so");
    // The program must hold a connection before the dialog opens, or there would be nothing to
    // take over and give back. The last check expects the same type 2 again.
    ASSERT_EQ(frame->GetMidiOutCtrl().OpenConnection(2), 1);
    zr5.ClearLog();
    dlg.reset();
    app.SetGvMasterVolume(90);
    std::vector<std::string> whileOpen;
    CGvScriptEntry entry;
    entry.SetId(2);
    entry.SetScript(kJapanese.data(), uint32_t(kJapanese.size()));
    ASSERT_TRUE(DriveModal<CGvScriptEditDlg>([&] { RunGvScriptEdit(nullptr, entry); },
                                             [&](CGvScriptEditDlg& d) {
                                                 // Copied before anything is clicked, so it holds
                                                 // just the calls made by opening the dialog. The
                                                 // engine's own log is cleared further down.
                                                 whileOpen = zr5.Log();
                                                 QTest::mouseClick(FindByCtrlId<QPushButton>(&d, ctl::kGvEditPlay),
                                                                   Qt::LeftButton);
                                                 EXPECT_EQ(d.LastPlayedText(), kJapanese);
                                                 ASSERT_NE(d.Player(), nullptr);
                                                 const CZrPlaySettings& s = d.PlaySettings();
                                                 EXPECT_EQ(s.GetChip(), 1);
                                                 EXPECT_EQ(s.GetProfileKind(), 1);
                                                 EXPECT_EQ(s.GetProfileA(), 0);
                                                 EXPECT_EQ(s.GetProfileB(), 0);
                                                 EXPECT_EQ(s.GetProfileC(), 1);
                                                 auto* mv = FindByCtrlId<CIntValueEdit>(&d, ctl::kGvEditMv);
                                                 EXPECT_EQ(mv->GetValue(), 90);
                                                 // Play has already filled the log, so it is emptied
                                                 // here; a ZrSound_Control call found afterwards
                                                 // comes from the new volume.
                                                 zr5.ClearLog();
                                                 mv->SetValue(64);
                                                 EXPECT_FALSE(zr5.Calls("ZrSound_Control").empty())
                                                     << "the player's volume follows at once";
                                                 zr5.ClearLog();
                                                 d.reject();
                                             }));
    // The volume changed in the dialog stays with the program although the dialog was cancelled:
    // 90 before, 64 after.
    EXPECT_EQ(app.GetGvMasterVolume(), 64);
    std::string log;
    // Joined into one string so that positions give the order of the calls.
    for (const auto& line : whileOpen) log += line + "\n";
    // The engine's player goes first; the dialog's comes up with its
    // settings block: chip 1, generation 5, profile 1, 0, 0, 1.
    const std::size_t down = log.find("ZrSound_EmuTerminate");
    // Matches the start of the settings block only; the arguments after the listed bytes are not
    // compared.
    const std::size_t up = log.find("ZrSound_Initialize(00 00 00 00 01 00 00 00 01 05 01 00 00 01 02 00 64");
    EXPECT_NE(down, std::string::npos) << log;
    EXPECT_NE(up, std::string::npos) << log;
    EXPECT_LT(down, up);
    // The search starts at the Initialize call, so a Create made before it would not count.
    EXPECT_NE(log.find("ZrSound_Create(9)", up), std::string::npos) << log;
    // The log was cleared just before reject(), so this call belongs to the closing of the dialog
    // and not to the first connection.
    EXPECT_FALSE(zr5.Calls("ZrSound_EmuInitialize").empty()) << "the engine's connection is opened again";
    EXPECT_EQ(frame->GetMidiOutCtrl().GetConnectionType(), 2);
}

// Presses Optimize with different options on one loaded text. The first two rounds must leave it
// alone, because the third starts from it.
TEST_F(GvScriptEditTest, OptimizeRepairsTheTextWithTheCheckedOptions)
{
    Open();
    files.files.push_back(File("song.gvs", kJapanese));
    Click(ctl::kGvEditOpen);
    ASSERT_EQ(dlg->ScriptText(), kJapanese);
    // click() toggles the box and sends the clicked signal as a user would, so it is used only
    // when the state differs; a second click would undo the first.
    auto check = [this](int id, bool on) {
        auto* box = Ctrl<QAbstractButton>(id);
        if (box->isChecked() != on) box->click();
    };

    // Nothing checked: nothing happens.
    files.boxes.clear();
    Click(ctl::kGvEditOptimize);
    EXPECT_TRUE(files.boxes.empty());
    EXPECT_EQ(dlg->ScriptText(), kJapanese);

    // Garbage Collect alone is no repair the song makes: the message.
    check(ctl::kGvEditGarbage, true);
    Click(ctl::kGvEditOptimize);
    EXPECT_TRUE(Shown(msg::kGvScriptInvalid));
    EXPECT_EQ(dlg->ScriptText(), kJapanese);
    // A repair that did not happen must not count as an edit, or the next Open would ask about
    // saving.
    EXPECT_FALSE(Text()->document()->isModified());

    // A copyright block for Save and Edit.
    check(ctl::kGvEditGarbage, false);
    check(ctl::kGvEditAddCopyright, true);
    check(ctl::kGvEditCopySave, true);
    check(ctl::kGvEditCopyEdit, true);
    files.boxes.clear();
    Click(ctl::kGvEditOptimize);
    EXPECT_TRUE(files.boxes.empty());
    // The block goes between header and text, so the script grows from 6 to 12 bytes and its kana
    // stays as it was.
    EXPECT_EQ(dlg->ScriptText(), "GV#J[##SE]" + kKa);
    EXPECT_TRUE(Text()->document()->isModified()) << "an optimised text counts as edited";
}
