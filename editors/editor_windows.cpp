/*
 * Tells the main frame how to build each editor window. Every maker is a small function that the
 * frame keeps and calls later with the host, so nothing is opened here. The makers that need the
 * application hold a reference to it, which must stay valid as long as they can be called. The
 * same pass also installs the intake for dropped files and the range edit commands.
 */
#include "editors/editor_windows.h"

#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "core/document/zr1_doc.h"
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

// An empty metrics value means the sizes are read from the style each time a Score or Piano Roll
// window is made, not once at registration.
void Register(CMainFrame& frame, std::optional<CEditorMetrics> metrics)
{
    // One line per window kind of this layer: the kind and the frame or view
    // it opens, made on the host. Kinds not listed yet open an empty view.
    CKwtApp& app = frame.App();
    // The metrics are captured by value because the maker runs after this function has returned.
    frame.SetWindowMaker(WindowKind::kScore, [&app, metrics](IEditorHost& host) -> CEditorFrame* {
        return new CChildFrame(app, host, metrics ? *metrics : CEditorMetrics::FromStyle());
    });
    frame.SetWindowMaker(WindowKind::kAccessLog, [&app](IEditorHost& host) {
        return host.MakeEditorFrame(WindowKind::kAccessLog, new CAccessLogView(app, host));
    });
    frame.SetWindowMaker(WindowKind::kPianoRoll, [&app, metrics](IEditorHost& host) -> CEditorFrame* {
        return new CPRollFrm(app, host, metrics ? *metrics : CEditorMetrics::FromStyle());
    });
    frame.SetWindowMaker(WindowKind::kDirectPlay, [](IEditorHost& host) -> CEditorFrame* {
        return new CZRxDirectPlayFrm(host);
    });
    frame.SetWindowMaker(WindowKind::kFileList, [&app](IEditorHost& host) -> CEditorFrame* {
        return new CZR5UI_PlayListFrame(app, host);
    });
    frame.SetWindowMaker(WindowKind::kEventDensity, [&app](IEditorHost& host) -> CEditorFrame* {
        auto* view = new CEventDensView(host);
        // The limit is worked out from the contents class at the moment the window is made; this
        // maker does not follow later changes.
        view->SetLimit(EventDensityLimit(app.GetContentsClass()));
        return new CGraphFrame(host, WindowKind::kEventDensity, view);
    });
    frame.SetWindowMaker(WindowKind::kStmSize, [&app](IEditorHost& host) -> CEditorFrame* {
        auto* view = new CStmSizeView(host);
        view->SetLimit(StmSizeLimit(app.GetContentsClass(), GetStmRateLimit()));
        return new CGraphFrame(host, WindowKind::kStmSize, view);
    });
    // Files dropped on the frame or named on the command line reach the
    // open File List through its drop check.
    IEditorHost& host = frame;
    // The window is looked up on each call, so the intake works however often the File List is
    // closed and reopened. It returns false when none is open or the view is of another type.
    frame.SetFileListIntake([&host](const std::string& path) {
        CEditorFrame* window = host.GetWindow(WindowKind::kFileList);
        auto* view = window ? qobject_cast<CPlayListView*>(window->View()) : nullptr;
        return view && view->Ctrl()->AddDroppedFile(path);
    });
    frame.SetWindowMaker(WindowKind::kTextScore, [&app](IEditorHost& host) {
        return host.MakeEditorFrame(WindowKind::kTextScore, new CTextScoreView(app, host));
    });
    frame.SetWindowMaker(WindowKind::kEventList, [&app](IEditorHost& host) {
        return host.MakeEditorFrame(WindowKind::kEventList, new CEListView(app, host));
    });
    RegisterRangeEditCommands(frame);
}

} // namespace

void RegisterEditorWindows(CMainFrame& frame) { Register(frame, std::nullopt); }

// The metrics are copied into the optional, so the caller's object need not outlive this call.
void RegisterEditorWindows(CMainFrame& frame, const CEditorMetrics& metrics) { Register(frame, metrics); }
