#pragma once
// Small pieces the song's dialogs share: texts from the string table, the
// passage of song texts between document bytes (the ANSI code page) and
// widgets, and an up-down button pair for the value edits.
#include "app/ctrl_id.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <string>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The string table's text of id (empty when the table has none).
QString DlgText(int id);
// The text of id with its "%d" replaced by n.
QString DlgText(int id, int n);

// Document bytes of the ANSI code page to a widget's text, and back.
QString AnsiToQt(const std::string& bytes);
std::string QtToAnsi(const QString& text);

// At most max bytes of an ANSI text, cut before a character that would not
// fit whole (a double-byte character is never split).
std::string CutAnsiBytes(const std::string& bytes, std::size_t max);

// A label with a string-table text and, when given, its control id.
QLabel* MakeLabel(QWidget* parent, int textId, int ctrlId = -1);

// The width a one-line edit needs to show `text` whole in its own font and
// style: the text with the edit's frame, margins and the cursor's room.
int LineEditWidthFor(const QLineEdit& edit, const QString& text);

// Gives a value field room for its widest value whatever the font (a volume
// of 104 lost its first digit where the font's narrow letters let the grid
// squeeze the field). `sample` has the value's shape ("000" for up to three
// digits, "00.000"); each of its digits counts as the font's widest digit.
// The field is kept at least that wide and may grow to it where its limits
// were smaller; the room is measured again when its font or style changes.
void FitValueField(QLineEdit* edit, const QString& sample);

// The OK and Cancel buttons of a dialog, right-aligned in a row of their own
// (control ids kOk and kCancel, OK the default button, accepting and
// rejecting the dialog); OK is handed out in `ok` when asked for.
QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QPushButton** ok = nullptr);

// A widget of type T made with parent and carrying the control id.
template <typename T>
T* MakeCtrl(QWidget* parent, int ctrlId)
{
    T* w = new T(parent);
    SetCtrlId(w, ctrlId);
    return w;
}

// The up-down buttons beside a value edit: the up arrow raises the value,
// the down arrow lowers it. `stepped` gives +1 for up, -1 for down.
class CUpDownButtons : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownButtons(QWidget* parent = nullptr);
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

signals:
    void stepped(int direction);

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
