// What the application does around a change of chip mode or mode setting:
// the voice library's save question, the Velocity Change menu item and the
// main frame's ZR-5S control bar at start-up.
#include "app/command_ids.h"
#include "app/kwt_app.h"
#include "app/string_table.h"
#include "core/services/modes.h"
#include "strings/string_ids.h"

bool CKwtApp::CheckMainFrame()
{
    if (!m_pMainFrame) return false;
    m_pMainFrame->InitZr5sControlBar();
    return true;
}

int CKwtApp::SaveVoiceLibraryIfModified()
{
    if (!m_voiceLibrary.IsModified()) return kIdYes;
    const int answer = AppMessageBox(msg::kOverwriteVoiceList);
    if (answer != kIdYes) return answer;
    if (chip::IsZr35(m_zrMode) && m_seams.saveVoiceLibrary) m_seams.saveVoiceLibrary();
    return kIdYes;
}

int CKwtApp::UpdateVelocityChangeMenu()
{
    if (m_contentsClass != contents::kClass4) return 1;
    auto apply = [this](CMenuResource& menu) {
        if (m_zrMode == chip::kZr3) {
            menu.RemoveItem(cmd::kWindowVelocityChange);
        } else if (m_zrMode == chip::kZr5 && !menu.HasItem(cmd::kWindowVelocityChange)) {
            menu.InsertItemBefore(cmd::kWindowAccessLog, cmd::kWindowVelocityChange, LoadString(str::kMenuVelocityChange));
        }
    };
    apply(m_docMenu);
    if (m_pMainFrame) {
        apply(m_pMainFrame->DocMenu());
        if (!IsBatchMode()) m_pMainFrame->SetMenus(m_pMainFrame->FrameMenu(), m_pMainFrame->DocMenu());
    }
    return 1;
}
