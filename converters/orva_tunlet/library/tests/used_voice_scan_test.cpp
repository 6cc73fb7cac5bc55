// The used-voice scan: thinning, the voices entered, the sub-chunks made for
// them and the events rewritten for the Tunlet's four channels.
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/library/used_voice_scan.h"
#include "library_test_helpers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace orva_cnv;
using namespace library_test;

namespace {

// A flat copy of one sub-chunk, so that a test can compare it after the list that owned it is
// emptied. p1, p2, p3 and number are filled for voice chunks only and waveId for wave chunks only;
// whatever does not apply stays 0.
struct SubChunk {
    uint32_t id;
    int pcm;
    uint8_t p1, p2, p3;
    int number;
    uint8_t waveId;
    Bytes data;
};

// kept and keptTicks run in parallel: index i of both describes the same surviving item, with its
// bytes as they stand after the rewrite.
struct ScanResult {
    std::vector<Bytes> kept;
    std::vector<uint32_t> keptTicks;
    std::vector<SubChunk> subChunks;
};

// Runs the passes in the order they depend on each other: the song's voices go into the table,
// each entry gets its sub-chunks, then the messages are rewritten. Only the middle pass is handed
// the setup, and the program numbers written last depend on whether a voice is defined there, so
// it cannot move behind the rewrite. The voice and wave tables stay filled on return; tests read
// them through UsedVoiceTable() and WaveCount().
ScanResult RunScan(const Events& events, const CSetupData& setup)
{
    ResetUsedVoiceTables();
    CUsedVoiceChannels channels;
    CollectUsedVoices(events.list, channels);
    COrvaVoiceSubChunkList used;
    // One call per table entry. An entry can add nothing, a voice, or a wave followed by its
    // voice, so list positions do not match table indexes.
    for (int i = 0; i < UsedVoiceTable().count; ++i) BuildUsedVoiceList(used, i, setup);
    CItemArray kept;
    RewriteChannelMessages(events.list, channels, kept);

    ScanResult result;
    for (CMidiItem* item : kept) {
        result.kept.push_back(BytesOf(*item));
        result.keptTicks.push_back(item->m_tick);
    }
    COrvaVoiceSubChunk* sub = nullptr;
    // The casts pick the fields by the object's real type, not by its id. A sub-chunk of neither
    // type would still be listed, with zeros and empty data.
    for (CTypedLinkListIter<COrvaVoiceSubChunk> it(used); it.Step(sub);) {
        SubChunk s{sub->GetId(), sub->m_pcm, 0, 0, 0, 0, 0, {}};
        if (auto* voice = dynamic_cast<COrvaExVoiceChunk*>(sub)) {
            s.p1 = voice->m_p1;
            s.p2 = voice->m_p2;
            s.p3 = voice->m_p3;
            s.number = voice->m_number;
            s.data = voice->GetData();
        } else if (auto* wave = dynamic_cast<COrvaExWaveChunk*>(sub)) {
            s.waveId = wave->m_waveId;
            s.data = wave->GetData();
        }
        result.subChunks.push_back(s);
    }
    // Everything the result needs has been copied by now, so the sub-chunks can go.
    used.DeleteAllItems();
    return result;
}

// One entry per item in list order, true where the flag byte is set. A skip mark alone does not
// show up here.
std::vector<bool> Marks(const Events& events)
{
    std::vector<bool> marks;
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events.list); it.Step(item);) marks.push_back(item->GetFlagByte() != 0);
    return marks;
}

// The thinning as it was: each message looks ahead for a later one that
// makes it unheard.
void MarkByLookingAhead(CMidiItemList& events)
{
    // Pointers in a vector allow a second index to run ahead of the first; the flags still land on
    // the items of the caller's list.
    std::vector<CMidiItem*> items;
    CMidiItem* p = nullptr;
    for (CMidiItemListIter it(events); it.Step(p);) items.push_back(p);
    // The pass flags only the current item or an earlier note-on, never one further on. What the
    // look-ahead ignores is therefore fixed by the marks the items had before the call.
    auto ignored = [](const CMidiItem& i) { return i.GetFlagByte() != 0 || i.GetSkipMark() != 0; };
    auto channelMessage = [](uint8_t s) { return s >= 0x80 && s < 0xF0; };
    bool sounded[16] = {};
    CMidiItem* lastNoteOn[16] = {};
    for (std::size_t i = 0; i < items.size(); ++i) {
        CMidiItem& item = *items[i];
        const uint8_t status = item.GetByte(0);
        if (ignored(item) || !channelMessage(status)) continue;
        const int channel = status & 0x0F;
        const uint8_t kind = status & 0xF0;
        // A later note-on at the same tick flags the one before it. With three at one tick the
        // second flags the first and the third flags the second, which leaves the last.
        if (kind == 0x90) {
            if (lastNoteOn[channel] && lastNoteOn[channel]->m_tick == item.m_tick) lastNoteOn[channel]->SetFlagByte(1);
            sounded[channel] = true;
            lastNoteOn[channel] = &item;
            continue;
        }
        const uint8_t controller = item.GetByte(1);
        // Program changes, pitch bends and controls can be replaced by a later one of their kind.
        // Bank selects (0, 32), data entry (6) and parameter numbers (100, 101) work together with
        // other messages, so a repeat does not make the earlier one meaningless.
        if (!(kind == 0xC0 || kind == 0xE0 ||
              (kind == 0xB0 && controller != 0 && controller != 6 && controller != 32 && controller != 100 &&
               controller != 101)))
            continue;
        bool noteBetween = false;
        for (std::size_t k = i + 1; k < items.size(); ++k) {
            const CMidiItem& later = *items[k];
            const uint8_t laterStatus = later.GetByte(0);
            if (ignored(later) || !channelMessage(laterStatus) || (laterStatus & 0x0F) != channel) continue;
            // Until the channel has sounded, a note-on ends the search, since that note is heard
            // with the current setting. Afterwards it is stepped over: with program 5, a note and
            // program 6 all at tick 10, program 5 is still marked.
            if ((laterStatus & 0xF0) == 0x90) {
                noteBetween = true;
                if (!sounded[channel]) break;
                continue;
            }
            // Relies on the list being in time order: once a message lies on a later tick, no
            // further one can share the item's tick.
            if (sounded[channel] && later.m_tick > item.m_tick) break;
            // The status byte covers kind and channel, and controls must also agree in their
            // number. Values are not compared, so program 6 replaces program 5 just as a second 5
            // would.
            if (laterStatus != status || (kind == 0xB0 && later.GetByte(1) != controller)) continue;
            if ((!sounded[channel] && !noteBetween) || (sounded[channel] && later.m_tick == item.m_tick)) {
                item.SetFlagByte(1);
                break;
            }
        }
    }
}

// The voice and wave tables outlive a test, so each test of this fixture starts by clearing them;
// entries left by the one before would shift slots and counts.
class UsedVoiceScan : public ::testing::Test {
protected:
    void SetUp() override { ResetUsedVoiceTables(); }
};

// ---- thinning ------------------------------------------------------------------

TEST_F(UsedVoiceScan, NoteOnsOfOneChannelAtOneTickKeepOnlyTheLast)
{
    Events same;
    same.Note(0, 1, 60, 10);
    same.Note(0, 1, 64, 10);
    same.Note(0, 2, 67, 10); // another channel
    uint32_t flags = 0;
    EXPECT_EQ(MarkRedundantEvents(same.list, &flags), 1);
    EXPECT_EQ(Marks(same), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(flags, CNV_WARN_MONO_NOTES);

    // The first note lasts until tick 10 and overlaps the second, but only equal start ticks
    // count, so nothing is marked and no warning is raised.
    Events apart;
    apart.Note(0, 1, 60, 10);
    apart.Note(5, 1, 64, 10);
    flags = 0;
    MarkRedundantEvents(apart.list, &flags);
    EXPECT_EQ(Marks(apart), (std::vector<bool>{false, false}));
    EXPECT_EQ(flags, 0u);
}

TEST_F(UsedVoiceScan, RepeatedMessagesNobodyHearsAreMarked)
{
    // marked holds one expected flag per event, in the order of events.
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, Bytes>> events;
        std::vector<bool> marked;
    };
    const Bytes pc5 = {0xC0, 5}, pc6 = {0xC0, 6}, note = {0x90, 60, 100};
    const std::vector<Case> cases = {
        {"two programs before the first note", {{0, pc5}, {10, pc6}, {20, note}}, {true, false, false}},
        {"two programs after a note at different ticks", {{0, note}, {10, pc5}, {20, pc6}}, {false, false, false}},
        {"two programs after a note at one tick", {{0, note}, {10, pc5}, {10, pc6}}, {false, true, false}},
        {"a note between, before the channel sounded", {{0, pc5}, {5, note}, {10, pc6}}, {false, false, false}},
        {"another channel's program does not count", {{0, pc5}, {5, {0xC1, 7}}, {20, note}}, {false, false, false}},
        {"volume twice before the first note", {{0, {0xB0, 7, 90}}, {0, {0xB0, 7, 80}}, {5, note}}, {true, false, false}},
        {"volume and pan are different kinds", {{0, {0xB0, 7, 90}}, {0, {0xB0, 10, 80}}, {5, note}}, {false, false, false}},
        {"bank selects stay", {{0, {0xB0, 0, 0x7C}}, {0, {0xB0, 0, 0x7D}}, {5, note}}, {false, false, false}},
        {"data entries and parameter numbers stay",
         {{0, {0xB0, 101, 0}}, {0, {0xB0, 101, 0}}, {0, {0xB0, 6, 2}}, {0, {0xB0, 6, 2}}},
         {false, false, false, false}},
        {"pitch bends at one tick after a note",
         {{0, note}, {10, {0xE0, 0, 0x40}}, {10, {0xE0, 0, 0x50}}},
         {false, true, false}},
        {"pressure stays", {{0, {0xD0, 5}}, {0, {0xD0, 6}}, {5, note}}, {false, false, false}},
    };
    for (const Case& c : cases) {
        Events events;
        for (const auto& [tick, bytes] : c.events) events.Add(tick, bytes);
        uint32_t flags = 0;
        MarkRedundantEvents(events.list, &flags);
        EXPECT_EQ(Marks(events), c.marked) << c.name;
    }
}

TEST_F(UsedVoiceScan, MarkedAndMarkItemsTakeNoPart)
{
    // Programs 6 and 7 both come before the channel's first note. If either took part, program 5
    // at tick 0 would be marked as replaced. The null flags pointer also shows that the warning
    // output is optional.
    Events events;
    events.Program(0, 0, 5);
    events.Add(10, {0xC0, 6}, ~0u, 8); // a mark item of the same bytes
    CMidiItem* marked = events.Program(12, 0, 7);
    marked->SetFlagByte(1);
    events.Note(20, 0, 60, 30);
    MarkRedundantEvents(events.list, nullptr);
    EXPECT_EQ(Marks(events), (std::vector<bool>{false, false, true, false}));
}

// ---- voices and slots ----------------------------------------------------------

TEST(UsedVoiceRecords, KindCodesAndIndexes)
{
    // This is a plain TEST without the fixture, so it has to clear the tables itself; the lookups
    // below expect them empty.
    ResetUsedVoiceTables();
    const struct {
        // Bit 7 of the code goes with bank 0x7D. Bit 0 is set for 0x7C with a bank LSB of 0 and
        // for 0x7D with program 2, but not for 0x7C with LSB 10 or for 0x7D with program 10.
        uint8_t msb, lsb, program, code;
    } cases[] = {{0x7C, 10, 3, 0x00}, {0x7C, 0, 3, 0x01}, {0x7D, 0, 10, 0x80}, {0x7D, 0, 2, 0x81}, {0x00, 0, 3, 0x00}};
    for (const auto& c : cases) {
        UsedVoiceRecord r;
        r.bankMsb = c.msb;
        r.bankLsb = c.lsb;
        r.program = c.program;
        EXPECT_EQ(VoiceKindCode(r), c.code);
    }
    UsedVoiceRecord drum;
    drum.bankMsb = 0x7D;
    drum.program = 2;
    EXPECT_EQ(UsedVoiceIndex(drum), 0); // never searched
    EXPECT_FALSE(FindUsedVoice(drum));
    // A voice that is searched for and not entered gives 0xFF. The drum's 0 above is therefore no
    // sign of a match; FindUsedVoice tells that.
    UsedVoiceRecord preset;
    preset.bankMsb = 0;
    preset.program = 0;
    EXPECT_EQ(UsedVoiceIndex(preset), 0xFF);
}

TEST_F(UsedVoiceScan, UserMelodyVoiceAfterAPresetVoiceTakesTheFirstSlot)
{
    // The preset voice fills table entry 0 without using up a user slot, so the user voice in
    // entry 1 gets slot 0. The change to program 5 at tick 40 finds that entry again, and the
    // count stays 2.
    VoiceSetup setup;
    CVoiceItem* defined = setup.Add(FmVoice(0x7C, 0, 5));
    Events events;
    events.Control(0, 0, 0, 0x00);
    events.Program(0, 0, 16);
    events.Note(0, 0, 60, 10);
    events.Control(20, 0, 0, 0x7C);
    events.Control(20, 0, 32, 0);
    events.Program(20, 0, 5);
    events.Note(20, 0, 62, 30);
    events.Program(40, 0, 5);
    events.Note(40, 0, 64, 50);

    const ScanResult r = RunScan(events, setup.data);
    ASSERT_EQ(UsedVoiceTable().count, 2);
    EXPECT_EQ(UsedVoiceTable().entries[0].slot, 16); // a preset voice plays its program
    EXPECT_EQ(UsedVoiceTable().entries[1].slot, 0);
    EXPECT_EQ(PresetProgramTable()[0], 16);
    // Nine events go in and eight come out: the bank LSB select is dropped, bank 0x7C becomes kind
    // code 0x01, and both changes to program 5 become slot 0.
    const std::vector<Bytes> kept = {{0xB0, 0, 0x00}, {0xC0, 16},      {0x90, 60, 100}, {0xB0, 0, 0x01},
                                     {0xC0, 0},       {0x90, 62, 100}, {0xC0, 0},       {0x90, 64, 100}};
    EXPECT_EQ(r.kept, kept);

    ASSERT_EQ(r.subChunks.size(), 1u);
    const SubChunk& s = r.subChunks[0];
    EXPECT_EQ(s.id, kIdExVoice);
    EXPECT_EQ(s.pcm, 0);
    EXPECT_EQ(s.p1, 1);
    EXPECT_EQ(s.p2, 0);
    EXPECT_EQ(s.p3, 0);
    EXPECT_EQ(s.number, 0);
    // The first byte of the voice's FM parameters is left out of the sub-chunk's data.
    EXPECT_EQ(s.data, Bytes(defined->GetFmParams() + 1, defined->GetFmParams() + CVoiceItem::kFmSize));
}

TEST_F(UsedVoiceScan, UndefinedUserMelodyVoicePlaysItsProgram)
{
    // The song asks for program 5 while the setup defines only program 9. The voice is still
    // entered and the bank select still carries 0x01, but the slot falls back to the program
    // number and no sub-chunk is made.
    VoiceSetup setup;
    setup.Add(FmVoice(0x7C, 0, 9)); // another program
    Events events;
    events.Control(0, 1, 0, 0x7A); // read as 0x7C
    events.Program(0, 1, 5);
    events.Note(0, 1, 60, 10);
    const ScanResult r = RunScan(events, setup.data);
    ASSERT_EQ(UsedVoiceTable().count, 1);
    EXPECT_EQ(UsedVoiceTable().entries[0].bankMsb, 0x7C);
    EXPECT_EQ(UsedVoiceTable().entries[0].slot, 5);
    EXPECT_TRUE(r.subChunks.empty());
    EXPECT_EQ(r.kept, (std::vector<Bytes>{{0xB1, 0, 0x01}, {0xC1, 5}, {0x91, 60, 100}}));
}

TEST_F(UsedVoiceScan, DrumNotesCarryTheirKeyAndOutOfRangeKeysAreDropped)
{
    // Keys 34 and 82 lie one step outside General MIDI's percussion range of 35 to 81. Key 35
    // survives and is written as 37, two higher, while the sub-chunk counts it from 34.
    VoiceSetup setup;
    CVoiceItem* drum = setup.Add(FmVoice(0x7D, 0, 0, 35, false));
    Events events;
    events.Control(0, 2, 0, 0x7D);
    events.Program(0, 2, 0);
    events.Note(0, 2, 34, 5);
    events.Note(5, 2, 35, 10);
    events.Note(10, 2, 82, 15);
    const ScanResult r = RunScan(events, setup.data);

    // The bank select names the drum kind; the program change goes.
    EXPECT_EQ(r.kept, (std::vector<Bytes>{{0xB2, 0, 0x81}, {0x92, 37, 100}}));
    ASSERT_EQ(r.subChunks.size(), 1u);
    const SubChunk& s = r.subChunks[0];
    EXPECT_EQ(s.p1, 0x81);
    EXPECT_EQ(s.p2, 1); // key 35 - 34
    EXPECT_EQ(s.p3, drum->GetDrumKey());
    EXPECT_EQ(s.data.size(), 16u); // a two-operator block without its drum key
}

TEST_F(UsedVoiceScan, DrumVoiceOfProgramTenGetsNoSubChunk)
{
    // The setup does define this voice, for program 10 and key 40, so the missing sub-chunk comes
    // from the program number and not from a failed lookup. The note is shifted as for other
    // drums, 40 to 42.
    VoiceSetup setup;
    setup.Add(FmVoice(0x7D, 0, 10, 40));
    Events events;
    events.Control(0, 3, 0, 0x7D);
    events.Program(0, 3, 10);
    events.Note(0, 3, 40, 5);
    const ScanResult r = RunScan(events, setup.data);
    EXPECT_TRUE(r.subChunks.empty());
    EXPECT_EQ(r.kept, (std::vector<Bytes>{{0xB3, 0, 0x80}, {0x93, 42, 100}}));
}

TEST_F(UsedVoiceScan, SeventeenthVoiceIsNotEntered)
{
    VoiceSetup setup;
    Events events;
    for (int program = 0; program < 17; ++program) {
        events.Program(program * 10, 0, program);
        events.Note(program * 10, 0, 60, program * 10 + 5);
    }
    const ScanResult r = RunScan(events, setup.data);
    EXPECT_EQ(UsedVoiceTable().count, 16);
    // The last program change and its note are gone.
    ASSERT_EQ(r.kept.size(), 32u);
    // Each voice leaves a program change and a note, so the sixteenth change sits at index 2 x 15
    // = 30 and the last note at tick 15 x 10 = 150.
    EXPECT_EQ(r.kept[30], (Bytes{0xC0, 15}));
    EXPECT_EQ(r.keptTicks.back(), 150u);
}

TEST_F(UsedVoiceScan, PcmVoicesShareAWaveAndWavesStopAtSixteen)
{
    // Both voices name wave 7. The wave is written once, ahead of the first voice that needs it,
    // which makes three sub-chunks instead of four.
    VoiceSetup setup;
    CVoiceItem* first = setup.Add(PcmVoice(0x7C, 0, 0, 7));
    CVoiceItem* second = setup.Add(PcmVoice(0x7C, 0, 1, 7));
    Events events;
    events.Control(0, 0, 0, 0x7C);
    for (int program = 0; program < 2; ++program) {
        events.Program(program * 10, 0, program);
        events.Note(program * 10, 0, 60, program * 10 + 5);
    }
    const ScanResult r = RunScan(events, setup.data);
    ASSERT_EQ(r.subChunks.size(), 3u);
    EXPECT_EQ(r.subChunks[0].id, kIdExWave);
    EXPECT_EQ(r.subChunks[0].waveId, 0);
    EXPECT_EQ(r.subChunks[0].data.size(), 40u);
    EXPECT_EQ(r.subChunks[1].id, kIdExVoice);
    EXPECT_EQ(r.subChunks[1].pcm, 1);
    EXPECT_EQ(r.subChunks[2].id, kIdExVoice);
    // The scan renumbers wave 7 to 0 in the setup's own voice items, although RunScan takes the
    // setup by const reference. The pointers kept from Add see the change.
    EXPECT_EQ(first->GetWaveId(), 0u);
    EXPECT_EQ(first->GetWaveNo(), 0u);
    EXPECT_EQ(second->GetWaveId(), 0u);
    // The PCM block carries the new wave id.
    EXPECT_EQ(r.subChunks[2].data[15], 0);
    EXPECT_EQ(WaveCount(), 1);
}

TEST_F(UsedVoiceScan, SeventeenthWaveGivesNoSubChunk)
{
    VoiceSetup setup;
    Events events;
    events.Control(0, 0, 0, 0x7C);
    for (int program = 0; program < 16; ++program) {
        setup.Add(PcmVoice(0x7C, 0, program, program + 20, 8));
        events.Program(program * 10, 0, program);
        events.Note(program * 10, 0, 60, program * 10 + 5);
    }
    // Sixteen PCM voices with waves of their own give out every wave id.
    const ScanResult r = RunScan(events, setup.data);
    EXPECT_EQ(WaveCount(), 16);
    // Sixteen waves and sixteen voices.
    EXPECT_EQ(r.subChunks.size(), 32u);

    // With sixteen waves given out, a further PCM voice gets nothing.
    VoiceSetup more;
    // It has the bank and program of table entry 0, so the lookup succeeds and only the used-up
    // wave ids stand in the way. This needs the tables as RunScan left them; a reset in between
    // would free the ids. The voice keeps its wave number 99.
    CVoiceItem* extra = more.Add(PcmVoice(0x7C, 0, 0, 99, 8));
    COrvaVoiceSubChunkList used;
    BuildUsedVoiceList(used, 0, more.data); // table entry 0 again, its voice now the extra one
    EXPECT_EQ(used.GetCount(), 0);
    EXPECT_EQ(extra->GetWaveNo(), 99u);
    used.DeleteAllItems();
}

TEST_F(UsedVoiceScan, ChannelsFourToFifteenKeepOnlyPressureSysExAndMeta)
{
    // Of the events on channel 4, the program change, volume, pitch bend and note go while the key
    // pressure stays. What is kept passes through with its bytes unchanged.
    VoiceSetup setup;
    Events events;
    events.Note(0, 0, 60, 5);
    events.Program(0, 4, 3);
    events.Control(0, 4, 7, 100);
    events.Add(0, {0xE4, 0, 0x40});
    events.Note(0, 4, 60, 5);
    events.Add(0, {0xA4, 60, 10});
    events.Add(0, {0xD5, 10});
    events.Add(0, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 100, 0xF7});
    events.Add(0, {0xFF, 0x2F, 0x00});
    const ScanResult r = RunScan(events, setup.data);
    EXPECT_EQ(r.kept, (std::vector<Bytes>{{0x90, 60, 100},
                                          {0xA4, 60, 10},
                                          {0xD5, 10},
                                          {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 100, 0xF7},
                                          {0xFF, 0x2F, 0x00}}));
}

TEST_F(UsedVoiceScan, ChannelWithoutANoteLosesItsMessages)
{
    // The control, program change and pitch bend on channel 1 have no note to act on. The mark
    // item belongs to no channel and is not touched by that rule.
    VoiceSetup setup;
    Events events;
    events.Control(0, 1, 7, 100);
    events.Program(0, 1, 3);
    events.Add(0, {0xE1, 0, 0x40});
    events.Add(0, {0xFF, 0x07, 0x05, 'S', 'T', 'A', 'R', 'T'}, ~0u, 8);
    const ScanResult r = RunScan(events, setup.data);
    ASSERT_EQ(r.kept.size(), 1u); // the mark item only
    EXPECT_EQ(r.kept[0][0], 0xFF);
}

} // namespace

// One walk from the end marks the messages that looking ahead from each
// marks: random songs in time order over a few channels, with messages
// repeated at one tick and before and after the channels' first notes,
// some items already marked or skipped.
TEST_F(UsedVoiceScan, ThinningInOneWalkMarksWhatLookingAheadMarks)
{
    // The fixed seed gives the same songs on every run, so a failing round can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 150; ++round) {
        // Marking changes the items themselves, so each method gets its own copy of the song.
        Events ours, ahead;
        uint32_t tick = 0;
        const int count = 10 + round % 60;
        for (int i = 0; i < count; ++i) {
            // Two times in three the tick stands still, which gives many messages on a shared
            // tick, where the rules for a channel that has sounded apply.
            tick += random() % 3 == 0 ? 1 + random() % 4 : 0;
            const int channel = int(random() % 3);
            Bytes bytes;
            switch (random() % 5) {
            case 0: bytes = {uint8_t(0x90 | channel), uint8_t(60 + random() % 3), 100}; break;
            case 1: bytes = {uint8_t(0xC0 | channel), uint8_t(random() % 2)}; break;
            case 2: bytes = {uint8_t(0xE0 | channel), 0, uint8_t(random() % 2)}; break;
            // Controls come up two times in five. A quarter of them are bank selects, which must
            // stay unmarked, and the rest use numbers 7 to 9, so that repeats are frequent. The
            // value can stay 1 because thinning does not compare it.
            default: bytes = {uint8_t(0xB0 | channel), uint8_t(random() % 4 == 0 ? 0 : 7 + random() % 3), 1}; break;
            }
            // Drawn once per event, outside the loop over both songs, so that the two copies start
            // with the same flags and skip marks.
            const unsigned extra = random() % 12;
            for (Events* events : {&ours, &ahead}) {
                CMidiItem* item = events->Add(tick, bytes);
                if (extra == 0) item->SetFlagByte(1);
                if (extra == 1) item->SetSkipMark(1);
            }
        }
        uint32_t flags = 0;
        ASSERT_EQ(MarkRedundantEvents(ours.list, &flags), 1);
        MarkByLookingAhead(ahead.list);
        ASSERT_EQ(Marks(ours), Marks(ahead)) << "round " << round;
    }
}
