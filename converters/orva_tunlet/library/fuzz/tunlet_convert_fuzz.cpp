// Feeds arbitrary bytes to both conversions of the ORVA/Tunlet library: each
// answers a result code of its own (never throws, never writes past the
// output), and every file CnvTo writes converts back with CnvFrom. Built
// once for each chip (SQ_FUZZ_CHIP_ZR3 selects the ZR-3 conversions).
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/library/orva_tunlet_convert.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace orva_cnv;

namespace {

#ifdef SQ_FUZZ_CHIP_ZR3
const COrvaChipParams& kChip = kChipZR3;
#else
const COrvaChipParams& kChip = kChipZR5;
#endif

constexpr uint8_t kFill = 0xA5;

bool KnownCode(uint32_t code)
{
    switch (code) {
    case CNV_ERR_FAILED:
    case CNV_ERR_OUTPUT_OVERFLOW:
    case CNV_ERR_ILLEGAL_FORMAT:
    case CNV_ERR_UNSUPPORTED_TYPE:
    case CNV_ERR_TOO_SHORT:
    case CNV_ERR_ILLEGAL_ORVA:
        return true;
    default:
        return CNV_SUCCEEDED(code);
    }
}

// One conversion; aborts on an unknown result, a result longer than the
// buffer, or a failure that touched the output.
uint32_t Run(bool to, const std::vector<uint8_t>& input, std::vector<uint8_t>& output, std::size_t room)
{
    std::vector<uint8_t> in = input;
    output.assign(room * input.size() + 4096, kFill);
    CnvParam p{};
    p.input = in.empty() ? nullptr : in.data();
    p.inputLength = static_cast<uint32_t>(in.size());
    p.output = output.data();
    p.outputSize = static_cast<uint32_t>(output.size());
    const uint32_t code = to ? ConvertToTunlet(p, kChip) : ConvertFromTunlet(p, kChip);
    if (!KnownCode(code) || in != input) std::abort();
    if (CNV_SUCCEEDED(code)) {
        if (code > output.size() || p.outputSize != code) std::abort();
        output.resize(code);
    } else {
        if (p.outputSize != output.size()) std::abort();
        for (uint8_t b : output)
            if (b != kFill) std::abort();
        output.clear();
    }
    return code;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    std::vector<uint8_t> output;
    Run(false, input, output, 16);
    if (CNV_SUCCEEDED(Run(true, input, output, 16))) {
        std::vector<uint8_t> image;
        if (!CNV_SUCCEEDED(Run(false, output, image, 64))) std::abort();
    }
    return 0;
}
