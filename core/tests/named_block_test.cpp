/*
 * Checks that a block keeps its own copy of bytes and name through setting, copying, assigning and
 * comparing. SetData returns 1 on success and 0 on refusal; an empty block has a null data pointer
 * and size 0.
 */
#include "core/chunks/named_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(NamedBlock, HoldsACopyOfTheDataAndAtMostSixteenNameCharacters)
{
    CNamedBlock b;
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetDataSize(), 0);
    const uint8_t bytes[] = {1, 2, 3, 4};
    EXPECT_EQ(b.SetData(bytes, 4), 1);
    ASSERT_NE(b.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(b.GetData(), bytes, 4), 0);
    b.SetName("ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(b.GetName(), "ABCDEFGHIJKLMNOP");
    b.SetName(nullptr);
    EXPECT_STREQ(b.GetName(), "");

    // Its own bytes as the source.
    EXPECT_EQ(b.SetData(b.GetData() + 1, 3), 1);
    EXPECT_EQ(b.GetDataSize(), 3);
    // The source started at offset 1 of {1, 2, 3, 4}, leaving 2, 3, 4; freeing the old buffer
    // before copying would lose them.
    EXPECT_EQ(b.GetData()[0], 2);
}

TEST(NamedBlock, SizeZeroEmptiesAndOversizeIsRefused)
{
    CNamedBlock b;
    const std::string big(70000, 'x');
    b.SetData(big.data(), 10);
    EXPECT_EQ(b.SetData(big.data(), 0), 1);
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetDataSize(), 0);
    EXPECT_EQ(b.SetData(big.data(), 0xFFFF), 1);
    EXPECT_EQ(b.GetDataSize(), 0xFFFF);
    EXPECT_EQ(b.SetData(big.data(), 0x10000), 0);
    // The refused 65536 bytes also cost the block the 65535 it held: a failed call leaves it
    // empty.
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetDataSize(), 0);
}

TEST(NamedBlock, IsDifferentComparesNameSizePresenceAndBytes)
{
    CNamedBlock a, b;
    a.SetName("wave");
    b.SetName("wave");
    EXPECT_EQ(a.IsDifferent(b), 0);  // both empty, same name
    const uint8_t one[] = {1, 2};
    const uint8_t two[] = {1, 3};
    a.SetData(one, 2);
    EXPECT_EQ(a.IsDifferent(b), 1);  // only one holds data
    b.SetData(one, 2);
    EXPECT_EQ(a.IsDifferent(b), 0);
    b.SetData(two, 2);
    EXPECT_EQ(a.IsDifferent(b), 1);
    // The first bytes agree, so only the sizes, 2 against 1, differ.
    b.SetData(one, 1);
    EXPECT_EQ(a.IsDifferent(b), 1);
    b.SetData(one, 2);
    b.SetName("wavf");
    EXPECT_EQ(a.IsDifferent(b), 1);
}

TEST(NamedBlock, CopiesOwnTheirData)
{
    CNamedBlock a;
    const uint8_t bytes[] = {9, 8, 7};
    a.SetData(bytes, 3);
    a.SetName("user15");
    CNamedBlock copy(a);
    EXPECT_EQ(copy.IsDifferent(a), 0);
    EXPECT_NE(copy.GetData(), a.GetData());
    CNamedBlock assigned;
    assigned = a;
    // Emptying the source after the assignment would expose a shared buffer, as the checks below
    // read the assigned block's bytes.
    a.SetData(nullptr, 0);
    EXPECT_EQ(assigned.GetDataSize(), 3);
    EXPECT_EQ(assigned.GetData()[2], 7);
    EXPECT_STREQ(assigned.GetName(), "user15");
}
