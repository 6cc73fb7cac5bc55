#include "core/document/song_clock.h"

#include "core/document/song_load_losses.h"
#include "core/document/tempo_map.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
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

double SongTickExactMs(const CZR1Doc& doc, uint32_t tick)
{
    if (chip::IsZr12(ZrMode())) return double(doc.TicksToMs(static_cast<int>(std::min<uint32_t>(tick, INT_MAX))));
    return doc.GetTempoMap().TickToExactMs(tick);
}

std::string SongTickTimeText(const CZR1Doc& doc, uint32_t tick, uint64_t fileMs)
{
    const CSongLoadLosses& losses = doc.GetLoadLosses();
    uint64_t songMs = 0;
    double songSeconds = 0;
    if (losses.sourceDivision != 0) {
        const uint64_t micros = losses.SourceMicrosTimesDivision(tick);
        songMs = RoundedMs(micros, losses.sourceDivision);
        songSeconds = double(micros) / losses.sourceDivision / 1e6;
    } else {
        // A native song times itself: its tempo map is its own.
        const double exact = SongTickExactMs(doc, tick);
        songMs = RoundedMsOf(exact);
        songSeconds = exact / 1000;
    }
    // The file's time is known to the nearest ms: of the times that round
    // to it, the one nearest the song's is compared.
    const double fileSeconds = std::clamp(songSeconds, (double(fileMs) - 0.5) / 1000, (double(fileMs) + 0.5) / 1000);
    return SongTimeText(songMs, songSeconds, fileMs, fileSeconds);
}
