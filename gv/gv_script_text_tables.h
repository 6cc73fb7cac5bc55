#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The tables of the GV-Script text checker: the widths of the command
// characters and the two spellings of Japanese.

// One row of the width table: an ASCII (or half-width katakana) character,
// its Shift-JIS full-width form and its KS X 1001 full-width form (0 when
// it has none). Rows 0..51 letters, 52..61 digits, 62..82 signs, 83..85
// space, "-" and "~", 86..91 Japanese punctuation and marks.
struct GvWidthRow {
    uint8_t narrow;
    uint16_t sjis;
    uint16_t ksc;
};
constexpr size_t kGvWidthRowCount = 92;
const GvWidthRow& GvWidthTableRow(size_t row);
// The row of a full-width character of a language (first << 8 | second),
// or -1.
int FindGvWideRow(uint16_t code, bool korean);
// The row of a narrow character, or -1 (the first row for "-").
int FindGvNarrowRow(uint8_t narrow);

// Kana to romaji: the romaji of a kana (Shift-JIS second byte after 0x82)
// alone, or of the kana with a following small kana; nullptr when none.
const char* GvKanaRomaji(uint8_t kana);
const char* GvKanaPairRomaji(uint8_t kana, uint8_t small);
size_t GvKanaRomajiEntryCount();

// Romaji to kana: the Shift-JIS kana of a romaji token (exact match), or an
// empty string when the token has no entry.
std::string GvRomajiKana(const std::string& romaji);
size_t GvRomajiKanaEntryCount();

// Shift-JIS of a UTF-8 hiragana string (U+3041..U+3093).
std::string GvHiraganaToSjis(const char* utf8);
