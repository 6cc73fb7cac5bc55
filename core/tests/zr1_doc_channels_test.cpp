/*
 * Tests how a document keeps per-channel state: status fields, mutes, volume, slot pan, part
 * membership, chosen voices, marker points and the play range. Most tests build events or voice
 * entries through the fixture, call one setter, then read back the getter, the setup and the event
 * bytes, because some setters write to several places. The chip mode in `services.app.zrMode`
 * decides which rules apply. Tests change it in place to try another mode on the same document, or
 * call `NewDoc` to start again with nothing carried over. Part tests need channels marked as
 * having notes first, and marker tests need real notes in the lists.
 */
#include "core/document/zr1_doc.h"

#include "doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each test starts in chip mode 3, so a test that sets no mode checks the ZR-3 rules.
struct ChannelsTest : DocFixture {
    ChannelsTest() : DocFixture(chip::kZr3) {}

    // A note-on of channel 0 from `from` to `to`.
    void Note(CMidiEventList& list, uint32_t from, uint32_t to, uint8_t key = 60)
    {
        // The last argument is the tick where the note ends, and the marker tests depend on it as
        // much as on the start tick.
        Add(list, from, {0x90, key, 100}, to);
    }
    // Voice `entry` (124/0/entry) played by the channel.
    void UseEntry(int channel, int entry, int msb = 124, int lsb = 0, int program = -1, int key = 0)
    {
        // With `program` left at -1 the entry number doubles as the program, so entries made by
        // default differ in program. Tests that need two entries with the same bank and program,
        // or a drum key, pass those values themselves.
        CVoiceAssignMap& map = doc->GetVoiceAssignMap();
        map.SetBankMSB(entry, static_cast<uint8_t>(msb));
        map.SetBankLSB(entry, static_cast<uint8_t>(lsb));
        map.SetProgram(entry, static_cast<uint8_t>(program < 0 ? entry : program));
        map.SetDrumKey(entry, static_cast<uint8_t>(key));
        doc->SetChannelUse(channel, entry);
        doc->AddChannelUsage(channel, entry);
    }
    // `SetChannelPart` refuses a channel without notes, so the part tests call this first.
    // Otherwise they would see 0 for that reason and not for the rule under test.
    void NotesOnEveryChannel()
    {
        for (int ch = 0; ch < 16; ++ch) doc->SetChannelHasNotes(ch, 1);
    }
};

} // namespace

TEST_F(ChannelsTest, StatusFieldsByChipMode)
{
    // `status` is the packed byte expected after the four setters, and the other numbers are what
    // the getters then return. In modes 3 and 5, KS 3, VS 1, LED 1 and type 2 pack as 11 1 1 0010,
    // which is 0xF2. In modes 1 and 2 the byte is 0x0E: KS 3 reads back as 1 and LED as 0. Mode
    // number 4 stores nothing, yet its setters still return 1.
    struct Case { ChipMode mode; uint8_t status; int ks, vs, led, type; };
    // Written: KS 3, VS 1, LED 1, type 2.
    const Case cases[] = {
        {chip::kZr1, 0x0E, 1, 1, 0, 2}, {chip::kZr2, 0x0E, 1, 1, 0, 2}, {chip::kZr3, 0xF2, 3, 1, 1, 2}, {chip::kZr5, 0xF2, 3, 1, 1, 2}, {chip::FromNumber(4), 0x00, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        services.app.zrMode = c.mode;
        // The cases share one document, so the byte is zeroed to keep bits of the previous mode's
        // layout out of the comparison.
        doc->GetSetup().SetChannelStatus(6, 0);
        EXPECT_EQ(doc->SetChannelKS(6, 3), 1);
        EXPECT_EQ(doc->SetChannelVS(6, 1), 1);
        EXPECT_EQ(doc->SetChannelLED(6, 1), 1);
        EXPECT_EQ(doc->SetChannelType(6, 2), 1);
        EXPECT_EQ(doc->GetSetup().GetChannelStatus(6), c.status);
        EXPECT_EQ(doc->GetChannelKS(6), c.ks);
        EXPECT_EQ(doc->GetChannelVS(6), c.vs);
        EXPECT_EQ(doc->GetChannelLED(6), c.led);
        EXPECT_EQ(doc->GetChannelType(6), c.type);
        // Clearing one field keeps the others.
        doc->SetChannelVS(6, 0);
        EXPECT_EQ(doc->GetChannelKS(6), c.ks);
        EXPECT_EQ(doc->GetChannelVS(6), 0);
        EXPECT_EQ(doc->GetChannelType(6), c.type);
    }
    EXPECT_EQ(doc->GetChannelKS(16), 0);
}

TEST_F(ChannelsTest, MutesByChannelAndByStatusByte)
{
    doc->SetChannelMute(3, 1);
    doc->SetPcmMute(1);
    EXPECT_EQ(doc->GetChannelMute(3), 1);
    EXPECT_EQ(doc->GetChannelMute(4), 0);
    EXPECT_EQ(doc->GetChannelMute(16), 0);
    // The low four bits of a status byte select the channel: 0x93 and 0xC3 both mean channel 3,
    // whatever the message type, while 0x94 means channel 4.
    EXPECT_EQ(doc->IsChannelOfStatusMuted(0x93), 1);
    EXPECT_EQ(doc->IsChannelOfStatusMuted(0xC3), 1);
    EXPECT_EQ(doc->IsChannelOfStatusMuted(0x94), 0);
    EXPECT_EQ(doc->GetPcmMute(), 1);
    // Deleting the contents must also drop both kinds of mute, so they don't carry over to what is
    // loaded next.
    doc->DeleteContents();
    EXPECT_EQ(doc->GetChannelMute(3), 0);
    EXPECT_EQ(doc->GetPcmMute(), 0);
}

TEST_F(ChannelsTest, VolumeGoesIntoTheChannelsFirstVolumeEventInZr35)
{
    CMidiEvent* first = Add(doc->EditMidiList(), 10, {0xB2, 0x07, 100});
    CMidiEvent* second = Add(doc->EditMidiList(), 20, {0xB2, 0x07, 80});
    CMidiEvent* otherChannel = Add(doc->EditMidiList(), 5, {0xB3, 0x07, 70});
    // Moves the last event to the front, so that the list runs in tick order and channel 3's
    // volume event comes before those of channel 2. The search then has to skip an event of the
    // right type on the wrong channel. The pointer is pushed before it is popped, so it is never
    // lost from the list.
    doc->EditMidiList().push_front(doc->EditMidiList().back());
    doc->EditMidiList().pop_back();
    const int refreshes = services.frame.eventViewUpdates;

    EXPECT_EQ(doc->SetChannelVolume(2, 90), 1);
    // The new value goes into data byte 2 of the event at tick 10 only. As an event took it,
    // nothing stays pending, and the event view is updated once.
    EXPECT_EQ(doc->GetChannelVolume(2), 90);
    EXPECT_EQ(first->GetByte(2), 90);
    EXPECT_EQ(second->GetByte(2), 80);
    EXPECT_EQ(otherChannel->GetByte(2), 70);
    EXPECT_EQ(doc->GetSetup().GetVolumePending(2), 0);
    EXPECT_EQ(services.frame.eventViewUpdates, refreshes + 1);

    // Channel 4 has no volume event to change. The call still succeeds, but the value is flagged
    // as pending and the event view is left alone.
    EXPECT_EQ(doc->SetChannelVolume(4, 60), 1);
    EXPECT_EQ(doc->GetSetup().GetVolumePending(4), 1);
    EXPECT_EQ(services.frame.eventViewUpdates, refreshes + 1);

    // ZR-1/ZR-2 keep the volume in the setup only.
    services.app.zrMode = chip::kZr2;
    EXPECT_EQ(doc->SetChannelVolume(2, 30), 1);
    EXPECT_EQ(doc->GetChannelVolume(2), 30);
    // The event keeps the 90 written in chip mode 3 although the getter now returns 30.
    EXPECT_EQ(first->GetByte(2), 90);
}

TEST_F(ChannelsTest, MixerPanGoesIntoTheSlotsPanEventBeforeItsFirstNote)
{
    // A system exclusive event whose second byte, 9, counts the bytes after it. The slot is at
    // index 7, and the two bytes `SetChannelMixer` rewrites, pan mode and pan value, are at 8 and
    // 9, starting as 0 and 0x40.
    auto pan = [](uint8_t slot) { return std::vector<uint8_t>{0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x0B, slot, 0x00, 0x40, 0xF7}; };
    CMidiEvent* pan49 = Add(doc->EditMidiListPCM(), 0, pan(49));
    Add(doc->EditMidiListPCM(), 10, {0x90, 127, 100}, 20);   // slot 49's note after its pan
    Add(doc->EditMidiListPCM(), 10, {0x90, 12, 100}, 20);    // slot 13's note before its pan
    CMidiEvent* pan13 = Add(doc->EditMidiListPCM(), 30, pan(13));

    struct Case { int slot; CMidiEvent* event; uint8_t a, b; int pending; };
    // Slot 49's pan at tick 0 precedes its note at 10, so its bytes become 2 and 100 and nothing
    // is pending. Slot 13's pan at 30 comes after its note at 10, so it keeps 0 and 0x40 and the
    // value stays pending. Slot 1 has no event, so `a` and `b` are not compared and the value is
    // pending too. The setup holds 2 and 100 in all three cases.
    const Case cases[] = {{49, pan49, 2, 100, 0}, {13, pan13, 0, 0x40, 1}, {1, nullptr, 0, 5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(doc->SetChannelMixer(c.slot, 2, 100), 1);
        if (c.event) {
            EXPECT_EQ(c.event->GetByte(8), c.a);
            EXPECT_EQ(c.event->GetByte(9), c.b);
        }
        EXPECT_EQ(doc->GetSetup().GetWavePanMode(c.slot), 2);
        EXPECT_EQ(doc->GetSetup().GetWavePanValue(c.slot), 100);
        EXPECT_EQ(doc->GetSetup().GetWavePanPending(c.slot), c.pending);
    }
    // ZR-1/ZR-2 store the values only.
    services.app.zrMode = chip::kZr1;
    doc->SetChannelMixer(49, 0, 7);
    EXPECT_EQ(pan49->GetByte(9), 100);
    EXPECT_EQ(doc->GetSetup().GetWavePanValue(49), 7);
}

TEST_F(ChannelsTest, AFullPartMovesOnInTheGivenDirection)
{
    NotesOnEveryChannel();
    // Four channels fill a part, so part 2 has no room for channel 4 in the cases below.
    for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(doc->SetChannelPart(ch, 2, 1), 1);
    struct Case { int part, direction, expected; };
    // Asking for full part 2 gives 3 going up and 1 going down, and direction 0 counts as up. Part
    // 1 has room, so it is taken as asked whatever the direction. Part 0 means no part and is
    // always granted here.
    const Case cases[] = {{2, 1, 3}, {2, -1, 1}, {2, 0, 3}, {1, -1, 1}, {0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " dir " << c.direction);
        // Takes channel 4 out of the part the previous case gave it, so that each case starts with
        // only part 2 occupied.
        doc->SetChannelPart(4, 0, 1);
        EXPECT_EQ(doc->SetChannelPart(4, c.part, c.direction), 1);
        EXPECT_EQ(doc->GetChannelPart(4), c.expected);
    }
    // A channel that holds the part counts itself: asking for its own full
    // part again moves it on as well.
    EXPECT_EQ(doc->SetChannelPart(0, 2, 1), 1);
    EXPECT_EQ(doc->GetChannelPart(0), 3);
}

TEST_F(ChannelsTest, WithEveryPartFullAChannelCyclesOnToNoPart)
{
    NotesOnEveryChannel();
    // `ch / 4 + 1` puts channels 0 to 3 in part 1 and so on up to channels 12 to 15 in part 4,
    // which fills all four parts.
    for (int ch = 0; ch < 16; ++ch) ASSERT_EQ(doc->SetChannelPart(ch, ch / 4 + 1, 1), 1);
    // Going up from 2, the call finds parts 2, 3 and 4 full, part 4 because channel 15 still
    // counts in it, and ends at 0.
    EXPECT_EQ(doc->SetChannelPart(15, 2, 1), 1);
    EXPECT_EQ(doc->GetChannelPart(15), 0);
    // Channel 15 left a place free in part 4, so putting it back makes every part full again for
    // the downward run, which passes 2 and 1 before it reaches 0.
    doc->SetChannelPart(15, 4, 1);
    EXPECT_EQ(doc->SetChannelPart(15, 2, -1), 1);
    EXPECT_EQ(doc->GetChannelPart(15), 0);
}

TEST_F(ChannelsTest, PartChangesAreRefusedWhileLockedWithoutNotesOrOutOfRange)
{
    // Must run before the channels are given notes, since it checks the refusal for a channel
    // without any.
    EXPECT_EQ(doc->SetChannelPart(2, 1, 1), 0); // no notes
    NotesOnEveryChannel();
    EXPECT_EQ(doc->SetChannelPart(2, 5, 1), 0);
    EXPECT_EQ(doc->SetChannelPart(2, -1, -1), 0);
    EXPECT_EQ(doc->SetChannelPart(16, 1, 1), 0);

    // The lock takes effect only when four things hold together: chip mode 3 or 5, contents class
    // 4, the lock flag set and a path ending in .mmf in upper or lower case. The first two rows
    // meet them all, and each later row differs from the second in just one.
    struct Case { ChipMode mode; ContentsClass cls; int lock; const char* path; bool locked; };
    const Case cases[] = {
        {chip::kZr3, contents::kClass4, 1, "song.MMF", true}, {chip::kZr5, contents::kClass4, 1, "song.mmf", true}, {chip::kZr5, contents::kClass4, 0, "song.mmf", false},
        {chip::kZr5, contents::kClass9, 1, "song.mmf", false}, {chip::kZr2, contents::kClass4, 1, "song.mmf", false}, {chip::kZr5, contents::kClass4, 1, "song.mid", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        services.app.zrMode = c.mode;
        services.app.contentsClass = c.cls;
        doc->SetEditLock(c.lock);
        ASSERT_EQ(doc->SetPathName(c.path), 1);
        EXPECT_EQ(doc->IsEditLocked(), c.locked);
        EXPECT_EQ(doc->SetChannelPart(2, 1, 1), c.locked ? 0 : 1);
    }
}

TEST_F(ChannelsTest, APartChoosesTheChannelsFirstFourVoices)
{
    NotesOnEveryChannel();
    // Five entries are one more than a part takes in this mode, so entry 14 shows that the choice
    // stops after four.
    for (int e : {10, 11, 12, 13, 14}) UseEntry(4, e);
    ASSERT_EQ(doc->SetChannelPart(4, 3, 1), 1);
    for (int e : {10, 11, 12, 13}) EXPECT_EQ(doc->GetVoicePart(4, e), 3) << e;
    EXPECT_EQ(doc->GetVoicePart(4, 14), 0);
    EXPECT_TRUE(doc->IsEntryInPart(3, 12));
    EXPECT_FALSE(doc->IsEntryInPart(2, 12));
    // The voice is looked up by bank, program and key instead of by entry. A match returns the
    // channel's part number, 3, and program 99, which no entry of the channel has, returns 0.
    EXPECT_EQ(doc->SelectPartVoiceByVoice(4, 124, 0, 11, 0), 3);
    EXPECT_EQ(doc->SelectPartVoiceByVoice(4, 124, 0, 99, 0), 0);

    // A new part starts from a fresh choice; part 0 chooses nothing.
    ASSERT_EQ(doc->SetChannelPart(4, 0, 1), 1);
    for (int e : {10, 11, 12, 13, 14}) EXPECT_EQ(doc->GetVoicePart(4, e), 0) << e;
}

// A loaded song's first channels with notes share part 1. In chip mode 3
// its four voices go to every channel's first voice, then to further melody
// voices, and the drum keys take what is left; chip mode 5 has sixteen.
TEST_F(ChannelsTest, ALoadedSongsChannelsShareTheirPartsVoicesInTurn)
{
    // The drum channel's keys 36, 42, 38 and 46 are entries 0 to 3.
    struct Use {
        int channel, entry;
    };
    const std::vector<Use> drums = {{9, 0}, {9, 1}, {9, 2}, {9, 3}};
    // `held` is the complete set of entries expected in part 1. In the first row channels 9, 10
    // and 11 each get their first voice, no melody voice is left, and the fourth place goes to
    // drum entry 1. In the second row, entry 6 on channel 10 takes the third place before the
    // drums get another. The third row uses all four places on first voices, so the drum channel
    // keeps one.
    const struct {
        const char* what;
        ChipMode mode;
        std::vector<Use> melodies;
        std::vector<Use> held;
    } rows[] = {
        {"melodies on 11 and 12", chip::kZr3, {{10, 4}, {11, 5}}, {{9, 0}, {9, 1}, {10, 4}, {11, 5}}},
        {"two programs on 11", chip::kZr3, {{10, 4}, {10, 6}}, {{9, 0}, {9, 1}, {10, 4}, {10, 6}}},
        {"melodies on 1 to 3", chip::kZr3, {{0, 4}, {1, 5}, {2, 6}}, {{9, 0}, {0, 4}, {1, 5}, {2, 6}}},
        {"one melody on 11", chip::kZr3, {{10, 4}}, {{9, 0}, {9, 1}, {9, 2}, {10, 4}}},
        {"chip mode 5", chip::kZr5, {{10, 4}, {11, 5}}, {{9, 0}, {9, 1}, {9, 2}, {9, 3}, {10, 4}, {11, 5}}},
    };
    for (const auto& row : rows) {
        services.app.contentsClass = contents::kClass4;
        // A new document per row keeps the voice usage and choices of the previous row from taking
        // up places.
        NewDoc(row.mode);
        for (const Use& u : drums) {
            // Drum entries share bank 125/0 and program 0 and differ only in their key, which
            // comes out as 36, 38, 40 and 42 for entries 0 to 3.
            UseEntry(u.channel, u.entry, 125, 0, 0, 36 + 2 * u.entry);
            doc->SetChannelHasNotes(u.channel, 1);
        }
        for (const Use& u : row.melodies) {
            UseEntry(u.channel, u.entry);
            doc->SetChannelHasNotes(u.channel, 1);
        }
        // Runs after usage and notes are set, because it works from both to pick the channels and
        // their voices.
        doc->PlaceChannelsInFirstPart();
        for (int ch = 0; ch < 16; ++ch) {
            for (int e = 0; e < 8; ++e) {
                const bool held = std::any_of(row.held.begin(), row.held.end(),
                                              [&](const Use& u) { return u.channel == ch && u.entry == e; });
                // Every channel and entry is compared, so a voice chosen in excess fails the test
                // just as a missing one does.
                EXPECT_EQ(doc->GetVoicePart(ch, e), held ? 1 : 0)
                    << row.what << ": channel " << ch + 1 << ", entry " << e;
            }
        }
    }
}

TEST_F(ChannelsTest, ChoosingAPartVoiceFollowsTheLimits)
{
    NotesOnEveryChannel();
    // The channels join the part before they have any entries. Joining chooses a channel's first
    // four voices, so the other order would fill the part before the calls below.
    doc->SetChannelPart(1, 1, 1);
    doc->SetChannelPart(2, 1, 1);
    for (int e = 20; e < 26; ++e) UseEntry(1, e);
    UseEntry(2, 30);
    UseEntry(2, 31, 124, 0, 30, 5); // the same bank and program as entry 30, another key
    UseEntry(2, 32);

    EXPECT_EQ(doc->SelectPartVoice(1, 40, 0), 0); // not played by the channel
    EXPECT_EQ(doc->SelectPartVoice(1, 128, 0), 0);
    for (int e = 20; e < 23; ++e) EXPECT_EQ(doc->SelectPartVoice(1, e, 0), 1);
    // Three voices of channel 1 and this one of channel 2 make four: the limit is for the whole
    // part, not for each channel.
    EXPECT_EQ(doc->SelectPartVoice(2, 30, 0), 1);
    EXPECT_EQ(doc->SelectPartVoice(1, 23, 0), 0);   // four voices in part 1 already
    EXPECT_EQ(doc->SelectPartVoice(1, 22, 0), 1);   // chosen: unchosen
    EXPECT_EQ(doc->GetVoicePart(1, 22), 0);
    // Unchoosing entry 22 has left a free place, so this refusal comes from the shared bank and
    // program and not from the limit. Entry 23 then takes that place.
    EXPECT_EQ(doc->SelectPartVoice(2, 31, 0), 0);   // 124/0/30 chosen with another key
    EXPECT_EQ(doc->SelectPartVoice(1, 23, 0), 1);
    EXPECT_EQ(doc->GetVoicePart(1, 23), 1);

    doc->ClearEntrySelections(23);
    EXPECT_EQ(doc->GetVoicePart(1, 23), 0);
    doc->ClearPartSelections(-1);
    EXPECT_FALSE(doc->IsEntryInPart(1, 30));
}

TEST_F(ChannelsTest, ManyVoicePartsAskBeforeADrumNoteChangesItsKit)
{
    // The class and the chip mode together give the limit of sixteen voices that this test counts
    // up to.
    services.app.contentsClass = contents::kClass4;
    NewDoc(chip::kZr5);
    NotesOnEveryChannel();
    doc->SetChannelPart(1, 1, 1);
    doc->SetChannelPart(2, 1, 1);
    for (int e = 0; e < 17; ++e) UseEntry(1, e, 124, 0, e);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(doc->SelectPartVoice(1, e, 0), 1) << e;
    EXPECT_EQ(doc->SelectPartVoice(1, 16, 0), 0); // sixteen is the most
    // Empties the part, or the limit would refuse the drum entries before their kits were
    // compared.
    doc->ClearPartSelections(-1);

    // Both entries are drum key 38 in bank 125/0, but with programs 3 and 5, so choosing the
    // second changes the kit for that key.
    UseEntry(1, 40, 125, 0, 3, 38);
    UseEntry(2, 41, 125, 0, 5, 38);
    ASSERT_EQ(doc->SelectPartVoice(1, 40, 1), 1);
    EXPECT_EQ(doc->SelectPartVoice(2, 41, 0), 0); // no question: refused
    services.app.answers = {kIdCancel};
    EXPECT_EQ(doc->SelectPartVoice(2, 41, 1), 0);
    // With OK the new entry replaces the old one: 41 is chosen and 40 is dropped.
    services.app.answers = {kIdOk};
    EXPECT_EQ(doc->SelectPartVoice(2, 41, 1), 1);
    EXPECT_EQ(doc->GetVoicePart(2, 41), 1);
    EXPECT_EQ(doc->GetVoicePart(1, 40), 0);
    // Two messages for four calls: the first choice had no conflict, and the call with 0 as last
    // argument was refused without asking.
    EXPECT_EQ(services.app.messageIds, (std::vector<int>{7060, 7060}));
}

TEST_F(ChannelsTest, MarkerPointsNeedNotesAroundThem)
{
    // `start` and `stop` are points set beforehand, with -1 for none. `kind` and `tick` are the
    // call under test, where kind 8 is the start point and 9 the stop point.
    struct Case { const char* name; bool pcm; int start, stop; bool rangeOn; int kind, tick; int result; };
    // m_midlist notes 100-200 and 300-400; the stream-PCM note 50-500.
    const Case cases[] = {
        {"start at the last note end", false, -1, -1, false, 8, 400, 1},
        {"start past every note", false, -1, -1, false, 8, 401, 0},
        {"start past the list, inside PCM", true, -1, -1, false, 8, 450, 1},
        {"start past both lists", true, -1, -1, false, 8, 501, 0},
        {"stop after the first note", false, -1, -1, false, 9, 101, 1},
        {"stop at the first note", false, -1, -1, false, 9, 100, 0},
        {"stop at the first note, PCM before", true, -1, -1, false, 9, 100, 1},
        {"stop at or before both", true, -1, -1, false, 9, 50, 0},
        {"start not before the stop", false, -1, 300, false, 8, 300, 0},
        {"start before the stop", false, -1, 300, false, 8, 299, 1},
        {"stop not after the start", false, 300, -1, false, 9, 300, 0},
        {"start outside the range", false, -1, -1, true, 8, 110, 0},
        {"start inside the range", false, -1, -1, true, 8, 200, 1},
        {"stop outside the range", false, -1, -1, true, 9, 390, 0},
        {"unset always", false, 150, 350, true, 8, -1, 1},
        {"rehearsal marks anywhere", false, -1, -1, false, 3, 9999, 1},
        {"kind 0 does nothing", false, -1, -1, false, 0, 5, 1},
        {"kind 10", false, -1, -1, false, 10, 5, 0},
        {"kind -1", false, -1, -1, false, -1, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewDoc(chip::kZr3);
        Note(doc->EditMidiList(), 100, 200);
        Note(doc->EditMidiList(), 300, 400);
        if (c.pcm) Note(doc->EditMidiListPCM(), 50, 500, 127);
        // The range is set before the points because switching it on can move them. The presets
        // 150 and 350 lie within 120 to 380 and are accepted as they are.
        if (c.rangeOn) {
            ASSERT_EQ(doc->SetPlayRange(1, 120, 380), 1);
        }
        if (c.start != -1) {
            ASSERT_EQ(doc->SetMarkerPoint(8, c.start, 0), 1);
        }
        if (c.stop != -1) {
            ASSERT_EQ(doc->SetMarkerPoint(9, c.stop, 0), 1);
        }
        const int refreshes = services.frame.sectionComboRefreshes;
        EXPECT_EQ(doc->SetMarkerPoint(c.kind, c.tick, 0), c.result);
        // Kind 0 also returns 1 but stores no point, so only kinds 1 to 9 are read back and
        // expected to refresh the section combo once.
        if (c.result && c.kind >= 1 && c.kind <= 9) {
            EXPECT_EQ(doc->GetMarkerPoint(c.kind), c.tick);
            EXPECT_EQ(services.frame.sectionComboRefreshes, refreshes + 1);
        }
    }
    EXPECT_EQ(doc->GetMarkerPoint(10), -1);
    EXPECT_EQ(doc->GetMarkerPoint(-1), -1);
    // While a song loads the checks are left to the loader.
    NewDoc(chip::kZr3);
    // This document has been given no notes, so tick 10000 would be refused without the loading
    // flag.
    doc->SetLoading(1);
    EXPECT_EQ(doc->SetMarkerPoint(8, 10000, 0), 1);
}

TEST_F(ChannelsTest, Zr12MarkerPointsAreKeptAsMarkEvents)
{
    NewDoc(chip::kZr1);
    Note(doc->EditMidiList(), 100, 200);
    doc->ClearModified();
    // Setting kind 1 again at 60 replaces its mark at 50, so three calls leave two mark events.
    ASSERT_EQ(doc->SetMarkerPoint(1, 50, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(1, 60, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(5, 70, 1), 1);
    // Validation keeps the list in event order: the marks by tick, before
    // the note.
    std::vector<const CMidiEvent*> marks;
    for (const CMidiEvent* e : doc->GetMidiList())
        if (e->GetMarkKind()) marks.push_back(e);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(doc->GetMidiList().front(), marks[0]);
    // The last byte identifies the mark: kind 5 is written as 5, but kind 1 as 0, although
    // `GetMarkKind` returns 1 for it.
    const uint8_t five[] = {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x02, 5};
    const uint8_t intro[] = {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x02, 0};
    ASSERT_EQ(marks[1]->m_length, 7u);
    EXPECT_EQ(std::memcmp(marks[1]->GetData(), five, 7), 0);
    EXPECT_EQ(marks[1]->m_tick, 70u);
    EXPECT_EQ(std::memcmp(marks[0]->GetData(), intro, 7), 0);
    EXPECT_EQ(marks[0]->m_tick, 60u);
    EXPECT_EQ(marks[0]->GetMarkKind(), 1);
    EXPECT_EQ(doc->IsModified(1), 1);

    // Unsetting the point with -1 must also remove its event from the list.
    ASSERT_EQ(doc->SetMarkerPoint(1, -1, 1), 1);
    int left = 0;
    for (const CMidiEvent* e : doc->GetMidiList()) left += e->GetMarkKind() == 1;
    EXPECT_EQ(left, 0);

    // ZR-3/ZR-5 keep no mark events.
    services.app.zrMode = chip::kZr3;
    ASSERT_EQ(doc->SetMarkerPoint(2, 80, 1), 1);
    for (const CMidiEvent* e : doc->GetMidiList()) EXPECT_NE(e->GetMarkKind(), 2);
}

TEST_F(ChannelsTest, ThePlayRangeMovesMarkerPointsIntoItAndKeepsThemWhenSwitchedOff)
{
    Note(doc->EditMidiList(), 100, 200);
    Note(doc->EditMidiList(), 300, 400);
    ASSERT_EQ(doc->SetMarkerPoint(8, 150, 0), 1);
    ASSERT_EQ(doc->SetMarkerPoint(9, 350, 0), 1);
    doc->ClearModified();

    // The start point at 150 lies before the new range and moves up to 200, while the stop point
    // at 350 is inside and stays.
    ASSERT_EQ(doc->SetPlayRange(1, 200, 380), 1);
    EXPECT_EQ(doc->IsPlayRangeOn(), 1);
    EXPECT_EQ(doc->GetPlayRangeStart(), 200);
    EXPECT_EQ(doc->GetPlayRangeEnd(), 380);
    EXPECT_EQ(doc->GetMarkerPoint(8), 200);
    EXPECT_EQ(doc->GetMarkerPoint(9), 350);
    EXPECT_EQ(doc->IsModified(1), 1);

    // The same range again is no change.
    doc->ClearModified();
    ASSERT_EQ(doc->SetPlayRange(1, 200, 380), 1);
    EXPECT_EQ(doc->IsModified(1), 0);

    // Switching off reports 0 for both ends whatever ticks are passed. The start point stays at
    // 200 and does not go back to 150.
    ASSERT_EQ(doc->SetPlayRange(0, 200, 380), 1);
    EXPECT_EQ(doc->IsPlayRangeOn(), 0);
    EXPECT_EQ(doc->GetPlayRangeStart(), 0);
    EXPECT_EQ(doc->GetPlayRangeEnd(), 0);
    EXPECT_EQ(doc->GetMarkerPoint(8), 200);
    EXPECT_EQ(doc->GetMarkerPoint(9), 350);

    // A stop point on the new start moves to the new end.
    ASSERT_EQ(doc->SetMarkerPoint(8, -1, 0), 1);
    ASSERT_EQ(doc->SetMarkerPoint(9, 300, 0), 1);
    // The stop at 300 would leave nothing between the range start and itself, so it goes to the
    // end, 390. The start point was unset before, and the range must not create one.
    ASSERT_EQ(doc->SetPlayRange(1, 300, 390), 1);
    EXPECT_EQ(doc->GetMarkerPoint(9), 390);
    EXPECT_EQ(doc->GetMarkerPoint(8), -1);
}

TEST_F(ChannelsTest, SelectChannelsKeepsTheMaskedChannelsRenumbered)
{
    Add(doc->EditMidiList(), 0, {0x90, 60, 100}, 10);  // channel 0: deleted
    Add(doc->EditMidiList(), 0, {0x91, 61, 100}, 10);  // channel 1 -> 0
    Add(doc->EditMidiList(), 0, {0xB2, 7, 90});        // channel 2 -> 1
    Add(doc->EditMidiList(), 0, {0xC5, 3});            // channel 5: deleted
    Add(doc->EditMidiList(), 0, {0xFF, 0x51, 3, 1, 2, 3});
    Add(doc->EditMidiList(), 0, {0xF0, 0x03, 0x43, 0x00, 0xF7});

    // A mask without any of the sixteen channel bits succeeds but deletes nothing, so all six
    // events remain.
    EXPECT_EQ(doc->SelectChannels(0x10000), 1); // no channel of the low 16 bits
    EXPECT_EQ(doc->GetMidiList().size(), 6u);

    // 0x0006 has bits 1 and 2 set, so those channels become 0 and 1 in order: 0x91 turns into 0x90
    // and 0xB2 into 0xB1. The 0xFF and 0xF0 events belong to no channel and stay unchanged.
    EXPECT_EQ(doc->SelectChannels(0x0006), 1);
    std::vector<uint8_t> statuses;
    for (const CMidiEvent* e : doc->GetMidiList()) statuses.push_back(e->GetByte(0));
    EXPECT_EQ(statuses, (std::vector<uint8_t>{0x90, 0xB1, 0xFF, 0xF0}));
    // Key 61 shows that the remaining 0x90 is the renumbered note of channel 1 and not the deleted
    // one of channel 0, which had key 60.
    EXPECT_EQ(doc->GetMidiList().front()->GetByte(1), 61);
}
