/*
 * Builds one row of controls: a button, an editable preset box and four groups of label, edit and
 * up-down. The constructor connects only the button, which runs its command through the router;
 * the other controls are reached through the accessors.
 */
#include "app/volume_bar.h"

#include "app/command_router.h"
#include "app/control_bar.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/numeric_edits.h"
#include "app/string_table.h"
#include "strings/string_ids.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

CVolumeBar::CVolumeBar(CKwtApp& app, CCommandRouter& router, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    m_set = new QPushButton(DlgText(str::kVolumeSet), this);
    SetCtrlId(m_set, ctl::kVolumeSet);
    // The lambda keeps a reference to the router, which therefore has to live as long as the
    // button can be clicked.
    connect(m_set, &QPushButton::clicked, this, [&router] { router.Execute(ctl::kVolumeSet); });
    layout->addWidget(m_set);
    m_preset = new QComboBox(this);
    m_preset->setEditable(true);
    m_preset->setMinimumWidth(90);
    SetCtrlId(m_preset, ctl::kVolumePreset);
    layout->addWidget(m_preset);
    // Adds one group to the row. edit and upDown are references to the member pointers, so the
    // call itself fills them in. Both controls get the same range, 0 to maximum, and the edit is
    // fitted to the widest number, such as 127.
    auto addValue = [&](int labelId, int label, int editId, int upDownId, int maximum, CIntValueEdit*& edit,
                        CUpDown*& upDown) {
        auto* text = new QLabel(DlgText(label), this);
        SetCtrlId(text, labelId);
        layout->addWidget(text);
        edit = new CIntValueEdit(app, this);
        edit->SetRange(0, maximum);
        edit->setMaximumWidth(40);
        FitValueField(edit, QString::number(maximum));
        SetCtrlId(edit, editId);
        layout->addWidget(edit);
        upDown = new CUpDown(this);
        upDown->SetRange(0, maximum);
        SetCtrlId(upDown, upDownId);
        layout->addWidget(upDown);
        return text;
    };
    m_mvLabel = addValue(ctl::kVolumeMvLabel, str::kVolumeMv, ctl::kVolumeMv, ctl::kVolumeMvUpDown, 127, m_mv,
                         m_mvUpDown);
    addValue(ctl::kVolumeSpLabel, str::kVolumeSp, ctl::kVolumeSp, ctl::kVolumeSpUpDown, 31, m_sp, m_spUpDown);
    addValue(ctl::kVolumeHpLabel, str::kVolumeHp, ctl::kVolumeHp, ctl::kVolumeHpUpDown, 31, m_hp, m_hpUpDown);
    addValue(ctl::kVolumeEqLabel, str::kVolumeEq, ctl::kVolumeEq, ctl::kVolumeEqUpDown, 31, m_eq, m_eqUpDown);
}
