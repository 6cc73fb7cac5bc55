#pragma once
#include "app/pellam_mode_choices.h"
#include "core/services/modes.h"

#include <QDialog>

#include <array>

class QRadioButton;

// "Pellam Mode Select": the regional device variant of the emulator and,
// with it, the working contents class. Start-up runs it once; where the
// variant offers one choice only, the dialog confirms itself without being
// shown.
class CPellamModeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPellamModeDlg(QWidget* parent);

    // Chooses the variant; true when the dialog is to run.
    bool Prepare(ChipMode chipMode, ContentsClass contentsClass, bool atStartup);
    // Runs the dialog: QDialog::Accepted when OK confirmed a choice.
    int DoModal();
    int GetSelection() const { return m_selection; }
    ContentsClass GetContentsClass() const { return m_contentsClass; }
    int GetVariant() const { return m_variant; }
    QRadioButton* Button(int index) const { return m_buttons[std::size_t(index)]; }

    // What button n (0..2) of a variant offers.
    using Choice = PellamChoice;
    static Choice ChoiceOf(int variant, int n) { return PellamChoiceOf(variant, n); }

protected:
    // Sets captions and the checked button; true when the choice confirms
    // itself.
    bool OnInitDialog();
    void OnOK();

private:
    std::array<QRadioButton*, 3> m_buttons{};
    int m_variant = 0;
    int m_selection = 0;
    ContentsClass m_contentsClass = contents::kClass10;
};
