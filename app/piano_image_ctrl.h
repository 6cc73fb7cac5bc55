#pragma once
#include <QRect>
#include <QWidget>

#include <cstdint>

class CRepeatButton;

// String ids of the octave buttons' captions.
inline constexpr int kIdsKeyboardScrollLeft = 61250;  // "<"
inline constexpr int kIdsKeyboardScrollRight = 61251; // ">"

// The on-screen keyboard of the voice pages: a strip of piano keys from the
// first key on, that reports the key pressed with the left mouse button
// (notePressed) and its release (noteReleased), both with the keyboard's
// control id and the note number (C of octave 0 is 0). Two small repeat
// buttons, "<" (control id 0) and ">" (control id 1), at the right end move
// the strip one key at a time. A fixed key is marked and is the only key
// that answers; the buttons are hidden meanwhile. A disabled keyboard is
// drawn inactive and ignores presses.
class CPianoImageCtrl : public QWidget {
    Q_OBJECT
public:
    // Geometry of the key pictures.
    static constexpr int kOctaveWidth = 119;
    static constexpr int kWhiteKeyWidth = 17;
    static constexpr int kBlackKeyWidth = 12;
    static constexpr int kBlackKeyHeight = 36;
    static constexpr int kButtonSize = 15;
    static constexpr std::uint8_t kNoKey = 255;
    // The x offset of each note C..B within its octave.
    static constexpr int kKeyOffsets[12] = {0, 10, 17, 30, 34, 51, 61, 68, 80, 85, 98, 102};
    static constexpr bool IsBlackKey(int noteInOctave)
    {
        return noteInOctave == 1 || noteInOctave == 3 || noteInOctave == 6 || noteInOctave == 8 ||
               noteInOctave == 10;
    }

    explicit CPianoImageCtrl(QWidget* parent = nullptr);

    // Places the keyboard as a visible child of parent over rect, with the
    // control id; the octave buttons are there unless a key is fixed.
    void Create(const QRect& rect, QWidget* parent, int ctrlId);

    void SetFirstKey(int key);
    int GetFirstKey() const { return m_firstKey; }
    void SetOctave(int key) { SetFirstKey(key); }
    // The highest first key ">" may reach. Until it is set, ">" moves on
    // while the rightmost visible key lies below 127.
    void SetMaxFirstKey(std::uint8_t key);
    std::uint8_t GetMaxFirstKey() const { return m_maxFirstKey; }
    bool IsMaxFirstKeySet() const { return m_maxFirstKeySet; }

    // fixed: marks note as the only key that answers and hides the octave
    // buttons; otherwise clears the mark and shows them.
    void SetFixedKey(std::uint8_t note, bool fixed);
    std::uint8_t GetFixedKey() const { return m_fixedKey; }
    void SetDisabled(bool disabled);
    void SetInactive(bool inactive) { SetDisabled(inactive); }
    bool IsDisabled() const { return m_disabled; }
    // The octave number origin of the note names drawn on the C keys.
    void SetOriginNote(std::uint8_t origin);
    std::uint8_t GetOriginNote() const { return m_originNote; }

    std::uint8_t GetPressedKey() const { return m_pressedKey; }
    CRepeatButton* Button(int id) const;

    // The note under a point of the keys, or -1 (outside the keys, past note
    // 127, or another key than a fixed one).
    int NoteAt(const QPoint& point) const;
    // The rectangle of a key on the keyboard (it may lie outside the view).
    QRect KeyRect(int note) const;

signals:
    void notePressed(int ctrlId, int note);
    void noteReleased(int ctrlId, int note);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnButtonRepeat(int buttonId);
    void PlaceButtons();
    // The x of the first key's left edge on the whole keyboard.
    int FirstKeyOffset() const;
    // The width the keys use (the buttons take the right end).
    int KeyAreaWidth() const;
    int KeyHeight() const { return height(); }
    int RightmostVisibleKey() const;

    int m_firstKey = 0;
    std::uint8_t m_maxFirstKey = 0;
    bool m_maxFirstKeySet = false;
    std::uint8_t m_pressedKey = kNoKey;
    std::uint8_t m_fixedKey = kNoKey;
    std::uint8_t m_originNote = 0;
    bool m_disabled = false;
    CRepeatButton* m_buttons[2] = {nullptr, nullptr};
};
