#pragma once
#include <cstddef>
#include <cstdint>

// The 16-bit checksum that closes an ORVA file: polynomial 0x1021, start
// value 0xFFFF, no reflection, result complemented, stored big-endian.

// Fills the lookup table. The application calls it once at start-up; the
// checksum also builds the table on first use, so calling it is optional.
void BuildCrc16Table();
// The checksum of `length` bytes; 0 for a length of 0 or less.
uint16_t crc16_orva(int length, const uint8_t* data);

// The running form, for bytes that come in pieces: start from
// kOrvaCrcStart, feed each piece, and complement the final value.
constexpr uint16_t kOrvaCrcStart = 0xFFFF;
uint16_t Crc16OrvaUpdate(uint16_t crc, const uint8_t* data, size_t length);
