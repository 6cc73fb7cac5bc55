#include "voices/voice_windows.h"

#include "app/main_frame.h"
#include "voices/fm_voice_dialogs.h"
#include "voices/vam_view.h"
#include "voices/voice_list_zr12.h"
#include "voices/voice_list_zr3.h"

// One SetWindowMaker line per window kind of this layer, as in
// RegisterEditorWindows. Kinds not listed yet open an empty view.
void RegisterVoiceWindows(CMainFrame& frame)
{
    frame.SetWindowMaker(WindowKind::kVoiceListZr1, [](CMainFrame& main) { return new CVListFrm(main); });
    frame.SetWindowMaker(WindowKind::kVoiceListZr2, [](CMainFrame& main) { return new CVListFrmZR2(main); });
    frame.SetWindowMaker(WindowKind::kVoiceListZr3, [](CMainFrame& main) { return new CVListFrmZR3(main); });
    frame.SetWindowMaker(WindowKind::kVoiceAssignMap, [](CMainFrame& main) { return new CVAMFrm(main); });
    InstallSongVoiceDialogs(frame);
    RegisterFmVoiceDialogs(frame);
}
