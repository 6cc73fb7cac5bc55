/*
 * Builds the control bar's row of widgets and the up-down control used in it. CUpDown holds a
 * clamped number and lets its handler veto each step. The CControlBar constructor adds its
 * controls from left to right, and AddButton and AddLabel append to the same layout, so the order
 * of the calls is the order on screen. Button clicks travel through the router's actions; the
 * values of the other controls are left to the owner.
 */
#include "app/control_bar.h"

#include "app/command_router.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/numeric_edits.h"
#include "app/string_table.h"
#include "app/toolbar_icons.h"
#include "strings/string_ids.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// ---------------------------------------------------------------------------

CUpDown::CUpDown(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(14, 10);
        // An arrow held down keeps emitting clicked, so Step runs, and asks the handler, once for
        // each repeat.
        b->setAutoRepeat(true);
        // A click on an arrow leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDown::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    // std::clamp needs a minimum no greater than the maximum, so a reversed range such as (5, 3)
    // shrinks to 5 to 5.
    m_max = std::max(minimum, maximum);
    m_pos = std::clamp(m_pos, m_min, m_max);
}

// Sets the position without asking the handler, so the handler itself may call it.
void CUpDown::SetPos(int pos) { m_pos = std::clamp(pos, m_min, m_max); }

void CUpDown::Step(int delta)
{
    if (!isEnabled()) return;
    // The handler sees the position before the step and the unclamped delta: at 100 in a range of
    // 0 to 100, the up arrow asks (100, 1) and an accepted step stays at 100. m_pos is read again
    // afterwards, so a handler that sets 10 and returns true ends at 11. Without a handler each
    // step is accepted.
    if (m_handler && !m_handler(m_pos, delta)) return;
    m_pos = std::clamp(m_pos + delta, m_min, m_max);
}

// ---------------------------------------------------------------------------

CControlBar::CControlBar(CCommandRouter& router, ITimebaseSeekHost* host, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("controlBar"));
    // Has to exist before the first AddButton or AddLabel, as both add to layout().
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(3);

    m_rewind = AddButton(router, ctl::kCtrlBarRewind, str::kCtrlBarRewind, kIconRewind, false);
    m_stop = AddButton(router, ctl::kCtrlBarStop, str::kCtrlBarStop, kIconStop, false);
    m_play = AddButton(router, ctl::kCtrlBarPlay, str::kCtrlBarPlay, kIconPlay, false);
    m_repeat = AddButton(router, ctl::kCtrlBarRepeat, str::kCtrlBarRepeat, 0, true);

    m_position = new CTimePositionEdit(host, this);
    m_position->setFixedWidth(110);
    FitValueField(m_position, CTimePositionEdit::Format(0));
    SetCtrlId(m_position, ctl::kCtrlBarPosition);
    m_position->SetNextControl(ctl::kCtrlBarPlay);
    row->addWidget(m_position);

    m_tempo = new QLineEdit(this);
    m_tempo->setReadOnly(true);
    m_tempo->setFixedWidth(40);
    FitValueField(m_tempo, QStringLiteral("000"));
    SetCtrlId(m_tempo, ctl::kCtrlBarTempo);
    row->addWidget(m_tempo);
    m_tempoUpDown = new CUpDown(this);
    SetCtrlId(m_tempoUpDown, ctl::kCtrlBarTempoUpDown);
    // The range comes before the position: SetPos clamps, and under the initial maximum of 100 the
    // 120 would end as 100.
    m_tempoUpDown->SetRange(0, 999);
    m_tempoUpDown->SetPos(120);
    row->addWidget(m_tempoUpDown);

    AddLabel(ctl::kCtrlBarPhLabel, str::kCtrlBarPh);
    m_section = new QComboBox(this);
    SetCtrlId(m_section, ctl::kCtrlBarSection);
    m_section->setMinimumContentsLength(9);
    row->addWidget(m_section);
    m_overallPartial = new QComboBox(this);
    SetCtrlId(m_overallPartial, ctl::kCtrlBarOverallPartial);
    // Hidden at first, and a hidden widget takes no room in the row.
    m_overallPartial->hide();
    row->addWidget(m_overallPartial);

    AddLabel(ctl::kCtrlBarTbLabel, str::kCtrlBarTb);
    m_timebase = new CFloatEdit(host, this);
    m_timebase->setFixedWidth(60);
    FitValueField(m_timebase, QStringLiteral("00.000"));
    SetCtrlId(m_timebase, ctl::kCtrlBarTimebase);
    m_timebase->SetNextControl(ctl::kCtrlBarPlay);
    row->addWidget(m_timebase);
    m_timebaseUpDown = new CUpDown(this);
    SetCtrlId(m_timebaseUpDown, ctl::kCtrlBarTimebaseUpDown);
    m_timebaseUpDown->SetRange(0, 65535);
    m_timebaseUpDown->SetPos(0);
    row->addWidget(m_timebaseUpDown);

    AddLabel(ctl::kCtrlBarTcLabel, str::kCtrlBarTc);
    m_tempoControl = new QComboBox(this);
    SetCtrlId(m_tempoControl, ctl::kCtrlBarTempoControl);
    // The index is the value minus 70: 31 entries, with 100 at index 30.
    for (int v = 70; v <= 130; ++v) m_tempoControl->addItem(QString::number(v));
    m_tempoControl->setCurrentIndex(100 - 70);
    row->addWidget(m_tempoControl);

    AddLabel(ctl::kCtrlBarKcLabel, str::kCtrlBarKc);
    m_keyControl = new QComboBox(this);
    SetCtrlId(m_keyControl, ctl::kCtrlBarKeyControl);
    // The list runs downwards, so the index is 12 minus the value: +12 is at 0, 0 at 12 and -12 at
    // 24.
    for (int v = 12; v >= -12; --v)
        m_keyControl->addItem(v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v));
    m_keyControl->setCurrentIndex(12);
    row->addWidget(m_keyControl);
    row->addStretch(1);
}

QToolButton* CControlBar::AddButton(CCommandRouter& router, int id, int textId, int iconId, bool checkable)
{
    auto* button = new QToolButton(this);
    // The button is the action's parent, so the action is deleted with it and the router's pointer
    // to it turns null.
    QAction* action = router.CreateAction(id, DlgText(textId), button);
    action->setCheckable(checkable);
    // An icon id of 0 means no icon, and the button then shows its text, as Repeat does.
    if (iconId) action->setIcon(ResourceIcon(iconId));
    ApplyCommandTips(action, id);
    // Makes a click trigger the action, which runs the command in the router, and makes the button
    // follow the action's enabled and checked state.
    button->setDefaultAction(action);
    button->setToolButtonStyle(iconId ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    // The buttons take the focus (Stop and Play are handed it).
    button->setFocusPolicy(Qt::StrongFocus);
    SetCtrlId(button, id);
    layout()->addWidget(button);
    return button;
}

QLabel* CControlBar::AddLabel(int id, int textId)
{
    auto* label = new QLabel(DlgText(textId), this);
    SetCtrlId(label, id);
    layout()->addWidget(label);
    return label;
}
