// Feeds arbitrary bytes to the SMF folder with a destination of twice the
// source, as the program calls it, and checks what a success claims.
#include "converters/smf_fold/smf_fold.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> source(data, data + size); // the folder must stay inside these bytes
    std::vector<uint8_t> destination(2 * size + 1);
    const int32_t r = smf_fold::FoldToFormat0(source.data(), source.size(), destination.data(),
                                              destination.size());
    if (r > 0) {
        if (static_cast<size_t>(r) > destination.size()) std::abort();
        if (std::memcmp(destination.data(), "MThd\0\0\0\x06\0\0\0\x01", 12) != 0) std::abort();
        // A folded file is format 0 and folds no further.
        std::vector<uint8_t> again(static_cast<size_t>(r) * 2 + 1);
        if (smf_fold::FoldToFormat0(destination.data(), static_cast<size_t>(r), again.data(), again.size()) != -2)
            std::abort();
    }
    return 0;
}
