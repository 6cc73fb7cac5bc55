// Feeds arbitrary bytes to the Tunlet length reader: it must answer a length
// or -1 and never read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "playback/tunlet_image_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input, so that a read past its end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    TunletImageLengthMs(bytes.data(), bytes.size());
    return 0;
}
