// The rebuild of the document from a decoded song and the channels' set-up
// derived from the first events.
#include "core/document/zr1_doc.h"

#include "doc_fixture.h"
#include "fake_app_services.h"
#include "fake_device_services.h"
#include "fake_tool_smf_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::string> Dump(const CMidiEventList& list)
{
    std::vector<std::string> out;
    for (const CMidiEvent* e : list) {
        std::string line = std::to_string(e->m_tick) + ":";
        for (uint32_t i = 0; i < e->m_length; ++i) line += std::to_string(e->GetByte(i)) + " ";
        line += ":" + std::to_string(e->GetEndTick()) + ":" + std::to_string(e->GetMarkKind());
        out.push_back(line);
    }
    return out;
}

struct RebuildTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeDeviceServices device;
    ScopedFakeToolSmfCodecs codecs;
    std::unique_ptr<CZR1Doc> doc;

    RebuildTest()
    {
        services.app.zrMode = chip::kZr5;
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chip::kZr5);
    }
    static void Add(CMidiEventList& list, uint32_t tick, Bytes bytes, uint32_t end = 0)
    {
        list.push_back(new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data()));
    }
    // A decoded song of two channels with marks, tempo and Q00/Q0F markers.
    static void Song(FakeToolSmfCodec& codec)
    {
        codec.timebaseMicros = 1000;
        codec.AddItem(0, {0xFF, 0x07, 0x00}, 0, 8);             // start point
        codec.AddItem(0, {0xFF, 0x51, 0x03, 0x00, 0x03, 0xE8}); // 1000 us per tick
        codec.AddItem(0, {0xFF, 0x06, 0x03, 'Q', '0', '0'});
        codec.AddItem(0, {0x90, 60, 100}, 480);
        codec.AddItem(100, {0xFF, 0x06, 0x03, 'Q', '0', '0'});
        codec.AddItem(240, {0x92, 64, 100}, 720);
        codec.AddItem(480, {0xFF, 0x06, 0x03, 'Q', '0', 'F'});
        codec.AddItem(600, {0xFF, 0x06, 0x03, 'Q', '0', 'F'});
        codec.AddItem(960, {0xFF, 0x07, 0x00}, 960, 9);         // stop point
        codec.AddItem(960, {0xFF, 0x2F, 0x00});
    }
};

} // namespace

TEST_F(RebuildTest, AFreshRebuildTakesEventsMarksAndTimingOver)
{
    FakeToolSmfCodec codec(codecs.codecs.script);
    Song(codec);
    codec.tempo = 90;
    codec.division = 96;
    codec.beats = 3;
    codec.timebaseMs = 10;
    ASSERT_EQ(doc->init(codec, 1, 0), 1);

    EXPECT_EQ(doc->GetMidiList().size(), 10u);
    EXPECT_EQ(doc->GetMarkerPoint(8), 0);
    EXPECT_EQ(doc->GetMarkerPoint(9), 960);
    EXPECT_EQ(doc->GetMarkerQ00Tick(), 0);   // the first Q00 counts
    EXPECT_EQ(doc->GetMarkerQ0FTick(), 600); // the last Q0F counts
    EXPECT_EQ(doc->ChannelHasNotes(0), 1);
    EXPECT_EQ(doc->ChannelHasNotes(1), 0);
    EXPECT_EQ(doc->ChannelHasNotes(2), 1);
    EXPECT_EQ(doc->IsLoading(), 0);
    EXPECT_EQ(doc->GetTempo(), 90);
    EXPECT_EQ(doc->GetSongDivision(), 96);
    EXPECT_EQ(doc->GetDivision(), 96);
    EXPECT_EQ(doc->GetBeatsPerMeasure(), 3);
    EXPECT_EQ(doc->GetTimebaseMicros(), 1000);
    EXPECT_EQ(doc->GetTimebaseMs(), 10);
    EXPECT_EQ(doc->GetTempoMap().GetTempoPoints().size(), 2u);
    // Every channel points at a voice assign map entry.
    for (int ch = 0; ch < 16; ++ch) EXPECT_NE(doc->GetChannelVamIndex(ch), 255) << ch;
}

TEST_F(RebuildTest, TheMillisecondTimebaseOfADecodedSong)
{
    const struct {
        uint32_t decoded;
        ContentsClass contentsClass;
        int expected;
    } cases[] = {{8, contents::kClass9, 4}, {10, contents::kClass9, 10}, {5, contents::kClass9, 5}, {20, contents::kClass9, 20}, {0, contents::kClass9, 4}, {10, contents::kClass4, 20}};
    for (const auto& c : cases) {
        services.app.contentsClass = c.contentsClass;
        doc = std::make_unique<CZR1Doc>();
        FakeToolSmfCodec codec(codecs.codecs.script);
        Song(codec);
        codec.timebaseMs = c.decoded;
        ASSERT_EQ(doc->init(codec, 1, 0), 1) << c.decoded;
        EXPECT_EQ(doc->GetTimebaseMs(), c.expected) << c.decoded << " class " << c.contentsClass;
    }
}

TEST_F(RebuildTest, ContentsClass4GivesPart1ToTheFirstFourChannelsThatTakeIt)
{
    services.app.contentsClass = contents::kClass4;
    doc = std::make_unique<CZR1Doc>();
    FakeToolSmfCodec codec(codecs.codecs.script);
    for (int ch : {0, 2, 3, 5, 6, 7}) codec.AddItem(0, {static_cast<uint8_t>(0x90 | ch), 60, 100}, 100);
    ASSERT_EQ(doc->init(codec, 1, 0), 1);
    std::vector<int> parts;
    for (int ch = 0; ch < 8; ++ch) parts.push_back(doc->GetChannelPart(ch));
    // Channels without notes do not take a part.
    EXPECT_EQ(parts, (std::vector<int>{1, 0, 1, 1, 0, 1, 0, 0}));
}

TEST_F(RebuildTest, AFailedRebuildInPlaceKeepsTheCurrentSong)
{
    {
        FakeToolSmfCodec codec(codecs.codecs.script);
        Song(codec);
        ASSERT_EQ(doc->init(codec, 1, 0), 1);
    }
    doc->ClearModified();
    const std::vector<std::string> before = Dump(doc->GetMidiList());
    const int tempo = doc->GetTempo();
    const int entry = doc->GetChannelVamIndex(2);

    // The decoded song is longer than the 2,000,000 ms a section may last.
    FakeToolSmfCodec longer(codecs.codecs.script);
    longer.timebaseMicros = 1000;
    longer.tempo = 60;
    longer.AddItem(0, {0x95, 70, 100}, 3000000);
    EXPECT_EQ(doc->init(longer, 0, 0), 0);
    EXPECT_EQ(services.app.messageIds.back(), 7058);

    EXPECT_EQ(Dump(doc->GetMidiList()), before);
    EXPECT_EQ(doc->GetTempo(), tempo);
    EXPECT_EQ(doc->GetChannelVamIndex(2), entry);
    EXPECT_EQ(doc->ChannelHasNotes(5), 0);
    EXPECT_EQ(doc->GetMarkerPoint(9), 960);
    // What went to the device cannot be taken back: its image is stale.
    EXPECT_EQ(doc->IsModified(2), 2);
    EXPECT_EQ(doc->IsModified(1), 0);
}

TEST_F(RebuildTest, AnsweringNoTo7179KeepsTheCurrentStreamPcmEvents)
{
    services.app.contentsClass = contents::kClass1;
    doc = std::make_unique<CZR1Doc>();
    {
        FakeToolSmfCodec codec(codecs.codecs.script);
        Song(codec);
        ASSERT_EQ(doc->init(codec, 1, 0), 1);
    }
    Add(doc->EditMidiListPCM(), 10, {0x90, 0x01, 100}, 50);
    const std::vector<std::string> pcmBefore = Dump(doc->GetMidiListPCM());

    FakeToolSmfCodec reload(codecs.codecs.script);
    Song(reload);
    reload.AddItem(20, {0x90, 0x02, 100}, 60, 0, true);
    services.app.answers = {kIdNo};
    ASSERT_EQ(doc->init(reload, 0, 0), 1);
    EXPECT_EQ(services.app.messageIds.front(), 7179);
    EXPECT_EQ(Dump(doc->GetMidiListPCM()), pcmBefore);

    // Yes takes the decoded ones instead.
    FakeToolSmfCodec again(codecs.codecs.script);
    Song(again);
    again.AddItem(20, {0x90, 0x02, 100}, 60, 0, true);
    services.app.answers = {kIdYes};
    ASSERT_EQ(doc->init(again, 0, 0), 1);
    ASSERT_EQ(doc->GetMidiListPCM().size(), 1u);
    EXPECT_EQ(doc->GetMidiListPCM().front()->GetByte(1), 0x02);
}

TEST_F(RebuildTest, ChannelSetupFromTheFirstEvents)
{
    ClearChannelSetup(*doc, true);
    // Channel 0: a program change at its first note's tick before it
    // counts, a later one not.
    Add(doc->EditMidiList(), 100, {0xC0, 5});
    Add(doc->EditMidiList(), 100, {0x90, 60, 100}, 200);
    Add(doc->EditMidiList(), 300, {0xC0, 9});
    // Channel 1: bank, program; a volume after its notes counts in ZR-5.
    Add(doc->EditMidiList(), 0, {0xB1, 0x00, 125});
    Add(doc->EditMidiList(), 0, {0xB1, 0x20, 0});
    Add(doc->EditMidiList(), 0, {0xC1, 7});
    Add(doc->EditMidiList(), 0, {0x91, 62, 100}, 10);
    Add(doc->EditMidiList(), 900, {0xB1, 0x07, 80});
    ASSERT_EQ(doc->SetupChannelVoices(), 1);

    const CSetupData& setup = doc->GetSetup();
    EXPECT_EQ(setup.GetChannelProgram(0), 5);
    // Channel 1 sets MSB, LSB and program: the default voice of the others.
    EXPECT_EQ(setup.GetChannelBankMSB(0), 125);
    EXPECT_EQ(setup.GetChannelBankLSB(0), 0);
    EXPECT_EQ(setup.GetChannelVolume(1), 80);
    EXPECT_EQ(setup.GetChannelBankMSB(4), 125);
    EXPECT_EQ(setup.GetChannelProgram(4), 7);
    EXPECT_EQ(setup.GetChannelVolume(4), 255);
}

// A channel of chip modes 1 and 2 starts as the song has it when its first
// note starts: with the last bank, program and volume at or before that
// note, in the song's order (two volumes of one tick: the later), also one
// at the note's own tick before it; a channel without notes with the last of
// the song.
// A note without length, which they do not play, starts nothing.
// Chip modes 3 and 5 take the first of each, a volume wherever it lies.
TEST_F(RebuildTest, ChipModes1And2StartAChannelWithTheLastSettingsBeforeItsFirstNote)
{
    const struct {
        ChipMode mode;
        int msb, lsb, program, volume;  // channel 1
        int silentProgram, silentVolume; // channel 3, which has no notes
    } rows[] = {
        {chip::kZr1, 0, 1, 27, 90, 9, 60},
        {chip::kZr2, 0, 1, 27, 90, 9, 60},
        {chip::kZr3, 2, 3, 5, 0, 7, 30},
        {chip::kZr5, 2, 3, 5, 0, 7, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(chip::NumberOf(row.mode));
        services.app.zrMode = row.mode;
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(row.mode);
        ClearChannelSetup(*doc, true);
        // In the song's order.
        CMidiEventList& list = doc->EditMidiList();
        for (const auto& [tick, bytes] : std::vector<std::pair<uint32_t, Bytes>>{
                 {0, {0xB0, 0x07, 0}}, {0, {0xB0, 0x00, 2}}, {0, {0xB0, 0x20, 3}}, {0, {0xC0, 5}}, {0, {0xC2, 7}},
                 {0, {0xB2, 0x07, 30}}})
            Add(list, tick, bytes);
        Add(list, 50, {0x90, 64, 100}, 50); // no length: chip modes 1 and 2 play no such note
        for (const auto& [tick, bytes] : std::vector<std::pair<uint32_t, Bytes>>{
                 {100, {0xB0, 0x07, 20}}, {100, {0xB0, 0x07, 90}}, {100, {0xB0, 0x00, 0}}, {100, {0xB0, 0x20, 1}},
                 {100, {0xC0, 26}}, {200, {0xC2, 9}}, {500, {0xB2, 0x07, 60}}})
            Add(list, tick, bytes);
        Add(list, 960, {0xC0, 27});
        Add(list, 960, {0x90, 60, 100}, 1000);
        Add(list, 1200, {0xB0, 0x07, 50});
        Add(list, 1500, {0xC0, 40});
        Add(list, 1500, {0xB0, 0x00, 9});
        ASSERT_EQ(doc->SetupChannelVoices(), 1);

        const CSetupData& setup = doc->GetSetup();
        EXPECT_EQ(setup.GetChannelBankMSB(0), row.msb);
        EXPECT_EQ(setup.GetChannelBankLSB(0), row.lsb);
        EXPECT_EQ(setup.GetChannelProgram(0), row.program);
        EXPECT_EQ(setup.GetChannelVolume(0), row.volume);
        EXPECT_EQ(setup.GetChannelProgram(2), row.silentProgram);
        EXPECT_EQ(setup.GetChannelVolume(2), row.silentVolume);

        // Once set, the set-up stays: a later walk takes nothing more.
        Add(list, 0, {0xC0, 33});
        ASSERT_EQ(doc->SetupChannelVoices(), 1);
        EXPECT_EQ(doc->GetSetup().GetChannelProgram(0), row.program);
    }
}

// In chip modes 1 and 2 a bank select waits for the next program change:
// a channel starts in the bank its starting program change took, in the
// song's order, and a bank select after it, or with none after it, changes
// nothing (the channel keeps bank 0). Events at the first note's tick before
// it count.
TEST_F(RebuildTest, ChipModes1And2StartAChannelInTheBankItsProgramChangeTook)
{
    const struct {
        const char* what;
        std::vector<Bytes> events;  // channel 1 at tick 0, in the song's order
        int msb, lsb, program;
    } rows[] = {
        {"bank, program, bank", {{0xB0, 0x00, 0}, {0xC0, 5}, {0xB0, 0x00, 125}}, 0, 0, 5},
        {"program, bank", {{0xC0, 5}, {0xB0, 0x00, 123}, {0xB0, 0x20, 3}}, 0, 0, 5},
        {"bank alone", {{0xB0, 0x00, 125}, {0xB0, 0x20, 2}}, 0, 0, 0},
        {"bank, program", {{0xB0, 0x00, 124}, {0xB0, 0x20, 2}, {0xC0, 5}}, 124, 2, 5},
        {"bank, program, program", {{0xB0, 0x00, 125}, {0xC0, 5}, {0xB0, 0x00, 0}, {0xC0, 6}}, 0, 0, 6},
        {"bank, program, program kept bank", {{0xB0, 0x00, 125}, {0xC0, 5}, {0xC0, 6}}, 125, 0, 6},
    };
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(chip::NumberOf(mode)) + ": " + row.what);
            services.app.zrMode = mode;
            doc = std::make_unique<CZR1Doc>();
            doc->SetChipMode(mode);
            ClearChannelSetup(*doc);
            for (const Bytes& bytes : row.events) Add(doc->EditMidiList(), 0, bytes);
            Add(doc->EditMidiList(), 0, {0x90, 60, 100}, 10);
            ASSERT_EQ(doc->SetupChannelVoices(), 1);
            EXPECT_EQ(doc->GetSetup().GetChannelBankMSB(0), row.msb);
            if (row.msb == 124) {
                EXPECT_EQ(doc->GetSetup().GetChannelBankLSB(0), row.lsb);
            }
            EXPECT_EQ(doc->GetSetup().GetChannelProgram(0), row.program);
        }
    }
}

TEST_F(RebuildTest, WithoutAnyBankSelectTheDefaultVoiceIs124)
{
    ClearChannelSetup(*doc);
    Add(doc->EditMidiList(), 0, {0xC3, 12});
    Add(doc->EditMidiList(), 0, {0x93, 62, 100}, 10);
    ASSERT_EQ(doc->SetupChannelVoices(), 1);
    EXPECT_EQ(doc->GetSetup().GetChannelBankMSB(3), 124);
    EXPECT_EQ(doc->GetSetup().GetChannelBankLSB(3), 0);
    EXPECT_EQ(doc->GetSetup().GetChannelProgram(3), 12);
    EXPECT_EQ(doc->GetSetup().GetChannelProgram(0), 0);
}

TEST_F(RebuildTest, DiffersFromCodecComparesBothListsItemByItem)
{
    FakeToolSmfCodec codec(codecs.codecs.script);
    codec.AddItem(0, {0x90, 60, 100}, 480);
    Add(doc->EditMidiList(), 0, {0x90, 60, 100}, 480);
    EXPECT_FALSE(doc->DiffersFromCodec(codec));
    codec.AddItem(5, {0x90, 1, 100}, 20, 0, true);
    EXPECT_TRUE(doc->DiffersFromCodec(codec));
    Add(doc->EditMidiListPCM(), 5, {0x90, 1, 100}, 20);
    EXPECT_FALSE(doc->DiffersFromCodec(codec));
    doc->EditMidiList().front()->SetEndTick(470);
    EXPECT_TRUE(doc->DiffersFromCodec(codec));
}
