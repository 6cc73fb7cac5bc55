/*
 * Checks how a document fills, searches and edits its voice assign map in the different chip
 * modes. A test sets the mode on the fake services, creates a document, fills entries directly or
 * through the assign calls, and reads them back. The voice library supplies the sound an assigned
 * entry takes and the one it is later compared with to tell whether it was edited, while the fake
 * device records what is sent. The mode is read again at each lookup, so some tests switch it
 * under a living document. Searches reach the entries from 256 up once the upper range flag is
 * set.
 */
#include "core/document/zr1_doc.h"

#include "core/voices/undo_stack.h"
#include "core/voices/voice_library.h"
#include "fake_app_services.h"
#include "fake_device_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace {

struct DocVamTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeDeviceServices device;
    std::unique_ptr<CVoiceLibrary> library = std::make_unique<CVoiceLibrary>();

    // The services get a plain pointer, and the fixture keeps ownership. Documents are locals of
    // the test bodies, so they are gone before the library is destroyed.
    DocVamTest() { services.app.voiceLibrary = library.get(); }

    std::unique_ptr<CZR1Doc> NewDoc(ChipMode mode)
    {
        // The mode must be set before the constructor runs, because the constructor fills entry 0
        // according to it.
        services.app.zrMode = mode;
        return std::make_unique<CZR1Doc>();
    }
    static void SetEntry(CZR1Doc& doc, int i, int msb, int lsb, int program, int key)
    {
        // Writes the map directly instead of through AssignVoice, so a test can build states that
        // AssignVoice would move to another program, such as many entries with the same voice.
        CVoiceAssignMap& map = doc.GetVoiceAssignMap();
        map.SetBankMSB(i, static_cast<uint8_t>(msb));
        map.SetBankLSB(i, static_cast<uint8_t>(lsb));
        map.SetProgram(i, static_cast<uint8_t>(program));
        map.SetDrumKey(i, static_cast<uint8_t>(key));
    }
    static void ExpectEntry(const CZR1Doc& doc, int i, int msb, int lsb, int program, int key)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.GetVamBankMSB(i), msb);
        EXPECT_EQ(doc.GetVamBankLSB(i), lsb);
        EXPECT_EQ(doc.GetVamProgram(i), program);
        EXPECT_EQ(doc.GetVamDrumKey(i), key);
    }
    static void AddEvent(CMidiEventList& list, uint32_t tick, std::initializer_list<uint8_t> bytes)
    {
        const std::vector<uint8_t> data(bytes);
        list.push_back(new CMidiEvent(tick, 0, static_cast<uint32_t>(data.size()), data.data()));
    }
};

} // namespace

TEST_F(DocVamTest, NewDocumentHoldsVoice000InEntry0AndItsChannelsPointThere)
{
    for (ChipMode mode : {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(mode);
        auto doc = NewDoc(mode);
        ExpectEntry(*doc, 0, 0, 0, 0, 0);
        // Program 255 marks a free entry. Just entry 0 is filled at the start, so entry 1 must
        // read as free.
        EXPECT_EQ(doc->GetVamProgram(1), 255);
        for (int ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(doc->GetChannelVamIndex(ch), 0);
            EXPECT_EQ(doc->GetChannelProgram(ch), 0);
            EXPECT_EQ(doc->GetSetup().GetChannelBankMSB(ch), 0);
        }
        EXPECT_EQ(doc->IsModified(3), 2); // the default voice is no edit
    }
    // Other chip modes have no voice assign map to fill.
    auto doc = NewDoc(chip::FromNumber(4));
    EXPECT_EQ(doc->GetVamProgram(0), 255);
}

TEST_F(DocVamTest, ResetClearsTheMainFramesUndoStack)
{
    auto doc = NewDoc(chip::kZr5);
    CVoiceItem voice;
    // The stack belongs to the main frame and outlives a document's contents. It needs a command
    // on it first, or the zero counts below would prove nothing.
    services.frame.vamUndoStack.Push(std::make_unique<CVoiceEditCommand>(1, voice, voice));
    doc->DeleteContents();
    EXPECT_EQ(services.frame.vamUndoStack.GetCount(), 0);
    EXPECT_EQ(services.frame.vamUndoStack.GetCursor(), 0);
}

TEST_F(DocVamTest, FindVamIndexMatchesKeysByBank)
{
    auto doc = NewDoc(chip::kZr3);
    // Frees the default voice, so that the indexes expected below come from the entries set here.
    doc->ResetVamEntry(0);
    SetEntry(*doc, 1, 124, 0, 5, 0);
    SetEntry(*doc, 2, 125, 0, 0, 40);
    SetEntry(*doc, 3, 0, 0, 7, 0);
    SetEntry(*doc, 4, 0, 0, 8, 36);
    SetEntry(*doc, 5, 5, 0, 9, 0);
    SetEntry(*doc, 300, 124, 0, 20, 0);
    struct Case { int msb, lsb, program, key, entry; };
    // Bank 124 ignores the key, so 0, 77 and 255 all find entry 1. Bank 125 needs the exact key,
    // and 255 is no wildcard there. In bank 0 the key counts as well, but 255 is taken as 0: it
    // finds entry 3, not entry 4 with its key 36. Bank 5 is not found although entry 5 holds
    // precisely those values, and entry 300 lies in the upper range.
    const Case cases[] = {
        {124, 0, 5, 0, 1},  {124, 0, 5, 77, 1}, {124, 0, 5, 255, 1}, {124, 0, 6, 0, -1}, {124, 1, 5, 0, -1},
        {125, 0, 0, 40, 2}, {125, 0, 0, 41, -1}, {125, 0, 0, 255, -1},
        {0, 0, 7, 0, 3},    {0, 0, 7, 255, 3},  {0, 0, 7, 1, -1},    {0, 0, 8, 36, 4},  {0, 0, 8, 255, -1},
        {5, 0, 9, 0, -1},   {124, 0, 20, 0, -1},
    };
    for (ChipMode mode : {chip::kZr3, chip::kZr5}) {
        services.app.zrMode = mode;
        for (const auto& c : cases)
            EXPECT_EQ(doc->FindVamIndex(c.msb, c.lsb, c.program, c.key), c.entry)
                << mode << ": " << c.msb << "/" << c.lsb << "/" << c.program << "/" << c.key;
    }
    // The upper range is searched only with the document's flag.
    doc->SetUpperRangeFlag(1);
    EXPECT_EQ(doc->FindVamIndex(124, 0, 20, 0), 300);
    // ZR-1 and ZR-2 look up the bank and program; a bank their files do not
    // hold finds the program of bank 0. Other modes find nothing.
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        services.app.zrMode = mode;
        // Bank 99 falls back to bank 0, where entry 4 holds program 8; LSB and key are not
        // compared. Bank 125 is one these modes know, so the next lookup gets no fallback and
        // finds nothing.
        EXPECT_EQ(doc->FindVamIndex(99, 99, 8, 99), 4) << mode;
        EXPECT_EQ(doc->FindVamIndex(125, 0, 8, 255), -1) << mode;
        // The upper range flag is still set, yet entry 300 is not found: in these two modes the
        // flag does not widen the search.
        EXPECT_EQ(doc->FindVamIndex(124, 0, 20, 0), -1) << mode;
    }
    services.app.zrMode = chip::FromNumber(4); // no chip mode
    EXPECT_EQ(doc->FindVamIndex(124, 0, 5, 0), -1);
}

TEST_F(DocVamTest, ExtraDrumVoicesLiveInTheDrumRanges)
{
    services.app.contentsClass = contents::kClass1;
    services.app.makerId = 2;
    auto doc = NewDoc(chip::kZr3);
    SetEntry(*doc, 10, 125, 0, 10, 30); // in the melody range: not where drums are looked for
    EXPECT_EQ(doc->FindVamIndex(125, 0, 10, 30), -1);
    // Entry 1 is free too, but the search for such a drum voice starts at 128, the beginning of
    // the drum range.
    EXPECT_EQ(doc->FindFreeEntry(125, 0, 10, 30), 128);
    SetEntry(*doc, 130, 125, 0, 10, 30);
    EXPECT_EQ(doc->FindVamIndex(125, 0, 10, 30), 130);
    // Also overwrites entry 130, so 128 to 255 are all taken and key 30 is gone. With the flag set
    // the search continues at 384, which is 256 + 128, the drum part of the upper range.
    for (int i = 128; i < 256; ++i) SetEntry(*doc, i, 125, 0, 10, 24);
    EXPECT_EQ(doc->FindFreeEntry(125, 0, 10, 30), -1);
    doc->SetUpperRangeFlag(1);
    EXPECT_EQ(doc->FindFreeEntry(125, 0, 10, 30), 384);
    SetEntry(*doc, 390, 125, 0, 10, 31);
    EXPECT_EQ(doc->FindVamIndex(125, 0, 10, 31), 390);
}

TEST_F(DocVamTest, FreeEntrySearchesFollowTheRanges)
{
    auto doc = NewDoc(chip::kZr5);
    // Entry 0 already holds the default voice, so the first free one is 1.
    EXPECT_EQ(doc->FindFreeEntry(124, 0, 1, 0), 1);
    EXPECT_EQ(doc->FindFreeMelodyEntry(1), 1);
    for (int i = 0; i < 128; ++i) SetEntry(*doc, i, 124, 0, i, 0);
    // Entries from 128 up are still free, but a melody voice may not go there. With the flag set
    // the next candidate is 256, the start of the upper range.
    EXPECT_EQ(doc->FindFreeEntry(124, 0, 1, 0), -1);
    EXPECT_EQ(doc->FindFreeMelodyEntry(1), -1);
    doc->SetUpperRangeFlag(1);
    EXPECT_EQ(doc->FindFreeEntry(124, 0, 1, 0), 256);
    // Compares the program alone, whatever the bank.
    EXPECT_EQ(doc->FindEntryByProgram(77), 77);
    EXPECT_EQ(doc->FindEntryByProgram(200), -1);
}

TEST_F(DocVamTest, AVoiceAnotherEntryHoldsMovesToTheNextFreeProgram)
{
    // On a clash the bank stays and the program steps up to the next free one, wrapping from 127
    // to 0. In ZR-1 mode a request for 0/0/127 meets entry 1, wraps to 0, meets entry 0 and ends
    // at 1. A clashing drum voice also loses its key: 125/0/0/40 becomes program 1 with key 0.
    struct Case { ChipMode mode; int entry, msb, lsb, program, key; int wantMsb, wantLsb, wantProgram, wantKey; };
    // Entry 0 holds 0/0/0/0 after the reset; entry 1 is filled first.
    const Case cases[] = {
        {chip::kZr3, 2, 0, 0, 0, 0, 0, 0, 1, 0},         // 0/0/0 held by entry 0 (and 0/0/1 is free)
        {chip::kZr3, 2, 125, 0, 0, 40, 125, 0, 1, 0},    // held by entry 1: next program, key 0
        {chip::kZr5, 2, 125, 0, 0, 41, 125, 0, 0, 41},   // another key: no clash
        {chip::kZr1, 2, 0, 0, 0, 0, 0, 0, 1, 0},
        {chip::kZr1, 2, 0, 0, 127, 0, 0, 0, 1, 0},       // 127 taken by entry 1, wraps past 0
        {chip::kZr1, 2, 125, 0, 127, 0, 125, 0, 127, 0}, // another bank, no clash
        {chip::kZr2, 2, 1, 0, 0, 0, 1, 0, 0, 0},         // ZR-2: another bank, no clash
        {chip::kZr2, 2, 0, 0, 0, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.msb << "/" << c.program << "/" << c.key);
        // Each case needs a new document, because the voice it stores in entry 2 would count as
        // taken in the next one.
        auto doc = NewDoc(c.mode);
        if (c.mode == chip::kZr3 || c.mode == chip::kZr5) SetEntry(*doc, 1, 125, 0, 0, 40);
        else SetEntry(*doc, 1, 0, 0, 127, 0);
        // The result is 1 even when the program was moved, so a caller that needs the real program
        // has to read the entry back.
        EXPECT_EQ(doc->AssignVoice(c.entry, c.msb, c.lsb, c.program, c.key), 1);
        ExpectEntry(*doc, c.entry, c.wantMsb, c.wantLsb, c.wantProgram, c.wantKey);
    }
}

TEST_F(DocVamTest, AMapWithEveryProgramTakenRefusesInsteadOfSearchingForEver)
{
    {
        auto doc = NewDoc(chip::kZr3);
        // Takes programs 0 to 127 of bank 124, so stepping to the next program would come round to
        // where it began without finding a free one.
        for (int i = 0; i < 128; ++i) SetEntry(*doc, i, 124, 0, i, 0);
        // Removes earlier calls, so that the empty list below speaks for the refused assignment
        // alone.
        device.device.calls.clear();
        EXPECT_EQ(doc->AssignVoice(300, 124, 0, 5, 0), 0);
        // The refusal comes before any change: entry 300 is still free and nothing was sent to the
        // device.
        EXPECT_EQ(doc->GetVamProgram(300), 255);
        EXPECT_TRUE(device.device.calls.empty());
    }
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(mode);
        auto doc = NewDoc(mode);
        for (int i = 0; i < 128; ++i) SetEntry(*doc, i, 0, 0, i, 0);
        EXPECT_EQ(doc->AssignVoice(200, 0, 0, 5, 0), 0);
        EXPECT_EQ(doc->AssignVoiceZR12(200, 0, 5), 0);
        EXPECT_EQ(doc->GetVamProgram(200), 255);
    }
}

TEST_F(DocVamTest, Zr35StoreTakesTheLibraryVoiceAndSendsIt)
{
    CVoiceItem libVoice;
    libVoice.SetName("LibVoice");
    libVoice.SetFeedback(1, 5);
    library->SetVoice(124, 0, 5, libVoice);
    auto doc = NewDoc(chip::kZr5);
    // The channel is pointed at the entry while that is still free, so the later check on its
    // program proves that assigning an entry updates the channels using it.
    doc->SetChannelEntry(3, 1);
    EXPECT_EQ(doc->GetChannelProgram(3), 255); // entry 1 is still free
    device.device.calls.clear();

    EXPECT_EQ(doc->AssignVoice(1, 124, 0, 5, 0), 1);
    ExpectEntry(*doc, 1, 124, 0, 5, 0);
    EXPECT_STREQ(doc->GetVamVoiceItem(1)->GetName(), "LibVoice");
    EXPECT_EQ(doc->GetVamVoiceItem(1)->GetFeedback(1), 5u);
    // The voice number is the index of the entry that holds the voice, not the program.
    EXPECT_EQ(doc->GetVamVoiceItem(1)->GetVoiceNoLow(), 1u);
    ASSERT_EQ(device.device.calls.size(), 1u);
    EXPECT_EQ(device.device.calls[0], "SendVoice(124,0,5,0,wave=0)");
    EXPECT_EQ(doc->GetSetup().GetChannelProgram(3), 5); // the channel follows its entry
    EXPECT_EQ(doc->GetChannelVamValue(3), 1);
    // Taking a library voice unchanged is no edit, unlike the decoded voice further down, which
    // sets this flag.
    EXPECT_EQ(doc->IsModified(1), 0);
    EXPECT_FALSE(doc->IsVamVoiceEdited(1));

    // The decoder's voice keeps the library's header and brings its sound.
    CVoiceItem decoded;
    decoded.SetKind(1);
    decoded.SetName("Decoded");
    decoded.SetPcmAttackRate(2);
    // Unlike AssignVoice, this call does not move a voice that is already held to another program.
    // It returns 0 and leaves the entry free.
    EXPECT_EQ(doc->AssignDecodedVoice(2, 124, 0, 5, 0, decoded), 0); // entry 1 holds it
    EXPECT_EQ(doc->GetVamProgram(2), 255);
    EXPECT_EQ(doc->AssignDecodedVoice(2, 124, 0, 6, 0, decoded), 1);
    EXPECT_TRUE(doc->IsVamPcmVoice(2));
    EXPECT_EQ(doc->GetVamVoiceItem(2)->GetPcmAttackRate(), 2u);
    EXPECT_STRNE(doc->GetVamVoiceItem(2)->GetName(), "Decoded");
    EXPECT_EQ(doc->IsModified(1), 1);
    EXPECT_TRUE(doc->IsVamVoiceEdited(2));
}

TEST_F(DocVamTest, EditedVoicesAreTheOnesThatSoundOtherThanTheLibrarys)
{
    auto doc = NewDoc(chip::kZr3);
    ASSERT_EQ(doc->AssignVoice(1, 124, 0, 9, 0), 1);
    EXPECT_FALSE(doc->IsVamVoiceEdited(1));

    CVoiceItem changed;
    changed.Assign(*doc->GetVamVoiceItem(1));
    changed.SetName("Renamed");
    doc->SetVamVoiceItem(1, changed, 0);
    // The comparison is with the library's voice of the same bank and program, and it covers just
    // what affects the sound.
    EXPECT_FALSE(doc->IsVamVoiceEdited(1)); // a name is no sound
    changed.SetTotalLevel(1, 20);
    device.device.calls.clear();
    // With 1 as the last argument the change also goes to the device. The call list was cleared
    // just before, so exactly one entry shows it was sent once.
    doc->SetVamVoiceItem(1, changed, 1);
    EXPECT_TRUE(doc->IsVamVoiceEdited(1));
    EXPECT_EQ(device.device.calls.size(), 1u);

    // An operator on a user basic waveform also compares the waveforms.
    CVoiceItem onWave;
    onWave.Assign(*library->GetVoice(124, 0, 9, 0));
    onWave.SetWaveSelect(2, 23);
    // The library gets the same voice as the entry, so from here on a difference can come from
    // waveform 23 alone.
    library->SetVoice(124, 0, 9, onWave);
    doc->SetVamVoiceItem(1, onWave, 0);
    EXPECT_FALSE(doc->IsVamVoiceEdited(1)); // neither song nor library has waveform 23
    CNamedBlock block;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    block.SetData(bytes, sizeof bytes);
    library->SetBasicWave(23, block);
    // The entry itself did not change. The library now has waveform 23 and the song does not, so
    // the same voice would sound different and counts as edited.
    EXPECT_TRUE(doc->IsVamVoiceEdited(1));
}

TEST_F(DocVamTest, Zr1EntriesTakeTheLibraryRecordAndFollowTheSongsProgramChanges)
{
    // This points into the library's own storage, so the writes below change the library voice
    // that entry 0 later takes.
    uint8_t* libRecord = library->GetZR1Voice(0, 9);
    std::memcpy(libRecord, "Piano", 6);
    CFmVoiceBank::SetRecordWord(libRecord, 0, 0x12345678u);
    auto doc = NewDoc(chip::kZr1);
    AddEvent(doc->EditMidiList(), 0, {0xC0, 0x00});
    AddEvent(doc->EditMidiList(), 0, {0xC1, 0x05});

    // Without a song open the events stay as they are.
    ASSERT_EQ(doc->AssignVoice(0, 0, 0, 3, 0), 1);
    EXPECT_EQ(doc->GetMidiList().front()->GetByte(1), 0);
    // Puts program 0 back, so that entry 0 again matches channel 0's program change. Otherwise the
    // assignment after SetPathName would have no event to move.
    ASSERT_EQ(doc->AssignVoice(0, 0, 0, 0, 0), 1);

    ASSERT_EQ(doc->SetPathName("song.mid"), 1);
    ASSERT_EQ(doc->AssignVoice(0, 0, 0, 9, 0), 1);
    // Entry 0 went from program 0 to 9, and channel 0's event follows it. Channel 1 plays program
    // 5, which is not this entry's, and stays.
    EXPECT_EQ(doc->GetMidiList().front()->GetByte(1), 9);
    EXPECT_EQ(doc->GetMidiList().back()->GetByte(1), 5);
    uint8_t record[33];
    doc->GetVamZr1Voice(record, 0);
    EXPECT_EQ(std::memcmp(record, libRecord, 33), 0);
    EXPECT_FALSE(doc->IsVamVoiceEdited(0));

    // The ZR-1 song file's voices: refused on a taken program, else stored
    // with their own words as an edit.
    uint8_t fileVoice[33] = {};
    CFmVoiceBank::SetRecordWord(fileVoice, 0, 0x0000ABCDu);
    // Program 9 is held by entry 0. The file's voice is refused rather than moved, and the same
    // record is accepted under program 10.
    EXPECT_EQ(doc->AssignZr1Voice(1, 0, 9, fileVoice), 0);
    EXPECT_EQ(doc->AssignZr1Voice(1, 0, 10, fileVoice), 1);
    doc->GetVamZr1Voice(record, 1);
    EXPECT_EQ(CFmVoiceBank::GetRecordWord(record, 0), 0x0000ABCDu);
    EXPECT_EQ(doc->IsModified(1), 1);
    EXPECT_TRUE(doc->IsVamVoiceEdited(1));

    // Only the ZR-1 document takes ZR-1 records from the editor.
    EXPECT_EQ(doc->SetVamZr1Voice(1, libRecord), 1);
    doc->GetVamZr1Voice(record, 1);
    EXPECT_EQ(std::memcmp(record, libRecord, 33), 0);
    // The mode is checked on each call, so switching it is enough for the same document to refuse
    // the record.
    services.app.zrMode = chip::kZr3;
    EXPECT_EQ(doc->SetVamZr1Voice(1, fileVoice), 0);
}

// Two entries of one program in banks 0 and 125: a new program for one of
// them moves the program changes that play it, not the other channel's.
TEST_F(DocVamTest, AnEntrysNewProgramMovesOnlyTheProgramChangesThatPlayIt)
{
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        // Each tuple gives the entry to change, its bank, and the channel whose program changes
        // should move.
        for (const auto& [entry, bank, moved] : {std::tuple{0, 0, 0}, std::tuple{1, 125, 1}}) {
            SCOPED_TRACE(entry);
            auto doc = NewDoc(mode);
            SetEntry(*doc, 0, 0, 0, 5, 0);
            SetEntry(*doc, 1, 125, 0, 5, 0);
            CMidiEventList& list = doc->EditMidiList();
            AddEvent(list, 0, {0xC0, 5});
            // The bank select has to come before channel 1's program change; it makes that event
            // play entry 1 in bank 125 instead of entry 0.
            AddEvent(list, 0, {0xB1, 0x00, 125});
            AddEvent(list, 0, {0xC1, 5});
            AddEvent(list, 96, {0xC0, 5});
            ASSERT_EQ(doc->SetPathName("song.mid"), 1);
            ASSERT_EQ(doc->AssignVoiceZR12(entry, bank, 7), 1);
            std::vector<int> programs;
            for (const CMidiEvent* e : list)
                if ((e->GetByte(0) & 0xF0) == 0xC0) programs.push_back(e->GetByte(1));
            const std::vector<int> expected =
                moved == 0 ? std::vector<int>{7, 5, 7} : std::vector<int>{5, 7, 5};
            // Changing entry 0 from 5 to 7 turns 5, 5, 5 into 7, 5, 7; changing entry 1 gives 5,
            // 7, 5. Matching by program number alone would move all three.
            EXPECT_EQ(programs, expected);
        }
    }
}

TEST_F(DocVamTest, Zr2FourOperatorVoicesTakeTwoEntries)
{
    CZR2FmVoice fourOp;
    fourOp.SetNameText("Organ");
    fourOp.SetBankNo(0);
    fourOp.SetProgramNo(20);
    fourOp.SetALG(4);
    fourOp.SetOpTL(3, 12);
    library->SetZR2Voice(0, 20, fourOp);
    auto doc = NewDoc(chip::kZr2);
    // Entry 12 is filled on purpose. A four-operator voice in entry 8 also needs entry 8 + 4, so
    // the next assignment has to push this voice out.
    ASSERT_EQ(doc->AssignVoice(12, 0, 0, 30, 0), 1);
    EXPECT_EQ(doc->GetVamProgram(12), 30);

    ASSERT_EQ(doc->AssignVoice(8, 0, 0, 20, 0), 1);
    EXPECT_EQ(doc->GetVamZr2VoicePtr(8)->GetOperatorCount(), 4);
    EXPECT_EQ(doc->GetVamZr2VoicePtr(8)->GetVoiceNo(), 8);
    EXPECT_EQ(doc->GetVamProgram(12), 255); // freed for the voice's second half
    EXPECT_FALSE(doc->IsVamVoiceEdited(8));

    // Entry 12 belongs to the voice in entry 8, so it cannot be edited by itself or take even a
    // two-operator voice. Entry 13 is still independent.
    EXPECT_FALSE(doc->IsVamEntryEditable(12));
    EXPECT_TRUE(doc->IsVamEntryEditable(13));
    EXPECT_TRUE(doc->IsVamEntryEditable(8));

    CZR2FmVoice twoOp;
    EXPECT_TRUE(doc->CheckVoiceForSlot(13, twoOp));
    EXPECT_FALSE(doc->CheckVoiceForSlot(12, twoOp));
    EXPECT_TRUE(doc->CheckVoiceForSlot(9, fourOp));   // group 2, entry 13 free
    EXPECT_FALSE(doc->CheckVoiceForSlot(4, fourOp));  // group 1
    // Entry 13 is the second half that a four-operator voice in entry 9 would need (9 + 4). Once
    // it is taken, the check for slot 9 fails.
    ASSERT_EQ(doc->AssignVoice(13, 0, 0, 31, 0), 1);
    EXPECT_FALSE(doc->CheckVoiceForSlot(9, fourOp));  // entry 13 taken

    // Editing the entry's voice is an edit of its sound.
    CZR2FmVoice edited = *doc->GetVamZr2VoicePtr(8);
    // The library voice has 12 here, so 40 makes the entry sound different from it.
    edited.SetOpTL(3, 40);
    doc->SetVamZr2Voice(8, edited);
    EXPECT_TRUE(doc->IsVamVoiceEdited(8));
    EXPECT_EQ(doc->IsModified(1), 1);
}

TEST_F(DocVamTest, ChannelSettersReassignTheChannelsEntry)
{
    auto doc = NewDoc(chip::kZr3);
    // The setter changes the channel's entry, not just the channel. All 16 channels still share
    // entry 0, so the others change with it.
    EXPECT_EQ(doc->SetChannelProgram(0, 12), 1);
    ExpectEntry(*doc, 0, 0, 0, 12, 0);
    EXPECT_EQ(doc->GetSetup().GetChannelProgram(0), 12);
    EXPECT_EQ(doc->GetSetup().GetChannelProgram(15), 12); // every channel pointing at entry 0
    EXPECT_EQ(doc->SetChannelBankMSB(0, 124), 1);
    // Each setter replaces one part and keeps the rest, so the entry goes from 0/0/12 through
    // 124/0/12 to 124/2/12.
    EXPECT_EQ(doc->SetChannelBankLSB(0, 2), 1);
    ExpectEntry(*doc, 0, 124, 2, 12, 0);
    EXPECT_EQ(doc->GetChannelBankMSB(7), 124);
    EXPECT_EQ(doc->GetChannelBankLSB(7), 2);

    // A channel without an entry answers 255 and its setters change nothing.
    EXPECT_EQ(doc->SetChannelEntry(5, -1), 1);
    EXPECT_EQ(doc->GetChannelVamIndex(5), 255);
    EXPECT_EQ(doc->GetChannelVamValue(5), -1);
    EXPECT_EQ(doc->GetChannelProgram(5), 255);
    // The setter returns 1 although it has nothing to change, so the result does not tell whether
    // the channel has an entry.
    EXPECT_EQ(doc->SetChannelProgram(5, 3), 1);
    // The map does have an entry 255, and the channel byte uses the same number for no entry. It
    // must stay free, which shows that the setter did not take the marker for an index.
    EXPECT_EQ(doc->GetVamProgram(255), 255);
    // An entry the channel byte cannot hold is kept in the word only.
    EXPECT_EQ(doc->SetChannelEntry(6, 300), 1);
    EXPECT_EQ(doc->GetChannelVamIndex(6), 255);
    // The word is the one to read for entries above 254, because the byte gives 255 both for entry
    // 300 and for no entry.
    EXPECT_EQ(doc->GetChannelVamValue(6), 300);
}
