#pragma once
#include "core/voices/voice_item.h"
#include "voices/voice_edit_page.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class CKwtApp;
class IEditorHost;
class QPushButton;
class QTabWidget;
class TMidiOutCtrl;

// The modal sheet that edits one ZR-3 or ZR-5 voice. It holds a starting
// voice and an edited copy, shows the pages that fit the chip mode and the
// contents class, refuses voices that may not be edited, switches the sound
// device into voice audition while it is open, and gives its pages one set
// of guarded device operations: nothing is sent while the engine is busy or
// on a connection that cannot take it.
//
// Callers: construct it, SetVoice (a copy of the voice, its source, the AL
// share mode), DoModal; on 1 read GetEditedVoice (and GetAlShareMode) and
// store the voice where it came from. The destructor restores the device's
// master volume.
class CZRxVoiceEditDlg : public QDialog {
    Q_OBJECT
public:
    // The host gives the engine, the transport, the volume bar and the
    // operator clipboard; without one the sheet edits without the device.
    CZRxVoiceEditDlg(CKwtApp& app, int captionId, QWidget* parent = nullptr, int startPage = 0,
                     IEditorHost* host = nullptr);
    ~CZRxVoiceEditDlg() override;

    // source 1: the voice library; 2: the song's voice assign map. 1.
    int SetVoice(const CVoiceItem& voice, int source, int shareMode);
    // 2 at once for a voice that may not be edited, else 1 (OK) or 2.
    int DoModal();
    CVoiceItem& GetEditedVoice() { return m_editVoice; }
    const CVoiceItem& GetStartVoice() const { return m_startVoice; }
    int GetAlShareMode() const { return m_alShareMode; }
    void SetAlShareMode(int mode) { m_alShareMode = mode; }
    // Makes the page that fits the starting voice active; 0 when it already
    // is (FM and PCM cases), else the result of activating it.
    int SelectStartPage();
    // 1: the device goes into voice audition; 0: back to the connection
    // it had.
    int SetAudition(int on);

    // ---- Guarded device operations of the pages ----
    int VoiceEditSendAudition(int channel, int note, int velocity, int msb, int lsb, int program);
    int VoiceEditSendBankSelect(int channel, int msb, int lsb);
    int VoiceEditSendProgramChange(int channel, int program);
    int VoiceEditSendMasterVolume(int value);
    int VoiceEditSendVoice(const CVoiceItem& voice);
    int VoiceEditFreeVoice(const CVoiceItem& voice);
    int VoiceEditSendVoiceWave(const CVoiceItem& voice);
    int VoiceEditDeleteVoiceWave(int waveNumber);
    int VoiceEditSendWaveTableData(int slot, const std::uint8_t* data, int size);
    int VoiceEditDeleteWaveTableData(int slot);
    int VoiceEditSendChannelSwitch(int channel, int on);
    int VoiceEditRecoverRamOverflow();
    // Deletes and resends every filled user basic-waveform slot of the
    // voice's source (library or song).
    void ResendBasicWaves();

    // ---- Pages ----
    int GetPageCount() const { return int(m_pages.size()); }
    CVoiceEditPage* GetPage(int index) const;
    CVoiceEditPage* FindPage(VoiceEditPageKind kind) const;
    CVoiceEditPage* GetActivePage() const { return GetPage(m_active); }
    int GetActiveIndex() const { return m_active; }
    // Leaves the active page for another one (OnKillActive, OnSetActive);
    // 0 when either refused, the active page staying as it was.
    int SetActivePage(CVoiceEditPage* page);
    QTabWidget* Tabs() const { return m_tabs; }

    // ---- What the pages read ----
    CKwtApp& App() const { return m_app; }
    IEditorHost* Host() const { return m_host; }
    int GetSource() const { return m_source; }
    int GetBankMsb() const { return m_bankMsb; }
    int GetBankLsb() const { return m_bankLsb; }
    int GetProgram() const { return m_program; }
    int GetSavedConnectionType() const { return m_savedConnection; }
    std::uint8_t GetAuditionMv() const { return m_auditionMv; }
    std::uint8_t GetAuditionVelocity() const { return m_auditionVelocity; }
    // The profile's "ZR-3_ModeSetting".
    int GetModeSetting() const;

    // The device reset of the RAM overflow recovery (tests replace it).
    void SetResetDevice(std::function<void()> reset) { m_resetDevice = std::move(reset); }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void AddPage(VoiceEditPageKind kind);
    void RemovePage(VoiceEditPageKind kind);
    bool IsRefused() const;
    // The engine when a send may go out now: connection 1 or 2, idle.
    TMidiOutCtrl* SendableEngine() const;
    TMidiOutCtrl* Engine() const;
    int IndexOf(const CVoiceEditPage* page) const;
    int ActivatePage(int index, bool checkActive);
    void ShowStartPage();
    void OnTabChanged(int index);
    void OnOk();
    void AfterUpload();

    CKwtApp& m_app;
    IEditorHost* m_host;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::vector<CVoiceEditPage*> m_pages;
    int m_active = 0;
    bool m_running = false;

    int m_source = 2;
    int m_bankMsb = -1;
    int m_bankLsb = -1;
    int m_program = -1;
    int m_userVoice = 1;
    CVoiceItem m_startVoice;
    CVoiceItem m_editVoice;
    int m_alShareMode = 0;
    std::uint8_t m_auditionMv = 100;
    std::uint8_t m_auditionVelocity = 64;
    int m_savedConnection = 0;
    int m_overflowReported = 0;
    std::function<void()> m_resetDevice;
};
