// A ".sz5" stream-PCM set: read strictly and leniently and its entries taken
// out. Strictly read entries are put into a fresh file and written; writing
// what was written must give the same bytes again.
#include "formats/stream_pcm_set_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Rewrite(const uint8_t* data, size_t size, bool& ok)
{
    ok = false;
    CStreamPcmFile in;
    if (!in.Read(data, size, 0)) return {};
    CStreamPcmEntryList entries;
    if (!in.GetEntries(entries)) return {};
    CStreamPcmFile out;
    if (!out.SetEntries(entries)) return {};
    CChunkBuffer bytes;
    if (!out.Write(bytes, 0)) return {};
    ok = true;
    return std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool ok = false;
    const std::vector<uint8_t> first = Rewrite(data, size, ok);
    if (ok && !first.empty()) {
        bool again = false;
        if (Rewrite(first.data(), first.size(), again) != first || !again) std::abort();
    }

    CStreamPcmFile lenient;
    CStreamPcmEntryList entries;
    if (lenient.Read(data, size, 1)) lenient.GetEntries(entries);
    return 0;
}
