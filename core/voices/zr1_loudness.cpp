/*
 * Converts between volumes 0..127 and attenuations 0..63 through a table built once, and reads or
 * replaces the attenuation held in an FM record's second word.
 */
#include "core/voices/zr1_loudness.h"

#include "core/voices/fm_voice_bank.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The attenuation of each volume 0..127, in runs of one value.
std::array<uint8_t, 128> BuildAttenuation()
{
    struct Run {
        int to;
        int attenuation;
    };
    // Each run starts after the one before, so {31, 33} covers volumes 30 and 31. The ends must
    // rise to 127, or the volumes left out would keep attenuation 0, the loudest.
    static constexpr Run kRuns[] = {
        {8, 63},   {9, 61},   {10, 58},  {11, 56},  {12, 54},  {13, 52},  {14, 51},  {15, 49},  {16, 48},
        {17, 46},  {18, 45},  {19, 44},  {20, 43},  {21, 42},  {22, 41},  {23, 40},  {24, 39},  {25, 38},
        {26, 37},  {27, 36},  {28, 35},  {29, 34},  {31, 33},  {32, 32},  {34, 31},  {35, 30},  {37, 29},
        {38, 28},  {40, 27},  {42, 26},  {44, 25},  {46, 24},  {48, 23},  {50, 22},  {52, 21},  {54, 20},
        {57, 19},  {59, 18},  {62, 17},  {65, 16},  {67, 15},  {70, 14},  {74, 13},  {77, 12},  {80, 11},
        {84, 10},  {87, 9},   {91, 8},   {95, 7},   {100, 6},  {104, 5},  {109, 4},  {114, 3},  {119, 2},
        {124, 1},  {127, 0},
    };
    std::array<uint8_t, 128> table{};
    int from = 0;
    for (const Run& run : kRuns) {
        for (int v = from; v <= run.to; ++v) table[size_t(v)] = uint8_t(run.attenuation);
        from = run.to + 1;
    }
    return table;
}

const std::array<uint8_t, 128>& Table()
{
    static const std::array<uint8_t, 128> table = BuildAttenuation();
    return table;
}

// The carrier word is the record's second; its total level lies in bits 9-4.
constexpr int kShift = 4;
constexpr uint32_t kMask = 63;

} // namespace

int Zr1Attenuation(int volume)
{
    return Table()[size_t(std::clamp(volume, 0, 127))];
}

int Zr1VolumeOfAttenuation(int attenuation)
{
    // Searching downwards finds the highest volume at least as quiet as asked. 62 is not in the
    // table and gives volume 8, whose attenuation is 63; anything above 63 finds none and gives 0.
    for (int volume = 127; volume >= 0; --volume)
        if (Table()[size_t(volume)] >= attenuation) return volume;
    return 0;
}

int Zr1RecordAttenuation(const uint8_t* record)
{
    return int((CFmVoiceBank::GetRecordWord(record, 1) >> kShift) & kMask);
}

void SetZr1RecordAttenuation(uint8_t* record, int attenuation)
{
    uint32_t word = CFmVoiceBank::GetRecordWord(record, 1);
    // Only bits 9-4 are replaced, the others stay. An attenuation of 10 is stored as 0xA0, and
    // values outside 0..63 are clamped so they cannot spill into neighbouring bits.
    word = (word & ~(kMask << kShift)) | ((uint32_t(std::clamp(attenuation, 0, 63)) & kMask) << kShift);
    CFmVoiceBank::SetRecordWord(record, 1, word);
}
