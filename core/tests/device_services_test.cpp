#include "core/services/device_services.h"

#include <gtest/gtest.h>

#include "core/voices/voice_item.h"
#include "fake_device_services.h"

namespace {

// Without a device nothing may look sent: every send answers 0.
TEST(DeviceServices, StandInRefusesEverySend)
{
    IDeviceServices& d = Device();
    CVoiceItem voice;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(d.SendVoice(voice, 0), 0);
    EXPECT_EQ(d.SendVoiceWave(voice), 0);
    EXPECT_EQ(d.SendWaveToDevice(DeviceWaveData{}), 0);
    EXPECT_EQ(d.SendDeleteStreamPcmWave(1), 0);
    EXPECT_EQ(d.SendWaveTableData(0, bytes, 4), 0);
    EXPECT_EQ(d.SendDeleteWaveTableData(0), 0);
    EXPECT_EQ(d.SendStreamPcmReserve(1), 0);
    EXPECT_EQ(d.SendChannelSwitch(0, 1), 0);
    EXPECT_EQ(d.SendGvSetting(0, 1), 0);
    EXPECT_EQ(d.SendGvVoiceData(bytes, 4), 0);
    EXPECT_EQ(d.SendGvScript(0, "a", 1), 0);
}

TEST(DeviceServices, InstalledFakeRecordsAndUninstallRestoresStandIn)
{
    {
        // The fake is in place only until the closing brace, so the calls below reach it through
        // Device(), and their recorded texts must match in call order.
        ScopedFakeDeviceServices fake;
        EXPECT_EQ(Device().SendChannelSwitch(3, 1), 1);
        EXPECT_EQ(Device().SendGvScript(2, "abc", 3), 1);
        EXPECT_EQ(fake.device.calls, (std::vector<std::string>{"SendChannelSwitch(3,1)", "SendGvScript(2,abc)"}));
    }
    EXPECT_EQ(Device().SendChannelSwitch(3, 1), 0);
}

} // namespace
