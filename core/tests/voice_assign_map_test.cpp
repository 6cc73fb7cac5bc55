/*
 * Checks a table of 512 voice entries, and the bank of FM records with the same word layout,
 * through their setters, getters and searches. An entry has an identity (bank MSB and LSB,
 * program, drum key) and holds a voice in several chip formats; storing a whole voice stamps the
 * entry's identity on it, while the sound-only copies leave name and identity alone. Searches and
 * uniqueness tests depend on the chip mode, and the extra drum voices also on contents class and
 * maker, which are read from the fake application services. Those values must therefore be set
 * before the call.
 */
#include "core/voices/voice_assign_map.h"

#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct VamTest : ::testing::Test {
    ScopedFakeServices services;
    // 120 KB of voices: kept off the stack.
    std::unique_ptr<CVoiceAssignMap> owned = std::make_unique<CVoiceAssignMap>();
    // Declared after the owner because members are initialised in order of declaration; the other
    // way round this would bind through a pointer not yet made.
    CVoiceAssignMap& map = *owned;

    // Sets the identity alone and leaves the entry's voices as they are. Tests that store a voice
    // call this first, since the voice takes over the identity the entry has at that moment.
    void SetEntry(int i, int msb, int lsb, int program, int key)
    {
        map.SetBankMSB(i, static_cast<uint8_t>(msb));
        map.SetBankLSB(i, static_cast<uint8_t>(lsb));
        map.SetProgram(i, static_cast<uint8_t>(program));
        map.SetDrumKey(i, static_cast<uint8_t>(key));
    }
};

} // namespace

TEST(FmVoiceBankTest, RecordsOutsideTheBankGiveRecordZero)
{
    CFmVoiceBank bank;
    // An index on either side of the bank falls back to record 0 instead of null, so callers get a
    // readable record but cannot tell from it that the index was wrong.
    EXPECT_EQ(bank.GetEntry(128), bank.GetEntry(0));
    EXPECT_EQ(bank.GetEntry(-1), bank.GetEntry(0));
    // Records lie end to end, so one can be reached by multiplying its number by the record size.
    EXPECT_EQ(bank.GetEntry(127) - bank.GetEntry(0), 127 * CFmVoiceBank::kVoiceSize);
    EXPECT_EQ(bank.GetEntry(0), bank.GetVoiceTable());
}

TEST(FmVoiceBankTest, ParameterWordsAreBigEndianAtBytes20And24)
{
    CFmVoiceBank bank;
    bank.SetParamWord(3, 0, 0x11223344u);
    bank.SetParamWord(3, 1, 0xA0B0C0D0u);
    const uint8_t* record = bank.GetEntry(3);
    const uint8_t expected[8] = {0x11, 0x22, 0x33, 0x44, 0xA0, 0xB0, 0xC0, 0xD0};
    EXPECT_EQ(std::memcmp(record + 20, expected, 8), 0);
    EXPECT_EQ(bank.GetParamWord(3, 0), 0x11223344u);
    EXPECT_EQ(bank.GetParamWord(3, 1), 0xA0B0C0D0u);
    // Nothing else of the record or its neighbours moved.
    for (int b : {0, 19, 28, 32}) EXPECT_EQ(record[b], 0) << b;
    // Byte 32 of the record before and byte 0 of the one after would show a write with a wrong
    // record offset.
    EXPECT_EQ(bank.GetEntry(2)[32], 0);
    EXPECT_EQ(bank.GetEntry(4)[0], 0);
}

TEST_F(VamTest, NewMapHoldsOnlyFreeEntriesWithDefaultVoices)
{
    // The probes sit on both sides of the borders: 127 and 128 at the end of the melody entries,
    // 255 and 256 at the range end, and 511 as the last entry.
    for (int i : {0, 127, 128, 255, 256, 511}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(map.IsFree(i));
        EXPECT_EQ(map.GetBankMSB(i), 255);
        EXPECT_EQ(map.GetBankLSB(i), 255);
        EXPECT_EQ(map.GetDrumKey(i), 0);
        EXPECT_TRUE(map.GetVoiceItem(i)->IsDefault());
        EXPECT_TRUE(map.GetZr2VoicePtr(i)->IsEmpty());
        EXPECT_FALSE(map.IsPcmVoice(i));
    }
    EXPECT_EQ(CVoiceAssignMap::GetMelodyCount(), 128);
    EXPECT_EQ(CVoiceAssignMap::GetRangeEnd(), 256);
}

TEST_F(VamTest, ANewMapEqualsAChangedMapResetInFull)
{
    // Read through a const view first: nothing written yet, every ZR-1
    // record zero and every ZR-2 voice empty; one written entry leaves the
    // others so.
    const CVoiceAssignMap& view = map;
    const uint8_t zero[CVoiceAssignMap::kZr1VoiceSize] = {};
    for (int i : {0, 255, 511}) {
        EXPECT_EQ(std::memcmp(view.GetZr1VoicePtr(i), zero, sizeof zero), 0) << i;
        EXPECT_TRUE(view.GetZr2VoicePtr(i)->IsEmpty()) << i;
        CZR2FmVoice out;
        // The name is set beforehand so that the copy has to overwrite it; an empty voice that was
        // merely skipped would leave "x" behind.
        out.SetNameText("x");
        ASSERT_EQ(view.GetZr2Voice(out, i), 1);
        EXPECT_TRUE(out.IsEmpty()) << i;
        EXPECT_EQ(out.GetName(), "") << i;
    }
    uint8_t written[CVoiceAssignMap::kZr1VoiceSize];
    std::memset(written, 0x11, sizeof written);
    ASSERT_EQ(map.SetZr1Voice(5, written), 1);
    EXPECT_EQ(std::memcmp(view.GetZr1VoicePtr(5), written, sizeof written), 0);
    EXPECT_EQ(std::memcmp(view.GetZr1VoicePtr(6), zero, sizeof zero), 0);
    map.ResetEntry(5);
    EXPECT_EQ(std::memcmp(view.GetZr1VoicePtr(5), zero, sizeof zero), 0);

    // Every entry and part cell of a changed map, then reset.
    auto changed = std::make_unique<CVoiceAssignMap>();
    uint8_t record[CVoiceAssignMap::kZr1VoiceSize];
    std::memset(record, 0x5A, sizeof record);
    CZR2FmVoice zr2;
    zr2.SetNameText("Changed");
    CVoiceItem voice;
    voice.SetKind(1);
    // The values written differ from those of a free entry, such as bank 255 and drum key 0, so a
    // field the reset forgets shows up in the comparison with the untouched map.
    for (int i = 0; i < CVoiceAssignMap::kEntries; ++i) {
        changed->SetBankMSB(i, 1);
        changed->SetBankLSB(i, 2);
        changed->SetProgram(i, 3);
        changed->SetDrumKey(i, 4);
        changed->SetZr1Voice(i, record);
        changed->SetZr2Voice(i, zr2);
        changed->SetVoiceItem(i, voice);
    }
    for (int ch = 0; ch < CVoiceAssignMap::kPartChannels; ++ch)
        for (int e = 0; e < CVoiceAssignMap::kMelodyCount; ++e) changed->SetPartSelection(ch, e, 2);
    // With 0 the entries are cleared as well; a nonzero argument keeps them.
    changed->ResetAll(0);

    for (int i = 0; i < CVoiceAssignMap::kEntries; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.GetBankMSB(i), changed->GetBankMSB(i));
        EXPECT_EQ(map.GetBankLSB(i), changed->GetBankLSB(i));
        EXPECT_EQ(map.GetProgram(i), changed->GetProgram(i));
        EXPECT_EQ(map.GetDrumKey(i), changed->GetDrumKey(i));
        EXPECT_EQ(std::memcmp(map.GetZr1VoicePtr(i), changed->GetZr1VoicePtr(i), CVoiceAssignMap::kZr1VoiceSize), 0);
        EXPECT_EQ(std::memcmp(map.GetZr2VoicePtr(i)->GetData(), changed->GetZr2VoicePtr(i)->GetData(),
                              CZR2FmVoice::kDataSize), 0);
        // The name is compared separately, because copying the data alone does not carry it.
        EXPECT_EQ(map.GetZr2VoicePtr(i)->GetName(), changed->GetZr2VoicePtr(i)->GetName());
        EXPECT_TRUE(map.GetVoiceItem(i)->IsDefault());
        EXPECT_TRUE(changed->GetVoiceItem(i)->IsDefault());
    }
    for (int ch = 0; ch < CVoiceAssignMap::kPartChannels; ++ch)
        for (int e = 0; e < CVoiceAssignMap::kMelodyCount; ++e) {
            EXPECT_EQ(map.GetPartSelection(ch, e), 0);
            EXPECT_EQ(changed->GetPartSelection(ch, e), 0);
        }
}

TEST_F(VamTest, ResetAllKeepsVoicesOnRequestButAlwaysClearsPartSelections)
{
    SetEntry(7, 124, 0, 3, 0);
    map.SetPartSelection(2, 7, 3);
    // Part selections go even when voices are kept: the 3 chosen for channel 2, entry 7 reads 0
    // afterwards while the entry still has program 3.
    map.ResetAll(1);
    EXPECT_EQ(map.GetProgram(7), 3);
    EXPECT_EQ(map.GetPartSelection(2, 7), 0);
    map.ResetAll(0);
    EXPECT_TRUE(map.IsFree(7));
}

TEST_F(VamTest, IndexesOutsideTheTableReadAsFreeAndAreNotStored)
{
    uint8_t record[33] = {};
    CZR2FmVoice zr2;
    CVoiceItem voice;
    for (int i : {-1, 512, 100000}) {
        SCOPED_TRACE(i);
        // The identity setter returns 1 although nothing is stored, unlike the voice setters
        // below, which return 0. Its result therefore does not tell whether the index was valid.
        EXPECT_EQ(map.SetProgram(i, 4), 1);
        EXPECT_EQ(map.GetProgram(i), 255);
        EXPECT_EQ(map.GetVoiceItem(i), nullptr);
        EXPECT_EQ(map.GetZr2VoicePtr(i), nullptr);
        EXPECT_EQ(map.GetZr1Voice(record, i), 0);
        EXPECT_EQ(map.SetZr1Voice(i, record), 0);
        EXPECT_EQ(map.SetZr2Voice(i, zr2), 0);
        EXPECT_EQ(map.SetVoiceItem(i, voice), 0);
        map.ResetEntry(i);
    }
    map.SetPartSelection(16, 0, 1);
    // 128 is one past the last melody entry. Reads outside the grid give 0, the same as a cell
    // with no selection.
    map.SetPartSelection(0, 128, 1);
    EXPECT_EQ(map.GetPartSelection(16, 0), 0);
    EXPECT_EQ(map.GetPartSelection(0, 128), 0);
}

TEST_F(VamTest, VoiceItemTakesTheEntryIdentityAndSoundCopiesKeepTheHeader)
{
    SetEntry(300, 125, 3, 10, 40);
    CVoiceItem voice;
    voice.SetBankMSB(124);
    voice.SetProgram(99);
    voice.SetName("Marimba");
    voice.SetFeedback(1, 5);
    // The voice's own bank 124 and program 99 give way to the entry's 125 and 10, and the drum key
    // 40 becomes its note. The entry number is split into high and low bytes: 300 is 1 * 256 + 44.
    map.SetVoiceItem(300, voice);
    const CVoiceItem* entry = map.GetVoiceItem(300);
    EXPECT_EQ(entry->GetVoiceNoHigh(), 1u);
    EXPECT_EQ(entry->GetVoiceNoLow(), 44u);
    EXPECT_EQ(entry->GetBankMSB(), 125u);
    EXPECT_EQ(entry->GetBankLSB(), 3u);
    EXPECT_EQ(entry->GetProgram(), 10u);
    EXPECT_EQ(entry->GetNote(), 40u);
    EXPECT_STREQ(entry->GetName(), "Marimba");
    EXPECT_EQ(entry->GetFeedback(1), 5u);

    CVoiceItem pcm;
    pcm.SetKind(1);
    pcm.SetName("Other");
    pcm.SetBankMSB(0);
    pcm.SetPcmAttackRate(3);
    // Copies kind and sound parameters but not the header. The pointer taken earlier sees the
    // change, so the entry's voice is altered in place and not replaced by a new object.
    map.SetVoiceSound(300, pcm);
    EXPECT_TRUE(map.IsPcmVoice(300));
    EXPECT_EQ(entry->GetPcmAttackRate(), 3u);
    EXPECT_STREQ(entry->GetName(), "Marimba");
    EXPECT_EQ(entry->GetBankMSB(), 125u);
}

TEST_F(VamTest, Zr2VoicesCarryEntryBankAndProgramUnlessOnlyTheirDataIsCopied)
{
    SetEntry(9, 2, 0, 17, 0);
    CZR2FmVoice voice;
    voice.SetNameText("Brass");
    voice.SetALG(4);
    voice.SetBankNo(77);
    // The voice number becomes 9 and the bank 2, from the entry's MSB, in place of the 77 set
    // above. The name comes from the voice.
    map.SetZr2Voice(9, voice);
    CZR2FmVoice out;
    ASSERT_EQ(map.GetZr2Voice(out, 9), 1);
    EXPECT_EQ(out.GetVoiceNo(), 9);
    EXPECT_EQ(out.GetBankNo(), 2);
    EXPECT_EQ(out.GetProgramNo(), 17);
    EXPECT_EQ(out.GetName(), "Brass");

    CZR2FmVoice data;
    data.SetNameText("Strings");
    data.SetFB(6);
    // Only the parameters are taken over, so feedback becomes 6 while the entry goes on being
    // called "Brass".
    map.SetZr2VoiceData(9, data);
    EXPECT_EQ(map.GetZr2VoicePtr(9)->GetFB(), 6);
    EXPECT_EQ(map.GetZr2VoicePtr(9)->GetName(), "Brass");
}

TEST_F(VamTest, Zr1ParamsTakeWordsAndRangesAndEnableTheBasicRangeWithTheWordsMultipliers)
{
    uint8_t entry[33];
    // A fill that occurs nowhere in the new record makes the bytes that must survive recognisable
    // afterwards.
    std::memset(entry, 0xEE, sizeof entry);
    map.SetZr1Voice(5, entry);

    uint8_t record[33] = {};
    // The multiple is in the top three bits of a word: 0x60000001 >> 29 is 3, and 0xA0000002 >> 29
    // is 5.
    CFmVoiceBank::SetRecordWord(record, 0, 0x60000001u); // modulator multiple 3
    CFmVoiceBank::SetRecordWord(record, 1, 0xA0000002u); // carrier multiple 5
    record[28] = 0x11;
    record[29] = 0x22;
    record[30] = 0x77; // range 2 disagrees with the words
    record[31] = 0x44;
    record[32] = 0x12; // ranges enabled: 0; basic range 2
    map.SetZr1VoiceParams(5, record);

    uint8_t out[33];
    map.GetZr1Voice(out, 5);
    EXPECT_EQ(CFmVoiceBank::GetRecordWord(out, 0), 0x60000001u);
    EXPECT_EQ(CFmVoiceBank::GetRecordWord(out, 1), 0xA0000002u);
    EXPECT_EQ(out[28], 0x11);
    EXPECT_EQ(out[29], 0x22);
    // The basic range is 2, so byte 28 + 2 is rebuilt from the words, modulator multiple 3 in the
    // high half and carrier multiple 5 in the low. The record's 0x77 is discarded, while the other
    // range bytes are copied.
    EXPECT_EQ(out[30], 0x35);
    // The high half has one enable bit per range, the low half the basic range: 0x12 with bit 4 +
    // 2 added is 0x52.
    EXPECT_EQ(out[31], 0x44);
    EXPECT_EQ(out[32], 0x52); // range 2 enabled beside range 0, basic 2
    // The name and the bytes before the words stay the entry's.
    for (int b = 0; b < 20; ++b) EXPECT_EQ(out[b], 0xEE) << b;
}

TEST_F(VamTest, ExtraDrumVoicesOnlyForTheirInstallationsAndKeys)
{
    struct Case { ChipMode mode; ContentsClass cls; int maker, msb, lsb, program, key; bool extra; };
    // The first four rows are accepted. Most of the others change one condition of the first
    // installation's row: key 35 lies just past the accepted 34, and a different program, LSB,
    // MSB, maker, class or chip mode is enough to refuse the voice.
    const Case cases[] = {
        {chip::kZr3, contents::kClass1, 2, 125, 0, 10, 24, true},   {chip::kZr3, contents::kClass1, 2, 125, 0, 10, 34, true},  {chip::kZr5, contents::kClass7, 8, 125, 0, 10, 84, true},
        {chip::kZr5, contents::kClass7, 4, 0, 0, 33, 82, true},     {chip::kZr3, contents::kClass1, 2, 125, 0, 10, 35, false}, {chip::kZr3, contents::kClass1, 2, 125, 0, 10, 81, false},
        {chip::kZr3, contents::kClass1, 2, 125, 0, 9, 30, false},   {chip::kZr3, contents::kClass1, 2, 125, 1, 10, 30, false}, {chip::kZr3, contents::kClass1, 2, 124, 0, 10, 30, false},
        {chip::kZr3, contents::kClass1, 3, 125, 0, 10, 30, false},  {chip::kZr3, contents::kClass1, 9, 125, 0, 10, 30, false}, {chip::kZr3, contents::kClass9, 2, 125, 0, 10, 30, false},
        {chip::kZr2, contents::kClass1, 2, 125, 0, 10, 30, false},  {chip::kZr1, contents::kClass7, 2, 0, 0, 0, 30, false},    {chip::kZr3, contents::kClass1, 2, 0, 1, 0, 30, false},
    };
    for (const auto& c : cases) {
        // The function is static and has no map to look at, so the installation it judges is
        // whatever these three values say at the time of the call.
        services.app.zrMode = c.mode;
        services.app.contentsClass = c.cls;
        services.app.makerId = c.maker;
        EXPECT_EQ(CVoiceAssignMap::IsExtraDrumVoice(c.msb, c.lsb, c.program, c.key), c.extra)
            << c.mode << " " << c.cls << " " << c.maker << " " << c.msb << "/" << c.lsb << "/" << c.program << "/" << c.key;
    }
}

TEST_F(VamTest, UniquenessFollowsTheChipMode)
{
    SetEntry(3, 1, 0, 20, 0);     // ZR-1/2 voice: bank 1, program 20
    SetEntry(4, 124, 0, 21, 0);
    SetEntry(140, 125, 0, 10, 30); // an extra drum voice
    SetEntry(300, 124, 0, 22, 0);  // the upper range counts for nobody
    struct Case { ChipMode mode; int except, msb, lsb, program, key; bool unique; };
    // The second column is the entry left out of the search, so that an entry does not clash with
    // itself: bank 1, program 20 is taken when 0 is left out but unique when 3 is. Entry 0 is
    // free, so leaving it out changes nothing. In mode 3 the LSB and the key count too: key 5
    // instead of 0 makes 124/0/21 unique.
    const Case cases[] = {
        {chip::kZr1, 0, 1, 0, 20, 0, false}, {chip::kZr1, 3, 1, 0, 20, 0, true},  {chip::kZr1, 0, 9, 0, 20, 0, true},
        {chip::kZr1, 0, 124, 0, 21, 0, false}, {chip::kZr1, 0, 125, 0, 21, 0, true},
        {chip::kZr2, 0, 9, 0, 20, 0, true},  {chip::kZr2, 0, 1, 0, 20, 0, false}, {chip::kZr2, 3, 1, 0, 20, 0, true},
        {chip::kZr3, 0, 124, 0, 21, 0, false}, {chip::kZr3, 0, 124, 0, 21, 5, true}, {chip::kZr3, 0, 124, 1, 21, 0, true},
        {chip::kZr3, 4, 124, 0, 21, 0, true},  {chip::kZr5, 0, 124, 0, 22, 0, true}, {chip::kZr5, 0, 125, 0, 10, 30, true},
    };
    for (const auto& c : cases) {
        services.app.zrMode = c.mode;
        EXPECT_EQ(map.IsUnique(c.except, c.msb, c.lsb, c.program, c.key), c.unique)
            << c.mode << " except " << c.except << " " << c.msb << "/" << c.lsb << "/" << c.program << "/" << c.key;
    }
    // An extra drum voice is compared with the drum range only.
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass1;
    services.app.makerId = 2;
    // The mode 5 row above found this identity unique because it was not an extra drum voice
    // there. With mode, class and maker set it is one, so entry 140 in the drum range now clashes,
    // unless it is itself the entry left out.
    EXPECT_FALSE(map.IsUnique(0, 125, 0, 10, 30));
    EXPECT_TRUE(map.IsUnique(140, 125, 0, 10, 30));
}

// Chip modes 1 and 2 start each channel with the voice of its bank: a
// program of bank 0, 124 or 125 is a voice of its own, so two channels of
// one program in two of those banks find an entry each, and the second
// takes its program as it is. A bank the files do not hold finds the
// program's voice in bank 0, else in another bank.
TEST_F(VamTest, Zr12ChannelsOfOneProgramInTwoHeldBanksFindAnEntryEach)
{
    // The last column is the entry that bank 123, held by no entry, should find: entry 2 has the
    // first bank and entry 7 the second. For banks 125 and 0 that is 7, since bank 0 is preferred
    // although it comes later; for 124 and 125, with no bank 0, it is 2.
    const struct {
        int first, second, notHeldFinds;
    } cases[] = {{0, 125, 2}, {0, 124, 2}, {124, 125, 2}, {125, 0, 7}};
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        services.app.zrMode = mode;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "chip mode " << chip::NumberOf(mode) << ", banks " << c.first << " and "
                                            << c.second);
            // Entries 2 and 7 of the previous case must go, or the search for the second bank
            // could already succeed before entry 7 is set.
            map.ResetAll(0);
            SetEntry(2, c.first, 0, 5, 0);
            // Entry 2 already has program 5, yet the second bank does not fall back to it: banks
            // 0, 124 and 125 match only themselves. The uniqueness test has to agree, or the
            // channel's voice would be neither found nor allowed in. The -1 passed there leaves no
            // entry out.
            EXPECT_EQ(map.FindZR12(c.second, 5), -1);
            EXPECT_TRUE(map.IsUnique(-1, c.second, 0, 5, 0));
            EXPECT_FALSE(map.IsUnique(-1, c.first, 0, 5, 0));
            SetEntry(7, c.second, 0, 5, 0);
            EXPECT_EQ(map.FindZR12(c.first, 5), 2);
            EXPECT_EQ(map.FindZR12(c.second, 5), 7);
            EXPECT_EQ(map.FindZR12(123, 5), c.notHeldFinds);
            EXPECT_EQ(map.FindZR12(c.first, 6), -1);
            // The fallback changes the bank but not the program, so a program that no entry has
            // gives -1 here too.
            EXPECT_EQ(map.FindZR12(123, 6), -1);
        }
    }
}
