#pragma once
#include <QImage>
#include <QRgb>
#include <QString>

#include <vector>

// The colours a picture is drawn with: its own colour table (one entry per
// colour it uses), or, for pictures of more than 256 colours, the halftone
// marker (the screen's own colour mixing takes over).
struct CBitmapPalette {
    bool halftone = false;
    std::vector<QRgb> entries;
};

// Loads a picture (a file or a ":/" resource) and its colour table; false
// (bitmap and palette unchanged) when it cannot be loaded.
bool LoadBitmapWithPalette(const QString& resource, QImage& bitmap, CBitmapPalette& palette);
