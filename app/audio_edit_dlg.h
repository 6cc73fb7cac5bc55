#pragma once
#include <QDialog>

#include <cstdint>

class CKwtApp;
class CIntValueEdit;
class CUpDownButtons;
class QPushButton;

// "Audio Edit": the velocity (1..127) of a stream-PCM event. Cancel gives
// back the velocity set before the dialog.
class CAudioEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAudioEditDlg(CKwtApp& app, QWidget* parent = nullptr);

    // Takes v when it is 1..127; it is also what Cancel returns to.
    void SetVelocity(int v);
    std::uint8_t GetVelocity() const { return m_velocity; }

    void InitDialog();
    int DoModal();

    void accept() override;
    void reject() override;

private:
    void OnTextChanged();
    void Step(int direction);

    std::uint8_t m_velocity = 1;
    std::uint8_t m_saved = 1;
    CIntValueEdit* m_edit;
    CUpDownButtons* m_spin;
    QPushButton* m_ok;
};
