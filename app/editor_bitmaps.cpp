/*
 * Paints the editor windows' small pictures in code, each into a fresh QImage on every call, with
 * no cache. EditorBitmap is the single way in: it turns an id into one of the painters, and for
 * the two badge ranges into a part number from 1 to 4. The marks and the tile are opaque on white,
 * while the round marks and badges have a transparent ground. A pale badge is the normal badge
 * painted first and then lightened pixel by pixel.
 */
#include "app/editor_bitmaps.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>

namespace {

QImage PlayRangeMarks()
{
    // Drawn on white: the view ANDs them onto its picture, so white leaves
    // the picture and the navy shapes darken it.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    // Start: a flag whose staff is the glyph's right column.
    p.drawRect(7, 0, 1, 16);
    p.drawPolygon(QPolygon({QPoint(7, 0), QPoint(0, 4), QPoint(7, 8)}));
    // End: the mirror image, staff on the left column.
    p.drawRect(8, 0, 1, 16);
    p.drawPolygon(QPolygon({QPoint(8, 0), QPoint(15, 4), QPoint(8, 8)}));
    return image;
}

QImage BackgroundTile()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Dots stand 4 px apart, and every second dotted row is shifted by 2: row 0 has x = 0, 4, 8,
    // 12 and row 4 has x = 2, 6, 10, 14. The pattern repeats every 8 rows, so 16 px tiles join
    // without a seam.
    for (int y = 0; y < 16; y += 4)
        for (int x = (y / 4) % 2 * 2; x < 16; x += 4) image.setPixel(x, y, qRgb(236, 240, 248));
    return image;
}

QImage ChangedVoice()
{
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 112, 0));
    p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    p.setPen(QPen(Qt::white, 1.6));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 45 and sweeping 270 degrees leaves the gap on the right, which makes a "C".
    p.drawArc(QRectF(3, 3, 6, 6), 45 * 16, 270 * 16);
    return image;
}

QImage PartBadge(int part)
{
    static const QColor kColors[4] = {QColor(200, 40, 40), QColor(40, 140, 40), QColor(40, 70, 200), QColor(170, 120, 0)};
    QImage image(14, 14, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The part must be 1 to 4, as nothing checks the index here; EditorBitmap's range tests ensure
    // it.
    p.setBrush(kColors[part - 1]);
    p.drawRoundedRect(QRectF(0, 0, 14, 14), 3, 3);
    // The digit as strokes, so that no font is needed.
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (part) {
    case 1: p.drawPolyline(QPolygonF({QPointF(5, 4.5), QPointF(7.5, 3), QPointF(7.5, 11)})); break;
    case 2: p.drawPolyline(QPolygonF({QPointF(4.5, 4.5), QPointF(6.5, 3), QPointF(9, 4), QPointF(9, 6),
                                      QPointF(4.5, 11), QPointF(9.5, 11)})); break;
    case 3: p.drawPolyline(QPolygonF({QPointF(4.5, 3), QPointF(9.5, 3), QPointF(7, 6.5), QPointF(9.5, 8.5),
                                      QPointF(7, 11), QPointF(4.5, 10)})); break;
    default: p.drawPolyline(QPolygonF({QPointF(8.5, 11), QPointF(8.5, 3), QPointF(4, 8.5), QPointF(10, 8.5)})); break;
    }
    return image;
}

QImage NoPartBall()
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 170, 60));
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    return image;
}

// A badge washed halfway towards white.
QImage PaleBadge(int part)
{
    QImage image = PartBadge(part);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 0) continue;
            // Each colour moves half the way to 255, so red 200 becomes 227 and 40 becomes 147.
            // Alpha is kept, so the smoothed edges still blend with what lies below.
            image.setPixel(x, y, qRgba((qRed(c) + 255) / 2, (qGreen(c) + 255) / 2, (qBlue(c) + 255) / 2, qAlpha(c)));
        }
    return image;
}

} // namespace

QImage EditorBitmap(int id)
{
    switch (id) {
    case bmp::kPlayRangeMarks: return PlayRangeMarks();
    case bmp::kScoreBackground: return BackgroundTile();
    case bmp::kChangedVoice: return ChangedVoice();
    default:
        // Id 2148 gives 2148 - 2147 + 1, part 2.
        if (id >= bmp::kPart1 && id <= bmp::kPart4) return PartBadge(id - bmp::kPart1 + 1);
        if (id >= bmp::kPalePart1 && id <= bmp::kPalePart4) return PaleBadge(id - bmp::kPalePart1 + 1);
        if (id == bmp::kNoPart) return NoPartBall();
        return QImage();
    }
}
