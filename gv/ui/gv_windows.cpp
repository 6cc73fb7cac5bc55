#include "gv/ui/gv_windows.h"

#include "app/gv_views.h"
#include "app/main_frame.h"
#include "gv/ui/gem_view.h"
#include "gv/ui/gv_script_edit_dlg.h"
#include "gv/ui/sam_view.h"

#include <QPointer>

// One SetWindowMaker line per window kind of this layer, as in
// RegisterEditorWindows; the GV-Script Edit dialog is installed for the
// Piano Roll's GV pane too.
void RegisterGvWindows(CMainFrame& frame)
{
    CKwtApp& app = frame.App();
    frame.SetWindowMaker(WindowKind::kGvExtendVoiceMap, [&app](IEditorHost& host) { return MakeGemFrame(app, host); });
    frame.SetWindowMaker(WindowKind::kGvScriptMap, [&app](IEditorHost& host) { return MakeSamFrame(app, host); });
    QPointer<CMainFrame> owner(&frame);
    SetGvScriptEditRunner([owner](QWidget* parent, CGvScriptEntry& entry) {
        return owner ? RunGvScriptEditDialog(owner->App(), parent, entry, owner.data()) : 0;
    });
}
