// The option panels of the file dialogs: made here, beside the toolkit, so
// that the file commands themselves need none.
#include "app/kwt_app.h"

#include "app/file_dialog_plus_comment.h"
#include "app/orva_load_dlg.h"
#include "app/orva_save_dlg.h"
#include "app/smf_load_dlg.h"
#include "app/zr1_load_dlg.h"

// Builds the option panel for the kind on the stack, lends it to AskFileName for the length of the
// dialog, and copies the user's choices into values only when a name was taken. After a false
// return, which a batch run always gets, values still holds what the caller put in.
bool CKwtApp::AskFileNameWithPanel(FilePanel kind, FilePanelValues& values, bool save, int extId, int filterId,
                                   int dirKind, std::string& path)
{
    switch (kind) {
    case FilePanel::kNone: break;
    case FilePanel::kComment: {
        CFileDialogPlusComment panel(0);
        if (!values.comment.empty()) panel.SetComments(values.comment);
        // The comment travels twice, in the panel and as the dialog's own text; nothing is read
        // back, so the dialog's answer is returned directly.
        return AskFileName(save, extId, filterId, dirKind, path, values.comment, &panel);
    }
    case FilePanel::kOrvaLoad: {
        // chipMode is an input here: the caller sets it before the call.
        CORVALoadDlg panel(values.chipMode);
        if (!AskFileName(save, extId, filterId, dirKind, path, {}, &panel)) return false;
        values.tempo = panel.GetTempo();
        values.compress = panel.GetCompress();
        return true;
    }
    case FilePanel::kSmfLoad: {
        CSMFLoadDlg panel(values.chipMode);
        if (!AskFileName(save, extId, filterId, dirKind, path, {}, &panel)) return false;
        values.channelMask = panel.GetChannelMask();
        values.timebase = panel.GetTimebase();
        return true;
    }
    case FilePanel::kZr1Load: {
        CZR1LoadDlg panel;
        if (!AskFileName(save, extId, filterId, dirKind, path, {}, &panel)) return false;
        values.tempoFactor = panel.GetTempoFactor();
        return true;
    }
    case FilePanel::kOrvaSave: {
        CZRxSaveZR3OrvaFileDlg panel;
        panel.SetShowDvx(CZRxSaveZR3OrvaFileDlg::kHide);
        // showCompress only decides whether the choice is shown; compress is read back either way.
        panel.SetShowCompress(values.showCompress ? CZRxSaveZR3OrvaFileDlg::kShow : CZRxSaveZR3OrvaFileDlg::kHide);
        if (!AskFileName(save, extId, filterId, dirKind, path, {}, &panel)) return false;
        values.timebaseMs = panel.GetTimebaseMs();
        values.compress = panel.GetCompress();
        values.dvx = panel.GetDvx();
        return true;
    }
    }
    // Reached by kNone, whose case breaks out of the switch: a plain dialog that still carries the
    // comment.
    return AskFileName(save, extId, filterId, dirKind, path, values.comment);
}
