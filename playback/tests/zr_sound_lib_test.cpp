/*
 * Checks how a device kind and a generation lead to an engine library, and how CZrSoundLib counts
 * the users of that library. Load raises the count of its kind's group, and the first user
 * initialises the engine; Unbind or the destructor lowers it, and the last user terminates. The
 * folder, the use counts and the built-in engine switch are shared by all devices, so a test that
 * changes them has to put them back.
 */
#include "playback/zr_sound_lib.h"

#include <gtest/gtest.h>

#include "playback/zr3_sound_device.h"
#include "playback/zr5_sound_device.h"
#include "support/fake_engine_control.h"

TEST(ZrSoundLib, LibraryNameByKindAndGeneration)
{
    struct Case {
        int kind;
        int generation;
        const char* name;
    };
    // The generation picks between the Z5 and Z6 names for the later kinds. The kinds 0, 22 and -1
    // lie just outside the known ones and give an empty name, which makes Load fail.
    const Case cases[] = {
        {1, 5, "zr3pellamemu_kaleo.dll"}, {7, 5, "zr3pellamemu_kaleo.dll"}, {2, 5, "zr3pellamemu.dll"},
        {3, 5, "Pellamemu_N.dll"},        {5, 5, "Pellamemu_N.dll"},        {4, 5, "Pellamemu_SO.dll"},
        {6, 5, "Pellamemu_SO.dll"},       {8, 5, "Z5_EmuPellam5.dll"},      {21, 5, "Z5_EmuPellam5.dll"},
        {19, 6, "Z6_EmuPellam6.dll"},     {0, 5, ""},                       {22, 5, ""},
        {-1, 6, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CZrSoundLib::GetLibraryName(c.kind, c.generation), c.name) << c.kind;
}

TEST(ZrSoundLib, KindWithoutLibraryFails)
{
    CZr3SoundDevice device;
    EXPECT_EQ(device.Load(0, 5), 0);
    EXPECT_EQ(device.Load(22, 5), 0);
    EXPECT_FALSE(device.IsLoaded());
}

TEST(ZrSoundLib, MissingLibraryFailsWhenNothingStandsIn)
{
    ScopedLibraryFolder folder("/nonexistent-sonquill-folder");
    CZrSoundLib::SetBuiltinEngineAllowed(false);
    CZr3SoundDevice device;
    EXPECT_EQ(device.Load(2, 5), 0);
    EXPECT_EQ(CZrSoundLib::GetUseCount(2), 0);
    CZrSoundLib::SetBuiltinEngineAllowed(true);

    // The silent engine stands in for the missing file.
    EXPECT_EQ(device.Load(2, 5), 1);
    EXPECT_TRUE(device.IsBuiltinEngine());
    EXPECT_EQ(CZrSoundLib::GetUseCount(2), 1);
    device.Unbind();
    EXPECT_EQ(CZrSoundLib::GetUseCount(2), 0);
}

TEST(ZrSoundLib, KindsOneAndSevenShareAFileButCountApart)
{
    ScopedLibraryFolder folder(FakeEngineFolder());
    FakeEngine fake("zr3pellamemu_kaleo.so");
    ASSERT_TRUE(fake.IsOpen());
    {
        // Locals are destroyed in reverse order. The device named second goes first and only
        // lowers group 1 from 2 to 1; then tunlet and song end as the last users of their groups,
        // which gives the order of the two terminate lines below.
        CZr3SoundDevice song;
        CZr3SoundDevice tunlet;
        ASSERT_EQ(song.Load(1, 5), 1);
        EXPECT_FALSE(song.IsBuiltinEngine());
        ASSERT_EQ(tunlet.Load(7, 5), 1);
        EXPECT_EQ(CZrSoundLib::GetUseCount(1), 1);
        EXPECT_EQ(CZrSoundLib::GetUseCount(7), 1);
        // A second user of group 1 does not initialise again.
        CZr3SoundDevice second;
        ASSERT_EQ(second.Load(1, 5), 1);
        EXPECT_EQ(CZrSoundLib::GetUseCount(1), 2);
        EXPECT_EQ(fake.Log(), (std::vector<std::string>{"ZrSound_Initialize()", "Tunlet_Initialize()"}));
        fake.ClearLog();
    }
    // Only the last user of each group terminates.
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{"Tunlet_Terminate()", "ZrSound_Terminate()"}));
    EXPECT_EQ(CZrSoundLib::GetUseCount(1), 0);
    EXPECT_EQ(CZrSoundLib::GetUseCount(7), 0);
}

// The library opens but lacks some entries. Load reports failure, yet the library stays attached
// until Unbind, so entries it does have still work, while wrappers of missing ones return their
// own fallback, -1 or 0.
TEST(ZrSoundLib, MissingEntryFailsTheLoadAndItsWrapper)
{
    ScopedLibraryFolder folder(FakeEngineFolder() + "/partial");
    FakeEngine fake("Z5_EmuPellam5.so", FakeEngineFolder() + "/partial");
    ASSERT_TRUE(fake.IsOpen());
    CZr5SoundDevice device;
    CZrPlaySettings settings;
    settings.SetType(1);
    device.ApplySettings(settings);
    // The first user's initialisation needs ZrSound_EmuInitialize.
    EXPECT_EQ(device.Load(8, 5), 0);
    EXPECT_TRUE(fake.Calls("ZrSound_Initialize").empty());
    EXPECT_EQ(device.Tunlet_SetVolume(0, 127), -1);
    EXPECT_EQ(device.ZrSound_Generate(nullptr, 0), 0);
    EXPECT_EQ(device.ZrSound_GetEmuInfo(0), 0x01040102); // present entries still answer
    device.Unbind();
    EXPECT_EQ(CZrSoundLib::GetUseCount(8), 0);
}

// The log shows the arguments as they arrive, with nothing reordered or replaced. The last four
// calls are answered by the device itself: 0 for the device control, -1 for both message calls and
// 1 for free RAM.
TEST(ZrSoundLib, EntriesPassTheirArgumentsUnchanged)
{
    ScopedLibraryFolder folder(FakeEngineFolder());
    FakeEngine fake("zr3pellamemu.so");
    CZr3SoundDevice device;
    ASSERT_EQ(device.Load(2, 5), 1);
    fake.ClearLog();
    EXPECT_EQ(device.ZrSound_Create(6), 0);
    const uint8_t image[3] = {1, 2, 3};
    EXPECT_EQ(device.ZrSound_Load(0, image, 3, 1, nullptr, nullptr), 0);
    EXPECT_EQ(device.ZrSound_Open(0, 0, 7, 8), 0);
    EXPECT_EQ(device.ZrSound_Seek(0, 0, 1234, 1, 2), 0);
    EXPECT_EQ(device.Tunlet_SetLink(2, 11), 0);
    // The ZR-3 libraries have no device controls: nothing reaches them.
    EXPECT_EQ(device.ZrSound_DeviceControl(5, 2, 0, 0), 0);
    EXPECT_EQ(device.SendMessage(image, 3), -1);
    EXPECT_EQ(device.ReadMessage(0, nullptr, 0), -1);
    EXPECT_EQ(device.IsRamAvailable(), 1);
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{
                              "ZrSound_Create(6)",
                              "ZrSound_Load(0,3,1,null,null)",
                              "ZrSound_Open(0,0,7,8)",
                              "ZrSound_Seek(0,0,1234,1,2)",
                              "Tunlet_SetLink(2,11)",
                          }));
}
