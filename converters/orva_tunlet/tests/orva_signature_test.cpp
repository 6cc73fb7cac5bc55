/*
 * Builds song files in memory, changes chosen bytes, and checks the state and unescape flag that
 * CheckSignature returns. Edits to signed files keep their length and are followed by FixCrc, so
 * that the outcome turns on the signature. Some tests read COrvaSigFile directly, where call order
 * matters: computing the contents CRC changes what the view returns for A2. Files cut short are
 * expected to throw instead of giving a state.
 */
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_signature.h"
#include "orva_song_builder.h"

#include <gtest/gtest.h>

using namespace orva_cnv;
using namespace orva_test;

namespace {

// A fresh stream for each call keeps read positions from carrying over. The chip argument is left
// out; the results below fit the ZR-5 prefix Qv19.
COrvaSigCheck Check(const Bytes& file)
{
    CByteStream in(file.data(), static_cast<int>(file.size()));
    return CheckSignature(in);
}

Bytes SignedSong()
{
    SongParts song;
    FillRichSong(song, 0x20);
    return WriteSigned(song);
}

// The offset of an item's value in the file.
std::size_t ValueOf(const Bytes& file, const char* tag)
{
    // An item is two tag bytes, a two-byte length with the high byte first, then the value. Length
    // 6 fits four prefix characters and two check digits.
    const std::size_t at = Find(file, Bytes{uint8_t(tag[0]), uint8_t(tag[1]), 0x00, 0x06});
    EXPECT_NE(at, std::string::npos) << tag;
    return at + 4;
}

// Replaces characters in place, so the item's length stays right; at + text.size() must lie inside
// the file. A four-character text leaves the two check digits from signing as they were.
void Overwrite(Bytes& file, std::size_t at, const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) file[at + i] = static_cast<uint8_t>(text[i]);
    FixCrc(file);
}

TEST(Signature, CheckDigits)
{
    EXPECT_EQ(SigCheckDigits(0x0000), "6B");
    EXPECT_EQ(SigCheckDigits(0x0F0F), "94");
    EXPECT_EQ(SigCheckDigits(0xA5C3), "38");
    EXPECT_EQ(GetSigPrefix(kChipZR5), "Qv19");
    EXPECT_EQ(GetSigPrefix(kChipZR3), "Q932");
}

TEST(Signature, OwnFileIsSound)
{
    SongParts song;
    FillRichSong(song, 0x20);
    const Bytes file = WriteSigned(song);
    const COrvaSigCheck check = Check(file);
    EXPECT_EQ(check.state, 0);
    EXPECT_FALSE(check.unescape);

    // A0 and A2 carry the prefix, the version and the digits of their CRCs.
    CByteStream in(file.data(), static_cast<int>(file.size()));
    COrvaSigFile view(in);
    EXPECT_EQ(view.GetSigItem(0), song.info.signature[0]);
    EXPECT_EQ(view.GetSigItem(0), "Qv19" + SigCheckDigits(view.CalcTunletCrc()));
    // Has to be read before CalcContentsCrc runs, since the comparison below needs the digits.
    const std::string a2 = view.GetSigItem(2);
    EXPECT_EQ(a2, song.info.signature[2]);
    EXPECT_EQ(a2, "Qv19" + SigCheckDigits(view.CalcContentsCrc()));
    EXPECT_EQ(view.GetSigItem(2), "Qv19  "); // the contents CRC blanks A2's digits in the view
    EXPECT_FALSE(view.HasSigItem(1));

    // Signing again gives the same file.
    EXPECT_EQ(WriteSigned(song), file);
}

TEST(Signature, ChangesAfterSigningAreSeen)
{
    const Bytes file = SignedSong();
    Bytes sequ = file;
    const std::size_t at = Find(sequ, Text("SEQU")) + 8;
    sequ[at] ^= 0x01;
    FixCrc(sequ);
    EXPECT_EQ(Check(sequ).state, CNV_ATSIG_ILLEGAL_MAGIC);

    Bytes cnti = file;
    // 8 bytes of file header, 8 of CNTI header, then body index 4.
    cnti[8 + 8 + 4] ^= 0x01; // the copy count
    FixCrc(cnti);
    EXPECT_EQ(Check(cnti).state, CNV_ATSIG_ILLEGAL_MAGIC);

    Bytes text = file;
    text[Find(text, Bytes{'S', 'T', 0x00, 18}) + 4] ^= 0x01;
    FixCrc(text);
    EXPECT_EQ(Check(text).state, CNV_ATSIG_ILLEGAL_MAGIC);
}

// A0 and A2 must agree and carry the tool's letters before the version counts: Qv19 beside Qv18 is
// another tool, not a lower version. Of these cases only Qv17 asks for unescape.
TEST(Signature, VersionsAndPrefixes)
{
    const Bytes file = SignedSong();
    const struct {
        std::string a0;
        std::string a2;
        int state;
        bool unescape;
    } cases[] = {
        {"Qv17", "Qv17", CNV_ATSIG_LOWER_VERSION, true},
        {"Qv18", "Qv18", CNV_ATSIG_LOWER_VERSION, false},
        {"Qv20", "Qv20", CNV_ATSIG_UPPER_VERSION, false},
        {"Q919", "Q919", CNV_ATSIG_OTHER_TOOL, false},
        {"Qv19", "Qv18", CNV_ATSIG_OTHER_TOOL, false},
        {"Qw19", "Qv19", CNV_ATSIG_OTHER_TOOL, false},
    };
    for (const auto& c : cases) {
        Bytes changed = file;
        Overwrite(changed, ValueOf(changed, "A0"), c.a0);
        Overwrite(changed, ValueOf(changed, "A2"), c.a2);
        const COrvaSigCheck check = Check(changed);
        EXPECT_EQ(check.state, c.state) << c.a0 << " " << c.a2;
        EXPECT_EQ(check.unescape, c.unescape) << c.a0;
    }
    // The other build's prefix and version belong to another tool.
    Bytes zr3 = file;
    // Version 32 is above 19, yet this is not UPPER_VERSION, because the letters Q9 already differ
    // from Qv.
    Overwrite(zr3, ValueOf(zr3, "A0"), "Q932");
    Overwrite(zr3, ValueOf(zr3, "A2"), "Q932");
    EXPECT_EQ(Check(zr3).state, CNV_ATSIG_OTHER_TOOL);
}

TEST(Signature, MissingOrShortItems)
{
    const Bytes cnti = Chunk("CNTI", {0x00, 0xF0, 0x01, 0xF8, 0x00});
    const Bytes mmmg = Chunk("MMMG", {0x02, 0x14});
    auto withItems = [&](const Bytes& items) {
        return FileOf(Cat({cnti, Chunk("OPDA", Chunk(Bytes{'D', 'c', 'h', 0xFF}, items)), mmmg}));
    };
    EXPECT_EQ(Check(FileOf(Cat({cnti, mmmg}))).state, CNV_ATSIG_NOT_FOUND);
    EXPECT_EQ(Check(withItems(Item("ES", {0xF8}))).state, CNV_ATSIG_NOT_FOUND);
    EXPECT_EQ(Check(withItems(Cat({Item("A0", {}), Item("A2", {})}))).state, CNV_ATSIG_NOT_FOUND);
    // An A1 item alone counts as a signature, though not as this tool's, while the empty A0 and A2
    // above count as none.
    EXPECT_EQ(Check(withItems(Item("A1", Text("x")))).state, CNV_ATSIG_OTHER_TOOL);
    // Letters and version are right, but A0 has five characters instead of six.
    EXPECT_EQ(Check(withItems(Cat({Item("A0", Text("Qv19A")), Item("A2", Text("Qv19AB"))}))).state,
              CNV_ATSIG_OTHER_TOOL);
    // Items in a code block do not count; an item running past its block ends the walk.
    EXPECT_EQ(Check(FileOf(Cat({cnti, Chunk("OPDA", Chunk(Bytes{'D', 'c', 'h', 0x23}, Item("A0", Text("Qv1900")))),
                                mmmg})))
                  .state,
              CNV_ATSIG_NOT_FOUND);
    EXPECT_EQ(Check(withItems({'A', '0', 0x00, 0x09, 'Q', 'v'})).state, CNV_ATSIG_NOT_FOUND);
}

TEST(Signature, TunletCrcDoesNotDependOnWhereTheTunletStands)
{
    const Bytes cnti = Chunk("CNTI", {0x00, 0xF0, 0x01, 0xF8, 0x00});
    const Bytes mmmg = Chunk("MMMG", Cat({{0x02, 0x14}, Chunk("SEQU", {0x00, 0xFF, 0x00})}));
    const Bytes first = FileOf(Cat({cnti, mmmg}));
    // XTRA moves the tunlet 11 bytes on; the second MMMG shows that the first one is used.
    const Bytes moved = FileOf(Cat({cnti, Chunk("XTRA", {1, 2, 3}), mmmg, Chunk("MMMG", {0x02, 0x14})}));
    CByteStream a(first.data(), static_cast<int>(first.size()));
    CByteStream b(moved.data(), static_cast<int>(moved.size()));
    COrvaSigFile viewA(a);
    COrvaSigFile viewB(b);
    EXPECT_EQ(viewA.CalcTunletCrc(), viewB.CalcTunletCrc());
    // The CRC covers the whole chunk with its header: 8 + 2 + 11 = 21 bytes here.
    EXPECT_EQ(viewA.CalcTunletCrc(), CalcSigCrc16(mmmg.size(), mmmg.data()));
}

TEST(Signature, ShortFilesFailTheView)
{
    const Bytes file = SignedSong();
    for (std::size_t n : {std::size_t(0), std::size_t(7), std::size_t(20), file.size() - 1}) {
        try {
            Check(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
            ADD_FAILURE() << n;
        } catch (int code) {
            EXPECT_EQ(code, -48);
        }
    }
}

} // namespace
