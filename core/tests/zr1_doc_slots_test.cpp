/*
 * Exercises the document's slot tables (stream-PCM slots, basic waves, voice map entries) and the
 * two forms in which they leave the document: a CSetupData that points at the document's objects,
 * and a 272-byte block. Tests fill the tables through the fixture's document, then compare the
 * result by pointer or by byte offset. Several also check that building the output leaves the
 * document's own set-up unchanged. The layout of the block's upper part depends on the chip mode,
 * so those tests replace the document through NewDoc first.
 */
#include "core/document/zr1_doc.h"

#include "doc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Map() asks doc on each call instead of keeping a reference, so it still reaches the right map
// after a test has called NewDoc.
struct SlotsTest : DocFixture {
    SlotsTest() : DocFixture(chip::kZr5) {}

    CVoiceAssignMap& Map() { return doc->GetVoiceAssignMap(); }
    void SetEntry(int i, int msb, int lsb, int program)
    {
        Map().SetBankMSB(i, static_cast<uint8_t>(msb));
        Map().SetBankLSB(i, static_cast<uint8_t>(lsb));
        Map().SetProgram(i, static_cast<uint8_t>(program));
    }
    static CNamedBlock Block(const char* name, uint8_t fill)
    {
        CNamedBlock b;
        const uint8_t data[4] = {fill, fill, fill, fill};
        b.SetData(data, sizeof data);
        b.SetName(name);
        return b;
    }
};

} // namespace

TEST_F(SlotsTest, ResetBindsTheSlotsToTheirKeys)
{
    CStreamPcmSlots& slots = doc->GetStreamPcmSlots();
    // Keys and slot numbers differ: key 12 belongs to slot 13 and key 92 to slot 14. 255 means
    // that no slot has the key.
    EXPECT_EQ(slots.FindSlotByKey(12), 13);
    EXPECT_EQ(slots.FindSlotByKey(92), 14);
    EXPECT_EQ(slots.FindSlotByKey(50), 255);
    CWaveItem wave;
    slots.SetSlotWave(5, wave);
    // A slot with a wave reports program 0 here; after the reset has emptied it, it reports 255.
    EXPECT_EQ(doc->GetSlotProgram(5), 0);
    doc->DeleteContents();
    EXPECT_EQ(doc->GetSlotProgram(5), 255);
}

TEST_F(SlotsTest, BasicWavesAreCopiedAndDeleted)
{
    EXPECT_EQ(doc->GetBasicWave(15), nullptr);
    CNamedBlock wave = Block("soft", 7);
    EXPECT_EQ(doc->SetBasicWave(15, &wave), 1);
    CNamedBlock* held = doc->GetBasicWave(15);
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, &wave);
    EXPECT_STREQ(held->GetName(), "soft");
    EXPECT_EQ(held->GetDataSize(), 4);
    EXPECT_EQ(held->GetData()[3], 7);
    CNamedBlock other = Block("hard", 9);
    doc->SetBasicWave(15, &other);
    EXPECT_EQ(doc->GetBasicWave(15), held); // the block is kept and refilled
    EXPECT_EQ(held->GetData()[0], 9);
    EXPECT_EQ(doc->SetBasicWave(15, nullptr), 1);
    EXPECT_EQ(doc->GetBasicWave(15), nullptr);
    // The slots run from 0 to 31. Setting slot 32 still returns 1 but stores nothing, so the
    // return value does not tell whether a wave was kept.
    EXPECT_EQ(doc->SetBasicWave(32, &wave), 1);
    EXPECT_EQ(doc->GetBasicWave(32), nullptr);
}

TEST_F(SlotsTest, MissingUserWaveformsFallBackToWaveZero)
{
    const CNamedBlock wave = Block("w", 1);
    // Waves 15, 23 and 31 exist at first, so each selection made below is valid until 23 is
    // deleted.
    for (int w : {15, 23, 31}) doc->SetBasicWave(w, &wave);
    // User FM voices in entries 1 and 2; entry 3 is a preset voice.
    for (int i = 1; i <= 3; ++i) {
        SetEntry(i, i == 3 ? 0 : 124, 1, i);
        CVoiceItem* v = Map().GetVoiceItem(i);
        v->SetBankMSB(i == 3 ? 0 : 124);
        v->SetBankLSB(1);
        v->SetAlgorithm(4);
        v->SetWaveSelect(1, 23);
        v->SetWaveSelect(2, 15);
        v->SetWaveSelect(4, 23);
    }
    EXPECT_EQ(doc->DropMissingBasicWaves(nullptr), 1);
    EXPECT_TRUE(services.app.messageIds.empty()); // all three there: nothing to do

    // With wave 23 gone, the selections of 23 in entries 1 and 2 become 0, while 15 stays because
    // that wave still exists. Two voices change but one message is posted. The call returns 1
    // either way, so the message list is what shows whether anything was replaced.
    doc->SetBasicWave(23, nullptr);
    EXPECT_EQ(doc->DropMissingBasicWaves(nullptr), 1);
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7185});
    for (int i = 1; i <= 2; ++i) {
        const CVoiceItem* v = Map().GetVoiceItem(i);
        EXPECT_EQ(v->GetWaveSelect(1), 0u);
        EXPECT_EQ(v->GetWaveSelect(2), 15u);
        EXPECT_EQ(v->GetWaveSelect(4), 0u);
    }
    EXPECT_EQ(Map().GetVoiceItem(3)->GetWaveSelect(1), 23u); // not a user voice

    // Nothing left to change: no second message.
    EXPECT_EQ(doc->DropMissingBasicWaves(nullptr), 1);
    EXPECT_EQ(services.app.messageIds.size(), 1u);

    // A voice passed in is checked itself, though it is not in the map and gets no bank here: 23
    // is still missing and becomes 0, 31 exists and stays.
    CVoiceItem loose;
    loose.SetWaveSelect(2, 31);
    loose.SetWaveSelect(1, 23);
    doc->DropMissingBasicWaves(&loose);
    EXPECT_EQ(loose.GetWaveSelect(1), 0u);
    EXPECT_EQ(loose.GetWaveSelect(2), 31u);
}

TEST_F(SlotsTest, SetupDataCarriesWhatTheSongUses)
{
    SetEntry(4, 124, 1, 4);
    SetEntry(5, 124, 1, 5);
    // Channel 2 now plays entry 4. Entry 5 has the same bank but no channel, which is why its
    // voice is left out of the result.
    doc->SetChannelUse(2, 4);
    services.app.masterVolume = 77;
    CWaveItem wave;
    const uint8_t samples[] = {1, 2};
    wave.SetData(samples, sizeof samples);
    doc->GetStreamPcmSlots().SetSlotWave(49, wave);
    doc->GetStreamPcmSlots().SetSlotWave(1, wave);
    doc->GetSetup().SetWavePan(2, 0, 64);
    // Slot 2 has a pan value but no wave, slot 1 has a wave. Both are marked pending, so the
    // result shows that the mark is dropped for the empty slot while its pan value of 64 is still
    // carried over.
    doc->GetSetup().SetWavePanPending(2, 1);
    doc->GetSetup().SetWavePanPending(1, 1);
    const CNamedBlock block = Block("w", 3);
    doc->SetBasicWave(23, &block);

    CSetupData out;
    ASSERT_EQ(doc->GetSetupData(out), 1);
    // The result borrows the document's voices and waves, as the pointer comparisons show, so it
    // must not be used after the document has released them.
    EXPECT_EQ(out.IsOwner(), 0);
    EXPECT_EQ(out.GetVoice(4), Map().GetVoiceItem(4));
    EXPECT_EQ(out.GetVoice(5), nullptr); // no channel plays it
    EXPECT_EQ(out.GetVoice(0), nullptr);
    EXPECT_EQ(out.GetWave(49), doc->GetStreamPcmSlots().GetSlot(49)); // slot 49 has its own place
    EXPECT_EQ(out.GetWave(1), doc->GetStreamPcmSlots().GetSlot(1));
    EXPECT_EQ(out.GetWave(2), nullptr);
    EXPECT_EQ(out.GetWavePanPending(2), 0); // an empty slot has nothing pending
    EXPECT_EQ(out.GetWavePanValue(2), 64);
    EXPECT_EQ(out.GetWavePanPending(1), 1);
    EXPECT_EQ(out.GetBasicWave(23), doc->GetBasicWave(23));
    EXPECT_EQ(out.GetBasicWave(15), nullptr);
    // The 77 came from the application services and went into the result alone.
    EXPECT_EQ(out.GetMasterVolume(), 77);
    // The document's own setup is left as it was.
    EXPECT_EQ(doc->GetSetup().GetWavePanPending(2), 1);
    EXPECT_EQ(doc->GetSetup().GetMasterVolume(), 100);
}

TEST_F(SlotsTest, SetupBlockChannelBytesAndMutes)
{
    SetEntry(7, 125, 0, 5);
    SetEntry(8, 124, 3, 40);
    doc->SetChannelEntry(2, 7);
    doc->SetChannelEntry(3, 8);
    // Bank 255 makes the channel's bank and program bytes 0 in the block, even though program 9 is
    // set.
    doc->GetSetup().SetChannelBankMSB(4, 255);
    doc->GetSetup().SetChannelProgram(4, 9);
    for (int ch = 0; ch < 16; ++ch) doc->GetSetup().SetChannelVolume(ch, static_cast<uint8_t>(100 + ch));
    doc->SetChannelMute(5, 1);
    doc->SetChannelMute(15, 1);

    uint8_t block[272];
    // The filler makes a byte that was never written differ from an expected 0.
    std::memset(block, 0xEE, sizeof block);
    EXPECT_EQ(doc->GetSetupBlock(block, 1), block);
    // The first 64 bytes are four rows of 16, one byte per channel: bank at 0, program at 16,
    // volume at 32, map entry at 48. Bank 125 with program 5 is recoded to 0x85 and 13, whereas
    // bank 124 gives its LSB 3 and program 40 unchanged.
    EXPECT_EQ(block[2], 0x85);
    EXPECT_EQ(block[16 + 2], 13);
    EXPECT_EQ(block[3], 3);
    EXPECT_EQ(block[16 + 3], 40);
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(block[16 + 4], 0);
    EXPECT_EQ(block[48 + 2], 7);
    for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(block[32 + ch], 100 + ch) << ch;

    // With 0 as the second argument, muted channels get volume 0 in the block; with 1, as above,
    // mutes are ignored.
    doc->GetSetupBlock(block, 0);
    for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(block[32 + ch], ch == 5 || ch == 15 ? 0 : 100 + ch) << ch;
    EXPECT_EQ(doc->GetSetup().GetChannelVolume(5), 105); // only the block is changed
}

TEST_F(SlotsTest, SetupBlockOfZr1HoldsTheVoiceRows)
{
    NewDoc(chip::kZr1);
    uint8_t record[CVoiceAssignMap::kZr1VoiceSize];
    // Each record byte holds its index plus one, so a value in the block names its source: 33 is
    // byte 32, and 21 to 32 are bytes 20 to 31.
    for (int k = 0; k < CVoiceAssignMap::kZr1VoiceSize; ++k) record[k] = static_cast<uint8_t>(k + 1);
    ASSERT_EQ(doc->AssignVoiceZR12(2, 1, 30), 1);
    Map().SetZr1Voice(2, record);

    uint8_t block[272];
    doc->GetSetupBlock(block, 1);
    // Rows of 16 bytes start at offset 64, one per map entry, so entry 2 is at 96.
    const uint8_t* row = block + 64 + 16 * 2;
    EXPECT_EQ(row[0], 2);
    EXPECT_EQ(row[1], 1);
    EXPECT_EQ(row[2], 30);
    EXPECT_EQ(row[3], 33); // record byte 32
    for (int k = 0; k < 12; ++k) EXPECT_EQ(row[4 + k], 21 + k) << k;
    // A free entry still carries its own number, followed by 255 twice.
    const uint8_t* free = block + 64 + 16 * 5;
    EXPECT_EQ(free[0], 5);
    EXPECT_EQ(free[1], 255);
    EXPECT_EQ(free[2], 255);
}

TEST_F(SlotsTest, SetupBlockOfZr2NamesTheVoicesByEntry)
{
    NewDoc(chip::kZr2);
    // Editing one parameter is enough for an entry to count as holding a voice.
    Map().GetZr2VoicePtr(3)->SetALG(1);
    Map().GetZr2VoicePtr(15)->SetOpTL(1, 20);
    doc->GetSetup().SetChannelStatus(6, 0x0C);

    uint8_t block[272];
    doc->GetSetupBlock(block, 1);
    for (int i = 0; i < 16; ++i) {
        uint32_t word;
        // The 16 words fill bytes 208 to 271. Each holds the entry number plus one, so entry 3
        // gives 4 and 0 is left to mean no voice. memcpy avoids an unaligned read.
        std::memcpy(&word, block + 208 + 4 * i, 4);
        EXPECT_EQ(word, i == 3 ? 4u : i == 15 ? 16u : 0u) << i;
        EXPECT_EQ(block[192 + i], 0) << i;
    }
    EXPECT_EQ(doc->GetSetup().GetChannelStatus(6), 0x0C);
}

TEST_F(SlotsTest, SettingsForwardToTheSetupData)
{
    EXPECT_EQ(doc->GetStreamPcmSetting(), 255);
    EXPECT_EQ(doc->SetStreamPcmSetting(2), 1);
    EXPECT_EQ(doc->GetSetup().GetStreamPcmSetting(), 2);
    doc->GetSetup().SetChannelState(4, 2);
    EXPECT_EQ(doc->GetSetupByte(4), 2);
    for (ChipMode mode : {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5}) {
        // The mode is read from the services on each call, so one document can answer for all of
        // them.
        services.app.zrMode = mode;
        EXPECT_EQ(doc->IsStreamPcmModeSupported(), 1);
    }
    services.app.zrMode = chip::FromNumber(4); // no chip mode
    EXPECT_EQ(doc->IsStreamPcmModeSupported(), 0);
}
