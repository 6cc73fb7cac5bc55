/*
 * Holds the one installed wave service behind a pointer that is never null, so callers of
 * WaveServices() need only check the reader they get.
 */
#include "core/services/wave_services.h"

namespace {

class NoWaveServices final : public IWaveServices {
public:
    std::unique_ptr<IWaveFileReader> CreateWaveFileReader() override { return nullptr; }
};

NoWaveServices g_noWaveServices;
IWaveServices* g_waveServices = &g_noWaveServices;

} // namespace

IWaveServices& WaveServices() { return *g_waveServices; }

void InstallWaveServices(IWaveServices* services)
{
    g_waveServices = services ? services : &g_noWaveServices;
}
