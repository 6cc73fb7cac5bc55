#include "core/services/tool_smf_codec_services.h"

#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "strings/string_ids.h"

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
    App().BatchDetail(App().LoadMessageText(str::kProgramChangePlace, {channel + 1, SecondsText(ms)}));
}
