/*
 * Stacks three panes over one horizontal bar and keeps their scroll, zoom, play range and chip
 * mode in step. Each pane has its own axis, so they agree only because every scroll code and zoom
 * step is passed to all of them. Bar actions fan out from here, and the note pane alone writes the
 * resulting position back to the bar. Refreshes run both ways: those sent by a pane go up to the
 * host, others go down to the panes. Row heights and the smallest frame size both come from the
 * application's current modes.
 */
#include "editors/proll_frame.h"

#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/profile_values.h"
#include "app/wheel_wnd.h"
#include "core/services/app_services.h"
#include "core/document/zr1_doc.h"
#include "editors/gvse_view.h"
#include "editors/proll_ids.h"
#include "editors/proll_pane.h"
#include "editors/proll_view.h"
#include "editors/stm_view.h"
#include "playback/player_notify.h"

#include <QResizeEvent>
#include <QScrollBar>

CPRollPanes::CPRollPanes(CKwtApp& app, IEditorHost& host, const CEditorMetrics& metrics, QWidget* parent)
    : QWidget(parent), m_app(app), m_host(host), m_metrics(metrics)
{
    m_note = new CPRollView(app, *this, this);
    SetCtrlId(m_note, ctl::kPRollNotePane);
    m_stm = new CSTMView(app, *this, this);
    SetCtrlId(m_stm, ctl::kPRollStmPane);
    m_gv = new CGVSEView(app, *this, this);
    SetCtrlId(m_gv, ctl::kPRollGvPane);

    m_bar = new QScrollBar(Qt::Horizontal, this);
    SetCtrlId(m_bar, ctl::kPRollSharedHScroll);
    // The range is taken from the document open at construction; without one the maximum is 32767.
    m_bar->setRange(0, PRollScrollMaximum(host.HostDocument()));
    m_bar->setFocusPolicy(Qt::NoFocus);
    connect(m_bar, &QAbstractSlider::actionTriggered, this, &CPRollPanes::OnBarAction);
    // Letting go of the slider raises no slider action, so the final position is sent to the panes
    // separately.
    connect(m_bar, &QAbstractSlider::sliderReleased, this, [this] {
        const int position = m_bar->sliderPosition();
        ScrollNotePane(SB_THUMBPOSITION, position);
        ScrollStmPane(SB_THUMBPOSITION, position);
        ScrollGvPane(SB_THUMBPOSITION, position);
    });
    // Focus given to the container goes to the note pane, whose command map is also the one
    // Commands returns.
    setFocusProxy(m_note);
    resize(600, 400);

    // Erase in the Piano Roll is the stream-PCM pane's: its selection or
    // nothing, never a range. The pane erases nothing while the song plays:
    // the command is greyed then.
    m_note->Commands().On(cmd::kEditErase, [this] { m_stm->OnErase(); });
    m_note->Commands().OnUpdate(cmd::kEditErase, [this](CCmdUI& ui) { ui.Enable(m_host.IsStopped()); });
}

void CPRollPanes::OnBarAction(int action)
{
    const int code = ScrollCodeOfAction(action);
    if (code < 0) return;
    // Qt reports the action after moving the slider position but before changing the value. It is
    // read once, up front, because the note pane rewrites the bar and the other two must get the
    // same number.
    const int position = m_bar->sliderPosition();
    ScrollNotePane(code, position);
    ScrollStmPane(code, position);
    ScrollGvPane(code, position);
}

void CPRollPanes::ScrollNotePane(int code, int position)
{
    if (m_note) m_note->HScroll(code, position, m_bar);
}

void CPRollPanes::ScrollStmPane(int code, int position)
{
    // No bar is passed here or for the GV pane, so the shared bar is set once per action, by the
    // note pane.
    if (m_stm) m_stm->HScroll(code, position, nullptr);
}

void CPRollPanes::ScrollGvPane(int code, int position)
{
    if (m_gv) m_gv->HScroll(code, position, nullptr);
}

// The note pane is left out because it has already taken its own step; zooming it here would put
// it one step ahead. The layout runs again since the bar's page step depends on the column width.
void CPRollPanes::ZoomInPanes()
{
    if (m_stm) m_stm->ZoomIn();
    if (m_gv) m_gv->ZoomIn();
    LayoutRows();
}

void CPRollPanes::ZoomOutPanes()
{
    if (m_stm) m_stm->ZoomOut();
    if (m_gv) m_gv->ZoomOut();
    LayoutRows();
}

ScorePlayPosition CPRollPanes::PlayPosition() const
{
    ScorePlayPosition p;
    p.followed = m_host.IsPlayTracking();
    p.transferring = m_host.IsImageTransferring();
    p.ms = m_host.GetPlayPositionMs();
    return p;
}

void CPRollPanes::Refresh(const void* sender)
{
    // A change made in one of the panes is handed to the host and not passed down here. The return
    // keeps the panes from being refreshed a second time by this call.
    if (sender == this || sender == m_note || sender == m_stm || sender == m_gv) {
        m_host.UpdateEventViews();
        return;
    }
    for (CPRollPane* pane : std::initializer_list<CPRollPane*>{m_note, m_stm, m_gv})
        if (pane) pane->Refresh(sender);
}

void CPRollPanes::RenewChannelTabs()
{
    RebuildChannelTabs();
    RefreshChannelCombos();
    OnGvChanged();
}

void CPRollPanes::SetChipMode(ChipMode mode)
{
    for (CPRollPane* pane : std::initializer_list<CPRollPane*>{m_note, m_stm, m_gv})
        if (pane) pane->SetChipMode(mode);
    // The row heights are worked out from the application's mode, not from the argument, so the
    // application must already hold the new mode when this is called.
    LayoutRows();
}

CCommandMap& CPRollPanes::Commands() { return m_note->Commands(); }

int CPRollPanes::SetPlayRange(int on, int redraw, int start, int end)
{
    for (CPRollPane* pane : std::initializer_list<CPRollPane*>{m_note, m_stm, m_gv})
        if (pane) pane->SetPlayRange(on, start, end, redraw != 0);
    return 0;
}

void CPRollPanes::ScrollToStart()
{
    for (CPRollPane* pane : std::initializer_list<CPRollPane*>{m_note, m_stm, m_gv})
        if (pane) pane->ScrollToStart();
}

void CPRollPanes::OnPlayStopped() { m_stm->EnableControls(); }

void CPRollPanes::RefreshChannelCombos() { m_stm->RefreshChannelCombos(); }

void CPRollPanes::RebuildChannelTabs() { m_note->RebuildChannelTabs(); }

void CPRollPanes::OnGvChanged() { m_gv->OnGvChanged(); }

bool CPRollPanes::CanDropWave(const QPoint& screenPoint, int slot) { return m_stm->CanDropWave(screenPoint, slot); }

void CPRollPanes::DropWave(const QPoint& screenPoint, int slot) { m_stm->DropWave(screenPoint, slot); }

int CPRollPanes::CanDropScript(const QPoint& screenPoint) { return m_gv->CanDropScript(screenPoint); }

int CPRollPanes::DropScript(const QPoint& screenPoint, int scriptId) { return m_gv->DropScript(screenPoint, scriptId); }

PRollModes CPRollPanes::Modes() const
{
    // Read afresh on each call, so a changed setting shows at the next layout without anything to
    // invalidate.
    PRollModes modes;
    modes.chipMode = m_app.GetZRMode();
    modes.contentsClass = m_app.GetContentsClass();
    modes.modeSetting = m_app.GetProfileInt(settings::kSectionSetting, "ZR-3_ModeSetting", 0);
    modes.gvOn = m_app.IsGVOn();
    return modes;
}

std::array<int, 3> CPRollPanes::RowHeights() const
{
    return PRollRowHeights(height(), m_metrics.hScrollHeight, Modes());
}

int CPRollPanes::MinimumFrameHeight() const { return PRollMinHeight(m_metrics.hScrollHeight, Modes()); }

void CPRollPanes::LayoutRows()
{
    const int a = m_metrics.hScrollHeight;
    const std::array<int, 3> rows = RowHeights();
    int y = 0;
    CPRollPane* panes[3] = {m_note, m_stm, m_gv};
    for (int i = 0; i < 3; ++i) {
        if (panes[i]) {
            panes[i]->setGeometry(0, y, width(), rows[i]);
            // A row of height 0 is hidden rather than left as an empty widget, and the next row
            // then starts at the same y.
            panes[i]->setVisible(rows[i] > 0);
        }
        y += rows[i];
    }
    // The bar takes the bottom strip of the client, one scroll-bar thickness high.
    m_bar->setGeometry(0, height() - a, width(), a);
    m_bar->show();
    // A page is the number of columns that fit the full width: 600 pixels at 50 per column give
    // 12. Both lower bounds matter, one against division by zero and one against a page step of 0.
    m_bar->setPageStep(std::max(1, width() / std::max(1, m_note->GetColumnWidth())));
}

void CPRollPanes::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutRows();
}

CPRollFrm::CPRollFrm(CKwtApp& app, IEditorHost& host, const CEditorMetrics& metrics)
    : CEditorFrame(host, WindowKind::kPianoRoll, new CPRollPanes(app, host, metrics))
{
    // The cast holds because the view handed to the base class above is a CPRollPanes. It must
    // come before the minimum size, which is asked of the panes.
    m_panes = static_cast<CPRollPanes*>(View());
    ApplyMinimumSize();
}

CPRollView* CPRollFrm::NotePane() const { return m_panes->NotePane(); }

QScrollBar* CPRollFrm::GetScrollBar() const { return m_panes->GetScrollBar(); }

void CPRollFrm::ApplyMinimumSize()
{
    // The window's smallest size; the frame's decoration comes on top of
    // the client's.
    setMinimumSize(PRollMinWidth(), m_panes->MinimumFrameHeight());
}

void CPRollFrm::SetChipMode(ChipMode mode)
{
    CEditorFrame::SetChipMode(mode);
    // A mode can add or remove rows, so the smallest height is worked out again after the base
    // class has handled the switch.
    ApplyMinimumSize();
}
