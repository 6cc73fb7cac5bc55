#pragma once
// The song-information items of the ORVA/Tunlet file: the item codec (a
// 16-bit big-endian length and the value), the entry tokenizer of the CNTI
// option text, and the reading of the CNTI chunk and the collected OPDA
// items into the library's contents-information record.
//
// Every reader is bounded by the end it is given: a length or a tag that
// runs past it throws kErrReadPastEnd (-48), which ends the conversion.
#include "converters/orva_tunlet/orva_chunk.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orva_cnv {

class CContentsInfo;
class COrvaContentsInfoChunk;

// The most value bytes a reader keeps of one item or option-text entry.
constexpr std::size_t kMaxItemValueBytes = 511;

// Appends the 16-bit big-endian length and the value of a text. With convert
// set, code 0x23 writes the text as UTF-8 and 0x20 as UTF-16 little-endian;
// otherwise the bytes are written as they stand. The value is sized from the
// text (no work area). False, with nothing appended, when a conversion gives
// nothing or the value does not fit the 16-bit length.
bool WriteInfoItem(CByteStream& out, std::string_view text, uint8_t codeType, bool convert);

// Reads the 16-bit length n at the cursor, keeps the first min(n, 511) bytes
// and steps over the whole value. With unescape, "\\" becomes "\" and then
// "\," becomes ",". Throws -48 when the length or the value runs past end.
void ReadInfoItem(const uint8_t*& cursor, const uint8_t* end, std::string& out, bool unescape);
// As ReadInfoItem, but the kept bytes are first turned from the text code
// (0x23 UTF-8, 0x20 UTF-16 little-endian) into the ANSI code page. True when
// a text results; out is empty otherwise.
bool ReadCodedInfoItem(const uint8_t*& cursor, const uint8_t* end, std::string& out, uint8_t codeType,
                       bool unescape);
// One entry of the CNTI option text: the bytes up to an unescaped comma
// (consumed) or the end. "\," and "\\" are kept as pairs while collecting, a
// backslash before any other byte gives that byte, a double-byte character
// is taken whole; after 511 bytes the entry is cut and the rest up to the
// comma skipped. Then "\\" becomes "\" and "\," becomes ",".
void ReadEscapedListEntry(const uint8_t*& cursor, const uint8_t* end, std::string& out);

// "\\" to "\", then "\," to ",".
std::string UnescapeItemText(std::string_view text);

// Fills the record from the CNTI chunk (its header bytes and option text)
// and the collected OPDA bytes (the text code byte, then the items of both
// "Dch" blocks). Texts of the OPDA items win over option-text entries of the
// same tags; without any OPDA text item, option-text texts are taken and the
// text code type becomes 0. `unescape` undoes "\\" and "\," in the coded
// text items. Throws -48 for an item or tag past the collected bytes.
void ToContentsInfo(const COrvaContentsInfoChunk& cnti, const CByteStream& collected, bool unescape,
                    CContentsInfo& info);

} // namespace orva_cnv
