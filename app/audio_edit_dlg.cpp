/*
 * Edits one velocity value through a text field and a pair of step buttons. Both write m_velocity
 * at once while the dialog is open, and m_saved holds the value to go back to: accept copies
 * m_velocity into it, reject copies it back. SetVelocity has to come before DoModal, which loads
 * the field from m_velocity and then runs the dialog.
 */
#include "app/audio_edit_dlg.h"

#include "app/dialog_support.h"
#include "app/numeric_edits.h"
#include "app/song_dialog_ids.h"
#include "strings/string_ids.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAudioEditDlg::CAudioEditDlg(CKwtApp& app, QWidget* parent) : QDialog(parent)
{
    SetCtrlId(this, ctl::kAudioEditDlg);
    setWindowTitle(DlgText(str::kAudioEditTitle));
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(this, str::kAudioEditVelocity), 0, 0);
    m_edit = new CIntValueEdit(app, this);
    SetCtrlId(m_edit, ctl::kAudioEditVelocity);
    m_edit->setMaximumWidth(60);
    FitValueField(m_edit, QStringLiteral("000"));
    grid->addWidget(m_edit, 0, 1);
    m_spin = MakeCtrl<CUpDownButtons>(this, ctl::kAudioEditSpin);
    grid->addWidget(m_spin, 0, 2);
    connect(m_spin, &CUpDownButtons::stepped, this, [this](int direction) { Step(direction); });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setText(DlgText(str::kDlgOk));
    SetCtrlId(m_ok, ctl::kOk);
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    cancel->setText(DlgText(str::kDlgCancel));
    SetCtrlId(cancel, ctl::kCancel);
    grid->addWidget(box, 1, 0, 1, 3);
    connect(box, &QDialogButtonBox::accepted, this, &CAudioEditDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CAudioEditDlg::reject);
    // Connected once m_ok is set, because OnTextChanged uses that button.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
}

void CAudioEditDlg::SetVelocity(int v)
{
    // The test is made on the int, before narrowing: 300 would otherwise be stored as 44.
    if (v >= 1 && v <= 127) m_velocity = std::uint8_t(v);
    m_saved = m_velocity;
}

void CAudioEditDlg::InitDialog()
{
    m_edit->SetRange(1, 127);
    m_edit->SetValue(m_velocity);
    // Called directly because textChanged is not emitted when the text stays the same, and OK must
    // match the field either way.
    OnTextChanged();
}

int CAudioEditDlg::DoModal()
{
    InitDialog();
    return exec();
}

void CAudioEditDlg::OnTextChanged()
{
    bool ok = false;
    const int v = m_edit->text().toInt(&ok);
    // Empty or out-of-range text disables OK but keeps the last valid number. Erasing "64" with
    // backspace passes through "6", so a step up then gives 7.
    if (ok && v >= 1 && v <= 127) {
        m_velocity = std::uint8_t(v);
        m_ok->setEnabled(true);
    } else {
        m_ok->setEnabled(false);
    }
}

void CAudioEditDlg::Step(int direction)
{
    if (direction > 0 && m_velocity < 127) ++m_velocity;
    else if (direction < 0 && m_velocity > 1) --m_velocity;
    m_edit->SetValue(m_velocity);
    m_ok->setEnabled(m_velocity >= 1 && m_velocity <= 127);
}

void CAudioEditDlg::accept()
{
    if (m_velocity == 0) m_velocity = 1;
    if (m_velocity > 127) m_velocity = 127;
    m_saved = m_velocity;
    QDialog::accept();
}

void CAudioEditDlg::reject()
{
    m_velocity = m_saved;
    QDialog::reject();
}
