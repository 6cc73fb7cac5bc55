#pragma once
#include <cstdint>

// Conversion of song-information texts between the system ANSI code page and
// the two Unicode forms of the tool SMF image: UTF-8 (text code type '#') and
// UTF-16 (text code type ' ', little-endian 16-bit units, no byte order mark,
// no terminator). Any other text code type stores the text as it is.
//
// UTF-8 is written one UTF-16 unit at a time (a unit takes one to three
// bytes; a surrogate pair becomes two three-byte sequences), which is the
// form the converter libraries read back.
//
// Each conversion takes the source bytes, their count, a destination and its
// capacity in bytes, and answers the number of bytes written (no terminator),
// 0 on failure. The work area is sized from the input, so no text is too long
// to convert; the result is then cut on a character boundary to the capacity
// and to `maxChars` characters (UTF-16 units for the Unicode forms,
// characters of the code page for ANSI). A text cut to nothing answers 0.
//
// Compiled into the program and into each converter library.
class CTextCodeConverter {
public:
    // The song-information texts hold at most this many characters.
    static constexpr int kMaxTextChars = 255;

    CTextCodeConverter() = default;
    virtual ~CTextCodeConverter() = default;

    int AnsiToUtf8(const uint8_t* text, int n, uint8_t* destination, int capacity,
                   int maxChars = kMaxTextChars) const;
    // Lenient: a stray continuation byte is skipped, the bytes after a lead
    // byte are taken as they come, and a sequence cut by the end of the text
    // takes zero bits for its missing bytes. Lead bytes from F0 up begin
    // three-byte sequences.
    int Utf8ToAnsi(const uint8_t* bytes, int n, uint8_t* destination, int capacity,
                   int maxChars = kMaxTextChars) const;
    // The result is twice the number of UTF-16 units.
    int AnsiToUtf16(const uint8_t* text, int n, uint8_t* destination, int capacity,
                    int maxChars = kMaxTextChars) const;
    // Takes (n + 1) / 2 units; an odd last byte is the low byte of a unit
    // whose high byte is 0.
    int Utf16ToAnsi(const uint8_t* bytes, int n, uint8_t* destination, int capacity,
                    int maxChars = kMaxTextChars) const;
};
