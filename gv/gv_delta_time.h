#pragma once
#include <cstddef>
#include <cstdint>

// Delta times of compiled GV events: 1 to 3 bytes of 7 bits, most significant
// group first, bit 7 set on every byte but the last. One tick is 20 ms.

constexpr uint32_t kGvMsPerTick = 20;
constexpr uint32_t kGvDeltaMax = 0x1FFFFF;           // the largest three-byte value
constexpr uint32_t kGvDeltaInvalid = 0x20000004;     // ReadGvDeltaTime: no valid delta

// Milliseconds to ticks, rounding up.
uint32_t GvMsToTicks(uint32_t ms);

// Writes a tick count as a delta (values above the three-byte range are
// written as FF FF 7F); the number of bytes written, 1 to 3. `out` must hold
// 3 bytes.
int WriteGvDeltaTime(uint32_t ticks, uint8_t* out);

// Reads the delta that opens a compiled event from the `size` bytes at
// `bytes`. Returns the value with *byteCount 1, 2 or 3, or kGvDeltaInvalid
// with *byteCount 0 when the third byte still has bit 7 set or the bytes end
// before the delta does.
uint32_t ReadGvDeltaTime(const uint8_t* bytes, size_t size, int* byteCount);
