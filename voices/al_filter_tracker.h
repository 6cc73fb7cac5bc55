#pragma once
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

// The small graphic of the AL page that shows the AL filter envelope as a
// polyline of six points and lets the user drag them. A point's height is a
// cut-off level Fc0..Fc4 (8..8184); the distances between the points are the
// envelope rates FAR, FDR, FSR and FRR (0..31, a higher rate giving a shorter
// segment). While the user drags, the tracker writes the new numbers straight
// into the page's edit fields (and says so with editWritten); on release it
// emits dragFinished once. A drag that loses the mouse grab ends without it.
//
// Points, with L, T, R, B the inner rectangle and A, D, S, F the lengths
// 31 - rate of FAR, FDR, FSR, FRR:
//   P0 (L, Fc0)   P1 (L + A, Fc1)   P2 (L + A + D, Fc2)
//   P3 (L + A + D + S, Fc3)   P4 (R - F, Fc3)   P5 (R, Fc4)
class CALFilterTracker : public QWidget {
    Q_OBJECT
public:
    // The nine values in the order of their edit ids and colours.
    enum Value { kFc0, kFc1, kFc2, kFc3, kFc4, kFar, kFdr, kFsr, kFrr, kValueCount };

    static constexpr int kMinLevel = 8;
    static constexpr int kMaxLevel = 8184;
    static constexpr int kMaxRate = 31;
    // The width, in rate units, kept for the sustain segment.
    static constexpr int kSustainLength = 10;
    // A point is drawn and hit as a square of 2 x 4 + 1 pixels.
    static constexpr int kHandleHalf = 4;

    CALFilterTracker(QWidget* page, int ctrlId);

    // Levels outside 8..8184 and rates outside 0..31 are refused (0) and
    // change nothing. An edit id of -1 keeps the id and colour the value has.
    int SetFc0(int level, int editId, const QColor& colour);
    int SetFc1(int level, int editId, const QColor& colour);
    int SetFc2(int level, int editId, const QColor& colour);
    int SetFc3(int level, int editId, const QColor& colour);
    int SetFc4(int level, int editId, const QColor& colour);
    int SetFAR(int rate, int editId, const QColor& colour);
    int SetFDR(int rate, int editId, const QColor& colour);
    int SetFSR(int rate, int editId, const QColor& colour);
    int SetFRR(int rate, int editId, const QColor& colour);

    // A disabled tracker draws grey and ignores the mouse. Repaints at once.
    int SetEnabled(int enabled);
    int IsEnabled() const { return m_enabled; }
    // The fixed greys: 15 0x606060, 16 0xC6C6C6 (the sustain segment), any
    // other index 0x808080 (14: everything while disabled).
    static std::uint32_t GetShade(int index);

    // Repaints what belongs to that edit field; -1 the whole control; 0 for
    // an id the tracker does not hold.
    int RefreshForEdit(int editId);

    // The value as held: a level, or the rate for FAR..FRR.
    int GetValue(Value v) const;
    int GetEditId(Value v) const { return m_editIds[std::size_t(v)]; }
    // Point 0..5 in client pixels.
    QPoint Point(int n) const;
    // The point whose handle holds pos, the highest first; -1 when none.
    int HitTest(const QPoint& pos) const;
    QRect InnerRect() const { return QRect(QPoint(m_left, m_top), QPoint(m_right, m_bottom)); }
    double XScale() const { return m_xScale; }
    double YScale() const { return m_yScale; }
    // The area repainted for strip 0..5; the whole client area otherwise.
    QRect StripRect(int strip) const;
    bool IsDragging() const { return m_drag >= 0; }

signals:
    // A drag wrote the text of this edit field in the page.
    void editWritten(int editId);
    // The button was released at the end of a drag.
    void dragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    int SetLevel(Value v, int level, int editId, const QColor& colour);
    int SetRate(Value v, int rate, int editId, const QColor& colour);
    void ComputeScales();
    // Applies a mouse position to the dragged point.
    void ApplyPosition(int n, const QPoint& pos);
    void WriteEdit(Value v);
    void EndDrag();
    void RepaintStrip(int strip);

    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    std::array<int, kValueCount> m_editIds{};
    // Levels for Fc0..Fc4; lengths 31 - rate for FAR..FRR.
    std::array<int, kValueCount> m_values{};
    std::array<QColor, kValueCount> m_colours;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    int m_marginLeft = 4;
    int m_marginTop = 4;
    int m_enabled = 1;
    int m_drag = -1;
    // The page whose edit fields a drag writes.
    QPointer<QWidget> m_page;
};
