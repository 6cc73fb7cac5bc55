#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CBoardPollThread;
class CControlBar;
class CKwtApp;
class CMainFrame;
class CPlaybackDocument;
class CZR1Doc;
class IMidiThruLink;
class IPlaybackDocument;
class QObject;
class QWidget;
class TMidiOutCtrl;

// The main frame's transport: the control bar's first row, Play, Stop,
// Rewind and Repeat for the board or the playback engine, tempo, time base,
// sections, key and tempo control, FMM mode, the board poll and the
// reactions to the player's notifications. It owns what a play needs to
// remember (where the board stands, what was loaded, whether the views follow
// the position); the frame keeps the command names and forwards them here.
class CFrameTransport {
public:
    CFrameTransport(CMainFrame& frame, CKwtApp& app);
    ~CFrameTransport();
    CFrameTransport(const CFrameTransport&) = delete;
    CFrameTransport& operator=(const CFrameTransport&) = delete;

    // Set-up: the control bar in its panel, and the transport's commands.
    void CreateControlBar(QWidget* panel);
    void BuildCommands();
    CControlBar* GetControlBar() const { return m_controlBar; }
    // The space bar's play and stop; false leaves the key to the widget.
    bool HandleSpace(QObject* watched);

    // --- State
    // 1 the evaluation board, 2 the playback engine (Setting/OutputType 1).
    int GetPlayTarget() const;
    bool IsStopped() const;
    bool HasPlaySource() const;
    IPlaybackDocument* GetDocument();
    int GetSelectedSection() const;
    int GetPlayState() const;
    int GetKeyControlValue() const;
    int GetTempoControlValue() const;
    int GetTimebaseMicros() const;
    bool IsFMMMode() const { return m_bFmmMode; }
    // The FMM mode on or off (no change when it is so already): the
    // profile's "Setting/FMMMode", the section box on "Overall", the song's
    // marks cleared and its event list validated for the mode. The song
    // must not be playing (command 32791 stops it first; the Preference
    // dialog, which calls it on OK, does not open while a song plays).
    void SetFMMMode(bool on);
    void SetFileListFilled(bool filled) { m_bFileListFilled = filled; }
    bool IsFileListFilled() const { return m_bFileListFilled; }
    const std::string& GetPlayListPath() const { return m_pPlayListPath; }
    bool IsPlayTracking() const { return m_bPlayTracking; }
    void SetPlayTracking(bool on) { m_bPlayTracking = on; }
    bool IsImageTransferring() const { return m_bImageTransferring; }
    void SetImageTransferring(bool on) { m_bImageTransferring = on; }
    bool IsPlayImageLoaded() const { return m_bPlayImageLoaded; }
    void SetPlayImageLoaded(bool loaded);

    // --- The position edit
    void ClearPositionEdit();
    void SetPositionEditRange(int fromMs, int toMs);
    int GetPositionEditOffset() const;
    bool IsPositionEntered() const;
    void ClearPlayPositionFields() { m_boardPosition = 0; }
    void StartDirectPlayAnimation();
    void StopDirectPlayAnimation();

    // --- The control bar's refresh and the section boxes
    void UpdateTransportRow();
    void RefreshSectionCombo();
    void ResendDeviceProfile();

    // --- Commands
    void OnCtrlBarRewind();
    void OnCtrlBarStop();
    void OnCtrlBarPlay();
    void OnCtrlBarRepeat();
    bool OnCtrlBarTempoDelta(int pos, int delta);
    bool OnCtrlBarTimebaseDelta(int pos, int delta);
    int OnCtrlBarTimebase(int value);
    void OnCtrlBarSection();
    void OnCtrlBarOverallPartial();
    void OnCtrlBarKeyControl();
    void OnCtrlBarTempoControl();
    void OnToggleOverallOnly();

    // --- The board poll (the serial link's poll thread)
    void EnableBoardPoll(bool on);
    bool IsBoardPollRunning() const;

    // --- Notifications posted to the frame
    void OnPlayerNotify(unsigned message, uintptr_t wParam, intptr_t lParam);

private:
    TMidiOutCtrl& Player() const;
    void InstallSpaceFilter();
    void OnBoardPoll(uintptr_t code, intptr_t lParam);
    void OnPlayTick();
    void OnPlayEnd();
    bool IsFileListActive() const;
    void DisconnectMidiThru();
    // The section start plus the start offset (0 without a document).
    int SectionStartMs() const;
    void RefreshAfterStop();
    void RecheckVelocityChange();

    CMainFrame& m_frame;
    CKwtApp& m_app;
    CControlBar* m_controlBar = nullptr;
    bool m_bFmmMode = false;
    std::unique_ptr<CPlaybackDocument> m_playDoc;
    std::unique_ptr<CBoardPollThread> m_pBoardPoll;
    // The File List path the last Play started, and whether the File List
    // holds files (a source to play).
    std::string m_pPlayListPath;
    bool m_bFileListFilled = false;
    // The direct-play cache: the path of the loaded image and whether a
    // transfer has happened since.
    std::string m_directLoadedPath;
    bool m_bTransferred = false;
    // Play has loaded the song into the device; the views follow the play
    // position; a song image goes to the device.
    bool m_bPlayImageLoaded = false;
    bool m_bPlayTracking = false;
    bool m_bImageTransferring = false;
    // Bit 0 of the board poll's flag word (the board plays), and the last
    // counter the poll read.
    unsigned m_boardPollMode = 0;
    std::atomic<int> m_boardPosition{0};
};
