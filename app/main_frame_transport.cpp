// The main frame's side of its transport: the controls set up for a chip
// mode, the space bar's watch on the control bar, and the seek and device
// services the control bar and the play images ask of the frame.
#include "app/control_bar.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "playback/midi_out_ctrl.h"

#include <QKeyEvent>

void CMainFrame::SetupControlsForMode(ChipMode chipMode)
{
    m_nChannels = chip::UsableChannelsOf(chipMode);
    if (chip::IsZr35(chipMode)) m_prefByte1 = m_prefByte2 = 0;
    if (CControlBar* bar = GetControlBar()) bar->TimebaseUpDown()->SetRange(0, chip::IsZr12(chipMode) ? 3 : 32767);
    m_volume->SetupVolumeRanges(chipMode);
}

// The space bar starts and stops play wherever the focus is in the frame,
// also on the bar's buttons and edits, which would take it first: the frame
// watches them (the transport installs the watch).
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat() && m_transport->HandleSpace(watched))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::IsPartialPlay() const { return m_transport->GetPlayState() == 1; }

CZR1Doc* CMainFrame::GetPlayDocument() { return m_app.GetDocument(); }

void CMainFrame::SendDeviceProfile() { m_app.SendDeviceProfile(); }

IMidiThruLink* CMainFrame::GetThruLink() { return &m_app.GetMidiThru(); }

ContentsClass CMainFrame::GetContentsClass() { return m_app.GetContentsClass(); }
int CMainFrame::GetCurrentSlot() { return m_pPlayer->GetCurrentSlot(); }
int CMainFrame::SendSlotSeek(int slot, std::uint32_t position) { return m_pPlayer->SendSlotSeek(slot, position); }
int CMainFrame::SendSeek(std::uint32_t position, int force) { return m_pPlayer->SendSeek(position, force); }
