#include "core/services/tool_smf_codec_services.h"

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
