/*
 * Fills the factory slots of the voice list dialogs and binds one menu command, so that those
 * callers can open the FM voice editors through function objects alone. The ZR-1 and ZR-2 dialogs
 * are built on the stack for each call and return their modal result; the editor sheet is handed
 * out as an owned object behind an interface.
 */
#include "voices/fm_voice_dialogs.h"

#include "app/command_ids.h"
#include "app/command_router.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "core/services/modes.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_dlg.h"
#include "voices/voice_list_dialogs.h"
#include "voices/zr1_voice_edit_dlg.h"
#include "voices/zr2_voice_edit_dlg.h"

namespace {

// The voice editor sheet as the ZR-3/ZR-5 Voice List opens it on a library
// voice.
class CLibraryVoiceEditSheet : public IVoiceEditSheet {
public:
    CLibraryVoiceEditSheet(CKwtApp& app, IEditorHost& host, QWidget* parent, const std::string& caption)
        : m_sheet(app, str::kVListVoiceEditCaption, parent, 0, &host)
    {
        m_sheet.setWindowTitle(QString::fromStdString(caption));
    }
    // The third argument is ignored and the sheet gets 0 in its place.
    void SetVoice(const CVoiceItem& voice, int source, int) override { m_sheet.SetVoice(voice, source, 0); }
    int DoModal() override { return m_sheet.DoModal(); }
    const CVoiceItem& GetEditedVoice() const override { return m_sheet.GetEditedVoice(); }

private:
    // Its edited voice is read through a non-const accessor.
    mutable CZRxVoiceEditDlg m_sheet;
};

} // namespace

void RegisterFmVoiceDialogs(CMainFrame& frame)
{
    CKwtApp& app = frame.App();
    VoiceListDialogs& dialogs = GetVoiceListDialogs();
    // The lambdas outlive this function, so the application and the frame must live as long as
    // they can be called.
    dialogs.zr1VoiceDialog = [&app, &frame](QWidget* parent, int bank, int number) {
        CZR1VoiceEditDlg dlg(app, parent, &frame);
        // Takes the number before the bank, the reverse of LoadLibraryVoice() below.
        dlg.SetLibraryVoice(number, bank);
        return dlg.DoModal();
    };
    dialogs.zr2VoiceDialog = [&app](QWidget* parent, int bank, int number, int writable) {
        CZR2VoiceEditDlg dlg(app, parent);
        dlg.LoadLibraryVoice(bank, number, writable != 0);
        return dlg.DoModal();
    };
    dialogs.makeVoiceEditSheet = [&app, &frame](QWidget* parent, const std::string& caption) {
        return std::unique_ptr<IVoiceEditSheet>(std::make_unique<CLibraryVoiceEditSheet>(app, frame, parent, caption));
    };
    // The ZR-1 voice library from the menu: voice 0 of the "Default" bank.
    frame.Commands()
        .On(cmd::kZr1VoiceEdit,
            [&frame] {
                CZR1VoiceEditDlg dlg(frame.App(), &frame, &frame);
                dlg.SetLibraryVoice(0, 0);
                dlg.DoModal();
                // Runs whatever the dialog returned.
                frame.UpdateVoiceViews();
            })
        .OnUpdate(cmd::kZr1VoiceEdit, [&frame](CCmdUI& ui) { ui.Enable(frame.App().GetZRMode() == chip::kZr1); });
}
