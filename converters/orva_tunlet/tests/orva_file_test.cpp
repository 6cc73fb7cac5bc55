/*
 * Checks the file level of the converter both ways: songs and song info written out to exact
 * bytes, and byte images parsed back into chunks. The parse tests put images together from the
 * small builders Cnti, Opda and Mmmg, wrap them with FileOf and pass them to Parse, ParseError or
 * Rewrite. The write tests start from a song or a fake song info and call WriteContentsInfo before
 * Write, so that the output carries the info. Parsing throws an int when it fails, and reports
 * what it can read past through the flags word.
 */
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_crc.h"
#include "converters/orva_tunlet/orva_file_chunk.h"
#include "orva_song_builder.h"

#include <gtest/gtest.h>

using namespace orva_cnv;
using namespace orva_test;

namespace {

// The five fixed CNTI bytes are class, type, 0x01, copy status and copy count. The status is 0xF8
// already because those bits are set on reading for types from 0x30 up; with 0x00 here a rewritten
// file would differ from its input.
Bytes Cnti(uint8_t type = 0xF0) { return Chunk("CNTI", {0x00, type, 0x01, 0xF8, 0x00}); }
// A sub-block has the same header shape as a chunk, four identifier bytes and a 32-bit size, so
// Chunk builds it too, with the code byte as the fourth identifier byte.
Bytes Opda() { return Chunk("OPDA", Chunk(Bytes{'D', 'c', 'h', 0xFF}, Item("ES", {0xF8}))); }
// Format and step are two plain bytes ahead of the child chunks. The defaults 2 and 20 are also
// what the writer puts out, so Mmmg() serves as the expected image of an empty tunlet as well.
Bytes Mmmg(const Bytes& children = {}, uint8_t format = 2, uint8_t step = 20)
{
    return Chunk("MMMG", Cat({{format, step}, children}));
}

// Both the stream and, in many calls, the image are temporaries that are gone when the caller
// looks at the result, so the chunks must hold their own copies of what they read. A failed parse
// leaves by an int exception and returns nothing.
std::unique_ptr<COrvaFileChunk> Parse(const Bytes& file, uint32_t* flags = nullptr,
                                      const COrvaChipParams& chip = kBuildChip)
{
    CByteStream in(file.data(), static_cast<int>(file.size()));
    auto parsed = std::make_unique<COrvaFileChunk>(chip);
    parsed->Parse(in, flags);
    return parsed;
}

// Turns the thrown int into a return value, with 0 for a parse that succeeds. Exceptions of other
// types pass through and fail the test.
int ParseError(const Bytes& file)
{
    try {
        Parse(file);
    } catch (int code) {
        return code;
    }
    return 0;
}

// Song info is not applied between parsing and writing, so the output shows just what the chunks
// kept from the input.
Bytes Rewrite(const Bytes& file)
{
    CByteStream out;
    Parse(file)->Write(out);
    return ImageOf(out);
}

// The file's top-level chunks after MMMD, by identifier, in order.
std::vector<std::pair<std::string, Bytes>> TopChunks(const Bytes& file)
{
    std::vector<std::pair<std::string, Bytes>> chunks;
    // Starts behind the MMMD identifier and its size, 8 bytes in all. The loop ends when no more
    // than the two CRC bytes are left, so the file has to be well formed and at least 8 bytes
    // long.
    std::size_t pos = 8;
    while (file.size() - pos > 2) {
        const std::size_t size = (std::size_t(file[pos + 4]) << 24) | (std::size_t(file[pos + 5]) << 16) |
                                 (std::size_t(file[pos + 6]) << 8) | file[pos + 7];
        chunks.emplace_back(std::string(file.begin() + pos, file.begin() + pos + 4),
                            Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + size));
        // The stored size leaves out the chunk's own 8-byte header: a CNTI with 5 bytes of content
        // moves pos on by 13.
        pos += 8 + size;
    }
    return chunks;
}

TEST(FileCrc, CheckValueAndEmptyInput)
{
    // The table has to exist before the first CRC is taken. The value 0xD64E for "123456789"
    // belongs to the CRC with polynomial 0x1021, start value 0xFFFF and inverted result, which is
    // also why empty input gives 0xFFFF inverted, that is 0x0000.
    BuildFileCrcTable();
    const char* check = "123456789";
    EXPECT_EQ(CalcCrc16(9, reinterpret_cast<const uint8_t*>(check)), 0xD64E);
    EXPECT_EQ(CalcCrc16(0, nullptr), 0x0000);
    EXPECT_EQ(CalcSigCrc16(9, reinterpret_cast<const uint8_t*>(check)), 0xD64E);
}

TEST(FileWrite, MinimalTunletLayout)
{
    SongParts song;
    song.events.Note(0, 0, 60, 100, 10);
    song.events.EndOfTrack(10);
    auto file = BuildFile(song);
    file->WriteContentsInfo(song.info);
    CByteStream out;
    file->Write(out);
    const Bytes image = ImageOf(out);

    // Delta 0 and 00 36 64 set velocity 100; delta 0, 1C and 0A play key 60 for 10 steps; delta 0A
    // and FF 00 end the track. In 1C the octave is 1 and the note 12, and 36 + 12 * 1 + 12 = 60.
    const Bytes sequ = {0x00, 0x00, 0x36, 0x64, 0x00, 0x1C, 0x0A, 0x0A, 0xFF, 0x00};
    const Bytes body = Cat({
        Chunk("CNTI", {0x00, 0xF0, 0x01, 0xF8, 0x00}),
        Chunk("OPDA", Chunk(Bytes{'D', 'c', 'h', 0xFF}, Cat({Item("ES", {0xF8}), Item("A0", Text("Qv19  ")),
                                                            Item("A2", Text("Qv19  "))}))),
        Chunk("MMMG", Cat({{0x02, 0x14}, Chunk("SEQU", sequ)})),
    });
    EXPECT_EQ(image, FileOf(body));
    // The size counts the body and the two CRC bytes.
    const uint32_t size = (uint32_t(image[4]) << 24) | (uint32_t(image[5]) << 16) | (uint32_t(image[6]) << 8) | image[7];
    EXPECT_EQ(size, image.size() - 8);
    EXPECT_TRUE(file->HasOpda());
}

TEST(FileWrite, TextItemsByCodeType)
{
    // The code decides how texts are stored and where. 0x20 gives two bytes per character, low
    // byte first, 0x23 gives UTF-8 and 0x01 keeps the single bytes, each in a block of its own.
    // With 0xFF the texts move into the 0xFF block, ahead of ES. The language item LC appears for
    // 0x20 and 0x23 but not for 0x01 and 0xFF, although lc is set in each case.
    const struct {
        uint8_t code;
        Bytes codeBlock;
        Bytes ffBlock;
    } cases[] = {
        {0x20,
         Cat({Item("ST", {'A', 0, 'b', 0}), Item("CR", {'C', 0}), Item("GR", {'G', 0}), Item("MI", {'M', 0}),
              Item("CD", {'D', 0}), Item("UD", {'U', 0})}),
         Cat({Item("ES", {0xFB}), Item("DV", {0x01}), Item("LC", Text("EN")), Item("A0", Text("Qv19  ")),
              Item("A2", Text("Qv19  "))})},
        {0x23,
         Cat({Item("ST", {'A', 0xC3, 0xA9}), Item("CR", {'C'}), Item("GR", {'G'}), Item("MI", {'M'}),
              Item("CD", {'D'}), Item("UD", {'U'})}),
         Cat({Item("ES", {0xFB}), Item("DV", {0x01}), Item("LC", Text("EN")), Item("A0", Text("Qv19  ")),
              Item("A2", Text("Qv19  "))})},
        {0x01,
         Cat({Item("ST", {'A', 0xE9}), Item("CR", {'C'}), Item("GR", {'G'}), Item("MI", {'M'}), Item("CD", {'D'}),
              Item("UD", {'U'})}),
         Cat({Item("ES", {0xFB}), Item("DV", {0x01}), Item("A0", Text("Qv19  ")), Item("A2", Text("Qv19  "))})},
        {0xFF, {},
         Cat({Item("ST", {'A', 0xE9}), Item("CR", {'C'}), Item("GR", {'G'}), Item("MI", {'M'}), Item("CD", {'D'}),
              Item("UD", {'U'}), Item("ES", {0xFB}), Item("DV", {0x01}), Item("A0", Text("Qv19  ")),
              Item("A2", Text("Qv19  "))})},
    };
    for (const auto& c : cases) {
        CFakeSongInfo info;
        info.textCode = c.code;
        // Comes out as ES 0xFB, because the writer sets the upper bits: 0x03 | 0xF8.
        info.editStatus = 0x03;
        info.dv = 1;
        info.lc[0] = 'E';
        info.lc[1] = 'N';
        // Set in table order; the writer puts GR and MI before CD and UD.
        info.texts[kTagST] = c.code == 0x20 ? "Ab" : "A\xE9";
        info.texts[kTagCR] = "C";
        info.texts[kTagCD] = "D";
        info.texts[kTagUD] = "U";
        info.texts[kTagGR] = "G";
        info.texts[kTagMI] = "M";
        COrvaOptionalDataChunk opda;
        opda.FromContentsInfo(info, kChipZR5);
        CByteStream out;
        opda.WriteBody(out);
        Bytes expected;
        // For 0xFF there is no code block, so expected stays empty here and the 0xFF block alone
        // is compared.
        if (!c.codeBlock.empty()) expected = Chunk(Bytes{'D', 'c', 'h', c.code}, c.codeBlock);
        expected = Cat({expected, Chunk(Bytes{'D', 'c', 'h', 0xFF}, c.ffBlock)});
        EXPECT_EQ(ImageOf(out), expected) << int(c.code);
    }
}

TEST(FileWrite, ItemsUnderTheirConditions)
{
    CFakeSongInfo info;
    info.textCode = 0x00;
    info.contentsType = 0x01; // type code 2: no ES
    // The value 1 in the test above gives a DV item, but 2 gives none, so the expected items below
    // start with A0.
    info.dv = 2;
    info.signature[0] = "Ab";           // padded to six bytes
    info.signature[2] = "Qv19XYextra";  // cut to six bytes
    COrvaOptionalDataChunk opda;
    opda.FromContentsInfo(info, kChipZR5);
    EXPECT_FALSE(opda.m_codeBlock); // no texts, no code block
    ASSERT_TRUE(opda.m_ffBlock);
    EXPECT_EQ(opda.m_ffBlock->m_items, Cat({Item("A0", Text("Ab    ")), Item("A2", Text("Qv19XY"))}));

    // A text that cannot be coded fails the write.
    struct CFailingInfo : CFakeSongInfo {
        bool EncodeItemText(const std::string&, uint8_t, std::string&) const override { return false; }
    } failing;
    // The text is what makes the writer call the coder. As shown above, an info without texts gets
    // no code block, and the refusal would never come up.
    failing.texts[kTagST] = "x";
    EXPECT_THROW(opda.FromContentsInfo(failing, kChipZR5), int);
}

TEST(FileWrite, ContentsInfoBytes)
{
    CFakeSongInfo info;
    info.contentsClass = 4;
    info.contentsType = 0x34;
    info.copyStatus = 0x02;
    info.copyCount = 7;
    COrvaContentsInfoChunk cnti;
    // The options are not part of the song info. They are set first to show that
    // SetFromContentsInfo leaves them alone and that they follow the five fixed bytes.
    cnti.m_options = {'X'};
    cnti.SetFromContentsInfo(info);
    EXPECT_EQ(cnti.ToBytes(), Chunk("CNTI", {0x04, 0x34, 0x01, 0xFA, 0x07, 'X'}));
    // The group is not simply the high digit of the type: 0x34 gives 3, but 0x01 gives 2.
    EXPECT_EQ(cnti.GetTypeGroup(), 3);
    cnti.m_contentsType = 0x01;
    EXPECT_EQ(cnti.GetTypeGroup(), 2);
}

TEST(FileWrite, OptionalDataOnlyForTypesFrom0x30)
{
    SongParts song;
    song.info.contentsType = 0x01;
    auto file = BuildFile(song);
    file->WriteContentsInfo(song.info);
    CByteStream out;
    file->Write(out);
    const auto chunks = TopChunks(ImageOf(out));
    // Stops the test here if the count is wrong, since both entries are indexed next.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].first, "CNTI");
    EXPECT_EQ(chunks[1].first, "MMMG");
    EXPECT_EQ(chunks[1].second, (Bytes{0x02, 0x14})); // no INFO, VOIC or SEQU
    EXPECT_FALSE(file->HasOpda());
}

TEST(FileWrite, TunletLeavesOutAnEmptySequence)
{
    COrvaTunletChunk tunlet;
    tunlet.SetSequence(std::make_unique<COrvaSequenceChunk>());
    EXPECT_EQ(tunlet.ToBytes(), Mmmg());
}

TEST(FileWrite, EveryByteIsCoveredByTheCrc)
{
    SongParts song;
    FillRichSong(song, 0x20);
    const Bytes file = WriteSigned(song);
    // The CRC covers the file from its first byte up to the last two, which hold the CRC itself,
    // high byte first.
    EXPECT_EQ(CalcCrc16(file.size() - 2, file.data()),
              static_cast<uint16_t>((file[file.size() - 2] << 8) | file.back()));
    // The places are the identifier, two bytes of the size field, the middle, and the last byte
    // before the CRC. A CRC changes with any single flipped bit, so an equal value would mean that
    // the byte is not covered.
    for (std::size_t i : {std::size_t(0), std::size_t(5), std::size_t(7), file.size() / 2, file.size() - 3}) {
        Bytes changed = file;
        changed[i] ^= 0x01;
        EXPECT_NE(CalcCrc16(changed.size() - 2, changed.data()), CalcCrc16(file.size() - 2, file.data())) << i;
    }
}

TEST(FileRoundTrip, ParseAndWriteGiveTheSameBytes)
{
    for (uint8_t code : {uint8_t(0x20), uint8_t(0x23), uint8_t(0x00), uint8_t(0xFF)}) {
        SongParts song;
        FillRichSong(song, code);
        const Bytes file = WriteSigned(song);
        EXPECT_EQ(Rewrite(file), file) << int(code);

        // The chunks hand their contents on.
        auto parsed = Parse(file);
        CFakeSongInfo read;
        parsed->ReadContentsInfo(read, false);
        parsed->ReadInfoText(read);
        EXPECT_EQ(read.tunletInfo, "Tunlet information");
        EXPECT_EQ(read.readCode, code == 0xFF ? 0xFF : code);
        // The é is stored as E9 00 for code 0x20 and as C3 A9 for 0x23, yet it reads back as the
        // single byte 0xE9 of the Western code page.
        EXPECT_EQ(read.readValues[kTagST], "Title \xE9t\xE9");
        EXPECT_EQ(read.readValues[kTagMI], "Info");
        EXPECT_EQ(read.readValues[kTagA0], song.info.signature[0]);

        Items events;
        uint32_t flags = 0;
        parsed->DecodeSequence(events.list, &flags);
        // The rich song makes the decoder join notes, so this warning is expected, and no other.
        EXPECT_EQ(flags, CNV_WARN_NOTES_TIED);
        EXPECT_GT(events.list.GetCount(), 40);
        CFakeSetupVoices setup;
        parsed->ToSetupVoices(setup);
        ASSERT_EQ(setup.voices.size(), 2u);
        EXPECT_EQ(setup.voices[0].waveData.size(), 1000u);
        EXPECT_EQ(setup.voices[1].fmParams.size(), 31u);
    }
}

TEST(FileParse, ChunkLevelReadingRules)
{
    const Bytes info = Chunk("INFO", Text("first"));
    const Bytes other = Chunk("INFO", Text("second"));

    uint32_t flags = 0;
    auto withUnknown = Parse(FileOf(Cat({Cnti(), Opda(), Chunk("ABCD", {1, 2}), Mmmg(info)})), &flags);
    EXPECT_EQ(flags, CNV_WARN_ILLEGAL_CHUNK);
    EXPECT_TRUE(withUnknown->HasTunlet());
    EXPECT_EQ(withUnknown->GetTunletId(), ChunkId("MMMG"));

    // The parser changes the caller's word in place and keeps bits that were set before, so the
    // word is cleared between cases.
    flags = 0;
    // Of two MMMG chunks the first one counts and the second is passed over without a warning.
    // Child chunks inside one MMMG follow the opposite rule, where the last one wins.
    auto twoTunlets = Parse(FileOf(Cat({Cnti(), Opda(), Mmmg(info), Mmmg(other)})), &flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(twoTunlets->GetTunlet()->GetInfo()->GetText(), "first");

    auto noOpda = Parse(FileOf(Cat({Cnti(), Mmmg()})));
    EXPECT_FALSE(noOpda->HasOpda());
    EXPECT_TRUE(Parse(FileOf(Cat({Cnti(), Opda(), Mmmg()})))->HasOpda());

    auto noTunlet = Parse(FileOf(Cat({Cnti(), Opda()})));
    EXPECT_FALSE(noTunlet->HasTunlet());

    // The first chunk is read as contents info whatever its identifier is; the identifier is kept
    // so that a caller can check it.
    auto wrongFirst = Parse(FileOf(Cat({Chunk("CNTX", {0, 0xF0, 1, 0, 0}), Opda(), Mmmg()})));
    EXPECT_EQ(wrongFirst->GetContentsInfoId(), ChunkId("CNTX"));
    EXPECT_EQ(wrongFirst->GetContentsType(), 0xF0);

    // An OPDA that does not follow CNTI directly is an unknown chunk.
    flags = 0;
    EXPECT_FALSE(Parse(FileOf(Cat({Cnti(), Mmmg(), Opda()})), &flags)->HasOpda());
    EXPECT_EQ(flags, CNV_WARN_ILLEGAL_CHUNK);
}

TEST(FileParse, TunletFormatAndStep)
{
    // An unsuitable format gives -1, which tells it apart from the -48 of damaged or cut input.
    EXPECT_EQ(ParseError(FileOf(Cat({Cnti(), Opda(), Mmmg({}, 1)}))), -1);
    // The ZR-3 parameters take format 1 and refuse 2.
    EXPECT_NO_THROW(Parse(FileOf(Cat({Cnti(), Opda(), Mmmg({}, 1)})), nullptr, kChipZR3));
    EXPECT_THROW(Parse(FileOf(Cat({Cnti(), Opda(), Mmmg({}, 2)})), nullptr, kChipZR3), int);

    // A step of 10 is accepted but read as 20, and the unknown child is dropped. Rewriting
    // therefore gives the plain Mmmg() and not the input bytes.
    const Bytes tenMs = FileOf(Cat({Cnti(), Opda(), Mmmg(Chunk("JUNK", {1}), 2, 10)}));
    auto parsed = Parse(tenMs);
    EXPECT_EQ(parsed->GetTunlet()->GetStep(), 20);
    EXPECT_EQ(Rewrite(tenMs), FileOf(Cat({Cnti(), Opda(), Mmmg()})));
}

TEST(FileParse, RepeatedChildrenReplaceTheEarlier)
{
    const Bytes file = FileOf(Cat({Cnti(), Opda(),
                                   Mmmg(Cat({Chunk("SEQU", {0x00, 0xFF, 0x00}), Chunk("INFO", Text("a")),
                                             Chunk("INFO", Text("b")), Chunk("SEQU", {0x05, 0xFF, 0x01})}))}));
    auto parsed = Parse(file);
    EXPECT_EQ(parsed->GetTunlet()->GetInfo()->GetText(), "b");
    EXPECT_EQ(parsed->GetTunlet()->GetSequence()->GetBody(), (Bytes{0x05, 0xFF, 0x01}));
    // Written back in the order INFO, SEQU.
    EXPECT_EQ(Rewrite(file), FileOf(Cat({Cnti(), Opda(), Mmmg(Cat({Chunk("INFO", Text("b")),
                                                                     Chunk("SEQU", {0x05, 0xFF, 0x01})}))})));
}

TEST(FileParse, InfoKeeps255Bytes)
{
    const Bytes text(300, 'x');
    auto parsed = Parse(FileOf(Cat({Cnti(), Opda(), Mmmg(Chunk("INFO", text))})));
    EXPECT_EQ(parsed->GetTunlet()->GetInfo()->GetText(), std::string(255, 'x'));
}

// Types 0x32 and 0x33 clear flag bit 0x08 and set 0x02, as in 0x0B to 0x03; type 0x34 sets 0x08,
// as in 0x01 to 0x09. Bit 0x01 stays. The last three types change nothing and give mode 0, so the
// low digit 4 of 0x04 alone does not make mode 4.
TEST(FileParse, ModeBitsFromTheContentsType)
{
    const struct {
        uint8_t type;
        uint32_t flagsIn;
        uint32_t flagsOut;
        int mode;
    } cases[] = {
        {0x32, 0x0B, 0x03, 2}, {0x33, 0x09, 0x03, 3}, {0x34, 0x01, 0x09, 4},
        {0x35, 0x0B, 0x0B, 0}, {0xF0, 0x0B, 0x0B, 0}, {0x04, 0x01, 0x01, 0},
    };
    for (const auto& c : cases) {
        uint32_t flags = c.flagsIn;
        auto parsed = Parse(FileOf(Cat({Cnti(c.type), Mmmg()})), &flags);
        EXPECT_EQ(flags, c.flagsOut) << int(c.type);
        EXPECT_EQ(parsed->GetMode(), c.mode) << int(c.type);
    }
}

TEST(FileParse, ContentsAndOptionalDataBlocks)
{
    // A "Pro" block with code 0x05 holds three 32-bit values, high byte first, and then free data.
    // The 0x06 block in the image below is passed over, and the second 0x23 block replaces the
    // first.
    const Bytes pro = Chunk(Bytes{'P', 'r', 'o', 0x05}, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0xAA});
    const Bytes opda = Chunk("OPDA", Cat({Chunk(Bytes{'D', 'c', 'h', 0x23}, Item("ST", Text("old"))),
                                          Chunk(Bytes{'P', 'r', 'o', 0x06}, {1}), pro,
                                          Chunk(Bytes{'D', 'c', 'h', 0x23}, Item("ST", Text("new"))),
                                          Chunk(Bytes{'D', 'c', 'h', 0xFF}, Item("GV", {0x06}))}));
    const Bytes file = FileOf(Cat({Chunk("CNTI", {0x00, 0xF0, 0x01, 0x00, 0x02, 'o', 'p'}), opda, Mmmg()}));
    auto parsed = Parse(file);
    const COrvaContentsInfoChunk& cnti = parsed->GetContentsInfoChunk();
    EXPECT_EQ(cnti.m_copyStatus, 0xF8);
    EXPECT_EQ(cnti.m_options, Text("op"));
    const COrvaOptionalDataChunk& od = parsed->GetOptionalDataChunk();
    ASSERT_TRUE(od.m_codeBlock && od.m_ffBlock && od.m_proBlock);
    EXPECT_EQ(od.m_codeBlock->m_items, Item("ST", Text("new")));
    EXPECT_EQ(od.m_proBlock->m_values[2], 3u);
    EXPECT_EQ(od.m_proBlock->m_data, Bytes{0xAA});

    // Collect joins the items of both "Dch" blocks without their headers, led by the code byte of
    // the code block.
    CByteStream collected;
    od.Collect(collected);
    EXPECT_EQ(ImageOf(collected), Cat({{0x23}, Item("ST", Text("new")), Item("GV", {0x06})}));

    CFakeSongInfo info;
    parsed->ReadContentsInfo(info, true);
    EXPECT_TRUE(info.readUnescape);
    // The GV item 0x06 is read as 0x02, while the item itself keeps 0x06, as the rewritten file
    // shows.
    EXPECT_EQ(parsed->GetOptionalDataChunk().m_gv, 0x02);

    // Written back: code block, 0xFF block, then the kept "Pro" block.
    EXPECT_EQ(Rewrite(file),
              FileOf(Cat({Chunk("CNTI", {0x00, 0xF0, 0x01, 0xF8, 0x02, 'o', 'p'}),
                          Chunk("OPDA", Cat({Chunk(Bytes{'D', 'c', 'h', 0x23}, Item("ST", Text("new"))),
                                             Chunk(Bytes{'D', 'c', 'h', 0xFF}, Item("GV", {0x06})), pro})),
                          Mmmg()})));

    // Below type 0x30 the copy status is ORed with 0xFC.
    EXPECT_EQ(Parse(FileOf(Cat({Chunk("CNTI", {0x00, 0x01, 0x01, 0x00, 0x00}), Mmmg()})))
                  ->GetContentsInfoChunk()
                  .m_copyStatus,
              0xFC);
    // Without a code block Collect starts with 0xFF.
    CByteStream onlyFf;
    Parse(FileOf(Cat({Cnti(), Opda(), Mmmg()})))->GetOptionalDataChunk().Collect(onlyFf);
    EXPECT_EQ(ImageOf(onlyFf), Cat({{0xFF}, Item("ES", {0xF8})}));
}

TEST(FileParse, TruncatedAndOversizedInputsFail)
{
    SongParts song;
    FillRichSong(song, 0x23);
    const Bytes file = WriteSigned(song);
    // Tries each length up to 64, where the headers lie, and then steps by 97 to keep the run
    // short. The full length is left out because it parses.
    for (std::size_t n = 0; n < file.size(); n += (n < 64 ? 1 : 97)) {
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(ParseError(prefix), -48) << n;
    }
    // Each image has a proper file frame, so the failure comes from the chunk inside. The "Pro"
    // block, for example, has 2 bytes where its three values need 12, and the last SEQU claims 9
    // bytes but has 1.
    const Bytes bad[] = {
        FileOf(Chunk("CNTI", {0, 0xF0, 1})),                                   // CNTI below 5 bytes
        FileOf(Cat({Cnti(), {'O', 'P', 'D', 'A', 0xFF, 0xFF, 0xFF, 0xF0}})),   // oversized size
        FileOf(Cat({Cnti(), Mmmg(), {0x01}})),                                 // one byte more than the CRC
        FileOf(Cat({Cnti(), Chunk("OPDA", {'D', 'c', 'h'})})),                 // sub-block header cut
        FileOf(Cat({Cnti(), Chunk("OPDA", Chunk(Bytes{'P', 'r', 'o', 5}, {1, 2}))})),
        FileOf(Cat({Cnti(), Chunk("MMMG", {0x02})})),                          // no step byte
        FileOf(Cat({Cnti(), Mmmg({'S', 'E', 'Q', 'U', 0, 0, 0, 9, 1})})),
    };
    for (const Bytes& b : bad) EXPECT_EQ(ParseError(b), -48);
    // A body shorter than the CRC.
    EXPECT_EQ(ParseError(Bytes{'M', 'M', 'M', 'D', 0, 0, 0, 0}), -48);
}

} // namespace
