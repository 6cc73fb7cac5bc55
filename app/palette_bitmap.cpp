#include "app/palette_bitmap.h"

#include <QImageReader>

#include <algorithm>

bool LoadBitmapWithPalette(const QString& resource, QImage& bitmap, CBitmapPalette& palette)
{
    QImageReader reader(resource);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) return false;
    // The colours used: the picture's table when it has one, else two to
    // the power of its depth.
    const long long colours = image.colorCount() > 0 ? image.colorCount() : 1LL << std::min(image.depth(), 32);
    CBitmapPalette result;
    if (colours > 256 || image.colorTable().isEmpty()) {
        result.halftone = true;
    } else {
        const QList<QRgb> table = image.colorTable();
        result.entries.reserve(std::size_t(table.size()));
        for (QRgb c : table) result.entries.push_back(qRgb(qRed(c), qGreen(c), qBlue(c)));
    }
    bitmap = std::move(image);
    palette = std::move(result);
    return true;
}
