#include "core/document/song_clock.h"

#include "core/document/tempo_map.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// A float count of ticks or ms rounded to the nearest int; values an int
// cannot hold (a tempo far outside the table) stay at its largest.
int NearestCount(float value)
{
    if (!(value > 0.0f)) return 0;
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value + 0.5f);
}

// The tempo map saturates at the largest unsigned value: past an int it
// stays at the largest int, never turning negative.
int SaturatedInt(uint32_t value) { return value > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(value); }

} // namespace

int SongMsToTick(const CZR1Doc& doc, int ms)
{
    ms = std::max(0, ms);
    if (chip::IsZr12(ZrMode())) return NearestCount(doc.MsToTicks(ms));
    return SaturatedInt(doc.GetTempoMap().MsToTick(static_cast<uint32_t>(ms), CTempoMap::kRoundNearest));
}

int SongTickToMs(const CZR1Doc& doc, int tick)
{
    tick = std::max(0, tick);
    if (chip::IsZr12(ZrMode())) return NearestCount(doc.TicksToMs(tick));
    return SaturatedInt(doc.GetTempoMap().TickToMs(static_cast<uint32_t>(tick), CTempoMap::kRoundNearest, 1, 0));
}
