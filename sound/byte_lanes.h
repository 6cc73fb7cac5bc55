#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// One byte of each of `count` 16-bit samples at `pairs` (byte `Which` of
// each pair: 1 is the high byte of little-endian data, 0 that of big-endian
// data), each XORed with `flip`, into `out`. Sixteen samples a step, in
// plain vector operations the compiler keeps whatever its optimisation.
template <int Which>
inline void PickBytes(const uint8_t* pairs, size_t count, uint8_t flip, uint8_t* out)
{
    static_assert(Which == 0 || Which == 1);
    typedef uint16_t Wide __attribute__((vector_size(32)));
    typedef uint8_t Narrow __attribute__((vector_size(16)));
    const uint8_t* const in = pairs;
    uint8_t* const to = out;
    size_t i = 0;
    for (; i + sizeof(Narrow) <= count; i += sizeof(Narrow)) {
        Wide v;
        std::memcpy(&v, in + 2 * i, sizeof v);
        Narrow b = __builtin_convertvector(v >> (8 * Which), Narrow);
        b ^= flip;
        std::memcpy(to + i, &b, sizeof b);
    }
    for (; i < count; ++i)
        to[i] = static_cast<uint8_t>(in[2 * i + Which] ^ flip);
}
