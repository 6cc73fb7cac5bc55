/*
 * Builds a row of five read-only fields and switches the background of the first four between red
 * and normal. m_items and m_colors run in parallel, indexed by part - 1: a setter records the
 * wanted colour, then Paint turns it into the field's palette. The Java field stands outside both
 * arrays, so blinking does not reach it.
 */
#include "app/report_bar.h"

#include "app/ctrl_id.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace {

QLineEdit* MakeItem(QWidget* parent, QHBoxLayout* layout, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(110);
    SetCtrlId(edit, id);
    layout->addWidget(edit);
    return edit;
}

} // namespace

CReportBar::CReportBar(QWidget* parent) : QWidget(parent), m_face(palette().color(QPalette::Button))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    const int ids[4] = {ctl::kReportRs, ctl::kReportPart2, ctl::kReportPart3, ctl::kReportPart4};
    for (int n = 0; n < 4; ++n) {
        m_items[std::size_t(n)] = MakeItem(this, layout, ids[n]);
        m_colors[std::size_t(n)] = m_face;
        // Paint counts parts from 1 and reads the stored item and colour, so both are set first.
        Paint(n + 1);
    }
    m_java = MakeItem(this, layout, ctl::kReportRsJava);
}

QLineEdit* CReportBar::Item(int part) const
{
    return part >= 1 && part <= 4 ? m_items[std::size_t(part - 1)] : nullptr;
}

QColor CReportBar::GetItemColor(int part) const
{
    // An invalid part yields an invalid QColor, which differs from red, so IsItemRed answers
    // false.
    return part >= 1 && part <= 4 ? m_colors[std::size_t(part - 1)] : QColor();
}

void CReportBar::SetBlink(bool red)
{
    SetPartBlink(red, 1);
}

// Part 3 uses index 2, the field with id 2601; parts outside 1 to 4 are ignored.
void CReportBar::SetPartBlink(bool red, int part)
{
    if (part < 1 || part > 4) return;
    const QColor wanted = red ? RedColor() : m_face;
    // Repeating the same phase stops here, without a new palette or repaint.
    if (m_colors[std::size_t(part - 1)] == wanted) return;
    m_colors[std::size_t(part - 1)] = wanted;
    Paint(part);
}

void CReportBar::Paint(int part)
{
    // No range check here: callers must pass 1 to 4.
    QLineEdit* edit = m_items[std::size_t(part - 1)];
    QPalette pal = edit->palette();
    const QColor color = m_colors[std::size_t(part - 1)];
    // A normal item keeps the edit's own background.
    const QColor base = color == RedColor() ? color : palette().color(QPalette::Base);
    // All three groups are set so the colour stays when the window loses activation or the field
    // is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) pal.setColor(group, QPalette::Base, base);
    edit->setPalette(pal);
    edit->update();
}
