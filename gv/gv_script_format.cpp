/*
 * Reads the outer form of a GV text: the header that names its language, the option block behind
 * it and the division of the body into segments. The split walks character by character;
 * GvCharSize decides by language whether one or two bytes belong together, and the resulting code
 * is tested for comments, segment ends and count marks. No state is kept between calls.
 */
#include "gv/gv_script_format.h"

#include <cstring>

namespace {

struct Header {
    const char* text;
    uint32_t code;
};
// In this order: the first match names the language.
constexpr Header kHeaders[] = {
    {"GV#J", kGvLanguageJapanese},
    {"GV#K", kGvLanguageKorean},
    {"GV#G", kGvLanguageRomaji},
    {"GV#C", kGvLanguageChinese},
};

// The cast matters where char is signed: a byte such as 0xB0 would otherwise be negative and fail
// the range tests.
uint8_t At(const char* text, size_t pos) { return static_cast<uint8_t>(text[pos]); }

bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
// A second byte can look like ASCII: in 0x815B it equals "[". Reading whole characters keeps it
// from opening a comment.
bool IsSjisTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool IsKscByte(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// A character as two bytes (first byte << 8 | second) or one byte.
unsigned CharCode(const char* text, size_t pos, size_t n)
{
    return n == 2 ? (At(text, pos) << 8 | At(text, pos + 1)) : At(text, pos);
}

bool IsSegmentEnd(unsigned c, uint32_t language)
{
    if (c == ',' || c == '.') return true;
    if (language == kGvLanguageJapanese) {
        return c == 0xA4 || c == 0xA1 || c == 0x8141 || c == 0x8142 || c == 0x8143 || c == 0x8144;
    }
    if (language == kGvLanguageKorean) return c == 0xA3AC || c == 0xA3AE;
    return false;
}

bool IsCountMark(unsigned c, uint32_t language)
{
    if (c == '?' || c == '*') return true;
    if (language == kGvLanguageJapanese) return c == 0x8148 || c == 0x8196;
    if (language == kGvLanguageKorean) return c == 0xA3BF || c == 0xA3AA;
    return false;
}

bool IsDigit(unsigned c, uint32_t language)
{
    if (c >= '0' && c <= '9') return true;
    if (language == kGvLanguageJapanese) return c >= 0x824F && c <= 0x8258;
    if (language == kGvLanguageKorean) return c >= 0xA3B0 && c <= 0xA3B9;
    return false;
}

// Needs no language: 0x81 cannot start a Korean pair, nor 0xA3 a Japanese one, so neither
// full-width code turns up in the other encoding.
bool IsCommentOpen(unsigned c) { return c == '[' || c == 0x816D || c == 0xA3DB; }
bool IsCommentClose(unsigned c) { return c == ']' || c == 0x816E || c == 0xA3DD; }

} // namespace

uint32_t GetGvLanguageCode(const char* text, size_t size)
{
    if (!text || size < kGvHeaderSize) return 0;
    for (const Header& h : kHeaders) {
        // Compares a fixed number of bytes, so the text needs no terminating zero, but the size
        // check must come first.
        if (std::memcmp(text, h.text, kGvHeaderSize) == 0) return h.code;
    }
    return 0;
}

int GetGvLanguageNumber(uint32_t languageCode)
{
    switch (languageCode) {
    case kGvLanguageJapanese: return 2;
    case kGvLanguageKorean: return 3;
    case kGvLanguageRomaji: return 4;
    case kGvLanguageChinese: return 5;
    default: return -1;
    }
}

const char* GetGvHeader(uint32_t languageCode)
{
    for (const Header& h : kHeaders) {
        if (h.code == languageCode) return h.text;
    }
    return nullptr;
}

GvOptionBlock FindGvOptionBlock(const std::string& text)
{
    GvOptionBlock block;
    if (text.size() < kGvHeaderSize + 3 || text.compare(kGvHeaderSize, 3, "[##") != 0) return block;
    const size_t close = text.find(']', kGvHeaderSize + 3);
    if (close == std::string::npos) return block;
    block.present = true;
    // Counts from "[" through "]" without the header: "[##TS]" gives 6.
    block.size = close + 1 - kGvHeaderSize;
    for (size_t i = kGvHeaderSize + 3; i < close; ++i) {
        switch (text[i]) {
        case 'T': block.bits |= kGvOptionTrans; break;
        case 'S': block.bits |= kGvOptionSave; break;
        case 'E': block.bits |= kGvOptionEdit; break;
        // Unknown letters are skipped and the block still counts as present.
        default: break;
        }
    }
    return block;
}

std::string MakeGvOptionBlock(uint32_t bits)
{
    std::string letters;
    if (bits & kGvOptionTrans) letters += 'T';
    if (bits & kGvOptionSave) letters += 'S';
    if (bits & kGvOptionEdit) letters += 'E';
    // With no known bit set there is no block at all, rather than an empty "[##]".
    return letters.empty() ? std::string() : "[##" + letters + "]";
}

size_t GvCharSize(const char* text, size_t size, size_t pos, uint32_t languageCode)
{
    // The last byte is a character by itself even if it looks like a first byte, so no pair
    // reaches past the end. Before the end the result is at least 1, which keeps the callers'
    // loops moving.
    if (pos + 1 >= size) return pos < size ? 1 : 0;
    const uint8_t b = At(text, pos);
    if (languageCode == kGvLanguageJapanese) return IsSjisLead(b) && IsSjisTrail(At(text, pos + 1)) ? 2 : 1;
    if (languageCode == kGvLanguageKorean) return IsKscByte(b) && IsKscByte(At(text, pos + 1)) ? 2 : 1;
    return 1;
}

std::vector<GvSegment> SplitGvSegments(const char* text, size_t size, uint32_t languageCode)
{
    std::vector<GvSegment> segments;
    if (!text || size <= kGvHeaderSize) return segments;
    const bool wideSigns = languageCode == kGvLanguageJapanese || languageCode == kGvLanguageKorean;

    GvSegment current;
    current.offset = kGvHeaderSize;
    bool inComment = false;
    // Ends the segment just before `end` and starts the next one there with fresh counts, so the
    // segments cover the body without gaps.
    auto close = [&](size_t end) {
        current.bytes = end - current.offset;
        segments.push_back(current);
        current = GvSegment();
        current.offset = end;
    };

    size_t pos = kGvHeaderSize;
    while (pos < size) {
        const size_t n = GvCharSize(text, size, pos, languageCode);
        const unsigned c = CharCode(text, pos, n);
        // `count` can exceed `bytes`: in Korean "가-나?12" has 8 bytes but counts 9, because "-"
        // adds 2. Characters inside comments count too.
        current.count += (wideSigns && (c == ' ' || c == '-' || c == '~')) ? 2 : n;
        pos += n;
        if (inComment) {
            // Comments do not nest: the first closing bracket ends one, and marks inside it do not
            // split. An option block passes through here as a comment of the first segment.
            inComment = !IsCommentClose(c);
            continue;
        }
        if (IsCommentOpen(c)) {
            inComment = true;
        } else if (IsSegmentEnd(c, languageCode)) {
            close(pos);
        } else if (IsCountMark(c, languageCode)) {
            // Up to two digits belong to the mark; a third is an error.
            int digits = 0;
            while (pos < size) {
                const size_t m = GvCharSize(text, size, pos, languageCode);
                if (!IsDigit(CharCode(text, pos, m), languageCode)) break;
                // The loop goes on after the third digit, so "?123" stays one flagged segment and
                // the 3 does not start the next.
                if (++digits > 2) current.tooManyDigits = true;
                current.count += m;
                pos += m;
            }
            close(pos);
        }
    }
    // Text after the last mark, even an unclosed comment, forms a final segment; a body ending in
    // a mark adds no empty one.
    if (current.offset < size) close(size);
    return segments;
}
