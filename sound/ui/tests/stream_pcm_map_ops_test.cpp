// The map's geometry, rate rules, wave names and the ".sz5" entries, without
// a window.
#include "sound/ui/stream_pcm_map_ops.h"

#include "core/voices/stream_pcm_slots.h"
#include "core/tests/support/mode_print.h"
#include "core/chunks/wave_item.h"
#include "formats/stream_pcm_set_file.h"
#include "strings/string_ids.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each miss probes a different edge: x = 54 is one pixel left of the first column, y = 40 is a
// grid line and y = 10 lies in the header band. The point (60, 25) hits column 2 in mode 3 but
// column 1 in mode 5, as the scroll start differs.
TEST(StreamPcmMapLayout, HitTestFollowsTheChipModesColumns)
{
    aam::Layout zr3, zr5;
    aam::SetColumnLayout(zr3, chip::kZr3);
    aam::SetColumnLayout(zr5, chip::kZr5);
    EXPECT_EQ(zr3.firstColumn, 2);
    EXPECT_EQ(zr5.firstColumn, 1);
    struct Case {
        const aam::Layout* layout;
        int hScroll, x, y, column, slot;
    } cases[] = {
        {&zr3, 2, 60, 25, 2, 1},  {&zr3, 2, 140, 45, 3, 2}, {&zr3, 2, 54, 25, -1, 0},
        {&zr3, 2, 60, 40, -1, 0}, {&zr5, 1, 60, 25, 1, 1},  {&zr3, 2, 60, 10, -1, 0},
    };
    for (const Case& c : cases) {
        int slot = 0;
        EXPECT_EQ(aam::HitTest(*c.layout, c.x, c.y, 400, 300, c.hScroll, 0, slot), c.column) << c.x << "," << c.y;
        // HitTest writes a slot on a miss too, so the 0 in the miss cases is only a filler and is
        // not compared.
        if (c.column >= 0) {
            EXPECT_EQ(slot, c.slot);
        }
    }
    // Another chip mode leaves the layout alone.
    aam::Layout kept = zr5;
    // Starts from a filled mode 5 layout, so a reset to defaults (firstColumn 2, widths 0) would
    // show up.
    aam::SetColumnLayout(kept, chip::FromNumber(4));
    EXPECT_EQ(kept.firstColumn, 1);
    EXPECT_EQ(kept.widths[1], 180);
}

// Pairs of cases sit on either side of a limit, such as 4000 and 4001 for the exact rule. The
// class 9 case uses 70000, above every max in the rules, to show that nothing is checked there.
TEST(StreamPcmMapRates, NewWaveRulesOfModeThreeClassTwoAndModeFive)
{
    struct Case {
        ChipMode mode;
        ContentsClass cls;
        int maker;
        bool adpcm, stereo;
        uint32_t rate;
        int message; // 0: accepted
    } cases[] = {
        {chip::kZr3, contents::kClass2, 1, true, false, 22050, msg::kAamUnder16k}, {chip::kZr3, contents::kClass2, 1, true, false, 3999, msg::kAamOver4k},
        {chip::kZr3, contents::kClass2, 1, true, false, 16000, 0},                 {chip::kZr3, contents::kClass2, 1, false, true, 4000, 0},
        {chip::kZr3, contents::kClass2, 1, false, true, 4001, msg::kAamMust4k},    {chip::kZr5, contents::kClass1, 5, true, false, 24000, 0},
        {chip::kZr5, contents::kClass1, 5, true, true, 24000, msg::kAamUnder12k},  {chip::kZr5, contents::kClass1, 1, true, false, 24000, msg::kAamUnder16k},
        {chip::kZr5, contents::kClass2, 1, false, true, 6001, msg::kAamUnder6k},   {chip::kZr3, contents::kClass9, 1, true, false, 70000, 0},
    };
    for (const Case& c : cases) {
        int message = 0;
        const bool ok = aam::CheckNewWaveRate(aam::NewWaveRateRule(c.mode, c.cls, c.maker, c.adpcm, c.stereo), c.rate,
                                              message);
        // Relies on the message IDs being non-zero, since 0 marks an accepted rate in the table.
        EXPECT_EQ(ok, c.message == 0) << c.mode << "/" << c.cls << " " << c.rate;
        if (!ok) {
            EXPECT_EQ(message, c.message);
        }
    }
}

// One item is changed step by step, so the order of the lines matters: the rate stays 16000
// throughout, and each check depends on the format and stereo values set before it.
TEST(StreamPcmMapRates, ImportedWavesFollowTheirFormatAndClass)
{
    CWaveItem item;
    item.SetFormat(0);
    item.SetSamplingRate(16000);
    EXPECT_TRUE(aam::IsRateSupported(item, chip::kZr3, contents::kClass2, 1));
    item.SetStereo(1);
    EXPECT_FALSE(aam::IsRateSupported(item, chip::kZr3, contents::kClass2, 1)) << "stereo ADPCM stops at 8000 in mode 3 class 2";
    EXPECT_FALSE(aam::IsRateSupported(item, chip::kZr5, contents::kClass1, 5)) << "maker 5 keeps stereo at 12000";
    item.SetStereo(0);
    item.SetFormat(2);
    EXPECT_FALSE(aam::IsRateSupported(item, chip::kZr3, contents::kClass9, 1)) << "class 9 refuses every wave";
    item.SetFormat(1);
    // Class 7 allows rates up to 48000, so 16000 is within its limit and only the format can cause
    // the refusal.
    EXPECT_FALSE(aam::IsRateSupported(item, chip::kZr3, contents::kClass7, 1)) << "an unknown format is refused in class 7 too";
}

// The first name has 25 bytes and shrinks to 11 + 1 + 4 = 16. The second has exactly 16, the
// longest that is kept whole.
TEST(StreamPcmMapNames, LongNamesKeepTheirHeadAndExtension)
{
    EXPECT_EQ(aam::ShortWaveName("a_very_long_wave_name.wav"), "a_very_long~.wav");
    EXPECT_EQ(aam::ShortWaveName("sixteen_char.wav"), "sixteen_char.wav");
    EXPECT_EQ(aam::ShortWaveName("a.wav"), "a.wav");
}

// Fills slot 1 of the caller's slots, so a test can compare the original item after reading the
// image back. EXPECT is used because gtest's ASSERT macros need a function returning void.
std::vector<uint8_t> Sz5OfSlotOne(uint8_t format, bool stereo, CStreamPcmSlots& waves)
{
    CWaveItem& item = *waves.GetSlot(1);
    item.SetBankMSB(125);
    item.SetBankLSB(0);
    item.SetProgram(0);
    item.SetWaveId(1);
    item.SetFormat(format);
    item.SetStereo(stereo);
    item.SetName("a.wav");
    item.SetSamplingRate(8000);
    const uint8_t data[4] = {1, 2, 3, 4};
    item.SetData(data, 4);
    std::vector<uint8_t> image;
    EXPECT_TRUE(aam::BuildSz5Image(waves, image));
    return image;
}

TEST(StreamPcmMapSz5, OneMonoAdpcmWaveMakesTheExpectedBytesAndReadsBackEqual)
{
    CStreamPcmSlots waves;
    const std::vector<uint8_t> image = Sz5OfSlotOne(0, false, waves);
    // The length 0x1C counts the 28 bytes after the 8-byte header: ID 1, name 16, data size 4,
    // flags 1, rate 2 and data 4.
    std::vector<uint8_t> expected = {'S', 'P', 'Z', '5', 0, 0, 0, 0x1C, 0x01, 'a', '.', 'w', 'a', 'v'};
    // Pads the five-letter name with zeros to its 16-byte field.
    expected.resize(expected.size() + 11, 0);
    // The data size 4 comes first, then flags 0x20 for coding 2, then the rate 0x1F40 = 8000, high
    // byte first, and the samples.
    for (uint8_t b : {0, 0, 0, 4, 0x20, 0x1F, 0x40, 1, 2, 3, 4}) expected.push_back(b);
    EXPECT_EQ(image, expected);

    std::vector<CStreamPcmEntry> entries;
    ASSERT_TRUE(aam::ReadSz5Image(image.data(), image.size(), entries));
    ASSERT_EQ(entries.size(), 1u);
    CWaveItem back;
    ASSERT_TRUE(aam::EntryToWaveItem(entries[0], back));
    const CWaveItem& original = *waves.GetSlot(1);
    EXPECT_EQ(back.GetWaveId(), 1u);
    EXPECT_STREQ(back.GetName(), "a.wav");
    EXPECT_EQ(back.GetFormat(), original.GetFormat());
    EXPECT_EQ(back.GetSamplingRate(), 8000);
    EXPECT_EQ(back.IsStereo(), 0);
    ASSERT_EQ(back.GetDataSize(), 4u);
    EXPECT_EQ(std::memcmp(back.GetData(), original.GetData(), 4), 0);
}

// The flags byte combines stereo as 0x80, the coding shifted left by four and the low nibble.
// Stereo format 2 has coding 1 and nibble 1, so 0x80 + 0x10 + 0x01 = 0x91.
TEST(StreamPcmMapSz5, FormatFlagsAndStereoBit)
{
    struct Case {
        uint8_t format;
        bool stereo;
        uint8_t flags;
    } cases[] = {{2, false, 0x11}, {3, false, 0x01}, {0, true, 0xA0}, {2, true, 0x91}};
    for (const Case& c : cases) {
        CStreamPcmSlots waves;
        const std::vector<uint8_t> image = Sz5OfSlotOne(c.format, c.stereo, waves);
        // Must be an ASSERT: it stops the test before the next line reads index 29.
        ASSERT_GT(image.size(), 29u);
        // Skips the 8-byte header, then the ID, the name and the data size: 1 + 16 + 4 = 21.
        EXPECT_EQ(image[8 + 21], c.flags) << int(c.format);
        std::vector<CStreamPcmEntry> entries;
        ASSERT_TRUE(aam::ReadSz5Image(image.data(), image.size(), entries));
        CWaveItem back;
        ASSERT_TRUE(aam::EntryToWaveItem(entries[0], back));
        EXPECT_EQ(back.GetFormat(), c.format);
        EXPECT_EQ(back.IsStereo() != 0, c.stereo);
    }
}

TEST(StreamPcmMapSz5, IdsPastTheShownRowsAndBrokenImagesAreRefused)
{
    for (uint8_t id : {uint8_t(33), uint8_t(49), uint8_t(50)}) {
        CStreamPcmSlots waves;
        std::vector<uint8_t> image = Sz5OfSlotOne(0, false, waves);
        // The ID is the first byte after the header. Changing it alone keeps the lengths valid, so
        // the ID is the only thing left to refuse; 33 is the first value past the shown rows.
        image[8] = id;
        std::vector<CStreamPcmEntry> entries;
        EXPECT_FALSE(aam::ReadSz5Image(image.data(), image.size(), entries)) << int(id);
    }
    CStreamPcmSlots waves;
    std::vector<uint8_t> image = Sz5OfSlotOne(0, false, waves);
    std::vector<CStreamPcmEntry> entries;
    // The whole image has 36 bytes, so 20 ends inside the name field.
    EXPECT_FALSE(aam::ReadSz5Image(image.data(), 20, entries)) << "cut";
    // Raises the low byte of the stored length from 28 to 255 while the image stays at 36 bytes.
    image[7] = 0xFF; // a body longer than the file
    EXPECT_FALSE(aam::ReadSz5Image(image.data(), image.size(), entries));
    EXPECT_FALSE(aam::ReadSz5Image(nullptr, 0, entries));
}

} // namespace
