/*
 * Builds the strip of window buttons and play range fields, and turns what the fields say into the
 * owner view's play range. Set, OK and Enter all end in OnSet, which checks the fields through
 * ReadFields, compares the range with the song's notes and hands it to the owner; NG clears it
 * there. The panel keeps no range of its own beyond the field texts, so the owner holds the one in
 * force. Whether a range may be set depends on the host being stopped, which is asked afresh each
 * time.
 */
#include "editors/score_ctrl_panel.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "app/string_table.h"
#include "core/services/app_services.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "editors/score_view.h"
#include "strings/string_ids.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <climits>
#include <limits>

namespace {

struct FieldInfo {
    int edit;
    int spin;
    int min, max;   // what the fields accept
    int spinMax;    // the spin reaches one beat further than a field takes
};

// Indexed by Field, so the rows must stay in the enum's order: From measure, beat, sub, then To.
// The constructor, ReadFields and the spins all rely on it.
constexpr FieldInfo kFields[CScoreCtrlDlg::kFieldCount] = {
    {ctl::kPanelFromMeasure, ctl::kPanelFromMeasureSpin, 1, 999, 999},
    {ctl::kPanelFromBeat, ctl::kPanelFromBeatSpin, 1, 4, 5},
    {ctl::kPanelFromSub, ctl::kPanelFromSubSpin, 0, 23, 23},
    {ctl::kPanelToMeasure, ctl::kPanelToMeasureSpin, 1, 999, 999},
    {ctl::kPanelToBeat, ctl::kPanelToBeatSpin, 1, 4, 5},
    {ctl::kPanelToSub, ctl::kPanelToSubSpin, 0, 23, 23},
};

} // namespace

CScoreCtrlDlg::CScoreCtrlDlg(CKwtApp& app, CScoreView& owner, QWidget* parent)
    : QWidget(parent), m_app(app), m_owner(owner)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    // Each call appends to the row, so the order of the calls is the order on screen from left to
    // right. Auto-default would let a focused button click on Enter; with it off the key is left
    // for keyPressEvent. Tab-only focus keeps the cursor in the field being edited when a button
    // is clicked with the mouse.
    auto button = [this, row](int id, int textId) {
        auto* b = new QPushButton(DlgText(textId), this);
        SetCtrlId(b, id);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        row->addWidget(b);
        return b;
    };
    connect(button(ctl::kPanelPianoRoll, str::kPanelPianoRoll), &QPushButton::clicked, this, [this] { OnPianoRoll(); });
    connect(button(ctl::kPanelEventList, str::kPanelEventList), &QPushButton::clicked, this, [this] { OnEventList(); });
    m_textScore = button(ctl::kPanelTextScore, str::kPanelTextScore);
    connect(m_textScore, &QPushButton::clicked, this, [this] { OnTextScore(); });
    row->addSpacing(8);

    for (int f = 0; f < kFieldCount; ++f) {
        if (f == kToMeasure) row->addWidget(new QLabel(DlgText(str::kPanelRangeDash), this));
        const FieldInfo& info = kFields[f];
        auto* edit = new QLineEdit(this);
        SetCtrlId(edit, info.edit);
        // The validator is wider than the real limits, so a value such as 5000 can be typed;
        // ReadFields applies the limits when the range is set.
        edit->setValidator(new QIntValidator(0, 9999, edit));
        edit->setMaxLength(4);
        edit->setFixedWidth(f % 3 == 0 ? 36 : 24);
        FitValueField(edit, QString::number(info.spinMax));
        m_edits[std::size_t(f)] = edit;
        row->addWidget(edit);
        auto* spin = new CUpDownButtons(this);
        SetCtrlId(spin, info.spin);
        // The spin works with its own copy of the limits, which ResetSubSpins can restore without
        // touching kFields.
        m_spins[std::size_t(f)] = {spin, info.min, info.spinMax};
        row->addWidget(spin);
        connect(spin, &CUpDownButtons::stepped, this, [this, f](int direction) {
            Spin& s = m_spins[std::size_t(f)];
            QLineEdit* e = m_edits[std::size_t(f)];
            // An empty field reads as 0, so a step up in an empty measure gives 1. A typed 5000
            // stepped down is 4999 and is clamped to 999.
            const int v = std::clamp(e->text().toInt() + direction, s.min, s.max);
            e->setText(QString::number(v));
        });
    }
    row->addSpacing(8);
    m_set = button(ctl::kPanelSet, str::kPanelSet);
    connect(m_set, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(button(ctl::kPanelOk, str::kPanelOk), &QPushButton::clicked, this, [this] { OnSet(); });
    connect(button(ctl::kPanelNg, str::kPanelNg), &QPushButton::clicked, this, [this] { OnNg(); });
    row->addStretch(1);

    // The panel never loads the song's range: it starts at 1/1/0 - 1/1/0.
    WriteFields({1, 1, 0, 1, 1, 0});
    // Both calls use buttons made above, m_textScore and m_set, so they have to come after the row
    // is built.
    SetChipMode(app.GetZRMode());
    UpdateSetButton();
}

// A mode outside the four named here leaves the button as it was.
void CScoreCtrlDlg::SetChipMode(ChipMode mode)
{
    if (mode == chip::kZr1) m_textScore->setEnabled(true);
    else if (mode == chip::kZr2 || mode == chip::kZr3 || mode == chip::kZr5) m_textScore->setEnabled(false);
}

void CScoreCtrlDlg::ResetSubSpins()
{
    for (Field f : {kFromSub, kToSub}) {
        m_spins[std::size_t(f)].min = 0;
        m_spins[std::size_t(f)].max = 23;
    }
}

void CScoreCtrlDlg::UpdateSetButton()
{
    m_set->setEnabled(m_owner.Host().IsStopped());
}

// Qt sends the panel an event for each child it gains, so this already runs during construction
// while m_set is still null; hence the test.
bool CScoreCtrlDlg::event(QEvent* e)
{
    // Whatever reaches the panel first brings Set up to date with playback.
    if (m_set) UpdateSetButton();
    return QWidget::event(e);
}

// Returning without the base call leaves the event accepted, so neither Enter nor Escape travels
// on to the parent widget.
void CScoreCtrlDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter sets the range; Escape must not clear it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnSet();
        return;
    }
    if (e->key() == Qt::Key_Escape) return;
    QWidget::keyPressEvent(e);
}

void CScoreCtrlDlg::WriteFields(const std::array<int, kFieldCount>& values)
{
    for (int f = 0; f < kFieldCount; ++f) m_edits[std::size_t(f)]->setText(QString::number(values[std::size_t(f)]));
}

// Stops at the first bad field. The values before it are already written by then, so a caller must
// drop the whole array on false. Empty or non-numeric text fails like a number out of range.
bool CScoreCtrlDlg::ReadFields(std::array<int, kFieldCount>& values)
{
    for (int f = 0; f < kFieldCount; ++f) {
        const FieldInfo& info = kFields[f];
        QLineEdit* edit = m_edits[std::size_t(f)];
        bool ok = false;
        const int v = edit->text().trimmed().toInt(&ok);
        if (!ok || v < info.min || v > info.max) {
            QString text = DlgText(str::kPanelRangeMessage);
            // The first replacement uses up one %d, so the second search finds the next. The
            // message text must hold two of them, minimum first: a bad beat shows 1 and 4.
            text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(info.min));
            text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(info.max));
            m_app.MessageBoxText(kIdOk, text.toStdString(), kMbOk | kMbIconExclamation, 0);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        values[std::size_t(f)] = v;
    }
    return true;
}

void CScoreCtrlDlg::OnSet()
{
    // Only the Set button is disabled during playback; OK and Enter still arrive here, so the
    // state is tested again.
    if (!m_owner.Host().IsStopped()) return;
    std::array<int, kFieldCount> v{};
    if (!ReadFields(v)) return;

    // Where the notes begin and end; none: both as far as can be.
    uint32_t firstStart = std::numeric_limits<uint32_t>::max();
    uint32_t lastEnd = std::numeric_limits<uint32_t>::max();
    bool seen = false;
    if (CZR1Doc* doc = m_owner.Host().HostDocument()) {
        for (const CMidiEvent* e : doc->GetMidiList()) {
            // The high four bits of a MIDI status byte are the message and 0x90 is note-on, so
            // notes of every channel count. The start comes from the first note in the list and
            // the end from the last one, which makes the list's order matter.
            if ((e->GetByte(0) & 0xF0) != 0x90) continue;
            if (!seen) firstStart = e->m_tick;
            seen = true;
            lastEnd = e->GetEndTick();
        }
    }
    const uint32_t from = uint32_t(PanelTick(v[kFromMeasure], v[kFromBeat], v[kFromSub]));
    uint32_t to = uint32_t(PanelTick(v[kToMeasure], v[kToBeat], v[kToSub]));
    // Refuses a range that touches no notes. With notes from tick 0 to 120, a From of 2/1/0 is
    // tick 120 and is refused, as it starts where they end. Without notes firstStart is the
    // largest value, so every range that isn't empty beeps.
    if (from < to && (from >= lastEnd || firstStart >= to)) {
        m_app.Beep();
        return;
    }
    // A To before From is pulled onto From and shown that way, which leaves an empty range rather
    // than an error.
    if (to < from) {
        v[kToMeasure] = v[kFromMeasure];
        v[kToBeat] = v[kFromBeat];
        v[kToSub] = v[kFromSub];
        WriteFields(v);
        to = from;
    }
    // Equal ends pass 0 as the first argument, the value OnNg uses to clear the range, so setting
    // an empty range switches it off.
    m_owner.SetPlayRange(from != to ? 1 : 0, 1, int(from), int(to));
    m_owner.PropagatePlayRange();
    m_owner.Host().UpdateEventViews();
}

// Works during playback too, unlike OnSet. The fields keep their texts, so Set can bring the same
// range back.
void CScoreCtrlDlg::OnNg()
{
    m_owner.SetPlayRange(0, 1, 0, 0);
    m_owner.PropagatePlayRange();
    m_owner.Refresh(&m_owner);
}

void CScoreCtrlDlg::OnPianoRoll()
{
    IEditorHost& host = m_owner.Host();
    // Has to be asked before OpenWindow, after which the window may exist either way.
    const bool open = host.GetWindow(WindowKind::kPianoRoll) != nullptr;
    host.OpenWindow(WindowKind::kPianoRoll);
    // A new Piano Roll takes the range; an open one has it already.
    if (!open) m_owner.PropagatePlayRange();
}

void CScoreCtrlDlg::OnEventList()
{
    m_owner.Host().OpenWindow(WindowKind::kEventList);
}

// Passes the range on at every click, even when the window was open before.
void CScoreCtrlDlg::OnTextScore()
{
    m_owner.Host().OpenWindow(WindowKind::kTextScore);
    m_owner.PropagatePlayRange();
}
