#pragma once
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace ctl {
inline constexpr int kPrefBarModeSettingLabel = 1890;
inline constexpr int kPrefBarAtModeLabel = 2533;
inline constexpr int kPrefBarAtMode = 5035;
inline constexpr int kPrefBarContentsMode = 5043;
inline constexpr int kPrefBarMobileType = 5044;
inline constexpr int kPrefBarMobileTypeLabel = 5045;
inline constexpr int kPrefBarContentsModeLabel = 5046;
inline constexpr int kGvBarSwitch = 2710;
inline constexpr int kGvBarType = 2711;
inline constexpr int kGvBarTypeLabel = 2712;
inline constexpr int kZr5sDvx = 2614;
inline constexpr int kZr5sEqualizer = 2615;
} // namespace ctl

// The preference bar's panel: the working chip mode ("AT Mode"), the mode
// setting ("Contents Mode") and the handset type ("Mobile Type"). The lists
// are filled by the frame; a user's choice runs the list's handler.
class CPreferenceBar : public QWidget {
    Q_OBJECT
public:
    explicit CPreferenceBar(QWidget* parent = nullptr);
    QComboBox* AtMode() const { return m_atMode; }
    QComboBox* ContentsMode() const { return m_contentsMode; }
    QComboBox* MobileType() const { return m_mobileType; }
    void SetAtModeHandler(std::function<void()> handler) { m_onAtMode = std::move(handler); }
    void SetContentsModeHandler(std::function<void()> handler) { m_onContentsMode = std::move(handler); }
    void SetMobileTypeHandler(std::function<void()> handler) { m_onMobileType = std::move(handler); }

private:
    QComboBox* m_atMode = nullptr;
    QComboBox* m_contentsMode = nullptr;
    QComboBox* m_mobileType = nullptr;
    std::function<void()> m_onAtMode;
    std::function<void()> m_onContentsMode;
    std::function<void()> m_onMobileType;
};

// The GV bar's panel: the GV switch and the GV type the profile holds (shown
// only: the list stays disabled).
class CGvBar : public QWidget {
    Q_OBJECT
public:
    explicit CGvBar(QWidget* parent = nullptr);
    QCheckBox* Switch() const { return m_switch; }
    QComboBox* Type() const { return m_type; }
    void SetSwitchHandler(std::function<void()> handler) { m_onSwitch = std::move(handler); }
    void SetTypeHandler(std::function<void()> handler) { m_onType = std::move(handler); }

private:
    QCheckBox* m_switch = nullptr;
    QComboBox* m_type = nullptr;
    std::function<void()> m_onSwitch;
    std::function<void()> m_onType;
};

// The ZR-5S control bar's panel: the DVX switch and the equaliser presets
// the device offers.
class CZr5sControlBar : public QWidget {
    Q_OBJECT
public:
    explicit CZr5sControlBar(QWidget* parent = nullptr);
    QCheckBox* Dvx() const { return m_dvx; }
    QComboBox* Equalizer() const { return m_equalizer; }
    void SetDvxHandler(std::function<void()> handler) { m_onDvx = std::move(handler); }
    void SetEqualizerHandler(std::function<void()> handler) { m_onEqualizer = std::move(handler); }

private:
    QCheckBox* m_dvx = nullptr;
    QComboBox* m_equalizer = nullptr;
    std::function<void()> m_onDvx;
    std::function<void()> m_onEqualizer;
};
