/*
 * Checks that stream PCM entries and the SPZ5 element holding them survive a trip to bytes and
 * back, and that bad input is refused at the right step. Raw input is built by hand: StoredEntry
 * makes one entry with its 24-byte header, and Element wraps a body in a four-byte id and a
 * big-endian size. Entry goes the other way and fills an object through its setters. Tests of the
 * file class call Read before GetEntries, or SetEntries before Write, with 0 for a strict read and
 * 1 for a lenient one.
 */
#include "formats/stream_pcm_set_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(const CChunkBuffer& b) { return Bytes(b.GetData(), b.GetData() + b.GetSize()); }

// The size counts the body alone, most significant byte first: a body of 77 bytes gives 00 00 00
// 4D. An odd body gets no pad byte.
Bytes Element(const char* id, const Bytes& body)
{
    Bytes b(id, id + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(n >> s));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length is written as given and not taken from data, so a case can claim more bytes than it
// carries.
Bytes StoredEntry(uint8_t id, uint32_t length, const Bytes& data)
{
    Bytes b = {id, 'w'};
    // Fills bytes 1 to 16, the name, with zeros after the 'w', so that the length starts at byte
    // 17.
    b.resize(17, 0);
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(length >> s));
    b.insert(b.end(), {0x20, 0x1F, 0x40}); // ADPCM mono, 8000 Hz
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Parity of the id picks the flags, so a mixed list covers both: id 1 is mono with sub-format 1,
// id 2 is stereo with sub-format 0.
CStreamPcmEntry Entry(uint8_t id, const char* name, const Bytes& data, uint16_t rate)
{
    CStreamPcmEntry e;
    e.SetId(id);
    e.SetName(name);
    e.SetStereo(id % 2 == 0);
    e.SetCoding(2);
    e.SetSubFormat(id % 2);
    e.SetRate(rate);
    if (!data.empty()) {
        EXPECT_EQ(e.SetData(data.data(), static_cast<uint32_t>(data.size())), 1);
    }
    return e;
}

} // namespace

TEST(StreamPcmEntryTest, FieldsAreStoredInTheirBits)
{
    // 0x85 is odd, hence mono and sub-format 1. The name has 17 letters, one more than an entry
    // keeps.
    CStreamPcmEntry e = Entry(0x85, "SeventeenCharName", {1, 2, 3}, 65535);
    EXPECT_EQ(e.GetId(), 5);
    EXPECT_STREQ(e.GetName(), "SeventeenCharNam");
    EXPECT_FALSE(e.IsStereo());
    EXPECT_EQ(e.GetCoding(), 2);
    EXPECT_EQ(e.GetSubFormat(), 1);
    EXPECT_EQ(e.GetRate(), 65535);
    EXPECT_EQ(e.GetLength(), 3u);
    CChunkBuffer b;
    ASSERT_EQ(e.Write(b), 1);
    const Bytes bytes = Contents(b);
    ASSERT_EQ(bytes.size(), 27u);
    EXPECT_EQ(bytes[0], 0x05); // only the low 7 bits of the value are taken
    // Coding 2 sits above the low four bits (0x20) and sub-format 1 is bit 0; mono adds nothing.
    EXPECT_EQ(bytes[21], 0x21);
    EXPECT_EQ(bytes[22], 0xFF);
    EXPECT_EQ(bytes[23], 0xFF);
    e.SetCoding(0xFF);
    e.SetStereo(true);
    EXPECT_EQ(e.GetCoding(), 7);
    EXPECT_EQ(e.GetSubFormat(), 1);

    // Bit 7 of a stored id byte stays as it was.
    CStreamPcmEntry high;
    const Bytes stored = StoredEntry(0x85, 0, {});
    ASSERT_EQ(high.Parse(stored.data(), stored.size()), 1);
    EXPECT_EQ(high.GetId(), 5);
    high.SetId(3);
    CChunkBuffer h;
    ASSERT_EQ(high.Write(h), 1);
    EXPECT_EQ(Contents(h)[0], 0x83);

    // A pointer without a length and a length without a pointer are both refused. Only null with 0
    // is accepted, and it drops the data, which brings the size back to the bare header.
    EXPECT_EQ(e.SetData(bytes.data(), 0), 0);
    EXPECT_EQ(e.SetData(nullptr, 2), 0);
    EXPECT_EQ(e.SetData(nullptr, 0), 1);
    EXPECT_EQ(e.GetLength(), 0u);
    EXPECT_EQ(e.GetSize(), 24u);
}

TEST(StreamPcmEntryTest, ParseChecksTheLengthAgainstTheBytesLeft)
{
    struct Case { const char* what; Bytes in; int result; uint32_t dataSize; };
    // In 32 bits, 24 + 0xFFFFFFFF wraps to 23, so a check that adds header and length that way
    // would let the 4 GiB case through.
    const Case cases[] = {
        {"no data", StoredEntry(1, 0, {}), 1, 0},
        {"some data", StoredEntry(1, 2, {9, 9}), 1, 2},
        {"data cut", StoredEntry(1, 3, {9, 9}), 0, 0},
        {"a 4 GiB length", StoredEntry(1, 0xFFFFFFFF, {9}), 0, 0},
        {"header cut", Bytes(23, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStreamPcmEntry e;
        EXPECT_EQ(e.Parse(c.in.data(), c.in.size()), c.result);
        EXPECT_EQ(e.GetDataSize(), c.dataSize);
    }
    // An entry without data writes back its 24 bytes.
    CStreamPcmEntry e;
    const Bytes empty = StoredEntry(4, 0, {});
    ASSERT_EQ(e.Parse(empty.data(), empty.size()), 1);
    CChunkBuffer b;
    ASSERT_EQ(e.Write(b), 1);
    EXPECT_EQ(Contents(b), empty);
}

TEST(StreamPcmFileTest, AnSz5WritesReadsAndWritesAgainByteIdentical)
{
    // The ids are out of order on purpose of the check below: "Snare", id 2, must come back last,
    // as it was given.
    const CStreamPcmEntryList entries = {Entry(1, "Kick", {1, 2, 3, 4}, 8000), Entry(50, "Pad", {}, 16000), Entry(2, "Snare", {5}, 48000)};
    CStreamPcmFile file;
    ASSERT_EQ(file.SetEntries(entries), 1);
    CChunkBuffer first;
    ASSERT_EQ(file.Write(first, 0), 1);
    EXPECT_EQ(first.GetSize(), 8u + 28 + 24 + 25);
    EXPECT_EQ(std::string(first.GetData(), first.GetData() + 4), "SPZ5");

    CStreamPcmFile read;
    ASSERT_EQ(read.Read(first.GetData(), first.GetSize(), 0), 1);
    CStreamPcmEntryList list;
    ASSERT_EQ(read.GetEntries(list), 1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[2].GetName(), "Snare");
    EXPECT_EQ(list[2].GetRate(), 48000);

    CStreamPcmFile again;
    ASSERT_EQ(again.SetEntries(list), 1);
    CChunkBuffer second;
    ASSERT_EQ(again.Write(second, 0), 1);
    EXPECT_EQ(Contents(second), Contents(first));
}

TEST(StreamPcmFileTest, StrictReadsWantIds1To50)
{
    struct Case { const char* what; Bytes in; int strictRead, strictGet, lenientRead, lenientGet; size_t lenientCount; };
    // Read looks at the elements and GetEntries at what is in them, so a bad id or a cut entry
    // still reads with 1 and fails only on the get. A cut entry fails even when lenient. After a
    // failed Read the entries of one good SPZ5 can still be fetched.
    const Case cases[] = {
        {"id 0", Element("SPZ5", StoredEntry(0, 0, {})), 1, 0, 1, 1, 1},
        {"id 51", Element("SPZ5", Cat({StoredEntry(1, 0, {}), StoredEntry(51, 0, {})})), 1, 0, 1, 1, 2},
        {"ids 1 and 50", Element("SPZ5", Cat({StoredEntry(1, 0, {}), StoredEntry(50, 1, {7})})), 1, 1, 1, 1, 2},
        {"last entry cut", Element("SPZ5", Cat({StoredEntry(1, 0, {}), StoredEntry(2, 5, {7})})), 1, 0, 1, 0, 0},
        {"two SPZ5", Cat({Element("SPZ5", StoredEntry(1, 0, {})), Element("SPZ5", StoredEntry(2, 0, {}))}), 0, 1, 0, 1, 1},
        {"an unknown element", Cat({Element("SPZ5", StoredEntry(1, 0, {})), Element("SPZ3", {1})}), 0, 1, 1, 1, 1},
        {"a short tail", Cat({Element("SPZ5", StoredEntry(1, 0, {})), Bytes{'S'}}), 0, 1, 0, 1, 1},
        {"nothing", {}, 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStreamPcmFile strict;
        EXPECT_EQ(strict.Read(c.in.data(), c.in.size(), 0), c.strictRead);
        // Starts with one entry, so a failing get that cleared the list would show.
        CStreamPcmEntryList kept(1);
        EXPECT_EQ(strict.GetEntries(kept), c.strictGet);
        if (c.strictGet == 0) {
            EXPECT_EQ(kept.size(), 1u) << "the caller's list is left as it was";
        }
        CStreamPcmFile lenient;
        EXPECT_EQ(lenient.Read(c.in.data(), c.in.size(), 1), c.lenientRead);
        CStreamPcmEntryList list;
        EXPECT_EQ(lenient.GetEntries(list), c.lenientGet);
        EXPECT_EQ(list.size(), c.lenientCount);
    }

    CStreamPcmFile file;
    EXPECT_EQ(file.SetEntries({Entry(0, "zero", {}, 8000)}), 0);
    EXPECT_EQ(file.SetEntries({Entry(51, "high", {}, 8000)}), 0);
}

TEST(StreamPcmFileTest, AnEmptyBodyReadsWithNoEntriesAndAnEmptyListWritesNothing)
{
    const Bytes empty = Element("SPZ5", {});
    CStreamPcmFile file;
    ASSERT_EQ(file.Read(empty.data(), empty.size(), 0), 1);
    CStreamPcmEntryList list;
    EXPECT_EQ(file.GetEntries(list), 1);
    EXPECT_TRUE(list.empty());
    // Replaces the body just read; the write then gives no bytes at all, not an element of size 0.
    ASSERT_EQ(file.SetEntries({}), 1);
    CChunkBuffer out;
    EXPECT_EQ(file.Write(out, 0), 1);
    EXPECT_EQ(out.GetSize(), 0u);
    CStreamPcmFile none;
    EXPECT_EQ(none.Write(out, 0), 1);
    EXPECT_EQ(out.GetSize(), 0u);
}
