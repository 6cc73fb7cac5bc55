// The multi-column combo box: its columns, the edit's translation between
// the display and the second column, and the drawing of its rows.
#include "app/multi_column_combo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Names and numbers: display column 0, second column 1.
void FillVoices(CMultiColumnCombo& combo)
{
    combo.InitColumns(2, 0, 1);
    EXPECT_EQ(combo.AddRow({QStringLiteral("Piano"), QStringLiteral("1")}), 0);
    EXPECT_EQ(combo.AddRow({QStringLiteral("Organ"), QStringLiteral("17")}), 1);
    // Flute is left without a second text on purpose: the tests use this short row to check that a
    // missing cell reads as empty.
    EXPECT_EQ(combo.AddRow({QStringLiteral("Flute")}), 2);
}

// Colours as painted: the style's focus frame may tint a selected row a
// little.
::testing::AssertionResult Near(const QColor& painted, const QColor& expected)
{
    // The distance is the largest difference in any one of red, green and blue, not their sum, and
    // alpha is ignored. Painted (245, 250, 255) against white gives 10 and passes; 244 in red
    // would give 11 and fail.
    const int d = std::max({std::abs(painted.red() - expected.red()), std::abs(painted.green() - expected.green()),
                            std::abs(painted.blue() - expected.blue())});
    if (d <= 10) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << painted.name().toStdString() << " is not " << expected.name().toStdString();
}

} // namespace

TEST(MultiColumnCombo, TheEditShowsTheSecondColumnAndTheComboTheName)
{
    CMultiColumnCombo combo;
    ASSERT_NE(combo.Edit(), nullptr);
    EXPECT_EQ(combo.lineEdit(), combo.Edit());
    FillVoices(combo);
    // A plain QComboBox makes the first row added to an empty box current, so the -1 has to be
    // kept by the class itself.
    EXPECT_EQ(combo.currentIndex(), -1) << "adding rows selects none";
    EXPECT_EQ(combo.GetSelText(0), "");

    // Row 1 is Organ/17. The edit holds the second column's text while Text() gives the display
    // column's, so the two differ for the same selection.
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.Edit()->text(), "17");
    EXPECT_EQ(combo.Text(), "Organ");
    EXPECT_EQ(combo.GetSelText(0), "Organ");
    EXPECT_EQ(combo.GetSelText(1), "17");

    combo.setCurrentIndex(0);
    EXPECT_EQ(combo.Edit()->text(), "1");
    EXPECT_EQ(combo.Text(), "Piano");
}

TEST(MultiColumnCombo, SetTextTranslatesAndUnknownTextStays)
{
    CMultiColumnCombo combo;
    FillVoices(combo);
    combo.SetText(QStringLiteral("Piano"));
    EXPECT_EQ(combo.Edit()->text(), "1");
    // Harp matches no row, so there is nothing to translate in either direction: the edit keeps it
    // and Text() returns it as it is.
    combo.SetText(QStringLiteral("Harp"));
    EXPECT_EQ(combo.Edit()->text(), "Harp");
    EXPECT_EQ(combo.Text(), "Harp");
    // This bypasses SetText() and selects no row, so Text() has to find Organ from the 17 in the
    // edit.
    combo.Edit()->setText(QStringLiteral("17")); // typed
    EXPECT_EQ(combo.Text(), "Organ");
    EXPECT_EQ(combo.DisplayToSecond(QStringLiteral("Flute")), "");
}

TEST(MultiColumnCombo, TextsOutOfRangeAreEmpty)
{
    CMultiColumnCombo combo;
    FillVoices(combo);
    EXPECT_EQ(combo.GetText(2, 1), "") << "a missing text";
    // With three rows and two columns, row 3 and column 2 are the first indexes past the end, and
    // -1 is the last before the start.
    for (auto [row, column] : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{0, 2}, std::pair{0, -1}})
        EXPECT_EQ(combo.GetText(row, column), "") << row << "," << column;
    // Only the rows go; the column setup survives, so the box can be filled again without another
    // InitColumns().
    combo.ResetContent();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.GetText(0, 0), "");
    EXPECT_EQ(combo.GetColumnCount(), 2);
}

TEST(MultiColumnCombo, ColumnWidthsSetTheDroppedWidth)
{
    CMultiColumnCombo combo;
    // The expected widths below derive from this 100: 100 - 4 = 96 for a column, and 6 + 4 * 93 =
    // 378 for the dropped list.
    combo.resize(100, 24);
    combo.InitColumns(4, 0, 1);
    EXPECT_EQ(combo.GetColumnWidth(0), 96) << "the dropped width - 4";
    EXPECT_EQ(combo.GetDroppedWidth(), 6 + 4 * 93);
    EXPECT_EQ(combo.MeasureItem(), combo.fontMetrics().height() - 1);

    // The widths add up to 170 and the dropped width is 9 more. A width of 0 is kept as 0, not
    // replaced by a default.
    combo.SetColumnWidths({100, 40, 0, 30});
    EXPECT_EQ(combo.GetDroppedWidth(), 179);
    EXPECT_EQ(combo.GetColumnWidth(2), 0);
}

TEST(MultiColumnCombo, RowsAreDrawnInCellsWithThePaletteColours)
{
    CMultiColumnCombo combo(CMultiColumnCombo::kDropDownList);
    EXPECT_EQ(combo.Edit(), nullptr);
    FillVoices(combo);
    combo.SetColumnWidths({60, 30});
    combo.SetColumnAlignments({Qt::AlignLeft, Qt::AlignRight});
    const QPalette pal = combo.palette();
    auto draw = [&combo](bool selected, bool inList) {
        QImage image(combo.GetDroppedWidth(), 20, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so the fill gives whatever DrawItem() leaves
        // unpainted a known colour.
        image.fill(Qt::black);
        QPainter painter(&image);
        combo.DrawItem(painter, image.rect(), 1, selected, inList);
        return image;
    };
    const QImage selected = draw(true, true);
    EXPECT_TRUE(Near(selected.pixelColor(30, 8), pal.color(QPalette::Highlight)));
    const QImage plain = draw(false, true);
    EXPECT_TRUE(Near(plain.pixelColor(30, 8), pal.color(QPalette::Base)));
    // The image is 20 pixels high, so y = 19 is its last line: the separator lies inside the row's
    // rectangle.
    EXPECT_TRUE(Near(plain.pixelColor(30, 19), pal.color(QPalette::Midlight))) << "the separator under a row";
    // Column 0 is 60 wide and covers x = 0 to 59, which puts the dividing line at x = 60; the
    // check at 59 pins that edge.
    EXPECT_TRUE(Near(plain.pixelColor(60, 3), pal.color(QPalette::Midlight))) << "the line between the cells";
    EXPECT_TRUE(Near(plain.pixelColor(59, 3), pal.color(QPalette::Base)));

    // The row is still drawn as selected, so this shows that the disabled colour wins over the
    // highlight.
    combo.setEnabled(false);
    EXPECT_TRUE(Near(draw(true, true).pixelColor(30, 8), pal.color(QPalette::Disabled, QPalette::Button)));
}

TEST(MultiColumnCombo, TheListIsAsWideAsTheColumnsAndStaysOnTheScreen)
{
    CMultiColumnCombo combo(CMultiColumnCombo::kDropDownList);
    FillVoices(combo);
    combo.SetColumnWidths({150, 80});
    const QRect screen = combo.screen()->availableGeometry();
    // The box starts 80 pixels left of the screen's right edge, but the columns alone need 150 +
    // 80 = 230, so a list aligned with the box's left edge would run off the screen.
    combo.setGeometry(screen.right() - 80, screen.top() + 20, 60, 24);
    combo.show();
    combo.showPopup();
    QWidget* popup = combo.view()->window();
    // If the view had no window of its own, window() would return the combo and the checks below
    // would measure the wrong widget.
    ASSERT_NE(popup, &combo);
    EXPECT_GE(popup->width(), combo.GetDroppedWidth());
    EXPECT_LE(popup->geometry().right(), screen.right());
    combo.hidePopup();
}
