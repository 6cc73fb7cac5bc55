/*
 * Draws a scrolling strip of piano keys and turns left mouse clicks into note signals. The keys
 * are laid out on one long keyboard, 119 pixels to the octave, and m_firstKey decides which part
 * is in view: KeyRect subtracts its offset for drawing, and NoteAt adds it back for clicks. A
 * fixed key hides the scroll buttons and gives their strip to the keys. paintEvent draws from the
 * stored state alone, so a change that shows has to be followed by update.
 */
#include "app/piano_image_ctrl.h"

#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/repeat_button.h"
#include "app/string_table.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The notes of the white keys C D E F G A B.
constexpr int kWhiteNotes[7] = {0, 2, 4, 5, 7, 9, 11};
// The ranges of the octave's x positions (at or above the black keys'
// lower edge) that hit C#, D#, F#, G# and A#.
struct BlackHit {
    int from, to, note;
};
constexpr BlackHit kBlackHits[5] = {{10, 22, 1}, {30, 42, 3}, {61, 73, 6}, {80, 92, 8}, {98, 110, 10}};

constexpr int kLastNote = 127;
// Two 15-pixel buttons and a gap of one pixel, 31 in all.
constexpr int kButtonStrip = 2 * CPianoImageCtrl::kButtonSize + 1;

QString LoadText(int id)
{
    std::string text;
    StringTable().Load(id, text);
    return QString::fromStdString(text);
}

} // namespace

CPianoImageCtrl::CPianoImageCtrl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZRxPianoImageCtrl"));
    const int captions[2] = {kIdsKeyboardScrollLeft, kIdsKeyboardScrollRight};
    // id is both the control id and the index in m_buttons: 0 scrolls left, 1 scrolls right.
    for (int id = 0; id < 2; ++id) {
        auto* button = new CRepeatButton(LoadText(captions[id]), this);
        SetCtrlId(button, id);
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
        button->SetRepeat(false, 50);
        connect(button, &CRepeatButton::repeat, this, &CPianoImageCtrl::OnButtonRepeat);
        m_buttons[id] = button;
    }
    PlaceButtons();
}

void CPianoImageCtrl::Create(const QRect& rect, QWidget* parent, int ctrlId)
{
    setParent(parent);
    setGeometry(rect);
    SetCtrlId(this, ctrlId);
    PlaceButtons();
    // A change of parent hides a Qt widget, so show has to come after setParent.
    show();
}

CRepeatButton* CPianoImageCtrl::Button(int id) const { return id == 0 || id == 1 ? m_buttons[id] : nullptr; }

void CPianoImageCtrl::SetFirstKey(int key)
{
    // m_maxFirstKey limits the ">" button only; a key above it is accepted here.
    m_firstKey = std::clamp(key, 0, kLastNote);
    update();
}

void CPianoImageCtrl::SetMaxFirstKey(std::uint8_t key)
{
    m_maxFirstKey = key;
    m_maxFirstKeySet = true;
}

void CPianoImageCtrl::SetFixedKey(std::uint8_t note, bool fixed)
{
    // kNoKey is 255, beyond the last note 127, so one byte holds both the fixed key and its
    // absence.
    m_fixedKey = fixed ? note : kNoKey;
    PlaceButtons();
    update();
}

void CPianoImageCtrl::SetDisabled(bool disabled)
{
    m_disabled = disabled;
    update();
}

void CPianoImageCtrl::SetOriginNote(std::uint8_t origin)
{
    m_originNote = origin;
    update();
}

void CPianoImageCtrl::PlaceButtons()
{
    const bool shown = m_fixedKey == kNoKey;
    const int y = std::max(0, (height() - kButtonSize) / 2);
    for (int id = 0; id < 2; ++id) {
        // At a width of 300 the buttons stand at x 269 and 285, and the key area is 269 pixels
        // wide.
        m_buttons[id]->move(width() - kButtonStrip + id * (kButtonSize + 1), y);
        m_buttons[id]->setVisible(shown);
    }
}

void CPianoImageCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceButtons();
}

int CPianoImageCtrl::FirstKeyOffset() const
{
    // Note 61 is C# of octave 5: 5 * 119 + 10 = 605.
    return m_firstKey / 12 * kOctaveWidth + kKeyOffsets[m_firstKey % 12];
}

int CPianoImageCtrl::KeyAreaWidth() const
{
    return m_fixedKey == kNoKey ? std::max(0, width() - kButtonStrip) : width();
}

QRect CPianoImageCtrl::KeyRect(int note) const
{
    // With first key 61, note 64 starts at 5 * 119 + 34 - 605 = 24 and note 60 at -10, partly left
    // of the view.
    const int x = note / 12 * kOctaveWidth + kKeyOffsets[note % 12] - FirstKeyOffset();
    if (IsBlackKey(note % 12)) return QRect(x, 0, kBlackKeyWidth, kBlackKeyHeight);
    return QRect(x, 0, kWhiteKeyWidth, KeyHeight());
}

int CPianoImageCtrl::RightmostVisibleKey() const
{
    int last = -1;
    // A key counts as soon as its left edge is in view, even if the rest is cut off; -1 means no
    // width is left for keys.
    for (int note = m_firstKey; note <= kLastNote; ++note)
        if (KeyRect(note).left() < KeyAreaWidth()) last = note;
    return last;
}

int CPianoImageCtrl::NoteAt(const QPoint& point) const
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= KeyAreaWidth() || point.y() >= KeyHeight()) return -1;
    if (m_fixedKey != kNoKey) {
        const int fixed = m_fixedKey;
        if (fixed > kLastNote) return -1;
        if (!KeyRect(fixed).contains(point)) return -1;
        if (IsBlackKey(fixed % 12)) return fixed;
        // A white key answers only where no black key covers it.
        for (int neighbour : {fixed - 1, fixed + 1})
            if (neighbour >= 0 && neighbour <= kLastNote && IsBlackKey(neighbour % 12) &&
                KeyRect(neighbour).contains(point))
                return -1;
        return fixed;
    }
    const int position = point.x() + FirstKeyOffset();
    const int octave = position / kOctaveWidth;
    const int p = position % kOctaveWidth;
    // The white key is found first and a black key may replace it. With first key 0, x 35 gives 35
    // / 17 = 2, the white E, at y 40; at y 20 it falls in 30..42 and becomes D#.
    int note = kWhiteNotes[p / kWhiteKeyWidth];
    if (point.y() <= kBlackKeyHeight)
        for (const BlackHit& hit : kBlackHits)
            if (p >= hit.from && p <= hit.to) note = hit.note;
    note += octave * 12;
    // The last octave breaks off at G, 10 * 12 + 7 = 127; positions beyond it hit nothing.
    return note <= kLastNote ? note : -1;
}

void CPianoImageCtrl::OnButtonRepeat(int buttonId)
{
    if (buttonId == 0) {
        if (m_firstKey > 0) --m_firstKey;
    } else if (buttonId == 1) {
        // Without a set limit, scrolling ends once key 127 comes into view, even in part.
        const bool room = m_maxFirstKeySet ? m_firstKey < m_maxFirstKey : RightmostVisibleKey() < kLastNote;
        if (room) ++m_firstKey;
    }
    update();
}

void CPianoImageCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_disabled) return;
    const int note = NoteAt(event->position().toPoint());
    if (note < 0) return;
    // The note is kept so that the release reports the same one, even if the pointer has left the
    // key by then.
    m_pressedKey = std::uint8_t(note);
    update();
    emit notePressed(CtrlId(this), note);
}

void CPianoImageCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // m_disabled is not tested here: a key pressed before the keyboard was disabled still gets its
    // release.
    if (event->button() != Qt::LeftButton || m_pressedKey == kNoKey) return;
    const int note = m_pressedKey;
    m_pressedKey = kNoKey;
    update();
    emit noteReleased(CtrlId(this), note);
}

void CPianoImageCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(220, 220, 220));
    // The clip keeps a key cut off at the right end from being painted into the button strip.
    painter.setClipRect(QRect(0, 0, KeyAreaWidth(), KeyHeight()));

    const QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor white = m_disabled ? QColor(236, 236, 236) : QColor(Qt::white);
    const QColor black = m_disabled ? QColor(150, 150, 150) : QColor(Qt::black);
    const QColor edge = m_disabled ? QColor(170, 170, 170) : QColor(64, 64, 64);
    auto marked = [this](int note) { return note == m_pressedKey || note == m_fixedKey; };

    // The key before the first one can reach into view: with D first, at x 17, the black C# covers
    // 10..21, so its last 5 pixels show.
    const int from = std::max(0, m_firstKey - 1);
    QFont labelFont = font();
    labelFont.setPixelSize(9);
    painter.setFont(labelFont);
    for (int pass = 0; pass < 2; ++pass) { // white keys, then the black keys over them
        for (int note = from; note <= kLastNote; ++note) {
            const bool isBlack = IsBlackKey(note % 12);
            if (isBlack != (pass == 1)) continue;
            const QRect key = KeyRect(note);
            // Left edges rise with the note number, so no later key can be in view either.
            if (key.left() >= KeyAreaWidth()) break;
            painter.fillRect(key, marked(note) ? highlight : isBlack ? black : white);
            painter.setPen(edge);
            // A one-pixel pen draws the right and lower edges one pixel beyond the given size, so
            // the rectangle is shrunk to keep the border inside the key.
            painter.drawRect(key.adjusted(0, 0, -1, -1));
            // A name needs 12 pixels below the black keys, so keys less than 48 pixels high carry
            // none.
            if (!isBlack && note % 12 == 0 && key.height() >= kBlackKeyHeight + 12) {
                const QString name = QString::fromStdString(FormatNoteName(note, m_originNote)).remove(QLatin1Char(' '));
                painter.drawText(key.adjusted(0, kBlackKeyHeight, 0, -2), Qt::AlignHCenter | Qt::AlignBottom, name);
            }
        }
    }
}
