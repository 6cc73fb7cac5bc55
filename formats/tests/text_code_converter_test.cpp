/*
 * Runs text through the four conversions between the system ANSI code page and UTF-8 or UTF-16,
 * and checks results, refusals and cuts. ScopedAnsi must be alive while Convert runs, because the
 * code page is global state that the expected bytes depend on. Convert makes a fresh converter for
 * each call, so no case sees what an earlier one left. Two limits are tested apart: the capacity
 * in bytes and the highest number of characters.
 */
#include "formats/text_code_converter.h"

#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Sets the system ANSI code page for one test.
class ScopedAnsi {
public:
    // The old page is read in the initializer list, before the body changes it; the other way
    // round the destructor would restore the wrong one.
    explicit ScopedAnsi(unsigned codePage) : m_old(platform::GetSystemAnsiCodePage())
    {
        EXPECT_TRUE(platform::SetSystemAnsiCodePage(codePage));
    }
    ~ScopedAnsi() { platform::SetSystemAnsiCodePage(m_old); }

private:
    unsigned m_old;
};

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

enum Direction { kAnsiToUtf8, kUtf8ToAnsi, kAnsiToUtf16, kUtf16ToAnsi };

// Besides converting, this checks each call for overruns: the whole output starts as 0xEE, and
// whatever lies past the returned count must still be 0xEE.
Bytes Convert(Direction d, const Bytes& in, int capacity = 1024, int maxChars = CTextCodeConverter::kMaxTextChars)
{
    CTextCodeConverter c;
    // The eight extra bytes are not part of the capacity passed on, so a write just past the limit
    // lands in them and is seen.
    Bytes out(static_cast<size_t>(capacity) + 8, 0xEE);
    const int n = static_cast<int>(in.size());
    int written = 0;
    switch (d) {
    case kAnsiToUtf8: written = c.AnsiToUtf8(in.data(), n, out.data(), capacity, maxChars); break;
    case kUtf8ToAnsi: written = c.Utf8ToAnsi(in.data(), n, out.data(), capacity, maxChars); break;
    case kAnsiToUtf16: written = c.AnsiToUtf16(in.data(), n, out.data(), capacity, maxChars); break;
    case kUtf16ToAnsi: written = c.Utf16ToAnsi(in.data(), n, out.data(), capacity, maxChars); break;
    }
    EXPECT_LE(written, capacity);
    // Nothing is written past the result.
    for (size_t i = static_cast<size_t>(written); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "byte " << i;
    out.resize(static_cast<size_t>(written));
    return out;
}

} // namespace

TEST(TextCodeConverter, ConvertsBetweenTheCodePageAndBothUnicodeForms)
{
    struct Case {
        const char* what;
        unsigned codePage;
        Direction direction;
        Bytes in;
        Bytes out;
    };
    // With page 65001 the ANSI side is UTF-8 itself, which lets the table reach characters outside
    // the other pages. In the cut sequence E3 81 the missing third byte counts as zero bits:
    // 0x3000 + 0x40 is U+3040, or E3 81 80. In the five-byte UTF-16 text the last byte, 0x63, is a
    // unit whose high byte is 0.
    const Case cases[] = {
        {"ASCII to UTF-8", 1252, kAnsiToUtf8, B("abc"), B("abc")},
        {"ASCII to UTF-16", 1252, kAnsiToUtf16, B("abc"), {0x61, 0, 0x62, 0, 0x63, 0}},
        {"U+3042 to UTF-8", 932, kAnsiToUtf8, {0x82, 0xA0}, {0xE3, 0x81, 0x82}},
        {"U+3042 from UTF-8", 932, kUtf8ToAnsi, {0xE3, 0x81, 0x82}, {0x82, 0xA0}},
        {"U+3042 to UTF-16", 932, kAnsiToUtf16, {0x82, 0xA0}, {0x42, 0x30}},
        {"U+3042 from UTF-16", 932, kUtf16ToAnsi, {0x42, 0x30}, {0x82, 0xA0}},
        {"two-byte UTF-8", 1252, kAnsiToUtf8, {0xE9}, {0xC3, 0xA9}},
        {"two-byte UTF-8 back", 1252, kUtf8ToAnsi, {0xC3, 0xA9}, {0xE9}},
        {"lead byte E0 reads back", 65001, kUtf8ToAnsi, {0xE0, 0xB8, 0x81}, {0xE0, 0xB8, 0x81}},
        {"a stray continuation byte is skipped", 1252, kUtf8ToAnsi, {'a', 0x80, 'b', 0xBF, 0xC0, 'c'}, B("abc")},
        {"a cut sequence takes zero bits", 65001, kUtf8ToAnsi, {'a', 0xE3, 0x81}, {'a', 0xE3, 0x81, 0x80}},
        {"a character the code page cannot hold", 1252, kUtf8ToAnsi, {'x', 0xE3, 0x81, 0x82, 'y'}, B("x?y")},
        {"UTF-16 the code page cannot hold", 1252, kUtf16ToAnsi, {0x42, 0x30, 0x41, 0x00}, B("?A")},
        {"five bytes are three units", 1252, kUtf16ToAnsi, {0x61, 0x00, 0x62, 0x00, 0x63}, B("abc")},
        // A surrogate pair goes out as two three-byte sequences and comes
        // back whole.
        {"pair to UTF-8", 65001, kAnsiToUtf8, {0xF0, 0x9F, 0x98, 0x80}, {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
        {"pair from UTF-8", 65001, kUtf8ToAnsi, {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, {0xF0, 0x9F, 0x98, 0x80}},
        {"pair to UTF-16", 65001, kAnsiToUtf16, {0xF0, 0x9F, 0x98, 0x80}, {0x3D, 0xD8, 0x00, 0xDE}},
    };
    for (const Case& c : cases) {
        // Made anew in each round, so the old page is back before the next case sets its own.
        ScopedAnsi ansi(c.codePage);
        EXPECT_EQ(Convert(c.direction, c.in), c.out) << c.what;
    }
}

TEST(TextCodeConverter, EmptyOrMissingTextsFail)
{
    CTextCodeConverter c;
    uint8_t out[8] = {};
    const uint8_t text[] = {'a'};
    // No length, no source, no destination and no room each give 0, the same value as a text that
    // converts to nothing.
    EXPECT_EQ(c.AnsiToUtf8(text, 0, out, 8), 0);
    EXPECT_EQ(c.AnsiToUtf8(nullptr, 1, out, 8), 0);
    EXPECT_EQ(c.AnsiToUtf16(text, 1, nullptr, 8), 0);
    EXPECT_EQ(c.Utf16ToAnsi(text, 1, out, 0), 0);
    // Only stray continuation bytes leave no text.
    const uint8_t stray[] = {0x80, 0x81};
    EXPECT_EQ(c.Utf8ToAnsi(stray, 2, out, 8), 0);
}

TEST(TextCodeConverter, TextsLongerThanAWorkBufferConvertAndAreCutOnCharacterBoundaries)
{
    {
        ScopedAnsi ansi(1252);
        // 600 characters convert whole when the caller allows them.
        const Bytes longText(600, 'x');
        EXPECT_EQ(Convert(kAnsiToUtf8, longText, 2000, 1000).size(), 600u);
        EXPECT_EQ(Convert(kAnsiToUtf16, longText, 2000, 1000).size(), 1200u);
        // By default a text keeps 255 characters.
        EXPECT_EQ(Convert(kAnsiToUtf8, longText).size(), 255u);
        // The inner call makes all 600 units; the outer one has the default limit and cuts them to
        // 255.
        EXPECT_EQ(Convert(kUtf16ToAnsi, Convert(kAnsiToUtf16, longText, 2000, 1000)).size(), 255u);
        // 255 characters of two UTF-8 bytes each are 510 bytes.
        EXPECT_EQ(Convert(kAnsiToUtf8, Bytes(300, 0xE9)).size(), 510u);
    }
    {
        ScopedAnsi ansi(932);
        // "a" and U+3042: four UTF-8 bytes do not fit three, and the
        // character is not split.
        EXPECT_EQ(Convert(kAnsiToUtf8, {'a', 0x82, 0xA0}, 3), B("a"));
        // Three U+3042 in five bytes of Shift-JIS: two characters.
        EXPECT_EQ(Convert(kUtf8ToAnsi, {0xE3, 0x81, 0x82, 0xE3, 0x81, 0x82, 0xE3, 0x81, 0x82}, 5),
                  Bytes({0x82, 0xA0, 0x82, 0xA0}));
        // Here the character limit cuts, not the room: two characters take three of the ten bytes.
        EXPECT_EQ(Convert(kUtf8ToAnsi, {0xE3, 0x81, 0x82, 'b', 'c'}, 10, 2), Bytes({0x82, 0xA0, 'b'}));
    }
    {
        ScopedAnsi ansi(65001);
        // A surrogate pair is never split: one unit of room is none.
        EXPECT_EQ(Convert(kAnsiToUtf16, {'a', 0xF0, 0x9F, 0x98, 0x80}, 4), Bytes({'a', 0}));
        // The pair needs two sequences of three bytes. Five bytes would hold the first half, but
        // nothing is written.
        EXPECT_EQ(Convert(kAnsiToUtf8, {0xF0, 0x9F, 0x98, 0x80}, 5), Bytes());
    }
}
