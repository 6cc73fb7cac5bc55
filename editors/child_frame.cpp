#include "editors/child_frame.h"

#include "app/command_ids.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/profile_values.h"
#include "core/app_services.h"
#include "editors/score_view.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QShowEvent>

bool CChildFrame::s_closingDocument = false;

CChildFrame::CChildFrame(CMainFrame& mainFrame, const CEditorMetrics& metrics)
    : CEditorFrame(mainFrame, WindowKind::kScore, "CChildFrame", new CScoreView(mainFrame.App(), mainFrame, metrics),
                   QRect(0, 0, 730, 400)),
      m_metrics(metrics)
{
    m_view = static_cast<CScoreView*>(View());
    ApplyMaxHeight();
    // A new view brings the other event views up to date.
    m_mainFrame.UpdateEventViews();
}

int CChildFrame::MaxFrameHeight() const
{
    const int mode = m_mainFrame.App().GetZRMode();
    const int setting = m_mainFrame.App().GetProfileInt(settings::kSectionSetting, "ZR-3_ModeSetting", 0);
    return ScoreFrameMaxHeight(ScoreFrameRows(mode, setting), m_metrics);
}

void CChildFrame::ApplyMaxHeight()
{
    // A taller size is cut to the rows' height; the width is free.
    setMaximumHeight(MaxFrameHeight());
}

void CChildFrame::SetChipMode(int mode)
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
    m_mainFrame.Router().Execute(cmd::kFileClose);
    s_closingDocument = false;
    if (m_mainFrame.App().GetDocument()) {
        event->ignore(); // cancelled: everything stays
        return;
    }
    CEditorFrame::closeEvent(event);
    if (event->isAccepted()) m_mainFrame.UpdateMenuBar();
}

void CChildFrame::showEvent(QShowEvent* event)
{
    CEditorFrame::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    ReopenWindows();
}

void CChildFrame::ReopenWindows()
{
    CKwtApp& app = m_mainFrame.App();
    struct Reopen {
        const char* name;
        WindowKind kind;
    };
    static const Reopen kReopen[] = {{"CPRollFrm", WindowKind::kPianoRoll},
                                     {"CEListFrm", WindowKind::kEventList},
                                     {"CZR1TextScoreFrm", WindowKind::kTextScore}};
    bool opened = false;
    for (const Reopen& r : kReopen) {
        if (m_mainFrame.GetWindow(r.kind) || app.GetProfileInt(settings::kSectionWindowState, r.name, 0) == 0) continue;
        m_mainFrame.OpenWindow(r.kind);
        opened = true;
    }
    if (app.GetProfileInt(settings::kSectionWindowState, "CMixerDlg", 0) != 0) m_mainFrame.PostCommand(cmd::kWindowMixer);
    // The Score Window is the one the user sees first.
    if (opened && m_mainFrame.MdiArea()) m_mainFrame.MdiArea()->setActiveSubWindow(this);
}
