#include "app/document_shell.h"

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
