#pragma once
// The ZR-2 FM voice dialog: a private copy of a 2- or 4-operator voice,
// one operator at a time on a tab strip, written back on OK into a voice
// assign map entry or into the library's ZR-2 voices.
#include "core/voices/zr2_fm_voice.h"

#include <QDialog>
#include <QString>

class CKwtApp;
class CUpDownButtons;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabBar;

// The value texts beside the sliders.
QString Zr2LfoText(int v);
QString Zr2FbText(int v);
QString Zr2MultiText(int v);
QString Zr2RateText(int v); // RR and DR
QString Zr2ArText(int v);
QString Zr2SlText(int v);
QString Zr2TlText(int v);
QString Zr2KslText(int v);
QString Zr2DvbText(int v);
QString Zr2DamText(int v);

class CZR2VoiceEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZR2VoiceEditDlg(CKwtApp& app, QWidget* parent = nullptr);

    // Entry mode on a voice assign map entry (its voice copied).
    void LoadVoice(int entry);
    // Library mode on the library's voice (bank, program).
    void LoadLibraryVoice(int bank, int program, bool writable);

    void InitDialog();
    // 1 when the voice was written back, 0 otherwise.
    int DoModal();

    const CZR2FmVoice& Voice() const { return m_voice; }
    // Saves the controls into the private voice; false when a field is out
    // of range (the range message was shown).
    bool SaveControls(bool showMessage = true);
    // The operator the controls show (1..4).
    int ShownOperator() const { return m_shownOp; }

    void accept() override;

private:
    void BuildControls();
    void ShowVoice();
    void ShowOperator(int op);
    void RefreshTexts();
    void OnTabChanged(int index);
    void OnOperatorCount(int count);
    void SetTabs(int count);

    CKwtApp& m_app;
    CZR2FmVoice m_voice;
    int m_mode = 0; // 0 entry, 1 library
    int m_entry = -1;
    bool m_writable = true;
    int m_libBank = 0;
    int m_libProgram = 0;
    int m_shownOp = 1;
    bool m_showing = false;

    QTabBar* m_tabs = nullptr;
    QLineEdit* m_bankNo = nullptr;
    QLineEdit* m_programNo = nullptr;
    QLineEdit* m_voiceNo = nullptr;
    CUpDownButtons* m_voiceNoSpin = nullptr;
    QLineEdit* m_name = nullptr;
    QSlider* m_lfo = nullptr;
    QLabel* m_lfoText = nullptr;
    QSlider* m_fb = nullptr;
    QLabel* m_fbText = nullptr;
    QRadioButton* m_bo[4] = {};
    QRadioButton* m_twoOp = nullptr;
    QRadioButton* m_fourOp = nullptr;
    QSlider* m_alg = nullptr;
    QLabel* m_algPicture = nullptr;
    QSlider* m_multi = nullptr;
    QLabel* m_multiText = nullptr;
    QSlider* m_rr = nullptr;
    QLabel* m_rrText = nullptr;
    QSlider* m_dr = nullptr;
    QLabel* m_drText = nullptr;
    QSlider* m_ar = nullptr;
    QLabel* m_arText = nullptr;
    QSlider* m_sl = nullptr;
    QLabel* m_slText = nullptr;
    QSlider* m_tl = nullptr;
    QLabel* m_tlText = nullptr;
    QSlider* m_ksl = nullptr;
    QLabel* m_kslText = nullptr;
    QSlider* m_dvb = nullptr;
    QLabel* m_dvbText = nullptr;
    QSlider* m_dam = nullptr;
    QLabel* m_damText = nullptr;
    QSlider* m_ws = nullptr;
    QLabel* m_wsText = nullptr;
    QLabel* m_wsPicture = nullptr;
    QCheckBox* m_vib = nullptr;
    QCheckBox* m_egt = nullptr;
    QCheckBox* m_sus = nullptr;
    QCheckBox* m_ksr = nullptr;
    QCheckBox* m_am = nullptr;
    QPushButton* m_ok = nullptr;
};
