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
    CKwtApp& app = frame.App();
    frame.SetWindowMaker(WindowKind::kVoiceListZr1, [&app](IEditorHost& host) { return new CVListFrm(app, host); });
    frame.SetWindowMaker(WindowKind::kVoiceListZr2, [&app](IEditorHost& host) { return new CVListFrmZR2(app, host); });
    frame.SetWindowMaker(WindowKind::kVoiceListZr3, [&app](IEditorHost& host) { return new CVListFrmZR3(app, host); });
    frame.SetWindowMaker(WindowKind::kVoiceAssignMap, [&app](IEditorHost& host) { return new CVAMFrm(app, host); });
    InstallSongVoiceDialogs(frame);
    RegisterFmVoiceDialogs(frame);
}
