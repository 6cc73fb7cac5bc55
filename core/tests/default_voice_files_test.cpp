#include "tools/default_voice_gen/default_voice_files.h"

#include "core/gm_voice_names.h"
#include "core/named_block.h"
#include "core/pcm_voice_validator.h"
#include "core/voice_library.h"
#include "core/wave_services.h"
#include "fake_app_services.h"
#include "sound/wave_reader_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The program folder the build wrote the default voice files into.
std::string BinFolder()
{
    const char* dir = std::getenv("SONQUILL_BIN_DIR");
    return dir && *dir ? std::string(dir) + "/" : std::string();
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DefaultVoiceFiles, AreReproducibleAndTheOnesTheBuildInstalled)
{
    std::vector<default_voices::VoiceFile> first, second;
    std::string error;
    ASSERT_TRUE(default_voices::BuildFiles(first, error)) << error;
    ASSERT_TRUE(default_voices::BuildFiles(second, error)) << error;
    ASSERT_EQ(first.size(), 8u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].bytes, second[i].bytes) << first[i].name;
    }
    if (BinFolder().empty()) GTEST_SKIP() << "SONQUILL_BIN_DIR is not set";
    for (const auto& file : first) EXPECT_EQ(ReadFile(BinFolder() + file.name), file.bytes) << file.name;
}

// Loads the installed defaults the way the application does for one chip
// mode, contents class, maker and mode setting.
struct Loaded {
    ScopedFakeServices services;
    CWaveReaderServices waves;
    CVoiceLibrary library;
    int result = 0;
    Loaded(int zrMode, int contentsClass, int maker, int setting)
    {
        services.app.zrMode = zrMode;
        services.app.contentsClass = contentsClass;
        services.app.makerId = maker;
        services.app.profile["Setting/ZR-3_ModeSetting"] = setting;
        services.app.appFolder = BinFolder();
        InstallWaveServices(&waves);
        result = library.LoadDefaultVoices();
    }
    ~Loaded() { InstallWaveServices(nullptr); }
};

TEST(DefaultVoiceFiles, LoadForEveryChipModeAndContentsClass)
{
    if (BinFolder().empty()) GTEST_SKIP() << "SONQUILL_BIN_DIR is not set";
    for (int zrMode : {3, 5}) {
        for (int contentsClass = 1; contentsClass <= 9; ++contentsClass) {
            for (int maker : {1, 5}) {
                for (int setting : {0, 1, 2, 3}) {
                    Loaded l(zrMode, contentsClass, maker, setting);
                    const std::string where = std::to_string(zrMode) + "/" + std::to_string(contentsClass) + "/"
                                              + std::to_string(maker) + "/" + std::to_string(setting);
                    ASSERT_EQ(l.result, 1) << where;
                    const DefaultVoiceFiles files = ChooseDefaultVoiceFiles(zrMode, contentsClass, maker, setting);
                    const bool fourOperators = setting != 1 && setting != 2;
                    const bool fmOnly = files.baseMode == 2 && zrMode == 3;
                    CVoiceSet& set = l.library.GetVoiceSet();
                    // Melody and drum set, each with its preset copy; nothing else.
                    EXPECT_EQ(set.GetCount(), 2 * 128 + 2 * 79) << where;

                    CPcmVoiceValidator validator;
                    int pcm = 0;
                    CVoiceSetIter it(set);
                    for (CVoiceItem* v = nullptr; it.Step(v);) {
                        EXPECT_TRUE(v->IsTypeCodeValid()) << where << " " << v->GetName();
                        EXPECT_FALSE(v->IsUserVoice()) << where << " " << v->GetName();
                        if (v->GetKind() == 1) {
                            ++pcm;
                            EXPECT_EQ(validator.Validate(*v), 1) << where << " " << v->GetName();
                        }
                    }
                    EXPECT_EQ(pcm > 0, !fmOnly) << where;

                    for (unsigned p = 0; p < 128; ++p) {
                        const CVoiceItem* melody = set.FindVoice(124, 0, p);
                        ASSERT_NE(melody, nullptr) << where << " " << p;
                        EXPECT_EQ(melody->GetOperatorCount(), fourOperators ? 4 : 2) << where << " " << p;
                        ASSERT_NE(set.FindVoice(124, 10, p), nullptr) << where << " " << p;
                        EXPECT_EQ(set.FindVoice(124, 10, p)->GetAlgorithm(), 0u);
                    }
                    for (unsigned n = 13; n <= 91; ++n) {
                        EXPECT_NE(set.FindVoiceKey(125, 0, 0, n), nullptr) << where << " " << n;
                        EXPECT_NE(set.FindVoiceKey(125, 0, 10, n), nullptr) << where << " " << n;
                    }
                    // User basic waveforms only where the read mode keeps them.
                    const bool basicWaves = files.baseMode == 0;
                    EXPECT_EQ(l.library.GetBasicWave(15) != nullptr, basicWaves) << where;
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
    Loaded l(2, 9, 1, 0);
    ASSERT_EQ(l.result, 1);
    CZR2FmVoiceList& list = l.library.GetZR2List();
    EXPECT_EQ(list.GetCount(), 128 + 79);
    const CGMVoiceNames names;
    for (unsigned p = 0; p < 128; ++p) {
        const CZR2FmVoice* v = list.Find(0, p);
        ASSERT_NE(v, nullptr) << p;
        EXPECT_EQ(v->GetName(), names.GetMelodyName(124, 0, static_cast<int>(p)));
        EXPECT_FALSE(v->IsEmpty());
    }
    for (unsigned n = 13; n <= 91; ++n) EXPECT_NE(list.Find(128, n), nullptr) << n;
    EXPECT_EQ(list.Find(128, 36)->GetDrumKey(), 36);

    // The ZR-1 table: 128 records of 32 bytes, slot index in byte 1.
    const Bytes table = ReadFile(BinFolder() + "DefaultVoice.dat");
    ASSERT_EQ(table.size(), 4096u);
    for (unsigned i = 0; i < 128; ++i) {
        const uint8_t* r = table.data() + 32 * i;
        EXPECT_EQ(r[1], i);
        EXPECT_STREQ(reinterpret_cast<const char*>(r + 2), names.GetMelodyName(124, 0, static_cast<int>(i)));
        EXPECT_EQ(r[18], 0);  // the name is terminated
        EXPECT_EQ(r[31] & 0xF0, 0xF0);
        const uint32_t modulator = r[19] << 24 | r[20] << 16 | r[21] << 8 | r[22];
        EXPECT_NE((modulator >> 14) & 15, 0u) << i;  // attack rate
    }
}

} // namespace
