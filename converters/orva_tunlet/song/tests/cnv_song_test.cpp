// The song model: the event preparation, the information text readers, the
// voice-definition reader and the voices of a file into the setup data.
#include "converters/orva_tunlet/song/cnv_setup_voices.h"
#include "converters/orva_tunlet/song/cnv_song.h"
#include "core/voices/voice_item.h"
#include "song_test_helpers.h"

#include <gtest/gtest.h>

using namespace orva_cnv;
using namespace song_test;

namespace {

// The list holds plain pointers, and the destructor deletes the items behind them. Pointers
// returned by AddItem are therefore good only while the OwnedList is in scope.
struct OwnedList {
    CMidiItemList list;
    ~OwnedList() { list.DeleteAllItems(); }
};

std::vector<CMidiItem*> Merge(const CMidiItemList& a, const CMidiItemList& b)
{
    // The array refers to the lists' own items and copies none, which is why the tests can compare
    // addresses. The result must not outlive the two lists.
    CItemArray array;
    EXPECT_EQ(MergeMidiLists(a, b, array), 1);
    return std::vector<CMidiItem*>(array.begin(), array.end());
}

// A voice definition's bytes after F0 and the length field.
Bytes VoiceMessage(uint8_t form, const Bytes& head, const Bytes& data)
{
    const Bytes event = Maker(form, 0x7F, 0x01, head, data);
    // The length field takes two bytes when the top bit of its first byte is set, and one
    // otherwise. Definitions long enough to need the second byte, such as the one with 200 data
    // bytes below, depend on this.
    return Bytes(event.begin() + 1 + (event[1] & 0x80 ? 2 : 1), event.end());
}

} // namespace

TEST(CnvSong, ConstructedState)
{
    CCnvSong song;
    EXPECT_EQ(song.m_division, 480u);
    EXPECT_EQ(song.m_sizeLimit, 1u);
    EXPECT_EQ(song.m_infoFound, 0u);
    EXPECT_EQ(song.m_convMode, 2u);
    EXPECT_EQ(song.m_textCode, 0);
    EXPECT_EQ(song.m_setupData.IsOwner(), 1);
    EXPECT_EQ(song.m_contentsInfo.GetContentsType(), 0xF0);
    EXPECT_EQ(song.m_contentsInfo.GetEditStatus(), 0xF8); // class 5's
}

TEST(CnvSong, MergeKeepsTimeOrderFirstListFirst)
{
    OwnedList first;
    OwnedList second;
    // Both lists have items at ticks 0 and 10. At each of them the item of the first argument must
    // come first, so a10 stands before b10 although both were added with the same time.
    CMidiItem* a0 = AddItem(first.list, 0, {0xB0, 1, 1});
    CMidiItem* a10 = AddItem(first.list, 10, {0xB0, 1, 2});
    CMidiItem* b0 = AddItem(second.list, 0, {0xB1, 1, 1});
    CMidiItem* b5 = AddItem(second.list, 5, {0xB1, 1, 2});
    CMidiItem* b10 = AddItem(second.list, 10, {0xB1, 1, 3});
    CMidiItem* b20 = AddItem(second.list, 20, {0xB1, 1, 4});
    EXPECT_EQ(Merge(first.list, second.list), (std::vector<CMidiItem*>{a0, b0, b5, a10, b10, b20}));

    OwnedList empty;
    EXPECT_EQ(Merge(empty.list, second.list), (std::vector<CMidiItem*>{b0, b5, b10, b20}));
    EXPECT_EQ(Merge(first.list, empty.list), (std::vector<CMidiItem*>{a0, a10}));
    EXPECT_TRUE(Merge(empty.list, empty.list).empty());
}

TEST(CnvSong, CheckMarksOnlyRepeatedPanAtOneTick)
{
    struct Case {
        Bytes first;
        Bytes second;
        bool firstMarked;
    };
    // Controller 0x0A is the pan. Channel, controller and value must all agree for a mark, and it
    // is the earlier item that gets flag 1, so the later of the two stays in force.
    const Case cases[] = {
        {{0xB3, 0x0A, 0x40}, {0xB3, 0x0A, 0x40}, true},
        {{0xB3, 0x0A, 0x40}, {0xB3, 0x0A, 0x41}, false},
        {{0xB3, 0x0A, 0x40}, {0xB4, 0x0A, 0x40}, false},
        {{0xB3, 0x07, 0x40}, {0xB3, 0x07, 0x40}, false}, // not a pan
    };
    for (const Case& c : cases) {
        OwnedList list;
        CMidiItem* a = AddItem(list.list, 5, c.first);
        CMidiItem* b = AddItem(list.list, 5, c.second);
        CItemArray array;
        MergeMidiLists(list.list, CMidiItemList(), array);
        EXPECT_EQ(checkMidiList(array), 1);
        EXPECT_EQ(a->GetFlagByte(), c.firstMarked ? 1 : 0);
        EXPECT_EQ(b->GetFlagByte(), 0);
    }
    // Another tick, or a mark in between, keeps both.
    OwnedList list;
    // The same pan follows, but at tick 6 instead of 5, so this item keeps flag 0.
    CMidiItem* a = AddItem(list.list, 5, {0xB3, 0x0A, 0x40});
    AddItem(list.list, 6, {0xB3, 0x0A, 0x40});
    CMidiItem* marked = AddItem(list.list, 6, {0xB3, 0x0A, 0x40}, ~0u, 3);
    CItemArray array;
    MergeMidiLists(list.list, CMidiItemList(), array);
    checkMidiList(array);
    EXPECT_EQ(a->GetFlagByte(), 0);
    EXPECT_EQ(marked->GetFlagByte(), 0);
}

TEST(CnvSong, ListEntryKeepsEscapePairs)
{
    CCnvSong song;
    struct Case {
        std::string list;
        std::string entry;
        std::size_t consumed;
    };
    // Pairs that escape a comma or a backslash stay as two characters for a later step to resolve;
    // any other backslash, as before x, is dropped here. The consumed count includes the closing
    // comma, which gives 5 for A\,B, while the last entry simply ends with the text.
    const Case cases[] = {
        {"A\\,B,rest", "A\\,B", 5},
        {"A\\xB,", "AxB", 5},
        {"A\\\\,", "A\\\\", 4},
        {"tail", "tail", 4},
    };
    for (const Case& c : cases) {
        const Bytes b = Text(c.list);
        const uint8_t* cursor = b.data();
        std::string out;
        EXPECT_EQ(song.ReadListEntry(cursor, b.data() + b.size(), out, 0, true), 1) << c.list;
        EXPECT_EQ(out, c.entry);
        EXPECT_EQ(static_cast<std::size_t>(cursor - b.data()), c.consumed);
    }
    // An entry with nothing before its comma returns 0 and leaves the output string as it was.
    const Bytes empty = Text(",x");
    const uint8_t* cursor = empty.data();
    std::string out = "kept";
    EXPECT_EQ(song.ReadListEntry(cursor, empty.data() + empty.size(), out, 0, true), 0);
    EXPECT_EQ(out, "kept");
}

TEST(CnvSong, ListEntryConvertsUtf8AndCutsAfterwards)
{
    CCnvSong song;
    song.m_textCode = 0x23;
    // Converted, the text has 301 letters, and the cut to 255 keeps E9 and 254 times a. Cutting to
    // 255 bytes before converting would keep one letter less, as the first letter takes two bytes.
    // The limit argument 0 stands for 255.
    const Bytes b = Cat({Text("\xC3\xA9"), Bytes(300, 'a'), Text(",")});
    const uint8_t* cursor = b.data();
    std::string out;
    EXPECT_EQ(song.ReadListEntry(cursor, b.data() + b.size(), out, 0, true), 1);
    EXPECT_EQ(out, "\xE9" + std::string(254, 'a'));
    EXPECT_EQ(cursor, b.data() + b.size());
}

TEST(CnvSong, CodedItemCutsToTheLimitAndStepsOverTheRest)
{
    CCnvSong song;
    // Tag, length and value take 2 + 2 + 300 bytes, so the cursor must stand at 304, where the
    // text behind the item starts, and not at the cut.
    const Bytes item = Cat({Item("ST", Bytes(300, 'x')), Text("after")});
    const uint8_t* cursor = item.data() + 2;
    std::string out;
    EXPECT_EQ(song.ReadCodedItem(cursor, item.data() + item.size(), out, 0, true), 1);
    EXPECT_EQ(out, std::string(255, 'x'));
    EXPECT_EQ(cursor, item.data() + 304);

    // UTF-8 is converted whole, then cut: 300 two-byte letters give 255.
    song.m_textCode = 0x23;
    Bytes utf8;
    for (int i = 0; i < 300; ++i) utf8.insert(utf8.end(), {0xC3, 0xA9});
    const Bytes coded = Item("ST", utf8);
    // With a limit of 10, ten letters must remain of the 600 bytes. A cut before the conversion
    // would leave five.
    cursor = coded.data() + 2;
    EXPECT_EQ(song.ReadCodedItem(cursor, coded.data() + coded.size(), out, 10, true), 1);
    EXPECT_EQ(out, std::string(10, '\xE9'));

    // UTF-16 is cut to the limit first.
    song.m_textCode = 0x20;
    const Bytes wide = Item("ST", {'a', 0, 'b', 0, 'c', 0});
    // Here the limit of 4 counts bytes, which is two letters of two bytes each.
    cursor = wide.data() + 2;
    EXPECT_EQ(song.ReadCodedItem(cursor, wide.data() + wide.size(), out, 4, true), 1);
    EXPECT_EQ(out, "ab");

    // The length field states 256 bytes and one follows.
    const Bytes cut = {0x01, 0x00, 'x'};
    cursor = cut.data();
    EXPECT_THROW(song.ReadCodedItem(cursor, cut.data() + cut.size(), out, 0, true), int);
}

TEST(CnvSong, ZR5VoiceDefinitions)
{
    CCnvSong song;
    // The counter is the next free slot and moves on with each stored voice, so one variable goes
    // through all the calls of this test. The status bits add up across calls in the same way.
    int counter = 0;
    uint32_t status = 0;

    // A two-operator FM voice: 17 data bytes, the rest of the block 0.
    Bytes fm(17, 0);
    fm[1] = 0x10; // panpot bits, algorithm 0
    fm[3] = 0x51;
    const Bytes fmMessage = VoiceMessage(0x07, {0x7C, 0x01, 0x05, 0x00, 0x00}, fm);
    // The fixed part is five leading bytes, five of head and the closing F7. The 17 data bytes
    // travel in groups of seven with one extra byte each, so three groups add 3 and make 20.
    EXPECT_EQ(fmMessage.size(), 11u + 20u);
    EXPECT_EQ(song.ReadMakerSysEx(fmMessage.data(), fmMessage.size(), counter, &status), 1);
    ASSERT_EQ(counter, 1);
    const CVoiceItem* voice = song.m_setupData.GetVoice(0);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->GetBankMSB(), 0x7Cu);
    EXPECT_EQ(voice->GetProgram(), 5u);
    EXPECT_EQ(voice->GetKind(), 0u);
    EXPECT_EQ(voice->GetFmParamsSize(), 17u);
    EXPECT_EQ(voice->GetFmParams()[3], 0x51);

    // A PCM voice at 1000 Hz is stored at 1500 Hz.
    Bytes pcm(16, 0);
    pcm[0] = 1000 >> 8;
    pcm[1] = 1000 & 0xFF;
    const Bytes pcmMessage = VoiceMessage(0x07, {0x7D, 0x00, 0x00, 0x24, 0x01}, pcm);
    song.ReadMakerSysEx(pcmMessage.data(), pcmMessage.size(), counter, &status);
    ASSERT_TRUE(song.m_setupData.GetVoice(1));
    EXPECT_EQ(song.m_setupData.GetVoice(1)->GetSamplingRate(), 1500u);
    EXPECT_EQ(song.m_setupData.GetVoice(1)->GetNote(), 0x24u);
    // Raising the rate is not an error: the voice is stored and the change shows only as a status
    // bit.
    EXPECT_EQ(status & kStatusRateAdjusted, kStatusRateAdjusted);

    // An AL voice whose source is noise plays at rate 0.
    Bytes alPcm(27 + 16, 0);
    alPcm[0] = 0x02; // noise
    // The rate 0x1F40, or 8000, stands behind the 27 AL bytes. It is present but must not be used,
    // since the source is noise.
    alPcm[27] = 0x1F;
    alPcm[28] = 0x40;
    const Bytes alMessage = VoiceMessage(0x07, {0x7C, 0x01, 0x06, 0x00, 0x03}, alPcm);
    song.ReadMakerSysEx(alMessage.data(), alMessage.size(), counter, &status);
    ASSERT_TRUE(song.m_setupData.GetVoice(2));
    EXPECT_TRUE(song.m_setupData.GetVoice(2)->IsAL());
    EXPECT_EQ(song.m_setupData.GetVoice(2)->GetSamplingRate(), 0u);

    // Another bank is ignored; a type above 3 is flagged and not stored.
    const Bytes otherBank = VoiceMessage(0x07, {0x00, 0x00, 0x00, 0x00, 0x00}, fm);
    const Bytes badType = VoiceMessage(0x07, {0x7C, 0x01, 0x07, 0x00, 0x04}, fm);
    // The status still holds the bit for the raised rate, and the exact comparison below needs it
    // cleared.
    status = 0;
    song.ReadMakerSysEx(otherBank.data(), otherBank.size(), counter, &status);
    song.ReadMakerSysEx(badType.data(), badType.size(), counter, &status);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(status, kStatusBadVoiceType);
}

TEST(CnvSong, VoiceDefinitionLimits)
{
    CCnvSong song;
    const Bytes message = VoiceMessage(0x07, {0x7C, 0x01, 0x05, 0x00, 0x00}, Bytes(17, 0));
    // 128 means that slots 0 to 127 are taken, so a well-formed message must throw and say why in
    // the status.
    int counter = 128;
    uint32_t status = 0;
    EXPECT_THROW(song.ReadMakerSysEx(message.data(), message.size(), counter, &status), int);
    EXPECT_EQ(status, kStatusTooManyVoices);

    // Shorter than its eleven fixed bytes.
    counter = 0;
    // Ten bytes with their F7, one too few. The throw comes before a slot is used, and a null
    // status pointer is accepted.
    const Bytes shortMessage = {0x43, 0x79, 0x07, 0x7F, 0x01, 0x7C, 0x01, 0x05, 0x00, 0xF7};
    EXPECT_THROW(song.ReadMakerSysEx(shortMessage.data(), shortMessage.size(), counter, nullptr), int);
    EXPECT_EQ(counter, 0);

    // Data longer than the block is cut; the next slot follows.
    const Bytes longMessage = VoiceMessage(0x07, {0x7C, 0x01, 0x05, 0x00, 0x01}, Bytes(200, 0x11));
    EXPECT_EQ(song.ReadMakerSysEx(longMessage.data(), longMessage.size(), counter, nullptr), 1);
    EXPECT_EQ(counter, 1);
}

TEST(CnvSong, ZR3FormReadsThePcmBlockForTypesAboveZero)
{
    CCnvSong song;
    Bytes pcm(16, 0);
    // 0xBB81 is 48,001, one above the limit, so the stored rate of 48,000 shows the upper bound at
    // work.
    pcm[0] = 0xBB; // 48,000 and more
    pcm[1] = 0x81;
    const Bytes message = VoiceMessage(0x06, {0x7C, 0x01, 0x02, 0x00, 0x02}, pcm);
    int counter = 0;
    EXPECT_EQ(song.ReadVoiceDefZR3(message.data(), message.size(), counter, nullptr), 1);
    ASSERT_TRUE(song.m_setupData.GetVoice(0));
    EXPECT_EQ(song.m_setupData.GetVoice(0)->GetKind(), 1u);
    EXPECT_FALSE(song.m_setupData.GetVoice(0)->IsAL());
    EXPECT_EQ(song.m_setupData.GetVoice(0)->GetSamplingRate(), 48000u);
}

TEST(CnvSong, FileVoicesIntoTheSetupData)
{
    CSetupData setup;
    setup.SetOwner(1);
    // The voices are written into the setup data passed here, so the checks below read them from
    // setup. The test deletes none of them, as the owner flag was set first.
    CCnvSetupVoices voices(setup);

    COrvaSetupVoice melody;
    melody.bankMsb = 124;
    melody.bankLsb = 1;
    melody.program = 5;
    melody.kind = 0;
    melody.fmParams.assign(17, 0);
    melody.fmParams[3] = 0x21;
    melody.drumKey = 0;
    voices.SetVoice(0, melody);

    COrvaSetupVoice drum;
    drum.bankMsb = 125;
    drum.program = 2;
    drum.note = 36;
    drum.kind = 1;
    drum.pcmParams.assign(16, 0);
    drum.pcmParams[15] = 0x03;
    drum.hasWave = true;
    // The wave number agrees with the last PCM parameter byte above, which names wave 3 as well.
    drum.waveNo = 3;
    drum.waveData = {1, 2, 3, 4};
    voices.SetVoice(1, drum);
    voices.SetVoice(1, drum); // replaces the first one
    // Slot 200 lies beyond the 128 slots; the call must return without storing the voice or
    // disturbing slots 0 and 1.
    voices.SetVoice(200, drum);

    const CVoiceItem* v0 = setup.GetVoice(0);
    ASSERT_TRUE(v0);
    EXPECT_EQ(v0->GetBankMSB(), 124u);
    EXPECT_EQ(v0->GetBankLSB(), 1u);
    EXPECT_EQ(v0->GetProgram(), 5u);
    EXPECT_EQ(v0->GetKind(), 0u);
    EXPECT_EQ(v0->GetFmParams()[3], 0x21);
    const CVoiceItem* v1 = setup.GetVoice(1);
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->GetKind(), 1u);
    EXPECT_EQ(v1->GetNote(), 36u);
    EXPECT_EQ(v1->GetWaveNo(), 3u);
    EXPECT_EQ(v1->GetWaveDataSize(), 4u);
    EXPECT_EQ(v1->GetWaveData()[3], 4);
}
