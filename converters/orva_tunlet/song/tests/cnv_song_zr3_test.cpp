// The song model with the ZR-3 chip: its contents-type code, its reader's
// stream-PCM pairs, pans and waves, and its writer's voice definitions, RAM
// limit and maker messages.
#include "converters/orva_tunlet/orva_setup_voices.h"
#include "converters/orva_tunlet/song/cnv_setup_voices.h"
#include "converters/orva_tunlet/song/cnv_song.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"
#include "song_test_helpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orva_cnv;
using namespace song_test;

namespace {

// Times are given as deltas, so moving or removing an event in a list shifts the ones after it.
// The helpers below return bytes without a delta where the caller wraps them in Event.
Bytes Event(uint32_t delta, const Bytes& bytes)
{
    return Cat({Vlq(delta), bytes});
}

// The channel counts from 0, so channel 4 gives status 0x94. Velocity 0 ends the note, which is
// how the tests below write most of their note-offs.
Bytes Note(uint32_t delta, int channel, int key, int velocity)
{
    return Event(delta, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
}

// F0 09 43 79 06 7F <sub> x y z F7, as the tool writes the pair and pan messages.
Bytes Short(uint8_t sub, uint8_t x, uint8_t y, uint8_t z)
{
    // The length 9 counts everything after itself, F7 included, so the message is 11 bytes long
    // with sub at index 6. The test for pairs among the events relies on both numbers.
    return {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, sub, x, y, z, 0xF7};
}
// Flag 0 joins slots a and b and flag 1 parts them; the reader drops a message with flag 2.
Bytes Pair(uint8_t flag, uint8_t a, uint8_t b) { return Short(0x08, flag, a, b); }
// Flag 0 sets the pan of the slot. Flag 1 clears it, whatever the value says, and the slot can
// then no longer be paired.
Bytes Pan(uint8_t slot, uint8_t flag, uint8_t value) { return Short(0x0B, slot, flag, value); }

// One piece of a stream-PCM wave: the rate and the bytes, packed.
Bytes WavePiece(uint8_t slot, uint8_t flags, uint16_t rate, const Bytes& data)
{
    // The rate goes in with its high byte first and is packed along with the data, while slot and
    // flags stay plain in front of the payload. For 22050 (0x5622) the payload starts with 56 22.
    Bytes payload = {static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate & 0xFF)};
    payload.insert(payload.end(), data.begin(), data.end());
    return Maker(0x06, 0x7F, 0x05, {slot, flags}, payload);
}

// Channel 4 plays the user drum bank: its keys 3 and 4 play slots 4 and 5.
const Bytes kDrumChannel = Cat({Event(0, {0xB4, 0x00, 0x7D}), Event(0, {0xC4, 0x02})});

// EXPECT is used because a fatal ASSERT needs a function returning void. A failed read is
// therefore reported, but the caller still gets the song and goes on.
std::unique_ptr<CCnvSong> ReadZR3(const Bytes& events)
{
    auto song = std::make_unique<CCnvSong>(kChipZR3);
    EXPECT_EQ(ReadImage(*song, Image({Cat({events, kEndOfTrack})})), 1);
    return song;
}

// 0xEE stands for a slot without a wave and 0xFF for a wave without a partner. Keeping them apart
// stops a missing wave from passing as an unpaired one.
uint8_t PairSlotOf(const CCnvSong& song, int slot)
{
    const CWaveItem* wave = song.m_setupData.GetWave(slot);
    return wave ? wave->GetPairSlot() : 0xEE;
}

CVoiceItem* FmVoice(uint8_t msb, uint8_t lsb, uint8_t program)
{
    auto* voice = new CVoiceItem();
    uint8_t block[CVoiceItem::kFmSize];
    // Neighbouring bytes differ, so a block that is shifted or reordered on its way into the image
    // does not match.
    for (uint32_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(0x10 + i);
    block[0] = 0x2A;
    block[2] = 0x04; // a four-operator algorithm
    voice->SetKind(0);
    voice->SetFmParams(block);
    voice->SetBankMSB(msb);
    voice->SetBankLSB(lsb);
    voice->SetProgram(program);
    return voice;
}

CVoiceItem* PcmVoice(uint8_t msb, uint8_t lsb, uint8_t program, bool romWave, uint32_t waveBytes)
{
    auto* voice = new CVoiceItem();
    voice->SetKind(1);
    uint8_t block[CVoiceItem::kPcmSize] = {0x1F, 0x40};
    // The wave id is 1 in both cases; the top bit marks a ROM wave. Such a voice needs no wave
    // data of its own, and the writer accepts it with waveBytes 0.
    block[15] = romWave ? 0x81 : 0x01;
    voice->SetPcmParams(block);
    voice->SetBankMSB(msb);
    voice->SetBankLSB(lsb);
    voice->SetProgram(program);
    if (waveBytes) {
        voice->SetWaveNo(1);
        const Bytes samples(waveBytes, 0x11);
        voice->SetWaveData(samples.data(), waveBytes);
    }
    return voice;
}

// The two chips agree on the low types and part from 0x36 on. ZR-3 stays at 3 there, while ZR-5
// gives 5, or 0 for 0x3A.
TEST(CnvSongZR3, ContentsTypeCode)
{
    const struct {
        uint8_t type;
        int zr3;
        int zr5;
    } cases[] = {{0x00, 1, 1}, {0x02, 3, 3}, {0x32, 3, 3}, {0x36, 3, 5}, {0x38, 3, 5}, {0x3A, 3, 0}, {0xF0, 3, 5}};
    for (const auto& c : cases) {
        orva_cnv::CContentsInfo info;
        info.SetContentsType(c.type);
        // The cast to int makes a failure print the type as a hex number; a uint8_t would be
        // printed as a character.
        EXPECT_EQ(info.GetContentsTypeCode(kChipZR3), c.zr3) << std::hex << int(c.type);
        EXPECT_EQ(info.GetContentsTypeCode(kChipZR5), c.zr5) << std::hex << int(c.type);
    }
}

// These are the values before anything is read or written. The contents type 0xF0 is one that the
// table above maps to code 3 for this chip.
TEST(CnvSongZR3, AFreshModel)
{
    CCnvSong song(kChipZR3);
    EXPECT_EQ(song.m_chip.generation, 3);
    EXPECT_EQ(song.m_contentsInfo.GetContentsType(), 0xF0);
    EXPECT_EQ(song.m_division, 480u);
    EXPECT_EQ(song.m_convMode, kConvModeDefault);
}

TEST(CnvSongZR3, ReaderAddsNoBankSelectBeforeAProgramChange)
{
    // The second program change comes 16 ticks later with no bank select of its own. The list must
    // hold exactly these three messages, with none put in before it.
    const Bytes events = Cat({Event(0, {0xB1, 0x00, 0x00}), Event(0, {0xC1, 0x05}), Event(16, {0xC1, 0x06})});
    auto song = ReadZR3(events);
    std::vector<Bytes> got;
    for (const ItemView& v : Items(song->mMidiList))
        if ((v.bytes[0] & 0xF0) == 0xB0 || (v.bytes[0] & 0xF0) == 0xC0) got.push_back(v.bytes);
    EXPECT_EQ(got, (std::vector<Bytes>{{0xB1, 0x00, 0x00}, {0xC1, 0x05}, {0xC1, 0x06}}));
}

TEST(CnvSongZR3, PairMessagesGoToTheStreamPcmList)
{
    // Of the five messages two are kept: the joining one at tick 0 and the parting one at tick 5.
    // Flag 2, slot 33 and slot 0 are refused, as slots run from 1 to 32. The kept items carry
    // absolute ticks, and their end tick equals their start.
    const Bytes events = Cat({Event(0, Pair(0, 4, 5)), Event(5, Pair(1, 4, 5)), Event(0, Pair(2, 4, 5)),
                              Event(0, Pair(0, 33, 5)), Event(0, Pair(0, 0, 5))});
    auto song = ReadZR3(events);
    EXPECT_EQ(Items(song->m_secondList),
              (std::vector<ItemView>{{0, Pair(0, 4, 5), 0, 0}, {5, Pair(1, 4, 5), 5, 0}}));
    for (const ItemView& v : Items(song->mMidiList))
        EXPECT_FALSE(v.bytes.size() == 11 && v.bytes[6] == 0x08) << "a pair among the events";

    // The ZR-5 build's reader passes them over.
    CCnvSong zr5(kChipZR5);
    ASSERT_EQ(ReadImage(zr5, Image({Cat({events, kEndOfTrack})})), 1);
    EXPECT_EQ(zr5.m_secondList.GetCount(), 0);
}

TEST(CnvSongZR3, WavesTakeTheFormatByteOfTheirKind)
{
    // Indexed by the kind in the low two bits of the flags. The format byte is the first byte of a
    // wave block, followed by the two rate bytes and the data.
    const uint8_t kFormat[4] = {0x20, 0x00, 0x11, 0x01};
    Bytes events;
    // Slot, rate and data all differ from kind to kind: kind 2 goes to slot 3 at 8002 with six
    // bytes of value 2. A wave that lands in the wrong slot or takes another one's rate is caught.
    for (uint8_t kind = 0; kind < 4; ++kind)
        events = Cat({events, Event(0, WavePiece(static_cast<uint8_t>(kind + 1), kind, 8000 + kind, Bytes(6, kind)))});
    // Slot 6: stereo, in two pieces; the rate of the first counts.
    events = Cat({events, Event(0, WavePiece(6, 0x20 | 0x04 | 0x01, 22050, Bytes(5, 0xA1))),
                  Event(0, WavePiece(6, 0x04 | 0x01, 11025, Bytes(3, 0xA2)))});
    // Slots 0 and 33 do not exist.
    events = Cat({events, Event(0, WavePiece(0, 0, 8000, {1})), Event(0, WavePiece(33, 0, 8000, {1}))});
    auto song = ReadZR3(events);

    for (uint8_t kind = 0; kind < 4; ++kind) {
        const int slot = kind + 1;
        const uint16_t rate = static_cast<uint16_t>(8000 + kind);
        EXPECT_EQ(song->m_waveBlocks[slot], Cat({{kFormat[kind], uint8_t(rate >> 8), uint8_t(rate & 0xFF)}, Bytes(6, kind)}))
            << slot;
        const CWaveItem* wave = song->m_setupData.GetWave(slot);
        ASSERT_TRUE(wave) << slot;
        EXPECT_EQ(wave->GetWaveId(), static_cast<uint32_t>(slot));
        EXPECT_EQ(wave->GetSamplingRate(), rate);
        EXPECT_EQ(wave->GetFormat(), kind);
        EXPECT_FALSE(wave->IsStereo());
        EXPECT_EQ(wave->GetDataSize(), 6u);
        // A wave starts without a partner; no pair message has been sent in this test.
        EXPECT_EQ(wave->GetPairSlot(), 0xFF);
    }
    // Kind 1 gives format byte 0x00. The second piece adds its three bytes alone: its rate of
    // 11025 is dropped and no second header appears in the block. Flag 0x20 is set on the first
    // piece and clear on the last, and 0x04 marks the wave as stereo.
    EXPECT_EQ(song->m_waveBlocks[6], Cat({{0x00, 22050 >> 8, 22050 & 0xFF}, Bytes(5, 0xA1), Bytes(3, 0xA2)}));
    ASSERT_TRUE(song->m_setupData.GetWave(6));
    EXPECT_TRUE(song->m_setupData.GetWave(6)->IsStereo());
    EXPECT_EQ(song->m_setupData.GetWave(6)->GetDataSize(), 8u);
    EXPECT_FALSE(song->m_setupData.GetWave(0));
    EXPECT_FALSE(song->m_setupData.GetWave(33));
    EXPECT_TRUE(song->m_waveBlocks[0].empty());

    // The ZR-5 build's reader passes the waves over.
    CCnvSong zr5(kChipZR5);
    ASSERT_EQ(ReadImage(zr5, Image({Cat({events, kEndOfTrack})})), 1);
    EXPECT_FALSE(zr5.m_setupData.GetWave(1));
}

// Two slots become partners if they are next to each other, one is panned to 0 and the other to
// 127, and neither is sounding when the joining message arrives. The cases break one of these
// conditions at a time. A pair is recorded on both sides, so slot 4 names 5 and slot 5 names 4.
TEST(CnvSongZR3, NeighbouringSlotsPannedApartPlayAsAPair)
{
    // The two ends of the pan range. A distance from 0 to 64 is not enough, as one of the cases
    // shows.
    const Bytes pans = Cat({Event(0, Pan(4, 0, 0)), Event(0, Pan(5, 0, 127))});
    const Bytes waves = Cat({Event(0, WavePiece(4, 0, 8000, {1, 2})), Event(0, WavePiece(5, 0, 8000, {3, 4}))});
    struct Case {
        const char* what;
        Bytes events;
        uint8_t pair4;
        uint8_t pair5;
    };
    // A note blocks a pair just while it sounds, and a join refused for that reason is not made up
    // for when the note ends. Key 3 plays slot 4 only on a channel with the drum bank selected, so
    // the same note on a channel without it does not block.
    const Case cases[] = {
        {"paired", Cat({kDrumChannel, pans, Event(0, Pair(0, 4, 5))}), 5, 4},
        {"in either order", Cat({kDrumChannel, Event(0, Pan(4, 0, 127)), Event(0, Pan(5, 0, 0)), Event(0, Pair(0, 5, 4))}), 5,
         4},
        {"slots further apart", Cat({kDrumChannel, pans, Event(0, Pan(3, 0, 0)), Event(0, Pair(0, 3, 5))}), 0xFF, 0xFF},
        {"pans 0 and 64", Cat({kDrumChannel, Event(0, Pan(4, 0, 0)), Event(0, Pan(5, 0, 64)), Event(0, Pair(0, 4, 5))}),
         0xFF, 0xFF},
        {"a pan cleared", Cat({kDrumChannel, pans, Event(0, Pan(5, 1, 127)), Event(0, Pair(0, 4, 5))}), 0xFF, 0xFF},
        {"parted again", Cat({kDrumChannel, pans, Event(0, Pair(0, 4, 5)), Event(0, Pair(1, 4, 5))}), 0xFF, 0xFF},
        {"a note of slot 4 sounds",
         Cat({kDrumChannel, pans, Note(0, 4, 3, 100), Event(0, Pair(0, 4, 5)), Note(5, 4, 3, 0)}), 0xFF, 0xFF},
        {"after the note ended", Cat({kDrumChannel, pans, Note(0, 4, 3, 100), Note(5, 4, 3, 0), Event(0, Pair(0, 4, 5))}),
         5, 4},
        {"a note-off with no note sounding", Cat({kDrumChannel, pans, Event(0, {0x84, 3, 0x40}), Event(0, Pair(0, 4, 5))}),
         5, 4},
        {"a note of a channel without the drum bank", Cat({pans, Note(0, 4, 3, 100), Event(0, Pair(0, 4, 5))}), 5, 4},
        {"slots out of range", Cat({kDrumChannel, pans, Event(0, Pair(0, 33, 32)), Event(0, Pair(0, 0, 1))}), 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        // The waves come after the messages under test, so the reader has to keep the pairing of a
        // slot until its wave arrives. Without the waves PairSlotOf would return 0xEE throughout.
        auto song = ReadZR3(Cat({c.events, waves}));
        EXPECT_EQ(PairSlotOf(*song, 4), c.pair4) << c.what;
        EXPECT_EQ(PairSlotOf(*song, 5), c.pair5) << c.what;
    }
}

TEST(CnvSongZR3, StreamPcmNotesPlayTheirSlotsAndStayOutOfTheEvents)
{
    // Keys 12, 92 and 110 play slots 13, 14 and 32: while one sounds, its
    // slot takes no pair.
    const struct {
        int key;
        uint8_t a;
        uint8_t b;
    } cases[] = {{12, 13, 14}, {92, 14, 15}, {110, 32, 31}};
    // The keys tried here fit two ranges: 12 gives slot 12 + 1 = 13, while 92 and 110 give 92 - 78
    // = 14 and 110 - 78 = 32. Slot 32 is paired with 31, since there is no slot 33.
    for (const auto& c : cases) {
        const Bytes events = Cat({kDrumChannel, Event(0, Pan(c.a, 0, 0)), Event(0, Pan(c.b, 0, 127)),
                                  Note(0, 4, c.key, 100), Event(0, Pair(0, c.a, c.b)), Note(5, 4, c.key, 0),
                                  Event(0, WavePiece(c.a, 0, 8000, {1})), Event(0, WavePiece(c.b, 0, 8000, {1}))});
        auto song = ReadZR3(events);
        EXPECT_EQ(PairSlotOf(*song, c.a), 0xFF) << c.key;
        // Notes that play a slot are taken out of the event list altogether, both their start and
        // their end.
        EXPECT_TRUE(ItemsWithStatus(song->mMidiList, 0x94).empty()) << c.key;
    }
    // A drum note plays no slot and stays.
    auto song = ReadZR3(Cat({kDrumChannel, Event(0, Pan(13, 0, 0)), Event(0, Pan(14, 0, 127)), Note(0, 4, 40, 100),
                             Event(0, Pair(0, 13, 14)), Note(5, 4, 40, 0), Event(0, WavePiece(13, 0, 8000, {1}))}));
    // Slot 14 has no wave in this song, yet slot 13 still names it as its partner: the pair rests
    // on the slots and their pans, not on loaded waves.
    EXPECT_EQ(PairSlotOf(*song, 13), 14);
    // The note-on and its velocity 0 end make one item, because an item holds its own end tick.
    EXPECT_EQ(ItemsWithStatus(song->mMidiList, 0x94).size(), 1u);
}

TEST(CnvSongZR3, EveryPcmRateIsBroughtIntoRange)
{
    // An AL voice with the noise source and a PCM rate of 0, in the ZR-5 form.
    Bytes data(CVoiceItem::kAlSize + CVoiceItem::kPcmSize, 0);
    // The other bytes of both blocks stay zero, the PCM rate among them.
    data[0] = 0x02;
    const Bytes voice = Maker(0x07, 0x7F, 0x01, {0x7D, 0x00, 0x08, 0x00, 0x03}, data);
    for (const COrvaChipParams* chip : {&kChipZR3, &kChipZR5}) {
        CCnvSong song(*chip);
        ASSERT_EQ(ReadImage(song, Image({Cat({Event(0, voice), kEndOfTrack})})), 1);
        const CVoiceItem* v = song.m_setupData.GetVoice(0);
        ASSERT_TRUE(v);
        ASSERT_TRUE(v->IsAlNoise());
        // ZR-3 raises the rate of 0 to 1500 even though the voice uses the noise source. ZR-5
        // leaves it at 0, the value the song writer's tests also read back for such a voice.
        EXPECT_EQ(v->GetSamplingRate(), chip == &kChipZR3 ? 1500u : 0u) << int(chip->generation);
    }
}

TEST(CnvSongZR3, FileVoicesLoseTheirKeyOffSwitches)
{
    COrvaSetupVoice record;
    record.bankMsb = 124;
    record.bankLsb = 1;
    record.program = 2;
    // With all bits set, the key-off switch of each operator starts out on. The zeros expected
    // below can then come from nowhere but clearKeyOff.
    record.fmParams.assign(31, 0xFF);
    record.fmParams[0] = 0;
    record.clearKeyOff = true;
    // MakeVoice returns a plain pointer that the caller owns, so the test wraps it at once.
    std::unique_ptr<CVoiceItem> voice(CCnvSetupVoices::MakeVoice(record));
    for (int op = 1; op <= 4; ++op) EXPECT_EQ(voice->GetKeyOff(op), 0u) << op;
    // The counter-check: without the flag the switch from the record is kept, which shows that the
    // bytes do carry it.
    record.clearKeyOff = false;
    std::unique_ptr<CVoiceItem> kept(CCnvSetupVoices::MakeVoice(record));
    EXPECT_EQ(kept->GetKeyOff(1), 1u);
}

// ---- the writer ----------------------------------------------------------------

TEST(CnvSongZR3, WriterVoiceDefinitions)
{
    CCnvSong song(kChipZR3);
    CSetupData& setup = song.m_setupData;
    // The pointer is kept after SetVoice because its parameters are read again below to build the
    // expected bytes, so the voice must stay in the setup until then.
    CVoiceItem* fm = FmVoice(0x7C, 1, 3);
    setup.SetVoice(5, fm);
    setup.SetVoice(6, PcmVoice(0x7D, 0, 2, false, 0));  // no wave: left out
    setup.SetVoice(7, PcmVoice(0x7D, 0, 4, true, 0));   // ROM wave: type 1
    setup.SetVoice(8, FmVoice(0x7C, 10, 3));             // the device's: left out
    setup.SetVoice(9, FmVoice(0x7D, 0, 10));             // the device's drum kit: left out
    setup.SetVoice(10, FmVoice(0x7B, 0, 3));             // not a user bank: left out
    CVoiceItem* noise = PcmVoice(0x7D, 0, 5, false, 0); // AL noise without wave: left out in ZR-3
    noise->SetAL(1);
    noise->SetAlNoise(1);
    setup.SetVoice(11, noise);

    const Bytes image = WriteLikeCnvFrom(song);
    ASSERT_FALSE(image.empty());
    const Bytes fmBlock(fm->GetFmParams(), fm->GetFmParams() + 31);
    const Bytes packed = Pack(fmBlock);
    // Packing adds one byte for each group of up to seven: 31 bytes make five groups, so 31 + 5 =
    // 36. The message length is 10 bytes before the packed block, 36 in it and the closing F7, 47
    // in all.
    ASSERT_EQ(packed.size(), 36u);
    EXPECT_TRUE(Contains(image, Cat({{0xF0, 47, 0x43, 0x79, 0x06, 0x7F, 0x01, 0x7C, 0x01, 0x03, 0x00, 0x00}, packed, {0xF7}})));
    const CVoiceItem* rom = setup.GetVoice(7);
    const Bytes pcmPacked = Pack(Bytes(rom->GetPcmParams(), rom->GetPcmParams() + 16));
    // 16 bytes make three groups, so 16 + 3 = 19 and the message length is 10 + 19 + 1 = 30.
    ASSERT_EQ(pcmPacked.size(), 19u);
    EXPECT_TRUE(Contains(image, Cat({{0xF0, 30, 0x43, 0x79, 0x06, 0x7F, 0x01, 0x7D, 0x00, 0x04, 0x00, 0x01}, pcmPacked, {0xF7}})));
    // The first five prefixes belong to the voices in slots 6, 8, 9, 10 and 11, in that order. The
    // last is the start of the 0x07 form of a voice definition, which must not appear in a ZR-3
    // image at all.
    for (const Bytes& absent : {Bytes{0x43, 0x79, 0x06, 0x7F, 0x01, 0x7D, 0x00, 0x02},
                                Bytes{0x43, 0x79, 0x06, 0x7F, 0x01, 0x7C, 0x0A}, Bytes{0x43, 0x79, 0x06, 0x7F, 0x01, 0x7D, 0x00, 0x0A},
                                Bytes{0x43, 0x79, 0x06, 0x7F, 0x01, 0x7B}, Bytes{0x43, 0x79, 0x06, 0x7F, 0x01, 0x7D, 0x00, 0x05},
                                Bytes{0x43, 0x79, 0x07, 0x7F, 0x01}})
        EXPECT_FALSE(Contains(image, absent));
    // FM four operators 30, the PCM voice 14.
    EXPECT_EQ(song.m_ramTotal, 44u);

    // The ZR-3 reader takes the definitions back.
    CCnvSong back(kChipZR3);
    ASSERT_EQ(ReadImage(back, image), 1);
    // The voices from slots 5 and 7 come back in slots 0 and 1, closed up in the order they were
    // written.
    ASSERT_TRUE(back.m_setupData.GetVoice(0) && back.m_setupData.GetVoice(1));
    EXPECT_EQ(back.m_setupData.GetVoice(0)->GetProgram(), 3u);
    EXPECT_EQ(back.m_setupData.GetVoice(1)->GetKind(), 1u);
}

TEST(CnvSongZR3, WriterRamLimit)
{
    // With 14 bytes for the voice the totals are 8176 and 8178, exactly at the ZR-3 limit and just
    // above it. ZR-5 takes both.
    for (uint32_t wave : {8162u, 8164u}) {
        for (const COrvaChipParams* chip : {&kChipZR3, &kChipZR5}) {
            CCnvSong song(*chip);
            song.m_setupData.SetVoice(0, PcmVoice(0x7C, 1, 0, false, wave));
            song.m_tickLength = 20000;
            song.m_setupData.SetTimebase(0);
            uint32_t status = 0;
            CByteStream out;
            const int result = song.WriteSmf(out, song.mMidiList, song.m_secondList, &status);
            // The total is the same for both chips and is also set when the write is refused; what
            // differs is the limit it is held against.
            EXPECT_EQ(song.m_ramTotal, 14 + wave);
            const bool fits = chip == &kChipZR5 || 14 + wave <= 8176;
            EXPECT_EQ(result, fits ? 1 : 0) << wave;
            EXPECT_EQ(status, fits ? 0u : kStatusRamOverflow) << wave;
        }
    }
}

TEST(CnvSongZR3, WriterKeepsPairMessagesAndLeavesTheGvOut)
{
    for (const COrvaChipParams* chip : {&kChipZR3, &kChipZR5}) {
        CCnvSong song(*chip);
        // The pair sits in the second list at tick 3, ahead of the end of track at tick 5. The
        // writer has to merge the lists by time, so ZR-3 writes it with delta 3.
        AddItem(song.m_secondList, 3, Pair(0, 4, 5));
        AddItem(song.mMidiList, 5, {0xFF, 0x2F, 0x00});
        // The GV channel is set both in the setup data and in the script set. On ZR-5 this leads
        // to a control 0x38 on channel 2 and a sequencer-specific meta event; on ZR-3 neither may
        // appear, although the song holds the same data.
        song.m_setupData.SetGVChannel(2);
        song.m_gvScriptSet.gvChannel = 2;
        song.m_gvScriptSet.gvType = 1;
        const Bytes image = WriteLikeCnvFrom(song);
        ASSERT_FALSE(image.empty());
        const bool zr3 = chip == &kChipZR3;
        EXPECT_EQ(Contains(image, Cat({{0x03}, Pair(0, 4, 5)})), zr3);
        EXPECT_EQ(Contains(image, {0xB2, 0x38, 0x01}), !zr3);
        EXPECT_EQ(Contains(image, {0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x02, 0x02, 0x01}), !zr3);
    }
}

} // namespace
