#include "gv/ui/gv_windows.h"

#include "app/main_frame.h"
#include "gv/ui/gem_view.h"

// One SetWindowMaker line per window kind of this layer, as in
// RegisterEditorWindows.
void RegisterGvWindows(CMainFrame& frame)
{
    frame.SetWindowMaker(WindowKind::kGvExtendVoiceMap, [](CMainFrame& main) { return MakeGemFrame(main); });
}
