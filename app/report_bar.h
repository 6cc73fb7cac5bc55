#pragma once
#include <QColor>
#include <QWidget>

#include <array>

class QLineEdit;

// Control ids of the report bar (template 2529) and the density report bar
// (template 2700).
namespace ctl {
inline constexpr int kReportRs = 2528;
inline constexpr int kReportPart2 = 2600;
inline constexpr int kReportPart3 = 2601;
inline constexpr int kReportPart4 = 2602;
inline constexpr int kReportRsJava = 2532;
inline constexpr int kDensityAd = 2701;
inline constexpr int kDensityMd = 2702;
inline constexpr int kDensityMdp = 2703;
inline constexpr int kDensityStm = 2704;
} // namespace ctl

// The report bar's panel: the RAM-size items (the song's, or the four
// parts' in contents class 4) and the size for Java. An item can be
// coloured red (the blink's "on" phase) or the button face.
class CReportBar : public QWidget {
    Q_OBJECT
public:
    static QColor RedColor() { return QColor(192, 0, 0); }

    explicit CReportBar(QWidget* parent = nullptr);
    // Item 2528 red (flag set) or normal.
    void SetBlink(bool red);
    // Part 1-4's item (2528, 2600, 2601, 2602) red or normal.
    void SetPartBlink(bool red, int part);
    QColor GetItemColor(int part) const;
    bool IsItemRed(int part) const { return GetItemColor(part) == RedColor(); }
    QLineEdit* Item(int part) const; // part 1-4
    QLineEdit* RsJava() const { return m_java; }

private:
    void Paint(int part);

    std::array<QLineEdit*, 4> m_items{};
    std::array<QColor, 4> m_colors{};
    QLineEdit* m_java = nullptr;
    QColor m_face;
};
