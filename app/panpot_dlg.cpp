/*
 * Edits a panpot number and one of three modes in a modal dialog. SetValues stores the start
 * values, DoModal copies them into the controls and runs the dialog, and accept copies the
 * controls back. The number field and its arrows can be used in panpot mode only, while OK follows
 * the field's text whatever the mode.
 */
#include "app/panpot_dlg.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/numeric_edits.h"
#include "app/song_dialog_ids.h"
#include "strings/string_ids.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

CPanpotDlg::CPanpotDlg(CKwtApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    SetCtrlId(this, ctl::kPanpotDlg);
    setWindowTitle(DlgText(str::kPanpotTitle));
    auto* grid = new QGridLayout(this);
    const int radioIds[3] = {ctl::kPanpotModePanpot, ctl::kPanpotModeClear, ctl::kPanpotModeOff};
    const int radioTexts[3] = {str::kPanpotPanpot, str::kPanpotClear, str::kPanpotOff};
    // n is both the grid row and the Mode value, so the two arrays above must keep the order of
    // the enum.
    for (int n = 0; n < 3; ++n) {
        m_radios[n] = MakeCtrl<QRadioButton>(this, radioIds[n]);
        m_radios[n]->setText(DlgText(radioTexts[n]));
        grid->addWidget(m_radios[n], n, 0);
        connect(m_radios[n], &QRadioButton::clicked, this, [this, n] { EnableValueControls(n == kPanpot); });
    }
    m_edit = new CIntValueEdit(app, this);
    SetCtrlId(m_edit, ctl::kPanpotValue);
    m_edit->setMaximumWidth(60);
    FitValueField(m_edit, QStringLiteral("000"));
    grid->addWidget(m_edit, 0, 1);
    m_spin = MakeCtrl<CUpDownButtons>(this, ctl::kPanpotSpin);
    grid->addWidget(m_spin, 0, 2);
    connect(m_spin, &CUpDownButtons::stepped, this, [this](int direction) {
        // A step past either end stays there: 127 plus 1 gives 127.
        const int v = std::clamp(m_edit->GetValue() + direction, 0, 127);
        m_edit->SetValue(v);
    });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setText(DlgText(str::kDlgOk));
    SetCtrlId(m_ok, ctl::kOk);
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    cancel->setText(DlgText(str::kDlgCancel));
    SetCtrlId(cancel, ctl::kCancel);
    grid->addWidget(box, 3, 0, 1, 3);
    connect(box, &QDialogButtonBox::accepted, this, &CPanpotDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CPanpotDlg::reject);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
}

void CPanpotDlg::SetValues(int panpot, int mode)
{
    // Each value is checked by itself; one out of range leaves the former value, so m_mode stays a
    // valid index into m_radios.
    if (panpot >= 0 && panpot <= 127) m_panpot = std::uint8_t(panpot);
    if (mode >= 0 && mode <= 2) m_mode = std::uint8_t(mode);
}

void CPanpotDlg::InitDialog()
{
    m_edit->SetRange(0, 127);
    m_edit->SetValue(m_panpot);
    m_radios[m_mode]->setChecked(true);
    m_radios[m_mode]->setFocus();
    // Checking a radio button from code emits no clicked, and textChanged comes only when the text
    // differs, so both states are set here by hand.
    EnableValueControls(m_mode == kPanpot);
    OnTextChanged();
}

int CPanpotDlg::DoModal()
{
    InitDialog();
    return exec();
}

void CPanpotDlg::EnableValueControls(bool on)
{
    m_edit->setEnabled(on);
    m_spin->setEnabled(on);
}

void CPanpotDlg::OnTextChanged()
{
    bool ok = false;
    // toUInt fails on empty text, on letters and on a minus sign, so such text disables OK just as
    // 128 does.
    const unsigned v = m_edit->text().toUInt(&ok);
    m_ok->setEnabled(ok && v < 128);
}

void CPanpotDlg::accept()
{
    for (int n = 0; n < 3; ++n)
        if (m_radios[n]->isChecked()) m_mode = std::uint8_t(n);
    bool ok = false;
    const int v = m_edit->text().toInt(&ok);
    if (!ok || v < 0 || v > 127) {
        // Only a byte of 0..127 is a panpot: the dialog stays open.
        m_app.Beep();
        m_edit->setFocus();
        return;
    }
    m_panpot = std::uint8_t(v);
    // The base class closes the dialog and makes exec return Accepted, so the results are stored
    // before it is called.
    QDialog::accept();
}
