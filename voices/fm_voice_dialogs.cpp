#include "voices/fm_voice_dialogs.h"

#include "app/command_ids.h"
#include "app/command_router.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "core/modes.h"
#include "voices/voice_list_dialogs.h"
#include "voices/zr1_voice_edit_dlg.h"
#include "voices/zr2_voice_edit_dlg.h"

void RegisterFmVoiceDialogs(CMainFrame& frame)
{
    CKwtApp& app = frame.App();
    VoiceListDialogs& dialogs = GetVoiceListDialogs();
    dialogs.zr1VoiceDialog = [&app](QWidget* parent, int bank, int number) {
        CZR1VoiceEditDlg dlg(app, parent);
        dlg.SetLibraryVoice(number, bank);
        return dlg.DoModal();
    };
    dialogs.zr2VoiceDialog = [&app](QWidget* parent, int bank, int number, int writable) {
        CZR2VoiceEditDlg dlg(app, parent);
        dlg.LoadLibraryVoice(bank, number, writable != 0);
        return dlg.DoModal();
    };
    // The ZR-1 voice library from the menu: voice 0 of the "Default" bank.
    frame.Commands()
        .On(cmd::kZr1VoiceEdit,
            [&frame] {
                CZR1VoiceEditDlg dlg(frame.App(), &frame);
                dlg.SetLibraryVoice(0, 0);
                dlg.DoModal();
                frame.UpdateVoiceViews();
            })
        .OnUpdate(cmd::kZr1VoiceEdit, [&frame](CCmdUI& ui) { ui.Enable(frame.App().GetZRMode() == chip::kZr1); });
}
