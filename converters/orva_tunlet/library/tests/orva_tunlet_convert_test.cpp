// The two conversions of the ORVA/Tunlet library in process: results, flags,
// the output rule, the signature states and the way there and back.
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/library/orva_tunlet_convert.h"
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_crc.h"
#include "converters/orva_tunlet/orva_signature.h"
#include "converters/tests/support/cnv_call_check.h"
#include "formats/tool_smf_image.h"
#include "library_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

using namespace orva_cnv;
using namespace library_test;
using song_test::Cat;
using song_test::Dch;
using song_test::Image;
using song_test::Item;
using song_test::Maker;
using song_test::Text;

namespace {

using Result = cnv_test::CallResult;
using cnv_test::BE32;

constexpr uint8_t kFill = 0xEE;

// One conversion with an output buffer of `capacity` bytes (a generous one
// when not given).
Result Run(bool to, const Bytes& input, uint32_t flags = 0, std::optional<uint32_t> capacity = std::nullopt)
{
    // The optional keeps a capacity of 0 apart from none given: 0 is passed on as it is, while a
    // missing one becomes 16 times the input plus 4096, so an empty input still gets 4096 bytes.
    return cnv_test::CallConverter([to](CnvParam& p) { return to ? ConvertToTunlet(p) : ConvertFromTunlet(p); },
                                   input, flags, capacity ? *capacity : 16 * input.size() + 4096, kFill);
}

Result To(const Bytes& image, uint32_t flags = 0, std::optional<uint32_t> capacity = std::nullopt)
{
    return Run(true, image, flags, capacity);
}

Result From(const Bytes& file, uint32_t flags = 0, std::optional<uint32_t> capacity = std::nullopt)
{
    return Run(false, file, flags, capacity);
}

const Bytes& Golden()
{
    // Read once on first use and returned by reference, so iterators taken from two separate calls
    // belong to the same vector. The path is relative and depends on the working directory; a file
    // that cannot be opened gives an empty vector.
    static const Bytes image = ReadFileBytes(kGoldenImagePath);
    return image;
}

const Bytes& GoldenTnf()
{
    static const Bytes file = To(Golden()).output;
    return file;
}

void PutBE32(Bytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The offset of the first top-level chunk with the identifier, or npos.
std::size_t FindChunk(const Bytes& file, const char* id)
{
    // The first chunk follows the four identifier bytes and four size bytes of MMMD. The loop asks
    // for 10 bytes, 8 for a chunk header and 2 for the CRC that ends the file, so the CRC is not
    // taken for another chunk.
    std::size_t at = 8;
    while (file.size() - at >= 10) {
        if (std::memcmp(file.data() + at, id, 4) == 0) return at;
        at += 8 + BE32(file, at + 4);
    }
    return std::string::npos;
}

// The file without the named chunk, its MMMD size and CRC made right again.
Bytes WithoutChunk(Bytes file, const char* id)
{
    const std::size_t at = FindChunk(file, id);
    EXPECT_NE(at, std::string::npos);
    file.erase(file.begin() + at, file.begin() + at + 8 + BE32(file, at + 4));
    // The size goes in before the CRC is worked out, since the CRC covers the header too. It
    // counts what follows the first 8 bytes, the two CRC bytes included.
    PutBE32(file, 4, static_cast<uint32_t>(file.size() - 8));
    const uint16_t crc = CalcCrc16(file.size() - 2, file.data());
    file[file.size() - 2] = static_cast<uint8_t>(crc >> 8);
    file[file.size() - 1] = static_cast<uint8_t>(crc);
    return file;
}

void ReplaceText(Bytes& file, const std::string& from, const std::string& to)
{
    // Overwrites the first match in place. `to` has to be as long as `from`, so that no size field
    // needs changing; the CRC at the end is left as it was. A failed search ends this helper, not
    // the calling test.
    auto at = std::search(file.begin(), file.end(), from.begin(), from.end());
    ASSERT_NE(at, file.end()) << from;
    std::copy(to.begin(), to.end(), at);
}

// A small image: contents information (when `infoFound`), a title, the
// Tunlet text, and one note that lasts up to the end of track.
Bytes SmallImage(const std::string& title, uint32_t endTick, bool infoFound = true)
{
    // Each piece starts with its delta time. The `endTick` delta stands before the release, which
    // is a note-on with velocity 0, and the end of track follows at delta 0, so the song is
    // exactly `endTick` ticks long.
    Bytes track;
    if (infoFound) track = Cat({track, {0x00}, Maker(0x06, 0x7D, 0x01, {}, {4, 0x34, 0x23, 0, 0})});
    track = Cat({track, {0x00}, Maker(0x06, 0x7D, 0x03, {}, Dch(0x23, Item("ST", Text(title))))});
    track = Cat({track, {0x00}, Maker(0x06, 0x7D, 0x04, {}, Text("Tunlet text"))});
    track = Cat({track, {0x00, 0x90, 60, 100}, song_test::Vlq(endTick), {0x90, 60, 0}, {0x00, 0xFF, 0x2F, 0x00}});
    return Image({track});
}

// The song of a tool SMF image as the library's reader takes it.
struct ReadBack {
    CCnvSong song;
    int ok = 0;
    explicit ReadBack(const Bytes& image) { ok = song_test::ReadImage(song, image); }
};

TEST(TunletConvert, VersionAndSignaturePrefix)
{
    EXPECT_EQ(TunletVersionWord(), 0x1941u);
    EXPECT_EQ(GetSigPrefix(kBuildChip), "Qv19");
    EXPECT_EQ(GetSigPrefix(kBuildChip), "Qv19");
}

TEST(TunletConvert, GoldenImageBecomesASignedFile)
{
    const Result r = To(Golden(), 0xFF000000u | 0x1234u);
    ASSERT_TRUE(CNV_SUCCEEDED(r.code)) << std::hex << r.code;
    EXPECT_EQ(r.flags, 0x1234u) << "the top byte is cleared, nothing added";
    const Bytes& file = r.output;
    ASSERT_GT(file.size(), 10u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Text("MMMD"));
    EXPECT_EQ(BE32(file, 4), file.size() - 8);
    const uint16_t stored = static_cast<uint16_t>((file[file.size() - 2] << 8) | file.back());
    EXPECT_EQ(CalcCrc16(file.size() - 2, file.data()), stored);
    EXPECT_EQ(BE32(file, 8), BE32(Text("CNTI"), 0));
    EXPECT_NE(FindChunk(file, "OPDA"), std::string::npos);
    EXPECT_NE(FindChunk(file, "MMMG"), std::string::npos);

    CByteStream reader(file.data(), static_cast<int>(file.size()));
    const COrvaSigFile view(reader);
    EXPECT_EQ(view.GetSigItem(0).substr(0, 4), "Qv19");
    EXPECT_EQ(view.GetSigItem(2).substr(0, 4), "Qv19");
    // A second stream over the same bytes, so that the signature check starts at the front
    // whatever the view above has consumed.
    CByteStream again(file.data(), static_cast<int>(file.size()));
    EXPECT_EQ(CheckSignature(again).state, 0);
}

TEST(TunletConvert, ThereAndBack)
{
    // With all bits set on entry, a bit the conversion fails to clear shows up. Bits of 0xFF8D may
    // remain; outside that mask and the timebase field, everything has to be 0.
    const Result back = From(GoldenTnf(), 0xFFFFFFFFu);
    ASSERT_TRUE(CNV_SUCCEEDED(back.code)) << std::hex << back.code;
    EXPECT_EQ(CNV_ATSIG_STATE(back.flags), 0u);
    EXPECT_EQ((back.flags & CNV_TIMEBASE_MASK) >> CNV_TIMEBASE_SHIFT, 5u);
    EXPECT_EQ(back.flags & ~0xFF8Du & ~CNV_TIMEBASE_MASK, 0u) << std::hex << back.flags;

    const Bytes& image = back.output;
    sq::toolsmf::ImageHeader header;
    ASSERT_TRUE(sq::toolsmf::ReadImageHeader(image.data(), image.size(), header));
    // Offset 22 below is the first event, behind the 14-byte MThd chunk and the 8-byte track
    // header. Its tempo value 0x004E20 is 20000 microseconds, so with one tick to a step, a step
    // lasts 20 ms.
    EXPECT_EQ(header.division, 0);
    // The head starts with the tick length of one step.
    EXPECT_EQ(Bytes(image.begin() + 22, image.begin() + 29), (Bytes{0x00, 0xFF, 0x51, 0x03, 0x00, 0x4E, 0x20}));

    ReadBack read(image);
    ASSERT_EQ(read.ok, 1);
    EXPECT_EQ(read.song.m_contentsInfo.GetContentsClass(), 0);
    EXPECT_EQ(read.song.m_contentsInfo.GetContentsType(), 0xF0);
    EXPECT_EQ(read.song.m_contentsInfo.GetTexts().GetTitle(), "Golden Song");
    EXPECT_EQ(read.song.m_contentsInfo.GetTunletInfo(), "Golden Tunlet");
    // An event at step n stands at tick n: channel 0's notes every 480
    // ticks, 25 steps apart at 500000 us per beat and 20 from the change to
    // 400000 at tick 1920.
    std::vector<uint32_t> starts;
    // A beat of 480 ticks takes 500 ms / 20 ms = 25 steps before the tempo change and 400 / 20 =
    // 20 after it. The 1920 ticks are four beats, which puts the change at step 100.
    for (const auto& v : song_test::ItemsWithStatus(read.song.mMidiList, 0x90)) starts.push_back(v.tick);
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 25, 50, 75, 100, 120, 140, 160}));

    // And the image converts again, to the same sequence.
    const Result again = To(image);
    ASSERT_TRUE(CNV_SUCCEEDED(again.code));
    const std::size_t a = FindChunk(GoldenTnf(), "MMMG");
    const std::size_t b = FindChunk(again.output, "MMMG");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(BE32(GoldenTnf(), a + 4), BE32(again.output, b + 4));
}

TEST(TunletConvert, OutputRule)
{
    const uint32_t toSize = static_cast<uint32_t>(GoldenTnf().size());
    EXPECT_EQ(To(Golden(), 0, toSize - 1).code, CNV_ERR_OUTPUT_OVERFLOW);
    const Result exact = To(Golden(), 0, toSize);
    EXPECT_EQ(exact.code, toSize);
    EXPECT_EQ(exact.output, GoldenTnf());

    const Result back = From(GoldenTnf());
    ASSERT_TRUE(CNV_SUCCEEDED(back.code));
    // A buffer one byte short fails after the decode is done, so the signature state and the
    // timebase, 5 shifted up by 4 to 0x50, are already in the flags although the code is an error.
    const Result shortFrom = From(GoldenTnf(), 0, back.code - 1);
    EXPECT_EQ(shortFrom.code, CNV_ERR_OUTPUT_OVERFLOW);
    EXPECT_EQ(CNV_ATSIG_STATE(shortFrom.flags), 0u);
    EXPECT_EQ(shortFrom.flags & CNV_TIMEBASE_MASK, 0x50u) << "the flags are reported after the decode";
    EXPECT_EQ(From(GoldenTnf(), 0, back.code).code, back.code);

    // No output buffer: no room.
    Bytes in = Golden();
    // Value-initialising leaves `output` null. The 1 MiB claimed in `outputSize` rules out a size
    // that is too small, so the overflow code has to come from the missing buffer.
    CnvParam p{};
    p.input = in.data();
    p.inputLength = static_cast<uint32_t>(in.size());
    p.outputSize = 1u << 20;
    EXPECT_EQ(ConvertToTunlet(p), CNV_ERR_OUTPUT_OVERFLOW);
    EXPECT_EQ(p.outputSize, 1u << 20);
}

TEST(TunletConvert, ToResults)
{
    EXPECT_EQ(To({}).code, CNV_ERR_FAILED);
    EXPECT_EQ(To(Bytes(Golden().begin(), Golden().begin() + 40)).code, CNV_ERR_FAILED);
    EXPECT_EQ(To(Text("MThd but nothing else")).code, CNV_ERR_FAILED);
    // 19 ticks round to one step, 29 to two.
    EXPECT_EQ(To(SmallImage("t", 19)).code, CNV_ERR_TOO_SHORT);
    EXPECT_EQ(To(SmallImage("t", 0)).code, CNV_ERR_TOO_SHORT);
    EXPECT_TRUE(CNV_SUCCEEDED(To(SmallImage("t", 29)).code));
}

TEST(TunletConvert, ToReportsMonophonicNotes)
{
    // Keys 60 and 64 start together on channel 0 and end after the delta 83 60, which is 3 * 128 +
    // 96 = 480 ticks.
    const Bytes chord = Image({Cat({{0x00, 0x90, 60, 100}, {0x00, 0x90, 64, 100}, {0x83, 0x60, 0x90, 60, 0},
                                    {0x00, 0x90, 64, 0}, {0x00, 0xFF, 0x2F, 0x00}})});
    const Result r = To(chord);
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    EXPECT_EQ(r.flags, CNV_WARN_MONO_NOTES);
}

TEST(TunletConvert, SongWithoutContentsInformationKeepsOnlyItsTunletText)
{
    // Both images contain the title bytes, so their absence from the second output shows that the
    // conversion dropped them. The Tunlet text comes from an event of its own and stays.
    const Result with = To(SmallImage("Title", 960, true));
    const Result without = To(SmallImage("Title", 960, false));
    ASSERT_TRUE(CNV_SUCCEEDED(with.code));
    ASSERT_TRUE(CNV_SUCCEEDED(without.code));
    const Bytes title = Text("Title");
    const Bytes tunlet = Text("Tunlet text");
    EXPECT_NE(std::search(with.output.begin(), with.output.end(), title.begin(), title.end()), with.output.end());
    EXPECT_EQ(std::search(without.output.begin(), without.output.end(), title.begin(), title.end()),
              without.output.end());
    EXPECT_NE(std::search(without.output.begin(), without.output.end(), tunlet.begin(), tunlet.end()),
              without.output.end());
}

TEST(TunletConvert, EveryCallStartsWithFreshTables)
{
    const Result first = To(Golden());
    const Result other = To(SmallImage("x", 960));
    const Result second = To(Golden());
    ASSERT_TRUE(CNV_SUCCEEDED(first.code));
    ASSERT_TRUE(CNV_SUCCEEDED(other.code));
    EXPECT_EQ(first.output, second.output);
}

TEST(TunletConvert, FromResults)
{
    const Bytes& good = GoldenTnf();
    Bytes notCnti = good;
    ReplaceText(notCnti, "CNTI", "CNTX");
    Bytes otherType = good;
    // Offset 17 is 8 bytes of MMMD header, 8 of CNTI header and then the second payload byte.
    otherType[17] = 0x34; // the CNTI contents type
    Bytes zr3Tunlet = good;
    zr3Tunlet[FindChunk(good, "MMMG") + 8] = 1; // the MMMG format byte of the other build
    Bytes cut(good.begin(), good.end() - 12);

    // A file has to start with MMMD and have CNTI as its first chunk to count as the right format;
    // a bare MMMD gets past the identifier check and then fails. The two files from WithoutChunk
    // have a correct size and CRC, so the absent chunk decides their result.
    const struct {
        const char* name;
        Bytes file;
        uint32_t code;
    } cases[] = {
        {"empty", {}, CNV_ERR_ILLEGAL_FORMAT},
        {"MMMd", Cat({Text("MMMd"), Bytes(good.begin() + 4, good.end())}), CNV_ERR_ILLEGAL_FORMAT},
        {"three bytes", Text("MMM"), CNV_ERR_ILLEGAL_FORMAT},
        {"a tool image", Golden(), CNV_ERR_ILLEGAL_FORMAT},
        {"first chunk not CNTI", notCnti, CNV_ERR_ILLEGAL_FORMAT},
        {"contents type 0x34", otherType, CNV_ERR_UNSUPPORTED_TYPE},
        {"no OPDA", WithoutChunk(good, "OPDA"), CNV_ERR_ILLEGAL_ORVA},
        {"no MMMG", WithoutChunk(good, "MMMG"), CNV_ERR_ILLEGAL_FORMAT},
        {"MMMG of the ZR-3 build", zr3Tunlet, CNV_ERR_FAILED},
        {"cut short", cut, CNV_ERR_FAILED},
        {"MMMD alone", Text("MMMD"), CNV_ERR_FAILED},
    };
    for (const auto& c : cases) {
        const Result r = From(c.file, 0xFFFFFFFFu);
        EXPECT_EQ(r.code, c.code) << c.name;
        // With these two codes the entry flags come back reduced to 0xFF8D: the fields the
        // conversion reports in are cleared but not yet filled. For the other codes in the table
        // the flags are not checked.
        if (c.code == CNV_ERR_ILLEGAL_FORMAT || c.code == CNV_ERR_FAILED) {
            EXPECT_EQ(r.flags, 0xFF8Du) << c.name << ": nothing reported before the decode";
        }
    }
}

TEST(TunletConvert, FromSkipsUnknownChunksWithAWarning)
{
    Bytes file = GoldenTnf();
    const std::size_t at = FindChunk(file, "MMMG");
    const Bytes extra = Cat({Text("XTRA"), {0, 0, 0, 3, 1, 2, 3}});
    // Placed ahead of MMMG, so the reader has to step over the 11 unknown bytes to reach the
    // sequence. The outer size is made right again below, while the old CRC stays as it was.
    file.insert(file.begin() + at, extra.begin(), extra.end());
    PutBE32(file, 4, static_cast<uint32_t>(file.size() - 8));
    const Result r = From(file);
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    EXPECT_EQ(r.flags & CNV_WARN_ILLEGAL_CHUNK, CNV_WARN_ILLEGAL_CHUNK);
    EXPECT_EQ(CNV_ATSIG_STATE(r.flags), 0u);
}

TEST(TunletConvert, FromKeepsConvertingWhateverTheSignature)
{
    // An item is stored as its tag, the length 6 in two bytes and six characters, so a replacement
    // needs six characters too, padded with spaces if shorter. The explicit count of 2 for "\0\6"
    // is required because the string would otherwise end at the leading zero byte.
    auto withSignatures = [](const std::string& a0, const std::string& a2) {
        Bytes file = GoldenTnf();
        CByteStream reader(file.data(), static_cast<int>(file.size()));
        const COrvaSigFile view(reader);
        ReplaceText(file, "A0" + std::string("\0\6", 2) + view.GetSigItem(0), "A0" + std::string("\0\6", 2) + a0);
        ReplaceText(file, "A2" + std::string("\0\6", 2) + view.GetSigItem(2), "A2" + std::string("\0\6", 2) + a2);
        return file;
    };
    Bytes tunletChanged = GoldenTnf();
    // One letter changes while the signature items stay as they were, so the stored signature no
    // longer fits the text.
    ReplaceText(tunletChanged, "Golden Tunlet", "Golden Tunlex"); // the INFO text
    Bytes renamed = GoldenTnf();
    ReplaceText(renamed, std::string("A0\0\6", 4), std::string("X0\0\6", 4));
    ReplaceText(renamed, std::string("A2\0\6", 4), std::string("X2\0\6", 4));
    Bytes onlyA1 = GoldenTnf();
    ReplaceText(onlyA1, std::string("A0\0\6", 4), std::string("A1\0\6", 4));
    ReplaceText(onlyA1, std::string("A2\0\6", 4), std::string("X2\0\6", 4));

    const struct {
        const char* name;
        Bytes file;
        uint32_t state;
    } cases[] = {
        {"version 18", withSignatures("Qv18  ", "Qv18  "), CNV_ATSIG_LOWER_VERSION},
        {"version 17", withSignatures("Qv17  ", "Qv17  "), CNV_ATSIG_LOWER_VERSION},
        {"version 20", withSignatures("Qv20  ", "Qv20  "), CNV_ATSIG_UPPER_VERSION},
        {"two prefixes", withSignatures("Qv19AB", "Qw19AB"), CNV_ATSIG_OTHER_TOOL},
        {"another tool's prefix", withSignatures("Zz19AB", "Zz19AB"), CNV_ATSIG_OTHER_TOOL},
        {"a Tunlet byte changed", tunletChanged, CNV_ATSIG_ILLEGAL_MAGIC},
        {"no signature items", renamed, CNV_ATSIG_NOT_FOUND},
        {"only A1", onlyA1, CNV_ATSIG_OTHER_TOOL},
    };
    for (const auto& c : cases) {
        const Result r = From(c.file);
        EXPECT_TRUE(CNV_SUCCEEDED(r.code)) << c.name << std::hex << " " << r.code;
        EXPECT_EQ(CNV_ATSIG_STATE(r.flags), c.state) << c.name;
    }
}

TEST(TunletConvert, FilesBelowVersionEighteenHaveTheirTextsUnescaped)
{
    const Result file = To(SmallImage("a\\,b", 960));
    ASSERT_TRUE(CNV_SUCCEEDED(file.code));
    auto titleAt = [&](const std::string& version) {
        Bytes f = file.output;
        CByteStream reader(f.data(), static_cast<int>(f.size()));
        const COrvaSigFile view(reader);
        ReplaceText(f, view.GetSigItem(0), "Qv" + version + "  ");
        ReplaceText(f, view.GetSigItem(2), "Qv" + version + "  ");
        const Result back = From(f);
        EXPECT_TRUE(CNV_SUCCEEDED(back.code));
        ReadBack read(back.output);
        return read.song.m_contentsInfo.GetTexts().GetTitle();
    };
    EXPECT_EQ(titleAt("18"), "a\\,b");
    // The limit lies between 17 and 18: below it, the backslash that escapes the comma is removed.
    EXPECT_EQ(titleAt("17"), "a,b");
}

} // namespace
