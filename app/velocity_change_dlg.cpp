/*
 * Lets the user choose a channel and a rate or curve, and applies them to the open document on OK.
 * The controls feed m_rate as they change, while the channel is read from the list only in accept.
 * Each OK saves the rate and channel as the last values, and Cancel goes back to them. List
 * positions are not channel codes: FillChannelCombo lays out the list and sets m_stmIndex and
 * m_allIndex, which SelectedChannelCode and SelectChannelCode need to translate between the two.
 */
#include "app/velocity_change_dlg.h"

#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/numeric_edits.h"
#include "app/song_dialog_ids.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

CVelocityChangeDlg::CVelocityChangeDlg(CKwtApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    SetCtrlId(this, ctl::kVelocityChangeDlg);
    setProperty("sqRuntimeClass", QString::fromLatin1(InfoOf(SongDialog::kVelocityChange).runtimeClass));
    setWindowTitle(DlgText(str::kVelocityTitle));
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(this, str::kVelocityChannel), 0, 0);
    m_channelList = MakeCtrl<QComboBox>(this, ctl::kVelocityChannel);
    grid->addWidget(m_channelList, 0, 1, 1, 2);
    m_rateRadio = MakeCtrl<QRadioButton>(this, ctl::kVelocityRateRadio);
    m_rateRadio->setText(DlgText(str::kVelocityRate));
    m_rateRadio->setChecked(true);
    grid->addWidget(m_rateRadio, 1, 0);
    m_rateEdit = new CNumberEdit(this);
    SetCtrlId(m_rateEdit, ctl::kVelocityRate);
    m_rateEdit->setMaximumWidth(60);
    FitValueField(m_rateEdit, QString::number(CNumberEdit::kMaximum));
    grid->addWidget(m_rateEdit, 1, 1);
    m_spin = MakeCtrl<CUpDownButtons>(this, ctl::kVelocitySpin);
    grid->addWidget(m_spin, 1, 2);
    m_curveRadio = MakeCtrl<QRadioButton>(this, ctl::kVelocityCurveRadio);
    m_curveRadio->setText(DlgText(str::kVelocityCurve));
    grid->addWidget(m_curveRadio, 2, 0);
    m_curveList = MakeCtrl<QComboBox>(this, ctl::kVelocityCurve);
    m_curveList->addItem(DlgText(str::kVelocityCurveRoot));
    m_curveList->addItem(DlgText(str::kVelocityCurveSquare));
    m_curveList->setCurrentIndex(0);
    grid->addWidget(m_curveList, 2, 1, 1, 2);
    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(DlgText(str::kDlgOk), QDialogButtonBox::AcceptRole);
    m_cancel = box->addButton(DlgText(str::kDlgCancel), QDialogButtonBox::RejectRole);
    SetCtrlId(m_ok, ctl::kOk);
    SetCtrlId(m_cancel, ctl::kCancel);
    // Enter is routed by the dialog's filter, never by a default button.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    grid->addWidget(box, 3, 0, 1, 3);
    connect(m_ok, &QPushButton::clicked, this, &CVelocityChangeDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CVelocityChangeDlg::reject);
    // The two radio buttons exclude each other, so this one's toggled signal reports a switch in
    // either direction.
    connect(m_rateRadio, &QRadioButton::toggled, this, [this] { UpdateRadioStates(); });
    connect(m_rateEdit, &QLineEdit::textChanged, this, [this] { OnRateText(); });
    connect(m_spin, &CUpDownButtons::stepped, this, [this](int direction) { OnSpin(direction); });
    // OK depends on where the focus is, so it is decided again at each focus change in the
    // application.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateOkState(); });
    for (QWidget* w : {static_cast<QWidget*>(m_channelList), static_cast<QWidget*>(m_rateRadio),
                       static_cast<QWidget*>(m_curveRadio), static_cast<QWidget*>(m_rateEdit),
                       static_cast<QWidget*>(m_curveList), static_cast<QWidget*>(m_ok),
                       static_cast<QWidget*>(m_cancel)})
        w->installEventFilter(this);
    // The rate radio was checked before its signal was connected, so the first enabling of the
    // edit, spin buttons and curve list has to be asked for here.
    ShowRate();
    UpdateRadioStates();
}

// Without a main frame there is no transport state to ask, and editing counts as allowed.
bool CVelocityChangeDlg::EditingAllowed() const
{
    CMainFrame* frame = m_app.GetMainFrame();
    return !frame || frame->IsStopped();
}

// True when the list has to leave out the GV script's channel. gvChannel is meaningful only on
// true: it may also have been written with a value outside 0..15 before the range test fails.
bool CVelocityChangeDlg::GvSkipsChannel(int& gvChannel) const
{
    const CZR1Doc* doc = m_app.GetDocument();
    if (!doc || !m_app.IsGVOn() || doc->GetGvScriptSet().GetType() != 1) return false;
    gvChannel = int(doc->GetGvScriptSet().GetChannel());
    return gvChannel >= 0 && gvChannel < 16;
}

// Lays out the list as channels, then the optional stream-PCM entry, then All. With no GV channel
// and with stream-PCM the last two sit at 16 and 17; when GV takes a channel they move to 15 and
// 16. A refill selects All whatever was selected before, but leaves m_channel alone.
void CVelocityChangeDlg::FillChannelCombo(int modeSetting)
{
    m_modeSetting = modeSetting;
    m_channelList->clear();
    int gv = -1;
    const bool skip = GvSkipsChannel(gv);
    for (int ch = 0; ch < 16; ++ch) {
        if (skip && ch == gv) continue;
        m_channelList->addItem(QString::asprintf("%3d", ch + 1));
    }
    // -1 marks a list without the stream-PCM entry; SelectChannelCode then turns that code into
    // All.
    m_stmIndex = -1;
    if (m_app.GetContentsClass() != contents::kClass4 && modeSetting != 2) {
        m_stmIndex = m_channelList->count();
        m_channelList->addItem(DlgText(str::kVelocityStm));
    }
    m_allIndex = m_channelList->count();
    m_channelList->addItem(DlgText(str::kVelocityAll));
    m_channelList->setCurrentIndex(m_allIndex);
}

// Translates the list position to a channel code. The All and stream-PCM entries are tested first,
// because their positions could otherwise pass for channels. A disabled list also answers All.
int CVelocityChangeDlg::SelectedChannelCode() const
{
    const int index = m_channelList->currentIndex();
    if (index < 0 || !m_channelList->isEnabled() || index == m_allIndex) return kChannelAll;
    if (index == m_stmIndex) return kChannelStm;
    int gv = -1;
    // Entries from the left-out channel on have moved up by one: with GV on code 9, position 8 is
    // still code 8, but position 9 is code 10.
    if (GvSkipsChannel(gv) && index >= gv) return index + 1;
    return index;
}

// The reverse of SelectedChannelCode. With GV on code 9, code 10 selects position 9, and code 9
// itself, having no entry, selects All. Codes outside 0..15 select All too, except stream-PCM when
// it is listed.
void CVelocityChangeDlg::SelectChannelCode(int code)
{
    if (code == kChannelStm && m_stmIndex >= 0) {
        m_channelList->setCurrentIndex(m_stmIndex);
        return;
    }
    if (code > 15 || code < 0) {
        m_channelList->setCurrentIndex(m_allIndex);
        return;
    }
    int gv = -1;
    int index = code;
    if (GvSkipsChannel(gv)) {
        if (code == gv) index = m_allIndex;
        else if (code > gv) index = code - 1;
    }
    m_channelList->setCurrentIndex(index);
}

void CVelocityChangeDlg::Reset()
{
    m_rate = m_lastRate = 100;
    m_channel = m_lastChannel = kChannelAll;
    m_modeSetting = 0;
    ShowRate();
    SelectChannelCode(m_channel);
}

void CVelocityChangeDlg::ShowRate()
{
    // SetInt changes the text and so can come back through OnRateText; the flag keeps that call
    // from taking the shown number as typed input.
    m_showingRate = true;
    m_rateEdit->SetInt(m_rate);
    m_showingRate = false;
}

void CVelocityChangeDlg::ClampRate() { m_rate = std::clamp(m_rate, CNumberEdit::kMinimum, CNumberEdit::kMaximum); }

// Takes the number as typed, without limits, since a half-typed rate may be out of range: on the
// way to 150 the rate is briefly 1 and then 15. ClampRate or OnSpin brings it into range later.
// Text that is no number leaves the rate as it was.
void CVelocityChangeDlg::OnRateText()
{
    if (m_showingRate) return;
    bool ok = false;
    const QString text = m_rateEdit->text();
    if (text.isEmpty()) return; // an empty text keeps the rate
    const int v = text.toInt(&ok);
    if (ok) m_rate = v;
}

void CVelocityChangeDlg::OnSpin(int direction)
{
    if (direction > 0 && m_rate < CNumberEdit::kMaximum) ++m_rate;
    else if (direction < 0 && m_rate > CNumberEdit::kMinimum) --m_rate;
    // The steps above stop at the limits, but a typed rate may already lie beyond them; the clamp
    // pulls it back before it is shown.
    m_rate = std::clamp(m_rate, CNumberEdit::kMinimum, CNumberEdit::kMaximum);
    ShowRate();
}

void CVelocityChangeDlg::UpdateRadioStates()
{
    const bool allowed = EditingAllowed();
    const bool rate = m_rateRadio->isChecked();
    m_rateEdit->setEnabled(allowed && rate);
    m_spin->setEnabled(allowed && rate);
    m_curveList->setEnabled(allowed && !rate);
}

// OK stays disabled while the rate edit has the focus, so Enter there confirms the number first
// and a second Enter on OK applies it.
void CVelocityChangeDlg::UpdateOkState()
{
    m_ok->setEnabled(EditingAllowed() && QApplication::focusWidget() != m_rateEdit);
}

void CVelocityChangeDlg::UpdateControlStates()
{
    const bool allowed = EditingAllowed();
    m_channelList->setEnabled(allowed);
    m_rateRadio->setEnabled(allowed);
    m_curveRadio->setEnabled(allowed);
    m_cancel->setEnabled(true);
    UpdateRadioStates();
    UpdateOkState();
}

void CVelocityChangeDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    UpdateControlStates();
}

// Applies either the rate or the curve, then remembers rate and channel for a later Cancel.
// Without a document nothing is scaled, but the values are still remembered and the dialog hides.
void CVelocityChangeDlg::accept()
{
    // Enter in the rate edit takes its number first; the focus-out clamp
    // of the edit may not have run.
    OnRateText();
    m_channel = SelectedChannelCode();
    CZR1Doc* doc = m_app.GetDocument();
    if (m_rateRadio->isChecked()) {
        ClampRate();
        if (doc) doc->ScaleVelocity(m_channel, m_rate);
    } else if (doc) {
        doc->ApplyVelocityCurve(m_channel, m_curveList->currentIndex());
    }
    ShowRate();
    m_lastRate = m_rate;
    m_lastChannel = m_channel;
    // The notes' velocities were changed in the document, so the views are told to update.
    if (doc) {
        ::MainFrame().UpdateVoiceViews();
        ::MainFrame().UpdateEventViews();
    }
    hide();
    setResult(QDialog::Accepted);
}

// Restores the rate and channel of the last OK. The choice between rate and curve, and the curve
// itself, stay as the user left them.
void CVelocityChangeDlg::reject()
{
    m_rate = m_lastRate;
    m_channel = m_lastChannel;
    SelectChannelCode(m_channel);
    ShowRate();
    hide();
    setResult(QDialog::Rejected);
}

// Moves the focus to the next control of this dialog that is enabled, visible and able to take it.
// The focus chain is a ring, so the walk ends at the starting control when nothing else fits.
void CVelocityChangeDlg::FocusNext(QWidget* from)
{
    if (QWidget* next = from->nextInFocusChain()) {
        while (next != from && (!next->isEnabled() || !next->isVisible() || next->focusPolicy() == Qt::NoFocus ||
                                !isAncestorOf(next)))
            next = next->nextInFocusChain();
        next->setFocus(Qt::TabFocusReason);
    }
}

// Gives Enter a meaning for each control: OK applies, the rate edit confirms its number and moves
// on, the lists just move on, and the radio buttons and Cancel close the dialog as Cancel does.
// Returning true keeps QDialog from handling the key as well.
bool CVelocityChangeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_ok) {
                if (m_ok->isEnabled()) accept();
            } else if (watched == m_rateEdit) {
                OnRateText();
                ClampRate();
                ShowRate();
                FocusNext(m_rateEdit);
                // Enables OK even if FocusNext found no other control and the focus never left the
                // edit.
                m_ok->setEnabled(EditingAllowed());
            } else if (watched == m_channelList || watched == m_curveList) {
                FocusNext(static_cast<QWidget*>(watched));
            } else {
                reject();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
