/*
 * Shows two status values as two rows of three check boxes and reads them back, with the sense
 * inverted: a checked box stands for a 0 bit. The constructor stores the copy row at indexes 0 to
 * 2 and the edit row at 3 to 5, and the other methods rely on that order.
 */
#include "app/contents_info_bar.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/string_table.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {

// Bits 2, 1, 0 of a row: "Edit", "Save", "Trans.".
int RowStatus(const QCheckBox* edit, const QCheckBox* save, const QCheckBox* trans)
{
    // With only the "Save" box unchecked this gives 0xF8 | 2 = 0xFA. The upper five bits are set
    // whatever value Show was given.
    return 0xF8 | (edit->isChecked() ? 0 : 4) | (save->isChecked() ? 0 : 2) | (trans->isChecked() ? 0 : 1);
}

} // namespace

CContentsInfoBar::CContentsInfoBar(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setVerticalSpacing(0);
    grid->addWidget(new QLabel(DlgText(str::kPrefCopyStatus), this), 0, 0);
    auto* editLabel = new QLabel(DlgText(str::kPrefEditStatus), this);
    SetCtrlId(editLabel, ctl::kInfoEditStatusLabel);
    grid->addWidget(editLabel, 1, 0);
    const int texts[3] = {str::kPrefEdit, str::kPrefSave, str::kPrefTrans};
    for (int n = 0; n < 6; ++n) {
        auto* box = new QCheckBox(DlgText(texts[n % 3]), this);
        // The ids run on from kInfoCopyEdit in step with n (n = 4 gives 2209), so the six
        // constants must stay consecutive.
        SetCtrlId(box, ctl::kInfoCopyEdit + n);
        grid->addWidget(box, n / 3, 1 + n % 3);
        // clicked comes from the user's click and not from setChecked, so Show does not run the
        // handler.
        connect(box, &QCheckBox::clicked, this, [this] {
            if (m_onClick) m_onClick();
        });
        m_buttons[std::size_t(n)] = box;
    }
}

QCheckBox* CContentsInfoBar::Button(int id) const
{
    const int n = id - ctl::kInfoCopyEdit;
    return n >= 0 && n < 6 ? m_buttons[std::size_t(n)] : nullptr;
}

void CContentsInfoBar::Show(int copyStatus, int editStatus)
{
    const int status[2] = {copyStatus, editStatus};
    for (int row = 0; row < 2; ++row)
        for (int n = 0; n < 3; ++n) {
            QCheckBox* box = m_buttons[std::size_t(row * 3 + n)];
            const QSignalBlocker block(box);
            // n = 0, 1, 2 tests bits 4, 2, 1, the same order as RowStatus.
            box->setChecked((status[row] & (4 >> n)) == 0);
        }
}

int CContentsInfoBar::GetCopyStatus() const
{
    return RowStatus(m_buttons[0], m_buttons[1], m_buttons[2]);
}

int CContentsInfoBar::GetEditStatus() const
{
    return RowStatus(m_buttons[3], m_buttons[4], m_buttons[5]);
}
