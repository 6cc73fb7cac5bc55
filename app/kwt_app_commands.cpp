// The application's own commands (the last target of the command chain).
#include "app/kwt_app.h"

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "playback/midi_out_ctrl.h"

void CKwtApp::BuildCommands()
{
    m_commands.On(cmd::kAppExit, [this] {
        if (m_pMainFrame) m_pMainFrame->close();
    });
    m_commands.On(cmd::kOptionReset, [this] { OnOptionReset(); });
    m_commands.On(cmd::kFirmwareUpload, [this] { OnFirmwareUpload(); });
    m_commands.On(cmd::kHelpManual, [this] { OnHelpManual(); });
    BuildFileCommands();
    BuildVoiceCommands();
}
