#pragma once
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPixmap;

namespace ctl {
inline constexpr int kLedPicture = 2684;
inline constexpr int kMtrPicture = 2685;
inline constexpr int kLedBlink = 5036;
inline constexpr int kMtrBlink = 5037;
} // namespace ctl

// The pictures of a lamp: lit (2190) and dark (2191).
inline constexpr int kBitmapLampLit = 2190;
inline constexpr int kBitmapLampDark = 2191;
QPixmap LampPicture(int bitmapId);

// The LED/MTR bar's panel: a lamp for the device's LED and one for its
// motor, and their blink-rate boxes.
class CLedMtrBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBlinkRates = 6;

    explicit CLedMtrBar(QWidget* parent = nullptr);
    // Shows picture 2190 or 2191 in each lamp.
    void SetLamps(bool ledLit, bool mtrLit);
    bool IsLedLit() const { return m_ledLit; }
    bool IsMtrLit() const { return m_mtrLit; }
    QComboBox* LedBlink() const { return m_ledBlink; }
    QComboBox* MtrBlink() const { return m_mtrBlink; }
    QLabel* LedPicture() const { return m_led; }
    QLabel* MtrPicture() const { return m_mtr; }
    // What a chosen blink rate runs.
    void SetBlinkHandler(std::function<void()> handler) { m_onBlink = std::move(handler); }

private:
    QLabel* m_led = nullptr;
    QLabel* m_mtr = nullptr;
    QComboBox* m_ledBlink = nullptr;
    QComboBox* m_mtrBlink = nullptr;
    bool m_ledLit = false;
    bool m_mtrLit = false;
    std::function<void()> m_onBlink;
};
