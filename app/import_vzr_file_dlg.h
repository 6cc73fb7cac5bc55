#pragma once
#include "app/file_dialog_panel.h"
#include "core/services/modes.h"

#include <array>

class QCheckBox;

// The bank choice of the ZR-2 voice list import: ten "Normal" (melody)
// banks and ten "Drum" banks, at most nine of each (eight drum banks outside
// contents classes 4 and 6).
class CZR3ImportVZRFileDlg : public CFileDialogPanel {
    Q_OBJECT
public:
    explicit CZR3ImportVZRFileDlg(ContentsClass contentsClass, QWidget* parent = nullptr);

    void OnInitDialog() override;

    static constexpr int kBanksPerRow = 10;
    static constexpr int kBanks = 2 * kBanksPerRow;
    static constexpr int kNormalLimit = 9;

    // 1 when box n (0..9 Normal, 10..19 Drum) is checked; 0 beyond 19.
    int IsBankChecked(int n) const;
    int GetDrumLimit() const;

    QCheckBox* BankBox(int n) const { return m_boxes[std::size_t(n)]; }

private:
    void ApplyLimits();
    void ApplyRowLimit(int first, int limit);

    ContentsClass m_contentsClass;
    std::array<QCheckBox*, kBanks> m_boxes{};
    std::array<int, kBanks> m_checked{};
};
