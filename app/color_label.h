#pragma once
#include <QColor>
#include <QLabel>

// A label filled with one colour (the button face at first), its text
// centred on one line in the label's font.
class CColorLabel : public QLabel {
    Q_OBJECT
public:
    explicit CColorLabel(QWidget* parent = nullptr);
    void SetColor(const QColor& color);
    QColor GetColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
