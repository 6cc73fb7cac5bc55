#pragma once
#include <cstddef>
#include <cstdint>

// The constant data of the Japanese GV-Script core.

struct GvPhoneme {
    const char* spelling;  // the kana, as UTF-8 in this source
    const char* symbol;    // the phoneme symbol sent to the device
    uint16_t lengthMs;     // the syllable's table length
};

constexpr size_t kGvPhonemeCount = 165;
constexpr uint8_t kGvNoPhoneme = 165;
extern const GvPhoneme kGvPhonemes[kGvPhonemeCount];

// The phoneme whose Shift-JIS spelling is the longest prefix of the `size`
// bytes at `text` (a hiragana, optionally with its small kana or voicing
// mark); kGvNoPhoneme when none. *bytes receives the spelling's size (2, 4
// or 6).
uint8_t FindGvPhoneme(const uint8_t* text, size_t size, size_t* bytes);
// The Shift-JIS spelling of a phoneme and its size.
const uint8_t* GetGvPhonemeSpelling(uint8_t index, size_t* bytes);
size_t GetGvPhonemeSymbolSize(uint8_t index);

// The command a Shift-JIS character stands for: its ASCII command character
// (lower-case letters as upper case), or 0. `code` is one byte, or two bytes
// as first << 8 | second.
char GvJapaneseCommandChar(unsigned code);
// The digit a character stands for (ASCII or full-width), or -1.
int GvJapaneseDigit(unsigned code);

// A pitch or volume shape point.
struct GvShapePoint {
    uint8_t time;
    int16_t value;
};
struct GvShape {
    const GvShapePoint* points;
    uint8_t count;
    int16_t Last() const { return points[count - 1].value; }
};
extern const GvShape kGvPitchShapes[7];
extern const GvShape kGvVolumeShapes[7];

// Base pitch by intonation mode (0..5) and place (first note, middle, last
// syllable of the segment).
extern const int16_t kGvIntonation[6][3];

// The accents of intonation mode 5: (shape, count) pairs.
struct GvAccent {
    uint8_t shape;
    uint8_t count;
};
extern const GvAccent kGvMode5Accents[32];

// Velocities of "V1".."V5" and values of "W1".."W5".
extern const uint8_t kGvVelocities[5];
extern const uint8_t kGvWValues[5];
