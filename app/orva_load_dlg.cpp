/*
 * Builds the load-option panel of a file dialog, with a compress box and a tempo edit with step
 * buttons, and keeps the choices in m_compress and m_tempo. The edit's text leads: typing,
 * stepping and initialising all set the text, and its change signal updates m_tempo.
 */
#include "app/orva_load_dlg.h"

#include "app/dialog_support.h"
#include "app/file_dialog_ids.h"
#include "core/services/modes.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

CORVALoadDlg::CORVALoadDlg(ChipMode chipMode, QWidget* parent) : CFileDialogPanel(ctl::kOrvaLoadPanel, parent), m_chipMode(chipMode)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(DlgText(str::kPanelLoadOption), this);
    outer->addWidget(group);
    auto* row = new QHBoxLayout(group);
    m_compressBox = MakeCtrl<QCheckBox>(group, ctl::kOrvaCompress);
    m_compressBox->setText(DlgText(str::kPanelCompress));
    row->addWidget(m_compressBox);
    row->addWidget(MakeLabel(group, str::kPanelTempo));
    m_tempoEdit = MakeCtrl<QLineEdit>(group, ctl::kOrvaLoadTempo);
    // Room for five digits in the edit's font plus 12 pixels for frame and margins.
    m_tempoEdit->setMaximumWidth(m_tempoEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    row->addWidget(m_tempoEdit);
    m_spin = new CUpDownButtons(group);
    SetCtrlId(m_spin, ctl::kOrvaLoadTempoSpin);
    row->addWidget(m_spin);
    row->addStretch(1);
    connect(m_tempoEdit, &QLineEdit::textChanged, this, [this] { OnTempoEdited(); });
    connect(m_spin, &CUpDownButtons::stepped, this, [this](int direction) { OnTempoStepped(direction); });
    // clicked is not emitted by setChecked, so only the user's action changes m_compress through
    // this connection.
    connect(m_compressBox, &QCheckBox::clicked, this, [this](bool checked) { m_compress = checked ? 1 : 0; });
}

void CORVALoadDlg::OnInitDialog()
{
    m_tempoEdit->setText(QString::number(kDefaultTempo));
    // Set directly as well, since setText emits textChanged only when the text differs.
    m_tempo = kDefaultTempo;
    m_compressBox->setVisible(chip::IsZr35(m_chipMode));
}

void CORVALoadDlg::OnTempoEdited()
{
    // Read as a signed number; anything else counts as 0.
    bool ok = false;
    const int value = m_tempoEdit->text().trimmed().toInt(&ok);
    m_tempo = ok ? value : 0;
}

void CORVALoadDlg::OnTempoStepped(int direction)
{
    // An unreadable text left m_tempo at 0, so stepping from it starts at 0 + direction, clamped
    // into the range. m_tempo itself follows through OnTempoEdited.
    const int value = std::clamp(m_tempo + direction, kTempoMin, kTempoMax);
    m_tempoEdit->setText(QString::number(value));
}
