#include "sound/ui/sound_windows.h"

#include "app/main_frame.h"
#include "sound/ui/aam_view.h"

// One SetWindowMaker line per window kind of this layer, as in
// RegisterEditorWindows.
void RegisterSoundWindows(CMainFrame& frame)
{
    CKwtApp& app = frame.App();
    frame.SetWindowMaker(WindowKind::kStreamPcmMap, [&app](IEditorHost& host) { return MakeAAMFrame(app, host); });
}
