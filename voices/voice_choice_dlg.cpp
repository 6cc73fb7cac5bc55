/*
 * Runs two small modal forms over the open song: the rows are built in the constructor, refilled
 * from the document in InitDialog and written back in accept. The channel or the entry has to be
 * set before DoModal, because that is when the document is read. A shared field record carries the
 * widgets and the range, and one range test serves both the live state of the OK button and the
 * final message. When a field fails, nothing is written and the dialog stays open with the focus
 * in that field.
 */
#include "voices/voice_choice_dlg.h"

#include "app/control_ids.h"
#include "app/dialog_support.h"
#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "core/services/modes.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"
#include "voices/fm_voice_dialog_ids.h"

#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

// One labelled row of an edit and its up-down buttons.
VoiceChoiceField AddField(QWidget* dlg, QGridLayout* grid, int row, int textId, int editId, int spinId, int lo,
                          int hi, const std::function<void()>& userChange)
{
    // The record is a local returned by value, so the handlers below capture the edit pointer and
    // copies of the range, not the record itself.
    VoiceChoiceField f;
    f.minimum = lo;
    f.maximum = hi;
    grid->addWidget(MakeLabel(dlg, textId), row, 0);
    f.edit = MakeCtrl<QLineEdit>(dlg, editId);
    f.edit->setMaximumWidth(60);
    FitValueField(f.edit, QString::number(hi));
    grid->addWidget(f.edit, row, 1);
    f.spin = MakeCtrl<CUpDownButtons>(dlg, spinId);
    grid->addWidget(f.spin, row, 2);
    QLineEdit* edit = f.edit;
    QObject::connect(f.spin, &CUpDownButtons::stepped, dlg, [edit, lo, hi, userChange](int direction) {
        // Text that is no number counts as 0 before the step. With a range of 1 to 16 an empty
        // field becomes 1 on either button: 0 + 1 is 1, and 0 - 1 is clamped up to 1.
        edit->setText(QString::number(std::clamp(edit->text().toInt() + direction, lo, hi)));
        // setText does not raise textEdited, so a step has to report the change itself.
        if (userChange) userChange();
    });
    if (userChange) QObject::connect(f.edit, &QLineEdit::textEdited, dlg, [userChange] { userChange(); });
    return f;
}

// The field's number, when it is one of its range.
bool FieldValue(const VoiceChoiceField& f, int& value)
{
    bool ok = false;
    // On text that is no number toInt leaves 0 in the value; a number outside the range is left
    // there as it is. Callers may use the value only after a true answer.
    value = f.edit->text().trimmed().toInt(&ok);
    return ok && value >= f.minimum && value <= f.maximum;
}

// The range message for a field that fails, its edit taking the focus.
bool CheckField(CKwtApp& app, const VoiceChoiceField& f, int& value)
{
    if (FieldValue(f, value)) return true;
    app.AppMessageBox(msg::kIntRange, {f.minimum, f.maximum});
    f.edit->setFocus();
    f.edit->selectAll();
    return false;
}

// Puts OK and Cancel across the three columns of the fields and hands back OK, which Voice Change
// switches on and off; Voice Index ignores it.
QPushButton* AddButtons(QDialog* dlg, QGridLayout* grid, int row)
{
    QPushButton* ok = nullptr;
    grid->addLayout(MakeOkCancelRow(dlg, &ok), row, 0, 1, 3);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------

CVoiceIndexDlg::CVoiceIndexDlg(CKwtApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    SetCtrlId(this, vdlg::kVoiceIndexDialog);
    setWindowTitle(DlgText(str::kVoiceIndexTitle));
    auto* grid = new QGridLayout(this);
    // No change handler is given, so the index is checked when OK is pressed and not while typing.
    m_index = AddField(this, grid, 0, str::kVoiceIndexIndex, vdlg::kVoiceIndexEdit, vdlg::kVoiceIndexSpin, 1,
                       MaxIndex(app.GetZRMode()), nullptr);
    AddButtons(this, grid, 1);
}

int CVoiceIndexDlg::MaxIndex(ChipMode chipMode)
{
    if (chipMode == chip::kZr1) return 8;
    if (chipMode == chip::kZr2) return 16;
    return 128;
}

void CVoiceIndexDlg::InitDialog()
{
    // The maximum is taken again here because the chip mode may differ from the one at
    // construction.
    m_index.maximum = MaxIndex(m_app.GetZRMode());
    int index = 0;
    if (CZR1Doc* doc = m_app.GetDocument()) index = doc->GetChannelVamIndex(m_channel);
    // The document counts entries from 0 and the field from 1: entry 0 shows as 1, and accept
    // takes the 1 off again.
    m_index.edit->setText(QString::number(index + 1));
    m_index.edit->selectAll();
}

int CVoiceIndexDlg::DoModal()
{
    InitDialog();
    return exec() == QDialog::Accepted ? 1 : 0;
}

void CVoiceIndexDlg::accept()
{
    int index = 0;
    if (!CheckField(m_app, m_index, index)) return;
    CZR1Doc* doc = m_app.GetDocument();
    // Returning before QDialog::accept leaves the dialog open.
    if (!doc) return;
    const int entry = index - 1;
    // An entry whose program reads 255 first gets the channel's own bank and program with drum
    // note 0. These are read before the channel is pointed at the entry. Index 3 means entry 2
    // here.
    if (doc->GetVamProgram(entry) == 255)
        doc->AssignVoice(entry, doc->GetChannelBankMSB(m_channel), doc->GetChannelBankLSB(m_channel),
                         doc->GetChannelProgram(m_channel), 0);
    doc->SetChannelVamIndex(m_channel, entry);
    doc->SetModified(0);
    QDialog::accept();
}

// ---------------------------------------------------------------------------

CVoiceChangeDlg::CVoiceChangeDlg(CKwtApp& app, QWidget* parent, IEditorHost* host)
    : QDialog(parent), m_app(app), m_host(host)
{
    SetCtrlId(this, vdlg::kVoiceChangeDialog);
    setWindowTitle(DlgText(str::kVoiceChangeTitle));
    auto* grid = new QGridLayout(this);
    auto changed = [this] {
        if (!m_filling) Validate();
    };
    m_fields[kMsb] = AddField(this, grid, 0, str::kVoiceChangeMsb, vdlg::kVoiceChangeMsb, vdlg::kVoiceChangeMsbSpin,
                              0, 255, changed);
    m_fields[kLsb] = AddField(this, grid, 1, str::kVoiceChangeLsb, vdlg::kVoiceChangeLsb, vdlg::kVoiceChangeLsbSpin,
                              0, 255, changed);
    m_fields[kPch] = AddField(this, grid, 2, str::kVoiceChangePch, vdlg::kVoiceChangePch, vdlg::kVoiceChangePchSpin,
                              0, 127, changed);
    m_fields[kNote] = AddField(this, grid, 3, str::kVoiceChangeNote, vdlg::kVoiceChangeNote,
                               vdlg::kVoiceChangeNoteSpin, 0, 127, changed);
    m_ok = AddButtons(this, grid, 4);
}

void CVoiceChangeDlg::EnableNote(bool on)
{
    m_fields[kNote].edit->setEnabled(on);
    m_fields[kNote].spin->setEnabled(on);
}

void CVoiceChangeDlg::InitDialog()
{
    m_filling = true;
    CZR1Doc* doc = m_app.GetDocument();
    const int values[kFieldCount] = {doc ? doc->GetVamBankMSB(m_entry) : 0, doc ? doc->GetVamBankLSB(m_entry) : 0,
                                     doc ? doc->GetVamProgram(m_entry) : 0, doc ? doc->GetVamDrumKey(m_entry) : 0};
    // Without a document the four fields show 0.
    for (int n = 0; n < kFieldCount; ++n) m_fields[n].edit->setText(QString::number(values[n]));
    const ChipMode mode = m_app.GetZRMode();
    auto enable = [this](int n, bool on) {
        m_fields[n].edit->setEnabled(on);
        m_fields[n].spin->setEnabled(on);
    };
    // Fields the chip mode does not use are closed: ZR-1 leaves the program, ZR-2 the bank MSB and
    // the program. In the third case the note field opens for bank 125, closes for bank 124 and
    // stays as it is for other banks.
    if (mode == chip::kZr1) {
        enable(kMsb, false);
        enable(kLsb, false);
        enable(kNote, false);
    } else if (mode == chip::kZr2) {
        enable(kLsb, false);
        enable(kNote, false);
    } else if (chip::IsZr35(mode)) {
        if (values[kMsb] == 125) EnableNote(true);
        else if (values[kMsb] == 124) EnableNote(false);
    }
    m_filling = false;
    // Filling the fields runs no check, so OK gets its first state here.
    Validate();
}

int CVoiceChangeDlg::DoModal()
{
    InitDialog();
    return exec() == QDialog::Accepted ? 1 : 0;
}

bool CVoiceChangeDlg::ReadFields(int values[kFieldCount]) const
{
    bool all = true;
    // FieldValue stands on the left of && so that a bad field does not stop the later ones from
    // being read.
    for (int n = 0; n < kFieldCount; ++n) all = FieldValue(m_fields[n], values[n]) && all;
    return all;
}

// Sets OK from the fields after a change by the user and once when the dialog opens. The bank
// rules act through this button; accept repeats just the range checks.
void CVoiceChangeDlg::Validate()
{
    int v[kFieldCount] = {};
    const bool valid = ReadFields(v);
    const ChipMode mode = m_app.GetZRMode();
    if (mode == chip::kZr2) {
        if (valid) {
            CZR1Doc* doc = m_app.GetDocument();
            // OK needs a library voice for this bank MSB and program, and the document's consent
            // to put it in the entry.
            const CZR2FmVoice* voice = m_app.GetVoiceLibrary().GetZR2Voice(unsigned(v[kMsb]), unsigned(v[kPch]));
            m_ok->setEnabled(doc && voice && doc->CheckVoiceForSlot(m_entry, *voice));
        } else {
            m_ok->setEnabled(!m_host || m_host->IsStopped());
        }
    } else if (chip::IsZr35(mode) && valid) {
        // Bank 0 and bank 125 need an LSB of 0, bank 124 takes any LSB. So 125 with LSB 0 switches
        // OK on, 125 with LSB 1 switches it off, and MSB 5 switches it off whatever the LSB.
        switch (v[kMsb]) {
        case 0: m_ok->setEnabled(v[kLsb] == 0); break;
        case 124:
            EnableNote(false);
            m_ok->setEnabled(true);
            break;
        case 125:
            EnableNote(true);
            m_ok->setEnabled(v[kLsb] == 0);
            break;
        default: m_ok->setEnabled(false); break;
        }
    }
}

void CVoiceChangeDlg::accept()
{
    int v[kFieldCount] = {};
    // The first failing field gives the message and the focus; the document is written after the
    // four have passed.
    for (int n = 0; n < kFieldCount; ++n)
        if (!CheckField(m_app, m_fields[n], v[n])) return;
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    doc->AssignVoice(m_entry, v[kMsb], v[kLsb], v[kPch], v[kNote]);
    doc->SetModified(0);
    QDialog::accept();
}
