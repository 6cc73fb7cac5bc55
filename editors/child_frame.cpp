#include "editors/child_frame.h"

#include "app/command_ids.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/profile_values.h"
#include "app/window_kind_table.h"
#include "core/services/app_services.h"
#include "editors/score_view.h"

#include <QCloseEvent>
#include <QShowEvent>

bool CChildFrame::s_closingDocument = false;

CChildFrame::CChildFrame(CKwtApp& app, IEditorHost& host, const CEditorMetrics& metrics)
    : CEditorFrame(host, WindowKind::kScore, new CScoreView(app, host, metrics)),
      m_app(app), m_metrics(metrics)
{
    m_view = static_cast<CScoreView*>(View());
    ApplyMaxHeight();
    // A new view brings the other event views up to date.
    m_host.UpdateEventViews();
}

int CChildFrame::MaxFrameHeight() const
{
    const ChipMode mode = m_app.GetZRMode();
    const int setting = m_app.GetProfileInt(settings::kSectionSetting, "ZR-3_ModeSetting", 0);
    return ScoreFrameMaxHeight(ScoreFrameRows(mode, setting), m_metrics);
}

void CChildFrame::ApplyMaxHeight()
{
    // A taller size is cut to the rows' height; the width is free.
    setMaximumHeight(MaxFrameHeight());
}

void CChildFrame::SetChipMode(ChipMode mode)
{
    CEditorFrame::SetChipMode(mode);
    ApplyMaxHeight();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The program's own close (File Close closing the song's windows) and a
    // close that arrives while this window's File Close runs are plain ones.
    if (s_closingDocument || IsClosingFromProgram()) {
        CEditorFrame::closeEvent(event);
        return;
    }
    // The user closes the Score Window: that closes the song. File Close
    // asks to save a changed song and closes the song's other windows; this
    // one closes with the event once the song is gone.
    s_closingDocument = true;
    m_host.CommandRouter().Execute(cmd::kFileClose);
    s_closingDocument = false;
    if (m_host.HostDocument()) {
        event->ignore(); // cancelled: everything stays
        return;
    }
    CEditorFrame::closeEvent(event);
    if (event->isAccepted()) m_host.UpdateMenuBar();
}

void CChildFrame::showEvent(QShowEvent* event)
{
    CEditorFrame::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    ReopenWindows();
}

// The windows the rows reopen with the Score Window, as the profile says
// they were open when the program last closed.
void CChildFrame::ReopenWindows()
{
    const auto wasOpen = [this](const char* key) {
        return m_app.GetProfileInt(settings::kSectionWindowState, key, 0) != 0;
    };
    const auto isOpen = [this](WindowKind kind) { return m_host.GetWindow(kind) != nullptr; };
    bool opened = false;
    for (const ReopenStep& step : ReopenSteps(WindowWalk::kReopenWithScore, wasOpen, isOpen)) {
        if (step.command) {
            m_host.PostCommand(step.command);
        } else {
            m_host.OpenWindow(step.kind);
            opened = true;
        }
    }
    // The Score Window is the one the user sees first.
    if (opened) m_host.ActivateWindow(this);
}
