/*
 * Computes the CRC-16 one byte at a time through lookup tables that hold the effect of eight
 * polynomial steps for each byte value.
 */
#include "converters/orva_tunlet/orva_crc.h"

#include <array>

namespace orva_cnv {

namespace {

using CrcTable = std::array<uint16_t, 256>;

constexpr CrcTable MakeTable()
{
    CrcTable table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        // Bits that move past bit 15 are masked off below. For i = 1 the set bit reaches 0x8000
        // after seven shifts, and the eighth gives 0x1021.
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000u) ? (c << 1) ^ 0x1021u : c << 1;
        table[i] = static_cast<uint16_t>(c & 0xFFFFu);
    }
    return table;
}

CrcTable g_fileTable = MakeTable();
CrcTable g_sigTable = MakeTable();

uint16_t Calc(const CrcTable& table, std::size_t n, const uint8_t* data)
{
    unsigned crc = 0xFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[((crc >> 8) ^ data[i]) & 0xFFu] ^ ((crc << 8) & 0xFFFFu);
    return static_cast<uint16_t>(crc ^ 0xFFFFu);
}

} // namespace

void BuildFileCrcTable() { g_fileTable = MakeTable(); }
void BuildSigCrcTable() { g_sigTable = MakeTable(); }

uint16_t CalcCrc16(std::size_t n, const uint8_t* data) { return Calc(g_fileTable, n, data); }
uint16_t CalcSigCrc16(std::size_t n, const uint8_t* data) { return Calc(g_sigTable, n, data); }

} // namespace orva_cnv
