/*
 * Makes codecs bound to a song document, and installs or removes the factory that supplies them.
 */
#include "formats/tool_smf_codec_factory.h"

#include "formats/tool_smf_codec.h"

std::unique_ptr<IToolSmfCodec> CToolSmfCodecFactory::CreateCodec(CZR1Doc& document)
{
    return std::make_unique<CToolSmfCodec>(&document);
}

void InstallToolSmfCodecFactory(bool install)
{
    // Static, because the installed pointer is used after this call returns.
    static CToolSmfCodecFactory factory;
    InstallToolSmfCodecs(install ? &factory : nullptr);
}
