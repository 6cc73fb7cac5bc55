#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point, wrapping at 2^32 like the
// system tick count the timing code was written against. Monotonic.
uint32_t GetTickCount();

} // namespace platform
