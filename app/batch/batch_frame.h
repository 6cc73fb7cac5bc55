#pragma once
// The main frame of a batch run in the program without windows: the
// playback engine and what the song's build asks of a frame, with no
// window, bar or menu behind it. It answers as the windowed program's frame
// answers while it stays hidden and has made no bars (as in its batch runs).
#include "app/device_play_images.h"
#include "app/main_window.h"
#include "app/menu_resource.h"
#include "app/playback_document.h"
#include "core/services/app_services.h"
#include "core/voices/undo_stack.h"
#include "playback/playback_host.h"

#include <memory>
#include <string>

class CKwtApp;

class CBatchFrame final : public IMainWindow,
                          public IMainFrameServices,
                          public IMessagePoster,
                          public IPlaybackHost,
                          public IPlayImageFrame {
public:
    explicit CBatchFrame(CKwtApp& app);
    ~CBatchFrame() override;
    CBatchFrame(const CBatchFrame&) = delete;
    CBatchFrame& operator=(const CBatchFrame&) = delete;

    // IMainWindow
    bool Create() override { return true; }
    void RestorePlacementHidden() override {}
    TMidiOutCtrl& GetMidiOutCtrl() override { return *m_engine; }
    void StopPlayback() override;
    bool IsStopped() const override;
    bool IsPartialPlay() const override { return false; }
    // Nothing plays in a batch run, so nothing reads the board's counter.
    void EnableBoardPoll(bool) override {}
    void UpdateControlBar() override {}
    void UpdateReportBar() override {}
    void UpdatePreferenceBar() override {}
    void UpdateGvBar() override {}
    void UpdateFrameTitle() override {}
    void HoldPaints(bool) override {}
    void UpdateMenuBar() override {}
    void SetMenus(const CMenuResource& frameMenu, const CMenuResource& docMenu) override;
    CMenuResource& FrameMenu() override { return m_frameMenu; }
    CMenuResource& DocMenu() override { return m_docMenu; }
    void LoadVolumeBar(int) override {}
    void SetMasterVolume(int value) override;
    const std::string& GetVolumePreset() const override { return m_volumePreset; }
    void InitZr5sControlBar() override {}
    void ReapplyDvxSwitch() override {}
    bool IsGvAvailableAtStart() const override { return m_gvAvailableAtStart; }
    CEditorFrame* OpenWindow(WindowKind) override { return nullptr; }
    CEditorFrame* GetWindow(WindowKind) const override { return nullptr; }
    void CloseEditorWindows() override {}
    void HideToolWindows() override {}
    void UpdateEventViews() override {}
    void UpdateVoiceViews() override {}
    void RefreshGvMapWindows() override {}
    void RenewChannelTabs() override {}

    // IAppWindows
    bool HasMainWindow() override { return true; }
    void CloseSplash() override {}
    void SetChipMode(ChipMode) override {}
    void RefreshAccessLog() override {}

    // IMainFrameServices
    void RefreshSectionCombo() override {}
    int GetSelectedSection() override { return 0; }
    int GetPlayState() override { return 0; }
    void SetPositionEditRange(int, int) override {}
    int GetFMMMode() override { return m_fmmMode ? 1 : 0; }
    CUndoStack* GetVamUndoStack() override { return &m_vamUndoStack; }

    // IMessagePoster: a batch run has no message loop; what the engine
    // posts is never read.
    void PostMessage(WindowHandle, unsigned, uintptr_t, intptr_t) override {}

    // IPlaybackHost
    IPlaybackDocument* GetDocument() override;
    WindowHandle GetMainWindow() override { return this; }
    int VoiceBankToIndex(int value) override;
    void GetDeviceProfile(uint8_t profile[4]) override;
    int GetPellamModeKind() override;
    void ClearPlayPositionFields() override {}
    void StopDirectPlayAnimation() override {}
    void StartDirectPlayAnimation() override {}
    IMidiThruLink* GetThruLink() override;

    // IPlayImageFrame
    CZR1Doc* GetPlayDocument() override;
    void SendDeviceProfile() override;
    int GetPositionEditOffset() const override { return 0; }
    bool IsPositionEntered() const override { return false; }
    void ClearPositionEdit() override {}
    int GetKeyControlValue() const override { return 12; }
    int GetTempoControlValue() const override { return 100; }
    void RefreshControlBar() override {}
    void RefreshReportBar() override {}

private:
    CKwtApp& m_app;
    bool m_fmmMode = false;
    bool m_gvAvailableAtStart = false;
    std::string m_volumePreset = "Default";
    CMenuResource m_frameMenu;
    CMenuResource m_docMenu;
    CUndoStack m_vamUndoStack;
    std::unique_ptr<TMidiOutCtrl> m_engine;
    std::unique_ptr<CPlaybackDocument> m_playDoc;
    std::unique_ptr<CDevicePlayImages> m_playImages;
};
