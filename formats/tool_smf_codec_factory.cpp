#include "formats/tool_smf_codec_factory.h"

#include "formats/tool_smf_codec.h"

std::unique_ptr<IToolSmfCodec> CToolSmfCodecFactory::CreateCodec()
{
    return std::make_unique<CToolSmfCodec>(m_currentDocument ? m_currentDocument() : nullptr);
}

void InstallToolSmfCodecFactory(CToolSmfCodecFactory::DocumentSource currentDocument)
{
    static std::unique_ptr<CToolSmfCodecFactory> installed;
    if (!currentDocument) {
        InstallToolSmfCodecs(nullptr);
        installed.reset();
        return;
    }
    auto factory = std::make_unique<CToolSmfCodecFactory>(std::move(currentDocument));
    InstallToolSmfCodecs(factory.get());
    installed = std::move(factory);
}
