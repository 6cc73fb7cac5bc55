#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include <initializer_list>
#include <vector>

class CMultiColumnCombo;
class QPainter;
class QStyleOptionViewItem;

// The edit of a drop-down CMultiColumnCombo. It holds the second column's
// text of the row the combo box names: a display-column text set into it
// shows as that row's second-column text (as it stands when no row has it),
// and its text reads back as the display-column text of the row whose
// second-column text it is.
class CMultiColumnComboEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMultiColumnComboEdit(CMultiColumnCombo& combo, QWidget* parent = nullptr);

    void SetComboText(const QString& displayText);
    QString ComboText() const;

private:
    CMultiColumnCombo& m_combo;
};

// A combo box whose drop-down list shows several text columns per row,
// each in its own cell with separator lines, while the combo box holds the
// display column's text and its edit (drop-down style) the second column's.
// Colours come from the palette: highlight for the selected row, base for
// the others, button face when disabled. The list is kept on the screen.
class CMultiColumnCombo : public QComboBox {
    Q_OBJECT
public:
    enum Style {
        kDropDown,     // with an edit that shows the second column
        kDropDownList, // without an edit; the box shows the display column
    };
    explicit CMultiColumnCombo(Style style = kDropDown, QWidget* parent = nullptr);

    Style GetStyle() const { return m_style; }
    // Sets up the columns: every width starts at the dropped width - 4 and
    // the dropped width becomes 6 plus the sum of (width - 3).
    void InitColumns(int columns, int displayColumn, int secondColumn);
    int GetColumnCount() const { return int(m_columns.size()); }
    int GetDisplayColumn() const { return m_displayColumn; }
    int GetSecondColumn() const { return m_secondColumn; }

    // One width per column (missing ones stay); the dropped width becomes
    // w0 + 7 plus (w + 1) for every further column wider than 0.
    void SetColumnWidths(std::initializer_list<int> widths) { SetColumnWidths(std::vector<int>(widths)); }
    void SetColumnWidths(const std::vector<int>& widths);
    int GetColumnWidth(int column) const;
    void SetColumnAlignments(std::initializer_list<Qt::Alignment> alignments)
    {
        SetColumnAlignments(std::vector<Qt::Alignment>(alignments));
    }
    void SetColumnAlignments(const std::vector<Qt::Alignment>& alignments);

    // The width of the drop-down list (at least the combo box's own).
    void SetDroppedWidth(int width) { m_droppedWidth = width; }
    int GetDroppedWidth() const { return m_droppedWidth; }

    // Adds a row (one text per column; missing texts are empty); the combo
    // item is the display column's text. Returns the row's index.
    int AddRow(const QStringList& texts);
    // Empties the combo box and every column.
    void ResetContent();
    // A column's text of the selected row or of a row; empty when out of
    // range.
    QString GetSelText(int column) const;
    QString GetText(int row, int column) const;

    // The combo box's text: with an edit, the display-column text its text
    // stands for; otherwise the selected row's display text.
    QString Text() const;
    // Sets the combo box's text (a display-column text); the edit shows it
    // translated.
    void SetText(const QString& displayText);
    CMultiColumnComboEdit* Edit() const { return m_edit; }

    // The translations between the display and the second column: the
    // other column's text of the first row with the text, or the text itself.
    QString DisplayToSecond(const QString& text) const;
    QString SecondToDisplay(const QString& text) const;

    // The row height (the height of a line of text less 1).
    int MeasureItem() const { return m_itemHeight; }
    // Draws a row into rect: in the list every visible column in its cell,
    // in the box itself the one text it shows.
    void DrawItem(QPainter& painter, const QRect& rect, int row, bool selected, bool inList) const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Column {
        int width = 0;
        Qt::Alignment alignment = Qt::AlignLeft;
        QStringList texts;
    };
    bool HasColumn(int column) const { return column >= 0 && column < int(m_columns.size()); }
    void OnCurrentIndexChanged(int index);

    Style m_style;
    std::vector<Column> m_columns;
    int m_displayColumn = 0;
    int m_secondColumn = 0;
    int m_droppedWidth = 0;
    int m_itemHeight = 12;
    CMultiColumnComboEdit* m_edit = nullptr;
};
