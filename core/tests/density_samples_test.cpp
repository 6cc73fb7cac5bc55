/*
 * Checks that a sample list hands out its samples in list order, answers null outside its range,
 * and holds copies that outlive the list they were taken from.
 */
#include "core/document/density_samples.h"

#include <gtest/gtest.h>

TEST(SampleList, KeepsOwnedCopiesInOrder)
{
    CDensitySampleList list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(CDensitySample(500, 12, 480));
    list.AddTail(CDensitySample(1000, 6, 960));
    list.AddHead(CDensitySample(0, 0, 0));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0)->GetTimeMs(), 0u);
    EXPECT_EQ(list.GetAt(1)->GetRate(), 12u);
    EXPECT_EQ(list.GetAt(2)->GetTick(), 960u);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    CDensitySampleList copy;
    copy.AppendCopies(list);
    copy.AppendCopies(copy);   // a list may append copies of itself
    ASSERT_EQ(copy.GetCount(), 6);
    // Appending the list to itself doubled three samples to six, so index 4 is the second sample
    // again (4 - 3 = 1).
    EXPECT_EQ(copy.GetAt(4)->GetTimeMs(), 500u);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(copy.GetAt(1)->GetRate(), 12u);   // the copies are the list's own

    CStmSizeSampleList stm;
    stm.AddTail(CStmSizeSample(10, 4000, 10));
    uint32_t sum = 0;
    for (const CStmSizeSample& s : stm) sum += s.GetTimeMs() + s.GetRate() + s.GetTick();
    // 10 + 4000 + 10 = 4020.
    EXPECT_EQ(sum, 4020u);
}
