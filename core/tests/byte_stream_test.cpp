/*
 * Pins how CByteStream moves its position, grows, and owns or borrows its bytes. Each test builds
 * its own streams and checks size, position and contents after each kind of step, often by
 * comparing block addresses to tell a copy from a handover. Positions carry over from one call to
 * the next, so the order of the calls within a test matters.
 */
#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(ByteStream, ReadPastEndCopiesWhatIsLeftAndThrows)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    CByteStream s(bytes, 6);
    s.Seek(0, 4);
    uint8_t out[4] = {9, 9, 9, 9};
    try {
        s.Read(out, 4);
        FAIL() << "expected a throw";
    } catch (int code) {
        EXPECT_EQ(code, sq::kErrReadPastEnd);
    }
    // From position 4 of 6 only two of the four bytes asked for are left: they arrive, and the
    // rest of the buffer keeps its 9s.
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_TRUE(s.IsAtEnd());
    // Also with nothing left at all.
    EXPECT_THROW(s.ReadByte(), int);
}

TEST(ByteStream, SeekClampsAndAnswersTheUnclampedPosition)
{
    CByteStream s(4);
    struct Case { int origin, offset, result, position; };
    // Each case starts where the one before ended. Origin 2 counts back from the end: 4 - 10
    // answers -6 and lands on 0. Origin 1 counts from the position: 3 + 5 answers 8 and stops at
    // 4. The unknown origin 7 moves nothing and answers the position, 2.
    const Case cases[] = {
        {2, 10, -6, 0}, {0, 3, 3, 3}, {1, 5, 8, 4}, {1, -2, 2, 2}, {7, 1, 2, 2}, {0, -1, -1, 0}, {2, 0, 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.Seek(c.origin, c.offset), c.result) << c.origin << "," << c.offset;
        EXPECT_EQ(s.GetPosition(), c.position);
    }
}

TEST(ByteStream, BigEndianWritesAndReadsRoundTrip)
{
    CByteStream s;
    s.WriteByte(0x12);
    s.WriteWordBE(0x3456);
    s << 0x789ABCDEu;
    s.WriteString("MMMD");
    // 1 + 2 + 4 + 4 bytes: WriteString adds no length and no closing zero.
    ASSERT_EQ(s.GetSize(), 11);
    const uint8_t expected[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 'M', 'M', 'M', 'D'};
    EXPECT_EQ(std::memcmp(s.GetData(), expected, 11), 0);
    s.Rewind();
    EXPECT_EQ(s.ReadByte(), 0x12);
    EXPECT_EQ(s.ReadWordBE(), 0x3456);
    uint32_t d = 0;
    s >> d;
    EXPECT_EQ(d, 0x789ABCDEu);
}

TEST(ByteStream, GrowsToExactlyTheBytesUsedAndOverwritesInPlace)
{
    // The size given counts as data with the position at its start, so the four bytes written next
    // overwrite two and add two.
    CByteStream s(2);
    EXPECT_EQ(s.GetSize(), 2);
    s.WriteDwordBE(1);
    EXPECT_EQ(s.GetSize(), 4);
    s.Seek(0, 1);
    s.WriteByte(0xAA); // inside the data: no growth
    EXPECT_EQ(s.GetSize(), 4);
    for (int i = 0; i < 1000; ++i) s.WriteByte(static_cast<uint8_t>(i));
    // The single byte written at 1 left the position at 2, and the 1000 writes run on from there.
    // Any spare capacity must not show in the size.
    EXPECT_EQ(s.GetSize(), 2 + 1000);
}

TEST(ByteStream, WritingPastLentBytesMovesToOwnBufferAndLeavesThemAlone)
{
    uint8_t lent[2] = {7, 8};
    CByteStream s(lent, 2, false);
    s.Seek(0, 2);
    s.WriteByte(9);
    EXPECT_TRUE(s.OwnsData());
    EXPECT_NE(s.GetData(), lent);
    EXPECT_EQ(s.GetData()[0], 7);
    EXPECT_EQ(s.GetData()[2], 9);
    EXPECT_EQ(lent[1], 8);
}

TEST(ByteStream, WriteSpaceGrowsLikeAWriteAndLeavesTheFillingToTheCaller)
{
    uint8_t lent[3] = {1, 2, 3};
    CByteStream s(lent, 3, false);
    s.Seek(0, 2);
    // From position 2 of 3, four bytes cover the last lent byte and add three, which makes 6. The
    // lent array must still hold its 3 afterwards.
    uint8_t* space = s.WriteSpace(4);   // past lent bytes: moves to a block of its own
    EXPECT_TRUE(s.OwnsData());
    std::memcpy(space, "\x0A\x0B\x0C\x0D", 4);
    EXPECT_EQ(s.GetSize(), 6);
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(std::memcmp(s.GetData(), "\x01\x02\x0A\x0B\x0C\x0D", 6), 0);
    EXPECT_EQ(lent[2], 3);
    s.Seek(0, 1);
    s.WriteSpace(2)[1] = 0xEE;          // inside the data: no growth
    EXPECT_EQ(s.GetSize(), 6);
    EXPECT_EQ(s.GetData()[2], 0xEE);
}

TEST(ByteStream, AppendStreamTakesAnOwnedImageOnlyIntoAnEmptyStream)
{
    CByteStream image;
    image.WriteDwordBE(0x01020304);
    // Kept from before the append, as the image no longer has the block afterwards.
    const uint8_t* block = image.GetData();
    CByteStream out;
    out.AppendStream(image);            // empty: the block changes hands
    EXPECT_EQ(out.GetData(), block);
    EXPECT_EQ(out.GetSize(), 4);
    EXPECT_EQ(out.GetPosition(), 4);
    EXPECT_EQ(image.GetSize(), 0);
    out.WriteByte(5);
    EXPECT_EQ(out.GetData()[4], 5);

    CByteStream more;
    more.WriteWordBE(0x0607);
    out.AppendStream(more);             // not empty: copied after the bytes there
    EXPECT_EQ(out.GetSize(), 7);
    EXPECT_EQ(out.GetData()[6], 7);
    EXPECT_EQ(more.GetSize(), 2);

    uint8_t lent[2] = {8, 9};
    CByteStream view(lent, 2, false);
    CByteStream copy;
    copy.AppendStream(view);            // lent bytes are copied, never taken
    EXPECT_NE(copy.GetData(), lent);
    EXPECT_EQ(copy.GetData()[1], 9);
    EXPECT_EQ(view.GetData(), lent);
}

TEST(ByteStream, DetachHandsTheBytesOver)
{
    CByteStream s;
    s.WriteDwordBE(0x01020304);
    uint8_t* data = s.Detach();
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_TRUE(s.OwnsData());
    EXPECT_EQ(data[3], 4);
    // Detach passes ownership to the caller, who must release the block with std::free, not
    // delete[].
    std::free(data);
}

TEST(ByteStream, SwapBytes)
{
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
}
