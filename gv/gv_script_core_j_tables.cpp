/*
 * Holds the constant data of the Japanese core and the lookups that turn Shift-JIS text into it. A
 * phoneme is known everywhere by its row in kGvPhonemes: FindGvPhoneme finds the row from text,
 * and the other phoneme functions take the row back to its spelling or symbol size. The table's
 * UTF-8 kana are converted to Shift-JIS once, on first use, and then shared. Command characters
 * and digits are decoded separately from a character code. The shape and accent tables at the end
 * are picked by position, so their order matters.
 */
#include "gv/gv_script_core_j_tables.h"

#include <array>
#include <cstring>

// Each row gives spelling, symbol and length in ms. Several rows may share a symbol and differ in
// length, as ぁ (120) and あ (160) do. Row order does not affect the search, which takes the longest
// match. A spelling may have at most three kana, as う゛ぁ has, because SjisSpelling holds six bytes.
// The core recognises the sokuon by its symbol "SOKU", so that text must stay the same in both
// places.
const GvPhoneme kGvPhonemes[kGvPhonemeCount] = {
    {"ぁ", "a", 120}, {"あ", "a", 160}, {"ぃ", "i", 120}, {"い", "i", 140}, {"いぇ", "je", 180},
    {"ぅ", "M", 120}, {"う", "M", 140}, {"う゛", "bM", 200}, {"う゛ぁ", "ba", 180}, {"う゛ぃ", "b'i", 180},
    {"う゛ぇ", "be", 220}, {"う゛ぉ", "bo", 200}, {"うぃ", "wi", 180}, {"うぇ", "we", 160}, {"うぉ", "wo", 160},
    {"ぇ", "e", 120}, {"え", "e", 160}, {"ぉ", "o", 120}, {"お", "o", 160}, {"か", "ka", 160},
    {"が", "ga", 160}, {"き", "k'i", 140}, {"きぇ", "k'e", 180}, {"きゃ", "k'a", 200}, {"きゅ", "k'M", 160},
    {"きょ", "k'o", 200}, {"ぎ", "g'i", 160}, {"ぎぇ", "g'e", 200}, {"ぎゃ", "g'a", 200}, {"ぎゅ", "g'M", 180},
    {"ぎょ", "g'o", 200}, {"く", "kM", 140}, {"ぐ", "gM", 140}, {"け", "ke", 160}, {"げ", "ge", 160},
    {"こ", "ko", 160}, {"ご", "go", 160}, {"さ", "sa", 160}, {"ざ", "dza", 180}, {"し", "Si", 180},
    {"しぇ", "Se", 220}, {"しゃ", "Sa", 240}, {"しゅ", "SM", 220}, {"しょ", "So", 240}, {"じ", "dZi", 180},
    {"じぇ", "dZe", 240}, {"じゃ", "dZa", 220}, {"じゅ", "dZM", 220}, {"じょ", "dZo", 240}, {"す", "sM", 180},
    {"すぃ", "si", 240}, {"ず", "dzM", 180}, {"ずぃ", "dzi", 220}, {"せ", "se", 180}, {"ぜ", "dze", 180},
    {"そ", "so", 180}, {"ぞ", "dzo", 180}, {"た", "ta", 180}, {"だ", "da", 160}, {"ち", "tSi", 140},
    {"ちぇ", "tSe", 220}, {"ちゃ", "tSa", 260}, {"ちゅ", "tSM", 220}, {"ちょ", "tSo", 260}, {"ぢ", "dZi", 200},
    {"ぢぇ", "dZe", 240}, {"ぢゃ", "dZa", 220}, {"ぢゅ", "dZM", 220}, {"ぢょ", "dZo", 240}, {"っ", "SOKU", 120},
    {"つ", "tsM", 180}, {"つぁ", "tsa", 200}, {"つぃ", "tsi", 200}, {"つぇ", "tse", 200}, {"つぉ", "tso", 200},
    {"づ", "dzM", 180}, {"づぃ", "dzi", 200}, {"て", "te", 180}, {"てぃ", "t'i", 160}, {"てぇ", "t'e", 180},
    {"てゃ", "t'a", 220}, {"てゅ", "t'M", 200}, {"てょ", "t'o", 220}, {"で", "de", 180}, {"でぃ", "d'i", 180},
    {"でぇ", "d'e", 160}, {"でゃ", "d'a", 200}, {"でゅ", "d'M", 180}, {"でょ", "d'o", 200}, {"と", "to", 160},
    {"とぅ", "tM", 160}, {"ど", "do", 160}, {"どぅ", "dM", 160}, {"な", "na", 180}, {"に", "Ji", 180},
    {"にぇ", "Je", 180}, {"にゃ", "Ja", 220}, {"にゅ", "JM", 200}, {"にょ", "Jo", 220}, {"ぬ", "nM", 160},
    {"ね", "ne", 180}, {"の", "no", 180}, {"は", "ha", 180}, {"ば", "ba", 180}, {"ぱ", "pa", 180},
    {"ひ", "Ci", 180}, {"ひぇ", "Ce", 180}, {"ひゃ", "Ca", 220}, {"ひゅ", "CM", 200}, {"ひょ", "Co", 220},
    {"び", "b'i", 180}, {"びぇ", "b'e", 180}, {"びゃ", "b'a", 220}, {"びゅ", "b'M", 200}, {"びょ", "b'o", 220},
    {"ぴ", "p'i", 220}, {"ぴぇ", "p'e", 220}, {"ぴゃ", "p'a", 220}, {"ぴゅ", "p'M", 200}, {"ぴょ", "p'o", 220},
    {"ふ", "p\\M", 200}, {"ふぁ", "p\\a", 220}, {"ふぃ", "p\\'i", 220}, {"ふぇ", "p\\e", 220}, {"ふぉ", "p\\o", 220},
    {"ふゃ", "p\\'a", 240}, {"ふゅ", "p\\'M", 240}, {"ぶ", "bM", 200}, {"ぷ", "pM", 220}, {"へ", "he", 220},
    {"べ", "be", 220}, {"ぺ", "pe", 220}, {"ほ", "ho", 220}, {"ぼ", "bo", 200}, {"ぽ", "po", 220},
    {"ま", "ma", 180}, {"み", "m'i", 180}, {"みぇ", "m'e", 180}, {"みゃ", "m'a", 200}, {"みゅ", "m'M", 180},
    {"みょ", "m'o", 200}, {"む", "mM", 160}, {"め", "me", 180}, {"も", "mo", 180}, {"ゃ", "ja", 140},
    {"や", "ja", 180}, {"ゅ", "jM", 120}, {"ゆ", "jM", 160}, {"ょ", "jo", 140}, {"よ", "jo", 180},
    {"ら", "4a", 180}, {"り", "4'i", 180}, {"りぇ", "4'e", 180}, {"りゃ", "4'a", 220}, {"りゅ", "4'M", 220},
    {"りょ", "4'o", 220}, {"る", "4M", 180}, {"れ", "4e", 200}, {"ろ", "4o", 200}, {"ゎ", "wa", 180},
    {"わ", "wa", 180}, {"ゐ", "i", 100}, {"ゑ", "e", 120}, {"を", "o", 180}, {"ん", "N\\", 180},
};

namespace {

// Shift-JIS spellings of the table, made once from its UTF-8 kana: the
// hiragana U+3041..U+3093 are 0x82 0x9F..0xF1 in order, and the voicing mark
// U+309B is 0x81 0x4A.
struct SjisSpelling {
    uint8_t bytes[6];
    // Bytes in use, two for each kana. There is no terminator, so readers need this count.
    uint8_t size;
};

std::array<SjisSpelling, kGvPhonemeCount> MakeSpellings()
{
    // The braces zero every size, which the appends below rely on as their starting position.
    std::array<SjisSpelling, kGvPhonemeCount> out{};
    for (size_t i = 0; i < kGvPhonemeCount; ++i) {
        const auto* u = reinterpret_cast<const uint8_t*>(kGvPhonemes[i].spelling);
        SjisSpelling& s = out[i];
        // Steps by three because each kana here takes three bytes in UTF-8. The size is always
        // even, so a value below 6 leaves room for a whole pair.
        for (size_t k = 0; u[k] && s.size < 6; k += 3) {
            // Rebuilds the code point: あ is E3 81 82, giving 0x3000 | 0x40 | 0x02 = 0x3042, which
            // is then stored as 0x82 0xA0.
            const unsigned cp = (u[k] & 0x0F) << 12 | (u[k + 1] & 0x3F) << 6 | (u[k + 2] & 0x3F);
            if (cp == 0x309B) {
                s.bytes[s.size++] = 0x81;
                s.bytes[s.size++] = 0x4A;
            } else {
                s.bytes[s.size++] = 0x82;
                s.bytes[s.size++] = static_cast<uint8_t>(0x9F + (cp - 0x3041));
            }
        }
    }
    return out;
}

const std::array<SjisSpelling, kGvPhonemeCount>& Spellings()
{
    // Lives until the program ends, so the pointers GetGvPhonemeSpelling hands out stay valid.
    static const std::array<SjisSpelling, kGvPhonemeCount> spellings = MakeSpellings();
    return spellings;
}

} // namespace

// Scans the whole table and keeps the longest spelling that the text starts with. For きゃ (82 AB 82
// E1), き matches with two bytes and きゃ then replaces it with four; if only two bytes are left, き
// stands. Without a match the result is kGvNoPhoneme and the byte count is 0.
uint8_t FindGvPhoneme(const uint8_t* text, size_t size, size_t* bytes)
{
    uint8_t best = kGvNoPhoneme;
    size_t bestSize = 0;
    const auto& spellings = Spellings();
    for (size_t i = 0; i < kGvPhonemeCount; ++i) {
        const SjisSpelling& s = spellings[i];
        // The size test comes before memcmp so that the comparison never reads past the end of the
        // text.
        if (s.size > bestSize && s.size <= size && std::memcmp(text, s.bytes, s.size) == 0) {
            best = static_cast<uint8_t>(i);
            bestSize = s.size;
        }
    }
    if (bytes) *bytes = bestSize;
    return best;
}

// The index is not checked and must be a row of the table, so kGvNoPhoneme has to be ruled out
// first.
const uint8_t* GetGvPhonemeSpelling(uint8_t index, size_t* bytes)
{
    const SjisSpelling& s = Spellings()[index];
    if (bytes) *bytes = s.size;
    return s.bytes;
}

size_t GetGvPhonemeSymbolSize(uint8_t index)
{
    return std::strlen(kGvPhonemes[index].symbol);
}

namespace {

// Full-width signs of Shift-JIS row 0x81 and the command each stands for.
struct WideSign {
    uint8_t second;
    char command;
};
// Different signs may share a command: 0x41 and 0x43 both give a comma. Letters are not listed, as
// they lie in row 0x82 and are converted by range.
constexpr WideSign kWideSigns[] = {
    {0x40, ' '}, {0x41, ','}, {0x42, '.'}, {0x43, ','}, {0x44, '.'}, {0x46, ':'}, {0x47, ';'},
    {0x48, '?'}, {0x49, '!'}, {0x4F, '^'}, {0x51, '_'}, {0x5B, '-'}, {0x5C, '-'}, {0x5D, '-'},
    {0x5E, '/'}, {0x60, '~'}, {0x66, '\''}, {0x6D, '['}, {0x6E, ']'}, {0x7B, '+'}, {0x7C, '-'},
    {0x81, '='}, {0x83, '<'}, {0x84, '>'}, {0x90, '$'}, {0x94, '#'}, {0x95, '&'}, {0x96, '*'},
    {0x97, '@'},
};

} // namespace

// Folds half-width and full-width characters to one upper-case ASCII command, so "c", "C" and
// 0x8283 all give 'C'. The result is 0 when a code stands for nothing. Full-width digits also give
// 0 and are read only by GvJapaneseDigit.
char GvJapaneseCommandChar(unsigned code)
{
    if (code >= 0x20 && code <= 0x7E) {
        return code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A') : static_cast<char>(code);
    }
    switch (code) {
    case 0xA1: return '.';  // half-width full stop
    case 0xA4: return ',';  // half-width comma
    case 0xB0: return '-';  // half-width prolonged sound mark
    default: break;
    }
    if (code >= 0x8260 && code <= 0x8279) return static_cast<char>('A' + (code - 0x8260));
    if (code >= 0x8281 && code <= 0x829A) return static_cast<char>('A' + (code - 0x8281));
    // The row must be tested first: by its low byte alone, 0x8340 would pass for the space at
    // 0x40.
    if ((code >> 8) == 0x81) {
        for (const WideSign& s : kWideSigns) {
            if (s.second == (code & 0xFF)) return s.command;
        }
    }
    return 0;
}

int GvJapaneseDigit(unsigned code)
{
    if (code >= '0' && code <= '9') return static_cast<int>(code - '0');
    if (code >= 0x824F && code <= 0x8258) return static_cast<int>(code - 0x824F);
    // Not 0, which is a valid digit.
    return -1;
}

namespace {

// The two points at one time are needed. BuildEnvelope in the Chinese core stores the first with
// the old running offset, clears that offset and stores the second without it, which makes an
// upright step back to the base.
constexpr GvShapePoint kPitch0[] = {{0, 0}, {0, 0}};
constexpr GvShapePoint kPitch1[] = {{0, 0}, {64, -300}, {96, -700}, {127, -1700}};
constexpr GvShapePoint kPitch2[] = {{0, 0}, {64, 300}, {96, 700}, {127, 1700}};
// Values are multiplied by the accent's count: with count 2 this shape rises 1400 by time 20,
// while kPitch4 spreads the same rise over the whole span to 127.
constexpr GvShapePoint kPitch3[] = {{0, 0}, {20, 700}};
constexpr GvShapePoint kPitch4[] = {{0, 0}, {127, 700}};
constexpr GvShapePoint kPitch5[] = {{0, 0}, {20, -700}};
constexpr GvShapePoint kPitch6[] = {{0, 0}, {127, -700}};

constexpr GvShapePoint kVolume0[] = {{0, 0}, {0, 0}};
constexpr GvShapePoint kVolume1[] = {{0, 0}, {64, 0}, {127, -10}};
constexpr GvShapePoint kVolume2[] = {{0, 0}, {64, 0}, {127, 1}};
constexpr GvShapePoint kVolume3[] = {{0, 0}};
// Doubled times at 0 and 127 give upright edges around the drop, and the closing 0 leaves no
// offset for what follows.
constexpr GvShapePoint kVolume4[] = {{0, 0}, {0, -128}, {127, -128}, {127, 0}};
constexpr GvShapePoint kVolume5[] = {{0, 0}, {64, 1}};
constexpr GvShapePoint kVolume6[] = {{0, 0}, {64, -1}};

template <size_t N>
constexpr GvShape Shape(const GvShapePoint (&points)[N])
{
    // N comes from the array itself, so the count cannot drift from the points. The shape refers
    // to the array without copying it, so the array must have static lifetime.
    return {points, static_cast<uint8_t>(N)};
}

} // namespace

// The position is the shape number used in accents and in kGvMode5Accents, and the Chinese core
// draws from this table too.
const GvShape kGvPitchShapes[7] = {Shape(kPitch0), Shape(kPitch1), Shape(kPitch2), Shape(kPitch3),
                                   Shape(kPitch4), Shape(kPitch5), Shape(kPitch6)};
// Positions 5 and 6 are the Japanese core's kLouderShape and kSofterShape.
const GvShape kGvVolumeShapes[7] = {Shape(kVolume0), Shape(kVolume1), Shape(kVolume2), Shape(kVolume3),
                                    Shape(kVolume4), Shape(kVolume5), Shape(kVolume6)};

const int16_t kGvIntonation[6][3] = {
    {-1000, 1100, -1000},  // "@"
    {-1000, 1100, 1100},   // ";"
    {1400, -1400, 0},      // "!"
    {1400, -1400, -1400},  // ":"
    {0, 0, 0},             // default
    {0, 0, 0},             // "+"
};

// Pairs of pitch shape and count. The Chinese core picks one by (item count + item position + 1) %
// 32, so the same segment gets the same accents each time, and the table must keep 32 entries.
// With 10 items, item 3 takes entry 14, {5, 2}: a fall of 1400. A count of 0 leaves the pitch
// level.
const GvAccent kGvMode5Accents[32] = {
    {3, 2}, {6, 1}, {4, 1}, {5, 1}, {3, 2}, {6, 1}, {3, 0}, {5, 2}, {4, 2}, {3, 0}, {5, 2},
    {3, 1}, {6, 1}, {3, 0}, {5, 2}, {3, 0}, {3, 0}, {6, 2}, {4, 2}, {6, 1}, {4, 2}, {5, 1},
    {4, 1}, {6, 1}, {3, 2}, {4, 2}, {6, 1}, {3, 0}, {4, 1}, {5, 2}, {3, 2}, {6, 2},
};

const uint8_t kGvVelocities[5] = {32, 45, 64, 89, 127};
const uint8_t kGvWValues[5] = {2, 6, 12, 24, 60};
