/*
 * Checks the variable-length quantity codec both ways: seven value bits per byte, highest group
 * first, top bit set on each byte but the last, four bytes at most. One table of boundary values
 * drives the writer, the size, the decoder and the cursor reader, so they must agree. Refused
 * writes must leave the stream empty, and refused reads must leave cursor and value as they were.
 */
#include "formats/vlq.h"

#include "core/chunks/byte_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(uint32_t value, bool* ok = nullptr)
{
    CByteStream s;
    const bool written = WriteVlq(s, value);
    if (ok) *ok = written;
    return Bytes(s.GetData(), s.GetData() + s.GetSize());
}

} // namespace

TEST(Vlq, KnownValuesEncodeAndDecodeBack)
{
    struct Case {
        uint32_t value;
        Bytes bytes;
    };
    // The values sit on both sides of each length step: 0x7F still fits seven bits, while 0x80
    // splits into groups 1 and 0, giving 81 00.
    const Case cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written(c.value), c.bytes) << std::hex << c.value;
        EXPECT_EQ(VlqSize(c.value), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(DecodeVlq(c.bytes.data(), static_cast<int>(c.bytes.size())), c.value);

        Bytes data = c.bytes;
        data.push_back(0x55);   // a following byte is not taken
        const uint8_t* cursor = data.data();
        uint32_t value = 0;
        // The end lies beyond the extra byte, so the clear top bit has to stop the reader.
        ASSERT_TRUE(ReadVlq(cursor, data.data() + data.size(), value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(cursor, data.data() + c.bytes.size());
    }
}

TEST(Vlq, WriteRefusesValuesWithoutAFourByteForm)
{
    bool ok = true;
    // 0x10000000 needs 29 bits, one more than four groups of seven hold.
    EXPECT_TRUE(Written(0x10000000, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Written(0xFFFFFFFF, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(VlqSize(0x10000000), 0);
}

TEST(Vlq, ReadRefusesLongAndCutQuantitiesWithoutMoving)
{
    struct Case {
        const char* what;
        Bytes data;
        size_t limit;   // bytes handed to the reader
    };
    // The last two rows keep readable bytes past the limit, so a reader that overruns it would
    // succeed and be noticed.
    const Case cases[] = {
        {"five bytes", {0x81, 0x80, 0x80, 0x80, 0x00}, 5},
        {"continuation at the end", {0x81, 0x80}, 2},
        {"cut by the limit", {0x81, 0x80, 0x00}, 2},
        {"nothing", {0x00}, 0},
    };
    for (const auto& c : cases) {
        const uint8_t* cursor = c.data.data();
        uint32_t value = 1234;
        EXPECT_FALSE(ReadVlq(cursor, c.data.data() + c.limit, value)) << c.what;
        EXPECT_EQ(cursor, c.data.data()) << c.what;
        EXPECT_EQ(value, 1234u) << c.what;
    }
    // An empty range of null pointers must be refused before anything is dereferenced.
    const uint8_t* none = nullptr;
    uint32_t value = 0;
    EXPECT_FALSE(ReadVlq(none, none, value));
}

TEST(Vlq, BigEndianReads)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(ReadU16BE(bytes), 0x1234);
    EXPECT_EQ(ReadU32BE(bytes), 0x12345678u);
}
