/*
 * Checks the bytes, result words and reports that CToolSmfCodec gives when it turns lists of timed
 * items and a setup into a song image. A typical test fills Lists and CSetupData, gets a codec
 * from the fixture, converts, then parses the image back into events and compares ticks and bytes.
 * Chip mode, contents class and maker come from the shared fake app, so they must be set before a
 * conversion. Two outcomes recur throughout: a refusal gives an empty image and a fail code, while
 * a warning gives a code along with a written image.
 */
#include "formats/tool_smf_codec.h"

#include "core/chunks/named_block.h"
#include "core/chunks/setup_data.h"
#include "core/services/notes_left_out.h"
#include "core/voices/voice_item.h"
#include "core/chunks/wave_item.h"
#include "core/document/zr1_doc.h"
#include "fake_app_services.h"
#include "formats/tool_smf_event_writer.h"
#include "formats/tool_smf_image.h"
#include "tool_smf_codec_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace codectest;
using namespace sq::toolsmf;

namespace {

// Builds a PCM voice in the user melody bank whose voice number and wave number are set
// separately, so a test can tell one from the other in the image. A size of 0 leaves the wave data
// unset, which is how VoicesAndWavesOfTheHead gets a voice that must be left out.
std::unique_ptr<CVoiceItem> PcmVoice(uint8_t program, uint8_t waveId, uint32_t size)
{
    auto v = std::make_unique<CVoiceItem>();
    v->SetBankMSB(kUserMelodyBank);
    v->SetBankLSB(0);
    v->SetProgram(program);
    v->SetKind(1);
    v->SetRomWave(0);
    v->SetWaveId(waveId);
    v->SetSamplingRate(8000);
    if (size) {
        std::vector<uint8_t> data(size);
        // The sample values run through all 256 bytes before they repeat, since 7 is odd: index 37
        // gives 259, which is stored as 3.
        for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7);
        v->SetWaveData(data.data(), size);
    }
    return v;
}

// Takes the bank as arguments, unlike PcmVoice, because the tests need FM voices in the melody
// bank, in the drum bank and under an LSB that counts as a preset. Kind 0 is what makes the voice
// FM here, against 1 for PCM.
std::unique_ptr<CVoiceItem> FmVoice(uint8_t bank, uint8_t lsb, uint8_t program)
{
    auto v = std::make_unique<CVoiceItem>();
    v->SetBankMSB(bank);
    v->SetBankLSB(lsb);
    v->SetProgram(program);
    v->SetKind(0);
    return v;
}

// GoogleTest makes a new fixture for each test, so the fake app's settings don't carry over from
// one test to the next. They do carry over between the rows of one test, so a loop has to set
// again whatever its rows change.
struct WriterTest : ::testing::Test {
    ScopedFakeServices services;

    // A codec of the chip mode and contents class, loaded with the setup.
    std::unique_ptr<CToolSmfCodec> Codec(ChipMode mode, ContentsClass contentsClass, const CSetupData& setup = CSetupData(),
                                         CZR1Doc* document = nullptr)
    {
        // Mode and class go into the shared fake app and not into the codec, and they go in before
        // the codec is constructed. A second call in one test therefore changes the settings for
        // the whole test.
        services.app.zrMode = mode;
        services.app.contentsClass = contentsClass;
        auto codec = std::make_unique<CToolSmfCodec>(document);
        codec->SetSetupData(setup);
        // 1,042 microseconds is the tick length that the expected times rest on: 480 ticks make
        // 500,160 microseconds, or 500 ms. It is also the value 0x000412 in the tick length events
        // that EventRulesOfTheTimedEvents expects in the head.
        codec->SetTimebaseMicros(1042);
        return codec;
    }
};

} // namespace

// ---- the result word ---------------------------------------------------------------------

TEST_F(WriterTest, ResultWordCases)
{
    // One row of the table: the app settings, a builder that fills fresh lists, setup and voices,
    // and the expected outcome. Result and written are separate fields because a warning gives a
    // result that isn't 0 and still writes the song.
    struct Case {
        const char* name;
        ChipMode chip;
        ContentsClass contentsClass;
        int maker;
        // The voices vector is passed in because the setup is given plain pointers. The builder
        // puts each voice there, and the vector outlives the conversion.
        std::function<void(Lists&, CSetupData&, std::vector<std::unique_ptr<CVoiceItem>>&)> build;
        uint32_t result;
        bool written;
        uint32_t ram = 0;   // the RAM total reported, when not 0
    };
    // The note on channel 0 sounds from tick 480 to 1000, so the change at 960 falls inside it.
    // With program channel 0 the song is refused; with 1 the same tick is harmless, because no
    // note sounds on that channel.
    const auto programOnNote = [](int programChannel) {
        return [programChannel](Lists& l, CSetupData&, std::vector<std::unique_ptr<CVoiceItem>>&) {
            l.Note(480, 0, 60, 1000);
            l.Add(960, {static_cast<uint8_t>(0xC0 | programChannel), 5});
        };
    };
    // The RAM total is more than the wave size: in the maker 1 rows it is 14 bytes higher, so
    // 8,162 bytes of data are reported as 8,176. The sizes in the table are chosen to land on the
    // limit or 2 bytes above it.
    const auto pcmVoice = [](uint32_t size) {
        return [size](Lists&, CSetupData& setup, std::vector<std::unique_ptr<CVoiceItem>>& voices) {
            voices.push_back(PcmVoice(1, 1, size));
            setup.SetVoice(0, voices.back().get());
        };
    };
    // Two notes on one key of channel 9, the second 100 ticks long. Only the gap between firstEnd
    // and secondStart decides the warning: 100 and 100 touch and warn, 100 and 101 are apart and
    // don't.
    const auto stream = [](uint8_t key, uint32_t firstEnd, uint32_t secondStart) {
        return [=](Lists& l, CSetupData& setup, std::vector<std::unique_ptr<CVoiceItem>>&) {
            setup.SetStreamPcmSetting(2);
            l.Note(0, 9, key, firstEnd, true);
            l.Note(secondStart, 9, key, secondStart + 100, true);
        };
    };
    // The warning needs three things together: a channel status of 0x10 on channel 9, a pair
    // message, and a note on a stream key after it. The row with key 60 keeps the first two and
    // drops the third, so it must stay at 0.
    const auto pairedOnSync = [](uint8_t key) {
        return [key](Lists& l, CSetupData& setup, std::vector<std::unique_ptr<CVoiceItem>>&) {
            setup.SetStreamPcmSetting(2);
            setup.SetChannelStatus(9, 0x10);
            l.Add(0, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00, 0x01, 0x02, 0xF7}, 0, 0, true);
            l.Note(10, 9, key, 50, true);
        };
    };
    // The RAM rows come in pairs around each limit. 8,176 is the last total accepted in ZR-3 and
    // in ZR-5 with maker 2 and class 1, while ZR-5 with maker 1 accepts 8,192. The rows for class
    // 3 raise warnings, and the last row repeats one of their songs in class 5 to show that the
    // result stays 0 there.
    const Case cases[] = {
        {"program change on a sounding note", chip::kZr5, contents::kClass5, 1, programOnNote(0), CToolSmfCodec::kFailProgramOnSounding, false},
        {"program change on another channel", chip::kZr5, contents::kClass5, 1, programOnNote(1), 0, true},
        {"RAM 8,176 in ZR-3", chip::kZr3, contents::kClass2, 1, pcmVoice(8162), 0, true, 8176},
        {"RAM 8,178 in ZR-3", chip::kZr3, contents::kClass2, 1, pcmVoice(8164), CToolSmfCodec::kFailRamOverflow, false, 8178},
        {"RAM 8,192 in ZR-5 maker 1", chip::kZr5, contents::kClass2, 1, pcmVoice(8178), 0, true, 8192},
        {"RAM 8,194 in ZR-5 maker 1", chip::kZr5, contents::kClass2, 1, pcmVoice(8180), CToolSmfCodec::kFailRamOverflow, false, 8194},
        // Codec mode 1 with maker 2 adds 2 to an even wave size.
        {"RAM 8,178 in ZR-5 maker 2 class 1", chip::kZr5, contents::kClass1, 2, pcmVoice(8162), CToolSmfCodec::kFailRamOverflow, false, 8178},
        {"RAM 8,176 in ZR-5 maker 2 class 1", chip::kZr5, contents::kClass1, 2, pcmVoice(8160), 0, true, 8176},
        {"note over the stop point",
         chip::kZr5, contents::kClass3, 1,
         [](Lists& l, CSetupData&, std::vector<std::unique_ptr<CVoiceItem>>&) {
             // The note runs to tick 200, past the stop mark at 100, which warns but doesn't
             // refuse.
             l.Note(0, 0, 60, 200);
             l.Mark(100, sq::toolsmf::kMarkStop);
         },
         CToolSmfCodec::kWarnNoteOverStop, true},
        {"note ended at the stop point",
         chip::kZr5, contents::kClass3, 1,
         [](Lists& l, CSetupData&, std::vector<std::unique_ptr<CVoiceItem>>&) {
             // An end tick equal to the stop point counts as ended, so the comparison must leave
             // out equality.
             l.Note(0, 0, 60, 100);
             l.Mark(100, sq::toolsmf::kMarkStop);
         },
         0, true},
        {"stream note starts where one ends", chip::kZr5, contents::kClass3, 1, stream(0, 100, 100), CToolSmfCodec::kWarnStreamInterval, true},
        {"stream notes apart", chip::kZr5, contents::kClass3, 1, stream(0, 100, 101), 0, true},
        {"key 60 is no stream key", chip::kZr5, contents::kClass3, 1, stream(60, 100, 100), 0, true},
        {"paired wave on a synchronous channel", chip::kZr5, contents::kClass3, 1, pairedOnSync(0), CToolSmfCodec::kWarnPairedSyncChannel, true},
        {"key 60 on a synchronous channel", chip::kZr5, contents::kClass3, 1, pairedOnSync(60), 0, true},
        {"warnings only in codec mode 3", chip::kZr5, contents::kClass5, 1, stream(0, 100, 100), 0, true},
    };
    for (const Case& c : cases) {
        // The maker must be set in each round, before the codec is made, or a row would run with
        // the maker of the row before it.
        services.app.makerId = c.maker;
        Lists lists;
        CSetupData setup;
        // Declared before the codec so that it is destroyed after it; the setup's voice pointers
        // stay valid for the codec's whole life.
        std::vector<std::unique_ptr<CVoiceItem>> voices;
        c.build(lists, setup, voices);
        auto codec = Codec(c.chip, c.contentsClass, setup);
        uint32_t result = 0;
        CByteStream out;
        const int written = codec->ConvertToZR3Native(out, lists.items, lists.pcm, &result, nullptr, 1);
        EXPECT_EQ(written == 1, c.written) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        // A refused song must leave the output stream empty, so a caller can't take a partly
        // written image for a song.
        EXPECT_EQ(out.GetSize() > 0, c.written) << c.name;
        // Also checked for refused rows: the total is reported even when it is over the limit, as
        // with 8,178 in ZR-3. A 0 in the row means the total isn't compared.
        if (c.ram) {
            EXPECT_EQ(codec->GetResult(), c.ram) << c.name;
        }
    }
}

// The same song as the first row of ResultWordCases, which is refused there. Load kind 3 of the
// document turns the refusal off, and the change has to appear at its own tick, 960, and not be
// moved to the end of the note.
TEST_F(WriterTest, ProgramChangeOnASoundingNoteIsWrittenForSongsOfLoadKind3)
{
    services.app.zrMode = chip::kZr5;
    CZR1Doc document;
    document.SetLoadKind(3);
    auto codec = Codec(chip::kZr5, contents::kClass5, CSetupData(), &document);
    Lists lists;
    lists.Note(480, 0, 60, 1000);
    lists.Add(960, {0xC0, 5});
    uint32_t result = 0;
    const Bytes image = Write(*codec, lists, &result);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(EventsStarting(image, {0xC0}), (std::vector<Event>{{960, {0xC0, 5}}}));
}

// A program change over a sounding note of its channel refuses the song only
// when it changes the channel's voice on a channel that is written.
TEST_F(WriterTest, ProgramChangeOverASoundingNoteRefusesOnlyARealChangeOnAWrittenChannel)
{
    // Sends controllers 0 and 32, the MIDI bank select pair, on channel 0. Neither changes the
    // voice by itself; the rows below rely on the bank taking effect with the program change that
    // follows.
    const auto bank = [](Lists& l, uint32_t tick, uint8_t msb, uint8_t lsb) {
        l.Add(tick, {0xB0, 0x00, msb});
        l.Add(tick, {0xB0, 0x20, lsb});
    };
    // A row names both the refusal and the program changes left in the image, because a repeated
    // change is accepted by being dropped: the rows that repeat a voice expect one event, at tick
    // 0, and none at 480.
    const struct {
        const char* name;
        std::function<void(Lists&)> build;
        bool unwritten; // channel 3 has no part
        bool refused;
        std::vector<Event> programs; // the program changes written
    } rows[] = {
        {"the same program again",
         [&](Lists& l) {
             bank(l, 0, 0x7C, 0);
             l.Add(0, {0xC0, 5});
             l.Note(0, 0, 60, 960);
             l.Add(480, {0xC0, 5});
         },
         false, false, {{0, {0xC0, 5}}}},
        {"the same program after the same bank again",
         [&](Lists& l) {
             bank(l, 0, 0x7C, 0);
             l.Add(0, {0xC0, 5});
             l.Note(0, 0, 60, 960);
             // Sending the same bank again must not count as a change. The comparison is of the
             // whole voice, bank and program, and not of whether a bank select came in between.
             bank(l, 480, 0x7C, 0);
             l.Add(480, {0xC0, 5});
         },
         false, false, {{0, {0xC0, 5}}}},
        {"another program",
         [&](Lists& l) {
             l.Add(0, {0xC0, 5});
             l.Note(0, 0, 60, 960);
             l.Add(480, {0xC0, 6});
         },
         false, true, {}},
        {"the same program in another bank",
         [&](Lists& l) {
             bank(l, 0, 0x7C, 0);
             l.Add(0, {0xC0, 5});
             l.Note(0, 0, 60, 960);
             // Only the LSB differs, 1 instead of 0, yet the same program number now means another
             // voice, so the song is refused.
             bank(l, 480, 0x7C, 1);
             l.Add(480, {0xC0, 5});
         },
         false, true, {}},
        {"a first program change",
         [&](Lists& l) {
             // With no program change before it, the channel has no voice to compare with, so the
             // change at 480 counts as a real one and the song is refused.
             l.Note(0, 0, 60, 960);
             l.Add(480, {0xC0, 5});
         },
         false, true, {}},
        {"another program on a channel no part writes",
         [&](Lists& l) {
             // Status 0xC2 is the third channel, which has the entry 0 in kTwoParts. The change
             // from 5 to 6 over a sounding note would be refused on a written channel.
             l.Add(0, {0xC2, 5});
             l.Note(0, 2, 60, 960);
             l.Add(480, {0xC2, 6});
         },
         true, false, {}},
    };
    // One entry for each of the 16 channels: the first goes to part 1, the second to part 2, and
    // the rest are 0, which leaves them out of the song.
    static const uint8_t kTwoParts[16] = {1, 2};
    for (const auto& row : rows) {
        services.app.zrMode = chip::kZr5;
        services.app.contentsClass = contents::kClass4;
        CZR1Doc document;
        auto codec = Codec(chip::kZr5, contents::kClass4, CSetupData(), &document);
        Lists lists;
        row.build(lists);
        uint32_t result = 0;
        CByteStream out;
        const int written =
            codec->ConvertToZR3Native(out, lists.items, lists.pcm, &result, row.unwritten ? kTwoParts : nullptr, 1);
        int channel = -1;
        uint32_t tick = 0;
        uint64_t ms = 0;
        if (row.refused) {
            EXPECT_EQ(written, 0) << row.name;
            EXPECT_EQ(result, CToolSmfCodec::kFailProgramOnSounding) << row.name;
            // Fills channel, tick and time only as the report of a refusal; for a song that was
            // written it returns false, which the accepted rows check below.
            ASSERT_TRUE(codec->GetProgramFailure(channel, tick, ms)) << row.name;
            EXPECT_EQ(channel, 0) << row.name;
            EXPECT_EQ(ms, 500u) << row.name; // 480 ticks of 1,042 microseconds
            continue;
        }
        EXPECT_EQ(written, 1) << row.name;
        EXPECT_EQ(result, 0u) << row.name;
        EXPECT_FALSE(codec->GetProgramFailure(channel, tick, ms)) << row.name;
        // The row of the unwritten channel has its changes under 0xC2, so looking for 0xC0 would
        // prove nothing about it.
        if (!row.unwritten) {
            EXPECT_EQ(EventsStarting(Of(out), {0xC0}), row.programs) << row.name;
        }
    }
}

// The time of a refused program change is the one its files play it at: a
// song of a division by its tempo messages (500,000 microseconds a quarter
// note before the first), whatever tick lengths it holds; a song of
// division 0 by its tick lengths, from the codec's at the start. Each to
// the nearest ms.
TEST_F(WriterTest, TheTimeOfARefusedProgramChangeFollowsWhatItsFilesPlay)
{
    const std::vector<uint8_t> tickLength = {0xFF, 0x51, 0x03, 0x00, 0x07, 0xD0};  // 2,000 microseconds a tick
    // The length is held in three groups of 7 bits: 0x0F * 16,384 + 0x21 * 128 + 0x10 is 245,760 +
    // 4,224 + 16, or 250,000.
    const std::vector<uint8_t> tempo = {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x0F, 0x21, 0x10, 0xF7};  // 250,000
    // Each row changes the speed at tick 1,000 and has the refused program change at 2,000, so the
    // time is the sum of two stretches of 1,000 ticks. In the second row they add up to exactly
    // 1,562.5 ms and 1,563 is expected, so a half goes up. In the third row the tick length is
    // ignored: 2,000 * 500,000 / 480 microseconds is 2,083.3 ms.
    const struct {
        const char* what;
        uint16_t division;
        std::vector<uint8_t> change;  // at tick 1,000
        uint64_t ms;
    } rows[] = {
        {"division 0, a tick length", 0, tickLength, 1042 + 2000},
        {"division 480, a tempo message", 480, tempo, 1042 + 521},  // 1041.67 + 520.83 ms
        {"division 480, a tick length only", 480, tickLength, 2083},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CSetupData setup;
        // The division picks the clock. With 0 the codec's 1,042 microseconds count; with 480 they
        // play no part in the time.
        setup.SetTimebase(row.division);
        auto codec = Codec(chip::kZr5, contents::kClass5, setup);
        Lists lists;
        lists.Add(0, {0xC0, 1});
        // Must still sound at tick 2,000, or there would be no refusal to report a time for.
        lists.Note(0, 0, 60, 3000);
        lists.Add(1000, row.change);
        lists.Add(2000, {0xC0, 2});
        uint32_t result = 0;
        EXPECT_TRUE(Write(*codec, lists, &result).empty());
        int channel = -1;
        uint32_t tick = 0;
        uint64_t ms = 0;
        ASSERT_TRUE(codec->GetProgramFailure(channel, tick, ms));
        EXPECT_EQ(channel, 0);
        EXPECT_EQ(tick, 2000u);
        EXPECT_EQ(ms, row.ms);
    }
}

// ---- the events ------------------------------------------------------------------------

TEST_F(WriterTest, NotesEndBeforeTheNextNoteOnOfTheirEndTick)
{
    auto codec = Codec(chip::kZr5, contents::kClass5);
    Lists lists;
    lists.Note(0, 0, 60, 100);
    lists.Note(100, 0, 62, 200);
    lists.Note(100, 1, 64, 150);
    const Bytes image = Write(*codec, lists);
    const std::vector<Event> notes = EventsStarting(image, {0x90});
    const std::vector<Event> expected = {{0, {0x90, 60, 100}}, {100, {0x90, 60, 0}}, {100, {0x90, 62, 100}},
                                         {200, {0x90, 62, 0}}};
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(EventsStarting(image, {0x91}), (std::vector<Event>{{100, {0x91, 64, 100}}, {150, {0x91, 64, 0}}}));
    EXPECT_EQ(Events(image).back(), (Event{200, kEndOfTrack}));
}

// Sorting by end tick alone leaves notes with equal ends in an undefined order, so the start order
// has to be kept as a second rule. At tick 40, keys 61, 63 and 65 end in the order of their starts
// at ticks 1, 3 and 5, although key 60 began earlier and ends later.
TEST_F(WriterTest, NotesEndingAtOneTickEndInTheOrderTheyBegan)
{
    // Begin tick, key and end tick of notes on channel 0, ends out of the
    // order of the beginnings and several at one tick.
    struct Note {
        uint32_t tick;
        uint8_t key;
        uint32_t end;
    };
    const Note notes[] = {{0, 60, 50}, {1, 61, 40}, {2, 62, 50}, {3, 63, 40}, {4, 64, 45},
                          {5, 65, 40}, {6, 66, 60}, {7, 67, 45}, {8, 68, 50}, {9, 69, 9}};
    auto codec = Codec(chip::kZr5, contents::kClass5);
    Lists lists;
    for (const Note& n : notes) lists.Note(n.tick, 0, n.key, n.end);
    std::vector<Event> offs;
    // Velocity 0 marks a note-off; the note-ons are skipped because their order is simply that of
    // their start ticks.
    for (const Event& e : EventsStarting(Write(*codec, lists), {0x90}))
        if (e.bytes[2] == 0) offs.push_back(e);
    const std::vector<Event> expected = {{9, {0x90, 69, 0}},  {40, {0x90, 61, 0}}, {40, {0x90, 63, 0}},
                                         {40, {0x90, 65, 0}}, {45, {0x90, 64, 0}}, {45, {0x90, 67, 0}},
                                         {50, {0x90, 60, 0}}, {50, {0x90, 62, 0}}, {50, {0x90, 68, 0}},
                                         {60, {0x90, 66, 0}}};
    EXPECT_EQ(offs, expected);
}

// Once 2,048 notes sound, a note-on of a channel and key that still sounds
// is tied into that key's sound: it is not written, it is counted with its
// key, and the key's last note-off comes at the later of the ends. A note-on
// of a channel and key that does not sound is written all the same, so a
// key struck over and over loses no other note; once notes end, the keys
// struck are written again. Every note written is ended.
TEST_F(WriterTest, AtTheCapOfSoundingNotesAStruckKeyIsTiedAndAnotherKeyIsWritten)
{
    constexpr uint32_t kCap = CToolSmfEventWriter::kMaxSoundingNotes;
    // Far above the last start of the stack, tick kCap - 1, so that all of the stack still sounds
    // when the notes of a row come in at tick 3,000.
    constexpr uint32_t kStackEnd = 10000;
    using Note = std::tuple<uint32_t, int, uint8_t, uint32_t>;  // tick, channel, key, end
    // The rows list only what comes after the stack. Notes that are tied in are expected in the
    // tied map and not in the written one, so a note that was lost without being counted would
    // show up as a difference.
    const struct Row {
        const char* name;
        std::vector<Note> after;              // the notes after a stack of key 60 on channel 1
        std::map<std::pair<int, int>, int> written;  // note-ons written of them, by channel and key
        std::map<int, std::string> tied;      // by channel: key (notes)
        uint32_t lastOff;                     // the last note-off of key 60 on channel 1
    } rows[] = {
        {"the stack alone", {}, {}, {}, kStackEnd},
        {"the key struck twice more, to later ends", {{3000, 0, 60, 12000}, {3001, 0, 60, 11000}}, {}, {{0, "60 (2)"}}, 12000},
        {"the key struck once more, to an earlier end", {{3000, 0, 60, 4000}}, {}, {{0, "60 (1)"}}, kStackEnd},
        {"another key, the key on another channel, the other key again",
         {{3000, 0, 64, 3100}, {3000, 1, 60, 3200}, {3050, 0, 64, 3300}},
         {{{0, 64}, 1}, {{1, 60}, 1}},
         {{0, "64 (1)"}},
         kStackEnd},
        {"the key once the stack ended", {{kStackEnd, 0, 60, 10100}, {kStackEnd + 1, 0, 60, 10200}}, {{{0, 60}, 2}}, {}, 10200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto codec = Codec(chip::kZr5, contents::kClass5);
        Lists lists;
        // Each note starts one tick after the one before and all end together, so exactly kCap
        // notes sound at once from tick kCap - 1 on.
        for (uint32_t i = 0; i < kCap; ++i) lists.Note(i, 0, 60, kStackEnd);
        for (const auto& [tick, channel, key, end] : row.after) lists.Note(tick, channel, key, end);
        const Bytes image = Write(*codec, lists);
        ASSERT_FALSE(image.empty());
        std::map<std::pair<int, int>, int> ons;
        std::map<std::pair<int, int>, int> offs;
        uint32_t lastOff = 0;
        for (const Event& e : Events(image)) {
            if (e.bytes.size() != 3 || (e.bytes[0] & 0xF0) != 0x90) continue;
            const std::pair<int, int> key{e.bytes[0] & 0x0F, e.bytes[1]};
            // Counts a note-on or a note-off according to the velocity byte, by channel and key.
            ++(e.bytes[2] ? ons : offs)[key];
            if (!e.bytes[2] && key == std::pair<int, int>{0, 60}) lastOff = e.tick;
        }
        // Compared before the stack is taken off below: every written note-on must have its
        // note-off on the same channel and key, tied notes included, since they add neither.
        EXPECT_EQ(offs, ons);
        ons[{0, 60}] -= int(kCap);
        // Subscripting creates an entry even for a count of 0, and a map with such an entry
        // doesn't equal one without it, so it is removed before the comparison.
        if (ons[{0, 60}] == 0) ons.erase({0, 60});
        EXPECT_EQ(ons, row.written);
        std::map<int, std::string> tied;
        for (const auto& [channel, notes] : codec->GetNotesTiedAtCap()) tied[channel] = notes.KeyCountList();
        EXPECT_EQ(tied, row.tied);
        // A tied note can only push the end out: ends at 12,000 and 11,000 give 12,000, while an
        // end at 4,000 leaves the stack's 10,000.
        EXPECT_EQ(lastOff, row.lastOff);
    }
}

// One song holds a case for each rule, at ticks far enough apart that a wrong event can be traced
// to its rule. It runs in ZR-3 first because the pair message is only written there.
TEST_F(WriterTest, EventRulesOfTheTimedEvents)
{
    auto codec = Codec(chip::kZr3, contents::kClass5);
    Lists lists;
    // The song's own tick length is in the head already; another is written.
    lists.Add(0, {0xFF, 0x51, 0x03, 0x00, 0x04, 0x12});
    lists.Add(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08});
    lists.Add(10, {0xFF, 0x51, 0x03, 0x00, 0x07, 0xD0});
    // Two equal pan messages at one tick: the last is written.
    lists.Add(20, {0xB0, 0x0A, 0x40});
    lists.Add(20, {0xB0, 0x0A, 0x40});
    // The GV channel mark, pressure and note-off messages are not written.
    lists.Add(30, {0xB0, 0x38, 0x01});
    lists.Add(30, {0xA0, 60, 10});
    lists.Add(30, {0xD0, 10});
    // The head has the first master volume; later ones are written.
    lists.Add(40, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x50, 0xF7});
    lists.Add(50, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x51, 0xF7});
    // A pair message is written in ZR-3; an unknown maker message is not.
    lists.Add(60, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00, 0x01, 0x02, 0xF7});
    lists.Add(60, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x0E, 0x01, 0xF7});
    // An equal time signature is not written again; a new one is.
    lists.Add(70, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08});
    lists.Add(80, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
    // Chords are written, other sequencer events and text events are not.
    lists.Add(90, {0xFF, 0x7F, 0x07, 0x43, 0x7B, 0x01, 0x31, 0x00, 0x7F, 0x00});
    lists.Add(90, {0xFF, 0x7F, 0x03, 0x41, 0x00, 0x00});
    lists.Add(90, {0xFF, 0x01, 0x01, 'x'});
    // The end of the track comes at the latest of its tick and the events.
    lists.Add(500, kEndOfTrack);

    const Bytes image = Write(*codec, lists);
    ASSERT_FALSE(image.empty());
    // The event at tick 0 comes from the head. A second one with the same 1,042 would mean that
    // the song's own copy was written as well.
    EXPECT_EQ(EventsStarting(image, {0xFF, 0x51}),
              (std::vector<Event>{{0, {0xFF, 0x51, 0x03, 0x00, 0x04, 0x12}}, {10, {0xFF, 0x51, 0x03, 0x00, 0x07, 0xD0}}}));
    EXPECT_EQ(EventsStarting(image, {0xB0, 0x0A}).size(), 1u);
    EXPECT_TRUE(EventsStarting(image, {0xB0, 0x38}).empty());
    EXPECT_TRUE(EventsStarting(image, {0xA0}).empty());
    EXPECT_TRUE(EventsStarting(image, {0xD0}).empty());
    const std::vector<Event> volumes = EventsStarting(image, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00});
    // The message of tick 40 is taken up by the head, so the list holds the head's volume and the
    // one of tick 50, and not a third.
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[1].tick, 50u);
    EXPECT_EQ(EventsStarting(image, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08}).size(), 1u);
    EXPECT_TRUE(EventsStarting(image, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x0E}).empty());
    const std::vector<Event> signatures = EventsStarting(image, {0xFF, 0x58});
    // The repeat at tick 70 is dropped because it equals the signature in force, not because it is
    // at the same tick. The numerator of 4 at tick 80 makes a new one.
    ASSERT_EQ(signatures.size(), 2u);
    EXPECT_EQ(signatures[0].tick, 0u);
    EXPECT_EQ(signatures[1].tick, 80u);
    EXPECT_EQ(EventsStarting(image, {0xFF, 0x7F}).size(), 1u);
    EXPECT_TRUE(EventsStarting(image, {0xFF, 0x01}).empty());
    EXPECT_EQ(Events(image).back(), (Event{500, kEndOfTrack}));

    // ZR-5 has no stream-PCM pairs.
    auto zr5 = Codec(chip::kZr5, contents::kClass5);
    // The same lists are written a second time, so a write from plain lists has to leave their
    // items in place.
    EXPECT_TRUE(EventsStarting(Write(*zr5, lists), {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08}).empty());
}

// A part has no end mark of its own: the next mark closes it, and its SP text must come before the
// new mark's ST or STOP text at the same tick. Mark 3 opens A at 0 and mark 7 closes it at 60. The
// part opened at 120 meets no further mark, so the end of the song closes it at the same tick.
TEST_F(WriterTest, PartTextsCloseBeforeTheNextPartAndBeforeStop)
{
    auto codec = Codec(chip::kZr5, contents::kClass5);
    Lists lists;
    lists.Mark(0, 3);
    lists.Note(0, 0, 60, 50);
    lists.Mark(60, 7);
    lists.Mark(100, sq::toolsmf::kMarkStop);
    lists.Mark(120, 4);
    const Bytes image = Write(*codec, lists);
    const std::vector<Event> cues = EventsStarting(image, {0xFF, 0x07});
    const std::vector<Event> expected = {{0, Cue("01LSTPA")},   {60, Cue("01LSPPA")}, {60, Cue("01LSTPR")},
                                         {100, Cue("01LSPPR")}, {100, Cue("STOP")},   {120, Cue("01LSTPB")},
                                         {120, Cue("01LSPPB")}};
    EXPECT_EQ(cues, expected);
}

// Mark 12 has no text of its own, yet it ends the open part at tick 40. With the part already
// closed, the end of the song at tick 80 must not write a second closing text.
TEST_F(WriterTest, MarkOfAnotherKindOnlyClosesTheOpenPart)
{
    auto codec = Codec(chip::kZr5, contents::kClass5);
    Lists lists;
    lists.Mark(0, sq::toolsmf::kMarkStart);
    lists.Mark(0, 1);
    lists.Mark(40, 12);
    lists.Note(50, 0, 60, 80);
    const Bytes image = Write(*codec, lists);
    const std::vector<Event> expected = {{0, Cue("START")}, {0, Cue("01LSTPI")}, {40, Cue("01LSPPI")}};
    EXPECT_EQ(EventsStarting(image, {0xFF, 0x07}), expected);
}

// ---- the head ----------------------------------------------------------------------------

TEST_F(WriterTest, VoicesAndWavesOfTheHead)
{
    for (ChipMode mode : {chip::kZr3, chip::kZr5}) {
        CSetupData setup;
        std::vector<std::unique_ptr<CVoiceItem>> voices;
        voices.push_back(FmVoice(kUserMelodyBank, 0, 3));                // written, selects wave-table entry 0
        voices.push_back(PcmVoice(4, 5, 3501));                          // written with its wave in two pieces
        voices.push_back(FmVoice(kUserMelodyBank, 10, 1));               // a preset voice
        voices.push_back(PcmVoice(6, 7, 0));                             // no wave: left out
        auto al = PcmVoice(8, 9, 10);
        al->SetAL(1);
        voices.push_back(std::move(al));                                 // ZR-5: AL block then PCM block
        for (std::size_t i = 0; i < voices.size(); ++i) setup.SetVoice(static_cast<int>(i), voices[i].get());
        CNamedBlock used;
        const uint8_t waveform[4] = {1, 2, 3, 4};
        used.SetData(waveform, sizeof waveform);
        CNamedBlock unused;
        unused.SetData(waveform, sizeof waveform);
        // A wave table is written only if a voice that is written selects it. This one is put
        // where the first voice points, and the one in entry 31 must not be written, so one table
        // is expected.
        setup.SetBasicWave(voices[0]->GetWaveSelect(1), &used);
        setup.SetBasicWave(31, &unused);
        CWaveItem stream;
        // One byte more than a stream wave piece holds: 3,498 bytes go into the first piece and 1
        // into the second. Pieces of voice waves hold 3,500, so the 3,501 bytes of the second
        // voice also leave 1 over.
        std::vector<uint8_t> samples(3499, 0x81);
        stream.SetData(samples.data(), static_cast<uint32_t>(samples.size()));
        stream.SetSamplingRate(16000);
        stream.SetFormat(2);
        setup.SetWave(1, &stream);

        auto codec = Codec(mode, contents::kClass5, setup);
        Lists lists;
        uint32_t result = 0;
        const Bytes image = Write(*codec, lists, &result);
        ASSERT_FALSE(image.empty()) << mode;
        EXPECT_EQ(result, 0u);

        std::vector<VoiceDefHead> heads;
        std::vector<std::size_t> sizes;
        std::vector<WavePiece> voiceWaves;
        std::vector<WavePiece> streamWaves;
        int waveTables = 0;
        for (const Event& e : EventsStarting(image, {0xF0})) {
            MakerSysEx m;
            ASSERT_TRUE(ParseMakerSysEx(e.bytes.data(), e.bytes.size(), m));
            // The head holds other maker messages as well. They are parsed, to show that they are
            // well formed, and then skipped.
            if (m.command != kCmdResource) continue;
            if (m.sub == kSubVoiceDef) {
                EXPECT_EQ(m.form, mode == chip::kZr3 ? kFormSong : kFormZr5Voice);
                VoiceDefHead head;
                std::vector<uint8_t> data;
                ASSERT_TRUE(DecodeVoiceDef(m, head, data));
                heads.push_back(head);
                sizes.push_back(data.size());
            } else if (m.sub == kSubVoiceWave) {
                WavePiece piece;
                ASSERT_TRUE(DecodeVoiceWave(m, piece));
                voiceWaves.push_back(piece);
            } else if (m.sub == kSubWaveData) {
                WavePiece piece;
                ASSERT_TRUE(DecodeWaveData(m, piece));
                streamWaves.push_back(piece);
            } else if (m.sub == kSubWaveTable) {
                ++waveTables;
            }
        }
        ASSERT_EQ(heads.size(), 3u) << mode;
        EXPECT_EQ(heads[0].program, 3);
        EXPECT_EQ(heads[0].type, kVoiceTypeFm);
        EXPECT_EQ(sizes[0], voices[0]->GetFmParamsSize());
        EXPECT_EQ(heads[1].program, 4);
        EXPECT_EQ(heads[1].type, kVoiceTypePcm);
        EXPECT_EQ(sizes[1], CVoiceItem::kPcmSize);
        // ZR-3 stores the AL voice as a plain PCM voice and drops the AL block; ZR-5 keeps both
        // blocks, so the size is the sum of the two.
        EXPECT_EQ(heads[2].type, mode == chip::kZr3 ? kVoiceTypePcm : kVoiceTypeAlPcm) << mode;
        EXPECT_EQ(sizes[2], mode == chip::kZr3 ? CVoiceItem::kPcmSize : CVoiceItem::kAlSize + CVoiceItem::kPcmSize) << mode;

        ASSERT_EQ(voiceWaves.size(), 3u);
        EXPECT_EQ(voiceWaves[0].id, 5);
        EXPECT_EQ(voiceWaves[0].data.size(), 3500u);
        // The flag is set on each piece but the last; a reader joins pieces until it finds one
        // without it.
        EXPECT_TRUE(voiceWaves[0].flags & kMorePieces);
        EXPECT_EQ(voiceWaves[1].data.size(), 1u);
        EXPECT_FALSE(voiceWaves[1].flags & kMorePieces);
        EXPECT_EQ(voiceWaves[2].id, 9);

        ASSERT_EQ(streamWaves.size(), 2u);
        EXPECT_EQ(streamWaves[0].id, 1);
        EXPECT_EQ(streamWaves[0].rate, 16000);
        // The flag byte carries the wave's format, 2, along with the mark for more pieces.
        EXPECT_EQ(streamWaves[0].flags, kMorePieces | 2);
        EXPECT_EQ(streamWaves[0].data.size(), 3498u);
        EXPECT_EQ(streamWaves[1].data.size(), 1u);
        EXPECT_EQ(waveTables, 1);
        // The reservation: a set stream-PCM wave makes "unset" two channels.
        EXPECT_EQ(EventsStarting(image, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x07, 0x02}).size(), 1u);
    }
}

TEST_F(WriterTest, InformationItemsGoIntoTheirBlocks)
{
    // Reads an image back into pairs of a block code and its items as tag=value strings. It goes
    // through three layers: the song information messages, the unpacked bytes of each body, then
    // the blocks and the items inside them. Each reader moves its cursor forward and ends the loop
    // when it no longer returns kOk.
    const auto blocksOf = [](const Bytes& image) {
        std::vector<std::pair<uint8_t, std::vector<std::string>>> blocks;
        for (const Event& e : EventsStarting(image, {0xF0})) {
            MakerSysEx m;
            if (!ParseMakerSysEx(e.bytes.data(), e.bytes.size(), m) || m.command != kCmdSong || m.sub != kSubInfoBlock)
                continue;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(UnpackBody(m, 0, bytes));
            const uint8_t* cursor = bytes.data();
            sq::toolsmf::InfoBlock block;
            while (NextInfoBlock(cursor, bytes.data() + bytes.size(), block) == ReadResult::kOk) {
                std::vector<std::string> items;
                const uint8_t* p = block.items;
                InfoItem item;
                // The item reader is bounded by the block's own size, not by the end of the body,
                // so items of the next block can't be taken into this one.
                while (NextInfoItem(p, block.items + block.size, item) == ReadResult::kOk)
                    items.push_back(std::string(item.tag, 2) + "=" + std::string(reinterpret_cast<const char*>(item.value), item.size));
                blocks.emplace_back(block.code, items);
            }
        }
        return blocks;
    };
    CContentsInfo info;
    info.SetDefaults(contents::kClass5);
    CContentsText texts;
    texts.SetTitle("Song");
    info.SetTexts(texts);
    info.SetCreationDate("20240102");
    info.SetTextCodeType(0x23);
    info.SetDvValue(1);
    // 0x4A and 0x50 are the ASCII letters J and P, which come back as LC=JP in the binary block.
    info.SetLcFirst(0x4A);
    info.SetLcSecond(0x50);
    {
        auto codec = Codec(chip::kZr5, contents::kClass5);
        codec->SetContentsInfo(info);
        Lists lists;
        const auto blocks = blocksOf(Write(*codec, lists));
        // With text code 0x23 the items are split: the texts go into a block with that code, and
        // ES, DV and LC into one with code 0xFF, which holds raw bytes.
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].first, 0x23);
        EXPECT_EQ(blocks[0].second, (std::vector<std::string>{"ST=Song", "CD=20240102"}));
        EXPECT_EQ(blocks[1].first, 0xFF);
        const std::vector<std::string> binary = {"ES=" + std::string(1, '\xF8'), "DV=" + std::string(1, '\x01'),
                                                 "LC=JP"};
        EXPECT_EQ(blocks[1].second, binary);
    }
    {
        // Code type 0xFF: ES and DV go with the texts, LC is left out; codec
        // mode 1 cuts the title to 50 bytes and the date to 8.
        info.SetTextCodeType(0xFF);
        texts.SetTitle(std::string(60, 'T'));
        info.SetTexts(texts);
        info.SetCreationDate("2024010203");
        info.SetContentsType(0x34);
        auto codec = Codec(chip::kZr5, contents::kClass1);
        codec->SetContentsInfo(info);
        Lists lists;
        const auto blocks = blocksOf(Write(*codec, lists));
        // The text code is now the code of the binary block itself, so one block holds everything
        // and the texts still come first.
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].first, 0xFF);
        ASSERT_EQ(blocks[0].second.size(), 4u);
        EXPECT_EQ(blocks[0].second[0], "ST=" + std::string(50, 'T'));
        EXPECT_EQ(blocks[0].second[1], "CD=20240102");
        EXPECT_EQ(blocks[0].second[2].substr(0, 3), "ES=");
        EXPECT_EQ(blocks[0].second[3].substr(0, 3), "DV=");
    }
}

TEST_F(WriterTest, GvScriptSetChannelVolumesAndGvChannelMark)
{
    CSetupData setup;
    setup.SetGVChannel(4);
    setup.SetChannelVolume(2, 90);
    // Only a volume marked as pending is written into the head. Channel 2 has the mark and gets
    // 0xB2 0x07 90 at tick 0; channel 3 has a volume but no mark, and nothing may appear for it.
    setup.SetVolumePending(2, 1);
    setup.SetChannelVolume(3, 80);   // carried by an event of the song
    auto codec = Codec(chip::kZr5, contents::kClass5, setup);
    CGvScriptSet set;
    set.SetChannel(4);
    set.SetType(1);
    const uint8_t extend[2] = {7, 8};
    set.SetVoiceData(extend, 2);
    set.SetScriptById(2, "la", 2);
    codec->SetGvScriptSet(set);
    Lists lists;
    const Bytes image = Write(*codec, lists);
    EXPECT_EQ(EventsStarting(image, {0xB4, 0x38}), (std::vector<Event>{{0, {0xB4, 0x38, 0x01}}}));
    EXPECT_EQ(EventsStarting(image, {0xB2, 0x07}), (std::vector<Event>{{0, {0xB2, 0x07, 90}}}));
    EXPECT_TRUE(EventsStarting(image, {0xB3}).empty());
    const std::vector<Event> gv = EventsStarting(image, {0xFF, 0x7F});
    // Three events at tick 0, told apart by the byte after 0x43 0x02 0x01: 2 carries the channel
    // and type, 3 the voice data, 4 a script after its id. The length byte counts from 0x43, so
    // the last one is 7 with its two letters.
    const std::vector<Event> expected = {{0, {0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x02, 0x04, 0x01}},
                                         {0, {0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x03, 7, 8}},
                                         {0, {0xFF, 0x7F, 0x07, 0x43, 0x02, 0x01, 0x04, 0x02, 'l', 'a'}}};
    EXPECT_EQ(gv, expected);

    // ZR-3 has no GV channel mark.
    auto zr3 = Codec(chip::kZr3, contents::kClass5, setup);
    EXPECT_TRUE(EventsStarting(Write(*zr3, lists), {0xB4, 0x38}).empty());
}

// ---- Tunlet parts ------------------------------------------------------------------------

TEST_F(WriterTest, PartSplitKeepsTheNotesOfVoicesThatAPartPlays)
{
    services.app.zrMode = chip::kZr5;
    services.app.contentsClass = contents::kClass4;
    CZR1Doc document;
    CVoiceAssignMap& vam = document.GetVoiceAssignMap();
    vam.SetBankMSB(0, kUserMelodyBank);
    vam.SetBankLSB(0, 0);
    vam.SetProgram(0, 5);
    vam.SetDrumKey(0, 0);
    vam.SetPartSelection(0, 0, 1);
    auto codec = Codec(chip::kZr5, contents::kClass4, CSetupData(), &document);
    Lists lists;
    lists.Add(0, {0xB0, 0x00, 0x7A});   // becomes the user melody bank
    lists.Add(0, {0xB0, 0x20, 0x00});
    lists.Add(0, {0xC0, 0x05});
    lists.Note(0, 0, 60, 100);
    lists.Add(0, {0xC1, 0x05});         // bank 0: no part plays it
    lists.Note(0, 1, 62, 100);
    const uint8_t parts[16] = {1, 2};
    uint32_t result = 0;
    const Bytes image = Write(*codec, lists, &result, 1, parts);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(EventsStarting(image, {0xB0, 0x00}), (std::vector<Event>{{0, {0xB0, 0x00, 0x7C}}}));
    // Two events for one note: the note-on and its end with velocity 0.
    EXPECT_EQ(EventsStarting(image, {0x90}).size(), 2u);
    EXPECT_TRUE(EventsStarting(image, {0x91}).empty());

    CByteStream part1;
    CByteStream part2;
    CByteStream none;
    codec->GetPartImage(1, part1);
    codec->GetPartImage(2, part2);
    codec->GetPartImage(5, none);
    EXPECT_EQ(EventsStarting(Of(part1), {0x90}).size(), 2u);
    // A part without notes still gets an image of its own; only a part number that no channel has,
    // such as 5, gives an empty stream.
    EXPECT_FALSE(Of(part2).empty());
    EXPECT_TRUE(EventsStarting(Of(part2), {0x90}).empty());
    EXPECT_EQ(none.GetSize(), 0);
}

// A bank select stays in force until the next one: a program change
// without one keeps the channel's bank, and the notes after it keep the
// part of their voice.
TEST_F(WriterTest, PartSplitKeepsTheBankOfAProgramChangeWithoutBankSelect)
{
    services.app.zrMode = chip::kZr5;
    services.app.contentsClass = contents::kClass4;
    CZR1Doc document;
    CVoiceAssignMap& vam = document.GetVoiceAssignMap();
    // Both entries share bank and LSB 1 and differ only in the program, 0 and 5, so the lookup
    // after the change depends on the bank that was kept.
    for (int entry = 0; entry < 2; ++entry) {
        vam.SetBankMSB(entry, kUserMelodyBank);
        vam.SetBankLSB(entry, 1);
        vam.SetProgram(entry, static_cast<uint8_t>(entry == 0 ? 0 : 5));
        vam.SetDrumKey(entry, 0);
        vam.SetPartSelection(0, entry, 1);
    }
    auto codec = Codec(chip::kZr5, contents::kClass4, CSetupData(), &document);
    Lists lists;
    lists.Add(0, {0xB0, 0x00, 0x7C});
    lists.Add(0, {0xB0, 0x20, 0x01});
    lists.Add(0, {0xC0, 0x00});
    lists.Add(0, {0xC0, 0x00}); // repeated at one tick
    lists.Note(0, 0, 60, 90);
    lists.Add(96, {0xC0, 0x05}); // in mid-song, no bank select
    lists.Note(96, 0, 62, 190);
    lists.Note(192, 0, 64, 290);
    const uint8_t parts[16] = {1};
    uint32_t result = 0;
    ASSERT_FALSE(Write(*codec, lists, &result, 1, parts).empty());
    CByteStream part1;
    codec->GetPartImage(1, part1);
    std::vector<uint8_t> keys;
    for (const Event& e : EventsStarting(Of(part1), {0x90}))
        if (e.bytes[2] != 0) keys.push_back(e.bytes[1]);
    EXPECT_EQ(keys, (std::vector<uint8_t>{60, 62, 64}));
}

// A ZR-3 drum note sounds at its voice's pitch, and the library ties a
// note into the notes of its pitch only while the last of them still
// sounds. Its reader pairs a note-off with the oldest note-on of its key in
// the image, not of its pitch: a note without length struck on another key
// of the pitch ends nothing but itself, and is not played. Keys 42 and 46
// play voices of one pitch; 46 sounds from tick 0 to 100.
TEST_F(WriterTest, AZr3DrumNoteIsNamedAsTiedOnlyWhereTheLibraryTiesIt)
{
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass4;
    CZR1Doc document;
    CVoiceAssignMap& vam = document.GetVoiceAssignMap();
    CSetupData setup;
    std::vector<std::unique_ptr<CVoiceItem>> voices;
    for (const uint8_t key : {42, 46}) {
        // Taken before the voice is added below, so the first key gets entry 0 and the second
        // entry 1, in the map and in the setup alike.
        const int entry = static_cast<int>(voices.size());
        vam.SetBankMSB(entry, kUserDrumBank);
        vam.SetBankLSB(entry, 0);
        vam.SetProgram(entry, 0);
        vam.SetDrumKey(entry, key);
        vam.SetPartSelection(9, entry, 1);
        voices.push_back(FmVoice(kUserDrumBank, 0, 0));
        voices.back()->SetNote(key);
        // Both voices get the value 50 here while their notes stay 42 and 46. That is what makes
        // two different keys sound at one pitch.
        voices.back()->SetDrumKey(50);
        setup.SetVoice(entry, voices.back().get());
    }
    // Tied notes and notes without length are reported in separate maps, by key and count, and
    // each row expects key 42 in just one of them.
    const struct {
        const char* what;
        uint32_t tick; // key 42's
        uint32_t end;
        std::map<int, int> tied;
        std::map<int, int> empty;
    } rows[] = {
        {"without length while 46 sounds: no length, not played", 50, 50, {}, {{42, 1}}},
        {"with a length while 46 sounds: tied", 50, 60, {{42, 1}}, {}},
        {"without length as 46 ends: no length, not tied", 100, 100, {}, {{42, 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto codec = Codec(chip::kZr3, contents::kClass4, setup, &document);
        Lists lists;
        lists.Add(0, {0xB9, 0x00, kUserDrumBank});
        lists.Add(0, {0xB9, 0x20, 0x00});
        lists.Add(0, {0xC9, 0x00});
        lists.Note(0, 9, 46, 100);
        lists.Note(row.tick, 9, 42, row.end);
        // Only channel 9 belongs to a part, so the other channels are out of the song.
        uint8_t parts[16] = {};
        parts[9] = 1;
        uint32_t result = 0;
        ASSERT_FALSE(Write(*codec, lists, &result, 1, parts).empty());
        // A channel with nothing to report has no entry in the map; it is read as an empty list of
        // keys so that the rows can compare both cases in the same way.
        const auto keys = [](const std::map<int, CNotesLeftOut>& notes) {
            const auto it = notes.find(9);
            return it == notes.end() ? std::map<int, int>{} : it->second.keys;
        };
        EXPECT_EQ(keys(codec->GetNotesTiedInParts()), row.tied);
        EXPECT_EQ(keys(codec->GetPartEmptyNotes()), row.empty);
    }
}

// In class 4 the RAM is also checked for each part, with a far lower limit than for a whole song:
// 1,780 bytes of wave data are refused here, while ResultWordCases accepts 8,178 in class 2.
TEST_F(WriterTest, PartRamIsCheckedForContentsClass4)
{
    services.app.zrMode = chip::kZr5;
    services.app.contentsClass = contents::kClass4;
    CZR1Doc document;
    document.GetVoiceAssignMap().SetPartSelection(0, 0, 2);
    for (const auto& [size, written] : {std::pair{1778u, true}, std::pair{1780u, false}}) {
        CSetupData setup;
        auto voice = PcmVoice(1, 1, size);
        setup.SetVoice(0, voice.get());
        auto codec = Codec(chip::kZr5, contents::kClass4, setup, &document);
        Lists lists;
        uint32_t result = 0;
        EXPECT_EQ(!Write(*codec, lists, &result).empty(), written) << size;
        EXPECT_EQ(result, written ? 0u : CToolSmfCodec::kFailRamOverflow) << size;
    }
    // A voice in no part counts nowhere.
    document.GetVoiceAssignMap().SetPartSelection(0, 0, 0);
    CSetupData setup;
    auto voice = PcmVoice(1, 1, 4000);
    setup.SetVoice(0, voice.get());
    auto codec = Codec(chip::kZr5, contents::kClass4, setup, &document);
    Lists lists;
    EXPECT_FALSE(Write(*codec, lists).empty());
}

// A write from lists the caller owns deletes their items once the image is
// written, and leaves them whole when the write refuses the song.
TEST_F(WriterTest, AWriteFromOwnedListsFreesTheItemsOnceWrittenAndKeepsThemWhenRefused)
{
    services.app.makerId = 1;
    // Generic parameters let one builder fill both kinds of lists, so the two writes below get the
    // same song. The note runs from 480 to 1000 with the program change at 960 inside it, so the
    // program channel alone decides whether the song is refused.
    const auto fill = [](auto& items, auto& pcm, uint8_t programChannel) {
        const uint8_t on[] = {0x90, 60, 100};
        const uint8_t program[] = {static_cast<uint8_t>(0xC0 | programChannel), 5};
        items.AddItem(new CMidiItem(480, 3, on, 1000, 0));
        items.AddItem(new CMidiItem(960, 2, program, 960, 0));
        const uint8_t stream[] = {0x99, 40, 100};
        pcm.AddItem(new CMidiItem(0, 3, stream, 100, 0));
    };
    // Channel 1 comes out as a written song, channel 0 as a refused one.
    for (const uint8_t programChannel : {1, 0}) {
        const bool refused = programChannel == 0;
        Lists plain;
        fill(plain.items, plain.pcm, programChannel);
        uint32_t plainResult = 0;
        // The write from plain lists is the reference: a write from owned lists must give the same
        // bytes and result. For the refused song both images are empty.
        const Bytes expected = Write(*Codec(chip::kZr5, contents::kClass5, CSetupData()), plain, &plainResult);

        COwnedItemLists owned;
        fill(owned.items, owned.pcmItems, programChannel);
        auto codec = Codec(chip::kZr5, contents::kClass5, CSetupData());
        uint32_t result = 0;
        CByteStream out;
        const int written = codec->ConvertToZR3Native(out, owned, &result, nullptr, 1);
        EXPECT_EQ(written, refused ? 0 : 1) << int(programChannel);
        EXPECT_EQ(result, plainResult) << int(programChannel);
        EXPECT_EQ(Of(out), expected) << int(programChannel);
        // After a refusal the caller still has the whole song, 2 items and 1 PCM item, and can try
        // again with other settings. After a write the lists are empty, so the caller must not use
        // the items again.
        EXPECT_EQ(owned.items.GetCount(), refused ? 2 : 0) << int(programChannel);
        EXPECT_EQ(owned.pcmItems.GetCount(), refused ? 1 : 0) << int(programChannel);
    }
}
