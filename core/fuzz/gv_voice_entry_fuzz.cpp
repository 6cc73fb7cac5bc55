// GV extend voice data (".gvp"): parsed, its voices taken out, set into a
// fresh entry and written in both forms. When every voice has its own id,
// writing what was written must give the same bytes again (a name goes to the
// first voice of its id, so repeated ids are not expected to survive).
#include "core/gv/gv_voice_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Rewrite(const uint8_t* data, size_t size, bool& ok, bool& unique)
{
    ok = false;
    unique = true;
    CGvVoiceEntry in;
    if (!in.Parse(data, size)) return {};
    CChunkBuffer asRead;
    in.Write(asRead, 1);
    in.Write(asRead, 3);
    CGvVoiceRecordList voices;
    if (!in.GetVoice(voices) || voices.empty()) return {};
    bool seen[16] = {};
    for (const CGvVoiceRecord& v : voices) {
        if (seen[v.GetProgram()]) unique = false;
        seen[v.GetProgram()] = true;
    }
    CGvVoiceEntry out;
    if (!out.SetVoice(voices)) return {};
    CChunkBuffer bytes;
    if (!out.Write(bytes, 3)) return {};
    ok = true;
    return std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool ok = false;
    bool unique = true;
    const std::vector<uint8_t> first = Rewrite(data, size, ok, unique);
    if (!ok) return 0;
    bool again = false;
    bool uniqueAgain = true;
    const std::vector<uint8_t> second = Rewrite(first.data(), first.size(), again, uniqueAgain);
    if (unique && (!again || second != first)) std::abort();
    return 0;
}
