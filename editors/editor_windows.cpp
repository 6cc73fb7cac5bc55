#include "editors/editor_windows.h"

#include "app/main_frame.h"
#include "editors/access_log_view.h"
#include "editors/child_frame.h"
#include "editors/event_list_view.h"
#include "editors/range_edit_dlg.h"
#include "editors/score_layout.h"
#include "editors/text_score_view.h"

#include <optional>

namespace {

void Register(CMainFrame& frame, std::optional<CEditorMetrics> metrics)
{
    // One line per window kind of this layer: the kind and the frame or view
    // it opens. Kinds not listed yet open an empty view.
    frame.SetWindowMaker(WindowKind::kScore, [metrics](CMainFrame& main) -> CEditorFrame* {
        return new CChildFrame(main, metrics ? *metrics : CEditorMetrics::FromStyle());
    });
    frame.SetWindowMaker(WindowKind::kAccessLog, [](CMainFrame& main) {
        return main.MakeEditorFrame(WindowKind::kAccessLog, new CAccessLogView);
    });
    frame.SetWindowMaker(WindowKind::kTextScore, [](CMainFrame& main) {
        return main.MakeEditorFrame(WindowKind::kTextScore, new CTextScoreView(main.App()));
    });
    frame.SetWindowMaker(WindowKind::kEventList, [](CMainFrame& main) {
        return main.MakeEditorFrame(WindowKind::kEventList, new CEListView(main.App()));
    });
    RegisterRangeEditCommands(frame);
}

} // namespace

void RegisterEditorWindows(CMainFrame& frame) { Register(frame, std::nullopt); }

void RegisterEditorWindows(CMainFrame& frame, const CEditorMetrics& metrics) { Register(frame, metrics); }
