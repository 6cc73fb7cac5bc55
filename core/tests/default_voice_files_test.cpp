/*
 * Checks the generated default voice files from several sides: two builds give the same bytes, a
 * voice library loads them under many settings, the voice-set reader and writer carry them through
 * unchanged, and files of the user take precedence. Tests of the installed files find the folder
 * through an environment variable and skip that part when it is not set; the others build the
 * files in memory or in a temporary folder. The wave services are reached through a global
 * pointer, which has to be cleared before the object behind it goes.
 */
#include "tools/default_voice_gen/default_voice_files.h"

#include "core/chunks/byte_stream.h"
#include "core/voices/gm_voice_names.h"
#include "core/chunks/named_block.h"
#include "core/voices/pcm_voice_validator.h"
#include "core/voices/voice_library.h"
#include "core/services/wave_services.h"
#include "fake_app_services.h"
#include "sound/wave_reader_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The program folder the build wrote the default voice files into.
std::string BinFolder()
{
    // getenv gives null for a variable that is not set. Null and an empty value both become an
    // empty text, which the tests take as the sign to skip; otherwise the slash is added here so
    // that file names can be appended directly.
    const char* dir = std::getenv("SONQUILL_BIN_DIR");
    return dir && *dir ? std::string(dir) + "/" : std::string();
}

Bytes ReadFile(const std::string& path)
{
    // Binary mode keeps line ends from being translated. A file that cannot be opened gives an
    // empty vector and no error, so it shows up as a failed comparison.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a voice sounds like: its kind and the blocks its kind uses.
Bytes Sound(const CVoiceItem& v)
{
    // Name, bank and program stay out of the result, so the same sound under two names compares
    // equal.
    const uint8_t* block = v.GetKind() == 1 ? v.GetPcmParams() : v.GetFmParams();
    const int size = v.GetKind() == 1 ? v.GetPcmParamsSize() : v.GetFmParamsMaxSize();
    // Sized once: g++ 12 at -O2 takes an insert behind a one-byte vector for
    // a copy past its end.
    Bytes sound(1 + size);
    // The kind goes in front so that a PCM voice and an FM voice differ even if the bytes of their
    // blocks were the same.
    sound[0] = static_cast<uint8_t>(v.GetKind());
    std::copy(block, block + size, sound.begin() + 1);
    return sound;
}

TEST(DefaultVoiceFiles, AreReproducibleAndTheOnesTheBuildInstalled)
{
    // Building twice in one run shows contents that change from build to build, for instance
    // through time or memory that was never set.
    std::vector<default_voices::VoiceFile> first, second;
    std::string error;
    ASSERT_TRUE(default_voices::BuildFiles(first, error)) << error;
    ASSERT_TRUE(default_voices::BuildFiles(second, error)) << error;
    // Six of the eight are the voice sets that the read-back test counts; the other two end in
    // neither .vz3 nor .vz5.
    ASSERT_EQ(first.size(), 8u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].bytes, second[i].bytes) << first[i].name;
    }
    // Comes after the comparison of the two builds, so that part runs without installed files too.
    if (BinFolder().empty()) GTEST_SKIP() << "SONQUILL_BIN_DIR is not set";
    for (const auto& file : first) EXPECT_EQ(ReadFile(BinFolder() + file.name), file.bytes) << file.name;
}

// Loads the installed defaults the way the application does for one chip
// mode, contents class, maker and mode setting.
struct Loaded {
    // The order of the members matters. The destructor body clears the global wave pointer first;
    // then the library goes, then the waves and last the services, so the library does not outlive
    // what it was loaded with.
    ScopedFakeServices services;
    CWaveReaderServices waves;
    CVoiceLibrary library;
    int result = 0;
    // The folder is put in front of file names as it is, so one passed here must end in a slash,
    // like that of BinFolder.
    Loaded(ChipMode zrMode, ContentsClass contentsClass, int maker, int setting, const std::string& folder = BinFolder())
    {
        services.app.zrMode = zrMode;
        services.app.contentsClass = contentsClass;
        services.app.makerId = maker;
        services.app.profile["Setting/ZR-3_ModeSetting"] = setting;
        services.app.appFolder = folder;
        InstallWaveServices(&waves);
        // Has to come last: it takes no arguments and goes by the services set up above.
        result = library.LoadDefaultVoices();
    }
    ~Loaded() { InstallWaveServices(nullptr); }
};

TEST(DefaultVoiceFiles, LoadForEveryChipModeAndContentsClass)
{
    if (BinFolder().empty()) GTEST_SKIP() << "SONQUILL_BIN_DIR is not set";
    // Two chip modes, nine classes, two makers and four settings make 144 loads. Each gets its own
    // Loaded, so no voices carry over from one to the next.
    for (ChipMode zrMode : {chip::kZr3, chip::kZr5}) {
        for (int number = 1; number <= 9; ++number) {
            const ContentsClass contentsClass = contents::FromNumber(number);
            for (int maker : {1, 5}) {
                for (int setting : {0, 1, 2, 3}) {
                    Loaded l(zrMode, contentsClass, maker, setting);
                    const std::string where = std::to_string(chip::NumberOf(zrMode)) + "/" + std::to_string(contents::NumberOf(contentsClass)) + "/"
                                              + std::to_string(maker) + "/" + std::to_string(setting);
                    ASSERT_EQ(l.result, 1) << where;
                    // Asks the selection rule for the base mode, from which the expected contents
                    // follow: 2 with kZr3 means no PCM voices, and 0 means that user basic
                    // waveforms are kept.
                    const DefaultVoiceFiles files = ChooseDefaultVoiceFiles(zrMode, contentsClass, maker, setting);
                    const bool fourOperators = setting != 1 && setting != 2;
                    const bool fmOnly = files.baseMode == 2 && zrMode == chip::kZr3;
                    CVoiceSet& set = l.library.GetVoiceSet();
                    // Melody and drum set, each in the preset bank, its preset
                    // copy and the General MIDI bank; nothing else.
                    EXPECT_EQ(set.GetCount(), 3 * 128 + 3 * 79) << where;

                    CPcmVoiceValidator validator;
                    int pcm = 0;
                    CVoiceSetIter it(set);
                    for (CVoiceItem* v = nullptr; it.Step(v);) {
                        EXPECT_TRUE(v->IsTypeCodeValid()) << where << " " << v->GetName();
                        // The General MIDI banks are user banks; the others are not.
                        const bool generalMidi = (v->GetBankMSB() == 124 && v->GetBankLSB() == 1)
                                                 || (v->GetBankMSB() == 125 && v->GetProgram() == 2);
                        EXPECT_EQ(v->IsUserVoice(), generalMidi) << where << " " << v->GetName();
                        if (v->GetKind() == 1) {
                            ++pcm;
                            EXPECT_EQ(validator.Validate(*v), 1) << where << " " << v->GetName();
                        }
                    }
                    // pcm was counted over all banks. An FM-only set must have none and any other
                    // at least one, so files chosen for the wrong base mode fail here.
                    EXPECT_EQ(pcm > 0, !fmOnly) << where;

                    // In the General MIDI banks every program and every drum
                    // note sounds its own way, under the General MIDI names.
                    const CGMVoiceNames names;
                    std::set<Bytes> melodies, drums;
                    // For melodies the second number tells the banks apart: 0 is the preset, 10
                    // its copy and 1 General MIDI. For drums the third number does so, with 0, 10
                    // and 2, and the note is the last one.
                    for (unsigned p = 0; p < 128; ++p) {
                        const CVoiceItem* melody = set.FindVoice(124, 0, p);
                        ASSERT_NE(melody, nullptr) << where << " " << p;
                        EXPECT_EQ(melody->GetOperatorCount(), fourOperators ? 4 : 2) << where << " " << p;
                        ASSERT_NE(set.FindVoice(124, 10, p), nullptr) << where << " " << p;
                        EXPECT_EQ(set.FindVoice(124, 10, p)->GetAlgorithm(), 0u);
                        const CVoiceItem* gm = set.FindVoiceKey(124, 1, p, 0);
                        ASSERT_NE(gm, nullptr) << where << " " << p;
                        EXPECT_STREQ(gm->GetName(), names.GetMelodyName(0, 0, static_cast<int>(p))) << where;
                        // The preset's sound, but where the preset sounds like
                        // another program.
                        const bool variant = p == 66 || p == 87;
                        // If programs 66 and 87 took over the preset's sound as well, the set of
                        // melodies would end up with fewer than 128 entries.
                        EXPECT_EQ(Sound(*gm) == Sound(*melody), !variant) << where << " " << p;
                        melodies.insert(Sound(*gm));
                    }
                    // A set drops equal entries, so the full 128 means that no two programs share
                    // a sound.
                    EXPECT_EQ(melodies.size(), 128u) << where;
                    for (unsigned n = 13; n <= 91; ++n) {
                        const CVoiceItem* drum = set.FindVoiceKey(125, 0, 0, n);
                        ASSERT_NE(drum, nullptr) << where << " " << n;
                        EXPECT_NE(set.FindVoiceKey(125, 0, 10, n), nullptr) << where << " " << n;
                        const CVoiceItem* gm = set.FindVoiceKey(125, 0, 2, n);
                        ASSERT_NE(gm, nullptr) << where << " " << n;
                        EXPECT_EQ(gm->GetNote(), n);
                        EXPECT_STREQ(gm->GetName(), drum->GetName()) << where << " " << n;
                        EXPECT_EQ(Sound(*gm), Sound(*drum)) << where << " " << n;
                        drums.insert(Sound(*gm));
                    }
                    EXPECT_EQ(drums.size(), 79u) << where;
                    EXPECT_STREQ(set.FindVoiceKey(125, 0, 2, 38)->GetName(), "Snare M");
                    EXPECT_STREQ(set.FindVoiceKey(125, 0, 2, 13)->GetName(), "Syn Drum 13");
                    // User basic waveforms only where the read mode keeps them.
                    const bool basicWaves = files.baseMode == 0;
                    EXPECT_EQ(l.library.GetBasicWave(15) != nullptr, basicWaves) << where;
                    // Program 80 uses waveform 15 in one operator. Where the read mode drops the
                    // user waveforms there is nothing behind that number, so the voice must have 0
                    // instead.
                    EXPECT_EQ(set.FindVoice(124, 0, 80)->GetWaveSelect(2), basicWaves ? 15u : 0u) << where;
                    EXPECT_TRUE(l.services.app.messageIds.empty()) << where;
                }
            }
        }
    }
}

TEST(DefaultVoiceFiles, Zr2VoicesAndZr1Table)
{
    if (BinFolder().empty()) GTEST_SKIP() << "SONQUILL_BIN_DIR is not set";
    Loaded l(chip::kZr2, contents::kClass9, 1, 0);
    ASSERT_EQ(l.result, 1);
    CZR2FmVoiceList& list = l.library.GetZR2List();
    EXPECT_EQ(list.GetCount(), 128 + 79);
    const CGMVoiceNames names;
    for (unsigned p = 0; p < 128; ++p) {
        // The first argument 0 finds melody voices by program, and 128 finds drum voices by note.
        const CZR2FmVoice* v = list.Find(0, p);
        ASSERT_NE(v, nullptr) << p;
        EXPECT_EQ(v->GetName(), names.GetMelodyName(124, 0, static_cast<int>(p)));
        EXPECT_FALSE(v->IsEmpty());
    }
    for (unsigned n = 13; n <= 91; ++n) EXPECT_NE(list.Find(128, n), nullptr) << n;
    EXPECT_EQ(list.Find(128, 36)->GetDrumKey(), 36);
    // The bass drums, the closed and the pedal hat each at a pitch of their own.
    EXPECT_EQ(list.Find(128, 35)->GetDrumKey(), 35);
    EXPECT_NE(list.Find(128, 42)->GetDrumKey(), list.Find(128, 44)->GetDrumKey());

    // The ZR-1 table: 128 records of 32 bytes, slot index in byte 1.
    const Bytes table = ReadFile(BinFolder() + "DefaultVoice.dat");
    ASSERT_EQ(table.size(), 4096u);
    for (unsigned i = 0; i < 128; ++i) {
        // The name starts at byte 2 and byte 18 is its last possible zero, which leaves room for
        // 16 characters. The parameters follow from byte 19.
        const uint8_t* r = table.data() + 32 * i;
        EXPECT_EQ(r[1], i);
        EXPECT_STREQ(reinterpret_cast<const char*>(r + 2), names.GetMelodyName(124, 0, static_cast<int>(i)));
        EXPECT_EQ(r[18], 0);  // the name is terminated
        EXPECT_EQ(r[31] & 0xF0, 0xF0);
        // Joins four bytes, highest first. The attack rate is bits 14 to 17 and so crosses a byte
        // border: two bits come from the low end of byte 20 and two from the high end of byte 21.
        const uint32_t modulator = r[19] << 24 | r[20] << 16 | r[21] << 8 | r[22];
        EXPECT_NE((modulator >> 14) & 15, 0u) << i;  // attack rate
    }
}

// Each voice set read through the voice-set reader and written back whole
// gives its file byte for byte.
TEST(DefaultVoiceFiles, VoiceSetsReadBackByteIdentical)
{
    std::vector<default_voices::VoiceFile> files;
    std::string error;
    ASSERT_TRUE(default_voices::BuildFiles(files, error)) << error;
    ScopedFakeServices services;
    CWaveReaderServices waves;
    InstallWaveServices(&waves);
    int sets = 0;
    for (const auto& file : files) {
        const bool zr5 = file.name.ends_with(".vz5");
        if (!zr5 && !file.name.ends_with(".vz3")) continue;
        ++sets;
        services.app.zrMode = zr5 ? chip::kZr5 : chip::kZr3;
        // A new set for each file, so that no voice of the file before gets into the image written
        // below.
        CVoiceSet set;
        set.Reset(0);
        ASSERT_EQ(zr5 ? set.ReadVz5Image(file.bytes.data(), file.bytes.size(), 0)
                      : set.ReadVz3Image(file.bytes.data(), file.bytes.size(), 0),
                  1)
            << file.name;
        CByteStream out;
        ASSERT_EQ(zr5 ? set.WriteVz5(out, 1, 0) : set.WriteVz3(out, 1, nullptr), 1) << file.name;
        EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetSize()), file.bytes) << file.name;
    }
    InstallWaveServices(nullptr);
    // Shows that the loop did compare files; if the name endings changed, it would skip them all
    // and still pass.
    EXPECT_EQ(sets, 6);
}

// New defaults never replace what the user keeps: writing them leaves the
// user files beside them as they are, and a user file's voices of the
// General MIDI banks win over the defaults, voice by voice.
TEST(DefaultVoiceFiles, TheUserFilesStayAndTakePrecedence)
{
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "default_voice_files_user";
    // Clears the folder before use as well, since a run that stopped early may have left its files
    // behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // Holds only two voices, one melody and one drum, so the checks at the end can tell voices of
    // the user from those filled in from the defaults.
    CVoiceSet user;
    user.Reset(0);
    CVoiceItem piano;
    piano.SetName("My Piano");
    // An algorithm set by hand shows that the sound data comes from the user file too, not only
    // the name.
    piano.SetAlgorithm(4);
    user.SetVoiceKey(124, 1, 0, 0, piano);
    CVoiceItem snare;
    snare.SetName("My Snare");
    user.SetVoiceKey(125, 0, 2, 38, snare);
    CByteStream image;
    ASSERT_EQ(user.WriteVz3(image, 0, nullptr), 1);
    const Bytes userBytes(image.GetData(), image.GetData() + image.GetSize());
    {
        // The block closes the stream before WriteFiles runs, so the bytes are in the file and not
        // still in the stream's buffer.
        std::ofstream out(folder / "DefZR3_16U.vz3", std::ios::binary);
        out.write(reinterpret_cast<const char*>(userBytes.data()), static_cast<std::streamsize>(userBytes.size()));
    }

    std::string error;
    ASSERT_TRUE(default_voices::WriteFiles(folder.string(), error)) << error;
    // Equal bytes show that WriteFiles neither replaces this file nor adds voices to it.
    EXPECT_EQ(ReadFile((folder / "DefZR3_16U.vz3").string()), userBytes);

    Loaded l(chip::kZr3, contents::kClass2, 1, 0, folder.string() + "/");
    ASSERT_EQ(l.result, 1);
    CVoiceSet& set = l.library.GetVoiceSet();
    EXPECT_STREQ(set.FindVoiceKey(124, 1, 0, 0)->GetName(), "My Piano");
    EXPECT_EQ(set.FindVoiceKey(124, 1, 0, 0)->GetAlgorithm(), 4u);
    EXPECT_STREQ(set.FindVoiceKey(125, 0, 2, 38)->GetName(), "My Snare");
    // The neighbours of both user voices come from the defaults, so one user voice does not
    // displace the rest of its bank. The last check shows that the preset bank keeps its own
    // piano.
    EXPECT_STREQ(set.FindVoiceKey(124, 1, 1, 0)->GetName(), "BritePno");
    EXPECT_STREQ(set.FindVoiceKey(125, 0, 2, 36)->GetName(), "Bass Drum H");
    EXPECT_STREQ(set.FindVoiceKey(124, 0, 0, 0)->GetName(), "GrandPno");
    std::filesystem::remove_all(folder);
}

} // namespace
