// The library work of the Voice Lists: pastes, the voice editor sheet's
// result, bank voice files, GV user voice files and the GV editor block.
#include "voices/tests/voice_list_fixture.h"
#include "app/main_frame.h"
#include "voices/voice_list_ops.h"

#include "core/chunks/byte_stream.h"
#include "core/chunks/chunk_buffer.h"
#include "core/gv/gv_voice_files.h"
#include "core/chunks/named_block.h"
#include "core/document/zr1_doc.h"
#include "core/tests/support/mode_print.h"
#include "strings/string_ids.h"

#include <filesystem>

using namespace vlist;

namespace {

// SetUp already calls Start with its defaults, so these tests begin with contents class 4, maker
// 1, an empty library and a clear modified mark.
class VoiceListOpsTest : public VoiceListTest {
protected:
    void SetUp() override
    {
        VoiceListTest::SetUp();
        Start();
    }
    // The text of the last File Access Log entry (the line before its path).
    std::string LastLogLine() const
    {
        const unsigned n = app.GetAccessLogCount();
        return n >= 2 ? app.GetAccessLogLine(n - 2) : std::string();
    }
    // Writes a ".vz3" file of the voices given.
    std::string WriteVz3File(const std::string& name, std::vector<std::unique_ptr<CVoiceItem>> voices,
                             const CNamedBlock* wave15 = nullptr)
    {
        // The voices are released into a local set, so the caller's vector holds only null
        // pointers afterwards. wave15, if given, goes into the file as basic waveform 15.
        CVoiceSet set;
        for (auto& v : voices) set.AddItem(v.release());
        if (wave15) set.SetBasicWave(15, wave15);
        CByteStream out;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(set.WriteVz3(out, 1, nullptr), 1);
        const std::string path = dir.File(name);
        // The string is built with an explicit size, so zero bytes inside the voice data do not
        // cut the file short.
        WriteAll(path, std::string(reinterpret_cast<const char*>(out.GetData()), std::size_t(out.GetSize())));
        return path;
    }
    // Puts 128 PCM voices at 124/9, programs 0 to 127, each with its own wave number and its own
    // sample byte. Tests of other banks can then paste or import without replacing one of these
    // voices and freeing its number.
    void FillAllWaveNumbers()
    {
        for (unsigned n = 0; n < 128; ++n)
            Library().GetVoiceSet().AddItem(RamPcm(124, 9, n, 0, n, uint8_t(n)).release());
    }
};

// The third argument of PasteVoice decides the numbering: with 2 the pasted PCM voice gets a free
// number, with 1 it keeps the one it came with.
TEST_F(VoiceListOpsTest, AnAssignMapPcmVoiceTakesTheLowestFreeWaveNumberOrIsRefusedWhenNoneIsLeft)
{
    CVoiceSet& set = Library().GetVoiceSet();
    set.AddItem(RamPcm(124, 2, 0, 0, 0, 0x21).release());
    set.AddItem(RamPcm(124, 2, 1, 0, 1, 0x22).release());
    // The clip carries wave number 0, which the library already uses. With 0 and 1 taken, the
    // lowest free number is 2, and both the wave number and the wave id must follow it.
    auto clip = RamPcm(124, 5, 7, 0, 0, 0x33, "FromSong");

    ASSERT_TRUE(PasteVoice(app, *clip, 2, 124, 1, 3, 255));
    const CVoiceItem* stored = set.FindVoice(124, 1, 3);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetWaveNo(), 2u);
    EXPECT_EQ(stored->GetWaveId(), 2u);
    EXPECT_TRUE(Library().IsModified());

    // A voice-list copy keeps its number as it is.
    ASSERT_TRUE(PasteVoice(app, *clip, 1, 124, 1, 4, 255));
    EXPECT_EQ(set.FindVoice(124, 1, 4)->GetWaveNo(), 0u);

    // All 128 numbers in use: message 7070 and nothing changes.
    set.Reset(2);
    FillAllWaveNumbers();
    // Both the pastes above and the refill come before this, so a mark found after the refused
    // paste could only come from that paste.
    Library().SetModified(0);
    const int before = set.GetCount();
    EXPECT_FALSE(PasteVoice(app, *clip, 2, 124, 1, 3, 255));
    EXPECT_TRUE(ShownBox(msg::kWaveNumbersExceeded));
    EXPECT_EQ(set.GetCount(), before);
    EXPECT_EQ(set.FindVoice(124, 1, 3), nullptr);
    EXPECT_FALSE(Library().IsModified());

    // An FM voice needs no number: it pastes with every number in use.
    auto fm = Fm(124, 5, 7, 0, "FmSong");
    EXPECT_TRUE(PasteVoice(app, *fm, 2, 124, 1, 3, 255));
    EXPECT_NE(set.FindVoice(124, 1, 3), nullptr);
}

// The waveforms come from the open document, so one is set first. The voice selects 15 and 23 but
// not 31, which gives three outcomes: 15 is copied, 23 is already held, 31 is left out.
TEST_F(VoiceListOpsTest, AnAssignMapFmVoiceBringsTheSongsBasicWavesUnlessTheLibraryHoldsTheSameBytes)
{
    app.SetDocument(std::make_unique<CZR1Doc>());
    CZR1Doc* doc = app.GetDocument();
    CNamedBlock w15, w23, held23, w31;
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[2] = {5, 6}, d[4] = {9, 9, 9, 9};
    w15.SetData(a, 4);
    w23.SetData(b, 4);
    held23.SetData(c, 2); // equal over the shorter size: it stays
    w31.SetData(d, 4);
    doc->SetBasicWave(15, &w15);
    doc->SetBasicWave(23, &w23);
    doc->SetBasicWave(31, &w31);
    // The library's block holds 5, 6 and the song's holds 5, 6, 7, 8. Only the two common bytes
    // are compared and they agree, so the size stays 2 after the paste; a copy would make it 4.
    Library().SetBasicWave(23, held23);

    auto voice = Fm(124, 5, 0, 0, "Ws");
    voice->SetAlgorithm(2);
    voice->SetWaveSelect(1, 15);
    voice->SetWaveSelect(2, 23);
    ASSERT_TRUE(PasteVoice(app, *voice, 2, 124, 1, 0, 255));
    ASSERT_NE(Library().GetBasicWave(15), nullptr);
    EXPECT_EQ(Library().GetBasicWave(15)->GetData()[0], 1);
    EXPECT_EQ(Library().GetBasicWave(23)->GetDataSize(), 2) << "the same bytes were held already";
    EXPECT_EQ(Library().GetBasicWave(31), nullptr) << "no operator selects it";
}

TEST_F(VoiceListOpsTest, TheSheetsOkMarksTheLibraryOnlyOnARealChange)
{
    CVoiceSet& set = Library().GetVoiceSet();
    set.AddItem(Fm(124, 1, 0, 0, "Same").release());
    // An exact copy of the stored voice stands for a sheet closed with OK and no edits.
    // StoreEditedVoice succeeds on it, yet must leave the library unmarked.
    CVoiceItem edited;
    edited.Assign(*set.FindVoice(124, 1, 0));
    ASSERT_TRUE(StoreEditedVoice(app, edited, 255, app.GetMainFrame()));
    EXPECT_FALSE(Library().IsModified()) << "nothing changed";

    edited.SetName("Other");
    ASSERT_TRUE(StoreEditedVoice(app, edited, 255, app.GetMainFrame()));
    EXPECT_TRUE(Library().IsModified());
    EXPECT_STREQ(set.FindVoice(124, 1, 0)->GetName(), "Other");

    // A slot without a voice gets one; a preset voice is dropped.
    Library().SetModified(0);
    auto fresh = Fm(124, 3, 9, 0, "New");
    ASSERT_TRUE(StoreEditedVoice(app, *fresh, 255, app.GetMainFrame()));
    EXPECT_STREQ(set.FindVoice(124, 3, 9)->GetName(), "New");
    EXPECT_TRUE(Library().IsModified());
    // Bank LSB 0 under MSB 124 makes this a preset voice, for which the call returns false.
    auto preset = Fm(124, 0, 9, 0, "Preset");
    EXPECT_FALSE(StoreEditedVoice(app, *preset, 255, app.GetMainFrame()));
}

TEST_F(VoiceListOpsTest, CancellingTheSheetDropsReferencesToBasicWavesTheLibraryLacks)
{
    auto v = Fm(124, 1, 0, 0, "Ws");
    v->SetAlgorithm(2);
    v->SetWaveSelect(1, 15);
    Library().GetVoiceSet().AddItem(v.release());
    // The precondition of the test: were waveform 15 in the library, the voice's reference to it
    // would not be a missing one.
    ASSERT_EQ(Library().GetBasicWave(15), nullptr);
    DropMissingWavesAt(app, 124, 1, 0, 255);
    EXPECT_EQ(Library().GetVoiceSet().FindVoice(124, 1, 0)->GetWaveSelect(1), 0u);
}

// Class and maker decide together. Class 1 gives mode 4 with maker 5 but mode 0 with maker 1,
// while class 2 gives 0 even with maker 5.
TEST_F(VoiceListOpsTest, TheReadModeFollowsTheContentsClassAndMaker)
{
    struct Case {
        ContentsClass cc;
        int maker, mode;
    } cases[] = {{contents::kClass1, 5, 4}, {contents::kClass7, 5, 4}, {contents::kClass1, 1, 0}, {contents::kClass4, 1, 2}, {contents::kClass6, 5, 2}, {contents::kClass2, 5, 0}, {contents::kClass9, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(BankReadMode(c.cc, c.maker), c.mode) << c.cc << "/" << c.maker;
}

// The numbers are chosen so that one import shows each rule. The library uses 0, 1 and 5;
// replacing program 10 releases 1, so 0 and 5 remain in use and the file's number 0, which
// collides, becomes 1. Number 9 is free and stays. Releasing the replaced voices must come before
// the search, or the lowest free number would be 2.
TEST_F(VoiceListOpsTest, ImportPutsTheFilesFirstBankIntoTheSelectedColumnAndRenumbersCollidingWaves)
{
    CVoiceSet& set = Library().GetVoiceSet();
    // The library: wave 0 in another column, wave 1 on a voice the file
    // replaces, wave 5 on a voice of the target column the file lacks.
    set.AddItem(RamPcm(124, 7, 0, 0, 0, 0x40).release());
    set.AddItem(RamPcm(124, 2, 10, 0, 1, 0x41).release());
    set.AddItem(RamPcm(124, 2, 11, 0, 5, 0x45).release());

    std::vector<std::unique_ptr<CVoiceItem>> file;
    file.push_back(RamPcm(124, 4, 10, 0, 0, 0x50, "A")); // collides with 0
    file.push_back(RamPcm(124, 4, 12, 0, 0, 0x50, "B")); // the same old number
    file.push_back(RamPcm(124, 4, 13, 0, 9, 0x59, "C")); // free: kept
    file.push_back(Fm(124, 4, 14, 0, "D"));
    const std::string path = WriteVz3File("bank.vz3", std::move(file));
    // Another bank of the file after the first is not taken.
    ASSERT_TRUE(ImportBankFile(app, BankSelection{124, 2, 0}, kTabNormal, path, app.GetMainFrame()));

    // The file holds these voices in bank 124/4. They are looked up in 124/2, the selected column,
    // under their old program numbers.
    const CVoiceItem* a = set.FindVoice(124, 2, 10);
    const CVoiceItem* b = set.FindVoice(124, 2, 12);
    const CVoiceItem* c = set.FindVoice(124, 2, 13);
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(a->GetName(), "A");
    EXPECT_EQ(a->GetWaveNo(), 1u) << "the replaced voice's number 1 was released and is the lowest free";
    EXPECT_EQ(b->GetWaveNo(), a->GetWaveNo()) << "one new number per old number";
    EXPECT_EQ(c->GetWaveNo(), 9u);
    EXPECT_NE(set.FindVoice(124, 2, 14), nullptr);
    const CVoiceItem* kept = set.FindVoice(124, 2, 11);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->GetWaveRecord(), nullptr) << "a voice the file does not replace keeps its wave";
    EXPECT_EQ(kept->GetWaveNo(), 5u);
    // The voice in the other column still owns number 0; the collision is settled by changing the
    // imported voices, not the one already there.
    EXPECT_EQ(set.FindVoice(124, 7, 0)->GetWaveNo(), 0u);
    EXPECT_TRUE(Library().IsModified());
    EXPECT_NE(LastLogLine().find("Import from Bank Voice"), std::string::npos);
}

TEST_F(VoiceListOpsTest, ImportRefusalsLeaveTheBankAsItWasAndNameTheFile)
{
    CVoiceSet& set = Library().GetVoiceSet();
    set.AddItem(Fm(124, 2, 0, 0, "Old").release());
    const unsigned logged = app.GetAccessLogCount();
    const std::string junk = dir.File("junk.vz5");
    WriteAll(junk, "not a voice set at all");
    std::vector<std::unique_ptr<CVoiceItem>> file;
    file.push_back(Fm(124, 4, 0, 0, "New"));
    const std::string good = WriteVz3File("bank.vz3", std::move(file));
    const std::string renamed = dir.File("bank.txt");
    // The same bytes as the good file under another extension, so only the name can be the reason
    // for the refusal.
    std::filesystem::copy_file(good, renamed);
    const std::string gone = dir.File("gone.vz5");
    const std::string folder = dir.File("folder.vz5");
    // A folder with a voice file's extension, so its name alone would not give it away.
    std::filesystem::create_directories(folder);
    // A file that is no voice set, a name of the wrong kind in chip mode 5,
    // a file gone since it was chosen, and a folder.
    const struct {
        std::string path, said;
    } cases[] = {
        {junk, "Illegal file format: \"" + junk + "\"."},
        {renamed, "Illegal file format: \"" + renamed + "\"."},
        {gone, "\"" + gone + "\" can not be read: No such file or directory"},
        {folder, "\"" + folder + "\" can not be read: it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Boxes pile up over the loop. Clearing them lets each case prove that it shows exactly
        // one message.
        fileUi.boxes.clear();
        EXPECT_FALSE(ImportBankFile(app, BankSelection{124, 2, 0}, kTabNormal, c.path, app.GetMainFrame()));
        ASSERT_EQ(fileUi.boxes.size(), 1u);
        EXPECT_EQ(fileUi.boxes[0].text, "Can not open voice file.\n- " + c.said);
    }
    // Checked once after all four cases: the voice the good file would have replaced at program 0
    // is still there, without a mark or a log entry.
    EXPECT_STREQ(set.FindVoice(124, 2, 0)->GetName(), "Old");
    EXPECT_FALSE(Library().IsModified());
    EXPECT_EQ(app.GetAccessLogCount(), logged);
}

// A false result does not mean an unchanged library. The file has a melody bank only, so no drum
// voice is imported, but its waveform 15 is still copied and the library marked.
TEST_F(VoiceListOpsTest, AFileWithoutTheBankKindShows7074ButStillOffersItsBasicWaves)
{
    app.SetContentsClass(contents::kClass2); // read mode 0: the file's basic waveforms are read
    CVoiceSet& set = Library().GetVoiceSet();
    set.AddItem(Fm(125, 0, 3, 40, "Drum").release());
    std::vector<std::unique_ptr<CVoiceItem>> file;
    file.push_back(Fm(124, 4, 0, 0, "Melody"));
    CNamedBlock wave;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    wave.SetData(bytes, 4);
    const std::string path = WriteVz3File("melody.vz3", std::move(file), &wave);
    EXPECT_FALSE(ImportBankFile(app, BankSelection{125, 0, 3}, kTabDrum, path, app.GetMainFrame()));
    EXPECT_TRUE(ShownBox(msg::kImportBankDiffers));
    EXPECT_STREQ(set.FindVoiceKey(125, 0, 3, 40)->GetName(), "Drum");
    ASSERT_NE(Library().GetBasicWave(15), nullptr) << "the waveform is copied all the same";
    EXPECT_TRUE(ShownBox(msg::kBasicWavesOverwritten));
    EXPECT_TRUE(Library().IsModified()) << "copied waveforms are a change of the library";

    // The library now holds one: the question comes first, No keeps it.
    const uint8_t other[4] = {9, 9, 9, 9};
    wave.SetData(other, 4);
    std::vector<std::unique_ptr<CVoiceItem>> again;
    again.push_back(Fm(124, 4, 0, 0, "Melody"));
    const std::string second = WriteVz3File("second.vz3", std::move(again), &wave);
    // The first answer closes the message about the missing bank, the second says No to the
    // overwrite. The first byte then stays 1 from the first file and does not become 9.
    fileUi.answers = {kIdOk, kIdNo};
    ImportBankFile(app, BankSelection{125, 0, 3}, kTabDrum, second, app.GetMainFrame());
    EXPECT_TRUE(ShownBox(msg::kBasicWavesExist));
    EXPECT_EQ(Library().GetBasicWave(15)->GetData()[0], 1);
}

// An import is not rolled back when numbers run out. The FM voice at program 0 needs none and is
// stored; the PCM voice at program 1 finds all 128 taken and is left out. Bank 124/2 was empty, so
// no replaced voice releases a number.
TEST_F(VoiceListOpsTest, AnImportThatRunsOutOfWaveNumbersStopsThoseVoicesAndLogsNothing)
{
    FillAllWaveNumbers();
    const unsigned logged = app.GetAccessLogCount();
    std::vector<std::unique_ptr<CVoiceItem>> file;
    file.push_back(Fm(124, 4, 0, 0, "Fm"));
    file.push_back(RamPcm(124, 4, 1, 0, 3, 0x77, "Pcm"));
    const std::string path = WriteVz3File("full.vz3", std::move(file));
    EXPECT_FALSE(ImportBankFile(app, BankSelection{124, 2, 0}, kTabNormal, path, app.GetMainFrame()));
    EXPECT_TRUE(ShownBox(msg::kWaveNumbersExceeded));
    EXPECT_NE(Library().GetVoiceSet().FindVoice(124, 2, 0), nullptr) << "voices before the shortage stay";
    EXPECT_EQ(Library().GetVoiceSet().FindVoice(124, 2, 1), nullptr);
    EXPECT_EQ(app.GetAccessLogCount(), logged);
}

TEST_F(VoiceListOpsTest, ExportChecksTheTitleWritesWholeFilesAndKeepsTheOldOneOnFailure)
{
    // The boundary of the title length: 60 characters before the extension are refused, 59 are
    // accepted.
    EXPECT_EQ(CheckExportName(dir.File(std::string(60, 'a') + ".vz5")), msg::kFileNameTooLong);
    EXPECT_EQ(CheckExportName(dir.File(std::string(59, 'a') + ".vz5")), 0);
    EXPECT_EQ(CheckExportName(dir.File("noextension")), msg::kFileNoExtension);

    Library().GetVoiceSet().AddItem(Fm(124, 2, 5, 0, "Out").release());
    const std::string path = dir.File("out.vz3");
    ASSERT_TRUE(ExportBankFile(app, BankSelection{124, 2, 0}, kTabNormal, path));
    EXPECT_NE(LastLogLine().find("Export to Bank Voice"), std::string::npos);
    CVoiceSet back;
    // Reading the export back with the reader for its extension shows that the name picks the
    // format: ReadVz3 here, ReadVz5 for the second file.
    ASSERT_EQ(back.ReadVz3(path, 0), 1) << "chip mode 5 writes a \".vz3\" name as a ZR-3 voice set";
    ASSERT_NE(back.FindVoice(124, 2, 5), nullptr);
    EXPECT_STREQ(back.FindVoice(124, 2, 5)->GetName(), "Out");

    const std::string vz5 = dir.File("out.vz5");
    ASSERT_TRUE(ExportBankFile(app, BankSelection{124, 2, 0}, kTabNormal, vz5));
    CVoiceSet back5;
    EXPECT_EQ(back5.ReadVz5(vz5, 0), 1);

    // A write that cannot finish leaves what was there, and names the file
    // and the reason (the voices were fine).
    const std::string blocked = dir.File("blocked.vz5");
    std::filesystem::create_directories(blocked);
    // Taken after the two exports that succeeded and logged, so an equal count later means that
    // the failed export added no entry.
    const unsigned logged = app.GetAccessLogCount();
    EXPECT_FALSE(ExportBankFile(app, BankSelection{124, 2, 0}, kTabNormal, blocked));
    EXPECT_TRUE(ShownBox(msg::kSaveVoiceFileFailed));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(app.GetAccessLogCount(), logged);
}

// A GV import replaces a bank as a whole: records the file lacks are reset as well, not merged
// with the old ones. The modified mark stays clear even though the bank has changed.
TEST_F(VoiceListOpsTest, Gv5ImportResetsTheBankStoresByNumberAndLeavesTheMark)
{
    CGvVoiceList& gv = Library().GetVoiceSet().GetGvVoices();
    CGvVoiceRecord templ;
    gv.Fill(10, 128, templ);
    CGvVoiceRecord old;
    old.SetName("Old");
    // Number 9 lies outside the file's 0 to 7, so it can only lose its name through the reset of
    // the bank.
    gv.SetRecord(3, 9, old);

    // A file of eight voices numbered 0 to 7.
    CGvVoiceRecordList list(8);
    for (uint8_t n = 0; n < 8; ++n) {
        list[n].SetNumber(n);
        // Only record 7 has a name of its own, so finding "Seven" under number 7 proves that
        // records land by number.
        list[n].SetName(n == 7 ? "Seven" : "Other");
        list[n].SetFlags(CGvVoiceRecord::kFlagUsed, 0);
    }
    CGvMapSet mapSet;
    ASSERT_EQ(mapSet.SetVoices(list), 1);
    CChunkBuffer bytes;
    ASSERT_EQ(mapSet.Write(bytes), 1);
    const std::string path = dir.File("bank.gv5");
    WriteAll(path, std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()));

    ASSERT_TRUE(ImportGvFile(app, 3, path, app.GetMainFrame()));
    CGvVoiceRecord found;
    ASSERT_TRUE(gv.FindByNumber(3, 7, found));
    EXPECT_EQ(found.GetName(), "Seven");
    ASSERT_TRUE(gv.FindByNumber(3, 9, found));
    EXPECT_EQ(found.GetName(), "") << "the whole bank was reset first";
    EXPECT_FALSE(Library().IsModified());
    EXPECT_NE(LastLogLine().find("Import from GV User Voice File"), std::string::npos);

    // The export is exactly the map set's bytes.
    const std::string out = dir.File("copy.gv5");
    ASSERT_TRUE(ExportGvFile(app, 3, out));
    // The expected bytes are built from the bank's own list and not from the imported file,
    // because the bank also holds the records that the reset left.
    CGvVoiceRecordList bankList;
    ASSERT_EQ(gv.GetList(3, bankList), 1);
    CGvMapSet expected;
    ASSERT_EQ(expected.SetVoices(bankList), 1);
    CChunkBuffer expectedBytes;
    ASSERT_EQ(expected.Write(expectedBytes), 1);
    EXPECT_EQ(ReadAll(out), std::string(reinterpret_cast<const char*>(expectedBytes.GetData()), expectedBytes.GetSize()));
    EXPECT_NE(LastLogLine().find("Export to GV User Voice File"), std::string::npos);

    // Hostile input: empty and truncated files change nothing.
    const std::string empty = dir.File("empty.gv5");
    WriteAll(empty, "");
    EXPECT_FALSE(ImportGvFile(app, 3, empty, app.GetMainFrame()));
    const std::string cut = dir.File("cut.gv5");
    WriteAll(cut, std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize() / 2));
    EXPECT_FALSE(ImportGvFile(app, 3, cut, app.GetMainFrame()));
    EXPECT_TRUE(ShownBox(msg::kUserVoiceFileIllegal));
    // "Seven" is still there after both bad files, so a file must be accepted before the bank is
    // reset. Resetting first would lose the user's voices on a failed import.
    ASSERT_TRUE(gv.FindByNumber(3, 7, found));
    EXPECT_EQ(found.GetName(), "Seven");
}

// The block is a fixed byte layout, so each field is checked at its offset. The number 42 lands in
// byte 46, the device kind 3 in byte 76 and the firmware state 2 in byte 80.
TEST_F(VoiceListOpsTest, TheGvEditBlockCarriesTheVoiceAndThePlaySettings)
{
    GvEditSettings s;
    s.deviceKind = 3;
    s.firmwareState = 2;
    s.language = 1;
    s.originPch = 1;
    s.gvMasterVolume = 0x164;
    const GvEditBlock b = BuildGvEditBlock(42, s);
    EXPECT_EQ(b[46], 42);
    // Two bytes, low byte first: 220 fits in byte 66 and leaves byte 67 zero.
    EXPECT_EQ(b[66] | (b[67] << 8), 220);
    const uint8_t play[8] = {1, 1, 0, 0, 1, 2, 0, 100};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[std::size_t(84 + i)], play[i]) << i;
    EXPECT_EQ(b[76], 3);
    EXPECT_EQ(b[80], 2);
    EXPECT_EQ(b[92], 1);
    EXPECT_EQ(b[108], 0x39);
    EXPECT_EQ(b[112], 1);
    // A volume of 0x164 does not fit in one byte; 0x64 is kept and the upper part is dropped.
    EXPECT_EQ(b[116], 0x64) << "the low byte";
    EXPECT_EQ(b[117], 5);
    for (int at : {68, 72, 100, 104}) EXPECT_EQ(b[std::size_t(at)], 0) << at;

    // A true flag overrides the number: 4 gives 0 with it and 2 without it. With false, the inputs
    // 2, 3 and 4 map to 0, 1 and 2.
    EXPECT_EQ(GvEditLanguage(true, 4), 0u);
    EXPECT_EQ(GvEditLanguage(false, 2), 0u);
    EXPECT_EQ(GvEditLanguage(false, 3), 1u);
    EXPECT_EQ(GvEditLanguage(false, 4), 2u);
}

} // namespace
