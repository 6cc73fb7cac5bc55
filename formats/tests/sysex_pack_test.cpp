#include "formats/sysex_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(const Bytes& in)
{
    Bytes out(static_cast<size_t>(8 * (in.size() / 7) + 8), 0xEE);
    const int n = PackSysExData(in.data(), static_cast<int>(in.size()), out.data());
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes Unpack(const Bytes& in)
{
    Bytes out(in.size() + 1, 0xEE);
    const int n = UnpackSysExData(in.data(), static_cast<int>(in.size()), out.data());
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

TEST(SysExPack, KnownVectors)
{
    struct Case {
        Bytes in, packed;
    };
    const Case cases[] = {
        // A lone byte: the top-bit byte as if padded with zeros.
        {{0x80}, {0x40, 0x00}},
        {{0x05}, {0x00, 0x05}},
        // Seven bytes become eight: bit 6 from the first byte down to bit 0 from the seventh.
        {{0x81, 0x02, 0x83, 0x04, 0x05, 0x06, 0xFF}, {0x51, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x7F}},
        // Eight bytes become ten.
        {{0x80, 0, 0, 0, 0, 0, 0, 0x80}, {0x40, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00}},
        // A last group of two: the low bits of its top-bit byte stay 0.
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xC0, 0x7F}, {0, 1, 2, 3, 4, 5, 6, 7, 0x40, 0x40, 0x7F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pack(c.in), c.packed);
        EXPECT_EQ(Unpack(c.packed), c.in);
    }
    // Sixteen channel bytes pack to nineteen.
    EXPECT_EQ(Pack(Bytes(16, 0x90)).size(), 19u);
}

TEST(SysExPack, LengthsFollowTheGroupRule)
{
    struct Case {
        int n, packed, unpackedOfN;
    };
    const Case cases[] = {
        {0, 0, 0}, {1, 2, 0}, {2, 3, 1}, {6, 7, 5}, {7, 8, 6}, {8, 10, 7}, {9, 11, 7}, {14, 16, 12}, {16, 19, 14},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackedLength(c.n), c.packed) << c.n;
        EXPECT_EQ(UnpackedLength(c.n), c.unpackedOfN) << c.n;
    }
    EXPECT_EQ(PackedLength(-3), 0);
    EXPECT_EQ(PackedLength(0x7FFFFFFF), 0);   // would not fit an int
    EXPECT_EQ(UnpackedLength(-1), 0);
}

TEST(SysExPack, UnpackInvertsPackForEveryLengthUpTo300)
{
    uint32_t state = 0x2468ACE1u;
    for (int n = 0; n <= 300; ++n) {
        Bytes data(static_cast<size_t>(n));
        for (auto& b : data) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(state >> 24);
        }
        const Bytes packed = Pack(data);
        ASSERT_EQ(static_cast<int>(packed.size()), PackedLength(n)) << n;
        for (uint8_t b : packed) ASSERT_LT(b, 0x80) << "packed byte with its top bit, n=" << n;
        ASSERT_EQ(Unpack(packed), data) << n;
    }
}

TEST(SysExPack, WorksInPlaceAndLeavesTheDestinationAloneOnEmptyInput)
{
    uint8_t buffer[16] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87};
    ASSERT_EQ(PackSysExData(buffer, 8, buffer), 10);
    const uint8_t packed[10] = {0x7F, 0, 1, 2, 3, 4, 5, 6, 0x40, 7};
    EXPECT_EQ(0, memcmp(buffer, packed, 10));
    ASSERT_EQ(UnpackSysExData(buffer, 10, buffer), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], 0x80 + i);

    uint8_t untouched[2] = {0xAA, 0xBB};
    EXPECT_EQ(PackSysExData(buffer, 0, untouched), 0);
    EXPECT_EQ(UnpackSysExData(buffer, 0, untouched), 0);
    // A last group of one packed byte gives nothing.
    EXPECT_EQ(UnpackSysExData(buffer, 1, untouched), 0);
    EXPECT_EQ(untouched[0], 0xAA);
    EXPECT_EQ(untouched[1], 0xBB);
}

TEST(SysExPack, OverlappingSourceAndDestinationGiveTheSeparateResult)
{
    // The destination shifted either way over the source, across whole and
    // part groups.
    Bytes data(23);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x75 + 13 * i);
    const Bytes packed = Pack(data);
    auto inPlace = [](int (*convert)(const uint8_t*, int, uint8_t*), const Bytes& in, int shift) {
        Bytes buffer(64, 0xEE);
        const auto from = buffer.begin() + 20;
        std::copy(in.begin(), in.end(), from);
        const int n = convert(&*from, static_cast<int>(in.size()), &*(from + shift));
        return Bytes(from + shift, from + shift + std::max(n, 0));
    };
    for (int shift : {-5, -1, 1, 3, 9}) {
        EXPECT_EQ(inPlace(PackSysExData, data, shift), packed) << shift;
        EXPECT_EQ(inPlace(UnpackSysExData, packed, shift), data) << shift;
    }
}

TEST(SysExPack, UnpackKeepsAStrayTopBit)
{
    // Data bytes are not masked: a packed byte that carries bit 7 keeps it.
    const Bytes packed = {0x00, 0x85, 0x06};
    EXPECT_EQ(Unpack(packed), (Bytes{0x85, 0x06}));
}
