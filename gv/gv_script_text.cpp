/*
 * Keeps one script text with its language, variant and comment limit, and repairs it step by step.
 * SetScript loads this state for the other operations, so a check made before any script was
 * accepted finds no stored language and fails. CheckAndFix edits the stored text in place with the
 * help of the fold, the romaji and kana converters and the normaliser; a conversion changes the
 * stored language along with the text. Reading the result and measuring segments leave the text as
 * it is.
 */
#include "gv/gv_script_text.h"

#include "core/services/gv_services.h"
#include "gv/gv_script_format.h"
#include "gv/gv_script_text_convert.h"

#include <cstring>

namespace {

uint8_t At(const std::string& text, size_t pos) { return static_cast<uint8_t>(text[pos]); }

bool IsVowel(uint8_t b) { return b == 'a' || b == 'e' || b == 'i' || b == 'o' || b == 'u'; }

// Full-width "[", "#" and "]" of a language.
struct WideBrackets {
    uint16_t open, sharp, close;
};

// Both bytes must lie inside the text, so a lone lead byte at the end does not match.
bool WideAt(const std::string& text, size_t pos, uint16_t code)
{
    return pos + 1 < text.size() && At(text, pos) == code >> 8 && At(text, pos + 1) == (code & 0xFF);
}

} // namespace

uint32_t CGVScriptText::SetScript(uint32_t formatCode, const char* text, int length, int limit)
{
    const GvFormatCode code{formatCode};
    // A refused code returns before the text is touched, so a script stored earlier stays in force
    // with its language.
    if (!code.IsValid()) {
        m_commentLimit = limit;
        return kGvTextFormatRefused;
    }
    m_family = code.Family();
    m_language = code.Language();
    m_variant = code.Variant();
    const size_t max = text && length > 0 ? static_cast<size_t>(length) : 0;
    const void* end = max ? std::memchr(text, 0, max) : nullptr;
    m_text.assign(text ? text : "", end ? static_cast<size_t>(static_cast<const char*>(end) - text) : max);
    m_commentLimit = limit;
    return 0;
}

// Rewrites a full-width opening of the block in ASCII, then writes the
// block for the option bits in place of the one there. False when a block
// is opened and never closed.
bool CGVScriptText::FixOptionBlock()
{
    if (m_text.size() < kGvHeaderSize) return false;
    // The edits go to a copy, so a block that is opened and never closed leaves the stored text as
    // it was.
    std::string text = m_text;
    const uint32_t language = GetGvLanguageCode(text);
    if (language == kGvLanguageJapanese || language == kGvLanguageKorean) {
        const WideBrackets wide = language == kGvLanguageJapanese ? WideBrackets{0x816D, 0x8194, 0x816E}
                                                                  : WideBrackets{0xA3DB, 0xA3A3, 0xA3DD};
        size_t pos = kGvHeaderSize;
        bool opened = false;
        if (WideAt(text, pos, wide.open)) {
            text.replace(pos, 2, "[");
            opened = true;
        }
        if (opened || (pos < text.size() && text[pos] == '[')) {
            ++pos;
            // Each replacement turns two bytes into one, so stepping by one fits either width: the
            // bracket ends up at byte 4 and the sharps at 5 and 6. With fewer than two sharps it
            // is an ordinary comment, not a block.
            for (int sharps = 0; sharps < 2; ++sharps, ++pos) {
                if (WideAt(text, pos, wide.sharp)) text.replace(pos, 2, "#");
                else if (pos >= text.size() || text[pos] != '#') break;
            }
        }
        if (text.compare(kGvHeaderSize, 3, "[##") == 0) {
            // The block closes at its first bracket, in either width.
            for (size_t at = kGvHeaderSize + 3; at < text.size();) {
                if (text[at] == ']') break;
                if (WideAt(text, at, wide.close)) {
                    text.replace(at, 2, "]");
                    break;
                }
                // Stepping by whole characters keeps a second byte from passing for a bracket: the
                // Shift-JIS dash 0x815D ends in 0x5D, which is "]".
                at += GvCharSize(text.data(), text.size(), at, language);
            }
        }
    }
    if (text.compare(kGvHeaderSize, 3, "[##") == 0) {
        const GvOptionBlock block = FindGvOptionBlock(text);
        if (!block.present) return false;
        text.erase(kGvHeaderSize, block.size);
    }
    // The old block has been cut out by now, so option bits of 0 leave the text without one.
    text.insert(kGvHeaderSize, MakeGvOptionBlock(m_optionBits));
    m_text = text;
    return true;
}

uint32_t CGVScriptText::CheckAndFix(uint32_t flags, uint32_t optionBits)
{
    m_optionBits = optionBits;
    flags &= 0xFF;
    uint32_t result = 0;
    bool changed = false;

    if (flags & kGvFixHeader) {
        const char* header = GetGvHeader(m_language);
        if (!header) return kGvTextCannotFix;
        // A recognised header of any language is replaced; without one, the new header goes in
        // front of the whole text.
        if (GetGvLanguageCode(m_text) != 0) m_text.erase(0, kGvHeaderSize);
        m_text.insert(0, header);
        changed = true;
    }
    // With no stored language, a text without a header would compare equal, 0 to 0, hence the
    // separate test for 0.
    if (m_language == 0 || GetGvLanguageCode(m_text) != m_language) return kGvTextCannotFix;

    if (flags & kGvFixOptionBlock) {
        if (FixOptionBlock()) changed = true;
        else result |= kGvTextCannotFix;
    }

    if (flags & 0xF0) {
        if (!FoldGvScriptWidth(m_text)) return result | kGvTextCannotFix;
        bool backToRomaji = false;
        // The normaliser refuses romaji, so such a text passes through kana and is turned back
        // below unless kana was asked for.
        if (m_language == kGvLanguageRomaji) {
            m_text = GvRomajiToKana(m_text);
            m_language = kGvLanguageJapanese;
            if (flags & kGvFixToKana) changed = true;
            else backToRomaji = true;
        } else if (flags & kGvFixToKana) {
            result |= kGvTextNotRomaji;
        }
        switch (NormaliseGvScript(m_text, m_variant == 0x00100000, m_commentLimit)) {
        case GvNormaliseResult::kDone: changed = true; break;
        case GvNormaliseResult::kCommentTooLong:
            m_commentOk = 0;
            result |= kGvTextCommentTooLong;
            break;
        case GvNormaliseResult::kFailed: result |= kGvTextCannotFix; break;
        }
        if ((flags & kGvFixToRomaji) || backToRomaji) {
            // Only a kana text can be spelled in romaji, so flag 0x20 on Korean or pinyin is
            // reported as a failure.
            if (m_language == kGvLanguageJapanese) {
                m_text = GvKanaToRomaji(m_text);
                m_language = kGvLanguageRomaji;
                return result;
            }
            result |= kGvTextCannotFix;
        }
    }
    // A failed step is reported even when nothing else changed.
    return changed || result != 0 ? result : kGvTextNothingDone;
}

uint32_t CGVScriptText::GetScriptBuffer(const char** text, int* length) const
{
    if (m_text.size() < kGvHeaderSize) return kGvTextNoLanguage;
    // The pointer leads into the stored text and holds only until that text changes or the object
    // is gone.
    if (text) *text = m_text.c_str();
    if (length) *length = static_cast<int>(m_text.size());
    if (GetGvLanguageCode(m_text) == 0) return kGvTextNoLanguage;
    return HasSyllable() ? 0 : kGvTextNoSyllable;
}

int CGVScriptText::GetLanguage() const { return GetGvLanguageNumber(GetGvLanguageCode(m_text)); }

int CGVScriptText::SetTextAndGetLanguage(const std::string& text)
{
    // The stored language is left alone, so CheckAndFix refuses a text whose header names another
    // one unless the header repair is asked for.
    m_text = text;
    return GetLanguage();
}

bool CGVScriptText::CheckSegmentLength(int limit) const
{
    if (m_language != kGvLanguageJapanese && m_language != kGvLanguageKorean && m_language != kGvLanguageChinese &&
        m_language != kGvLanguageRomaji) {
        return false;
    }
    uint32_t language = m_language;
    std::string text = m_text;
    if (language == kGvLanguageRomaji) {
        if (GetGvLanguageCode(text) == kGvLanguageRomaji) text = GvRomajiToKana(text);
        language = kGvLanguageJapanese;
    }
    for (const GvSegment& s : SplitGvSegments(text.data(), text.size(), language)) {
        // A negative limit is caught before the cast, which would turn -1 into the largest size_t
        // and let the segment pass.
        if (s.tooManyDigits || limit < 0 || s.count > static_cast<size_t>(limit)) return false;
    }
    return true;
}

// Something to sing, outside comments: a double-byte character in Japanese
// and Korean, a vowel in romaji, a tone digit after letters (or a space,
// "-" or "~") in pinyin.
bool CGVScriptText::HasSyllable() const
{
    const uint32_t language = GetGvLanguageCode(m_text);
    bool inComment = false;
    // State 1 means that a letter came just before: in "ma3" the 3 finds it and counts as a tone,
    // while in "K50" the capital clears it and the digits count for nothing.
    int state = 0;
    for (size_t pos = kGvHeaderSize; pos < m_text.size();) {
        const size_t n = GvCharSize(m_text.data(), m_text.size(), pos, language);
        const uint8_t c = At(m_text, pos);
        pos += n;
        if (n == 2) {
            if (!inComment) return true;
            continue;
        }
        if (inComment) {
            inComment = c != ']';
            continue;
        }
        // The option block opens with "[" as well, so its letters are skipped like those of a
        // comment.
        if (c == '[') {
            inComment = true;
            continue;
        }
        if (language == kGvLanguageRomaji) {
            if (IsVowel(c)) return true;
        } else if (language == kGvLanguageChinese) {
            if (c >= 'a' && c <= 'z') {
                state = 1;
            } else if (c >= '0' && c <= '9') {
                if (state == 1) return true;
                state = 0;
            } else if (c == ' ' || c == '-' || c == '~') {
                return true;
            } else {
                state = 0;
            }
        }
    }
    return false;
}
