#pragma once
#include <QPushButton>
#include <QTimer>

#include <functional>

// The waits of a repeat button: one wake-up at a time. The program uses a
// single-shot timer of the event loop; tests step a fake by hand.
class IRepeatClock {
public:
    virtual ~IRepeatClock() = default;
    // Calls due once after ms milliseconds (0: on the event loop's next
    // pass); a start replaces a wake-up still waiting.
    virtual void Start(int ms, std::function<void()> due) = 0;
    virtual void Stop() = 0;
};

// A push button that repeats while the left mouse button holds it: after a
// wait it sends repeat(its control id), again and again until the button is
// released or loses the focus. A wait that has begun ends with its repeat,
// so a plain click sends one. Accelerated, each wait is 20 ms shorter than
// the last, from the delay less 20 down to 20 ms, then 0 (the next pass of
// the event loop); otherwise every wait is the delay. The space key sends
// one repeat before the button's usual key handling.
class CRepeatButton : public QPushButton {
    Q_OBJECT
public:
    explicit CRepeatButton(QWidget* parent = nullptr);
    CRepeatButton(const QString& text, QWidget* parent);
    ~CRepeatButton() override;

    void SetRepeat(bool accelerate, int delayMs);
    bool IsAccelerated() const { return m_accelerate; }
    int GetDelay() const { return m_delay; }
    // The button is held for repeats.
    bool IsRepeating() const { return m_holding; }
    // Another clock (tests); null returns to the event loop's timer.
    void SetClock(IRepeatClock* clock);

signals:
    // The button's command repeats; ctrlId is the button's control id.
    void repeat(int ctrlId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class CTimerClock : public IRepeatClock {
    public:
        CTimerClock();
        void Start(int ms, std::function<void()> due) override;
        void Stop() override;

    private:
        QTimer m_timer;
        std::function<void()> m_due;
    };

    IRepeatClock& Clock() { return m_clock ? *m_clock : m_timerClock; }
    void WaitForNext();
    void OnDue();
    // No further waits; the one under way still sends its repeat.
    void EndHold();
    // Nothing more, not even the repeat of a wait under way.
    void StopAll();

    bool m_accelerate = true;
    int m_delay = 200;
    int m_wait = 0;          // the last accelerated wait
    bool m_holding = false;
    IRepeatClock* m_clock = nullptr;
    CTimerClock m_timerClock;
};
