// The song model's tool SMF writer, and write -> read -> write in the library.
#include "converters/orva_tunlet/song/cnv_song.h"
#include "core/voices/voice_item.h"
#include "song_test_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace orva_cnv;
using namespace song_test;
using CnvInfo = orva_cnv::CContentsInfo;

namespace {

// Opens in binary so that no byte is translated on the way in. A path that cannot be opened gives
// empty Bytes and no exception, so a missing data file shows up as a failed comparison with the
// written image. The path is relative to the directory the test runs in.
Bytes ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes written for the events of a song without anything in its head
// but the fixed records: everything after the default time signature.
Bytes EventBytes(const Bytes& image)
{
    // Delta 0, then the meta event for 4/4 time with 24 clocks per click and 8 thirty-second notes
    // per quarter. A song with its own time signature at tick 0 has no such default record, so
    // this helper cannot be used for it; MetaEventsInTheEvents compares the tail of the image
    // instead.
    const Bytes timeSignature = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    const auto at = std::search(image.begin(), image.end(), timeSignature.begin(), timeSignature.end());
    // Empty means the marker was not found. The callers expect at least an end of track, so this
    // result cannot pass as a match.
    if (at == image.end()) return Bytes();
    return Bytes(at + static_cast<std::ptrdiff_t>(timeSignature.size()), image.end());
}

// The voice comes from new, and the tests hand it to SetVoice without deleting it. With waveBytes
// 0 the voice has its parameter block, including the wave id, but neither a wave number nor wave
// data is set.
CVoiceItem* PcmVoice(uint8_t bank, uint8_t lsb, uint8_t program, uint8_t waveId, uint32_t waveBytes)
{
    auto* voice = new CVoiceItem();
    voice->SetBankMSB(bank);
    voice->SetBankLSB(lsb);
    voice->SetProgram(program);
    voice->SetKind(1);
    // The block starts with 0x1F40, which is 8000 with the high byte first. The other bytes are
    // zero, except that the last of the 16 takes the wave id.
    uint8_t block[16] = {0x1F, 0x40};
    block[15] = waveId;
    voice->SetPcmParams(block);
    if (waveBytes) {
        voice->SetWaveNo(waveId);
        const Bytes samples(waveBytes, 0x11);
        voice->SetWaveData(samples.data(), waveBytes);
    }
    return voice;
}

} // namespace

// Compares the whole image byte for byte, so a change to a fixed record, its order or a default
// value fails here. The path needs the test data directory under the working directory.
TEST(CnvSongWriter, EmptySongMatchesTheGoldenImage)
{
    CCnvSong song;
    const Bytes image = WriteLikeCnvFrom(song);
    EXPECT_EQ(image, ReadFile("data/empty_song_image.bin"));
    EXPECT_EQ(song.m_division, 0u);
    EXPECT_EQ(song.m_ramTotal, 0u);
}

TEST(CnvSongWriter, TextCodeTypeSplitsTheBlocks)
{
    CCnvSong song;
    song.m_contentsInfo.SetTextCodeType(0x20);
    CContentsText texts;
    texts.SetTitle("Ti");
    song.m_contentsInfo.SetTexts(texts);
    song.m_contentsInfo.SetDvValue(1);
    song.m_contentsInfo.SetLcFirst('J');
    song.m_contentsInfo.SetLcSecond('P');
    // The title goes into a block of its own under code 0x20, with two bytes per character, low
    // byte first: "Ti" becomes T 0 i 0. ES, DV and LC stay single-byte in a second block under
    // 0xFF, where the two LC letters are joined to "JP".
    const Bytes blocks = Cat({Dch(0x20, Item("ST", {'T', 0, 'i', 0})),
                              Dch(0xFF, Cat({Item("ES", {0xF8}), Item("DV", {0x01}), Item("LC", Text("JP"))}))});
    // Both blocks travel in one maker message. The search accepts it at any place in the image, so
    // its position is not checked here.
    EXPECT_TRUE(Contains(WriteLikeCnvFrom(song), Maker(0x06, 0x7D, 0x03, {}, blocks)));
}

// RPN 0 is selected by controls 0x65 and 0x64, and control 0x06 then carries the range. The writer
// puts out the three together or not at all: range 12 passes, while range 25, another RPN, an NRPN
// select in between or a data entry without a select leaves nothing, not even the select controls.
TEST(CnvSongWriter, BendRangeTravelsAsAWholeRpn)
{
    struct Case {
        const char* name;
        std::vector<Bytes> controls;
        Bytes expected;
    };
    const Case cases[] = {
        {"range 12",
         {{0xB0, 0x65, 0x00}, {0xB0, 0x64, 0x00}, {0xB0, 0x06, 0x0C}},
         {0x0A, 0xB0, 0x65, 0x00, 0x00, 0xB0, 0x64, 0x00, 0x00, 0xB0, 0x06, 0x0C}},
        {"range 25", {{0xB0, 0x65, 0x00}, {0xB0, 0x64, 0x00}, {0xB0, 0x06, 0x19}}, {}},
        {"another RPN", {{0xB0, 0x65, 0x01}, {0xB0, 0x64, 0x00}, {0xB0, 0x06, 0x0C}}, {}},
        {"NRPN after RPN 0", {{0xB0, 0x65, 0x00}, {0xB0, 0x64, 0x00}, {0xB0, 0x63, 0x00}, {0xB0, 0x06, 0x0C}}, {}},
        {"data entry alone", {{0xB0, 0x06, 0x0C}}, {}},
        {"LSB 38, GV mark 56, volume 7",
         {{0xB0, 0x26, 0x01}, {0xB0, 0x38, 0x01}, {0xB0, 0x07, 0x50}},
         {0x0A, 0xB0, 0x07, 0x50}},
    };
    for (const Case& c : cases) {
        CCnvSong song;
        // The last control lies at tick 10 and the ones before it at tick 0. The expected bytes
        // for range 12 start with delta 0x0A, which shows that the select controls are held back
        // and written at the tick of the data entry.
        for (std::size_t i = 0; i < c.controls.size(); ++i)
            AddItem(song.mMidiList, i + 1 == c.controls.size() ? 10 : 0, c.controls[i]);
        // The end of track follows the last written event with delta 0. When the controls are
        // dropped, it is all that is left, and their ticks add nothing to its delta.
        const Bytes expected = Cat({c.expected, {0x00, 0xFF, 0x2F, 0x00}});
        EXPECT_EQ(EventBytes(WriteLikeCnvFrom(song)), expected) << c.name;
    }
}

TEST(CnvSongWriter, MakerMessagesInTheEvents)
{
    CCnvSong song;
    const Bytes volume = {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x50, 0xF7};
    const Bytes pair = {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00, 0x01, 0x02, 0xF7};
    const Bytes setting = {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x03, 0xF7};
    const Bytes waveTable = {0xF0, 0x08, 0x43, 0x79, 0x06, 0x7F, 0x0C, 0x00, 0x00, 0xF7};
    const Bytes tempo = {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x0F, 0x21, 0x10, 0xF7};
    // One message per tick from here on, so the deltas tell which of them were written. A dropped
    // message must not lose time: its ticks go into the delta of the next one that is written.
    AddItem(song.mMidiList, 0, volume);
    AddItem(song.mMidiList, 1, pair);
    AddItem(song.mMidiList, 2, volume);
    AddItem(song.mMidiList, 3, setting);
    AddItem(song.mMidiList, 4, waveTable);
    AddItem(song.mMidiList, 5, tempo);
    AddItem(song.mMidiList, 6, tempo);
    // The deltas 2, 1 and 2 stand for ticks 2, 3 and 5. The volume at tick 0 is not among the
    // event bytes, the pair and the wave table are left out, and the tempo message repeated at
    // tick 6 is not written again.
    const Bytes expected = Cat({{0x02}, volume, {0x01}, setting, {0x02}, tempo, {0x00, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(EventBytes(WriteLikeCnvFrom(song)), expected);
}

TEST(CnvSongWriter, MetaEventsInTheEvents)
{
    CCnvSong song;
    AddItem(song.mMidiList, 0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08});
    AddItem(song.mMidiList, 1, {0xFF, 0x51, 0x03, 0x00, 0x4E, 0x20}); // the song's tick length
    // 0x2710 is 10000 and differs from the tick length of 20000 (0x4E20), so this tempo is written
    // while the one at tick 1 is not.
    AddItem(song.mMidiList, 2, {0xFF, 0x51, 0x03, 0x00, 0x27, 0x10});
    AddItem(song.mMidiList, 3, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08});
    AddItem(song.mMidiList, 4, {0xFF, 0x06, 0x01, 'm'});
    AddItem(song.mMidiList, 5, {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x01, 0x11});
    AddItem(song.mMidiList, 6, {0xFF, 0x7F, 0x02, 0x41, 0x01});
    AddItem(song.mMidiList, 7, {0xFF, 0x01, 0x01, 't'});
    // The last event written before this one is at tick 5, because the items at ticks 6 and 7 are
    // dropped. The end of track therefore gets delta 40 - 5 = 35, or 0x23.
    AddItem(song.mMidiList, 40, {0xFF, 0x2F, 0x00});
    const Bytes image = WriteLikeCnvFrom(song);
    // A time signature at tick 0 replaces the default one.
    EXPECT_FALSE(Contains(image, {0xFF, 0x58, 0x04, 0x04, 0x02}));
    const Bytes tail = Cat({{0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08},
                            {0x02, 0xFF, 0x51, 0x03, 0x00, 0x27, 0x10},
                            {0x02, 0xFF, 0x06, 0x01, 'm'},
                            {0x01, 0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x01, 0x11},
                            {0x23, 0xFF, 0x2F, 0x00}});
    // Stops the test on a short image, since the iterator arithmetic in the next step would
    // otherwise point before its start.
    ASSERT_GE(image.size(), tail.size());
    EXPECT_EQ(Bytes(image.end() - static_cast<std::ptrdiff_t>(tail.size()), image.end()), tail);
}

// The number after the bytes is the tick at which a note ends, not its length: key 62 starts at 10
// and ends at 20. Note-offs are written as note-ons with velocity 0. At tick 10 the end of key 60
// has to come before the start of key 62, and the ends at 20 and 30 follow in time order after the
// last item.
TEST(CnvSongWriter, NotesEndBeforeTheNextNoteOn)
{
    CCnvSong song;
    AddItem(song.mMidiList, 0, {0x90, 60, 100}, 10);
    AddItem(song.mMidiList, 0, {0x91, 64, 100}, 30);
    AddItem(song.mMidiList, 10, {0x90, 62, 100}, 20);
    AddItem(song.mMidiList, 12, {0xC1, 0x05}); // no sounding-note test
    const Bytes expected = Cat({{0x00, 0x90, 60, 100},
                                {0x00, 0x91, 64, 100},
                                {0x0A, 0x90, 60, 0x00},
                                {0x00, 0x90, 62, 100},
                                {0x02, 0xC1, 0x05},
                                {0x08, 0x90, 62, 0x00},
                                {0x0A, 0x91, 64, 0x00},
                                {0x00, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(EventBytes(WriteLikeCnvFrom(song)), expected);
}

// These items carry no bytes, just a mark number. Mark 8 gives START and mark 3 opens the 01LSTPA
// section. Mark 9 at tick 100 closes that section first and then gives STOP. Mark 1 at tick 120
// opens 01LSTPI, which is closed at the same tick because the song ends there.
TEST(CnvSongWriter, MarksBecomeCuePoints)
{
    CCnvSong song;
    AddItem(song.mMidiList, 0, {}, ~0u, 8);
    AddItem(song.mMidiList, 0, {}, ~0u, 3);
    AddItem(song.mMidiList, 100, {}, ~0u, 9);
    AddItem(song.mMidiList, 120, {}, ~0u, 1);
    const Bytes expected = Cat({{0x00, 0xFF, 0x07, 0x05}, Text("START"),
                                {0x00, 0xFF, 0x07, 0x07}, Text("01LSTPA"),
                                {0x64, 0xFF, 0x07, 0x07}, Text("01LSPPA"),
                                {0x00, 0xFF, 0x07, 0x04}, Text("STOP"),
                                {0x14, 0xFF, 0x07, 0x07}, Text("01LSTPI"),
                                {0x00, 0xFF, 0x07, 0x07}, Text("01LSPPI"),
                                {0x00, 0xFF, 0x2F, 0x00}});
    EXPECT_EQ(EventBytes(WriteLikeCnvFrom(song)), expected);
}

TEST(CnvSongWriter, VoicesAndTheirWaves)
{
    CCnvSong song;
    CSetupData& setup = song.m_setupData;
    auto* fm = new CVoiceItem();
    fm->SetBankMSB(0x7C);
    fm->SetBankLSB(1);
    fm->SetProgram(4);
    setup.SetVoice(0, fm);
    // An odd size: 3501 bytes count as 3502 in the RAM total below, yet the reader must give back
    // exactly 3501.
    setup.SetVoice(1, PcmVoice(0x7C, 1, 5, 2, 3501));  // two pieces
    setup.SetVoice(2, PcmVoice(0x7C, 1, 6, 3, 0));     // no wave: left out
    setup.SetVoice(3, PcmVoice(0x7C, 10, 7, 4, 8));    // preset: left out
    CVoiceItem* noise = PcmVoice(0x7D, 0, 8, 5, 0);     // AL noise without wave: written
    noise->SetAL(1);
    noise->SetAlNoise(1);
    setup.SetVoice(4, noise);
    setup.SetVoice(5, PcmVoice(0x00, 0, 9, 6, 8));     // a GM voice: left out

    const Bytes image = WriteLikeCnvFrom(song);
    ASSERT_FALSE(image.empty());
    CCnvSong back;
    ASSERT_EQ(ReadImage(back, image), 1);
    const CVoiceItem* v0 = back.m_setupData.GetVoice(0);
    const CVoiceItem* v1 = back.m_setupData.GetVoice(1);
    const CVoiceItem* v2 = back.m_setupData.GetVoice(2);
    ASSERT_TRUE(v0 && v1 && v2);
    // Three of the six voices are written, and the reader fills slots from 0 without gaps. Source
    // slot 4 therefore comes back in slot 2, and slot 3 stays empty.
    EXPECT_FALSE(back.m_setupData.GetVoice(3));
    EXPECT_EQ(v0->GetKind(), 0u);
    EXPECT_EQ(v0->GetProgram(), 4u);
    EXPECT_EQ(v1->GetProgram(), 5u);
    EXPECT_EQ(v1->GetWaveDataSize(), 3501u);
    EXPECT_EQ(v2->GetProgram(), 8u);
    EXPECT_TRUE(v2->IsAL());
    EXPECT_EQ(v2->GetSamplingRate(), 0u);
    // The AL+PCM voice is written with type 3.
    EXPECT_TRUE(Contains(image, {0x43, 0x79, 0x07, 0x7F, 0x01, 0x7D, 0x00, 0x08, 0x00, 0x03}));
    // The default FM voice (two operators) 16, PCM 14 twice, the waves by
    // wave id whatever their voice: 3502 and the preset voice's 8.
    EXPECT_EQ(song.m_ramTotal, 16u + 14u + 14u + 3502u + 8u);
}

TEST(CnvSongWriter, RamLimit)
{
    // With the 14 bytes of the PCM voice the totals are 8192 and 8194. The expected result is
    // chosen by comparing the total with kRamLimit, where a total equal to the limit still fits.
    for (uint32_t wave : {8178u, 8180u}) {
        CCnvSong song;
        song.m_setupData.SetVoice(0, PcmVoice(0x7C, 1, 0, 1, wave));
        // WriteSmf is called directly here, without WriteLikeCnvFrom, so the test sets the tick
        // length and the timebase itself.
        song.m_tickLength = 20000;
        song.m_setupData.SetTimebase(0);
        uint32_t status = 0;
        CByteStream out;
        // A byte already in the stream shows that a failed write leaves earlier content as it was
        // and adds nothing: the size must still be 1.
        out.WriteByte(0xAA);
        const int result = song.WriteSmf(out, song.mMidiList, song.m_secondList, &status);
        // The total is set on failure too, so a caller can report how much RAM the song would have
        // needed.
        EXPECT_EQ(song.m_ramTotal, 14 + wave);
        if (14 + wave <= kRamLimit) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(status, 0u);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(status, kStatusRamOverflow);
            EXPECT_EQ(out.GetSize(), 1); // unchanged
        }
        // A size limit of 0 switches the RAM check off, so the larger song is written as well. The
        // call also shows that the status pointer may be null.
        song.m_sizeLimit = 0;
        EXPECT_EQ(song.WriteSmf(out, song.mMidiList, song.m_secondList, nullptr), 1);
    }
}

TEST(CnvSongWriter, TickLengthBeyondItsFieldFails)
{
    CCnvSong song;
    // One more than 0xFFFFFF, the largest value that fits the three bytes of a tempo event. The
    // write must fail without putting anything into the stream.
    song.m_tickLength = 0x1000000;
    CByteStream out;
    EXPECT_EQ(song.WriteSmf(out, song.mMidiList, song.m_secondList, nullptr), 0);
    EXPECT_EQ(out.GetSize(), 0);
}

// The first write may normalise the song, so its image is not compared with the later ones. What
// counts is that an image made from a read song reads and writes back to the same bytes.
TEST(CnvSongWriter, WriteReadWriteIsStableFromTheSecondWrite)
{
    CCnvSong song;
    CnvInfo& info = song.m_contentsInfo;
    info.SetTextCodeType(0x23);
    CContentsText texts;
    texts.SetTitle("Caf\xE9 song");
    texts.SetComposer("someone");
    info.SetTexts(texts);
    info.SetVendorName("vendor, with comma");
    info.SetCreationDate("20240101");
    info.SetDvValue(0);
    info.SetTunletInfo("tunlet");
    info.SetCopyCount(2);
    song.m_setupData.SetMasterVolume(90);
    song.m_setupData.SetVoice(0, PcmVoice(0x7C, 1, 5, 2, 100));
    auto* fm = new CVoiceItem();
    fm->SetBankMSB(0x7D);
    fm->SetProgram(2);
    // Key 40 is the one the channel 10 note at tick 12 plays.
    fm->SetNote(40);
    song.m_setupData.SetVoice(1, fm);
    AddItem(song.mMidiList, 0, {0xB0, 0x00, 0x7C});
    AddItem(song.mMidiList, 0, {0xC0, 0x05});
    AddItem(song.mMidiList, 0, {0x90, 60, 100}, 25);
    AddItem(song.mMidiList, 5, {0xB3, 0x0A, 0x40});
    AddItem(song.mMidiList, 5, {0xB3, 0x0A, 0x40});
    AddItem(song.mMidiList, 10, {0xE0, 0x00, 0x50});
    AddItem(song.mMidiList, 12, {0x99, 40, 90}, 13);
    AddItem(song.mMidiList, 30, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x03, 0xF7});
    AddItem(song.mMidiList, 50, {0xFF, 0x2F, 0x00});

    const Bytes first = WriteLikeCnvFrom(song);
    ASSERT_FALSE(first.empty());
    Bytes previous = first;
    std::vector<Bytes> images;
    for (int round = 0; round < 2; ++round) {
        // A new song in each round, so whatever reaches the next image must have come through the
        // bytes. Round 0 reads the first image, round 1 the image written in round 0.
        CCnvSong next;
        ASSERT_EQ(ReadImage(next, previous), 1);
        images.push_back(WriteLikeCnvFrom(next));
        ASSERT_FALSE(images.back().empty());
        previous = images.back();
        // One check of the values is enough: if the two images are equal, the second round has
        // read the same data.
        if (round == 0) {
            EXPECT_EQ(next.m_contentsInfo.GetTexts().GetTitle(), "Caf\xE9 song");
            EXPECT_EQ(next.m_contentsInfo.GetVendorName(), "vendor, with comma");
            EXPECT_EQ(next.m_contentsInfo.GetTunletInfo(), "tunlet");
            EXPECT_EQ(next.m_setupData.GetMasterVolume(), 90);
            EXPECT_EQ(next.m_division, 0u);
            EXPECT_EQ(next.m_tickLength, 20000u);
        }
    }
    EXPECT_EQ(images[0], images[1]);
}
