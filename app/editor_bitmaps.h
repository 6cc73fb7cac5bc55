#pragma once
#include <QImage>

// The small pictures the editor windows draw with, by the ids their windows
// know them by. They are drawn here (no picture files): the Score Window's
// play-range marks and background tile, the changed-voice mark and the
// Tunlet part badges, which the Voice Assign Map shows too.
namespace bmp {
inline constexpr int kPlayRangeMarks = 1201;   // 16 x 16: start glyph, then end glyph, 8 px each
inline constexpr int kScoreBackground = 1202;  // a tile
inline constexpr int kChangedVoice = 1203;     // the "C" column's mark
inline constexpr int kPart1 = 2147;            // Tunlet parts 1..4: kPart1 + part - 1
inline constexpr int kPart4 = 2150;
inline constexpr int kNoPart = 2146;           // a voice chosen on a channel without a part
inline constexpr int kPalePart1 = 2153;        // the part badges, pale: kPalePart1 + part - 1
inline constexpr int kPalePart4 = 2156;
} // namespace bmp

// The picture of an id; a null image for an id without one.
QImage EditorBitmap(int id);
