/*
 * Rewrites script texts: it folds character widths, turns romaji into kana and back, and
 * normalises the commands. The fold comes first, since the tokeniser expects its spellings, such
 * as upper-case ASCII commands and, in Japanese and Korean, double-byte spaces and dashes. The
 * normaliser splits the body into tokens, lets several passes drop or merge them, and spells the
 * rest out again after the header, so whatever the tokeniser skips is gone. The four header bytes
 * are stepped over, and the inside of a comment is copied as it stands.
 */
#include "gv/gv_script_text_convert.h"

#include "gv/gv_script_core_c_tables.h"
#include "gv/gv_script_core_k_tables.h"
#include "gv/gv_script_format.h"
#include "gv/gv_script_text_tables.h"

#include <algorithm>
#include <vector>

namespace {

uint8_t At(const std::string& text, size_t pos) { return static_cast<uint8_t>(text[pos]); }

// High byte first, as Shift-JIS and KS X 1001 texts store it: 0x817C goes out as 0x81, 0x7C.
void PutWide(std::string& out, uint16_t code)
{
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

// The command letters that the fold writes in upper case.
bool IsCommandLetter(uint8_t upper)
{
    // This set must match the letters the tokeniser has cases for: a command left in lower case
    // falls into its default case and is thrown away.
    return (upper >= 'A' && upper <= 'G') || upper == 'K' || upper == 'L' || upper == 'S' ||
           (upper >= 'U' && upper <= 'X');
}

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// "う" with a voicing mark at pos (after the "う"): the voiced kana and the
// position after it, or 0.
uint16_t VoicedU(const std::string& text, size_t& pos)
{
    // Works on its own position, so pos stays put when no voicing mark follows. The mark may be
    // the full-width 0x814A or the half-width 0xDE.
    size_t at = pos;
    if (at + 1 < text.size() && At(text, at) == 0x81 && At(text, at + 1) == 0x4A) at += 2;
    else if (at < text.size() && At(text, at) == 0xDE) at += 1;
    else return 0;
    uint16_t voiced = 0x82D4;  // ぶ
    if (at + 1 < text.size() && At(text, at) == 0x82) {
        switch (At(text, at + 1)) {
        case 0x9F: voiced = 0x82CE; break;  // ぁ: ば
        case 0xA1: voiced = 0x82D1; break;  // ぃ: び
        case 0xA5: voiced = 0x82D7; break;  // ぇ: べ
        case 0xA7: voiced = 0x82DA; break;  // ぉ: ぼ
        default: break;
        }
        // A small vowel that picked a kana is used up with it: "う", the mark and "ぃ" become "び".
        // Any other character after the mark is left for the caller's next step.
        if (voiced != 0x82D4) at += 2;
    }
    pos = at;
    return voiced;
}

} // namespace

bool FoldGvScriptWidth(std::string& text)
{
    const uint32_t language = GetGvLanguageCode(text);
    if (text.size() < kGvHeaderSize || language == 0) return false;
    const bool wide = language == kGvLanguageJapanese || language == kGvLanguageKorean;
    const bool korean = language == kGvLanguageKorean;
    const uint16_t wideClose = korean ? 0xA3DD : 0x816E;

    // The header is copied first and the walk starts behind it, so its letters are not taken for
    // commands.
    std::string out = text.substr(0, kGvHeaderSize);
    bool inComment = false;
    for (size_t pos = kGvHeaderSize; pos < text.size();) {
        // Romaji and pinyin go byte by byte, and since the width rules below are for Japanese and
        // Korean, all they lose is a stray "]".
        const size_t n = wide ? GvCharSize(text.data(), text.size(), pos, language) : 1;
        if (n == 2) {
            const auto code = static_cast<uint16_t>(At(text, pos) << 8 | At(text, pos + 1));
            pos += 2;
            if (inComment) {
                // The closing bracket has to be folded even inside a comment, because the
                // tokeniser ends a comment only at the one-byte "]".
                if (code == wideClose) {
                    out += ']';
                    inComment = false;
                } else {
                    PutWide(out, code);
                }
                continue;
            }
            if (!korean) {
                if (code == 0x8141) {
                    out += ',';
                    continue;
                }
                if (code == 0x8142) {
                    out += '.';
                    continue;
                }
                // The tokeniser takes only 0x817C and 0x8160 as Japanese extensions, so the other
                // dashes become 0x817C here or would be dropped there.
                if (code == 0x815B || code == 0x815C || code == 0x815D) {
                    PutWide(out, 0x817C);
                    continue;
                }
                if (code == 0x82A4) {
                    if (const uint16_t voiced = VoicedU(text, pos)) {
                        PutWide(out, voiced);
                        continue;
                    }
                }
            }
            const int row = FindGvWideRow(code, korean);
            // Rows 0 to 51 are handled as letters, rows 52 to 82 as characters that go out in
            // ASCII. A letter that is no command, or a character outside these rows, keeps its
            // double-byte form.
            if (row >= 0 && row <= 51) {
                // Clearing bit 0x20 makes an ASCII letter upper case: "c", 0x63, becomes "C",
                // 0x43.
                const auto upper = static_cast<uint8_t>(GvWidthTableRow(static_cast<size_t>(row)).narrow & ~0x20);
                if (IsCommandLetter(upper)) {
                    out += static_cast<char>(upper);
                    continue;
                }
            } else if (row >= 52 && row <= 82) {
                const uint8_t c = GvWidthTableRow(static_cast<size_t>(row)).narrow;
                if (c == ']') continue;  // stray
                if (c == '[') inComment = true;
                out += static_cast<char>(c);
                continue;
            }
            PutWide(out, code);
            continue;
        }

        const uint8_t b = At(text, pos++);
        if (inComment) {
            out += static_cast<char>(b);
            if (b == ']') inComment = false;
            continue;
        }
        if (b == '[') {
            inComment = true;
        } else if (b == ']') {
            continue;  // stray
        } else if (wide && (b == ' ' || b == '-' || b == '~')) {
            // In Japanese and Korean the tokeniser knows rests and extensions only as double-byte
            // characters; a half-width space would reach its default case and vanish.
            const GvWidthRow& row = GvWidthTableRow(static_cast<size_t>(FindGvNarrowRow(b)));
            PutWide(out, korean ? row.ksc : row.sjis);
            continue;
        } else if (wide && b >= 'a' && b <= 'z' && IsCommandLetter(static_cast<uint8_t>(b - 0x20))) {
            // Raised only in Japanese and Korean, since small letters spell the syllables in
            // romaji and pinyin.
            out += static_cast<char>(b - 0x20);
            continue;
        } else if (wide && !korean && (b == 0xA1 || b == 0xA4)) {
            // In half-width Shift-JIS, 0xA1 is the full stop and 0xA4 the comma; 0xB0 below is the
            // long-vowel mark.
            out += b == 0xA1 ? '.' : ',';
            continue;
        } else if (wide && !korean && b == 0xB0) {
            PutWide(out, 0x817C);
            continue;
        }
        out += static_cast<char>(b);
    }
    text = out;
    return true;
}

std::string GvRomajiToKana(const std::string& text)
{
    // The first four bytes are skipped unread and replaced by the Japanese header, so the caller
    // must pass a text that has a header.
    std::string out = "GV#J";
    std::string token;
    bool inComment = false;
    for (size_t pos = kGvHeaderSize; pos < text.size(); ++pos) {
        const uint8_t b = At(text, pos);
        if (inComment) {
            out += static_cast<char>(b);
            if (b == ']') inComment = false;
            continue;
        }
        if (b == '[') {
            inComment = true;
            out += static_cast<char>(b);
        } else if (b >= 'a' && b <= 'z') {
            token += static_cast<char>(b);
            // Letters gather until a vowel or "nn" closes them: "hanna" is looked up as "ha", "nn"
            // and "a".
            if (b == 'a' || b == 'e' || b == 'i' || b == 'o' || b == 'u' || token == "nn") {
                const std::string kana = GvRomajiKana(token);
                // A spelling without a kana keeps its letters here; the normaliser later drops
                // them, as lower-case letters mean nothing in a Japanese text.
                out += kana.empty() ? token : kana;
                token.clear();
            }
        } else if (b == ' ') {
            PutWide(out, 0x8140);
        } else if (b == '-') {
            PutWide(out, 0x817C);
        } else if (b == '~') {
            PutWide(out, 0x8160);
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string GvKanaToRomaji(const std::string& text)
{
    std::string out = "GV#G";
    bool inComment = false;
    for (size_t pos = kGvHeaderSize; pos < text.size();) {
        const size_t n = GvCharSize(text.data(), text.size(), pos, kGvLanguageJapanese);
        if (n == 1) {
            const uint8_t b = At(text, pos++);
            out += static_cast<char>(b);
            if (inComment && b == ']') inComment = false;
            else if (!inComment && b == '[') inComment = true;
            continue;
        }
        const uint8_t lead = At(text, pos), second = At(text, pos + 1);
        pos += 2;
        if (inComment) {
            PutWide(out, static_cast<uint16_t>(lead << 8 | second));
            continue;
        }
        // Only the space, the wave and the dash of this lead byte have a romaji form; its other
        // symbols are left out.
        if (lead == 0x81) {
            if (second == 0x40) out += ' ';
            else if (second == 0x60) out += '~';
            else if (second == 0x7C) out += '-';
            continue;
        }
        if (lead != 0x82) continue;
        if (pos + 1 < text.size() && At(text, pos) == 0x82) {
            // The pair is tried first, because two kana can share one spelling that would be
            // missed if the first were looked up alone.
            if (const char* pair = GvKanaPairRomaji(second, At(text, pos + 1))) {
                out += pair;
                pos += 2;
                continue;
            }
        }
        // A kana the table does not know keeps its two bytes.
        if (const char* romaji = GvKanaRomaji(second)) out += romaji;
        else PutWide(out, static_cast<uint16_t>(lead << 8 | second));
    }
    return out;
}

// ---- the normaliser ------------------------------------------------------

namespace {

// The passes below go by these kinds, and by the mark where a kind covers several characters: ",",
// ".", "*" and "?" are all kSegmentEnd, but only the last two carry a count.
enum class Kind { kSyllable, kExtension, kRest, kNote, kCommand, kIntonation, kAccent, kReset, kSegmentEnd, kComment };

// The kind decides which fields are in use: either bytes, or mark with sharp and digits. Spell
// reads the same ones back.
struct Token {
    Kind kind;
    std::string bytes;  // syllables, extensions, rests, comments
    char mark = 0;      // the command character
    bool sharp = false;
    std::string digits;
};

// What a token writes.
std::string Spell(const Token& t)
{
    switch (t.kind) {
    case Kind::kSyllable:
    case Kind::kExtension:
    case Kind::kRest:
    case Kind::kComment: return t.bytes;
    // For example, mark C with sharp set and digits "2" gives "C#2".
    default: return std::string(1, t.mark) + (t.sharp ? "#" : "") + t.digits;
    }
}

// The number the compilers read: one or two digits.
int Number(const std::string& digits)
{
    if (digits.empty()) return -1;
    // A longer run is read by its first two digits, "123" as 12, so the callers look at the size
    // before they drop or merge anything.
    return digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
}

class Tokeniser {
public:
    Tokeniser(const std::string& text, uint32_t language, int commentLimit)
        : m_text(text), m_language(language), m_commentLimit(commentLimit)
    {
    }

    // False when a comment is too long.
    bool Run(std::vector<Token>& tokens)
    {
        m_pos = kGvHeaderSize;
        while (m_pos < m_text.size()) {
            if (!Next(tokens)) return false;
        }
        return true;
    }

private:
    size_t CharSize(size_t pos) const
    {
        // Pinyin is walked by single bytes; Comment pairs up the double-byte characters itself.
        if (m_language == kGvLanguageChinese) return 1;
        return GvCharSize(m_text.data(), m_text.size(), pos, m_language);
    }

    // Past the end this gives 0, which matches no digit, letter or mark, so looking ahead needs no
    // size check.
    uint8_t Byte(size_t pos) const { return pos < m_text.size() ? At(m_text, pos) : 0; }

    std::string Digits()
    {
        std::string digits;
        while (m_pos < m_text.size() && IsDigit(Byte(m_pos))) digits += m_text[m_pos++];
        return digits;
    }

    void Push(std::vector<Token>& tokens, Kind kind, char mark, bool takesDigits)
    {
        Token t{kind, std::string(), mark, false, std::string()};
        const std::string digits = Digits();
        if (takesDigits) t.digits = digits;  // otherwise the digits go with it
        tokens.push_back(t);
    }

    bool Comment(std::vector<Token>& tokens)
    {
        // Walked as the compilers walk it: up to and including the first "]".
        std::string bytes = "[";
        size_t inner = 0;
        bool closed = false;
        ++m_pos;
        // An unclosed comment runs to the end of the text and is kept without a "]".
        while (m_pos < m_text.size() && !closed) {
            size_t n = CharSize(m_pos);
            // The byte after such a lead byte is taken along with it, so it is not tested as a
            // "]".
            if (m_language == kGvLanguageChinese && Byte(m_pos) >= 0xA1 && m_pos + 1 < m_text.size()) n = 2;
            const uint8_t b = Byte(m_pos);
            const std::string ch = m_text.substr(m_pos, n);
            m_pos += n;
            // The bytes stay as they are: dropping one could join its
            // neighbours into another character.
            if (n == 1 && b == ']') closed = true;
            else inner += n;
            bytes += ch;
        }
        // Counts the bytes between the brackets: a limit of 100 lets 91 through and refuses 92.
        // The signed types matter for limits under 9, where even an empty comment is refused. The
        // option block arrives here as a comment and is held to the same rule.
        if (static_cast<long>(inner) > static_cast<long>(m_commentLimit) - 9) return false;
        tokens.push_back({Kind::kComment, bytes, 0, false, std::string()});
        return true;
    }

    void Pinyin(std::vector<Token>& tokens)
    {
        const size_t start = m_pos;
        size_t letters = 0;
        while (m_pos < m_text.size() && Byte(m_pos) >= 'a' && Byte(m_pos) <= 'z') {
            if (letters == 7) return;  // the next attempt starts at the eighth letter
            ++m_pos;
            ++letters;
        }
        const uint8_t tone = Byte(m_pos);
        // The caller saw a letter at m_pos, so at least one byte has been consumed even when no
        // syllable comes of it.
        if (tone < '0' || tone > '4') return;  // no syllable: the letters go
        ++m_pos;
        // "ma3" is stored whole, tone included, when "ma" is a known spelling; otherwise the
        // letters and the tone both go.
        if (IsGvPinyinSpelling(m_text.data() + start, letters)) {
            tokens.push_back({Kind::kSyllable, m_text.substr(start, letters + 1), 0, false, std::string()});
        }
        Digits();  // a digit after a completed syllable goes
    }

    bool Next(std::vector<Token>& tokens)
    {
        // Each call consumes at least one byte, which is what ends the loop in Run. A character
        // that has no place in a script is passed over without a token.
        const size_t n = CharSize(m_pos);
        const uint8_t b = Byte(m_pos);
        if (n == 2) {
            const auto code = static_cast<uint16_t>(b << 8 | Byte(m_pos + 1));
            const std::string bytes = m_text.substr(m_pos, 2);
            m_pos += 2;
            Kind kind;
            if (m_language == kGvLanguageJapanese) {
                if (code >= 0x829F && code <= 0x82F1) kind = Kind::kSyllable;
                else if (code == 0x8140) kind = Kind::kRest;
                else if (code == 0x817C || code == 0x8160) kind = Kind::kExtension;
                else return true;
            } else {
                // The fold joins different dashes only in Japanese texts, so several codes count
                // as extensions here.
                if (GvHangulIndex(b, code & 0xFF) != kGvNoHangul) kind = Kind::kSyllable;
                else if (code == 0xA1A1) kind = Kind::kRest;
                else if (code == 0xA1AA || code == 0xA1AD || code == 0xA2A6 || code == 0xA3AD) kind = Kind::kExtension;
                else return true;
            }
            tokens.push_back({kind, bytes, 0, false, std::string()});
            return true;
        }
        if (b == '[') return Comment(tokens);
        if (m_language == kGvLanguageChinese && b >= 'a' && b <= 'z') {
            Pinyin(tokens);
            return true;
        }
        ++m_pos;
        const char c = static_cast<char>(b);
        if (m_language == kGvLanguageChinese && (c == ' ' || c == '-' || c == '~')) {
            tokens.push_back({c == ' ' ? Kind::kRest : Kind::kExtension, std::string(1, c), 0, false, std::string()});
            return true;
        }
        switch (c) {
        case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
            Token t{Kind::kNote, std::string(), c, false, std::string()};
            if (Byte(m_pos) == '#') {
                ++m_pos;
                t.sharp = c != 'E' && c != 'B';  // a sharp on E or B changes nothing
            }
            t.digits = Digits();
            tokens.push_back(t);
            return true;
        }
        case 'K': case 'L': case 'S': case 'U': case 'V': case 'W': case 'X':
            Push(tokens, Kind::kCommand, c, true);
            return true;
        case '@': case ';': case '!': case ':': case '+':
            Push(tokens, Kind::kIntonation, c, false);
            return true;
        case '\'': case '^': case '_': case '$': case '<': case '>':
            Push(tokens, Kind::kAccent, c, true);
            return true;
        case '/': case '=': case '&':
            Push(tokens, Kind::kReset, c, true);
            return true;
        case '*': case '?':
            Push(tokens, Kind::kSegmentEnd, c, true);
            return true;
        case ',': case '.':
            Push(tokens, Kind::kSegmentEnd, c, false);
            return true;
        default:
            // Anything else goes, with the digits after it.
            Digits();
            return true;
        }
    }

    // A reference, so the text must not change while Run walks it; NormaliseGvScript writes its
    // result only afterwards.
    const std::string& m_text;
    uint32_t m_language;
    int m_commentLimit;
    size_t m_pos = 0;
};

// Whether a command's argument is one the compilers act on.
bool HasEffect(const Token& t)
{
    if (t.kind != Kind::kCommand) return true;
    // Only the first digit is judged: "V0" and a bare "V" go, while "V45" stays.
    const int first = t.digits.empty() ? -1 : t.digits[0] - '0';
    switch (t.mark) {
    case 'V':
    case 'W': return first >= 1 && first <= 5;
    case 'L': return first == 0 || first == 1;
    default: return first >= 0;  // K, S, U, X
    }
}

// True for "'", "^", "_" and "$"; the accents "<" and ">" survive the "+" mode.
bool IsPitchAccent(const Token& t) { return t.kind == Kind::kAccent && t.mark != '<' && t.mark != '>'; }
bool IsCountedEnd(const Token& t) { return t.kind == Kind::kSegmentEnd && (t.mark == '*' || t.mark == '?'); }

// Removes the tokens marked in `drop`.
void Sweep(std::vector<Token>& tokens, std::vector<bool>& drop)
{
    std::vector<Token> kept;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (!drop[i]) kept.push_back(tokens[i]);
    tokens.swap(kept);
    // The old indices no longer fit, so the marks start over at the new size.
    drop.assign(tokens.size(), false);
}

// Intonation marks and resets, segment by segment.
void TidySegments(std::vector<Token>& tokens)
{
    std::vector<bool> drop(tokens.size(), false);
    size_t start = 0;
    while (start < tokens.size()) {
        size_t end = start;
        while (end < tokens.size() && tokens[end].kind != Kind::kSegmentEnd) ++end;
        // The final segment may lack an end mark; end then lies past the list, and the last token
        // closes the segment.
        const size_t last = std::min(end, tokens.size() - 1);  // the segment's last token

        // Intonation acts only before the segment's first syllable, the
        // last mark there wins, and it needs a syllable after it.
        int kept = -1;
        bool syllableSeen = false;
        for (size_t i = start; i <= last; ++i) {
            if (tokens[i].kind == Kind::kSyllable) syllableSeen = true;
            if (tokens[i].kind != Kind::kIntonation) continue;
            // With "!;" before the first syllable and ":" after it, "!" falls when ";" comes, ":"
            // falls for being late, and ";" remains.
            if (!syllableSeen && kept >= 0) drop[static_cast<size_t>(kept)] = true;
            if (syllableSeen) drop[i] = true;
            else kept = static_cast<int>(i);
        }
        if (kept >= 0 && !syllableSeen) drop[static_cast<size_t>(kept)] = true;
        if (kept >= 0 && syllableSeen && tokens[static_cast<size_t>(kept)].mark == '+') {
            for (size_t i = start; i <= last; ++i)
                if (IsPitchAccent(tokens[i])) drop[i] = true;  // that mode brings its own
        }

        // A reset that reaches no syllable, extension, "?" or "*" of its
        // segment changes nothing.
        for (size_t i = start; i <= last; ++i) {
            if (tokens[i].kind != Kind::kReset) continue;
            // Looks ahead within the segment: a reset right before "?" stays, one right before ","
            // goes.
            bool reaches = false;
            for (size_t j = i + 1; j <= last && !reaches; ++j) {
                reaches = tokens[j].kind == Kind::kSyllable || tokens[j].kind == Kind::kExtension ||
                          IsCountedEnd(tokens[j]);
            }
            if (!reaches) drop[i] = true;
        }
        start = end + 1;
    }
    // Swept once for all segments, since removing tokens earlier would shift the indices still in
    // use.
    Sweep(tokens, drop);
}

// Repeated "*" or "?" marks become one with their count.
void MergeCountedEnds(std::vector<Token>& tokens)
{
    std::vector<Token> out;
    for (const Token& t : tokens) {
        // Three "?" in a row become "?2" and then "?3", and "*60*50" stops at "*99". A comment
        // between two marks keeps them apart, and a mark with three or more digits is not merged.
        if (IsCountedEnd(t) && !out.empty() && IsCountedEnd(out.back()) && out.back().mark == t.mark &&
            out.back().digits.size() <= 2 && t.digits.size() <= 2) {
            const int before = std::max(Number(out.back().digits), 1);
            const int count = std::min(before + std::max(Number(t.digits), 1), 99);
            out.back().digits = std::to_string(count);
            continue;
        }
        out.push_back(t);
    }
    tokens.swap(out);
}

// Commands that set a value already in force.
void DropRepeats(std::vector<Token>& tokens)
{
    static const uint8_t kVelocities[5] = {32, 45, 64, 89, 127};
    static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    // These starting values count as already in force, so an opening "V4" (89), "S50" (speed 0) or
    // "L0" is dropped. Note 0 lies below 48, the lowest number the formula gives, so the first
    // note stays.
    int note = 0, octave = 2, velocity = 89, speed = 0, lengthDigit = 0;
    std::vector<bool> drop(tokens.size(), false);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const int first = t.digits.empty() ? -1 : t.digits[0] - '0';
        if (t.kind == Kind::kNote) {
            // A digit from 1 to 3 sets the octave, otherwise the last one holds. An opening "C" is
            // 0 + 24 + 36 = 60, "C3" is 72, and a plain "C" after that is 72 again and goes.
            const int newOctave = first >= 1 && first <= 3 ? first : octave;
            const int newNote = kPitchClass[t.mark - 'A'] + (t.sharp ? 1 : 0) + 12 * newOctave + 36;
            drop[i] = t.digits.size() <= 1 && newNote == note && newOctave == octave;
            note = newNote;
            octave = newOctave;
        } else if (t.kind == Kind::kCommand && t.mark == 'V') {
            // The digit is 1 to 5 here because tokens that fail HasEffect were swept out before;
            // without that the index could leave the table.
            const int v = kVelocities[first - 1];
            drop[i] = t.digits.size() == 1 && v == velocity;
            velocity = v;
        } else if (t.kind == Kind::kCommand && t.mark == 'S') {
            // "S40" gives (50 - 40) * 20 = 200; a second "S40" finds that value in force and goes.
            const int s = (50 - Number(t.digits)) * 20;
            drop[i] = t.digits.size() <= 2 && s == speed;
            speed = s;
        } else if (t.kind == Kind::kCommand && t.mark == 'L') {
            drop[i] = t.digits.size() == 1 && first == lengthDigit;
            lengthDigit = first;
        }
    }
    Sweep(tokens, drop);
}

// Settings, accents and marks at the end of the text act on nothing; a
// comment that ends the script stays and is looked past.
void DropTrailing(std::vector<Token>& tokens)
{
    std::vector<bool> drop(tokens.size(), false);
    for (size_t i = tokens.size(); i-- > 0;) {
        const Token& t = tokens[i];
        // In "か.V3[x]C" the C and the V3 go, the comment stays, and the "." ends the search. The
        // commands K, U, W and X end it too.
        if (t.kind == Kind::kComment) continue;
        const bool idle = t.kind == Kind::kNote || t.kind == Kind::kIntonation || t.kind == Kind::kAccent ||
                          t.kind == Kind::kReset ||
                          (t.kind == Kind::kCommand && (t.mark == 'V' || t.mark == 'S' || t.mark == 'L'));
        if (!idle) break;
        drop[i] = true;
    }
    Sweep(tokens, drop);
}

} // namespace

GvNormaliseResult NormaliseGvScript(std::string& text, bool keepU, int commentLimit)
{
    const uint32_t language = GetGvLanguageCode(text);
    // Romaji is refused as well, so the caller has to convert it to kana first.
    if (language != kGvLanguageJapanese && language != kGvLanguageKorean && language != kGvLanguageChinese)
        return GvNormaliseResult::kFailed;

    std::vector<Token> tokens;
    // Nothing has been written back yet, so a comment over the limit leaves the text as it came
    // in.
    if (!Tokeniser(text, language, commentLimit).Run(tokens)) return GvNormaliseResult::kCommentTooLong;

    // This sweep must run before DropRepeats, which uses the digits checked here as they are. A
    // "U" command stays only when keepU is set.
    std::vector<bool> drop(tokens.size(), false);
    for (size_t i = 0; i < tokens.size(); ++i)
        drop[i] = !HasEffect(tokens[i]) || (!keepU && tokens[i].kind == Kind::kCommand && tokens[i].mark == 'U');
    Sweep(tokens, drop);
    TidySegments(tokens);
    // Repeats go before the marks merge: a dropped note between two "?"
    // makes them neighbours.
    DropRepeats(tokens);
    // TidySegments has to come earlier too: it drops an intonation mark that stands between two
    // "?" and so lets them meet.
    MergeCountedEnds(tokens);
    DropTrailing(tokens);

    std::string out = text.substr(0, kGvHeaderSize);
    for (const Token& t : tokens) out += Spell(t);
    text = out;
    return GvNormaliseResult::kDone;
}
