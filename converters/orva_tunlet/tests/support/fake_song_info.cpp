/*
 * Supplies song texts to the chunk code and takes them back from collected bytes. Encoding and
 * decoding mirror each other for Latin-1 text, so a value written under one code byte reads back
 * unchanged. Reading uses the code byte found in the data, not the record's own textCode.
 */
#include "fake_song_info.h"

#include "core/chunks/byte_stream.h"

namespace orva_test {

using namespace orva_cnv;

int CFakeSongInfo::GetContentsTypeCode() const
{
    // Below 0x30 the low digit counts from zero, so 0x21 gives 2; from 0x30 to 0x5F it is used as
    // is, so 0x32 also gives 2.
    if (contentsType < 0x30) return (contentsType & 0x0F) + 1;
    if (contentsType <= 0x5F) return contentsType & 0x0F;
    return contentsType == 0xF0 ? 5 : 0;
}

std::string CFakeSongInfo::GetItemText(int tag) const
{
    const auto it = texts.find(tag);
    return it == texts.end() ? std::string() : it->second;
}

// Replaces whatever value held; an empty text returns false.
bool CFakeSongInfo::EncodeItemText(const std::string& text, uint8_t codeType, std::string& value) const
{
    value.clear();
    for (unsigned char c : text) {
        if (codeType == 0x23) {
            if (c < 0x80) {
                value += static_cast<char>(c);
            } else {
                // Two bytes cover all of 0x80 to 0xFF: 0xE9 becomes C3 A9.
                value += static_cast<char>(0xC0 | (c >> 6));
                value += static_cast<char>(0x80 | (c & 0x3F));
            }
        } else if (codeType == 0x20) {
            value += static_cast<char>(c);
            value += '\0';
        } else {
            value += static_cast<char>(c);
        }
    }
    return !value.empty();
}

std::string CFakeSongInfo::DecodeText(const std::string& value, uint8_t codeType)
{
    std::string text;
    if (codeType == 0x20) {
        // Keeps the low byte of each pair; an odd last byte is dropped.
        for (std::size_t i = 0; i + 1 < value.size(); i += 2) text += value[i];
    } else if (codeType == 0x23) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(value[i]);
            if (c >= 0xC0 && i + 1 < value.size()) {
                // C3 A9 gives 0xC0 | 0x29 = 0xE9.
                text += static_cast<char>(((c & 0x03) << 6) | (value[i + 1] & 0x3F));
                ++i;
            } else {
                text += static_cast<char>(c);
            }
        }
    } else {
        text = value;
    }
    return text;
}

void CFakeSongInfo::ReadChunks(const COrvaContentsInfoChunk&, const CByteStream& collected, bool unescape)
{
    readUnescape = unescape;
    readValues.clear();
    const uint8_t* p = collected.GetData();
    const std::size_t n = static_cast<std::size_t>(collected.GetSize());
    // Empty input leaves readCode and gv as they were.
    if (n == 0) return;
    readCode = p[0];
    std::size_t pos = 1;
    // pos never passes n, so the unsigned subtraction cannot wrap.
    while (n - pos >= 4) {
        const char tag[3] = {static_cast<char>(p[pos]), static_cast<char>(p[pos + 1]), 0};
        const std::size_t length = (std::size_t(p[pos + 2]) << 8) | p[pos + 3];
        pos += 4;
        // An overlong item ends the walk; items already read stay.
        if (length > n - pos) break;
        std::string value(reinterpret_cast<const char*>(p + pos), length);
        pos += length;
        const int index = FindInfoTag(tag);
        if (index < 0) continue;
        const bool isText = index <= kTagUD || index == kTagGR || index == kTagMI;
        // A repeated tag keeps its last value.
        readValues[index] = isText ? DecodeText(value, readCode) : value;
        if (index == kTagGV && !value.empty()) gv = static_cast<uint8_t>(value[0] & 3);
    }
}

} // namespace orva_test
