#pragma once
#include <cstdint>

class CByteStream;

// Variable-length quantities and big-endian numbers of Standard MIDI Files.
// A quantity holds 7 bits per byte, most significant group first, bit 7 set on
// every byte but the last, and never more than four bytes (values up to
// 0x0FFFFFFF).
//
// Compiled into the program and into each converter library.

constexpr uint32_t kVlqMaxValue = 0x0FFFFFFF;
constexpr int kVlqMaxBytes = 4;

// Reads one quantity from [cursor, end) and moves the cursor past it. A
// quantity that runs past `end` or past four bytes is refused: the result is
// false and the cursor and `value` are left as they were.
// Inline with a one-byte path: the readers call it for nearly every delta
// time and length of a song, and nearly all of those fit in one byte.
inline bool ReadVlq(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (!cursor || !end || cursor >= end) return false;
    if (*cursor < 0x80) {
        value = *cursor++;
        return true;
    }
    const uint8_t* p = cursor;
    uint32_t v = 0;
    for (int i = 0; i < kVlqMaxBytes; ++i) {
        if (p == end) return false;
        const uint8_t b = *p++;
        v = (v << 7) | (b & 0x7Fu);
        if (!(b & 0x80)) {
            cursor = p;
            value = v;
            return true;
        }
    }
    return false;
}

// Appends `value` in the shortest form (a value below 128 is one byte). A value
// above 0x0FFFFFFF has no four-byte form: nothing is written and the result is
// false. Throws -108 when the stream cannot grow.
bool WriteVlq(CByteStream& stream, uint32_t value);

// The number of bytes WriteVlq writes for `value` (0 for a value it refuses).
int VlqSize(uint32_t value);

// Puts `value` in the shortest form into `bytes` (room for kVlqMaxBytes) and
// answers the number of bytes put there: 0, and nothing put, for a value
// above 0x0FFFFFFF.
int EncodeVlq(uint32_t value, uint8_t* bytes);

// The quantity held in exactly `count` bytes (the continuation bits are
// ignored; only the low 32 bits of a longer run survive).
uint32_t DecodeVlq(const uint8_t* bytes, int count);

uint8_t ReadByte(const uint8_t* bytes);
uint16_t ReadU16BE(const uint8_t* bytes);
uint32_t ReadU32BE(const uint8_t* bytes);
