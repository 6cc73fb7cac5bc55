/*
 * Builds the panel of sixteen numbered channel boxes and a timebase choice, and keeps the chosen
 * values for its getters. The constructor creates and connects the controls; OnInitDialog then
 * gives them their starting state, with a channel limit taken from the chip mode. Clicks go to
 * OnChannelClicked, which updates the mask, holds the number of ticked boxes to the limit and
 * switches OK.
 */
#include "app/smf_load_dlg.h"

#include "app/dialog_support.h"
#include "app/file_dialog_ids.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

CSMFLoadDlg::CSMFLoadDlg(ChipMode chipMode, QWidget* parent) : CFileDialogPanel(ctl::kSmfLoadPanel, parent), m_chipMode(chipMode)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(DlgText(str::kPanelLoadOption), this);
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(MakeLabel(group, str::kPanelChannel), 1, 0);
    for (int i = 0; i < kChannels; ++i) {
        auto* number = new QLabel(QString::number(i + 1), group);
        number->setAlignment(Qt::AlignHCenter);
        grid->addWidget(number, 0, i + 1);
        auto* box = MakeCtrl<QCheckBox>(group, ctl::kSmfLoadChannel1 + i);
        grid->addWidget(box, 1, i + 1, Qt::AlignHCenter);
        m_boxes[std::size_t(i)] = box;
        // clicked is not emitted by setChecked, so code that ticks a box must call
        // OnChannelClicked itself, as OnInitDialog does.
        connect(box, &QCheckBox::clicked, this, [this, i] { OnChannelClicked(i); });
    }
    m_timebaseLabel = MakeLabel(group, str::kPanelTimeBase, ctl::kSmfLoadTimebaseLabel);
    grid->addWidget(m_timebaseLabel, 2, 0, 1, 3);
    m_timebaseCombo = MakeCtrl<QComboBox>(group, ctl::kSmfLoadTimebase);
    grid->addWidget(m_timebaseCombo, 2, 3, 1, 3);
    connect(m_timebaseCombo, &QComboBox::activated, this, [this](int index) { OnTimebaseSelected(index); });
}

void CSMFLoadDlg::OnInitDialog()
{
    m_channelMask = 0;
    m_channelLimit = chip::UsableChannelsOf(m_chipMode);
    // The count starts at 0 with the boxes cleared, as the loop below adds one for each box it
    // ticks. A limit of 4 ends with mask 0x000F and the other twelve boxes disabled.
    m_checkedCount = 0;
    for (QCheckBox* box : m_boxes) {
        box->setChecked(false);
        box->setEnabled(true);
    }
    for (int i = 0; i < m_channelLimit; ++i) {
        m_boxes[std::size_t(i)]->setChecked(true);
        OnChannelClicked(i);
    }
    m_timebaseCombo->clear();
    for (int value : kTimebases) m_timebaseCombo->addItem(QString::asprintf("%2d", value));
    m_timebaseCombo->setCurrentIndex(2);
    m_timebase = kTimebases[2];
    // The timebase is fixed at 24 for now: its choice stays out of sight.
    m_timebaseCombo->hide();
    m_timebaseLabel->hide();
}

// Needs exactly one call for each change of the box at index: the mask is rebuilt from the boxes,
// but the count only moves by one.
void CSMFLoadDlg::OnChannelClicked(int index)
{
    m_channelMask = 0;
    for (int i = 0; i < kChannels; ++i)
        if (m_boxes[std::size_t(i)]->isChecked()) m_channelMask = std::uint16_t(m_channelMask | (1u << i));
    if (!m_boxes[std::size_t(index)]->isChecked()) {
        // Tested before the count drops: boxes are disabled only at the limit, so going from 4 of
        // 4 to 3 opens them again.
        if (m_checkedCount == m_channelLimit)
            for (QCheckBox* box : m_boxes) box->setEnabled(true);
        --m_checkedCount;
    } else {
        ++m_checkedCount;
        if (m_checkedCount == m_channelLimit)
            for (QCheckBox* box : m_boxes)
                if (!box->isChecked()) box->setEnabled(false);
    }
    EnableOk(m_checkedCount > 0);
}

void CSMFLoadDlg::OnTimebaseSelected(int index)
{
    if (index >= 0 && index < int(kTimebases.size())) m_timebase = kTimebases[std::size_t(index)];
}
