/*
 * Builds a row with a read-only comment line and an option box that stays hidden until the dialog
 * calls OnInitDialog. The caller sets the texts beforehand, since OnInitDialog is what copies the
 * comment into the line. Each click on the box then swaps the line between the two texts and
 * records the choice for the caller to read.
 */
#include "app/file_dialog_plus_comment.h"

#include "app/dialog_support.h"
#include "app/file_dialog_ids.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>

CFileDialogPlusComment::CFileDialogPlusComment(int optionState, QWidget* parent)
    : CFileDialogPanel(ctl::kCommentPanel, parent), m_optionState(optionState)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_edit = MakeCtrl<QLineEdit>(this, ctl::kCommentText);
    m_edit->setReadOnly(true);
    row->addWidget(m_edit, 1);
    m_option = MakeCtrl<QCheckBox>(this, ctl::kCommentOption);
    m_option->setText(DlgText(str::kPanelCommentOption));
    m_option->hide();
    row->addWidget(m_option);
    connect(m_option, &QCheckBox::clicked, this, [this] { OnOptionClicked(); });
}

void CFileDialogPlusComment::SetComments(const std::string& comment, const std::string& alternative)
{
    m_comment = comment;
    m_alternative = alternative.empty() ? comment : alternative;
}

void CFileDialogPlusComment::OnInitDialog()
{
    m_edit->setText(QString::fromStdString(m_comment));
    // A starting state of 0 means the caller offers no option, so the box stays hidden.
    m_option->setVisible(m_optionState != 0);
}

void CFileDialogPlusComment::OnOptionClicked()
{
    m_optionState = m_option->isChecked() ? 1 : 0;
    m_edit->setText(QString::fromStdString(m_optionState ? m_alternative : m_comment));
}
