#include "core/document/zr1_doc.h"

#include "doc_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct UpkeepTest : DocFixture {
    UpkeepTest() : DocFixture(chip::kZr1) {}

    CMidiEvent* Note(CMidiEventList& list, uint32_t from, uint32_t to, int ch, int key, int velocity = 100)
    {
        return Add(list, from, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)}, to);
    }
    // "tick:bytes" of every event in list order.
    static std::string Dump(const CMidiEventList& list)
    {
        std::string out;
        char buf[8];
        for (const CMidiEvent* e : list) {
            out += std::to_string(e->m_tick) + ":";
            for (uint32_t k = 0; k < e->m_length; ++k) {
                std::snprintf(buf, sizeof buf, "%02X", e->GetByte(k));
                out += buf;
            }
            out += " ";
        }
        return out;
    }
    static std::string Dump1(const CMidiEvent& e)
    {
        CMidiEventList one;
        one.push_back(new CMidiEvent(e));
        return Dump(one);
    }
    static std::vector<uint8_t> PairMessage(int a, int b, int joined = 0)
    {
        return {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, static_cast<uint8_t>(joined), static_cast<uint8_t>(a),
                static_cast<uint8_t>(b), 0xF7};
    }
    static std::vector<uint8_t> MasterVolume(int v) { return {0xF0, 0x08, 0x43, 0x79, 0x06, 0x7F, 0x00, static_cast<uint8_t>(v), 0xF7}; }
};

} // namespace

TEST_F(UpkeepTest, Zr1ValidationKeepsWhatTheChipPlays)
{
    Add(0, {0xB0, 0x00, 0x01});          // bank before the first note: removed
    Add(0, {0xB0, 0x01, 0x20});          // modulation before the first note: kept
    Add(0, {0xC0, 0x05});                // program before the first note: removed
    Add(0, {0x90, 0x40, 0x64}, 0);       // zero length: removed
    Add(10, {0x90, 0x3C, 0x64}, 100);
    Add(50, {0xC0, 0x06});               // inside a sounding note: removed
    Add(60, {0xB0, 0x4A, 0x10});         // controller 74: removed anywhere
    Add(100, {0xC0, 0x07});              // between notes: kept, voice assigned
    Add(100, {0xB0, 0x00, 0x02});        // bank after the first note: kept
    Add(120, {0x90, 0x3E, 0x64}, 200);
    Add(300, {0xC0, 0x08});              // after the channel's last note end: removed
    Add(5, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // meta events stay

    ASSERT_EQ(doc->ValidateMidiList(0), 1);
    EXPECT_EQ(Dump(doc->GetMidiList()), "0:B00120 5:FF510307A120 10:903C64 100:C007 100:B00002 120:903E64 ");
    EXPECT_GE(doc->FindEntryByProgram(7), 0);
    EXPECT_EQ(doc->FindEntryByProgram(5), -1);
}

// The set-up holds the bank and volume a channel starts with; chip mode 1
// gives the channels beyond its four none, so those keep, for the file that
// holds them, the last bank select and volume at or before their first
// note, in the song's order (of two volumes of one tick, the later). The
// earlier ones, and those of a channel without notes, change nothing that
// sounds and go. A validation after an edit keeps what the first kept.
TEST_F(UpkeepTest, ChannelsChipMode1DoesNotPlayKeepTheLastBankAndVolumeBeforeTheirFirstNote)
{
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        NewDoc(mode);
        for (const int ch : {0, 4}) {
            const uint8_t control = static_cast<uint8_t>(0xB0 | ch);
            Add(0, {control, 0x07, 0x00});
            Add(0, {control, 0x00, 0x01});
            Add(100, {control, 0x07, 0x14});
            Add(100, {control, 0x07, 0x5A});
            Add(100, {control, 0x00, 0x00});
            Note(doc->EditMidiList(), 960, 1000, ch, 60);
            Add(1200, {control, 0x07, 0x32});
        }
        Add(0, {0xB5, 0x07, 0x40}); // a channel without notes
        ASSERT_EQ(doc->ValidateMidiList(0), 1);
        const std::string kept = mode == chip::kZr1 ? "100:B4075A 100:B40000 " : "";
        EXPECT_EQ(Dump(doc->GetMidiList()), kept + "960:943C64 960:903C64 1200:B00732 1200:B40732 ");
        EXPECT_EQ(doc->GetSetup().GetChannelVolume(0), 0x5A);
        EXPECT_EQ(doc->GetSetup().GetChannelBankMSB(0), 0);
        ASSERT_EQ(doc->ValidateMidiList(0), 1);
        EXPECT_EQ(Dump(doc->GetMidiList()), kept + "960:943C64 960:903C64 1200:B00732 1200:B40732 ");
    }
}

// A bank select waits for the next program change. One selected before a
// ZR-1 channel's first note after the program change it starts with is not
// its start, but a later program change takes it: it stays where the
// channel has one (channel 1), and goes where nothing takes it (channel 2).
// A later program change gives its voice the bank selected by then
// (channels 1 and 3), in ZR-1 and ZR-2 alike: a ZR-2 file writes the bank
// select directly before the program change that takes it.
TEST_F(UpkeepTest, ALaterProgramChangeTakesTheBankSelectedByThen)
{
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        NewDoc(mode);
        ClearChannelSetup(*doc); // as a load finds it
        Add(0, {0xC0, 0x05});
        Add(0, {0xB0, 0x00, 0x7D});
        Note(doc->EditMidiList(), 96, 144, 0, 60);
        Add(200, {0xC0, 0x07});
        Note(doc->EditMidiList(), 288, 336, 0, 62);
        Add(0, {0xC1, 0x05});
        Add(0, {0xB1, 0x00, 0x7D});
        Note(doc->EditMidiList(), 96, 144, 1, 60);
        Add(0, {0xC2, 0x06});
        Note(doc->EditMidiList(), 0, 50, 2, 60);
        Add(60, {0xB2, 0x00, 0x7C});
        Add(100, {0xC2, 0x09});
        Note(doc->EditMidiList(), 120, 150, 2, 62);
        ASSERT_EQ(doc->ValidateMidiList(0), 1);
        for (const int ch : {0, 1}) {
            EXPECT_EQ(doc->GetSetup().GetChannelBankMSB(ch), 0);
            EXPECT_EQ(doc->GetSetup().GetChannelProgram(ch), 5);
        }
        EXPECT_EQ(Dump(doc->GetMidiList()),
                  "0:B0007D 0:923C64 60:B2007C 96:913C64 96:903C64 100:C209 120:923E64 200:C007 288:903E64 ");
        const CVoiceAssignMap& vam = doc->GetVoiceAssignMap();
        ASSERT_GE(doc->FindEntryByProgram(7), 0);
        ASSERT_GE(doc->FindEntryByProgram(9), 0);
        EXPECT_EQ(vam.GetBankMSB(doc->FindEntryByProgram(7)), 0x7D);
        EXPECT_EQ(vam.GetBankMSB(doc->FindEntryByProgram(9)), 0x7C);
        // A validation after an edit keeps what the first kept.
        const std::string kept = Dump(doc->GetMidiList());
        ASSERT_EQ(doc->ValidateMidiList(0), 1);
        EXPECT_EQ(Dump(doc->GetMidiList()), kept);
    }
}

// A bank select written at its program change's tick, before it (as
// sequencers write a voice change), is the bank that program change takes;
// written after it, it waits for a later one. The validation keeps the
// song's order of the two, whatever else stands at the tick, and gives the
// program change the voice of that bank: a switch to the drum bank and back
// plays as the song has it. Division 96, channel 1: program 3 at 0, notes,
// then each switch at a tick of its own. Again after an edit.
TEST_F(UpkeepTest, ABankSelectAtItsProgramChangesTickKeepsItsPlace)
{
    using Events = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;
    struct Voice {
        uint32_t tick;
        int bank;     // of the voice map entry the program change plays
        int program;
    };
    const struct {
        const char* name;
        Events switches;
        std::string kept;  // the events of ticks 192 and 384 after the validation
        std::vector<Voice> voices;
    } rows[] = {
        {"bank 124, then program 9", {{192, {0xB0, 0, 124}}, {192, {0xB0, 0x20, 0}}, {192, {0xC0, 9}}},
         "192:B0007C 192:C009 ", {{192, 124, 9}}},
        {"the same with a volume of a higher value between them",
         {{192, {0xB0, 0, 124}}, {192, {0xB0, 7, 127}}, {192, {0xC0, 9}}},
         "192:B0007C 192:C009 192:B0077F ", {{192, 124, 9}}},
        {"to the drums and back", {{192, {0xB0, 0, 125}}, {192, {0xC0, 9}}, {384, {0xB0, 0, 0}}, {384, {0xC0, 7}}},
         "192:B0007D 192:C009 384:B00000 384:C007 ", {{192, 125, 9}, {384, 0, 7}}},
        {"a bank select after its program change waits",
         {{192, {0xC0, 9}}, {192, {0xB0, 0, 125}}, {384, {0xC0, 7}}},
         "192:C009 192:B0007D 384:C007 ", {{192, 0, 9}, {384, 125, 7}}},
    };
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(chip::NumberOf(mode)) + ": " + row.name);
            NewDoc(mode);
            ClearChannelSetup(*doc);
            Add(0, {0xC0, 3});
            Note(doc->EditMidiList(), 0, 96, 0, 60);
            for (const auto& [tick, bytes] : row.switches) Add(tick, bytes);
            Note(doc->EditMidiList(), 192, 288, 0, 62);
            Note(doc->EditMidiList(), 384, 480, 0, 64);
            for (int pass = 0; pass < 2; ++pass) {
                ASSERT_EQ(doc->ValidateMidiList(0), 1);
                std::string switches;
                for (const CMidiEvent* e : doc->GetMidiList())
                    if ((e->GetByte(0) & 0xF0) != 0x90 && e->m_tick > 0) switches += Dump1(*e);
                EXPECT_EQ(switches, row.kept);
                for (const Voice& voice : row.voices) {
                    const int entry = doc->FindVamIndex(voice.bank, 0, voice.program, 255);
                    EXPECT_GE(entry, 0) << "bank " << voice.bank << ", program " << voice.program;
                }
            }
        }
    }
}

TEST_F(UpkeepTest, Zr1ValidationDropsProgramsWithoutAFreeEntry)
{
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        doc->GetVoiceAssignMap().SetBankMSB(i, 0);
        doc->GetVoiceAssignMap().SetProgram(i, static_cast<uint8_t>(i == 9 ? 0 : i));
    }
    doc->GetVoiceAssignMap().SetProgram(9, 0);
    Add(0, {0x90, 0x3C, 0x64}, 10);
    Add(20, {0xC0, 0x09}); // no entry has it, none is free
    Add(20, {0xC0, 0x05}); // entry 5 has it
    Add(30, {0x90, 0x3C, 0x64}, 40);
    doc->ValidateMidiList(0);
    EXPECT_EQ(Dump(doc->GetMidiList()), "0:903C64 20:C005 30:903C64 ");
}

TEST_F(UpkeepTest, FmmModeDropsMarksAndPrograms)
{
    Add(0, {0x90, 0x3C, 0x64}, 10);
    Add(20, {0xC0, 0x01});
    Add(30, {0x90, 0x3C, 0x64}, 40);
    ASSERT_EQ(doc->SetMarkerPoint(8, 5, 1), 1); // puts its mark event into the list
    ASSERT_EQ(doc->GetMarkerPoint(8), 5);
    services.frame.fmmMode = 1;
    doc->ValidateMidiList(0);
    EXPECT_EQ(doc->GetMarkerPoint(8), -1);
    EXPECT_EQ(Dump(doc->GetMidiList()), "0:903C64 30:903C64 ");
}

TEST_F(UpkeepTest, ValidationKeepsEverythingInZr3AndWhileLoading)
{
    NewDoc(chip::kZr5);
    Add(50, {0xB0, 0x4A, 0x10});
    Add(0, {0x90, 0x40, 0x64}, 0);
    Add(10, {0xC0, 0x06});
    const std::string before = Dump(doc->GetMidiList());
    doc->ValidateMidiList(0);
    EXPECT_EQ(Dump(doc->GetMidiList()), before);

    NewDoc(chip::kZr1);
    doc->SetLoading(1);
    Add(50, {0xB0, 0x4A, 0x10});
    Add(0, {0x90, 0x40, 0x64}, 0);
    doc->ValidateMidiList(0);
    EXPECT_EQ(Dump(doc->GetMidiList()), "50:B04A10 0:904064 ");
}

TEST_F(UpkeepTest, VelocityScalingAndCurves)
{
    struct Case { const char* what; int curve; int percent; int before; int after; };
    const Case cases[] = {
        {"150 % of 100", -1, 150, 100, 127}, {"50 % of 1 rounds up", -1, 50, 1, 1}, {"50 % of 3", -1, 50, 3, 2},
        {"0 % keeps the note sounding", -1, 0, 90, 1}, {"a note-off stays one", -1, 150, 0, 0},
        {"root curve of 64", 0, 0, 64, 90}, {"root curve of 127", 0, 0, 127, 127}, {"root curve of 1", 0, 0, 1, 11},
        {"square curve of 64", 1, 0, 64, 32}, {"square curve of 127", 1, 0, 127, 127},
        {"square curve of 5 keeps the note", 1, 0, 5, 1}, {"square curve of 0", 1, 0, 0, 0},
        {"unknown curve", 2, 0, 64, 64},
    };
    NewDoc(chip::kZr5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc->EditMidiList().DeleteAll();
        CMidiEvent* note = Note(doc->EditMidiList(), 0, 10, 2, 60, c.before);
        const int result = c.curve < 0 ? doc->ScaleVelocity(2, c.percent) : doc->ApplyVelocityCurve(2, c.curve);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(note->GetByte(2), c.after);
    }
    EXPECT_EQ(doc->IsModified(1), 1);
}

TEST_F(UpkeepTest, VelocityChannelSelection)
{
    NewDoc(chip::kZr5);
    CMidiEvent* a = Note(doc->EditMidiList(), 0, 10, 2, 60, 100);
    CMidiEvent* b = Note(doc->EditMidiList(), 0, 10, 3, 60, 100);
    CMidiEvent* gv = Note(doc->EditMidiList(), 0, 10, 5, 60, 100);
    CMidiEvent* pcm = Note(doc->EditMidiListPCM(), 0, 10, 0, 95, 100);

    EXPECT_EQ(doc->ScaleVelocity(17, 50), 0);
    EXPECT_EQ(doc->ApplyVelocityCurve(-1, 1), 0);
    EXPECT_EQ(a->GetByte(2), 100);

    doc->ScaleVelocity(2, 50);
    EXPECT_EQ(a->GetByte(2), 50);
    EXPECT_EQ(b->GetByte(2), 100);
    doc->ScaleVelocity(16, 50);
    EXPECT_EQ(pcm->GetByte(2), 50);
    EXPECT_EQ(b->GetByte(2), 100);

    services.app.gvOn = true;
    doc->GetGvScriptSet().SetType(1);
    doc->GetGvScriptSet().SetChannel(5);
    doc->ScaleVelocity(255, 50);
    EXPECT_EQ(a->GetByte(2), 25);
    EXPECT_EQ(b->GetByte(2), 50);
    EXPECT_EQ(pcm->GetByte(2), 25);
    EXPECT_EQ(gv->GetByte(2), 100); // the singing channel is left alone
}

TEST_F(UpkeepTest, StreamPcmPairMessages)
{
    NewDoc(chip::kZr5);
    CMidiEventList& pcm = doc->EditMidiListPCM();
    Note(pcm, 100, 200, 0, 0); // slot 1: not one of the pair
    Note(pcm, 200, 300, 0, 2); // slot 3
    ASSERT_EQ(doc->AddStreamPcmPairEvent(3, 14), 1);
    EXPECT_EQ(Dump(pcm), "0:F0094379067F0800030EF7 100:900064 200:900264 ");
}

TEST_F(UpkeepTest, StreamPcmPairMessageFollowsTheLastOneBeforeTheNotes)
{
    NewDoc(chip::kZr5);
    CMidiEventList& pcm = doc->EditMidiListPCM();
    Add(pcm, 10, PairMessage(1, 2));
    Add(pcm, 20, PairMessage(4, 5));
    Note(pcm, 30, 40, 0, 2); // slot 3 begins
    Add(pcm, 50, PairMessage(3, 6)); // after the notes began: not seen
    ASSERT_EQ(doc->AddStreamPcmPairEvent(6, 3), 1);
    ASSERT_EQ(pcm.size(), 5u);
    auto it = std::next(pcm.begin(), 2);
    EXPECT_EQ((*it)->m_tick, 20u);
    EXPECT_EQ((*it)->GetByte(8), 6);
    EXPECT_EQ((*it)->GetByte(9), 3);

    // The pair in either order exists now.
    EXPECT_EQ(doc->AddStreamPcmPairEvent(3, 6), 1);
    EXPECT_EQ(pcm.size(), 5u);
}

namespace {

void PutSlotWave(CZR1Doc& doc, int slot, bool stereo)
{
    CWaveItem w;
    w.SetStereo(stereo ? 1 : 0);
    doc.GetStreamPcmSlots().SetSlotWave(slot, w);
}

} // namespace

TEST_F(UpkeepTest, StreamTracksForOverlappingMonoNotes)
{
    NewDoc(chip::kZr5);
    PutSlotWave(*doc, 1, false);
    doc->SetStreamPcmSetting(2);
    CMidiEventList& pcm = doc->EditMidiListPCM();
    CMidiEvent* a = Note(pcm, 0, 100, 0, 0);
    CMidiEvent* b = Note(pcm, 10, 100, 0, 0);
    CMidiEvent* c = Note(pcm, 20, 100, 0, 0);
    CMidiEvent* d = Note(pcm, 150, 200, 0, 0); // both tracks have ended
    ASSERT_EQ(doc->AllocateStreamTracks(), 1);
    EXPECT_EQ(a->GetStmTrack(), 1);
    EXPECT_EQ(a->GetEndTick(), 20u);
    EXPECT_EQ(b->GetStmTrack(), 2);
    EXPECT_EQ(b->GetEndTick(), 100u);
    EXPECT_EQ(c->GetStmTrack(), 1);
    EXPECT_EQ(d->GetStmTrack(), 1);
    EXPECT_EQ(doc->GetStreamPcmSetting(), 2);
}

TEST_F(UpkeepTest, StreamTracksWithOneReservedTrack)
{
    NewDoc(chip::kZr5);
    PutSlotWave(*doc, 1, false);
    doc->SetStreamPcmSetting(1);
    CMidiEventList& pcm = doc->EditMidiListPCM();
    CMidiEvent* a = Note(pcm, 0, 100, 0, 0);
    Note(pcm, 0, 100, 0, 0); // the same start: a is cut to nothing and goes
    CMidiEvent* c = Note(pcm, 50, 100, 0, 0);
    ASSERT_EQ(doc->AllocateStreamTracks(), 1);
    ASSERT_EQ(pcm.size(), 2u);
    EXPECT_NE(pcm.front(), a);
    EXPECT_EQ(pcm.front()->GetEndTick(), 50u);
    EXPECT_EQ(c->GetStmTrack(), 1);
}

TEST_F(UpkeepTest, StereoNoteCuttingATrackNoteToNothing)
{
    NewDoc(chip::kZr5);
    PutSlotWave(*doc, 1, false);
    PutSlotWave(*doc, 2, true);
    doc->SetStreamPcmSetting(255);
    CMidiEventList& pcm = doc->EditMidiListPCM();
    CMidiEvent* a = Note(pcm, 0, 100, 0, 0);
    Note(pcm, 30, 100, 0, 0);                   // track 2, cut to nothing below
    CMidiEvent* stereo = Note(pcm, 30, 60, 0, 1); // cuts both tracks at 30
    CMidiEvent* d = Note(pcm, 40, 90, 0, 0);
    CMidiEvent* e = Note(pcm, 70, 90, 0, 0);
    ASSERT_EQ(doc->AllocateStreamTracks(), 1);
    ASSERT_EQ(pcm.size(), 4u);
    EXPECT_EQ(a->GetEndTick(), 30u);
    EXPECT_EQ(stereo->GetStmTrack(), 1);
    EXPECT_EQ(stereo->GetEndTick(), 40u); // cut by the mono note after it
    EXPECT_EQ(d->GetStmTrack(), 1);
    EXPECT_EQ(e->GetStmTrack(), 2);
    EXPECT_EQ(doc->GetStreamPcmSetting(), 2);
}

TEST_F(UpkeepTest, UnsetReserveIsChosenFromTheTracksUsed)
{
    NewDoc(chip::kZr5);
    PutSlotWave(*doc, 1, false);
    CMidiEventList& pcm = doc->EditMidiListPCM();
    CMidiEvent* a = Note(pcm, 0, 10, 0, 0);
    CMidiEvent* b = Note(pcm, 20, 30, 0, 0);
    doc->SetChannelHasPcmNotes(3, 1);
    ASSERT_EQ(doc->AllocateStreamTracks(), 1);
    EXPECT_EQ(doc->GetStreamPcmSetting(), 1);
    EXPECT_EQ(a->GetPlayFlag(), 1);
    EXPECT_EQ(b->GetPlayFlag(), 1);

    // Notes of empty slots use no track.
    doc->GetStreamPcmSlots().ResetSlot(1);
    doc->SetStreamPcmSetting(255);
    ASSERT_EQ(doc->AllocateStreamTracks(), 1);
    EXPECT_EQ(doc->GetStreamPcmSetting(), 0);
    EXPECT_EQ(a->GetPlayFlag(), 0);
    EXPECT_EQ(b->GetPlayFlag(), 0);
    EXPECT_EQ(doc->ChannelHasPcmNotes(16), 0);

    // Another value leaves the list alone.
    doc->SetStreamPcmSetting(7);
    a->SetStmTrack(0);
    ASSERT_EQ(doc->AllocateStreamTracks(), 1);
    EXPECT_EQ(a->GetStmTrack(), 0);
}

TEST_F(UpkeepTest, PairedSlotsAreStereoWhenNotJoined)
{
    NewDoc(chip::kZr5);
    PutSlotWave(*doc, 1, false);
    PutSlotWave(*doc, 2, false);
    doc->SetStreamPcmSetting(2);
    CMidiEventList& pcm = doc->EditMidiListPCM();
    Add(pcm, 0, PairMessage(1, 2, 0));
    CMidiEvent* a = Note(pcm, 0, 100, 0, 0);
    CMidiEvent* b = Note(pcm, 10, 100, 0, 1); // stereo: cuts a
    ASSERT_EQ(doc->AllocateStreamTracks(), 1);
    EXPECT_EQ(a->GetEndTick(), 10u);
    EXPECT_EQ(b->GetStmTrack(), 1);
}

TEST_F(UpkeepTest, GvChannelMark)
{
    NewDoc(chip::kZr5);
    EXPECT_EQ(doc->SetGvChannelMark(3, 1), 0); // nowhere to put it
    Add(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    Add(0, MasterVolume(100));
    Add(0, {0xC0, 0x01});
    ASSERT_EQ(doc->SetGvChannelMark(3, 1), 1);
    EXPECT_EQ(Dump(doc->GetMidiList()), "0:FF510307A120 0:F0084379067F0064F7 0:B33801 0:C001 ");
    EXPECT_EQ(doc->GetSetup().GetGVChannel(), 3);

    ASSERT_EQ(doc->SetGvChannelMark(5, 0), 1); // rewritten in place
    EXPECT_EQ(Dump(doc->GetMidiList()), "0:FF510307A120 0:F0084379067F0064F7 0:B53800 0:C001 ");
    EXPECT_EQ(doc->GetSetup().GetGVChannel(), 255);
    EXPECT_GT(services.frame.eventViewUpdates, 0);
}

TEST_F(UpkeepTest, StartMasterVolume)
{
    NewDoc(chip::kZr5);
    EXPECT_EQ(doc->SetStartMasterVolume(50), 0); // no note
    CMidiEvent* early = Add(0, MasterVolume(100));
    CMidiEvent* late = Add(20, MasterVolume(90));
    Note(doc->EditMidiList(), 30, 40, 0, 60);
    Note(doc->EditMidiListPCM(), 20, 30, 0, 0); // the first note is a stream-PCM note
    EXPECT_EQ(doc->SetStartMasterVolume(50), 1);
    EXPECT_EQ(late->GetByte(7), 50);
    EXPECT_EQ(early->GetByte(7), 100);

    services.app.contentsClass = contents::kClass6;
    EXPECT_EQ(doc->SetStartMasterVolume(10), 1);
    EXPECT_EQ(late->GetByte(7), 50);

    services.app.contentsClass = contents::kClass9;
    doc->EditMidiListPCM().DeleteAll();
    doc->EditMidiList().DeleteAll();
    Note(doc->EditMidiList(), 0, 40, 0, 60); // no master volume before any later event
    Add(50, MasterVolume(90));
    EXPECT_EQ(doc->SetStartMasterVolume(10), 0);
}

TEST_F(UpkeepTest, ClearingPcmNoteFlagsClearsTheLeds)
{
    NewDoc(chip::kZr5);
    doc->SetChannelLED(2, 1);
    doc->SetChannelVS(2, 1);
    doc->SetChannelLED(3, 1);
    doc->SetChannelHasNotes(3, 1);
    doc->SetChannelHasPcmNotes(16, 1);
    EXPECT_EQ(doc->ChannelHasPcmNotes(7), 1);
    doc->SetChannelHasPcmNotes(16, 0);
    EXPECT_EQ(doc->ChannelHasPcmNotes(16), 0);
    EXPECT_EQ(doc->GetChannelLED(2), 0);
    EXPECT_EQ(doc->GetChannelVS(2), 0);
    EXPECT_EQ(doc->GetChannelLED(3), 1); // it has notes of its own
}
