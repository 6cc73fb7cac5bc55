#pragma once
#include "core/services/modes.h"

#include <string>

class CKwtApp;
class CMainFrame;
class CVolumeBar;
class QWidget;

// The main frame's volume bar: the master, speaker, headphone and equaliser
// values of the device, their presets in the profile, and what the song and
// the device take of them. A part the frame owns; the frame keeps the names
// its callers use as forwarders.
class CFrameVolumeBar {
public:
    CFrameVolumeBar(CMainFrame& frame, CKwtApp& app) : m_frame(frame), m_app(app) {}

    // The bar in its panel, with its command (the preset save).
    void CreateVolumeBar(QWidget* panel);
    CVolumeBar* GetVolumeBar() const { return m_volumeBar; }
    void SetupVolumeRanges(ChipMode chipMode);
    void LoadVolumeBar(int useDefaults);
    void ApplyVolumeBar();
    void SetMasterVolume(int value);
    void UpdateVolumeBarState();
    void OnVolumeBarPreset();
    void OnVolumeBarPresetSave();
    std::string GetVolumePresetName() const;
    // The preset name the profile keeps ("Set" of the volume section).
    const std::string& GetVolumePreset() const { return m_volumePreset; }
    void SetVolumePreset(std::string name) { m_volumePreset = std::move(name); }

private:
    void OnVolumeValueEdited(int id);
    bool OnVolumeUpDown(int id, int pos, int delta);
    void ApplyMasterVolume(int value);

    CMainFrame& m_frame;
    CKwtApp& m_app;
    CVolumeBar* m_volumeBar = nullptr;
    bool m_bLoadingVolumeBar = false;
    std::string m_volumePreset = "Default";
};
