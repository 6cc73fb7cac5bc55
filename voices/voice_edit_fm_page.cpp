/*
 * Edits the operators and common values of an FM voice and lets the user hear them from an
 * on-screen keyboard. ExchangeVoice is the hub: with 0 it loads the context's edited voice into
 * the controls, with 1 it stores the controls back through StoreVoice. The device does not get the
 * edited voice directly but m_work, a copy in which muted operators have attack rate 0, or the
 * starting voice while "before the change" is ticked. SetContext must come before OnSetActive,
 * which builds the first state through OnInitDialog; OnKillActive stores when the page is left.
 * The flags m_loading, m_noUpload, m_inTabUpdate and m_tabSwitch keep programmatic changes from
 * being stored or sent as if the user had made them.
 */
#include "voices/voice_edit_fm_page.h"

#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/editor_host.h"
#include "app/piano_image_ctrl.h"
#include "app/repeat_button.h"
#include "core/services/modes.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_dlg.h"
#include "voices/voice_edit_rows.h"
#include "voices/voice_edit_ids.h"
#include "voices/voice_edit_pictures.h"
#include "voices/voice_edit_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include <cstring>

namespace {

using Page = CZRxVoiceEdit_PropertyPageFM;

using RowInfo = VoiceSliderRowInfo;

// The slider rows by Page::Row.
constexpr RowInfo kRowInfo[Page::kRowCount] = {
    {str::kFmLfo, ctl::fm::kLfoSlider, ctl::fm::kLfoDown, ctl::fm::kLfoUp, ctl::fm::kLfoValue, 3},
    {str::kFmPanpot, ctl::fm::kPanpotSlider, ctl::fm::kPanpotDown, ctl::fm::kPanpotUp, ctl::fm::kPanpotValue, 31},
    {str::kFmDrumKey, ctl::fm::kDrumKeySlider, ctl::fm::kDrumKeyDown, ctl::fm::kDrumKeyUp, ctl::fm::kDrumKeyValue, 127},
    {str::kFmAlg, ctl::fm::kAlgSlider, ctl::fm::kAlgDown, ctl::fm::kAlgUp, ctl::fm::kAlgValue, 7},
    {str::kFmMulti, ctl::fm::kMultiSlider, ctl::fm::kMultiDown, ctl::fm::kMultiUp, ctl::fm::kMultiValue, 15},
    {str::kFmDt, ctl::fm::kDtSlider, ctl::fm::kDtDown, ctl::fm::kDtUp, ctl::fm::kDtValue, 7},
    {str::kFmAr, ctl::fm::kArSlider, ctl::fm::kArDown, ctl::fm::kArUp, ctl::fm::kArValue, 15},
    {str::kFmDr, ctl::fm::kDrSlider, ctl::fm::kDrDown, ctl::fm::kDrUp, ctl::fm::kDrValue, 15},
    {str::kFmSr, ctl::fm::kSrSlider, ctl::fm::kSrDown, ctl::fm::kSrUp, ctl::fm::kSrValue, 15},
    {str::kFmRr, ctl::fm::kRrSlider, ctl::fm::kRrDown, ctl::fm::kRrUp, ctl::fm::kRrValue, 15},
    {str::kFmSl, ctl::fm::kSlSlider, ctl::fm::kSlDown, ctl::fm::kSlUp, ctl::fm::kSlValue, 15},
    {str::kFmTl, ctl::fm::kTlSlider, ctl::fm::kTlDown, ctl::fm::kTlUp, ctl::fm::kTlValue, 63},
    {str::kFmKsl, ctl::fm::kKslSlider, ctl::fm::kKslDown, ctl::fm::kKslUp, ctl::fm::kKslValue, 3},
    {str::kFmDam, ctl::fm::kDamSlider, ctl::fm::kDamDown, ctl::fm::kDamUp, ctl::fm::kDamValue, 3},
    {str::kFmDvb, ctl::fm::kDvbSlider, ctl::fm::kDvbDown, ctl::fm::kDvbUp, ctl::fm::kDvbValue, 3},
    {str::kFmFb, ctl::fm::kFbSlider, ctl::fm::kFbDown, ctl::fm::kFbUp, ctl::fm::kFbValue, 7},
    {str::kFmWs, ctl::fm::kWsSlider, ctl::fm::kWsDown, ctl::fm::kWsUp, ctl::fm::kWsValue, 31},
    {str::kFmMv, ctl::fm::kMvSlider, ctl::fm::kMvDown, ctl::fm::kMvUp, ctl::fm::kMvValue, 127},
    {str::kFmVelocity, ctl::fm::kVelocitySlider, ctl::fm::kVelocityDown, ctl::fm::kVelocityUp,
     ctl::fm::kVelocityValue, 127},
};

// The caption's string id and the control id of one switch.
struct CheckInfo {
    int label;
    int id;
};
// Indexed by Page::Check when the boxes are built, so the entries must keep the order of that
// enumeration.
constexpr CheckInfo kCheckInfo[Page::kCheckCount] = {
    {str::kFmPe, ctl::fm::kPe},   {str::kFmXof, ctl::fm::kXof}, {str::kFmSus, ctl::fm::kSus},
    {str::kFmKsr, ctl::fm::kKsr}, {str::kFmEam, ctl::fm::kEam}, {str::kFmEvb, ctl::fm::kEvb},
};

constexpr int kMuteLabels[4] = {str::kFmMuteOp1, str::kFmMuteOp2, str::kFmMuteOp3, str::kFmMuteOp4};

// The reserved name of a freshly reset voice.
constexpr char kReservedName[] = "ToolDefaultVoice";

// Operators count from 1 here and throughout the page, while tab indexes and the arrays count from
// 0.
QString OperatorTitle(int op) { return VoiceEditText(str::kFmOperatorTab).arg(op); }

} // namespace

// ---------------------------------------------------------------------------
// Construction

CZRxVoiceEdit_PropertyPageFM::CZRxVoiceEdit_PropertyPageFM(CZRxVoiceEditDlg& sheet)
    : CVoiceEditPage(sheet, VoiceEditPageKind::kFm, str::kVoiceEditFmTitle)
{
    // The controls are built without any voice; their ranges and values come with the first
    // activation.
    SetCtrlId(this, ctl::fm::kPage);
    BuildControls();
}

CZRxVoiceEdit_PropertyPageFM::~CZRxVoiceEdit_PropertyPageFM() = default;

// Creates the controls, connects them and lays them out. The order matters near the tabs and at
// the end, where BuildBasicWaveRows relies on what the page layout already contains.
void CZRxVoiceEdit_PropertyPageFM::BuildControls()
{
    // The value edits share one small fixed-pitch font.
    const QFont valueFont = VoiceValueFont();
    for (int r = 0; r < kRowCount; ++r) {
        const Row which = Row(r);
        // The row is captured by value, so each slider reports itself to OnSlider. The step
        // buttons report their control id, which OnRepeat looks up in kRowInfo.
        m_rows[std::size_t(r)] = MakeVoiceSliderRow(
            this, kRowInfo[r], valueFont, [this](int id) { OnRepeat(id); },
            [this, which] {
                // While ExchangeVoice loads the controls, a slider change must not store a
                // half-loaded page into the voice.
                if (!m_loading) OnSlider(which);
            });
    }
    for (int c = 0; c < kCheckCount; ++c) {
        m_checks[std::size_t(c)] = new QCheckBox(VoiceEditText(kCheckInfo[c].label), this);
        SetCtrlId(m_checks[std::size_t(c)], kCheckInfo[c].id);
        // QCheckBox emits clicked for user actions but not for setChecked, so loading a voice does
        // not store it again.
        connect(m_checks[std::size_t(c)], &QCheckBox::clicked, this, [this] { ExchangeVoice(1); });
    }

    // Voice identification.
    m_ident = MakeVoiceIdentFields(this, {ctl::fm::kBankMsb, ctl::fm::kBankLsb, ctl::fm::kProgram, ctl::fm::kVoiceNoLabel,
                                          ctl::fm::kVoiceNo, ctl::fm::kNoteLabel, ctl::fm::kNote, ctl::fm::kVoiceName});
    // This limit counts characters. ExchangeVoice checks the byte length separately, since a
    // character can take more than one byte.
    m_ident.name->setMaxLength(16);
    connect(m_ident.name, &QLineEdit::editingFinished, this, [this] { OnNameEdited(); });

    QGridLayout* ident = MakeVoiceIdentGrid(this, m_ident, false);

    auto addRow = [this](QGridLayout* grid, Row r, int at) { AddVoiceSliderRow(grid, m_rows[std::size_t(r)], at); };

    // Voice-wide values with the algorithm picture.
    auto* common = new QGridLayout;
    int at = 0;
    for (Row r : {kLfo, kPanpot, kAlg, kDrumKey}) addRow(common, r, at++);
    common->addWidget(m_checks[kPe], at++, 0, 1, 5);
    m_algPicture = new QLabel(this);
    SetCtrlId(m_algPicture, ctl::fm::kAlgPicture);
    // After four rows and the switch, at is 5, so the picture spans the full height of the block
    // beside it.
    common->addWidget(m_algPicture, 0, 5, at, 1);

    // The operator: tabs, its rows, its switches and the wave picture.
    m_opTabs = new QTabBar(this);
    SetCtrlId(m_opTabs, ctl::fm::kOperatorTabs);
    m_opTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every operator's title shows whole: the column is as wide as the four
    // tabs of a four-operator voice instead of hiding the last ones behind
    // scroll arrows.
    m_opTabs->setUsesScrollButtons(false);
    m_opTabs->setElideMode(Qt::ElideNone);
    // All four tabs exist just long enough to measure the width. The last two are then removed
    // from the end, so that the index of the other one does not shift.
    for (int op = 1; op <= 4; ++op) m_opTabs->addTab(OperatorTitle(op));
    m_opTabs->setMinimumWidth(m_opTabs->sizeHint().width());
    m_opTabs->removeTab(3);
    m_opTabs->removeTab(2);
    // Connected only after the tabs were added and removed, because those changes also emit
    // currentChanged and would run the handler on a half-built page.
    connect(m_opTabs, &QTabBar::currentChanged, this, [this](int index) { OnOperatorTabChanged(index); });
    connect(m_opTabs, &QTabBar::customContextMenuRequested, this, [this](const QPoint& p) { OnTabContextMenu(p); });
    auto* op = new QGridLayout;
    at = 0;
    for (Row r : {kMulti, kDt, kAr, kDr, kSr, kRr, kSl, kTl, kKsl, kDam, kDvb, kFb, kWs}) addRow(op, r, at++);
    auto* switches = new QHBoxLayout;
    for (Check c : {kXof, kSus, kKsr, kEam, kEvb}) switches->addWidget(m_checks[c]);
    switches->addStretch(1);
    op->addLayout(switches, at++, 0, 1, 5);
    m_wsPicture = new QLabel(this);
    SetCtrlId(m_wsPicture, ctl::fm::kWsPicture);
    // The thirteen operator rows take grid rows 0 to 12, which puts the wave picture beside the WS
    // row, the last of them.
    op->addWidget(m_wsPicture, 12, 5);
    auto* opBox = new QVBoxLayout;
    opBox->addWidget(m_opTabs);
    opBox->addLayout(op);

    // Mutes, "before the change", audition values.
    auto* mutes = new QHBoxLayout;
    mutes->addWidget(new QLabel(VoiceEditText(str::kFmOpOff), this));
    for (int n = 0; n < 4; ++n) {
        m_muteBoxes[std::size_t(n)] = new QCheckBox(VoiceEditText(kMuteLabels[n]), this);
        // The mute control ids must be consecutive, since operator n + 1 gets the first id plus n.
        SetCtrlId(m_muteBoxes[std::size_t(n)], ctl::fm::kMuteOp1 + n);
        connect(m_muteBoxes[std::size_t(n)], &QCheckBox::clicked, this, [this, n] { OnMuteClicked(n + 1); });
        mutes->addWidget(m_muteBoxes[std::size_t(n)]);
    }
    mutes->addStretch(1);
    m_beforeChangeBox = new QCheckBox(VoiceEditText(str::kFmBeforeChange), this);
    SetCtrlId(m_beforeChangeBox, ctl::fm::kBeforeChange);
    connect(m_beforeChangeBox, &QCheckBox::clicked, this, [this] { OnBeforeChangeClicked(); });
    mutes->addWidget(m_beforeChangeBox);
    auto* audition = new QGridLayout;
    addRow(audition, kMv, 0);
    addRow(audition, kVelocity, 1);

    m_keyboard = new CPianoImageCtrl(this);
    m_keyboard->SetOctave(36);
    m_keyboard->setFixedHeight(61);
    SetCtrlId(m_keyboard, ctl::fm::kKeyboard);
    connect(m_keyboard, &CPianoImageCtrl::notePressed, this, [this](int, int note) { OnKeyDown(note); });
    connect(m_keyboard, &CPianoImageCtrl::noteReleased, this, [this](int, int note) { OnKeyUp(note); });
    m_drumKeyAssign = new QCheckBox(VoiceEditText(str::kFmDrumKeyAssign), this);
    SetCtrlId(m_drumKeyAssign, ctl::fm::kDrumKeyAssign);
    connect(m_drumKeyAssign, &QCheckBox::clicked, this, [this] { OnDrumKeyAssignClicked(); });

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(ident);
    left->addLayout(common);
    left->addLayout(mutes);
    left->addLayout(audition);
    left->addStretch(1);
    top->addLayout(left, 1);
    top->addLayout(opBox, 1);
    // Passing this installs the layout on the page, which BuildBasicWaveRows needs to find it.
    auto* page = new QVBoxLayout(this);
    page->addLayout(top, 1);
    page->setSpacing(3);
    page->addWidget(m_keyboard);
    // Called while the keyboard is the last item, so the waveform row goes above it; the drum key
    // box is added afterwards and stays below.
    BuildBasicWaveRows();
    page->addWidget(m_drumKeyAssign);
}

// Takes the context and a fresh working copy but leaves the controls alone; they are filled when
// the page is activated.
int CZRxVoiceEdit_PropertyPageFM::SetContext(const VoiceEditContext& context)
{
    CVoiceEditPage::SetContext(context);
    m_userVoice = context.userVoice;
    if (context.editVoice) m_work.Assign(*context.editVoice);
    return 1;
}

// ---------------------------------------------------------------------------
// Ranges and mappings

bool CZRxVoiceEdit_PropertyPageFM::IsWsRestricted() const
{
    // When this is true the user waveforms 15, 23 and 31 cannot be chosen, and the WS slider has
    // 29 positions that PositionToWs and WsToPosition translate.
    const CKwtApp& app = Sheet().App();
    const ContentsClass cls = app.GetContentsClass();
    return cls == contents::kClass4 || cls == contents::kClass6 ||
           ((cls == contents::kClass1 || cls == contents::kClass7) && app.GetMakerID() == 5);
}

// The highest ALG the slider offers. The limit of 1, which leaves only the two-operator
// algorithms, applies to song voices when the mode setting is 1 or 2; it is not applied in classes
// 4 and 6.
int CZRxVoiceEdit_PropertyPageFM::AlgMax() const
{
    const ContentsClass cls = Sheet().App().GetContentsClass();
    if (cls == contents::kClass4 || cls == contents::kClass6 || m_context.source != 2) return 7;
    const CZR1Doc* doc = Sheet().App().GetDocument();
    // The song's own mode setting wins; the profile's setting is used when no song is open.
    const int modeSetting = doc ? doc->GetZR3ModeSetting() : Sheet().GetModeSetting();
    return modeSetting == 1 || modeSetting == 2 ? 1 : 7;
}

// Turns a slider position into a wave number, closing the gaps at 15 and 23: position 14 stays 14,
// 15 becomes 16, 22 becomes 24 and 28 becomes 30. A position outside 0 to 28 gives 0.
int CZRxVoiceEdit_PropertyPageFM::PositionToWs(int position, bool restricted)
{
    if (!restricted) return position;
    if (position >= 0 && position <= 14) return position;
    if (position >= 15 && position <= 21) return position + 1;
    if (position >= 22 && position <= 28) return position + 2;
    return 0;
}

// The inverse of PositionToWs for the waves that have a position: 16 goes back to 15 and 24 to 22.
// Change both together, or a voice would alter just by being loaded and stored.
int CZRxVoiceEdit_PropertyPageFM::WsToPosition(int ws, bool restricted)
{
    if (!restricted) return ws;
    if (ws >= 0 && ws <= 14) return ws;
    if (ws >= 16 && ws <= 22) return ws - 1;
    if (ws >= 24 && ws <= 30) return ws - 2;
    return 0; // 15, 23, 31 and anything else
}

// Operator 1 has feedback in every algorithm, operator 3 only in ALG 2 and 5. UpdateControlStates
// uses this to enable the FB row.
bool CZRxVoiceEdit_PropertyPageFM::HasFeedback(int op, int alg)
{
    if (op == 1) return true;
    return op == 3 && (alg == 2 || alg == 5);
}

// ---------------------------------------------------------------------------
// Controls

int CZRxVoiceEdit_PropertyPageFM::Value(Row row) const { return m_rows[std::size_t(row)].slider->value(); }

// Sets the slider without running OnSlider, so nothing is stored or sent. The slider clamps to its
// range, and the number beside it has to be refreshed separately.
void CZRxVoiceEdit_PropertyPageFM::SetValue(Row row, int value)
{
    const QSignalBlocker block(m_rows[std::size_t(row)].slider);
    m_rows[std::size_t(row)].slider->setValue(value);
}

// Label and value text keep their look; only the parts that change the value are switched.
void CZRxVoiceEdit_PropertyPageFM::SetRowEnabled(Row row, bool enabled)
{
    const RowWidgets& w = m_rows[std::size_t(row)];
    for (QWidget* widget : {static_cast<QWidget*>(w.slider), static_cast<QWidget*>(w.down), static_cast<QWidget*>(w.up)})
        widget->setEnabled(enabled);
}

// Hides the whole row, including the label and the value that SetRowEnabled leaves alone.
void CZRxVoiceEdit_PropertyPageFM::SetRowVisible(Row row, bool visible)
{
    const RowWidgets& w = m_rows[std::size_t(row)];
    for (QWidget* widget : {static_cast<QWidget*>(w.label), static_cast<QWidget*>(w.slider),
                            static_cast<QWidget*>(w.down), static_cast<QWidget*>(w.up),
                            static_cast<QWidget*>(w.value)})
        widget->setVisible(visible);
}

bool CZRxVoiceEdit_PropertyPageFM::Checked(Check check) const { return m_checks[std::size_t(check)]->isChecked(); }

void CZRxVoiceEdit_PropertyPageFM::SetChecked(Check check, bool on)
{
    const QSignalBlocker block(m_checks[std::size_t(check)]);
    m_checks[std::size_t(check)]->setChecked(on);
}

// Preset voices are read-only, and so is a user voice while the starting voice is being
// auditioned.
bool CZRxVoiceEdit_PropertyPageFM::IsEditable() const { return m_userVoice && !m_beforeChange; }

// The voice the device should hold now. The result refers to the starting voice or to m_work
// itself, so a caller that wants to alter it must copy it first, as OnKeyDown does.
const CVoiceItem& CZRxVoiceEdit_PropertyPageFM::GetAuditionVoice() const
{
    return m_beforeChange && m_context.startVoice ? *m_context.startVoice : m_work;
}

// ---------------------------------------------------------------------------
// Activation

void CZRxVoiceEdit_PropertyPageFM::OnInitDialog()
{
    // Runs once, on the first activation, as this flag tells OnSetActive.
    m_inited = true;
    // The ranges come before the values, because a slider clamps what it is given.
    m_rows[kAlg].slider->setRange(0, AlgMax());
    m_rows[kWs].slider->setRange(0, IsWsRestricted() ? 28 : 31);
    if (m_context.mv) {
        SetValue(kMv, *m_context.mv);
        Sheet().VoiceEditSendMasterVolume(*m_context.mv);
    }
    if (m_context.velocity) SetValue(kVelocity, *m_context.velocity);
    // SetValue blocks the slider's signals, so the two texts are written here.
    m_rows[kMv].value->setText(QString::number(Value(kMv)));
    m_rows[kVelocity].value->setText(QString::number(Value(kVelocity)));
    {
        // Without the blocker, removing tabs would run OnOperatorTabChanged, which stores the
        // controls, still without the voice's values, into the voice.
        const QSignalBlocker block(m_opTabs);
        while (m_opTabs->count() > 0) m_opTabs->removeTab(m_opTabs->count() - 1);
        const int count = m_context.editVoice ? m_context.editVoice->GetOperatorCount() : 2;
        for (int op = 1; op <= count; ++op) m_opTabs->addTab(OperatorTitle(op));
        // Records which operators exist, so that the mute boxes of missing ones stay disabled: a
        // two-operator voice gives true, true, false, false.
        for (int op = 1; op <= 4; ++op) m_present[std::size_t(op - 1)] = op <= count;
        m_opTabs->setCurrentIndex(0);
    }
    if (m_context.editVoice) m_work.Assign(*m_context.editVoice);
    m_keyboard->SetOriginNote(Sheet().App().GetOriginNote());
    ExchangeVoice(0);
    FillVoiceCombos();
}

// Returns 0 to refuse activation: without both voices, or for an AL voice of source type 3.
// Otherwise it brings m_work, the device and the controls in line with the edited voice.
int CZRxVoiceEdit_PropertyPageFM::OnSetActive()
{
    CVoiceItem* edit = m_context.editVoice;
    CVoiceItem* start = m_context.startVoice;
    if (!edit || !start) return 0;
    if (edit->IsAL() && edit->GetAlSourceType() == 3) return 0;
    if (!m_inited) OnInitDialog();

    // The starting voice decides whether editing is allowed, not the edited copy.
    m_userVoice = start->IsUserVoice() ? 1 : 0;
    if (m_userVoice) {
        edit->SetKind(0);
        // For the same voice, m_work keeps its parameters and only kind and AL data are refreshed
        // from the edited voice. For a different one the whole voice is copied and the mutes,
        // which belonged to the previous voice, are dropped.
        if (m_work.IsSameHeader(*edit)) {
            m_work.SetKind(0);
            m_work.SetAL(edit->IsAL() ? 1 : 0);
            m_work.SetAlParams(edit->GetAlParams());
        } else {
            m_work.Assign(*edit);
            UnmuteOperator(0);
        }
    } else if (!m_work.IsSameHeader(*edit)) {
        m_work.Assign(*edit);
    }
    Sheet().VoiceEditSendVoice(GetAuditionVoice());
    Sheet().ResendBasicWaves();
    ExchangeVoice(0);
    FillVoiceCombos();
    return 1;
}

// Returns what the store returned, so a name that is too long keeps the page active. While
// m_voiceSwitch is set, the page is left without storing.
int CZRxVoiceEdit_PropertyPageFM::OnKillActive()
{
    if (m_voiceSwitch) return 1;
    m_noUpload = true;
    // Mutes and the comparison state end before the store, so StoreVoice rebuilds m_work with the
    // real attack rates. The upload is held back meanwhile.
    UnmuteOperator(0);
    ClearBeforeTheChange();
    const int stored = ExchangeVoice(1);
    m_noUpload = false;
    return stored;
}

// Edits were sent to the device as they were made, so cancelling has to send the starting voice
// again.
void CZRxVoiceEdit_PropertyPageFM::OnCancel()
{
    if (m_context.startVoice) Sheet().VoiceEditSendVoice(*m_context.startVoice);
}

// Returns 0 after a message when the voice may not be accepted as it is, and 1 otherwise. Nothing
// is stored here; the checks read the edited voice, not the controls.
int CZRxVoiceEdit_PropertyPageFM::OnApply()
{
    // A user voice must not keep the reserved name of a fresh voice.
    const CVoiceItem* edit = m_context.editVoice;
    // An operator on a user basic waveform needs that waveform loaded.
    if (edit && edit->GetKind() == 0) {
        CKwtApp& app = Sheet().App();
        for (int op = 1; op <= edit->GetOperatorCount(); ++op) {
            const int ws = int(edit->GetWaveSelect(op));
            if (ws != 15 && ws != 23 && ws != 31) continue;
            // Only the library and the song are checked. For a song voice with no open song, the
            // waveform counts as missing.
            bool filled = true;
            if (m_context.source == 1) filled = app.GetVoiceLibrary().GetBasicWave(ws) != nullptr;
            else if (m_context.source == 2) filled = app.GetDocument() && app.GetDocument()->GetBasicWave(ws) != nullptr;
            if (!filled) {
                app.AppMessageBox(msg::kFmBasicWaveMissing);
                return 0;
            }
        }
    }
    // The reserved name is exactly 16 characters long, so the comparison covers all of it without
    // needing a terminator in the voice's name.
    if (edit && std::strncmp(edit->GetName(), kReservedName, 16) == 0) {
        Sheet().App().AppMessageBox(msg::kVoiceNameReserved);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Exchange

int CZRxVoiceEdit_PropertyPageFM::ExchangeVoice(int store)
{
    // A store returns 1, or 0 when the name is refused or there is no edited voice. A load returns
    // 0 even when it went well, so only the result of a store says anything.
    const CVoiceItem* edit = m_context.editVoice;
    if (!edit) return 0;
    if (store) {
        // Counts bytes in the local encoding: ten two-byte characters pass the field's limit of 16
        // characters but make 20 bytes.
        if (m_ident.name->text().toLocal8Bit().size() > 16) {
            // The name field holds 16 bytes: the page keeps the focus.
            Sheet().App().AppMessageBox(msg::kVoiceNameTooLong);
            m_ident.name->setFocus();
            return 0;
        }
        if (m_context.mv) *m_context.mv = std::uint8_t(Value(kMv));
        if (m_context.velocity) *m_context.velocity = std::uint8_t(Value(kVelocity));
        // Comes before StoreVoice because a lower ALG can move the page to operator 1. The move
        // has then settled m_currentOp and the sliders by the time they are read.
        UpdateValueTexts();
        StoreVoice();
        UpdateControlStates(m_userVoice);
        return 1;
    }

    m_loading = true;
    ShowVoiceIdent(m_ident, *edit, Sheet().App().GetOriginPch());
    SetValue(kLfo, int(edit->GetLfo()));
    SetValue(kAlg, int(edit->GetAlgorithm()));
    SetValue(kDrumKey, int(edit->GetDrumKey()));
    SetValue(kPanpot, int(edit->GetPanpot()));
    SetChecked(kPe, edit->GetPitchEnvelope() != 0);
    // Only one operator is on screen, the one of the selected tab; the values below are its own.
    m_currentOp = m_opTabs->currentIndex() + 1;
    const int op = m_currentOp;
    SetValue(kMulti, int(edit->GetMultiple(op)));
    SetValue(kDt, int(edit->GetDetune(op)));
    SetValue(kSr, int(edit->GetSustainRate(op)));
    SetValue(kRr, int(edit->GetReleaseRate(op)));
    SetValue(kDr, int(edit->GetDecayRate(op)));
    SetValue(kAr, int(edit->GetAttackRate(op)));
    SetValue(kSl, int(edit->GetSustainLevel(op)));
    SetValue(kTl, int(edit->GetTotalLevel(op)));
    SetValue(kKsl, int(edit->GetKeyScaleLevel(op)));
    SetValue(kDam, int(edit->GetAmDepth(op)));
    SetValue(kDvb, int(edit->GetVibratoDepth(op)));
    // The slider holds a position, not a wave number, when the user waveforms are left out.
    SetValue(kWs, WsToPosition(int(edit->GetWaveSelect(op)), IsWsRestricted()));
    SetValue(kFb, int(edit->GetFeedback(op)));
    SetChecked(kXof, edit->GetKeyOff(op) != 0);
    SetChecked(kSus, edit->GetSustain(op) != 0);
    SetChecked(kEam, edit->GetAmEnable(op) != 0);
    SetChecked(kKsr, edit->GetKeyScaleRate(op) != 0);
    SetChecked(kEvb, edit->GetVibratoEnable(op) != 0);
    if (m_context.mv) SetValue(kMv, *m_context.mv);
    if (m_context.velocity) SetValue(kVelocity, *m_context.velocity);
    m_loading = false;
    // Also adds or removes the tabs of operators 3 and 4 to suit the ALG just loaded.
    UpdateValueTexts();
    UpdateControlStates(m_userVoice);
    return 0;
}

// Writes the controls into the edited voice, rebuilds m_work and uploads. ExchangeVoice calls it
// after checking that there is an edited voice, which this method relies on.
void CZRxVoiceEdit_PropertyPageFM::StoreVoice()
{
    CVoiceItem* edit = m_context.editVoice;
    const CVoiceItem* start = m_context.startVoice;
    // A preset from the library or the song, or an AL voice of source type 3, is neither changed
    // nor sent; the audition values at the end are still saved.
    const bool locked = ((m_context.source == 1 || m_context.source == 2) && start && !start->IsUserVoice()) ||
                        (edit->IsAL() && edit->GetAlSourceType() == 3);
    if (!locked) {
        edit->SetKind(0);
        edit->SetName(m_ident.name->text().toLocal8Bit().constData());
        edit->SetAlgorithm(unsigned(Value(kAlg)));
        edit->SetLfo(unsigned(Value(kLfo)));
        edit->SetDrumKey(unsigned(Value(kDrumKey)));
        edit->SetPanpot(unsigned(Value(kPanpot)));
        edit->SetPitchEnvelope(Checked(kPe) ? 1 : 0);
        // Only the operator on screen is written and the others keep what the voice holds, which
        // is why a tab change stores the operator being left.
        const int op = m_currentOp;
        edit->SetMultiple(op, unsigned(Value(kMulti)));
        edit->SetDetune(op, unsigned(Value(kDt)));
        edit->SetSustainRate(op, unsigned(Value(kSr)));
        edit->SetReleaseRate(op, unsigned(Value(kRr)));
        edit->SetDecayRate(op, unsigned(Value(kDr)));
        edit->SetAttackRate(op, unsigned(Value(kAr)));
        edit->SetSustainLevel(op, unsigned(Value(kSl)));
        edit->SetTotalLevel(op, unsigned(Value(kTl)));
        edit->SetKeyScaleLevel(op, unsigned(Value(kKsl)));
        edit->SetAmDepth(op, unsigned(Value(kDam)));
        edit->SetVibratoDepth(op, unsigned(Value(kDvb)));
        edit->SetWaveSelect(op, unsigned(PositionToWs(Value(kWs), IsWsRestricted())));
        edit->SetFeedback(op, unsigned(Value(kFb)));
        edit->SetKeyOff(op, Checked(kXof) ? 1 : 0);
        edit->SetSustain(op, Checked(kSus) ? 1 : 0);
        edit->SetAmEnable(op, Checked(kEam) ? 1 : 0);
        edit->SetKeyScaleRate(op, Checked(kKsr) ? 1 : 0);
        edit->SetVibratoEnable(op, Checked(kEvb) ? 1 : 0);

        // Mutes live only in the working copy. With operator 2 muted at attack rate 9, the edited
        // voice keeps 9 while m_work gets 0.
        m_work.Assign(*edit);
        for (int n = 1; n <= 4; ++n)
            if (m_mute[std::size_t(n - 1)]) m_work.SetAttackRate(n, 0);
        // This is the starting voice while "before the change" is ticked, so edits are not heard
        // then.
        if (!m_noUpload) Sheet().VoiceEditSendVoice(GetAuditionVoice());
    }
    // The application keeps the volume and velocity as well, whether or not the voice itself could
    // be written.
    CKwtApp& app = Sheet().App();
    if (m_context.mv) app.SetAuditionVolume(*m_context.mv);
    if (m_context.velocity) app.SetAuditionVelocity(*m_context.velocity);
}

void CZRxVoiceEdit_PropertyPageFM::UpdateValueTexts()
{
    for (int r = 0; r < kRowCount; ++r)
        if (r != kWs) m_rows[std::size_t(r)].value->setText(QString::number(Value(Row(r))));
    // Shows the wave number instead of the slider position: with the restricted range, position 15
    // reads 16.
    m_rows[kWs].value->setText(QString::number(PositionToWs(Value(kWs), IsWsRestricted())));
    UpdateOperatorTabs();
    // The pictures come last because the algorithm picture depends on the selected tab, which the
    // line above may have changed.
    UpdatePictures();
}

// Shows two tabs for ALG 0 and 1 and four from ALG 2 up. Moving the tab leads back here through
// OnOperatorTabChanged, ExchangeVoice and UpdateValueTexts, and the flag ends that loop.
void CZRxVoiceEdit_PropertyPageFM::UpdateOperatorTabs()
{
    if (m_inTabUpdate) return;
    m_inTabUpdate = true;
    const int alg = Value(kAlg);
    if (alg <= 1 && m_opTabs->count() == 4) {
        // Operator 3 or 4 is on screen and about to vanish, so the page moves to operator 1 before
        // its tab is removed.
        if (m_opTabs->currentIndex() >= 2) {
            // The move loads operator 1; the ALG just chosen stays.
            m_tabSwitch = true;
            m_opTabs->setCurrentIndex(0);
            // The reload took ALG from the voice, which may still hold the old value, so the new
            // choice is put back on the slider and in its text.
            SetValue(kAlg, alg);
            m_rows[kAlg].value->setText(QString::number(alg));
            m_tabSwitch = false;
        }
        // Removed from the end so that the indexes stay right, and without signals, because
        // operator 1 or 2 is already loaded and stays selected.
        const QSignalBlocker block(m_opTabs);
        m_opTabs->removeTab(3);
        m_opTabs->removeTab(2);
        // Keeps the mute boxes in step with the tabs.
        m_present[2] = m_present[3] = false;
    } else if (alg >= 2 && m_opTabs->count() == 2) {
        const QSignalBlocker block(m_opTabs);
        m_opTabs->addTab(OperatorTitle(3));
        m_opTabs->addTab(OperatorTitle(4));
        m_present[2] = m_present[3] = true;
    }
    m_inTabUpdate = false;
}

void CZRxVoiceEdit_PropertyPageFM::UpdatePictures()
{
    const int alg = Value(kAlg);
    // The picture depends on the algorithm and the selected operator; with no tab selected the
    // index of -1 is raised to 0.
    m_algPicture->setPixmap(VoiceEditPicture(AlgorithmPictureId(alg, std::max(0, m_opTabs->currentIndex()))));
    const int ws = PositionToWs(Value(kWs), IsWsRestricted());
    if (!DrawBasicWave(ws)) m_wsPicture->setPixmap(VoiceEditPicture(kWavePictureBase + ws));
}

// Recomputes what is enabled and visible from the voice, the contents class and the comparison
// state. The general rules come first and the class rules after them, so the latter have the last
// word.
void CZRxVoiceEdit_PropertyPageFM::UpdateControlStates(int userVoice)
{
    m_userVoice = userVoice;
    UpdateBasicWaveButtons();
    const bool editable = IsEditable();
    m_ident.name->setReadOnly(!editable);
    for (Row r : {kLfo, kPanpot, kAlg, kMulti, kDt, kAr, kDr, kSr, kRr, kSl, kTl, kKsl, kDam, kDvb, kWs})
        SetRowEnabled(r, editable);
    for (QCheckBox* box : m_checks) box->setEnabled(editable);
    // FB depends on both the operator and the ALG, so it is left out of the list above and decided
    // here.
    SetRowEnabled(kFb, editable && HasFeedback(m_currentOp, Value(kAlg)));
    const CVoiceItem* edit = m_context.editVoice;
    // The drum key can be set only for a voice whose bank MSB is 125.
    SetRowEnabled(kDrumKey, editable && edit && edit->GetBankMSB() == 125);

    const CKwtApp& app = Sheet().App();
    const ContentsClass cls = app.GetContentsClass();
    if (cls == contents::kClass4) {
        SetRowVisible(kMv, false);
        if (app.GetZRMode() != chip::kZr5) {
            SetRowVisible(kVelocity, false);
            m_checks[kXof]->setVisible(false);
        }
        m_checks[kSus]->setVisible(false);
    } else if (cls == contents::kClass6) {
        // Has to follow the loop over the boxes, which would otherwise enable these two again.
        m_checks[kXof]->setEnabled(false);
        m_checks[kSus]->setEnabled(false);
        SetRowVisible(kMv, false);
    }

    const bool drum = edit && edit->IsDrumVoice();
    if (drum) {
        m_drumKeyAssign->setEnabled(true);
    } else {
        if (m_drumKeyAssign->isChecked()) {
            m_drumKeyAssign->setChecked(false);
            // setChecked does not emit clicked, so the handler is called by hand to update the
            // keyboard's fixed key.
            OnDrumKeyAssignClicked();
        }
        m_drumKeyAssign->setEnabled(false);
    }
    m_ident.note->setVisible(drum);
    m_ident.noteLabel->setVisible(drum);
    m_ident.voiceNo->setVisible(m_context.source == 2);
    m_ident.voiceNoLabel->setVisible(m_context.source == 2);

    // Comparing and muting need a starting voice that is a user voice. Mutes are also locked
    // during the comparison, and a missing operator's box stays disabled.
    const bool startUser = m_context.startVoice && m_context.startVoice->IsUserVoice();
    m_beforeChangeBox->setEnabled(startUser);
    for (int n = 0; n < 4; ++n)
        m_muteBoxes[std::size_t(n)]->setEnabled(m_present[std::size_t(n)] && startUser && !m_beforeChange);
}

void CZRxVoiceEdit_PropertyPageFM::FillVoiceCombos()
{
    // The voice-selection lists stay hidden; what remains is their effect
    // on the keyboard and the device.
    ApplyFixedKey();
    // Without an edited voice the keyboard is still updated, but nothing is sent.
    const CVoiceItem* edit = m_context.editVoice;
    if (!edit) return;
    // Bank select goes before program change, because in MIDI a new bank takes effect with the
    // next program change.
    Sheet().VoiceEditSendBankSelect(0, int(edit->GetBankMSB()), int(edit->GetBankLSB()));
    Sheet().VoiceEditSendProgramChange(0, int(edit->GetProgram()));
    Sheet().VoiceEditSendVoice(GetAuditionVoice());
}

// In bank MSB 125 the keyboard is fixed to the voice's own note. While drum keys are being
// assigned the whole keyboard is free, as the pressed key then chooses the drum key.
void CZRxVoiceEdit_PropertyPageFM::ApplyFixedKey()
{
    const CVoiceItem* edit = m_context.editVoice;
    if (edit && edit->GetBankMSB() == 125 && !m_drumKeyAssign->isChecked())
        m_keyboard->SetFixedKey(std::uint8_t(edit->GetNote()), true);
    else
        m_keyboard->SetFixedKey(CPianoImageCtrl::kNoKey, false);
}

// ---------------------------------------------------------------------------
// Control notifications

void CZRxVoiceEdit_PropertyPageFM::OnSlider(Row row)
{
    // Volume and velocity belong to the audition, not to the voice, so they go into the context
    // without a store or a voice upload. Only the volume is sent to the device.
    if (row == kMv || row == kVelocity) {
        if (m_context.mv) *m_context.mv = std::uint8_t(Value(kMv));
        if (m_context.velocity) *m_context.velocity = std::uint8_t(Value(kVelocity));
        m_rows[kMv].value->setText(QString::number(Value(kMv)));
        m_rows[kVelocity].value->setText(QString::number(Value(kVelocity)));
        if (row == kMv) Sheet().VoiceEditSendMasterVolume(Value(kMv));
        return;
    }
    // For the other rows the whole page is stored and the voice uploaded.
    ExchangeVoice(1);
}

// Finds the row that owns the button and moves its slider by one step; the slider itself stops at
// the ends of its range.
void CZRxVoiceEdit_PropertyPageFM::OnRepeat(int buttonId)
{
    for (int r = 0; r < kRowCount; ++r) {
        const RowInfo& info = kRowInfo[r];
        if (buttonId != info.down && buttonId != info.up) continue;
        QSlider* slider = m_rows[std::size_t(r)].slider;
        {
            // The slider's own signal is blocked and OnSlider is called below, so one step leads
            // to one store.
            const QSignalBlocker block(slider);
            slider->setValue(slider->value() + (buttonId == info.up ? 1 : -1));
        }
        OnSlider(Row(r));
        update();
        return;
    }
}

void CZRxVoiceEdit_PropertyPageFM::OnOperatorTabChanged(int index)
{
    // Tab changes made by UpdateOperatorTabs are ignored, except the deliberate move to operator
    // 1, which sets m_tabSwitch.
    if (m_inTabUpdate && !m_tabSwitch) return;
    if (!m_tabSwitch) {
        // Store the operator being left, without an upload.
        m_noUpload = true;
        // m_currentOp and the sliders still belong to the operator being left, so this has to
        // happen before the index is taken over.
        ExchangeVoice(1);
        m_noUpload = false;
    }
    m_currentOp = index + 1;
    ExchangeVoice(0);
}

void CZRxVoiceEdit_PropertyPageFM::OnMuteClicked(int op)
{
    const bool muted = m_muteBoxes[std::size_t(op - 1)]->isChecked();
    // Set before the exchange, because StoreVoice applies the mutes from this array when it
    // rebuilds m_work.
    m_mute[std::size_t(op - 1)] = muted;
    if (m_context.editVoice)
        m_work.SetAttackRate(op, muted ? 0 : m_context.editVoice->GetAttackRate(op));
    ExchangeVoice(1);
}

// Clears the mute of one operator, or of all four when op is 0, and takes the real attack rate
// back from the edited voice. It sends nothing; the caller decides on the upload.
void CZRxVoiceEdit_PropertyPageFM::UnmuteOperator(int op)
{
    for (int n = 1; n <= 4; ++n) {
        if (op != 0 && op != n) continue;
        m_mute[std::size_t(n - 1)] = false;
        if (m_context.editVoice) m_work.SetAttackRate(n, m_context.editVoice->GetAttackRate(n));
        const QSignalBlocker block(m_muteBoxes[std::size_t(n - 1)]);
        m_muteBoxes[std::size_t(n - 1)]->setChecked(false);
    }
}

// Ends the comparison without uploading or refreshing the controls; both are left to the caller.
void CZRxVoiceEdit_PropertyPageFM::ClearBeforeTheChange()
{
    m_beforeChange = false;
    const QSignalBlocker block(m_beforeChangeBox);
    m_beforeChangeBox->setChecked(false);
}

void CZRxVoiceEdit_PropertyPageFM::OnBeforeChangeClicked()
{
    m_beforeChange = m_beforeChangeBox->isChecked();
    if (m_beforeChange) {
        // The starting voice is sent directly, and the store after it runs without an upload. That
        // store still matters: it locks the controls through UpdateControlStates.
        if (m_context.startVoice) Sheet().VoiceEditSendVoice(*m_context.startVoice);
        m_noUpload = true;
        ExchangeVoice(1);
        m_noUpload = false;
    } else {
        // m_beforeChange is already false here, so this store uploads the edited voice with its
        // mutes and unlocks the controls.
        ExchangeVoice(1);
    }
}

void CZRxVoiceEdit_PropertyPageFM::OnDrumKeyAssignClicked()
{
    // When the mode ends, the drum voice is sent again with its own drum key.
    if (!m_drumKeyAssign->isChecked() && GetAuditionVoice().IsDrumVoice())
        Sheet().VoiceEditSendVoice(GetAuditionVoice());
    ApplyFixedKey();
}

void CZRxVoiceEdit_PropertyPageFM::OnNameEdited()
{
    const CVoiceItem* edit = m_context.editVoice;
    // editingFinished also fires when the field merely loses focus, so an unchanged name is not
    // stored or uploaded again.
    if (edit && m_ident.name->text() != QString::fromLocal8Bit(edit->GetName())) ExchangeVoice(1);
}

// ---------------------------------------------------------------------------
// Keyboard audition

void CZRxVoiceEdit_PropertyPageFM::OnKeyDown(int note)
{
    const CVoiceItem* edit = m_context.editVoice;
    if (!edit) return;
    // The sound follows the audition voice, while bank and program below come from the edited
    // voice.
    const CVoiceItem& voice = GetAuditionVoice();
    const bool drumAssign = m_drumKeyAssign->isChecked() && voice.IsDrumVoice();
    int play = note;
    if (drumAssign) {
        // In assign mode the pressed key becomes the drum key of a copy, and the voice's own note
        // is played. Pressing key 64 for a drum voice on note 38 sends the copy with drum key 64
        // and then plays 38. m_work stays unchanged.
        CVoiceItem copy;
        copy.Assign(voice);
        copy.SetDrumKey(unsigned(note));
        Sheet().VoiceEditSendVoice(copy);
        play = int(voice.GetNote());
    }
    const int velocity = m_context.velocity ? *m_context.velocity : 64;
    Sheet().VoiceEditSendAudition(0, play, velocity, int(edit->GetBankMSB()), int(edit->GetBankLSB()),
                                  int(edit->GetProgram()));
    // Puts the voice back with its own drum key once the note has been sent.
    if (drumAssign) Sheet().VoiceEditSendVoice(voice);
}

void CZRxVoiceEdit_PropertyPageFM::OnKeyUp(int note)
{
    const CVoiceItem* edit = m_context.editVoice;
    if (!edit) return;
    const CVoiceItem& voice = GetAuditionVoice();
    // Must find the same note that OnKeyDown played, or the sounding note would not be released.
    // The velocity of 0 sent below is MIDI's form of a note-off.
    const int play = m_drumKeyAssign->isChecked() && voice.IsDrumVoice() ? int(voice.GetNote()) : note;
    Sheet().VoiceEditSendAudition(0, play, 0, int(edit->GetBankMSB()), int(edit->GetBankLSB()),
                                  int(edit->GetProgram()));
}

// ---------------------------------------------------------------------------
// Operator copy and paste

void CZRxVoiceEdit_PropertyPageFM::OnCopyOperator()
{
    IEditorHost* frame = Sheet().Host();
    // Copies from the edited voice and not from m_work, so a muted operator is copied with its
    // real attack rate.
    if (frame && m_context.editVoice) frame->SetVoiceEditClip(m_context.editVoice->GetOperatorParams(m_currentOp));
}

// Pasting needs a filled clipboard and an editable user voice; it is refused during the
// comparison, like other edits.
bool CZRxVoiceEdit_PropertyPageFM::CanPasteOperator() const
{
    const IEditorHost* frame = Sheet().Host();
    return frame && frame->HasVoiceEditClip() && m_context.editVoice && m_context.editVoice->IsUserVoice() &&
           !m_beforeChange;
}

void CZRxVoiceEdit_PropertyPageFM::OnPasteOperator()
{
    if (!CanPasteOperator()) return;
    // The buffer has the size of one operator's parameters.
    std::uint8_t bytes[CVoiceItem::kOperatorSize] = {};
    if (!Sheet().Host()->GetVoiceEditClip(bytes)) return;
    const int op = m_currentOp;
    m_context.editVoice->SetOperatorParams(op, bytes);
    m_work.SetOperatorParams(op, bytes);
    // The pasted operator becomes audible: its mute goes, and its attack rate is taken from the
    // edited voice, which already holds the pasted bytes.
    UnmuteOperator(op);
    // Load first, then store. The other way round, the old slider values would overwrite the
    // operator just pasted.
    ExchangeVoice(0);
    ExchangeVoice(1);
}

void CZRxVoiceEdit_PropertyPageFM::OnTabContextMenu(const QPoint& pos)
{
    // Copy and paste act on the selected operator, so the menu opens only on its tab.
    if (m_opTabs->tabAt(pos) != m_opTabs->currentIndex()) return;
    QMenu menu(this);
    SetCtrlId(&menu, ctl::fm::kOperatorMenu);
    QAction* copy = menu.addAction(VoiceEditText(str::kFmCopyOperator));
    QAction* paste = menu.addAction(VoiceEditText(str::kFmPasteOperator));
    copy->setProperty("commandId", ctl::fm::kCmdCopyOperator);
    paste->setProperty("commandId", ctl::fm::kCmdPasteOperator);
    paste->setEnabled(CanPasteOperator());
    // A dismissed menu returns null, which matches neither action.
    QAction* chosen = menu.exec(m_opTabs->mapToGlobal(pos));
    if (chosen == copy) OnCopyOperator();
    else if (chosen == paste) OnPasteOperator();
}

// Handles Ctrl+C and Ctrl+V as operator copy and paste, but only when the target's control id lies
// in the operator range; other targets keep their own handling. Returns true when the key was
// consumed, even if the paste was refused.
bool CZRxVoiceEdit_PropertyPageFM::PreTranslateKey(QObject* target, QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) return false;
    if (event->key() != Qt::Key_C && event->key() != Qt::Key_V) return false;
    const int id = CtrlId(target);
    if (id < ctl::fm::kOperatorKeysFirst || id > ctl::fm::kOperatorKeysLast) return false;
    if (event->key() == Qt::Key_C) OnCopyOperator();
    else OnPasteOperator();
    return true;
}
