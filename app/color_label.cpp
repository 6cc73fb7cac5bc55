/*
 * Replaces the label's own painting with a fill in the stored colour and the text over it;
 * SetColor changes that colour and schedules a repaint.
 */
#include "app/color_label.h"

#include <QPainter>

CColorLabel::CColorLabel(QWidget* parent) : QLabel(parent), m_color(palette().color(QPalette::Button))
{
}

void CColorLabel::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void CColorLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
