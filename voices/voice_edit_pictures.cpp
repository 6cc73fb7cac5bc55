#include "voices/voice_edit_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>
#include <vector>

namespace {

// An algorithm as boxes on a grid: operator n sits at column, row (row 0 at
// the top); edges run from a modulator to what it modulates; carriers lead
// to the output line at the bottom.
struct OpPlace {
    int op, column, row;
};
struct Edge {
    int from, to;
};
struct Algorithm {
    std::vector<OpPlace> ops;
    std::vector<Edge> edges;
    std::vector<int> carriers;
    std::vector<int> feedback;
};

// The eight algorithms of the ZR-3/ZR-5 FM voices. Feedback sits on
// operator 1, and on operator 3 too for ALG 2 and 5.
const Algorithm& FmAlgorithm(int alg)
{
    static const Algorithm kAlgorithms[8] = {
        {{{1, 0, 0}, {2, 0, 1}}, {{1, 2}}, {2}, {1}},
        {{{1, 0, 1}, {2, 1, 1}}, {}, {1, 2}, {1}},
        {{{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}}, {}, {1, 2, 3, 4}, {1, 3}},
        {{{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 0, 3}}, {{1, 2}, {2, 3}, {3, 4}}, {4}, {1}},
        {{{1, 0, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 2}}, {{1, 2}, {2, 4}, {3, 4}}, {4}, {1}},
        {{{1, 0, 0}, {2, 0, 1}, {3, 1, 0}, {4, 1, 1}}, {{1, 2}, {3, 4}}, {2, 4}, {1, 3}},
        {{{1, 0, 2}, {2, 1, 0}, {3, 1, 1}, {4, 1, 2}}, {{2, 3}, {3, 4}}, {1, 4}, {1}},
        {{{1, 0, 0}, {2, 0, 1}, {3, 1, 1}, {4, 2, 1}}, {{1, 2}}, {2, 3, 4}, {1}},
    };
    return kAlgorithms[alg & 7];
}

// The ZR-2 voice dialog's algorithms: two operators (serial, parallel) and
// four operators (ALG 0..3).
const Algorithm& Zr2Algorithm(int index)
{
    static const Algorithm kAlgorithms[6] = {
        {{{1, 0, 0}, {2, 0, 1}}, {{1, 2}}, {2}, {1}},
        {{{1, 0, 1}, {2, 1, 1}}, {}, {1, 2}, {1}},
        {{{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 0, 3}}, {{1, 2}, {2, 3}, {3, 4}}, {4}, {1}},
        {{{1, 0, 0}, {2, 0, 1}, {3, 1, 0}, {4, 1, 1}}, {{1, 2}, {3, 4}}, {2, 4}, {1}},
        {{{1, 0, 0}, {2, 0, 1}, {3, 1, 1}, {4, 2, 1}}, {{1, 2}}, {2, 3, 4}, {1}},
        {{{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}}, {}, {1, 2, 3, 4}, {1}},
    };
    return kAlgorithms[index];
}

constexpr int kBox = 18;
constexpr int kCellW = 30;
constexpr int kCellH = 26;

QPixmap DrawAlgorithm(const Algorithm& alg, int selectedOp)
{
    int columns = 1, rows = 1;
    for (const OpPlace& p : alg.ops) {
        columns = std::max(columns, p.column + 1);
        rows = std::max(rows, p.row + 1);
    }
    const int width = 4 * kCellW + 8;
    const int height = 4 * kCellH + 14;
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int left = (width - columns * kCellW) / 2;
    const int top = (height - 10 - rows * kCellH) / 2;
    auto boxOf = [&](int op) {
        for (const OpPlace& p : alg.ops)
            if (p.op == op)
                return QRect(left + p.column * kCellW + (kCellW - kBox) / 2, top + p.row * kCellH + (kCellH - kBox) / 2,
                             kBox, kBox);
        return QRect();
    };
    painter.setPen(QPen(Qt::black, 1));
    for (const Edge& e : alg.edges) {
        const QRect a = boxOf(e.from), b = boxOf(e.to);
        painter.drawLine(a.center().x(), a.bottom(), b.center().x(), b.top());
    }
    const int outY = height - 6;
    int minX = width, maxX = 0;
    for (int op : alg.carriers) {
        const QRect r = boxOf(op);
        painter.drawLine(r.center().x(), r.bottom(), r.center().x(), outY);
        minX = std::min(minX, r.center().x());
        maxX = std::max(maxX, r.center().x());
    }
    painter.drawLine(minX, outY, maxX + 8, outY);
    painter.drawLine(maxX + 8, outY, maxX + 4, outY - 3);
    painter.drawLine(maxX + 8, outY, maxX + 4, outY + 3);
    for (int op : alg.feedback) {
        const QRect r = boxOf(op);
        painter.drawLine(r.right(), r.center().y(), r.right() + 5, r.center().y());
        painter.drawLine(r.right() + 5, r.center().y(), r.right() + 5, r.top() - 3);
        painter.drawLine(r.right() + 5, r.top() - 3, r.center().x(), r.top() - 3);
        painter.drawLine(r.center().x(), r.top() - 3, r.center().x(), r.top());
    }
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (const OpPlace& p : alg.ops) {
        const QRect r = boxOf(p.op);
        const bool selected = p.op == selectedOp;
        painter.fillRect(r, selected ? QColor(0, 0, 128) : QColor(Qt::white));
        painter.setPen(Qt::black);
        painter.drawRect(r);
        painter.setPen(selected ? Qt::white : Qt::black);
        painter.drawText(r, Qt::AlignCenter, QString::number(p.op));
    }
    return pixmap;
}

// One cycle of a wave-select value, -1..1 at phase 0..1. The values form
// four families of eight: a sine family, then the same shapes built on a
// triangle, a saw and a square (15, 23 and 31, the user basic waveforms,
// are drawn as an empty frame instead).
double WaveSample(int ws, double phase)
{
    const double pi = 3.14159265358979323846;
    double base = 0;
    const int family = ws / 8;
    auto cycle = [&](double ph) {
        ph -= std::floor(ph);
        switch (family) {
        case 0: return std::sin(2 * pi * ph);
        case 1: return ph < 0.25 ? 4 * ph : ph < 0.75 ? 2 - 4 * ph : 4 * ph - 4;
        case 2: return ph < 0.5 ? 2 * ph : 2 * ph - 2;
        default: return ph < 0.5 ? 1.0 : -1.0;
        }
    };
    switch (ws % 8) {
    case 0: base = cycle(phase); break;                                    // whole
    case 1: base = phase < 0.5 ? cycle(phase) : 0; break;                  // half
    case 2: base = std::fabs(cycle(phase < 0.5 ? phase : phase - 0.5)); break; // rectified
    case 3: base = std::fmod(phase, 0.5) < 0.25 ? std::fabs(cycle(phase)) : 0; break; // pulsed
    case 4: base = phase < 0.5 ? cycle(2 * phase) : 0; break;              // doubled, half
    case 5: base = phase < 0.5 ? std::fabs(cycle(2 * phase)) : 0; break;   // doubled, rectified
    case 6: base = cycle(phase) >= 0 ? 1 : -1; break;                      // squared
    default: base = cycle(phase) * (1 - phase); break;                  // fading
    }
    return base;
}

QPixmap DrawWave(int ws)
{
    const int width = 64, height = 40;
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(QColor(192, 192, 192));
    painter.drawLine(2, height / 2, width - 3, height / 2);
    painter.drawRect(0, 0, width - 1, height - 1);
    if (ws == 15 || ws == 23 || ws == 31) {
        // A user basic waveform: drawn from its samples where it is loaded.
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(6, 6, width - 13, height - 13);
        return pixmap;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    QPainterPath path;
    const int span = width - 8;
    const double amp = (height - 10) / 2.0;
    for (int x = 0; x <= span; ++x) {
        const double y = height / 2.0 - amp * WaveSample(ws, double(x) / span);
        if (x == 0) path.moveTo(4 + x, y);
        else path.lineTo(4 + x, y);
    }
    painter.drawPath(path);
    return pixmap;
}

// The first picture of each ZR-3/ZR-5 algorithm: two for ALG 0 and 1, four
// for the others.
constexpr int kAlgorithmFirst[8] = {1232, 1234, 1236, 1240, 1244, 1248, 1252, 1256};

} // namespace

int AlgorithmPictureId(int alg, int selectedTab) { return kAlgorithmFirst[alg & 7] + selectedTab; }

QPixmap VoiceEditPicture(int id)
{
    if (id >= kAlgorithmPictureFirst && id <= kAlgorithmPictureLast) {
        int alg = 7;
        while (alg > 0 && kAlgorithmFirst[alg] > id) --alg;
        const int selected = id - kAlgorithmFirst[alg] + 1;
        if (selected > (alg <= 1 ? 2 : 4)) return QPixmap();
        return DrawAlgorithm(FmAlgorithm(alg), selected);
    }
    if (id >= kZr2AlgorithmPictureFirst && id <= kZr2AlgorithmPictureLast)
        return DrawAlgorithm(Zr2Algorithm(id - kZr2AlgorithmPictureFirst), 0);
    if (id >= kWavePictureBase && id <= kWavePictureLast) return DrawWave(id - kWavePictureBase);
    return QPixmap();
}
