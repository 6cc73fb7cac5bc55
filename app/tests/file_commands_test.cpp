// The File menu's document commands: Save and Save As with their name
// rules, messages and logs, the close procedure, New, Open, Import from SMF,
// Reload, and the update handlers.
#include "app/tests/support/file_command_fakes.h"

#include "app/command_ids.h"
#include "app/command_router.h"
#include "app/qt_ui_services.h"
#include "app/tests/support/answering_board.h"
#include "platform/tests/support/pseudo_terminal.h"
#include "strings/string_ids.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

// Builds a file name of exactly `length` bytes, the extension included: Name(63, ".mmf") is 59
// times 'n' plus ".mmf". The length must not be smaller than the extension, because the unsigned
// subtraction would wrap to a huge count.
std::string Name(std::size_t length, const std::string& ext)
{
    return std::string(length - ext.size(), 'n') + ext;
}

} // namespace

// ---------------------------------------------------------------------------
// Save

TEST_F(FileCommandTest, SaveWritesToTheSongsPathAndMarksItSaved)
{
    Use(chip::kZr5, contents::kClass2);
    const std::string path = dir.File("song.mmf");
    ScriptedDoc& doc = OpenSong(path);
    // Save As would give this class a timebase of 4 and no compression, so 10 and 1 show that
    // plain Save takes the values from the song and not the defaults of its class.
    doc.SetTimebaseMs(10);
    doc.SetCompress(1);
    EXPECT_TRUE(app.SaveDocument());
    EXPECT_EQ(ReadAll(path), "MMMD-image");
    EXPECT_EQ(doc.IsModified(1), 0);
    EXPECT_TRUE(fileUi.dialogs.empty());
    ASSERT_EQ(ops->builds.size(), 1u);
    EXPECT_EQ(ops->builds[0].timebase, 10) << "Save builds with the song's own options";
    EXPECT_EQ(ops->builds[0].compress, 1);
    EXPECT_TRUE(Logged("Save to ORVA", path));
}

TEST_F(FileCommandTest, SaveOfAnUnnamedOrMismatchedSongRunsSaveAs)
{
    Use(chip::kZr5, contents::kClass2);
    // Class 2 writes ".mmf". The first name has no extension, the second has that of the imported
    // file and the third that of another contents class; each one must lead to the dialog instead
    // of being overwritten.
    for (const std::string& name : {std::string("untitled"), std::string("song.MID"), std::string("song.tnf")}) {
        fileUi.dialogs.clear();
        OpenSong(dir.File(name));
        EXPECT_FALSE(app.SaveDocument()) << name; // the dialog is cancelled
        ASSERT_EQ(fileUi.dialogs.size(), 1u) << name;
        EXPECT_TRUE(fileUi.dialogs[0].save);
        EXPECT_EQ(fileUi.dialogs[0].defaultExt, "mmf");
        EXPECT_EQ(fileUi.dialogs[0].filter, "Score file (*.mmf)|*.mmf||");
    }
    // The extension is compared without regard to case.
    fileUi.dialogs.clear();
    // No file name is queued for a dialog here, so a needless Save As would be cancelled and
    // SaveDocument() would return false.
    OpenSong(dir.File("song.MMF"));
    EXPECT_TRUE(app.SaveDocument());
    EXPECT_TRUE(fileUi.dialogs.empty());
}

TEST_F(FileCommandTest, SaveAsStartsInTheOutputFolderOrBesideTheSongWithItsName)
{
    Use(chip::kZr5, contents::kClass2);
    // The song lies in a subfolder so that its own folder can be told from the test's base folder
    // and from the output folder set further down.
    OpenSong(dir.File("songs/tune.MID"));
    EXPECT_FALSE(app.SaveDocument()); // the dialog is cancelled
    ASSERT_EQ(fileUi.dialogs.size(), 1u);
    EXPECT_EQ(fileUi.dialogs[0].initialDir, dir.File("songs/")) << "no output folder set: the song's";
    EXPECT_EQ(fileUi.dialogs[0].initialName, "tune.mmf") << "the song's name, the output's extension";

    std::filesystem::create_directories(dir.File("out"));
    // Entry 1 of kDefaultDirs is the output folder; entry 0 is the input folder, which the reload
    // test sets. The cancelled dialog above left the song's path alone, so the same song serves
    // for both halves.
    app.WriteProfileText(settings::kDefaultDirs[1], dir.File("out"));
    fileUi.dialogs.clear();
    EXPECT_FALSE(app.SaveDocument());
    ASSERT_EQ(fileUi.dialogs.size(), 1u);
    EXPECT_EQ(fileUi.dialogs[0].initialDir, dir.File("out")) << "the output folder when set";
    EXPECT_EQ(fileUi.dialogs[0].initialName, "tune.mmf");
}

// A build refused for the RAM its voices need has said why: Save and Save As
// show that one message, which names the file saved (".tnf", ".mmf" or
// ".mld") and no native file, in both chip modes and both languages.
TEST_F(FileCommandTest, ARefusedSaveShowsOneMessageNamingTheFileSaved)
{
    // Each class is paired with the extension it writes and with the message a refused build
    // leaves behind. The loops below run every row through two chip modes, two languages and both
    // commands, 3 x 2 x 2 x 2 = 24 cases.
    const struct {
        ContentsClass contentsClass;
        const char* ext;
        int message;
    } rows[] = {{contents::kClass4, ".tnf", msg::kSaveTunletRam}, {contents::kClass2, ".mmf", msg::kSaveOrvaRamTotal}, {contents::kClass1, ".mld", msg::kSaveMldRamTotal}};
    for (const auto& row : rows) {
        for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
            for (const ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
                for (const bool saveAs : {false, true}) {
                    Use(mode, row.contentsClass);
                    SetLanguage(language);
                    // The build fails and brings its own message with it. The test for plain
                    // builder failures sets the same result without a message and gets the general
                    // one of the class instead.
                    ops->makeResult = 0;
                    ops->makeMessage = row.message;
                    ops->makeMessageArgs = {9216u};
                    const std::string song = dir.File(std::string("song") + row.ext);
                    const std::string other = dir.File(std::string("other") + row.ext);
                    OpenSong(song);
                    fileUi.boxes.clear();
                    if (saveAs) {
                        // Save As needs a name of the right extension here: a cancelled dialog or
                        // a refused name would also return false, but without reaching the build.
                        fileUi.files = {other};
                        EXPECT_FALSE(app.SaveDocumentAsDialog());
                    } else {
                        EXPECT_FALSE(app.SaveDocument());
                    }
                    const std::string where = std::string(row.ext) + " mode " + std::to_string(chip::NumberOf(mode)) +
                                              (language == ResLanguage::Chinese ? " Chinese" : " English") +
                                              (saveAs ? " Save As" : " Save");
                    // A count of one proves that the general failure message of the class does not
                    // follow the specific one. The assertion also guards the access to boxes[0]
                    // below.
                    ASSERT_EQ(fileUi.boxes.size(), 1u) << where;
                    EXPECT_EQ(fileUi.boxes[0].id, row.message) << where;
                    const std::string& text = fileUi.boxes[0].text;
                    EXPECT_NE(text.find(row.ext), std::string::npos) << where << ": " << text;
                    for (const char* native : {"Z5N", "Z3N", "z5n", "z3n"})
                        EXPECT_EQ(text.find(native), std::string::npos) << where << ": " << text;
                    // Both paths are checked in each case, so a refused Save As must neither
                    // create the new file nor write to the song's old path.
                    EXPECT_FALSE(std::filesystem::exists(song)) << where;
                    EXPECT_FALSE(std::filesystem::exists(other)) << where;
                }
            }
        }
    }
}

// Save counts the name's bytes: 63 are written, 64 refused with a message
// that says so (not the Save As's "59byte"), also where letters of another
// script take two bytes each.
TEST_F(FileCommandTest, SaveTakesNamesOfSixtyThreeBytes)
{
    Use(chip::kZr5, contents::kClass2);
    // Cyrillic letters of two bytes each, then the extension.
    const auto cyrillic = [](std::size_t bytes) {
        // Letters are added while two more bytes and the extension still fit, and 'n' fills an odd
        // byte. For 63 bytes that is 29 letters, one 'n' and ".mmf"; for 64 it is 30 letters and
        // ".mmf". Both names have 34 characters, yet only the first may be saved, which shows that
        // bytes are counted.
        std::string name;
        while (name.size() + 2 + 4 <= bytes) name += "\xD0\x96";
        return name + std::string(bytes - 4 - name.size(), 'n') + ".mmf";
    };
    const struct {
        std::string name;
        bool written;
    } rows[] = {{Name(63, ".mmf"), true}, {Name(64, ".mmf"), false}, {cyrillic(63), true}, {cyrillic(64), false},
                {cyrillic(76), false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fileUi.boxes.clear();
        const std::string path = dir.File(row.name);
        OpenSong(path);
        EXPECT_EQ(app.SaveDocument(), row.written);
        EXPECT_EQ(std::filesystem::exists(path), row.written);
        // This message belongs to the other length rule and must not appear for either outcome of
        // a plain Save.
        EXPECT_FALSE(Shown(msg::kFileNameTooLong));
        if (row.written) {
            EXPECT_FALSE(Shown(msg::kSaveNameTooLong));
            continue;
        }
        ASSERT_TRUE(Shown(msg::kSaveNameTooLong));
        EXPECT_EQ(fileUi.boxes.back().text, "Can not save File.\n- The file name is " + std::to_string(row.name.size()) +
                                             " bytes long: Save takes names of 63 bytes at most, the extension "
                                             "included (a letter outside ASCII takes two or three bytes).");
        // A refused name leaves the song marked as changed, so closing it would still ask whether
        // to save.
        EXPECT_NE(app.GetDocument()->IsModified(1), 0);
    }
}

TEST_F(FileCommandTest, BuilderFailuresGiveTheMessageOfTheContentsClass)
{
    // The ".mld" classes report 7089 and the others 7090, except class 9, whose failed build gives
    // no message at all. Its row still expects false and no file, so the silence must not be taken
    // for success.
    const struct {
        ContentsClass cc;
        const char* ext;
        int message; // 0: none
    } rows[] = {{contents::kClass1, ".mld", 7089}, {contents::kClass6, ".mld", 7089}, {contents::kClass7, ".mld", 7089}, {contents::kClass2, ".mmf", 7090}, {contents::kClass3, ".mmf", 7090},
                {contents::kClass4, ".tnf", 7090}, {contents::kClass5, ".mmf", 7090}, {contents::kClass8, ".mmf", 7090}, {contents::kClass9, ".mmf", 0}};
    for (const auto& row : rows) {
        Use(chip::kZr5, row.cc);
        fileUi.boxes.clear();
        ops->makeResult = 0;
        OpenSong(dir.File("song") + row.ext);
        EXPECT_FALSE(app.SaveDocument()) << row.cc;
        if (row.message) {
            EXPECT_TRUE(Shown(row.message)) << row.cc;
            // The failure is reported once: the caller must not add a second box to the message of
            // the class.
            EXPECT_EQ(fileUi.boxes.size(), 1u) << row.cc;
        } else {
            EXPECT_TRUE(fileUi.boxes.empty()) << row.cc;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("song") + row.ext)) << row.cc;
    }
}

TEST_F(FileCommandTest, TheUsersCancelAtAConversionWarningStopsSilently)
{
    Use(chip::kZr5, contents::kClass2);
    const std::string path = dir.File("song.mmf");
    // The report flag outranks the build's result. With 0 it suppresses the failure message, and
    // with 1 it stops an image that was built from being written.
    for (int result : {0, 1}) {
        ops->makeResult = result;
        ops->makeSetsReportFlag = true;
        OpenSong(path);
        EXPECT_FALSE(app.SaveDocument());
        EXPECT_TRUE(fileUi.boxes.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        // Nothing reached the disk, so the song must still count as changed.
        EXPECT_NE(app.GetDocument()->IsModified(1), 0);
    }
}

TEST_F(FileCommandTest, SaveLogsByContentsClass)
{
    const struct {
        ContentsClass cc;
        const char* ext;
        const char* log; // null: no entry
    } rows[] = {{contents::kClass1, ".mld", "Save file"}, {contents::kClass2, ".mmf", "Save to ORVA"}, {contents::kClass4, ".tnf", nullptr}, {contents::kClass9, ".mmf", nullptr}};
    for (const auto& row : rows) {
        Use(chip::kZr5, row.cc);
        // The log grows from row to row, so classes that log nothing are checked against the count
        // taken just before their save and not against zero.
        const unsigned before = app.GetAccessLogCount();
        // The class number in the name gives every row a path of its own, so an entry of an
        // earlier row cannot satisfy the check.
        const std::string path = dir.File("log" + std::to_string(contents::NumberOf(row.cc))) + row.ext;
        OpenSong(path);
        EXPECT_TRUE(app.SaveDocument()) << row.cc;
        if (row.log) EXPECT_TRUE(Logged(row.log, path)) << row.cc;
        else EXPECT_EQ(app.GetAccessLogCount(), before) << row.cc;
    }
}

TEST_F(FileCommandTest, AStoreThatFailsRunsSaveAsAgain)
{
    Use(chip::kZr5, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    // The build succeeds and only the writing fails. Save then falls back to the dialog so that
    // the user can pick another place; with no file queued that dialog is cancelled, hence the
    // false result.
    script.saveFails = true;
    EXPECT_FALSE(app.SaveDocument());
    EXPECT_EQ(fileUi.dialogs.size(), 1u) << "the failed store opened Save As";
}

// ---------------------------------------------------------------------------
// Save As

TEST_F(FileCommandTest, SaveAsTakesAFileTitleOfFiftyNineCharacters)
{
    Use(chip::kZr5, contents::kClass4);
    OpenSong(dir.File("untitled"));
    // The limit here is on the title without its extension: 59 characters plus the four of ".tnf"
    // pass, and 60 plus four are refused. For ASCII names this comes to the same 63 bytes that
    // plain Save accepts.
    const std::string ok = dir.File(Name(59 + 4, ".tnf"));
    fileUi.files = {ok};
    EXPECT_TRUE(app.SaveDocumentAsDialog());
    EXPECT_TRUE(std::filesystem::exists(ok));
    // After a successful Save As the song goes on under the new path, so the next plain Save
    // writes there.
    EXPECT_EQ(app.GetDocument()->GetPathName(), ok);
    EXPECT_EQ(app.GetAccessLogCount(), 0u) << "class 4 logs nothing";

    const std::string tooLong = dir.File(Name(60 + 4, ".tnf"));
    fileUi.files = {tooLong};
    EXPECT_FALSE(app.SaveDocumentAsDialog());
    EXPECT_TRUE(Shown(7026));
    EXPECT_FALSE(std::filesystem::exists(tooLong));

    fileUi.boxes.clear();
    // A name without an extension is refused with a message of its own and is not completed with
    // the default extension.
    fileUi.files = {dir.File("noextension")};
    EXPECT_FALSE(app.SaveDocumentAsDialog());
    EXPECT_TRUE(Shown(7180));
    EXPECT_FALSE(std::filesystem::exists(dir.File("noextension")));
}

TEST_F(FileCommandTest, SaveAsRefusesTheExtensionOfAnotherKindAndAsksAgain)
{
    Use(chip::kZr5, contents::kClass4);
    OpenSong(dir.File("untitled"));
    // These extensions belong to other kinds of file, among them one a different contents class
    // writes. Upper and lower case are mixed because the message has to repeat the extension as
    // the user typed it.
    for (const char* name : {"x.Z5N", "x.mid", "x.zr1", "x.mmf", "x.Z3N"}) {
        fileUi.boxes.clear();
        ops->builds.clear();
        fileUi.files = {dir.File(name)};
        // Only one name is queued, so the dialog that comes back after the refusal finds none and
        // counts as cancelled. That is what ends the command with false.
        EXPECT_FALSE(app.SaveDocumentAsDialog()) << name;
        EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
        // The name is judged before the build, so a wrong extension costs no conversion and cannot
        // bring up conversion warnings.
        EXPECT_TRUE(ops->builds.empty()) << "nothing is converted for " << name;
        ASSERT_EQ(fileUi.boxes.size(), 1u) << name;
        const std::string& text = fileUi.boxes[0].text;
        EXPECT_NE(text.find("\".tnf\""), std::string::npos) << text;
        // Skipping two characters drops "x." and leaves the bare extension: for "x.Z5N" the text
        // must contain ".Z5N" in quotes, next to the ".tnf" that was expected.
        EXPECT_NE(text.find(std::string("\".") + (name + 2) + "\""), std::string::npos) << text;
        EXPECT_EQ(fileUi.dialogs.back().defaultExt, "tnf");
    }

    // The dialog comes back and takes the right name; so does a name of
    // the written kind in other letters' case.
    fileUi.boxes.clear();
    // The dialogs of the loop above are still in the list, so the two new ones are counted from
    // here: one for the refused name and one for the accepted name.
    const std::size_t asked = fileUi.dialogs.size();
    fileUi.files = {dir.File("y.Z5N"), dir.File("y.tnf")};
    EXPECT_TRUE(app.SaveDocumentAsDialog());
    EXPECT_EQ(fileUi.dialogs.size(), asked + 2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("y.Z5N")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("y.tnf")));
    EXPECT_EQ(app.GetDocument()->GetPathName(), dir.File("y.tnf"));
    fileUi.files = {dir.File("z.TNF")};
    EXPECT_TRUE(app.SaveDocumentAsDialog());
    EXPECT_TRUE(std::filesystem::exists(dir.File("z.TNF")));

    // In a class that writes ".mmf", ".tnf" is the other kind.
    Use(chip::kZr5, contents::kClass2);
    OpenSong(dir.File("untitled"));
    fileUi.boxes.clear();
    fileUi.files = {dir.File("w.tnf")};
    EXPECT_FALSE(app.SaveDocumentAsDialog());
    EXPECT_TRUE(Shown(7208));
    EXPECT_FALSE(std::filesystem::exists(dir.File("w.tnf")));
}

TEST_F(FileCommandTest, SaveAsBuildsWithTheOptionsOfTheContentsClass)
{
    // Save As sets the timebase by contents class, and the song keeps it afterwards. Class 9
    // reports 7090 when a build fails here, although plain Save stays silent for that class.
    const struct {
        ContentsClass cc;
        int timebase;
        int message;
        const char* log;
    } rows[] = {{contents::kClass1, 1, 7089, "Save file"}, {contents::kClass2, 4, 7090, "Save to ORVA"}, {contents::kClass5, 4, 7090, "Save to ORVA"},
                {contents::kClass4, 20, 7090, nullptr}, {contents::kClass9, 20, 7090, nullptr}};
    for (const auto& row : rows) {
        Use(chip::kZr5, row.cc);
        ops->builds.clear();
        // The end of the previous pass left the builder failing, so it is set back before the save
        // that has to succeed.
        ops->makeResult = 1;
        fileUi.boxes.clear();
        OpenSong(dir.File("untitled"));
        // The extension ".out" belongs to none of the known kinds and is accepted. The refusal
        // tested above is for names of another known kind, not for every name that differs from
        // the default.
        const std::string path = dir.File("as" + std::to_string(contents::NumberOf(row.cc)) + ".out");
        const unsigned before = app.GetAccessLogCount();
        fileUi.files = {path};
        EXPECT_TRUE(app.SaveDocumentAsDialog()) << row.cc;
        ASSERT_EQ(ops->builds.size(), 1u);
        EXPECT_EQ(ops->builds[0].timebase, row.timebase) << row.cc;
        EXPECT_EQ(ops->builds[0].compress, 0);
        EXPECT_EQ(app.GetDocument()->GetTimebaseMs(), row.timebase) << "the options are kept with the song";
        if (row.log) EXPECT_TRUE(Logged(row.log, path)) << row.cc;
        else EXPECT_EQ(app.GetAccessLogCount(), before) << row.cc;

        // The same path is saved once more with a failing builder, to tie the failure message to
        // the class under Save As as well.
        ops->makeResult = 0;
        fileUi.files = {path};
        EXPECT_FALSE(app.SaveDocumentAsDialog());
        EXPECT_TRUE(Shown(row.message)) << row.cc;
    }
}

TEST_F(FileCommandTest, SaveAsCancelledSetsTheCancelFlagAndWritesNothing)
{
    Use(chip::kZr3, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    EXPECT_FALSE(app.SaveDocumentAsDialog());
    EXPECT_TRUE(ops->builds.empty());
    EXPECT_TRUE(script.saved.empty());
    ASSERT_EQ(fileUi.dialogs.size(), 1u);
    // parent_path() drops the trailing separator while the dialog gets a folder that ends in one,
    // so it is added back for the comparison.
    EXPECT_EQ(fileUi.dialogs[0].initialDir, std::filesystem::path(dir.File("song.mmf")).parent_path().string() + "/")
        << "no output folder set: save dialogs start in the song's folder";
}

// ---------------------------------------------------------------------------
// The close procedure

TEST_F(FileCommandTest, CancelAtTheSaveQuestionKeepsTheSong)
{
    Use(chip::kZr5, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    // Message 7091 is the question whether to save. Cancel must stop the close itself and not
    // merely skip the save, because the caller goes on to discard the song when it gets true.
    fileUi.answers = {kIdCancel};
    EXPECT_FALSE(app.CloseDocument(true));
    EXPECT_NE(app.GetDocument(), nullptr);
    EXPECT_TRUE(Shown(7091));
}

TEST_F(FileCommandTest, YesAndACancelledSaveAsKeepTheSong)
{
    Use(chip::kZr5, contents::kClass2);
    OpenSong(dir.File("untitled"));
    // Yes runs the normal Save, which turns into Save As for an unnamed song. With no file queued
    // the dialog is cancelled, and the false result has to travel back through the close procedure
    // or the song would be lost.
    fileUi.answers = {kIdYes};
    EXPECT_FALSE(app.CloseDocument(true));
    EXPECT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(fileUi.dialogs.size(), 1u);
}

TEST_F(FileCommandTest, YesAndASaveThatWroteNothingKeepTheSong)
{
    Use(chip::kZr5, contents::kClass2);
    // The image build fails (7090), the device check fails, the name is too
    // long, or the user cancelled a warning: nothing was written.
    const auto failures = std::vector<std::function<void()>>{
        [&] { ops->makeResult = 0; },
        [&] { ops->checkResult = 0; },
        [&] { OpenSong(dir.File(Name(64, ".mmf"))); },
        [&] { ops->makeSetsReportFlag = true; },
    };
    for (std::size_t i = 0; i < failures.size(); ++i) {
        // Each pass starts from a state in which the save would succeed, so exactly one cause of
        // failure is active at a time.
        ops->makeResult = 1;
        ops->checkResult = 1;
        ops->makeSetsReportFlag = false;
        OpenSong(dir.File("song.mmf"));
        // The failure is applied after the song is opened because the third entry opens another
        // song with a 64-byte name, which the default song would otherwise replace.
        failures[i]();
        // Yes answers the save question, and OK is there for the error box that follows in the
        // cases that show one.
        fileUi.answers = {kIdYes, kIdOk};
        EXPECT_FALSE(app.CloseDocument(true)) << i;
        EXPECT_NE(app.GetDocument(), nullptr) << i;
    }
    // A save that wrote lets the song go.
    ops->makeResult = 1;
    ops->checkResult = 1;
    ops->makeSetsReportFlag = false;
    OpenSong(dir.File("song.mmf"));
    fileUi.answers = {kIdYes};
    EXPECT_TRUE(app.CloseDocument(true));
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.File("song.mmf")));
}

TEST_F(FileCommandTest, NoOrAnUnchangedSongLetsTheSongGo)
{
    Use(chip::kZr5, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    fileUi.answers = {kIdNo};
    EXPECT_TRUE(app.CloseDocument(true));
    EXPECT_EQ(app.GetDocument(), nullptr);
    // Choosing No must discard the changes without a write, even though the song has a valid path
    // that could be saved to.
    EXPECT_TRUE(script.saved.empty());

    // The second argument opens the song unchanged, so no question is due. Passing false to
    // CloseDocument() then checks that the close would be allowed while the song stays open.
    OpenSong(dir.File("song.mmf"), false);
    fileUi.boxes.clear();
    EXPECT_TRUE(app.CloseDocument(false));
    EXPECT_NE(app.GetDocument(), nullptr) << "without destroy the song stays";
    EXPECT_TRUE(fileUi.boxes.empty());
}

TEST_F(FileCommandTest, AChangedZr1SongIsAskedForEvenWithAnEmptyImage)
{
    Use(chip::kZr1, contents::kClass2);
    // A song is judged by its changes and not by whether an image can be made of it. If the empty
    // image settled the matter, the edits would vanish without a question.
    ops->orvaResult = 0; // no ZR-1 image can be made
    OpenSong(dir.File("song.mmf"));
    fileUi.answers = {kIdNo};
    EXPECT_TRUE(app.CloseDocument(true));
    EXPECT_TRUE(Shown(7091));
}

// ---------------------------------------------------------------------------
// ZR-1 and ZR-2 saves

// The main frame's FMM mode and section, as the ZR-1 image reads them.
class FmmFrame : public IMainFrameServices {
public:
    // Returned by GetFMMMode(). The step limit applies while it is 1; the test sets it to 0 to
    // lift the limit for the same image.
    int fmm = 1;
    void UpdateEventViews() override {}
    void UpdateVoiceViews() override {}
    void UpdateControlBar() override {}
    void RefreshSectionCombo() override {}
    int GetSelectedSection() override { return 0; }
    int GetPlayState() override { return 0; }
    void SetPositionEditRange(int, int) override {}
    int GetFMMMode() override { return fmm; }
};

TEST_F(FileCommandTest, Zr1SaveChecksTheImageAndTheFmmStepLimit)
{
    FmmFrame frame;
    // The application now holds a pointer to a local object, so it has to be taken back before
    // this test returns.
    InstallMainFrameServices(&frame);
    Use(chip::kZr1, contents::kClass2);
    // In FMM mode 84 + 2 x 991 bytes save; one step more gives 7093.
    ops->zr1Image = std::string(84 + 2 * 991, '\0');
    OpenSong(dir.File("song.mmf"));
    EXPECT_TRUE(app.SaveDocument());
    ops->zr1Image = std::string(84 + 2 * 992, '\0');
    OpenSong(dir.File("song.mmf"));
    EXPECT_FALSE(app.SaveDocument());
    EXPECT_TRUE(Shown(7093));
    // The song and the image of 2068 bytes are unchanged from the refused save, so the mode alone
    // makes the difference.
    frame.fmm = 0;
    EXPECT_TRUE(app.SaveDocument()) << "without FMM mode the steps are not limited";

    // A conversion that failed with a reason: 7088.
    ops->compileResult = 0;
    ops->compileReason = "Convert Error";
    OpenSong(dir.File("song.mmf"));
    EXPECT_FALSE(app.SaveDocument());
    EXPECT_TRUE(Shown(7088));

    // An empty save image: a beep.
    ops->compileResult = 1;
    ops->compileReason.clear();
    // The conversion succeeds again but the image to save has no bytes. That counts as a failed
    // save and gives a beep, once.
    ops->saveImageSize = 0;
    EXPECT_FALSE(app.SaveDocument());
    EXPECT_EQ(fileUi.beeps, 1);
    // The frame ends with this scope and later tests must not reach it. The checks above are
    // EXPECTs, which do not return early, so this line is reached even when one of them fails.
    InstallMainFrameServices(nullptr);
}

TEST_F(FileCommandTest, Zr1SaveAsShowsTheImageSizeInItsComment)
{
    Use(chip::kZr1, contents::kClass2);
    ops->saveImageSize = 321;
    // The image is 104 bytes long while the reported save size is 321, so the comment is seen to
    // take the reported size and not the length of this buffer.
    ops->zr1Image = std::string(84 + 20, '\0');
    OpenSong(dir.File("untitled"));
    fileUi.files = {dir.File("out.mmf")};
    EXPECT_TRUE(app.SaveDocumentAsDialog());
    ASSERT_EQ(fileUi.dialogs.size(), 1u);
    EXPECT_EQ(fileUi.dialogs[0].comment, "ORVA File Size: 321 [byte]");
    EXPECT_TRUE(std::filesystem::exists(dir.File("out.mmf")));
}

// ---------------------------------------------------------------------------
// New, Open, Import from SMF, Reload

TEST_F(FileCommandTest, NewMakesAnUnnamedSongInChipModesOneAndTwoOnly)
{
    Use(chip::kZr5, contents::kClass2);
    app.OnFileNew();
    // In chip mode 5 the command does nothing, not even an empty song is left behind.
    EXPECT_EQ(app.GetDocument(), nullptr);
    Use(chip::kZr2, contents::kClass2);
    app.OnFileNew();
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(std::filesystem::path(app.GetDocument()->GetPathName()).filename(), "untitled");
    // A new song starts as unchanged, so it can be closed at once without the save question.
    EXPECT_EQ(app.GetDocument()->IsModified(3), 0);
}

TEST_F(FileCommandTest, ImportFromSmfChecksTheExtensionAndLogs)
{
    Use(chip::kZr5, contents::kClass4);
    // One name is longer and one shorter than ".mid", so a comparison of only the first letters
    // would let one of them through.
    for (const char* name : {"song.midi", "song.mi"}) {
        fileUi.boxes.clear();
        // The file begins with the header tag of a Standard MIDI File, so the refusal can only
        // come from the name and not from the contents.
        WriteAll(dir.File(name), "MThd");
        fileUi.files = {dir.File(name)};
        app.OnFileImportSmf();
        EXPECT_TRUE(Shown(msg::kOpenFileIllegalFormatNamed)) << name;
        EXPECT_EQ(app.GetDocument(), nullptr);
        // The extension is checked before the song is opened; the refused file never reaches the
        // loader.
        EXPECT_TRUE(script.opened.empty());
    }
    fileUi.files = {dir.File("song.MID")};
    app.OnFileImportSmf();
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_TRUE(Logged("Import from SMF", dir.File("song.MID")));
    EXPECT_EQ(app.GetDocument()->GetLoadChannelMask(), 0xFFFF);
    EXPECT_EQ(fileUi.dialogs.back().filter, "Standard MIDI File (*.mid)|*.mid||");
}

TEST_F(FileCommandTest, AFailedImportLeavesNoSongWithTheMessageOfTheChipMode)
{
    // The name passes the extension check and the file exists, so the failure comes from the
    // loading step itself.
    script.openResult = 0;
    WriteAll(dir.File("song.mid"), "MThd");
    for (ChipMode mode : {chip::kZr1, chip::kZr3}) {
        Use(mode, contents::kClass2);
        fileUi.boxes.clear();
        fileUi.files = {dir.File("song.mid")};
        app.OnFileImportSmf();
        // A failed load must not leave a half-read song as the current document.
        EXPECT_EQ(app.GetDocument(), nullptr);
        EXPECT_TRUE(Shown(mode == chip::kZr1 ? msg::kOpenOrvaSmfIllegalFormat : msg::kOpenFileIllegalFormatNamed)) << mode;
    }
}

TEST_F(FileCommandTest, ReloadFindsTheSmfBesideTheSong)
{
    Use(chip::kZr5, contents::kClass4);
    OpenSong(dir.File("song_3.tnf"));
    app.OnFileReloadSmf();
    ASSERT_EQ(ops->reloads.size(), 1u);
    EXPECT_EQ(ops->reloads[0], dir.File("song_3.mid")) << "an unlocked part reloads its own file";
    EXPECT_TRUE(Logged("Reload from SMF", dir.File("song_3.mid")));

    // Edit-locked Tunlet part files _2 to _4 share the song's file.

    EXPECT_EQ(ReloadSmfPath("/a/song_3.mmf", true), "/a/song.mid");
    // The locked case drops only the suffixes _2 to _4, so _5 is taken as part of the song's name.
    // Without the lock even _3 stays, and a name with no suffix comes back unchanged, the case of
    // its extension included.
    EXPECT_EQ(ReloadSmfPath("/a/song_5.mmf", true), "/a/song_5.mid");
    EXPECT_EQ(ReloadSmfPath("/a/song_3.mmf", false), "/a/song_3.mid");
    EXPECT_EQ(ReloadSmfPath("/a/song.MID", true), "/a/song.MID");
}

TEST_F(FileCommandTest, AFailedReloadReportsAndClosesTheSongWithoutAQuestion)
{
    Use(chip::kZr3, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    ops->reloadResult = 0;
    app.OnFileReloadSmf();
    EXPECT_TRUE(Shown(7032));
    // The song has unsaved changes, but after a failed reload its contents are no longer worth a
    // question, so it is closed directly.
    EXPECT_FALSE(Shown(7091));
    EXPECT_EQ(app.GetDocument(), nullptr);
}

// ---------------------------------------------------------------------------
// Update handlers

TEST_F(FileCommandTest, SaveAndOpenProbeTheConverterOfTheirRow)
{
    // The probe type depends on chip mode, contents class and maker together: class 1 under kZr3
    // gives 10 for maker 1 and 11 for maker 2. Class 1 of maker 4 under kZr5 is the one row where
    // saving is possible and opening is not; class 7 with the same maker allows both.
    const struct {
        ChipMode mode;
        ContentsClass cc;
        int maker;
        int save; // -1: disabled
        int open;
    } rows[] = {
        {chip::kZr3, contents::kClass1, 1, 10, 10}, {chip::kZr3, contents::kClass1, 2, 11, 11}, {chip::kZr3, contents::kClass7, 5, 11, 11}, {chip::kZr3, contents::kClass2, 1, 8, 8},     {chip::kZr3, contents::kClass5, 1, 21, 21},
        {chip::kZr3, contents::kClass6, 2, 18, 18}, {chip::kZr3, contents::kClass6, 3, 10, 10}, {chip::kZr5, contents::kClass1, 4, 28, -1}, {chip::kZr5, contents::kClass1, 2, 27, 27},    {chip::kZr5, contents::kClass1, 5, 36, 36},
        {chip::kZr5, contents::kClass7, 4, 28, 28}, {chip::kZr5, contents::kClass8, 1, 25, 25}, {chip::kZr5, contents::kClass5, 1, 33, 33}, {chip::kZr5, contents::kClass6, 5, 31, 31},    {chip::kZr5, contents::kClass6, 7, 26, 26},
        {chip::kZr5, contents::kClass9, 1, -1, -1}, {chip::kZr5, contents::kClass4, 1, 29, 29},
    };
    for (const auto& row : rows) {
        Use(row.mode, row.cc, row.maker);
        OpenSong(dir.File("song.mmf"));
        // The argument picks the direction: false asks for the type to save with, true for the
        // type to open with.
        EXPECT_EQ(app.GetFileProbeType(false), row.save) << row.mode << "/" << row.cc << "/" << row.maker;
        EXPECT_EQ(app.GetFileProbeType(true), row.open) << row.mode << "/" << row.cc << "/" << row.maker;
    }
    // Class 4 saves only once the parts have their voices.
    Use(chip::kZr5, contents::kClass4);
    // Only saving depends on the voices. Opening replaces the song, so its probe type stays 29.
    OpenSong(dir.File("song.tnf")).SetPartVoicesFlag(0);
    EXPECT_EQ(app.GetFileProbeType(false), -1);
    EXPECT_EQ(app.GetFileProbeType(true), 29);
}

TEST_F(FileCommandTest, TheEnableTable)
{
    // A command counts as enabled only when it has a handler and its updater leaves it enabled. A
    // command without an updater keeps the initial state of CCmdUI.
    auto enabled = [&](int id) {
        CCmdUI ui(id);
        const auto* updater = app.Commands().FindUpdater(id);
        if (updater) (*updater)(ui);
        return app.Commands().FindHandler(id) && ui.IsEnabled();
    };
    Use(chip::kZr5, contents::kClass2);
    // These are the converters the fake reports as present. Emptying the list further down
    // disables Save, Open and the SMF import although a song is open.
    ops->available = {{25, 1}, {25, 0}, {24, 0}};
    EXPECT_FALSE(enabled(cmd::kFileSave)) << "no song";
    EXPECT_FALSE(enabled(cmd::kFileSaveAs));
    EXPECT_TRUE(enabled(cmd::kFileOpen));
    EXPECT_TRUE(enabled(cmd::kFileImportSmf));
    OpenSong(dir.File("song.mmf"));
    EXPECT_TRUE(enabled(cmd::kFileSave));
    EXPECT_TRUE(enabled(cmd::kFileSaveAs));
    EXPECT_FALSE(enabled(cmd::kFileExportZr1));
    EXPECT_FALSE(enabled(cmd::kFileImportZr1));
    EXPECT_FALSE(enabled(cmd::kFileExportSmf)) << "not loaded from an SMF";
    // Export to SMF follows how the song was loaded, so changing the load kind alone is enough to
    // enable it.
    app.GetDocument()->SetLoadKind(5);
    EXPECT_TRUE(enabled(cmd::kFileExportSmf));
    EXPECT_FALSE(enabled(cmd::kFileImportZr3Native));
    EXPECT_FALSE(enabled(cmd::kFileExportZr3Native));
    EXPECT_TRUE(enabled(cmd::kFileConvertVoiceList));
    EXPECT_FALSE(enabled(cmd::kFileExportZr3Hardware)) << "chip mode 3 only";

    ops->available.clear();
    EXPECT_FALSE(enabled(cmd::kFileSave)) << "the converter library is missing";
    EXPECT_FALSE(enabled(cmd::kFileOpen));
    EXPECT_FALSE(enabled(cmd::kFileImportSmf));

    // The list of converters is still empty at this point: the commands of chip mode 1 do not
    // depend on it.
    Use(chip::kZr1, contents::kClass2);
    EXPECT_TRUE(enabled(cmd::kFileSave));
    EXPECT_TRUE(enabled(cmd::kFileOpen));
    EXPECT_TRUE(enabled(cmd::kFileExportZr1));
    EXPECT_TRUE(enabled(cmd::kFileImportZr1));

    Use(chip::kZr3, contents::kClass2);
    ops->available = {{9, 1}};
    EXPECT_TRUE(enabled(cmd::kFileExportZr3Hardware));
}

TEST_F(FileCommandTest, ReloadIsEnabledWhenItsSmfCanBeRead)
{
    auto enabled = [&] {
        CCmdUI ui(cmd::kFileReloadSmf);
        (*app.Commands().FindUpdater(cmd::kFileReloadSmf))(ui);
        return ui.IsEnabled();
    };
    Use(chip::kZr3, contents::kClass2);
    // Reload needs three things at once: this converter, an open song and its SMF on disk. The
    // steps below add or remove one at a time.
    ops->available = {{7, 0}};
    EXPECT_FALSE(enabled()) << "no song";
    OpenSong(dir.File("song.mmf"));
    EXPECT_FALSE(enabled()) << "no song.mid";
    WriteAll(dir.File("song.mid"), "MThd");
    EXPECT_TRUE(enabled());
    ops->available.clear();
    EXPECT_FALSE(enabled());

    // The input folder, when set, is where the file is looked for.
    ops->available = {{7, 0}};
    std::filesystem::create_directories(dir.File("input"));
    app.WriteProfileText(settings::kDefaultDirs[0], dir.File("input"));
    // The song.mid beside the song still exists, so the disabled state shows that the input folder
    // replaces the song's folder and is not merely searched first.
    EXPECT_FALSE(enabled());
    WriteAll(dir.File("input/song.mid"), "MThd");
    EXPECT_TRUE(enabled());
}

// ---------------------------------------------------------------------------
// The evaluation board during a save

namespace {

// Thrown in place of ending the process, so that the test gets control back and can look at the
// exit status and at what was written.
struct ProcessEnded {
    int status;
};

} // namespace

TEST_F(FileCommandTest, ASaveWritesTheFileBeforeTheSilentBoardEndsTheProgram)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    // The board answers on the other end of the pseudo terminal, so it is declared after it and is
    // destroyed before it.
    AnsweringBoard board(pty);
    Use(chip::kZr5, contents::kClass2);
    // The device name must be in the profile before OpenComPort(1), which connects the application
    // to this terminal instead of a real port.
    app.WriteProfileString(settings::kSectionSetting, "COM1Device", pty.SlavePath());
    // A short timeout keeps the silent half of the test from waiting long for an answer that does
    // not come.
    app.SetBoardReadTimeout(300);
    ASSERT_TRUE(app.OpenComPort(1));
    // Code after the exit call relies on never being reached. Throwing keeps that true in the
    // test, where a replacement that returned would let the save run on.
    app.GetSeams().exitProcess = [](int status) { throw ProcessEnded{status}; };

    // While the board answers, the save goes through.
    const std::string first = dir.File("first.mmf");
    OpenSong(first);
    EXPECT_TRUE(app.SaveDocument());
    EXPECT_TRUE(std::filesystem::exists(first));

    // A silent board: the song is on disk before the program ends.
    board.answering = false;
    const std::string path = dir.File("song.mmf");
    OpenSong(path);
    try {
        app.SaveDocument();
        // Reached only when SaveDocument() returns, which means that the silent board did not end
        // the program.
        ADD_FAILURE() << "the program went on";
    } catch (const ProcessEnded& e) {
        EXPECT_EQ(e.status, CKwtApp::kDeviceFailureExitStatus);
    }
    // Control left SaveDocument() through the exception, so finding the whole image here proves
    // that the file was written before the exit was asked for.
    EXPECT_EQ(ReadAll(path), "MMMD-image");
    EXPECT_TRUE(Shown(7081));
    EXPECT_FALSE(Shown(7091)) << "the song was saved: nothing to ask";

    // The save after a device failure does not ask the board.
    OpenSong(dir.File("rescued.mmf"));
    // The board is still silent. If this save waited for it, the exit replacement would throw
    // again, and nothing here would catch it.
    EXPECT_TRUE(app.GetSeams().rescueSave());
    EXPECT_TRUE(std::filesystem::exists(dir.File("rescued.mmf")));
    // The application outlives the local terminal and board, so it is taken off their port before
    // they are destroyed.
    app.OpenComPort(0);
}

TEST(QtFileDialog, FiltersBecomeQtNameFilters)
{
    // The closing "||" ends the list and must not produce an empty filter of its own.
    EXPECT_EQ(CQtUiServices::NameFilters("Score file (*.tnf)|*.tnf||"), QStringList{"Score file (*.tnf)"});
    EXPECT_EQ(CQtUiServices::NameFilters("ZR-1 file (*.zr1)|*.zr1|All files (*.*)|*.*||"),
              (QStringList{"ZR-1 file (*.zr1)", "All files (*.*)"}));
    // Patterns come from the second half of each pair, blank-separated.
    EXPECT_EQ(CQtUiServices::NameFilters("Extended voice file (*.vz3;*.vz5)|*.vz3;*vz5||"),
              QStringList{"Extended voice file (*.vz3 *vz5)"});
    EXPECT_TRUE(CQtUiServices::NameFilters("").isEmpty());
}
