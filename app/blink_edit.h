#pragma once
#include <QColor>
#include <QLineEdit>

class QTimer;

// An edit that can blink: while blinking it alternates every 500 ms between
// its normal colours and a red background. Stopping puts it back to normal
// at once.
class CBlinkEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 500;
    static QColor BlinkColor() { return QColor(192, 0, 0); }

    explicit CBlinkEdit(QWidget* parent = nullptr);
    void StartBlink();
    void StopBlink();
    bool IsBlinking() const;
    // Normal (true) or red (false) at this moment.
    bool IsNormal() const { return m_normal; }
    // One tick of the blink timer (what the timer runs; tests step it).
    void OnBlinkTimer();

private:
    void ApplyColours();

    QTimer* m_timer = nullptr;
    bool m_normal = true;
    QPalette m_normalPalette;
};
