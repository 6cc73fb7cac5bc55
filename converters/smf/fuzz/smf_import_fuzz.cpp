// Feeds arbitrary bytes to the SMF converter's import with the output room
// the program gives (seven times the input), then its own image to the
// export, and the raw bytes to the export as well. Neither may read outside
// the input, change it, or claim more than it wrote.
#include "converters/smf/smf_convert.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t Run(bool import, std::vector<uint8_t>& input, std::vector<uint8_t>& output, uint32_t flags)
{
    const std::vector<uint8_t> before = input;
    CnvParam param{};
    param.flags = flags;
    param.input = input.empty() ? nullptr : input.data();
    param.inputLength = static_cast<uint32_t>(input.size());
    param.output = output.data();
    param.outputSize = static_cast<uint32_t>(output.size());
    const uint32_t r = import ? smfcnv::ImportSmf(param, 3) : smfcnv::ExportSmf(param);
    if (input != before) std::abort();
    if (CNV_SUCCEEDED(r)) {
        if (r != param.outputSize || r > output.size()) std::abort();
        if (std::memcmp(output.data(), "MThd\0\0\0\x06\0\0\0\x01", 12) != 0) std::abort();
        output.resize(r);
    } else if (param.outputSize != output.size()) {
        std::abort();
    }
    // Only warning bits are ever added; the caller's bits stay.
    if ((param.flags & flags) != flags) std::abort();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    std::vector<uint8_t> image(7 * size + 1);
    if (CNV_SUCCEEDED(Run(true, input, image, CNV_MODE_BITS))) {
        std::vector<uint8_t> file(2 * image.size() + 64);
        Run(false, image, file, 0);
    }
    std::vector<uint8_t> exported(2 * size + 64);
    Run(false, input, exported, CNV_FLAG_GV);
    return 0;
}
