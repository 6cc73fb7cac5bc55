#include "app/document_shell.h"

#include "app/editor_window.h"
#include "app/gv_views.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"

void CDocumentShell::ResetDeviceQuietly()
{
    m_app.ConfirmResetDevice(false, false);
}

void CDocumentShell::ShowMasterVolume(int volume)
{
    if (CMainFrame* frame = m_app.GetMainFrame()) frame->SetMasterVolume(volume);
    else m_app.SetMasterVolume((volume & 0x80) ? 127 : volume);
}

std::string CDocumentShell::GetVolumePresetName()
{
    CMainFrame* frame = m_app.GetMainFrame();
    return frame ? frame->GetVolumePreset() : std::string();
}

void CDocumentShell::RefreshGvMapWindows()
{
    CMainFrame* frame = m_app.GetMainFrame();
    if (!frame) return;
    if (CEditorFrame* window = frame->GetWindow(WindowKind::kGvExtendVoiceMap))
        if (auto* view = dynamic_cast<IGvVoiceMapView*>(window->widget())) view->LoadFromDocument();
    if (CEditorFrame* window = frame->GetWindow(WindowKind::kGvScriptMap))
        if (auto* view = dynamic_cast<IGvScriptListView*>(window->widget())) view->ReloadScripts();
}
