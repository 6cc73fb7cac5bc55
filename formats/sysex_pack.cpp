/*
 * Packs 8-bit data into 7-bit groups and back, and works out the result length for both
 * directions. The two converters take that length first, which also rejects empty input and, when
 * packing, input too long for an int result. They then test the pointers and hand a conversion
 * routine to a shared runner, which writes straight to the destination or goes through scratch
 * memory. No state is kept between calls.
 */
#include "formats/sysex_pack.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct SysExFreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using SysExScratch = std::unique_ptr<uint8_t, SysExFreeDeleter>;

// The ranges are half-open, so blocks that only touch do not overlap. Addresses are compared as
// integers because the order of pointers into different arrays is unspecified. Sizes must not be
// negative.
bool SysExOverlap(const uint8_t* a, int aSize, const uint8_t* b, int bSize)
{
    const auto at = reinterpret_cast<std::uintptr_t>(a);
    const auto bt = reinterpret_cast<std::uintptr_t>(b);
    return at < bt + static_cast<std::uintptr_t>(bSize) && bt < at + static_cast<std::uintptr_t>(aSize);
}

// The whole groups are written out byte by byte, without a loop over the
// group: payloads run to tens of kilobytes (waves), and the group loop's
// bounds checks cost more than the packing itself.
void SysExPackInto(const uint8_t* d, int n, uint8_t* out)
{
    int i = 0;
    for (; n - i >= 7; i += 7, d += 7, out += 8) {
        out[0] = static_cast<uint8_t>((d[0] >> 7) << 6 | (d[1] >> 7) << 5 | (d[2] >> 7) << 4 | (d[3] >> 7) << 3 |
                                      (d[4] >> 7) << 2 | (d[5] >> 7) << 1 | d[6] >> 7);
        out[1] = d[0] & 0x7F;
        out[2] = d[1] & 0x7F;
        out[3] = d[2] & 0x7F;
        out[4] = d[3] & 0x7F;
        out[5] = d[4] & 0x7F;
        out[6] = d[5] & 0x7F;
        out[7] = d[6] & 0x7F;
    }
    const int rest = n - i;
    if (rest == 0) return;
    uint8_t top = 0;
    // Two left-over bytes 81 02 (hex) give the top byte 40, so the output is 40 01 02.
    for (int k = 0; k < rest; ++k) top |= static_cast<uint8_t>((d[k] >> 7) << (6 - k));
    out[0] = top;
    for (int k = 0; k < rest; ++k) out[1 + k] = d[k] & 0x7F;
}

void SysExUnpackInto(const uint8_t* d, int n, uint8_t* out)
{
    int i = 0;
    for (; n - i >= 8; i += 8, d += 8, out += 7) {
        const unsigned top = d[0];
        // Bit 6 moved up by one becomes bit 7: 40 01 (hex) gives back 81.
        out[0] = static_cast<uint8_t>(d[1] | ((top << 1) & 0x80));
        out[1] = static_cast<uint8_t>(d[2] | ((top << 2) & 0x80));
        out[2] = static_cast<uint8_t>(d[3] | ((top << 3) & 0x80));
        out[3] = static_cast<uint8_t>(d[4] | ((top << 4) & 0x80));
        out[4] = static_cast<uint8_t>(d[5] | ((top << 5) & 0x80));
        out[5] = static_cast<uint8_t>(d[6] | ((top << 6) & 0x80));
        out[6] = static_cast<uint8_t>(d[7] | ((top << 7) & 0x80));
    }
    const int rest = n - i;
    // A lone byte would be a top-bit byte with no data behind it.
    if (rest < 2) return;
    const unsigned top = d[0];
    for (int k = 0; k < rest - 1; ++k) out[k] = static_cast<uint8_t>(d[1 + k] | ((top << (k + 1)) & 0x80));
}

// Runs `convert` straight into the destination, or through a scratch block
// when the source and destination overlap. The result's length, or 0 when
// the scratch block cannot be had.
template <class F>
int SysExConvert(const uint8_t* data, int n, uint8_t* destination, int length, F convert)
{
    if (!SysExOverlap(data, n, destination, length)) {
        convert(data, n, destination);
        return length;
    }
    // Packed output runs ahead of the input, so packing in place would overwrite bytes not yet
    // read.
    SysExScratch scratch(static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(length))));
    if (!scratch) return 0;
    convert(data, n, scratch.get());
    std::memcpy(destination, scratch.get(), static_cast<std::size_t>(length));
    return length;
}

} // namespace

int PackedLength(int n)
{
    // The limit keeps the sum within an int: 268435454 groups give 2147483632, and a partial group
    // adds at most 7.
    if (n <= 0 || n / 7 > (INT_MAX - 8) / 8) return 0;
    const int rest = n % 7;
    // n = 9 is one group and two bytes: 8 + 3 = 11. Unpacking 11 gives 7 + 2 = 9.
    return 8 * (n / 7) + (rest ? rest + 1 : 0);
}

int UnpackedLength(int m)
{
    if (m <= 0) return 0;
    const int rest = m % 8;
    return 7 * (m / 8) + (rest ? rest - 1 : 0);
}

int PackSysExData(const uint8_t* data, int n, uint8_t* destination)
{
    const int packed = PackedLength(n);
    if (packed == 0 || !data || !destination) return 0;
    return SysExConvert(data, n, destination, packed, SysExPackInto);
}

int UnpackSysExData(const uint8_t* data, int n, uint8_t* destination)
{
    const int unpacked = UnpackedLength(n);
    if (unpacked == 0 || !data || !destination) return 0;
    return SysExConvert(data, n, destination, unpacked, SysExUnpackInto);
}
