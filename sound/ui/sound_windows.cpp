#include "sound/ui/sound_windows.h"

#include "app/main_frame.h"

// One SetWindowMaker line per window kind of this layer, as in
// RegisterEditorWindows. None is built yet: these kinds open an empty view.
void RegisterSoundWindows(CMainFrame& frame)
{
    (void)frame;
}
