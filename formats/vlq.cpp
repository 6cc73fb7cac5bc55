/*
 * Converts numbers to and from the big-endian byte forms of MIDI files; VlqSize settles length and
 * range for EncodeVlq, which WriteVlq uses for values of 128 and up.
 */
#include "formats/vlq.h"

#include "core/chunks/byte_stream.h"

int EncodeVlq(uint32_t value, uint8_t* bytes)
{
    const int n = VlqSize(value);
    // Filled from the last byte back, as the lowest seven bits go last: 200 becomes 0x81 0x48.
    // With n at 0 the loop does not run.
    for (int i = n - 1; i >= 0; --i) {
        bytes[i] = static_cast<uint8_t>((value & 0x7F) | (i == n - 1 ? 0x00 : 0x80));
        value >>= 7;
    }
    return n;
}

bool WriteVlq(CByteStream& stream, uint32_t value)
{
    // Nearly every delta time of a song is one byte.
    if (value < 0x80) {
        stream.WriteByte(static_cast<uint8_t>(value));
        return true;
    }
    uint8_t bytes[kVlqMaxBytes];
    const int n = EncodeVlq(value, bytes);
    if (n == 0) return false;
    stream.Write(bytes, static_cast<std::size_t>(n));
    return true;
}

int VlqSize(uint32_t value)
{
    if (value > kVlqMaxValue) return 0;
    if (value < (1u << 7)) return 1;
    if (value < (1u << 14)) return 2;
    if (value < (1u << 21)) return 3;
    return 4;
}

uint32_t DecodeVlq(const uint8_t* bytes, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 7) | (bytes[i] & 0x7Fu);
    return v;
}

uint8_t ReadByte(const uint8_t* bytes)
{
    return bytes[0];
}

uint16_t ReadU16BE(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t ReadU32BE(const uint8_t* bytes)
{
    // The bytes are widened before shifting: each would otherwise promote to int, where 0x80 << 24
    // does not fit.
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16)
        | (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}
