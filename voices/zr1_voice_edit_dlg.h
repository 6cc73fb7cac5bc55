#pragma once
// The ZR-1 FM voice dialog: one 2-operator voice of the library's ZR-1 banks
// ("Default" read-only, "Extended" writable) or of a voice assign map entry,
// with the board audition from a button keyboard or the PC keyboard.
#include "core/voices/fm_voice_bank.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class CKwtApp;
class IEditorHost;
class CMultiColumnCombo;
class CUpDownButtons;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// The fields of an operator word (32-bit, stored big-endian at 20 for the
// modulator and 24 for the carrier).
enum class Zr1Field { kMulti, kVib, kEgt, kSus, kRr, kDr, kAr, kSl, kTl, kWave, kFl };
inline constexpr int kZr1FieldCount = 11;

// Field f of operator op (0 modulator, 1 carrier) of a 33-byte record.
int GetZr1Field(const std::uint8_t* record, int op, Zr1Field f);
// Clears the field's bits and stores value AND mask there.
void SetZr1Field(std::uint8_t* record, int op, Zr1Field f, int value);

// The value texts beside the sliders.
QString Zr1MultText(int v);
QString Zr1ArText(int v);
QString Zr1DrText(int v); // DR and RR
QString Zr1SlText(int v);
QString Zr1TlText(int v);
QString Zr1FlText(int v);

// The board and main-frame calls of the dialog; empty members go to the
// application (tests put a fake board here).
struct Zr1DialogHost {
    std::function<bool()> boardLinked;
    std::function<int()> stopBoardPlay;
    std::function<int(int octave, const std::uint8_t* words, int keyCode, int length)> setupBoardPlay;
    std::function<void()> stopPlayback;   // the main frame's Stop command
    std::function<void()> applyVolumeBar; // the main frame's volume bar
};
Zr1DialogHost& GetZr1DialogHost();

class CZR1VoiceEditDlg : public QDialog {
    Q_OBJECT
public:
    // Without a host (the dialog on its own) the transport and the views
    // are left alone.
    explicit CZR1VoiceEditDlg(CKwtApp& app, QWidget* parent = nullptr, IEditorHost* host = nullptr);

    // Library mode on (voice number, bank 0 "Default" / 1 "Extended").
    void SetLibraryVoice(int number, int bank);
    // Entry mode on a voice assign map entry.
    void SetVoiceIndex(int entry);

    // Fills the controls; DoModal runs it before showing.
    void InitDialog();
    // 1 for OK, 0 for Cancel.
    int DoModal();

    int GetVoiceNumber() const { return m_number; }
    int GetBank() const { return m_bank; }
    int GetOctave() const { return m_octave; }
    bool IsEntryMode() const { return m_entry >= 0; }
    const CFmVoiceBank& PrivateBank() const { return m_private; }

    // Saves the controls into the voice (library "Extended" or the entry);
    // false when the voice number is out of range.
    bool SaveIntoVoice();
    // Auditions key index 0..35 (octave = index / 12 + 1).
    void Audition(int keyIndex);
    // The PC-keyboard audition of a key press; true when it is consumed.
    bool HandleAuditionKey(int key);

    void accept() override;

    // The board key code of a key index.
    static int KeyCode(int keyIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct OpControls {
        QCheckBox* vib = nullptr;
        QCheckBox* egt = nullptr;
        QCheckBox* sus = nullptr;
        QCheckBox* wave = nullptr;
        QSlider* ar = nullptr;
        QSlider* dr = nullptr;
        QSlider* rr = nullptr;
        QSlider* sl = nullptr;
        QSlider* tl = nullptr;
        QSlider* fl = nullptr; // modulator only
        QLabel* arText = nullptr;
        QLabel* drText = nullptr;
        QLabel* rrText = nullptr;
        QLabel* slText = nullptr;
        QLabel* tlText = nullptr;
        QLabel* flText = nullptr;
    };

    void BuildControls();
    QWidget* BuildOperator(int op, OpControls& c);
    void ShowVoice(int number, int bank);
    void FillChooser();
    void RefreshTexts();
    void EnableEditing(bool on);
    void AfterCommand();
    bool BoardLinked() const;
    std::uint8_t* Record(int number);
    void CopyEntryIntoPrivate();
    void OnBankChosen(int index);
    void OnChooserChosen(int row);
    void OnNumberChanged();
    int LengthIndex() const;

    CKwtApp& m_app;
    IEditorHost* m_host = nullptr;
    int m_number = 0;
    int m_bank = 0;
    int m_entry = -1;
    int m_octave = 1;
    bool m_showing = false;
    bool m_initialised = false;
    CFmVoiceBank m_private{};

    CMultiColumnCombo* m_chooser = nullptr;
    QComboBox* m_bankList = nullptr;
    QLineEdit* m_numberEdit = nullptr;
    CUpDownButtons* m_numberSpin = nullptr;
    QLineEdit* m_entryEdit = nullptr;
    QLineEdit* m_name = nullptr;
    OpControls m_op[2];
    QCheckBox* m_multiple[4] = {};
    QSlider* m_modMult[4] = {};
    QLabel* m_modMultText[4] = {};
    QSlider* m_carMult[4] = {};
    QLabel* m_carMultText[4] = {};
    QRadioButton* m_basic[4] = {};
    QPushButton* m_keys[36] = {};
    QRadioButton* m_length[5] = {};
    QCheckBox* m_kb = nullptr;
    QPushButton* m_ok = nullptr;
};

// The note-length picture of a bitmap id 1218..1222 (drawn in code).
QPixmap DrawNoteLengthPicture(int bitmapId);
