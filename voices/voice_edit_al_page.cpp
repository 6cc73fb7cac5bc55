/*
 * Shows the AL settings of the sheet's edit voice and stores what the user changes, sending the
 * voice to the device as it goes. A handler stores through ExchangeVoice(1), which checks the
 * fields before StoreVoice writes them, then refreshes the enabled states or reloads with
 * ExchangeVoice(0). SetContext has to supply the edit and start voices before OnSetActive, which
 * runs OnInitDialog once and then loads. m_loading keeps a load from being taken for user input,
 * and m_noUpload keeps the store on leaving the page from being sent. The filter fields and the
 * tracker hold the same nine values and pass changes to each other.
 */
#include "voices/voice_edit_al_page.h"

#include "app/color_label.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/piano_image_ctrl.h"
#include "app/repeat_button.h"
#include "core/services/app_services.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"
#include "voices/al_filter_tracker.h"
#include "voices/voice_edit_dlg.h"
#include "voices/voice_edit_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Page = CZRxVoiceEdit_PropertyPageAL;

// A name OnApply refuses. It is 16 characters long, the same as the limit for a name, so comparing
// 16 bytes compares the whole name.
constexpr char kReservedName[] = "ToolDefaultVoice";

// The filter fields: label text, edit id, spin id, range.
struct FilterInfo {
    // Text id of the label.
    int label;
    // The edit id is also what the tracker sends back to say which field it wrote.
    int edit, spin;
    // Both ends belong to the range.
    int low, high;
};
// The order has to follow the Filter values, because the same number indexes this table,
// kInitialFilter, kFilterColours and the widget arrays.
constexpr FilterInfo kFilterInfo[Page::kFilterCount] = {
    {str::kAlFc0, ctl::al::kFc0 + 0, ctl::al::kFc0Spin + 0, 8, 8184},
    {str::kAlFc1, ctl::al::kFc0 + 1, ctl::al::kFc0Spin + 1, 8, 8184},
    {str::kAlFc2, ctl::al::kFc0 + 2, ctl::al::kFc0Spin + 2, 8, 8184},
    {str::kAlFc3, ctl::al::kFc0 + 3, ctl::al::kFc0Spin + 3, 8, 8184},
    {str::kAlFc4, ctl::al::kFc0 + 4, ctl::al::kFc0Spin + 4, 8, 8184},
    {str::kAlFar, ctl::al::kFar, ctl::al::kFarSpin + 0, 0, 31},
    {str::kAlFdr, ctl::al::kFdr, ctl::al::kFarSpin + 1, 0, 31},
    {str::kAlFsr, ctl::al::kFsr, ctl::al::kFarSpin + 2, 0, 31},
    {str::kAlFrr, ctl::al::kFrr, ctl::al::kFarSpin + 3, 0, 31},
};

// What a new page shows before its first load.
constexpr int kInitialFilter[Page::kFilterCount] = {8, 8, 8, 8, 8, 0, 0, 0, 0};

// Holds because the five levels come before the four rates in the Filter values.
bool IsLevel(int f) { return f <= Page::kFc4; }

} // namespace

// The label of a field and its part of the tracker share one colour, so the user can match them.
const QColor CZRxVoiceEdit_PropertyPageAL::kFilterColours[kFilterCount] = {
    {255, 134, 132}, {255, 255, 132}, {132, 255, 132}, {132, 255, 255}, {255, 134, 255},
    {255, 134, 66},  {0, 255, 0},     {132, 134, 255}, {255, 0, 132},
};

// ---------------------------------------------------------------------------
// Construction

CZRxVoiceEdit_PropertyPageAL::CZRxVoiceEdit_PropertyPageAL(CZRxVoiceEditDlg& sheet)
    : CVoiceEditPage(sheet, VoiceEditPageKind::kAl, str::kVoiceEditAlTitle)
{
    SetCtrlId(this, ctl::al::kPage);
    // The text is split at blanks and filled up to 12 names, so NoteName can index with note % 12
    // even when the text has fewer.
    m_noteNames = VoiceEditText(str::kAlNoteNames).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (m_noteNames.size() < 12) m_noteNames << QString();
    BuildControls();
}

CZRxVoiceEdit_PropertyPageAL::~CZRxVoiceEdit_PropertyPageAL() = default;

// Slider moves reach OnSlider as the slider itself, the two step buttons reach OnRepeat as their
// control id. The low argument is the bottom of the slider and the last number of the info its
// top.
void Page::MakeRow(RowWidgets& row, const VoiceSliderRowInfo& info, int low)
{
    // The rows live as long as the page, so the handler may keep the row.
    row = MakeVoiceSliderRowFrom(
        this, info, low, [this](int id) { OnRepeat(id); }, [this, &row] { OnSlider(row.slider); });
}

void CZRxVoiceEdit_PropertyPageAL::BuildControls()
{
    const QFont valueFont = VoiceValueFont();

    // Identification.
    m_ident = MakeVoiceIdentFields(this, {ctl::al::kBankMsb, ctl::al::kBankLsb, ctl::al::kProgram, ctl::al::kVoiceNoLabel,
                                          ctl::al::kVoiceNo, ctl::al::kNoteLabel, ctl::al::kNote, ctl::al::kVoiceName});
    // Fires on Enter or when the focus leaves, so the name is not stored at each key.
    connect(m_ident.name, &QLineEdit::editingFinished, this, [this] { OnNameEdited(); });
    QGridLayout* ident = MakeVoiceIdentGrid(this, m_ident, false);

    // AL switch, group, source and resonance.
    m_enableAl = new QCheckBox(VoiceEditText(str::kAlEnable), this);
    SetCtrlId(m_enableAl, ctl::al::kEnableAl);
    // clicked comes from the user alone, not from setChecked, so a load can set this box and the
    // others without starting a store.
    connect(m_enableAl, &QCheckBox::clicked, this, [this] { OnEnableAlClicked(); });
    m_group = new QCheckBox(VoiceEditText(str::kAlGroup), this);
    SetCtrlId(m_group, ctl::al::kGroup);
    connect(m_group, &QCheckBox::clicked, this, [this] { OnGroupClicked(); });
    m_source = new QComboBox(this);
    m_source->addItems({VoiceEditText(str::kAlSourceFm), VoiceEditText(str::kAlSourcePcm),
                        VoiceEditText(str::kAlSourceNoise)});
    SetCtrlId(m_source, ctl::al::kSource);
    // activated also comes for the user alone, and comes even when the item already shown is
    // picked again.
    connect(m_source, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnSourceChanged(i); });
    MakeRow(m_rows[kRes], {str::kAlRes, ctl::al::kResSlider, ctl::al::kResDown, ctl::al::kResUp, ctl::al::kResValue, 31}, 0);
    auto* head = new QGridLayout;
    head->addWidget(m_enableAl, 0, 0);
    head->addWidget(m_group, 0, 1);
    head->addWidget(new QLabel(VoiceEditText(str::kAlSource), this), 0, 2);
    head->addWidget(m_source, 0, 3);
    AddVoiceSliderRow(head, m_rows[kRes], 0, 4);

    // The filter: nine coloured labels, edits and spins, and the tracker.
    auto* filterBox = new QGroupBox(VoiceEditText(str::kAlFilter), this);
    auto* fields = new QGridLayout;
    // Limits typing to five digits or an empty field. It does not know the ranges; FilterValue
    // tests those.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this);
    for (int f = 0; f < kFilterCount; ++f) {
        const FilterInfo& info = kFilterInfo[f];
        auto* label = new CColorLabel(this);
        label->setText(VoiceEditText(info.label));
        label->setFixedWidth(36);
        SetCtrlId(label, ctl::al::kFc0Label + f);
        auto* edit = new QLineEdit(this);
        edit->setValidator(digits);
        edit->setFixedWidth(52);
        FitValueField(edit, QStringLiteral("00000"));
        // The start values lie inside the ranges on purpose: OnInitDialog gives the tracker its
        // edit ids before the first load, and GiveTrackerValues passes over a field that is out of
        // range, id included.
        edit->setText(QString::number(kInitialFilter[f]));
        SetCtrlId(edit, info.edit);
        auto* spin = new CUpDownButtons(this);
        SetCtrlId(spin, info.spin);
        // The handlers need a copy for each pass, since f goes on counting.
        const Filter which = Filter(f);
        connect(edit, &QLineEdit::textEdited, this, [this, which] { OnFilterTyped(which); });
        connect(spin, &CUpDownButtons::stepped, this, [this, which](int d) { OnFilterStep(which, d); });
        m_filterLabels[std::size_t(f)] = label;
        m_filterEdits[std::size_t(f)] = edit;
        m_filterSpins[std::size_t(f)] = spin;
        // Levels in the first two columns, rates in the third.
        const int line = IsLevel(f) ? f : f - kFar;
        const int column = IsLevel(f) ? 0 : 3;
        fields->addWidget(label, line, column);
        fields->addWidget(edit, line, column + 1);
        fields->addWidget(spin, line, column + 2);
    }
    m_keyFollow = new QCheckBox(VoiceEditText(str::kAlKeyFollow), this);
    SetCtrlId(m_keyFollow, ctl::al::kKeyFollow);
    connect(m_keyFollow, &QCheckBox::clicked, this, [this] { OnSimpleCheck(); });
    fields->addWidget(m_keyFollow, 4, 3, 1, 3);
    m_tracker = new CALFilterTracker(this, ctl::al::kTracker);
    m_tracker->setFixedSize(424, 184);
    // The tracker reports an edit id; the table turns it back into a filter number, and an id of
    // no field is ignored.
    connect(m_tracker, &CALFilterTracker::editWritten, this, [this](int id) {
        for (int f = 0; f < kFilterCount; ++f)
            if (kFilterInfo[f].edit == id) OnFilterWritten(Filter(f));
    });
    // The store of a drag waits until the mouse button is up, and runs from
    // the event loop, as the end-of-drag message did.
    connect(m_tracker, &CALFilterTracker::dragFinished, this, [this] { ExchangeVoice(1); }, Qt::QueuedConnection);
    auto* filter = new QHBoxLayout(filterBox);
    filter->addLayout(fields);
    filter->addWidget(m_tracker);
    filter->addStretch(1);

    // LFO.
    auto* lfoBox = new QGroupBox(VoiceEditText(str::kAlLfo), this);
    m_lfoEnable = new QCheckBox(VoiceEditText(str::kAlLfoEnable), this);
    SetCtrlId(m_lfoEnable, ctl::al::kLfoEnable);
    connect(m_lfoEnable, &QCheckBox::clicked, this, [this] { OnSimpleCheck(); });
    m_lfoReset = new QCheckBox(VoiceEditText(str::kAlLfoReset), this);
    SetCtrlId(m_lfoReset, ctl::al::kLfoReset);
    connect(m_lfoReset, &QCheckBox::clicked, this, [this] { OnSimpleCheck(); });
    m_lfoMode = new QComboBox(this);
    m_lfoMode->addItems({VoiceEditText(str::kAlLfoTriangle), VoiceEditText(str::kAlLfoSampleHold)});
    SetCtrlId(m_lfoMode, ctl::al::kLfoMode);
    connect(m_lfoMode, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnModeChanged(i); });
    MakeRow(m_rows[kFreq],
            {str::kAlLfoFreq, ctl::al::kFreqSlider, ctl::al::kFreqDown, ctl::al::kFreqUp, ctl::al::kFreqValue, 7}, 0);
    // The depth starts at 1 because a stored depth of 0 stands for a switched-off LFO, which the
    // enable box shows.
    MakeRow(m_rows[kDepth],
            {str::kAlLfoDepth, ctl::al::kDepthSlider, ctl::al::kDepthDown, ctl::al::kDepthUp, ctl::al::kDepthValue, 7},
            1);
    auto* lfo = new QGridLayout(lfoBox);
    lfo->addWidget(m_lfoEnable, 0, 0);
    lfo->addWidget(m_lfoReset, 0, 1);
    lfo->addWidget(new QLabel(VoiceEditText(str::kAlLfoMode), this), 0, 2);
    lfo->addWidget(m_lfoMode, 0, 3, 1, 2);
    AddVoiceSliderRow(lfo, m_rows[kFreq], 1);
    AddVoiceSliderRow(lfo, m_rows[kDepth], 2);

    // The fixed frequencies.
    auto* fixedBox = new QGroupBox(VoiceEditText(str::kAlFixedFreq), this);
    auto* fixed = new QGridLayout(fixedBox);
    // A fixed frequency is a note from 0 to 114 and -50 to 49 cents, 100 steps to a note, so the
    // notes meet without overlap: note 60 at 49 cents is followed by note 61 at -50.
    for (int op = 0; op < 4; ++op) {
        const ctl::al::FixedFreqIds& ids = ctl::al::kFixedFreq[op];
        FixedWidgets& w = m_fixed[std::size_t(op)];
        w.on = new QCheckBox(VoiceEditText(str::kAlOperator).arg(op + 1), this);
        SetCtrlId(w.on, ctl::al::kOp1 + op);
        connect(w.on, &QCheckBox::clicked, this, [this] { OnSimpleCheck(); });
        MakeRow(w.note, {str::kAlNote, ids.noteSlider, ids.noteDown, ids.noteUp, ids.noteValue, 114}, 0);
        MakeRow(w.cents, {str::kAlCents, ids.centsSlider, ids.centsDown, ids.centsUp, ids.centsValue, 49}, -50);
        w.name = new QLabel(this);
        w.name->setFixedWidth(40);
        SetCtrlId(w.name, ids.noteName);
        w.name->setFont(valueFont);
        w.note.value->setFont(valueFont);
        w.cents.value->setFont(valueFont);
        fixed->addWidget(w.on, op, 0);
        AddVoiceSliderRow(fixed, w.note, op, 1);
        fixed->addWidget(w.name, op, 6);
        AddVoiceSliderRow(fixed, w.cents, op, 7);
    }
    for (Row r : {kRes, kFreq, kDepth}) m_rows[std::size_t(r)].value->setFont(valueFont);

    // Audition.
    MakeRow(m_rows[kMv], {str::kFmMv, ctl::al::kMvSlider, ctl::al::kMvDown, ctl::al::kMvUp, ctl::al::kMvValue, 127}, 0);
    MakeRow(m_rows[kVelocity],
            {str::kFmVelocity, ctl::al::kVelocitySlider, ctl::al::kVelocityDown, ctl::al::kVelocityUp,
             ctl::al::kVelocityValue, 127},
            0);
    auto* audition = new QGridLayout;
    AddVoiceSliderRow(audition, m_rows[kMv], 0);
    AddVoiceSliderRow(audition, m_rows[kVelocity], 1);

    m_keyboard = new CPianoImageCtrl(this);
    m_keyboard->SetOctave(36);
    m_keyboard->setFixedHeight(61);
    SetCtrlId(m_keyboard, ctl::al::kKeyboard);
    connect(m_keyboard, &CPianoImageCtrl::notePressed, this, [this](int, int note) { OnKeyDown(note); });
    connect(m_keyboard, &CPianoImageCtrl::noteReleased, this, [this](int, int note) { OnKeyUp(note); });
    m_drumKeyAssign = new QCheckBox(VoiceEditText(str::kFmDrumKeyAssign), this);
    SetCtrlId(m_drumKeyAssign, ctl::al::kDrumKeyAssign);
    connect(m_drumKeyAssign, &QCheckBox::clicked, this, [this] { OnDrumKeyAssignClicked(); });

    auto* lower = new QHBoxLayout;
    lower->addWidget(lfoBox);
    lower->addLayout(audition);
    auto* page = new QVBoxLayout(this);
    page->setSpacing(3);
    page->addLayout(ident);
    page->addLayout(head);
    page->addWidget(filterBox);
    page->addLayout(lower);
    page->addWidget(fixedBox);
    page->addWidget(m_keyboard);
    page->addWidget(m_drumKeyAssign);
    page->addStretch(1);
}

int CZRxVoiceEdit_PropertyPageAL::SetContext(const VoiceEditContext& context)
{
    CVoiceEditPage::SetContext(context);
    // Holds until the page becomes active; OnSetActive then asks the start voice itself.
    m_userVoice = context.userVoice;
    return 1;
}

// ---------------------------------------------------------------------------
// Small helpers

QString CZRxVoiceEdit_PropertyPageAL::NoteName(int note) const
{
    // A negative note has no name. With an origin note of 0, note 60 takes the first name and
    // octave 60 / 12 + 0 - 2 = 3.
    if (note < 0) return QString();
    const int octave = note / 12 + int(Sheet().App().GetOriginNote()) - 2;
    return m_noteNames[note % 12] + QString::number(octave);
}

// The answer is the parsed number even when it is out of range, and 0 when there is none; ok alone
// tells whether it can be stored. A rate of 40 answers 40 with ok false.
int CZRxVoiceEdit_PropertyPageAL::FilterValue(Filter f, bool* ok) const
{
    bool parsed = false;
    const int value = m_filterEdits[std::size_t(f)]->text().toInt(&parsed);
    const bool inRange = parsed && value >= kFilterInfo[f].low && value <= kFilterInfo[f].high;
    if (ok) *ok = inRange;
    return parsed ? value : 0;
}

void CZRxVoiceEdit_PropertyPageAL::SetFilterText(Filter f, int value)
{
    QLineEdit* edit = m_filterEdits[std::size_t(f)];
    const QString text = QString::number(value);
    // Setting the same text again would move the cursor to the end and clear the undo history
    // while the user is in the field.
    if (edit->text() != text) edit->setText(text);
}

void CZRxVoiceEdit_PropertyPageAL::GiveTrackerValues(bool withIds)
{
    for (int f = 0; f < kFilterCount; ++f) {
        bool ok = false;
        const int value = FilterValue(Filter(f), &ok);
        // A field out of range is passed over, so the tracker keeps its former value for it.
        if (!ok) continue;
        // The ids go over once, from OnInitDialog; the refreshes from UpdateTexts pass -1 in their
        // place.
        const int id = withIds ? kFilterInfo[f].edit : -1;
        const QColor& colour = kFilterColours[f];
        switch (f) {
        case kFc0: m_tracker->SetFc0(value, id, colour); break;
        case kFc1: m_tracker->SetFc1(value, id, colour); break;
        case kFc2: m_tracker->SetFc2(value, id, colour); break;
        case kFc3: m_tracker->SetFc3(value, id, colour); break;
        case kFc4: m_tracker->SetFc4(value, id, colour); break;
        case kFar: m_tracker->SetFAR(value, id, colour); break;
        case kFdr: m_tracker->SetFDR(value, id, colour); break;
        case kFsr: m_tracker->SetFSR(value, id, colour); break;
        default: m_tracker->SetFRR(value, id, colour); break;
        }
    }
}

// With text false the number keeps its look while slider and buttons are disabled; the resonance
// row uses this.
void CZRxVoiceEdit_PropertyPageAL::SetRowEnabled(const RowWidgets& row, bool enabled, bool text)
{
    row.slider->setEnabled(enabled);
    row.down->setEnabled(enabled);
    row.up->setEnabled(enabled);
    if (text) row.value->setEnabled(enabled);
}

// Source 1 counts in the library's voice set, source 2 in the song. Another source, or no song,
// gives 0, and at 0 MakeNoiseSource deletes the wave from the device.
int CZRxVoiceEdit_PropertyPageAL::CountWaveSharers(const CVoiceItem& voice) const
{
    CKwtApp& app = Sheet().App();
    if (m_context.source == 1) return app.GetVoiceLibrary().GetVoiceSet().CountWaveSharers(voice);
    if (m_context.source == 2) return app.GetDocument() ? app.GetDocument()->CountWaveNoUsers(voice) : 0;
    return 0;
}

// Gives a voice that stops being noise usable PCM settings again in place of the zeros
// MakeNoiseSource wrote. Loop and end lie on the same point.
void CZRxVoiceEdit_PropertyPageAL::SetPcmDefaults(CVoiceItem& voice)
{
    voice.SetSamplingRate(10000);
    voice.SetStartOffset(0);
    voice.SetLoopPoint(937);
    voice.SetEndPoint(937);
}

void CZRxVoiceEdit_PropertyPageAL::SendBasicWavesAgain()
{
    if (m_context.source == 1 || m_context.source == 2) Sheet().ResendBasicWaves();
}

bool CZRxVoiceEdit_PropertyPageAL::IsEnableAlAllowed() const
{
    // AL can be switched for user voices: in the library without a further test, in a song when
    // the document answers that the voice number passes IsGvOnlyVoice, and from another source not
    // at all.
    const CVoiceItem& v = Edit();
    if (!v.IsUserVoice()) return false;
    if (m_context.source == 1) return true;
    if (m_context.source == 2) {
        const CZR1Doc* doc = Sheet().App().GetDocument();
        return doc && doc->IsGvOnlyVoice(int(v.GetVoiceNo()));
    }
    return false;
}

bool CZRxVoiceEdit_PropertyPageAL::IsAlEditAllowed() const
{
    // Reads the enabled state and the check of the AL box, so both have to be up to date before
    // this is asked.
    return m_userVoice && m_enableAl->isEnabled() && m_enableAl->isChecked() && Edit().IsUserVoice();
}

// ---------------------------------------------------------------------------
// Activation

void CZRxVoiceEdit_PropertyPageAL::OnInitDialog()
{
    m_inited = true;
    CVoiceItem& v = Edit();
    {
        // Unblocked, moving the volume slider would run OnAudition, which writes both sliders into
        // the context and so would overwrite the velocity before the next line has read it.
        const QSignalBlocker mv(m_rows[kMv].slider);
        const QSignalBlocker velocity(m_rows[kVelocity].slider);
        if (m_context.mv) m_rows[kMv].slider->setValue(*m_context.mv);
        if (m_context.velocity) m_rows[kVelocity].slider->setValue(*m_context.velocity);
    }
    m_rows[kMv].value->setText(QString::number(m_rows[kMv].slider->value()));
    m_rows[kVelocity].value->setText(QString::number(m_rows[kVelocity].slider->value()));
    m_tracker->SetEnabled(v.IsAL() ? 1 : 0);
    GiveTrackerValues(true);
    for (int f = 0; f < kFilterCount; ++f) m_filterLabels[std::size_t(f)]->SetColor(kFilterColours[f]);
    m_keyboard->SetOriginNote(Sheet().App().GetOriginNote());
    // The slider was set silently above, so the device has to be told its volume here.
    Sheet().VoiceEditSendMasterVolume(m_rows[kMv].slider->value());
    // A voice of kind 0 gets the basic waves, a PCM voice its own wave; noise needs no wave sent.
    if (v.GetKind() == 0) SendBasicWavesAgain();
    else if (!v.IsAlNoise()) Sheet().VoiceEditSendVoiceWave(v);
    FillVoiceCombos();
}

int CZRxVoiceEdit_PropertyPageAL::OnSetActive()
{
    // The page is never refused.
    if (!m_context.editVoice || !m_context.startVoice) return 1;
    // Waits for the first activation because it reads the edit voice, which the constructor does
    // not have.
    if (!m_inited) OnInitDialog();
    Sheet().VoiceEditSendVoice(Edit());
    // Has to be set before the load, which hands it to UpdateControlStates.
    m_userVoice = m_context.startVoice->IsUserVoice() ? 1 : 0;
    ExchangeVoice(0);
    FillVoiceCombos();
    return 1;
}

int CZRxVoiceEdit_PropertyPageAL::OnKillActive()
{
    // During a voice switch the page is left without storing its fields.
    if (m_voiceSwitch) return 1;
    // The fields are stored but not sent. A failed check has shown its message by then, and its 0
    // goes back to the caller.
    m_noUpload = true;
    const int stored = ExchangeVoice(1);
    m_noUpload = false;
    return stored;
}

int CZRxVoiceEdit_PropertyPageAL::OnApply()
{
    if (!m_context.editVoice) return 1;
    const CVoiceItem& v = Edit();
    bool refuse = false;
    // A user voice with AL on and PCM as its source needs a wave record or a ROM wave. The refusal
    // is kept until the end so that the name is checked too, and both messages can appear.
    if (v.IsUserVoice() && v.IsAL() && v.GetKind() == 1 && !v.IsAlNoise() && !v.GetWaveRecord() &&
        !v.GetRomWave()) {
        Sheet().App().AppMessageBox(msg::kPcmNoWave);
        refuse = true;
    }
    if (std::strncmp(v.GetName(), kReservedName, 16) == 0) {
        Sheet().App().AppMessageBox(msg::kVoiceNameReserved);
        return 0;
    }
    return refuse ? 0 : 1;
}

void CZRxVoiceEdit_PropertyPageAL::FillVoiceCombos()
{
    // The voice-selection lists stay hidden; what remains is their effect
    // on the keyboard and the device.
    const CVoiceItem& v = Edit();
    // A voice of bank 125 has one note, so the keyboard is tied to that key unless drum key assign
    // needs the other keys.
    if (v.GetBankMSB() == 125 && !m_drumKeyAssign->isChecked()) m_keyboard->SetFixedKey(std::uint8_t(v.GetNote()), true);
    // Bank select goes before the program change because in MIDI a bank takes effect with the next
    // program change.
    Sheet().VoiceEditSendBankSelect(0, int(v.GetBankMSB()), int(v.GetBankLSB()));
    Sheet().VoiceEditSendProgramChange(0, int(v.GetProgram()));
    Sheet().VoiceEditSendVoice(v);
}

// ---------------------------------------------------------------------------
// Exchange

int CZRxVoiceEdit_PropertyPageAL::ExchangeVoice(int store)
{
    // A store answers 1 when it went through and 0 when a check failed. A load answers 0 as well,
    // so the result means something after a store alone.
    if (!m_context.editVoice) return 0;
    CVoiceItem& v = Edit();
    // The checks come before the writes, so a bad field leaves the voice as it was.
    if (store) {
        // The range checks of the data exchange: the page keeps the focus.
        for (int f = 0; f < kFilterCount; ++f) {
            bool ok = false;
            FilterValue(Filter(f), &ok);
            if (ok) continue;
            Sheet().App().AppMessageBox(msg::kIntRange, {kFilterInfo[f].low, kFilterInfo[f].high});
            m_filterEdits[std::size_t(f)]->setFocus();
            return 0;
        }
        // The limit counts bytes of the local encoding, not characters: nine characters of two
        // bytes make 18 and are refused.
        if (m_ident.name->text().toLocal8Bit().size() > 16) {
            Sheet().App().AppMessageBox(msg::kVoiceNameTooLong);
            m_ident.name->setFocus();
            return 0;
        }
        if (m_context.mv) *m_context.mv = std::uint8_t(m_rows[kMv].slider->value());
        if (m_context.velocity) *m_context.velocity = std::uint8_t(m_rows[kVelocity].slider->value());
        UpdateValueTexts();
        // This sets the source list from the voice, and StoreVoice then reads the list. A new
        // source therefore has to be in the voice before the store begins, as OnSourceChanged sees
        // to, or the former one would come back.
        UpdateTexts();
        StoreVoice();
        return 1;
    }

    m_loading = true;
    // Kept in a vector so that the blocks last across the whole load and are lifted together.
    std::vector<QSignalBlocker> blockers;
    for (QObject* o : std::initializer_list<QObject*>{m_rows[kRes].slider, m_rows[kFreq].slider, m_rows[kDepth].slider,
                                                      m_rows[kMv].slider, m_rows[kVelocity].slider})
        blockers.emplace_back(o);
    if (m_context.mv) m_rows[kMv].slider->setValue(*m_context.mv);
    if (m_context.velocity) m_rows[kVelocity].slider->setValue(*m_context.velocity);
    ShowVoiceIdent(m_ident, v, Sheet().App().GetOriginPch());
    m_enableAl->setChecked(v.IsAL());
    const unsigned levels[5] = {v.GetAlCutoff0(), v.GetAlCutoff1(), v.GetAlCutoff2(), v.GetAlCutoff3(),
                                v.GetAlCutoff4()};
    for (int f = kFc0; f <= kFc4; ++f) SetFilterText(Filter(f), int(levels[f]));
    SetFilterText(kFar, int(v.GetAlFilterAttackRate()));
    SetFilterText(kFdr, int(v.GetAlFilterDecayRate()));
    SetFilterText(kFsr, int(v.GetAlFilterSustainRate()));
    SetFilterText(kFrr, int(v.GetAlFilterReleaseRate()));
    m_keyFollow->setChecked(v.GetAlKeyFollow() != 0);
    // The voice has no separate LFO switch; a depth of 0 is the off state.
    const int depth = int(v.GetAlLfoDepth());
    m_lfoEnable->setChecked(depth != 0);
    m_lfoReset->setChecked(v.GetAlLfoReset() != 0);
    m_rows[kFreq].slider->setValue(int(v.GetAlLfoFreq()));
    // Switched off, the LFO keeps the depth shown last for when it comes
    // back on.
    m_rows[kDepth].slider->setValue(depth != 0 ? depth : m_lfoDepth);
    // Read back from the slider, which has kept it within 1 to 7. With depth 5 loaded and the LFO
    // then switched off, the voice holds 0, a reload still shows 5, and switching it on stores 5
    // again.
    m_lfoDepth = m_rows[kDepth].slider->value();
    const unsigned on[4] = {v.GetAlFixedFreqOn1(), v.GetAlFixedFreqOn2(), v.GetAlFixedFreqOn3(),
                            v.GetAlFixedFreqOn4()};
    for (int op = 0; op < 4; ++op) m_fixed[std::size_t(op)].on->setChecked(on[op] != 0);
    // Later loads leave these sliders where they are, so a conversion back from fnum and block
    // cannot shift what the user has set.
    if (m_firstLoad) {
        for (int op = 0; op < 4; ++op) LoadFixedFrequency(op);
        m_firstLoad = false;
    }
    m_rows[kRes].slider->setValue(int(v.GetAlResonance()));
    blockers.clear();
    m_loading = false;
    UpdateValueTexts();
    UpdateTexts();
    // Comes last because it reads the check boxes set above.
    UpdateControlStates(m_userVoice);
    return 0;
}

void CZRxVoiceEdit_PropertyPageAL::UpdateValueTexts()
{
    // Sliders moved under a signal block report nothing, so their numbers are written here.
    for (const RowWidgets& row : m_rows) row.value->setText(QString::number(row.slider->value()));
    for (const FixedWidgets& w : m_fixed) {
        w.note.value->setText(QString::number(w.note.slider->value()));
        w.cents.value->setText(QString::number(w.cents.slider->value()));
    }
}

void CZRxVoiceEdit_PropertyPageAL::LoadFixedFrequency(int op)
{
    const CVoiceItem& v = Edit();
    const unsigned fnums[4] = {v.GetAlFixedFnum1(), v.GetAlFixedFnum2(), v.GetAlFixedFnum3(), v.GetAlFixedFnum4()};
    const unsigned blocks[4] = {v.GetAlFixedBlock1(), v.GetAlFixedBlock2(), v.GetAlFixedBlock3(),
                                v.GetAlFixedBlock4()};
    FixedWidgets& w = m_fixed[std::size_t(op)];
    int note = 0;
    int cents = 0;
    if (m_pitch.FnumToNote(note, cents, int(fnums[op]), int(blocks[op]))) {
        const QSignalBlocker n(w.note.slider);
        const QSignalBlocker c(w.cents.slider);
        // A note beyond the slider is shown at its end: 118 becomes 114. Since 114 is then the
        // remembered value, the voice keeps its own pair as long as the row is not moved.
        w.note.slider->setValue(std::clamp(note, 0, 114));
        w.cents.slider->setValue(std::clamp(cents, -50, 49));
    }
    // A pair the table cannot name keeps the page's note and cents; the
    // voice keeps its pair until the user moves them.
    m_fixedNote[std::size_t(op)] = w.note.slider->value();
    m_fixedCents[std::size_t(op)] = w.cents.slider->value();
}

void CZRxVoiceEdit_PropertyPageAL::StoreFixedFrequency(int op)
{
    const FixedWidgets& w = m_fixed[std::size_t(op)];
    const int note = w.note.slider->value();
    const int cents = w.cents.slider->value();
    // An unmoved row leaves the voice's pair alone; converting it again could replace the pair by
    // a rounded one.
    if (note == m_fixedNote[std::size_t(op)] && cents == m_fixedCents[std::size_t(op)]) return;
    int fnum = 0;
    int block = 0;
    // When the note has no pair, voice and remembered values stay, so the next store tries again.
    if (!m_pitch.NoteToFnum(fnum, block, note, cents)) return;
    CVoiceItem& v = Edit();
    switch (op) {
    case 0: v.SetAlFixedFnum1(unsigned(fnum)); v.SetAlFixedBlock1(unsigned(block)); break;
    case 1: v.SetAlFixedFnum2(unsigned(fnum)); v.SetAlFixedBlock2(unsigned(block)); break;
    case 2: v.SetAlFixedFnum3(unsigned(fnum)); v.SetAlFixedBlock3(unsigned(block)); break;
    default: v.SetAlFixedFnum4(unsigned(fnum)); v.SetAlFixedBlock4(unsigned(block)); break;
    }
    m_fixedNote[std::size_t(op)] = note;
    m_fixedCents[std::size_t(op)] = cents;
}

void CZRxVoiceEdit_PropertyPageAL::UpdateTexts()
{
    const CVoiceItem& v = Edit();
    {
        const QSignalBlocker group(m_group);
        m_group->setChecked(Sheet().GetAlShareMode() == 1);
    }
    {
        const QSignalBlocker source(m_source);
        // The kind is tested first, so a noise flag left on a voice of kind 0 does not show as
        // noise. StoreVoice makes the reverse choice from the list.
        m_source->setCurrentIndex(v.GetKind() == 0 ? 0 : v.IsAlNoise() ? 2 : 1);
    }
    {
        const QSignalBlocker mode(m_lfoMode);
        m_lfoMode->setCurrentIndex(int(v.GetAlLfoMode()) ? 1 : 0);
    }
    for (const FixedWidgets& w : m_fixed) w.name->setText(NoteName(w.note.slider->value()));
    GiveTrackerValues(false);
    // Follows the box and not the voice, because during a store this runs before the box has been
    // written to the voice.
    m_tracker->SetEnabled(m_enableAl->isChecked() ? 1 : 0);
}

void CZRxVoiceEdit_PropertyPageAL::StoreVoice()
{
    CVoiceItem& v = Edit();
    const CVoiceItem* start = m_context.startVoice;
    const int source = m_context.source;
    // Voices from the library or the song can be written when the start voice is a user voice;
    // voices from another source have no such condition.
    const bool allowed = (source != 1 && source != 2) || (start && start->IsUserVoice());
    if (allowed) {
        v.SetName(m_ident.name->text().toLocal8Bit().constData());
        v.SetAL(m_enableAl->isChecked() ? 1 : 0);
        // The list index sets kind, source type and noise together so that they agree. Index 0
        // does not touch the noise flag; OnSourceChanged has cleared it by then.
        switch (m_source->currentIndex()) {
        case 0: v.SetKind(0); v.SetAlSourceType(2); break;
        case 1: v.SetKind(1); v.SetAlSourceType(3); v.SetAlNoise(0); break;
        default: v.SetKind(1); v.SetAlSourceType(3); v.SetAlNoise(1); break;
        }
        // Read without ok here, because ExchangeVoice has already tested the nine fields.
        v.SetAlCutoff0(unsigned(FilterValue(kFc0)));
        v.SetAlCutoff1(unsigned(FilterValue(kFc1)));
        v.SetAlCutoff2(unsigned(FilterValue(kFc2)));
        v.SetAlCutoff3(unsigned(FilterValue(kFc3)));
        v.SetAlCutoff4(unsigned(FilterValue(kFc4)));
        v.SetAlFilterAttackRate(unsigned(FilterValue(kFar)));
        v.SetAlFilterDecayRate(unsigned(FilterValue(kFdr)));
        v.SetAlFilterSustainRate(unsigned(FilterValue(kFsr)));
        v.SetAlFilterReleaseRate(unsigned(FilterValue(kFrr)));
        v.SetAlKeyFollow(m_keyFollow->isChecked() ? 1 : 0);
        v.SetAlLfoReset(m_lfoReset->isChecked() ? 1 : 0);
        v.SetAlLfoFreq(unsigned(m_rows[kFreq].slider->value()));
        // Off is stored as 0, while the slider keeps its value for the next time the LFO is
        // switched on.
        v.SetAlLfoDepth(m_lfoEnable->isChecked() ? unsigned(m_rows[kDepth].slider->value()) : 0);
        v.SetAlFixedFreqOn1(m_fixed[0].on->isChecked() ? 1 : 0);
        v.SetAlFixedFreqOn2(m_fixed[1].on->isChecked() ? 1 : 0);
        v.SetAlFixedFreqOn3(m_fixed[2].on->isChecked() ? 1 : 0);
        v.SetAlFixedFreqOn4(m_fixed[3].on->isChecked() ? 1 : 0);
        for (int op = 0; op < 4; ++op) StoreFixedFrequency(op);
        v.SetAlResonance(unsigned(m_rows[kRes].slider->value()));
        // Sent after the last setter so that the device gets the complete voice.
        if (!m_noUpload) Sheet().VoiceEditSendVoice(v);
    }
    CKwtApp& app = Sheet().App();
    // Volume and velocity belong to the audition, not to the voice, so they are kept even when the
    // voice cannot be written.
    app.SetAuditionVolume(m_rows[kMv].slider->value());
    app.SetAuditionVelocity(m_rows[kVelocity].slider->value());
}

void CZRxVoiceEdit_PropertyPageAL::UpdateControlStates(int userVoice)
{
    m_userVoice = userVoice;
    const CVoiceItem& v = Edit();
    m_ident.name->setReadOnly(!userVoice);
    // Has to come before IsAlEditAllowed, which reads whether this box is enabled.
    m_enableAl->setEnabled(IsEnableAlAllowed());
    const bool allowed = IsAlEditAllowed();
    // Sharing is offered for voices of a song alone.
    m_group->setVisible(m_context.source == 2);
    m_group->setEnabled(allowed);
    m_source->setEnabled(allowed);
    for (int f = 0; f < kFilterCount; ++f) {
        m_filterEdits[std::size_t(f)]->setEnabled(allowed);
        m_filterSpins[std::size_t(f)]->setEnabled(allowed);
    }
    m_keyFollow->setEnabled(allowed);
    m_lfoEnable->setEnabled(allowed);
    SetRowEnabled(m_rows[kRes], allowed, false);
    const bool lfo = allowed && m_lfoEnable->isChecked();
    m_lfoReset->setEnabled(lfo);
    m_lfoMode->setEnabled(lfo);
    SetRowEnabled(m_rows[kFreq], lfo, true);
    SetRowEnabled(m_rows[kDepth], lfo, true);
    // Fixed frequencies apply to the FM source. Operators 1 and 2 are open then, 3 and 4 from
    // algorithm 2 on: with algorithm 1 the last two rows stay disabled.
    const bool fm = allowed && v.GetKind() == 0;
    const bool fourOps = v.GetAlgorithm() >= 2;
    for (int op = 0; op < 4; ++op) {
        FixedWidgets& w = m_fixed[std::size_t(op)];
        const bool opOn = fm && (op < 2 || fourOps);
        w.on->setEnabled(opOn);
        const bool pitch = opOn && w.on->isChecked();
        SetRowEnabled(w.note, pitch, true);
        SetRowEnabled(w.cents, pitch, true);
        w.name->setEnabled(pitch);
    }

    const bool drum = v.IsDrumVoice();
    // setChecked does not raise clicked, so a check lost below is noticed by comparison and its
    // handler called by hand.
    const bool wasChecked = m_drumKeyAssign->isChecked();
    if (drum) {
        // A drum voice that plays PCM through AL has no drum key assign.
        const bool off = v.IsAL() && v.GetKind() == 1;
        if (off) m_drumKeyAssign->setChecked(false);
        m_drumKeyAssign->setEnabled(!off);
    } else {
        // A library voice keeps its check on the disabled box; the key handlers ask for enabled
        // and checked, so it has no effect on them.
        if (m_context.source != 1) m_drumKeyAssign->setChecked(false);
        m_drumKeyAssign->setEnabled(false);
    }
    if (wasChecked && !m_drumKeyAssign->isChecked()) OnDrumKeyAssignClicked();
    m_ident.note->setVisible(drum);
    m_ident.noteLabel->setVisible(drum);
    m_ident.voiceNo->setVisible(m_context.source == 2);
    m_ident.voiceNoLabel->setVisible(m_context.source == 2);
    UpdateTexts();
}

// ---------------------------------------------------------------------------
// Control notifications

void CZRxVoiceEdit_PropertyPageAL::OnSlider(QSlider* slider)
{
    // Slider moves during a load come from the voice and must not be stored back into it half
    // loaded.
    if (m_loading) return;
    // The two audition sliders do not touch the voice, so they skip the store and the upload.
    if (slider == m_rows[kMv].slider) return OnAudition(kMv);
    if (slider == m_rows[kVelocity].slider) return OnAudition(kVelocity);
    // Reloads after a successful store alone; after a failed one the load would replace the text
    // the user has to correct.
    if (ExchangeVoice(1)) ExchangeVoice(0);
}

void CZRxVoiceEdit_PropertyPageAL::OnAudition(Row row)
{
    const int mv = m_rows[kMv].slider->value();
    const int velocity = m_rows[kVelocity].slider->value();
    if (m_context.mv) *m_context.mv = std::uint8_t(mv);
    if (m_context.velocity) *m_context.velocity = std::uint8_t(velocity);
    m_rows[kMv].value->setText(QString::number(mv));
    m_rows[kVelocity].value->setText(QString::number(velocity));
    // The volume acts on the device at once. The velocity needs no sending, as OnKeyDown passes it
    // with the next note.
    if (row == kMv) Sheet().VoiceEditSendMasterVolume(mv);
}

void CZRxVoiceEdit_PropertyPageAL::OnRepeat(int buttonId)
{
    // Gathers the rows that have step buttons, to find the one the id belongs to; an id of no row
    // does nothing.
    std::vector<RowWidgets*> rows;
    for (RowWidgets& row : m_rows) rows.push_back(&row);
    for (FixedWidgets& w : m_fixed) {
        rows.push_back(&w.note);
        rows.push_back(&w.cents);
    }
    for (RowWidgets* row : rows) {
        if (buttonId != CtrlId(row->down) && buttonId != CtrlId(row->up)) continue;
        {
            // Blocked so that OnSlider runs once, from the call below. That call also comes at the
            // end of the range, where the slider stays put and would send no signal.
            const QSignalBlocker block(row->slider);
            row->slider->setValue(row->slider->value() + (buttonId == CtrlId(row->up) ? 1 : -1));
        }
        OnSlider(row->slider);
        update();
        return;
    }
}

void CZRxVoiceEdit_PropertyPageAL::OnEnableAlClicked()
{
    const bool on = m_enableAl->isChecked();
    CVoiceItem& v = Edit();
    // The device is set up first, then the source is dealt with by kind, and the store comes last
    // because it reads the box, which a refusal puts back.
    Sheet().VoiceEditSendChannelSwitch(0, on ? 1 : 0);
    Sheet().VoiceEditSendBankSelect(0, int(v.GetBankMSB()), int(v.GetBankLSB()));
    Sheet().VoiceEditSendProgramChange(0, int(v.GetProgram()));
    Sheet().VoiceEditSendMasterVolume(m_rows[kMv].slider->value());
    if (v.GetKind() == 0) {
        SendBasicWavesAgain();
    } else if (v.IsAlNoise()) {
        if (!on) {
            // Switching off takes the noise settings away, so the voice is left with PCM values.
            SetPcmDefaults(v);
        } else if (!v.GetWaveRecord()) {
            // Without a wave of its own the voice loses nothing, so the user is asked only when
            // there is one to detach.
            MakeNoiseSource(v);
        } else if (Sheet().App().MessageBoxId(kIdNo, msg::kSoundFileDetached, kMbYesNo | kMbIconQuestion, 0) ==
                   kIdYes) {
            MakeNoiseSource(v);
        } else {
            // The user keeps the wave: the box and the channel switch go back to off, and the
            // store below then writes AL as off.
            const QSignalBlocker block(m_enableAl);
            m_enableAl->setChecked(false);
            Sheet().VoiceEditSendChannelSwitch(0, 0);
        }
    } else {
        Sheet().VoiceEditSendVoiceWave(v);
    }
    ExchangeVoice(1);
    UpdateControlStates(m_userVoice);
}

void CZRxVoiceEdit_PropertyPageAL::OnSourceChanged(int index)
{
    CVoiceItem& v = Edit();
    if (index == 0 || index == 1) {
        // Written to the voice before the store, which sets the list from the voice again before
        // reading it.
        v.SetKind(index == 0 ? 0 : 1);
        v.SetAlSourceType(index == 0 ? 2 : 3);
        if (v.IsAlNoise()) {
            v.SetAlNoise(0);
            // The zeros of the noise source would leave PCM without a rate or an end point.
            SetPcmDefaults(v);
        }
    } else if (v.GetWaveRecord() &&
               Sheet().App().MessageBoxId(kIdNo, msg::kSoundFileDetached, kMbYesNo | kMbIconQuestion, 0) != kIdYes) {
        // The user keeps the wave, so the list returns to what the voice holds: index 1 for a PCM
        // voice.
        const QSignalBlocker block(m_source);
        m_source->setCurrentIndex(v.GetKind() == 0 ? 0 : v.IsAlNoise() ? 2 : 1);
    } else {
        v.SetKind(1);
        v.SetAlSourceType(3);
        v.SetAlNoise(1);
        MakeNoiseSource(v);
    }
    ExchangeVoice(1);
    UpdateControlStates(m_userVoice);
}

void CZRxVoiceEdit_PropertyPageAL::MakeNoiseSource(CVoiceItem& voice)
{
    if (voice.GetWaveRecord()) {
        // Counted and deleted while the voice still has its record and wave number. A wave other
        // voices share stays on the device.
        if (CountWaveSharers(voice) == 0) Sheet().VoiceEditDeleteVoiceWave(int(voice.GetWaveNo()));
        voice.SetWaveRecord(nullptr, 0);
        voice.SetWaveId(0);
        voice.SetWaveFormat(0);
    }
    // Noise takes the ROM side with id, rate and points at 0; SetPcmDefaults replaces the rate and
    // points when noise is given up.
    voice.SetRomWave(1);
    voice.SetWaveId(0);
    voice.SetSamplingRate(0);
    voice.SetStartOffset(0);
    voice.SetLoopPoint(0);
    voice.SetEndPoint(0);
}

void CZRxVoiceEdit_PropertyPageAL::OnSimpleCheck()
{
    // The result is not needed: the states below come from the boxes and have to follow them even
    // when a field stopped the store.
    ExchangeVoice(1);
    UpdateControlStates(m_userVoice);
}

void CZRxVoiceEdit_PropertyPageAL::OnModeChanged(int index)
{
    // StoreVoice does not write the LFO mode, and UpdateTexts resets the list from the voice, so
    // the choice goes into the voice first.
    Edit().SetAlLfoMode(index == 1 ? 1 : 0);
    OnSimpleCheck();
}

// The group setting is kept by the sheet, not the voice; UpdateTexts reads it back from there.
void CZRxVoiceEdit_PropertyPageAL::OnGroupClicked() { Sheet().SetAlShareMode(m_group->isChecked() ? 1 : 0); }

void CZRxVoiceEdit_PropertyPageAL::OnDrumKeyAssignClicked()
{
    const CVoiceItem& v = Edit();
    const bool checked = m_drumKeyAssign->isChecked();
    // Without the assignment the device has to hold the voice with its own drum key again.
    if (!checked && v.IsDrumVoice()) Sheet().VoiceEditSendVoice(v);
    if (v.GetBankMSB() != 125) return;
    // Assigning needs the whole keyboard, so the fixed key is released; otherwise the keyboard
    // returns to the voice's note.
    if (checked) m_keyboard->SetFixedKey(CPianoImageCtrl::kNoKey, false);
    else m_keyboard->SetFixedKey(std::uint8_t(v.GetNote()), true);
}

void CZRxVoiceEdit_PropertyPageAL::OnNameEdited()
{
    if (m_ident.name->isReadOnly()) return;
    // The signal also comes when the focus leaves an unchanged name; the comparison saves a store
    // and an upload then.
    if (m_ident.name->text() != QString::fromLocal8Bit(Edit().GetName())) ExchangeVoice(1);
}

void CZRxVoiceEdit_PropertyPageAL::OnFilterTyped(Filter f)
{
    // The user's own edit of the field.
    if (!isVisible() || m_tracker->IsDragging()) return;
    const QString text = m_filterEdits[std::size_t(f)]->text();
    // An emptied field waits for the digits to come.
    if (text.isEmpty()) return;
    // A level of 7 or less is a number still being typed.
    if (IsLevel(f) && text.toInt() <= 7) return;
    // Typing 1200 into a level waits at 1, then stores 12, 120 and 1200 in turn. A rate of 40
    // fails the range check, and the tracker gets -1 instead of the field's id.
    const int stored = ExchangeVoice(1);
    m_tracker->RefreshForEdit(stored ? kFilterInfo[f].edit : -1);
}

void CZRxVoiceEdit_PropertyPageAL::OnFilterWritten(Filter f)
{
    // A spin or the tracker changed the field. A drag stores when it ends.
    if (m_tracker->IsDragging()) return;
    if (ExchangeVoice(1)) m_tracker->RefreshForEdit(kFilterInfo[f].edit);
}

void CZRxVoiceEdit_PropertyPageAL::OnFilterStep(Filter f, int direction)
{
    const FilterInfo& info = kFilterInfo[f];
    bool parsed = false;
    const int value = m_filterEdits[std::size_t(f)]->text().toInt(&parsed);
    // A field without a number counts from its low end: an empty level goes to 9 upwards and stays
    // at 8 downwards. A typed 9000 stepped down lands on 8184.
    const int next = std::clamp((parsed ? value : info.low) + (direction > 0 ? 1 : -1), info.low, info.high);
    // At the end of the range there is nothing to store. A field without a number goes on, so that
    // it gets one.
    if (parsed && next == value) return;
    SetFilterText(f, next);
    // Changing the text from code raises no textEdited, so the store is started here.
    OnFilterWritten(f);
}

// ---------------------------------------------------------------------------
// Keyboard audition

void CZRxVoiceEdit_PropertyPageAL::OnKeyDown(int note)
{
    const CVoiceItem& v = Edit();
    const bool drumAssign = m_drumKeyAssign->isEnabled() && m_drumKeyAssign->isChecked() && v.IsDrumVoice();
    int play = note;
    if (drumAssign) {
        // The edit voice stays as it is; a copy carries the pressed key as its drum key. With a
        // voice on note 38 and key 50 pressed, the copy gets 50 and is played through note 38.
        CVoiceItem copy;
        copy.Assign(v);
        copy.SetDrumKey(unsigned(note));
        Sheet().VoiceEditSendVoice(copy);
        play = int(v.GetNote());
    }
    // Without a velocity in the context the note plays at 64.
    const int velocity = m_context.velocity ? *m_context.velocity : 64;
    Sheet().VoiceEditSendAudition(0, play, velocity, int(v.GetBankMSB()), int(v.GetBankLSB()), int(v.GetProgram()));
    // Puts the voice itself back on the device once the note has gone out.
    if (drumAssign) Sheet().VoiceEditSendVoice(v);
}

void CZRxVoiceEdit_PropertyPageAL::OnKeyUp(int note)
{
    const CVoiceItem& v = Edit();
    const bool drumAssign = m_drumKeyAssign->isEnabled() && m_drumKeyAssign->isChecked() && v.IsDrumVoice();
    // Releases the note OnKeyDown played, which is the voice's own and not the pressed key while
    // assigning; the velocity of 0 marks the release.
    Sheet().VoiceEditSendAudition(0, drumAssign ? int(v.GetNote()) : note, 0, int(v.GetBankMSB()),
                                  int(v.GetBankLSB()), int(v.GetProgram()));
}
