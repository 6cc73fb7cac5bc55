/*
 * Tests how a voice library chooses and loads its default voice files, answers lookups, and keeps
 * and writes basic waveforms. The load tests build voices in memory, serialise them, write the
 * bytes into a temporary folder under a name the library looks for, and check what
 * LoadDefaultVoices leaves in the set. Chip mode, contents class, maker, folder and profile
 * setting come from the fake services, which are therefore filled before the load and declared
 * before the library, so that they outlive it.
 */
#include "core/voices/voice_library.h"

#include "core/chunks/byte_stream.h"
#include "core/chunks/named_block.h"
#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A folder of its own for each test process, removed at the end.
class TempFolder {
public:
    // Must be built inside a running test, as current_test_info() is null otherwise. A second Env
    // in the same test gets the same path, so the tree is cleared before it is created.
    TempFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = fs::path(::testing::TempDir()) / (std::string("voicelib_") + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The overload with an error code reports a failed removal instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Ends with a slash because file names are appended to the application folder as plain text.
    std::string Folder() const { return m_path.string() + "/"; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::unique_ptr<CVoiceItem> Voice(unsigned msb, unsigned lsb, unsigned program, unsigned note, const char* name)
{
    auto v = std::make_unique<CVoiceItem>();
    v->SetBankMSB(msb);
    v->SetBankLSB(lsb);
    v->SetProgram(program);
    v->SetNote(note);
    v->SetName(name);
    // Algorithm 5 works as a marker: a voice read back from a file still has 5, while the preset
    // melody voice derived from it is expected to have 0.
    v->SetAlgorithm(5);
    return v;
}

// A default set marked by the program of its one melody voice, with a ROM
// drum voice (gone in the FM-only mode) and an FM drum voice on user basic
// waveform 15 (cleared in every mode but 0).
Bytes MarkedSet(unsigned marker, bool zr5)
{
    CVoiceSet set;
    set.SetVoiceKey(124, 0, marker, 0, *Voice(124, 0, marker, 0, "Marker"));
    auto rom = Voice(125, 0, 0, 36, "Rom");
    rom->SetKind(1);
    rom->SetRomWave(1);
    set.SetVoiceKey(125, 0, 0, 36, *rom);
    auto ws = Voice(125, 0, 0, 38, "Ws");
    ws->SetWaveSelect(1, 15);
    set.SetVoiceKey(125, 0, 0, 38, *ws);
    CNamedBlock block;
    block.SetName("Cycle");
    block.SetData("\x01\x02", 2);
    set.SetBasicWave(15, &block);
    CByteStream out;
    if (zr5)
        set.WriteVz5(out, 1, 0);
    else
        set.WriteVz3(out, 1, nullptr);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// The order matters: the index is both the marker program inside each file and the file column of
// the load test, and the first four entries are written as VZ3, the last two as VZ5.
const char* const kBaseFiles[] = {
    "DefZR3_16.vz3", "DefZR3_32.vz3", "DefZR3P_16.vz3", "DefZR3P_32.vz3", "DefZR5_16.vz5", "DefZR5_32.vz5",
};

// Tests that do not call Setting expect a base file whose name ends in _16, the same as for the
// setting 0.
struct Env {
    ScopedFakeServices services;
    TempFolder folder;
    Env() { services.app.appFolder = folder.Folder(); }
    void Setting(int value) { services.app.profile["Setting/ZR-3_ModeSetting"] = value; }
};

// Checks the choice by itself, with no file on disk. In these rows the settings 1 and 2 give a _32
// file, and 0, 3 and 4 a _16 file; the user file is the base name with a U before the extension.
TEST(VoiceLibraryFiles, ChooseDefaultVoiceFiles)
{
    struct Case {
        ChipMode zrMode;
        ContentsClass contentsClass;
        int maker, setting;
        const char* base;
        int mode;
        const char* user;
    };
    // Classes 4 and 6 lead to read mode 2. Mode 4 appears with maker 5 in classes 7 and 1, while
    // classes 9 and 3 with the same maker stay at 0, as does class 1 with maker 2.
    const Case cases[] = {
        {chip::kZr3, contents::kClass4, 1, 1, "DefZR3P_32.vz3", 2, "DefZR3P_32U.vz3"},
        {chip::kZr3, contents::kClass6, 1, 4, "DefZR3P_16.vz3", 2, "DefZR3P_16U.vz3"},
        {chip::kZr3, contents::kClass7, 5, 3, "DefZR3_16.vz3", 4, "DefZR3_16U.vz3"},
        {chip::kZr3, contents::kClass1, 2, 2, "DefZR3_32.vz3", 0, "DefZR3_32U.vz3"},
        {chip::kZr3, contents::kClass9, 5, 0, "DefZR3_16.vz3", 0, "DefZR3_16U.vz3"},
        {chip::kZr3, ContentsClass(), 1, 0, "DefZR3_16.vz3", 0, "DefZR3_16U.vz3"},
        {chip::kZr5, contents::kClass6, 1, 0, "DefZR5_16.vz5", 2, "DefZR5_16U.vz5"},
        {chip::kZr5, contents::kClass1, 5, 1, "DefZR5_32.vz5", 4, "DefZR5_32U.vz5"},
        {chip::kZr5, contents::kClass3, 5, 2, "DefZR5_32.vz5", 0, "DefZR5_32U.vz5"},
    };
    for (const Case& c : cases) {
        const DefaultVoiceFiles files = ChooseDefaultVoiceFiles(c.zrMode, c.contentsClass, c.maker, c.setting);
        EXPECT_EQ(files.base, c.base) << c.zrMode << " " << c.contentsClass;
        EXPECT_EQ(files.baseMode, c.mode) << c.zrMode << " " << c.contentsClass;
        EXPECT_EQ(files.user, c.user) << c.zrMode << " " << c.contentsClass;
    }
}

// The folder holds all six base files, each with its own index as the program of its melody voice,
// so the program found in the set tells which file was opened. The read mode is inferred from what
// became of the drum voices and the basic waveform.
TEST(VoiceLibraryLoad, OpensTheBaseFileOfTheModeAndClassInItsReadMode)
{
    struct Case {
        ChipMode zrMode;
        ContentsClass contentsClass;
        int maker, setting;
        int file;    // index into kBaseFiles
        int mode;    // the read mode the effects show
    };
    // The first row reads: class 4 with setting 1 on kZr3 gives index 3, DefZR3P_32.vz3, in mode
    // 2. So program 3 must be found, the ROM drum must be gone and the wave select must be 0.
    const Case cases[] = {
        {chip::kZr3, contents::kClass4, 1, 1, 3, 2}, {chip::kZr3, contents::kClass7, 5, 3, 0, 4}, {chip::kZr3, contents::kClass1, 1, 2, 1, 0}, {chip::kZr3, contents::kClass9, 1, 0, 0, 0},
        {chip::kZr3, contents::kClass6, 2, 0, 2, 2}, {chip::kZr5, contents::kClass6, 1, 0, 4, 2}, {chip::kZr5, contents::kClass7, 5, 2, 5, 4}, {chip::kZr5, contents::kClass2, 1, 1, 5, 0},
    };
    for (const Case& c : cases) {
        Env env;
        env.services.app.zrMode = c.zrMode;
        env.services.app.contentsClass = c.contentsClass;
        env.services.app.makerId = c.maker;
        env.Setting(c.setting);
        for (unsigned i = 0; i < 6; ++i) WriteFile(env.folder / kBaseFiles[i], MarkedSet(i, i >= 4));

        CVoiceLibrary library;
        ASSERT_EQ(library.LoadDefaultVoices(), 1) << kBaseFiles[c.file];
        CVoiceSet& set = library.GetVoiceSet();
        for (unsigned i = 0; i < 6; ++i)
            EXPECT_EQ(set.FindVoice(124, 0, i) != nullptr, static_cast<int>(i) == c.file) << kBaseFiles[i];
        const CVoiceItem* rom = set.FindVoiceKey(125, 0, 0, 36);
        // The FM-only mode of ".vz3" drops every PCM voice; that of ".vz5"
        // only AL and 8-bit ones.
        EXPECT_EQ(rom != nullptr, c.mode != 2 || c.zrMode == chip::kZr5) << kBaseFiles[c.file];
        const CVoiceItem* ws = set.FindVoiceKey(125, 0, 0, 38);
        ASSERT_NE(ws, nullptr);
        EXPECT_EQ(ws->GetWaveSelect(1), c.mode == 0 ? 15u : 0u) << kBaseFiles[c.file];
        // The library takes the set's basic waveforms 15, 23 and 31.
        EXPECT_EQ(library.GetBasicWave(15) != nullptr, c.mode == 0) << kBaseFiles[c.file];
        // The preset banks come from the base file.
        ASSERT_NE(set.FindVoice(124, 10, c.file), nullptr);
        // Algorithm 0 instead of the file's 5 shows a derived voice and not a plain copy. Melody
        // presets sit at bank LSB 10, drum presets at program 10.
        EXPECT_EQ(set.FindVoice(124, 10, c.file)->GetAlgorithm(), 0u);
        EXPECT_STREQ(set.FindVoiceKey(125, 0, 10, 38)->GetName(), "Ws");
    }
}

TEST(VoiceLibraryLoad, PresetBanksAreDerivedFromMelodyAndDrumSet)
{
    Env env;
    env.services.app.zrMode = chip::kZr3;
    CVoiceSet source;
    source.SetVoiceKey(124, 0, 5, 0, *Voice(124, 0, 5, 0, "Melody"));
    source.SetVoiceKey(125, 0, 0, 36, *Voice(125, 0, 0, 36, "Kick"));
    CByteStream out;
    source.WriteVz3(out, 1, nullptr);
    WriteFile(env.folder / "DefZR3_16.vz3", Bytes(out.GetData(), out.GetData() + out.GetSize()));

    CVoiceLibrary library;
    ASSERT_EQ(library.LoadDefaultVoices(), 1);
    CVoiceSet& set = library.GetVoiceSet();
    const CVoiceItem* preset = set.FindVoice(124, 10, 5);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->GetAlgorithm(), 0u);
    EXPECT_TRUE(preset->IsPresetVoice());
    // The source voice keeps algorithm 5, so the derivation has to work on a copy.
    EXPECT_EQ(set.FindVoice(124, 0, 5)->GetAlgorithm(), 5u);
    const CVoiceItem* drum = set.FindVoiceKey(125, 0, 10, 36);
    ASSERT_NE(drum, nullptr);
    EXPECT_STREQ(drum->GetName(), "Kick");
    EXPECT_TRUE(drum->IsPresetVoice());
    // Two voices from the file, plus one preset derived from each.
    EXPECT_EQ(set.GetCount(), 4);
}

// Each block has its own Env and library, so the files of one case cannot satisfy the next. The
// user voice (LSB 1, program 2) and the base voice (LSB 0, program 1) have different keys and do
// not collide.
TEST(VoiceLibraryLoad, UserFilesAndFailures)
{
    CVoiceSet base;
    base.SetVoiceKey(124, 0, 1, 0, *Voice(124, 0, 1, 0, "Base"));
    CByteStream baseOut;
    base.WriteVz3(baseOut, 1, nullptr);
    const Bytes baseBytes(baseOut.GetData(), baseOut.GetData() + baseOut.GetSize());

    CVoiceSet user;
    user.SetVoiceKey(124, 1, 2, 0, *Voice(124, 1, 2, 0, "User"));
    CByteStream userOut;
    user.WriteVz3(userOut, 0, nullptr);
    const Bytes userBytes(userOut.GetData(), userOut.GetData() + userOut.GetSize());

    {
        // A user file adds its voices.
        Env env;
        env.services.app.zrMode = chip::kZr3;
        WriteFile(env.folder / "DefZR3_16.vz3", baseBytes);
        WriteFile(env.folder / "DefZR3_16U.vz3", userBytes);
        CVoiceLibrary library;
        EXPECT_EQ(library.LoadDefaultVoices(), 1);
        EXPECT_NE(library.GetVoiceSet().FindVoice(124, 1, 2), nullptr);
    }
    {
        // A user file that cannot be read fails the load.
        Env env;
        env.services.app.zrMode = chip::kZr3;
        WriteFile(env.folder / "DefZR3_16.vz3", baseBytes);
        // Four bytes cannot hold a chunk's id and size. A user file that is present but bad fails
        // the load, whereas a missing one does not, as the preset bank test shows.
        WriteFile(env.folder / "DefZR3_16U.vz3", {'j', 'u', 'n', 'k'});
        CVoiceLibrary library;
        EXPECT_EQ(library.LoadDefaultVoices(), 0);
    }
    {
        // No base file: 0.
        Env env;
        env.services.app.zrMode = chip::kZr5;
        CVoiceLibrary library;
        EXPECT_EQ(library.LoadDefaultVoices(), 0);
    }
    {
        // A base file that is not a voice set, or is cut inside its first
        // chunk: 0.
        Env env;
        env.services.app.zrMode = chip::kZr3;
        // After the id, the size bytes 0, 0, 1, 0 announce 256 bytes in big-endian order, but two
        // follow.
        WriteFile(env.folder / "DefZR3_16.vz3", {'F', 'M', 'Z', '3', 0, 0, 1, 0, 1, 2});
        CVoiceLibrary library;
        EXPECT_EQ(library.LoadDefaultVoices(), 0);
        env.services.app.zrMode = chip::kZr5;
        WriteFile(env.folder / "DefZR5_16.vz5", {'V', 'O', 'Z', '5', 0, 0});
        EXPECT_EQ(library.LoadDefaultVoices(), 0);
    }
    {
        // A second non-user voice of one key fails the load; the preset
        // banks are still made from what was read.
        Env env;
        env.services.app.zrMode = chip::kZr3;
        Bytes twice = baseBytes;
        twice.insert(twice.end(), baseBytes.begin(), baseBytes.end());
        WriteFile(env.folder / "DefZR3_16.vz3", twice);
        CVoiceLibrary library;
        EXPECT_EQ(library.LoadDefaultVoices(), 0);
        // A result of 0 does not mean an untouched set: the voice read before the failure is there
        // with its preset at LSB 10.
        EXPECT_NE(library.GetVoiceSet().FindVoice(124, 10, 1), nullptr);
    }
}

TEST(VoiceLibraryLoad, OtherChipModes)
{
    {
        Env env;
        env.services.app.zrMode = chip::kZr1;
        CVoiceLibrary library;
        // Entry 5 gets a pattern of its own, so equal tables after the load show that bank 0 was
        // taken over, not just that both banks started alike. This mode loads without a file.
        std::memset(library.GetZR1Bank0().GetEntry(5), 0x5A, CFmVoiceBank::kVoiceSize);
        EXPECT_EQ(library.LoadDefaultVoices(), 1);
        EXPECT_EQ(std::memcmp(library.GetZR1LoadedBank().GetVoiceTable(), library.GetZR1Bank0().GetVoiceTable(),
                              CFmVoiceBank::kTableSize),
                  0);
    }
    {
        Env env;
        env.services.app.zrMode = chip::kZr2;
        CVoiceLibrary library;
        CZR2FmVoice held;
        held.SetNameText("Held");
        held.SetALG(4);
        library.SetZR2Voice(0, 3, held);
        // Without a ZR-2 file the list stays as it was, and the load fails
        // naming the file: songs would be written without the mode's voices.
        EXPECT_EQ(library.LoadDefaultVoices(), 0);
        EXPECT_EQ(library.GetFailedDefaultFile(), env.services.app.appFolder + "DefZR2FM.vzr");
        EXPECT_EQ(library.GetZR2List().GetCount(), 1);

        CZR2FmVoiceList list;
        CZR2FmVoice voice;
        voice.SetNameText("FromFile");
        voice.SetALG(1);
        voice.SetOpAR(1, 15);
        list.SetVoice(0, 0, voice);
        CByteStream out;
        list.BuildFmBlock(out);
        WriteFile(env.folder / "DefZR2FM.vzr", Bytes(out.GetData(), out.GetData() + out.GetSize()));
        EXPECT_EQ(library.LoadDefaultVoices(), 1);
        EXPECT_EQ(library.GetFailedDefaultFile(), "");
        EXPECT_EQ(library.GetZR2Voice(0, 0)->GetName(), "FromFile");
        // The file's voices are added to the list and do not replace it as a whole: program 3, set
        // by hand before, is still there.
        EXPECT_EQ(library.GetZR2Voice(0, 3)->GetName(), "Held");
    }
    {
        Env env;
        env.services.app.zrMode = chip::FromNumber(4); // no chip mode
        CVoiceLibrary library;
        // A mode without default files has nothing to load, which counts as success.
        EXPECT_EQ(library.LoadDefaultVoices(), 1);
    }
}

// For a missing key GetVoice answers a shared fallback voice stamped with the key asked for, not
// null. The next miss overwrites it, so a pointer from an earlier miss must not be kept. A melody
// key's note 255 comes back as 0.
TEST(VoiceLibraryVoices, MissingVoicesAnswerTheDefaultVoiceWithTheKey)
{
    ScopedFakeServices services;
    CVoiceLibrary library;
    CVoiceItem* v = library.GetVoice(124, 3, 9, 255);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetBankMSB(), 124u);
    EXPECT_EQ(v->GetBankLSB(), 3u);
    EXPECT_EQ(v->GetProgram(), 9u);
    EXPECT_EQ(v->GetNote(), 0u);
    v->SetName("Scribbled");
    // The same address as v, now with note 40 and without the scribbled name: what a caller writes
    // into the fallback does not last.
    CVoiceItem* again = library.GetVoice(125, 0, 0, 40);
    EXPECT_EQ(again, v);
    EXPECT_EQ(again->GetNote(), 40u);
    EXPECT_STRNE(again->GetName(), "Scribbled");

    library.SetVoiceKey(125, 0, 0, 40, *Voice(0, 0, 0, 0, "Drum"));
    EXPECT_STREQ(library.GetVoice(125, 0, 0, 40)->GetName(), "Drum");
    // The voice is made with note 61, yet a melody voice is found whether note 255 or 12 is asked
    // for.
    library.SetVoice(124, 0, 2, *Voice(0, 0, 0, 61, "Melody"));
    EXPECT_STREQ(library.GetVoice(124, 0, 2, 255)->GetName(), "Melody");
    EXPECT_STREQ(library.GetVoice(124, 0, 2, 12)->GetName(), "Melody");

    // Unlike GetVoice, the ZR-2 fallback has bank 0 and program 0 instead of the 7 and 9 asked
    // for.
    CZR2FmVoice* zr2 = library.GetZR2Voice(7, 9);
    EXPECT_EQ(zr2->GetBankNo(), 0);
    EXPECT_EQ(zr2->GetProgramNo(), 0);
    EXPECT_TRUE(zr2->IsEmpty());

    EXPECT_EQ(CVoiceLibrary::ToIndex(5), 0);
    EXPECT_TRUE(CVoiceLibrary::IsSecondZR1Bank(1));
    EXPECT_FALSE(CVoiceLibrary::IsSecondZR1Bank(2));
    EXPECT_EQ(library.CanUseVoice(1, 2, nullptr), 1);
    EXPECT_EQ(&library.GetZR1Bank(3), &library.GetZR1Bank1());
    EXPECT_EQ(library.GetZR1Voice(0, 200), library.GetZR1Bank0().GetEntry(0));
    EXPECT_EQ(library.SetModified(1), 0);
    EXPECT_EQ(library.SetModified(0), 1);
}

TEST(VoiceLibraryBasicWaves, SlotsDropsAndWrites)
{
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr3;
    CVoiceLibrary library;
    CNamedBlock block;
    block.SetName("Cycle");
    block.SetData("\x07\x08\x09", 3);
    EXPECT_EQ(library.SetBasicWave(15, block), 1);
    ASSERT_NE(library.GetBasicWave(15), nullptr);
    // Another address with equal content: the library keeps a copy, so the caller's block may
    // change afterwards.
    EXPECT_NE(library.GetBasicWave(15), &block);
    EXPECT_EQ(library.GetBasicWave(15)->IsDifferent(block), 0);
    EXPECT_EQ(library.GetBasicWave(40), nullptr);

    auto voice = Voice(124, 1, 0, 0, "User");
    voice->SetWaveSelect(1, 15);
    voice->SetWaveSelect(2, 23);
    EXPECT_EQ(library.DropMissingBasicWaves(nullptr), 1);
    // Slot 15 is held and stays selected; slot 23 is not, so that selection becomes 0 and one
    // message is shown. The earlier call with a null voice answers 1 and adds no message.
    library.DropMissingBasicWaves(voice.get());
    EXPECT_EQ(voice->GetWaveSelect(1), 15u);
    EXPECT_EQ(voice->GetWaveSelect(2), 0u);
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7185});

    // The library's slots go with its user voices; a set slot the library
    // does not hold is emptied.
    library.SetVoiceKey(124, 1, 0, 0, *voice);
    // This voice at LSB 0 is not written: reading back gives a count of 1, the user voice at LSB
    // 1.
    library.SetVoiceKey(124, 0, 0, 0, *Voice(124, 0, 0, 0, "Preset"));
    library.GetVoiceSet().SetBasicWave(31, &block);
    CByteStream out;
    ASSERT_EQ(library.WriteVz3(out, nullptr), 1);
    // Writing has a side effect on the set: slot 31, put there past the library's own slots, is
    // gone afterwards.
    EXPECT_EQ(library.GetVoiceSet().GetBasicWave(31), nullptr);
    CVoiceSet back;
    ASSERT_EQ(back.ReadVz3Image(out.GetData(), static_cast<size_t>(out.GetSize()), 0), 1);
    EXPECT_EQ(back.GetCount(), 1);
    ASSERT_NE(back.GetBasicWave(15), nullptr);
    EXPECT_EQ(back.GetBasicWave(15)->GetDataSize(), 3);

    CByteStream vz5;
    ASSERT_EQ(library.WriteVz5(vz5), 1);
    CVoiceSet back5;
    back5.Reset(0);
    ASSERT_EQ(back5.ReadVz5Image(vz5.GetData(), static_cast<size_t>(vz5.GetSize()), 0), 1);
    EXPECT_EQ(back5.GetCount(), 1);

    EXPECT_EQ(library.DeleteBasicWave(15), 1);
    EXPECT_EQ(library.GetBasicWave(15), nullptr);
}

// Two PCM voices hold the same samples under the wave numbers 7 and 2. The mode is looked up at
// each call, so one library serves for both: kZr1 leaves the numbers alone, and kZr5 gives voice 7
// the lower number 2, though 7 was stored first.
TEST(VoiceLibraryVoices, MergeSameWavesOnlyInModes3And5)
{
    ScopedFakeServices services;
    CVoiceLibrary library;
    const uint8_t samples[4] = {1, 2, 3, 4};
    for (unsigned n : {7u, 2u}) {
        auto v = Voice(124, 1, n, 0, "Pcm");
        v->SetKind(1);
        v->SetWaveId(n);
        v->SetWaveData(samples, 4);
        v->SetWaveNo(n);
        library.SetVoice(124, 1, n, *v);
    }
    services.app.zrMode = chip::kZr1;
    library.MergeSameWaves(nullptr);
    EXPECT_EQ(library.GetVoice(124, 1, 7, 255)->GetWaveNo(), 7u);
    services.app.zrMode = chip::kZr5;
    library.MergeSameWaves(nullptr);
    EXPECT_EQ(library.GetVoice(124, 1, 7, 255)->GetWaveNo(), 2u);
}

} // namespace
