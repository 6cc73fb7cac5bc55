#pragma once
#include <cstdint>
#include <string>

// One GV-Script text while the program checks it: its language, its
// segments and whether it holds anything to sing. Repairs and conversions
// between spellings are not available here yet: CheckAndFix refuses them.
class CGVScriptText {
public:
    CGVScriptText() = default;
    virtual ~CGVScriptText() = default;

    // Takes a text under a script format code: 0, or 0xFF000001 when the
    // code is not accepted (then only the limit is kept). The copy holds at
    // most `length` bytes, up to a terminator inside them.
    uint32_t SetScript(uint32_t formatCode, const char* text, int length, int limit);
    // Keeps the option bits; 0xFF000002 when the flags ask for nothing,
    // otherwise 0xF0000007: the repairs are not built in.
    uint32_t CheckAndFix(uint32_t flags, uint32_t optionBits);
    // The text and its size (when it has at least 4 bytes): 0 when it holds
    // a syllable, 0xF0000008 when none, 0xF0000005 when it is shorter than
    // 4 bytes or its header names no language.
    uint32_t GetScriptBuffer(const char** text, int* length) const;
    // 2, 3, 4, 5 by the text's header; -1 for none.
    int GetLanguage() const;
    int SetTextAndGetLanguage(const std::string& text);
    // True when no segment is longer than the limit in bytes. A romaji text
    // is measured in kana, which needs the conversion not built in yet: it
    // fails, as does a text without a stored language.
    bool CheckSegmentLength(int limit) const;

    uint32_t GetOptionBits() const { return m_optionBits; }
    uint32_t GetLanguageCode() const { return m_language; }
    uint32_t GetVariant() const { return m_variant; }
    int GetCommentLimit() const { return m_commentLimit; }
    const std::string& GetText() const { return m_text; }

private:
    bool HasSyllable() const;

    uint32_t m_optionBits = 0;
    std::string m_text;
    uint32_t m_family = 0;
    uint32_t m_language = 0;
    uint32_t m_variant = 0;
    int m_commentLimit = 100;
    int m_commentOk = 1;
};
