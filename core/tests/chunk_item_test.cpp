/*
 * Checks the storage layer that keeps data as elements of a four-byte id, a four-byte big-endian
 * length and a body. The expected bytes are built by hand with small helpers, so a writer and a
 * reader that are wrong in the same way cannot pass together. The buffer tests come first because
 * the element and sequence tests move their data through that buffer and its position. Failure
 * shows in two ways: the buffer throws an int, while elements and sequences return 0 and keep what
 * was read before.
 */
#include "core/chunks/chunk_item.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an element without the code under test. A body of three bytes gets the length 0 0 0 3 and
// makes 11 bytes in all. The id is copied as it stands, so it must have four characters.
Bytes Element(const std::string& id, const Bytes& body)
{
    Bytes b(id.begin(), id.end());
    const uint32_t n = static_cast<uint32_t>(body.size());
    b.insert(b.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes the whole buffer whatever its position, so it works right after writing, when the position
// is at the end.
Bytes Contents(const CChunkBuffer& b) { return Bytes(b.GetData(), b.GetData() + b.GetSize()); }

constexpr uint32_t kIdA = MakeChunkId('A', 'A', 'A', 'A');
constexpr uint32_t kIdB = MakeChunkId('B', 'B', 'B', 'B');

// A container of two kinds, as the file containers are built.
struct TwoKinds {
    std::unique_ptr<CTypedChunk<kIdA>> a;
    std::unique_ptr<CTypedChunk<kIdB>> b;
    // Drops both elements first, so one object can serve several reads and a kind counts as held
    // only within the current input. The unique pointers own what the callback creates, while e
    // only points at it; elements made before a failure therefore stay.
    int Read(const Bytes& in, int mode)
    {
        a.reset();
        b.reset();
        return ReadChunkSequence(in.data(), in.size(), mode, [this](uint32_t id, CChunkItem*& e) {
            if (id == kIdA) {
                // For a second element of the same kind e is left alone, and the sequence read
                // then fails in both modes.
                if (a) return ChunkSlot::Held;
                a = std::make_unique<CTypedChunk<kIdA>>();
                e = a.get();
                return ChunkSlot::Ready;
            }
            if (id == kIdB) {
                if (b) return ChunkSlot::Held;
                b = std::make_unique<CTypedChunk<kIdB>>();
                e = b.get();
                return ChunkSlot::Ready;
            }
            return ChunkSlot::Unknown;
        });
    }
};

} // namespace

TEST(ChunkBufferTest, WritesAndReadsBigEndianAndThrowsMinusOneAtTheEnd)
{
    CChunkBuffer b;
    EXPECT_EQ(b.GetData(), nullptr);
    b.WriteDword(0x01020304);
    b.WriteByte(0xAB);
    EXPECT_EQ(Contents(b), (Bytes{1, 2, 3, 4, 0xAB}));
    EXPECT_TRUE(b.IsAtEnd());
    // Writing leaves the position behind the last byte, so it has to go back to 0 before anything
    // can be read.
    b.Seek(0, 0);
    EXPECT_EQ(b.PeekId(), 0x01020304u);
    EXPECT_EQ(b.GetPos(), 0u);
    EXPECT_EQ(b.ReadDword(), 0x01020304u);
    EXPECT_THROW(b.PeekId(), int);
    uint8_t two[2] = {};
    try {
        b.Read(two, 2);
        FAIL();
    } catch (int e) {
        EXPECT_EQ(e, -1);
    }
    EXPECT_EQ(b.GetPos(), 4u); // nothing consumed by the failed read
    EXPECT_EQ(b.ReadByte(), 0xAB);
    EXPECT_THROW(b.ReadByte(), int);
}

TEST(ChunkBufferTest, AppendOverwritesInsideAndGrowsOnlyPastTheEnd)
{
    CChunkBuffer b;
    const uint8_t five[] = {1, 2, 3, 4, 5};
    b.Append(five, 5);
    // Two bytes at position 1 lie inside the five, so they replace 2 and 3 and the size stays 5.
    b.Seek(0, 1);
    const uint8_t two[] = {9, 9};
    b.Append(two, 2);
    EXPECT_EQ(Contents(b), (Bytes{1, 9, 9, 4, 5}));
    // From position 4 the first byte replaces the 5 and the second falls past the end, so the size
    // grows from 5 to 6.
    b.Seek(0, 4);
    b.Append(two, 2);
    EXPECT_EQ(Contents(b), (Bytes{1, 9, 9, 4, 9, 9}));
    EXPECT_EQ(b.GetPos(), 6u);
    // Appending its own bytes past its end.
    b.Seek(0, 4);
    // The source is the buffer's own memory, which growing from 6 to 10 bytes may move, and it
    // overlaps the target. The six bytes must arrive as they were before the call.
    b.Append(b.GetData(), 6);
    EXPECT_EQ(Contents(b), (Bytes{1, 9, 9, 4, 1, 9, 9, 4, 9, 9}));
}

TEST(ChunkBufferTest, SeekStopsAtTheEnds)
{
    // Origin 0 counts from the start, 1 from the current position and 2 backwards from the end;
    // another origin leaves the position as it is. With 10 bytes, origin 2 and offset 3 give 7,
    // and offset 11 stops at 0.
    struct Case { uint32_t start; int origin; uint32_t offset; uint32_t expected; };
    // In 32 bits 2 + 0xFFFFFFFF wraps round to 1, so the row that expects 10 fails if the plain
    // sum is used.
    const Case cases[] = {
        {2, 0, 3, 3}, {2, 0, 99, 10}, {2, 1, 3, 5}, {2, 1, 8, 10}, {2, 1, 0xFFFFFFFF, 10},
        {2, 2, 3, 7}, {2, 2, 10, 0}, {2, 2, 11, 0}, {2, 7, 1, 2},
    };
    CChunkBuffer b;
    const Bytes ten(10, 0);
    b.SetData(ten.data(), 10);
    for (const Case& c : cases) {
        b.Seek(0, c.start);
        b.Seek(c.origin, c.offset);
        EXPECT_EQ(b.GetPos(), c.expected) << c.origin << " " << c.offset;
    }
}

TEST(ChunkBufferTest, CopyRewindsAssignmentKeepsThePositionEqualityIgnoresIt)
{
    CChunkBuffer a;
    const uint8_t bytes[] = {1, 2, 3};
    a.SetData(bytes, 3);
    EXPECT_EQ(a.GetPos(), 0u);
    a.Seek(0, 2);
    CChunkBuffer copy(a);
    EXPECT_EQ(copy.GetPos(), 0u);
    CChunkBuffer assigned;
    assigned = a;
    EXPECT_EQ(assigned.GetPos(), 2u);
    EXPECT_TRUE(copy == a);
    EXPECT_TRUE(CChunkBuffer() == CChunkBuffer());
    CChunkBuffer other;
    other.SetData(bytes, 2);
    EXPECT_TRUE(other != a);
    a.SetData(nullptr, 0);
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_TRUE(a == CChunkBuffer());
}

TEST(ChunkBufferTest, ReadIntoRefusesMoreThanIsLeft)
{
    CChunkBuffer in;
    const uint8_t bytes[] = {1, 2, 3};
    in.SetData(bytes, 3);
    CChunkBuffer out;
    // Three bytes are left and four are asked for. Neither buffer changes, so the next read still
    // starts at 0.
    EXPECT_THROW(in.ReadInto(out, 4), int);
    EXPECT_EQ(out.GetSize(), 0u);
    in.ReadInto(out, 2);
    EXPECT_EQ(Contents(out), (Bytes{1, 2}));
    EXPECT_EQ(in.GetPos(), 2u);
}

// Set returns 1 when it stores a value and 0 when it refuses it, in which case the old value
// stays.
TEST(ChunkParseModeTest, SetRefusesTwoAndMoreAndOthersThanZeroAndOneThrowOnUse)
{
    CChunkParseMode m;
    EXPECT_EQ(m.Get(), 0);
    EXPECT_TRUE(m.IsStrict());
    EXPECT_EQ(m.Set(1), 1);
    EXPECT_FALSE(m.IsStrict());
    EXPECT_EQ(m.Set(2), 0);
    EXPECT_EQ(m.Get(), 1);
    EXPECT_EQ(m.Set(-1), 1); // stored, but refused where it is used
    EXPECT_THROW(m.IsStrict(), int);
}

TEST(ChunkItemTest, ElementWritesAndReadsBack)
{
    CChunkItem e(kIdA);
    const uint8_t body[] = {7, 8, 9};
    EXPECT_EQ(e.SetBody(body, 3), 1);
    CChunkBuffer out;
    // A byte in front shows that the element goes in at the current position and can be read from
    // an offset of 1.
    out.WriteByte(0xEE);
    EXPECT_EQ(e.WriteElement(out), 1);
    EXPECT_EQ(Contents(out), Cat({{0xEE}, Element("AAAA", {7, 8, 9})}));

    out.Seek(0, 1);
    CChunkItem r;
    EXPECT_EQ(r.ReadElement(out), 1);
    EXPECT_EQ(r.GetId(), kIdA);
    EXPECT_EQ(Contents(r.GetBody()), (Bytes{7, 8, 9}));
    EXPECT_TRUE(out.IsAtEnd());
}

// The length says 3 but two bytes follow. Id and length are consumed by then, which puts the
// position at 4 + 4 = 8.
TEST(ChunkItemTest, ASizeBeyondTheInputFailsAndKeepsTheId)
{
    Bytes in = Element("AAAA", {1, 2, 3});
    in.pop_back();
    CChunkBuffer b;
    b.SetData(in.data(), static_cast<uint32_t>(in.size()));
    CChunkItem e;
    EXPECT_EQ(e.ReadElement(b), 0);
    EXPECT_EQ(e.GetId(), kIdA);
    EXPECT_EQ(e.GetBodySize(), 0u);
    EXPECT_EQ(b.GetPos(), 8u);

    // In 32 bits 8 + 0xFFFFFFFF wraps to 7 and would seem to fit, so the length has to be held
    // against the bytes that are left.
    const Bytes huge = {'A', 'A', 'A', 'A', 0xFF, 0xFF, 0xFF, 0xFF, 1};
    b.SetData(huge.data(), static_cast<uint32_t>(huge.size()));
    EXPECT_EQ(e.ReadElement(b), 0);
}

TEST(ChunkItemTest, ATypedElementRefusesABodyReadUnderAnotherId)
{
    const Bytes in = Element("BBBB", {1});
    CChunkBuffer b;
    b.SetData(in.data(), static_cast<uint32_t>(in.size()));
    CTypedChunk<kIdA> a;
    EXPECT_EQ(a.ReadElement(b), 0);
    EXPECT_EQ(a.GetBodySize(), 0u);
}

TEST(ChunkSequenceTest, ReadsFollowTheRulesOfRepeatsUnknownIdsAndTails)
{
    const Bytes a = Element("AAAA", {1, 2});
    const Bytes b = Element("BBBB", {3});
    const Bytes unknown = Element("ZZZZ", {4, 4, 4});
    struct Case { const char* what; Bytes in; int strict, lenient; };
    // Strict is mode 0, lenient mode 1. The results differ only in the rows with an unknown id.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"one element", a, 1, 1},
        {"both, any order", Cat({b, a}), 1, 1},
        {"a repeated kind", Cat({a, b, a}), 0, 0},
        {"unknown between", Cat({a, unknown, b}), 0, 1},
        {"only unknown", unknown, 0, 1},
        {"a short tail", Cat({a, {'B', 'B', 'B'}}), 0, 0},
        {"a cut id and size", Cat({a, {'B', 'B', 'B', 'B', 0, 0}}), 0, 0},
        {"a body past the end", Cat({a, Bytes(b.begin(), b.end() - 1)}), 0, 0},
        {"an empty body", Element("AAAA", {}), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoKinds k;
        EXPECT_EQ(k.Read(c.in, 0), c.strict);
        EXPECT_EQ(k.Read(c.in, 1), c.lenient);
        // An invalid mode fails where strict mode fails: an unknown id throws.
        EXPECT_EQ(k.Read(c.in, -1), c.strict);
    }

    // A failed read keeps what came before the failure.
    TwoKinds k;
    EXPECT_EQ(k.Read(Cat({a, b, a}), 0), 0);
    ASSERT_TRUE(k.a);
    EXPECT_EQ(Contents(k.a->GetBody()), (Bytes{1, 2}));
    ASSERT_TRUE(k.b);
}

TEST(ChunkSequenceTest, WriteSkipsMissingAndEmptyElementsAndPassesTheMode)
{
    CTypedChunk<kIdA> a;
    CTypedChunk<kIdB> b;
    const uint8_t body[] = {5};
    b.SetBody(body, 1);
    CChunkBuffer out;
    EXPECT_EQ(WriteChunkSequence(out, 1, {nullptr, &a, &b}), 1);
    EXPECT_EQ(Contents(out), Element("BBBB", {5}));
    EXPECT_EQ(b.GetParseMode().Get(), 1);
    EXPECT_EQ(a.GetParseMode().Get(), 0); // not written, not touched
}
