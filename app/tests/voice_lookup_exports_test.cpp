#include "app/voice_lookup_exports.h"

#include "app/kwt_app.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"
#include "fake_app_services.h"
#include "fake_device_services.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

using Lookup = uint32_t (*)(int32_t, int32_t, int32_t, int32_t);

// The exports as a library loaded into the process finds them: by name
// among the process's exported symbols.
Lookup Resolve(const char* name)
{
    void* self = dlopen(nullptr, RTLD_NOW);
    if (!self) return nullptr;
    void* symbol = dlsym(self, name);
    dlclose(self);
    return reinterpret_cast<Lookup>(symbol);
}

struct VoiceLookupTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeDeviceServices device;
    CKwtApp app;
    Lookup getVamVoiceItem = Resolve("ATZR3_GetVAMVoiceItem");
    Lookup getVoiceItem = Resolve("ATZR3_GetVoiceItem");

    void SetUp() override
    {
        ASSERT_NE(getVamVoiceItem, nullptr) << dlerror();
        ASSERT_NE(getVoiceItem, nullptr) << dlerror();
        InstallVoiceLookupApp(&app);
    }
    void TearDown() override { InstallVoiceLookupApp(nullptr); }

    struct Case {
        int32_t msb, lsb, program, note;
        uint32_t status;
    };
};

} // namespace

TEST_F(VoiceLookupTest, WithoutASongEveryVamLookupSaysNoDocument)
{
    for (const Case& c : {Case{0, 0, 0, 0, 0}, Case{124, 0, 5, 255, 0}, Case{125, 0, 0, 40, 0}, Case{-1, -1, -1, -1, 0}})
        EXPECT_EQ(getVamVoiceItem(c.msb, c.lsb, c.program, c.note), 0x80000000u) << c.msb << "/" << c.program;
    // Nor with no application at all.
    InstallVoiceLookupApp(nullptr);
    EXPECT_EQ(getVamVoiceItem(0, 0, 0, 0), 0x80000000u);
    EXPECT_EQ(getVoiceItem(124, 0, 0, 255), 0x80000000u);
}

TEST_F(VoiceLookupTest, TheVamLookupFindsTheSongsEntries)
{
    services.app.zrMode = chip::kZr5;
    auto doc = std::make_unique<CZR1Doc>();
    CVoiceAssignMap& map = doc->GetVoiceAssignMap();
    map.SetBankMSB(1, 124);
    map.SetBankLSB(1, 0);
    map.SetProgram(1, 5);
    map.SetDrumKey(1, 0);
    map.SetBankMSB(2, 125);
    map.SetBankLSB(2, 0);
    map.SetProgram(2, 0);
    map.SetDrumKey(2, 40);
    app.SetDocument(std::move(doc));

    const Case cases[] = {
        {124, 0, 5, 0, 0},           {124, 0, 5, 77, 0},          // the melody bank ignores the note
        {125, 0, 0, 40, 0},          {125, 0, 0, 41, 0x80000001}, // a drum needs its note
        {124, 0, 6, 0, 0x80000001},  {124, 1, 5, 0, 0x80000001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getVamVoiceItem(c.msb, c.lsb, c.program, c.note), c.status)
            << c.msb << "/" << c.lsb << "/" << c.program << "/" << c.note;
    // A chip mode without a voice assign map finds no entry.
    services.app.zrMode = chip::FromNumber(4); // no chip mode
    EXPECT_EQ(getVamVoiceItem(124, 0, 5, 0), 0x80000001u);
}

TEST_F(VoiceLookupTest, TheVoiceSetLookupUsesTheNoteUnlessItsLowByteIs255)
{
    CVoiceSet& set = app.GetVoiceLibrary().GetVoiceSet();
    const CVoiceItem voice;
    set.SetVoice(124, 1, 0, voice);
    set.SetVoiceKey(125, 0, 0, 40, voice);
    set.SetVoiceKey(125, 0, 0, 10, voice); // kept, but outside the drum set's notes

    const Case cases[] = {
        {124, 1, 0, 255, 0},          // bank and program alone
        {124, 1, 0, 0x1FF, 0},        // only the low byte counts
        {124, 1, 0, 60, 0},           // the melody bank ignores the note
        {124, 1, 1, 255, 0x80000000}, {124, 2, 0, 255, 0x80000000},
        {125, 0, 0, 40, 0},           {125, 0, 0, 41, 0x80000000},
        {125, 0, 0, 255, 0},          // any note of the drum program
        {125, 0, 0, 10, 0x80000000},  // a drum note below 13 is never found by its note
        {-1, 0, 0, 255, 0x80000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getVoiceItem(c.msb, c.lsb, c.program, c.note), c.status)
            << c.msb << "/" << c.lsb << "/" << c.program << "/" << c.note;
}
