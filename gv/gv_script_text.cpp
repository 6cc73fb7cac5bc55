#include "gv/gv_script_text.h"

#include "core/gv_services.h"
#include "gv/gv_script_format.h"

#include <cstring>

uint32_t CGVScriptText::SetScript(uint32_t formatCode, const char* text, int length, int limit)
{
    const GvFormatCode code{formatCode};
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

uint32_t CGVScriptText::CheckAndFix(uint32_t flags, uint32_t optionBits)
{
    m_optionBits = optionBits;
    if ((flags & 0xFF) == 0) return kGvTextNothingDone;
    return kGvTextCannotFix;
}

uint32_t CGVScriptText::GetScriptBuffer(const char** text, int* length) const
{
    if (m_text.size() < kGvHeaderSize) return kGvTextNoLanguage;
    if (text) *text = m_text.c_str();
    if (length) *length = static_cast<int>(m_text.size());
    if (GetGvLanguageCode(m_text) == 0) return kGvTextNoLanguage;
    return HasSyllable() ? 0 : kGvTextNoSyllable;
}

int CGVScriptText::GetLanguage() const
{
    return GetGvLanguageNumber(GetGvLanguageCode(m_text));
}

int CGVScriptText::SetTextAndGetLanguage(const std::string& text)
{
    m_text = text;
    return GetLanguage();
}

bool CGVScriptText::CheckSegmentLength(int limit) const
{
    if (m_language != kGvLanguageJapanese && m_language != kGvLanguageKorean && m_language != kGvLanguageChinese) {
        return false;
    }
    for (const GvSegment& s : SplitGvSegments(m_text.data(), m_text.size(), m_language)) {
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
    const char* text = m_text.data();
    const size_t size = m_text.size();
    bool inComment = false;
    bool letters = false;
    for (size_t pos = kGvHeaderSize; pos < size;) {
        const size_t n = GvCharSize(text, size, pos, language);
        const auto c = static_cast<unsigned char>(text[pos]);
        pos += n;
        if (n == 2) {
            if (!inComment) return true;
            continue;
        }
        if (inComment) {
            inComment = c != ']';
            continue;
        }
        if (c == '[') {
            inComment = true;
            continue;
        }
        if (language == kGvLanguageRomaji) {
            if (std::strchr("aeiou", c) && c) return true;
        } else if (language == kGvLanguageChinese) {
            if (c >= 'a' && c <= 'z') {
                letters = true;
            } else if (c >= '0' && c <= '9') {
                if (letters) return true;
                letters = false;
            } else if (c == ' ' || c == '-' || c == '~') {
                return true;
            } else {
                letters = false;
            }
        }
    }
    return false;
}
