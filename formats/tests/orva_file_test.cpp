/*
 * Builds ORVA chunks in memory, writes them to a byte stream and compares the result byte by byte,
 * then feeds hand-made bytes back through the chunk readers. Chunks share one layout: a four-byte
 * id, a four-byte big-endian body size, then the body. The file chunk nests the contents info, the
 * tracks and sometimes optional data, and ends with a two-byte checksum. Sizes in the expectations
 * are written as sums of these pieces, eight header bytes plus the body for each chunk.
 */
#include "formats/orva_file.h"

#include "core/document/contents_info.h"
#include "core/services/errors.h"
#include "formats/orva_crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace sq;

namespace {

std::vector<uint8_t> Bytes(const CByteStream& s, int from = 0)
{
    return std::vector<uint8_t>(s.GetData() + from, s.GetData() + s.GetSize());
}

// Returns a new chunk that the caller must hand on: some tests wrap it in a unique_ptr for the
// optional data, others pass the bare pointer to the file chunk and never delete it.
COrvaChunk* RawChunk(uint32_t id, const std::string& body)
{
    auto* c = new COrvaChunk(id);
    c->SetDataCopy(reinterpret_cast<const uint8_t*>(body.data()), static_cast<uint32_t>(body.size()));
    return c;
}

uint16_t Crc(const std::string& s)
{
    return crc16_orva(static_cast<int>(s.size()), reinterpret_cast<const uint8_t*>(s.data()));
}

} // namespace

TEST(OrvaCrc, KnownValues)
{
    BuildCrc16Table();
    EXPECT_EQ(Crc("123456789"), 0xD64E);
    // With no input the start value 0xFFFF is only inverted, which gives 0. Negative lengths must
    // behave as empty input and not run through memory.
    EXPECT_EQ(Crc(""), 0x0000);
    EXPECT_EQ(crc16_orva(-5, reinterpret_cast<const uint8_t*>("x")), 0x0000);
    EXPECT_EQ(crc16_orva(-1, reinterpret_cast<const uint8_t*>("x")), 0x0000);
    const uint8_t zero = 0;
    // One zero byte turns the start value 0xFFFF into 0xE1F0, and the final inversion makes it
    // 0x1E0F.
    EXPECT_EQ(crc16_orva(1, &zero), static_cast<uint16_t>(0xE1F0 ^ 0xFFFF));
}

TEST(OrvaFile, ContentsInfoOnlyFileIsTwentyThreeBytes)
{
    CContentsInfo info;
    info.SetDefaults(ContentsClass());
    COrvaFileChunk file;
    file.SetContentsInfo(info);
    CByteStream out;
    file.WriteFile(out);
    // Eight header bytes, 13 of "CNTI" (8 + 5) and two of checksum make 23. The size field holds
    // 0x0F, 15, because it counts the checksum but not its own header.
    const std::vector<uint8_t> expected = {0x4D, 0x4D, 0x4D, 0x44, 0, 0, 0, 0x0F, 0x43, 0x4E, 0x54, 0x49,
                                           0, 0, 0, 5, 0, 0, 0, 0xFC, 0, 0x40, 0x6A};
    EXPECT_EQ(Bytes(out), expected);
    EXPECT_FALSE(file.WroteOptionalData());
}

TEST(OrvaFile, SizeAndChecksumCoverOnlyTheFileChunkAfterEarlierData)
{
    COrvaFileChunk file;
    file.GetContentsInfoChunk().SetCopyStatus(0);
    file.AddScoreTrack(RawChunk(MakeChunkId('M', 'T', 'R', uint8_t(1)), "score"));
    file.AddAudioTrack(RawChunk(MakeChunkId('A', 'T', 'R', uint8_t(0)), "pcm"));
    CByteStream out;
    out.Write("HEAD", 4);
    file.WriteFile(out);

    const std::vector<uint8_t> all = Bytes(out);
    // In order: "HEAD", the file header, "CNTI", the score track (8 + 5), the audio track (8 + 3)
    // and the checksum.
    ASSERT_EQ(all.size(), 4u + 8 + 13 + 13 + 11 + 2);
    EXPECT_EQ(std::memcmp(all.data(), "HEAD", 4), 0);
    const uint8_t* f = all.data() + 4;
    const uint32_t size = (uint32_t(f[4]) << 24) | (f[5] << 16) | (f[6] << 8) | f[7];
    const uint32_t body = 13 + 13 + 11;
    EXPECT_EQ(size, body + 2);
    EXPECT_EQ(std::memcmp(f + 8 + 13, "MTR\x01", 4), 0);
    EXPECT_EQ(std::memcmp(f + 8 + 26, "ATR\x00", 4), 0);
    // The checksum runs from the file chunk's id to the end of the last track. Including "HEAD" or
    // the checksum bytes themselves would give another value. It is stored high byte first.
    const uint16_t crc = crc16_orva(static_cast<int>(body + 8), f);
    EXPECT_EQ(f[8 + body], crc >> 8);
    EXPECT_EQ(f[8 + body + 1], crc & 0xFF);
}

TEST(OrvaFile, SecondTrackOfTheSameIdReplacesTheFirst)
{
    COrvaFileChunk file;
    const uint32_t id = MakeChunkId('M', 'T', 'R', uint8_t(2));
    file.AddScoreTrack(RawChunk(id, "old"));
    file.AddScoreTrack(RawChunk(MakeChunkId('M', 'T', 'R', uint8_t(3)), "other"));
    file.AddScoreTrack(RawChunk(id, "newer"));
    EXPECT_EQ(file.GetScoreTrackCount(), 2);
    ASSERT_NE(file.FindScoreTrack(id), nullptr);
    // GetSize counts the body alone: five bytes of "newer", without the header.
    EXPECT_EQ(file.FindScoreTrack(id)->GetSize(), 5u);
    EXPECT_EQ(file.FindAudioTrack(id), nullptr);
}

TEST(OrvaFile, ContentsTextIsTaggedInOrderAndWrittenUnchanged)
{
    CContentsInfo info;
    info.SetDefaults(ContentsClass());
    CContentsText texts;
    // The title holds both separator characters. They are not escaped, so the option text cannot
    // be split reliably at commas or colons.
    texts.SetTitle("a:b,c");
    texts.SetArtist("Me");
    info.SetTexts(texts);
    info.SetCopyright("(c)");
    info.SetContentsType(0x01);  // ZR-2
    info.SetChannelCondition(4);
    info.SetCopyCount(3);

    COrvaContentsInfoChunk chunk;
    chunk.SetFromContentsInfo(info);
    // The channel condition goes in as the raw byte 4, not as the digit "4".
    EXPECT_EQ(chunk.GetOptionText(), std::string("ST:a:b,c,AN:Me,CR:(c),M2:\x04,"));
    CByteStream out;
    chunk.Write(out);
    const std::vector<uint8_t> b = Bytes(out);
    ASSERT_GE(b.size(), 13u);
    // Five fixed bytes follow the eight-byte header: type at 9, copy status at 11, copy count at
    // 12. The option text starts at 13.
    EXPECT_EQ(b[9], 0x01);
    EXPECT_EQ(b[11], 0xFC);
    EXPECT_EQ(b[12], 3);
    EXPECT_EQ(std::string(b.begin() + 13, b.end()), chunk.GetOptionText());

    out.Rewind();
    COrvaContentsInfoChunk back;
    back.Read(out);
    EXPECT_EQ(back.GetContentsType(), 0x01);
    EXPECT_EQ(back.GetCopyCount(), 3);
    EXPECT_EQ(back.GetCopyStatus(), 0xFC);
    EXPECT_EQ(back.GetOptionText(), chunk.GetOptionText());

    // Without any text the option text stays as it was.
    CContentsInfo bare;
    bare.SetDefaults(ContentsClass());
    chunk.SetFromContentsInfo(bare);
    EXPECT_EQ(chunk.GetOptionText(), back.GetOptionText());
}

TEST(OrvaFile, ChipClassThreeMarksCopyStatusAndMayWriteOptionalData)
{
    COrvaFileChunk file;
    COrvaContentsInfoChunk& cnti = file.GetContentsInfoChunk();
    cnti.SetContentsType(0x32);
    cnti.SetCopyStatus(0x01);
    EXPECT_EQ(cnti.GetTypeGroup(), 3);
    CByteStream out;
    file.WriteFile(out);
    // Offset 19 is the copy status: file header, "CNTI" header, then the fourth fixed byte. The
    // 0x01 set above is written as 0xF9.
    EXPECT_EQ(out.GetData()[8 + 8 + 3], 0xF9);
    EXPECT_FALSE(file.WroteOptionalData());  // no "Dch" block

    file.GetOptionalDataChunk().SetProBlock(std::unique_ptr<COrvaChunk>(RawChunk(MakeChunkId('P', 'r', 'o', uint8_t(1)), "p")));
    file.GetOptionalDataChunk().SetDchBlock(1, std::unique_ptr<COrvaChunk>(RawChunk(MakeChunkId('D', 'c', 'h', uint8_t(1)), "d")));
    CByteStream withOpda;
    file.WriteFile(withOpda);
    EXPECT_TRUE(file.WroteOptionalData());
    const std::vector<uint8_t> b = Bytes(withOpda);
    ASSERT_EQ(b.size(), 8u + 13 + 8 + 9 + 9 + 2);
    // The "Dch" block comes before "Pro" although it was set second. The OPDA size 0x12 is 18, two
    // blocks of nine bytes. The literal is split because D and d are hex digits and would
    // otherwise join the \x escape before them.
    EXPECT_EQ(std::memcmp(b.data() + 21, "OPDA\0\0\0\x12" "Dch\x01\0\0\0\x01" "dPro\x01\0\0\0\x01p", 26), 0);

    cnti.SetContentsType(0x01);  // not chip class 3: no OPDA
    CByteStream without;
    file.WriteFile(without);
    // The blocks are still set, so the flag describes the latest write and must be reset by each
    // one.
    EXPECT_FALSE(file.WroteOptionalData());
    EXPECT_EQ(without.GetSize(), 8 + 13 + 2);
}

TEST(OrvaFile, ShortBodiesAreRefused)
{
    // The first body has four bytes, one short of the fixed fields; the second claims nine bytes
    // but the stream ends after five.
    const std::vector<std::vector<uint8_t>> cnti = {
        {'C', 'N', 'T', 'I', 0, 0, 0, 4, 0, 0, 0, 0},
        {'C', 'N', 'T', 'I', 0, 0, 0, 9, 0, 0, 0, 0, 0},
    };
    for (const auto& bytes : cnti) {
        CByteStream in(bytes.data(), static_cast<int>(bytes.size()));
        COrvaContentsInfoChunk chunk;
        EXPECT_THROW(chunk.Read(in), int);
    }
    // Two body bytes cannot hold the wave format and the two-byte sampling rate.
    const std::vector<uint8_t> wave = {'M', 'w', 'a', 1, 0, 0, 0, 2, 3, 0x1F};
    CByteStream in(wave.data(), static_cast<int>(wave.size()));
    EXPECT_THROW(COrvaVoiceWaveChunk chunk(in), int);
}

TEST(OrvaFile, VoiceWaveChunkReadsFormatRateAndWave)
{
    // The six body bytes are format 2, the rate 0x1F40 (8000) high byte first, and three wave
    // bytes.
    const std::vector<uint8_t> bytes = {'M', 'w', 'a', 4, 0, 0, 0, 6, 2, 0x1F, 0x40, 7, 8, 9};
    CByteStream in(bytes.data(), static_cast<int>(bytes.size()));
    COrvaVoiceWaveChunk chunk(in);
    EXPECT_EQ(chunk.GetId(), MakeChunkId('M', 'w', 'a', uint8_t(4)));
    EXPECT_EQ(chunk.GetWaveFormat(), 2);
    EXPECT_EQ(chunk.GetSamplingRate(), 8000);
    ASSERT_EQ(chunk.GetWave().GetSize(), 3);
    EXPECT_EQ(chunk.GetWave().GetData()[2], 9);
}
