/*
 * Builds a row with a timebase list and two check boxes and turns what the user picks into numbers
 * the caller reads after OK. User actions write the members through the constructor's connections.
 * OnInitDialog fills the controls and applies the show, enable and DVX settings, so those must be
 * set before it runs.
 */
#include "app/orva_save_dlg.h"

#include "app/dialog_support.h"
#include "app/file_dialog_ids.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

CZRxSaveZR3OrvaFileDlg::CZRxSaveZR3OrvaFileDlg(QWidget* parent) : CFileDialogPanel(ctl::kOrvaSavePanel, parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(DlgText(str::kPanelOption), this);
    outer->addWidget(group);
    auto* row = new QHBoxLayout(group);
    row->addWidget(MakeLabel(group, str::kPanelTimebase));
    m_combo = MakeCtrl<QComboBox>(group, ctl::kOrvaSaveTimebase);
    row->addWidget(m_combo);
    m_compressBox = MakeCtrl<QCheckBox>(group, ctl::kOrvaCompress);
    m_compressBox->setText(DlgText(str::kPanelCompress));
    row->addWidget(m_compressBox);
    m_dvxBox = MakeCtrl<QCheckBox>(group, ctl::kOrvaSaveDvx);
    m_dvxBox->setText(DlgText(str::kPanelDvx));
    row->addWidget(m_dvxBox);
    row->addStretch(1);
    // activated and clicked report user actions only, so filling the controls from code leaves the
    // members alone and OnInitDialog has to set both.
    connect(m_combo, &QComboBox::activated, this,
            [this](int index) { m_timebaseCode = std::uint8_t(CodeOfSelection(index)); });
    connect(m_compressBox, &QCheckBox::clicked, this, [this](bool checked) { m_compress = checked ? 1 : 0; });
    connect(m_dvxBox, &QCheckBox::clicked, this, [this](bool checked) { m_dvx = checked ? 1 : 0; });
}

void CZRxSaveZR3OrvaFileDlg::OnInitDialog()
{
    m_compress = 0;
    m_compressBox->setChecked(false);
    m_timebaseCode = 2;
    m_combo->clear();
    // The order must match CodeOfSelection: entry 2, 10 ms, is stored as code 16, which
    // TimebaseMsOfCode turns back into 10.
    for (int id : {str::kPanelTimebase4ms, str::kPanelTimebase5ms, str::kPanelTimebase10ms, str::kPanelTimebase20ms})
        m_combo->addItem(DlgText(id));
    m_combo->setCurrentIndex(0);
    m_dvxBox->setChecked(m_dvx != 0);
    m_compressBox->setEnabled(m_enableCompress != 0);
    m_compressBox->setVisible(m_showCompress != kHide);
    m_dvxBox->setVisible(m_showDvx != kHide);
}

int CZRxSaveZR3OrvaFileDlg::CodeOfSelection(int selection)
{
    switch (selection) {
    case 1: return 3;
    case 2: return 16;
    case 3: return 17;
    default: return 2;
    }
}

int CZRxSaveZR3OrvaFileDlg::TimebaseMsOfCode(int code)
{
    // Codes 0, 1, 18 and 19 have no entry in the combo; code 2 and unknown codes give 4 ms.
    switch (code) {
    case 0: return 1;
    case 1: return 2;
    case 3: return 5;
    case 16: return 10;
    case 17: return 20;
    case 18: return 40;
    case 19: return 50;
    default: return 4;
    }
}
