/*
 * Rounds milliseconds up to ticks and turns ticks into delta bytes and back; a count up to
 * kGvDeltaMax survives a write and a read unchanged.
 */
#include "gv/gv_delta_time.h"

uint32_t GvMsToTicks(uint32_t ms)
{
    // Summed in 64 bits so that a value near the top of uint32_t cannot wrap; 21 ms gives 40 / 20
    // = 2 ticks.
    return static_cast<uint32_t>((static_cast<uint64_t>(ms) + kGvMsPerTick - 1) / kGvMsPerTick);
}

int WriteGvDeltaTime(uint32_t ticks, uint8_t* out)
{
    if (ticks > kGvDeltaMax) ticks = kGvDeltaMax;
    if (ticks < 0x80) {
        out[0] = static_cast<uint8_t>(ticks);
        return 1;
    }
    if (ticks < 0x4000) {
        // 200 ticks become 0x81, 0x48.
        out[0] = static_cast<uint8_t>(0x80 | ticks >> 7);
        out[1] = static_cast<uint8_t>(ticks & 0x7F);
        return 2;
    }
    out[0] = static_cast<uint8_t>(0x80 | ticks >> 14);
    out[1] = static_cast<uint8_t>(0x80 | (ticks >> 7 & 0x7F));
    out[2] = static_cast<uint8_t>(ticks & 0x7F);
    return 3;
}

uint32_t ReadGvDeltaTime(const uint8_t* bytes, size_t size, int* byteCount)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 3 && bytes && i < size; ++i) {
        value = value << 7 | (bytes[i] & 0x7F);
        if (!(bytes[i] & 0x80)) {
            if (byteCount) *byteCount = static_cast<int>(i + 1);
            return value;
        }
    }
    // A null pointer ends here too.
    if (byteCount) *byteCount = 0;
    return kGvDeltaInvalid;
}
