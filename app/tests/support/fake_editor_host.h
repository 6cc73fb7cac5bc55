/*
 * Stands in for the main frame behind IEditorHost so that a test can steer and observe a single
 * view. Calls from the view end in one of four ways: they read a public field the test has set,
 * they leave a count or record in a public field, they pass on to the application object or to
 * ::MainFrame(), or they do nothing. Recording a request does not carry it out, so play state
 * stays as the test left it. The clipboards own their contents, while the window table only points
 * at frames.
 */
#pragma once
// A host for a view built on its own in a test, without a main frame: the
// song of the application object, a play state the test sets, the fan-out
// of the installed services (what a test's main-frame stand-in counts), the
// windows made on it, clipboards of its own, and dialogs the test fills.
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/editor_window.h"
#include "app/kwt_app.h"
#include "core/services/app_services.h"
#include "core/voices/voice_item.h"
#include "core/voices/zr2_fm_voice.h"

#include <array>
#include <cstring>

class CFakeEditorHost : public IEditorHost {
public:
    explicit CFakeEditorHost(CKwtApp& app) : m_app(app) {}

    CZR1Doc* HostDocument() override { return m_app.GetDocument(); }
    int GetPlayPositionMs() const override { return playMs; }
    bool IsPlayTracking() const override { return tracking; }
    bool IsImageTransferring() const override { return transferring; }
    void DropFileImage() override { ++fileImageDrops; }
    // These updates go to whatever ::MainFrame() returns at the time of the call, so they are
    // counted there; only the density report is counted in this class.
    void UpdateEventViews() override { ::MainFrame().UpdateEventViews(); }
    void UpdateVoiceViews() override { ::MainFrame().UpdateVoiceViews(); }
    void UpdateControlBar() override { ::MainFrame().UpdateControlBar(); }
    void UpdateReportBar() override { ::MainFrame().UpdateReportBar(); }
    void UpdateDensityReportBar() override { ++densityReportUpdates; }
    void LoadVolumeBar(int) override {}
    bool IsStopped() const override { return stopped; }
    TMidiOutCtrl* HostEngine() override { return nullptr; }
    // Shares its counter with StopPlayback, so a test sees the sum of both. Neither sets
    // `stopped`; a test that needs the new state sets it itself.
    void StopTransport() override { ++transportStops; }
    void ApplyVolumeBar() override {}
    // Records the kind and makes no window: the caller gets null, and GetWindow gives what it gave
    // before.
    CEditorFrame* OpenWindow(WindowKind kind) override
    {
        opened.push_back(kind);
        return nullptr;
    }
    CEditorFrame* GetWindow(WindowKind kind) const override { return m_windows[std::size_t(kind)]; }
    IVelocityChangeDlg* GetVelocityChangeDlg() override { return ::MainFrame().GetVelocityChangeDlg(); }
    const EditorHostDialogs& Dialogs() const override { return dialogs; }

    // Does not enter the new frame in the window table itself; that takes a call of
    // RegisterWindow.
    CEditorFrame* MakeEditorFrame(WindowKind kind, QWidget* view) override
    {
        return new CEditorFrame(*this, kind, view);
    }
    void RegisterWindow(WindowKind kind, CEditorFrame* frame) override { m_windows[std::size_t(kind)] = frame; }
    void UnregisterWindow(WindowKind kind, CEditorFrame* frame) override
    {
        // A frame clears the slot only while it still holds it. If a second frame of the same kind
        // has registered since, the late unregistering of the first leaves the second in place.
        if (m_windows[std::size_t(kind)] == frame) m_windows[std::size_t(kind)] = nullptr;
    }
    void RestorePlacement(QWidget*, int, const QRect&) override {}
    void SavePlacement(QWidget*) override {}
    void ActivateWindow(CEditorFrame*) override {}
    QFont HostFont() const override { return QFont(); }
    void UpdateMenuBar() override {}
    CCommandRouter& CommandRouter() override { return router; }
    // The id is only noted, not handed to `router`, so the command has no effect here.
    void PostCommand(int commandId) override { posted.push_back(commandId); }
    void StopPlayback() override { ++transportStops; }
    void RewindTransport() override { ++rewinds; }
    int GetSelectedSection() override { return section; }
    void SetPositionEditRange(int fromMs, int toMs) override { positionRange = {fromMs, toMs}; }
    void DropPlayImage() override { ++playImageDrops; }
    void StopBoardPlay() override {}
    std::vector<std::string>& PendingFileList() override { return m_app.GetPendingFileList(); }
    void SetFileListFilled(bool filled) override { fileListFilled = filled; }

    // The record stays the host's: the pointer is null while nothing is set and goes stale at the
    // next SetZR1VoiceClipboard.
    const std::uint8_t* GetZR1VoiceClipboard() const override { return m_zr1Clip.get(); }
    void SetZR1VoiceClipboard(std::unique_ptr<std::uint8_t[]> record) override { m_zr1Clip = std::move(record); }
    CZR2FmVoice* GetZR2VoiceClipboard() const override { return m_zr2Clip.get(); }
    void SetZR2VoiceClipboard(std::unique_ptr<CZR2FmVoice> voice) override { m_zr2Clip = std::move(voice); }
    CVoiceItem* GetVoiceClipboard() const override { return m_voiceClip.get(); }
    int GetVoiceClipboardKind() const override { return m_voiceClip ? m_voiceClipKind : 0; }
    void SetVoiceClipboard(std::unique_ptr<CVoiceItem> voice, int kind) override
    {
        m_voiceClip = std::move(voice);
        // Tests the member because `voice` is already empty after the move. Setting a voice with
        // kind 2 stores 2; setting null with kind 2 stores 0.
        m_voiceClipKind = m_voiceClip ? kind : 0;
    }
    int SetVoiceEditClip(const std::uint8_t* bytes) override
    {
        m_hasOpClip = bytes != nullptr;
        // Copies the full size of m_opClip, so `bytes` must point at 7 readable bytes. Null leaves
        // the old bytes in place and only drops the flag, which is what decides whether there is a
        // clip.
        if (bytes) std::memcpy(m_opClip.data(), bytes, m_opClip.size());
        return bytes ? 1 : 0;
    }
    int GetVoiceEditClip(std::uint8_t* bytes) const override
    {
        // On 0 the caller's buffer is left untouched.
        if (!m_hasOpClip || !bytes) return 0;
        std::memcpy(bytes, m_opClip.data(), m_opClip.size());
        return 1;
    }
    bool HasVoiceEditClip() const override { return m_hasOpClip; }
    // Unlike the other clipboards this one lives in the application object, so its contents
    // outlast the host.
    CGvVoiceRecord& GvVoiceClipboard() override { return m_app.GetGvVoiceClipboard(); }
    CUndoStack* GetVamUndoStack() override { return nullptr; }
    void ImportFromVoiceList() override { ++voiceListImports; }
    void ExportToVoiceList() override { ++voiceListExports; }

    int playMs = 0;
    bool tracking = false;
    bool transferring = false;
    bool stopped = true;
    int fileImageDrops = 0;
    int densityReportUpdates = 0;
    int transportStops = 0;
    int rewinds = 0;
    int playImageDrops = 0;
    int section = 0;
    bool fileListFilled = false;
    int voiceListImports = 0;
    int voiceListExports = 0;
    std::pair<int, int> positionRange{0, 0};
    std::vector<int> posted;
    std::vector<WindowKind> opened;
    EditorHostDialogs dialogs;
    ::CCommandRouter router;

private:
    // Held by reference: the application object must outlive the host.
    CKwtApp& m_app;
    std::array<CEditorFrame*, kWindowKindCount> m_windows{};
    std::unique_ptr<std::uint8_t[]> m_zr1Clip;
    std::unique_ptr<CZR2FmVoice> m_zr2Clip;
    std::unique_ptr<CVoiceItem> m_voiceClip;
    int m_voiceClipKind = 0;
    std::array<std::uint8_t, 7> m_opClip{};
    bool m_hasOpClip = false;
};
