#pragma once
#include "core/voices/voice_item.h"
#include "voices/voice_edit_page.h"
#include "voices/voice_edit_rows.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

class CMultiColumnCombo;
class CPianoImageCtrl;
class CRepeatButton;
class CUpDownButtons;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The PCM page of the voice editor sheet. It edits the PCM block of the
// sheet's edited voice and its wave: one of the chip's seven ROM waves
// ("RM") or a RAM wave loaded from a sound file or taken over from another
// voice of the same store. It draws the wave with its loop and end points,
// keeps both points inside the wave and checks them on OK. Every change is
// stored into the edited voice and sent at once, so the keyboard plays what
// the user sees; Cancel puts the device back to the starting voice.
class CZRxVoiceEdit_PropertyPagePCM : public CVoiceEditPage {
    Q_OBJECT
public:
    enum Row { kLfo, kPanpot, kAr, kDr, kSr, kRr, kSl, kTl, kDam, kDvb, kMv, kVelocity, kRowCount };
    enum Check { kXof, kSus, kEam, kEvb, kPe, kRm, kCheckCount };

    // The loop and end point rules reported by ValidateLoopEnd.
    static constexpr unsigned kMinFs = 1500;
    static constexpr unsigned kMaxFs = 48000;

    explicit CZRxVoiceEdit_PropertyPagePCM(CZRxVoiceEditDlg& sheet);
    ~CZRxVoiceEdit_PropertyPagePCM() override;

    int SetContext(const VoiceEditContext& context) override;
    int OnSetActive() override;
    int OnKillActive() override;
    int OnApply() override;
    void OnCancel() override;

    // store 0 loads the edited voice into the controls (0); store 1 takes
    // the controls into the edited voice and sends it (1, or 0 when a name
    // does not fit).
    int ExchangeVoice(int store);
    bool StoreVoice();
    int UpdateValueTexts();
    void UpdateControlStates(int userVoice);
    int FillVoiceCombos();
    int FillWaveIdCombo();
    int SendVoice(const CVoiceItem& voice);
    void DeleteWave(CVoiceItem& voice);
    // 0 none, 1 end point changed, 2 loop point changed, 3 both.
    int AdjustLoopEnd();
    // 1 valid; 0 refused after its message.
    int ValidateLoopEnd();
    void CheckRecommendedFs();
    static unsigned GetRomWaveSize(unsigned waveId);
    void OnLoadWaveFile();
    void OnOK();

    // The keyboard's key down and key up.
    void OnKeyDown(int note);
    void OnKeyUp(int note);

    // The waveform as last drawn.
    const QImage& WaveImage() const { return m_waveImage; }
    CPianoImageCtrl* Keyboard() const { return m_keyboard; }

private:
    using RowWidgets = VoiceSliderRow;

    void BuildControls();
    void OnInitDialog();
    CVoiceItem& Edit() const { return *m_context.editVoice; }
    bool HasWaveRecord() const;
    bool IsAlNoiseVoice() const;
    bool Rm() const;
    int Value(Row row) const;
    void SetValue(Row row, int value);
    void SetRowVisible(Row row, bool visible);
    void SetRowEnabled(Row row, bool enabled);
    void OnSlider(Row row);
    void OnRepeat(int buttonId);
    void OnAuditionChanged(Row row);
    void OnRmClicked();
    void OnWaveIdSelected();
    void OnFsEdited();
    void OnFsLeft();
    void OnFsStep(int direction);
    void OnPointEdited(bool end);
    void OnPointStep(bool end, int direction);
    void OnNameLeft();
    void OnWaveNameLeft();
    void DrawWave(const std::vector<std::int16_t>& samples);
    bool Decode(std::vector<std::int16_t>& samples) const;
    unsigned PointLimit() const;
    void UpdateBoundaryTexts(const std::vector<std::int16_t>& samples, bool decoded);
    // Wave-number store of the source.
    int CountSharers(const CVoiceItem& voice) const;

    std::array<RowWidgets, kRowCount> m_rows{};
    std::array<QCheckBox*, kCheckCount> m_checks{};
    CMultiColumnCombo* m_waveId = nullptr;
    QLineEdit* m_format = nullptr;
    QLineEdit* m_fs = nullptr;
    CUpDownButtons* m_fsSpin = nullptr;
    QLineEdit* m_waveName = nullptr;
    QLineEdit* m_lp = nullptr;
    CUpDownButtons* m_lpSpin = nullptr;
    QLineEdit* m_ep = nullptr;
    CUpDownButtons* m_epSpin = nullptr;
    QLabel* m_lpLabel = nullptr;
    QLabel* m_epLabel = nullptr;
    QLineEdit* m_lpText = nullptr;
    QLineEdit* m_epText = nullptr;
    QLabel* m_wave = nullptr;
    QImage m_waveImage;
    QPushButton* m_loadButton = nullptr;
    VoiceIdentFields m_ident;
    CPianoImageCtrl* m_keyboard = nullptr;

    bool m_inited = false;
    int m_userVoice = 1;
    bool m_romSkip = false;
    bool m_deactivating = false;
    bool m_forceSend = false;
    bool m_loading = false;
    QLineEdit* m_typing = nullptr;
};
