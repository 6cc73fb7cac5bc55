#include "playback/playback_host.h"

#include <atomic>

namespace {

class AbsentHost final : public IPlaybackHost {
public:
    IPlaybackDocument* GetDocument() override { return nullptr; }
    WindowHandle GetMainWindow() override { return nullptr; }
    int VoiceBankToIndex(int value) override { return value; }
    void GetDeviceProfile(uint8_t profile[4]) override { profile[0] = profile[1] = profile[2] = profile[3] = 0; }
    int GetPellamModeKind() override { return 0; }
    void ClearPlayPositionFields() override {}
    void StopDirectPlayAnimation() override {}
    void StartDirectPlayAnimation() override {}
    IMidiThruLink* GetThruLink() override { return nullptr; }
};

class AbsentPlayImages final : public IDevicePlayImages {
public:
    int PlaySong(TMidiOutCtrl&) override { return 0; }
    int PlayTunlet(TMidiOutCtrl&) override { return 0; }
    int LoadFileImage(TMidiOutCtrl&, const std::vector<uint8_t>&) override { return 0; }
    int LoadFileTunlet(TMidiOutCtrl&, const std::vector<uint8_t>&) override { return 0; }
    int StartLoadedImage(TMidiOutCtrl&) override { return 0; }
};

AbsentHost g_absentHost;
AbsentPlayImages g_absentImages;
std::atomic<IPlaybackHost*> g_host{&g_absentHost};
std::atomic<IDevicePlayImages*> g_images{&g_absentImages};

} // namespace

IPlaybackHost& PlaybackHost() { return *g_host.load(); }

void InstallPlaybackHost(IPlaybackHost* host)
{
    g_host.store(host ? host : &g_absentHost);
}

IDevicePlayImages& DevicePlayImages() { return *g_images.load(); }

void InstallDevicePlayImages(IDevicePlayImages* images)
{
    g_images.store(images ? images : &g_absentImages);
}
