#include "sound/pitch_table.h"

#include <gtest/gtest.h>

namespace {

const CPitchTable& Table()
{
    static const CPitchTable table;
    return table;
}

} // namespace

TEST(PitchTable, WorkedValues)
{
    struct Case { int note, cents, fnum, block; };
    const Case cases[] = {
        {60, 0, 714, 3}, {69, 0, 601, 4}, {57, 0, 601, 3}, {0, -50, 174, 0}, {114, 0, 1010, 7}, {114, 22, 1023, 7},
    };
    for (const Case& c : cases) {
        int fnum = -1, block = -1;
        ASSERT_EQ(Table().NoteToFnum(fnum, block, c.note, c.cents), 1) << c.note << " " << c.cents;
        EXPECT_EQ(fnum, c.fnum) << c.note << " " << c.cents;
        EXPECT_EQ(block, c.block) << c.note << " " << c.cents;
    }
    EXPECT_EQ(Table().GetRecords().size(), 11500u);
}

TEST(PitchTable, RefusesWhatItCannotAnswer)
{
    struct Case { int note, cents; };
    // Out of range, and the top of note 114 that no block can hold.
    const Case cases[] = {{115, 0}, {-1, 0}, {60, 50}, {60, -51}, {114, 23}, {114, 35}, {114, 49}};
    for (const Case& c : cases) {
        int fnum = 77, block = 5;
        EXPECT_EQ(Table().NoteToFnum(fnum, block, c.note, c.cents), 0) << c.note << " " << c.cents;
        EXPECT_EQ(fnum, 77);
        EXPECT_EQ(block, 5);
    }
}

TEST(PitchTable, FindsTheFirstNoteOfAFrequency)
{
    int note = -1, cents = -99;
    // Several cents round to one number: the first in table order.
    ASSERT_EQ(Table().FnumToNote(note, cents, 714, 3), 1);
    EXPECT_EQ(note, 60);
    EXPECT_EQ(cents, -2);

    struct Case { int fnum, block; };
    // Pairs no pitch produces (the low half of blocks 1..7, the bottom of
    // block 0, the empty pair) and arguments out of range.
    const Case none[] = {{100, 3}, {511, 1}, {0, 0}, {1, 0}, {173, 0}, {0, 7}, {1024, 3}, {-1, 3}, {600, 8}, {600, -1}};
    for (const Case& c : none) {
        int n = 77, ct = 5;
        EXPECT_EQ(Table().FnumToNote(n, ct, c.fnum, c.block), 0) << c.fnum << " " << c.block;
        EXPECT_EQ(n, 77);
        EXPECT_EQ(ct, 5);
    }
    ASSERT_EQ(Table().FnumToNote(note, cents, 174, 0), 1);
    EXPECT_EQ(note, 0);
    EXPECT_EQ(cents, -50);
}

TEST(PitchTable, EveryPitchComesBackAsAnEqualFrequency)
{
    for (int n = 0; n <= 114; ++n) {
        for (int c = -50; c <= 49; ++c) {
            int fnum = 0, block = 0;
            if (Table().NoteToFnum(fnum, block, n, c) == 0) {
                EXPECT_TRUE(n == 114 && c >= 23) << n << " " << c;
                continue;
            }
            EXPECT_GE(fnum, block == 0 ? 174 : 512) << n << " " << c;
            EXPECT_LE(fnum, 1023);
            int n2 = -1, c2 = -1;
            ASSERT_EQ(Table().FnumToNote(n2, c2, fnum, block), 1) << n << " " << c;
            // The first pitch of that frequency lies at or before this one.
            EXPECT_LE(n2 * 100 + c2, n * 100 + c) << n << " " << c;
            int f2 = 0, b2 = 0;
            ASSERT_EQ(Table().NoteToFnum(f2, b2, n2, c2), 1);
            EXPECT_EQ(f2, fnum);
            EXPECT_EQ(b2, block);
        }
    }
}

TEST(PitchTable, RoundsHalvesUp)
{
    EXPECT_EQ(CPitchTable::Round(2.5), 3);
    EXPECT_EQ(CPitchTable::Round(2.4999), 2);
    EXPECT_EQ(CPitchTable::Round(7.0), 7);
    EXPECT_EQ(CPitchTable::Round(-2.5), -2);
}
