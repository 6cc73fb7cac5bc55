/*
 * Asks for channels and a tick range and applies duplicate, move, erase or transpose to the song.
 * The handlers registered at the end open the dialogs modally. For duplicate, move and erase the
 * handler reads the closed dialog's getters and gives the document a command; CTransposeDlg
 * changes the document itself in accept. CRangePosition turns three number fields into one tick
 * for both dialogs. In the combo boxes with an All entry it comes last, so an index is a channel
 * counted from 0 and the last index becomes -1.
 */
#include "editors/range_edit_dlg.h"

#include "app/command_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/string_table.h"
#include "core/services/app_services.h"
#include "core/document/edit_history.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Both bounds are allowed values.
struct Limits {
    int min, max;
};
// One entry per field of a position, in order. The first two count from 1, the third from 0.
constexpr Limits kLimits[3] = {{1, 999}, {1, 5}, {0, 23}};

// All has to stay the last entry, because the dialogs recognise it by index count() - 1.
void FillChannels(QComboBox* box, int channels, bool all)
{
    for (int ch = 1; ch <= channels; ++ch) box->addItem(QString::number(ch));
    if (all) box->addItem(DlgText(str::kRangeAll));
}

QPushButton* AddButtons(QDialog* dlg, QBoxLayout* row)
{
    auto* ok = new QPushButton(DlgText(str::kPanelOk), dlg);
    SetCtrlId(ok, ctl::kRangeOk);
    ok->setDefault(true);
    auto* cancel = new QPushButton(DlgText(str::kRangeCancel), dlg);
    SetCtrlId(cancel, ctl::kRangeCancel);
    // accept is virtual, so a click runs the dialog's own override with its checks, not the base
    // version.
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return ok;
}

} // namespace

// The three fields take consecutive control ids starting at firstId, so the caller's ids must
// leave room for them.
CRangePosition::CRangePosition(int firstId, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    static const int kInitial[3] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(QString::number(kInitial[i]), this);
        SetCtrlId(edit, firstId + i);
        // Wider than kLimits on purpose of typing alone; Read makes the real check and names the
        // allowed range.
        edit->setValidator(new QIntValidator(0, 9999, edit));
        edit->setFixedWidth(i == 0 ? 40 : 28);
        FitValueField(edit, QString::number(kLimits[i].max));
        auto* spin = new CUpDownButtons(this);
        connect(spin, &CUpDownButtons::stepped, this, [edit, i](int direction) {
            // Empty text counts as 0 before the step. A field stops at its limit and does not
            // carry: 23 stepped up stays 23 and leaves the field before it alone.
            edit->setText(QString::number(std::clamp(edit->text().toInt() + direction, kLimits[i].min, kLimits[i].max)));
        });
        row->addWidget(edit);
        row->addWidget(spin);
        m_edits[std::size_t(i)] = edit;
    }
}

// Stops at the first bad field, shows its limits, puts the focus there and returns false with tick
// unchanged. Callers can then simply return, as the user has been told.
bool CRangePosition::Read(CKwtApp& app, int& tick) const
{
    int v[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = m_edits[std::size_t(i)]->text().trimmed().toInt(&ok);
        if (!ok || v[i] < kLimits[i].min || v[i] > kLimits[i].max) {
            QString text = DlgText(str::kPanelRangeMessage);
            // The first replacement removes the first placeholder, so the same search then finds
            // the second. The message text needs both, the lower limit first.
            text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(kLimits[i].min));
            text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(kLimits[i].max));
            app.MessageBoxText(kIdOk, text.toStdString(), kMbOk | kMbIconExclamation, 0);
            m_edits[std::size_t(i)]->setFocus();
            return false;
        }
    }
    // A measure has 120 ticks and the second field counts 24 each: 3, 2, 5 gives 240 + 24 + 5 =
    // 269. As the last two fields add at most 4 * 24 + 23 = 119, no two inputs give the same tick.
    tick = (v[0] - 1) * 120 + (v[1] - 1) * 24 + v[2];
    return true;
}

// ---------------------------------------------------------------------------

CNoteEditDlg::CNoteEditDlg(CKwtApp& app, int channels, QWidget* parent) : QDialog(parent), m_app(app)
{
    auto* grid = new QGridLayout(this);
    m_sourceBox = new QComboBox(this);
    SetCtrlId(m_sourceBox, ctl::kRangeSource);
    FillChannels(m_sourceBox, channels, true);
    m_sourceBox->setCurrentIndex(m_sourceBox->count() - 1);
    m_from = new CRangePosition(ctl::kRangeFromMeasure, this);
    m_to = new CRangePosition(ctl::kRangeToMeasure, this);
    m_optionBox = new QCheckBox(this);
    SetCtrlId(m_optionBox, ctl::kRangeOption);
    grid->addWidget(new QLabel(DlgText(str::kRangeSource), this), 0, 0);
    grid->addWidget(m_sourceBox, 0, 1);
    grid->addWidget(new QLabel(DlgText(str::kRangeFrom), this), 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(new QLabel(DlgText(str::kRangeTo), this), 2, 0);
    grid->addWidget(m_to, 2, 1);
    grid->addWidget(m_optionBox, 3, 1);

    // The target fields share one parent widget so that SetMode can hide them together.
    m_targetGroup = new QWidget(this);
    SetCtrlId(m_targetGroup, ctl::kRangeTargetGroup);
    auto* target = new QGridLayout(m_targetGroup);
    m_targetBox = new QComboBox(m_targetGroup);
    SetCtrlId(m_targetBox, ctl::kRangeTarget);
    FillChannels(m_targetBox, channels, false);
    m_targetBox->setEnabled(false);
    m_at = new CRangePosition(ctl::kRangeTargetMeasure, m_targetGroup);
    target->addWidget(new QLabel(DlgText(str::kRangeTarget), m_targetGroup), 0, 0);
    target->addWidget(new QLabel(DlgText(str::kRangeChannel), m_targetGroup), 1, 0);
    target->addWidget(m_targetBox, 1, 1);
    target->addWidget(new QLabel(DlgText(str::kRangePosition), m_targetGroup), 2, 0);
    target->addWidget(m_at, 2, 1);
    grid->addWidget(m_targetGroup, 4, 0, 1, 2);

    auto* row = new QHBoxLayout;
    AddButtons(this, row);
    grid->addLayout(row, 5, 0, 1, 2);

    connect(m_sourceBox, &QComboBox::currentIndexChanged, this, [this](int) { OnSourceChanged(); });
    // finished is emitted for OK and Cancel alike, so the channels and the option are stored by
    // the time DoModal returns.
    connect(this, &QDialog::finished, this, [this](int) { Collect(); });
    SetMode(kDuplicate);
}

// Call it before DoModal. Move is duplicate with the option ticked and locked; in duplicate mode
// the user may tick it, and in erase mode the same box takes another meaning.
void CNoteEditDlg::SetMode(int mode)
{
    m_mode = mode;
    m_optionBox->setChecked(false);
    m_optionBox->setEnabled(true);
    m_targetGroup->setVisible(mode != kErase);
    switch (mode) {
    case kMove:
        setWindowTitle(DlgText(str::kRangeMoveTitle));
        m_optionBox->setText(DlgText(str::kRangeMoveTitle));
        m_optionBox->setChecked(true);
        m_optionBox->setEnabled(false);
        break;
    case kErase:
        setWindowTitle(DlgText(str::kRangeEraseTitle));
        m_optionBox->setText(DlgText(str::kRangeSnip));
        break;
    default:
        setWindowTitle(DlgText(str::kRangeDuplicateTitle));
        m_optionBox->setText(DlgText(str::kRangeMoveTitle));
        break;
    }
    // Comes last because, for erase, it decides anew whether the option is enabled.
    OnSourceChanged();
}

void CNoteEditDlg::OnSourceChanged()
{
    const bool all = m_sourceBox->currentIndex() == m_sourceBox->count() - 1;
    if (m_mode == kErase) {
        // When erasing, the option is offered for All only.
        m_optionBox->setEnabled(all);
        return;
    }
    // With All as the source there is no single target channel: the box is locked, and Collect
    // reports -1 whatever it shows.
    m_targetBox->setEnabled(!all);
    if (all) m_targetBox->setCurrentIndex(0);
}

int CNoteEditDlg::DoModal() { return exec() == QDialog::Accepted ? kIdOk : kIdCancel; }

void CNoteEditDlg::accept()
{
    int from = 0, to = 0, at = 0;
    // Each early return leaves the dialog open, since it closes through QDialog::accept at the
    // end.
    if (!m_from->Read(m_app, from) || !m_to->Read(m_app, to)) return;
    // The target position is hidden when erasing, so it is not checked and stays 0.
    if (m_mode != kErase && !m_at->Read(m_app, at)) return;
    // An empty range is refused too, so the initial fields, equal on both sides, cannot be
    // accepted unchanged.
    if (from >= to) {
        m_app.AppMessageBox(msg::kToAfterFrom);
        m_to->Measure()->setFocus();
        return;
    }
    m_positions = {from, to, at};
    QDialog::accept();
}

void CNoteEditDlg::Collect()
{
    const bool all = m_sourceBox->currentIndex() == m_sourceBox->count() - 1;
    m_source = all ? -1 : m_sourceBox->currentIndex();
    m_target = all ? -1 : m_targetBox->currentIndex();
    // A tick left in the disabled box must not count, so erase takes the option only together with
    // All.
    m_option = m_optionBox->isChecked() && (m_mode != kErase || all) ? 1 : 0;
}

// ---------------------------------------------------------------------------

CTransposeDlg::CTransposeDlg(CKwtApp& app, IEditorHost& host, int channels, QWidget* parent)
    : QDialog(parent), m_app(app), m_host(host)
{
    setWindowTitle(DlgText(str::kRangeTransposeTitle));
    auto* grid = new QGridLayout(this);
    m_channelBox = new QComboBox(this);
    SetCtrlId(m_channelBox, ctl::kTransposeChannel);
    FillChannels(m_channelBox, channels, true);
    m_channelBox->setCurrentIndex(0);
    m_from = new CRangePosition(ctl::kRangeFromMeasure, this);
    m_to = new CRangePosition(ctl::kRangeToMeasure, this);
    m_valueBox = new QComboBox(this);
    SetCtrlId(m_valueBox, ctl::kTransposeValue);
    m_valueBox->addItems(DlgText(str::kTransposeValues).split(QLatin1Char('|')));
    // The entry has to match index 14 of the table in ShiftOf, where the shift is 0.
    m_valueBox->setCurrentIndex(14); // "No Shift"
    grid->addWidget(new QLabel(DlgText(str::kRangeChannel), this), 0, 0);
    grid->addWidget(m_channelBox, 0, 1);
    grid->addWidget(new QLabel(DlgText(str::kRangeFrom), this), 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(new QLabel(DlgText(str::kRangeTo), this), 2, 0);
    grid->addWidget(m_to, 2, 1);
    grid->addWidget(new QLabel(DlgText(str::kRangeValue), this), 3, 0);
    grid->addWidget(m_valueBox, 3, 1);
    auto* row = new QHBoxLayout;
    m_ok = AddButtons(this, row);
    grid->addLayout(row, 4, 0, 1, 2);
    // The state is taken once, when the dialog is built; accept asks the host again.
    m_ok->setEnabled(host.IsStopped());
}

// The table must keep the order of the list text. Index 2 gives 12, index 3 gives 11, index 26
// gives -12 and index 27 jumps to -24; an index outside the table, such as -1 for no choice, gives
// 0.
int CTransposeDlg::ShiftOf(int index)
{
    // The list runs from three octaves up to three octaves down, a
    // semitone a step between the octaves.
    static const int kShifts[29] = {36, 24, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                    -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -24, -36};
    return index >= 0 && index < 29 ? kShifts[index] : 0;
}

int CTransposeDlg::DoModal() { return exec() == QDialog::Accepted ? kIdOk : kIdCancel; }

void CTransposeDlg::accept()
{
    if (!m_host.IsStopped()) return;
    int from = 0, to = 0;
    if (!m_from->Read(m_app, from) || !m_to->Read(m_app, to)) return;
    if (from >= to) {
        m_app.AppMessageBox(msg::kToAfterFrom);
        m_to->Measure()->setFocus();
        return;
    }
    const int channel = m_channelBox->currentIndex() == m_channelBox->count() - 1 ? -1 : m_channelBox->currentIndex();
    CZR1Doc* doc = m_host.HostDocument();
    // With no document, or when the document reports failure, the dialog beeps and stays open so
    // that other values can be tried.
    if (!doc || !doc->Transpose(channel, ShiftOf(m_valueBox->currentIndex()), from, to)) {
        m_app.Beep();
        return;
    }
    // The views are refreshed after a successful change and before the dialog closes.
    m_host.UpdateEventViews();
    QDialog::accept();
}

// ---------------------------------------------------------------------------

void RegisterRangeEditCommands(CMainFrame& frame)
{
    CKwtApp& app = frame.App();
    auto idleWithSong = [&frame, &app](CCmdUI& ui) { ui.Enable(app.GetDocument() != nullptr && frame.IsStopped()); };
    frame.Commands().On(cmd::kEditDuplicateMove, [&frame, &app] {
        CZR1Doc* doc = app.GetDocument();
        // The update handler disables the command under the same conditions; they are tested here
        // again before the song is touched.
        if (!doc || !frame.IsStopped()) return;
        CNoteEditDlg dlg(app, doc->GetUsableChannelCount(), &frame);
        dlg.SetMode(CNoteEditDlg::kDuplicate);
        if (dlg.DoModal() != kIdOk) return;
        // Position 0 is the start, 1 the end and 2 the target. The option decides between
        // duplicate and move, so one command serves both.
        doc->ExecuteCommand(new CDuplicateMoveCommand(doc, dlg.GetSourceChannel(), dlg.GetPosition(0), dlg.GetPosition(1),
                                                      dlg.GetTargetChannel(), dlg.GetPosition(2), dlg.GetOption()));
        frame.UpdateEventViews();
    }).OnUpdate(cmd::kEditDuplicateMove, idleWithSong);
    frame.Commands().On(cmd::kEditErase, [&frame, &app] {
        CZR1Doc* doc = app.GetDocument();
        if (!doc || !frame.IsStopped()) return;
        CNoteEditDlg dlg(app, doc->GetUsableChannelCount(), &frame);
        dlg.SetMode(CNoteEditDlg::kErase);
        if (dlg.DoModal() != kIdOk) return;
        doc->ExecuteCommand(new CEraseCommand(doc, dlg.GetSourceChannel(), dlg.GetPosition(0), dlg.GetPosition(1),
                                              dlg.GetOption()));
        frame.UpdateEventViews();
    }).OnUpdate(cmd::kEditErase, idleWithSong);
    // No test for stopped playback here: the dialog may open during play, but its OK button is
    // then disabled. The result is ignored because accept has already done the work.
    frame.SetTransposeDialog([&frame, &app] {
        CZR1Doc* doc = app.GetDocument();
        if (!doc) return;
        CTransposeDlg dlg(app, frame, doc->GetUsableChannelCount(), &frame);
        dlg.DoModal();
    });
}
