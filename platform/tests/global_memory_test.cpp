/*
 * Exercises memory blocks that are reached through handles: a handle is allocated, locked to
 * obtain its address, unlocked and freed. Zero stands for no handle.
 */
#include "platform/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;

TEST(GlobalMemory, BlockIsZeroFilledAndKeepsItsAddressAcrossLocks)
{
    const GlobalHandle h = GlobalAlloc(100);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GlobalSize(h), 100u);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
    std::memset(p, 0xAB, 100);
    EXPECT_EQ(GlobalLockCount(h), 1u);
    EXPECT_TRUE(GlobalUnlock(h));
    // The first unlock took the count from 1 to 0, so this one has nothing to release.
    EXPECT_FALSE(GlobalUnlock(h));  // no lock left
    auto* again = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_EQ(again, p);
    EXPECT_EQ(again[99], 0xAB);
    // Zero means freed; a refused free returns the handle itself. The second lock is still held,
    // and the free succeeds all the same.
    EXPECT_EQ(GlobalFree(h), 0u);
}

TEST(GlobalMemory, UnknownAndFreedHandlesAreRefused)
{
    EXPECT_EQ(GlobalAlloc(0), 0u);
    const GlobalHandle h = GlobalAlloc(8);
    const GlobalHandle other = GlobalAlloc(8);
    EXPECT_NE(h, other);
    EXPECT_EQ(GlobalFree(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h);  // a second free is refused
    EXPECT_NE(GlobalLock(other), nullptr);  // the other block is untouched
    EXPECT_EQ(GlobalFree(other), 0u);
    EXPECT_EQ(GlobalLock(0), nullptr);
}
