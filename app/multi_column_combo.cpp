/*
 * Shows a combo box whose rows have several columns. QComboBox holds the display column as its
 * items while m_columns holds the texts of all columns, and both must have the same rows in the
 * same order. CMultiColumnDelegate sends the painting of list rows to DrawItem, which also paints
 * the closed box when there is no edit. An edit holds the second column's text, and
 * DisplayToSecond and SecondToDisplay translate on the way in and out. InitColumns has to run
 * before rows are added.
 */
#include "app/multi_column_combo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

namespace {

// Draws the rows of the drop-down list through the combo box.
class CMultiColumnDelegate : public QStyledItemDelegate {
public:
    // The combo is the parent as well as the target: setItemDelegate takes no ownership, so the
    // parent is what deletes the delegate.
    CMultiColumnDelegate(CMultiColumnCombo& combo) : QStyledItemDelegate(&combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        m_combo.DrawItem(*painter, option.rect, index.row(), selected, true);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_combo.GetDroppedWidth(), m_combo.MeasureItem());
    }

private:
    CMultiColumnCombo& m_combo;
};

} // namespace

// ---------------------------------------------------------------- the edit

CMultiColumnComboEdit::CMultiColumnComboEdit(CMultiColumnCombo& combo, QWidget* parent)
    : QLineEdit(parent), m_combo(combo)
{
    // A disabled edit shows the button face, as the box around it does.
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Disabled, QPalette::Button));
    setPalette(p);
}

void CMultiColumnComboEdit::SetComboText(const QString& displayText) { setText(m_combo.DisplayToSecond(displayText)); }

QString CMultiColumnComboEdit::ComboText() const { return m_combo.SecondToDisplay(text()); }

// ---------------------------------------------------------------- the combo

CMultiColumnCombo::CMultiColumnCombo(Style style, QWidget* parent) : QComboBox(parent), m_style(style)
{
    // Only this style gets an edit, and the methods below tell the two cases apart by m_edit.
    if (style == kDropDown) {
        setEditable(true);
        m_edit = new CMultiColumnComboEdit(*this, this);
        setLineEdit(m_edit);
        // Stands after setLineEdit, which gives the new edit a completer of its own.
        setCompleter(nullptr);            // completions would be display texts
        // Otherwise Enter would add the typed text as an item that has no row in m_columns.
        setInsertPolicy(QComboBox::NoInsert);
    }
    setItemDelegate(new CMultiColumnDelegate(*this));
    connect(this, &QComboBox::currentIndexChanged, this, &CMultiColumnCombo::OnCurrentIndexChanged);
}

// Throws away the texts of all columns but leaves the combo box's items, so it belongs before the
// first AddRow or after ResetContent. Every column starts at the full width: with a box 104 wide
// and no dropped width yet, three columns get 100 each and the list 6 + 3 * 97 = 297.
void CMultiColumnCombo::InitColumns(int columns, int displayColumn, int secondColumn)
{
    columns = std::max(columns, 0);
    m_columns.assign(std::size_t(columns), Column());
    m_displayColumn = displayColumn;
    m_secondColumn = secondColumn;
    const int start = (m_droppedWidth > 0 ? m_droppedWidth : width()) - 4;
    int dropped = 6;
    for (Column& column : m_columns) {
        column.width = start;
        dropped += column.width - 3;
    }
    m_droppedWidth = dropped;
    m_itemHeight = fontMetrics().height() - 1;
}

// Widths beyond the last column are ignored, and columns without a new width keep theirs. Widths
// 30, 0, 50 give 30 + 7 + 50 + 1 = 88: the column of width 0 is hidden and takes no room, and the
// 1 is the separator DrawItem draws.
void CMultiColumnCombo::SetColumnWidths(const std::vector<int>& widths)
{
    for (std::size_t i = 0; i < widths.size() && i < m_columns.size(); ++i) m_columns[i].width = widths[i];
    if (m_columns.empty()) return;
    int total = m_columns[0].width + 7;
    for (std::size_t i = 1; i < m_columns.size(); ++i)
        if (m_columns[i].width > 0) total += m_columns[i].width + 1;
    m_droppedWidth = total;
}

int CMultiColumnCombo::GetColumnWidth(int column) const { return HasColumn(column) ? m_columns[column].width : 0; }

void CMultiColumnCombo::SetColumnAlignments(const std::vector<Qt::Alignment>& alignments)
{
    for (std::size_t i = 0; i < alignments.size() && i < m_columns.size(); ++i) m_columns[i].alignment = alignments[i];
}

// Adds at the end. Texts missing from the end of the list become empty strings, so that every
// column keeps one text per item.
int CMultiColumnCombo::AddRow(const QStringList& texts)
{
    const int row = count();
    // The columns hold the row before the combo box does, so a selection the
    // insertion makes already finds its texts.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].texts.insert(row, qsizetype(i) < texts.size() ? texts.at(qsizetype(i)) : QString());
    const QString display = HasColumn(m_displayColumn) && m_displayColumn < texts.size() ? texts.at(m_displayColumn)
                                                                                          : QString();
    {
        // A new row selects nothing by itself.
        const QSignalBlocker block(this);
        const int before = currentIndex();
        insertItem(row, display);
        // QComboBox may select the first item put into an empty box. That is undone while signals
        // are still blocked, so OnCurrentIndexChanged sees neither change.
        if (before < 0 && currentIndex() >= 0) setCurrentIndex(-1);
    }
    return row;
}

void CMultiColumnCombo::ResetContent()
{
    clear();
    for (Column& column : m_columns) column.texts.clear();
}

// A row or column out of range gives an empty string, which also covers the row -1 of a box
// without a selection.
QString CMultiColumnCombo::GetText(int row, int column) const
{
    if (!HasColumn(column) || row < 0 || row >= m_columns[column].texts.size()) return QString();
    return m_columns[column].texts.at(row);
}

QString CMultiColumnCombo::GetSelText(int column) const { return GetText(currentIndex(), column); }

// Looks for an exact match and takes the first row when a text occurs twice. Text that is not in
// the list comes back unchanged, so free input survives the translation.
QString CMultiColumnCombo::DisplayToSecond(const QString& text) const
{
    if (!HasColumn(m_displayColumn) || !HasColumn(m_secondColumn)) return text;
    const qsizetype row = m_columns[m_displayColumn].texts.indexOf(text);
    return row < 0 ? text : GetText(int(row), m_secondColumn);
}

QString CMultiColumnCombo::SecondToDisplay(const QString& text) const
{
    if (!HasColumn(m_displayColumn) || !HasColumn(m_secondColumn)) return text;
    const qsizetype row = m_columns[m_secondColumn].texts.indexOf(text);
    return row < 0 ? text : GetText(int(row), m_displayColumn);
}

QString CMultiColumnCombo::Text() const { return m_edit ? m_edit->ComboText() : currentText(); }

void CMultiColumnCombo::SetText(const QString& displayText)
{
    if (m_edit) m_edit->SetComboText(displayText);
}

void CMultiColumnCombo::OnCurrentIndexChanged(int index)
{
    // The combo box has put the display text into the edit.
    if (m_edit && index >= 0) m_edit->SetComboText(itemText(index));
}

// Paints one row of the list (inList) or the content of the closed box. A selected row of a
// disabled box gets no highlight colours but still gets the focus frame.
void CMultiColumnCombo::DrawItem(QPainter& painter, const QRect& rect, int row, bool selected, bool inList) const
{
    const bool enabled = isEnabled();
    const QPalette& pal = palette();
    const bool marked = selected && enabled;
    const QColor background = marked ? pal.color(QPalette::Highlight)
                              : enabled ? pal.color(QPalette::Base)
                                        : pal.color(QPalette::Disabled, QPalette::Button);
    const QColor textColour = marked ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    painter.save();
    painter.fillRect(rect, background);
    const int textFlags = Qt::TextSingleLine | Qt::AlignVCenter;

    if (!inList) {
        // The box itself shows one text.
        const int column = GetColumnWidth(m_displayColumn) == 0 ? m_secondColumn : m_displayColumn;
        painter.setPen(textColour);
        const Qt::Alignment align = HasColumn(column) ? m_columns[column].alignment : Qt::AlignLeft;
        painter.drawText(rect.adjusted(2, 0, -2, 0), int(textFlags | (align & Qt::AlignHorizontal_Mask)),
                         GetText(row, column));
    } else {
        const QPen separator(pal.color(QPalette::Midlight));
        if (!selected) {
            painter.setPen(separator);
            painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        }
        int last = -1;
        for (int c = 0; c < int(m_columns.size()); ++c)
            if (m_columns[c].width > 0) last = c;
        const QScrollBar* bar = view() ? view()->verticalScrollBar() : nullptr;
        const int barWidth = bar && bar->isVisible() ? bar->width() : 0;
        int x = rect.left();
        bool first = true;
        for (int c = 0; c < int(m_columns.size()); ++c) {
            const Column& column = m_columns[c];
            if (column.width <= 0) continue;
            if (!first) {
                painter.setPen(separator);
                painter.drawLine(x, rect.top(), x, rect.bottom());
                x += 1;
            }
            int width = column.width;
            // The last visible column gives way to the scroll bar: 50 wide with a bar of 17 leaves
            // 33, so right-aligned text does not end under the bar.
            if (c == last) width = std::max(0, width - barWidth);
            const QRect cell(x, rect.top(), width, rect.height());
            painter.setPen(textColour);
            painter.drawText(cell.adjusted(2, 0, -2, 0), int(textFlags | (column.alignment & Qt::AlignHorizontal_Mask)),
                             GetText(row, c));
            x += width;
            first = false;
        }
    }
    if (selected) {
        QStyleOptionFocusRect focus;
        focus.rect = rect;
        focus.backgroundColor = background;
        focus.palette = pal;
        // Some styles draw the focus frame only with this state set.
        focus.state = QStyle::State_KeyboardFocusChange;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    painter.restore();
}

void CMultiColumnCombo::showPopup()
{
    if (view()) view()->setMinimumWidth(std::max(m_droppedWidth, width()));
    QComboBox::showPopup();
    QWidget* popup = view() ? view()->window() : nullptr;
    if (!popup || popup == window()) return;
    // A list that would reach past the screen's right edge ends there.
    const QScreen* screen = popup->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect g = popup->geometry();
    // A list 300 wide at x 1800 on a screen ending at 1919 has its right edge at 2099 and moves to
    // x 1620. A list wider than the screen is put at the screen's left edge instead.
    if (g.right() > available.right()) {
        g.moveRight(available.right());
        if (g.left() < available.left()) g.moveLeft(available.left());
        popup->move(g.topLeft());
    }
}

void CMultiColumnCombo::paintEvent(QPaintEvent* event)
{
    if (m_edit) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the frame and the arrow only; the text comes from DrawItem, because the
    // display column may be hidden.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0) DrawItem(painter, field, currentIndex(), hasFocus(), false);
}
