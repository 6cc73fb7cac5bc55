/*
 * Fills a file dialog's panel with a two-entry tempo list and keeps the factor, 1 or 2, of the
 * chosen entry; the constructor leaves the list empty and OnInitDialog fills it.
 */
#include "app/zr1_load_dlg.h"

#include "app/dialog_support.h"
#include "app/file_dialog_ids.h"
#include "strings/string_ids.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

CZR1LoadDlg::CZR1LoadDlg(QWidget* parent) : CFileDialogPanel(ctl::kZr1LoadPanel, parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(DlgText(str::kPanelLoadOption), this);
    outer->addWidget(group);
    auto* row = new QHBoxLayout(group);
    row->addWidget(MakeLabel(group, str::kPanelTempo));
    m_combo = MakeCtrl<QComboBox>(group, ctl::kZr1LoadTempo);
    row->addWidget(m_combo);
    row->addStretch(1);
    connect(m_combo, &QComboBox::activated, this, [this](int index) { OnTempoSelected(index); });
}

void CZR1LoadDlg::OnInitDialog()
{
    m_combo->clear();
    m_combo->addItem(DlgText(str::kPanelTempoX1));
    m_combo->addItem(DlgText(str::kPanelTempoX2));
    m_combo->setCurrentIndex(1);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the factor is
    // brought in line by hand.
    OnTempoSelected(m_combo->currentIndex());
}

void CZR1LoadDlg::OnTempoSelected(int index)
{
    m_tempoFactor = index == 0 ? 1 : 2;
}
