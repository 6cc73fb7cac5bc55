#pragma once
#include <cstddef>
#include <cstdint>
#include "gv/gv_script_core_j_tables.h"
#include <string>
#include <vector>

// The constant data of the Chinese GV-Script core: the pinyin syllables with
// their lengths and phoneme symbols, and the tone contours. The same syllable
// table decides which spellings the text checker accepts.

struct GvPinyinSyllable {
    const char* spelling;  // lower-case pinyin without tone
    uint16_t lengthMs;     // the syllable's table length
    const char* plain;     // the phoneme symbol sent to the device
    const char* rForm;     // the r-coloured symbol; "" when the syllable has none
};

constexpr size_t kGvPinyinCount = 410;
constexpr uint16_t kGvNoPinyin = 410;
// Ordered by spelling length, then alphabetically.
extern const GvPinyinSyllable kGvPinyin[kGvPinyinCount];

// The record of a spelling of `size` letters; kGvNoPinyin when none.
uint16_t FindGvPinyin(const char* spelling, size_t size);

// Whether the letters (without tone digit) are an accepted spelling: one of
// the syllables, or a syllable that has an r-coloured form followed by "r".
bool IsGvPinyinSpelling(const char* letters, size_t size);
// Every accepted spelling, shortest first, then alphabetically.
std::vector<std::string> GvPinyinSpellings();

// Tone contours: up to four (time, pitch) points each.
struct GvContourPoint {
    uint8_t time;
    int16_t value;
};
struct GvContour {
    GvContourPoint points[4];
    uint8_t count;
};
constexpr int kGvContourCount = 12;
extern const GvContour kGvContours[kGvContourCount];

// The volume shapes of the Chinese core: 3 is the silent gap, 4 and 5 the
// volume accents of "<" and ">"; 6 stands for no accent.
extern const GvShape kGvChineseVolumeShapes[6];
