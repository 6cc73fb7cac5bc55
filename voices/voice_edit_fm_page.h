#pragma once
#include "core/voices/voice_item.h"
#include "voices/voice_edit_page.h"
#include "voices/voice_edit_rows.h"

#include <array>
#include <cstdint>
#include <string>

class CPianoImageCtrl;
class CRepeatButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabBar;

// The FM page of the voice editor sheet. It edits the FM block of the
// sheet's edited voice: the voice-wide values and, for the operator chosen
// on the operator tabs, its envelope, levels and switches. Every change is
// stored into the edited voice and uploaded at once (the working voice: the
// edited voice with muted operators silenced), so the keyboard plays what
// the user sees. It also holds the operator mute boxes, "before the change",
// operator copy and paste, and the audition MV and velocity.
class CZRxVoiceEdit_PropertyPageFM : public CVoiceEditPage {
    Q_OBJECT
public:
    // The slider rows, in the order of their table.
    enum Row { kLfo, kPanpot, kDrumKey, kAlg, kMulti, kDt, kAr, kDr, kSr, kRr, kSl, kTl, kKsl, kDam, kDvb, kFb, kWs, kMv,
               kVelocity, kRowCount };
    // The per-operator check boxes.
    enum Check { kPe, kXof, kSus, kKsr, kEam, kEvb, kCheckCount };

    explicit CZRxVoiceEdit_PropertyPageFM(CZRxVoiceEditDlg& sheet);
    ~CZRxVoiceEdit_PropertyPageFM() override;

    int SetContext(const VoiceEditContext& context) override;
    int OnSetActive() override;
    int OnKillActive() override;
    int OnApply() override;
    void OnCancel() override;
    bool PreTranslateKey(QObject* target, QKeyEvent* event) override;

    // store 0 loads the edited voice into the controls (0); store 1 takes the
    // controls into the edited voice and uploads (1, or 0 when the name does
    // not fit).
    int ExchangeVoice(int store);
    void StoreVoice();
    void UpdateValueTexts();
    void UpdateControlStates(int userVoice);
    void FillVoiceCombos();
    const CVoiceItem& GetAuditionVoice() const;
    // Operator 1..4, or 0 for all four.
    void UnmuteOperator(int op);
    void ClearBeforeTheChange();

    // Operator clipboard commands (the popup menu and Ctrl+C, Ctrl+V).
    void OnCopyOperator();
    void OnPasteOperator();
    bool CanPasteOperator() const;

    // The user basic waveforms of WS 15, 23 and 31 (voice_edit_fm_basic_waves.cpp).
    int LoadBasicWave(int slot);
    int IsBasicWaveFree(int slot);
    int ClearBasicWave(int slot);
    // The stored name of a loaded file: at most 16 characters.
    static std::string BasicWaveName(const std::string& fileName);

    // The keyboard's key down and key up.
    void OnKeyDown(int note);
    void OnKeyUp(int note);

    const CVoiceItem& GetWorkVoice() const { return m_work; }
    int GetCurrentOperator() const { return m_currentOp; }
    bool IsOperatorPresent(int op) const { return op >= 1 && op <= 4 && m_present[std::size_t(op - 1)]; }
    bool IsOperatorMuted(int op) const { return op >= 1 && op <= 4 && m_mute[std::size_t(op - 1)]; }

    // The WS slider position of a WS value and back, for the slider's range.
    static int WsToPosition(int ws, bool restricted);
    static int PositionToWs(int position, bool restricted);
    // The operators with feedback: 1 always, 3 too for ALG 2 and 5.
    static bool HasFeedback(int op, int alg);

private:
    using RowWidgets = VoiceSliderRow;

    void BuildControls();
    void BuildBasicWaveRows();
    void UpdateBasicWaveButtons();
    // Draws a filled slot into the WS picture; false when the slot is empty.
    bool DrawBasicWave(int ws);
    void OnInitDialog();
    bool IsWsRestricted() const;
    int AlgMax() const;
    int Value(Row row) const;
    void SetValue(Row row, int value);
    void SetRowEnabled(Row row, bool enabled);
    void SetRowVisible(Row row, bool visible);
    bool Checked(Check check) const;
    void SetChecked(Check check, bool on);
    void OnSlider(Row row);
    void OnRepeat(int buttonId);
    void OnOperatorTabChanged(int index);
    void OnMuteClicked(int op);
    void OnBeforeChangeClicked();
    void OnDrumKeyAssignClicked();
    void OnNameEdited();
    void OnTabContextMenu(const QPoint& pos);
    void UpdateOperatorTabs();
    void UpdatePictures();
    void ApplyFixedKey();
    bool IsEditable() const;

    CVoiceItem m_work;
    std::array<RowWidgets, kRowCount> m_rows{};
    std::array<QCheckBox*, kCheckCount> m_checks{};
    std::array<QCheckBox*, 4> m_muteBoxes{};
    std::array<bool, 4> m_mute{};
    std::array<bool, 4> m_present{true, true, false, false};
    QCheckBox* m_beforeChangeBox = nullptr;
    QCheckBox* m_drumKeyAssign = nullptr;
    QTabBar* m_opTabs = nullptr;
    QLabel* m_algPicture = nullptr;
    QLabel* m_wsPicture = nullptr;
    VoiceIdentFields m_ident;
    CPianoImageCtrl* m_keyboard = nullptr;
    std::array<QWidget*, 3> m_basicWaveLoad{};
    std::array<QWidget*, 3> m_basicWaveClear{};
    std::array<QWidget*, 3> m_basicWaveLabel{};

    bool m_inited = false;
    int m_userVoice = 1;
    int m_currentOp = 1;
    bool m_beforeChange = false;
    bool m_noUpload = false;
    bool m_voiceSwitch = false;
    bool m_tabSwitch = false;
    bool m_inTabUpdate = false;
    bool m_loading = false;
};
