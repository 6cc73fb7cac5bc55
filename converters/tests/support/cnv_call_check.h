#pragma once
// One converter call as the program makes it, with the call's contract
// checked on the way: the caller's input comes back unchanged; on success
// the result is the output size; on failure neither the output nor its
// size is touched.
#include "converters/cnv_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cnv_test {

using Bytes = std::vector<uint8_t>;

struct CallResult {
    uint32_t code = 0;
    uint32_t flags = 0;
    uint32_t outputSize = 0;
    Bytes output;
};

// Runs `convert(CnvParam&)` (returning the converter's code) over a copy of
// `input` and an output buffer of `capacity` bytes filled with `fill`.
template <class Convert>
CallResult CallConverter(Convert&& convert, const Bytes& input, uint32_t flags, std::size_t capacity,
                         uint8_t fill = 0xEE)
{
    Bytes in = input;
    Bytes out(capacity, fill);
    CnvParam p{};
    p.flags = flags;
    p.input = in.data();
    p.inputLength = static_cast<uint32_t>(in.size());
    p.output = out.data();
    p.outputSize = static_cast<uint32_t>(out.size());
    CallResult r;
    r.code = convert(p);
    r.flags = p.flags;
    r.outputSize = p.outputSize;
    EXPECT_EQ(in, input) << "the caller's input changed";
    if (CNV_SUCCEEDED(r.code)) {
        EXPECT_EQ(r.code, p.outputSize);
        r.output.assign(out.begin(), out.begin() + r.code);
    } else {
        EXPECT_EQ(p.outputSize, out.size()) << "outputSize changed on failure";
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [fill](uint8_t b) { return b == fill; }))
            << "output written on failure";
    }
    return r;
}

inline uint32_t BE32(const Bytes& b, std::size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

} // namespace cnv_test
