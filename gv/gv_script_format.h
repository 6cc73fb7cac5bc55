#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The GV-Script text: a 4-byte header naming language and form, an optional
// option block "[##TSE]" right after it, then the body of segments. Texts are
// byte strings in the encoding of their language (Shift-JIS for kana, KS X
// 1001 for Korean, ASCII for romaji and pinyin).

// Language codes, as carried in bits 24..27 of a script format code.
constexpr uint32_t kGvLanguageJapanese = 0x02000000;  // "GV#J", kana
constexpr uint32_t kGvLanguageKorean = 0x03000000;    // "GV#K"
constexpr uint32_t kGvLanguageRomaji = 0x04000000;    // "GV#G", Japanese romaji
constexpr uint32_t kGvLanguageChinese = 0x05000000;   // "GV#C", pinyin
constexpr uint32_t kGvLanguageMask = 0x0F000000;

constexpr size_t kGvHeaderSize = 4;

// Option bits of the option block.
constexpr uint32_t kGvOptionTrans = 1;  // "T"
constexpr uint32_t kGvOptionEdit = 2;   // "E"
constexpr uint32_t kGvOptionSave = 4;   // "S"

// The language code of a text from its first four bytes; 0 when they are no
// header (a shorter text included). Only the exact upper-case headers count.
uint32_t GetGvLanguageCode(const char* text, size_t size);
inline uint32_t GetGvLanguageCode(const std::string& text) { return GetGvLanguageCode(text.data(), text.size()); }

// The language number callers use: 2, 3, 4, 5 for the four codes, -1 else.
int GetGvLanguageNumber(uint32_t languageCode);

// The header of a language code ("GV#J" ...), or nullptr.
const char* GetGvHeader(uint32_t languageCode);

// A 32-bit script format code: family 0x5 (or 0xF) in bits 28..31, the
// language nibble in bits 24..27, the variant 0 or 1 in bits 20..23.
struct GvFormatCode {
    uint32_t value;

    uint32_t Family() const { return value & 0xF0000000; }
    uint32_t Language() const { return value & kGvLanguageMask; }
    uint32_t Variant() const { return value & 0x00F00000; }
    bool HasValidFamily() const { return Family() == 0x50000000 || Family() == 0xF0000000; }
    bool HasValidVariant() const { return Variant() == 0 || Variant() == 0x00100000; }
    bool HasTextLanguage() const { return Language() >= kGvLanguageJapanese && Language() <= kGvLanguageChinese; }
    // Family, variant and language all acceptable for a text.
    bool IsValid() const { return HasValidFamily() && HasValidVariant() && HasTextLanguage(); }
};

// The option block at byte 4: "[##", option letters, "]".
struct GvOptionBlock {
    bool present = false;   // a block "[##" ... "]" starts at byte 4
    size_t size = 0;        // its bytes, brackets included
    uint32_t bits = 0;      // the option letters found in it
};
GvOptionBlock FindGvOptionBlock(const std::string& text);
// The block for the option bits, letters in the order T, S, E; "" for no
// bits (an empty block is never written).
std::string MakeGvOptionBlock(uint32_t bits);

// Walking a text character by character in the encoding of its language:
// the byte count of the character at pos (1 or 2), never running past size.
size_t GvCharSize(const char* text, size_t size, size_t pos, uint32_t languageCode);

// One segment of the body: where it starts, its bytes, and its length as
// the segment limit counts it (each byte 1; in Japanese and Korean texts a
// half-width space, "-" or "~" 2, since it stands for a full-width one).
struct GvSegment {
    size_t offset = 0;
    size_t bytes = 0;
    size_t count = 0;
    bool tooManyDigits = false;  // a third digit after "?" or "*"
};
// Splits the body (after the header) into segments. A segment ends after a
// segment mark of the language, with the one or two digits that may follow
// "?" or "*". Marks inside "[" comments end nothing.
std::vector<GvSegment> SplitGvSegments(const char* text, size_t size, uint32_t languageCode);
