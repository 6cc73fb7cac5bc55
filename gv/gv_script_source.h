#pragma once
#include <cstdint>
#include <string>

// One GV-Script text with its script format code, measuring itself.
class CGVScriptSource {
public:
    virtual ~CGVScriptSource() = default;

    // Keeps the format code and a copy of at most `length` bytes of the
    // text, up to a terminator inside them; 1.
    int Set(uint32_t formatCode, const char* text, int length);
    // How long the text sings, in ms; false (and 0) when it holds no text or
    // cannot be measured.
    bool GetDuration(uint32_t* ms) const;

private:
    uint32_t m_formatCode = 0;
    bool m_hasText = false;
    std::string m_text;
};
