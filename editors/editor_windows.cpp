#include "editors/editor_windows.h"

#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "core/zr1_doc.h"
#include "editors/access_log_view.h"
#include "editors/child_frame.h"
#include "editors/direct_play_view.h"
#include "editors/event_list_view.h"
#include "editors/file_list_view.h"
#include "editors/graph_view.h"
#include "editors/proll_frame.h"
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
        return main.MakeEditorFrame(WindowKind::kAccessLog, new CAccessLogView(main.App(), main));
    });
    frame.SetWindowMaker(WindowKind::kPianoRoll, [metrics](CMainFrame& main) -> CEditorFrame* {
        return new CPRollFrm(main, metrics ? *metrics : CEditorMetrics::FromStyle());
    });
    frame.SetWindowMaker(WindowKind::kDirectPlay, [](CMainFrame& main) -> CEditorFrame* {
        return new CZRxDirectPlayFrm(main);
    });
    frame.SetWindowMaker(WindowKind::kFileList, [](CMainFrame& main) -> CEditorFrame* {
        return new CZR5UI_PlayListFrame(main);
    });
    frame.SetWindowMaker(WindowKind::kEventDensity, [](CMainFrame& main) -> CEditorFrame* {
        auto* view = new CEventDensView(main);
        view->SetLimit(EventDensityLimit(main.App().GetContentsClass()));
        return new CGraphFrame(main, WindowKind::kEventDensity, "CZR3EventDensFrm", view);
    });
    frame.SetWindowMaker(WindowKind::kStmSize, [](CMainFrame& main) -> CEditorFrame* {
        auto* view = new CStmSizeView(main);
        view->SetLimit(StmSizeLimit(main.App().GetContentsClass(), GetStmRateLimit()));
        return new CGraphFrame(main, WindowKind::kStmSize, "CZR3STMSizeFrm", view);
    });
    // Files dropped on the frame or named on the command line reach the
    // open File List through its drop check.
    IEditorHost& host = frame;
    frame.SetFileListIntake([&host](const std::string& path) {
        CEditorFrame* window = host.GetWindow(WindowKind::kFileList);
        auto* view = window ? qobject_cast<CPlayListView*>(window->View()) : nullptr;
        return view && view->Ctrl()->AddDroppedFile(path);
    });
    frame.SetWindowMaker(WindowKind::kTextScore, [](CMainFrame& main) {
        return main.MakeEditorFrame(WindowKind::kTextScore, new CTextScoreView(main.App(), main));
    });
    frame.SetWindowMaker(WindowKind::kEventList, [](CMainFrame& main) {
        return main.MakeEditorFrame(WindowKind::kEventList, new CEListView(main.App(), main));
    });
    RegisterRangeEditCommands(frame);
}

} // namespace

void RegisterEditorWindows(CMainFrame& frame) { Register(frame, std::nullopt); }

void RegisterEditorWindows(CMainFrame& frame, const CEditorMetrics& metrics) { Register(frame, metrics); }
