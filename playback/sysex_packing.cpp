/*
 * Converts between 8-bit data and 7-bit groups, each direction going group by group and accepting
 * a short last one.
 */
#include "playback/sysex_packing.h"

std::vector<uint8_t> PackSevenBit(const uint8_t* data, std::size_t n)
{
    std::vector<uint8_t> out;
    out.reserve(n / 7 * 8 + 8);
    for (std::size_t i = 0; i < n; i += 7) {
        const std::size_t k = n - i < 7 ? n - i : 7;
        uint8_t top = 0;
        for (std::size_t j = 0; j < k; ++j) top |= uint8_t((data[i + j] >> 7) << (6 - j));
        out.push_back(top);
        for (std::size_t j = 0; j < k; ++j) out.push_back(data[i + j] & 0x7F);
    }
    return out;
}

std::size_t UnpackedSize(std::size_t n)
{
    // A tail of one byte is a top-bits byte with no data behind it and counts as nothing: 9 packed
    // bytes hold 7, and 10 hold 8.
    const std::size_t tail = n % 8;
    return n / 8 * 7 + (tail > 1 ? tail - 1 : 0);
}

std::vector<uint8_t> UnpackSevenBit(const uint8_t* packed, std::size_t n)
{
    std::vector<uint8_t> out;
    out.reserve(UnpackedSize(n));
    for (std::size_t i = 0; i < n; i += 8) {
        const std::size_t m = n - i < 8 ? n - i : 8;
        const uint8_t top = packed[i];
        // Written as k + 1 < m so that a lone top-bits byte gives no data.
        for (std::size_t k = 0; k + 1 < m; ++k)
            out.push_back(uint8_t((packed[i + 1 + k] & 0x7F) | (((top >> (6 - k)) & 1) << 7)));
    }
    return out;
}
