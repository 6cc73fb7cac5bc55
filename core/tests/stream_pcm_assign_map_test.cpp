/*
 * Checks the wave item and the assign map that holds such items, through their set, compare,
 * export and import calls. Chunks come either from ExportSz3 or byte by byte from Chunk, go back
 * in through ImportSz3Image from memory or ImportSz3 from a temporary file, and the filled entries
 * are then read with GetEntry. A body here is the wave id, a four-byte sample length, a flags
 * byte, a two-byte rate and the samples, numbers high byte first. An import puts the wave into the
 * entry whose index is its wave id.
 */
#include "core/voices/stream_pcm_assign_map.h"

#include "core/chunks/byte_stream.h"
#include "core/chunks/wave_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const CByteStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}

// The stream is a temporary, so it is closed and flushed at the end of its statement, before the
// caller opens the path. Tests that need different contents need different names, as an existing
// file is overwritten.
std::string TempFile(const char* name, const std::vector<uint8_t>& bytes)
{
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The ASSERT needs a void function and leaves only this helper when it fails; the calling test
// goes on.
void SetWave(CStreamPcmAssignMap& map, int index, uint32_t id, uint8_t format, uint16_t rate,
             std::vector<uint8_t> samples)
{
    CWaveItem item;
    item.SetWaveId(id);
    item.SetFormat(format);
    item.SetSamplingRate(rate);
    item.SetData(samples.data(), static_cast<uint32_t>(samples.size()));
    ASSERT_EQ(map.SetEntry(index, item), 1);
}

// An "SPZ3" chunk around the given body.
std::vector<uint8_t> Chunk(const std::vector<uint8_t>& body, const char* id = "SPZ3")
{
    // Takes exactly four characters and leaves out the terminating zero, so an id must have at
    // least four.
    std::vector<uint8_t> out(id, id + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    // High byte first: a body of 12 bytes gives 0, 0, 0, 0x0C.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

TEST(WaveItem, DefaultsNameAndComparison)
{
    CWaveItem item;
    EXPECT_EQ(item.GetWaveId(), 255u);
    EXPECT_EQ(item.GetPairSlot(), 255);
    EXPECT_EQ(item.GetKey(), 255);
    EXPECT_TRUE(item.IsEmpty());
    // Any nonzero value, here 7, is expected to come back as 1.
    EXPECT_EQ(item.SetStereo(7), 1);

    item.SetName("12345678901234567890");
    // Twenty characters go in and sixteen stay.
    EXPECT_STREQ(item.GetName(), "1234567890123456");
    item.SetName(nullptr);
    EXPECT_STREQ(item.GetName(), "");

    CWaveItem a, b;
    const uint8_t s1[] = {1, 2}, s2[] = {3, 4, 5};
    a.SetData(s1, 2);
    b.SetData(s2, 3);
    a.SetKey(10);
    b.SetSamplingRate(8000);
    EXPECT_TRUE(a.IsSame(b));  // samples, key and rate are not compared
    // Only b's program is set, so it no longer matches a's default, and b stops counting as empty.
    b.SetProgram(0);
    EXPECT_FALSE(a.IsSame(b));
    EXPECT_FALSE(b.IsEmpty());
}

TEST(WaveItem, AssignCopiesEveryMemberWithItsOwnSamples)
{
    CWaveItem src;
    const uint8_t s[] = {9, 8, 7};
    src.SetData(s, 3);
    src.SetSamplingRate(16000);
    src.SetWaveId(4);
    src.SetStereo(1);
    src.SetFormat(2);
    src.SetCheck(1);
    src.SetBankMSB(125);
    src.SetBankLSB(0);
    src.SetProgram(3);
    src.SetKey(92);
    src.SetPairSlot(5);
    src.SetName("kick");
    CWaveItem dst;
    dst.Assign(src);
    // Emptying the source after the copy shows whether dst holds samples of its own; a shared
    // buffer would fail the size check below.
    src.SetData(nullptr, 0);
    ASSERT_EQ(dst.GetDataSize(), 3u);
    EXPECT_EQ(dst.GetData()[2], 7);
    EXPECT_EQ(dst.GetSamplingRate(), 16000);
    EXPECT_EQ(dst.GetWaveId(), 4u);
    EXPECT_EQ(dst.IsStereo(), 1);
    EXPECT_EQ(dst.GetFormat(), 2);
    EXPECT_EQ(dst.GetCheck(), 1);
    EXPECT_EQ(dst.GetBankMSB(), 125);
    EXPECT_EQ(dst.GetBankLSB(), 0);
    EXPECT_EQ(dst.GetProgram(), 3);
    EXPECT_EQ(dst.GetKey(), 92);
    EXPECT_EQ(dst.GetPairSlot(), 5);
    EXPECT_STREQ(dst.GetName(), "kick");
}

TEST(StreamPcmAssignMap, OneWaveExportsTheDocumentedBytes)
{
    CStreamPcmAssignMap map;
    SetWave(map, 1, 1, 2, 8000, {0x10, 0x20, 0x30, 0x40});
    CByteStream out;
    EXPECT_EQ(map.ExportSz3(out), 1);
    // The size 0x0C is 12: eight bytes of entry header and four samples. Then come wave id 1,
    // length 4, flags 0x09 for format 2, and 0x1F40, which is 8000.
    const std::vector<uint8_t> expected = {0x53, 0x50, 0x5A, 0x33, 0, 0, 0, 0x0C, 0x01, 0, 0, 0, 0x04,
                                           0x09, 0x1F, 0x40, 0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(Bytes(out), expected);
}

TEST(StreamPcmAssignMap, ExportSkipsEntriesOutsideOneTo32AndUnassignedOnes)
{
    CStreamPcmAssignMap map;
    // The first two entries have a valid wave id but an index outside 1 to 32; the third has a
    // valid index but wave id 255, the default that marks an unassigned item.
    SetWave(map, 0, 3, 0, 8000, {1});
    SetWave(map, 33, 3, 0, 8000, {1});
    SetWave(map, 5, 255, 0, 8000, {1});
    CByteStream out;
    EXPECT_EQ(map.ExportSz3(out), 1);
    EXPECT_EQ(out.GetSize(), 0);  // nothing to write: no chunk at all
}

TEST(StreamPcmAssignMap, FormatsRoundTripAndFormatOneReadsBackAsThree)
{
    struct Case { uint8_t format, flags, readBack; };
    // Bits 3 and 4 of the flags tell the formats apart: 2 (0x10) reads as format 0, 1 (0x09) as
    // format 2 and 0 as format 3. Format 1 is written as 0x00, so it can't be told from format 3
    // on reading.
    const Case cases[] = {{0, 0x10, 0}, {2, 0x09, 2}, {3, 0x01, 3}, {1, 0x00, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        CStreamPcmAssignMap map;
        SetWave(map, 7, 7, c.format, 11025, {1, 2, 3});
        CByteStream out;
        map.ExportSz3(out);
        ASSERT_GT(out.GetSize(), 13);
        // The flags follow the 8-byte chunk header, the wave id and the 4-byte length, at offset
        // 13; hence the size check before it.
        EXPECT_EQ(out.GetData()[8 + 5], c.flags);

        CStreamPcmAssignMap back;
        CWaveItem keep;
        keep.SetKey(99);
        keep.SetName("kept");
        // The slot is filled beforehand because the chunk carries neither key nor name: the import
        // has to update the item in place, not replace it with a fresh one.
        back.SetEntry(7, keep);
        ASSERT_EQ(back.ImportSz3Image(out.GetData(), out.GetSize(), false), 1);
        const CWaveItem* item = back.GetEntry(7);
        EXPECT_EQ(item->GetFormat(), c.readBack);
        EXPECT_EQ(item->GetSamplingRate(), 11025);
        EXPECT_EQ(item->GetWaveId(), 7u);
        // Bank 125/0 and program 0 are not in the chunk either; the import assigns them.
        EXPECT_EQ(item->GetBankMSB(), 125);
        EXPECT_EQ(item->GetBankLSB(), 0);
        EXPECT_EQ(item->GetProgram(), 0);
        EXPECT_EQ(item->GetKey(), 99);  // key and name keep their values
        EXPECT_STREQ(item->GetName(), "kept");
        ASSERT_EQ(item->GetDataSize(), 3u);
        EXPECT_EQ(item->GetData()[2], 3);
    }
}

TEST(StreamPcmAssignMap, FileOfTwoChunksFillsBothAndOldLayoutReads)
{
    const std::vector<uint8_t> a = Chunk({2, 0, 0, 0, 1, 0x10, 0x1F, 0x40, 0xAA});
    // Uses the highest wave id that is accepted, 32, and a rate of 0x3E80, which is 16000.
    const std::vector<uint8_t> b = Chunk({32, 0, 0, 0, 2, 0x01, 0x3E, 0x80, 0xBB, 0xCC});
    std::vector<uint8_t> file = a;
    file.insert(file.end(), b.begin(), b.end());
    CStreamPcmAssignMap map;
    EXPECT_EQ(map.ImportSz3(TempFile("two_chunks.sz3", file)), 1);
    EXPECT_EQ(map.GetEntry(2)->GetDataSize(), 1u);
    EXPECT_EQ(map.GetEntry(2)->GetFormat(), 0);
    EXPECT_EQ(map.GetEntry(32)->GetDataSize(), 2u);
    EXPECT_EQ(map.GetEntry(32)->GetSamplingRate(), 16000);

    CStreamPcmAssignMap old;
    // The old layout has a two-byte length, so its flags stand at body offset 3 instead of 5. The
    // bytes 0, 2 announce the two samples 5 and 6.
    EXPECT_EQ(old.ImportSz3Old(TempFile("old_layout.sz3", Chunk({3, 0, 2, 0x09, 0x1F, 0x40, 5, 6}))), 1);
    EXPECT_EQ(old.GetEntry(3)->GetFormat(), 2);
    EXPECT_EQ(old.GetEntry(3)->GetDataSize(), 2u);

    EXPECT_EQ(map.ImportSz3(::testing::TempDir() + "no-such-file.sz3"), 0);
}

TEST(StreamPcmAssignMap, RefusedEntriesAndHostileFilesEndTheImport)
{
    const std::vector<uint8_t> good = Chunk({1, 0, 0, 0, 1, 0x10, 0x1F, 0x40, 0xAA});
    struct Case { const char* what; std::vector<uint8_t> bytes; int result; };
    // Each case breaks one rule. The length 0xFFFFFFFF has one byte behind it, and adding the 8
    // header bytes to it in 32 bits would wrap to 7, so a bounds check must not rely on that sum.
    // The chunk size 0x7FFFFFFF likewise has a single byte after it.
    std::vector<Case> cases = {
        {"wave id 0", Chunk({0, 0, 0, 0, 0, 0x10, 0, 0}), 0},
        {"wave id 33", Chunk({33, 0, 0, 0, 0, 0x10, 0, 0}), 0},
        {"format flags 3", Chunk({4, 0, 0, 0, 0, 0x18, 0, 0}), 0},
        {"length past the chunk", Chunk({4, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 1}), 0},
        {"chunk size past the file", {'S', 'P', 'Z', '3', 0x7F, 0xFF, 0xFF, 0xFF, 1}, 0},
        {"another chunk id", Chunk({4, 0, 0, 0, 0, 0x10, 0, 0}, "SPZ5"), 0},
        {"empty file", {}, 0},
    };
    // After a good chunk, a broken one keeps the good chunk's result, but a
    // refused entry gives 0.
    std::vector<uint8_t> goodThenCut = good;
    // Three bytes are too few for a chunk header, so reading stops there and the result of the
    // first chunk stands.
    goodThenCut.insert(goodThenCut.end(), {'S', 'P', 'Z'});
    cases.push_back({"good chunk, then a cut header", goodThenCut, 1});
    std::vector<uint8_t> goodThenBadId = good;
    const auto bad = Chunk({40, 0, 0, 0, 0, 0x10, 0, 0});
    goodThenBadId.insert(goodThenBadId.end(), bad.begin(), bad.end());
    cases.push_back({"good chunk, then wave id 40", goodThenBadId, 0});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CStreamPcmAssignMap map;
        EXPECT_EQ(map.ImportSz3Image(c.bytes.data(), c.bytes.size(), false), c.result);
    }
    // Entries are stored as they are read and not rolled back: a result of 0 can still leave the
    // map changed.
    CStreamPcmAssignMap map;
    map.ImportSz3Image(goodThenBadId.data(), goodThenBadId.size(), false);
    EXPECT_EQ(map.GetEntry(1)->GetDataSize(), 1u);  // filled before the refusal
}

// The map takes indexes up to 49, although only 1 to 32 are exported. An index outside the range
// gives 0 from SetEntry and null from GetEntry, so callers have to check the pointer.
TEST(StreamPcmAssignMap, EntriesCoverEverySlotNumber)
{
    CStreamPcmAssignMap map;
    CWaveItem item;
    item.SetKey(127);
    EXPECT_EQ(map.SetEntry(49, item), 1);
    EXPECT_EQ(map.GetEntry(49)->GetKey(), 127);
    EXPECT_EQ(map.SetEntry(50, item), 0);
    EXPECT_EQ(map.GetEntry(50), nullptr);
    EXPECT_EQ(map.GetEntry(-1), nullptr);
}
