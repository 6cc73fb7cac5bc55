/*
 * Builds the panels of three bars, each a single row of labels, lists and check boxes tagged with
 * control ids. The panels keep no settings: the frame fills the lists and stores handlers through
 * the setters, and a user's action runs the matching handler. A handler may be set or replaced at
 * any time after construction, and an unset one is skipped.
 */
#include "app/preference_bar.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/string_table.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

QHBoxLayout* Row(QWidget* panel)
{
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    return layout;
}

// Returns the widget under its own type, so a constructor can tag, place and keep it in one
// expression.
template <class T>
T* Add(QWidget* panel, QHBoxLayout* layout, int id, T* widget)
{
    SetCtrlId(widget, id);
    layout->addWidget(widget);
    (void)panel;
    return widget;
}

// A list whose user choices (not the frame's refills) run the handler.
QComboBox* AddList(QWidget* panel, QHBoxLayout* layout, int id, std::function<void()>* handler)
{
    auto* combo = Add(panel, layout, id, new QComboBox(panel));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The lambda holds the address of the panel's handler member, not a copy, because the
    // constructors run before a handler can be set. With the panel as context object the
    // connection ends with it, so the address is not used once the member is gone.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), panel, [handler] {
        if (*handler) (*handler)();
    });
    return combo;
}

} // namespace

CPreferenceBar::CPreferenceBar(QWidget* parent) : QWidget(parent)
{
    QHBoxLayout* layout = Row(this);
    Add(this, layout, ctl::kPrefBarAtModeLabel, new QLabel(DlgText(str::kPrefAtMode), this));
    m_atMode = AddList(this, layout, ctl::kPrefBarAtMode, &m_onAtMode);
    Add(this, layout, ctl::kPrefBarModeSettingLabel, new QLabel(DlgText(str::kPrefBarModeSetting), this));
    Add(this, layout, ctl::kPrefBarContentsModeLabel, new QLabel(DlgText(str::kPrefContentsMode), this));
    m_contentsMode = AddList(this, layout, ctl::kPrefBarContentsMode, &m_onContentsMode);
    Add(this, layout, ctl::kPrefBarMobileTypeLabel, new QLabel(DlgText(str::kPrefMobileType), this));
    m_mobileType = AddList(this, layout, ctl::kPrefBarMobileType, &m_onMobileType);
}

CGvBar::CGvBar(QWidget* parent) : QWidget(parent)
{
    QHBoxLayout* layout = Row(this);
    m_switch = Add(this, layout, ctl::kGvBarSwitch, new QCheckBox(DlgText(str::kGvBarSwitch), this));
    // clicked follows the user's click and not setChecked, so the box can be updated from code
    // without running the handler.
    connect(m_switch, &QCheckBox::clicked, this, [this] {
        if (m_onSwitch) m_onSwitch();
    });
    Add(this, layout, ctl::kGvBarTypeLabel, new QLabel(DlgText(str::kPrefGvType), this));
    m_type = AddList(this, layout, ctl::kGvBarType, &m_onType);
}

CZr5sControlBar::CZr5sControlBar(QWidget* parent) : QWidget(parent)
{
    QHBoxLayout* layout = Row(this);
    m_dvx = Add(this, layout, ctl::kZr5sDvx, new QCheckBox(DlgText(str::kPanelDvx), this));
    connect(m_dvx, &QCheckBox::clicked, this, [this] {
        if (m_onDvx) m_onDvx();
    });
    m_equalizer = AddList(this, layout, ctl::kZr5sEqualizer, &m_onEqualizer);
    m_equalizer->setMinimumWidth(50);
}
