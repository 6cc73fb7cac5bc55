#include "core/services/app_services.h"

namespace {

class HeadlessAppServices final : public IAppServices {
public:
    ChipMode GetZRMode() override { return chip::kZr5; }
    ContentsClass GetContentsClass() override { return contents::kClass9; }
    ContentsClass GetInstalledContentsClass() override { return contents::kClass9; }
    int GetMakerID() override { return 1; }
    bool IsGVOn() override { return false; }
    bool IsGVSGOn() override { return false; }
    int GetCodeType() override { return 0x23; }
    int GetVentraCodeType() override { return 0; }
    uint8_t GetOriginPch() override { return 0; }
    int GetMasterVolume() override { return 100; }
    int GetHeadphoneVolume() override { return 0; }
    std::string GetAppFolder() override { return "./"; }
    int GetUILanguage() override { return 1; }
    // Answers the caller's own default, since WriteProfileInt below stores nothing to read back.
    int GetProfileInt(const std::string&, const std::string&, int defaultValue) override { return defaultValue; }
    void WriteProfileInt(const std::string&, const std::string&, int) override {}
    int MessageBox(int, const std::vector<MsgArg>&) override { return -1; }
    // No one can be asked, so the caller's default answer is taken at once; MessageBox has no such
    // argument and answers -1.
    int MessageBoxId(int defaultAnswer, int, unsigned, int) override { return defaultAnswer; }
    int MessageBoxText(int defaultAnswer, const std::string&, unsigned, int) override { return defaultAnswer; }
    void LogMessage(int, const std::string&) override {}
};

class HeadlessMainFrame final : public IMainFrameServices {
public:
    void UpdateEventViews() override {}
    void UpdateVoiceViews() override {}
    void UpdateControlBar() override {}
    void RefreshSectionCombo() override {}
    int GetSelectedSection() override { return 0; }
    int GetPlayState() override { return 0; }
    void SetPositionEditRange(int, int) override {}
};

HeadlessAppServices g_headlessApp;
HeadlessMainFrame g_headlessFrame;
IAppServices* g_app = &g_headlessApp;
IMainFrameServices* g_frame = &g_headlessFrame;

} // namespace

IAppServices& App() { return *g_app; }
IMainFrameServices& MainFrame() { return *g_frame; }

void InstallAppServices(IAppServices* services)
{
    g_app = services ? services : &g_headlessApp;
}

void InstallMainFrameServices(IMainFrameServices* services)
{
    g_frame = services ? services : &g_headlessFrame;
}

// ---- Playback: window messages posted from any thread ----

#include <atomic>

namespace {
// Atomic because posts may come from any thread while a poster is being installed.
std::atomic<IMessagePoster*> g_poster{nullptr};
} // namespace

void InstallMessagePoster(IMessagePoster* poster)
{
    g_poster.store(poster);
}

void AppPostMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // The pointer is loaded once, so the null check and the call use the same poster even if
    // another is installed in between.
    if (IMessagePoster* poster = g_poster.load()) poster->PostMessage(window, message, wParam, lParam);
}

void AppReplacePostedMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (IMessagePoster* poster = g_poster.load()) {
        // Removal comes first, since the other order could take away the new message too. The two
        // calls are not one atomic step.
        poster->RemovePosted(window, message);
        poster->PostMessage(window, message, wParam, lParam);
    }
}
