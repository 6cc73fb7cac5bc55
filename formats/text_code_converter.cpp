/*
 * Converts text between the system ANSI code page and UTF-8 or UTF-16, passing through UTF-16
 * units in every direction. The two functions from ANSI decode with AnsiToUnits and encode the
 * units themselves; the two towards ANSI build the units and share UnitsToAnsi, which leaves the
 * cutting to CopyAnsiCut. Results are collected in local buffers, so a call that answers 0 has not
 * touched the destination. No state is kept between calls.
 */
#include "formats/text_code_converter.h"

#include "platform/code_page.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Units of the character that starts at `i`: a surrogate pair is one.
size_t UnitsOfCharAt(const std::u16string& units, size_t i)
{
    // A high surrogate without its low half, also at the end of the text, counts as a single unit,
    // so the callers' loops still advance.
    return IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]) ? 2 : 1;
}

int Utf8SizeOfUnit(char16_t u)
{
    // Must agree with the branches of AppendUtf8Unit: AnsiToUtf8 checks the capacity with this
    // size before it appends.
    return u <= 0x7F ? 1 : u <= 0x7FF ? 2 : 3;
}

void AppendUtf8Unit(std::string& out, char16_t u)
{
    if (u <= 0x7F) {
        out.push_back(static_cast<char>(u));
    } else if (u <= 0x7FF) {
        // For example, 0x00E9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | ((u >> 6) & 0x1F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        // Surrogates land here too, each half as its own three bytes: D83D gives ED A0 BD.
        out.push_back(static_cast<char>(0xE0 | ((u >> 12) & 0x0F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

// Bytes of the ANSI character that starts at `i`.
size_t AnsiCharSizeAt(unsigned codePage, std::string_view text, size_t i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    size_t size = 1;
    if (codePage == platform::kCodePageUtf8) {
        // UTF-8 can be the ANSI code page itself, and its characters run to four bytes, which a
        // lead-byte test for double-byte pages cannot tell.
        size = b >= 0xF0 && b <= 0xF7 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC0 && b <= 0xDF ? 2 : 1;
    } else if (platform::IsDbcsLeadByte(codePage, b)) {
        size = 2;
    }
    // A character cut off by the end of the text counts only the bytes that are there, so `keep`
    // in CopyAnsiCut cannot pass the end.
    return std::min(size, text.size() - i);
}

// Copies as many whole ANSI characters as `capacity` bytes and `maxChars`
// characters allow.
int CopyAnsiCut(std::string_view text, uint8_t* destination, int capacity, int maxChars)
{
    const unsigned codePage = platform::GetSystemAnsiCodePage();
    size_t keep = 0;
    for (int chars = 0; keep < text.size() && chars < maxChars; ++chars) {
        const size_t size = AnsiCharSizeAt(codePage, text, keep);
        // Stops before a character that would be split: with capacity 3, two double-byte
        // characters yield 2 bytes.
        if (keep + size > static_cast<size_t>(capacity)) break;
        keep += size;
    }
    if (keep == 0) return 0;
    std::memcpy(destination, text.data(), keep);
    return static_cast<int>(keep);
}

bool ValidArguments(const uint8_t* source, int n, const uint8_t* destination, int capacity, int maxChars)
{
    // The conversions cast the counts to size_t afterwards, which relies on them being positive
    // here.
    return source && n > 0 && destination && capacity > 0 && maxChars > 0;
}

bool AnsiToUnits(const uint8_t* text, int n, std::u16string& units)
{
    const std::string_view bytes(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
    // A conversion that succeeds but yields no units is treated as a failure.
    return platform::MultiByteToWide(platform::kCodePageAnsi, bytes, units) && !units.empty();
}

int UnitsToAnsi(const std::u16string& units, uint8_t* destination, int capacity, int maxChars)
{
    // Units can be empty although the source was not, as when Utf8ToAnsi skipped nothing but stray
    // bytes.
    if (units.empty()) return 0;
    std::string ansi;
    if (!platform::WideToMultiByte(platform::kCodePageAnsi, units, ansi) || ansi.empty()) return 0;
    return CopyAnsiCut(ansi, destination, capacity, maxChars);
}

} // namespace

int CTextCodeConverter::AnsiToUtf8(const uint8_t* text, int n, uint8_t* destination, int capacity,
                                   int maxChars) const
{
    if (!ValidArguments(text, n, destination, capacity, maxChars)) return 0;
    std::u16string units;
    if (!AnsiToUnits(text, n, units)) return 0;
    std::string utf8;
    size_t i = 0;
    for (int chars = 0; i < units.size() && chars < maxChars; ++chars) {
        // A surrogate pair is one character towards `maxChars` here, whereas AnsiToUtf16 counts
        // its two units.
        const size_t count = UnitsOfCharAt(units, i);
        int size = 0;
        for (size_t k = 0; k < count; ++k) size += Utf8SizeOfUnit(units[i + k]);
        // The pair is measured as a whole, 6 bytes, so with 5 bytes left neither half is written.
        if (utf8.size() + static_cast<size_t>(size) > static_cast<size_t>(capacity)) break;
        for (size_t k = 0; k < count; ++k) AppendUtf8Unit(utf8, units[i + k]);
        i += count;
    }
    if (utf8.empty()) return 0;
    std::memcpy(destination, utf8.data(), utf8.size());
    return static_cast<int>(utf8.size());
}

int CTextCodeConverter::Utf8ToAnsi(const uint8_t* bytes, int n, uint8_t* destination, int capacity,
                                   int maxChars) const
{
    if (!ValidArguments(bytes, n, destination, capacity, maxChars)) return 0;
    const size_t size = static_cast<size_t>(n);
    // A byte past the end of the text reads as 0.
    auto at = [&](size_t i) -> unsigned { return i < size ? bytes[i] : 0u; };
    std::u16string units;
    // No source byte yields more than one unit, so this is enough for the whole text.
    units.reserve(size);
    size_t i = 0;
    while (i < size) {
        const unsigned b0 = bytes[i];
        if (b0 < 0x80) {
            units.push_back(static_cast<char16_t>(b0));
            i += 1;
        } else if (b0 <= 0xC0) {
            i += 1;   // a stray continuation byte
        } else if (b0 <= 0xDF) {
            // C3 A9 gives (3 << 6) | 0x29 = 0x00E9.
            units.push_back(static_cast<char16_t>(((b0 & 0x1F) << 6) | (at(i + 1) & 0x3F)));
            i += 2;
        } else {
            // E3 81 82 gives 0x3042. Surrogate halves stored as three bytes each come back as two
            // units, which together form the pair again.
            units.push_back(static_cast<char16_t>(((b0 & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F)));
            i += 3;
        }
    }
    return UnitsToAnsi(units, destination, capacity, maxChars);
}

int CTextCodeConverter::AnsiToUtf16(const uint8_t* text, int n, uint8_t* destination, int capacity,
                                    int maxChars) const
{
    if (!ValidArguments(text, n, destination, capacity, maxChars)) return 0;
    std::u16string units;
    if (!AnsiToUnits(text, n, units)) return 0;
    // Both limits are in units: capacity 7 allows 3 units, and the odd byte stays unused.
    const size_t limit = std::min(static_cast<size_t>(maxChars), static_cast<size_t>(capacity) / 2);
    size_t keep = 0;
    while (keep < units.size()) {
        const size_t count = UnitsOfCharAt(units, keep);
        // If only one unit is left and a pair follows, the pair is dropped whole.
        if (keep + count > limit) break;
        keep += count;
    }
    for (size_t k = 0; k < keep; ++k) {
        // Written byte by byte, low byte first, so the result does not depend on the byte order of
        // the machine.
        destination[2 * k] = static_cast<uint8_t>(units[k] & 0xFF);
        destination[2 * k + 1] = static_cast<uint8_t>(units[k] >> 8);
    }
    return static_cast<int>(keep * 2);
}

int CTextCodeConverter::Utf16ToAnsi(const uint8_t* bytes, int n, uint8_t* destination, int capacity,
                                    int maxChars) const
{
    if (!ValidArguments(bytes, n, destination, capacity, maxChars)) return 0;
    const size_t size = static_cast<size_t>(n);
    std::u16string units;
    units.reserve((size + 1) / 2);
    for (size_t i = 0; i < size; i += 2) {
        // The bytes 41 00 42 give the units 0x0041 and 0x0042.
        const unsigned high = i + 1 < size ? bytes[i + 1] : 0u;
        units.push_back(static_cast<char16_t>(bytes[i] | (high << 8)));
    }
    return UnitsToAnsi(units, destination, capacity, maxChars);
}
