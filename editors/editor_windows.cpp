#include "editors/editor_windows.h"

#include "app/main_frame.h"
#include "editors/access_log_view.h"

// One line per window kind of this layer: the kind and the view its frame
// embeds. Kinds not listed yet open an empty view.
void RegisterEditorWindows(CMainFrame& frame)
{
    frame.SetWindowMaker(WindowKind::kAccessLog, [](CMainFrame& main) {
        return main.MakeEditorFrame(WindowKind::kAccessLog, new CAccessLogView);
    });
}
