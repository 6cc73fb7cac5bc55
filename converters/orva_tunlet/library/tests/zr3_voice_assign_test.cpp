// The ZR-3 voice assignment: the declaration message, the automatic
// collection from the first four channels, the DEVO and EXVO sub-chunks and
// the rewritten channel events.
#include "converters/orva_tunlet/library/zr3_voice_assign.h"
#include "library_test_helpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace orva_cnv;
using namespace library_test;

namespace {

// What one run of the assignment leaves, held as copies, so a test can still compare it once the
// sub-chunk list and the item array of the run are gone.
struct Assigned {
    bool declared = false;
    // "DEVO n" or "EXVO <voice byte count>" per sub-chunk, in order.
    std::vector<std::string> voic;
    // One entry per EXVO only, so an index here matches one in voic only while no DEVO comes
    // before it.
    std::vector<Bytes> exvoData;
    // Read after the assignment, so these are the bytes as rewritten, not as the test added them.
    std::vector<Bytes> kept;
};

// Runs the assignment once from empty tables. The tables are global and would otherwise carry
// voices over from an earlier run; they are not reset afterwards, so a test can read
// ZR3VoiceTables() for the run just made, until the next call.
Assigned Assign(Events& events, const CSetupData& setup)
{
    zr3::ResetZR3VoiceTables();
    COrvaVoiceSubChunkList used;
    CItemArray kept;
    Assigned a;
    a.declared = zr3::AssignVoices(events.list, setup, used, kept);
    COrvaVoiceSubChunk* sub = nullptr;
    for (CTypedLinkListIter<COrvaVoiceSubChunk> it(used); it.Step(sub);) {
        // The order of the entries is the order of the voice places: entry 0 is what a rewritten
        // program change to 0 selects. A sub-chunk of another type would leave no entry.
        if (const auto* devo = dynamic_cast<const COrvaDeviceVoiceChunk*>(sub)) {
            a.voic.push_back("DEVO " + std::to_string(devo->m_value));
        } else if (const auto* ex = dynamic_cast<const COrvaExVoiceChunk*>(sub)) {
            EXPECT_EQ(ex->m_kind, kKindExVoiceZR3);
            a.voic.push_back("EXVO " + std::to_string(ex->GetData().size()));
            a.exvoData.push_back(ex->GetData());
        }
    }
    used.DeleteAllItems();
    for (CMidiItem* item : kept) a.kept.push_back(BytesOf(*item));
    return a;
}

Assigned Assign(Events& events)
{
    VoiceSetup none;
    return Assign(events, none.data);
}

// F0 L 43 79 06 7F 20, the groups, F7, with L as stated.
Bytes Declaration(const std::vector<Bytes>& groups, int length = -1)
{
    // The second byte is a placeholder, since L is known only when the groups and F7 are in.
    Bytes b = {0xF0, 0x00, 0x43, 0x79, 0x06, 0x7F, 0x20};
    for (const Bytes& g : groups) b.insert(b.end(), g.begin(), g.end());
    b.push_back(0xF7);
    // L counts what follows it, F7 included: one group makes 7 + 4 + 1 = 12 bytes, so L is 10. A
    // length given by the caller is written even if it contradicts the message.
    b[1] = static_cast<uint8_t>(length >= 0 ? length : static_cast<int>(b.size()) - 2);
    return b;
}

// Leaves out system exclusive and meta items, whose status is 0xF0 or above, and keeps the order
// of the rest.
std::vector<Bytes> ChannelEvents(const Assigned& a)
{
    std::vector<Bytes> out;
    for (const Bytes& b : a.kept)
        if (!b.empty() && b[0] >= 0x80 && b[0] < 0xF0) out.push_back(b);
    return out;
}

TEST(ZR3VoiceAssign, DeclarationGivesAtMostFourVoices)
{
    // With no setup voices the third byte of a group gives the DEVO number here. The fifth group,
    // which would be DEVO 9, finds no place.
    const std::vector<Bytes> five = {{0, 0, 5, 0}, {0x7C, 10, 7, 0}, {0x7D, 0, 10, 36}, {0x7C, 1, 3, 0}, {0, 0, 9, 0}};
    Events events;
    events.Add(0, Declaration(five));
    const Assigned a = Assign(events);
    EXPECT_TRUE(a.declared);
    EXPECT_EQ(a.voic, (std::vector<std::string>{"DEVO 5", "DEVO 7", "DEVO 10", "DEVO 3"}));
    EXPECT_EQ(zr3::ZR3VoiceTables().count, 4);

    // The full L of the first message is 14. With 12 it ends at byte 13: the first group takes
    // bytes 7 to 10, and of bytes 11 to 13 the last stands where F7 would, so two are left. The
    // last message states 14 but holds only 13 bytes, two of them after its first group.
    const struct {
        const char* what;
        Bytes message;
        int count;
    } cases[] = {
        {"a length leaving two bytes for the second group", Declaration({{0, 0, 5, 0}, {0, 0, 6, 0}}, 12), 1},
        {"F7 in place of the second group", Declaration({{0, 0, 5, 0}}), 1},
        {"no group", Declaration({}), 0},
        {"an item shorter than its length says", Bytes{0xF0, 0x0E, 0x43, 0x79, 0x06, 0x7F, 0x20, 0, 0, 5, 0, 0, 0}, 1},
    };
    // The message alone sets declared mode: even with no group in it declared is true and the
    // count 0.
    for (const auto& c : cases) {
        Events e;
        e.Add(0, c.message);
        const Assigned got = Assign(e);
        EXPECT_TRUE(got.declared) << c.what;
        EXPECT_EQ(zr3::ZR3VoiceTables().count, c.count) << c.what;
        EXPECT_EQ(got.voic.size(), static_cast<std::size_t>(c.count)) << c.what;
    }

    // A flagged declaration does not count.
    Events flagged;
    flagged.Add(0, Declaration({{0, 0, 5, 0}}))->SetFlagByte(1);
    flagged.Note(0, 0, 60, 10);
    EXPECT_FALSE(Assign(flagged).declared);
}

// Channel 1 has controls but no note, and channel 5 lies beyond the first four. Without a
// declaration everything of both is dropped; with one, only the control change of channel 5 goes,
// while its pitch bend stays.
TEST(ZR3VoiceAssign, DeclaredModeKeepsControlsOfVoicelessChannels)
{
    auto build = [](Events& e, bool declare) {
        if (declare) e.Add(0, Declaration({{0, 0, 0, 0}}));
        e.Note(0, 0, 60, 10);
        e.Control(0, 1, 7, 100);
        e.Add(0, {0xE1, 0x00, 0x50});
        e.Control(0, 5, 7, 90);
        e.Add(0, {0xE5, 0x00, 0x50});
    };
    Events declared;
    build(declared, true);
    EXPECT_EQ(ChannelEvents(Assign(declared)),
              (std::vector<Bytes>{{0x90, 60, 100}, {0xB1, 7, 100}, {0xE1, 0x00, 0x50}, {0xE5, 0x00, 0x50}}));
    Events automatic;
    build(automatic, false);
    const Assigned a = Assign(automatic);
    EXPECT_FALSE(a.declared);
    // Channel 0 selects no program, so its note plays program 0.
    EXPECT_EQ(a.voic, (std::vector<std::string>{"DEVO 0"}));
    EXPECT_EQ(ChannelEvents(a), (std::vector<Bytes>{{0x90, 60, 100}}));
}

TEST(ZR3VoiceAssign, FirstFourVoicesOfTheChannels)
{
    Events events;
    for (int c = 0; c < 4; ++c) {
        // Programs 1 to 4 take places 0 to 3, so a program change left unrewritten would show: C0
        // 1 has to become C0 0.
        events.Program(static_cast<uint32_t>(c * 10), c, c + 1);
        events.Note(static_cast<uint32_t>(c * 10), c, 60, static_cast<uint32_t>(c * 10 + 5));
    }
    // A fifth voice: all places are taken, so both this program change and its note drop out.
    events.Program(50, 0, 5);
    events.Note(50, 0, 62, 55);
    events.Note(60, 4, 62, 65); // channel 4 plays nothing
    const Assigned a = Assign(events);
    EXPECT_EQ(a.voic, (std::vector<std::string>{"DEVO 1", "DEVO 2", "DEVO 3", "DEVO 4"}));
    EXPECT_EQ(ChannelEvents(a), (std::vector<Bytes>{{0xC0, 0},
                                                   {0x90, 60, 100},
                                                   {0xC1, 1},
                                                   {0x91, 60, 100},
                                                   {0xC2, 2},
                                                   {0x92, 60, 100},
                                                   {0xC3, 3},
                                                   {0x93, 60, 100}}));
}

TEST(ZR3VoiceAssign, ProgramChangesNameTheVoicPlaceWhenADeviceVoiceIsShared)
{
    Events events;
    events.Program(0, 0, 5);
    events.Note(0, 0, 60, 10);
    // The device melody voice 5 again, by the user melody bank's LSB 10.
    events.Control(10, 1, 0, 0x7C);
    events.Control(10, 1, 32, 10);
    events.Program(10, 1, 5);
    events.Note(10, 1, 60, 20);
    events.Program(20, 2, 7);
    events.Note(20, 2, 60, 30);
    const Assigned a = Assign(events);
    // Three program changes but two sub-chunks: channels 0 and 1 both name place 0, and program 7
    // becomes place 1.
    EXPECT_EQ(a.voic, (std::vector<std::string>{"DEVO 5", "DEVO 7"}));
    std::vector<Bytes> programs;
    for (const Bytes& b : ChannelEvents(a))
        if ((b[0] & 0xF0) == 0xC0) programs.push_back(b);
    EXPECT_EQ(programs, (std::vector<Bytes>{{0xC0, 0}, {0xC1, 0}, {0xC2, 1}}));
}

TEST(ZR3VoiceAssign, UserVoicesBecomeFileVoices)
{
    VoiceSetup setup;
    CVoiceItem* fm = setup.Add(FmVoice(124, 1, 4));
    CVoiceItem* pcm = setup.Add(PcmVoice(124, 0, 6, 2));
    // Set beforehand so that the zeros checked below show the assignment clearing them, in the
    // setup's own voices and not in a copy.
    for (int op = 1; op <= 4; ++op) fm->SetKeyOff(op, 1);
    pcm->SetPcmKeyOff(1);
    Events events;
    events.Control(0, 0, 0, 0x7A); // read as 124
    events.Control(0, 0, 32, 1);
    events.Program(0, 0, 4);
    events.Note(0, 0, 60, 10);
    // LSB 11 is read as 0.
    events.Control(0, 1, 0, 0x7C);
    events.Control(0, 1, 32, 11);
    events.Program(0, 1, 6);
    events.Note(0, 1, 62, 10);
    const Assigned a = Assign(events, setup.data);
    EXPECT_EQ(a.voic, (std::vector<std::string>{"EXVO 30", "EXVO 15"}));
    for (int op = 1; op <= 4; ++op) EXPECT_EQ(fm->GetKeyOff(op), 0u) << op;
    EXPECT_EQ(pcm->GetPcmKeyOff(), 0u);
    // Both blocks go without their first byte: bytes 1 to 30 for FM and 1 to 15 for PCM, hence the
    // sizes 30 and 15.
    EXPECT_EQ(a.exvoData[0], Bytes(fm->GetFmParams() + 1, fm->GetFmParams() + 31));
    EXPECT_EQ(a.exvoData[1], Bytes(pcm->GetPcmParams() + 1, pcm->GetPcmParams() + 16));
    std::vector<Bytes> programs;
    for (const Bytes& b : ChannelEvents(a))
        if ((b[0] & 0xF0) == 0xC0) programs.push_back(b);
    EXPECT_EQ(programs, (std::vector<Bytes>{{0xC0, 0}, {0xC1, 1}}));
}

TEST(ZR3VoiceAssign, DrumVoices)
{
    VoiceSetup setup;
    // Key 36 of the song therefore comes out as 0x2A, not as 36.
    setup.Add(FmVoice(125, 0, 2, 36)); // drum key 0x2A in its FM block
    Events events;
    events.Control(0, 0, 0, 0x7D);
    events.Program(0, 0, 2);
    events.Note(0, 0, 36, 5);   // the setup's drum voice: sounds at its drum key
    events.Note(10, 0, 37, 15); // a second key: a voice of its own, selected before its note
    events.Control(20, 1, 0, 0x7D);
    events.Program(20, 1, 3);
    events.Note(20, 1, 12, 25); // keys outside 13..91 play no drum voice
    events.Note(30, 1, 92, 35);
    events.Note(40, 1, 40, 45); // not in the setup: the device's drum voice at 60
    events.Control(50, 2, 0, 0x7D);
    events.Program(50, 2, 10); // the device's drum kit
    events.Note(50, 2, 45, 55);
    const Assigned a = Assign(events, setup.data);
    // Key 37 of set 2 and key 40 of set 3 are both missing from the setup and share DEVO 115 at
    // place 1. The song has one program change on channel 0, so the C0 1 before its second note is
    // inserted by the assignment.
    EXPECT_EQ(a.voic, (std::vector<std::string>{"EXVO 30", "DEVO 115", "DEVO 10"}));
    EXPECT_EQ(ChannelEvents(a), (std::vector<Bytes>{{0xB0, 0x00, 0x7D},
                                                   {0xC0, 0},
                                                   {0x90, 0x2A, 100},
                                                   {0xC0, 1},
                                                   {0x90, 60, 100},
                                                   {0xB1, 0x00, 0x7D},
                                                   {0xC1, 1},
                                                   {0x91, 60, 100},
                                                   {0xB2, 0x00, 0x7D},
                                                   {0xC2, 2},
                                                   {0x92, 60, 100}}));
}

// Two drum channels of one kit share its voices: each key is one voice, and
// a channel's note of a key the other channel brought in plays that voice.
TEST(ZR3VoiceAssign, DrumChannelsOfOneKitShareItsVoices)
{
    Events events;
    for (const int c : {0, 1}) {
        events.Control(0, c, 0, 0x7D);
        events.Program(0, c, 2);
    }
    events.Note(0, 0, 36, 5);
    events.Note(0, 1, 36, 5);
    events.Note(10, 0, 38, 15);
    events.Note(20, 1, 38, 25); // collected by channel 0, not the first key of channel 1
    const Assigned a = Assign(events);
    // Neither key is in a setup, so 36 and 38 both come down to the one device drum voice, and all
    // four notes sound at 60.
    EXPECT_EQ(a.voic, (std::vector<std::string>{"DEVO 115"}));
    std::vector<Bytes> notes;
    for (const Bytes& b : ChannelEvents(a))
        if ((b[0] & 0xF0) == 0x90) notes.push_back(b);
    EXPECT_EQ(notes, (std::vector<Bytes>{{0x90, 60, 100}, {0x91, 60, 100}, {0x90, 60, 100}, {0x91, 60, 100}}));
}

// The flag byte removes an item, while the mark keeps it untouched. Were either program change
// read, the voice would be DEVO 3 or DEVO 9 instead of DEVO 0.
TEST(ZR3VoiceAssign, MarkedItemsTakeNoPart)
{
    Events events;
    events.Program(0, 0, 3)->SetFlagByte(1);  // dropped: the channel plays program 0
    events.Add(0, {0xC0, 9}, ~0u, 1);         // a mark: kept as it is, not scanned
    events.Note(0, 0, 60, 10);
    events.Note(0, 0, 61, 10)->SetFlagByte(1);
    events.Add(10, {0xFF, 0x2F, 0x00});
    const Assigned a = Assign(events);
    EXPECT_EQ(a.voic, (std::vector<std::string>{"DEVO 0"}));
    EXPECT_EQ(a.kept, (std::vector<Bytes>{{0xC0, 9}, {0x90, 60, 100}, {0xFF, 0x2F, 0x00}}));
}

} // namespace
