/*
 * Checks how the 49 stream-PCM slots map to keys, and what storing a wave in a slot and resetting
 * it change. Slots count from 1, and 255 stands for no slot or no program.
 */
#include "core/voices/stream_pcm_slots.h"

#include <gtest/gtest.h>

TEST(StreamPcmSlots, KeysOfTheSlotsAfterReset)
{
    CStreamPcmSlots slots;
    struct Case { int key; int slot; };
    // The cases sit at the edges of two key ranges: keys 0 to 12 fit slot = key + 1, and keys 92
    // to 127 fit slot = key - 78, so 127 gives 49.
    const Case cases[] = {{0, 1}, {12, 13}, {13, 255}, {50, 255}, {91, 255}, {92, 14}, {127, 49}, {-1, 255}, {128, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(slots.FindSlotByKey(c.key), c.slot);
    }
    EXPECT_EQ(CStreamPcmSlots::GetSlotCount(), 49);
    for (int slot = 1; slot <= 49; ++slot) {
        EXPECT_TRUE(slots.GetSlot(slot)->IsEmpty());
        EXPECT_EQ(slots.GetSlotProgram(slot), 255);
        // Going from slot to key and back also proves that no two slots share a key.
        EXPECT_EQ(CStreamPcmSlots::SlotOfKey(slots.GetSlotKey(slot)), slot);
    }
    EXPECT_EQ(slots.GetSlot(50), nullptr);
    EXPECT_EQ(slots.GetSlot(-1), nullptr);
    EXPECT_EQ(slots.GetSlotProgram(50), 255);
}

TEST(StreamPcmSlots, SetSlotWaveAndResetSlot)
{
    CStreamPcmSlots slots;
    CWaveItem wave;
    const uint8_t samples[] = {1, 2, 3, 4};
    wave.SetData(samples, sizeof samples);
    wave.SetSamplingRate(16000);
    wave.SetStereo(1);
    // Key 60 belongs to no slot and program 9 differs from the stored 0, so a plain copy would
    // show.
    wave.SetKey(60);
    wave.SetProgram(9);

    EXPECT_EQ(slots.SetSlotWave(0, wave), 0);
    EXPECT_EQ(slots.SetSlotWave(50, wave), 0);
    ASSERT_EQ(slots.SetSlotWave(49, wave), 1);
    const CWaveItem* item = slots.GetSlot(49);
    EXPECT_EQ(item->GetBankMSB(), 125);
    EXPECT_EQ(item->GetBankLSB(), 0);
    EXPECT_EQ(item->GetProgram(), 0);
    EXPECT_EQ(item->GetKey(), 127); // the slot's own key, not the wave's
    EXPECT_EQ(item->GetSamplingRate(), 16000);
    EXPECT_EQ(item->IsStereo(), 1);
    ASSERT_EQ(item->GetDataSize(), 4u);
    EXPECT_NE(item->GetData(), wave.GetData());
    EXPECT_EQ(slots.GetSlotProgram(49), 0);

    slots.ResetSlot(49);
    // The pointer taken before the reset is read again: the slot's item is cleared in place.
    EXPECT_TRUE(item->IsEmpty());
    EXPECT_EQ(item->GetDataSize(), 0u);
    EXPECT_EQ(item->GetKey(), 127);
    EXPECT_EQ(item->GetSamplingRate(), 16000); // only the assignment and samples go
}
