#pragma once
#include "core/services/document_io_services.h"

class CKwtApp;

// The open GV Extend Voice Map's view, which takes the song's GV extend
// voices again after the song was rebuilt.
class IGvVoiceMapView {
public:
    virtual ~IGvVoiceMapView() = default;
    virtual int LoadFromDocument() = 0;
};

// What a song's rebuild asks of the application: the quiet device reset, the
// volume bar's master volume and preset, the GV map windows.
class CDocumentShell final : public IDocumentShellServices {
public:
    explicit CDocumentShell(CKwtApp& app) : m_app(app) {}
    void ResetDeviceQuietly() override;
    // A value with bit 7 set shows as 127; the shown value becomes the
    // application's master volume, which later saves and device sends use.
    void ShowMasterVolume(int volume) override;
    std::string GetVolumePresetName() override;
    // The open GV Extend Voice Map and GV-Script Assign Map take the song's
    // GV data again.
    void RefreshGvMapWindows() override;

private:
    CKwtApp& m_app;
};
