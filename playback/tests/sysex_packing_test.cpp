/*
 * Checks PackSevenBit, UnpackSevenBit and UnpackedSize against one hand-built packing and against
 * each other, over whole groups of seven and the shorter tails.
 */
#include "playback/sysex_packing.h"

#include <gtest/gtest.h>

TEST(SysexPacking, PacksTopBitsFirst)
{
    const uint8_t data[] = {0x80, 0x01, 0xFF, 0x7F, 0x00, 0x81, 0x02, 0xC0};
    const std::vector<uint8_t> packed = PackSevenBit(data, sizeof data);
    const std::vector<uint8_t> expected = {
        0x40 | 0x10 | 0x02, 0x00, 0x01, 0x7F, 0x7F, 0x00, 0x01, 0x02, // a group of 7
        0x40, 0x40,                                                   // a tail of 1
    };
    EXPECT_EQ(packed, expected);
    EXPECT_EQ(UnpackSevenBit(packed.data(), packed.size()), std::vector<uint8_t>(data, data + sizeof data));
}

TEST(SysexPacking, RoundTripsEveryTailLength)
{
    for (std::size_t n = 0; n <= 22; ++n) {
        std::vector<uint8_t> data(n);
        // The bytes start 0x85, 0xAA, 0xCF, 0xF4, 0x19, so set and clear top bits both occur.
        for (std::size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 37 + 0x85);
        const std::vector<uint8_t> packed = PackSevenBit(data.data(), n);
        // A full group takes eight bytes and a tail one more than its length: 22 bytes make 24 + 2
        // = 26.
        EXPECT_EQ(packed.size(), n / 7 * 8 + (n % 7 ? n % 7 + 1 : 0)) << n;
        EXPECT_EQ(UnpackedSize(packed.size()), n) << n;
        EXPECT_EQ(UnpackSevenBit(packed.data(), packed.size()), data) << n;
    }
    // A lone top-bit byte holds nothing.
    EXPECT_EQ(UnpackedSize(9), 7u);
    EXPECT_EQ(UnpackedSize(1), 0u);
}
