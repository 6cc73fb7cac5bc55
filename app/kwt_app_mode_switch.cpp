// What the application does around a change of chip mode or mode setting:
// the voice library's save question, the default voices read again, a
// refused change undone and said, the Velocity Change menu item and the
// main frame's ZR-5S control bar at start-up.
#include "app/command_ids.h"
#include "app/file_command_paths.h"
#include "app/kwt_app.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/voices/voice_library.h"
#include "strings/string_ids.h"

#include <string>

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

std::string CKwtApp::DefaultVoiceFileReason(const std::string& path) const
{
    // A file that reads but does not parse is of an illegal format.
    std::string reason = FileUnusableReason(path);
    return reason.empty() ? LoadString(msg::kReasonIllegalFormat) : reason;
}

CKwtApp::DefaultVoiceFault CKwtApp::ReloadDefaultVoices()
{
    m_voiceLibrary.GetVoiceSet().Reset(0);
    if (m_voiceLibrary.LoadDefaultVoices()) return {};
    const std::string& failed = m_voiceLibrary.GetFailedDefaultFile();
    return {failed, DefaultVoiceFileReason(failed)};
}

void CKwtApp::RefuseChipModeChange(ChipMode previous, const DefaultVoiceFault& fault)
{
    WriteProfileChipMode(previous);
    // Chip modes 1, 2 and 5 are the ZR-5 family's, which the profile's
    // chip mode chooses.
    if (InitDevice(previous == chip::kZr3 ? chip::kZr3 : chip::kZr5, true) == 0) EndAfterDeviceFailure(msg::kExitUnexpected);
    UpdateVelocityChangeMenu();
    // The box comes once the mode in force is back, and says what holds:
    // a ZR-2 list that does not read again stays as it was, a voice set is
    // left empty.
    const DefaultVoiceFault again = ReloadDefaultVoices();
    if (!again.path.empty() && chip::ProfileOf(m_zrMode).voices == chip::VoiceFiles::kVoiceSet)
        AppMessageBox(msg::kChipModeVoicesUnusableNoneLeft, {fault.path, fault.reason, previous, again.path, again.reason});
    else
        AppMessageBox(msg::kChipModeVoicesUnusable, {fault.path, fault.reason, previous});
}

void CKwtApp::RefuseContentsModeChange(int previous, const DefaultVoiceFault& fault)
{
    WriteProfileValue(settings::kModeSetting, previous);
    // ZR-5's FM32 and ALL64 read the same file, as ZR-3's FM32 and its
    // mode setting 2 do: that file is not named twice.
    const DefaultVoiceFault again = ReloadDefaultVoices();
    if (again.path.empty())
        AppMessageBox(msg::kContentsModeVoicesUnusable, {fault.path, fault.reason});
    else if (again.path == fault.path)
        AppMessageBox(msg::kContentsModeVoicesUnusableSameFile, {fault.path, fault.reason});
    else
        AppMessageBox(msg::kContentsModeVoicesUnusableNoneLeft, {fault.path, fault.reason, again.path, again.reason});
}
