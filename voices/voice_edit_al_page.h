#pragma once
#include "core/voices/voice_item.h"
#include "sound/pitch_table.h"
#include "voices/voice_edit_page.h"
#include "voices/voice_edit_rows.h"

#include <QColor>

#include <array>
#include <cstdint>

class CALFilterTracker;
class CColorLabel;
class CPianoImageCtrl;
class CRepeatButton;
class CUpDownButtons;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

// Control ids of the AL page. Controls carry these with SetCtrlId
// (app/ctrl_id.h) and are found with FindByCtrlId.
namespace ctl::al {

inline constexpr int kPage = 2323;

// Voice identification and the keyboard. The FM and PCM pages hold the same
// fields and the sheet holds all pages at once, so these take ids of their
// own to stay apart; so does "DrumKey Assign".
inline constexpr int kBankMsb = 0x3120;
inline constexpr int kBankLsb = 0x3121;
inline constexpr int kProgram = 0x3122;
inline constexpr int kVoiceNo = 0x3123;
inline constexpr int kVoiceNoLabel = 0x3124;
inline constexpr int kNote = 0x3125;
inline constexpr int kNoteLabel = 0x3126;
inline constexpr int kVoiceName = 0x3127;
inline constexpr int kKeyboard = 0x3128;
inline constexpr int kDrumKeyAssign = 0x3129;

inline constexpr int kEnableAl = 2403;
inline constexpr int kGroup = 2404;
inline constexpr int kSource = 2326;
inline constexpr int kResSlider = 2357, kResDown = 2440, kResUp = 2442, kResValue = 2329;
// Fc0..Fc4 edits and spins, then FAR, FDR, FSR, FRR.
inline constexpr int kFc0 = 2330;   // .. 2334
inline constexpr int kFc0Spin = 2358; // .. 2362
inline constexpr int kFar = 2335, kFdr = 2336, kFsr = 2337, kFrr = 2338;
inline constexpr int kFarSpin = 2363; // .. 2366
inline constexpr int kKeyFollow = 2436;
inline constexpr int kLfoEnable = 2406;
inline constexpr int kLfoReset = 2435;
inline constexpr int kLfoMode = 2434;
inline constexpr int kFreqSlider = 2371, kFreqDown = 2444, kFreqUp = 2447, kFreqValue = 2342;
inline constexpr int kDepthSlider = 2369, kDepthDown = 2449, kDepthUp = 2452, kDepthValue = 2340;
inline constexpr int kOp1 = 2399; // .. 2402
inline constexpr int kMvSlider = 2420, kMvDown = 2424, kMvUp = 2425, kMvValue = 2422;
inline constexpr int kVelocitySlider = 2421, kVelocityDown = 2426, kVelocityUp = 2427, kVelocityValue = 2423;
// The coloured labels: Fc0..Fc4 2408..2412, FAR..FRR 2413..2416.
inline constexpr int kFc0Label = 2408;
inline constexpr int kTracker = 2417;

// The fixed frequency of operator n (0..3): note slider, "<", ">", value,
// note name; cents slider, "<", ">", value.
struct FixedFreqIds {
    int noteSlider, noteDown, noteUp, noteValue, noteName;
    int centsSlider, centsDown, centsUp, centsValue;
};
inline constexpr FixedFreqIds kFixedFreq[4] = {
    {2384, 2454, 2457, 2368, 2430, 2386, 2474, 2477, 2385},
    {2388, 2459, 2462, 2387, 2431, 2390, 2479, 2482, 2389},
    {2392, 2464, 2467, 2391, 2432, 2394, 2484, 2487, 2393},
    {2396, 2469, 2472, 2395, 2433, 2398, 2489, 2492, 2397},
};

} // namespace ctl::al

// The AL page of the voice editor sheet. It edits the AL block of the
// sheet's edited voice: whether the voice is an AL voice, its sound source
// (FM, PCM or noise), the filter resonance and envelope (typed, stepped or
// dragged in the filter tracker), key follow, the LFO and a fixed frequency
// per FM operator given as note and cents. Every change is stored into the
// edited voice and uploaded at once, so the keyboard plays what the user
// sees. "Group" decides whether the sheet's caller copies the AL settings to
// every AL voice of the song.
class CZRxVoiceEdit_PropertyPageAL : public CVoiceEditPage {
    Q_OBJECT
public:
    // The slider rows.
    enum Row { kRes, kFreq, kDepth, kMv, kVelocity, kRowCount };
    // The nine filter fields, in the tracker's order.
    enum Filter { kFc0, kFc1, kFc2, kFc3, kFc4, kFar, kFdr, kFsr, kFrr, kFilterCount };

    static const QColor kFilterColours[kFilterCount];

    explicit CZRxVoiceEdit_PropertyPageAL(CZRxVoiceEditDlg& sheet);
    ~CZRxVoiceEdit_PropertyPageAL() override;

    int SetContext(const VoiceEditContext& context) override;
    int OnSetActive() override;
    int OnKillActive() override;
    int OnApply() override;

    // store 0 loads the edited voice into the controls (0); store 1 takes
    // the controls into the edited voice and uploads it (1, or 0 when a
    // filter field is out of its range or the name does not fit).
    int ExchangeVoice(int store);
    void StoreVoice();
    void UpdateTexts();
    void UpdateControlStates(int userVoice);
    void FillVoiceCombos();
    // Operator 0..3.
    void LoadFixedFrequency(int op);
    void StoreFixedFrequency(int op);
    // Makes the voice an AL noise source: its wave let go (freed on the
    // device when no other voice shares its number), ROM wave 0, no rate or
    // points.
    void MakeNoiseSource(CVoiceItem& voice);

    // The keyboard's key down and key up.
    void OnKeyDown(int note);
    void OnKeyUp(int note);

    // The note name shown for a note: its name and octave.
    QString NoteName(int note) const;
    CALFilterTracker* Tracker() const { return m_tracker; }
    CPianoImageCtrl* Keyboard() const { return m_keyboard; }

private:
    using RowWidgets = VoiceSliderRow;
    struct FixedWidgets {
        QCheckBox* on = nullptr;
        RowWidgets note;
        QLabel* name = nullptr;
        RowWidgets cents;
    };

    void BuildControls();
    // Builds row in place: its slider's handler holds on to it.
    void MakeRow(RowWidgets& row, const VoiceSliderRowInfo& info, int low);
    void OnInitDialog();
    CVoiceItem& Edit() const { return *m_context.editVoice; }
    bool IsAlEditAllowed() const;
    bool IsEnableAlAllowed() const;
    int FilterValue(Filter f, bool* ok = nullptr) const;
    void SetFilterText(Filter f, int value);
    void GiveTrackerValues(bool withIds);
    void SetRowEnabled(const RowWidgets& row, bool enabled, bool text);
    void OnSlider(QSlider* slider);
    void OnRepeat(int buttonId);
    void OnAudition(Row row);
    void OnEnableAlClicked();
    void OnSourceChanged(int index);
    void OnSimpleCheck();
    void OnModeChanged(int index);
    void OnGroupClicked();
    void OnDrumKeyAssignClicked();
    void OnFilterTyped(Filter f);
    void OnFilterWritten(Filter f);
    void OnFilterStep(Filter f, int direction);
    void OnNameEdited();
    void SetPcmDefaults(CVoiceItem& voice);
    void SendBasicWavesAgain();
    int CountWaveSharers(const CVoiceItem& voice) const;
    void UpdateValueTexts();

    CPitchTable m_pitch;
    CALFilterTracker* m_tracker = nullptr;
    CPianoImageCtrl* m_keyboard = nullptr;
    std::array<CColorLabel*, kFilterCount> m_filterLabels{};
    std::array<QLineEdit*, kFilterCount> m_filterEdits{};
    std::array<CUpDownButtons*, kFilterCount> m_filterSpins{};
    std::array<RowWidgets, kRowCount> m_rows{};
    std::array<FixedWidgets, 4> m_fixed{};
    QCheckBox* m_enableAl = nullptr;
    QCheckBox* m_group = nullptr;
    QComboBox* m_source = nullptr;
    QCheckBox* m_keyFollow = nullptr;
    QCheckBox* m_lfoEnable = nullptr;
    QCheckBox* m_lfoReset = nullptr;
    QComboBox* m_lfoMode = nullptr;
    QCheckBox* m_drumKeyAssign = nullptr;
    VoiceIdentFields m_ident;
    QStringList m_noteNames;

    bool m_inited = false;
    bool m_firstLoad = true;
    int m_userVoice = 1;
    // The LFO depth shown last, given back when the LFO is switched on.
    int m_lfoDepth = 1;
    // Per operator: the note and cents the voice's fixed frequency was
    // loaded as or last stored from. Only a change of these writes the
    // frequency, so a pair the pitch table cannot name survives other edits.
    std::array<int, 4> m_fixedNote{};
    std::array<int, 4> m_fixedCents{};
    bool m_noUpload = false;
    bool m_voiceSwitch = false;
    bool m_loading = false;
};
