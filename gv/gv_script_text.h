#pragma once
#include <cstdint>
#include <string>

// Results of the checker beyond those the model knows (core/services/gv_services.h).
constexpr uint32_t kGvTextNotRomaji = 0xF0000004;        // CheckAndFix: flag 0x10 on a text not in romaji
constexpr uint32_t kGvTextCommentTooLong = 0xF000000A;   // CheckAndFix: a comment longer than the limit allows

// CheckAndFix flags; only the low byte counts.
constexpr uint32_t kGvFixHeader = 0x01;       // put the stored language's header in front
constexpr uint32_t kGvFixOptionBlock = 0x02;  // write the option block for the option bits
constexpr uint32_t kGvFixToKana = 0x10;       // romaji to kana
constexpr uint32_t kGvFixToRomaji = 0x20;     // kana to romaji
constexpr uint32_t kGvFixAdjust = 0x80;       // fold and normalise only

// One GV-Script text while the program checks it, repairs it and converts
// it between its spellings. It works on its own copy of the text.
class CGVScriptText {
public:
    CGVScriptText() = default;
    virtual ~CGVScriptText() = default;

    // Takes a text under a script format code: 0, or 0xFF000001 when the
    // code is not accepted (then only the limit is kept). The copy holds at
    // most `length` bytes, up to a terminator inside them. The limit bounds
    // the comments that the normaliser lets through (limit - 9 bytes).
    uint32_t SetScript(uint32_t formatCode, const char* text, int length, int limit);
    // Runs the repairs the flags ask for, in the order header, option
    // block, then (for any of 0xF0) width fold, romaji to kana, normaliser
    // and kana to romaji. 0 on success, an or-combination of 0xF000000x
    // codes, or 0xFF000002 when no step applied. Keeps the option bits
    // (1 "T", 2 "E", 4 "S") first.
    uint32_t CheckAndFix(uint32_t flags, uint32_t optionBits);
    // The text and its size (when it has at least 4 bytes): 0 when it holds
    // a syllable, 0xF0000008 when none, 0xF0000005 when it is shorter than
    // 4 bytes or its header names no language.
    uint32_t GetScriptBuffer(const char** text, int* length) const;
    // 2, 3, 4, 5 by the text's header; -1 for none.
    int GetLanguage() const;
    int SetTextAndGetLanguage(const std::string& text);
    // True when no segment is longer than the limit in bytes. A romaji text
    // is measured on a kana copy.
    bool CheckSegmentLength(int limit) const;

    uint32_t GetOptionBits() const { return m_optionBits; }
    uint32_t GetLanguageCode() const { return m_language; }
    uint32_t GetVariant() const { return m_variant; }
    int GetCommentLimit() const { return m_commentLimit; }
    bool IsCommentOk() const { return m_commentOk != 0; }
    const std::string& GetText() const { return m_text; }

private:
    bool HasSyllable() const;
    bool FixOptionBlock();

    uint32_t m_optionBits = 0;
    std::string m_text;
    uint32_t m_family = 0;
    uint32_t m_language = 0;
    uint32_t m_variant = 0;
    int m_commentLimit = 100;
    int m_commentOk = 1;
};
