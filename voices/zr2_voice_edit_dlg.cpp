/*
 * Edits a private copy of an FM voice, m_voice, through sliders, radio buttons, check boxes and an
 * operator tab strip. A load call fills the copy first; then DoModal prepares the controls, shows
 * the voice and runs the dialog. The voice-wide fields are on view throughout, while one set of
 * operator controls serves whichever tab is selected, with m_shownOp telling whose values they
 * hold. SaveControls carries the controls into the copy, and accept hands the copy to the document
 * or the library. The m_showing flag marks changes made by the code itself, so that they are not
 * taken for user edits.
 */
#include "voices/zr2_voice_edit_dlg.h"

#include "app/control_ids.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"
#include "voices/fm_voice_dialog_ids.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

const char* const kLfoTexts[4] = {"1.9", "4.2", "6.1", "7.2"};
const char* const kFbTexts[8] = {"0", "(pi)/16", "(pi)/8", "(pi)/4", "(pi)/2", "pi", "2*(pi)", "4*(pi)"};
// Indexed by the raw value, not a formula: 0 gives "1/2" and 1 to 10 give the number itself, but
// 11 repeats "10", 12 and 13 both give "12", and 14 and 15 both give "15". A text therefore cannot
// be turned back into its raw value.
const char* const kMultiTexts[16] = {"1/2", "1", "2", "3", "4", "5", "6", "7",
                                     "8",   "9", "10", "10", "12", "12", "15", "15"};
// Entries 0 to 3 have no figure. From 4 on, the figure halves every four steps: 41536.90 at 4,
// 20768.45 at 8, 10384.23 at 12.
const char* const kRateTexts[16] = {"-",        "-",        "-",        "-",        "41536.90", "33229.52",
                                    "27691.27", "23735.37", "20768.45", "16614.76", "13845.63", "11867.69",
                                    "10384.23", "8307.38",  "6922.82",  "5933.84"};
// Laid out like the rate table, with its own figures: 2842.12 at 4, 1421.06 at 8, 710.53 at 12.
const char* const kArTexts[16] = {"-",       "-",       "-",       "-",       "2842.12", "2273.70",
                                  "1894.75", "1624.07", "1421.06", "1136.85", "947.37",  "812.04",
                                  "710.53",  "568.42",  "473.69",  "406.02"};
// The order is that of the raw values and does not rise steadily: 1 gives 3.0 and 2 gives 1.5.
// Sorting the entries would mislabel the slider.
const char* const kKslTexts[4] = {"0", "3.0", "1.5", "6.0"};
const char* const kDvbTexts[4] = {"3.4", "6.7", "13.5", "26.8"};
const char* const kDamTexts[4] = {"1.3", "2.8", "5.8", "11.8"};

QString FromTable(const char* const* table, int count, int v)
{
    // A value outside the table gives an empty text instead of reading past the array.
    return v >= 0 && v < count ? QString::fromLatin1(table[v]) : QString();
}

// A picture of the program's by id; empty while the program has none.
QPixmap PictureById(int id) { return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(id)); }

// String ids for the four BO buttons, in the order of the BO value: the index here is the number
// that SaveControls stores.
const int kBoTexts[4] = {str::kZr2Bo0, str::kFmKeyRange0, str::kFmKeyRange1, str::kFmKeyRange2};

} // namespace

QString Zr2LfoText(int v) { return FromTable(kLfoTexts, 4, v); }
QString Zr2FbText(int v) { return FromTable(kFbTexts, 8, v); }
QString Zr2MultiText(int v) { return FromTable(kMultiTexts, 16, v); }
QString Zr2RateText(int v) { return FromTable(kRateTexts, 16, v); }
QString Zr2ArText(int v) { return FromTable(kArTexts, 16, v); }
// Linear, so no table is needed: 5 gives "15.00" and the slider's top value 15 gives "45.00".
QString Zr2SlText(int v) { return QString::asprintf("%.2f", v * 3.0); }
// Steps of 0.75: 10 gives "7.50" and the slider's top value 63 gives "47.25".
QString Zr2TlText(int v) { return QString::asprintf("%.2f", v * 0.75); }
QString Zr2KslText(int v) { return FromTable(kKslTexts, 4, v); }
QString Zr2DvbText(int v) { return FromTable(kDvbTexts, 4, v); }
QString Zr2DamText(int v) { return FromTable(kDamTexts, 4, v); }

CZR2VoiceEditDlg::CZR2VoiceEditDlg(CKwtApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    SetCtrlId(this, vdlg::kZr2Dialog);
    setWindowTitle(DlgText(str::kFmVoiceEditTitle));
    // Without a document LoadVoice leaves the voice alone, so it has to start out cleared.
    m_voice.Clear();
    BuildControls();
}

// Must run before InitDialog, which reads the mode and the voice. The entry number is kept because
// accept writes back to the same entry.
void CZR2VoiceEditDlg::LoadVoice(int entry)
{
    m_mode = 0;
    m_entry = entry;
    if (CZR1Doc* doc = m_app.GetDocument()) doc->GetVamZr2Voice(m_voice, entry);
}

void CZR2VoiceEditDlg::LoadLibraryVoice(int bank, int program, bool writable)
{
    m_mode = 1;
    m_libBank = bank;
    m_libProgram = program;
    m_writable = writable;
    // The library's voice is copied, so edits stay in the dialog until accept. When the library
    // returns no voice, m_voice keeps its previous contents, though the bank and program are
    // already set as the target.
    if (CZR2FmVoice* v = m_app.GetVoiceLibrary().GetZR2Voice(unsigned(bank), unsigned(program))) m_voice = *v;
}

void CZR2VoiceEditDlg::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    // Makes a slider running from 0 to hi and, unless textId is 0, the label for its value text.
    // Both pointers are handed back through references to the members. Each move by the user saves
    // all controls at once, which also refreshes the texts.
    auto slider = [this](QWidget* parent, int id, int textId, int hi, QSlider*& s, QLabel*& t) {
        s = MakeCtrl<QSlider>(parent, id);
        s->setOrientation(Qt::Horizontal);
        s->setRange(0, hi);
        s->setMinimumWidth(90);
        t = textId ? MakeCtrl<QLabel>(parent, textId) : nullptr;
        if (t) {
            t->setMinimumWidth(60);
            t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        connect(s, &QSlider::valueChanged, this, [this] {
            if (m_showing) return;
            SaveControls(false);
        });
    };

    // Voice-wide fields.
    auto* head = new QGridLayout;
    head->addWidget(MakeLabel(this, str::kZr2BankNo), 0, 0);
    m_bankNo = MakeCtrl<QLineEdit>(this, vdlg::kZr2BankNo);
    m_bankNo->setReadOnly(true);
    head->addWidget(m_bankNo, 0, 1);
    head->addWidget(MakeLabel(this, str::kZr2ProgramNo), 0, 2);
    m_programNo = MakeCtrl<QLineEdit>(this, vdlg::kZr2ProgramNo);
    m_programNo->setReadOnly(true);
    head->addWidget(m_programNo, 0, 3);
    head->addWidget(MakeLabel(this, str::kFmVoiceNumber), 1, 0);
    m_voiceNo = MakeCtrl<QLineEdit>(this, vdlg::kZr2VoiceNo);
    head->addWidget(m_voiceNo, 1, 1);
    m_voiceNoSpin = MakeCtrl<CUpDownButtons>(this, vdlg::kZr2VoiceNoSpin);
    head->addWidget(m_voiceNoSpin, 1, 2);
    connect(m_voiceNoSpin, &CUpDownButtons::stepped, this, [this](int direction) {
        // Text that is not a number counts as 0, and the clamp keeps the result within 1 to 16, so
        // a step up from 16 stays at 16. Setting the text does not save; the number reaches the
        // voice with the next SaveControls.
        m_voiceNo->setText(QString::number(std::clamp(m_voiceNo->text().toInt() + direction, 1, 16)));
    });
    head->addWidget(MakeLabel(this, str::kFmVoiceName), 1, 3);
    m_name = MakeCtrl<QLineEdit>(this, vdlg::kZr2Name);
    m_name->setMaxLength(CZR2FmVoice::kNameSize);
    head->addWidget(m_name, 1, 4);
    head->addWidget(MakeLabel(this, str::kZr2Lfo), 2, 0);
    slider(this, vdlg::kZr2Lfo, vdlg::kZr2LfoText, 3, m_lfo, m_lfoText);
    head->addWidget(m_lfo, 2, 1, 1, 2);
    head->addWidget(m_lfoText, 2, 3);
    head->addWidget(MakeLabel(this, str::kZr2Fb), 3, 0);
    slider(this, vdlg::kZr2Fb, vdlg::kZr2FbText, 7, m_fb, m_fbText);
    head->addWidget(m_fb, 3, 1, 1, 2);
    head->addWidget(m_fbText, 3, 3);
    top->addLayout(head);

    // Qt makes radio buttons with the same parent exclusive, so the BO buttons and the operator
    // count buttons need separate group boxes; under one parent, choosing a count would clear the
    // BO choice.
    auto* boBox = new QGroupBox(DlgText(str::kZr2Bo), this);
    auto* boRow = new QHBoxLayout(boBox);
    for (int n = 0; n < 4; ++n) {
        m_bo[n] = MakeCtrl<QRadioButton>(boBox, vdlg::kZr2Bo0 + n);
        m_bo[n]->setText(DlgText(kBoTexts[n]));
        boRow->addWidget(m_bo[n]);
    }
    top->addWidget(boBox);

    auto* algBox = new QGroupBox(DlgText(str::kZr2Alg), this);
    auto* algRow = new QHBoxLayout(algBox);
    m_twoOp = MakeCtrl<QRadioButton>(algBox, vdlg::kZr2TwoOp);
    m_twoOp->setText(DlgText(str::kZr2TwoOp));
    m_fourOp = MakeCtrl<QRadioButton>(algBox, vdlg::kZr2FourOp);
    m_fourOp->setText(DlgText(str::kZr2FourOp));
    algRow->addWidget(m_twoOp);
    algRow->addWidget(m_fourOp);
    QLabel* none = nullptr;
    // The algorithm is shown as a picture, so there is no value label and the label pointer is
    // thrown away. The top value of 1 is provisional: ShowVoice and OnOperatorCount set it to 1 or
    // 3 by the operator count.
    slider(algBox, vdlg::kZr2Alg, 0, 1, m_alg, none);
    algRow->addWidget(m_alg);
    m_algPicture = MakeCtrl<QLabel>(algBox, vdlg::kZr2AlgPicture);
    algRow->addWidget(m_algPicture);
    // The clicked signal comes from the user only, not from setChecked, so showing a voice does
    // not run the operator count change.
    connect(m_twoOp, &QRadioButton::clicked, this, [this] { OnOperatorCount(2); });
    connect(m_fourOp, &QRadioButton::clicked, this, [this] { OnOperatorCount(4); });
    top->addWidget(algBox);

    // The operator of the selected tab.
    m_tabs = MakeCtrl<QTabBar>(this, vdlg::kZr2Tab);
    top->addWidget(m_tabs);
    auto* opBox = new QGroupBox(this);
    auto* og = new QGridLayout(opBox);
    struct Row {
        int label, id, textId, hi;
        QSlider** s;
        QLabel** t;
    };
    // One entry per operator slider: caption, control id, value label id, top raw value, and the
    // addresses of the members to fill. The order here is the order of the rows on screen.
    const Row rows[] = {
        {str::kZr2Multi, vdlg::kZr2Multi, vdlg::kZr2MultiText, 15, &m_multi, &m_multiText},
        {str::kFmAr, vdlg::kZr2Ar, vdlg::kZr2ArText, 15, &m_ar, &m_arText},
        {str::kFmDr, vdlg::kZr2Dr, vdlg::kZr2DrText, 15, &m_dr, &m_drText},
        {str::kFmSl, vdlg::kZr2Sl, vdlg::kZr2SlText, 15, &m_sl, &m_slText},
        {str::kFmRr, vdlg::kZr2Rr, vdlg::kZr2RrText, 15, &m_rr, &m_rrText},
        {str::kFmTl, vdlg::kZr2Tl, vdlg::kZr2TlText, 63, &m_tl, &m_tlText},
        {str::kZr2Ksl, vdlg::kZr2Ksl, vdlg::kZr2KslText, 3, &m_ksl, &m_kslText},
        {str::kZr2Dvb, vdlg::kZr2Dvb, vdlg::kZr2DvbText, 3, &m_dvb, &m_dvbText},
        {str::kZr2Dam, vdlg::kZr2Dam, vdlg::kZr2DamText, 3, &m_dam, &m_damText},
        {str::kZr2Ws, vdlg::kZr2Ws, vdlg::kZr2WsText, 7, &m_ws, &m_wsText},
    };
    int r = 0;
    for (const Row& row : rows) {
        og->addWidget(MakeLabel(opBox, row.label), r, 0);
        slider(opBox, row.id, row.textId, row.hi, *row.s, *row.t);
        og->addWidget(*row.s, r, 1);
        og->addWidget(*row.t, r, 2);
        ++r;
    }
    m_wsPicture = MakeCtrl<QLabel>(opBox, vdlg::kZr2WsPicture);
    // After the loop r is one past the last row, so r - 1 is the WS row. WS must stay last in the
    // table for its picture to appear beside it.
    og->addWidget(m_wsPicture, r - 1, 3);
    auto* checks = new QHBoxLayout;
    const std::pair<QCheckBox**, std::pair<int, int>> boxes[] = {
        {&m_vib, {vdlg::kZr2Vib, str::kZr2Vib}}, {&m_egt, {vdlg::kZr2Egt, str::kZr2Egt}},
        {&m_sus, {vdlg::kZr2Sus, str::kZr2Sus}}, {&m_ksr, {vdlg::kZr2Ksr, str::kZr2Ksr}},
        {&m_am, {vdlg::kZr2Am, str::kZr2Am}},
    };
    for (const auto& b : boxes) {
        *b.first = MakeCtrl<QCheckBox>(opBox, b.second.first);
        (*b.first)->setText(DlgText(b.second.second));
        checks->addWidget(*b.first);
    }
    og->addLayout(checks, r, 0, 1, 4);
    top->addWidget(opBox);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });

    top->addLayout(MakeOkCancelRow(this, &m_ok));
}

// Adds or removes tabs at the end until there are count of them; tab index n stands for operator n
// + 1.
void CZR2VoiceEditDlg::SetTabs(int count)
{
    // QTabBar reports a current change when the first tab is added or the current one is removed,
    // and that must not trigger a save. The old flag is restored rather than cleared because
    // InitDialog calls this with the flag already set.
    const bool was = m_showing;
    m_showing = true;
    while (m_tabs->count() > count) m_tabs->removeTab(m_tabs->count() - 1);
    while (m_tabs->count() < count) m_tabs->addTab(DlgText(str::kZr2Operator, m_tabs->count() + 1));
    m_showing = was;
}

// Needs a loaded voice, since the number of tabs comes from it. Controls are only disabled here,
// not enabled again, so the mode and the writable flag must be settled beforehand.
void CZR2VoiceEditDlg::InitDialog()
{
    m_showing = true;
    SetTabs(m_voice.GetOperatorCount());
    m_tabs->setCurrentIndex(0);
    m_shownOp = 1;
    m_showing = false;
    // A voice assign map entry keeps its voice number; only a library voice can have it changed
    // here.
    if (m_mode == 0) {
        m_voiceNo->setEnabled(false);
        m_voiceNoSpin->setEnabled(false);
    }
    if (!m_writable) {
        // The tab strip is not in this list, so all operators of a read-only voice can still be
        // looked through.
        QWidget* const controls[] = {m_voiceNo, m_voiceNoSpin, m_name,  m_lfo, m_fb,  m_bo[0], m_bo[1],
                                     m_bo[2],   m_bo[3],       m_twoOp, m_fourOp, m_alg, m_multi, m_rr,
                                     m_dr,      m_ar,          m_sl,    m_tl,  m_ksl, m_dvb, m_dam,
                                     m_ws,      m_vib,         m_egt,   m_sus, m_ksr, m_am,  m_ok};
        for (QWidget* w : controls) w->setEnabled(false);
    }
    ShowVoice();
}

int CZR2VoiceEditDlg::DoModal()
{
    InitDialog();
    // A voice number out of range makes accept return early, which leaves the dialog open and exec
    // still running.
    return exec() == QDialog::Accepted ? 1 : 0;
}

// Fills the voice-wide controls, then lets ShowOperator fill the rest for the current tab and
// refresh the texts.
void CZR2VoiceEditDlg::ShowVoice()
{
    m_showing = true;
    m_bankNo->setText(QString::number(m_voice.GetBankNo()));
    m_programNo->setText(QString::number(m_voice.GetProgramNo()));
    // The voice holds the number from 0 and the field shows it from 1: a stored 9 appears as 10,
    // and SaveControls takes the 1 off again.
    m_voiceNo->setText(QString::number(m_voice.GetVoiceNo() + 1));
    m_name->setText(AnsiToQt(m_voice.GetName()));
    m_lfo->setValue(m_voice.GetLFO());
    m_fb->setValue(m_voice.GetFB());
    // The mask keeps the index within the four buttons.
    m_bo[m_voice.GetBO() & 3]->setChecked(true);
    const bool four = m_voice.GetOperatorCount() == 4;
    (four ? m_fourOp : m_twoOp)->setChecked(true);
    // The range has to come before the value: a slider still limited to 1 would cut algorithm 3 of
    // a 4-operator voice down to 1.
    m_alg->setRange(0, four ? 3 : 1);
    m_alg->setValue(m_voice.GetALG() & 3);
    m_showing = false;
    ShowOperator(m_tabs->currentIndex() + 1);
}

void CZR2VoiceEditDlg::ShowOperator(int op)
{
    // Without the flag, the first setValue would run SaveControls with m_shownOp already on the
    // new operator and copy the previous operator's remaining slider values into it.
    m_showing = true;
    m_shownOp = op;
    m_multi->setValue(m_voice.GetOpMULTI(op));
    m_rr->setValue(m_voice.GetOpRR(op));
    m_dr->setValue(m_voice.GetOpDR(op));
    m_ar->setValue(m_voice.GetOpAR(op));
    m_sl->setValue(m_voice.GetOpSL(op));
    m_tl->setValue(m_voice.GetOpTL(op));
    m_ksl->setValue(m_voice.GetOpKSL(op));
    m_dvb->setValue(m_voice.GetOpDVB(op));
    m_dam->setValue(m_voice.GetOpDAM(op));
    m_ws->setValue(m_voice.GetOpWS(op));
    m_vib->setChecked(m_voice.GetOpVIB(op));
    m_egt->setChecked(m_voice.GetOpEGT(op));
    m_sus->setChecked(m_voice.GetOpSUS(op));
    m_ksr->setChecked(m_voice.GetOpKSR(op));
    m_am->setChecked(m_voice.GetOpAM(op));
    m_showing = false;
    // The slider signals were ignored above, so the texts and pictures must be brought up to date
    // here.
    RefreshTexts();
}

void CZR2VoiceEditDlg::RefreshTexts()
{
    m_lfoText->setText(Zr2LfoText(m_lfo->value()));
    m_fbText->setText(Zr2FbText(m_fb->value()));
    m_multiText->setText(Zr2MultiText(m_multi->value()));
    m_rrText->setText(Zr2RateText(m_rr->value()));
    m_drText->setText(Zr2RateText(m_dr->value()));
    m_arText->setText(Zr2ArText(m_ar->value()));
    m_slText->setText(Zr2SlText(m_sl->value()));
    m_tlText->setText(Zr2TlText(m_tl->value()));
    m_kslText->setText(Zr2KslText(m_ksl->value()));
    m_dvbText->setText(Zr2DvbText(m_dvb->value()));
    m_damText->setText(Zr2DamText(m_dam->value()));
    m_wsText->setText(QString::asprintf("%u", unsigned(m_ws->value())));
    // Taken from the button and not from the voice: in library mode a click on the other count can
    // get here before the voice has been converted.
    const bool four = m_fourOp->isChecked();
    // Picture ids run on from a base for each operator count, so the algorithm value is simply
    // added: value 2 with four operators gives kZr2AlgBitmap4 + 2. The WS pictures work the same
    // way with 0 to 7.
    m_algPicture->setPixmap(PictureById((four ? vdlg::kZr2AlgBitmap4 : vdlg::kZr2AlgBitmap2) + m_alg->value()));
    m_wsPicture->setPixmap(PictureById(vdlg::kZr2WsBitmap + m_ws->value()));
}

// Checks the voice number before anything is written, so a false return leaves the voice
// untouched. On success it stores the voice-wide fields and the one operator on view; the other
// operators were stored when their tabs were left.
bool CZR2VoiceEditDlg::SaveControls(bool showMessage)
{
    bool ok = false;
    const int number = m_voiceNo->text().toInt(&ok);
    if (!ok || number < 1 || number > 16) {
        // Saves set off by a slider, a tab or the operator count pass false, so that a half-typed
        // number does not bring up a message box; only OK reports it.
        if (showMessage) {
            m_app.AppMessageBox(msg::kIntRange, {1, 16});
            m_voiceNo->setFocus();
        }
        return false;
    }
    m_voice.SetBankNo(m_bankNo->text().toUInt());
    m_voice.SetProgramNo(m_programNo->text().toUInt());
    m_voice.SetVoiceNo(unsigned(number - 1));
    // The edit field limits characters, but the voice's name is limited in bytes, and one
    // character may need more than one byte, hence the second cut after conversion.
    m_voice.SetNameText(CutAnsiBytes(QtToAnsi(m_name->text()), CZR2FmVoice::kNameSize).c_str());
    m_voice.SetLFO(unsigned(m_lfo->value()));
    m_voice.SetFB(unsigned(m_fb->value()));
    for (int n = 0; n < 4; ++n)
        if (m_bo[n]->isChecked()) m_voice.SetBO(unsigned(n));
    m_voice.SetALG(unsigned(m_alg->value()));
    // The chosen operator count reaches the voice through this call, which follows SetALG so that
    // it works on the slider's current value.
    m_voice.ConvertAlgorithm(m_fourOp->isChecked() ? 4 : 2);
    // Uses m_shownOp and not the current tab: when OnTabChanged runs, the tab strip has already
    // moved on while the controls still hold the old operator's values.
    const int op = m_shownOp;
    m_voice.SetOpMULTI(op, unsigned(m_multi->value()));
    m_voice.SetOpRR(op, unsigned(m_rr->value()));
    m_voice.SetOpDR(op, unsigned(m_dr->value()));
    m_voice.SetOpAR(op, unsigned(m_ar->value()));
    m_voice.SetOpSL(op, unsigned(m_sl->value()));
    m_voice.SetOpTL(op, unsigned(m_tl->value()));
    m_voice.SetOpKSL(op, unsigned(m_ksl->value()));
    m_voice.SetOpDVB(op, unsigned(m_dvb->value()));
    m_voice.SetOpDAM(op, unsigned(m_dam->value()));
    m_voice.SetOpWS(op, unsigned(m_ws->value()));
    m_voice.SetOpVIB(op, m_vib->isChecked());
    m_voice.SetOpEGT(op, m_egt->isChecked());
    m_voice.SetOpSUS(op, m_sus->isChecked());
    m_voice.SetOpKSR(op, m_ksr->isChecked());
    m_voice.SetOpAM(op, m_am->isChecked());
    RefreshTexts();
    return true;
}

void CZR2VoiceEditDlg::OnTabChanged(int index)
{
    // An index of -1 means that the tab strip has no current tab.
    if (m_showing || index < 0) return;
    // The operator shown so far is kept before the new one is shown.
    SaveControls(false);
    ShowOperator(index + 1);
}

// The radio button has already switched when this runs, so a save made here converts the voice to
// the new count.
void CZR2VoiceEditDlg::OnOperatorCount(int count)
{
    if (m_mode == 0) SaveControls(false);
    if (count == 2) {
        // Narrowing the range pulls a value of 2 or 3 down to 1, which emits valueChanged and so
        // saves the controls as well.
        m_alg->setRange(0, 1);
        if (m_tabs->count() == 4) {
            // Must come before the tabs are removed. With operator 3 or 4 selected, this goes
            // through OnTabChanged and puts operator 2 into the controls; SetTabs silences that
            // signal, so m_shownOp would otherwise stay on an operator whose tab is gone.
            if (m_tabs->currentIndex() >= 2) m_tabs->setCurrentIndex(1);
            SetTabs(2);
        }
    } else {
        m_alg->setRange(0, 3);
        if (m_tabs->count() == 2) SetTabs(4);
    }
    if (m_mode == 0) {
        // Saved again after the range and tabs have settled, so that the document checks the voice
        // as it now stands. OK is available only if the voice is writable and the document accepts
        // it for this entry.
        SaveControls(false);
        CZR1Doc* doc = m_app.GetDocument();
        m_ok->setEnabled(m_writable && doc && doc->CheckVoiceForSlot(m_entry, m_voice));
    }
    RefreshTexts();
    m_tabs->update();
}

void CZR2VoiceEditDlg::accept()
{
    // Saves once more because the name, voice number, BO buttons and check boxes do not save on
    // their own when changed.
    if (!SaveControls(true)) return;
    if (m_mode == 0) {
        if (CZR1Doc* doc = m_app.GetDocument()) doc->SetVamZr2Voice(m_entry, m_voice);
    } else {
        CVoiceLibrary& library = m_app.GetVoiceLibrary();
        // Looked up and compared before the store below, which may replace the voice this pointer
        // refers to.
        const CZR2FmVoice* old = library.GetZR2List().Find(unsigned(m_libBank), unsigned(m_libProgram));
        CZR2FmVoice stored = m_voice;
        // The comparison copy gets the target's bank and program, so that a difference in those
        // numbers alone does not count as an edit.
        stored.SetBankNo(unsigned(m_libBank));
        stored.SetProgramNo(unsigned(m_libProgram));
        // A slot that held no voice counts as changed. Otherwise kSize bytes are compared,
        // starting at the name, so pressing OK without an edit does not mark the library as
        // modified.
        const bool changed = !old || std::memcmp(old->GetNameBytes(), stored.GetNameBytes(), CZR2FmVoice::kSize) != 0;
        // The voice goes back where it was read from; a changed library must
        // be offered for saving at exit.
        library.SetZR2Voice(unsigned(m_libBank), unsigned(m_libProgram), m_voice);
        if (changed) library.SetModified(1);
    }
    QDialog::accept();
}
