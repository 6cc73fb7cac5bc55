// A ".vz5" voice set: read strictly and leniently, every record list taken
// out, put into a fresh container and written. Writing what was written
// must give the same bytes again.
#include "core/voices/voice_set_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Rewrite(const uint8_t* data, size_t size, int mode, bool& ok)
{
    ok = false;
    CVoiceSetFile in;
    in.SetParseMode(mode);
    if (!in.Read(data, size)) return {};
    CVoiceRecordList voices;
    CVoiceWaveRecordList waves;
    CBasicWaveRecordList basics;
    CGvBankVoiceEntryList gv;
    if (!in.GetVoices(voices) || !in.GetWaves(waves) || !in.GetBasicWaves(basics) || !in.GetGvVoices(gv)) return {};
    CVoiceSetFile out;
    out.SetParseMode(mode);
    if (!out.SetVoices(voices) || !out.SetWaves(waves) || !out.SetBasicWaves(basics) || !out.SetGvVoices(gv)) return {};
    CChunkBuffer bytes;
    if (!out.Write(bytes)) return {};
    ok = true;
    return std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int mode : {0, 1}) {
        bool ok = false;
        const std::vector<uint8_t> first = Rewrite(data, size, mode, ok);
        if (!ok || first.empty()) continue;
        bool again = false;
        const std::vector<uint8_t> second = Rewrite(first.data(), first.size(), mode, again);
        if (!again || second != first) std::abort();
    }
    return 0;
}
