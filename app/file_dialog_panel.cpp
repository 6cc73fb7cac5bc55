/*
 * Tags the panel with its template id and signals the accept state only when it really changes.
 */
#include "app/file_dialog_panel.h"

#include "app/ctrl_id.h"

CFileDialogPanel::CFileDialogPanel(int templateId, QWidget* parent) : QWidget(parent)
{
    SetCtrlId(this, templateId);
}

void CFileDialogPanel::EnableOk(bool enabled)
{
    if (m_okEnabled == enabled) return;
    m_okEnabled = enabled;
    emit okEnabledChanged(enabled);
}
