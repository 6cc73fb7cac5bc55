/*
 * Carries a song rebuild's requests to the main window when there is one, and otherwise skips
 * them, answers with an empty string or goes straight to the application.
 */
#include "app/document_shell.h"

#include "app/kwt_app.h"
#include "app/main_window.h"

void CDocumentShell::ResetDeviceQuietly()
{
    m_app.ConfirmResetDevice(false, false);
}

void CDocumentShell::ShowMasterVolume(int volume)
{
    // Without a main window the limit is applied here: 200 (0xC8) has bit 7 set and becomes 127,
    // while 100 stays 100.
    if (IMainWindow* frame = m_app.GetFrame()) frame->SetMasterVolume(volume);
    else m_app.SetMasterVolume((volume & 0x80) ? 127 : volume);
}

std::string CDocumentShell::GetVolumePresetName()
{
    IMainWindow* frame = m_app.GetFrame();
    return frame ? frame->GetVolumePreset() : std::string();
}

void CDocumentShell::RefreshGvMapWindows()
{
    if (IMainWindow* frame = m_app.GetFrame()) frame->RefreshGvMapWindows();
}
