/*
 * Checks four unrelated helpers of the program, each in its own test with inputs at the edges: a
 * sampling-rate table, a voice-slot copy, a bitmap loader and a byte-limited text cut. The tests
 * share no fixture, so each builds its own objects or temporary files. Only the text cut depends
 * on process-wide state, the ANSI code page, which its test sets first and puts back last.
 */
#include "app/dialog_support.h"
#include "app/palette_bitmap.h"
#include "app/pcm_fs_table.h"
#include "app/tests/support/app_test_support.h"
#include "app/zr1_voice_slot.h"
#include "core/voices/fm_voice_bank.h"
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <vector>

TEST(PcmFsTable, RoundDownAndSupportedRates)
{
    const CPcmFsTable table;
    struct Case {
        // Supported rates start at 4125 and step by 375, so 8000 falls to 4125 + 10 * 375 = 7875.
        // Inputs below 4125 come back unchanged, as 4000 and 0 show, though IsSupported rejects
        // them.
        std::uint32_t hz, down;
    } cases[] = {{8000, 7875}, {4000, 4000}, {50000, 48000}, {4125, 4125}, {4499, 4125}, {4500, 4500}, {48000, 48000},
                 {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(table.RoundDown(c.hz), c.down) << c.hz;

    int supported = 0;
    for (std::uint32_t hz = 0; hz <= 60000; ++hz) {
        // The lower bound is tested first so that the unsigned subtraction cannot wrap.
        const bool expected = hz >= 4125 && hz <= 48000 && (hz - 4125) % 375 == 0;
        if (table.IsSupported(hz) != expected) ADD_FAILURE() << hz;
        supported += expected ? 1 : 0;
    }
    // (48000 - 4125) / 375 = 117 steps, hence 118 rates with both ends.
    EXPECT_EQ(supported, 118);
    EXPECT_FALSE(table.IsSupported(0xFFFFFFFFu));
}

TEST(Zr1VoiceSlot, CopiesIntoSlotsZeroTo127AndNowhereElse)
{
    CFmVoiceBank bank;
    std::uint8_t* table = bank.GetVoiceTable();
    for (int n = 0; n < CFmVoiceBank::kTableSize; ++n) table[n] = std::uint8_t(n * 7);
    // The header lies directly before the table, so the snapshot starts there and slot 0 begins at
    // offset kHeaderSize in it.
    const std::vector<std::uint8_t> before(table - CFmVoiceBank::kHeaderSize, table + CFmVoiceBank::kTableSize);
    std::uint8_t record[CFmVoiceBank::kVoiceSize];
    std::memset(record, 0xAB, sizeof record);

    for (int index : {128, 129, -1, 100000}) {
        // The index is returned even when nothing is copied, so the return value does not tell
        // whether the slot changed.
        EXPECT_EQ(SetZr1VoiceSlot(bank, index, record), index);
        EXPECT_EQ(std::vector<std::uint8_t>(table - CFmVoiceBank::kHeaderSize, table + CFmVoiceBank::kTableSize),
                  before)
            << "index " << index << " changes nothing, slot 0 included";
    }
    EXPECT_EQ(SetZr1VoiceSlot(bank, 127, record), 127);
    EXPECT_EQ(std::memcmp(bank.GetEntry(127), record, sizeof record), 0);
    // This must run before slot 0 is written, since it compares slots 0 to 126 with the snapshot.
    EXPECT_EQ(std::memcmp(table, before.data() + CFmVoiceBank::kHeaderSize, 127 * CFmVoiceBank::kVoiceSize), 0)
        << "the slots before are untouched";
    EXPECT_EQ(SetZr1VoiceSlot(bank, 0, record), 0);
    EXPECT_EQ(std::memcmp(bank.GetEntry(0), record, sizeof record), 0);
    EXPECT_EQ(before[0], bank.GetVoiceTable()[-CFmVoiceBank::kHeaderSize]) << "the header stays";
}

TEST(LoadBitmapWithPalette, ColourTableOrHalftone)
{
    TempDir dir;
    QImage truecolour(8, 8, QImage::Format_RGB888);
    truecolour.fill(Qt::red);
    ASSERT_TRUE(truecolour.save(QString::fromStdString(dir.File("rgb.bmp")), "BMP"));
    QImage indexed(8, 8, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int n = 0; n < 16; ++n) colours << qRgb(n * 16, 255 - n * 16, n);
    indexed.setColorTable(colours);
    indexed.fill(3);
    ASSERT_TRUE(indexed.save(QString::fromStdString(dir.File("indexed.bmp")), "BMP"));

    QImage bitmap;
    CBitmapPalette palette;
    ASSERT_TRUE(LoadBitmapWithPalette(QString::fromStdString(dir.File("rgb.bmp")), bitmap, palette));
    EXPECT_TRUE(palette.halftone);
    EXPECT_TRUE(palette.entries.empty());
    EXPECT_EQ(bitmap.size(), QSize(8, 8));

    // The same palette object is reused, so the load must also clear the halftone flag left by the
    // previous one.
    ASSERT_TRUE(LoadBitmapWithPalette(QString::fromStdString(dir.File("indexed.bmp")), bitmap, palette));
    EXPECT_FALSE(palette.halftone);
    ASSERT_EQ(palette.entries.size(), 16u);
    // Entry 5 was built as 5 * 16 = 80, 255 - 80 = 175 and 5.
    EXPECT_EQ(palette.entries[5], qRgb(80, 175, 5));

    EXPECT_FALSE(LoadBitmapWithPalette(QString::fromStdString(dir.File("missing.bmp")), bitmap, palette));
    EXPECT_EQ(palette.entries.size(), 16u) << "a failed load leaves the palette";
}

TEST(CutAnsiBytes, NeverSplitsADoubleByteCharacter)
{
    const unsigned old = platform::GetSystemAnsiCodePage();
    ASSERT_TRUE(platform::SetSystemAnsiCodePage(platform::kCodePageJapanese));
    // The conversion follows the code page just set: one byte for the letter and two for each of
    // the three kana.
    const std::string text = QtToAnsi(QStringLiteral("a") + QString(3, QChar(0x3042))); // 7 bytes
    ASSERT_EQ(text.size(), 7u);
    EXPECT_EQ(CutAnsiBytes(text, 7), text);
    // Characters end at bytes 1, 3, 5 and 7, so a limit of 6 falls inside the last one and backs
    // up to 5.
    EXPECT_EQ(CutAnsiBytes(text, 6).size(), 5u);
    EXPECT_EQ(CutAnsiBytes(text, 5).size(), 5u);
    EXPECT_EQ(CutAnsiBytes(text, 2).size(), 1u);
    EXPECT_EQ(AnsiToQt(CutAnsiBytes(text, 4)), QStringLiteral("a") + QChar(0x3042));
    platform::SetSystemAnsiCodePage(platform::kCodePageWestern);
    // In a single-byte code page every byte is a boundary, so the limit is met exactly.
    EXPECT_EQ(CutAnsiBytes(std::string(300, 'x'), 255).size(), 255u);
    platform::SetSystemAnsiCodePage(old);
}
