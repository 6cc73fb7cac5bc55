#include "sound/audio_stream.h"
#include "sound/iff_chunk_reader.h"
#include "sound/tests/support/aiff_test_image.h"

#include <gtest/gtest.h>

#include <vector>

using aiff_test::Bytes;
using aiff_test::Chunk;

namespace {

Bytes Counting(int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(i));
    return b;
}

} // namespace

TEST(MemorySource, HandsOutItsBytesAndFlagsTheEnd)
{
    const Bytes data = Counting(6);
    CMemorySource s(data.data(), 6);
    EXPECT_EQ(s.GetSize(), 6);
    EXPECT_EQ(s.GetByte(), 0);
    EXPECT_EQ(s.ReadU16BE(), 0x0102);
    EXPECT_EQ(s.Tell(), 3);
    uint8_t out[8] = {};
    EXPECT_EQ(s.Read(out, 8), 3);  // what is left, then the end
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[2], 5);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_FALSE(s.HasError());
    EXPECT_EQ(s.GetByte(), -1);
    EXPECT_EQ(s.Read(out, 1), 0);
    EXPECT_EQ(s.Read(nullptr, 1), -1);

    // A rewind clears the end and starts again.
    EXPECT_EQ(s.Rewind(), 0);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.ReadU32BE(), 0x00010203);
    // A missing byte in a 32-bit value answers -1.
    EXPECT_EQ(s.ReadU32BE(), -1);
}

TEST(MemorySource, SkipAndSeekMoveInsideAndPastTheBuffer)
{
    const Bytes data = Counting(200);
    CMemorySource s(data.data(), 200);
    EXPECT_EQ(s.GetByte(), 0);  // fills the buffer
    EXPECT_EQ(s.Skip(9), 0);
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(s.GetByte(), 10);
    EXPECT_EQ(s.Skip(-1), -1);
    EXPECT_EQ(s.Seek(150), 0);
    EXPECT_EQ(s.Tell(), 150);
    EXPECT_EQ(s.GetByte(), 150);
    EXPECT_EQ(s.Seek(20), 0);
    EXPECT_EQ(s.GetByte(), 20);
    // Skipping past the end succeeds; the next byte is missing.
    EXPECT_EQ(s.Skip(1000), 0);
    EXPECT_EQ(s.GetByte(), -1);
    EXPECT_TRUE(s.AtEnd());
    // A seek clears the end flag.
    EXPECT_EQ(s.Seek(199), 0);
    EXPECT_EQ(s.GetByte(), 199);
    EXPECT_EQ(s.Unsupported(7), -1);
}

TEST(MemorySource, EmptyOrMissingData)
{
    CMemorySource none(nullptr, 10);
    EXPECT_EQ(none.GetSize(), -1);
    EXPECT_EQ(none.GetByte(), -1);
    const uint8_t one = 1;
    CMemorySource empty(&one, 0);
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.GetByte(), -1);
}

TEST(IffChunkReader, FindsAChunkPastAnOddOneAndItsPad)
{
    Bytes image = Chunk("ODD ", Bytes{1, 2, 3});
    const Bytes want = Chunk("WANT", Bytes{9, 8, 7, 6});
    image.insert(image.end(), want.begin(), want.end());
    ASSERT_EQ(image.size(), 8u + 4u + 8u + 4u);

    CMemorySource s(image.data(), static_cast<int64_t>(image.size()));
    CIffChunkReaderBE r(&s);
    EXPECT_EQ(r.FindChunk("WANT"), 4);
    EXPECT_EQ(r.TellInBody(), 0);
    EXPECT_EQ(r.ReadU16(), 0x0908);
    EXPECT_EQ(r.ReadByte(), 7);
    EXPECT_EQ(r.TellInBody(), 3);
    uint8_t out[4] = {};
    EXPECT_EQ(r.ReadBody(out, 4), 1);  // never past the body
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(r.ReadByte(), -1);
    // Back into the body.
    EXPECT_EQ(r.SeekBody(1), 0);
    EXPECT_EQ(r.ReadByte(), 8);
    EXPECT_EQ(r.SeekBody(100), 0);  // clamped to the end of the body
    EXPECT_EQ(r.ReadByte(), -1);
    // Nothing further.
    EXPECT_EQ(r.SkipRest(), 0);
    EXPECT_EQ(r.FindChunk("MORE"), -1);
}

TEST(IffChunkReader, RefusesABodyThatPassesTheEnd)
{
    const Bytes image = Chunk("BIG ", Bytes{1, 2}, 3);  // claims one byte more than there is
    CMemorySource s(image.data(), static_cast<int64_t>(image.size()));
    CIffChunkReaderBE r(&s);
    EXPECT_EQ(r.FindChunk("BIG "), -1);
    CIffChunkReaderBE fresh(&s);
    EXPECT_EQ(fresh.SeekBody(0), -1);  // no chunk yet
}

TEST(ChunkBodyStream, WalksTheChunksInsideABody)
{
    Bytes inner = Chunk("AAAA", Bytes{1});
    const Bytes b = Chunk("BBBB", Bytes{5, 6});
    inner.insert(inner.end(), b.begin(), b.end());
    const Bytes image = Chunk("OUTR", inner);
    const Bytes trailing = Chunk("BBBB", Bytes{7, 7});
    Bytes file = image;
    file.insert(file.end(), trailing.begin(), trailing.end());

    CMemorySource s(file.data(), static_cast<int64_t>(file.size()));
    CIffChunkReaderBE outer(&s);
    ASSERT_EQ(outer.FindChunk("OUTR"), static_cast<int64_t>(inner.size()));
    CChunkBodyStream body(&outer);
    EXPECT_EQ(body.GetSize(), static_cast<int64_t>(inner.size()));
    CIffChunkReaderBE chunks(&body);
    EXPECT_EQ(chunks.FindChunk("BBBB"), 2);
    EXPECT_EQ(chunks.ReadU16(), 0x0506);
    // The chunk after the body is out of reach of the inner walk.
    EXPECT_EQ(chunks.SkipRest(), 0);
    EXPECT_EQ(chunks.FindChunk("BBBB"), -1);
    // A seek back into the body finds the first chunk again.
    EXPECT_EQ(chunks.SeekAbs(0), 0);
    EXPECT_EQ(chunks.FindChunk("AAAA"), 1);
    EXPECT_EQ(chunks.ReadByte(), 1);
}
