/*
 * Computes the checksum a byte at a time from a table of 256 remainders built on first use.
 */
#include "formats/orva_crc.h"

#include <array>

namespace {

const std::array<uint16_t, 256>& Table()
{
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t r = static_cast<uint16_t>(i << 8);
            // Shifts the byte out bit by bit, applying the polynomial when a 1 leaves the top;
            // entry 1 becomes 0x1021 on the last shift.
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x8000) ? static_cast<uint16_t>((r << 1) ^ 0x1021) : static_cast<uint16_t>(r << 1);
            t[i] = r;
        }
        return t;
    }();
    return table;
}

} // namespace

void BuildCrc16Table()
{
    (void)Table();
}

uint16_t Crc16OrvaUpdate(uint16_t crc, const uint8_t* data, size_t length)
{
    const auto& table = Table();
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>(table[((crc >> 8) ^ data[i]) & 0xFF] ^ ((crc << 8) & 0xFFFF));
    return crc;
}

uint16_t crc16_orva(int length, const uint8_t* data)
{
    // This agrees with the formula for no bytes, as 0xFFFF complemented is 0.
    if (length <= 0 || !data) return 0;
    return static_cast<uint16_t>(Crc16OrvaUpdate(kOrvaCrcStart, data, static_cast<size_t>(length)) ^ 0xFFFF);
}
