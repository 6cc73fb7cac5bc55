#pragma once
#include <memory>

#include "core/services/tool_smf_codec_services.h"

class CZR1Doc;

// Makes the codec of this layer for the model: each codec works on the song
// document it is made for.
class CToolSmfCodecFactory final : public IToolSmfCodecFactory {
public:
    std::unique_ptr<IToolSmfCodec> CreateCodec(CZR1Doc& document) override;
};

// Installs this layer's factory for the model (true) or removes it again
// (false: the model then makes no codec). The program's services record
// installs its own factory; tests, benchmarks and harnesses use this.
void InstallToolSmfCodecFactory(bool install);
