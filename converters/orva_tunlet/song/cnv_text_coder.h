#pragma once
// The text coding of the song-information items. Texts are held in the
// system ANSI code page; an item carries them in its text code type: 0x23
// UTF-8, 0x20 UTF-16 little-endian, any other code the bytes as they stand.
//
// The conversions go through a small interface; the libraries' coder is the
// program's text-code converter (formats/text_code_converter.h), asked for
// the whole text. Results are sized from the data: there is no fixed work
// area, so nothing is cut here.
#include <cstdint>
#include <string>
#include <string_view>

namespace orva_cnv {

constexpr uint8_t kTextCodeUtf8 = 0x23;
constexpr uint8_t kTextCodeUtf16 = 0x20;

class ICnvTextCoder {
public:
    virtual ~ICnvTextCoder() = default;
    // Each answers false, with out empty, when the conversion gives nothing.
    virtual bool AnsiToUtf8(std::string_view text, std::string& out) const = 0;
    virtual bool Utf8ToAnsi(std::string_view bytes, std::string& out) const = 0;
    // UTF-16 little-endian units, no byte order mark, no terminator.
    virtual bool AnsiToUtf16(std::string_view text, std::string& out) const = 0;
    // Takes (n + 1) / 2 units; an odd last byte stands for a unit of its own.
    virtual bool Utf16ToAnsi(std::string_view bytes, std::string& out) const = 0;
};

// The coder the libraries use.
const ICnvTextCoder& CnvTextCoder();

// An item value of a text: converted for 0x23 and 0x20, the bytes as they
// stand for any other code. False (out empty) when nothing results.
bool EncodeInfoText(std::string_view text, uint8_t codeType, std::string& out);
// The text of an item value: converted back for 0x23 and 0x20, the bytes as
// they stand for any other code. False (out empty) when nothing results.
bool DecodeInfoText(std::string_view value, uint8_t codeType, std::string& out);

} // namespace orva_cnv
