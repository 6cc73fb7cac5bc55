/*
 * Tests the song setup: per-channel values, wave pan slots, and tables of pointers to voices,
 * waves and basic waveforms. Items put in with the setters stay the caller's, and CopyShared, the
 * copy constructor and assignment pass on the same pointers, so those setups must not outlive the
 * items. CopyDeep clones the items and makes the target their owner, which IsOwner reports. The
 * other tests cover the defaults, the 272-byte channel block and the search for a voice by wave
 * id.
 */
#include "core/chunks/setup_data.h"

#include "core/chunks/named_block.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A setup data that owns one voice, one wave (in slot 49) and one basic
// waveform, made through CopyDeep from a view on local items.
struct OwningSetup {
    // The order matters: members are destroyed last to first, so both setups are gone before the
    // local items that the view points to.
    CVoiceItem voice;
    CWaveItem wave;
    CNamedBlock block;
    CSetupData view;
    CSetupData owning;
    OwningSetup()
    {
        const uint8_t bytes[] = {1, 2, 3};
        wave.SetData(bytes, 3);
        block.SetData(bytes, 3);
        block.SetName("w15");
        // The tests below look the items up under these slots: voice 4, wave 49, basic waveform
        // 15.
        view.SetVoice(4, &voice);
        view.SetWave(49, &wave);
        view.SetBasicWave(15, &block);
        owning.CopyDeep(view);
    }
};

} // namespace

// Only the constructor runs here; Reset on a filled object is covered by the last case of the
// ownership test. 255 marks an unset byte, while the wider VAM value uses -1.
TEST(SetupData, ResetGivesTheDefaults)
{
    CSetupData s;
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(s.GetChannelBankMSB(ch), 255);
        EXPECT_EQ(s.GetChannelBankLSB(ch), 255);
        EXPECT_EQ(s.GetChannelProgram(ch), 255);
        EXPECT_EQ(s.GetChannelVolume(ch), 255);
        EXPECT_EQ(s.GetVolumePending(ch), 0);
        EXPECT_EQ(s.GetChannelVamIndex(ch), 255);
        EXPECT_EQ(s.GetChannelVamValue(ch), -1);
        EXPECT_EQ(s.GetChannelStatus(ch), 0);
        EXPECT_EQ(s.GetChannelState(ch), 0);
    }
    EXPECT_EQ(s.GetMasterVolume(), 100);
    EXPECT_EQ(s.GetStreamPcmSetting(), 255);
    EXPECT_EQ(s.GetTimebase(), 480);
    EXPECT_EQ(s.GetGVChannel(), 255);
    EXPECT_EQ(s.IsOwner(), 0);
    // The bound is inclusive: slots 0 to 49 make 50 entries.
    for (int slot = 0; slot <= 49; ++slot) {
        EXPECT_EQ(s.GetWavePanMode(slot), 255);
        EXPECT_EQ(s.GetWavePanValue(slot), 255);
        EXPECT_EQ(s.GetWavePanPending(slot), 0);
        EXPECT_EQ(s.GetWave(slot), nullptr);
    }
    for (int i = 0; i < 128; ++i) EXPECT_EQ(s.GetVoice(i), nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s.GetBasicWave(i), nullptr);
}

TEST(SetupData, SlotFortyNineHasItsOwnEntries)
{
    CSetupData s;
    CWaveItem w48, w49;
    s.SetWavePan(48, 0, 10);
    s.SetWavePan(49, 2, 99);
    s.SetWavePanPending(49, 1);
    s.SetWave(48, &w48);
    s.SetWave(49, &w49);
    EXPECT_EQ(s.GetWavePanMode(48), 0);
    EXPECT_EQ(s.GetWavePanValue(48), 10);
    EXPECT_EQ(s.GetWavePanPending(48), 0);
    EXPECT_EQ(s.GetWavePanMode(49), 2);
    EXPECT_EQ(s.GetWavePanValue(49), 99);
    EXPECT_EQ(s.GetWavePanPending(49), 1);
    EXPECT_EQ(s.GetWave(48), &w48);
    EXPECT_EQ(s.GetWave(49), &w49);

    CSetupData copy;
    copy.CopyShared(s);
    EXPECT_EQ(copy.GetWave(49), &w49);
    EXPECT_EQ(copy.GetWavePanValue(49), 99);
    EXPECT_EQ(copy.GetWavePanPending(49), 1);
    // Outside the table nothing is stored or read.
    s.SetWavePan(50, 0, 1);
    // 255 is also the default of a valid slot, so a caller cannot tell "out of range" from "not
    // set".
    EXPECT_EQ(s.GetWavePanMode(50), 255);
    EXPECT_EQ(s.GetWave(50), nullptr);
}

TEST(SetupData, ChannelBlockFollowsTheBankRules)
{
    CSetupData s;
    // The bank MSB decides what reaches the block. With 125, program 5 moves into the bank byte as
    // 0x80 + 5 = 0x85. With 124, LSB 3 and program 40 pass unchanged. With 0, the program stays
    // but LSB 9 is written as 0. With 255 or 1, both bytes are 0, even though a program was set.
    s.SetChannelBankMSB(0, 125); s.SetChannelProgram(0, 5);
    s.SetChannelBankMSB(1, 124); s.SetChannelBankLSB(1, 3); s.SetChannelProgram(1, 40);
    s.SetChannelProgram(2, 7);  // MSB 255
    s.SetChannelBankMSB(3, 0); s.SetChannelBankLSB(3, 9); s.SetChannelProgram(3, 20);
    s.SetChannelBankMSB(4, 1); s.SetChannelProgram(4, 20);
    s.SetChannelVolume(5, 90);
    // The block has one byte per channel for this, so it carries the low byte 0x02, while the
    // getter still returns the full 0x102.
    s.SetChannelVamIndexAndValue(6, 0x102);
    s.SetChannelStatus(7, 0x41);
    s.SetChannelWord(8, 0x11223344u);
    s.SetVoiceRowByte(127, 0x5A);

    // Layout by offset: 0 bank, 16 program, 32 volume and 48 VAM index, 16 bytes each; 64 the 128
    // voice row bytes; 192 the 16 status bytes; 208 sixteen 4-byte words, ending at 272.
    uint8_t block[272];
    // None of the values set above, nor a default, yields 0xCC, so a 0xCC left at the end means a
    // byte that was skipped.
    std::memset(block, 0xCC, sizeof block);
    EXPECT_EQ(s.BuildChannelBlock(block), block);
    EXPECT_EQ(block[0], 0x85);
    EXPECT_EQ(block[16], 13);
    EXPECT_EQ(block[1], 3);
    EXPECT_EQ(block[17], 40);
    EXPECT_EQ(block[2], 0);
    EXPECT_EQ(block[18], 0);
    EXPECT_EQ(block[3], 0);
    EXPECT_EQ(block[19], 20);
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(block[20], 0);
    EXPECT_EQ(block[32 + 5], 90);
    EXPECT_EQ(block[32 + 0], 255);
    EXPECT_EQ(block[48 + 6], 0x02);
    EXPECT_EQ(s.GetChannelVamValue(6), 0x102);
    EXPECT_EQ(block[192 + 7], 0x41);
    uint32_t word = 0;
    // Channel 8's word sits at 208 + 4 * 8 = 240, in the machine's own byte order; memcpy avoids
    // an unaligned read.
    std::memcpy(&word, block + 208 + 4 * 8, 4);
    EXPECT_EQ(word, 0x11223344u);
    EXPECT_EQ(block[64 + 127], 0x5A);
    for (int i = 0; i < 272; ++i) EXPECT_NE(block[i], 0xCC) << i;  // every byte written
}

TEST(SetupData, CopySharedMakesAViewAndCopyDeepOwnsCopies)
{
    CVoiceItem voice;
    CSetupData src;
    src.SetVoice(3, &voice);
    src.SetChannelProgram(2, 11);
    src.SetMasterVolume(77);
    src.SetChannelVamIndexAndValue(1, 5);
    src.SetChannelWord(0, 42);

    CSetupData shared;
    EXPECT_EQ(&shared.CopyShared(src), &shared);
    EXPECT_EQ(shared.IsOwner(), 0);
    EXPECT_EQ(shared.GetVoice(3), &voice);
    EXPECT_EQ(shared.GetChannelProgram(2), 11);
    EXPECT_EQ(shared.GetMasterVolume(), 77);
    EXPECT_EQ(shared.GetChannelVamIndex(1), 5);
    EXPECT_EQ(shared.GetChannelVamValue(1), -1);  // the word is not copied
    // The channel word set to 42 in the source stays behind too, so a shared copy does not equal
    // its source in every field.
    EXPECT_EQ(shared.GetChannelWord(0), 0u);

    CSetupData deep;
    deep.CopyDeep(src);
    EXPECT_EQ(deep.IsOwner(), 1);
    ASSERT_NE(deep.GetVoice(3), nullptr);
    // A different address shows the voice was cloned; the empty slot 4 stays null.
    EXPECT_NE(deep.GetVoice(3), &voice);
    EXPECT_EQ(deep.GetVoice(4), nullptr);
}

TEST(SetupData, CopiesIntoOwningObjectsNeverDeleteTwiceOrLeak)
{
    // Each case ends with both objects destroyed; the sanitizers catch a
    // double delete or a leak.
    {
        OwningSetup s;
        // The copy is declared after its source and so is destroyed first, while the items it
        // points to still exist.
        CSetupData copy(s.owning);  // a view on the owned items
        EXPECT_EQ(copy.IsOwner(), 0);
        EXPECT_EQ(copy.GetWave(49), s.owning.GetWave(49));
    }
    {
        OwningSetup s;
        CSetupData assigned;
        assigned = s.owning;
        EXPECT_EQ(assigned.IsOwner(), 0);
        EXPECT_EQ(s.owning.IsOwner(), 1);
    }
    {
        OwningSetup s;
        s.owning.CopyShared(s.view);  // releases its copies, becomes a view
        EXPECT_EQ(s.owning.IsOwner(), 0);
        // The pointer is now the local voice, which this setup must not delete, so the owner flag
        // has to be cleared along with the release.
        EXPECT_EQ(s.owning.GetVoice(4), &s.voice);
    }
    {
        OwningSetup s;
        OwningSetup t;
        s.owning.CopyDeep(t.owning);  // releases its copies, owns new ones
        EXPECT_EQ(s.owning.IsOwner(), 1);
        EXPECT_NE(s.owning.GetWave(49), t.owning.GetWave(49));
        ASSERT_NE(s.owning.GetBasicWave(15), nullptr);
        EXPECT_STREQ(s.owning.GetBasicWave(15)->GetName(), "w15");
    }
    {
        OwningSetup s;
        // Releasing the old items before cloning would read freed memory here, as source and
        // target are the same.
        s.owning.CopyDeep(s.owning);  // copying from itself keeps it whole
        EXPECT_EQ(s.owning.IsOwner(), 1);
        ASSERT_NE(s.owning.GetWave(49), nullptr);
        EXPECT_EQ(s.owning.GetWave(49)->GetDataSize(), 3u);
    }
    {
        OwningSetup s;
        CSetupData owner2;
        owner2.CopyDeep(s.view);
        owner2 = s.owning;  // releases its own copies first
        EXPECT_EQ(owner2.IsOwner(), 0);
    }
    {
        OwningSetup s;
        // Pointers and owner flag must go together: a flag left over pointers already released
        // would make the destructor delete them again.
        s.owning.Reset();
        EXPECT_EQ(s.owning.IsOwner(), 0);
        EXPECT_EQ(s.owning.GetVoice(4), nullptr);
    }
}

TEST(SetupData, FindsRamWavePcmVoicesByWaveId)
{
    CVoiceItem fm, rom, ram, other;
    fm.SetWaveId(5);  // FM voices never count
    rom.SetKind(1); rom.SetRomWave(1); rom.SetWaveId(5);
    ram.SetKind(1); ram.SetRomWave(0); ram.SetWaveId(5);
    other.SetKind(1); other.SetWaveId(6);
    CSetupData s;
    s.SetVoice(0, &fm);
    s.SetVoice(1, &rom);
    s.SetVoice(2, &other);
    s.SetVoice(3, &ram);
    // The FM voice in slot 0 and the ROM voice in slot 1 carry id 5 as well and come first, so the
    // search has to pass over both to reach slot 3.
    EXPECT_EQ(s.FindVoiceByWaveId(5), &ram);
    EXPECT_EQ(s.FindVoiceByWaveId(7), nullptr);

    const uint8_t samples[] = {1, 2, 3, 4};
    // The samples go to the voice this same search finds, which also takes 5 as its wave number;
    // the others keep no data.
    EXPECT_EQ(s.SetWaveDataForWaveId(5, samples, 4), 1);
    EXPECT_EQ(ram.GetWaveNo(), 5u);
    EXPECT_EQ(ram.GetWaveDataSize(), 4u);
    EXPECT_EQ(rom.GetWaveDataSize(), 0u);
    EXPECT_EQ(other.GetWaveDataSize(), 0u);
}
