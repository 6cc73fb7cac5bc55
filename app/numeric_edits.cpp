/*
 * Number edits that check input at three points: an event filter keeps pastes and mouse clicks
 * out, key handlers drop characters that cannot belong, and the text as a whole is read on Enter,
 * on loss of focus or at each change. CIntValueEdit takes the last way, letting text arrive and
 * putting the old one back when it fails. The time-base and play-position edits share a cycle:
 * gaining focus saves the text and strips its blanks, Enter parses it and hands it to the host,
 * and leaving drops whatever was not entered.
 */
#include "app/numeric_edits.h"

#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/timebase_seek_host.h"
#include "core/services/modes.h"
#include "playback/player_notify.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

// Keeps outside text out of an edit: the paste keys, Shift+F10 and a right
// or middle button press only give it the focus; context menus and drops
// are swallowed. (A middle-button click pastes the selection on X11.)
class CPasteBlocker : public QObject {
public:
    // The edit is the filter's parent and deletes it, so constructors can drop the pointer that
    // new returns.
    explicit CPasteBlocker(QLineEdit* edit) : QObject(edit), m_edit(edit)
    {
        edit->setAcceptDrops(false);
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_edit) return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The second test also catches Ctrl+V with further modifiers, such as Ctrl+Shift+V,
            // which the platform's paste binding need not match.
            const bool paste = key->matches(QKeySequence::Paste) ||
                               (key->key() == Qt::Key_V && (key->modifiers() & Qt::ControlModifier));
            const bool menu = key->key() == Qt::Key_Menu ||
                              (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier));
            if (!paste && !menu) return false;
            m_edit->setFocus(Qt::OtherFocusReason);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Left clicks go on to the edit, which needs them for the caret and the selection.
            if (mouse->button() != Qt::RightButton && mouse->button() != Qt::MiddleButton) return false;
            // Releases are swallowed as well, since QLineEdit pastes the X11 selection when the
            // middle button is released.
            if (event->type() == QEvent::MouseButtonPress) m_edit->setFocus(Qt::MouseFocusReason);
            return true;
        }
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Accepting matters besides returning true: Qt offers an ignored context menu event to
            // the parent widget.
            event->accept();
            return true;
        default:
            return false;
        }
    }

private:
    QLineEdit* m_edit;
};

// The character a key press types, or a null character when it types none
// (no text, a control character such as backspace, or a key chord).
QChar TypedChar(const QKeyEvent* event)
{
    // Shift is not in the mask, so a shifted character still counts as typed and meets the
    // callers' filters.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    const QString text = event->text();
    if (text.size() != 1) return {};
    const QChar c = text.at(0);
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
    return c;
}

// QChar::isDigit would also take digits of other scripts, for which the subtraction of '0' in
// ParseDigits gives no digit value.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsEnter(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// Format puts blanks around its points; without them "01 . 02 . 003" becomes "01.02.003", which
// can be edited and split.
QString WithoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// A run of ASCII digits as a number; false when it holds anything else or
// the number exceeds limit. An empty run is 0.
bool ParseDigits(const QString& digits, std::uint64_t limit, std::uint64_t& value)
{
    // After a failure value holds only the digits read so far, so callers must go by the result.
    value = 0;
    for (QChar c : digits) {
        if (!IsAsciiDigit(c)) return false;
        const std::uint64_t d = std::uint64_t(c.unicode() - '0');
        // Tested before multiplying, so value never passes limit. With limit 255 and value 25, a 5
        // passes (250 / 10 = 25) and a 6 fails (249 / 10 = 24). The limit must be at least 9, or
        // limit - d would wrap.
        if (value > (limit - d) / 10) return false;
        value = value * 10 + d;
    }
    return true;
}

// The milliseconds of the digits after a point: one digit is tenths, two
// are hundredths, more are taken as they stand.
std::uint64_t FractionScale(const QString& digits)
{
    // "5" gives 5 * 100 = 500, "25" gives 25 * 10 = 250 and "005" gives 5. An empty run gets 1,
    // which leaves its 0 alone.
    return digits.size() == 1 ? 100 : digits.size() == 2 ? 10 : 1;
}

// The control with the id among the edit's siblings.
QWidget* FindSibling(QWidget* edit, int ctrlId)
{
    if (ctrlId == 0 || !edit->parentWidget()) return nullptr;
    return FindByCtrlId<QWidget>(edit->parentWidget(), ctrlId);
}

} // namespace

// ------------------------------------------------------------------ CIntEdit

CIntEdit::CIntEdit(QWidget* parent) : QLineEdit(parent) { new CPasteBlocker(this); }

void CIntEdit::SetInt(int v) { setText(QString::number(v)); }

// --------------------------------------------------------------- CNumberEdit

CNumberEdit::CNumberEdit(QWidget* parent) : CIntEdit(parent) {}

void CNumberEdit::keyPressEvent(QKeyEvent* event)
{
    const QChar c = TypedChar(event);
    // A null character stands for backspace, arrows and chords, which the base class must still
    // receive.
    if (!c.isNull() && !IsAsciiDigit(c)) return;
    CIntEdit::keyPressEvent(event);
}

// The range is applied on leaving and not per key, because typing 120 passes through 1 and 12,
// both below kMinimum. 49 becomes 50, 201 becomes 200 and an empty edit stays empty.
void CNumberEdit::focusOutEvent(QFocusEvent* event)
{
    const QString t = text();
    if (!t.isEmpty()) {
        // The leading digits are the number (only digits can be typed); a
        // number too large to read counts as above the range.
        qsizetype digits = 0;
        while (digits < t.size() && IsAsciiDigit(t.at(digits))) ++digits;
        std::uint64_t value = 0;
        // The run holds digits only, so a failure here can only mean that the number is too large.
        if (!ParseDigits(t.left(digits), UINT32_MAX, value)) value = UINT32_MAX;
        if (value < std::uint64_t(kMinimum)) SetInt(kMinimum);
        else if (value > std::uint64_t(kMaximum)) SetInt(kMaximum);
    }
    // Called last, so that the text is already corrected when QLineEdit emits editingFinished.
    CIntEdit::focusOutEvent(event);
}

// ------------------------------------------------------------- CIntValueEdit

CIntValueEdit::CIntValueEdit(CKwtApp& app, QWidget* parent) : QLineEdit(parent), m_app(app)
{
    // textChanged also fires for setText, paste and undo, so this one connection covers changes
    // that never pass keyPressEvent.
    connect(this, &QLineEdit::textChanged, this, &CIntValueEdit::OnTextChanged);
}

void CIntValueEdit::SetRange(int minimum, int maximum)
{
    // The text shown is not checked again; new limits count from the next change, so set the range
    // before the value.
    m_min = minimum;
    m_max = maximum;
}

int CIntValueEdit::GetValue() const
{
    bool ok = false;
    // A lone minus sign passes IsValidText but is no number, so it reads as 0, as an empty text
    // does.
    const long long v = text().toLongLong(&ok);
    if (!ok) return 0;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

void CIntValueEdit::SetValue(int v) { setText(QString::number(v)); }

bool CIntValueEdit::IsValidText(const QString& t) const
{
    // Empty must pass, or the user could not clear the edit before typing a new number.
    if (t.isEmpty()) return true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('-')) {
            if (i != 0 || m_min >= 0) return false;
        } else if (!IsAsciiDigit(c)) {
            return false;
        }
    }
    // A lone minus sign starts a negative number.
    if (t == QLatin1String("-")) return true;
    std::uint64_t magnitude = 0;
    const bool negative = t.at(0) == QLatin1Char('-');
    // The limit is the magnitude of INT_MIN, so "-2147483648" can be read. The same digits without
    // the sign pass here but fail the m_max test below.
    if (!ParseDigits(negative ? t.mid(1) : t, std::uint64_t(INT_MAX) + 1, magnitude)) return false;
    const long long v = negative ? -(long long)magnitude : (long long)magnitude;
    if (v < m_min || v > m_max) return false;
    if (v == 0 && t.size() > 1) return false; // "00", "-0"
    return true;
}

void CIntValueEdit::OnTextChanged(const QString& t)
{
    // The setText below comes back here through textChanged. The flag ends that inner call, so the
    // restored text is not judged again, even if SetRange has changed the limits since it was
    // stored.
    if (m_reverting) return;
    if (IsValidText(t)) {
        m_lastValid = t;
        return;
    }
    // With the range 0..100 and "10" shown, typing 5 makes "105"; it is refused and "10" returns,
    // selected so that the next key replaces it.
    m_reverting = true;
    setText(m_lastValid);
    selectAll();
    m_reverting = false;
    m_app.Beep();
}

void CIntValueEdit::keyPressEvent(QKeyEvent* event)
{
    const QChar c = TypedChar(event);
    // A point is let through although IsValidText refuses it, so it ends in OnTextChanged with the
    // beep, while letters vanish silently.
    if (!c.isNull() && !IsAsciiDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('.')) return;
    QLineEdit::keyPressEvent(event);
}

void CIntValueEdit::focusOutEvent(QFocusEvent* event)
{
    if (text().isEmpty()) SetValue(m_min);
    QLineEdit::focusOutEvent(event);
}

// ---------------------------------------------------------------- CFloatEdit

CFloatEdit::CFloatEdit(ITimebaseSeekHost* host, QWidget* parent) : QLineEdit(parent), m_host(host)
{
    new CPasteBlocker(this);
}

void CFloatEdit::ShowTimebase()
{
    if (!m_host) return;
    // 1250 microseconds show as "1.250", which ParseText reads back as 1 * 1000 + 250.
    setText(QString::asprintf("%1.3f", double(m_host->GetTimebaseMicros()) / 1000.0));
}

// "1.5" gives 1 * 1000 + 5 * 100 = 1500 microseconds, the same as "1500" without a point; "12."
// gives 12000, as an empty fraction is 0. Text with other characters fails in ParseDigits and so
// counts as out of range.
CFloatEdit::Parse CFloatEdit::ParseText(const QString& raw, std::int64_t& micros)
{
    micros = 0;
    const QString t = WithoutBlanks(raw);
    if (t.isEmpty() || t.startsWith(QLatin1Char('.'))) return Parse::kIgnored;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    std::uint64_t whole = 0;
    if (dot < 0) {
        // Without a point the number is microseconds.
        if (!ParseDigits(t, INT_MAX, whole)) return Parse::kOutOfRange;
        micros = std::int64_t(whole);
        return Parse::kValue;
    }
    const QString fraction = t.mid(dot + 1);
    std::uint64_t part = 0;
    if (!ParseDigits(t.left(dot), INT_MAX / 1000, whole) || !ParseDigits(fraction, INT_MAX, part))
        return Parse::kOutOfRange;
    const std::uint64_t value = whole * 1000 + part * FractionScale(fraction);
    // The result must fit an int because OnEnter narrows it. The product above cannot wrap in 64
    // bits: part is at most INT_MAX and the factor at most 100.
    if (part > std::uint64_t(INT_MAX) / FractionScale(fraction) || value > std::uint64_t(INT_MAX))
        return Parse::kOutOfRange;
    micros = std::int64_t(value);
    return Parse::kValue;
}

void CFloatEdit::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(event)) {
        OnEnter();
        event->accept();
        return;
    }
    const QChar c = TypedChar(event);
    if (!c.isNull()) {
        const bool point = c == QLatin1Char('.') && !text().contains(QLatin1Char('.'));
        if (!IsAsciiDigit(c) && !point) return;
    }
    QLineEdit::keyPressEvent(event);
}

void CFloatEdit::OnEnter()
{
    std::int64_t micros = 0;
    switch (ParseText(text(), micros)) {
    case Parse::kIgnored: return;
    case Parse::kOutOfRange: selectAll(); return;
    case Parse::kValue: break;
    }
    // ParseText yields no negative number, so this catches 0 and brings back the text from
    // focus-in or the last accepted Enter.
    if (micros <= 0) {
        setText(m_saved);
        return;
    }
    // Only a return of 1 means that the host took the value; otherwise the typed text stays,
    // selected for another try.
    if (!m_host || m_host->OnCtrlBarTimebase(int(micros)) != 1) {
        selectAll();
        return;
    }
    // Shows what the host now holds, not what was typed, and keeps that as the text to fall back
    // on.
    ShowTimebase();
    m_saved = text();
    if (QWidget* next = FindSibling(this, m_nextCtrl)) next->setFocus(Qt::TabFocusReason);
}

void CFloatEdit::focusInEvent(QFocusEvent* event)
{
    // The base class runs first, as it may set a selection of its own; selectAll must have the
    // last word.
    QLineEdit::focusInEvent(event);
    m_saved = text();
    setText(WithoutBlanks(m_saved));
    selectAll();
}

void CFloatEdit::focusOutEvent(QFocusEvent* event)
{
    ShowTimebase();
    QLineEdit::focusOutEvent(event);
}

// --------------------------------------------------------- CTimePositionEdit

CTimePositionEdit::CTimePositionEdit(ITimebaseSeekHost* host, QWidget* parent) : QLineEdit(parent), m_host(host)
{
    new CPasteBlocker(this);
}

bool CTimePositionEdit::SetRange(std::uint32_t minimum, std::uint32_t maximum)
{
    if (maximum < minimum) return false;
    m_min = minimum;
    m_max = maximum;
    // Offsets count from m_min, so a position entered under the old range no longer means
    // anything.
    m_entered = false;
    return true;
}

std::uint32_t CTimePositionEdit::GetOffset() const
{
    // The subtraction is unsigned and would wrap to a huge offset for a position below the
    // minimum.
    if (!m_entered || m_position < m_min) return 0;
    return m_position - m_min;
}

void CTimePositionEdit::Reset()
{
    m_position = 0;
    m_entered = false;
    m_saved.clear();
}

void CTimePositionEdit::Show()
{
    const int position = g_playPosition.load();
    // A negative position shows as 0; cast directly, -1 would become 4294967295.
    setText(Format(std::uint32_t(position < 0 ? 0 : position)));
}

QString CTimePositionEdit::Format(std::uint32_t ms)
{
    // 83456 ms is 1 minute, 23 seconds and 456 ms: "01 . 23 . 456".
    return QString::asprintf("%02u . %02u . %03u", (ms / 60000) % 100, (ms / 1000) % 60, ms % 1000);
}

// The number of fields decides the units: "1.23.5" is 60000 + 23000 + 500 = 83500, and "83.5" and
// "83500" name the same position. Seconds may exceed 59, and an empty field counts as 0.
CTimePositionEdit::Parse CTimePositionEdit::ParseText(const QString& raw, std::uint64_t& ms)
{
    ms = 0;
    const QString t = WithoutBlanks(raw);
    if (t.isEmpty() || t.startsWith(QLatin1Char('.'))) return Parse::kIgnored;
    const QStringList fields = t.split(QLatin1Char('.'));
    if (fields.size() > 3) return Parse::kOutOfRange;
    // Each field is bounded so that the sum stays far inside 64 bits.
    constexpr std::uint64_t kFieldLimit = 0xFFFFFFFFull;
    std::uint64_t value[3] = {};
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (!ParseDigits(fields[i], kFieldLimit, value[i])) return Parse::kOutOfRange;
    const QString& last = fields.back();
    switch (fields.size()) {
    case 1: ms = value[0]; break;
    case 2: ms = value[0] * 1000 + value[1] * FractionScale(last); break;
    default: ms = value[0] * 60000 + value[1] * 1000 + value[2] * FractionScale(last); break;
    }
    return Parse::kValue;
}

void CTimePositionEdit::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(event)) {
        OnEnter();
        event->accept();
        return;
    }
    const QChar c = TypedChar(event);
    if (!c.isNull()) {
        const bool point = c == QLatin1Char('.') && text().count(QLatin1Char('.')) < 2;
        if (!IsAsciiDigit(c) && !point) return;
    }
    QLineEdit::keyPressEvent(event);
}

void CTimePositionEdit::OnEnter()
{
    std::uint64_t ms = 0;
    const Parse parse = ParseText(text(), ms);
    if (parse == Parse::kIgnored) return;
    // The INT_MAX test is separate because SetRange accepts a larger maximum, while g_playPosition
    // is stored as an int. A refused text leaves the position and m_entered as they were.
    if (parse == Parse::kOutOfRange || ms < m_min || ms > m_max || ms > std::uint64_t(INT_MAX)) {
        selectAll();
        return;
    }
    m_position = std::uint32_t(ms);
    // The play position is also the origin the engine's timer threads
    // start from.
    g_playPosition = int(m_position);
    // The seek goes out after the play position is stored, so whatever it starts finds the new
    // origin.
    if (m_host) {
        // The engine gets a relative position: with a range from 60000, entering 75000 sends
        // 15000. The check above rules out a wrap.
        const std::uint32_t offset = m_position - m_min;
        if (m_host->GetContentsClass() == contents::kClass4)
            m_host->SendSlotSeek(m_host->GetCurrentSlot(), offset);
        else
            m_host->SendSeek(offset, 0);
    }
    setText(Format(m_position));
    // Must be done before the focus moves, since focusOutEvent puts m_saved back.
    m_saved = text();
    m_entered = true;
    // The focus moves once the key has been handled.
    QPointer<CTimePositionEdit> self(this);
    // Copied now because the lambda runs later from the event loop, when the edit may be gone or
    // m_nextCtrl changed.
    const int nextId = m_nextCtrl;
    QMetaObject::invokeMethod(this, [self, nextId] {
        if (!self) return;
        if (QWidget* next = FindSibling(self, nextId)) next->setFocus(Qt::TabFocusReason);
        else self->clearFocus();
    }, Qt::QueuedConnection);
}

void CTimePositionEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_saved = text();
    setText(WithoutBlanks(m_saved));
    selectAll();
}

void CTimePositionEdit::focusOutEvent(QFocusEvent* event)
{
    // Typing that was not confirmed with Enter is lost here; the text goes back to the one saved
    // on focus-in or by the last accepted Enter.
    setText(m_saved);
    QLineEdit::focusOutEvent(event);
}
