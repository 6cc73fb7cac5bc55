// The song model's tool SMF reader.
#include "converters/orva_tunlet/song/cnv_song.h"
#include "core/voices/voice_item.h"
#include "converters/orva_tunlet/song/cnv_song_reader.h"
#include "core/tests/support/worst_shapes.h"
#include "song_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orva_cnv;
using namespace song_test;
using CnvInfo = orva_cnv::CContentsInfo;

namespace {

// The items a reader adds at tick 0 when the image has none there.
const Bytes kDefaultTempo = {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7};
// 4/4, as the denominator is stored as a power of two (2 stands for 4). The tempo above holds its
// value in three groups of seven bits: 0x1E * 16384 + 0x42 * 128 + 0x20 = 500,000 microseconds a
// quarter note.
const Bytes kDefaultTimeSignature = {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};

// The channel items (status below F0) of a read song.
std::vector<ItemView> ChannelItems(const CCnvSong& song)
{
    std::vector<ItemView> out;
    // The empty check must come first, because the status is read from byte 0.
    for (const ItemView& v : Items(song.mMidiList))
        if (!v.bytes.empty() && v.bytes[0] < 0xF0) out.push_back(v);
    return out;
}

Bytes Note(uint32_t delta, uint8_t ch, uint8_t key, uint8_t velocity)
{
    // The delta counts from the previous event of the same track, not from the start of the song.
    // Velocity 0 makes the event a note-off, which the tests use to end notes. The cast is needed
    // because 0x90 | ch is an int and braces refuse the narrowing.
    return Cat({Vlq(delta), {static_cast<uint8_t>(0x90 | ch), key, velocity}});
}

} // namespace

TEST(CnvSongReader, RefusesBrokenFraming)
{
    // The valid image from which the header and track cases are made by changing one detail each.
    // The header takes 14 bytes, with the format's low byte at 9 and the division at 12 and 13, so
    // the track's name starts at 14 and its length at 18.
    const Bytes good = Image({Cat({Note(0, 0, 60, 100), Note(10, 0, 60, 0), kEndOfTrack})});
    Bytes wrongId = good;
    wrongId[3] = 'D'; // "MThD"
    Bytes formatTwo = good;
    formatTwo[9] = 2;
    Bytes wrongTrack = good;
    wrongTrack[14 + 3] = 'K';
    Bytes trackTooLong = good;
    // Byte 21 is the low byte of the track's length, so the track now claims one byte more than
    // the image has.
    trackTooLong[14 + 7] += 1;
    // The next cases each break the first event: a data byte with no status to repeat, a status
    // that starts no known event, a sysex stating 32 bytes with two left, a meta event stating 16
    // with one left, and a delta that runs into a fifth byte where four are the limit.
    const Bytes runningWithoutStatus = Image({{0x00, 0x3C, 0x40}});
    const Bytes unknownStatus = Image({{0x00, 0xF4, 0x00}});
    const Bytes sysexTooLong = Image({{0x00, 0xF0, 0x20, 0x43, 0xF7}});
    const Bytes metaTooLong = Image({{0x00, 0xFF, 0x01, 0x10, 'a'}});
    const Bytes fiveByteDelta = Image({{0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00}});
    // Two of the longest deltas reach a time no single delta could state.
    const Bytes timeTooLate = Image({{0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 0x07, 0x10, 0x01, 0xFF, 0x2F, 0x00}});
    // A division in SMPTE frames (25 frames of 40 ticks) has no tick to time.
    Bytes smpte = good;
    // 0xE7 is -25 as a signed byte; the set top bit is what tells frames from ticks per quarter
    // note.
    smpte[12] = 0xE7;
    smpte[13] = 0x28;

    // The first case stops after 13 bytes, one short of a whole header.
    const Bytes cases[] = {Bytes(good.begin(), good.begin() + 13), wrongId, formatTwo, wrongTrack,
                           trackTooLong, runningWithoutStatus, unknownStatus, sysexTooLong, metaTooLong,
                           fiveByteDelta, timeTooLate, smpte};
    for (const Bytes& image : cases) {
        CCnvSong song;
        EXPECT_EQ(ReadImage(song, image), 0);
    }
    // The unchanged image must still read, or the refusals above could have a cause other than the
    // change made in each.
    CCnvSong song;
    EXPECT_EQ(ReadImage(song, good), 1);
}

TEST(CnvSongReader, EveryCutOfAnImageReadsOrFailsCleanly)
{
    CCnvSong source;
    source.m_contentsInfo.SetTextCodeType(0x23);
    CContentsText texts;
    texts.SetTitle("title");
    source.m_contentsInfo.SetTexts(texts);
    source.m_contentsInfo.SetTunletInfo("tunlet");
    // The voice is handed over to the setup data, which a constructed song marks as owner, so the
    // test does not delete it.
    auto* voice = new CVoiceItem();
    voice->SetBankMSB(0x7C);
    voice->SetBankLSB(1);
    source.m_setupData.SetVoice(0, voice);
    AddItem(source.mMidiList, 0, {0x90, 60, 100}, 48);
    AddItem(source.mMidiList, 96, {0xFF, 0x2F, 0x00});
    const Bytes image = WriteLikeCnvFrom(source);
    ASSERT_FALSE(image.empty());
    // Each shorter start of the image is read into a fresh song, from no byte at all to one byte
    // short of the end. Both results are accepted; what fails the test is an exception that gets
    // out of the reader or any other result.
    for (std::size_t n = 0; n < image.size(); ++n) {
        CCnvSong song;
        const int result = ReadImage(song, Bytes(image.begin(), image.begin() + n));
        EXPECT_TRUE(result == 0 || result == 1);
    }
}

TEST(CnvSongReader, MergesTracksByTimeEarlierTracksFirst)
{
    // The events lie at ticks 0 and 10 here and at 0, 5 and 10 in the second track, since deltas
    // add up within their own track. At the shared ticks 0 and 10 the first track's event comes
    // first, which puts 0x65 before 0x52.
    const Bytes track1 = Cat({{0x00, 0xB0, 0x07, 0x64}, {0x0A, 0xB0, 0x07, 0x65}, kEndOfTrack});
    const Bytes track2 = Cat({{0x00, 0xB1, 0x07, 0x50}, {0x05, 0xB1, 0x07, 0x51}, {0x05, 0xB1, 0x07, 0x52}, kEndOfTrack});
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track1, track2}, 96, 1)), 1);
    const std::vector<ItemView> controls = ChannelItems(song);
    ASSERT_EQ(controls.size(), 5u);
    EXPECT_EQ(controls[0].bytes, (Bytes{0xB0, 0x07, 0x64}));
    EXPECT_EQ(controls[1].bytes, (Bytes{0xB1, 0x07, 0x50}));
    EXPECT_EQ(controls[2].tick, 5u);
    EXPECT_EQ(controls[3].bytes, (Bytes{0xB0, 0x07, 0x65}));
    EXPECT_EQ(controls[4].bytes, (Bytes{0xB1, 0x07, 0x52}));
    EXPECT_EQ(song.m_division, 96u);
    // Channel 1 gets three volumes, 0x50, 0x51 and 0x52; the setup data holds the last one in
    // time.
    EXPECT_EQ(song.m_setupData.GetChannelVolume(1), 0x52);
}

TEST(CnvSongReader, AddsTheDefaultTempoAndTimeSignature)
{
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({kEndOfTrack})), 1);
    const std::vector<ItemView> items = Items(song.mMidiList);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (ItemView{0, kDefaultTempo, 0, 0}));
    EXPECT_EQ(items[1], (ItemView{0, kDefaultTimeSignature, 0, 0}));
    EXPECT_EQ(items[2].bytes, (Bytes{0xFF, 0x2F, 0x00}));
    // 500,000 microseconds over 480 ticks is 1041.67, which is rounded to the nearest whole
    // number, not cut.
    EXPECT_EQ(song.m_tickLength, 1042u);
}

TEST(CnvSongReader, TimingValues)
{
    // The first tempo is 0x004E20, or 20,000. With a division of 0 it is taken as the tick length
    // itself, without dividing. The second tempo at the same tick, 16, does not replace it.
    const Bytes track = Cat({{0x00, 0xFF, 0x51, 0x03, 0x00, 0x4E, 0x20}, {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x10},
                             kEndOfTrack});
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track}, 0)), 1);
    EXPECT_EQ(song.m_division, 0u); // legal: ticks count tick lengths
    EXPECT_EQ(song.m_tickLength, 20000u);
}

TEST(CnvSongReader, NoteWithoutProgramAssumesProgramZero)
{
    // The missing program is added at the tick of the note and in front of it. The third field of
    // an item view is the tick at which the note ends, so the note-off at 96 leaves no item of its
    // own.
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({Cat({Note(0, 2, 60, 100), Note(96, 2, 60, 0), kEndOfTrack})})), 1);
    EXPECT_EQ(ChannelItems(song), (std::vector<ItemView>{{0, {0xC2, 0x00}, 0, 0}, {0, {0x92, 60, 100}, 96, 0}}));

    // Channel 9 gets a bank select of 0x7D as well, ahead of the added program, so that the note
    // sounds on a drum bank.
    CCnvSong drums;
    ASSERT_EQ(ReadImage(drums, Image({Cat({Note(0, 9, 36, 100), Note(96, 9, 36, 0), kEndOfTrack})})), 1);
    EXPECT_EQ(ChannelItems(drums), (std::vector<ItemView>{{0, {0xB9, 0x00, 0x7D}, 0, 0},
                                                           {0, {0xC9, 0x00}, 0, 0},
                                                           {0, {0x99, 36, 100}, 96, 0}}));
}

TEST(CnvSongReader, NoteWithoutProgramCorrectsTheLastBank)
{
    // The bank select already stands at tick 0 when the note arrives at tick 10. It is changed in
    // place from 0x7C to 0, and only the program is added at tick 10; no second bank select
    // appears.
    const Bytes track = Cat({{0x00, 0xB3, 0x00, 0x7C}, Note(10, 3, 60, 100), Note(10, 3, 60, 0), kEndOfTrack});
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track})), 1);
    EXPECT_EQ(ChannelItems(song), (std::vector<ItemView>{{0, {0xB3, 0x00, 0x00}, 0, 0},
                                                          {10, {0xC3, 0x00}, 10, 0},
                                                          {10, {0x93, 60, 100}, 20, 0}}));
}

TEST(CnvSongReader, BankAndProgramCorrections)
{
    struct Case {
        const char* name;
        Bytes events;
        std::vector<Bytes> expected;
    };
    // The events carry their deltas, the expected lists only the bytes of channel items. Program
    // 0x0C on bank 0x7D becomes 2, which is 12 less 10. A second program without a new bank select
    // gets the last bank repeated in front of it, but only if the channel has had a bank. In the
    // running status case the bytes 07 40 reuse the status B1.
    const Case cases[] = {
        {"7A reads as 7C", {0x00, 0xB1, 0x00, 0x7A, 0x00, 0xC1, 0x05}, {{0xB1, 0x00, 0x7C}, {0xC1, 0x05}}},
        {"program above 9 on 7D", {0x00, 0xB1, 0x00, 0x7D, 0x00, 0xC1, 0x0C}, {{0xB1, 0x00, 0x7D}, {0xC1, 0x02}}},
        {"other bank becomes 0", {0x00, 0xB1, 0x00, 0x30, 0x00, 0xC1, 0x05}, {{0xB1, 0x00, 0x00}, {0xC1, 0x05}}},
        {"program without new bank select",
         {0x00, 0xB1, 0x00, 0x00, 0x00, 0xC1, 0x05, 0x10, 0xC1, 0x06},
         {{0xB1, 0x00, 0x00}, {0xC1, 0x05}, {0xB1, 0x00, 0x00}, {0xC1, 0x06}}},
        {"never a bank, no bank added", {0x00, 0xC1, 0x05, 0x10, 0xC1, 0x06}, {{0xC1, 0x05}, {0xC1, 0x06}}},
        {"melody LSB 10 becomes 1",
         {0x00, 0xB1, 0x00, 0x7C, 0x00, 0xB1, 0x20, 0x0A, 0x00, 0xC1, 0x03},
         {{0xB1, 0x00, 0x7C}, {0xB1, 0x20, 0x01}, {0xC1, 0x03}}},
        {"channel 9 bank 0 reads as 7D", {0x00, 0xB9, 0x00, 0x00, 0x00, 0xC9, 0x0C}, {{0xB9, 0x00, 0x7D}, {0xC9, 0x02}}},
        {"channel 9 without bank", {0x00, 0xC9, 0x01}, {{0xB9, 0x00, 0x7D}, {0xC9, 0x01}}},
        {"running status", {0x00, 0xB1, 0x00, 0x7C, 0x00, 0x07, 0x40}, {{0xB1, 0x00, 0x7C}, {0xB1, 0x07, 0x40}}},
        {"GV mark 56 dropped, 56 off kept", {0x00, 0xB2, 0x38, 0x01, 0x00, 0xB2, 0x38, 0x00}, {{0xB2, 0x38, 0x00}}},
    };
    for (const Case& c : cases) {
        CCnvSong song;
        ASSERT_EQ(ReadImage(song, Image({Cat({c.events, kEndOfTrack})})), 1) << c.name;
        std::vector<Bytes> got;
        for (const ItemView& v : ChannelItems(song)) got.push_back(v.bytes);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(CnvSongReader, NotePairing)
{
    // The deltas put the events at ticks 0, 0, 5, 10, 15, 20, 25 and 32. Notes of the same key are
    // ended in the order they began: the one from tick 0 ends at 10, the one from tick 5 at 15.
    // The note at 25 has no end of its own and gets the track's end, 32.
    const Bytes track = Cat({{0x00, 0xC0, 0x00},
                             Note(0, 0, 60, 90),
                             Note(5, 0, 60, 91),
                             {0x05, 0x80, 60, 0x40},  // ends the oldest
                             Note(5, 0, 60, 0),       // ends the second
                             {0x05, 0x80, 61, 0x40},  // nothing waits: dropped
                             Note(5, 0, 62, 92),      // still sounding at the track's end
                             {0x07, 0xFF, 0x2F, 0x00}});
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track})), 1);
    const std::vector<ItemView> notes = ItemsWithStatus(song.mMidiList, 0x90);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], (ItemView{0, {0x90, 60, 90}, 10, 0}));
    EXPECT_EQ(notes[1], (ItemView{5, {0x90, 60, 91}, 15, 0}));
    EXPECT_EQ(notes[2], (ItemView{25, {0x90, 62, 92}, 32, 0}));
    // Note-offs live on only as the end ticks of their notes, whether they came as status 0x80 or
    // as velocity 0.
    EXPECT_TRUE(ItemsWithStatus(song.mMidiList, 0x80).empty());
}

TEST(CnvSongReader, UserDrumChannelLeavesStreamPcmKeysOut)
{
    // Bank 0x7D with program 2 makes channel 4 a drum channel although it is not channel 9. Of the
    // keys 5, 40, 95 and 112 only 40 stays as a note.
    const Bytes track = Cat({{0x00, 0xB4, 0x00, 0x7D, 0x00, 0xC4, 0x02},
                             Note(0, 4, 5, 100), Note(0, 4, 40, 100), Note(0, 4, 95, 100), Note(0, 4, 112, 100),
                             Note(10, 4, 5, 0), Note(0, 4, 40, 0), Note(0, 4, 95, 0), Note(0, 4, 112, 0), kEndOfTrack});
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track})), 1);
    const std::vector<ItemView> notes = ItemsWithStatus(song.mMidiList, 0x94);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].bytes[1], 40);
}

TEST(CnvSongReader, MetaEvents)
{
    // The deltas are all 0, so the events share tick 0 and the expected list depends on their
    // order in the track alone. The 3/4 signature at tick 0 takes the place of the 4/4 default.
    // The default tempo is a sysex item and so does not show among the metas.
    const Bytes track = Cat({
        {0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08},  // 3/4 at 0: no default
        {0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08},  // the same again: dropped
        {0x00, 0xFF, 0x58, 0x04, 0x41, 0x02, 0x18, 0x08},  // numerator 65: dropped
        {0x00, 0xFF, 0x59, 0x02, 0xF9, 0x00},              // -7: kept
        {0x00, 0xFF, 0x59, 0x02, 0x08, 0x00},              // 8: dropped
        {0x00, 0xFF, 0x06, 0x01, 'm'},                     // marker: kept
        {0x00, 0xFF, 0x07, 0x05, 'S', 'T', 'A', 'R', 'T'}, // cue points are ignored
        {0x00, 0xFF, 0x05, 0x01, 'l'},                     // lyric: dropped
        {0x00, 0xFF, 0x7F, 0x07, 0x43, 0x7B, 0x01, 0x11, 0x00, 0x7F, 0x00}, // chord: kept
        {0x00, 0xFF, 0x7F, 0x07, 0x43, 0x7B, 0x01, 0x70, 0x00, 0x7F, 0x00}, // bad root: dropped
        {0x00, 0xFF, 0x7F, 0x05, 0x43, 0x7B, 0x02, 0x03, 0x00},             // rehearsal mark: dropped
        {0x00, 0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x02, 0x03, 0x01},       // GV set: no trace
        {0x00, 0xFF, 0x7F, 0x02, 0x41, 0x01},                               // another maker: kept
        kEndOfTrack,
    });
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track})), 1);
    std::vector<Bytes> metas;
    for (const ItemView& v : ItemsWithStatus(song.mMidiList, 0xFF)) metas.push_back(v.bytes);
    EXPECT_EQ(metas, (std::vector<Bytes>{{0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08},
                                         {0xFF, 0x59, 0x02, 0xF9, 0x00},
                                         {0xFF, 0x06, 0x01, 'm'},
                                         {0xFF, 0x7F, 0x07, 0x43, 0x7B, 0x01, 0x11, 0x00, 0x7F, 0x00},
                                         {0xFF, 0x7F, 0x02, 0x41, 0x01},
                                         {0xFF, 0x2F, 0x00}}));
}

TEST(CnvSongReader, MakerMessages)
{
    const Bytes track = Cat({
        Cat({{0x00}, Maker(0x06, 0x7D, 0x10, {}, {})}), // no value: dropped, the default stays
        {0x00, 0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7}, // equal to the default
        {0x10, 0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x0F, 0x21, 0x10, 0xF7}, // 250,000
        {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x05, 0xF7},             // kept
        {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x1F, 0xF7},             // above 15: dropped
        {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x09, 0x01, 0xF7},             // no trace
        {0x00, 0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00, 0x01, 0x02, 0xF7}, // pair: dropped
        {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x20, 0x01, 0xF7},             // kept as it is
        {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},                         // not the maker's
        kEndOfTrack,
    });
    // The default tempo must appear once although the track states the same value, and the change
    // to 250,000 is kept: 0x0F * 16384 + 0x21 * 128 + 0x10. Among the 7F messages, value 5 for
    // 0x10 stays and 31 does not.
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track})), 1);
    std::vector<Bytes> sysex;
    for (const ItemView& v : ItemsWithStatus(song.mMidiList, 0xF0)) sysex.push_back(v.bytes);
    EXPECT_EQ(sysex, (std::vector<Bytes>{kDefaultTempo,
                                         {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x0F, 0x21, 0x10, 0xF7},
                                         {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x05, 0xF7},
                                         {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x20, 0x01, 0xF7}}));
}

TEST(CnvSongReader, MasterVolume)
{
    // The value is the byte before F7: 100, then 90, then 0x80, which is 128 and one more than
    // seven bits can hold.
    const Bytes volume100 = {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7};
    const Bytes volume90 = {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x5A, 0xF7};
    const Bytes volumeBad = {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x80, 0xF7};
    {
        CCnvSong song;
        ASSERT_EQ(ReadImage(song, Image({Cat({volume100, volume90, Note(0, 0, 60, 1), volume100, kEndOfTrack})})), 1);
        // The order is 100, 90, note, 100. The second value replaces the first because no note has
        // come yet; the third stays an item of the list without changing the setup data.
        EXPECT_EQ(song.m_setupData.GetMasterVolume(), 90); // replaced before the first note only
        EXPECT_EQ(ItemsWithStatus(song.mMidiList, 0xF0).size(), 4u); // the default tempo and three volumes
    }
    {
        CCnvSong song;
        // Before the first note a value out of range fails the whole read; it is not skipped like
        // a bad meta event.
        EXPECT_EQ(ReadImage(song, Image({Cat({volumeBad, kEndOfTrack})})), 0);
    }
    {
        // After the first note, with a volume read, it is neither checked
        // nor kept.
        CCnvSong song;
        ASSERT_EQ(ReadImage(song, Image({Cat({volume100, Note(0, 0, 60, 1), volumeBad, kEndOfTrack})})), 1);
        EXPECT_EQ(song.m_setupData.GetMasterVolume(), 100);
        EXPECT_EQ(ItemsWithStatus(song.mMidiList, 0xF0).size(), 2u);
    }
}

TEST(CnvSongReader, SongInformation)
{
    // The five bytes ahead of the list text are the contents class, contents type, text code, copy
    // status and copy count. The list gives a title and a vendor; the block below has a title but
    // no vendor, so the title is replaced and the list's vendor stays.
    const Bytes songInfo = Maker(0x06, 0x7D, 0x01, {}, Cat({{0x02, 0x34, 0x01, 0xFD, 0x03}, Text("ST:list title,VN:list vendor,")}));
    const Bytes blocks = Cat({Dch(0x23, Cat({Item("ST", Text("T\xC3\xA9")), Item("CR", Text("(c)")), Item("ES", {0x01})})),
                              Dch(0xFF, Cat({Item("ES", {0xF9}), Item("DV", {0x01}), Item("LC", Text("EN")),
                                             Item("A0", Text("Qv1900"))}))});
    const Bytes track = Cat({Cat({{0x00}, songInfo}),
                             Cat({{0x00}, Maker(0x06, 0x7D, 0x03, {}, blocks)}),
                             Cat({{0x00}, Maker(0x06, 0x7D, 0x04, {}, Text("tunlet info"))}),
                             kEndOfTrack});
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track})), 1);
    const CnvInfo& info = song.m_contentsInfo;
    EXPECT_EQ(song.m_infoFound, 1u);
    EXPECT_EQ(info.GetContentsClass(), 0x02);
    EXPECT_EQ(info.GetContentsType(), 0x34);
    EXPECT_EQ(info.GetCopyStatus(), 0xFD);
    EXPECT_EQ(info.GetCopyCount(), 0x03);
    EXPECT_EQ(info.GetTextCodeType(), 0x23);
    EXPECT_EQ(info.GetTexts().GetTitle(), "T\xE9"); // the info block wins over the list
    EXPECT_EQ(info.GetVendorName(), "list vendor");
    EXPECT_EQ(info.GetCopyright(), "(c)");
    EXPECT_EQ(info.GetEditStatus(), 0xF9); // from the binary block only
    EXPECT_EQ(info.GetDvValue(), 1);
    EXPECT_EQ(info.GetLcFirst(), 'E');
    EXPECT_EQ(info.GetSignatureText(0), ""); // skipped
    EXPECT_EQ(info.GetTunletInfo(), "tunlet info");
}

TEST(CnvSongReader, ListTextsCountWithoutAnInfoBlock)
{
    // The text code 1 is kept in the song as m_textCode, while the record's own text code type
    // stays at the 0xFF it was constructed with. The two must not be mixed up when reading list
    // texts.
    const Bytes songInfo = Maker(0x06, 0x7D, 0x01, {}, Cat({{0x00, 0xF0, 0x01, 0x00, 0x00}, Text("SW:composer,")}));
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({Cat({Cat({{0x00}, songInfo}), kEndOfTrack})})), 1);
    EXPECT_EQ(song.m_contentsInfo.GetTexts().GetComposer(), "composer");
    EXPECT_EQ(song.m_contentsInfo.GetTextCodeType(), 0xFF); // no code type from the list
    EXPECT_EQ(song.m_textCode, 0x01);
}

TEST(CnvSongReader, HeaderTextAndCopyright)
{
    // The colons split the text into its leading mark, language, title and composer. The size is
    // cast because it stands in a braced list of bytes.
    const Bytes header = Text("KFln:L1:Title:Composer");
    const Bytes track = Cat({Cat({{0x00, 0xFF, 0x01, static_cast<uint8_t>(header.size())}, header}),
                             Cat({{0x00, 0xFF, 0x02, 0x04}, Text("(c)x")}),
                             {0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c'},
                             kEndOfTrack});
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track})), 1);
    EXPECT_EQ(song.m_contentsInfo.GetTexts().GetTitle(), "Title");
    EXPECT_EQ(song.m_contentsInfo.GetTexts().GetComposer(), "Composer");
    EXPECT_EQ(song.m_contentsInfo.GetTexts().GetLanguage(), "L1");
    EXPECT_EQ(song.m_contentsInfo.GetTextCodeType(), 1);
    EXPECT_EQ(song.m_contentsInfo.GetCopyright(), "(c)x");
    EXPECT_EQ(song.m_contentsInfo.GetCopyStatus(), 1);
    EXPECT_EQ(song.m_contentsInfo.GetCopyrightFlag(), 1);
    EXPECT_TRUE(ItemsWithStatus(song.mMidiList, 0xFF).size() == 2u); // time signature and end of track
}

TEST(CnvSongReader, InfoItemsPastTheirBlockFailTheRead)
{
    // Here the block's own length is right, but the item inside states nine bytes and has one.
    const Bytes cutItem = Dch(0x00, {'S', 'T', 0x00, 0x09, 'a'});
    Bytes cutBlock = Dch(0x00, Item("ST", Text("a")));
    // Byte 7 is the low byte of the block's length. Adding 4 makes the block reach past the end of
    // the message that holds it, while its item stays whole.
    cutBlock[7] += 4;
    const Bytes cutList = {'S', 'T', 0x00, 0x09, 'a'};
    for (const Bytes& blocks : {cutItem, cutBlock}) {
        CCnvSong song;
        EXPECT_EQ(ReadImage(song, Image({Cat({Cat({{0x00}, Maker(0x06, 0x7D, 0x03, {}, blocks)}), kEndOfTrack})})), 0);
    }
    (void)cutList;
}

TEST(CnvSongReader, VoicesAndTheirWaves)
{
    Bytes pcm(16, 0);
    // The sampling rate takes the first two bytes, high byte first: 8000 is 1F 40.
    pcm[0] = 8000 >> 8;
    pcm[1] = 8000 & 0xFF;
    pcm[15] = 0x05; // RAM wave 5
    // The head holds bank MSB, bank LSB, program, key and voice type. The voice comes before the
    // wave pieces it names, so its wave can only be attached once they have been read.
    const Bytes voice = Maker(0x07, 0x7F, 0x01, {0x7C, 0x01, 0x03, 0x00, 0x01}, pcm);
    // Both pieces name wave 5 and carry format 2 in the low bits of the second byte; only the
    // first has 0x20 set. Their 10 and 4 bytes are joined in order, so byte 13 is the last one of
    // the second piece.
    const Bytes piece1 = Maker(0x06, 0x7F, 0x03, {0x05, 0x22}, Bytes(10, 0x81));
    const Bytes piece2 = Maker(0x06, 0x7F, 0x03, {0x05, 0x02}, Bytes(4, 0x82));
    const Bytes track = Cat({Cat({{0x00}, voice}), Cat({{0x00}, piece1}), Cat({{0x00}, piece2}), kEndOfTrack});
    CCnvSong song;
    ASSERT_EQ(ReadImage(song, Image({track})), 1);
    const CVoiceItem* v = song.m_setupData.GetVoice(0);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetWaveDataSize(), 14u);
    EXPECT_EQ(v->GetWaveData()[0], 0x81);
    EXPECT_EQ(v->GetWaveData()[13], 0x82);
    EXPECT_EQ(v->GetWaveRecordFormat(), 2u);
    // The song gathers the pieces under the wave number, and that store is empty once the voice
    // has the data.
    EXPECT_TRUE(song.m_voiceWaves[5].empty());
}

TEST(CnvSongReader, The129thVoiceFailsTheRead)
{
    const Bytes voice = Cat({{0x00}, Maker(0x07, 0x7F, 0x01, {0x7C, 0x01, 0x00, 0x00, 0x00}, Bytes(17, 0))});
    const Bytes zr3Voice = Cat({{0x00}, Maker(0x06, 0x7F, 0x01, {0x7C, 0x01, 0x00, 0x00, 0x00}, Bytes(17, 0))});
    Bytes events;
    // The same definition is repeated, yet each copy takes a slot of its own. With the one in the
    // other form they fill slots 0 to 127, so one more has no place.
    for (int i = 0; i < 127; ++i) events = Cat({events, voice});
    events = Cat({events, zr3Voice}); // the two forms share the slots
    {
        CCnvSong song;
        ASSERT_EQ(ReadImage(song, Image({Cat({events, kEndOfTrack})})), 1);
        EXPECT_TRUE(song.m_setupData.GetVoice(127));
    }
    CCnvSong song;
    EXPECT_EQ(ReadImage(song, Image({Cat({events, voice, kEndOfTrack})})), 0);
}

TEST(CnvSongReader, ShortVoiceMessageFailsTheRead)
{
    // The length byte states 10, and ten bytes follow, so the framing is sound. The voice's head
    // lacks its fifth byte, the type, which leaves the message one short of the eleven bytes it
    // needs.
    const Bytes shortVoice = {0x00, 0xF0, 0x0A, 0x43, 0x79, 0x07, 0x7F, 0x01, 0x7C, 0x01, 0x00, 0x00, 0xF7};
    CCnvSong song;
    EXPECT_EQ(ReadImage(song, Image({Cat({shortVoice, kEndOfTrack})})), 0);
}

// An image of many tracks, each of whose notes starts at a tick of its own,
// costs the merge of its tracks their events times the logarithm of the
// tracks, in both passes (a walk of every track at each tick cost tracks
// times ticks).
TEST(CnvSongReader, TrackMergeWorkGrowsWithTheEventsAndTheLogarithmOfTheTracks)
{
    // The same bound is checked at two sizes, so that work growing with tracks times ticks would
    // go over it at the larger one.
    for (const uint32_t tracks : {1000u, 30000u}) {
        const Bytes image = worst::ManyTrackSong(tracks, 2);
        CCnvSong song;
        uint64_t work = 0;
        ASSERT_EQ(ReadToolSmfImage(song, image.data(), image.size(), &work), 1);
        // Two notes of two events and an end of track a track; each event
        // moves its track's head at most through every level of the heap
        // (four children a head), and so does each track that ends.
        const double events = 5.0 * tracks;
        // Half of log2 is the depth of a heap with four children a head, and 2 is added for
        // rounding and the top level. The factor 2 below stands for the two passes. For 1,000
        // tracks the limit is about 84,000, for 30,000 about 3.4 million.
        const double levels = std::log2(double(tracks)) / 2 + 2;
        EXPECT_LE(double(work), 2 * levels * (events + tracks)) << tracks << " tracks";
        int notes = 0;
        uint32_t last = 0;
        for (const ItemView& v : Items(song.mMidiList)) {
            if (v.bytes.empty() || (v.bytes[0] & 0xF0) != 0x90) continue;
            ++notes;
            // Equal ticks are allowed, but a step back would mean that the merge took a track's
            // head too late.
            EXPECT_GE(v.tick, last);
            last = v.tick;
        }
        EXPECT_EQ(notes, static_cast<int>(2 * tracks));
    }
}
