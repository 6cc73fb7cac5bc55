// The pages of the voice editor sheet by kind. A new page replaces its
// kind's empty page here; the sheet decides which kinds it shows.
#include "voices/voice_edit_al_page.h"
#include "voices/voice_edit_dlg.h"
#include "voices/voice_edit_fm_page.h"
#include "voices/voice_edit_page.h"
#include "voices/voice_edit_pcm_page.h"

#include "strings/string_ids.h"

CVoiceEditPage* MakeVoiceEditPage(VoiceEditPageKind kind, CZRxVoiceEditDlg& sheet)
{
    switch (kind) {
    case VoiceEditPageKind::kFm: return new CZRxVoiceEdit_PropertyPageFM(sheet);
    case VoiceEditPageKind::kPcm: return new CZRxVoiceEdit_PropertyPagePCM(sheet);
    case VoiceEditPageKind::kAl: return new CZRxVoiceEdit_PropertyPageAL(sheet);
    }
    return nullptr;
}
