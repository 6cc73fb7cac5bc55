/*
 * Fills the PCM page's controls from the edit voice, writes changes back to it and passes them on
 * through the sheet. ExchangeVoice is the hub: with 0 it loads the voice into the controls, with 1
 * it checks the names, stores the controls, sends the voice and redraws. The sheet has to call
 * SetContext before OnSetActive, which refuses to show the page without both voices. Loading or
 * detaching a wave, or switching RM, changes the wave fields of the voice directly and then goes
 * through ExchangeVoice to bring the controls back in line. The flags m_loading, m_deactivating
 * and m_forceSend alter what a store or send does while they are set.
 */
#include "voices/voice_edit_pcm_page.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/file_command_paths.h"
#include "app/kwt_app.h"
#include "app/multi_column_combo.h"
#include "app/pcm_fs_table.h"
#include "app/piano_image_ctrl.h"
#include "app/repeat_button.h"
#include "app/ui_services.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/voices/pcm_voice_validator.h"
#include "core/voices/rom_waves.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"
#include "sound/wave_file_reader.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_dlg.h"
#include "voices/voice_edit_rows.h"
#include "voices/voice_edit_pcm_ids.h"
#include "voices/voice_edit_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using Page = CZRxVoiceEdit_PropertyPagePCM;

using RowInfo = VoiceSliderRowInfo;

// Indexed by Row, so the entries must stay in the order of that enum. BuildControls makes row r
// from entry r and OnRepeat turns a button id back into a row with the same index.
constexpr RowInfo kRowInfo[Page::kRowCount] = {
    {str::kFmLfo, ctl::pcm::kLfoSlider, ctl::pcm::kLfoDown, ctl::pcm::kLfoUp, ctl::pcm::kLfoValue, 3},
    {str::kFmPanpot, ctl::pcm::kPanpotSlider, ctl::pcm::kPanpotDown, ctl::pcm::kPanpotUp, ctl::pcm::kPanpotValue, 31},
    {str::kFmAr, ctl::pcm::kArSlider, ctl::pcm::kArDown, ctl::pcm::kArUp, ctl::pcm::kArValue, 15},
    {str::kFmDr, ctl::pcm::kDrSlider, ctl::pcm::kDrDown, ctl::pcm::kDrUp, ctl::pcm::kDrValue, 15},
    {str::kFmSr, ctl::pcm::kSrSlider, ctl::pcm::kSrDown, ctl::pcm::kSrUp, ctl::pcm::kSrValue, 15},
    {str::kFmRr, ctl::pcm::kRrSlider, ctl::pcm::kRrDown, ctl::pcm::kRrUp, ctl::pcm::kRrValue, 15},
    {str::kFmSl, ctl::pcm::kSlSlider, ctl::pcm::kSlDown, ctl::pcm::kSlUp, ctl::pcm::kSlValue, 15},
    {str::kFmTl, ctl::pcm::kTlSlider, ctl::pcm::kTlDown, ctl::pcm::kTlUp, ctl::pcm::kTlValue, 63},
    {str::kFmDam, ctl::pcm::kDamSlider, ctl::pcm::kDamDown, ctl::pcm::kDamUp, ctl::pcm::kDamValue, 3},
    {str::kFmDvb, ctl::pcm::kDvbSlider, ctl::pcm::kDvbDown, ctl::pcm::kDvbUp, ctl::pcm::kDvbValue, 3},
    {str::kFmMv, ctl::pcm::kMvSlider, ctl::pcm::kMvDown, ctl::pcm::kMvUp, ctl::pcm::kMvValue, 127},
    {str::kFmVelocity, ctl::pcm::kVelocitySlider, ctl::pcm::kVelocityDown, ctl::pcm::kVelocityUp,
     ctl::pcm::kVelocityValue, 127},
};

struct CheckInfo {
    int label;
    int id;
};
// Indexed by the check constants: BuildControls makes box c from entry c, while the rest of the
// page asks for boxes by name, such as m_checks[kRm]. Reordering one side alone would tie a label
// to the wrong voice field.
constexpr CheckInfo kCheckInfo[Page::kCheckCount] = {
    {str::kFmXof, ctl::pcm::kXof}, {str::kFmSus, ctl::pcm::kSus}, {str::kFmEam, ctl::pcm::kEam},
    {str::kFmEvb, ctl::pcm::kEvb}, {str::kFmPe, ctl::pcm::kPe},   {str::kPcmRm, ctl::pcm::kRm},
};

// Exactly 16 characters, the full length ExchangeVoice lets a name have. OnApply therefore
// compares 16 bytes and needs no terminator within them.
constexpr char kReservedName[] = "ToolDefaultVoice";

// The loop and end colours serve both the marks in DrawWave and the swatches beside the LP and EP
// fields, so a change here keeps the two matching. The centre colour also draws the wave itself.
const QColor kCentreColour(0, 255, 255);
const QColor kLoopColour(255, 255, 0);
const QColor kEndColour(128, 255, 128);
constexpr int kWaveWidth = 296;
constexpr int kWaveHeight = 206;

// The pattern limits the length, not the value: empty text and 99999 both pass. Whoever reads such
// a field has to deal with those cases.
QLineEdit* DigitsEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
    SetCtrlId(edit, id);
    return edit;
}

QPixmap ColourKey(const QColor& colour)
{
    QPixmap key(14, 14);
    key.fill(colour);
    return key;
}

// a * b / c rounded to the nearest integer, with a 64-bit product.
long long MulDivRound(long long a, long long b, long long c)
{
    // Halves round away from zero, because a negative product is negated, rounded and negated
    // back: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3. Plain division would cut towards zero. c
    // must be positive.
    const long long p = a * b;
    return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CZRxVoiceEdit_PropertyPagePCM::CZRxVoiceEdit_PropertyPagePCM(CZRxVoiceEditDlg& sheet)
    : CVoiceEditPage(sheet, VoiceEditPageKind::kPcm, str::kVoiceEditPcmTitle)
{
    // The context is still empty here, so BuildControls may create and connect widgets but must
    // not read a voice. The voices are first read in OnSetActive.
    SetCtrlId(this, ctl::pcm::kPage);
    BuildControls();
}

CZRxVoiceEdit_PropertyPagePCM::~CZRxVoiceEdit_PropertyPagePCM() = default;

// Runs once, from the constructor. Widgets are created with the page as their Qt parent, so
// nothing here has to delete them. The lambdas read the voice when they are called, not when they
// are connected.
void CZRxVoiceEdit_PropertyPagePCM::BuildControls()
{
    // The value edits share one small fixed-pitch font.
    const QFont valueFont = VoiceValueFont();
    for (int r = 0; r < kRowCount; ++r) {
        // A copy for each turn of the loop, so that the slider's lambda keeps its own row after r
        // has moved on.
        const Row which = Row(r);
        m_rows[std::size_t(r)] = MakeVoiceSliderRow(
            this, kRowInfo[r], valueFont, [this](int id) { OnRepeat(id); },
            [this, which] {
                // OnSlider stores the whole page, so a signal arriving while ExchangeVoice(0) is
                // still filling the controls would write a half-loaded page over the voice.
                if (!m_loading) OnSlider(which);
            });
    }
    m_rows[kDvb].label->setText(VoiceEditText(str::kFmDvb));
    for (int c = 0; c < kCheckCount; ++c) {
        m_checks[std::size_t(c)] = new QCheckBox(VoiceEditText(kCheckInfo[c].label), this);
        SetCtrlId(m_checks[std::size_t(c)], kCheckInfo[c].id);
        // RM decides where the wave comes from and may cost the voice its own wave, so it has a
        // handler that can ask first. The other boxes simply store the page. clicked comes from
        // the user and not from setChecked, so loading a voice triggers neither.
        if (c == kRm)
            connect(m_checks[kRm], &QCheckBox::clicked, this, [this] { OnRmClicked(); });
        else
            connect(m_checks[std::size_t(c)], &QCheckBox::clicked, this, [this] { ExchangeVoice(1); });
    }

    m_ident = MakeVoiceIdentFields(this, {ctl::pcm::kBankMsb, ctl::pcm::kBankLsb, ctl::pcm::kProgram, ctl::pcm::kVoiceNoLabel,
                                          ctl::pcm::kVoiceNo, ctl::pcm::kNoteLabel, ctl::pcm::kNote, ctl::pcm::kVoiceName});
    // editingFinished comes on Return and when the focus leaves, even if nothing was typed.
    // OnNameLeft compares the text before it stores.
    connect(m_ident.name, &QLineEdit::editingFinished, this, [this] { OnNameLeft(); });

    m_waveId = new CMultiColumnCombo(CMultiColumnCombo::kDropDownList, this);
    m_waveId->InitColumns(2, 0, 1);
    m_waveId->SetColumnWidths({28, 180});
    SetCtrlId(m_waveId, ctl::pcm::kWaveId);
    // activated is emitted for a choice by the user only, so refilling the list from code does not
    // count as a selection.
    connect(m_waveId, QOverload<int>::of(&QComboBox::activated), this, [this] { OnWaveIdSelected(); });
    m_format = MakeReadOnlyEdit(ctl::pcm::kFormat, this);
    m_fs = DigitsEdit(ctl::pcm::kFs, this);
    // textEdited is not emitted for setText, so UpdateValueTexts can rewrite the rate and point
    // fields without starting these handlers again.
    connect(m_fs, &QLineEdit::textEdited, this, [this] { OnFsEdited(); });
    connect(m_fs, &QLineEdit::editingFinished, this, [this] { OnFsLeft(); });
    m_fsSpin = new CUpDownButtons(this);
    SetCtrlId(m_fsSpin, ctl::pcm::kFsSpin);
    connect(m_fsSpin, &CUpDownButtons::stepped, this, [this](int d) { OnFsStep(d); });
    m_waveName = new QLineEdit(this);
    SetCtrlId(m_waveName, ctl::pcm::kWaveName);
    connect(m_waveName, &QLineEdit::editingFinished, this, [this] { OnWaveNameLeft(); });
    m_lp = DigitsEdit(ctl::pcm::kLp, this);
    // LP and EP share their handlers here and below; the flag is false for LP and true for EP.
    connect(m_lp, &QLineEdit::textEdited, this, [this] { OnPointEdited(false); });
    m_lpSpin = new CUpDownButtons(this);
    SetCtrlId(m_lpSpin, ctl::pcm::kLpSpin);
    connect(m_lpSpin, &CUpDownButtons::stepped, this, [this](int d) { OnPointStep(false, d); });
    m_ep = DigitsEdit(ctl::pcm::kEp, this);
    connect(m_ep, &QLineEdit::textEdited, this, [this] { OnPointEdited(true); });
    m_epSpin = new CUpDownButtons(this);
    SetCtrlId(m_epSpin, ctl::pcm::kEpSpin);
    connect(m_epSpin, &CUpDownButtons::stepped, this, [this](int d) { OnPointStep(true, d); });
    auto* lpKey = new QLabel(this);
    lpKey->setPixmap(ColourKey(kLoopColour));
    SetCtrlId(lpKey, ctl::pcm::kLpKey);
    auto* epKey = new QLabel(this);
    epKey->setPixmap(ColourKey(kEndColour));
    SetCtrlId(epKey, ctl::pcm::kEpKey);
    m_lpLabel = new QLabel(QStringLiteral("LP"), this);
    SetCtrlId(m_lpLabel, ctl::pcm::kLpLabel);
    m_epLabel = new QLabel(QStringLiteral("EP"), this);
    SetCtrlId(m_epLabel, ctl::pcm::kEpLabel);
    m_lpText = MakeReadOnlyEdit(ctl::pcm::kLpText, this);
    m_epText = MakeReadOnlyEdit(ctl::pcm::kEpText, this);
    m_wave = new QLabel(this);
    m_wave->setFixedSize(kWaveWidth, kWaveHeight);
    SetCtrlId(m_wave, ctl::pcm::kWave);
    // The picture is kept as an image that UpdateValueTexts paints over and then copies to the
    // label. Image and label have the same size, so one image column is one pixel on screen.
    m_waveImage = QImage(kWaveWidth, kWaveHeight, QImage::Format_RGB32);
    m_waveImage.fill(Qt::white);
    m_wave->setPixmap(QPixmap::fromImage(m_waveImage));
    m_loadButton = new QPushButton(VoiceEditText(str::kPcmLoadWave), this);
    // In a dialog, a push button with auto default can be triggered by Return. Without this,
    // Return in a text field could open the file dialog or detach the wave.
    m_loadButton->setAutoDefault(false);
    SetCtrlId(m_loadButton, ctl::pcm::kLoad);
    connect(m_loadButton, &QPushButton::clicked, this, [this] {
        // One button does both jobs. The choice depends on whether the voice holds a wave at the
        // moment of the click, not on the button's text, which UpdateControlStates sets from the
        // same test.
        if (HasWaveRecord()) {
            // "Detach Wave File...": the voice lets its wave go.
            DeleteWave(Edit());
            Sheet().VoiceEditFreeVoice(Edit());
            Edit().SetSamplingRate(0);
            Edit().SetStartOffset(0);
            Edit().SetLoopPoint(0);
            Edit().SetEndPoint(0);
            // Loading comes first so that the controls show the emptied voice. Storing first would
            // write back what they showed while the wave was still there.
            ExchangeVoice(0);
            ExchangeVoice(1);
            FillWaveIdCombo();
        } else {
            OnLoadWaveFile();
        }
    });

    m_keyboard = new CPianoImageCtrl(this);
    m_keyboard->SetOctave(36);
    m_keyboard->setFixedHeight(61);
    SetCtrlId(m_keyboard, ctl::pcm::kKeyboard);
    connect(m_keyboard, &CPianoImageCtrl::notePressed, this, [this](int, int note) { OnKeyDown(note); });
    connect(m_keyboard, &CPianoImageCtrl::noteReleased, this, [this](int, int note) { OnKeyUp(note); });

    // Layout: identification on top, the envelope on the left, the wave on
    // the right, the keyboard and the audition rows at the bottom.
    QGridLayout* ident = MakeVoiceIdentGrid(this, m_ident, true);

    auto rowGrid = [this](QGridLayout* grid, int r, int line) {
        AddVoiceSliderRow(grid, m_rows[std::size_t(r)], line);
    };
    auto* left = new QGridLayout;
    // Relies on kLfo to kDvb being consecutive, with the MV and velocity rows outside that range.
    // UpdateValueTexts walks the same range.
    for (int r = kLfo; r <= kDvb; ++r) rowGrid(left, r, r);
    auto* checks = new QGridLayout;
    for (int c = 0; c < kCheckCount; ++c) checks->addWidget(m_checks[std::size_t(c)], c / 3, c % 3);
    left->addLayout(checks, kDvb + 1, 0, 1, 5);

    auto* right = new QGridLayout;
    right->addWidget(m_loadButton, 0, 0, 1, 4);
    right->addWidget(new QLabel(VoiceEditText(str::kPcmWaveId), this), 1, 0);
    right->addWidget(m_waveId, 1, 1, 1, 2);
    right->addWidget(m_format, 1, 3);
    right->addWidget(new QLabel(VoiceEditText(str::kPcmFs), this), 2, 0);
    right->addWidget(m_fs, 2, 1);
    right->addWidget(m_fsSpin, 2, 2);
    right->addWidget(new QLabel(VoiceEditText(str::kPcmWaveName), this), 3, 0);
    right->addWidget(m_waveName, 3, 1, 1, 3);
    // The captions of the input fields are fixed. m_lpLabel and m_epLabel under the picture are
    // separate labels, because UpdateBoundaryTexts changes their text with the wave format.
    right->addWidget(new QLabel(QStringLiteral("LP"), this), 4, 0);
    right->addWidget(m_lp, 4, 1);
    right->addWidget(m_lpSpin, 4, 2);
    right->addWidget(lpKey, 4, 3);
    right->addWidget(new QLabel(QStringLiteral("EP"), this), 5, 0);
    right->addWidget(m_ep, 5, 1);
    right->addWidget(m_epSpin, 5, 2);
    right->addWidget(epKey, 5, 3);
    right->addWidget(m_wave, 6, 0, 1, 4);
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(m_lpLabel);
    bounds->addWidget(m_lpText);
    bounds->addWidget(m_epLabel);
    bounds->addWidget(m_epText);
    right->addLayout(bounds, 7, 0, 1, 4);

    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addLayout(right);
    auto* audition = new QGridLayout;
    rowGrid(audition, kMv, 0);
    rowGrid(audition, kVelocity, 1);

    auto* page = new QVBoxLayout(this);
    page->addLayout(ident);
    page->addLayout(middle);
    page->addWidget(m_keyboard);
    page->addLayout(audition);
}

// ---------------------------------------------------------------------------
// Small helpers

bool Page::HasWaveRecord() const { return m_context.editVoice && Edit().GetWaveRecord() != nullptr; }

// Like HasWaveRecord, this answers false while there is no edit voice, so both can be asked at any
// time. A voice for which it is true gets no wave picture, and its wave, rate and loop controls
// are disabled.
bool Page::IsAlNoiseVoice() const { return m_context.editVoice && Edit().IsAL() && Edit().IsAlNoise(); }

// Reads the check box, not the voice. The two differ between a click on RM and the next
// StoreVoice, and SendVoice and OnRmClicked go by the box.
bool Page::Rm() const { return m_checks[kRm]->isChecked(); }

int Page::Value(Row row) const { return m_rows[std::size_t(row)].slider->value(); }

// Signals are blocked so that setting a slider from code does not store the page. The value edit
// beside it is not updated either; callers do that themselves or leave it to UpdateValueTexts.
void Page::SetValue(Row row, int value)
{
    const QSignalBlocker block(m_rows[std::size_t(row)].slider);
    m_rows[std::size_t(row)].slider->setValue(value);
}

void Page::SetRowVisible(Row row, bool visible)
{
    const RowWidgets& w = m_rows[std::size_t(row)];
    for (QWidget* widget : {static_cast<QWidget*>(w.label), static_cast<QWidget*>(w.slider),
                            static_cast<QWidget*>(w.down), static_cast<QWidget*>(w.up),
                            static_cast<QWidget*>(w.value)})
        widget->setVisible(visible);
}

// Leaves out the label and the value edit, unlike SetRowVisible, so the value of a locked row
// stays readable.
void Page::SetRowEnabled(Row row, bool enabled)
{
    const RowWidgets& w = m_rows[std::size_t(row)];
    for (QWidget* widget : {static_cast<QWidget*>(w.slider), static_cast<QWidget*>(w.down),
                            static_cast<QWidget*>(w.up)})
        widget->setEnabled(enabled);
}

// An id of 0 stands for no such wave and gives size 0, without a lookup under an invalid id.
unsigned Page::GetRomWaveSize(unsigned waveId)
{
    const int id = CPcmVoiceValidator::RomWaveResourceId(waveId);
    return id ? FindRomWaveResource(id).size : 0;
}

// Source 1 counts in the voice library and source 2 in the document. Any other source, or source 2
// without a document, gives 0, which OnLoadWaveFile takes as leave to reuse the voice's wave
// number.
int Page::CountSharers(const CVoiceItem& voice) const
{
    CKwtApp& app = Sheet().App();
    if (m_context.source == 1) return app.GetVoiceLibrary().GetVoiceSet().CountWaveSharers(voice);
    if (m_context.source == 2) return app.GetDocument() ? app.GetDocument()->CountWaveNoUsers(voice) : 0;
    return 0;
}

// Turns the voice's wave into 16-bit samples for the picture. The samples are cleared first and
// filled last, so a false result leaves them empty. Only channel 0 is read.
bool Page::Decode(std::vector<std::int16_t>& samples) const
{
    samples.clear();
    const CVoiceItem& v = Edit();
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    int format = 0;
    // A ROM wave is looked up by its wave id and read as format 0; a wave held by the voice brings
    // its own data, size and format.
    if (v.GetRomWave()) {
        const int id = CPcmVoiceValidator::RomWaveResourceId(v.GetWaveId());
        if (!id) return false;
        const RomWaveResource res = FindRomWaveResource(id);
        data = res.data;
        size = res.size;
    } else {
        data = v.GetWaveData();
        size = v.GetWaveDataSize();
        format = int(v.GetWaveFormat());
    }
    if (!data || size == 0) return false;
    CWaveFileReader reader;
    reader.SetSourceImage(data, size, format);
    if (!reader.ConvertSourceImage()) return false;
    const std::uint8_t* out = reader.GetChannelData(0);
    // The size is in bytes and a sample takes two, so an odd last byte is dropped: 7 bytes give 3
    // samples.
    const std::uint32_t n = reader.GetChannelSize(0) / 2;
    if (!out) return false;
    samples.resize(n);
    // The high byte comes first. The bytes FF 38 join to 65336, which as a signed 16-bit value is
    // -200.
    for (std::uint32_t i = 0; i < n; ++i)
        samples[i] = std::int16_t(std::uint16_t(out[2 * i] << 8 | out[2 * i + 1]));
    return true;
}

// ---------------------------------------------------------------------------
// The sheet's protocol

int Page::SetContext(const VoiceEditContext& context)
{
    // The page takes its audition values from the sheet's bytes; nothing
    // else of the sheet's context is kept here.
    return CVoiceEditPage::SetContext(context);
}

// Runs once, from the first OnSetActive that is not refused. It needs the context, because it
// sends the master volume and the voice's wave before it loads the controls.
void Page::OnInitDialog()
{
    m_inited = true;
    if (m_context.mv) SetValue(kMv, *m_context.mv);
    if (m_context.velocity) SetValue(kVelocity, *m_context.velocity);
    // SetValue blocks the slider signals and UpdateValueTexts covers only the rows up to kDvb, so
    // these two texts have to be written by hand.
    m_rows[kMv].value->setText(QString::number(Value(kMv)));
    m_rows[kVelocity].value->setText(QString::number(Value(kVelocity)));
    Sheet().VoiceEditSendMasterVolume(Value(kMv));
    m_keyboard->SetOriginNote(Sheet().App().GetOriginNote());
    Sheet().VoiceEditSendVoiceWave(Edit());
    // Asked before ExchangeVoice(0), which reaches AdjustLoopEnd through UpdateValueTexts but
    // ignores the result there. This call is the one that can tell the user about a change.
    if (AdjustLoopEnd() != 0) Sheet().App().AppMessageBox(msg::kLoopAdjusted);
    ExchangeVoice(0);
    m_romSkip = true;
    FillVoiceCombos();
}

// Returns 0, which refuses the page, when a voice is missing or the voice belongs to the FM page.
// The first visit initializes the page; later visits send the edit voice again and reload the
// controls, since the voice may have changed while another page was shown.
int Page::OnSetActive()
{
    CVoiceItem* edit = m_context.editVoice;
    CVoiceItem* start = m_context.startVoice;
    if (!edit || !start) return 0;
    // An AL voice whose source is FM belongs to the FM page.
    if (edit->IsAL() && edit->GetAlSourceType() == 2) return 0;
    if (!m_inited) {
        m_userVoice = start->IsUserVoice() ? 1 : 0;
        // A user voice becomes kind 1, the kind StoreVoice writes and OnApply checks. Other voices
        // keep the kind they have.
        if (m_userVoice) edit->SetKind(1);
        OnInitDialog();
        return 1;
    }
    if (m_userVoice) edit->SetKind(1);
    SendVoice(*edit);
    m_userVoice = start->IsUserVoice() ? 1 : 0;
    ExchangeVoice(0);
    m_romSkip = true;
    FillVoiceCombos();
    return 1;
}

// Stores the page before it is left. m_deactivating keeps StoreVoice from sending the voice on the
// way out. A name that is too long makes the store return 0, which keeps the sheet on this page.
int Page::OnKillActive()
{
    m_deactivating = true;
    const int stored = ExchangeVoice(1);
    m_deactivating = false;
    return stored;
}

// Checks the voice rather than the controls, so it counts on edits having been stored already.
// Only a user voice of kind 1 is checked: it needs a wave of its own or a ROM wave, a valid loop
// and a name that is not reserved. A 0 keeps the sheet open.
int Page::OnApply()
{
    CVoiceItem& edit = Edit();
    if (edit.GetKind() == 1 && edit.IsUserVoice()) {
        if (!edit.GetWaveRecord() && !edit.GetRomWave()) {
            Sheet().App().AppMessageBox(msg::kPcmNoWave);
            return 0;
        }
        if (!ValidateLoopEnd()) return 0;
        if (std::strncmp(edit.GetName(), kReservedName, 16) == 0) {
            Sheet().App().AppMessageBox(msg::kVoiceNameReserved);
            return 0;
        }
    }
    OnOK();
    return 1;
}

// Called once the checks in OnApply have passed. Whatever CheckRecommendedFs reports does not hold
// the sheet open, because OnApply returns 1 regardless.
void Page::OnOK()
{
    const CVoiceItem& edit = Edit();
    if (edit.GetKind() == 1 && (edit.GetWaveRecord() || Rm())) CheckRecommendedFs();
}

// Undoes what the edit did to the wave. If the start voice has a wave in RAM, that wave is sent
// again where needed; if it has none, a wave loaded during the edit is removed.
void Page::OnCancel()
{
    CVoiceItem* start = m_context.startVoice;
    CVoiceItem* edit = m_context.editVoice;
    if (!start || !edit) return;
    if (m_forceSend) SendVoice(*start);
    const bool startRam = start->GetKind() == 1 && !start->GetRomWave() && start->GetWaveData();
    if (startRam) {
        int sharers = 0;
        bool resend = true;
        const bool other = m_context.source != 1 && m_context.source != 2;
        // Three cases follow. The edit voice has no RAM wave any more, it still has the start
        // voice's wave, or it has a different one that must go first. Sources other than 1 and 2
        // have nowhere to count sharers and use 0.
        if (edit->GetRomWave() || !edit->GetWaveData()) {
            sharers = other ? 0 : CountSharers(*start);
        } else if (edit->GetWaveDataSize() == start->GetWaveDataSize() && edit->GetWaveNo() == start->GetWaveNo() &&
                   std::memcmp(edit->GetWaveData(), start->GetWaveData(), edit->GetWaveDataSize()) == 0) {
            // Same size, number and bytes, so there is nothing to send again. The sizes are
            // compared before memcmp, which therefore cannot read past the shorter wave.
            resend = false;
        } else {
            DeleteWave(*edit);
            Sheet().VoiceEditFreeVoice(*edit);
            sharers = other ? 0 : CountSharers(*start);
        }
        // Sent again only if no other voice shares the start voice's wave. The rate and the points
        // then go back into the edit voice so that they describe the restored wave.
        if (resend && sharers == 0) {
            Sheet().VoiceEditSendVoiceWave(*start);
            edit->SetSamplingRate(start->GetSamplingRate());
            edit->SetStartOffset(start->GetStartOffset());
            edit->SetLoopPoint(start->GetLoopPoint());
            edit->SetEndPoint(start->GetEndPoint());
        }
    } else if (!edit->GetRomWave() && edit->GetWaveData()) {
        // The start voice had no wave in RAM, so this one came with the edit. It is removed and
        // the rate and points that described it are cleared.
        DeleteWave(*edit);
        Sheet().VoiceEditFreeVoice(*edit);
        edit->SetSamplingRate(0);
        edit->SetStartOffset(0);
        edit->SetLoopPoint(0);
        edit->SetEndPoint(0);
    }
}

// ---------------------------------------------------------------------------
// Exchange

int Page::ExchangeVoice(int store)
{
    // With store at 0 the controls are loaded and the result is 0, which is no failure. With store
    // set the result is 1, or 0 if a name was refused. Without an edit voice nothing happens and
    // the result is 0.
    if (!m_context.editVoice) return 0;
    CVoiceItem& edit = Edit();
    if (store) {
        // The limit is 16 bytes in the local 8-bit encoding, not 16 characters: nine characters of
        // two bytes each make 18 and are refused. Both names are checked before anything is
        // written, so a refused store leaves the voice as it was.
        if (m_ident.name->text().toLocal8Bit().size() > 16) {
            Sheet().App().AppMessageBox(msg::kVoiceNameTooLong);
            m_ident.name->setFocus();
            return 0;
        }
        if (m_waveName->text().toLocal8Bit().size() > 16) {
            Sheet().App().AppMessageBox(msg::kVoiceNameTooLong);
            m_waveName->setFocus();
            return 0;
        }
        // These bytes belong to the sheet and not to the voice, so they are written even when
        // StoreVoice may not change the voice.
        if (m_context.mv) *m_context.mv = std::uint8_t(Value(kMv));
        if (m_context.velocity) *m_context.velocity = std::uint8_t(Value(kVelocity));
        m_rows[kMv].value->setText(QString::number(Value(kMv)));
        m_rows[kVelocity].value->setText(QString::number(Value(kVelocity)));
        StoreVoice();
        // Must follow StoreVoice: the wave picture, the format and the button states are taken
        // from the voice, not from the controls.
        UpdateValueTexts();
        UpdateControlStates(m_userVoice);
        return 1;
    }

    // Keeps the sliders' handlers quiet until the controls all show the same voice.
    m_loading = true;
    ShowVoiceIdent(m_ident, edit, Sheet().App().GetOriginPch());
    SetValue(kLfo, int(edit.GetPcmLfo()));
    SetValue(kPanpot, int(edit.GetPcmPanpot()));
    SetValue(kAr, int(edit.GetPcmAttackRate()));
    SetValue(kDr, int(edit.GetPcmDecayRate()));
    SetValue(kSr, int(edit.GetPcmSustainRate()));
    SetValue(kRr, int(edit.GetPcmReleaseRate()));
    SetValue(kSl, int(edit.GetPcmSustainLevel()));
    SetValue(kTl, int(edit.GetPcmTotalLevel()));
    SetValue(kDam, int(edit.GetPcmAmDepth()));
    SetValue(kDvb, int(edit.GetPcmVibratoDepth()));
    m_checks[kXof]->setChecked(edit.GetPcmKeyOff() != 0);
    m_checks[kSus]->setChecked(edit.GetPcmSustain() != 0);
    m_checks[kEam]->setChecked(edit.GetPcmAmEnable() != 0);
    m_checks[kEvb]->setChecked(edit.GetPcmVibratoEnable() != 0);
    m_checks[kPe]->setChecked(edit.GetPcmPitchEnvelope() != 0);
    m_checks[kRm]->setChecked(edit.GetRomWave() != 0);
    // The wave name belongs to a wave held by the voice. Without one the field is emptied, so no
    // name from an earlier voice stays behind.
    m_waveName->setText(edit.GetWaveRecord() ? QString::fromLocal8Bit(edit.GetWaveName()) : QString());
    if (m_context.mv) SetValue(kMv, *m_context.mv);
    if (m_context.velocity) SetValue(kVelocity, *m_context.velocity);
    m_rows[kMv].value->setText(QString::number(Value(kMv)));
    m_rows[kVelocity].value->setText(QString::number(Value(kVelocity)));
    m_loading = false;
    UpdateValueTexts();
    UpdateControlStates(m_userVoice);
    return 0;
}

// Writes the controls to the voice if that is allowed and returns whether it was. The audition
// volume and velocity are set in either case.
bool Page::StoreVoice()
{
    CVoiceItem& edit = Edit();
    const int source = m_context.source;
    // Voices from the library or the voice assign map may be changed only if they are user voices:
    // source 2 with m_userVoice 0 gives false, while a source other than 1 and 2 gives true.
    bool allowed = (source != 1 && source != 2) || m_userVoice;
    // Storing would set kind 1 on a voice that OnSetActive leaves to the FM page.
    if (edit.IsAL() && edit.GetAlSourceType() == 2) allowed = false;
    if (allowed) {
        edit.SetKind(1);
        edit.SetName(m_ident.name->text().toLocal8Bit().constData());
        edit.SetPcmLfo(unsigned(Value(kLfo)));
        edit.SetPcmPanpot(unsigned(Value(kPanpot)));
        edit.SetPcmPitchEnvelope(m_checks[kPe]->isChecked() ? 1 : 0);
        edit.SetPcmSustainRate(unsigned(Value(kSr)));
        edit.SetPcmReleaseRate(unsigned(Value(kRr)));
        edit.SetPcmDecayRate(unsigned(Value(kDr)));
        edit.SetPcmAttackRate(unsigned(Value(kAr)));
        edit.SetPcmSustainLevel(unsigned(Value(kSl)));
        edit.SetPcmTotalLevel(unsigned(Value(kTl)));
        edit.SetPcmAmDepth(unsigned(Value(kDam)));
        edit.SetPcmVibratoDepth(unsigned(Value(kDvb)));
        edit.SetPcmKeyOff(m_checks[kXof]->isChecked() ? 1 : 0);
        edit.SetPcmSustain(m_checks[kSus]->isChecked() ? 1 : 0);
        edit.SetPcmAmEnable(m_checks[kEam]->isChecked() ? 1 : 0);
        edit.SetPcmVibratoEnable(m_checks[kEvb]->isChecked() ? 1 : 0);
        edit.SetRomWave(Rm() ? 1 : 0);
        // Without a wave record there is nothing to carry the name.
        if (edit.GetWaveRecord()) edit.SetWaveName(m_waveName->text().toLocal8Bit().constData());
        if (!m_deactivating) SendVoice(edit);
    }
    Sheet().App().SetAuditionVolume(Value(kMv));
    Sheet().App().SetAuditionVelocity(Value(kVelocity));
    return allowed;
}

// A voice with neither a ROM wave nor a wave of its own is not sent, and the result is 0.
// m_forceSend lifts this for OnRmClicked, where the voice has to go out although it may just have
// lost its wave.
int Page::SendVoice(const CVoiceItem& voice)
{
    if (!m_forceSend && !Rm() && !voice.GetWaveRecord()) return 0;
    return Sheet().VoiceEditSendVoice(voice);
}

// ---------------------------------------------------------------------------
// Drawing

void Page::DrawWave(const std::vector<std::int16_t>& s)
{
    // Draws each column as a line from the highest to the lowest sample that falls into it, so
    // short peaks stay visible however long the wave is.
    const int w = m_waveImage.width();
    const int h = m_waveImage.height();
    const long long n = static_cast<long long>(s.size());
    const long long lp = Edit().GetLoopPoint();
    const long long ep = Edit().GetEndPoint();
    QPainter painter(&m_waveImage);
    for (int x = 0; x < w; ++x) {
        // Column x ends where x + 1 begins, so no sample is skipped or used twice. With 1000
        // samples on 296 columns, column 1 covers samples 3 to 6. If there are fewer samples than
        // columns, some columns are empty and show the zero level.
        const long long a = MulDivRound(x, n, w);
        const long long e = MulDivRound(x + 1, n, w);
        int p = 0;
        int q = 0;
        for (long long i = a; i < std::min(e, n); ++i) {
            const int v = s[std::size_t(i)];
            if (v >= 0) p = std::max(p, v);
            else q = std::min(q, v);
        }
        // Maps a sample to a row with zero at h / 2. At a height of 206, a peak of 32767 lands on
        // row 0, zero on 103 and -32768 on 206. The added 1 keeps a silent column visible, and the
        // clamp below holds the line inside the picture.
        const int y0 = int(MulDivRound(32768 - p, h / 2, 32768));
        const int y1 = int(MulDivRound(32768 - q, h / 2, 32768)) + 1;
        painter.setPen(kCentreColour);
        painter.drawLine(x, y0, x, std::min(y1, h - 1));
        // The range excludes its end, so a mark falls into one column and not into two neighbours.
        // EP is drawn after LP and covers it when both share a column.
        if (a <= lp && lp < e) {
            painter.setPen(kLoopColour);
            painter.drawLine(x, 0, x, h - 1);
        }
        if (a <= ep && ep < e) {
            painter.setPen(kEndColour);
            painter.drawLine(x, 0, x, h - 1);
        }
    }
}

// Shows the sample levels on both sides of the loop, so that a jump can be seen as two different
// numbers. With LP 100 and EP 500, format 0 reads samples 100 and 499, while formats 2 and 3 read
// 101 and 500. Other formats keep the plain labels and empty texts from UpdateValueTexts.
void Page::UpdateBoundaryTexts(const std::vector<std::int16_t>& s, bool decoded)
{
    const CVoiceItem& v = Edit();
    const unsigned f = v.GetWaveFormat();
    // A boundary sample outside the decoded wave shows nothing.
    auto text = [&s, decoded](long long i) {
        if (!decoded || i < 0 || i >= static_cast<long long>(s.size())) return QString();
        // Only the size of the sample is shown, not its sign. It is widened to int first, so that
        // -32768 has a positive counterpart.
        return QString::number(std::abs(int(s[std::size_t(i)])));
    };
    const long long lp = v.GetLoopPoint();
    const long long ep = v.GetEndPoint();
    if (f == 0) {
        m_lpLabel->setText(QStringLiteral("LP"));
        m_epLabel->setText(QStringLiteral("EP-1"));
        m_lpText->setText(text(lp));
        m_epText->setText(text(ep - 1));
    } else if (f == 2 || f == 3) {
        m_lpLabel->setText(QStringLiteral("LP+1"));
        m_epLabel->setText(QStringLiteral("EP"));
        m_lpText->setText(text(lp + 1));
        m_epText->setText(text(ep));
    }
}

// Redraws everything that is derived from the voice. It starts from a blank picture and empty
// boundary texts, so a voice without a wave, or one that cannot be decoded, shows nothing from the
// voice before it.
int Page::UpdateValueTexts()
{
    for (int r = kLfo; r <= kDvb; ++r)
        m_rows[std::size_t(r)].value->setText(QString::number(Value(Row(r))));
    m_waveImage.fill(Qt::black);
    {
        // The braces end this painter before DrawWave opens its own: Qt allows only one active
        // painter on an image.
        QPainter painter(&m_waveImage);
        painter.setPen(kCentreColour);
        painter.drawLine(0, m_waveImage.height() / 2, m_waveImage.width() - 1, m_waveImage.height() / 2);
    }
    m_lpLabel->setText(QStringLiteral("LP"));
    m_epLabel->setText(QStringLiteral("EP"));
    m_lpText->clear();
    m_epText->clear();
    const CVoiceItem& v = Edit();
    std::vector<std::int16_t> samples;
    bool decoded = false;
    if (!IsAlNoiseVoice() && (v.GetWaveRecord() || v.GetRomWave())) {
        decoded = Decode(samples);
        if (decoded) {
            // Comes before the drawing so that the marks and boundary texts use the adjusted
            // points. The LP and EP fields are filled further down for the same reason.
            AdjustLoopEnd();
            DrawWave(samples);
            UpdateBoundaryTexts(samples, decoded);
        }
    }
    m_wave->setPixmap(QPixmap::fromImage(m_waveImage));

    const unsigned f = v.GetWaveFormat();
    QString format;
    // The format is named only when there is a wave to describe; otherwise the field stays empty.
    if (v.GetWaveData() || v.GetRomWave()) {
        if (f == 0) format = VoiceEditText(str::kPcmFormatAdpcm);
        else if (f == 2 || f == 3) format = VoiceEditText(str::kPcmFormatPcm8);
    }
    m_format->setText(format);
    // The field being typed in keeps its text (and its cursor).
    if (m_typing != m_fs) m_fs->setText(QString::number(v.GetSamplingRate()));
    if (m_typing != m_lp) m_lp->setText(QString::number(v.GetLoopPoint()));
    if (m_typing != m_ep) m_ep->setText(QString::number(v.GetEndPoint()));
    return 1;
}

// Sets what can be used and seen from u, which is non-zero for a user voice, and from the wave,
// the RM box and the contents class. It runs after each load and store, so a control that depends
// on the voice belongs here.
void Page::UpdateControlStates(int u)
{
    CKwtApp& app = Sheet().App();
    const bool noise = IsAlNoiseVoice();
    const bool wave = HasWaveRecord();
    const bool user = u != 0;
    m_waveName->setEnabled(wave);
    // While RM is ticked the voice plays a ROM wave, so there is nothing to load or detach.
    if (user && !noise && !Rm()) {
        m_loadButton->setEnabled(true);
        m_loadButton->setText(VoiceEditText(wave ? str::kPcmDetachWave : str::kPcmLoadWave));
    } else {
        m_loadButton->setEnabled(false);
    }
    // MV and velocity belong to the audition and not to the voice, so they stay usable for voices
    // that cannot be edited.
    for (int r = 0; r < kRowCount; ++r) SetRowEnabled(Row(r), user || r == kMv || r == kVelocity);
    for (int c = 0; c < kCheckCount; ++c) m_checks[std::size_t(c)]->setEnabled(user);
    SetRowVisible(kDvb, !noise);
    m_checks[kEvb]->setVisible(!noise);
    for (QWidget* w : {static_cast<QWidget*>(m_lp), static_cast<QWidget*>(m_lpSpin), static_cast<QWidget*>(m_ep),
                       static_cast<QWidget*>(m_epSpin)})
        w->setEnabled(!noise && user);
    // The rate needs a wave to apply to, either one held by the voice or a ROM wave.
    const bool fs = user && !noise && (wave || Rm());
    m_fs->setEnabled(fs);
    m_fsSpin->setEnabled(fs);
    // Has to stay after the loop over the check boxes, which enables RM for any user voice; this
    // narrows it for noise voices.
    m_checks[kRm]->setEnabled(!noise && user);
    m_ident.name->setReadOnly(!user);
    m_waveId->setEnabled(user && !noise);

    // Everything is shown first and then hidden by class, so a control hidden by an earlier call
    // comes back when the class no longer hides it.
    SetRowVisible(kMv, true);
    SetRowVisible(kVelocity, true);
    m_checks[kSus]->setVisible(true);
    const ContentsClass cls = app.GetContentsClass();
    if (cls == contents::kClass4) {
        SetRowVisible(kMv, false);
        m_checks[kSus]->setVisible(false);
        if (app.GetZRMode() != chip::kZr5) SetRowVisible(kVelocity, false);
    } else if (cls == contents::kClass6) {
        SetRowVisible(kMv, false);
    }
    const bool showVoiceNo = m_context.source != 1;
    m_ident.voiceNoLabel->setVisible(showVoiceNo);
    m_ident.voiceNo->setVisible(showVoiceNo);
    const bool drum = Edit().IsDrumVoice();
    m_ident.noteLabel->setVisible(drum);
    m_ident.note->setVisible(drum);
    // A user voice with neither a ROM wave nor a wave of its own has nothing to play, so the keys
    // are locked until it gets one.
    m_keyboard->SetInactive(!Rm() && user && !wave);
}

// ---------------------------------------------------------------------------
// Sliders, buttons, names

void Page::OnSlider(Row row)
{
    if (row == kMv || row == kVelocity) {
        OnAuditionChanged(row);
        return;
    }
    ExchangeVoice(1);
}

// Leaves the voice alone: no ExchangeVoice, so nothing is stored or redrawn. A new MV is sent at
// once, while a new velocity takes effect with the next key, since OnKeyDown reads it from the
// sheet's byte.
void Page::OnAuditionChanged(Row row)
{
    if (m_context.mv) *m_context.mv = std::uint8_t(Value(kMv));
    if (m_context.velocity) *m_context.velocity = std::uint8_t(Value(kVelocity));
    m_rows[kMv].value->setText(QString::number(Value(kMv)));
    m_rows[kVelocity].value->setText(QString::number(Value(kVelocity)));
    Sheet().App().SetAuditionVolume(Value(kMv));
    Sheet().App().SetAuditionVelocity(Value(kVelocity));
    if (row == kMv) Sheet().VoiceEditSendMasterVolume(Value(kMv));
}

// Finds the row that owns the button and moves its slider by one step. The slider signal is
// blocked because OnSlider is called directly; otherwise one step would store and send the voice
// twice. At the end of its range the slider stays where it is.
void Page::OnRepeat(int buttonId)
{
    for (int r = 0; r < kRowCount; ++r) {
        const RowInfo& info = kRowInfo[r];
        if (buttonId != info.down && buttonId != info.up) continue;
        QSlider* slider = m_rows[std::size_t(r)].slider;
        {
            const QSignalBlocker block(slider);
            slider->setValue(slider->value() + (buttonId == info.up ? 1 : -1));
        }
        OnSlider(Row(r));
        update();
        return;
    }
}

// Stores only if the text differs from the name in the voice, so merely passing through the field
// does not send the voice again.
void Page::OnNameLeft()
{
    if (m_ident.name->isReadOnly()) return;
    if (m_ident.name->text() != QString::fromLocal8Bit(Edit().GetName())) ExchangeVoice(1);
}

void Page::OnWaveNameLeft()
{
    // The field only counts while the voice holds a wave, because StoreVoice writes the wave name
    // under the same condition.
    if (HasWaveRecord() && m_waveName->text() != QString::fromLocal8Bit(Edit().GetWaveName())) ExchangeVoice(1);
}

// The box has already changed when this runs. If the voice holds a wave of its own the user has to
// agree to lose it; otherwise the box is cleared again and nothing else has been touched.
void Page::OnRmClicked()
{
    CVoiceItem& v = Edit();
    if (v.GetWaveRecord()) {
        const int answer = Sheet().App().MessageBoxId(kIdNo, msg::kPcmDetachForRom, kMbYesNo | kMbIconQuestion, 0);
        if (answer != kIdYes) {
            const QSignalBlocker block(m_checks[kRm]);
            m_checks[kRm]->setChecked(false);
            return;
        }
    }
    // Set only after the question, so the early return cannot leave it on. It makes the store
    // below send the voice even if it has no wave left, and it is cleared at the end.
    m_forceSend = true;
    if (v.GetWaveRecord()) {
        DeleteWave(v);
        Sheet().VoiceEditFreeVoice(v);
    } else {
        v.SetWaveRecord(nullptr, 0);
        v.SetWaveId(0);
    }
    // Writes the state of the box into the voice, which has to happen before the wave list is
    // refilled for it.
    ExchangeVoice(1);
    if (Rm()) {
        m_romSkip = false;
    } else {
        // With RM off and no wave loaded yet, the rate and points would still describe the ROM
        // wave.
        v.SetSamplingRate(0);
        v.SetStartOffset(0);
        v.SetLoopPoint(0);
        v.SetEndPoint(0);
    }
    FillWaveIdCombo();
    m_loadButton->setText(VoiceEditText(v.GetWaveRecord() ? str::kPcmDetachWave : str::kPcmLoadWave));
    m_loadButton->setEnabled(!Rm() && m_userVoice && !IsAlNoiseVoice());
    m_forceSend = false;
}

// ---------------------------------------------------------------------------
// Loading a sound file

void Page::OnLoadWaveFile()
{
    CKwtApp& app = Sheet().App();
    FileDialogSpec spec;
    spec.defaultExt = app.GetMessageText(str::kExtSound);
    spec.filter = app.GetMessageText(str::kFilterSound);
    spec.initialDir = app.GetDefaultDir(2);
    std::string path;
    // Cancelling the file dialog leaves both voice and controls untouched.
    if (!app.GetFileName(spec, path)) return;

    CVoiceItem& v = Edit();
    CWaveFileReader reader;
    std::uint8_t error = 0;
    const ContentsClass contentsClass = app.GetContentsClass();
    // Called on the spot, so that every refusal can return early and still reach the reload at the
    // end. The voice is not changed before all checks have passed, and a refused file therefore
    // leaves the old wave in place.
    const auto stored = [&]() -> bool {
        if (!reader.Load(path, CWaveFileReader::kLoadAuto, error)) {
            const FileMessage failure = SoundFileFailureMessage(path);
            app.AppMessageBox(failure.id, failure.args);
            return false;
        }
        const int format = reader.GetFormat();
        const bool eightBit = format == 2 || format == 3;
        if (eightBit && reader.GetChannelSize(0) <= 1) {
            app.AppMessageBox(msg::kSoundConvertFailed);
            return false;
        }
        if (reader.GetChannelCount() == 2) {
            app.AppMessageBox(msg::kSoundStereo);
            return false;
        }
        if (contentsClass == contents::kClass4 && eightBit) {
            app.AppMessageBox(msg::kSoundEightBit);
            return false;
        }
        if (reader.GetSampleRate() > kMaxFs) {
            app.AppMessageBox(msg::kSoundRateTooHigh);
            return false;
        }
        // The voice keeps its wave number only while no other voice plays
        // it: a new wave under a shared number would replace theirs too.
        unsigned w = 255;
        if (v.GetWaveRecord() && CountSharers(v) == 0) {
            w = v.GetWaveId();
        } else if (m_context.source == 1) {
            // 255 stands for no free number throughout this choice. The document reports the same
            // case as a negative value, which is turned into 255 below so that one test is enough.
            w = app.GetVoiceLibrary().GetVoiceSet().FindFreeWaveNo();
            if (w == 255) {
                app.AppMessageBox(msg::kWaveNumbersExceeded);
                return false;
            }
        } else if (m_context.source == 2 && app.GetDocument()) {
            const int free = app.GetDocument()->FindFreeWaveNo(-1);
            w = free < 0 ? 255 : unsigned(free);
            if (w == 255) {
                app.AppMessageBox(contentsClass == contents::kClass1 || contentsClass == contents::kClass7 ? msg::kTooManyWaves : msg::kTooManyWavesOrva);
                return false;
            }
        } else {
            // Neither a library nor a document to ask: the voice keeps its number, or takes 0 if
            // it has no wave yet.
            w = v.GetWaveRecord() ? v.GetWaveId() : 0;
        }
        // A wave longer than a voice can hold would be cut without a word.
        if (reader.GetChannelSize(0) > CVoiceItem::kMaxWaveData) {
            app.AppMessageBox(msg::kSoundConvertFailed);
            return false;
        }
        v.SetWaveData(reader.GetChannelData(0), reader.GetChannelSize(0));
        v.SetWaveId(w);
        v.SetWaveNo(w);
        v.SetWaveRecordFormat(unsigned(format));
        v.SetWaveFormat(unsigned(format));
        // The rate and the loop points are capped at 65535: a loop end of 70000 is stored as
        // 65535.
        v.SetSamplingRate(std::min<unsigned>(reader.GetSampleRate(), 0xFFFF));
        v.SetStartOffset(0);
        v.SetLoopPoint(std::min<unsigned>(reader.GetLoopStart(), 0xFFFF));
        v.SetEndPoint(std::min<unsigned>(reader.GetLoopEnd(), 0xFFFF));
        SendVoice(v);
        Sheet().VoiceEditSendVoiceWave(v);
        AdjustLoopEnd();
        FillWaveIdCombo();
        // A rate that is too high refuses the file, but one that is too low does not: the voice
        // gets kMinFs and the user is told.
        if (reader.GetSampleRate() < kMinFs) {
            v.SetSamplingRate(kMinFs);
            app.AppMessageBox(msg::kWarnPcmRateAdjusted);
        }
        CheckRecommendedFs();
        app.AppLogMessage(msg::kLogPcmLoadWave, path);
        return true;
    }();
    (void)stored;
    // Runs after success and refusal alike. ExchangeVoice(0) shows what the voice now holds,
    // including the new text of the load button.
    ExchangeVoice(0);
}

// ---------------------------------------------------------------------------
// Keyboard

void Page::OnKeyDown(int note)
{
    // Plays the edit voice under its own bank and program. The velocity comes from the sheet's
    // byte if the context has one, and otherwise from the sheet itself.
    const CVoiceItem& v = Edit();
    Sheet().VoiceEditSendAudition(0, note, m_context.velocity ? *m_context.velocity : Sheet().GetAuditionVelocity(), int(v.GetBankMSB()),
                                  int(v.GetBankLSB()), int(v.GetProgram()));
}

void Page::OnKeyUp(int note)
{
    // The same call as for a key press; velocity 0 is what marks the release. Bank and program are
    // read again from the edit voice.
    const CVoiceItem& v = Edit();
    Sheet().VoiceEditSendAudition(0, note, 0, int(v.GetBankMSB()), int(v.GetBankLSB()), int(v.GetProgram()));
}
