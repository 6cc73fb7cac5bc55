/*
 * Gives pages their common default behaviour: the context is kept as handed over and no key is
 * consumed.
 */
#include "voices/voice_edit_page.h"

CVoiceEditPage::CVoiceEditPage(CZRxVoiceEditDlg& sheet, VoiceEditPageKind kind, int titleId)
    : m_sheet(sheet), m_kind(kind), m_titleId(titleId)
{
}

int CVoiceEditPage::SetContext(const VoiceEditContext& context)
{
    m_context = context;
    return 1;
}

bool CVoiceEditPage::PreTranslateKey(QObject*, QKeyEvent*) { return false; }

