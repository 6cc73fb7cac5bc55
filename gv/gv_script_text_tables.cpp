/*
 * Holds the data for converting between narrow and full-width characters and between kana and
 * romaji, with linear searches over it. The width rows are computed once from code ranges plus a
 * list of signs; a search by wide or narrow character gives a row number, which the row accessor
 * turns into the row. The two spelling tables are written in UTF-8 and turned into Shift-JIS
 * during a search. Nothing changes after it is built, so calls may come in any order.
 */
#include "gv/gv_script_text_tables.h"

#include <array>
#include <cstring>

namespace {

// The order fixes the row numbers, since entry n becomes row 62 + n: '_' at index 20 is row 82 and
// the last entry, index 29, is row 91. A change in the number of entries needs the same change in
// kGvWidthRowCount, or the copy overruns the array or leaves blank rows.
constexpr GvWidthRow kSigns[] = {
    {'!', 0x8149, 0xA3A1}, {'#', 0x8194, 0xA3A3}, {'$', 0x8190, 0xA3A4}, {'&', 0x8195, 0xA3A6},
    {'\'', 0x8166, 0xA3A7}, {'*', 0x8196, 0xA3AA}, {'+', 0x817B, 0xA3AB}, {',', 0x8143, 0xA3AC},
    {'.', 0x8144, 0xA3AE}, {'/', 0x815E, 0xA3AF}, {':', 0x8146, 0xA3BA}, {';', 0x8147, 0xA3BB},
    {'<', 0x8183, 0xA3BC}, {'=', 0x8181, 0xA3BD}, {'>', 0x8184, 0xA3BE}, {'?', 0x8148, 0xA3BF},
    {'@', 0x8197, 0xA3C0}, {'[', 0x816D, 0xA3DB}, {']', 0x816E, 0xA3DD}, {'^', 0x814F, 0xA3DE},
    {'_', 0x8151, 0xA3DF}, {' ', 0x8140, 0xA1A1}, {'-', 0x817C, 0xA3AD}, {'~', 0x8160, 0xA2A6},
    {0xA4, 0x8141, 0}, {0xA1, 0x8142, 0}, {0xB0, 0x815B, 0}, {'-', 0x815C, 0}, {'-', 0x815D, 0},
    {0xDE, 0x814A, 0},
};

// Letters and digits lie in unbroken runs in both character sets, so each code is a base plus n:
// 'c' (n = 2) becomes row 28 with 0x8283 and 0xA3E3. Upper and lower case need separate bases
// because their Shift-JIS runs do not adjoin.
std::array<GvWidthRow, kGvWidthRowCount> BuildWidthTable()
{
    std::array<GvWidthRow, kGvWidthRowCount> rows{};
    for (int n = 0; n < 26; ++n) {
        rows[n] = {static_cast<uint8_t>('A' + n), static_cast<uint16_t>(0x8260 + n), static_cast<uint16_t>(0xA3C1 + n)};
        rows[26 + n] = {static_cast<uint8_t>('a' + n), static_cast<uint16_t>(0x8281 + n),
                        static_cast<uint16_t>(0xA3E1 + n)};
    }
    for (int n = 0; n < 10; ++n)
        rows[52 + n] = {static_cast<uint8_t>('0' + n), static_cast<uint16_t>(0x824F + n), static_cast<uint16_t>(0xA3B0 + n)};
    for (size_t n = 0; n < std::size(kSigns); ++n) rows[62 + n] = kSigns[n];
    return rows;
}

const std::array<GvWidthRow, kGvWidthRowCount>& WidthTable()
{
    // Built on the first call, so a static initialiser in another file can use the table too; C++
    // guards the construction against concurrent first calls.
    static const std::array<GvWidthRow, kGvWidthRowCount> rows = BuildWidthTable();
    return rows;
}

struct KanaEntry {
    const char* kana;  // one or two hiragana, UTF-8
    const char* romaji;
};
// Pairs and single kana can share one list because the searches tell them apart by length, not by
// position. Small kana take an "x" spelling, which keeps っ "xtu" distinct from つ "tu".
const KanaEntry kKanaToRomaji[] = {
    {"きゃ", "kya"}, {"きゅ", "kyu"}, {"きぇ", "kye"}, {"きょ", "kyo"}, {"ぎゃ", "gya"}, {"ぎゅ", "gyu"},
    {"ぎぇ", "gye"}, {"ぎょ", "gyo"}, {"しゃ", "sya"}, {"しゅ", "syu"}, {"しぇ", "sye"}, {"しょ", "syo"},
    {"じゃ", "zya"}, {"じゅ", "zyu"}, {"じぇ", "zye"}, {"じょ", "zyo"}, {"ちゃ", "tya"}, {"ちゅ", "tyu"},
    {"ちぇ", "tye"}, {"ちょ", "tyo"}, {"ぢゃ", "dya"}, {"ぢゅ", "dyu"}, {"ぢぇ", "dye"}, {"ぢょ", "dyo"},
    {"てゃ", "tha"}, {"てぃ", "thi"}, {"てゅ", "thu"}, {"てぇ", "the"}, {"てょ", "tho"}, {"でゃ", "dha"},
    {"でぃ", "dhi"}, {"でゅ", "dhu"}, {"でぇ", "dhe"}, {"でょ", "dho"}, {"にゃ", "nya"}, {"にゅ", "nyu"},
    {"にぇ", "nye"}, {"にょ", "nyo"}, {"ひゃ", "hya"}, {"ひゅ", "hyu"}, {"ひぇ", "hye"}, {"ひょ", "hyo"},
    {"びゃ", "bya"}, {"びゅ", "byu"}, {"びぇ", "bye"}, {"びょ", "byo"}, {"ぴゃ", "pya"}, {"ぴゅ", "pyu"},
    {"ぴぇ", "pye"}, {"ぴょ", "pyo"}, {"ふぁ", "fa"},  {"ふぃ", "fi"},  {"ふぇ", "fe"},  {"ふぉ", "fo"},
    {"ふゃ", "fya"}, {"ふゅ", "fyu"}, {"みゃ", "mya"}, {"みゅ", "myu"}, {"みぇ", "mye"}, {"みょ", "myo"},
    {"りゃ", "rya"}, {"りゅ", "ryu"}, {"りぇ", "rye"}, {"りょ", "ryo"},
    {"ぁ", "xa"},   {"あ", "a"},    {"ぃ", "xi"},   {"い", "i"},    {"ぅ", "xu"},   {"う", "u"},
    {"ぇ", "xe"},   {"え", "e"},    {"ぉ", "xo"},   {"お", "o"},    {"か", "ka"},   {"が", "ga"},
    {"き", "ki"},   {"ぎ", "gi"},   {"く", "ku"},   {"ぐ", "gu"},   {"け", "ke"},   {"げ", "ge"},
    {"こ", "ko"},   {"ご", "go"},   {"さ", "sa"},   {"ざ", "za"},   {"し", "si"},   {"じ", "zi"},
    {"す", "su"},   {"ず", "zu"},   {"せ", "se"},   {"ぜ", "ze"},   {"そ", "so"},   {"ぞ", "zo"},
    {"た", "ta"},   {"だ", "da"},   {"ち", "ti"},   {"ぢ", "di"},   {"っ", "xtu"},  {"つ", "tu"},
    {"づ", "du"},   {"て", "te"},   {"で", "de"},   {"と", "to"},   {"ど", "do"},   {"な", "na"},
    {"に", "ni"},   {"ぬ", "nu"},   {"ね", "ne"},   {"の", "no"},   {"は", "ha"},   {"ば", "ba"},
    {"ぱ", "pa"},   {"ひ", "hi"},   {"び", "bi"},   {"ぴ", "pi"},   {"ふ", "hu"},   {"ぶ", "bu"},
    {"ぷ", "pu"},   {"へ", "he"},   {"べ", "be"},   {"ぺ", "pe"},   {"ほ", "ho"},   {"ぼ", "bo"},
    {"ぽ", "po"},   {"ま", "ma"},   {"み", "mi"},   {"む", "mu"},   {"め", "me"},   {"も", "mo"},
    {"ゃ", "xya"},  {"や", "ya"},   {"ゅ", "xyu"},  {"ゆ", "yu"},   {"ょ", "xyo"},  {"よ", "yo"},
    {"ら", "ra"},   {"り", "ri"},   {"る", "ru"},   {"れ", "re"},   {"ろ", "ro"},   {"ゎ", "xwa"},
    {"わ", "wa"},   {"ゐ", "wi"},   {"ゑ", "we"},   {"を", "wo"},   {"ん", "nn"},
};

// Several tokens may give the same kana: "si" and "shi" both give し, which the other table spells
// "si", so a round trip can change the spelling.
struct RomajiEntry {
    const char* romaji;
    const char* kana;  // UTF-8
};
// Grouped by first letter; none begins with "l" or "q".
const RomajiEntry kRomajiToKana[] = {
    {"a", "あ"},     {"ba", "ば"},    {"bi", "び"},    {"bu", "ぶ"},    {"be", "べ"},    {"bo", "ぼ"},
    {"bya", "びゃ"}, {"byu", "びゅ"}, {"bye", "びぇ"}, {"byo", "びょ"}, {"cha", "ちゃ"}, {"chi", "ち"},
    {"chu", "ちゅ"}, {"che", "ちぇ"}, {"cho", "ちょ"}, {"cya", "ちゃ"}, {"cyu", "ちゅ"}, {"cye", "ちぇ"},
    {"cyo", "ちょ"}, {"da", "だ"},    {"di", "ぢ"},    {"du", "づ"},    {"de", "で"},    {"do", "ど"},
    {"dha", "でゃ"}, {"dhi", "でぃ"}, {"dhu", "でゅ"}, {"dhe", "でぇ"}, {"dho", "でょ"}, {"dya", "ぢゃ"},
    {"dyu", "ぢゅ"}, {"dye", "ぢぇ"}, {"dyo", "ぢょ"}, {"e", "え"},     {"fa", "ふぁ"},  {"fi", "ふぃ"},
    {"fu", "ふ"},    {"fe", "ふぇ"},  {"fo", "ふぉ"},  {"fya", "ふゃ"}, {"fyu", "ふゅ"}, {"ga", "が"},
    {"gi", "ぎ"},    {"gu", "ぐ"},    {"ge", "げ"},    {"go", "ご"},    {"gya", "ぎゃ"}, {"gyu", "ぎゅ"},
    {"gye", "ぎぇ"}, {"gyo", "ぎょ"}, {"ha", "は"},    {"hi", "ひ"},    {"hu", "ふ"},    {"he", "へ"},
    {"ho", "ほ"},    {"hya", "ひゃ"}, {"hyu", "ひゅ"}, {"hye", "ひぇ"}, {"hyo", "ひょ"}, {"i", "い"},
    {"ja", "じゃ"},  {"ji", "じ"},    {"ju", "じゅ"},  {"je", "じぇ"},  {"jo", "じょ"},  {"jya", "じゃ"},
    {"jyu", "じゅ"}, {"jye", "じぇ"}, {"jyo", "じょ"}, {"ka", "か"},    {"ki", "き"},    {"ku", "く"},
    {"ke", "け"},    {"ko", "こ"},    {"kya", "きゃ"}, {"kyu", "きゅ"}, {"kye", "きぇ"}, {"kyo", "きょ"},
    {"ma", "ま"},    {"mi", "み"},    {"mu", "む"},    {"me", "め"},    {"mo", "も"},    {"mya", "みゃ"},
    {"myu", "みゅ"}, {"mye", "みぇ"}, {"myo", "みょ"}, {"na", "な"},    {"ni", "に"},    {"nu", "ぬ"},
    {"ne", "ね"},    {"no", "の"},    {"nn", "ん"},    {"nya", "にゃ"}, {"nyu", "にゅ"}, {"nye", "にぇ"},
    {"nyo", "にょ"}, {"o", "お"},     {"pa", "ぱ"},    {"pi", "ぴ"},    {"pu", "ぷ"},    {"pe", "ぺ"},
    {"po", "ぽ"},    {"pya", "ぴゃ"}, {"pyu", "ぴゅ"}, {"pye", "ぴぇ"}, {"pyo", "ぴょ"}, {"ra", "ら"},
    {"ri", "り"},    {"ru", "る"},    {"re", "れ"},    {"ro", "ろ"},    {"rya", "りゃ"}, {"ryu", "りゅ"},
    {"rye", "りぇ"}, {"ryo", "りょ"}, {"sa", "さ"},    {"si", "し"},    {"su", "す"},    {"se", "せ"},
    {"so", "そ"},    {"sha", "しゃ"}, {"shi", "し"},   {"shu", "しゅ"}, {"she", "しぇ"}, {"sho", "しょ"},
    {"sya", "しゃ"}, {"syu", "しゅ"}, {"sye", "しぇ"}, {"syo", "しょ"}, {"ta", "た"},    {"ti", "ち"},
    {"tu", "つ"},    {"te", "て"},    {"to", "と"},    {"tha", "てゃ"}, {"thi", "てぃ"}, {"thu", "てゅ"},
    {"the", "てぇ"}, {"tho", "てょ"}, {"tsu", "つ"},   {"tya", "ちゃ"}, {"tyu", "ちゅ"}, {"tye", "ちぇ"},
    {"tyo", "ちょ"}, {"u", "う"},     {"va", "ば"},    {"vi", "び"},    {"vu", "ぶ"},    {"ve", "べ"},
    {"vo", "ぼ"},    {"wa", "わ"},    {"wi", "ゐ"},    {"we", "ゑ"},    {"wo", "を"},    {"xa", "ぁ"},
    {"xi", "ぃ"},    {"xu", "ぅ"},    {"xe", "ぇ"},    {"xo", "ぉ"},    {"xtu", "っ"},   {"xtsu", "っ"},
    {"xya", "ゃ"},   {"xyu", "ゅ"},   {"xyo", "ょ"},   {"xwa", "ゎ"},   {"ya", "や"},    {"yu", "ゆ"},
    {"yo", "よ"},    {"za", "ざ"},    {"zi", "じ"},    {"zu", "ず"},    {"ze", "ぜ"},    {"zo", "ぞ"},
    {"zya", "じゃ"}, {"zyu", "じゅ"}, {"zye", "じぇ"}, {"zyo", "じょ"},
};

// The Shift-JIS second bytes (after 0x82) of an entry's kana.
std::string SecondBytes(const char* utf8)
{
    // Each kana becomes two bytes led by 0x82, so the odd positions hold the bytes that differ: きゃ
    // is 82 AB 82 E1 and leaves AB E1.
    std::string sjis = GvHiraganaToSjis(utf8);
    std::string out;
    for (size_t i = 1; i < sjis.size(); i += 2) out += sjis[i];
    return out;
}

} // namespace

// An out-of-range row, such as a search's -1 converted to size_t, quietly yields row 0, the letter
// A, so callers must test for -1 first.
const GvWidthRow& GvWidthTableRow(size_t row) { return WidthTable()[row < kGvWidthRowCount ? row : 0]; }

int FindGvWideRow(uint16_t code, bool korean)
{
    // Zero marks a missing KS X 1001 form in the rows; without this test a Korean search for 0
    // would match row 86.
    if (code == 0) return -1;
    for (size_t i = 0; i < kGvWidthRowCount; ++i) {
        if ((korean ? WidthTable()[i].ksc : WidthTable()[i].sjis) == code) return static_cast<int>(i);
    }
    return -1;
}

// "-" stands in rows 84, 89 and 90; the upward scan settles on 84, the one with a form in both
// sets.
int FindGvNarrowRow(uint8_t narrow)
{
    for (size_t i = 0; i < kGvWidthRowCount; ++i) {
        if (WidthTable()[i].narrow == narrow) return static_cast<int>(i);
    }
    return -1;
}

std::string GvHiraganaToSjis(const char* utf8)
{
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    // Each step takes three bytes without looking at the lead byte, so the input must hold
    // three-byte characters throughout. The tests run left to right, so a cut-off last character
    // is dropped without reading past the terminator.
    while (s[0] && s[1] && s[2]) {
        const uint32_t c = (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
        s += 3;
        if (c < 0x3041 || c > 0x3093) continue;
        out += static_cast<char>(0x82);
        // Both sets list hiragana in the same order, so one offset converts them: か is U+304B, 10
        // past ぁ, and 0x9F + 10 = 0xA9.
        out += static_cast<char>(0x9F + (c - 0x3041));
    }
    return out;
}

const char* GvKanaRomaji(uint8_t kana)
{
    for (const KanaEntry& e : kKanaToRomaji) {
        const std::string bytes = SecondBytes(e.kana);
        // The length test passes over pairs, so 0xAB gives "ki" although きゃ, which starts with the
        // same byte, comes earlier. The result points at a string literal and must not be freed.
        if (bytes.size() == 1 && static_cast<uint8_t>(bytes[0]) == kana) return e.romaji;
    }
    return nullptr;
}

// Both bytes must match one two-kana entry. きぃ (0xAB, 0xA1) has none and gives nullptr, which
// leaves the two kana to be spelled singly.
const char* GvKanaPairRomaji(uint8_t kana, uint8_t small)
{
    for (const KanaEntry& e : kKanaToRomaji) {
        const std::string bytes = SecondBytes(e.kana);
        if (bytes.size() == 2 && static_cast<uint8_t>(bytes[0]) == kana && static_cast<uint8_t>(bytes[1]) == small)
            return e.romaji;
    }
    return nullptr;
}

size_t GvKanaRomajiEntryCount() { return std::size(kKanaToRomaji); }

std::string GvRomajiKana(const std::string& romaji)
{
    if (romaji.empty()) return std::string();
    for (const RomajiEntry& e : kRomajiToKana) {
        // The first-letter test spares a full comparison for entries of other letters. The whole
        // token must match, so an unfinished "k" or "n" gets the empty string, while "kya" gives
        // the four bytes 82 AB 82 E1.
        if (e.romaji[0] == romaji[0] && romaji == e.romaji) return GvHiraganaToSjis(e.kana);
    }
    return std::string();
}

size_t GvRomajiKanaEntryCount() { return std::size(kRomajiToKana); }
