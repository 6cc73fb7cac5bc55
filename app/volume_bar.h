#pragma once
#include <QWidget>

class CCommandRouter;
class CIntValueEdit;
class CKwtApp;
class CUpDown;
class QComboBox;
class QLabel;
class QPushButton;

namespace ctl {
inline constexpr int kVolumeSet = 5000;
inline constexpr int kVolumePreset = 5001;
inline constexpr int kVolumeMv = 1384;
inline constexpr int kVolumeMvUpDown = 1385;
inline constexpr int kVolumeSp = 1389;
inline constexpr int kVolumeSpUpDown = 1390;
inline constexpr int kVolumeHp = 1381;
inline constexpr int kVolumeHpUpDown = 1382;
inline constexpr int kVolumeEq = 1379;
inline constexpr int kVolumeEqUpDown = 1380;
inline constexpr int kVolumeMvLabel = 2302;
inline constexpr int kVolumeSpLabel = 2507;
inline constexpr int kVolumeHpLabel = 2508;
inline constexpr int kVolumeEqLabel = 2509;
} // namespace ctl

// The volume bar's panel: the preset box and its "Set" button (on the
// router's action of its command), and the master, speaker, headphone and
// equaliser values with their up-downs. The main frame fills and reads it.
class CVolumeBar : public QWidget {
    Q_OBJECT
public:
    CVolumeBar(CKwtApp& app, CCommandRouter& router, QWidget* parent = nullptr);

    QComboBox* Preset() const { return m_preset; }
    QPushButton* SetButton() const { return m_set; }
    CIntValueEdit* Mv() const { return m_mv; }
    CIntValueEdit* Sp() const { return m_sp; }
    CIntValueEdit* Hp() const { return m_hp; }
    CIntValueEdit* Eq() const { return m_eq; }
    CUpDown* MvUpDown() const { return m_mvUpDown; }
    CUpDown* SpUpDown() const { return m_spUpDown; }
    CUpDown* HpUpDown() const { return m_hpUpDown; }
    CUpDown* EqUpDown() const { return m_eqUpDown; }
    QLabel* MvLabel() const { return m_mvLabel; }

private:
    QPushButton* m_set = nullptr;
    QComboBox* m_preset = nullptr;
    CIntValueEdit* m_mv = nullptr;
    CIntValueEdit* m_sp = nullptr;
    CIntValueEdit* m_hp = nullptr;
    CIntValueEdit* m_eq = nullptr;
    CUpDown* m_mvUpDown = nullptr;
    CUpDown* m_spUpDown = nullptr;
    CUpDown* m_hpUpDown = nullptr;
    CUpDown* m_eqUpDown = nullptr;
    QLabel* m_mvLabel = nullptr;
};
