#pragma once
#include "core/services/wave_services.h"

// The sound layer's answer to the song model's wave services: readers backed
// by CWaveFileReader. The application installs one at start-up with
// InstallWaveServices.
class CWaveReaderServices final : public IWaveServices {
public:
    std::unique_ptr<IWaveFileReader> CreateWaveFileReader() override;
    // CMemorySource, CAiffReader and CWaveImportChain over the image.
    int64_t ResampleAiffImage(const uint8_t* image, uint32_t size, uint32_t rate,
                              int16_t* out, int64_t capacity) override;
};
