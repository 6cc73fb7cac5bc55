#pragma once
#include "app/command_router.h"
#include "app/editor_window.h"
#include "app/menu_resource.h"
#include "app/mixer_dlg.h"
#include "app/ui_services.h"
#include "core/app_services.h"
#include "core/modes.h"
#include "core/undo_stack.h"
#include "core/voice_item.h"
#include "core/zr2_fm_voice.h"
#include "playback/playback_host.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>

class CKwtApp;
class CBoardPollThread;
class CMixerCh16Dlg;
class CVelocityChangeDlg;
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

// The dialog bars, by template id, in the order the frame creates them.
enum class DialogBar { kControl, kReport, kVolume, kDensityReport, kZr5sControl, kLedMtr, kPreference, kGv, kContentsInfo, kCount };
constexpr int kDialogBarCount = int(DialogBar::kCount);
int DialogBarTemplateId(DialogBar bar);

// The program's one MDI frame: toolbar, status bar and dialog bars, the
// playback engine, one pointer per kind of editor window, the refresh
// fan-out and the command routing. It is also what the lower layers reach as
// the main frame and the poster of their window messages.
class CMainFrame : public QMainWindow,
                   public ICommandTarget,
                   public IAppWindows,
                   public IMainFrameServices,
                   public IMessagePoster,
                   public IPlaybackHost {
    Q_OBJECT
public:
    explicit CMainFrame(CKwtApp& app);
    ~CMainFrame() override;

    // Builds the window's parts (toolbar, status bar, dialog bars, splash);
    // false when one fails.
    bool Create();

    CKwtApp& App() { return m_app; }
    TMidiOutCtrl& GetMidiOutCtrl() { return *m_pPlayer; }
    CCommandRouter& Router() { return m_router; }
    QMdiArea* MdiArea() const { return m_mdi; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QToolBar* Bar(DialogBar bar) const { return m_bars[std::size_t(bar)]; }
    // The toolbar resource chosen by the contents class (1018, 1019, 1021 or
    // 1024).
    int GetToolBarResource() const { return m_toolBarResource; }
    static int ToolBarResourceFor(int contentsClass, int makerId, bool gvAvailable);
    static std::vector<int> ToolBarButtons(int resource); // 0 marks a separator
    QLabel* StatusPane(int id) const;

    // --- Menus: the one shown without a document and the document's.
    void SetMenus(const CMenuResource& frameMenu, const CMenuResource& docMenu);
    // Shows the document menu while a song is open, the frame menu otherwise.
    void UpdateMenuBar();
    bool IsShowingDocumentMenu() const { return m_showingDocMenu; }

    // --- Window registry
    CEditorFrame* GetWindow(WindowKind kind) const { return m_windows[std::size_t(kind)]; }
    // Opens a window of the kind, or activates the open one.
    CEditorFrame* OpenWindow(WindowKind kind);
    // The command of a kind: creates it when closed, closes it when open.
    void ToggleWindow(WindowKind kind);
    void CloseWindow(WindowKind kind);
    // Creates the frame of a kind. Each window layer installs the makers of
    // its kinds (RegisterEditorWindows ... through
    // CKwtApp::SetWindowRegistration); a kind without a maker opens an empty
    // view.
    using WindowMaker = std::function<CEditorFrame*(CMainFrame&)>;
    void SetWindowMaker(WindowKind kind, WindowMaker maker);
    bool HasWindowMaker(WindowKind kind) const { return bool(m_makers[std::size_t(kind)]); }
    // A frame of the kind around the view (an empty view when null), with
    // the kind's profile name and default placement: what a maker returns.
    CEditorFrame* MakeEditorFrame(WindowKind kind, QWidget* view);
    // Called by CEditorFrame only.
    void RegisterWindow(WindowKind kind, CEditorFrame* frame);
    void UnregisterWindow(WindowKind kind, CEditorFrame* frame);
    // The kind that the Voice List command opens in the chip mode.
    static WindowKind VoiceListKind(int chipMode);

    void CloseEditorWindows();
    void HideToolWindows();
    // Writes WindowState\<class> = 1 (visible) or 0 for every open window;
    // false when a write failed.
    bool SaveWindowStates();

    // --- Voice clipboards, each an owned copy: a 33-byte ZR-1 voice record,
    // a ZR-2 voice, and the ZR-3/ZR-5 voice with its kind (0 empty, 1 copied
    // in a voice list, 2 copied in the Voice Assign Map). A setter frees the
    // held one and takes the new one (null empties the clipboard).
    const uint8_t* GetZR1VoiceClipboard() const { return m_zr1VoiceClip.get(); }
    void SetZR1VoiceClipboard(std::unique_ptr<uint8_t[]> record) { m_zr1VoiceClip = std::move(record); }
    CZR2FmVoice* GetZR2VoiceClipboard() const { return m_zr2VoiceClip.get(); }
    void SetZR2VoiceClipboard(std::unique_ptr<CZR2FmVoice> voice) { m_zr2VoiceClip = std::move(voice); }
    CVoiceItem* GetVoiceClipboard() const { return m_voiceClip.get(); }
    int GetVoiceClipboardKind() const { return m_voiceClip ? m_voiceClipKind : 0; }
    void SetVoiceClipboard(std::unique_ptr<CVoiceItem> voice, int kind)
    {
        m_voiceClip = std::move(voice);
        m_voiceClipKind = m_voiceClip ? kind : 0;
    }

    // --- Undo and redo
    void SetDocumentHistory(IUndoHistory* history) { m_docHistory = history; }
    void SetVamUndoStack(IUndoHistory* stack) { m_vamUndo = stack; }

    // --- Board poll (the serial link's poll thread)
    void EnableBoardPoll(bool on);
    bool IsBoardPollRunning() const;

    // --- Seams of the control bars and the transport, which fill them.
    void LoadVolumeBar(int useDefaults) { (void)useDefaults; }
    // Sends the volume bar's volumes to the device (with the control bars).
    void ApplyVolumeBar() {}
    // The volume bar's preset name.
    const std::string& GetVolumePreset() const { return m_volumePreset; }
    void ReapplyDvxSwitch() {}
    void UpdateReportBar() {}
    void UpdateDensityReportBar() {}
    void SetupControlsForMode(int chipMode) { m_nChannels = chipMode == chip::kZr1 ? 4 : 16; }
    void StopPlayback();
    bool IsStopped() const;
    bool IsPartialPlay() const { return false; }
    int GetChannelCount() const { return m_nChannels; }
    bool IsGvAvailableAtStart() const { return m_bGvAvailableAtStart; }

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
    // The mixers' channels are enabled while nothing plays (a step of
    // UpdateControlBar).
    void EnableMixerChannels();

    // --- The title: "ORVA/Tunlet L2 Authoring Tool " and the path in chip
    // modes 3 and 5 with contents class 4, else the program's title.
    void UpdateFrameTitle();

    // --- Dropped files (the paths of one drop)
    void OnDropFiles(const std::vector<std::string>& paths);

    // --- Notifications posted to the frame
    void OnPlayerNotify(unsigned message, uintptr_t wParam, intptr_t lParam);

    // ICommandTarget
    CCommandMap& Commands() override { return m_commands; }

    // IAppWindows
    bool HasMainWindow() override { return true; }
    void CloseSplash() override;
    void SetChipMode(int mode) override;
    void RefreshAccessLog() override;

    // IMainFrameServices
    void UpdateEventViews() override;
    void UpdateVoiceViews() override;
    void UpdateControlBar() override {}
    void RefreshSectionCombo() override {}
    int GetSelectedSection() override { return 0; }
    int GetPlayState() override { return 0; }
    void SetPositionEditRange(int, int) override {}
    int GetFMMMode() override { return m_bFmmMode ? 1 : 0; }
    CUndoStack* GetVamUndoStack() override { return &m_vamUndoStack; }
    IVelocityChangeDlg* GetVelocityChangeDlg() override;
    // Runs the command on the main thread once the current one has returned.
    void PostCommand(int commandId) override;

    // IMessagePoster (any thread)
    void PostMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void RemovePosted(WindowHandle window, unsigned message) override;

    // IPlaybackHost
    IPlaybackDocument* GetDocument() override { return nullptr; }
    WindowHandle GetMainWindow() override { return this; }
    int VoiceBankToIndex(int value) override;
    void GetDeviceProfile(uint8_t profile[4]) override;
    int GetPellamModeKind() override;
    void ClearPlayPositionFields() override {}
    void StopDirectPlayAnimation() override {}
    void StartDirectPlayAnimation() override {}
    IMidiThruLink* GetThruLink() override { return nullptr; }

protected:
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

    CKwtApp& m_app;
    CCommandRouter m_router;
    CCommandMap m_commands;
    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolBar = nullptr;
    int m_toolBarResource = 0;
    std::array<QToolBar*, kDialogBarCount> m_bars{};
    std::array<QLabel*, 4> m_panes{};
    std::array<CEditorFrame*, kWindowKindCount> m_windows{};
    std::array<WindowMaker, kWindowKindCount> m_makers{};
    // The dialogs of the registry: the two mixers, the administration
    // dialog and the Velocity Change dialog, once their windows exist.
    std::array<QPointer<QWidget>, 4> m_dialogs{};
    MixerChannelTable m_mixerTable{};
    CMenuResource m_frameMenu;
    CMenuResource m_docMenu;
    bool m_showingDocMenu = false;
    bool m_menusSet = false;
    std::unique_ptr<TMidiOutCtrl> m_pPlayer;
    std::unique_ptr<CBoardPollThread> m_pBoardPoll;
    IUndoHistory* m_docHistory = nullptr;
    IUndoHistory* m_vamUndo = nullptr;
    // The undo stack of voice-assign-map edits, and the two histories as the
    // Edit commands see them.
    CUndoStack m_vamUndoStack;
    std::unique_ptr<IUndoHistory> m_ownDocHistory;
    std::unique_ptr<IUndoHistory> m_ownVamHistory;
    bool m_bGvAvailableAtStart = false;
    bool m_bFmmMode = false;
    int m_nChannels = 16;
    std::string m_volumePreset = "Default";
    std::unique_ptr<uint8_t[]> m_zr1VoiceClip;
    std::unique_ptr<CZR2FmVoice> m_zr2VoiceClip;
    std::unique_ptr<CVoiceItem> m_voiceClip;
    int m_voiceClipKind = 0;
};
