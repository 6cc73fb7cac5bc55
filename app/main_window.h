#pragma once
// What the application object asks of its main window, without the toolkit:
// the windowed program's frame (CMainFrame) answers with its windows and
// bars, a batch run's frame (app/batch/) with the engine alone. The
// application's start-up, file and device code reach the frame only
// through this, so that a batch program can link them without Qt.
#include "app/ui_services.h"
#include "app/window_kind.h"

#include <string>

class CEditorFrame;
class CMenuResource;
class TMidiOutCtrl;

class IMainWindow : public IAppWindows {
public:
    // --- Making it: the window's parts (false when one fails), then its
    // saved placement, hidden until start-up shows it.
    virtual bool Create() = 0;
    virtual void RestorePlacementHidden() = 0;

    // --- The playback engine and the transport.
    virtual TMidiOutCtrl& GetMidiOutCtrl() = 0;
    virtual void StopPlayback() = 0;
    virtual bool IsStopped() const = 0;
    virtual bool IsPartialPlay() const = 0;
    virtual void EnableBoardPoll(bool on) = 0;

    // --- Bars, title and menus.
    virtual void UpdateControlBar() = 0;
    virtual void UpdateReportBar() = 0;
    virtual void UpdatePreferenceBar() = 0;
    virtual void UpdateGvBar() = 0;
    virtual void UpdateFrameTitle() = 0;
    // Paints held while a song's windows and bars are set up at once: what
    // they draw as each changes is drawn once when held is cleared.
    virtual void HoldPaints(bool held) = 0;
    virtual void UpdateMenuBar() = 0;
    virtual void SetMenus(const CMenuResource& frameMenu, const CMenuResource& docMenu) = 0;
    virtual CMenuResource& FrameMenu() = 0;
    virtual CMenuResource& DocMenu() = 0;
    // The volume bar: its values from the application's (with useDefaults
    // first reset), the master volume shown, the preset's name.
    virtual void LoadVolumeBar(int useDefaults) = 0;
    virtual void SetMasterVolume(int value) = 0;
    virtual const std::string& GetVolumePreset() const = 0;
    // The ZR-5S control bar's start-up set-up, and its DVX switch again
    // after a device set-up.
    virtual void InitZr5sControlBar() = 0;
    virtual void ReapplyDvxSwitch() = 0;
    virtual bool IsGvAvailableAtStart() const = 0;

    // --- Editor windows.
    virtual CEditorFrame* OpenWindow(WindowKind kind) = 0;
    virtual CEditorFrame* GetWindow(WindowKind kind) const = 0;
    virtual void CloseEditorWindows() = 0;
    virtual void HideToolWindows() = 0;
    virtual void UpdateEventViews() = 0;
    virtual void UpdateVoiceViews() = 0;
    // The open GV Extend Voice Map and GV-Script Assign Map take the song's
    // GV data again.
    virtual void RefreshGvMapWindows() = 0;
    // Every open window's view builds its channel tabs anew (a reloaded
    // song may use other channels).
    virtual void RenewChannelTabs() = 0;
};
