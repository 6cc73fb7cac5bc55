#pragma once
#include <cstddef>
#include <cstdint>

// The playing time of an ORVA/Tunlet image in milliseconds, from the timed
// events of its sequence; -1 when the bytes are not such an image or end
// inside it. An image without a sequence lasts 0 ms.
int32_t TunletImageLengthMs(const void* data, std::size_t size);
