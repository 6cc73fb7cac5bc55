#include "core/services/tool_smf_codec_services.h"

#include "core/services/app_services.h"

#include <cstdio>

namespace {

class AbsentCodecFactory final : public IToolSmfCodecFactory {
public:
    std::unique_ptr<IToolSmfCodec> CreateCodec(CZR1Doc&) override { return nullptr; }
};

AbsentCodecFactory g_absentCodecs;
IToolSmfCodecFactory* g_codecs = &g_absentCodecs;

} // namespace

IToolSmfCodecFactory& ToolSmfCodecs() { return *g_codecs; }

void InstallToolSmfCodecs(IToolSmfCodecFactory* factory)
{
    g_codecs = factory ? factory : &g_absentCodecs;
}

void SayProgramFailurePlace(const IToolSmfCodec& codec)
{
    int channel = 0;
    uint64_t ms = 0;
    if (!codec.GetProgramFailure(channel, ms)) return;
    char where[96];
    std::snprintf(where, sizeof where, "the program change on channel %d at %llu.%03llu s", channel + 1,
                  static_cast<unsigned long long>(ms / 1000), static_cast<unsigned long long>(ms % 1000));
    App().BatchDetail(where);
}
