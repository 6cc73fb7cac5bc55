// The exports to ZR-1, to the hardware format and to Standard MIDI Files,
// Import from ZR-1 and Convert Voice List.
#include "app/tests/support/file_command_fakes.h"

#include "core/voices/voice_list_conversion.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "core/voices/zr2_fm_voice.h"

#include "strings/string_ids.h"

#include <filesystem>
#include <functional>

namespace {

// A ZR-1 image whose first big-endian word is its length.
std::string Zr1Image(int length)
{
    // At least two bytes are allocated whatever the length, so the two header writes below stay
    // inside the string. For 85 the image is 0x00, 0x55 and then 83 filler bytes; a length above
    // 0xFFFF would not fit the two-byte header.
    std::string image(std::size_t(std::max(length, 2)), '\x11');
    image[0] = char(length >> 8);
    image[1] = char(length & 0xFF);
    return image;
}

} // namespace

// ---------------------------------------------------------------------------
// Export to ZR-1

TEST_F(FileCommandTest, ExportZr1OfAnImageWithoutStepsBeepsAndWritesNothing)
{
    Use(chip::kZr1, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    ops->zr1Image = Zr1Image(84);
    // The refused export opens no dialog and so leaves this name in the queue; the second export
    // below takes it without its being set again.
    fileUi.files = {dir.File("a.zr1")};
    EXPECT_FALSE(app.OnFileExportZr1());
    EXPECT_EQ(fileUi.beeps, 1);
    EXPECT_TRUE(fileUi.dialogs.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.zr1")));

    // 84 and 85 are the two sides of the limit. One byte more than the refused image is enough for
    // the export to go on, and its dialog then reports a step size of 0.
    ops->zr1Image = Zr1Image(85);
    EXPECT_TRUE(app.OnFileExportZr1());
    EXPECT_EQ(ReadAll(dir.File("a.zr1")), Zr1Image(85));
    ASSERT_EQ(fileUi.dialogs.size(), 1u);
    EXPECT_EQ(fileUi.dialogs[0].defaultExt, "zr1");
    EXPECT_EQ(fileUi.dialogs[0].comment, "Step Size: 0 [step]");
    EXPECT_TRUE(Logged("Save to ORVA", dir.File("a.zr1")));
}

TEST_F(FileCommandTest, ExportZr1ReportsAFailedConversionOnlyWithItsReason)
{
    Use(chip::kZr1, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    ops->compileResult = 0;
    ops->compileReason = "There are some notes exist out of range.";
    EXPECT_FALSE(app.OnFileExportZr1());
    EXPECT_TRUE(Shown(7088));

    // No ORVA image at all: a beep, no message.
    fileUi.boxes.clear();
    // compileResult is still 0 here, yet no box appears, so the missing ORVA image has to stop the
    // export before a failed compile is reported. The beep count runs from the start of the test,
    // so a total of 1 also means that the failed conversion above made no beep.
    ops->orvaResult = 0;
    EXPECT_FALSE(app.OnFileExportZr1());
    EXPECT_TRUE(fileUi.boxes.empty());
    EXPECT_EQ(fileUi.beeps, 1);
}

TEST_F(FileCommandTest, AZr1ConversionThatNamedTheNoteAtFaultAddsNoFileFormatError)
{
    // The compile names a note outside its voice's octaves itself (7244);
    // Export, Save and Save As then stop without a general 7088 after it.
    Use(chip::kZr1, contents::kClass2);
    // All three commands are held to the same rule, so each is run through the same loop. The
    // lambdas capture by reference and are called only while the fixture is alive.
    const struct {
        const char* command;
        std::function<bool()> run;
    } commands[] = {
        {"export", [&] { return app.OnFileExportZr1(); }},
        {"save", [&] { return app.SaveDocument(); }},
        {"save as", [&] { return app.SaveDocumentAsDialog(); }},
    };
    for (const auto& c : commands) {
        // 0 stands for a compile that failed without showing anything, 7244 for one that has
        // already told the user. The song is opened anew for each run, so no command starts from
        // what the one before left.
        for (const int said : {0, 7244}) {
            OpenSong(dir.File("song.mmf"));
            fileUi.boxes.clear();
            fileUi.files = {dir.File("out.mmf")};
            ops->compileResult = 0;
            ops->compileReason = said ? "There are some notes exist out of range." : "Convert Error";
            ops->compileMessage = said;
            EXPECT_FALSE(c.run()) << c.command << " " << said;
            EXPECT_EQ(Shown(7088), said == 0) << c.command << " " << said;
            // Exactly one box in both cases: the general 7088 when the compile was silent, the
            // compile's own when it was not. Two would mean that the failure was reported twice,
            // none that it was lost.
            EXPECT_EQ(fileUi.boxes.size(), 1u) << c.command << " " << said << ": one message";
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.mmf"))) << c.command;
        }
    }
}

TEST_F(FileCommandTest, ExportZr1InBatchModeWritesTheOutputPath)
{
    Use(chip::kZr1, contents::kClass2);
    OpenSong(dir.File("song.mid"));
    ops->zr1Image = Zr1Image(90);
    // With an output path set the export asks for no name: none is queued, and no dialog may be
    // recorded. The path it wrote goes to standard output, followed by a newline.
    app.SetOutputPath(dir.File("out.zr1"));
    // The capture has to begin before the export runs, or the printed path would go to the test's
    // own output. GetCapturedStdout also ends it.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(app.OnFileExportZr1());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), dir.File("out.zr1") + "\n");
    EXPECT_EQ(ReadAll(dir.File("out.zr1")), Zr1Image(90));
    EXPECT_TRUE(fileUi.dialogs.empty());
}

// ---------------------------------------------------------------------------
// Export to the hardware format

TEST_F(FileCommandTest, HardwareExportWritesExactlyTheConvertedBytes)
{
    Use(chip::kZr3, contents::kClass2);
    app.WriteProfileValue(settings::kModeSetting, 1);
    OpenSong(dir.File("song.mmf"));
    ops->convertOutput = "HWIMAGE";
    // The converter's result is the number of bytes to write, not the size of its buffer. The
    // output has 7 bytes and the result is 5, so the file must hold "HWIMA" and nothing after it.
    ops->convertResult = 5;
    fileUi.files = {dir.File("song.z3h")};
    app.OnFileExportZr3Hardware();
    EXPECT_EQ(ReadAll(dir.File("song.z3h")), "HWIMA");
    ASSERT_EQ(ops->converts.size(), 1u);
    EXPECT_EQ(ops->converts[0].type, 9);
    EXPECT_EQ(ops->converts[0].direction, 1);
    EXPECT_EQ(ops->converts[0].flags, 0x03u) << "mode setting 1";
    // The room offered to the converter is worked out from the size of the SMF it is given: four
    // times that here, seven times in the export to SMF.
    EXPECT_EQ(ops->converts[0].capacity, 4 * ops->toolSmf.size());
    EXPECT_EQ(fileUi.dialogs.back().filter, "ZR3 Hardware Format File (*.z3h)|*.z3h||");
    EXPECT_TRUE(Logged("Export to Hardware Format", dir.File("song.z3h")));

    Use(chip::kZr5, contents::kClass2);
    // Cleared so that entry 0 and the count of one belong to the ZR-5 export alone. The converter
    // output set above is used again; what changes is the conversion type, 34 in place of 9, and
    // the extension.
    ops->converts.clear();
    fileUi.files = {dir.File("song.z5h")};
    app.OnFileExportZr3Hardware();
    ASSERT_EQ(ops->converts.size(), 1u);
    EXPECT_EQ(ops->converts[0].type, 34);
    EXPECT_EQ(fileUi.dialogs.back().defaultExt, "z5h");
}

TEST_F(FileCommandTest, HardwareExportChecksTheNameAndReportsConverterErrors)
{
    Use(chip::kZr3, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    ops->convertOutput = "HW";
    ops->convertResult = 2;
    // One name for each of the two calls that follow. The first is 64 characters long with its
    // extension and is refused with 7026; the second has no extension and is refused with 7180.
    fileUi.files = {dir.File(std::string(60, 'n') + ".z3h"), dir.File("noext")};
    app.OnFileExportZr3Hardware();
    EXPECT_TRUE(Shown(7026));
    app.OnFileExportZr3Hardware();
    EXPECT_TRUE(Shown(7180));
    EXPECT_FALSE(std::filesystem::exists(dir.File("noext")));

    fileUi.boxes.clear();
    // A result with its top bit set is an error code, not a length. Taken as a length it would ask
    // for over two billion bytes from a two-byte output.
    ops->convertResult = 0x80000001u;
    app.OnFileExportZr3Hardware();
    EXPECT_TRUE(Shown(7102));
    // The two dialogs are those of the name checks above. The count does not grow because the
    // conversion runs before a name is asked for.
    EXPECT_EQ(fileUi.dialogs.size(), 2u) << "no dialog after a failed conversion";

    fileUi.boxes.clear();
    // The converter is still set to fail, but the export has no SMF to hand to it, and that is
    // what must be reported, as 7090.
    ops->toolSmfResult = 0;
    app.OnFileExportZr3Hardware();
    EXPECT_TRUE(Shown(7090));
}

// ---------------------------------------------------------------------------
// Export to SMF

TEST_F(FileCommandTest, Zr1SmfExportLogsOnlyAfterAWrite)
{
    Use(chip::kZr1, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    EXPECT_FALSE(app.OnFileExportSmf()); // the dialog is cancelled
    EXPECT_EQ(app.GetAccessLogCount(), 0u);

    fileUi.files = {dir.File("out.mid")};
    EXPECT_TRUE(app.OnFileExportSmf());
    EXPECT_EQ(ReadAll(dir.File("out.mid")), "MThd-zr1");
    EXPECT_TRUE(Logged("Export to SMF", "out.mid"));

    // The name is chosen as before and now the writer fails: the user is told with 7031, and no
    // file may be left under the chosen name.
    ops->writeSmfResult = 0;
    fileUi.files = {dir.File("other.mid")};
    EXPECT_FALSE(app.OnFileExportSmf());
    EXPECT_TRUE(Shown(7031));
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.mid")));
}

// The notes the ZR-1 writer tied into a sounding note of their key at its
// cap are named per channel once the file is written, and only then.
TEST_F(FileCommandTest, Zr1SmfExportNamesTheNotesTiedAtTheCapOnceWritten)
{
    Use(chip::kZr1, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    // The index counts channels from 0 and the message from 1, so entry 0 is named as channel 1
    // and entry 3 as channel 4. Adding key 60 twice and 64 once must give 3 notes, listed as "60
    // (2), 64 (1)".
    ops->smfZr1Tied[0].Add(60);
    ops->smfZr1Tied[0].Add(60);
    ops->smfZr1Tied[0].Add(64);
    ops->smfZr1Tied[3].Add(50);
    EXPECT_FALSE(app.OnFileExportSmf()); // the dialog is cancelled
    EXPECT_FALSE(Shown(msg::kZr1SmfNotesTiedAtCap));
    EXPECT_FALSE(Shown(msg::kZr1SmfNoteTiedAtCap));

    fileUi.files = {dir.File("out.mid")};
    EXPECT_TRUE(app.OnFileExportSmf());
    // Both ids are collected, in the order shown, because the wording differs for one note and for
    // several: channel 1 with three notes takes the plural text, channel 4 with one the singular.
    std::vector<std::string> said;
    for (const auto& box : fileUi.boxes)
        if (box.id == msg::kZr1SmfNotesTiedAtCap || box.id == msg::kZr1SmfNoteTiedAtCap) said.push_back(box.text);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("Channel 1: 3 notes began while 32 notes sounded"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("Key (notes): 60 (2), 64 (1)."), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("Channel 4: 1 note began while 32 notes sounded"), std::string::npos) << said[1];

    fileUi.boxes.clear();
    // The folder does not exist, so the file cannot be created. Notes tied in a file that was
    // never written must not be named.
    fileUi.files = {dir.File("missing-folder/out.mid")};
    EXPECT_FALSE(app.OnFileExportSmf());
    EXPECT_FALSE(Shown(msg::kZr1SmfNotesTiedAtCap));
    EXPECT_FALSE(Shown(msg::kZr1SmfNoteTiedAtCap));
}

TEST_F(FileCommandTest, SmfExportConvertsThroughTheSmfConverter)
{
    Use(chip::kZr3, contents::kClass7);
    OpenSong(dir.File("song.mld"));
    ops->convertOutput = "MThd-converted";
    // The whole output counts as converted, so the file must match it byte for byte.
    ops->convertResult = uint32_t(ops->convertOutput.size());
    fileUi.files = {dir.File("out.mid")};
    EXPECT_TRUE(app.OnFileExportSmf());
    EXPECT_EQ(ReadAll(dir.File("out.mid")), "MThd-converted");
    ASSERT_EQ(ops->converts.size(), 1u);
    EXPECT_EQ(ops->converts[0].type, 7);
    EXPECT_EQ(ops->converts[0].capacity, 7 * ops->toolSmf.size());
    EXPECT_TRUE(Logged("Export to SMF", dir.File("out.mid")));

    // A failed conversion: the converter's message says why, and the
    // export adds no "Illegal output stream" of its own.
    ops->convertResult = 0x80000002u;
    fileUi.files = {dir.File("bad.mid")};
    fileUi.boxes.clear();
    EXPECT_FALSE(app.OnFileExportSmf());
    EXPECT_TRUE(Shown(7103));
    EXPECT_EQ(fileUi.boxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.mid")));

    Use(chip::kZr5, contents::kClass2);
    // Without this, entry 0 would still be the first ZR-3 conversion, of type 7, and the check for
    // type 24 would look at the wrong call.
    ops->converts.clear();
    ops->convertResult = 3;
    fileUi.files = {dir.File("five.mid")};
    EXPECT_TRUE(app.OnFileExportSmf());
    EXPECT_EQ(ops->converts[0].type, 24);
}

TEST_F(FileCommandTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile)
{
    Use(chip::kZr3, contents::kClass2);
    OpenSong(dir.File("song.mmf"));
    ops->convertOutput = "MThd";
    ops->convertResult = 4;
    // The conversion succeeds and only the write fails, since the folder is missing. The message
    // must carry the full path and the system's reason, and the access log must stay empty.
    const std::string path = dir.File("missing-folder/out.mid");
    fileUi.files = {path};
    EXPECT_FALSE(app.OnFileExportSmf());
    ASSERT_TRUE(Shown(msg::kSaveFileNotWritten));
    EXPECT_NE(fileUi.boxes.back().text.find(path + ": No such file or directory"), std::string::npos)
        << fileUi.boxes.back().text;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(app.GetAccessLogCount(), 0u);
}

// ---------------------------------------------------------------------------
// Import from ZR-1

TEST_F(FileCommandTest, ImportZr1AcceptsTheExtensionInAnyCase)
{
    Use(chip::kZr1, contents::kClass2);
    // The file exists, so the refusal comes from what it is and not from its absence. No document
    // may be created on the way.
    WriteAll(dir.File("song.zr2"), "ZR-2");
    fileUi.files = {dir.File("song.zr2")};
    app.OnFileImportZr1();
    EXPECT_TRUE(Shown(msg::kOpenFileIllegalFormatNamed));
    EXPECT_EQ(app.GetDocument(), nullptr);

    // No file of this name is written by the test; whether the load works is scripted through
    // script.openResult. What is tried here is that the upper-case extension passes.
    fileUi.files = {dir.File("song.ZR1")};
    app.OnFileImportZr1();
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(app.GetDocument()->GetZR1LoadTempoOption(), 2);
    EXPECT_EQ(fileUi.dialogs.back().initialDir, "") << "no initial folder";

    // A file that does not load leaves no song.
    script.openResult = 0;
    fileUi.answers = {kIdNo};
    fileUi.files = {dir.File("bad.zr1")};
    app.OnFileImportZr1();
    // The song imported above was still open before this call, so a failed import must also drop
    // the earlier document and not fall back to it.
    EXPECT_EQ(app.GetDocument(), nullptr);
}

// ---------------------------------------------------------------------------
// Convert Voice List

TEST(VoiceListConversion, EveryMelodyAndDrumEntryIsStored)
{
    CZR2FmVoiceList list;
    CZR2FmVoice piano;
    piano.SetNameText("Piano");
    piano.SetALG(5);
    piano.SetFB(3);
    // Operator 1 has the sustain flag set and envelope type 0; operator 2 has type 1 and no flag
    // set here. The flag makes the release rate 4 and is itself stored as 0, while type 0 moves
    // the rate of 9 to the sustain rate. Operator 2 keeps its release rate of 7 and gets a sustain
    // rate of 0.
    piano.SetOpSUS(1, 1);
    piano.SetOpRR(1, 9);
    piano.SetOpEGT(1, 0);
    piano.SetOpRR(2, 7);
    piano.SetOpEGT(2, 1);
    piano.SetOpTL(3, 33);
    list.SetVoice(2, 5, piano);
    CZR2FmVoice kick;
    kick.SetDrumKey(36);
    // Bank 128 holds the drums, with the key as the second index. After the conversion this entry
    // is found under 0x7D with key 36, and the melody voice under 0x7C with its own bank and
    // program, 2 and 5.
    list.SetVoice(128, 36, kick);

    CVoiceSet set;
    ConvertZr2VoiceList(list, set);
    // Only two voices were set, yet 2070 items come out: entries left at their defaults are
    // converted as well.
    EXPECT_EQ(set.GetCount(), 1280 + 790);

    const CVoiceItem* melody = set.FindVoiceKey(0x7C, 2, 5, 0);
    ASSERT_NE(melody, nullptr);
    EXPECT_STREQ(melody->GetName(), "Piano");
    EXPECT_EQ(melody->GetAlgorithm(), 5u);
    EXPECT_EQ(melody->GetFeedback(1), 3u);
    EXPECT_EQ(melody->GetReleaseRate(1), 4u) << "a sustained operator";
    EXPECT_EQ(melody->GetSustainRate(1), 9u) << "envelope type 0 sustains at the release rate";
    EXPECT_EQ(melody->GetReleaseRate(2), 7u);
    EXPECT_EQ(melody->GetSustainRate(2), 0u);
    EXPECT_EQ(melody->GetTotalLevel(3), 33u);
    EXPECT_EQ(melody->GetSustain(1), 0u);

    const CVoiceItem* drum = set.FindVoiceKey(0x7D, 0, 0, 36);
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->GetDrumKey(), 36u);
    // The kick never set a key-off flag, so the conversion itself must set it on all four
    // operators of a drum voice.
    for (int op = 1; op <= 4; ++op) EXPECT_EQ(drum->GetKeyOff(op), 1u);
    // Key 91 is the last drum key stored; the lookup of 92 in the same bank must find nothing.
    EXPECT_NE(set.FindVoiceKey(0x7D, 0, 9, 91), nullptr);
    EXPECT_EQ(set.FindVoiceKey(0x7D, 0, 9, 92), nullptr);
}

TEST_F(FileCommandTest, ConvertVoiceListWritesAZr3VoiceFile)
{
    Use(chip::kZr5, contents::kClass2);
    CZR2FmVoiceList list;
    CZR2FmVoice voice;
    voice.SetNameText("Bell");
    voice.SetALG(1);
    list.SetVoice(0, 0, voice);
    CByteStream image;
    // The input file is built by the list's own writer, so the command reads a well-formed image
    // without a sample file beside the test.
    ASSERT_TRUE(list.BuildFmBlock(image));
    // The size is passed explicitly because the image is binary: a string made from the pointer
    // alone would end at the first zero byte.
    WriteAll(dir.File("list.vzr"), std::string(reinterpret_cast<const char*>(image.GetData()), std::size_t(image.GetSize())));

    // The first name answers the dialog that opens the list, the second the one that saves the
    // voice file, which is why the filter is checked on dialog 1.
    fileUi.files = {dir.File("list.vzr"), dir.File("list.vz3")};
    app.OnFileConvertVoiceList();
    ASSERT_TRUE(std::filesystem::exists(dir.File("list.vz3")));
    CVoiceSet read;
    // Reading the result back shows that it is a usable voice file, which its mere existence would
    // not.
    EXPECT_EQ(read.ReadVz3(dir.File("list.vz3"), 0), 1);
    EXPECT_GT(read.GetCount(), 0);
    ASSERT_EQ(fileUi.dialogs.size(), 2u);
    EXPECT_EQ(fileUi.dialogs[1].filter, "Extended voice file (*.vz3)|*.vz3||");

    // A file that does not read is named with why, and nothing more is asked.
    WriteAll(dir.File("bad.vzr"), "xx");
    const struct {
        // The first file exists but holds two bytes that are no voice list; the second was never
        // written. The two reasons must stay distinct in the message: a wrong format, and a file
        // that cannot be read.
        std::string path, said;
    } failures[] = {
        {dir.File("bad.vzr"), "Illegal file format: \"" + dir.File("bad.vzr") + "\"."},
        {dir.File("gone.vzr"), "\"" + dir.File("gone.vzr") + "\" can not be read: No such file or directory"},
    };
    for (const auto& f : failures) {
        fileUi.dialogs.clear();
        fileUi.boxes.clear();
        fileUi.files = {f.path};
        app.OnFileConvertVoiceList();
        // Only the opening dialog may be recorded. A second would mean that the command asked
        // where to save a list it had not read.
        EXPECT_EQ(fileUi.dialogs.size(), 1u);
        ASSERT_EQ(fileUi.boxes.size(), 1u);
        EXPECT_EQ(fileUi.boxes[0].text, "Can not open voice file.\n- " + f.said);
    }
}
