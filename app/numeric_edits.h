#pragma once
#include <QLineEdit>
#include <QString>

#include <cstdint>

class CKwtApp;
class ITimebaseSeekHost;

// Edits that accept only numbers, for the control bar, the volume bar and
// the dialogs. The time-base and play-position edits handle Enter
// themselves (it never reaches a dialog's default button).
//
// CIntEdit, CNumberEdit, CFloatEdit and CTimePositionEdit take no text from
// outside: the paste keys, Shift+F10 and a right or middle button press only
// give the edit the focus, no context menu opens and nothing can be dropped.

// A plain integer edit.
class CIntEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CIntEdit(QWidget* parent = nullptr);
    // Shows v ("%d").
    void SetInt(int v);
};

// The Velocity Change rate: digits only; leaving it puts a number outside
// 50..200 back to the nearer limit.
class CNumberEdit : public CIntEdit {
    Q_OBJECT
public:
    static constexpr int kMinimum = 50;
    static constexpr int kMaximum = 200;
    explicit CNumberEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// An integer within a range. Every change is checked before it is shown: a
// text that is not a number of the range (or a zero written with more than
// one character) is replaced by the last valid text, all selected, with the
// warning beep. Copy, paste, cut and undo work as usual; pasted text must
// pass the same check. Leaving an empty edit shows the minimum.
class CIntValueEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CIntValueEdit(CKwtApp& app, QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int GetMinimum() const { return m_min; }
    int GetMaximum() const { return m_max; }
    // The number shown; 0 when the text is empty.
    int GetValue() const;
    // Shows v ("%d").
    void SetValue(int v);
    // Whether text passes the edit's check.
    bool IsValidText(const QString& text) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnTextChanged(const QString& text);

    CKwtApp& m_app;
    int m_min = -100;
    int m_max = 100;
    QString m_lastValid;
    bool m_reverting = false;
};

// The control bar's time base, in milliseconds with three decimals
// ("1.250"); the song keeps microseconds per tick. Enter hands the value to
// the main frame's time-base handler; leaving the edit shows the song's
// value again.
class CFloatEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CFloatEdit(ITimebaseSeekHost* host, QWidget* parent = nullptr);

    // The control (by id, among the edit's siblings) that takes the focus
    // after an accepted Enter; 0 none.
    void SetNextControl(int ctrlId) { m_nextCtrl = ctrlId; }
    // Shows the song's time base ("%1.3f" milliseconds).
    void ShowTimebase();

    // Reading of a text: empty or starting with '.' is ignored; a text
    // that is not a number of this form or too large is out of range.
    enum class Parse { kIgnored, kOutOfRange, kValue };
    static Parse ParseText(const QString& text, std::int64_t& micros);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnEnter();

    ITimebaseSeekHost* m_host;
    int m_nextCtrl = 0;
    QString m_saved;
};

// The control bar's play position, shown "mm . ss . mmm". Typed as
// minutes.seconds.milliseconds, seconds.milliseconds or milliseconds; Enter
// makes a position of the range the play position and seeks the playback
// engine there (relative to the range's start).
class CTimePositionEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CTimePositionEdit(ITimebaseSeekHost* host, QWidget* parent = nullptr);

    // false (and nothing changes) when maximum < minimum; otherwise the
    // range is taken and nothing counts as entered.
    bool SetRange(std::uint32_t minimum, std::uint32_t maximum);
    std::uint32_t GetRangeMin() const { return m_min; }
    std::uint32_t GetRangeMax() const { return m_max; }
    // The control (by id, among the edit's siblings) that takes the focus
    // after Enter; 0: the edit only loses the focus.
    void SetNextControl(int ctrlId) { m_nextCtrl = ctrlId; }
    bool IsEntered() const { return m_entered; }
    std::uint32_t GetPosition() const { return m_position; }
    // The entered position minus the range minimum; 0 when nothing was
    // entered or the position lies below the minimum.
    std::uint32_t GetOffset() const;
    // Position 0, nothing entered, no saved text.
    void Reset();
    // Shows the current play position.
    void Show();

    // "%02u . %02u . %03u" of minutes (modulo 100), seconds and ms.
    static QString Format(std::uint32_t ms);
    // The position a text names: ignored when it is empty or starts with
    // '.'; out of range when it is not of this form or too large.
    enum class Parse { kIgnored, kOutOfRange, kValue };
    static Parse ParseText(const QString& text, std::uint64_t& ms);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnEnter();

    ITimebaseSeekHost* m_host;
    int m_nextCtrl = 0;
    QString m_saved;
    std::uint32_t m_min = 0;
    std::uint32_t m_max = 0x7FFFFFFF; // the play position is a signed 32-bit value
    bool m_entered = false;
    std::uint32_t m_position = 0;
};
