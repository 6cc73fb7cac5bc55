/*
 * Feeds MIDI file images, built byte by byte in memory, to CToolSmfCodec and checks what the read
 * leaves behind: its return value, the result word, the channel and stream-PCM item lists, the
 * setup data and the contents information. The helpers stack up: VoiceDef and PcmBlock make
 * message bytes, Song wraps events into a one-track image, and Read from the support header runs
 * the codec on it. The fixture's fake services choose the chip mode and contents class, so a test
 * sets them before it makes its codec. Later tests write a whole song, read it and write it again
 * until the image stops changing, and bound the work the list does on large input.
 */
#include "formats/tool_smf_codec.h"

#include "core/chunks/named_block.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"
#include "core/services/modes.h"
#include "fake_app_services.h"
#include "formats/tool_smf_image.h"
#include "tool_smf_codec_test_support.h"
#include "worst_shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace codectest;
using namespace sq::toolsmf;

namespace {

constexpr uint8_t kStart = sq::toolsmf::kMarkStart;
constexpr uint8_t kStop = sq::toolsmf::kMarkStop;

// The five bytes before the data are the fixed head of a voice definition: the bank MSB at offset
// 0, the program at 2 and the type at 4, with zeros between. The table in ResultWordCases relies
// on this layout when it cuts messages short or gives a type that draws a warning.
Bytes VoiceDef(uint8_t form, uint8_t bank, uint8_t program, uint8_t type, Bytes data)
{
    return Maker(form, kCmdResource, kSubVoiceDef, {bank, 0, program, 0, type}, data);
}

// The sampling rate goes in high byte first, so 8000 (0x1F40) gives 0x1F, 0x40. The other bytes
// stay 0 up to kPcmSize, which makes the block long enough to pass as complete; tests that need
// more fields patch them by offset afterwards.
Bytes PcmBlock(uint16_t rate)
{
    Bytes block(CVoiceItem::kPcmSize, 0);
    block[0] = static_cast<uint8_t>(rate >> 8);
    block[1] = static_cast<uint8_t>(rate);
    return block;
}

// A track of the events, all at delta 0 unless they carry their own, ended.
Bytes Song(std::initializer_list<Ev> events, uint16_t division = 480)
{
    // The end of track is added at delta 0, so it falls on the tick of the last event. Tests with
    // unended notes depend on that, since such a note ends with its track: a last event at tick 45
    // ends it at 45.
    Bytes track = Track(events);
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return Smf({track}, division);
}

// The start and end tick of every note item, in list order.
std::vector<std::pair<uint32_t, uint32_t>> NoteSpans(CToolSmfCodec& codec)
{
    // The mask keeps note-ons of all 16 channels. No separate step pairs them with note-offs,
    // because a note item read by the codec carries its own end time.
    std::vector<std::pair<uint32_t, uint32_t>> notes;
    for (const CMidiItem* item : Items(codec.GetItemList()))
        if ((item->GetByte(0) & 0xF0) == 0x90) notes.emplace_back(item->m_tick, item->GetEndTime());
    return notes;
}

// GoogleTest builds a new fixture for each test, so the modes and the maker id that one test
// writes into services.app do not reach the next through this member.
struct ReaderTest : ::testing::Test {
    ScopedFakeServices services;
};

} // namespace

// ---- warnings and failures ---------------------------------------------------------------

TEST_F(ReaderTest, ResultWordCases)
{
    // Built by hand because Song takes an initializer list, which a loop cannot fill. The mask
    // keeps the program within 7 bits, so the programs run from 0 to 127 and the 129th definition
    // is program 0 again.
    Bytes manyVoices;
    for (int i = 0; i < 129; ++i) {
        manyVoices.push_back(0x00);
        const Bytes def = VoiceDef(kFormSong, kUserMelodyBank, static_cast<uint8_t>(i & 0x7F), 1, PcmBlock(8000));
        manyVoices.insert(manyVoices.end(), def.begin(), def.end());
    }
    manyVoices.insert(manyVoices.end(), {0x00, 0xFF, 0x2F, 0x00});

    // Each row gives the mode, the image, the expected return value and the expected result word.
    // Warnings leave the return value at 1, while the kFail rows expect 0. Some rows fix the order
    // of checks: the voice of bank 0x10 has both type 4 and no data, yet expects no warning, so
    // the bank must be looked at before type and length. Others differ in the mode alone, such as
    // the pair of wave 40, which warns in kZr3 and not in kZr5.
    const struct {
        const char* name;
        ChipMode chip;
        ContentsClass contentsClass;
        Bytes image;
        int read;
        uint32_t result;
    } cases[] = {
        {"bank 0x7A", chip::kZr5, contents::kClass5, Song({{0, {0xB0, 0x00, 0x7A}}}), 1, 0},
        {"bank 0x30", chip::kZr5, contents::kClass5, Song({{0, {0xB0, 0x00, 0x30}}}), 1, CToolSmfCodec::kWarnBankAdjusted},
        {"drum program above 9", chip::kZr5, contents::kClass5, Song({{0, {0xB0, 0x00, 0x7D}}, {0, {0xC0, 20}}}), 1,
         CToolSmfCodec::kWarnBankAdjusted},
        {"only a start", chip::kZr5, contents::kClass5, Song({{0, Cue("START")}}), 1, CToolSmfCodec::kWarnStartStopAdded},
        {"only a stop", chip::kZr5, contents::kClass5, Song({{10, Cue("STOP")}}), 1, CToolSmfCodec::kWarnStartStopAdded},
        {"two starts", chip::kZr5, contents::kClass5, Song({{0, Cue("START")}, {5, Cue("START")}, {10, Cue("STOP")}}), 1,
         CToolSmfCodec::kWarnDuplicateMarks},
        {"stop before start", chip::kZr5, contents::kClass5, Song({{100, Cue("STOP")}, {100, Cue("START")}}), 0,
         CToolSmfCodec::kFailStopBeforeStart},
        {"start and stop in mode 4 are not looked at", chip::kZr5, contents::kClass4, Song({{100, Cue("STOP")}, {100, Cue("START")}}), 1, 0},
        {"master volume 0x80", chip::kZr5, contents::kClass5, Song({{0, Short(kSubMasterVolume, {0x80})}}), 0, CToolSmfCodec::kFailMasterVolume},
        {"129 voices", chip::kZr5, contents::kClass5, Smf({manyVoices}), 0, CToolSmfCodec::kFailTooManyVoices},
        {"voice type 4", chip::kZr5, contents::kClass5, Song({{0, VoiceDef(kFormSong, kUserMelodyBank, 1, 4, PcmBlock(8000))}}), 1,
         CToolSmfCodec::kWarnInvalidMessage},
        {"voice shorter than its block", chip::kZr5, contents::kClass5, Song({{0, VoiceDef(kFormSong, kUserMelodyBank, 1, 1, Bytes(10, 0))}}),
         1, CToolSmfCodec::kWarnInvalidMessage},
        {"voice shorter than its fixed bytes", chip::kZr5, contents::kClass5,
         Song({{0, {0xF0, 0x08, 0x43, 0x79, 0x07, 0x7F, 0x01, 0x7C, 0x00, 0xF7}}}), 1,
         CToolSmfCodec::kWarnInvalidMessage},
        {"voice of another bank", chip::kZr5, contents::kClass5, Song({{0, VoiceDef(kFormSong, 0x10, 1, 4, {})}}), 1, 0},
        {"sampling rate 1000", chip::kZr5, contents::kClass5, Song({{0, VoiceDef(kFormZr5Voice, kUserMelodyBank, 1, 1, PcmBlock(1000))}}), 1,
         CToolSmfCodec::kWarnRateAdjusted},
        {"wave id 0", chip::kZr5, contents::kClass5, Song({{0, Maker(kFormSong, kCmdResource, kSubWaveData, {0, 0}, {0x1F, 0x40, 1})}}), 1,
         CToolSmfCodec::kWarnInvalidMessage},
        {"wave id 33", chip::kZr5, contents::kClass5, Song({{0, Maker(kFormSong, kCmdResource, kSubWaveData, {33, 0}, {0x1F, 0x40, 1})}}), 1,
         CToolSmfCodec::kWarnInvalidMessage},
        {"wave piece without its rate", chip::kZr5, contents::kClass5, Song({{0, Maker(kFormSong, kCmdResource, kSubWaveData, {1, 0}, {0x1F})}}),
         1, CToolSmfCodec::kWarnInvalidMessage},
        {"wave-table index 32", chip::kZr5, contents::kClass5, Song({{0, Maker(kFormSong, kCmdResource, kSubWaveTable, {32}, {1, 2})}}), 1,
         CToolSmfCodec::kWarnInvalidMessage},
        {"voice wave number 0x80", chip::kZr5, contents::kClass5, Song({{0, Maker(kFormSong, kCmdResource, kSubVoiceWave, {0x80, 0}, {1})}}), 1,
         CToolSmfCodec::kWarnInvalidMessage},
        {"reservation 3", chip::kZr5, contents::kClass5, Song({{0, Short(kSubStreamPcmReserve, {3})}}), 1, CToolSmfCodec::kWarnInvalidMessage},
        {"pair of wave 40", chip::kZr3, contents::kClass5, Song({{0, Short(kSubStreamPcmPair, {0, 1, 40})}}), 1,
         CToolSmfCodec::kWarnInvalidMessage},
        {"pair in ZR-5", chip::kZr5, contents::kClass5, Song({{0, Short(kSubStreamPcmPair, {0, 1, 40})}}), 1, 0},
        {"slot kind 3", chip::kZr5, contents::kClass5, Song({{0, Short(kSubWaveSlot, {1, 3, 64})}}), 1, CToolSmfCodec::kWarnInvalidMessage},
        {"setting 09 value 2", chip::kZr5, contents::kClass5, Song({{0, Short(kSubSetting09, {2})}}), 1, CToolSmfCodec::kWarnInvalidMessage},
        {"setting 10 value 16", chip::kZr5, contents::kClass5, Song({{0, Short(kSubSetting10, {16})}}), 1, CToolSmfCodec::kWarnInvalidMessage},
        {"tick length too long in mode 1", chip::kZr5, contents::kClass1, Song({{0, {0xFF, 0x51, 0x03, 0x00, 0x27, 0x10}}}), 1,
         CToolSmfCodec::kWarnTempoAdjusted},
        {"tempo too fast in mode 1", chip::kZr5, contents::kClass1,
         Song({{0, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x00, 0x00, 0x10, 0xF7}}}), 1,
         CToolSmfCodec::kWarnTempoAdjusted},
        {"tempo too fast in mode 2", chip::kZr5, contents::kClass2,
         Song({{0, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x00, 0x00, 0x10, 0xF7}}}), 1, 0},
        {"program on a sounding note", chip::kZr5, contents::kClass5, Song({{0, {0x90, 60, 100}}, {10, {0xC0, 3}}, {10, {0x80, 60, 0}}}), 1,
         CToolSmfCodec::kWarnProgramOnSounding},
        {"the same program again on a sounding note", chip::kZr5, contents::kClass5,
         Song({{0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {10, {0xC0, 3}}, {20, {0x80, 60, 0}}}), 1, 0},
        {"the same program in another bank on a sounding note", chip::kZr5, contents::kClass5,
         Song({{0, {0xB0, 0x20, 0x00}}, {0, {0xC0, 3}}, {0, {0x90, 60, 100}}, {10, {0xB0, 0x20, 0x01}},
               {10, {0xC0, 3}}, {20, {0x80, 60, 0}}}),
         1, CToolSmfCodec::kWarnProgramOnSounding},
    };
    // Each row gets its own codec, made after the modes are set, so nothing read for one row can
    // reach the next. The row name goes into the message because all rows fail at the same source
    // line.
    for (const auto& c : cases) {
        services.app.zrMode = c.chip;
        services.app.contentsClass = c.contentsClass;
        CToolSmfCodec codec;
        // The word starts at 0, so a row that expects 0 shows that no warning was raised but not
        // that the word was written. The framing test below starts from another value to tell
        // these apart.
        uint32_t result = 0;
        EXPECT_EQ(Read(codec, c.image, &result), c.read) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST_F(ReaderTest, HostileFramingFailsWithTheResultWordUntouched)
{
    // A small valid image that the next cases damage one byte at a time, so that each has a single
    // cause of failure. In a standard MIDI file the header chunk fills bytes 0 to 13, with the
    // format in 8 and 9 and the track count in 10 and 11; the track id follows at 14 to 17 and the
    // track length at 18 to 21, high bytes first.
    const Bytes good = Song({{0, {0x90, 60, 100}}, {10, {0x80, 60, 0}}});
    std::vector<std::pair<const char*, Bytes>> cases;
    cases.emplace_back("empty", Bytes{});
    // Thirteen bytes, one short of the 14-byte header chunk: the low byte of the division is gone.
    cases.emplace_back("cut header", Bytes(good.begin(), good.begin() + 13));
    Bytes wrongId = good;
    wrongId[0] = 'X';
    cases.emplace_back("no MThd", wrongId);
    Bytes format2 = good;
    format2[9] = 2;
    cases.emplace_back("format 2", format2);
    Bytes trackId = good;
    trackId[14] = 'X';
    cases.emplace_back("no MTrk", trackId);
    Bytes longTrack = good;
    // The low byte of the length grows by one, so the track claims exactly one byte more than the
    // image holds. This is the closest miss a bounds check has to catch.
    longTrack[21] = static_cast<uint8_t>(longTrack[21] + 1);
    cases.emplace_back("track length beyond the image", longTrack);
    Bytes hugeTrack = good;
    // The high byte makes the length at least 0xFF000000, which is negative as a signed 32-bit
    // number. A bounds check done in signed or narrow arithmetic could let it through.
    hugeTrack[18] = 0xFF;
    cases.emplace_back("track length of 4 GB", hugeTrack);
    Bytes moreTracks = good;
    // The header promises two tracks and the image ends after one, so the read must fail when it
    // looks for the second track's header.
    moreTracks[11] = 2;
    cases.emplace_back("track count beyond the image", moreTracks);
    // After the delta comes 60, a data byte, and no earlier status in the track could be carried
    // on.
    cases.emplace_back("running status without a status", Smf({Track({{0, {60, 100}}})}));
    cases.emplace_back("meta length beyond the track", Smf({Bytes{0x00, 0xFF, 0x01, 0x7F, 'a'}}));
    // The length 8F FF FF 7F is a well-formed variable-length number, 0x1FFFFFF or 33554431, but a
    // single byte follows it. The number itself decodes, so it has to be compared with what is
    // left of the track.
    cases.emplace_back("sysex length beyond the track", Smf({Bytes{0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0xF7}}));
    // A variable-length number in a MIDI file has at most four bytes. These five would decode to
    // 0x10000000, one more than the largest four-byte value 0x0FFFFFFF.
    cases.emplace_back("five-byte delta", Smf({Bytes{0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00}}));
    // Both deltas are valid by themselves; it is their sum, 0x0FFFFFFF + 1 = 0x10000000, that
    // passes the limit. The running tick has to be checked as well as each delta.
    cases.emplace_back("tick beyond 0x0FFFFFFF",
                       Smf({Track({{0x0FFFFFFF, {0x90, 60, 1}}, {1, {0x90, 60, 0}}, {0, kEndOfTrack}})}));
    // A note-on takes two data bytes, and the track ends after the key.
    cases.emplace_back("channel message cut", Smf({Bytes{0x00, 0x90, 60}}));
    for (const auto& [name, image] : cases) {
        CToolSmfCodec codec;
        // Any value other than 0 will do here. It must come back unchanged, which shows that these
        // failures return before the result word is written.
        uint32_t result = 0x1234;
        EXPECT_EQ(Read(codec, image, &result), 0) << name;
        EXPECT_EQ(result, 0x1234u) << name;
    }
}

TEST_F(ReaderTest, AnInformationItemBeyondItsBlockEndsTheRead)
{
    // The block head is a four-byte tag and a size of 6, high byte first, which matches the six
    // bytes after it. Inside, the item ST claims 9 bytes while only 'a' and 'b' are left. The
    // block is thus sound from outside and just the item overruns, and the read returns
    // kErrReadPastEnd where the framing cases above return 0.
    Bytes blocks = {'D', 'c', 'h', 0x23, 0, 0, 0, 6, 'S', 'T', 0x00, 0x09, 'a', 'b'};
    const Bytes image = Song({{0, Maker(kFormSong, kCmdSong, kSubInfoBlock, {}, blocks)}});
    CToolSmfCodec codec;
    EXPECT_EQ(Read(codec, image), sq::kErrReadPastEnd);
    // A block longer than the message is as bad.
    blocks[7] = 40;
    CToolSmfCodec other;
    EXPECT_EQ(Read(other, Song({{0, Maker(kFormSong, kCmdSong, kSubInfoBlock, {}, blocks)}})), sq::kErrReadPastEnd);
}

// ---- normalisations ----------------------------------------------------------------------

TEST_F(ReaderTest, BankSelectsAreReplacedByCorrectableItems)
{
    CToolSmfCodec codec;
    uint32_t result = 0;
    ASSERT_EQ(Read(codec, Song({{0, {0xB0, 0x00, 0x7A}}, {0, {0xB1, 0x00, 0x30}}, {0, {0xB2, 0x00, 0x7B}}}), &result),
              1);
    // Items are picked by status alone, whatever the controller number. An additional control
    // change put on channels 0 to 2 by the reader would therefore break the comparison, not just a
    // wrong bank value.
    std::vector<Bytes> banks;
    for (const CMidiItem* item : Items(codec.GetItemList()))
        if (item->GetByte(0) >= 0xB0 && item->GetByte(0) <= 0xB2) banks.push_back(ItemBytes(*item));
    EXPECT_EQ(banks, (std::vector<Bytes>{{0xB0, 0x00, 0x7C}, {0xB1, 0x00, 0x00}, {0xB2, 0x00, 0x7D}}));
    EXPECT_EQ(codec.GetSetupData().GetChannelBankMSB(0), 0x7C);
    EXPECT_EQ(codec.GetSetupData().GetChannelBankMSB(2), 0x7D);
    // Channels without a bank select default to bank 0, volume 100,
    // program 0; the master volume to 100.
    EXPECT_EQ(codec.GetSetupData().GetChannelBankMSB(5), 0);
    EXPECT_EQ(codec.GetSetupData().GetChannelVolume(5), 100);
    EXPECT_EQ(codec.GetSetupData().GetChannelProgram(5), 0);
    EXPECT_EQ(codec.GetSetupData().GetMasterVolume(), 100);
}

TEST_F(ReaderTest, Mode1OfMakers2And5GivesEveryChannelAUserBank)
{
    // The corrections expected here depend on the contents class and the maker id together, so
    // both are set before the codec is made.
    services.app.zrMode = chip::kZr5;
    services.app.contentsClass = contents::kClass1;
    services.app.makerId = 2;
    CToolSmfCodec codec;
    uint32_t result = 0;
    ASSERT_EQ(Read(codec,
                   Song({{0, {0xB0, 0x20, 0x03}}, {0, {0x90, 60, 100}}, {0, {0xC9, 0x05}}, {10, {0x80, 60, 0}}}),
                   &result),
              1);
    EXPECT_EQ(result, CToolSmfCodec::kWarnBankAdjusted);
    // Taking only statuses below 0xF0 leaves out system exclusive and meta items. The note-off at
    // tick 10 has no entry in the expected list, because the note item holds its own end.
    std::vector<Bytes> events;
    for (const CMidiItem* item : Items(codec.GetItemList()))
        if (item->GetByte(0) < 0xF0) events.push_back(ItemBytes(*item));
    // Channel 0: its LSB corrected, bank 0x7C added, program 0 assumed;
    // channel 9: bank 0x7D added and program 0.
    const std::vector<Bytes> expected = {{0xB0, 0x20, 0x00}, {0xB0, 0x00, 0x7C}, {0xC0, 0x00}, {0x90, 60, 100},
                                         {0xB9, 0x00, 0x7D}, {0xC9, 0x00}};
    EXPECT_EQ(events, expected);
}

TEST_F(ReaderTest, MarksAreTheLastOfEachKindAndMissingPointsAreAdded)
{
    {
        // The deltas add up to START at 0 and 5, 01LSTPA at 0 and 15, 01LSPPA at 10 and STOP at
        // 25. The later START and 01LSTPA win. The 01LSPPA at 10 lies before the kept 01LSTPA at
        // 15 and leaves no mark, while the round trip below keeps a mark 4 that follows its mark
        // 3.
        CToolSmfCodec codec;
        ASSERT_EQ(Read(codec, Song({{0, Cue("START")},
                                    {0, Cue("01LSTPA")},
                                    {5, Cue("START")},
                                    {5, Cue("01LSPPA")},
                                    {5, Cue("01LSTPA")},
                                    {0, Cue("other")},
                                    {10, Cue("STOP")}})),
                  1);
        std::vector<std::pair<uint32_t, int>> marks;
        for (const CMidiItem* item : Items(codec.GetItemList()))
            if (item->GetSkipMark()) marks.emplace_back(item->m_tick, item->GetSkipMark());
        EXPECT_EQ(marks, (std::vector<std::pair<uint32_t, int>>{{5, kStart}, {15, 3}, {25, kStop}}));
    }
    {
        // Only a start: a stop at the last note-off, right before the end
        // of the track there.
        CToolSmfCodec codec;
        // The deltas put the controller at tick 20 and the note-off at 40, so the added stop
        // belongs at 40, behind the controller and ahead of the end of track.
        ASSERT_EQ(Read(codec, Song({{0, Cue("START")}, {0, {0x90, 60, 100}}, {20, {0xB0, 7, 1}}, {20, {0x80, 60, 0}}})),
                  1);
        const auto items = Items(codec.GetItemList());
        // Must stop the test when it fails: with fewer than three items the unsigned size() - 3
        // below would wrap round to a huge index.
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[items.size() - 3]->GetByte(0), 0xB0);
        EXPECT_EQ(items[items.size() - 2]->GetSkipMark(), kStop);
        EXPECT_EQ(items[items.size() - 2]->m_tick, 40u);
        EXPECT_EQ(ItemBytes(*items.back()), kEndOfTrack);
    }
    {
        // Only a stop: a start at tick 0 before the first note.
        CToolSmfCodec codec;
        ASSERT_EQ(Read(codec, Song({{0, {0xB0, 7, 1}}, {0, {0x90, 60, 100}}, {40, {0x80, 60, 0}}, {0, Cue("STOP")}})),
                  1);
        const auto items = Items(codec.GetItemList());
        // Marks are recorded by their number and notes as -1, so one list shows where the added
        // start stands relative to the note. Both are at tick 0, where comparing ticks could not
        // tell their order.
        std::vector<int> order;
        for (const CMidiItem* item : items)
            if (item->GetSkipMark() || item->GetByte(0) == 0x90) order.push_back(item->GetSkipMark() ? item->GetSkipMark() : -1);
        EXPECT_EQ(order, (std::vector<int>{kStart, -1, kStop}));
    }
}

TEST_F(ReaderTest, NotesGetTheirEndFromTheOldestWaitingNoteOn)
{
    // A note-on with velocity 0 counts as a note-off. The key 60 notes start at 0 and 10; the
    // velocity 0 event at 20 ends the first and the note-off at 30 ends the second. The note-off
    // of key 61 finds nothing waiting and changes nothing. Key 62 starts at 30, where the track
    // also ends, so its span is empty.
    CToolSmfCodec codec;
    ASSERT_EQ(Read(codec, Song({{0, {0x90, 60, 100}},
                                {10, {0x90, 60, 90}},
                                {10, {0x90, 60, 0}},
                                {10, {0x80, 60, 0}},
                                {0, {0x80, 61, 0}},
                                {0, {0x90, 62, 100}}})),
              1);
    // The note without a note-off ends with its track.
    EXPECT_EQ(NoteSpans(codec), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 20}, {10, 30}, {30, 30}}));

    // Keys 115 to 127 are dropped when asked.
    CToolSmfCodec dropping;
    // Key 120 lies inside the dropped range, and the extra arguments ask for the drop. Its
    // note-off must then do no harm although no note waits for it.
    ASSERT_EQ(Read(dropping, Song({{0, {0x90, 120, 100}}, {10, {0x80, 120, 0}}}), nullptr, 1, 1), 1);
    for (const CMidiItem* item : Items(dropping.GetItemList())) EXPECT_NE(item->GetByte(0), 0x90);
}

TEST_F(ReaderTest, AKeyWaitsForItsNoteOffsAgainAfterItsWaitingNotesEnded)
{
    // Every event is 5 ticks after the one before. The notes at 10 and 15 wait together; the off
    // at 20 ends the one from 10, the note at 25 joins behind the one from 15, and the offs at 30
    // and 35 end them in that order. This catches a queue whose head or tail goes stale once it
    // has run empty or partly empty. The last event is for key 61, so it ends no note and just
    // moves the end of the track to 45.
    CToolSmfCodec codec;
    ASSERT_EQ(Read(codec, Song({{0, {0x90, 60, 100}},
                                {5, {0x80, 60, 0}},
                                {5, {0x90, 60, 100}},
                                {5, {0x90, 60, 100}},
                                {5, {0x80, 60, 0}},
                                {5, {0x90, 60, 100}},
                                {5, {0x80, 60, 0}},
                                {5, {0x80, 60, 0}},
                                {5, {0x90, 60, 100}},
                                {5, {0x80, 61, 0}}})),
              1);
    // Oldest first each time; the last one, never ended, ends with its track.
    EXPECT_EQ(NoteSpans(codec),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {10, 20}, {15, 30}, {25, 35}, {40, 45}}));
}

TEST_F(ReaderTest, StreamPcmNotesOfUserDrumChannelsGoToTheirOwnList)
{
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass3;
    CToolSmfCodec codec;
    // The bank and program changes come first, since channel 9 counts as a user drum channel only
    // after both. Key 0 then goes to the stream list, key 40 stays in the channel list and key 111
    // reaches neither. The first pan is claimed by the stream note after it, the second has no
    // such note and goes.
    ASSERT_EQ(Read(codec, Song({{0, {0xB9, 0x00, 0x7D}},
                                {0, {0xC9, 0x01}},
                                {0, {0xB9, 0x0A, 0x20}},   // kept: a stream note follows
                                {0, {0x99, 0x00, 100}},
                                {0, {0x99, 40, 100}},      // a drum note
                                {0, {0x99, 111, 100}},     // above 110: dropped
                                {10, {0x89, 0x00, 0}},
                                {0, {0x89, 40, 0}},
                                {0, {0xB9, 0x0A, 0x30}},   // dropped: no stream note follows
                                {0, Short(kSubStreamPcmPair, {0, 1, 2})}})),
              1);
    std::vector<Bytes> stream;
    for (const CMidiItem* item : Items(codec.GetPcmItemList())) stream.push_back(ItemBytes(*item));
    // The pair message travels with the stream items, after the pan and the note. Its length byte
    // 9 counts what follows it, the closing F7 included.
    const std::vector<Bytes> expected = {{0xB9, 0x0A, 0x20}, {0x99, 0x00, 100},
                                         {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00, 0x01, 0x02, 0xF7}};
    EXPECT_EQ(stream, expected);
    int channelNotes = 0;
    for (const CMidiItem* item : Items(codec.GetItemList()))
        if (item->GetByte(0) == 0x99) ++channelNotes;
    EXPECT_EQ(channelNotes, 1);
    EXPECT_EQ(codec.GetSetupData().GetChannelState(9), 1);
}

// A channel plays the user drum bank from its program change of that bank
// to its next program change of another: its notes of stream-PCM keys (0 to
// 12, 92 up) and above 110 before then (a bank select waits for its program
// change) and after it goes back to a melody voice stay melody notes of the
// channel.
TEST_F(ReaderTest, OnlyTheNotesOfADrumSetPlayStreamPcmSlots)
{
    // Both chip modes must give the same lists. The song uses channel 0, so the drum treatment has
    // to follow from the bank and program changes and not from the channel number 9.
    for (const ChipMode chipMode : {chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(chip::NumberOf(chipMode));
        services.app.zrMode = chipMode;
        services.app.contentsClass = contents::kClass3;
        CToolSmfCodec codec;
        ASSERT_EQ(Read(codec, Song({{0, {0xC0, 74}},
                                    {0, {0x90, 7, 100}},      // melody: program 74
                                    {10, {0x80, 7, 0}},
                                    {0, {0xB0, 0x00, 0x7B}},  // the drum bank, waiting
                                    {10, {0x90, 92, 100}},    // still program 74
                                    {10, {0x80, 92, 0}},
                                    {0, {0xC0, 3}},           // drums
                                    {10, {0x90, 5, 100}},     // a stream-PCM note
                                    {0, {0x90, 40, 100}},     // a drum note
                                    {10, {0x80, 5, 0}},
                                    {0, {0x80, 40, 0}},
                                    {0, {0xB0, 0x00, 0}},
                                    {0, {0xC0, 6}},           // back to melody
                                    {10, {0x90, 8, 100}},
                                    {10, {0x80, 8, 0}},
                                    {0, {0x90, 112, 100}},
                                    {10, {0x80, 112, 0}}})),
                  1);
        // Keys 7, 8, 92 and 112 are the telling ones: on a drum set 7, 8 and 92 would move to the
        // stream list and 112 would be dropped. They stay because they sound before the program
        // change 3 or after the program change 6. Only key 5 of the stream range falls between the
        // two.
        std::vector<int> channelKeys, streamKeys;
        for (const CMidiItem* item : Items(codec.GetItemList()))
            if (item->GetByte(0) == 0x90) channelKeys.push_back(item->GetByte(1));
        for (const CMidiItem* item : Items(codec.GetPcmItemList()))
            if (item->GetByte(0) == 0x90) streamKeys.push_back(item->GetByte(1));
        EXPECT_EQ(channelKeys, (std::vector<int>{7, 92, 40, 8, 112}));
        EXPECT_EQ(streamKeys, (std::vector<int>{5}));
    }
}

TEST_F(ReaderTest, HeaderTextCopyrightAndSongInformationList)
{
    CToolSmfCodec codec;
    const std::string header = "KFln:L1:Title:Composer";
    // The length of a meta event is a variable-length number, and one byte serves up to 127. The
    // header text has 22 characters, so the cast is enough; a text of 128 or more would need a
    // second length byte.
    Bytes text = {0xFF, 0x01, static_cast<uint8_t>(header.size())};
    text.insert(text.end(), header.begin(), header.end());
    Bytes copyright = {0xFF, 0x02, 0x03, 'c', 'o', 'p'};
    // In the bytes this is a single backslash before the comma. It makes that comma part of the
    // vendor name, which reads back as "Vendor,Inc", while a bare comma ends a field.
    const std::string list = "ST:Other,VN:Vendor\\,Inc,CR:x";
    Bytes songInfo = {0x05, 0x34, 0x01, 0xFD, 0x02};
    songInfo.insert(songInfo.end(), list.begin(), list.end());
    ASSERT_EQ(Read(codec, Song({{0, text}, {0, copyright}, {0, Maker(kFormSong, kCmdSong, kSubSongInfo, {}, songInfo)}})),
              1);
    const CContentsInfo& info = codec.GetContentsInfo();
    EXPECT_EQ(info.GetTexts().GetTitle(), "Title");
    EXPECT_EQ(info.GetTexts().GetComposer(), "Composer");
    EXPECT_EQ(info.GetTextCodeType(), 1);
    EXPECT_EQ(info.GetCopyStatus(), 0xFD);   // the song information comes later
    EXPECT_EQ(info.GetCopyrightFlag(), 1);
    EXPECT_EQ(info.GetContentsClass(), 5);
    EXPECT_EQ(info.GetCopyCount(), 2);
    // The header text gave the texts: the list's texts are not read.
    EXPECT_EQ(info.GetVendorName(), "");

    // The same message without the header text before it. Now the list does supply the texts,
    // which shows that the empty vendor name above came from the precedence of the header and not
    // from a list that failed to parse.
    CToolSmfCodec listOnly;
    ASSERT_EQ(Read(listOnly, Song({{0, Maker(kFormSong, kCmdSong, kSubSongInfo, {}, songInfo)}})), 1);
    EXPECT_EQ(listOnly.GetContentsInfo().GetTexts().GetTitle(), "Other");
    EXPECT_EQ(listOnly.GetContentsInfo().GetVendorName(), "Vendor,Inc");
    EXPECT_EQ(listOnly.GetContentsInfo().GetCopyright(), "x");
}

TEST_F(ReaderTest, LongTextsAreSizedFromTheDataAndCutTo255Bytes)
{
    CToolSmfCodec codec;
    codec.SetTextCodeType(0x20);
    // 300 characters in UTF-16: 600 bytes, more than any fixed buffer.
    Bytes item = {0x02, 0x58};
    for (int i = 0; i < 300; ++i) item.insert(item.end(), {static_cast<uint8_t>('a' + i % 26), 0x00});
    const uint8_t* cursor = item.data();
    std::string text;
    ASSERT_EQ(codec.ReadInfoItem(cursor, item.data() + item.size(), text, 255, true), 1);
    // The cursor must stand behind all 600 bytes although just 255 characters were kept. If it
    // stopped at the cut, the next item would be read from the middle of this text.
    EXPECT_EQ(cursor, item.data() + item.size());
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 3), "abc");
    // A UTF-16 text of 200 characters reads back whole.
    Bytes shorter = {0x01, 0x90};
    for (int i = 0; i < 200; ++i) shorter.insert(shorter.end(), {'z', 0x00});
    cursor = shorter.data();
    ASSERT_EQ(codec.ReadInfoItem(cursor, shorter.data() + shorter.size(), text, 255, true), 1);
    EXPECT_EQ(text, std::string(200, 'z'));

    // Raw texts are cut too; a length beyond the data throws.
    codec.SetTextCodeType(0);
    Bytes raw = {0x01, 0x2C};
    raw.insert(raw.end(), 300, 'r');
    cursor = raw.data();
    ASSERT_EQ(codec.ReadInfoItem(cursor, raw.data() + raw.size(), text, 255, true), 1);
    EXPECT_EQ(text, std::string(255, 'r'));
    cursor = raw.data();
    // The end is set 100 bytes into the data, so 98 bytes remain after the length field against
    // the 300 it claims. The cursor is put back first because the read before moved it to the end.
    EXPECT_THROW(codec.ReadInfoItem(cursor, raw.data() + 100, text, 255, true), int);

    // The first call keeps 255 of the 400 characters but has to move p past the rest of the field
    // and its comma, or the second call would return more 'f's. The last field ends at the end of
    // the data, with no comma after it.
    const std::string field = std::string(400, 'f') + ",next";
    const uint8_t* p = reinterpret_cast<const uint8_t*>(field.data());
    ASSERT_EQ(codec.ReadTextField(p, p + field.size(), text, 255, true), 1);
    EXPECT_EQ(text, std::string(255, 'f'));
    ASSERT_EQ(codec.ReadTextField(p, reinterpret_cast<const uint8_t*>(field.data()) + field.size(), text, 255, true),
              1);
    EXPECT_EQ(text, "next");
}

TEST_F(ReaderTest, VoicesWavesAndSettingsOfTheHead)
{
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass3;
    CToolSmfCodec codec;
    Bytes wave(3600);
    for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<uint8_t>(i);
    Bytes pcm = PcmBlock(16000);
    pcm[15] = 5;   // RAM wave, wave id 5
    // The wave of 3600 bytes is split into 3500 and 100 to make the reader join pieces. The second
    // head byte is 0x21 for the first piece and 0x01 for the last, so they differ in bit 0x20; the
    // remaining 1 is the record format expected below.
    const Bytes firstPiece(wave.begin(), wave.begin() + 3500);
    const Bytes lastPiece(wave.begin() + 3500, wave.end());
    // The first two bytes are the rate, 0x3E80 or 16000, and only the other three are wave data,
    // hence the expected size of 3.
    const Bytes streamPiece = {0x3E, 0x80, 1, 2, 3};
    // The pair message for wave 3 comes before the data of that wave, yet the wave must end up
    // with pair slot 4. The reader therefore cannot count on the wave being there when the pair
    // arrives.
    const Bytes image = Song({{0, VoiceDef(kFormSong, kUserMelodyBank, 7, 1, pcm)},
                              {0, Maker(kFormSong, kCmdResource, kSubVoiceWave, {5, 0x21}, firstPiece)},
                              {0, Maker(kFormSong, kCmdResource, kSubVoiceWave, {5, 0x01}, lastPiece)},
                              {0, Short(kSubStreamPcmPair, {0, 3, 4})},
                              {0, Maker(kFormSong, kCmdResource, kSubWaveData, {3, 0x02}, streamPiece)},
                              {0, Short(kSubStreamPcmReserve, {1})},
                              {0, Short(kSubWaveSlot, {3, 0, 64})},
                              {0, Maker(kFormSong, kCmdResource, kSubWaveTable, {4}, {9, 8, 7})},
                              {0, Short(kSubMasterVolume, {90})},
                              {0, {0xB2, 0x07, 70}}});
    uint32_t result = 0;
    ASSERT_EQ(Read(codec, image, &result), 1);
    EXPECT_EQ(result, 0u);
    const CSetupData& setup = codec.GetSetupData();
    const CVoiceItem* voice = setup.GetVoice(0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetProgram(), 7u);
    EXPECT_EQ(voice->GetKind(), 1u);
    EXPECT_EQ(voice->GetSamplingRate(), 16000u);
    // This has to stop the test on failure, because std::equal below reads as many bytes from the
    // voice as the original wave has.
    ASSERT_EQ(voice->GetWaveDataSize(), wave.size());
    EXPECT_TRUE(std::equal(wave.begin(), wave.end(), voice->GetWaveData()));
    EXPECT_EQ(voice->GetWaveRecordFormat(), 1u);
    const CWaveItem* stream = setup.GetWave(3);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSamplingRate(), 16000);
    EXPECT_EQ(stream->GetFormat(), 2);
    EXPECT_EQ(stream->GetDataSize(), 3u);
    EXPECT_EQ(stream->GetPairSlot(), 4);
    EXPECT_EQ(setup.GetStreamPcmSetting(), 1);
    EXPECT_EQ(setup.GetWavePanMode(3), 0);
    EXPECT_EQ(setup.GetWavePanValue(3), 64);
    ASSERT_NE(setup.GetBasicWave(4), nullptr);
    EXPECT_EQ(setup.GetBasicWave(4)->GetDataSize(), 3);
    EXPECT_EQ(setup.GetMasterVolume(), 90);
    EXPECT_EQ(setup.GetChannelVolume(2), 70);
}

// ---- write, read, write ------------------------------------------------------------------

namespace {

// Keeps the voices, the stream wave and the waveform together with the setup that is given their
// addresses. BuildSong fills it in place through a reference, so it should not be moved or copied
// afterwards. The setup is declared after them and is thus destroyed before them.
struct Song3 {
    std::vector<std::unique_ptr<CVoiceItem>> voices;
    CWaveItem stream;
    CNamedBlock waveform;
    CSetupData setup;
    CContentsInfo info;
    CGvScriptSet gv;
    Lists lists;
};

// Fills an empty Song3 with one of each kind of content the writer has to carry: an FM and a PCM
// voice, a stream wave, a basic waveform, contents texts, GV scripts, marks, notes and a pitch
// bend. The mode decides the contents class defaults and whether the setup gets a GV channel.
void BuildSong(Song3& s, ChipMode mode)
{
    auto fm = std::make_unique<CVoiceItem>();
    fm->SetBankMSB(kUserMelodyBank);
    fm->SetProgram(2);
    s.voices.push_back(std::move(fm));
    auto pcm = std::make_unique<CVoiceItem>();
    pcm->SetBankMSB(kUserDrumBank);
    pcm->SetProgram(1);
    pcm->SetNote(38);
    pcm->SetKind(1);
    pcm->SetWaveId(3);
    pcm->SetSamplingRate(11025);
    std::vector<uint8_t> samples(3600);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 13);
    pcm->SetWaveData(samples.data(), static_cast<uint32_t>(samples.size()));
    s.voices.push_back(std::move(pcm));
    for (std::size_t i = 0; i < s.voices.size(); ++i) s.setup.SetVoice(static_cast<int>(i), s.voices[i].get());
    std::vector<uint8_t> wave(4000, 0x55);
    s.stream.SetData(wave.data(), static_cast<uint32_t>(wave.size()));
    s.stream.SetSamplingRate(8000);
    s.stream.SetWaveId(1);
    s.setup.SetWave(1, &s.stream);
    s.setup.SetWavePan(1, 0, 40);
    s.setup.SetWavePanPending(1, 1);
    s.setup.SetStreamPcmSetting(1);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    s.waveform.SetData(bytes, sizeof bytes);
    // The table index is taken from the first voice's own wave selection, so the waveform is one
    // that a voice refers to. The round trip test looks it up again with the same expression.
    s.setup.SetBasicWave(s.voices[0]->GetWaveSelect(1), &s.waveform);
    s.setup.SetChannelVolume(1, 99);
    s.setup.SetVolumePending(1, 1);
    if (mode == chip::kZr5) s.setup.SetGVChannel(5);

    s.info.SetDefaults(mode == chip::kZr5 ? contents::kClass5 : contents::kClass3);
    s.info.SetTextCodeType(0x23);
    CContentsText texts;
    texts.SetTitle("Round Trip");
    texts.SetComposer("Someone");
    s.info.SetTexts(texts);
    s.info.SetCopyright("(c) 2024");
    s.info.SetTunletInfo("tunlet");
    s.info.SetDvValue(0);

    s.gv.SetChannel(5);
    s.gv.SetType(1);
    s.gv.SetScriptById(0, "a-i-u", 5);
    s.gv.SetScriptById(9, "e-o", 3);

    Lists& l = s.lists;
    l.Mark(0, sq::toolsmf::kMarkStart);
    l.Mark(0, 3);
    // These changes match the voices set up above: bank 0x7C with program 2 on channel 0 is the
    // first, bank 0x7D with program 1 on channel 9 is the second, whose note 38 is played below.
    l.Add(0, {0xB0, 0x00, 0x7C});
    l.Add(0, {0xB0, 0x20, 0x00});
    l.Add(0, {0xC0, 0x02});
    l.Add(0, {0xB9, 0x00, 0x7D});
    l.Add(0, {0xC9, 0x01});
    l.Note(0, 0, 60, 240);
    l.Note(0, 9, 38, 120);
    l.Note(120, 0, 64, 480);
    l.Add(240, {0xE0, 0x00, 0x50});
    l.Mark(480, 4);
    l.Note(480, 0, 67, 960);
    l.Mark(960, sq::toolsmf::kMarkStop);
    l.Add(960, kEndOfTrack);
    // Key 0 on the drum channel is in the stream-PCM range. It gives the round trip something to
    // find in the stream list.
    l.Note(0, 9, 0, 200, true);
}

// Reads an image and writes what was read with a fresh codec.
Bytes ReadAndWriteAgain(const Bytes& image)
{
    CToolSmfCodec reader;
    uint32_t result = 0;
    EXPECT_EQ(Read(reader, image, &result), 1);
    CToolSmfCodec writer;
    writer.SetContentsInfo(reader.GetContentsInfo());
    writer.SetSetupData(reader.GetSetupData());
    writer.SetTimebaseMicros(reader.GetTimebaseMicros());
    CGvScriptSet gv;
    reader.CopyGvScriptSetTo(gv);
    writer.SetGvScriptSet(gv);
    CByteStream out;
    uint32_t written = 0;
    EXPECT_EQ(writer.ConvertToZR3Native(out, reader.GetItemList(), reader.GetPcmItemList(), &written, nullptr, 1), 1);
    return Of(out);
}

} // namespace

// The first image is not compared with the second, because a read may normalise what the song was
// written with. From the second on there is nothing left to change, so the third must be equal
// byte for byte.
TEST_F(ReaderTest, WriteReadWriteGivesTheSameImageFromTheSecondOn)
{
    for (const auto& [mode, contentsClass] : {std::pair{chip::kZr3, contents::kClass3}, std::pair{chip::kZr5, contents::kClass5}}) {
        services.app.zrMode = mode;
        services.app.contentsClass = contentsClass;
        // Set before the first write, since the GV script checks at the end expect two entries in
        // kZr5 and none in kZr3.
        services.app.gvOn = mode == chip::kZr5;
        Song3 song;
        BuildSong(song, mode);
        CToolSmfCodec codec;
        codec.SetContentsInfo(song.info);
        codec.SetSetupData(song.setup);
        codec.SetTimebaseMicros(2000);
        codec.SetGvScriptSet(song.gv);
        uint32_t result = 0;
        const Bytes first = Write(codec, song.lists, &result);
        ASSERT_FALSE(first.empty()) << mode;
        const Bytes second = ReadAndWriteAgain(first);
        const Bytes third = ReadAndWriteAgain(second);
        ASSERT_FALSE(second.empty()) << mode;
        EXPECT_EQ(second, third) << mode;

        // What the song carried is there after the read.
        CToolSmfCodec reader;
        // Comparing images alone would also pass if both had lost the same content. The third
        // image is read once more and checked field by field against what BuildSong put in.
        ASSERT_EQ(Read(reader, third), 1);
        const CContentsInfo& info = reader.GetContentsInfo();
        EXPECT_EQ(info.GetTexts().GetTitle(), "Round Trip") << mode;
        EXPECT_EQ(info.GetTexts().GetComposer(), "Someone") << mode;
        EXPECT_EQ(info.GetCopyright(), "(c) 2024") << mode;
        EXPECT_EQ(info.GetTunletInfo(), "tunlet") << mode;
        EXPECT_EQ(info.GetTextCodeType(), 0x23) << mode;
        EXPECT_EQ(info.GetDvValue(), 0) << mode;
        const CSetupData& setup = reader.GetSetupData();
        ASSERT_NE(setup.GetVoice(1), nullptr) << mode;
        EXPECT_EQ(setup.GetVoice(1)->GetWaveDataSize(), 3600u) << mode;
        EXPECT_EQ(setup.GetVoice(1)->GetNote(), 38u) << mode;
        ASSERT_NE(setup.GetWave(1), nullptr) << mode;
        EXPECT_EQ(setup.GetWave(1)->GetDataSize(), 4000u) << mode;
        EXPECT_NE(setup.GetBasicWave(song.voices[0]->GetWaveSelect(1)), nullptr) << mode;
        CGvScriptSet gv;
        reader.CopyGvScriptSetTo(gv);
        // Contents class 3 carries a GV set only for the GV contents types.
        EXPECT_EQ(gv.GetEntries().size(), mode == chip::kZr5 ? 2u : 0u) << mode;
        EXPECT_EQ(gv.GetChannel(), mode == chip::kZr5 ? 5u : CGvScriptSet::kNone) << mode;
        std::vector<std::pair<uint32_t, int>> marks;
        for (const CMidiItem* item : Items(reader.GetItemList()))
            if (item->GetSkipMark()) marks.emplace_back(item->m_tick, item->GetSkipMark());
        EXPECT_EQ(marks, (std::vector<std::pair<uint32_t, int>>{{0, kStart}, {0, 3}, {480, 4}, {960, kStop}})) << mode;
        EXPECT_EQ(reader.GetTimebaseMicros(), 2000u);
        EXPECT_FALSE(Items(reader.GetPcmItemList()).empty()) << mode;
    }
}

// Pans of a stream-PCM channel that no stream note takes leave the list in
// one walk, however many there are: the list's searching work stays at one
// step an item (removing each from the head took items times pans).
TEST_F(ReaderTest, UnclaimedStreamPcmPansLeaveInOneWalk)
{
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass3;
    // Two sizes show that the work grows with the length and not its square. At 20000 the bound is
    // 60004 steps, while one walk from the head for each unclaimed pan would take hundreds of
    // millions.
    for (const uint32_t n : {1000u, 20000u}) {
        CToolSmfCodec codec;
        ASSERT_EQ(Read(codec, worst::StreamPanSong(n, n)), 1);
        CMidiItemList& stream = codec.GetPcmItemList();
        // The song has n pans with a note each and n pans without, 3n stream items in all. Once
        // the unclaimed pans are gone, 2n remain, 2000 for n = 1000.
        EXPECT_EQ(stream.GetCount(), static_cast<int>(2 * n)) << "each claimed pan and its note stay";
        EXPECT_LE(stream.GetWork(), 3ull * n + 4) << n << " pairs and unclaimed pans";
        const std::vector<const CMidiItem*> items = Items(stream);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(ItemBytes(*items.front()), (Bytes{0xB0, 0x0A, 0}));
        // The keys run through 0 to 12 in turn, so the last note is (n - 1) % 13: key 11 for 1000
        // and key 5 for 20000. Checking both ends shows that the walk did not remove claimed items
        // at the edges of the list.
        EXPECT_EQ(ItemBytes(*items.back()), (Bytes{0x90, static_cast<uint8_t>((n - 1) % 13), 100}));
    }
}
