/*
 * Checks CZrPlaySettings as a store of values: its defaults, the ranges its setters keep, its RAM
 * counter, and the byte block that ToBlock builds for the engine.
 */
#include "playback/zr_play_settings.h"

#include <gtest/gtest.h>

TEST(ZrPlaySettings, DefaultsAndBlockLayout)
{
    CZrPlaySettings s;
    EXPECT_EQ(s.GetType(), 2);
    EXPECT_EQ(s.GetGeneration(), 5);
    EXPECT_EQ(s.GetMasterVolume(), 100);
    EXPECT_EQ(s.GetOutputRate(), 32000);

    s.SetType(1);
    s.SetChip(1);
    s.SetGeneration(6);
    s.SetDeviceProfile(3, 1, 0, 1);
    s.SetModeSetting(5);
    s.SetStreamPcmReserve(2);
    s.SetMasterVolume(90);
    s.SetLanguage(2);
    s.AddRamInUse(0x01020304);
    s.SetOutputRate(48000);
    const CZrPlaySettings::Block b = s.ToBlock();
    // The block has 32 bytes, with the four-byte numbers stored low byte first: 48000 is 0xBB80
    // and becomes 0x80, 0xBB, 0, 0.
    const CZrPlaySettings::Block expected = {
        0, 0, 0, 0,             // reserved
        1, 0, 0, 0,             // type, little-endian
        1, 6,                   // chip, generation
        3, 1, 0, 1,             // device profile
        5, 2, 90,               // mode, reserve, master volume
        0, 0, 0,                // reserved
        2, 0, 0, 0,             // language
        0x04, 0x03, 0x02, 0x01, // RAM in use
        0x80, 0xBB, 0, 0,       // 48000
    };
    EXPECT_EQ(b, expected);
}

TEST(ZrPlaySettings, SettersKeepTheirRanges)
{
    CZrPlaySettings s;
    EXPECT_EQ(s.SetLanguage(2), 1);
    EXPECT_EQ(s.SetLanguage(3), 0);
    EXPECT_EQ(s.SetLanguage(-1), 0);
    EXPECT_EQ(s.GetLanguage(), 2);

    for (int rate : {22050, 32000, 44100, 48000}) {
        s.SetOutputRate(rate);
        EXPECT_EQ(s.GetOutputRate(), rate);
    }
    // An unsupported rate falls back to 32000 even when another rate was set before, whereas a
    // refused language leaves the old one in place.
    for (int rate : {0, 8000, 96000, -1}) {
        s.SetOutputRate(rate);
        EXPECT_EQ(s.GetOutputRate(), 32000) << rate;
    }
}

TEST(ZrPlaySettings, RamInUseNeverGoesBelowZero)
{
    CZrPlaySettings s;
    s.AddRamInUse(100);
    s.SubtractRamInUse(40);
    EXPECT_EQ(s.GetRamInUse(), 60u);
    // Taking 61 from 60 stops at 0; the unsigned counter must not wrap round to a huge value.
    s.SubtractRamInUse(61);
    EXPECT_EQ(s.GetRamInUse(), 0u);
    s.AddRamInUse(10);
    s.SetStreamPcmReserve(2);
    // The reserve is given in KB and added to the counter, so 2 counts as 2048 bytes, and
    // ClearRamInUse leaves it alone.
    EXPECT_EQ(s.GetRamUse(), 10u + 2048u);
    s.ClearRamInUse();
    EXPECT_EQ(s.GetRamUse(), 2048u);
}
