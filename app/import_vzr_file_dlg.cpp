/*
 * Lays out twenty check boxes in two rows of ten and caps how many of each row may be checked. One
 * index runs through both rows: n / 10 gives the row and n % 10 the column, so box 13 is the
 * fourth drum box. OnInitDialog sets the starting choice; after that each click copies the boxes
 * into m_checked and locks or frees the unchecked ones. IsBankChecked reads that copy, which stays
 * all zero until OnInitDialog has run.
 */
#include "app/import_vzr_file_dlg.h"

#include "app/dialog_support.h"
#include "app/file_dialog_ids.h"
#include "core/services/modes.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

bool HasNineDrumBanks(ContentsClass contentsClass)
{
    return contentsClass == contents::kClass4 || contentsClass == contents::kClass6;
}

} // namespace

CZR3ImportVZRFileDlg::CZR3ImportVZRFileDlg(ContentsClass contentsClass, QWidget* parent)
    : CFileDialogPanel(ctl::kImportVzrPanel, parent), m_contentsClass(contentsClass)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(DlgText(str::kPanelOption), this);
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    // Row 0 numbers the Normal banks, row 2 the drum programs.
    grid->addWidget(MakeLabel(group, str::kPanelNormal), 1, 0);
    grid->addWidget(MakeLabel(group, str::kPanelDrum), 3, 0);
    grid->addWidget(MakeLabel(group, str::kPanelBankNo), 1, kBanksPerRow + 1);
    grid->addWidget(MakeLabel(group, str::kPanelPchNo), 3, kBanksPerRow + 1);
    for (int i = 0; i < kBanksPerRow; ++i) {
        auto* bank = new QLabel(QString::number(i), group);
        bank->setAlignment(Qt::AlignHCenter);
        grid->addWidget(bank, 0, i + 1);
        auto* program = new QLabel(QString::number(i + 1), group);
        program->setAlignment(Qt::AlignHCenter);
        grid->addWidget(program, 2, i + 1);
    }
    for (int n = 0; n < kBanks; ++n) {
        const bool drum = n >= kBanksPerRow;
        auto* box = MakeCtrl<QCheckBox>(group, drum ? ctl::kImportVzrDrum0 + n - kBanksPerRow : ctl::kImportVzrNormal0 + n);
        grid->addWidget(box, drum ? 3 : 1, n % kBanksPerRow + 1, Qt::AlignHCenter);
        m_boxes[std::size_t(n)] = box;
        // setChecked does not emit clicked, which is why OnInitDialog has to call ApplyLimits
        // itself.
        connect(box, &QCheckBox::clicked, this, [this] { ApplyLimits(); });
    }
}

int CZR3ImportVZRFileDlg::GetDrumLimit() const
{
    return HasNineDrumBanks(m_contentsClass) ? 9 : 8;
}

void CZR3ImportVZRFileDlg::OnInitDialog()
{
    const int drumChecked = GetDrumLimit();
    for (int i = 0; i < kBanksPerRow; ++i) {
        m_boxes[std::size_t(i)]->setChecked(i < kNormalLimit);
        m_boxes[std::size_t(kBanksPerRow + i)]->setChecked(i < drumChecked);
    }
    ApplyLimits();
}

void CZR3ImportVZRFileDlg::ApplyLimits()
{
    ApplyRowLimit(0, kNormalLimit);
    ApplyRowLimit(kBanksPerRow, GetDrumLimit());
}

// The whole row is counted before a box is locked. With a limit of 8 and 8 checked, the two
// unchecked boxes are disabled; clearing one brings the count to 7 and frees all three. Checked
// boxes are skipped, so a choice can be taken back.
void CZR3ImportVZRFileDlg::ApplyRowLimit(int first, int limit)
{
    int count = 0;
    for (int n = first; n < first + kBanksPerRow; ++n) {
        m_checked[std::size_t(n)] = m_boxes[std::size_t(n)]->isChecked() ? 1 : 0;
        count += m_checked[std::size_t(n)];
    }
    for (int n = first; n < first + kBanksPerRow; ++n) {
        QCheckBox* box = m_boxes[std::size_t(n)];
        if (box->isChecked()) continue;
        box->setEnabled(count < limit);
    }
}

int CZR3ImportVZRFileDlg::IsBankChecked(int n) const
{
    if (n < 0 || n >= kBanks) return 0;
    return m_checked[std::size_t(n)];
}
