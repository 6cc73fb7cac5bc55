/*
 * Checks conversions between byte code pages and UTF-16 against fixed byte strings, along with the
 * ANSI setting and the lead-byte test. Narrow and Wide wrap the two conversion calls, so that a
 * test can compare the returned string while a failed call is still reported. Calls expected to
 * fail therefore go to the functions directly. The ANSI setting is shared state that outlives a
 * call, so the test that changes it holds a guard.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace {

std::string Narrow(unsigned cp, std::u16string_view text, bool* replaced = nullptr)
{
    std::string out;
    EXPECT_TRUE(WideToMultiByte(cp, text, out, replaced));
    return out;
}

std::u16string Wide(unsigned cp, std::string_view bytes)
{
    std::u16string out;
    EXPECT_TRUE(MultiByteToWide(cp, bytes, out));
    return out;
}

// Restores the ANSI setting a test changed.
struct AnsiCodePageGuard {
    // Read when the guard is constructed, so the guard must be declared before the test's first
    // SetSystemAnsiCodePage.
    unsigned saved = GetSystemAnsiCodePage();
    ~AnsiCodePageGuard() { SetSystemAnsiCodePage(saved); }
};

} // namespace

TEST(CodePage, EachCodePageRoundTripsItsOwnScript)
{
    struct Case { unsigned cp; std::u16string text; std::string bytes; };
    // The first byte string is split before "A" because A is a hex digit and would be read as part
    // of \xEA. The UTF-16 bytes need an explicit length since they hold a zero byte; 日 is U+65E5,
    // stored low byte first as E5 65.
    const Case cases[] = {
        {kCodePageJapanese, u"日本語A", "\x93\xFA\x96\x7B\x8C\xEA" "A"},
        {kCodePageJapanese, u"\\~", "\\~"}, // ASCII stays ASCII
        {kCodePageChinese, u"中文", "\xD6\xD0\xCE\xC4"},
        {kCodePageKorean, u"한국", "\xC7\xD1\xB1\xB9"},
        {kCodePageBig5, u"中文", "\xA4\xA4\xA4\xE5"},
        {kCodePageWestern, u"café€", "caf\xE9\x80"},
        {kCodePageUtf8, u"é日", "\xC3\xA9\xE6\x97\xA5"},
        {kCodePageUtf16Le, u"A日", std::string("A\0\xE5\x65", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp);
        // Starts true, so the check below shows that a lossless conversion clears the flag instead
        // of leaving it untouched.
        bool replaced = true;
        EXPECT_EQ(Narrow(c.cp, c.text, &replaced), c.bytes);
        EXPECT_FALSE(replaced);
        EXPECT_EQ(Wide(c.cp, c.bytes), c.text);
    }
}

TEST(CodePage, CharactersACodePageCannotHoldBecomeItsDefaultCharacter)
{
    bool replaced = false;
    EXPECT_EQ(Narrow(kCodePageWestern, u"a日b", &replaced), "a?b");
    EXPECT_TRUE(replaced);
    // A character outside the basic plane is one character: one '?'.
    EXPECT_EQ(Narrow(kCodePageJapanese, u"a\U0001F600b"), "a?b");
    EXPECT_EQ(Narrow(kCodePageKorean, u"\u0100x"), "?x");
    // A lone surrogate cannot be written as UTF-8 either.
    EXPECT_EQ(Narrow(kCodePageUtf8, std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
    // An unpaired low surrogate at the end gives '?' here, while UTF-8 above gives EF BF BD, the
    // encoding of U+FFFD.
    EXPECT_EQ(Narrow(kCodePageJapanese, std::u16string(u"a") + char16_t(0xDC00)), "a?");
}

TEST(CodePage, BytesThatDoNotDecodeBecomeReplacementCharacters)
{
    EXPECT_EQ(Wide(kCodePageJapanese, "A\x82"), u"A\uFFFD");        // lead byte at the end
    // Only the lead byte is replaced and ':' is decoded again on its own: three bytes give three
    // characters.
    EXPECT_EQ(Wide(kCodePageJapanese, "\x82:B"), u"\uFFFD:B");      // ':' cannot be a trail byte
    EXPECT_EQ(Wide(kCodePageUtf8, "a\xFF" "b"), u"a\uFFFD" "b");
    EXPECT_EQ(Wide(kCodePageUtf16Le, std::string("A\0B", 3)), u"A\uFFFD"); // odd last byte
}

TEST(CodePage, WesternCodePageRoundTripsEveryByte)
{
    // Covers the zero byte and also 0x81, to which Windows-1252 assigns no character; both must
    // survive.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string back;
    ASSERT_TRUE(ConvertCodePage(kCodePageWestern, kCodePageWestern, all, back));
    EXPECT_EQ(back, all);
}

TEST(CodePage, LongTextsConvertWhole)
{
    std::u16string text;
    for (int i = 0; i < 3000; ++i) text += u"語";
    const std::string bytes = Narrow(kCodePageJapanese, text);
    // Each character takes two bytes, so 3000 characters make 6000; a conversion stopping at a
    // full buffer would give fewer.
    EXPECT_EQ(bytes.size(), 6000u);
    EXPECT_EQ(Wide(kCodePageJapanese, bytes), text);
}

// Conversions reuse what earlier ones opened: a text cut inside a character
// must not leave anything behind for the next text, and threads converting at
// once must not disturb each other.
TEST(CodePage, EachConversionStartsCleanOnEveryThread)
{
    // Ends on a pending lead byte. Were it kept, the next call would take 0x93 as its trail byte
    // and not return 日.
    EXPECT_EQ(Wide(kCodePageJapanese, "A\x82"), u"A\uFFFD");
    EXPECT_EQ(Wide(kCodePageJapanese, "\x93\xFA"), u"日");
    EXPECT_EQ(Narrow(kCodePageWestern, u"a日"), "a?");
    EXPECT_EQ(Narrow(kCodePageWestern, u"é"), "\xE9");

    // One counter per thread, so no two threads write the same element; the counters are read only
    // after the joins.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            // Threads 1 and 3 use Japanese, 0 and 2 Chinese, so equal and different code pages are
            // converted at the same time.
            const unsigned cp = t % 2 ? kCodePageJapanese : kCodePageChinese;
            const std::u16string text = t % 2 ? u"日本語A" : u"中文B";
            for (int i = 0; i < 200; ++i) {
                std::string bytes;
                std::u16string back;
                if (!WideToMultiByte(cp, text, bytes) || !MultiByteToWide(cp, bytes, back) || back != text)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(CodePage, UnknownCodePagesFail)
{
    std::u16string wide;
    std::string narrow;
    EXPECT_FALSE(IsCodePageSupported(437));
    EXPECT_FALSE(MultiByteToWide(437, "abc", wide));
    EXPECT_FALSE(WideToMultiByte(437, u"abc", narrow));
    // The source page is valid here, so the failure must come from the target.
    EXPECT_FALSE(ConvertCodePage(kCodePageUtf8, 437, "abc", narrow));
}

TEST(CodePage, AnsiSettingSelectsTheCodePageOfZero)
{
    AnsiCodePageGuard guard;
    ASSERT_TRUE(SetSystemAnsiCodePage(kCodePageJapanese));
    EXPECT_EQ(GetSystemAnsiCodePage(), kCodePageJapanese);
    EXPECT_EQ(Wide(kCodePageAnsi, "\x93\xFA"), u"日");
    EXPECT_TRUE(IsDbcsLeadByte(kCodePageAnsi, 0x93));

    ASSERT_TRUE(SetSystemAnsiCodePage(kCodePageWestern));
    // The byte that led a Japanese pair above is now a whole character, a left quotation mark, so
    // page zero follows the latest setting.
    EXPECT_EQ(Wide(kCodePageAnsi, "\x93"), u"\u201C");
    EXPECT_FALSE(IsDbcsLeadByte(kCodePageAnsi, 0x93));

    // Not byte code pages, or unknown: the setting stays.
    EXPECT_FALSE(SetSystemAnsiCodePage(kCodePageAnsi));
    EXPECT_FALSE(SetSystemAnsiCodePage(kCodePageUtf16Le));
    EXPECT_FALSE(SetSystemAnsiCodePage(437));
    EXPECT_EQ(GetSystemAnsiCodePage(), kCodePageWestern);
}

TEST(CodePage, AnsiCodePageFollowsTheLanguage)
{
    EXPECT_EQ(AnsiCodePageForUILanguage(1), kCodePageWestern);
    EXPECT_EQ(AnsiCodePageForUILanguage(2), kCodePageJapanese);
    EXPECT_EQ(AnsiCodePageForUILanguage(3), kCodePageKorean);
    EXPECT_EQ(AnsiCodePageForUILanguage(4), kCodePageChinese);
    // A number outside 1 to 4 falls back to Western.
    EXPECT_EQ(AnsiCodePageForUILanguage(0), kCodePageWestern);

    EXPECT_EQ(AnsiCodePageForLangId(0x0411), kCodePageJapanese);
    EXPECT_EQ(AnsiCodePageForLangId(0x0412), kCodePageKorean);
    // 0x0804 and 0x0404 share the primary language 0x04 in their low ten bits, so the sublanguage
    // bits must decide between the two Chinese pages.
    EXPECT_EQ(AnsiCodePageForLangId(0x0804), kCodePageChinese);
    EXPECT_EQ(AnsiCodePageForLangId(0x0404), kCodePageBig5);
    EXPECT_EQ(AnsiCodePageForLangId(0x0407), kCodePageWestern);
}

TEST(CodePage, LeadBytesOfTheDoubleByteCodePages)
{
    struct Case { unsigned cp; unsigned char byte; bool lead; };
    // The values sit on the edges of the ranges: Japanese lead bytes run from 0x81 to 0x9F and
    // from 0xE0 to 0xFC. 0xE3 starts a three-byte UTF-8 sequence, yet does not count as a
    // double-byte lead.
    const Case cases[] = {
        {kCodePageJapanese, 0x80, false}, {kCodePageJapanese, 0x81, true}, {kCodePageJapanese, 0x9F, true},
        {kCodePageJapanese, 0xA0, false}, {kCodePageJapanese, 0xDF, false}, {kCodePageJapanese, 0xE0, true},
        {kCodePageJapanese, 0xFC, true}, {kCodePageJapanese, 0xFD, false},
        {kCodePageChinese, 0x81, true}, {kCodePageChinese, 0xFE, true}, {kCodePageChinese, 0xFF, false},
        {kCodePageKorean, 0xB0, true}, {kCodePageBig5, 0xA4, true}, {kCodePageBig5, 0x7F, false},
        {kCodePageWestern, 0x81, false}, {kCodePageUtf8, 0xE3, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDbcsLeadByte(c.cp, c.byte), c.lead) << c.cp << " " << int(c.byte);
}
