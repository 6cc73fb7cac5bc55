// The main frame's side of its dialog bars: which part fills each bar's
// panel, the bars' commands, and the control bar's refresh over every bar.
// The report, density report, LED/MTR and contents information bars are the
// frame's owned part (app/frame_bars.h).
#include "app/frame_bars.h"
#include "app/main_frame.h"

void CMainFrame::CreateBarPanel(DialogBar bar, QWidget* panel)
{
    switch (bar) {
    case DialogBar::kVolume: m_volume->CreateVolumeBar(panel); break;
    case DialogBar::kPreference:
    case DialogBar::kGv:
    case DialogBar::kZr5sControl: CreatePreferencePanels(bar, panel); break;
    default: m_dialogBars->CreatePanel(bar, panel); break;
    }
}

void CMainFrame::BuildBarCommands()
{
    m_dialogBars->BuildCommands();
    m_deviceSend->BuildCommands();
}

// ---------------------------------------------------------------------------
// The control bar's refresh: the transport row, then the other bars.

void CMainFrame::UpdateControlBar()
{
    m_transport->UpdateTransportRow();
    // 6. The other bars.
    UpdateVolumeBarState();
    UpdateLedMtrBar();
    UpdatePreferenceBar();
    UpdateGvBar();
    UpdateContentsInfoBar();
    // 7 and 8.
    m_dialogBars->UpdateSongFigures();
}
