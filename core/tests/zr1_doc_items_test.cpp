#include "core/document/zr1_doc.h"

#include "fake_app_services.h"
#include "fake_tool_smf_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct ItemsTest : ::testing::Test {
    ScopedFakeServices services;
    std::unique_ptr<CZR1Doc> doc;
    uint8_t block[CSetupData::kChannelBlockSize] = {};
    CMidiItemList items;
    CMidiItemList pcmItems;

    ItemsTest() { NewDoc(chip::kZr3); }
    ~ItemsTest() override
    {
        items.DeleteAllItems();
        pcmItems.DeleteAllItems();
    }

    void NewDoc(ChipMode mode)
    {
        services.app.zrMode = mode;
        services.app.headphoneVolume = 0x55;
        doc = std::make_unique<CZR1Doc>();
        doc->SetLoading(0);
        for (uint8_t& b : block) b = 0xEE;
    }
    // The channel block's start voices: bank 0, program 0x10 + channel.
    void StartVoices()
    {
        for (int ch = 0; ch < 16; ++ch) {
            block[ch] = 0;
            block[16 + ch] = static_cast<uint8_t>(0x10 + ch);
        }
    }
    static void Add(CMidiEventList& list, uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0, int mark = 0)
    {
        list.push_back(new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data(), mark));
    }
    // A small song of four channels, in the document's event order.
    void SmallSong()
    {
        CMidiEventList& l = doc->EditMidiList();
        Add(l, 0, {0xFF, 0x06, 0x05, 'S', 'T', 'A', 'R', 'T'}, 0, 8);
        Add(l, 0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        Add(l, 0, {0xC0, 0x03});
        Add(l, 0, {0xC1, 0x07});
        Add(l, 0, {0xB0, 0x00, 0x05});
        Add(l, 0, {0xB1, 0x00, 0x02});
        Add(l, 0, {0xB0, 0x07, 0x64});
        Add(l, 0, {0x90, 0x3C, 0x64}, 480);
        Add(l, 240, {0x91, 0x40, 0x50}, 720);
        Add(l, 480, {0xB3, 0x00, 0x01});
        Add(l, 480, {0xC3, 0x09});
        Add(l, 480, {0x93, 0x43, 0x60}, 960);
        Add(l, 720, {0xB0, 0x00, 0x06});
        Add(l, 720, {0xC0, 0x04});
        Add(l, 720, {0xB1, 0x00, 0x09});
        Add(l, 720, {0x90, 0x30, 0x40}, 1200);
        Add(l, 960, {0xFF, 0x06, 0x04, 'S', 'T', 'O', 'P'}, 0, 9);
        Add(l, 960, {0xFF, 0x2F, 0x00});
    }
    Lines Dump(const CMidiItemList& list) const { return FakeToolSmfCodec::Dump(list); }
};

// The song as it stands, whatever the chip mode: every event in list order.
const Lines kPlainSong = {
    "0:FF 06 05 53 54 41 52 54:0:8",
    "0:FF 51 03 07 A1 20:0:0",
    "0:C0 03:0:0",
    "0:C1 07:0:0",
    "0:B0 00 05:0:0",
    "0:B1 00 02:0:0",
    "0:B0 07 64:0:0",
    "0:90 3C 64:480:0",
    "240:91 40 50:720:0",
    "480:B3 00 01:0:0",
    "480:C3 09:0:0",
    "480:93 43 60:960:0",
    "720:B0 00 06:0:0",
    "720:C0 04:0:0",
    "720:B1 00 09:0:0",
    "720:90 30 40:1200:0",
    "960:FF 06 04 53 54 4F 50:0:9",
    "960:FF 2F 00:0:0",
};

} // namespace

TEST_F(ItemsTest, SmallSongOfEachChipModeInOrder)
{
    for (ChipMode mode : {chip::kZr1, chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(mode);
        NewDoc(mode);
        SmallSong();
        items.DeleteAllItems();
        EXPECT_EQ(doc->makeMidiList(items, block, 0), 1);
        EXPECT_EQ(Dump(items), kPlainSong);
    }
}

TEST_F(ItemsTest, ChipMode2SendsHeadphoneVolumeAndPairsChannelPrograms)
{
    NewDoc(chip::kZr2);
    StartVoices();
    // At tick 0 the bank selects come after the program changes: channel
    // 0's waits for its program change at 720, where another stands; channel
    // 1's has none after it, and goes.
    SmallSong();
    EXPECT_EQ(doc->makeMidiList(items, block, 0), 1);
    const Lines expected = {
        "0:FF 06 05 53 54 41 52 54:0:8",
        "0:FF 51 03 07 A1 20:0:0",
        "0:C0 03:0:0",
        "0:C1 07:0:0",
        "0:B0 07 64:0:0",
        "0:F0 F0 55:0:0",
        "0:F4 F0 55:0:0",
        "0:F8 F0 55:0:0",
        "0:FC F0 55:0:0",
        "0:90 3C 64:480:0",
        "240:91 40 50:720:0",
        // Channel 3 without its partner: channel 2's bank and program first,
        // as the file starts it.
        "480:B2 00 00:0:0",
        "480:C2 12:0:0",
        "480:B3 00 01:0:0",
        "480:C3 09:0:0",
        "480:93 43 60:960:0",
        // Channel 0's select gets channel 1's after its program change: the
        // bank it starts in, the program it changed to.
        "720:B0 00 06:0:0",
        "720:C0 04:0:0",
        "720:B1 00 00:0:0",
        "720:C1 07:0:0",
        "720:90 30 40:1200:0",
        "960:FF 06 04 53 54 4F 50:0:9",
        "960:FF 2F 00:0:0",
    };
    EXPECT_EQ(Dump(items), expected);
}

TEST_F(ItemsTest, ChipMode2PairRules)
{
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> events;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"paired in order: nothing inserted",
         {{0xB0, 0x00, 0x01}, {0xC0, 0x02}, {0xB1, 0x00, 0x03}, {0xC1, 0x04}},
         {"0:B0 00 01:0:0", "0:C0 02:0:0", "0:B1 00 03:0:0", "0:C1 04:0:0"}},
        {"odd channel first: the even partner goes before it, with its start voice",
         {{0xB1, 0x00, 0x03}, {0xC1, 0x04}},
         {"0:B0 00 00:0:0", "0:C0 10:0:0", "0:B1 00 03:0:0", "0:C1 04:0:0"}},
        {"even channel at the end: nothing follows, nothing inserted",
         {{0xC5, 0x06}, {0xB4, 0x00, 0x01}, {0xC4, 0x02}},
         {"0:C5 06:0:0", "0:B4 00 01:0:0", "0:C4 02:0:0"}},
        {"even channel with a later item: the partner's last program follows",
         {{0xC5, 0x06}, {0xB4, 0x00, 0x01}, {0xC4, 0x02}, {0xFF, 0x2F, 0x00}},
         {"0:C5 06:0:0", "0:B4 00 01:0:0", "0:C4 02:0:0", "0:B5 00 00:0:0", "0:C5 06:0:0", "0:FF 2F 00:0:0"}},
        {"a last bank select goes",
         {{0xC0, 0x02}, {0xB0, 0x00, 0x01}},
         {"0:C0 02:0:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDoc(chip::kZr2);
        StartVoices();
        for (const auto& bytes : c.events) Add(doc->EditMidiList(), 0, bytes);
        items.DeleteAllItems();
        EXPECT_EQ(doc->makeMidiList(items, block, 0), 0);
        EXPECT_EQ(Dump(items), c.expected);
    }
}

// A ZR-2 file holds a bank select only directly before its program change:
// one that a later program change takes, with a note of its channel between
// them, goes directly before that program change, at its time (it changes
// nothing that sounds before). Of two there the later counts.
TEST_F(ItemsTest, ChipMode2WritesABankSelectDirectlyBeforeTheProgramChangeThatTakesIt)
{
    NewDoc(chip::kZr2);
    StartVoices();
    CMidiEventList& l = doc->EditMidiList();
    Add(l, 0, {0x90, 0x3C, 0x64}, 96);
    Add(l, 100, {0xB0, 0x00, 0x7C});
    Add(l, 120, {0xB0, 0x00, 0x7D});
    Add(l, 150, {0x90, 0x3E, 0x64}, 190);
    Add(l, 300, {0xC0, 0x0C});
    Add(l, 300, {0x90, 0x40, 0x64}, 400);
    EXPECT_EQ(doc->makeMidiList(items, block, 0), 1);
    const Lines expected = {
        "0:F0 F0 55:0:0", "0:F4 F0 55:0:0", "0:F8 F0 55:0:0", "0:FC F0 55:0:0", "0:90 3C 64:96:0",
        "150:90 3E 64:190:0",
        "300:B0 00 7D:0:0", "300:C0 0C:0:0", "300:B1 00 00:0:0", "300:C1 11:0:0",
        "300:90 40 64:400:0",
    };
    EXPECT_EQ(Dump(items), expected);
}

TEST_F(ItemsTest, MutedNotesLeftOutOnlyWhenAskedInChipModes3And5)
{
    for (ChipMode mode : {chip::kZr1, chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(mode);
        NewDoc(mode);
        Add(doc->EditMidiList(), 0, {0xB1, 0x07, 0x64});
        Add(doc->EditMidiList(), 0, {0x91, 0x40, 0x50}, 100);
        doc->SetChannelMute(1, 1);
        items.DeleteAllItems();
        const bool dropped = mode != chip::kZr1;
        EXPECT_EQ(doc->makeMidiList(items, block, 1), dropped ? 0 : 1);
        EXPECT_EQ(Dump(items).size(), dropped ? 1u : 2u);
        items.DeleteAllItems();
        EXPECT_EQ(doc->makeMidiList(items, block, 0), 1);
        EXPECT_EQ(Dump(items).size(), 2u);
    }
}

TEST_F(ItemsTest, PlayRangeShiftsClipsAndCarriesTheSettingsBeforeIt)
{
    SmallSong();
    doc->SetChannelMute(0, 1);
    ASSERT_EQ(doc->SetPlayRange(1, 240, 960), 1);
    EXPECT_EQ(doc->makeMidiList(items, block, 0), 1);
    const Lines expected = {
        // The settings made before the range start, at its start, in the
        // order they were last made (the muted channel's volume silent).
        "0:FF 51 03 07 A1 20:1:0",
        "0:C0 03:1:0",
        "0:C1 07:1:0",
        "0:B0 00 05:1:0",
        "0:B1 00 02:1:0",
        "0:B0 07 00:1:0",
        // Still sounding at the range start: listed at 0, end shifted.
        "0:90 3C 64:240:0",
        "0:91 40 50:480:0",
        // Events without length carry end 1 once the range starts later.
        "240:B3 00 01:1:0",
        "240:C3 09:1:0",
        "240:93 43 60:720:0",
        "480:B0 00 06:1:0",
        "480:C0 04:1:0",
        "480:B1 00 09:1:0",
        // Clipped to the range end.
        "480:90 30 40:720:0",
        // A mark at the range end is listed; the meta event there is not.
        "720:FF 06 04 53 54 4F 50:1:9",
    };
    EXPECT_EQ(Dump(items), expected);
    EXPECT_EQ(block[0], 5);
    EXPECT_EQ(block[1], 2);
    EXPECT_EQ(block[16], 3);
    EXPECT_EQ(block[17], 7);
    EXPECT_EQ(block[32], 0);     // volume of the muted channel
    EXPECT_EQ(block[33], 0xEE);  // other channels' volume untouched
    EXPECT_EQ(block[2], 0xEE);
}

TEST_F(ItemsTest, RangeAfterTheWholeSongLeavesTheListsEmpty)
{
    SmallSong();
    Add(doc->EditMidiListPCM(), 100, {0x90, 0x01, 0x40}, 200);
    ASSERT_EQ(doc->SetPlayRange(1, 5000, 6000), 1);
    EXPECT_EQ(doc->MakeOutputMidiList(items, pcmItems, block, 0), 0);
    EXPECT_TRUE(Dump(items).empty());
    EXPECT_TRUE(Dump(pcmItems).empty());
    // The settings in force at the end of the song.
    EXPECT_EQ(block[0], 6);
    EXPECT_EQ(block[1], 9);
    EXPECT_EQ(block[16], 4);
    EXPECT_EQ(block[17], 7);
    EXPECT_EQ(block[3], 1);
    EXPECT_EQ(block[19], 9);
}

TEST_F(ItemsTest, SongWithoutNotesGivesZero)
{
    Add(doc->EditMidiList(), 0, {0xB0, 0x07, 0x64});
    Add(doc->EditMidiList(), 0, {0xFF, 0x2F, 0x00});
    EXPECT_EQ(doc->MakeOutputMidiList(items, pcmItems, block, 0), 0);
    EXPECT_EQ(Dump(items).size(), 2u);
}

TEST_F(ItemsTest, StreamPcmListTakesPlayedEventsInsideTheRange)
{
    CMidiEventList& pcm = doc->EditMidiListPCM();
    Add(pcm, 0, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00, 0x01, 0x02, 0xF7});
    Add(pcm, 50, {0xFF, 0x06, 0x01, 'A'}, 0, 1);
    Add(pcm, 100, {0x90, 0x01, 0x40}, 200);
    Add(pcm, 300, {0x90, 0x02, 0x40}, 400);
    pcm.back()->SetPlayFlag(0);
    Add(pcm, 500, {0x90, 0x03, 0x40}, 1200);

    EXPECT_EQ(doc->MakeOutputMidiList(items, pcmItems, block, 0), 1);
    EXPECT_EQ(Dump(pcmItems), (Lines{"0:F0 09 43 79 06 7F 08 00 01 02 F7:0:0", "50:FF 06 01 41:0:1",
                                     "100:90 01 40:200:0", "500:90 03 40:1200:0"}));

    pcmItems.DeleteAllItems();
    items.DeleteAllItems();
    ASSERT_EQ(doc->SetPlayRange(1, 80, 1000), 1);
    EXPECT_EQ(doc->MakeOutputMidiList(items, pcmItems, block, 0), 1);
    // Marks always; other events only when they start and end inside.
    EXPECT_EQ(Dump(pcmItems), (Lines{"0:FF 06 01 41:1:1", "20:90 01 40:120:0"}));

    pcmItems.DeleteAllItems();
    doc->SetPcmMute(1);
    EXPECT_EQ(doc->MakeOutputMidiList(items, pcmItems, block, 1), 0);
    EXPECT_TRUE(Dump(pcmItems).empty());
    EXPECT_EQ(doc->MakeOutputMidiList(items, pcmItems, block, 0), 1);
}
