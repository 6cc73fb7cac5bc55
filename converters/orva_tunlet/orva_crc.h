#pragma once
// CRC-16 with the polynomial 0x1021, most significant bit first, start value
// 0xFFFF and the result inverted. Two identical tables: the whole-file table
// behind the trailing CRC of a file, and the signature table behind the
// creator signature's chunk CRCs. Both are filled once at start-up already;
// the Build functions fill them again, which gives the same contents.
#include <cstddef>
#include <cstdint>

namespace orva_cnv {

void BuildFileCrcTable();
void BuildSigCrcTable();

// The CRC of n bytes with the whole-file table; 0 for n = 0.
uint16_t CalcCrc16(std::size_t n, const uint8_t* data);
// The same computation with the signature table.
uint16_t CalcSigCrc16(std::size_t n, const uint8_t* data);

} // namespace orva_cnv
