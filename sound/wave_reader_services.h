#pragma once
#include "core/wave_services.h"

// The sound layer's answer to the song model's wave services: readers backed
// by CWaveFileReader. The application installs one at start-up with
// InstallWaveServices.
class CWaveReaderServices final : public IWaveServices {
public:
    std::unique_ptr<IWaveFileReader> CreateWaveFileReader() override;
};
