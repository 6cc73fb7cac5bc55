/*
 * Shows two check boxes for each of 16 channels and writes changed ones back to the document. The
 * constructor only builds the controls; DoModal fills them through InitDialog before running the
 * dialog. The enabled state set there also decides what accept may write, so a disabled box leaves
 * its flag alone.
 */
#include "app/channel_status_dlg.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/song_dialog_ids.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CChannelStatusDlg::CChannelStatusDlg(CKwtApp& app, CZR1Doc& doc, QWidget* parent)
    : QDialog(parent), m_app(app), m_doc(doc)
{
    SetCtrlId(this, ctl::kChannelStatusDlg);
    setWindowTitle(DlgText(str::kChannelStatusTitle));
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(this, str::kChannelStatusVs, ctl::kChannelVsLabel), 0, 1, Qt::AlignHCenter);
    m_ledLabel = MakeLabel(this, str::kChannelStatusLed, ctl::kChannelLedLabel);
    grid->addWidget(m_ledLabel, 0, 2, Qt::AlignHCenter);
    for (int ch = 0; ch < 16; ++ch) {
        // Channels count from 0 in the document but from 1 on screen. Row 0 holds the headings, so
        // channel 0 takes row 1 and channel 15 row 16.
        grid->addWidget(new QLabel(DlgText(str::kChannelStatusChannel, ch + 1), this), ch + 1, 0);
        m_vs[std::size_t(ch)] = MakeCtrl<QCheckBox>(this, ctl::kChannelVsFirst + ch);
        m_led[std::size_t(ch)] = MakeCtrl<QCheckBox>(this, ctl::kChannelLedFirst + ch);
        grid->addWidget(m_vs[std::size_t(ch)], ch + 1, 1, Qt::AlignHCenter);
        grid->addWidget(m_led[std::size_t(ch)], ch + 1, 2, Qt::AlignHCenter);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(DlgText(str::kDlgOk));
    SetCtrlId(box->button(QDialogButtonBox::Ok), ctl::kOk);
    box->button(QDialogButtonBox::Cancel)->setText(DlgText(str::kDlgCancel));
    SetCtrlId(box->button(QDialogButtonBox::Cancel), ctl::kCancel);
    grid->addWidget(box, 17, 0, 1, 3);
    connect(box, &QDialogButtonBox::accepted, this, &CChannelStatusDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CChannelStatusDlg::reject);
}

void CChannelStatusDlg::InitDialog()
{
    const ContentsClass cc = m_app.GetContentsClass();
    // Both the contents class and the maker must match before the LED column disappears.
    const bool hideLed = (cc == contents::kClass1 || cc == contents::kClass7) && m_app.GetMakerID() == 8;
    m_ledLabel->setVisible(!hideLed);
    for (int ch = 0; ch < 16; ++ch) {
        const bool notes = m_doc.ChannelHasPcmNotes(ch) != 0;
        m_led[std::size_t(ch)]->setChecked(m_doc.GetChannelLED(ch) != 0);
        m_vs[std::size_t(ch)]->setChecked(m_doc.GetChannelVS(ch) != 0);
        m_vs[std::size_t(ch)]->setEnabled(notes);
        // A hidden box is disabled too, since accept tests only the enabled state.
        m_led[std::size_t(ch)]->setEnabled(notes && !hideLed);
        m_led[std::size_t(ch)]->setVisible(!hideLed);
    }
}

int CChannelStatusDlg::DoModal()
{
    InitDialog();
    return exec();
}

void CChannelStatusDlg::accept()
{
    bool changed = false;
    for (int ch = 0; ch < 16; ++ch) {
        QCheckBox* led = m_led[std::size_t(ch)];
        QCheckBox* vs = m_vs[std::size_t(ch)];
        // Any nonzero flag counts as set, so both sides compare as 0 or 1 and an untouched box
        // writes nothing.
        if (led->isEnabled() && int(led->isChecked()) != (m_doc.GetChannelLED(ch) != 0)) {
            m_doc.SetChannelLED(ch, led->isChecked() ? 1 : 0);
            m_doc.SetModified(0);
            changed = true;
        }
        if (vs->isEnabled() && int(vs->isChecked()) != (m_doc.GetChannelVS(ch) != 0)) {
            m_doc.SetChannelVS(ch, vs->isChecked() ? 1 : 0);
            m_doc.SetModified(0);
            changed = true;
        }
    }
    // One refresh after the loop covers all changed channels, and confirming without changes
    // triggers none.
    if (changed) ::MainFrame().UpdateEventViews();
    QDialog::accept();
}
