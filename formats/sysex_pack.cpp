#include "formats/sysex_pack.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Scratch = std::unique_ptr<uint8_t, FreeDeleter>;

Scratch AllocateScratch(int n)
{
    return Scratch(static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(n), 1)));
}

} // namespace

int PackedLength(int n)
{
    if (n <= 0 || n / 7 > (INT_MAX - 8) / 8) return 0;
    const int rest = n % 7;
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
    Scratch scratch = AllocateScratch(packed);
    if (!scratch) return 0;

    uint8_t* out = scratch.get();
    for (int i = 0; i < n; i += 7) {
        const int group = n - i < 7 ? n - i : 7;
        uint8_t top = 0;
        for (int k = 0; k < group; ++k) top |= static_cast<uint8_t>((data[i + k] >> 7) << (6 - k));
        *out++ = top;
        for (int k = 0; k < group; ++k) *out++ = data[i + k] & 0x7F;
    }
    std::memcpy(destination, scratch.get(), static_cast<std::size_t>(packed));
    return packed;
}

int UnpackSysExData(const uint8_t* data, int n, uint8_t* destination)
{
    const int unpacked = UnpackedLength(n);
    if (unpacked == 0 || !data || !destination) return 0;
    Scratch scratch = AllocateScratch(unpacked);
    if (!scratch) return 0;

    uint8_t* out = scratch.get();
    for (int i = 0; i < n; i += 8) {
        const int group = n - i < 8 ? n - i : 8;
        const uint8_t top = data[i];
        for (int k = 0; k < group - 1; ++k)
            *out++ = static_cast<uint8_t>(data[i + 1 + k] | ((top << (k + 1)) & 0x80));
    }
    std::memcpy(destination, scratch.get(), static_cast<std::size_t>(unpacked));
    return unpacked;
}
