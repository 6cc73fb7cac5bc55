// The song's time: the tempo map of ZR-3/ZR-5 songs and the single table
// tempo of ZR-1/ZR-2 songs.
#include "core/document/song_timing.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"

#include <cstdint>

namespace {

// Quarter notes per minute that the ZR-1/ZR-2 sequencer can play, fastest
// first.
constexpr int kTempoTable[] = {
    1092, 728, 546, 437, 364, 312, 273, 243, 218, 199, 182, 168, 156, 146, 137, 129, 121,
    115, 109, 104, 99, 95, 91, 87, 84, 81, 78, 75, 73, 70, 68, 66, 64, 62, 61, 59, 57, 56,
    55, 53, 52, 51, 50, 49, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32,
    31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
};
constexpr int kTempoTableSize = static_cast<int>(sizeof kTempoTable / sizeof kTempoTable[0]);
static_assert(kTempoTableSize == 83);

// Entries too fast for the timebase: one sequencer step must not be longer
// than 1/24 of a quarter note (2500 / tempo ms). Timebases above 5 ms count
// as 4 ms. The slowest entries always stay.
int SkippedEntries(int timebaseMs)
{
    const int t = timebaseMs <= 5 ? timebaseMs : 4;
    int skipped = 0;
    while (skipped < kTempoTableSize - 1 && 2500 / kTempoTable[skipped] < t) ++skipped;
    return skipped;
}

int LastPlayableIndex(int timebaseMs)
{
    return kTempoTableSize - 1 - SkippedEntries(timebaseMs);
}

bool IsTableMode(ChipMode mode) { return chip::IsZr12(mode); }
bool IsMapMode(ChipMode mode) { return chip::IsZr35(mode); }

int TableValue(int index, int timebaseMs)
{
    const ChipMode mode = App().GetZRMode();
    if (IsMapMode(mode)) return index;
    if (!IsTableMode(mode)) return 0;
    if (index < 0 || index > LastPlayableIndex(timebaseMs)) return 0;
    return kTempoTable[SkippedEntries(timebaseMs) + index];
}

int TableIndex(int tempo, int timebaseMs)
{
    const ChipMode mode = App().GetZRMode();
    if (IsMapMode(mode)) return tempo;
    if (!IsTableMode(mode)) return 0;
    const int first = SkippedEntries(timebaseMs);
    for (int i = first; i < kTempoTableSize; ++i)
        if (kTempoTable[i] <= tempo) return i - first;
    // Slower than every entry: the slowest playable one.
    return LastPlayableIndex(timebaseMs);
}

} // namespace

int CSongTiming::TickToMs(int tick, int rounding) const
{
    return static_cast<int>(m_tempoMap.TickToMs(tick < 0 ? 0u : static_cast<uint32_t>(tick), rounding, 1, 0));
}

int CSongTiming::MsToTick(int ms) const
{
    return static_cast<int>(m_tempoMap.MsToTick(ms < 0 ? 0u : static_cast<uint32_t>(ms), CTempoMap::kRoundNearest));
}

float CSongTiming::TicksToMs(int ticks) const
{
    if (m_tempo <= 0 || m_division <= 0) return 0.0f;
    return static_cast<float>(ticks) * 60000.0f / static_cast<float>(m_tempo) / static_cast<float>(m_division);
}

float CSongTiming::MsToTicks(int ms) const
{
    if (m_tempo <= 0 || m_division <= 0) return 0.0f;
    return static_cast<float>(ms) / (60000.0f / static_cast<float>(m_tempo) / static_cast<float>(m_division));
}

int CSongTiming::GetTempoTableValue(int index) const
{
    return TableValue(index, m_timebaseMs);
}

int CSongTiming::GetTempoTableIndex(int tempo) const
{
    return TableIndex(tempo, m_timebaseMs);
}

int CSongTiming::QuantizeTempo(int tempo, int timebaseMs)
{
    return TableValue(TableIndex(tempo, timebaseMs), timebaseMs);
}

