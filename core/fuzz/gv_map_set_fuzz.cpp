// A ".gv5" GV voice file: read, its records taken out in every form, the
// form-2 records written back. Writing what was written must give the same
// bytes again.
#include "core/gv/gv_voice_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Rewrite(const uint8_t* data, size_t size, bool& ok)
{
    ok = false;
    CGvMapSet in;
    if (!in.Read(data, size)) return {};
    for (int form = 0; form <= 6; ++form) {
        CGvVoiceRecordList any;
        in.GetVoices(any, form);
    }
    CGvVoiceRecordList records;
    if (!in.GetVoices(records, 2)) return {};
    CGvMapSet out;
    if (!out.SetVoices(records)) return {};
    CChunkBuffer bytes;
    if (!out.Write(bytes)) return {};
    ok = true;
    return std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool ok = false;
    const std::vector<uint8_t> first = Rewrite(data, size, ok);
    if (!ok || first.empty()) return 0;
    bool again = false;
    if (Rewrite(first.data(), first.size(), again) != first || !again) std::abort();
    return 0;
}
