// Voice Open, Voice Save and Import Voice List (ZR-2) by command id.
#include "app/command_ids.h"
#include "app/import_vzr_file_dlg.h"
#include "app/tests/support/file_command_fakes.h"
#include "app/tests/support/song_dialog_fixture.h"
#include "core/chunks/byte_stream.h"
#include "core/chunks/named_block.h"
#include "core/tests/support/fake_device_services.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "core/voices/zr2_fm_voice.h"
#include "formats/zr1_voice_table.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QCheckBox>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

namespace {

using Bytes = std::string;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison or parse in the caller.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The size is passed along because an image may hold zero bytes, at which a plain C string would
// end.
Bytes Image(const CByteStream& out)
{
    return Bytes(reinterpret_cast<const char*>(out.GetData()), std::size_t(out.GetSize()));
}

// Stores a named voice under its full key. The tests use MSB 124 with note 0 for melody voices;
// drum voices are looked up under MSB 125 by their note.
void AddVoice(CVoiceSet& set, unsigned msb, unsigned lsb, unsigned program, unsigned note, const char* name)
{
    CVoiceItem v;
    v.SetName(name);
    v.SetAlgorithm(5);
    set.SetVoiceKey(msb, lsb, program, note, v);
}

// The length is given explicitly; the tests compare the stored size with these 3 bytes.
CNamedBlock Wave(const char* name)
{
    CNamedBlock block;
    block.SetName(name);
    block.SetData("\x01\x02\x03", 3);
    return block;
}

// Runs the voice commands against scripted dialogs. A test fills fileUi.files with the paths the
// file dialogs return, in the order they open, and fileUi.answers with the replies to the boxes;
// an empty file list means a cancelled dialog. Afterwards it checks the library, the recorded
// boxes and dialogs, and the files in the temporary folder.
class VoiceCommandTest : public FileCommandTest {
protected:
    // Stands in for the device services during the test and records the calls made to them, so
    // that a test can tell whether a command reached the device.
    ScopedFakeDeviceServices device;

    // Calls the handler straight from the command table, without asking its updater whether the
    // command is enabled. The assertion leaves Run when the id has no handler, so the null pointer
    // is not called.
    void Run(int id)
    {
        const auto* handler = app.Commands().FindHandler(id);
        ASSERT_NE(handler, nullptr) << id;
        (*handler)();
    }
    CVoiceSet& Set() { return app.GetVoiceLibrary().GetVoiceSet(); }
    // False both for a missing voice and for another name; the null test comes first because
    // strcmp needs a valid string.
    bool Has(unsigned msb, unsigned lsb, unsigned program, const char* name)
    {
        const CVoiceItem* v = Set().FindVoice(msb, lsb, program);
        return v && std::strcmp(v->GetName(), name) == 0;
    }

    // The installation's default ZR-5 base set: one melody voice "Base".
    void WriteDefaultZr5(const char* file = "DefZR5_16.vz5")
    {
        CVoiceSet set;
        AddVoice(set, 124, 0, 0, 0, "Base");
        CByteStream out;
        set.WriteVz5(out, 1, 0);
        WriteAll(dir.File(file), Image(out));
    }
    // The file name is a parameter because contents class 4 looks for another default file in chip
    // mode 3 than class 2 does.
    void WriteDefaultZr3(const char* file = "DefZR3_16.vz3")
    {
        CVoiceSet set;
        AddVoice(set, 124, 0, 0, 0, "Base");
        CByteStream out;
        set.WriteVz3(out, 1, nullptr);
        WriteAll(dir.File(file), Image(out));
    }
    // A user voice file with a voice "Chosen" at 124/1/5, and a basic
    // waveform in slot 15 when asked for.
    std::string WriteUserFile(const std::string& name, bool zr5, bool wave15 = false)
    {
        CVoiceSet set;
        AddVoice(set, 124, 1, 5, 0, "Chosen");
        if (wave15) {
            const CNamedBlock block = Wave("Fifteen");
            set.SetBasicWave(15, &block);
        }
        CByteStream out;
        if (zr5) set.WriteVz5(out, 0, 0);
        else set.WriteVz3(out, 0, nullptr);
        WriteAll(dir.File(name), Image(out));
        return dir.File(name);
    }
    // The library as the user left it: a voice of their own and wave 23.
    void UserLibrary()
    {
        CVoiceItem mine;
        mine.SetName("Mine");
        app.GetVoiceLibrary().SetVoiceKey(124, 2, 9, 0, mine);
        app.GetVoiceLibrary().SetBasicWave(23, Wave("TwentyThree"));
    }
};

// ---------------------------------------------------------------------------
// Voice Open, chip modes 3 and 5

TEST_F(VoiceCommandTest, AZr3FileLoadsOverTheZr5DefaultSet)
{
    Use(chip::kZr5, contents::kClass2);
    WriteDefaultZr5();
    UserLibrary();
    // An unmodified library is replaced without the question whether to save it, so no answer is
    // scripted here.
    app.GetVoiceLibrary().SetModified(0);
    const std::string chosen = WriteUserFile("x.VZ3", false, true);
    fileUi.files = {chosen};
    Run(cmd::kFileVoiceOpen);
    EXPECT_FALSE(Shown(7045));
    EXPECT_TRUE(Has(124, 0, 0, "Base")) << "the default set first";
    EXPECT_TRUE(Has(124, 1, 5, "Chosen")) << "the chosen file over it";
    EXPECT_EQ(Set().FindVoice(124, 2, 9), nullptr) << "the old set is gone";
    ASSERT_NE(app.GetVoiceLibrary().GetBasicWave(15), nullptr);
    EXPECT_EQ(app.GetVoiceLibrary().GetBasicWave(15)->GetDataSize(), 3u);
    EXPECT_TRUE(Logged("Open Voice File", chosen));
    EXPECT_EQ(app.GetVoiceLibrary().IsModified(), 0);
    ASSERT_FALSE(fileUi.dialogs.empty());
    EXPECT_EQ(fileUi.dialogs.back().filter, "Extended voice file (*.vz3;*.vz5)|*.vz3;*.vz5||");
    EXPECT_EQ(fileUi.dialogs.back().defaultExt, "vz5");
    EXPECT_EQ(fileUi.dialogs.back().initialDir, app.GetDefaultDir(3));
}

TEST_F(VoiceCommandTest, AZr3FileInTheFmOnlyClassesOfChipMode5IsReadWithItsPcmVoices)
{
    // Contents class 4 reads FM voices only (kind 2); a ".vz3" in chip mode
    // 5 is read as kind 3, which takes ADPCM voices too.
    Use(chip::kZr5, contents::kClass4);
    WriteDefaultZr5();
    CVoiceSet set;
    CVoiceItem pcm;
    pcm.SetName("Pcm");
    // The voice that tells the two reads apart: kind 3 takes it along, while the FM-only kind of
    // contents class 4 drops it.
    pcm.SetKind(1);
    pcm.SetRomWave(1);
    set.SetVoiceKey(124, 1, 6, 0, pcm);
    AddVoice(set, 124, 1, 5, 0, "Chosen");
    CByteStream out;
    set.WriteVz3(out, 0, nullptr);
    WriteAll(dir.File("pcm.vz3"), Image(out));

    fileUi.files = {dir.File("pcm.vz3")};
    Run(cmd::kFileVoiceOpen);
    EXPECT_FALSE(Shown(7045));
    EXPECT_TRUE(Has(124, 1, 6, "Pcm"));
    EXPECT_TRUE(Has(124, 1, 5, "Chosen"));

    // Chip mode 3 reads the same file with the class's kind: FM only.
    Use(chip::kZr3, contents::kClass4);
    // In chip mode 3, contents class 4 has a default file of its own name. The PCM voice of the
    // chosen file is then left out without failing the open, since "Chosen" still arrives.
    WriteDefaultZr3("DefZR3P_16.vz3");
    fileUi.files = {dir.File("pcm.vz3")};
    Run(cmd::kFileVoiceOpen);
    EXPECT_TRUE(Has(124, 1, 5, "Chosen"));
    EXPECT_EQ(Set().FindVoice(124, 1, 6), nullptr);
}

TEST_F(VoiceCommandTest, ASuccessWithoutWave23DeletesItOnTheDeviceAndInTheLibrary)
{
    Use(chip::kZr3, contents::kClass2);
    WriteDefaultZr3();
    UserLibrary();
    // The file holds no waveform at all, so the wave 23 set by UserLibrary has no successor and
    // must go from both places.
    fileUi.files = {WriteUserFile("x.vz3", false)};
    // The reply to the question about saving the changed library: No, so the open continues
    // without a save dialog.
    fileUi.answers = {kIdNo};
    app.GetVoiceLibrary().SetModified(1);
    Run(cmd::kFileVoiceOpen);
    EXPECT_TRUE(Shown(7095)) << "a changed library is offered its save first";
    EXPECT_TRUE(Has(124, 1, 5, "Chosen"));
    EXPECT_EQ(app.GetVoiceLibrary().GetBasicWave(23), nullptr);
    // The whole list is compared, so any further call to the device would fail the test as well.
    EXPECT_EQ(device.device.calls, std::vector<std::string>{"SendDeleteWaveTableData(23)"});
}

// Each row breaks the open at one point: the default set is missing, or the chosen file is junk,
// of another extension, absent or a folder. Whatever the cause, the library has to come out as it
// went in, and the last box has to name the file at fault.
TEST_F(VoiceCommandTest, AFailedOpenKeepsTheLibraryAndNamesTheFileThatFailed)
{
    // What the chosen file is: a voice file, junk, missing or a folder.
    enum Chosen { kValid, kJunk, kMissing, kFolder };
    struct Case {
        const char* what;
        ChipMode mode;
        bool defaultFile;
        const char* chosen;
        Chosen kind;
        // The box: the file it names (the default set's or the chosen one)
        // and the rest of its last line.
        const char* named;
        const char* said;
    };
    const Case cases[] = {
        {"no default base file", chip::kZr5, false, "x.vz5", kValid, "DefZR5_16.vz5", "can not be used: No such file or directory."},
        {"no default base file", chip::kZr3, false, "x.vz3", kValid, "DefZR3_16.vz3", "can not be used: No such file or directory."},
        {"a chosen file that does not read", chip::kZr5, true, "x.vz5", kJunk, "x.vz5", ""},
        {"a chosen file that does not read", chip::kZr3, true, "x.vz3", kJunk, "x.vz3", ""},
        {"a chosen file of another kind", chip::kZr5, true, "x.vzr", kValid, "x.vzr", ""},
        {"a chosen file that is gone", chip::kZr5, true, "gone.vz5", kMissing, "gone.vz5", "can not be read: No such file or directory"},
        {"a chosen folder", chip::kZr3, true, "folder.vz3", kFolder, "folder.vz3", "can not be read: it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(chip::NumberOf(c.mode)));
        Use(c.mode, contents::kClass2);
        // Both default files are removed first, so that one left by an earlier row cannot serve
        // this one; only defaultFile decides whether there is a default set.
        std::filesystem::remove(dir.File("DefZR5_16.vz5"));
        std::filesystem::remove(dir.File("DefZR3_16.vz3"));
        if (c.defaultFile) c.mode == chip::kZr5 ? WriteDefaultZr5() : WriteDefaultZr3();
        // The set is emptied and refilled for each row, which keeps the rows independent of each
        // other.
        Set().Reset(0);
        UserLibrary();
        app.GetVoiceLibrary().SetModified(1);
        std::string chosen = dir.File(c.chosen);
        // For "x.vzr" this writes a valid ZR-5 image, so only the extension can be the reason for
        // the refusal. Nothing is written for kMissing.
        if (c.kind == kValid) WriteUserFile(c.chosen, c.mode == chip::kZr5);
        else if (c.kind == kJunk) WriteAll(chosen, "VOZ5junk");
        else if (c.kind == kFolder) std::filesystem::create_directories(chosen);
        fileUi.boxes.clear();
        fileUi.answers = {kIdNo};
        fileUi.files = {chosen};
        device.device.calls.clear();
        Run(cmd::kFileVoiceOpen);
        // A default set that cannot serve is the installation's file, with
        // why; a chosen file is named with why it cannot be read, or as of
        // an illegal format when it was read.
        const std::string named = dir.File(c.named);
        // There are three wordings. Without a default file the box speaks of the default voice
        // file; with a reason in said it quotes the path and that reason; with an empty said the
        // file was read but not understood, as with "VOZ5junk" in x.vz5, and the box reports an
        // illegal format.
        const std::string expected = !c.defaultFile ? "Can not open voice file.\n- The default voice file \"" + named + "\" " + c.said
                                     : *c.said ? "Can not open voice file.\n- \"" + named + "\" " + c.said
                                               : "Can not open voice file.\n- Illegal file format: \"" + named + "\".";
        ASSERT_FALSE(fileUi.boxes.empty());
        // The last box is the one to check, because the library is modified and the question about
        // saving it comes earlier.
        EXPECT_EQ(fileUi.boxes.back().text, expected);
        EXPECT_FALSE(Shown(msg::kOpenVoiceIllegalFormat));
        // By the time the chosen file fails, the default set may already have been read. The
        // library must still hold the old voice and wave, the device must not have been called,
        // and the modified flag must stay 1, so that the user is still asked to save.
        EXPECT_TRUE(Has(124, 2, 9, "Mine"));
        EXPECT_EQ(Set().FindVoice(124, 1, 5), nullptr);
        EXPECT_NE(app.GetVoiceLibrary().GetBasicWave(23), nullptr);
        EXPECT_TRUE(device.device.calls.empty());
        EXPECT_EQ(app.GetVoiceLibrary().IsModified(), 1);
    }
}

TEST_F(VoiceCommandTest, AChangedLibraryIsSavedFirstWhenTheUserSaysYes)
{
    Use(chip::kZr3, contents::kClass2);
    WriteDefaultZr3();
    UserLibrary();
    app.GetVoiceLibrary().SetModified(1);
    const std::string saved = dir.File("mine.vz3");
    fileUi.answers = {kIdYes};
    // The order matters: the first path answers the save dialog, the second the open dialog.
    fileUi.files = {saved, WriteUserFile("x.vz3", false)};
    Run(cmd::kFileVoiceOpen);
    ASSERT_EQ(fileUi.dialogs.size(), 2u);
    EXPECT_TRUE(fileUi.dialogs[0].save);
    const Bytes written = ReadAll(saved);
    CVoiceSet back;
    // The saved file is read back into a separate set, because the library itself holds the newly
    // opened voices by now.
    ASSERT_EQ(back.ReadVz3Image(reinterpret_cast<const uint8_t*>(written.data()), written.size(), 0), 1);
    EXPECT_NE(back.FindVoice(124, 2, 9), nullptr) << "the user's voices were saved before the open";
    EXPECT_TRUE(Has(124, 1, 5, "Chosen"));
    EXPECT_EQ(app.GetVoiceLibrary().IsModified(), 0);
}

// Three files are layered: the base file, the optional user default with "U" in its name, then the
// chosen file. Their voices have different keys, so all of them must be present at the end.
TEST_F(VoiceCommandTest, TheDefaultSetIsReadAsStartUpReadsIt)
{
    Use(chip::kZr5, contents::kClass2);
    WriteDefaultZr5();
    // The optional user default goes over the base file.
    CVoiceSet user;
    AddVoice(user, 124, 3, 7, 0, "DefaultUser");
    CByteStream out;
    user.WriteVz5(out, 0, 0);
    WriteAll(dir.File("DefZR5_16U.vz5"), Image(out));
    fileUi.files = {WriteUserFile("x.vz5", true)};
    Run(cmd::kFileVoiceOpen);
    EXPECT_TRUE(Has(124, 0, 0, "Base"));
    // No file written here has a voice at 124/10/0. It can come only from the step that derives
    // the preset bank from the base voice at 124/0/0, which the open therefore has to run too.
    EXPECT_TRUE(Has(124, 10, 0, "Base")) << "the preset bank is derived";
    EXPECT_TRUE(Has(124, 3, 7, "DefaultUser"));
    EXPECT_TRUE(Has(124, 1, 5, "Chosen"));
}

// ---------------------------------------------------------------------------
// Voice Open, chip modes 1 and 2

TEST_F(VoiceCommandTest, AZr1VoiceFileThatDoesNotParseLeavesBank1AsItWas)
{
    Use(chip::kZr1, contents::kClass2);
    CVoiceLibrary& library = app.GetVoiceLibrary();
    // The counts include the terminating zero: 8 characters and 1 here, 7 and 1 for "BankOne". The
    // string comparisons below depend on it.
    std::memcpy(library.GetZR1Voice(0, 0), "BankZero", 9);
    std::memcpy(library.GetZR1Voice(1, 0), "BankOne", 8);
    // Too short, and a whole table's size of random bytes: no voices the
    // program could have written.
    Bytes noise(4096, '\0');
    // The fixed seed gives the same noise on every run, so the refusal does not depend on chance.
    std::mt19937 random(5);
    for (char& c : noise) c = static_cast<char>(random());
    for (const auto& [name, bytes] : {std::pair{"short.zre", Bytes(100, '\x01')}, std::pair{"noise.zre", noise}}) {
        const std::string bad = dir.File(name);
        WriteAll(bad, bytes);
        fileUi.boxes.clear();
        fileUi.files = {bad};
        Run(cmd::kFileVoiceOpen);
        ASSERT_FALSE(fileUi.boxes.empty()) << name;
        EXPECT_EQ(fileUi.boxes.back().text, "Can not open voice file.\n- Illegal file format: \"" + bad + "\".");
        // Checked after each bad file, so that the failure message tells which one changed the
        // bank.
        EXPECT_STREQ(reinterpret_cast<const char*>(library.GetZR1Voice(1, 0)), "BankOne") << name;
    }

    CFmVoiceBank bank;
    std::memcpy(bank.GetEntry(0), "Loaded", 7);
    CByteStream out;
    WriteZr1VoiceTable(bank, 1, out);
    const std::string good = dir.File("good.zre");
    WriteAll(good, Image(out));
    fileUi.boxes.clear();
    fileUi.files = {good};
    Run(cmd::kFileVoiceOpen);
    EXPECT_TRUE(fileUi.boxes.empty());
    EXPECT_STREQ(reinterpret_cast<const char*>(library.GetZR1Voice(1, 0)), "Loaded");
    EXPECT_STREQ(reinterpret_cast<const char*>(library.GetZR1Voice(0, 0)), "BankZero");
    EXPECT_EQ(fileUi.dialogs.back().filter, "Extended voice file (*.zre)|*.zre||");

    // A file that cannot be read is named, with why; bank 1 stays.
    const std::string folder = dir.File("folder.zre");
    std::filesystem::create_directories(folder);
    fileUi.boxes.clear();
    fileUi.files = {folder};
    Run(cmd::kFileVoiceOpen);
    ASSERT_EQ(fileUi.boxes.size(), 1u);
    EXPECT_EQ(fileUi.boxes[0].text, "Can not open voice file.\n- \"" + folder + "\" can not be read: it is a folder");
    EXPECT_STREQ(reinterpret_cast<const char*>(library.GetZR1Voice(1, 0)), "Loaded");
}

// A failed open leaves the voice at bank 1, program 2 in place; a good file then replaces the
// whole list instead of merging with it, so the same voice is gone although the file says nothing
// about it.
TEST_F(VoiceCommandTest, AZr2VoiceFileThatFailsLeavesTheListAndIsNamed)
{
    Use(chip::kZr2, contents::kClass2);
    CZR2FmVoice voice;
    voice.SetNameText("Kept");
    app.GetVoiceLibrary().SetZR2Voice(1, 2, voice);
    const std::string bad = dir.File("bad.vzr");
    WriteAll(bad, "junk");
    fileUi.files = {bad};
    Run(cmd::kFileVoiceOpen);
    ASSERT_EQ(fileUi.boxes.size(), 1u);
    EXPECT_EQ(fileUi.boxes[0].text, "Can not open voice file.\n- Illegal file format: \"" + bad + "\".");
    ASSERT_NE(app.GetVoiceLibrary().GetZR2List().Find(1, 2), nullptr);

    CZR2FmVoiceList list;
    CZR2FmVoice other;
    other.SetNameText("New");
    other.SetALG(1);
    list.SetVoice(3, 0, other);
    CByteStream out;
    // A return of 1 means the block was built; without it the file below would be no valid input
    // and the rest of the test would prove nothing.
    ASSERT_EQ(list.BuildFmBlock(out), 1);
    const std::string good = dir.File("good.vzr");
    WriteAll(good, Image(out));
    fileUi.files = {good};
    Run(cmd::kFileVoiceOpen);
    EXPECT_EQ(app.GetVoiceLibrary().GetZR2List().Find(1, 2), nullptr) << "the file's list replaces the old";
    ASSERT_NE(app.GetVoiceLibrary().GetZR2List().Find(3, 0), nullptr);
    EXPECT_EQ(app.GetVoiceLibrary().GetZR2List().Find(3, 0)->GetName(), "New");
}

// ---------------------------------------------------------------------------
// Voice Save

TEST_F(VoiceCommandTest, Zr5SaveToAVz3NameWritesAZr3SetWithItsReport)
{
    Use(chip::kZr5, contents::kClass2);
    CVoiceItem al;
    al.SetName("Noise");
    al.SetAL(1);
    // The bit is added to the voice's own parameter, so the others keep their values.
    al.GetAlParams()[0] |= 2; // an AL noise voice: written as the library's voice
    app.GetVoiceLibrary().SetVoiceKey(124, 1, 3, 0, al);
    app.GetVoiceLibrary().SetModified(1);
    const std::string path = dir.File("x.VZ3");
    fileUi.files = {path};
    Run(cmd::kFileVoiceSave);
    EXPECT_TRUE(Shown(7197)) << "the adjustment report";
    const Bytes written = ReadAll(path);
    CVoiceSet back;
    EXPECT_EQ(back.ReadVz3Image(reinterpret_cast<const uint8_t*>(written.data()), written.size(), 0), 1);
    // The adjusted voice must still be in the file; a report that came with the voice left out
    // would not do.
    EXPECT_NE(back.FindVoice(124, 1, 3), nullptr);
    EXPECT_EQ(app.GetVoiceLibrary().IsModified(), 0);
    EXPECT_TRUE(Logged("Save Voice File", path));
    EXPECT_EQ(fileUi.dialogs.back().filter, "Extended voice file (*.vz5)|*.vz5|Extended voice file (*.vz3)|*.vz3||");

    fileUi.files = {dir.File("y.vz5")};
    Run(cmd::kFileVoiceSave);
    const Bytes vz5 = ReadAll(dir.File("y.vz5"));
    CVoiceSet back5;
    EXPECT_EQ(back5.ReadVz5Image(reinterpret_cast<const uint8_t*>(vz5.data()), vz5.size(), 0), 1);
}

// Answering Yes and then cancelling the file dialog counts as no save, so SaveAllModified returns
// false and the caller can stop the shutdown. The default extension shows which format each chip
// mode asks for.
TEST_F(VoiceCommandTest, ACancelledSaveAtShutdownKeepsTheProgramOpen)
{
    // The save asks for the chip mode's own voice file.
    const struct {
        ChipMode mode;
        const char* ext;
    } modes[] = {{chip::kZr1, "zre"}, {chip::kZr2, "vzr"}, {chip::kZr3, "vz3"}, {chip::kZr5, "vz5"}};
    for (const auto& m : modes) {
        Use(m.mode, contents::kClass2);
        app.GetVoiceLibrary().SetModified(1);
        fileUi.answers = {kIdYes};
        // With no path scripted, the save dialog is cancelled.
        fileUi.files.clear();
        EXPECT_FALSE(app.SaveAllModified()) << m.mode;
        EXPECT_TRUE(fileUi.dialogs.back().save);
        EXPECT_EQ(fileUi.dialogs.back().defaultExt, m.ext) << m.mode;
    }
    // A value that is no chip mode has no voice file: nothing is asked.
    Use(chip::FromNumber(4), contents::kClass2);
    fileUi.dialogs.clear();
    EXPECT_FALSE(app.SaveVoiceFileOfMode());
    EXPECT_TRUE(fileUi.dialogs.empty());
}

// The box names the file and the system's reason (message 7075's "Illegal
// bank voice parameter" said neither).
TEST_F(VoiceCommandTest, AFailedWriteSaysWhichFileAndWhyAndKeepsTheOldFile)
{
    Use(chip::kZr3, contents::kClass2);
    // A folder in the file's place cannot be replaced by a file.
    const std::string path = dir.File("taken.vz3");
    // One call makes both folders. The inner one keeps "taken.vz3" from being empty, and it must
    // survive the failed save.
    std::filesystem::create_directories(path + "/inside");
    app.GetVoiceLibrary().SetModified(1);
    fileUi.files = {path};
    Run(cmd::kFileVoiceSave);
    ASSERT_TRUE(Shown(msg::kSaveVoiceFileFailed));
    EXPECT_FALSE(Shown(msg::kSaveVoiceIllegalBank));
    EXPECT_NE(fileUi.boxes.back().text.find(path + ": Is a directory"), std::string::npos) << fileUi.boxes.back().text;
    EXPECT_TRUE(std::filesystem::exists(path + "/inside"));
    // The flag stays 1 after a failed write; otherwise the unsaved voices would no longer be
    // offered for saving.
    EXPECT_EQ(app.GetVoiceLibrary().IsModified(), 1);

    // Over a file, the old bytes stay until the new ones are complete.
    Use(chip::kZr1, contents::kClass2);
    const std::string old = dir.File("old.zre");
    WriteAll(old, "old");
    fileUi.files = {old};
    Run(cmd::kFileVoiceSave);
    // The three old bytes have been replaced by a table of full size.
    EXPECT_EQ(ReadAll(old).size(), std::size_t(zr1_voice_table::kFileSize));
    // The scan covers the folder after both saves, the failed one and the successful one, so
    // neither may leave a temporary file behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(VoiceCommandTest, SaveNamesAreChecked)
{
    Use(chip::kZr5, contents::kClass2);
    // Sixty letters and ".vz5" make a name of 64 characters, which is refused with message 7026.
    fileUi.files = {dir.File(std::string(60, 'n') + ".vz5")};
    Run(cmd::kFileVoiceSave);
    EXPECT_TRUE(Shown(7026));
    fileUi.files = {dir.File("noext")};
    Run(cmd::kFileVoiceSave);
    EXPECT_TRUE(Shown(7180));
    EXPECT_FALSE(std::filesystem::exists(dir.File("noext")));
}

// ---------------------------------------------------------------------------
// Import Voice List (ZR-2)

class ImportVoiceListTest : public VoiceCommandTest {
protected:
    // The list file that SetUp writes and Choose hands to the file dialog. A test may overwrite or
    // remove it to make the import fail.
    std::string file;

    // Writes a list with the melody banks 1, 2 and 3 and the drum bank 128. The base SetUp runs
    // first because the file goes into its folder. The notes reach up to 93 on purpose, beyond the
    // last one the import takes.
    void SetUp() override
    {
        VoiceCommandTest::SetUp();
        CZR2FmVoiceList list;
        // The shape callback runs after the name and algorithm are set and before the voice is
        // stored, so it can change any field of the finished voice.
        auto add = [&](unsigned bank, unsigned program, const char* name, auto&& shape) {
            CZR2FmVoice v;
            v.SetNameText(name);
            v.SetALG(5);
            shape(v);
            list.SetVoice(bank, program, v);
        };
        auto plain = [](CZR2FmVoice&) {};
        // Operators 1 and 2 are the two cases of the field mapping: SUS on with EGT 1, and EGT 0
        // with a release rate of 7. The rate 9 on operator 1 must not come through, because SUS
        // replaces it with 4.
        add(1, 0, "One", [](CZR2FmVoice& v) {
            v.SetOpSUS(1, 1);
            v.SetOpRR(1, 9);
            v.SetOpEGT(1, 1);
            v.SetOpRR(2, 7);
            v.SetOpEGT(2, 0);
        });
        add(3, 0, "Three", plain);
        add(2, 0, "Two", plain);
        // A file numbers a drum bank's voices from note 13 on.
        for (unsigned note = 13; note <= 93; ++note)
            add(128, note, "Drum", [note](CZR2FmVoice& v) { v.SetDrumKey(note + 1); });
        CByteStream out;
        list.BuildFmBlock(out);
        file = dir.File("list.vzr");
        WriteAll(file, Image(out));
    }
    // Checks exactly the given banks on the panel.
    void Choose(std::vector<int> banks)
    {
        fileUi.panelActions.push_back([banks](CFileDialogPanel& panel) {
            auto& vzr = dynamic_cast<CZR3ImportVZRFileDlg&>(panel);
            for (int n = 0; n < CZR3ImportVZRFileDlg::kBanks; ++n)
                if (vzr.IsBankChecked(n)) vzr.BankBox(n)->click();
            for (int n : banks) vzr.BankBox(n)->click();
        });
        fileUi.files = {file};
    }
};

// Chosen banks are packed together in ascending order, not kept at their numbers: bank 1 goes to
// LSB 1 and bank 3 to LSB 2, which leaves LSB 3 empty. Box 10 is the drum bank.
TEST_F(ImportVoiceListTest, ChosenBanksLandInOrderWithTheFieldsMapped)
{
    Use(chip::kZr5, contents::kClass2);
    app.GetVoiceLibrary().SetModified(0);
    Choose({1, 3, 10});
    Run(cmd::kFileImportVoiceList);
    EXPECT_TRUE(Has(124, 1, 0, "One"));
    EXPECT_TRUE(Has(124, 2, 0, "Three"));
    EXPECT_EQ(Set().FindVoice(124, 3, 0), nullptr) << "bank 2 was not chosen";

    const CVoiceItem* one = Set().FindVoice(124, 1, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetReleaseRate(1), 4u) << "SUS on gives RR 4";
    EXPECT_EQ(one->GetSustainRate(1), 0u) << "EGT 1 gives SR 0";
    EXPECT_EQ(one->GetSustainRate(2), 7u) << "EGT 0 gives the ZR-2 RR";
    EXPECT_EQ(one->GetReleaseRate(2), 7u);

    EXPECT_EQ(Set().FindVoiceKey(125, 0, 2, 92), nullptr) << "above 91 is skipped";
    EXPECT_EQ(Set().FindVoiceKey(125, 0, 2, 93), nullptr);
    // The first and last notes that are taken. The drum key passes through unchanged, 14 for note
    // 13 and 92 for note 91, and every operator gets key-off 1.
    for (unsigned note : {13u, 91u}) {
        const CVoiceItem* drum = Set().FindVoiceKey(125, 0, 2, note);
        ASSERT_NE(drum, nullptr) << "contents class 2: the first kit is program 2";
        EXPECT_EQ(drum->GetDrumKey(), note + 1);
        for (int op = 1; op <= 4; ++op) EXPECT_EQ(drum->GetKeyOff(op), 1u);
    }
    EXPECT_EQ(app.GetVoiceLibrary().IsModified(), 1);
    EXPECT_TRUE(Logged("Import Voice List(ZR-2)", file));
    EXPECT_EQ(fileUi.dialogs.back().filter, "Extended voice file (*.vzr)|*.vzr||");
}

// Calls the import directly with a list built in memory, so notes 0 and 12 reach it without
// passing through a file.
TEST_F(ImportVoiceListTest, DrumNotesBelow13AreSkipped)
{
    Use(chip::kZr5, contents::kClass2);
    CZR2FmVoiceList list;
    CZR2FmVoice v;
    v.SetALG(5);
    for (unsigned note : {0u, 12u, 13u}) list.SetVoice(128, note, v);
    CZR3ImportVZRFileDlg banks(contents::kClass2);
    // Without the file dialog the boxes have to be set up here. No box is clicked; note 13 arrives
    // because the drum bank is checked in the initial state.
    banks.OnInitDialog();
    app.ImportZr2Voices(list, banks);
    EXPECT_EQ(Set().FindVoiceKey(125, 0, 2, 12), nullptr);
    EXPECT_EQ(Set().FindVoiceKey(125, 0, 2, 0), nullptr);
    EXPECT_NE(Set().FindVoiceKey(125, 0, 2, 13), nullptr);
}

// Only the drum bank is chosen. Its kit goes to program 1 here, where contents class 2 puts it at
// program 2.
TEST_F(ImportVoiceListTest, TheFirstKitIsProgram1InContentsClasses4And6)
{
    Use(chip::kZr5, contents::kClass4);
    Choose({10});
    Run(cmd::kFileImportVoiceList);
    EXPECT_NE(Set().FindVoiceKey(125, 0, 1, 13), nullptr);
    EXPECT_EQ(Set().FindVoiceKey(125, 0, 2, 13), nullptr);
}

TEST_F(ImportVoiceListTest, AChangedVoiceSetIsSavedFirstInItsOwnKind)
{
    // Chip modes 3 and 5 save their voice set (".vz3", ".vz5") before the
    // import; chip mode 2 asks and has no set to save.
    const struct {
        ChipMode mode;
        const char* firstExt; // of the first dialog, the save's; null: none
    } modes[] = {{chip::kZr3, "vz3"}, {chip::kZr5, "vz5"}, {chip::kZr2, nullptr}};
    for (const auto& m : modes) {
        Use(m.mode, contents::kClass2);
        app.GetVoiceLibrary().SetModified(1);
        fileUi.dialogs.clear();
        fileUi.boxes.clear();
        fileUi.answers = {kIdYes};
        fileUi.files.clear(); // every dialog is cancelled
        Run(cmd::kFileImportVoiceList);
        EXPECT_TRUE(Shown(msg::kSaveVoiceListFirst)) << m.mode;
        ASSERT_FALSE(fileUi.dialogs.empty()) << m.mode;
        // For chip mode 2 the first dialog is already the import's own, whose default extension is
        // "vzr".
        EXPECT_EQ(fileUi.dialogs.front().defaultExt, m.firstExt ? m.firstExt : "vzr") << m.mode;
        // Cancelling the save does not end the command: in chip modes 3 and 5 the import dialog
        // still follows, which makes two.
        EXPECT_EQ(fileUi.dialogs.size(), m.firstExt ? 2u : 1u) << m.mode << ": the save, then the list to import";
    }
}

TEST_F(ImportVoiceListTest, AReadFailureChangesNothing)
{
    Use(chip::kZr3, contents::kClass2);
    UserLibrary();
    app.GetVoiceLibrary().SetModified(1);
    WriteAll(file, "junk");
    Choose({1});
    // No to saving the changed set, so the only file dialog is the one for the list to import.
    fileUi.answers = {kIdNo};
    Run(cmd::kFileImportVoiceList);
    EXPECT_TRUE(Shown(7095));
    // The chosen file is named: it was read, and is of an illegal format.
    EXPECT_TRUE(Shown(msg::kUserVoiceFileIllegal));
    EXPECT_NE(fileUi.boxes.back().text.find("\"" + file + "\""), std::string::npos) << fileUi.boxes.back().text;
    EXPECT_EQ(Set().FindVoice(124, 1, 0), nullptr);
    EXPECT_TRUE(Has(124, 2, 9, "Mine"));
    // A failed import must not be logged as an access to the file.
    EXPECT_EQ(app.GetAccessLogCount(), 0u);

    // A file gone since it was chosen is not of an illegal format.
    std::filesystem::remove(file);
    fileUi.boxes.clear();
    // Scripts the panel clicks and the path again for the second run. The path still names the
    // list, which is now gone, so the box has to give the system's reason and not an illegal
    // format.
    Choose({1});
    fileUi.answers = {kIdNo};
    Run(cmd::kFileImportVoiceList);
    ASSERT_FALSE(fileUi.boxes.empty());
    EXPECT_EQ(fileUi.boxes.back().text, "Can not open voice file.\n- \"" + file + "\" can not be read: No such file or directory");
    EXPECT_TRUE(Has(124, 2, 9, "Mine"));
}

} // namespace


namespace {

// A chip-mode-1 play sends to a MIDI output: without one its sequencer
// ends the play by itself as soon as it runs, repeat or not.
class VoiceCommandPlayTest : public SongDialogTest {
protected:
    // Replaces the MIDI backend during the test. The output is added before Start, so the program
    // finds it when it comes up.
    ScopedFakeMidi midi;
};

TEST_F(VoiceCommandPlayTest, TheVoiceCommandsAreDisabledWhilePlaying)
{
    midi.midi.AddOutput("Synth");
    ASSERT_NO_FATAL_FAILURE(Start(2));
    OpenSong(chip::kZr1);
    // Gives the song something to play.
    Note(0, 60, 100);
    // The About command is held to the same rule as the voice commands.
    const int ids[] = {cmd::kFileVoiceOpen, cmd::kFileVoiceSave, cmd::kFileImportVoiceList, cmd::kAppAbout};
    for (int id : ids) EXPECT_TRUE(app.Commands().FindUpdater(id)) << id;
    // Runs the command's updater on a fresh CCmdUI, as a menu would, and returns the state it
    // leaves. The updater is dereferenced without a check, so the loop above first looks for one
    // for each id.
    auto enabled = [&](int id) {
        CCmdUI ui(id);
        (*app.Commands().FindUpdater(id))(ui);
        return ui.IsEnabled();
    };
    for (int id : ids) EXPECT_TRUE(enabled(id)) << id;
    // Repeat keeps the song playing until it is stopped.
    g_repeatOn = 1;
    ASSERT_EQ(frame->GetMidiOutCtrl().Play(), 1);
    ASSERT_FALSE(frame->IsStopped());
    for (int id : ids) EXPECT_FALSE(enabled(id)) << id;
    frame->GetMidiOutCtrl().Stop();
    // The flag is global and outlives the test, so it is put back for the tests that follow.
    g_repeatOn = 0;
    for (int id : ids) EXPECT_TRUE(enabled(id)) << id;
}

} // namespace
