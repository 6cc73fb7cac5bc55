/*
 * Checks how a chunk (four id bytes, a big-endian 32-bit body size, then the body) is written to
 * and read from a byte stream. Both directions work at the stream's current position, so chunks
 * can follow other data or each other. Failed reads throw an int, which ReadError turns into a
 * value the tests can compare.
 */
#include "core/chunks/orva_chunk.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using sq::COrvaChunk;
using sq::MakeChunkId;

namespace {

std::vector<uint8_t> Bytes(const CByteStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}

// Hands over exactly strlen bytes from malloc, without the terminating zero; the chunk that
// receives the block through SetData becomes responsible for releasing it.
uint8_t* MallocCopy(const char* text)
{
    const size_t n = std::strlen(text);
    auto* p = static_cast<uint8_t*>(std::malloc(n));
    std::memcpy(p, text, n);
    return p;
}

// A chunk that parses gives 0, so an input that is wrongly accepted also fails the comparison with
// an error code.
int ReadError(const std::vector<uint8_t>& bytes)
{
    CByteStream in(bytes.data(), static_cast<int>(bytes.size()));
    try {
        COrvaChunk chunk(in);
    } catch (int code) {
        return code;
    }
    return 0;
}

} // namespace

TEST(OrvaChunk, IdsAreTheCharactersBigEndian)
{
    EXPECT_EQ(MakeChunkId('M', 'M', 'M', 'D'), 0x4D4D4D44u);
    EXPECT_EQ(MakeChunkId('M', 'T', 'R', uint8_t(3)), 0x4D545203u);
}

TEST(OrvaChunk, WriteInTheMiddleOfAStreamPatchesTheSizeAndReadsBack)
{
    CByteStream out;
    out.WriteByte(0xEE);  // data before the chunk
    COrvaChunk chunk(MakeChunkId('S', 'P', 'Z', '3'));
    chunk.SetData(MallocCopy("abc"), 3);
    chunk.Write(out);
    // 1 byte in front + 4 id + 4 size + 3 body = 12.
    EXPECT_EQ(out.GetPosition(), 12);
    const std::vector<uint8_t> expected = {0xEE, 'S', 'P', 'Z', '3', 0, 0, 0, 3, 'a', 'b', 'c'};
    EXPECT_EQ(Bytes(out), expected);

    // Back to offset 1, past the 0xEE byte, so that reading starts on the id.
    out.Seek(0, 1);
    COrvaChunk back(out);
    EXPECT_EQ(back.GetId(), chunk.GetId());
    ASSERT_EQ(back.GetSize(), 3u);
    EXPECT_EQ(std::memcmp(back.GetData(), "abc", 3), 0);
    EXPECT_TRUE(out.IsAtEnd());
}

TEST(OrvaChunk, EmptyBodyReadsAsNoBodyAndTheNextChunkFollows)
{
    const std::vector<uint8_t> bytes = {'A', 'A', 'A', 'A', 0, 0, 0, 0, 'B', 'B', 'B', 'B', 0, 0, 0, 1, 7};
    CByteStream in(bytes.data(), static_cast<int>(bytes.size()));
    COrvaChunk first(in);
    EXPECT_EQ(first.GetSize(), 0u);
    EXPECT_EQ(first.GetData(), nullptr);
    COrvaChunk second(in);
    EXPECT_EQ(second.GetId(), MakeChunkId('B', 'B', 'B', 'B'));
    ASSERT_EQ(second.GetSize(), 1u);
    EXPECT_EQ(second.GetData()[0], 7);
}

TEST(OrvaChunk, HostileHeadersAreRefusedWithReadPastEnd)
{
    // Truncated header, a size one past the data, and a size near 4 GiB
    // that must be refused before anything is allocated for it.
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'A', 'B', 'C'},
        {'A', 'B', 'C', 'D', 0, 0, 0},
        {'A', 'B', 'C', 'D', 0, 0, 0, 2, 1},
        {'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xF0, 1, 2, 3},
        {'A', 'B', 'C', 'D', 0x80, 0, 0, 0},
    };
    // The last case declares 0x80000000 bytes, which is negative as a signed 32-bit number and
    // would slip through a signed "size > remaining" test.
    for (const auto& c : cases) EXPECT_EQ(ReadError(c), sq::kErrReadPastEnd) << c.size();
}

TEST(OrvaChunk, SetDataReplacesAndReleasesTheOldBody)
{
    COrvaChunk chunk(1);
    chunk.SetData(MallocCopy("first"), 5);
    chunk.SetDataCopy(reinterpret_cast<const uint8_t*>("xy"), 2);
    EXPECT_EQ(chunk.GetSize(), 2u);
    chunk.SetData(nullptr, 0);
    EXPECT_EQ(chunk.GetData(), nullptr);
    CByteStream out;
    chunk.Write(out);
    // Without a body the 8 header bytes are still written.
    EXPECT_EQ(out.GetSize(), 8);
}
