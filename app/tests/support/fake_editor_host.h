#pragma once
// A host for a view built on its own in a test, without a main frame: the
// song of the application object, a play state the test sets, the fan-out
// of the installed services (what a test's main-frame stand-in counts), no
// open windows, and dialogs the test fills.
#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "core/app_services.h"

class CFakeEditorHost : public IEditorHost {
public:
    explicit CFakeEditorHost(CKwtApp& app) : m_app(app) {}

    CZR1Doc* HostDocument() override { return m_app.GetDocument(); }
    int GetPlayPositionMs() const override { return playMs; }
    bool IsPlayTracking() const override { return tracking; }
    bool IsImageTransferring() const override { return transferring; }
    void DropFileImage() override { ++fileImageDrops; }
    void UpdateEventViews() override { ::MainFrame().UpdateEventViews(); }
    void UpdateVoiceViews() override { ::MainFrame().UpdateVoiceViews(); }
    void UpdateControlBar() override { ::MainFrame().UpdateControlBar(); }
    void UpdateReportBar() override { ::MainFrame().UpdateReportBar(); }
    void UpdateDensityReportBar() override { ++densityReportUpdates; }
    void LoadVolumeBar(int) override {}
    bool IsStopped() const override { return stopped; }
    TMidiOutCtrl* HostEngine() override { return nullptr; }
    void StopTransport() override { ++transportStops; }
    void ApplyVolumeBar() override {}
    CEditorFrame* OpenWindow(WindowKind kind) override
    {
        opened.push_back(kind);
        return nullptr;
    }
    CEditorFrame* GetWindow(WindowKind) const override { return nullptr; }
    IVelocityChangeDlg* GetVelocityChangeDlg() override { return ::MainFrame().GetVelocityChangeDlg(); }
    const EditorHostDialogs& Dialogs() const override { return dialogs; }

    int playMs = 0;
    bool tracking = false;
    bool transferring = false;
    bool stopped = true;
    int fileImageDrops = 0;
    int densityReportUpdates = 0;
    int transportStops = 0;
    std::vector<WindowKind> opened;
    EditorHostDialogs dialogs;

private:
    CKwtApp& m_app;
};
