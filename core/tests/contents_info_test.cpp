/*
 * Checks the record that describes a document: its status bytes, its texts, and how both are
 * filled, copied and shortened. The setters of the nine texts keep at most 255 bytes, while a
 * separate step cuts texts by the record's text code so that they end on a whole character. For
 * UTF-8 and UCS-2 that step goes by the ANSI code page, which is global state, so the tests set it
 * for their own scope. The last test reaches the record through a document, where chip mode,
 * contents class and a profile setting decide the values.
 */
#include "core/document/contents_info.h"
#include "core/document/zr1_doc.h"

#include "fake_app_services.h"
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace {

// Runs a test body with a chosen ANSI code page and puts the old one back.
struct AnsiCodePage {
    // The initializer runs before the constructor body, so it holds the old page by the time the
    // new one is set. Guards may nest: the inner one is destroyed first and brings back the page
    // of the outer one.
    unsigned saved = platform::GetSystemAnsiCodePage();
    explicit AnsiCodePage(unsigned cp) { platform::SetSystemAnsiCodePage(cp); }
    ~AnsiCodePage() { platform::SetSystemAnsiCodePage(saved); }
};

// Repeats a unit of several bytes, such as a two-byte character, which the count constructor of
// std::string cannot do.
std::string Repeat(const std::string& unit, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += unit;
    return s;
}

using TextSetter = void (CContentsInfo::*)(std::string_view);
using TextGetter = const std::string& (CContentsInfo::*)() const;
// Member pointers let one loop run the same checks on each text. The two in a row must belong to
// the same text, or the getter would not see what the setter stored.
struct TextField { TextSetter set; TextGetter get; };
const TextField kNineTexts[] = {
    {&CContentsInfo::SetVendorName, &CContentsInfo::GetVendorName},
    {&CContentsInfo::SetCarrierName, &CContentsInfo::GetCarrierName},
    {&CContentsInfo::SetCategoryName, &CContentsInfo::GetCategoryName},
    {&CContentsInfo::SetCopyright, &CContentsInfo::GetCopyright},
    {&CContentsInfo::SetCreationDate, &CContentsInfo::GetCreationDate},
    {&CContentsInfo::SetRevisionDate, &CContentsInfo::GetRevisionDate},
    {&CContentsInfo::SetManagementGroup, &CContentsInfo::GetManagementGroup},
    {&CContentsInfo::SetManagementInfo, &CContentsInfo::GetManagementInfo},
    {&CContentsInfo::SetTunletInfo, &CContentsInfo::GetTunletInfo},
};

} // namespace

TEST(ContentsInfo, DefaultsByContentsClass)
{
    struct Case { ContentsClass cls; uint8_t type, code, copyStatus, editStatus; };
    const Case cases[] = {
        {contents::kClass3, 0x32, 1, 0xFD, 0xF8}, {contents::kClass4, 1, 0, 4, 0}, {contents::kClass5, 0x34, 1, 0xFD, 0xF8}, {contents::kClass6, 1, 0, 4, 0},
        {ContentsClass(), 0, 0, 0, 0}, {contents::kClass9, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CContentsInfo info;
        // Values other than the defaults go in first, so the checks below show that SetDefaults
        // resets them and do not just find what a new record holds.
        info.SetContentsClass(7);
        info.SetCopyCount(3);
        info.SetVendorName("v");
        info.SetChannelCondition(4);
        info.SetCopyrightFlag(1);
        info.SetDefaults(c.cls);
        SCOPED_TRACE(c.cls);
        // This is a byte of the record and stays 0 for each class in the table; the argument only
        // selects type, code and the two status values.
        EXPECT_EQ(info.GetContentsClass(), 0);
        EXPECT_EQ(info.GetContentsType(), c.type);
        EXPECT_EQ(info.GetCodeType(), c.code);
        EXPECT_EQ(info.GetCopyStatus(), c.copyStatus);
        EXPECT_EQ(info.GetEditStatus(), c.editStatus);
        EXPECT_EQ(info.GetCopyCount(), 0);
        EXPECT_EQ(info.GetTextCodeType(), 255);
        EXPECT_EQ(info.GetDvValue(), 255);
        EXPECT_EQ(info.GetFurtherStatus(), 255);
        EXPECT_EQ(info.GetLcFirst(), 255);
        EXPECT_EQ(info.GetLcSecond(), 0);
        EXPECT_EQ(info.GetStatusByte(0), 1);
        EXPECT_EQ(info.GetStatusByte(1), 1);
        EXPECT_EQ(info.GetStatusByte(3), 0);
        EXPECT_EQ(info.GetCopyrightFlag(), 0);
        EXPECT_EQ(std::string(info.GetVersionText().data(), 4), "0100");
        EXPECT_EQ(info.GetDateBytes(), (std::array<uint8_t, 8>{}));
        EXPECT_EQ(info.GetChannelCondition(), 0);
        EXPECT_TRUE(info.GetVendorName().empty());
        EXPECT_EQ(info.GetTexts().GetLanguage(), "JP");
    }
}

TEST(ContentsInfo, OtherClassesKeepTheEditStatus)
{
    CContentsInfo info;
    // Starts from a value that is not 0, since a 0 after the call could not show whether the byte
    // was kept or cleared.
    info.SetEditStatus(0x12);
    info.SetDefaults(contents::kClass7);
    EXPECT_EQ(info.GetEditStatus(), 0x12);
    info.SetDefaults(contents::kClass4);
    EXPECT_EQ(info.GetEditStatus(), 0);
}

// The flag has no storage of its own but is read from status byte 2. Setting 5 stores 0 and reads
// back as 1, and a byte of 7 reads back as flag 0. Code that writes byte 2 directly therefore
// changes the flag too.
TEST(ContentsInfo, CopyrightFlagIsStoredInverted)
{
    CContentsInfo info;
    EXPECT_EQ(info.GetStatusByte(2), 1);
    info.SetCopyrightFlag(5);
    EXPECT_EQ(info.GetCopyrightFlag(), 1);
    EXPECT_EQ(info.GetStatusByte(2), 0);
    info.SetStatusByte(2, 7);
    EXPECT_EQ(info.GetCopyrightFlag(), 0);
    info.SetCopyrightFlag(0);
    EXPECT_EQ(info.GetStatusByte(2), 1);
}

TEST(ContentsInfo, TextSettersKeepAtMost255Bytes)
{
    CContentsInfo info;
    for (const auto& field : kNineTexts) {
        (info.*field.set)(std::string(300, 'x'));
        EXPECT_EQ((info.*field.get)(), std::string(255, 'x'));
        (info.*field.set)(std::string("ab\0cd", 5));
        // The text ends at the first zero byte although five bytes were passed. The explicit
        // length is what gets the zero byte into the string at all.
        EXPECT_EQ((info.*field.get)(), "ab");
    }
    CContentsText text;
    // 256 is the first length that loses a byte.
    text.SetTitle(std::string(256, 't'));
    text.SetArtist("artist");
    EXPECT_EQ(text.GetTitle(), std::string(255, 't'));
    EXPECT_EQ(text.GetArtist(), "artist");
}

TEST(ContentsInfo, CopyFromCutsTheNineTextsAndKeepsTheRest)
{
    CContentsInfo src;
    // Has to come before the setters, because it resets most of what they store.
    src.SetDefaults(contents::kClass5);
    src.SetContentsClass(2);
    src.SetTextCodeType(0x23);
    src.SetEditStatus(0x55);
    src.SetLcFirst(3);
    src.SetStatusByte(0, 9);
    src.SetStatusByte(2, 0x40); // copyright flag off, oddly stored
    src.SetVersionText({'0', '2', '0', '0'});
    src.SetDateBytes({1, 2, 3, 4, 5, 6, 7, 8});
    src.SetChannelCondition(4);
    src.SetVendorName("vendor");
    src.SetString(0, std::string(300, 's'));
    src.SetTunletInfo("tunlet");
    CContentsText texts;
    texts.SetTitle("title");
    src.SetTexts(texts);

    CContentsInfo copy;
    // Class 3 would give the type 0x32 by default, but the source's 0x34 arrives below: copied
    // values win over the defaults of the class passed here.
    copy.CopyFrom(src, contents::kClass3);
    EXPECT_EQ(copy.GetContentsClass(), 2);
    EXPECT_EQ(copy.GetContentsType(), 0x34);
    EXPECT_EQ(copy.GetTextCodeType(), 0x23);
    EXPECT_EQ(copy.GetEditStatus(), 0x55);
    EXPECT_EQ(copy.GetLcFirst(), 3);
    EXPECT_EQ(copy.GetStatusByte(0), 9);
    // 0x40 reads as flag 0, and setting the flag to 0 stores 1. CopyFrom thus brings the byte to
    // its usual form, while the copy constructor below keeps 0x40.
    EXPECT_EQ(copy.GetStatusByte(2), 1); // through the flag
    EXPECT_EQ(std::string(copy.GetVersionText().data(), 4), "0200");
    EXPECT_EQ(copy.GetDateBytes()[7], 8);
    EXPECT_EQ(copy.GetChannelCondition(), 4);
    EXPECT_EQ(copy.GetVendorName(), "vendor");
    EXPECT_EQ(copy.GetString(0).size(), 300u); // the string array is not cut
    EXPECT_EQ(copy.GetTunletInfo(), "tunlet");
    EXPECT_EQ(copy.GetTexts().GetTitle(), "title");

    // Source and target are one object here, so resetting the target before the source is read
    // would lose the texts.
    copy.CopyFrom(copy, ContentsClass()); // onto itself
    EXPECT_EQ(copy.GetVendorName(), "vendor");
    EXPECT_EQ(copy.GetTexts().GetTitle(), "title");

    const CContentsInfo same(src); // the copy constructor changes nothing
    EXPECT_EQ(same.GetStatusByte(2), 0x40);
}

TEST(ContentsInfo, ContentsTypeComposition)
{
    // The first two chip modes take the group and ignore the variant: 0x10 becomes 0x10 for kZr1
    // and 0x11 for kZr2. With kZr3 and kZr5 the variant decides and the group has no effect; for
    // kZr5 the type is 0x30 + 2 * variant, so variant 3 gives 0x36.
    struct Case { ChipMode mode; int group, variant; uint8_t before, after; };
    const Case cases[] = {
        {chip::kZr1, 0x10, 9, 0, 0x10}, {chip::kZr2, 0x10, 9, 0, 0x11},
        {chip::kZr3, 0, 2, 0, 0x32}, {chip::kZr3, 2, 1, 0, 0x33},
        {chip::kZr5, 0, 2, 0, 0x34}, {chip::kZr5, 7, 3, 0, 0x36}, {chip::kZr5, 0, 4, 0, 0x38}, {chip::kZr5, 0, 5, 0x99, 0x99},
        {chip::FromNumber(4), 0, 2, 0x99, 0x99}, {ChipMode(), 0, 2, 0x99, 0x99},
    };
    for (const auto& c : cases) {
        CContentsInfo info;
        // Starting from 0x99 tells a type that was left alone from one that was set to 0. Variant
        // 5, chip number 4 and an empty mode leave it alone.
        info.SetContentsType(c.before);
        info.ComposeContentsType(c.mode, c.group, c.variant);
        EXPECT_EQ(info.GetContentsType(), c.after) << c.mode << " " << c.group << " " << c.variant;
    }
}

TEST(ContentsInfo, ContentsTypeDecoding)
{
    // From 0x30 up the group is the high half less 0x30, so 0x45 gives 0x10 and 0xF0 gives 0xC0;
    // below that it is the high half itself. Decoding does not simply undo composing: kZr3 with
    // variant 1 is written as 0x33, which reads back as variant 3.
    struct Case { uint8_t type; ChipMode target; int group, variant; };
    const Case cases[] = {
        {0x00, chip::kZr1, 0, 0}, {0x01, chip::kZr2, 0, 0}, {0x11, chip::kZr2, 0x10, 0},
        {0x30, chip::kZr1, 0, 0}, {0x32, chip::kZr3, 0, 2}, {0x33, chip::kZr3, 0, 3}, {0x34, chip::kZr5, 0, 2}, {0x36, chip::kZr5, 0, 3},
        {0x38, chip::kZr5, 0, 4}, {0x39, ChipMode(), 0, 0}, {0x45, chip::kZr5, 0x10, 0}, {0x60, ChipMode(), 0x30, 0},
        {0xF0, chip::kZr5, 0xC0, 0}, {0xFF, chip::kZr5, 0xC0, 0},
    };
    for (const auto& c : cases) {
        CContentsInfo info;
        info.SetContentsType(c.type);
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(info.GetTargetZRMode(), c.target);
        EXPECT_EQ(info.GetContentsTypeGroup(), c.group);
        EXPECT_EQ(info.GetContentsTypeVariant(), c.variant);
    }
}

TEST(ContentsText, LyricHeaderParse)
{
    const CContentsText withLanguage("KFln:JP:Title:Composer");
    EXPECT_EQ(withLanguage.GetLanguage(), "JP");
    EXPECT_EQ(withLanguage.GetTitle(), "Title");
    EXPECT_EQ(withLanguage.GetComposer(), "Composer");
    EXPECT_EQ(withLanguage.GetLyricist(), "");

    // Without a language the two characters are zero bytes, not an empty text, so the length is
    // still 2. A test with empty() would miss this.
    const CContentsText without("KFln::Title");
    EXPECT_EQ(without.GetLanguage(), std::string(2, '\0'));
    EXPECT_EQ(without.GetTitle(), "Title");

    // The fields have a fixed order and an empty one keeps its place: the two colons after a leave
    // the composer empty, and c becomes the lyricist.
    const CContentsText all("KFln:EN:a::c:d:e:f:g");
    EXPECT_EQ(all.GetTitle(), "a");
    EXPECT_EQ(all.GetComposer(), "");
    EXPECT_EQ(all.GetLyricist(), "c");
    EXPECT_EQ(all.GetArtist(), "e");
    EXPECT_EQ(all.GetSixthText(), "f"); // a seventh field is dropped

    // Only the stored title is cut. Parsing goes on at the colon behind all 300 bytes, so the
    // composer is still y.
    const CContentsText longField("KFln::" + std::string(300, 'x') + ":y");
    EXPECT_EQ(longField.GetTitle(), std::string(255, 'x'));
    EXPECT_EQ(longField.GetComposer(), "y");

    // Without the KFln mark the constructor throws the int 999 and no object comes into being.
    // IsLyricHeader can be asked beforehand.
    try {
        CContentsText bad("Title");
        ADD_FAILURE() << "no error";
    } catch (int code) {
        EXPECT_EQ(code, 999);
    }
    EXPECT_TRUE(IsLyricHeader("KFln"));
    EXPECT_FALSE(IsLyricHeader("KFl"));
}

TEST(ContentsText, ShortAndDoubleByteLyricHeadersStayInsideTheText)
{
    // Each of these ends before there is a full language and a title. KFln:J has one of the two
    // language characters, and that single one is dropped.
    for (const char* text : {"KFln", "KFln:", "KFln:J", "KFln::"}) {
        const CContentsText parsed(text);
        SCOPED_TRACE(text);
        EXPECT_EQ(parsed.GetLanguage(), std::string(2, '\0'));
        EXPECT_EQ(parsed.GetTitle(), "");
    }
    const CContentsText justLanguage("KFln:JP:");
    EXPECT_EQ(justLanguage.GetLanguage(), "JP");
    EXPECT_EQ(justLanguage.GetTitle(), "");

    AnsiCodePage cp(platform::kCodePageJapanese);
    // Under this code page 0x82 opens a two-byte character, but the text ends right there. The
    // lone byte is kept, and a step of two would leave the text.
    const CContentsText leadAtEnd("KFln::A\x82");
    EXPECT_EQ(leadAtEnd.GetTitle(), "A\x82");
    const CContentsText pairs("KFln::\x82\xA0\x82\x81:B");
    EXPECT_EQ(pairs.GetTitle(), "\x82\xA0\x82\x81");
    EXPECT_EQ(pairs.GetComposer(), "B");
}

// A result of -1 means that the code cannot be cut by, unlike 0 for nothing to remove. The text
// may then still be over the limit.
TEST(ContentsText, UnknownCodesLeaveTheTextAlone)
{
    std::string text(300, 'a');
    for (int code : {0x01, 0x22, 0xFF}) {
        EXPECT_EQ(TruncateByCodeType(code, text, 255), -1);
        EXPECT_EQ(text.size(), 300u);
    }
}

TEST(ContentsText, ShiftJisCutEndsOnACharacter)
{
    // As 0x82 can be either half of a pair, the byte at the cut does not tell where a character
    // ends; the pairs have to be counted from the start. In the row with blanks, 251 + 3 + 2 = 256
    // bytes lose the pair and then the three blanks, so 251 stay and 5 are removed.
    struct Case { std::string text; std::string kept; int removed; };
    const std::string a253(253, 'a');
    const Case cases[] = {
        {std::string(100, 'a'), std::string(100, 'a'), 0},
        {std::string(255, 'a'), std::string(255, 'a'), 0},
        {std::string(256, 'a'), std::string(255, 'a'), 1},
        // 256 bytes with a lead byte at 254: the text ends after byte 253.
        {std::string(254, 'a') + "\x82x", std::string(254, 'a'), 2},
        // Blanks before the dropped character go too.
        {std::string(251, 'a') + "   \x82x", std::string(251, 'a'), 5},
        // A pair at 253-254 whose trail byte looks like a lead byte stays.
        {a253 + "\x82\x82" "cc", a253 + "\x82\x82", 2},
        // Pairs all the way: the last whole pair ends at 254.
        {Repeat("\x82\x82", 128), Repeat("\x82\x82", 127), 2},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(TruncateByCodeType(0x00, text, 255), c.removed) << c.text.size();
        EXPECT_EQ(text, c.kept);
    }
}

TEST(ContentsText, Utf8CutNeverSplitsASequence)
{
    AnsiCodePage cp(platform::kCodePageJapanese);
    const std::string a = "\x82\xA0"; // one character, three bytes in UTF-8
    // The text is stored in the code page, two bytes for this character, but limit and result
    // count UTF-8 bytes. In the second row 1 + 85 * 3 = 256 is one too many; the last character
    // goes whole, which leaves 253 and returns 3 although the stored text shrinks by only two
    // bytes.
    struct Case { std::string text; std::string kept; int removed; };
    const Case cases[] = {
        {"a" + Repeat(a, 84), "a" + Repeat(a, 84), 0},      // 253 bytes fit
        {"a" + Repeat(a, 85), "a" + Repeat(a, 84), 3},      // the cut falls after a second byte
        {"aa" + Repeat(a, 85), "aa" + Repeat(a, 84), 3},    // ... after a first byte
        {"aaa" + Repeat(a, 84), "aaa" + Repeat(a, 84), 0},  // exactly 255
        {Repeat(a, 127) + "a", Repeat(a, 85), 382 - 255},   // a form much longer than the limit
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(TruncateByCodeType(0x23, text, 255), c.removed) << c.text.size();
        EXPECT_EQ(text, c.kept);
    }
}

TEST(ContentsText, Ucs2CutKeepsWholeUnits)
{
    AnsiCodePage cp(platform::kCodePageWestern);
    std::string text(255, 'a'); // 510 bytes of UCS-2
    // The odd limit has room for 127 whole units, or 254 bytes, and 510 - 254 = 256 are removed.
    EXPECT_EQ(TruncateByCodeType(0x20, text, 255), 256);
    EXPECT_EQ(text, std::string(127, 'a'));
    EXPECT_EQ(TruncateByCodeType(0x20, text, 255), 0);

    // A pair of surrogates is never split.
    AnsiCodePage utf8(platform::kCodePageUtf8);
    // The letters take 252 bytes and the last character a surrogate pair of four, 256 in all. Half
    // of the pair would fit, but both halves go.
    std::string wide = std::string(126, 'a') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(TruncateByCodeType(0x20, wide, 255), 4);
    EXPECT_EQ(wide, std::string(126, 'a'));
}

TEST(ContentsInfo, TruncateTextsCutsTheSelectedFieldsInTheTextCode)
{
    AnsiCodePage cp(platform::kCodePageWestern);
    CContentsInfo info;
    CContentsText texts("KFln::t:c:l:a:r:" + std::string(200, 's'));
    texts.SetTitle(std::string(200, 't'));
    texts.SetComposer(std::string(200, 'c'));
    info.SetTexts(texts);
    info.SetVendorName(std::string(200, 'v'));
    info.SetManagementInfo(std::string(200, 'm'));
    info.SetTunletInfo(std::string(200, 'u'));

    // The result is 1 although nothing was cut, so it does not tell whether a text changed.
    EXPECT_EQ(info.TruncateTexts(0xFFFFFFFF), 1); // text code 255: nothing
    EXPECT_EQ(info.GetVendorName().size(), 200u);

    info.SetTextCodeType(CContentsInfo::kTextCodeUcs2);
    // Each bit selects one text, and the composer is not among them. 200 letters are 400 bytes in
    // UCS-2, so a selected text drops to 127 letters.
    info.TruncateTexts(CContentsInfo::kTitle | CContentsInfo::kVendorName | CContentsInfo::kManagementInfo);
    EXPECT_EQ(info.GetTexts().GetTitle().size(), 127u);
    EXPECT_EQ(info.GetTexts().GetComposer().size(), 200u);
    EXPECT_EQ(info.GetVendorName().size(), 127u);
    EXPECT_EQ(info.GetManagementInfo().size(), 127u);

    info.TruncateTexts(0xFFFFFFFF);
    EXPECT_EQ(info.GetTexts().GetComposer().size(), 127u);
    EXPECT_EQ(info.GetTexts().GetSixthText().size(), 200u); // never cut here
    // A mask of all ones does not bring every text within 255 bytes: this one still takes 400 in
    // UCS-2.
    EXPECT_EQ(info.GetTunletInfo().size(), 200u);
}

namespace {
// Holds the fake services as a member, so they are in place before a test body makes a document
// and go only after it.
struct DocContentsTest : ::testing::Test {
    ScopedFakeServices services;
};
} // namespace

TEST_F(DocContentsTest, ResetFillsTheInformationForModeAndContentsClass)
{
    // In class 5 the setting goes into the type: 0, 1 and 2 give 0x34, 0x36 and 0x38 with kZr5. In
    // the other rows the type is just the number of the chip mode. Class 3 comes with contents
    // class 1 and code 0x80, while class 8 gives 2 with kZr5 but 0 with kZr3.
    struct Case { ChipMode mode; ContentsClass cls; int setting; uint8_t contentsClass, type, code, channelCondition; };
    const Case cases[] = {
        {chip::kZr5, contents::kClass9, 0, 0, 5, 0, 4},
        {chip::kZr5, contents::kClass5, 0, 0, 0x34, 0, 4}, {chip::kZr5, contents::kClass5, 1, 0, 0x36, 0, 4}, {chip::kZr5, contents::kClass5, 2, 0, 0x38, 0, 4},
        {chip::kZr3, contents::kClass5, 1, 0, 0x33, 0, 4},
        {chip::kZr3, contents::kClass3, 1, 1, 3, 0x80, 4}, {chip::kZr5, contents::kClass3, 0, 1, 5, 0x80, 4},
        {chip::kZr5, contents::kClass8, 0, 2, 5, 0, 4}, {chip::kZr3, contents::kClass8, 0, 0, 3, 0, 4},
        {chip::kZr1, contents::kClass1, 0, 0, 1, 0, 1}, {chip::kZr2, contents::kClass4, 0, 0, 2, 0, 4},
    };
    for (const auto& c : cases) {
        services.app.zrMode = c.mode;
        services.app.contentsClass = c.cls;
        services.app.profile["Setting/ZR-3_ModeSetting"] = c.setting;
        CZR1Doc doc;
        // An old name shows that DeleteContents also clears texts and does not only fill in new
        // values.
        doc.GetContentsInfo().SetVendorName("old");
        doc.DeleteContents();
        const CContentsInfo& info = doc.GetContentsInfo();
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " class " << c.cls << " setting " << c.setting);
        EXPECT_EQ(info.GetContentsClass(), c.contentsClass);
        EXPECT_EQ(info.GetContentsType(), c.type);
        EXPECT_EQ(info.GetCodeType(), c.code);
        EXPECT_EQ(info.GetChannelCondition(), c.channelCondition);
        EXPECT_EQ(info.GetLcFirst(), CZR1Doc::GetUserLanguageCode());
        EXPECT_EQ(info.GetLcSecond(), 0);
        EXPECT_EQ(info.GetTextCodeType(), 255);
        EXPECT_TRUE(info.GetVendorName().empty());
    }
}
