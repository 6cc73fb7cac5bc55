#include "core/services/device_services.h"

#include <atomic>

namespace {

class AbsentDevice final : public IDeviceServices {
public:
    // Gives 0 even for a voice that needs no sending, which an installed device answers with 1.
    int SendVoice(const CVoiceItem&, int) override { return 0; }
    int SendVoiceWave(const CVoiceItem&) override { return 0; }
    int SendWaveToDevice(const DeviceWaveData&) override { return 0; }
    int SendDeleteStreamPcmWave(int) override { return 0; }
    int SendWaveTableData(int, const uint8_t*, int) override { return 0; }
    int SendDeleteWaveTableData(int) override { return 0; }
    int SendStreamPcmReserve(int) override { return 0; }
    int SendChannelSwitch(int, int) override { return 0; }
    int SendGvSetting(int, int) override { return 0; }
    int SendGvVoiceData(const uint8_t*, int) override { return 0; }
    int SendGvScript(int, const char*, int) override { return 0; }
};

AbsentDevice g_absentDevice;
std::atomic<IDeviceServices*> g_device{&g_absentDevice};

} // namespace

IDeviceServices& Device() { return *g_device.load(); }

// Ownership stays with the caller: the object must outlive its installation, and the one it
// replaces is not deleted.
void InstallDeviceServices(IDeviceServices* services)
{
    g_device.store(services ? services : &g_absentDevice);
}
