#pragma once
#include "app/command_router.h"
#include "app/device_play_images.h"
#include "app/editor_host.h"
#include "app/editor_window.h"
#include "app/frame_bars.h"
#include "app/frame_device_send.h"
#include "app/frame_transport.h"
#include "app/frame_volume_bar.h"
#include "app/menu_resource.h"
#include "app/mixer_dlg.h"

#include "app/timebase_seek_host.h"
#include "app/window_kind_table.h"
#include "app/main_window.h"
#include "app/ui_services.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/voices/undo_stack.h"
#include "core/voices/voice_item.h"
#include "core/voices/zr2_fm_voice.h"
#include "playback/playback_host.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScopedValueRollback>

#include <array>
#include <cstdint>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKwtApp;
class CBoardPollThread;
class CMixerCh16Dlg;
class CVelocityChangeDlg;

class CControlBar;
class CBlinkEdit;
class CContentsInfoBar;
class CGvBar;
class CLedMtrBar;
class CPreferenceBar;
class CReportBar;
class CZr5sControlBar;
class CVolumeBar;
class QLineEdit;
class CPlaybackDocument;
class QLabel;
class QMdiArea;
class QToolBar;
class TMidiOutCtrl;

// A window message posted from any thread to the main frame (the engine's
// and the board poll's notifications). Its event type is QEvent::User plus
// the message number, so waiting messages of one kind can be dropped.
class CPostedMessageEvent : public QEvent {
public:
    CPostedMessageEvent(unsigned message, uintptr_t wParam, intptr_t lParam)
        : QEvent(TypeFor(message)), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
    static QEvent::Type TypeFor(unsigned message) { return QEvent::Type(QEvent::User + int(message & 0x7FFF)); }
    unsigned m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
};

// Undo and redo of one history: the document's one-level edit history
// (chip modes 1 and 2) or the voice-assign-map undo stack (3 and 5).
class IUndoHistory {
public:
    virtual ~IUndoHistory() = default;
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

// The program's one MDI frame: toolbar, status bar and dialog bars, the
// playback engine, one pointer per kind of editor window, the refresh
// fan-out and the command routing. It is also what the lower layers reach as
// the main frame and the poster of their window messages.
class CMainFrame : public QMainWindow,
                   public ICommandTarget,
                   public IMainWindow,
                   public IMainFrameServices,
                   public IMessagePoster,
                   public IPlaybackHost,
                   public ITimebaseSeekHost,
                   public IPlayImageFrame,
                   public IEditorHost {
    Q_OBJECT
public:
    explicit CMainFrame(CKwtApp& app);
    ~CMainFrame() override;

    // Builds the window's parts (toolbar, status bar, dialog bars, splash);
    // false when one fails.
    bool Create() override;
    // The saved placement, hidden.
    void RestorePlacementHidden() override;
    // Before the window first shows: without a saved bar layout (a first
    // start) the bars go into rows that fit the screen, and the window into
    // the screen's free area; with one, the rows of the layout wider than
    // the screen the window opens on are wrapped to fit it (the others stay
    // as kept), and the window keeps the place and size it was left at
    // while a screen holds it whole, and is pulled whole onto the nearest
    // screen (smaller only where it must be) when none does.
    void FitToScreen();

    CKwtApp& App() { return m_app; }
    TMidiOutCtrl& GetMidiOutCtrl() override { return *m_pPlayer; }
    // The MIDI output device number for the engine (the Preference dialogs).
    int SetMidiOutDevice(int n);
    CCommandRouter& Router() { return m_router; }
    CCommandRouter& CommandRouter() override { return m_router; }
    QMdiArea* MdiArea() const { return m_mdi; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QToolBar* Bar(DialogBar bar) const { return m_bars[std::size_t(bar)]; }
    // The toolbar resource chosen by the contents class (1018, 1019, 1021 or
    // 1024).
    int GetToolBarResource() const { return m_toolBarResource; }
    static int ToolBarResourceFor(ContentsClass contentsClass, int makerId, bool gvAvailable);
    static std::vector<int> ToolBarButtons(int resource); // 0 marks a separator
    QLabel* StatusPane(int id) const;

    // --- Menus: the one shown without a document and the document's.
    void SetMenus(const CMenuResource& frameMenu, const CMenuResource& docMenu) override;
    // Shows the document menu while a song is open, the frame menu otherwise.
    void UpdateMenuBar() override;
    bool IsShowingDocumentMenu() const { return m_showingDocMenu; }

    // --- Window registry
    CEditorFrame* GetWindow(WindowKind kind) const override { return m_windows[std::size_t(kind)]; }
    // Opens a window of the kind, or activates the open one.
    CEditorFrame* OpenWindow(WindowKind kind) override;
    // The command of a kind: creates it when closed, closes it when open.
    void ToggleWindow(WindowKind kind);
    void CloseWindow(WindowKind kind);
    // Creates the frame of a kind. Each window layer installs the makers of
    // its kinds (RegisterEditorWindows ... through
    // CKwtApp::SetWindowRegistration); a kind without a maker opens an empty
    // view.
    using WindowMaker = std::function<CEditorFrame*(IEditorHost&)>;
    void SetWindowMaker(WindowKind kind, WindowMaker maker);
    bool HasWindowMaker(WindowKind kind) const { return bool(m_makers[std::size_t(kind)]); }
    // A frame of the kind around the view (an empty view when null), with
    // the kind's profile name and default placement: what a maker returns.
    CEditorFrame* MakeEditorFrame(WindowKind kind, QWidget* view) override;
    // Called by CEditorFrame only.
    void RegisterWindow(WindowKind kind, CEditorFrame* frame) override;
    void UnregisterWindow(WindowKind kind, CEditorFrame* frame) override;
    void RestorePlacement(QWidget* window, int showMode, const QRect& defaultRect) override;
    void SavePlacement(QWidget* window) override;
    void ActivateWindow(CEditorFrame* frame) override;
    QFont HostFont() const override { return font(); }
    // The kind that the Voice List command opens in the chip mode.
    static WindowKind VoiceListKind(ChipMode chipMode);

    // The walks over the open windows and song dialogs, in the orders of the
    // window kinds' table (app/window_kind_table.h).
    struct WalkStop {
        CEditorFrame* window = nullptr; // an open window of a member kind
        QWidget* dialog = nullptr;      // or a song dialog that is made
        // The window's view or the dialog as an interface (null when it is
        // not one).
        template <class I>
        I* As() const
        {
            return dynamic_cast<I*>(window ? window->View() : dialog);
        }
    };
    void ForEachInWalk(WindowWalk walk, const std::function<void(const WalkStop&)>& visit);
    // Refreshes every open member of the walk.
    void RefreshInWalk(WindowWalk walk);
    // Closes the walk's window kinds (open or not), resets and hides its
    // dialogs.
    void CloseInWalk(WindowWalk walk);
    void CloseEditorWindows() override;
    void HideToolWindows() override;
    // Writes WindowState\<class> = 1 (visible) or 0 for every open window
    // and every made song dialog, under its row's class name; false when a
    // write failed.
    bool SaveWindowStates();

    // --- Voice clipboards, each an owned copy: a 33-byte ZR-1 voice record,
    // a ZR-2 voice, and the ZR-3/ZR-5 voice with its kind (0 empty, 1 copied
    // in a voice list, 2 copied in the Voice Assign Map). A setter frees the
    // held one and takes the new one (null empties the clipboard).
    const uint8_t* GetZR1VoiceClipboard() const override { return m_zr1VoiceClip.get(); }
    void SetZR1VoiceClipboard(std::unique_ptr<uint8_t[]> record) override { m_zr1VoiceClip = std::move(record); }
    CZR2FmVoice* GetZR2VoiceClipboard() const override { return m_zr2VoiceClip.get(); }
    void SetZR2VoiceClipboard(std::unique_ptr<CZR2FmVoice> voice) override { m_zr2VoiceClip = std::move(voice); }
    CVoiceItem* GetVoiceClipboard() const override { return m_voiceClip.get(); }
    int GetVoiceClipboardKind() const override { return m_voiceClip ? m_voiceClipKind : 0; }
    void SetVoiceClipboard(std::unique_ptr<CVoiceItem> voice, int kind) override
    {
        m_voiceClip = std::move(voice);
        m_voiceClipKind = m_voiceClip ? kind : 0;
    }

    // --- Board poll (the serial link's poll thread)
    void EnableBoardPoll(bool on) override { m_transport->EnableBoardPoll(on); }
    bool IsBoardPollRunning() const { return m_transport->IsBoardPollRunning(); }

    // --- Seams of the control bars and the transport, which fill them.
    void LoadVolumeBar(int useDefaults) override { m_volume->LoadVolumeBar(useDefaults); }
    // The volume bar's preset name.
    const std::string& GetVolumePreset() const override { return m_volume->GetVolumePreset(); }
    // --- The report, density report, LED/MTR and contents-information bars
    // and the bars' view toggles: the frame's owned part (app/frame_bars.h).
    CFrameBars& Bars() { return *m_dialogBars; }
    void UpdateReportBar() override { m_dialogBars->UpdateReportBar(); }
    void UpdateDensityReportBar() override { m_dialogBars->UpdateDensityReportBar(); }
    CReportBar* GetReportBar() const { return m_dialogBars->GetReportBar(); }
    CLedMtrBar* GetLedMtrBar() const { return m_dialogBars->GetLedMtrBar(); }
    CContentsInfoBar* GetContentsInfoBar() const { return m_dialogBars->GetContentsInfoBar(); }
    CBlinkEdit* GetDensityEdit(int id) const { return m_dialogBars->GetDensityEdit(id); } // 2701, 2702, 2703
    QLineEdit* GetDensityStmEdit() const { return m_dialogBars->GetDensityStmEdit(); }
    // The report bar's blink: one tick of its 500 ms timer, and whether the
    // timer runs.
    void OnReportBarTimer() { m_dialogBars->OnReportBarTimer(); }
    bool IsReportBlinkTimerRunning() const { return m_dialogBars->IsReportBlinkTimerRunning(); }
    bool IsReportBlinking() const { return m_dialogBars->IsReportBlinking(); }
    void BlinkReportBar(bool phase) { m_dialogBars->BlinkReportBar(phase); }
    void UpdateLedMtrBar() { m_dialogBars->UpdateLedMtrBar(); }
    void UpdateContentsInfoBar() { m_dialogBars->UpdateContentsInfoBar(); }
    void OnContentsInfoBarClick() { m_dialogBars->OnContentsInfoBarClick(); }
    void OnLedMtrBarBlink() { m_dialogBars->OnLedMtrBarBlink(); }
    // --- The preference, GV and ZR-5S control bars: the working chip mode,
    // the mode setting, the handset type and the GV switch, and the device's
    // DVX switch and equaliser (app/main_frame_preference.cpp).
    CPreferenceBar* GetPreferenceBar() const { return m_preferenceBar; }
    CGvBar* GetGvBar() const { return m_gvBar; }
    CZr5sControlBar* GetZr5sControlBar() const { return m_zr5sBar; }
    void UpdatePreferenceBar() override;
    void UpdateGvBar() override;
    void OnPreferenceBarATMode();
    void OnPreferenceBarContentsMode();
    // Held while a change of chip mode or Contents Mode runs, the bar's or
    // the Preference dialog's OK: the bar's refreshes inside it (every
    // device set-up runs one) do not correct ZR-3's mode setting 2 through
    // the Contents Mode switch. That waits for the refresh after it, once
    // the modes that hold are known: a correction of a chip mode about to
    // be refused would be refused as well, and said twice.
    class ModeSwitch {
    public:
        explicit ModeSwitch(CMainFrame& frame) : m_hold(frame.m_bSwitchingMode, true) {}

    private:
        QScopedValueRollback<bool> m_hold;
    };
    void OnPreferenceBarMobileType();
    void OnGVBarSwitch();
    void OnGvBarType();
    // Start-up's set-up of the ZR-5S control bar: shown (with its View item)
    // only for a device that reports the ZR-5S kind.
    void InitZr5sControlBar() override;
    // After a device set-up: the DVX switch's state again.
    void ReapplyDvxSwitch() override;
    void OnZr5sDvx();
    void OnZr5sEqualizer();
    // The two preference bytes the Preference dialog keeps (0 to 5; larger
    // values are refused with 0).
    int SetPreferenceByte1(int value);
    int SetPreferenceByte2(int value);
    int GetPreferenceByte1() const { return m_prefByte1; }
    int GetPreferenceByte2() const { return m_prefByte2; }
    // The menu models the menu bar is built from.
    CMenuResource& FrameMenu() override { return m_frameMenu; }
    CMenuResource& DocMenu() override { return m_docMenu; }
    // --- The device sends and the voice-list copies of chip modes 3 and 5:
    // the frame's owned part (app/frame_device_send.h).
    CFrameDeviceSend& DeviceSend() { return *m_deviceSend; }
    void OnSendAssignedVoiceMessage() { m_deviceSend->OnSendAssignedVoiceMessage(); }
    void OnSendStreamPcmWaveMessage() { m_deviceSend->OnSendStreamPcmWaveMessage(); }
    void OnSendGVExtendVoiceMessage() { m_deviceSend->OnSendGVExtendVoiceMessage(); }
    void OnSendGVScriptMessage() { m_deviceSend->OnSendGVScriptMessage(); }
    void OnSendAllParameters() { m_deviceSend->OnSendAllParameters(); }
    void OnEditImportFromVoiceList() { m_deviceSend->OnEditImportFromVoiceList(); }
    void OnEditExportToVoiceList() { m_deviceSend->OnEditExportToVoiceList(); }
    void ImportFromVoiceList() override { m_deviceSend->OnEditImportFromVoiceList(); }
    void ExportToVoiceList() override { m_deviceSend->OnEditExportToVoiceList(); }
    void SendAssignedVoices(bool ask) { m_deviceSend->SendAssignedVoices(ask); }
    void SendStreamPcmWaves(bool ask) { m_deviceSend->SendStreamPcmWaves(ask); }
    bool HasAssignableVoices() const { return m_deviceSend->HasAssignableVoices(); }
    bool HasStreamPcmWaves() const { return m_deviceSend->HasStreamPcmWaves(); }
    using SlotSettingSend = CFrameDeviceSend::SlotSettingSend;
    void SetSlotSettingSends(SlotSettingSend panpot, SlotSettingSend velocity)
    {
        m_deviceSend->SetSlotSettingSends(std::move(panpot), std::move(velocity));
    }
    // --- The volume bar.
    // The frame's owned part (app/frame_volume_bar.h).
    CFrameVolumeBar& VolumeBar() { return *m_volume; }
    CVolumeBar* GetVolumeBar() const { return m_volume->GetVolumeBar(); }
    void ApplyVolumeBar() override { m_volume->ApplyVolumeBar(); }
    void SetMasterVolume(int value) override { m_volume->SetMasterVolume(value); }
    void UpdateVolumeBarState() { m_volume->UpdateVolumeBarState(); }
    void OnVolumeBarPreset() { m_volume->OnVolumeBarPreset(); }
    void OnVolumeBarPresetSave() { m_volume->OnVolumeBarPresetSave(); }
    std::string GetVolumePresetName() const { return m_volume->GetVolumePresetName(); }
    void SetupControlsForMode(ChipMode chipMode);
    void StopPlayback() override { m_transport->OnCtrlBarStop(); }
    bool IsStopped() const override { return m_transport->IsStopped(); }
    bool IsPartialPlay() const override;
    int GetChannelCount() const { return m_nChannels; }
    bool IsGvAvailableAtStart() const override { return m_bGvAvailableAtStart; }

    // --- The mixers and the Velocity Change dialog: made hidden with the
    // frame, only shown and hidden after that.
    CMixerDlg* GetMixer() const;
    CMixerCh16Dlg* GetMixerCh16() const;
    CVelocityChangeDlg* GetVelocityChangeWindow() const;
    // The mixer the Mixer command shows in the chip mode (null in chip mode
    // 4).
    CMixerBase* MixerOfChipMode() const;
    // Bank MSB, bank LSB and program of the channels, as the mixers show
    // them (copied from the song by the refresh fan-out).
    const MixerChannelTable& GetMixerChannelTable() const { return m_mixerTable; }

    // --- The voice editor's operator clipboard: the seven parameter bytes
    // of one FM operator. Set with null empties it; Get gives 0 when empty.
    int SetVoiceEditClip(const std::uint8_t* bytes) override;
    int GetVoiceEditClip(std::uint8_t* bytes) const override;
    CGvVoiceRecord& GvVoiceClipboard() override;
    bool HasVoiceEditClip() const override { return m_bVoiceEditClip; }
    // The transport's play-image-loaded flag: set when Play has loaded the
    // song into the device; whatever disturbs the device clears it.
    // Clearing it also clears the process-wide file-image flag, so that a
    // File List or Direct Play image is loaded again too.
    bool IsPlayImageLoaded() const { return m_transport->IsPlayImageLoaded(); }
    void SetPlayImageLoaded(bool loaded) { m_transport->SetPlayImageLoaded(loaded); }
    void DropPlayImage() override { SetPlayImageLoaded(false); }

    // --- The title: "ORVA/Tunlet L2 Authoring Tool " and the path in chip
    // modes 3 and 5 with contents class 4, else the program's title.
    void UpdateFrameTitle() override;
    void HoldPaints(bool held) override;

    // --- IEditorHost: what the windows of the window layers ask of the
    // program (the fan-out, the transport state and the Velocity Change
    // dialog are declared with the frame's other services).
    CZR1Doc* HostDocument() override;
    int GetPlayPositionMs() const override;
    bool IsPlayTracking() const override { return m_transport->IsPlayTracking(); }
    bool IsImageTransferring() const override { return m_transport->IsImageTransferring(); }
    void DropFileImage() override;
    TMidiOutCtrl* HostEngine() override { return m_pPlayer.get(); }
    void StopTransport() override;
    void RewindTransport() override { m_transport->OnCtrlBarRewind(); }
    void StopBoardPlay() override;
    std::vector<std::string>& PendingFileList() override;
    const EditorHostDialogs& Dialogs() const override { return m_hostDialogs; }
    // Registration: the layers that own the dialogs fill them.
    EditorHostDialogs& HostDialogs() { return m_hostDialogs; }
    // Registration: the File List's intake of a dropped or named file, and
    // the Transpose dialog of the Edit menu (the application's seams).
    void SetFileListIntake(std::function<bool(const std::string& path)> intake);
    void SetTransposeDialog(std::function<void()> dialog);
    // The play-tracking flag: set by the player notification while
    // playback runs, cleared when it stops.
    void SetPlayTracking(bool on) { m_transport->SetPlayTracking(on); }
    // The image-transfer flag: set while a song image goes to the device.
    void SetImageTransferring(bool on) { m_transport->SetImageTransferring(on); }

    // --- Dropped files (the paths of one drop)
    void OnDropFiles(const std::vector<std::string>& paths);

    // --- Notifications posted to the frame
    void OnPlayerNotify(unsigned message, uintptr_t wParam, intptr_t lParam)
    {
        m_transport->OnPlayerNotify(message, wParam, lParam);
    }

    // ICommandTarget
    CCommandMap& Commands() override { return m_commands; }

    // IMainWindow
    void RefreshGvMapWindows() override;
    void RenewChannelTabs() override;

    // IAppWindows
    bool HasMainWindow() override { return true; }
    void CloseSplash() override;
    void SetChipMode(ChipMode mode) override;
    void RefreshAccessLog() override;
    IEventDensView* GetOpenEventDensView() override;
    IStmSizeView* GetOpenStmSizeView() override;
    // The open Voice Assign Map's view, for the undo stack's voice commands.
    IVamView* GetOpenVamView() override;

    // IMainFrameServices
    void UpdateEventViews() override;
    void UpdateVoiceViews() override;
    void UpdateControlBar() override;
    void RefreshSectionCombo() override { m_transport->RefreshSectionCombo(); }
    int GetSelectedSection() override { return m_transport->GetSelectedSection(); }
    int GetPlayState() override { return m_transport->GetPlayState(); }
    void SetPositionEditRange(int fromMs, int toMs) override { m_transport->SetPositionEditRange(fromMs, toMs); }
    int GetFMMMode() override { return m_transport->IsFMMMode() ? 1 : 0; }
    CUndoStack* GetVamUndoStack() override { return &m_vamUndoStack; }
    IVelocityChangeDlg* GetVelocityChangeDlg() override;
    // Runs the command on the main thread once the current one has returned.
    void PostCommand(int commandId) override;

    // IMessagePoster (any thread)
    void PostMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void RemovePosted(WindowHandle window, unsigned message) override;

    // IPlaybackHost
    IPlaybackDocument* GetDocument() override { return m_transport->GetDocument(); }
    WindowHandle GetMainWindow() override { return this; }
    int VoiceBankToIndex(int value) override;
    void GetDeviceProfile(uint8_t profile[4]) override;
    int GetPellamModeKind() override;
    void ClearPlayPositionFields() override { m_transport->ClearPlayPositionFields(); }
    void StopDirectPlayAnimation() override { m_transport->StopDirectPlayAnimation(); }
    void StartDirectPlayAnimation() override { m_transport->StartDirectPlayAnimation(); }
    IMidiThruLink* GetThruLink() override;

    // --- Transport: the control bar's first row, play, stop, rewind, repeat,
    // tempo, time base, sections, key and tempo control, and the player's
    // notifications: the frame's owned part (app/frame_transport.h); the
    // frame keeps the names its callers use.
    CFrameTransport& Transport() { return *m_transport; }
    CControlBar* GetControlBar() const { return m_transport->GetControlBar(); }
    // 1 the evaluation board, 2 the playback engine (Setting/OutputType 1).
    int GetPlayTarget() const { return m_transport->GetPlayTarget(); }
    void OnCtrlBarRewind() { m_transport->OnCtrlBarRewind(); }
    void OnCtrlBarStop() { m_transport->OnCtrlBarStop(); }
    void OnCtrlBarPlay() { m_transport->OnCtrlBarPlay(); }
    void OnCtrlBarRepeat() { m_transport->OnCtrlBarRepeat(); }
    // The up-downs' steps; false refuses the step.
    bool OnCtrlBarTempoDelta(int pos, int delta) { return m_transport->OnCtrlBarTempoDelta(pos, delta); }
    bool OnCtrlBarTimebaseDelta(int pos, int delta) { return m_transport->OnCtrlBarTimebaseDelta(pos, delta); }
    void OnCtrlBarSection() { m_transport->OnCtrlBarSection(); }
    void OnCtrlBarOverallPartial() { m_transport->OnCtrlBarOverallPartial(); }
    void OnCtrlBarKeyControl() { m_transport->OnCtrlBarKeyControl(); }
    void OnCtrlBarTempoControl() { m_transport->OnCtrlBarTempoControl(); }
    void OnToggleOverallOnly() { m_transport->OnToggleOverallOnly(); }
    void SetFMMMode(bool on) { m_transport->SetFMMMode(on); }
    bool IsFMMMode() const { return m_transport->IsFMMMode(); }
    int GetKeyControlValue() const override { return m_transport->GetKeyControlValue(); }
    int GetTempoControlValue() const override { return m_transport->GetTempoControlValue(); }
    void ClearPositionEdit() override { m_transport->ClearPositionEdit(); }
    int GetPositionEditOffset() const override { return m_transport->GetPositionEditOffset(); }
    bool IsPositionEntered() const override { return m_transport->IsPositionEntered(); }
    void ResendDeviceProfile() { m_transport->ResendDeviceProfile(); }
    // The File List holds files (its window sets it); a source to play.
    void SetFileListFilled(bool filled) override { m_transport->SetFileListFilled(filled); }
    bool IsFileListFilled() const { return m_transport->IsFileListFilled(); }
    // The File List path the last Play started.
    const std::string& GetPlayListPath() const { return m_transport->GetPlayListPath(); }
    CDevicePlayImages& GetDevicePlayImages() { return *m_playImages; }
    // The song dialog of a slot, null before it exists (and always for the
    // administration dialog, which is never made).
    QWidget* GetSongDialog(SongDialog dialog) const { return m_dialogs[std::size_t(dialog)].data(); }

    // ITimebaseSeekHost
    int OnCtrlBarTimebase(int micros) override { return m_transport->OnCtrlBarTimebase(micros); }
    int GetTimebaseMicros() override { return m_transport->GetTimebaseMicros(); }
    ContentsClass GetContentsClass() override;
    int GetCurrentSlot() override;
    int SendSlotSeek(int slot, std::uint32_t position) override;
    int SendSeek(std::uint32_t position, int force) override;

    // IPlayImageFrame
    CZR1Doc* GetPlayDocument() override;
    void SendDeviceProfile() override;
    void RefreshControlBar() override { UpdateControlBar(); }
    void RefreshReportBar() override { UpdateReportBar(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildCommands();
    bool CreateToolBar();
    void CreateStatusBar();
    void CreateDialogBars();
    void ApplyInstallationVisibility();
    void LoadBarStates();
    void KeepKeptPlaceOnScreen();
    // The toolbar and the dialog bars.
    std::vector<QToolBar*> AllBars() const;
    // A window of the MDI area, as it opens, whole inside the area.
    void KeepWholeInArea(QMdiSubWindow& window);
    void SaveBarStates();
    QMenu* BuildMenu(const CMenuItem& popup);
    void AddWindowCommand(int id, WindowKind kind, std::function<bool()> enabled);
    bool HasDocument() const;
    void UpdateUndo(CCmdUI& ui, bool redo);
    void RunUndo(bool redo);
    void OnActivateChild();
    void CreateSongDialogs();
    void BuildSongDialogCommands();
    void CopyMixerChannelTable();
    void OnWindowEditInformation();

    // The other bars' panels, and their view toggles.
    void CreateBarPanel(DialogBar bar, QWidget* panel);
    void BuildBarCommands();
    void CreatePreferencePanels(DialogBar bar, QWidget* panel);
    void AddZr5sViewItem();

    CKwtApp& m_app;
    CCommandRouter m_router;
    CCommandMap m_commands;
    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolBar = nullptr;
    int m_toolBarResource = 0;
    bool m_barLayoutRestored = false;
    std::array<QToolBar*, kDialogBarCount> m_bars{};
    std::array<QLabel*, 4> m_panes{};
    std::array<CEditorFrame*, kWindowKindCount> m_windows{};
    std::array<WindowMaker, kWindowKindCount> m_makers{};
    // The dialogs of the registry by their slot, once their windows exist.
    std::array<QPointer<QWidget>, kSongDialogCount> m_dialogs{};
    MixerChannelTable m_mixerTable{};
    CMenuResource m_frameMenu;
    CMenuResource m_docMenu;
    bool m_showingDocMenu = false;
    bool m_menusSet = false;
    std::unique_ptr<TMidiOutCtrl> m_pPlayer;
    // The transport, made first: the set-up of the controls asks it for its bar.
    std::unique_ptr<CFrameTransport> m_transport;
    std::unique_ptr<CFrameDeviceSend> m_deviceSend;
    std::unique_ptr<CFrameVolumeBar> m_volume;
    // The report, density report, LED/MTR and contents-information bars.
    // A member, so it goes before the frame's widgets it points at.
    std::unique_ptr<CFrameBars> m_dialogBars = std::make_unique<CFrameBars>(*this, m_app);
    // The undo stack of voice-assign-map edits, and the two histories as the
    // Edit commands see them.
    CUndoStack m_vamUndoStack;
    std::unique_ptr<IUndoHistory> m_docHistory;
    std::unique_ptr<IUndoHistory> m_vamHistory;
    bool m_bGvAvailableAtStart = false;
    int m_nChannels = 16;
    std::unique_ptr<uint8_t[]> m_zr1VoiceClip;
    std::unique_ptr<CZR2FmVoice> m_zr2VoiceClip;
    std::unique_ptr<CVoiceItem> m_voiceClip;
    int m_voiceClipKind = 0;

    std::array<std::uint8_t, 7> m_voiceEditClip{};
    bool m_bVoiceEditClip = false;
    EditorHostDialogs m_hostDialogs;


    // The preference, GV and ZR-5S control bars.
    CPreferenceBar* m_preferenceBar = nullptr;
    CGvBar* m_gvBar = nullptr;
    CZr5sControlBar* m_zr5sBar = nullptr;
    // First-time fills of the preference bar's lists and the GV type list.
    bool m_bFillPreferenceLists = true;
    bool m_bFillGvTypeList = true;
    // A change of chip mode or Contents Mode is running (ModeSwitch).
    bool m_bSwitchingMode = false;
    // The ZR-5S bar is in use: menus set later keep its View item.
    bool m_bZr5sBarInUse = false;
    int m_prefByte1 = 0;
    int m_prefByte2 = 0;
    std::unique_ptr<CDevicePlayImages> m_playImages;
};
