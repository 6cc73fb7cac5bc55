#pragma once
#include <QDialog>

#include <cstdint>

class CKwtApp;
class CIntValueEdit;
class CUpDownButtons;
class QPushButton;
class QRadioButton;

// "StreamPCM Wave Panpot": the panpot of a stream-PCM wave, or its clearing
// or switching off. The caller sets the start values, runs DoModal and
// reads the results after Accepted.
class CPanpotDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode { kPanpot = 0, kClear = 1, kPanOff = 2 };
    CPanpotDlg(CKwtApp& app, QWidget* parent = nullptr);

    // Takes the panpot when it is 0..127 and the mode when it is 0..2.
    void SetValues(int panpot, int mode);
    std::uint8_t GetPanpot() const { return m_panpot; }
    std::uint8_t GetMode() const { return m_mode; }

    // Fills the controls from the values; DoModal runs it before showing.
    void InitDialog();
    int DoModal();

    void accept() override; // OK

private:
    void EnableValueControls(bool on);
    void OnTextChanged();

    CKwtApp& m_app;
    std::uint8_t m_panpot = 64;
    std::uint8_t m_mode = kPanpot;
    CIntValueEdit* m_edit;
    CUpDownButtons* m_spin;
    QRadioButton* m_radios[3];
    QPushButton* m_ok;
};
