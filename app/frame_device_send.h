#pragma once
#include <functional>

class CKwtApp;
class CMainFrame;

// The main frame's device sends of chip modes 3 and 5 (the song's user
// voices and basic waveforms, its stream-PCM waves, its GV data, all of them
// after a device reset) and the copies of the song's user voices from and
// into the voice library: a part the frame owns, whose commands it routes
// and whose names it keeps as forwarders.
class CFrameDeviceSend {
public:
    CFrameDeviceSend(CMainFrame& frame, CKwtApp& app) : m_frame(frame), m_app(app) {}

    void BuildCommands();
    void OnSendAssignedVoiceMessage();
    void OnSendStreamPcmWaveMessage();
    void OnSendGVExtendVoiceMessage();
    void OnSendGVScriptMessage();
    void OnSendAllParameters();
    void OnEditImportFromVoiceList();
    void OnEditExportToVoiceList();
    void SendAssignedVoices(bool ask);
    void SendStreamPcmWaves(bool ask);
    bool HasAssignableVoices() const;
    bool HasStreamPcmWaves() const;
    // The stream-PCM slot settings the wave send adds (slot, kind, value):
    // the engine's panpot and velocity messages unless replaced (tests).
    using SlotSettingSend = std::function<int(int slot, int v, int w)>;
    void SetSlotSettingSends(SlotSettingSend panpot, SlotSettingSend velocity)
    {
        m_sendPanpot = std::move(panpot);
        m_sendVelocity = std::move(velocity);
    }

private:
    bool IsZr35Idle() const;
    int SendSlotPanpot(int slot, int v, int w);
    int SendSlotVelocity(int slot, int v, int w);

    CMainFrame& m_frame;
    CKwtApp& m_app;
    SlotSettingSend m_sendPanpot;
    SlotSettingSend m_sendVelocity;
};
