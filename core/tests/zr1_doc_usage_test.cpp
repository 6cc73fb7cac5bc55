/*
 * Checks how a document ties a song's notes to voice assign map entries and channels, and how it
 * counts and merges the wave numbers of PCM voices. The scan tests clear the map, write bank,
 * program and note events into the event list, run SetVAMFromMidiList and then query the map and
 * the per-channel usage. The scan has to run before those queries, since it is what fills them.
 * The document starts in ZR-5 mode; tests for another chip make a new document or switch the mode
 * on the fake services. Those fakes also hold the contents class, maker id and profile settings
 * that change some results.
 */
#include "core/document/zr1_doc.h"

#include "doc_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Channels are counted from 0, because the helpers OR them into the status byte: Program(0, 3, 5)
// writes C3 05. Keep them in 0 to 15; with 16, 0xC0 would turn into 0xD0, a different MIDI
// message.
struct UsageTest : DocFixture {
    UsageTest() : DocFixture(chip::kZr5) {}

    CVoiceAssignMap& Map() { return doc->GetVoiceAssignMap(); }
    // An empty map, as a decoder starts from.
    void EmptyMap() { Map().ResetAll(0); }
    void Bank(uint32_t tick, int ch, int msb, int lsb = -1)
    {
        Add(tick, {static_cast<uint8_t>(0xB0 | ch), 0, static_cast<uint8_t>(msb)});
        // With the default lsb of -1 no controller 32 event is written, so the song holds the MSB
        // alone.
        if (lsb >= 0) Add(tick, {static_cast<uint8_t>(0xB0 | ch), 32, static_cast<uint8_t>(lsb)});
    }
    void Program(uint32_t tick, int ch, int program)
    {
        Add(tick, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(program)});
    }
    void Note(uint32_t tick, int ch, int key)
    {
        // The velocity must not be 0, since MIDI reads a note-on with velocity 0 as a note-off.
        Add(tick, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key), 100}, tick + 10);
    }
    // Entries that hold a voice.
    int TakenEntries()
    {
        int n = 0;
        // Counts over the whole map, not just the melody range, so an entry filled in the wrong
        // range also shows up in the total.
        for (int i = 0; i < CVoiceAssignMap::kEntries; ++i) n += Map().IsFree(i) ? 0 : 1;
        return n;
    }
};

} // namespace

TEST_F(UsageTest, ScanAssignsTheVoiceOfEachPlayedNote)
{
    EmptyMap();
    Bank(0, 3, 124, 12);
    Program(0, 3, 5);
    Note(10, 3, 60);
    Note(20, 3, 62); // the same voice again
    Program(30, 3, 7);
    Note(40, 3, 64);

    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    // Key 255 stands for no particular key. A melody bank such as 124 is matched without regard to
    // the key.
    const int first = doc->FindVamIndex(124, 0, 5, 255);
    const int second = doc->FindVamIndex(124, 0, 7, 255);
    ASSERT_GE(first, 0); // LSB 12 is above 10 and becomes 0
    ASSERT_GE(second, 0);
    // Three notes but two entries: key 62 plays the same 124/0/5 as key 60 and finds the entry
    // already made.
    EXPECT_EQ(TakenEntries(), 2);
    // The channel points at the entry of its first note and uses both.
    EXPECT_EQ(doc->GetChannelVamIndex(3), first);
    EXPECT_EQ(doc->GetSetup().GetChannelBankMSB(3), 124);
    // The program change to 7 at tick 30 adds a second usage but does not replace the first note's
    // program in the setup.
    EXPECT_EQ(doc->GetSetup().GetChannelProgram(3), 5);
    EXPECT_TRUE(doc->IsEntryUsedByChannel(3, first));
    EXPECT_TRUE(doc->IsEntryUsedByChannel(3, second));
    EXPECT_FALSE(doc->IsEntryUsedByChannel(2, first));
    EXPECT_EQ(doc->GetChannelUsage(3, 0), first);
    EXPECT_EQ(doc->GetChannelUsage(3, 1), second);
    // -1 marks the end of a channel's usage list.
    EXPECT_EQ(doc->GetChannelUsage(3, 2), -1);
    EXPECT_FALSE(doc->IsVoiceUnused(first, -1, 1));
    // Channel -1 asks about the whole song, a channel number about that channel only. Channel 3
    // plays this voice and channel 2 does not, so the two answers differ.
    EXPECT_TRUE(doc->IsVoiceUnused(first, 2, 1));
}

TEST_F(UsageTest, DrumBankNotesOutsideTheKitAreSkipped)
{
    EmptyMap();
    Bank(0, 1, 125, 3);
    Program(0, 1, 12); // above 10: the kit 0
    Note(10, 1, 10);   // below 13: no voice
    Note(20, 1, 40);
    Note(30, 1, 92);   // above 91: no voice
    Bank(0, 2, 60);
    Program(0, 2, 1);
    Note(10, 2, 60); // a bank no chip voice has

    // Skipped notes are no failure: of keys 10, 40 and 92 on channel 1 and key 60 on channel 2,
    // just key 40 gets an entry, and the scan still returns 1.
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    const int drum = doc->FindVamIndex(125, 0, 0, 40);
    ASSERT_GE(drum, 0);
    EXPECT_EQ(Map().GetDrumKey(drum), 40);
    EXPECT_EQ(doc->FindVamIndex(125, 0, 0, 10), -1);
    EXPECT_EQ(doc->FindVamIndex(125, 0, 0, 92), -1);
    EXPECT_EQ(TakenEntries(), 1);
    EXPECT_EQ(doc->GetChannelVamIndex(1), drum);
    EXPECT_EQ(doc->GetChannelVamIndex(2), 0); // untouched: the reset's entry 0
}

TEST_F(UsageTest, NotesOfTheDrumChannelKeepTheirKeyAndGvScriptNotesAreSkipped)
{
    EmptyMap();
    // Channel 9, counted from 0, is the General MIDI drum channel. Without bank or program events
    // both notes belong to 0/0/0, so the key is what separates their two entries.
    Note(0, 9, 36);
    Note(5, 9, 38);
    Note(0, 4, 60);
    // Has to be set before the scan, which is what leaves out the notes of this channel.
    doc->GetGvScriptSet().SetType(1);
    doc->GetGvScriptSet().SetChannel(4);

    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    EXPECT_GE(doc->FindVamIndex(0, 0, 0, 36), 0);
    EXPECT_GE(doc->FindVamIndex(0, 0, 0, 38), 0);
    EXPECT_EQ(TakenEntries(), 2); // channel 4 sings: no voice of its own
    EXPECT_EQ(doc->GetChannelUsage(4, 0), -1);
}

TEST_F(UsageTest, EmptySongGetsTheFirstVoice)
{
    EmptyMap();
    // Even without events the scan puts voice 0/0/0 into entry 0, so the map does not stay empty.
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    EXPECT_EQ(Map().GetBankMSB(0), 0);
    EXPECT_EQ(Map().GetBankLSB(0), 0);
    EXPECT_EQ(Map().GetProgram(0), 0);
    EXPECT_EQ(TakenEntries(), 1);

    // A map that holds the voice already keeps it where it is.
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    EXPECT_EQ(TakenEntries(), 1);

    // A full map: nothing to put it in, and nothing written outside it.
    EmptyMap();
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        Map().SetBankMSB(i, 124);
        Map().SetBankLSB(i, 1);
        Map().SetProgram(i, static_cast<uint8_t>(i));
    }
    // No note needs an entry here, so finding no room for the default voice still returns 1. The
    // next test adds a note to the same full map and gets 0.
    EXPECT_EQ(doc->SetVAMFromMidiList(), 1);
    EXPECT_EQ(TakenEntries(), 128);
    EXPECT_EQ(doc->FindVamIndex(0, 0, 0, 255), -1);
}

TEST_F(UsageTest, ScanFailsWhenNoEntryIsFree)
{
    EmptyMap();
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        Map().SetBankMSB(i, 124);
        Map().SetBankLSB(i, 1);
        Map().SetProgram(i, static_cast<uint8_t>(i));
    }
    // The map holds program 3 in bank 124/1 only, so 0/0/3 needs an entry of its own. Entries past
    // the melody range are free but are not used for it.
    Program(0, 0, 3);
    Note(0, 0, 60);
    EXPECT_EQ(doc->SetVAMFromMidiList(), 0);
}

TEST_F(UsageTest, SearchModeFindsPlayedVoices)
{
    Bank(0, 3, 124, 2);
    Program(0, 3, 5);
    Note(10, 3, 60);
    Bank(0, 9, 0);
    Program(0, 9, 0);
    Note(10, 9, 36);

    struct Case { int channel, msb, lsb, program, key, found; };
    // These lookups read the song, without a map scan before them. Channel -1 accepts any channel,
    // and key 255 any key of a melody voice: 124/2/5 is found with 255 and 60 but not with 61,
    // which is not played. On channel 9 the key is part of the voice, so 36 is found and 255 is
    // not.
    const Case cases[] = {
        {-1, 124, 2, 5, 255, 1}, {3, 124, 2, 5, 255, 1}, {2, 124, 2, 5, 255, 0}, {3, 124, 2, 5, 60, 1},
        {3, 124, 2, 5, 61, 0},   {-1, 124, 0, 5, 255, 0}, {9, 0, 0, 0, 36, 1},    {9, 0, 0, 0, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.msb << "/" << c.lsb << "/" << c.program << " " << c.key);
        EXPECT_EQ(doc->FindVoiceUse(c.channel, c.msb, c.lsb, c.program, c.key), c.found);
    }
}

TEST_F(UsageTest, FourOperatorPresetRefusedInGmMode)
{
    EmptyMap();
    Map().SetBankMSB(0, 0);
    Map().SetBankLSB(0, 0);
    Map().SetProgram(0, 4);
    Map().GetVoiceItem(0)->SetBankMSB(0);
    // Algorithm 4 is what makes this a four-operator voice. The entry matches 0/0/4, the voice the
    // note below plays, so the scan meets it.
    Map().GetVoiceItem(0)->SetAlgorithm(4);
    Program(0, 0, 4);
    Note(0, 0, 60);

    services.app.profile["Setting/ZR-3_ModeSetting"] = 1;
    EXPECT_EQ(doc->SetVAMFromMidiList(), 0);
    // The refusal shows one message and makes the scan return 0.
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7056});

    // The mode setting is still 1, so the contents class alone lifts the refusal. The last check
    // goes the other way, with class 9 and the setting at 0.
    services.app.contentsClass = contents::kClass4;
    EXPECT_EQ(doc->SetVAMFromMidiList(), 1);
    services.app.contentsClass = contents::kClass9;
    services.app.profile["Setting/ZR-3_ModeSetting"] = 0;
    EXPECT_EQ(doc->SetVAMFromMidiList(), 1);
}

TEST_F(UsageTest, TrailingProgramChangesNameVoicesForSomeMakers)
{
    // Run once per configuration. It deletes the old events first, so that the second scan does
    // not see the song twice.
    auto song = [this] {
        doc->EditMidiList().DeleteAll();
        Program(0, 2, 3);
        Note(10, 2, 60);
        Program(20, 2, 7); // after the channel's last note
        Program(0, 4, 9);  // a channel without notes
        Bank(0, 5, 60);
        Program(0, 5, 1); // no chip voice
        // A known starting entry makes the outcomes distinguishable: 0 afterwards means the scan
        // left the channel alone, 255 that it took the entry away.
        doc->SetChannelEntry(5, 0);
    };
    EmptyMap();
    song();
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    // Without the maker settings a program change that no note follows names no voice, whether it
    // trails the last note (7) or its channel is silent (9).
    EXPECT_EQ(doc->FindVamIndex(0, 0, 7, 255), -1);
    EXPECT_EQ(doc->FindVamIndex(0, 0, 9, 255), -1);
    EXPECT_EQ(doc->GetChannelVamIndex(5), 0);

    services.app.contentsClass = contents::kClass7;
    services.app.makerId = 2;
    EmptyMap();
    song();
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    const int trailing = doc->FindVamIndex(0, 0, 7, 255);
    const int silent = doc->FindVamIndex(0, 0, 9, 255);
    ASSERT_GE(trailing, 0);
    ASSERT_GE(silent, 0);
    EXPECT_EQ(doc->GetChannelVamIndex(2), doc->FindVamIndex(0, 0, 3, 255)); // its first note's voice
    EXPECT_EQ(doc->GetChannelVamIndex(4), silent);
    EXPECT_EQ(doc->GetChannelVamIndex(5), 255); // pointed at no entry
    EXPECT_EQ(doc->GetChannelVamValue(5), -1);
}

TEST_F(UsageTest, OnlyZr3AndZr5DeriveTheMapFromTheSong)
{
    NewDoc(chip::kZr2);
    Program(0, 0, 5);
    Note(0, 0, 60);
    // A result of 1 means no failure, not that voices were assigned: program 5 is played, yet no
    // entry receives it.
    EXPECT_EQ(doc->SetVAMFromMidiList(), 1);
    EXPECT_EQ(doc->FindEntryByProgram(5), -1);
}

TEST_F(UsageTest, AddChannelUsageKeepsEachEntryOnce)
{
    EXPECT_EQ(doc->AddChannelUsage(2, 17), 1);
    EXPECT_EQ(doc->AddChannelUsage(2, 17), 0);
    EXPECT_EQ(doc->GetChannelUsage(2, 0), 17);
    EXPECT_EQ(doc->GetChannelUsage(2, 1), -1);
    // The entries are all different, so a full list is the only thing that ends this loop. Slots 0
    // to 126 get filled, 127 entries from 100 to 226, and 227 is refused.
    for (int e = 100; doc->AddChannelUsage(3, e); ++e) {}
    EXPECT_NE(doc->GetChannelUsage(3, 126), -1);
    EXPECT_EQ(doc->GetChannelUsage(3, 127), -1);
}

TEST_F(UsageTest, UsedEntryCountLimit)
{
    // Gives 128 different entries, 0 to 254 in steps of 2, spread over the 16 channels. That is
    // still allowed; 511 is odd, hence new, and as the 129th breaks the limit.
    for (int i = 0; i < 128; ++i) doc->SetChannelUse(i % 16, i * 2);
    EXPECT_EQ(doc->CheckUsedEntryCount(), 1);
    doc->SetChannelUse(0, 511);
    EXPECT_EQ(doc->CheckUsedEntryCount(), 0);
}

TEST_F(UsageTest, VoiceUnusedBySongInZr3AndZr1)
{
    EmptyMap();
    Bank(0, 3, 124, 2);
    Program(0, 3, 5);
    Note(10, 3, 60);
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    const int entry = doc->FindVamIndex(124, 2, 5, 255);
    ASSERT_GE(entry, 0);
    EXPECT_FALSE(doc->IsVoiceUnused(entry, -1, 0));
    EXPECT_FALSE(doc->IsVoiceUnused(entry, 3, 0));
    EXPECT_TRUE(doc->IsVoiceUnused(entry, 4, 0));
    EXPECT_FALSE(doc->IsVoiceUnused(200, -1, 0)); // a free entry is not "unused"
    // Entry 40 holds 124/2/6, which differs from the played voice in its program alone, so it is
    // taken but unused.
    Map().SetBankMSB(40, 124);
    Map().SetBankLSB(40, 2);
    Map().SetProgram(40, 6);
    EXPECT_TRUE(doc->IsVoiceUnused(40, -1, 0));

    NewDoc(chip::kZr1);
    // Entry 0 (the reset's voice) is every channel's entry.
    EXPECT_FALSE(doc->IsVoiceUnused(0, -1, 0));
    ASSERT_EQ(doc->AssignVoiceZR12(3, 0, 20), 1);
    EXPECT_TRUE(doc->IsVoiceUnused(3, -1, 0));
    // In ZR-1 mode a program change is enough to count as use; this song has no note at all.
    Program(0, 1, 20);
    EXPECT_FALSE(doc->IsVoiceUnused(3, -1, 0));
}

TEST_F(UsageTest, NotePlayableByTheZr1VoiceRanges)
{
    NewDoc(chip::kZr1);
    uint8_t record[CVoiceAssignMap::kZr1VoiceSize] = {};
    struct Case { uint8_t ranges; int note; int fmm; int playable; };
    // The rows test the edges of the ranges byte. With 0x30 notes 37 to 84 play, while 36 and 85
    // do not. With fmmMode on and 0xF0 the top note is 107, although 108 plays under 0x90 with the
    // mode off.
    const Case cases[] = {
        {0x30, 36, 0, 0}, {0x30, 37, 0, 1}, {0x30, 84, 0, 1}, {0x30, 85, 0, 0}, {0x90, 60, 0, 1},
        {0x90, 37, 0, 1}, {0x90, 108, 0, 1}, {0x80, 72, 0, 0}, {0xF0, 108, 1, 0}, {0xF0, 107, 1, 1},
        {0x00, 60, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.ranges) << " " << c.note << " " << c.fmm);
        record[32] = c.ranges;
        Map().SetZr1Voice(0, record);
        services.frame.fmmMode = c.fmm;
        EXPECT_EQ(doc->IsNotePlayable(0, c.note), c.playable);
    }
    for (ChipMode mode : {chip::kZr2, chip::kZr3, chip::kZr5}) {
        // The record still has the ranges byte 0x00 of the last case, which refused note 60, so a
        // result of 1 shows that these modes do not consult it.
        services.app.zrMode = mode;
        EXPECT_EQ(doc->IsNotePlayable(0, 5), 1);
    }
    services.app.zrMode = chip::FromNumber(4); // no chip mode
    EXPECT_EQ(doc->IsNotePlayable(0, 60), 0);
}

namespace {

// A PCM voice of RAM wave `number` with the given samples in entry i.
void PutPcmVoice(CVoiceAssignMap& map, int i, int program, unsigned number, std::vector<uint8_t> samples, bool rom = false)
{
    // Bank and program are stored in the map entry and again in its voice item, so both are
    // written with the same values.
    map.SetBankMSB(i, 124);
    map.SetBankLSB(i, 1);
    map.SetProgram(i, static_cast<uint8_t>(program));
    CVoiceItem* v = map.GetVoiceItem(i);
    v->SetBankMSB(124);
    v->SetBankLSB(1);
    v->SetProgram(static_cast<unsigned>(program));
    v->SetKind(1);
    v->SetRomWave(rom ? 1 : 0);
    v->SetWaveData(samples.data(), static_cast<uint32_t>(samples.size()));
    v->SetWaveNo(number);
    v->SetWaveName(("w" + std::to_string(number)).c_str());
}

} // namespace

TEST_F(UsageTest, WaveNumbersOfPcmVoices)
{
    EmptyMap();
    PutPcmVoice(Map(), 0, 0, 0, {1, 2, 3});
    PutPcmVoice(Map(), 1, 1, 2, {4, 5});
    PutPcmVoice(Map(), 2, 2, 2, {6});
    PutPcmVoice(Map(), 3, 3, 5, {7}, true);

    // The second argument is an entry to leave out. Number 2 is still used by entry 2 when entry 1
    // is left out, but number 0 has no user besides entry 0.
    EXPECT_TRUE(doc->IsWaveNoUsed(2, 1));
    EXPECT_FALSE(doc->IsWaveNoUsed(0, 0));
    EXPECT_FALSE(doc->IsWaveNoUsed(1, -1));
    // The numbers are 0, 2 and 5: the shared 2 counts once, and the ROM-wave voice's 5 counts too.
    EXPECT_EQ(doc->CountUsedWaveNos(), 3);
    EXPECT_EQ(doc->FindFreeWaveNo(-1), 1);
    // Leaving out entry 0 frees its own number, so the lowest free one is 0 instead of 1.
    EXPECT_EQ(doc->FindFreeWaveNo(0), 0);
    EXPECT_EQ(doc->FindWaveVoice(2), Map().GetVoiceItem(1));
    EXPECT_EQ(doc->FindWaveVoice(9), nullptr);
    EXPECT_STREQ(doc->FindWaveName(5), "w5");
    EXPECT_EQ(doc->FindWaveName(9), nullptr);
    EXPECT_EQ(doc->CountWaveNoUsers(*Map().GetVoiceItem(1)), 1); // entry 2; itself not counted
    EXPECT_EQ(doc->CountWaveNoUsers(*Map().GetVoiceItem(3)), 0); // ROM-wave voices count for nobody

    // Contents classes 1 and 7 hold 32 wave numbers at most.
    for (int i = 10; i < 39; ++i) PutPcmVoice(Map(), i, i, static_cast<unsigned>(i + 20), {1});
    // The loop adds 29 voices with numbers 30 to 58, which with 0, 2 and 5 makes exactly 32.
    EXPECT_EQ(doc->CountUsedWaveNos(), 32);
    services.app.contentsClass = contents::kClass7;
    // 255 means no number is left. Number 1 is unused, as the class 9 result shows, so the limit
    // causes this.
    EXPECT_EQ(doc->FindFreeWaveNo(-1), 255);
    services.app.contentsClass = contents::kClass9;
    EXPECT_EQ(doc->FindFreeWaveNo(-1), 1);

    EXPECT_EQ(doc->DropVamWave(1), 1);
    EXPECT_EQ(Map().GetVoiceItem(1)->GetWaveRecord(), nullptr);
    EXPECT_EQ(doc->DropVamWaves(), 1);
    EXPECT_EQ(doc->CountUsedWaveNos(), 0);
}

TEST_F(UsageTest, MergeSameWaves)
{
    EmptyMap();
    PutPcmVoice(Map(), 0, 0, 9, {1, 2, 3});
    PutPcmVoice(Map(), 1, 1, 4, {1, 2, 3});
    PutPcmVoice(Map(), 2, 2, 6, {1, 2, 3});
    PutPcmVoice(Map(), 3, 3, 7, {8, 8});
    PutPcmVoice(Map(), 4, 4, 7, {9});
    PutPcmVoice(Map(), 5, 5, 1, {1, 2, 3}, true); // a ROM-wave voice keeps its number

    EXPECT_EQ(doc->MergeSameWaves(Map().GetVoiceItem(3)), 1);
    // Entries 0, 1 and 2 hold equal samples under 9, 4 and 6, and the lowest of these becomes the
    // common number. The ROM-wave voice's 1 is lower but takes no part.
    EXPECT_EQ(Map().GetVoiceItem(0)->GetWaveNo(), 4u);
    EXPECT_EQ(Map().GetVoiceItem(1)->GetWaveNo(), 4u);
    EXPECT_EQ(Map().GetVoiceItem(2)->GetWaveNo(), 4u);
    EXPECT_EQ(Map().GetVoiceItem(5)->GetWaveNo(), 1u);
    // Entry 4 shared number 7 with other samples: it takes entry 3's wave.
    const CVoiceItem* four = Map().GetVoiceItem(4);
    EXPECT_EQ(four->GetWaveNo(), 7u);
    ASSERT_EQ(four->GetWaveDataSize(), 2u);
    EXPECT_EQ(four->GetWaveData()[0], 8);
}
