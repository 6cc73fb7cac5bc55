// The song-information items of the ORVA/Tunlet file: the item codec, the
// option-text tokenizer and the reading of CNTI and OPDA into the record,
// also through the file chunk.
#include "converters/orva_tunlet/orva_contents_chunks.h"
#include "converters/orva_tunlet/orva_file_chunk.h"
#include "converters/orva_tunlet/song/cnv_contents_info.h"
#include "converters/orva_tunlet/song/cnv_info_items.h"
#include "converters/orva_tunlet/song/cnv_song_info.h"
#include "song_test_helpers.h"

#include <gtest/gtest.h>

using namespace orva_cnv;
using namespace song_test;
using CnvInfo = orva_cnv::CContentsInfo;

namespace {

// Reads the record from a CNTI option text and collected OPDA bytes.
CnvInfo ReadRecord(const Bytes& options, const Bytes& collected, bool unescape = false)
{
    // The collected bytes start with the text code type, followed by items of a two-letter tag, a
    // two-byte length and the value. An empty array leaves the option text as the only source. The
    // fixed CNTI values are the ones OpdaItemsFillTheRecord expects back.
    COrvaContentsInfoChunk cnti;
    cnti.m_contentsClass = 0;
    cnti.m_contentsType = 0xF0;
    cnti.m_codeType = 1;
    cnti.m_copyStatus = 0xF8;
    cnti.m_options = options;
    CByteStream stream(collected.data(), static_cast<int>(collected.size()));
    CnvInfo info;
    ToContentsInfo(cnti, stream, unescape, info);
    return info;
}

} // namespace

TEST(CnvInfoItems, WriteConvertsByTheCodeType)
{
    struct Case {
        uint8_t code;
        bool convert;
        std::string text;
        Bytes expected;
    };
    // The two-byte length, high byte first, counts the bytes after conversion, and no tag is
    // written. Under 0x23 the letter E9 becomes C3 A9, so the length is 3; under 0x20 both letters
    // take two bytes, low byte first, so it is 4. Code 0x00 or a false convert flag keeps the two
    // bytes as they are.
    const Case cases[] = {
        {0x23, true, "A\xE9", {0x00, 0x03, 'A', 0xC3, 0xA9}},
        {0x20, true, "A\xE9", {0x00, 0x04, 'A', 0x00, 0xE9, 0x00}},
        {0x00, true, "A\xE9", {0x00, 0x02, 'A', 0xE9}},
        {0x23, false, "A\xE9", {0x00, 0x02, 'A', 0xE9}},
    };
    for (const Case& c : cases) {
        CByteStream out;
        EXPECT_TRUE(WriteInfoItem(out, c.text, c.code, c.convert));
        EXPECT_EQ(ImageOf(out), c.expected) << int(c.code);
    }
}

TEST(CnvInfoItems, WriteSizesALongConversionFromTheText)
{
    // 255 accented letters are 510 bytes of UTF-8 and of UTF-16: more than
    // a 512-byte work area would have held with its length, all written.
    const std::string text(255, '\xE9');
    CByteStream utf8;
    ASSERT_TRUE(WriteInfoItem(utf8, text, 0x23, true));
    // 510 is 0x01FE, so the length field reads 01 FE, and its own two bytes come on top of the
    // count.
    EXPECT_EQ(utf8.GetSize(), 2 + 510);
    EXPECT_EQ(utf8.GetData()[0], 0x01);
    EXPECT_EQ(utf8.GetData()[1], 0xFE);

    // An empty text is refused before anything is written, so not even a zero length appears in
    // the stream.
    CByteStream empty;
    EXPECT_FALSE(WriteInfoItem(empty, "", 0x23, true));
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST(CnvInfoItems, ReadKeeps511BytesAndStepsOverTheWholeItem)
{
    // The first item takes 2 tag bytes, 2 length bytes and 600 value bytes, so the cursor must
    // stop at 604. Stopping behind the 511 bytes kept would make the rest of the value look like
    // the next tag.
    const Bytes value(600, 'x');
    const Bytes items = Cat({Item("ST", value), Item("SW", Text("next"))});
    const uint8_t* cursor = items.data() + 2; // past the tag
    std::string out;
    ReadInfoItem(cursor, items.data() + items.size(), out, false);
    EXPECT_EQ(out, std::string(511, 'x'));
    EXPECT_EQ(cursor, items.data() + 604);
    ReadInfoItem(cursor += 2, items.data() + items.size(), out, false);
    EXPECT_EQ(out, "next");
}

TEST(CnvInfoItems, ReadRefusesAnItemPastItsBytes)
{
    // The first array states five value bytes and has two; the second ends inside the length
    // field. Both readers throw an int, and the cursor is set back between them so that the second
    // starts from the same byte.
    const Bytes cut = {0x00, 0x05, 'a', 'b'};
    const Bytes noLength = {0x00};
    for (const Bytes& b : {cut, noLength}) {
        const uint8_t* cursor = b.data();
        std::string out;
        EXPECT_THROW(ReadInfoItem(cursor, b.data() + b.size(), out, false), int);
        cursor = b.data();
        EXPECT_THROW(ReadCodedInfoItem(cursor, b.data() + b.size(), out, 0x23, false), int);
    }
}

TEST(CnvInfoItems, OptionTextEntries)
{
    struct Case {
        std::string entry;
        std::string title;
    };
    // A backslash makes the next character literal and is dropped itself, so A\,B, gives A,B and
    // only the comma after B ends the entry. The last case has no comma: the end of the text ends
    // the entry too.
    const Case cases[] = {
        {"ST:A\\,B,", "A,B"},
        {"ST:A\\\\,", "A\\"},
        {"ST:A\\xB,", "AxB"},
        {"ST:plain", "plain"},
    };
    for (const Case& c : cases) {
        const CnvInfo info = ReadRecord(Text(c.entry), {});
        EXPECT_EQ(info.GetTexts().GetTitle(), c.title) << c.entry;
        EXPECT_EQ(info.GetTextCodeType(), 0) << c.entry;
    }
}

TEST(CnvInfoItems, OptionTextFillsTheRecord)
{
    // The unknown tag XX is stepped over without ending the read, as CR behind it shows. The
    // collected 0xFF is a code type without items. The edit status 0x01 comes back as 0xF9, with
    // its upper five bits set.
    const Bytes options = Text("VN:maker,ES:\x01,A0:Qv1912,XX:dropped,CR:(c),");
    const CnvInfo info = ReadRecord(options, {0xFF});
    EXPECT_EQ(info.GetVendorName(), "maker");
    EXPECT_EQ(info.GetEditStatus(), 0xF9);
    EXPECT_EQ(info.GetSignatureText(0), "Qv1912");
    EXPECT_EQ(info.GetCopyright(), "(c)");
}

TEST(CnvInfoItems, LongOptionEntryIsCutAndTheNextEntryRead)
{
    // The 700 letters are cut to 255, but reading goes on behind the comma that ends the entry.
    // Going on at the cut would take the leftover letters for the next entry.
    const Bytes options = Cat({Text("SW:"), Bytes(700, 'w'), Text(",WW:after,")});
    const CnvInfo info = ReadRecord(options, {});
    EXPECT_EQ(info.GetTexts().GetComposer(), std::string(255, 'w'));
    EXPECT_EQ(info.GetTexts().GetLyricist(), "after");
}

TEST(CnvInfoItems, OpdaTextWinsOverTheOptionText)
{
    const Bytes collected = Cat({{0x23}, Item("ST", Text("from opda"))});
    const CnvInfo info = ReadRecord(Text("ST:from cnti,SW:composer,"), collected);
    EXPECT_EQ(info.GetTexts().GetTitle(), "from opda");
    // Texts A replace the record's texts whole: the option composer is gone.
    EXPECT_EQ(info.GetTexts().GetComposer(), "");
    EXPECT_EQ(info.GetTextCodeType(), 0x23);
}

TEST(CnvInfoItems, OnlyTheBinaryBlockMakesRawTexts)
{
    // Collect supplies the leading code type, so the binary block alone must yield 0xFF. Under
    // that type the title keeps both bytes C3 A9, where 0x23 would make the single letter E9 of
    // them.
    COrvaOptionalDataChunk opda;
    opda.m_ffBlock = std::make_unique<COrvaDchBlock>(0xFF);
    opda.m_ffBlock->m_items = Cat({Item("ST", Text("\xC3\xA9")), Item("ES", {0x01})});
    CByteStream collected;
    opda.Collect(collected);
    const CnvInfo info = ReadRecord({}, ImageOf(collected));
    EXPECT_EQ(info.GetTextCodeType(), 0xFF);
    EXPECT_EQ(info.GetTexts().GetTitle(), "\xC3\xA9"); // raw bytes, not decoded
    EXPECT_EQ(info.GetEditStatus(), 0xF9);
}

TEST(CnvInfoItems, OpdaItemsFillTheRecord)
{
    // Code type 0x20 applies to AN, MI and CD, which are given as two-byte letters, while A2 and
    // LC stay plain bytes. M2 and AS show in none of the checks; CD stands behind them to prove
    // that both are stepped over by their full length. GV 7 comes back as 3.
    const Bytes collected = Cat({{0x20},
                                 Item("AN", {'a', 0, 0xE9, 0}),
                                 Item("MI", {'m', 0}),
                                 Item("A2", Text("Qv19AB")),
                                 Item("DV", {0x01}),
                                 Item("GV", {0x07}),
                                 Item("LC", Text("EN")),
                                 Item("M2", {0x01, 0x02}),
                                 {'A', 'S', 0x00, 0x05, 0x01, 0x0A, 0x0B, 0x0C, 0x0D},
                                 Item("CD", {'d', 0})});
    const CnvInfo info = ReadRecord({}, collected);
    EXPECT_EQ(info.GetTexts().GetArtist(), "a\xE9");
    EXPECT_EQ(info.GetManagementInfo(), "m");
    EXPECT_EQ(info.GetSignatureText(2), "Qv19AB");
    EXPECT_EQ(info.GetDvValue(), 1);
    EXPECT_EQ(info.GetGvValue(), 3);
    EXPECT_EQ(info.GetLcFirst(), 'E');
    EXPECT_EQ(info.GetLcSecond(), 'N');
    EXPECT_EQ(info.GetCreationDate(), "d");
    EXPECT_EQ(info.GetContentsType(), 0xF0);
    EXPECT_EQ(info.GetCodeType(), 1);
    EXPECT_EQ(info.GetCopyStatus(), 0xF8);
}

TEST(CnvInfoItems, UnescapeAppliesToTheCodedTexts)
{
    // In the file's bytes the title is a\,b\\c, which unescapes to a,b\c. The signature text A0
    // keeps its backslash even with the flag set, as it is not one of the coded texts.
    const Bytes collected = Cat({{0x00}, Item("ST", Text("a\\,b\\\\c")), Item("A0", Text("Q\\,1234"))});
    EXPECT_EQ(ReadRecord({}, collected, true).GetTexts().GetTitle(), "a,b\\c");
    EXPECT_EQ(ReadRecord({}, collected, true).GetSignatureText(0), "Q\\,1234");
    EXPECT_EQ(ReadRecord({}, collected, false).GetTexts().GetTitle(), "a\\,b\\\\c");
}

TEST(CnvInfoItems, OpdaPastTheCollectedBytesFails)
{
    // One value states nine bytes and has one, one tag stops after its first letter, and one AS
    // item states five bytes and has two. The complete ST item before the cut tag does not save
    // the read.
    const Bytes cutValue = {0x00, 'S', 'T', 0x00, 0x09, 'a'};
    const Bytes cutTag = Cat({{0x00}, Item("ST", Text("t")), {'S'}});
    const Bytes cutAs = {0x00, 'A', 'S', 0x00, 0x05, 0x01, 0x0A};
    for (const Bytes& collected : {cutValue, cutTag, cutAs})
        EXPECT_THROW(ReadRecord({}, collected), int);
}

TEST(CnvInfoItems, FileRoundTripThroughTheChunks)
{
    CnvInfo info;
    info.SetTextCodeType(0x23);
    CContentsText texts;
    texts.SetTitle("Caf\xE9");
    texts.SetArtist("band");
    texts.SetLanguage("JP");
    info.SetTexts(texts);
    info.SetVendorName("vendor");
    info.SetCopyright("(c) 2024");
    info.SetEditStatus(0x01);
    info.SetDvValue(0);
    info.SetLcFirst('J');
    info.SetLcSecond('A');
    info.SetTunletInfo("tunlet text");

    COrvaFileChunk file;
    CCnvSongInfo written(info);
    file.WriteContentsInfo(written);
    file.SetTunlet(std::make_unique<COrvaTunletChunk>());
    CByteStream image;
    file.Write(image);
    // Writing leaves the position behind the last byte, so the stream must go back to its start
    // before Parse.
    image.Rewind();

    COrvaFileChunk parsed;
    parsed.Parse(image, nullptr);
    CnvInfo back;
    // The adapter works on the record it is given, so what ReadContentsInfo reads is found in
    // back, not in a copy.
    CCnvSongInfo reading(back);
    parsed.ReadContentsInfo(reading, false);
    EXPECT_EQ(back.GetTexts().GetTitle(), "Caf\xE9");
    EXPECT_EQ(back.GetTexts().GetArtist(), "band");
    EXPECT_EQ(back.GetVendorName(), "vendor");
    EXPECT_EQ(back.GetCopyright(), "(c) 2024");
    EXPECT_EQ(back.GetTextCodeType(), 0x23);
    EXPECT_EQ(back.GetEditStatus(), 0xF9);
    EXPECT_EQ(back.GetDvValue(), 0);
    EXPECT_EQ(back.GetLcFirst(), 'J');
    EXPECT_EQ(back.GetLcSecond(), 'A');
    // These three values were not set above; they come back as the ones the writing side puts in
    // by itself.
    EXPECT_EQ(back.GetContentsType(), 0xF0);
    EXPECT_EQ(back.GetCodeType(), 1);
    EXPECT_EQ(back.GetCopyStatus(), 0xF8);
    // Empty signature texts were written as the prefix and two blanks.
    EXPECT_EQ(back.GetSignatureText(0), "Qv19  ");
    EXPECT_EQ(back.GetSignatureText(2), "Qv19  ");
    EXPECT_EQ(back.GetGvValue(), 0xFF);
}

TEST(CnvInfoItems, BinaryCodeTypeWritesOneBlock)
{
    CnvInfo info; // text code type 0xFF
    CContentsText texts;
    texts.SetTitle("t");
    info.SetTexts(texts);
    COrvaOptionalDataChunk opda;
    opda.FromContentsInfo(CCnvSongInfo(info), kBuildChip);
    ASSERT_FALSE(opda.m_codeBlock);
    ASSERT_TRUE(opda.m_ffBlock);
    const Bytes& items = opda.m_ffBlock->m_items;
    // ST comes first and takes five bytes: two of tag, two of length and the letter t. The
    // signature item is written although no text was set, but the LC item is left out when its
    // letters were not set.
    EXPECT_EQ(Bytes(items.begin(), items.begin() + 5), Item("ST", Text("t")));
    EXPECT_TRUE(Contains(items, Item("A0", Text("Qv19  "))));
    EXPECT_FALSE(Contains(items, Text("LC")));
}
