/*
 * Builds and runs a modal dialog that edits one two-operator FM voice record, either in place in a
 * library bank or as a private copy of a voice assign map entry. InitDialog must run before the
 * dialog is shown; it picks the voice, and ShowVoice unpacks the record into the controls.
 * SaveIntoVoice packs the controls back into the same record, and it runs on OK, before an
 * audition, and when focus enters the bank list or number edit. m_number, m_bank and m_entry
 * decide which record is meant, while m_showing stops the handlers from reacting to changes the
 * dialog makes itself. Audition plays from the stored record, so it depends on that save having
 * happened first.
 */
#include "voices/zr1_voice_edit_dlg.h"

#include "app/command_ids.h"
#include "app/command_router.h"
#include "app/control_ids.h"
#include "app/dialog_support.h"
#include "app/editor_host.h"
#include "app/kwt_app.h"
#include "app/multi_column_combo.h"
#include "app/zr1_voice_slot.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"
#include "voices/fm_voice_dialog_ids.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// The mask is unshifted: a reader shifts the word right first, a writer shifts the masked value
// left.
struct FieldBits {
    int shift;
    unsigned mask;
};

// Indexed by int(Zr1Field), so the rows must stay in the enum's order. Together the fields fill
// the 32 bits without overlap; AR, for example, takes bits 14 to 17 and TL bits 4 to 9.
constexpr FieldBits kFieldBits[kZr1FieldCount] = {
    {29, 7},  // MULTI
    {28, 1},  // VIB
    {27, 1},  // EGT
    {26, 1},  // SUS
    {22, 15}, // RR
    {18, 15}, // DR
    {14, 15}, // AR
    {10, 15}, // SL
    {4, 63},  // TL
    {3, 1},   // WAVE
    {0, 7},   // FL
};

const char* const kMultTexts[8] = {"1/2", "1", "2", "3", "4", "5", "6", "7"};
// Entry 0 is a placeholder that the dialog does not reach for AR, because the AR sliders start at
// 1.
const char* const kArTexts[16] = {"---",    "38081.68", "19040.84", "9520.42", "4760.21", "2380.10",
                                  "1190.05", "595.03",  "297.51",   "148.76",  "74.38",   "37.19",
                                  "18.59",  "9.30",     "4.65",     "0"};
const char* const kDrTexts[16] = {"---",     "73234.00", "36617.00", "18308.50", "9154.25", "4577.12",
                                  "2288.56", "1144.25",  "572.14",   "286.07",   "143.04",  "71.52",
                                  "35.76",   "17.88",    "8.94",     "4.47"};
const char* const kFlTexts[8] = {"0", "1/16", "1/8", "1/4", "1/2", "1", "2", "4"};

// A value outside the table gives an empty string rather than reading past its end.
QString FromTable(const char* const* table, int count, int v)
{
    return v >= 0 && v < count ? QString::fromLatin1(table[v]) : QString();
}

// Key codes of the board by key index modulo 12 (C# .. C).
constexpr int kKeyCodes[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};

// PC keys of the audition, key index 0..11 (C# .. C).
constexpr int kAuditionKeys[12] = {Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G,
                                   Qt::Key_B, Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M, Qt::Key_Z};

// Same order as kKeyCodes and kAuditionKeys: index 0 is C# and index 11 is C. The three tables
// must change together, or a button's name, its PC key and its note will differ.
const int kNoteNameIds[12] = {str::kFmNoteCs, str::kFmNoteD,  str::kFmNoteDs, str::kFmNoteE,
                              str::kFmNoteF,  str::kFmNoteFs, str::kFmNoteG,  str::kFmNoteGs,
                              str::kFmNoteA,  str::kFmNoteAs, str::kFmNoteB,  str::kFmNoteC};

const int kKeyRangeIds[4] = {str::kFmKeyRange0, str::kFmKeyRange1, str::kFmKeyRange2, str::kFmKeyRange3};

QSlider* MakeSlider(QWidget* parent, int id, int lo, int hi)
{
    auto* s = MakeCtrl<QSlider>(parent, id);
    s->setOrientation(Qt::Horizontal);
    s->setRange(lo, hi);
    s->setMinimumWidth(90);
    return s;
}

QLabel* MakeValueText(QWidget* parent, int id)
{
    auto* l = MakeCtrl<QLabel>(parent, id);
    l->setMinimumWidth(56);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// Any nonzero op selects the carrier word. The shift brings the field down to bit 0 and the mask
// drops the fields above it, so a word with AR 9 holds 9 << 14 and returns 9.
int GetZr1Field(const std::uint8_t* record, int op, Zr1Field f)
{
    const FieldBits& b = kFieldBits[int(f)];
    return int((CFmVoiceBank::GetRecordWord(record, op ? 1 : 0) >> b.shift) & b.mask);
}

// A read-modify-write of one operator word that leaves the other fields alone. The value is masked
// before it is shifted, so an oversized one wraps instead of spilling into its neighbour: TL 70 is
// stored as 70 & 63 = 6.
void SetZr1Field(std::uint8_t* record, int op, Zr1Field f, int value)
{
    const FieldBits& b = kFieldBits[int(f)];
    uint32_t word = CFmVoiceBank::GetRecordWord(record, op ? 1 : 0);
    word &= ~(uint32_t(b.mask) << b.shift);
    word |= (uint32_t(value) & b.mask) << b.shift;
    CFmVoiceBank::SetRecordWord(record, op ? 1 : 0, word);
}

QString Zr1MultText(int v) { return FromTable(kMultTexts, 8, v); }
QString Zr1ArText(int v) { return FromTable(kArTexts, 16, v); }
QString Zr1DrText(int v) { return FromTable(kDrTexts, 16, v); }
QString Zr1SlText(int v) { return QString::number(v * -3); }
// Zero has its own branch because 0 * -0.75 is a negative zero in floating point. Each step is
// 0.75, so 63 reads "-47.25".
QString Zr1TlText(int v) { return v == 0 ? QStringLiteral("0.00") : QString::number(v * -0.75, 'f', 2); }
QString Zr1FlText(int v) { return FromTable(kFlTexts, 8, v); }

// One instance serves the whole process and is handed out by reference, so a function set here
// affects dialogs that already exist: they look it up at each use.
Zr1DialogHost& GetZr1DialogHost()
{
    static Zr1DialogHost host;
    return host;
}

QPixmap DrawNoteLengthPicture(int bitmapId)
{
    // 1218 whole, 1219 sixteenth, 1220 half, 1221 quarter, 1222 eighth.
    int flags = 0;
    bool filled = true, stem = true;
    switch (bitmapId) {
    case 1218: filled = false; stem = false; break;
    case 1220: filled = false; break;
    case 1221: break;
    case 1222: flags = 1; break;
    case 1219: flags = 2; break;
    // An unknown id gives a null pixmap.
    default: return QPixmap();
    }
    QPixmap pm(16, 24);
    // A new QPixmap has undefined contents, so it has to be cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
    p.drawEllipse(QRectF(2, 16, 7, 5));
    if (stem) p.drawLine(QPointF(8.5, 18), QPointF(8.5, 3));
    // Flags hang from the top of the stem, each 4 pixels below the last: the first starts at y =
    // 3, the second at y = 7.
    for (int n = 0; n < flags; ++n) p.drawLine(QPointF(8.5, 3 + 4 * n), QPointF(13, 8 + 4 * n));
    return pm;
}

// ---------------------------------------------------------------------------

CZR1VoiceEditDlg::CZR1VoiceEditDlg(CKwtApp& app, QWidget* parent, IEditorHost* host)
    : QDialog(parent), m_app(app), m_host(host)
{
    SetCtrlId(this, vdlg::kZr1Dialog);
    setWindowTitle(DlgText(str::kFmVoiceEditTitle));
    BuildControls();
}

// Only records the choice; the controls follow when InitDialog runs. Clearing m_entry is what
// leaves entry mode.
void CZR1VoiceEditDlg::SetLibraryVoice(int number, int bank)
{
    m_number = std::clamp(number, 0, 127);
    m_bank = bank ? 1 : 0;
    m_entry = -1;
}

// Zero-based. A negative value means library mode, since IsEntryMode tests m_entry >= 0.
void CZR1VoiceEditDlg::SetVoiceIndex(int entry) { m_entry = entry; }

// Creates one operator's group and stores the widgets in c. The modulator and carrier share the
// layout and differ in control ids and in the FL row.
QWidget* CZR1VoiceEditDlg::BuildOperator(int op, OpControls& c)
{
    auto* box = new QGroupBox(DlgText(op ? str::kFmCarrier : str::kFmModulator), this);
    auto* grid = new QGridLayout(box);
    const bool mod = op == 0;
    c.vib = MakeCtrl<QCheckBox>(box, mod ? vdlg::kZr1ModVib : vdlg::kZr1CarVib);
    c.egt = MakeCtrl<QCheckBox>(box, mod ? vdlg::kZr1ModEgt : vdlg::kZr1CarEgt);
    c.sus = MakeCtrl<QCheckBox>(box, mod ? vdlg::kZr1ModSus : vdlg::kZr1CarSus);
    c.wave = MakeCtrl<QCheckBox>(box, mod ? vdlg::kZr1ModWave : vdlg::kZr1CarWave);
    c.vib->setText(DlgText(str::kFmVibrato));
    c.egt->setText(DlgText(str::kFmEgType));
    c.sus->setText(DlgText(str::kFmSustain));
    c.wave->setText(DlgText(str::kFmWave));
    grid->addWidget(c.vib, 0, 0);
    grid->addWidget(c.egt, 0, 1);
    grid->addWidget(c.sus, 0, 2);
    grid->addWidget(c.wave, 0, 3);
    struct Row {
        int label;
        QSlider** slider;
        QLabel** text;
        int id, textId, lo, hi;
    };
    // Each row gives the label, where to store the slider and its value text, their ids, and the
    // slider range. QSlider clamps to that range, so an AR of 0 in a record is shown as 1 and
    // written back as 1.
    std::vector<Row> rows = {
        {str::kFmAr, &c.ar, &c.arText, mod ? vdlg::kZr1ModAr : vdlg::kZr1CarAr,
         mod ? vdlg::kZr1ModArText : vdlg::kZr1CarArText, 1, 15},
        {str::kFmDr, &c.dr, &c.drText, mod ? vdlg::kZr1ModDr : vdlg::kZr1CarDr,
         mod ? vdlg::kZr1ModDrText : vdlg::kZr1CarDrText, 0, 15},
        {str::kFmRr, &c.rr, &c.rrText, mod ? vdlg::kZr1ModRr : vdlg::kZr1CarRr,
         mod ? vdlg::kZr1ModRrText : vdlg::kZr1CarRrText, 0, 15},
        {str::kFmSl, &c.sl, &c.slText, mod ? vdlg::kZr1ModSl : vdlg::kZr1CarSl,
         mod ? vdlg::kZr1ModSlText : vdlg::kZr1CarSlText, 0, 15},
        {str::kFmTl, &c.tl, &c.tlText, mod ? vdlg::kZr1ModTl : vdlg::kZr1CarTl,
         mod ? vdlg::kZr1ModTlText : vdlg::kZr1CarTlText, 0, 63},
    };
    // The carrier gets no FL slider, so its c.fl and c.flText stay null; code that loops over both
    // operators has to test c.fl.
    if (mod) rows.push_back({str::kFmFl, &c.fl, &c.flText, vdlg::kZr1ModFl, vdlg::kZr1ModFlText, 0, 7});
    int r = 1;
    for (const Row& row : rows) {
        grid->addWidget(MakeLabel(box, row.label), r, 0);
        *row.slider = MakeSlider(box, row.id, row.lo, row.hi);
        *row.text = MakeValueText(box, row.textId);
        grid->addWidget(*row.slider, r, 1, 1, 2);
        grid->addWidget(*row.text, r, 3);
        // Connected after MakeSlider has set the range. Setting AR's range moves the value from 0
        // to 1, and RefreshTexts at that moment would reach controls that are still null.
        connect(*row.slider, &QSlider::valueChanged, this, [this] { RefreshTexts(); });
        ++r;
    }
    return box;
}

void CZR1VoiceEditDlg::BuildControls()
{
    auto* top = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    head->addWidget(MakeLabel(this, str::kFmVoiceBank));
    m_bankList = MakeCtrl<QComboBox>(this, vdlg::kZr1Bank);
    head->addWidget(m_bankList);
    m_chooser = new CMultiColumnCombo(CMultiColumnCombo::kDropDownList, this);
    SetCtrlId(m_chooser, vdlg::kZr1Chooser);
    m_chooser->setMinimumWidth(170);
    head->addWidget(m_chooser);
    // Hidden, but still the holder of the current number: the step buttons change its text,
    // textChanged loads the voice, and SaveIntoVoice reads the number back from it.
    m_numberEdit = MakeCtrl<QLineEdit>(this, vdlg::kZr1Number);
    m_numberEdit->setReadOnly(true);
    m_numberEdit->hide();
    head->addWidget(m_numberEdit);
    m_numberSpin = MakeCtrl<CUpDownButtons>(this, vdlg::kZr1NumberSpin);
    head->addWidget(m_numberSpin);
    m_entryEdit = MakeCtrl<QLineEdit>(this, vdlg::kZr1Entry);
    m_entryEdit->setReadOnly(true);
    m_entryEdit->setMaximumWidth(48);
    FitValueField(m_entryEdit, QStringLiteral("000"));
    m_entryEdit->hide();
    head->addWidget(m_entryEdit);
    head->addWidget(MakeLabel(this, str::kFmVoiceName));
    m_name = MakeCtrl<QLineEdit>(this, vdlg::kZr1Name);
    head->addWidget(m_name, 1);
    top->addLayout(head);

    auto* ops = new QHBoxLayout;
    ops->addWidget(BuildOperator(0, m_op[0]));
    ops->addWidget(BuildOperator(1, m_op[1]));
    top->addLayout(ops);

    // Key ranges: enable box, M and C multipliers, the basic range.
    auto* ranges = new QGroupBox(this);
    auto* rg = new QGridLayout(ranges);
    rg->addWidget(MakeLabel(ranges, str::kFmMultiple), 0, 0);
    rg->addWidget(MakeLabel(ranges, str::kFmMultM), 0, 1);
    rg->addWidget(MakeLabel(ranges, str::kFmMultC), 0, 3);
    rg->addWidget(MakeLabel(ranges, str::kFmBasic), 0, 5);
    for (int r = 0; r < 4; ++r) {
        m_multiple[r] = MakeCtrl<QCheckBox>(ranges, vdlg::kZr1Multiple0 + r);
        m_multiple[r]->setText(DlgText(kKeyRangeIds[r]));
        rg->addWidget(m_multiple[r], r + 1, 0);
        m_modMult[r] = MakeSlider(ranges, vdlg::kZr1ModMult0 + r, 0, 7);
        m_modMultText[r] = MakeValueText(ranges, vdlg::kZr1ModMultText0 + r);
        m_carMult[r] = MakeSlider(ranges, vdlg::kZr1CarMult0 + r, 0, 7);
        m_carMultText[r] = MakeValueText(ranges, vdlg::kZr1CarMultText0 + r);
        rg->addWidget(m_modMult[r], r + 1, 1);
        rg->addWidget(m_modMultText[r], r + 1, 2);
        rg->addWidget(m_carMult[r], r + 1, 3);
        rg->addWidget(m_carMultText[r], r + 1, 4);
        connect(m_modMult[r], &QSlider::valueChanged, this, [this] { RefreshTexts(); });
        connect(m_carMult[r], &QSlider::valueChanged, this, [this] { RefreshTexts(); });
        // Qt makes radio buttons exclusive among siblings, so these four form one group through
        // their parent box, and the length buttons form another through theirs.
        m_basic[r] = MakeCtrl<QRadioButton>(ranges, vdlg::kZr1Basic0 + r);
        m_basic[r]->setText(DlgText(kKeyRangeIds[r]));
        rg->addWidget(m_basic[r], r + 1, 5);
        connect(m_multiple[r], &QCheckBox::clicked, this, [this] { AfterCommand(); });
        connect(m_basic[r], &QRadioButton::clicked, this, [this] { AfterCommand(); });
    }
    top->addWidget(ranges);

    // Audition: three rows of keys, the length and the PC keyboard switch.
    auto* audition = new QHBoxLayout;
    auto* keys = new QGridLayout;
    keys->setSpacing(1);
    // Key index k counts from C# in the top row; each row of twelve ends on C. Index 14 is row 1,
    // column 2, which is D#.
    for (int k = 0; k < 36; ++k) {
        m_keys[k] = MakeCtrl<QPushButton>(this, vdlg::kZr1KeyButtons[k]);
        m_keys[k]->setText(DlgText(kNoteNameIds[k % 12]));
        // Without focus a click on a key leaves the focus where it was, so playing notes does not
        // move the user out of the field being edited.
        m_keys[k]->setFocusPolicy(Qt::NoFocus);
        m_keys[k]->setMaximumWidth(30);
        keys->addWidget(m_keys[k], k / 12, k % 12);
        connect(m_keys[k], &QPushButton::clicked, this, [this, k] {
            Audition(k);
            AfterCommand();
        });
    }
    audition->addLayout(keys);
    auto* lengthBox = new QGroupBox(DlgText(str::kFmLength), this);
    auto* lg = new QGridLayout(lengthBox);
    for (int n = 0; n < 5; ++n) {
        m_length[n] = MakeCtrl<QRadioButton>(lengthBox, vdlg::kZr1Length0 + n);
        auto* pic = MakeCtrl<QLabel>(lengthBox, vdlg::kZr1LengthPicture0 + n);
        pic->setPixmap(DrawNoteLengthPicture(vdlg::kZr1LengthBitmaps[n]));
        lg->addWidget(m_length[n], 0, 2 * n);
        lg->addWidget(pic, 0, 2 * n + 1);
        connect(m_length[n], &QRadioButton::clicked, this, [this] { AfterCommand(); });
    }
    audition->addWidget(lengthBox);
    m_kb = MakeCtrl<QCheckBox>(this, vdlg::kZr1Kb);
    m_kb->setText(DlgText(str::kFmKb));
    connect(m_kb, &QCheckBox::clicked, this, [this] { AfterCommand(); });
    audition->addWidget(m_kb);
    top->addLayout(audition);

    top->addLayout(MakeOkCancelRow(this, &m_ok));

    // The activated signal comes from user choices and not from setCurrentIndex, so the selections
    // made by ShowVoice and FillChooser do not come back through these handlers.
    connect(m_bankList, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        OnBankChosen(i);
        AfterCommand();
    });
    connect(m_chooser, qOverload<int>(&QComboBox::activated), this, [this](int row) {
        OnChooserChosen(row);
        AfterCommand();
    });
    // At 0 or 127 the clamped text equals the old one, so textChanged does not fire and the voice
    // is not reloaded.
    connect(m_numberSpin, &CUpDownButtons::stepped, this, [this](int direction) {
        const int v = std::clamp(m_numberEdit->text().toInt() + direction, 0, 127);
        m_numberEdit->setText(QString::number(v));
    });
    connect(m_numberEdit, &QLineEdit::textChanged, this, [this] { OnNumberChanged(); });
}

// Fills the lists, settles which voice is meant, shows it, then stops playback and applies the
// volume bar. Call SetLibraryVoice or SetVoiceIndex beforehand.
void CZR1VoiceEditDlg::InitDialog()
{
    m_showing = true;
    m_length[0]->setChecked(true);
    m_bankList->clear();
    m_bankList->addItem(DlgText(str::kFmVoiceDefault));
    m_bankList->addItem(DlgText(str::kFmVoiceExtended));
    m_octave = 1;
    // Has to be cleared before ShowVoice below, which returns at once while the flag is set.
    m_showing = false;
    const bool linked = BoardLinked();
    for (QPushButton* key : m_keys) key->setEnabled(linked);
    if (IsEntryMode()) {
        // An entry's program and bank come from the document and replace whatever number and bank
        // were set before; without a document those stay.
        if (CZR1Doc* doc = m_app.GetDocument()) {
            m_number = doc->GetVamProgram(m_entry);
            m_bank = doc->GetVamBankMSB(m_entry);
        }
        m_numberEdit->setEnabled(false);
        m_numberSpin->setEnabled(false);
        m_bankList->setEnabled(false);
        m_chooser->setEnabled(false);
        m_chooser->hide();
        m_bankList->hide();
        // The entry is zero-based inside and shown from 1.
        m_entryEdit->setText(QString::asprintf("%d", m_entry + 1));
        m_entryEdit->show();
    }
    // ShowVoice goes first because it clamps m_number, and FillChooser uses that number to select
    // its row.
    ShowVoice(m_number, m_bank);
    FillChooser();
    m_initialised = true;
    // A function set in the shared host wins over the editor host; with neither, the transport and
    // volume are left alone.
    Zr1DialogHost& host = GetZr1DialogHost();
    if (host.stopPlayback) host.stopPlayback();
    else if (m_host) m_host->StopTransport();
    if (host.applyVolumeBar) host.applyVolumeBar();
    else if (m_host) m_host->ApplyVolumeBar();
}

int CZR1VoiceEditDlg::DoModal()
{
    InitDialog();
    return exec() == QDialog::Accepted ? 1 : 0;
}

// An installed boardLinked function decides alone, even when the application holds a real link.
bool CZR1VoiceEditDlg::BoardLinked() const
{
    const Zr1DialogHost& host = GetZr1DialogHost();
    return host.boardLinked ? host.boardLinked() : m_app.GetBoardLink() != nullptr;
}

// Returns a pointer into the bank itself, so writes through it change the voice at once. What
// SaveIntoVoice has written therefore stays even if the dialog is then cancelled.
std::uint8_t* CZR1VoiceEditDlg::Record(int number)
{
    if (IsEntryMode()) return m_private.GetEntry(number);
    return m_app.GetVoiceLibrary().GetZR1Bank(m_bank).GetEntry(number);
}

// Loads the entry's voice into slot m_number of the private bank, so m_number must be set first.
// With no document, or when the entry yields no voice, the slot keeps what it had.
void CZR1VoiceEditDlg::CopyEntryIntoPrivate()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    uint8_t record[CFmVoiceBank::kVoiceSize] = {};
    if (doc->GetVamZr1Voice(record, m_entry)) SetZr1VoiceSlot(m_private, m_number, record);
}

// Makes (number, bank) current and loads its record into the controls. m_number and m_bank are set
// before the record is fetched because both Record and CopyEntryIntoPrivate read them.
void CZR1VoiceEditDlg::ShowVoice(int number, int bank)
{
    if (m_showing) return;
    m_showing = true;
    m_number = std::clamp(number, 0, 127);
    m_bank = bank;
    // This fires OnNumberChanged, which would load the voice again if m_showing were not set.
    m_numberEdit->setText(QString::number(m_number));
    m_bankList->setCurrentIndex(bank ? 1 : 0);
    if (IsEntryMode()) CopyEntryIntoPrivate();
    const uint8_t* rec = Record(m_number);

    // A 16-byte name may have no terminating zero, so its length is found with a bound.
    char name[CFmVoiceBank::kNameSize] = {};
    std::memcpy(name, rec + CFmVoiceBank::kNameOffset, 16);
    m_name->setText(AnsiToQt(std::string(name, strnlen(name, 16))));
    for (int op = 0; op < 2; ++op) {
        OpControls& c = m_op[op];
        c.vib->setChecked(GetZr1Field(rec, op, Zr1Field::kVib));
        c.egt->setChecked(GetZr1Field(rec, op, Zr1Field::kEgt));
        c.sus->setChecked(GetZr1Field(rec, op, Zr1Field::kSus));
        c.wave->setChecked(GetZr1Field(rec, op, Zr1Field::kWave));
        c.ar->setValue(GetZr1Field(rec, op, Zr1Field::kAr));
        c.dr->setValue(GetZr1Field(rec, op, Zr1Field::kDr));
        c.rr->setValue(GetZr1Field(rec, op, Zr1Field::kRr));
        c.sl->setValue(GetZr1Field(rec, op, Zr1Field::kSl));
        c.tl->setValue(GetZr1Field(rec, op, Zr1Field::kTl));
        if (c.fl) c.fl->setValue(GetZr1Field(rec, op, Zr1Field::kFl));
    }
    // The high nibble holds one enable bit per key range and the low nibble the basic range. For
    // 0x52, the high nibble 5 ticks ranges 0 and 2, and the low nibble 2 selects basic range 2.
    const uint8_t basic = rec[CFmVoiceBank::kAlgorithmOffset];
    for (int r = 0; r < 4; ++r) {
        const uint8_t mult = rec[CFmVoiceBank::kRangeOffset + r];
        m_multiple[r]->setChecked((basic >> (4 + r)) & 1);
        // One byte per range, modulator multiplier in the high nibble and carrier in the low: 0x31
        // gives 3 and 1. The sliders stop at 7, so a larger nibble is shown as 7.
        m_modMult[r]->setValue(mult >> 4);
        m_carMult[r]->setValue(mult & 15);
    }
    const int basicRange = basic & 15;
    // A basic range of 4 or more has no button, so the previous choice stays checked.
    if (basicRange < 4) m_basic[basicRange]->setChecked(true);
    RefreshTexts();
    // Library bank 0 is read-only here; an entry can be edited whatever its bank.
    EnableEditing(IsEntryMode() || bank != 0);
    m_showing = false;
}

// Rebuilds the list of 128 numbers and names. It has to run again when the bank changes, since the
// names come from the current bank.
void CZR1VoiceEditDlg::FillChooser()
{
    // The old value is put back instead of false, so a caller that is itself filling controls
    // stays guarded.
    const bool wasShowing = m_showing;
    m_showing = true;
    m_chooser->ResetContent();
    m_chooser->InitColumns(2, 0, 1);
    m_chooser->SetColumnAlignments({Qt::AlignRight, Qt::AlignLeft});
    m_chooser->SetColumnWidths({25, 125});
    for (int i = 0; i < 128; ++i) {
        const uint8_t* rec = IsEntryMode() ? m_private.GetEntry(m_number) : Record(i);
        char name[CFmVoiceBank::kNameSize] = {};
        std::memcpy(name, rec, 16);
        m_chooser->AddRow({QString::asprintf("%u", unsigned(i)), AnsiToQt(std::string(name, strnlen(name, 16)))});
    }
    m_chooser->setCurrentIndex(m_number);
    m_showing = wasShowing;
}

// Recomputes the value texts of both operators and the four ranges from the slider positions, so
// it needs BuildControls to have finished.
void CZR1VoiceEditDlg::RefreshTexts()
{
    for (int op = 0; op < 2; ++op) {
        OpControls& c = m_op[op];
        c.arText->setText(Zr1ArText(c.ar->value()));
        c.drText->setText(Zr1DrText(c.dr->value()));
        // RR uses the DR table.
        c.rrText->setText(Zr1DrText(c.rr->value()));
        c.slText->setText(Zr1SlText(c.sl->value()));
        c.tlText->setText(Zr1TlText(c.tl->value()));
        if (c.fl) c.flText->setText(Zr1FlText(c.fl->value()));
    }
    for (int r = 0; r < 4; ++r) {
        m_modMultText[r]->setText(Zr1MultText(m_modMult[r]->value()));
        m_carMultText[r]->setText(Zr1MultText(m_carMult[r]->value()));
    }
}

// Leaves the audition keys alone, so a read-only voice can still be played.
void CZR1VoiceEditDlg::EnableEditing(bool on)
{
    m_ok->setEnabled(on);
    m_name->setEnabled(on);
    for (OpControls& c : m_op) {
        for (QWidget* w : std::initializer_list<QWidget*>{c.vib, c.egt, c.sus, c.wave, c.ar, c.dr, c.rr, c.sl, c.tl})
            w->setEnabled(on);
        if (c.fl) c.fl->setEnabled(on);
    }
    for (int r = 0; r < 4; ++r) {
        m_multiple[r]->setEnabled(on);
        m_modMult[r]->setEnabled(on);
        m_carMult[r]->setEnabled(on);
        m_basic[r]->setEnabled(on);
    }
}

// Runs after user actions to match OK and the audition keys to the range boxes: with none of the
// four ticked, both are disabled. Without a board it changes nothing, and OK keeps the state
// ShowVoice gave it.
void CZR1VoiceEditDlg::AfterCommand()
{
    if (!BoardLinked()) return;
    bool any = false;
    for (QCheckBox* box : m_multiple) any = any || box->isChecked();
    // A voice the dialog may not change keeps OK disabled.
    m_ok->setEnabled(any && (IsEntryMode() || m_bank != 0));
    for (QPushButton* key : m_keys) key->setEnabled(any);
}

// The list index is the bank number, because InitDialog adds Default first and Extended second.
// The voice number is kept across the switch.
void CZR1VoiceEditDlg::OnBankChosen(int index)
{
    if (m_showing || index < 0) return;
    ShowVoice(m_number, index);
    FillChooser();
}

// Takes the number from the row's first column. In entry mode the voice does not change and the
// entry is only copied again.
void CZR1VoiceEditDlg::OnChooserChosen(int row)
{
    if (m_showing || row < 0) return;
    const int number = m_chooser->GetText(row, 0).toInt();
    if (IsEntryMode()) {
        CopyEntryIntoPrivate();
        return;
    }
    ShowVoice(number, m_bank);
}

// Loads the voice for a stepped number. Text that is not a number counts as 0, since toInt returns
// 0 on failure.
void CZR1VoiceEditDlg::OnNumberChanged()
{
    if (m_showing || !m_initialised) return;
    const int number = std::clamp(m_numberEdit->text().toInt(), 0, 127);
    if (IsEntryMode()) {
        CopyEntryIntoPrivate();
        return;
    }
    ShowVoice(number, m_bank);
    // ShowVoice has cleared the flag by now, so it is raised again while the chooser catches up.
    m_showing = true;
    m_chooser->setCurrentIndex(m_number);
    m_showing = false;
}

bool CZR1VoiceEditDlg::SaveIntoVoice()
{
    // The read-only bank reports success without writing, which lets Audition go on and play the
    // stored voice.
    if (!IsEntryMode() && m_bank != 1) return true;
    bool ok = false;
    const int number = m_numberEdit->text().toInt(&ok);
    if (!ok || number < 0 || number > 127) {
        m_app.AppMessageBox(msg::kIntRange, {0, 127});
        m_numberEdit->setFocus();
        return false;
    }
    m_number = number;
    uint8_t* rec = Record(number);
    uint8_t before[CFmVoiceBank::kVoiceSize];
    // Kept so that the end of the method can tell a real change from a save that wrote the same
    // bytes.
    std::memcpy(before, rec, sizeof before);

    // The name ends at its first zero byte (a zero character pasted into
    // the edit): bytes after its end would make a voice no voice file holds.
    std::string name = CutAnsiBytes(QtToAnsi(m_name->text()), 16);
    name.resize(std::min(name.size(), name.find('\0')));
    // Clears the whole field first so that a shorter name leaves no tail of the old one.
    std::memset(rec + CFmVoiceBank::kNameOffset, 0, CFmVoiceBank::kNameSize);
    std::memcpy(rec + CFmVoiceBank::kNameOffset, name.data(), name.size());
    for (int op = 0; op < 2; ++op) {
        const OpControls& c = m_op[op];
        SetZr1Field(rec, op, Zr1Field::kVib, c.vib->isChecked());
        SetZr1Field(rec, op, Zr1Field::kEgt, c.egt->isChecked());
        SetZr1Field(rec, op, Zr1Field::kAr, c.ar->value());
        SetZr1Field(rec, op, Zr1Field::kDr, c.dr->value());
        SetZr1Field(rec, op, Zr1Field::kRr, c.rr->value());
        SetZr1Field(rec, op, Zr1Field::kSl, c.sl->value());
        SetZr1Field(rec, op, Zr1Field::kTl, c.tl->value());
        SetZr1Field(rec, op, Zr1Field::kSus, c.sus->isChecked());
        SetZr1Field(rec, op, Zr1Field::kWave, c.wave->isChecked());
        // For the carrier, which has no slider, the FL bits already in the record are kept.
        if (c.fl) SetZr1Field(rec, op, Zr1Field::kFl, c.fl->value());
    }
    for (int r = 0; r < 4; ++r)
        rec[CFmVoiceBank::kRangeOffset + r] = uint8_t((m_modMult[r]->value() & 15) << 4 | (m_carMult[r]->value() & 15));
    // Stays 0 when no basic button is checked.
    int basic = 0;
    for (int r = 0; r < 4; ++r)
        if (m_basic[r]->isChecked()) basic = r;
    uint8_t& last = rec[CFmVoiceBank::kAlgorithmOffset];
    last = uint8_t((last & 0xF0) | basic);
    // The operator words carry a single multiplier, so it is copied from the basic range. With
    // basic range 2 and its sliders at 3 and 1, range byte 2 becomes 0x31 and the MULTI fields
    // become 3 and 1. The audition sends these words, so it sounds with the basic range's
    // multipliers.
    SetZr1Field(rec, 0, Zr1Field::kMulti, m_modMult[basic]->value() & 7);
    SetZr1Field(rec, 1, Zr1Field::kMulti, m_carMult[basic]->value() & 7);
    // The enable bits go into the high nibble while the basic range written above is kept: ranges
    // 0 and 2 ticked give mask 5, and with basic range 2 the byte is 0x52.
    int mask = 0;
    for (int r = 0; r < 4; ++r)
        if (m_multiple[r]->isChecked()) mask |= 1 << r;
    last = uint8_t((last & 0x0F) | (mask << 4));

    // An entry is written to the document on each save, changed or not; the library is marked
    // modified only when the record's bytes differ.
    if (IsEntryMode()) {
        if (CZR1Doc* doc = m_app.GetDocument()) doc->SetVamZr1Voice(m_entry, rec);
    } else if (std::memcmp(before, rec, sizeof before) != 0) {
        // A changed library voice must be offered for saving at exit.
        m_app.GetVoiceLibrary().SetModified(1);
    }
    return true;
}

// The double modulo keeps a negative index inside the table: -1 becomes 11 and gives 15. The codes
// skip multiples of 4, so index 14 becomes 2 and gives 3.
int CZR1VoiceEditDlg::KeyCode(int keyIndex) { return kKeyCodes[((keyIndex % 12) + 12) % 12]; }

// The fifth button is not tested: 4 is the answer when it is checked and also when none is.
int CZR1VoiceEditDlg::LengthIndex() const
{
    for (int n = 0; n < 4; ++n)
        if (m_length[n]->isChecked()) return n;
    return 4;
}

// Plays one note on the board with the voice as the controls show it. Does nothing without a board
// or outside 0..35.
void CZR1VoiceEditDlg::Audition(int keyIndex)
{
    if (!BoardLinked() || keyIndex < 0 || keyIndex > 35) return;
    // Saving first puts the edits into the record the notes are taken from; if the number is out
    // of range, nothing is played.
    if (!SaveIntoVoice()) return;
    const uint8_t* rec = Record(m_number);
    uint8_t words[8];
    // The modulator and carrier words, 4 bytes each, go to the board in the byte order the record
    // stores them.
    std::memcpy(words, rec + CFmVoiceBank::kWordOffset, 8);
    Zr1DialogHost& host = GetZr1DialogHost();
    // Index 14 is octave 2 with key code 3. Index 11, the C that ends the first row, still counts
    // as octave 1.
    const int octave = keyIndex / 12 + 1;
    if (host.stopBoardPlay) host.stopBoardPlay();
    else m_app.StopBoardPlay();
    if (host.setupBoardPlay) host.setupBoardPlay(octave, words, KeyCode(keyIndex), LengthIndex());
    else m_app.SetupBoardPlay(octave, words, KeyCode(keyIndex), LengthIndex());
}

// With the keyboard switch on, A and Q move the octave down and up within 0..3 and the note keys
// play. At either end of the octave range the key is not consumed and goes on to the focused
// control.
bool CZR1VoiceEditDlg::HandleAuditionKey(int key)
{
    if (!m_kb->isChecked()) return false;
    if (key == Qt::Key_A) {
        if (m_octave <= 0) return false;
        --m_octave;
        return true;
    }
    if (key == Qt::Key_Q) {
        if (m_octave >= 3) return false;
        ++m_octave;
        return true;
    }
    const int* hit = std::find(std::begin(kAuditionKeys), std::end(kAuditionKeys), key);
    if (hit == std::end(kAuditionKeys)) return false;
    const int index = int(hit - std::begin(kAuditionKeys));
    // Z is index 11 in the table but sits just below S on the keyboard, so it is taken from the
    // octave before. At octave 1, Z gives 11 and S gives 12, the next semitone.
    const int absolute = index + (key == Qt::Key_Z ? m_octave - 1 : m_octave) * 12;
    // Notes off the 36 keys are consumed silently: at octave 0 Z gives -1, and at octave 3 S gives
    // 36 while Z gives 35 and still sounds.
    if (absolute < 0 || absolute > 35) return true;
    Audition(absolute);
    return true;
}

bool CZR1VoiceEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Watches the whole application while shown: entering the bank list or
    // the number edit first keeps what was edited, and key presses of the
    // dialog's controls reach the PC-keyboard audition.
    if (event->type() == QEvent::FocusIn && (watched == m_bankList || watched == m_numberEdit)) {
        // The save has to come before the bank or number can change, because ShowVoice then
        // overwrites the controls and m_number or m_bank point to another record.
        if (!m_showing) SaveIntoVoice();
    } else if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Auto-repeat is ignored so that a held key does not restart its note. A consumed key does
        // not reach its control, so with the switch on these letters cannot be typed into the
        // name.
        if (w && (w == this || isAncestorOf(w)) && !static_cast<QKeyEvent*>(event)->isAutoRepeat()
            && HandleAuditionKey(static_cast<QKeyEvent*>(event)->key())) {
            AfterCommand();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The filter sits on the application because key presses go to the focused child, not to the
// dialog.
void CZR1VoiceEditDlg::showEvent(QShowEvent* event)
{
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

// Pairs with showEvent, so a hidden dialog no longer sees the application's events.
void CZR1VoiceEditDlg::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

// A failed save keeps the dialog open. The voice views are refreshed last, once the record holds
// the final values.
void CZR1VoiceEditDlg::accept()
{
    if (!SaveIntoVoice()) return;
    QDialog::accept();
    if (m_host) m_host->UpdateVoiceViews();
}
