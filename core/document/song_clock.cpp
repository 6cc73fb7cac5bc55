#include "core/document/song_clock.h"

#include "core/document/tempo_map.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"

#include <algorithm>
#include <climits>

namespace {

// A float count of ticks or ms rounded to the nearest int; values an int
// cannot hold (a tempo far outside the table) stay at its largest.
int NearestCount(float value)
{
    if (!(value > 0.0f)) return 0;
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value + 0.5f);
}

} // namespace

int SongMsToTick(const CZR1Doc& doc, int ms)
{
    ms = std::max(0, ms);
    if (chip::IsZr12(ZrMode())) return NearestCount(doc.MsToTicks(ms));
    return std::max(0, doc.MsToTick(ms));
}

int SongTickToMs(const CZR1Doc& doc, int tick)
{
    tick = std::max(0, tick);
    if (chip::IsZr12(ZrMode())) return NearestCount(doc.TicksToMs(tick));
    return std::max(0, doc.TickToMs(tick, CTempoMap::kRoundNearest));
}
