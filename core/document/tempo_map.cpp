/*
 * Converts between song ticks and milliseconds through two lists of points, each point carrying
 * the time already summed up to its tick. Appending does the summing from the list's last point,
 * so a conversion only finds the point that governs its tick or time and adds the remainder. Tick
 * to time reads the native list while a divisor is set and that list has points, else the tempo
 * list; time to tick reads the tempo list alone. Each list's order flag falls when a point is
 * appended behind its predecessor, and then a scan from the end replaces the binary search.
 */
#include "core/document/tempo_map.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

constexpr uint32_t kMaxMs = std::numeric_limits<uint32_t>::max();

uint32_t Saturate(uint64_t value)
{
    return value > kMaxMs ? kMaxMs : static_cast<uint32_t>(value);
}

uint32_t Saturate(float value)
{
    if (!(value > 0.0f)) return 0; // also NaN
    // This is 2^32, which a float holds exactly; the largest uint32_t it cannot, and casting a
    // float out of range is undefined.
    if (value >= 4294967296.0f) return kMaxMs;
    return static_cast<uint32_t>(value);
}

// The last point at or before the tick, searching from the end; null when
// none. Points in tick order are searched by halving: the last at or before
// the tick is the same point, found in the logarithm of the points.
const CTempoPoint* PointAtTick(const std::vector<CTempoPoint>& points, uint32_t tick, bool inOrder)
{
    if (inOrder) {
        // Of several points at one tick the last appended wins, as in the scan below.
        const auto after = std::upper_bound(points.begin(), points.end(), tick,
                                            [](uint32_t t, const CTempoPoint& p) { return t < p.GetTick(); });
        return after == points.begin() ? nullptr : &*std::prev(after);
    }
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        if (it->GetTick() <= tick) return &*it;
    return nullptr;
}

} // namespace

CTempoMap::~CTempoMap()
{
    Reset(0, 0);
}

void CTempoMap::Reset(uint32_t initialValue, int32_t divisor)
{
    m_tempoPoints.clear();
    m_nativePoints.clear();
    m_tempoInOrder = m_nativeInOrder = true;
    m_divisor = 0;
    if (initialValue != 0) AddTempo(0, initialValue);
    if (divisor != 0) m_divisor = divisor;
}

int CTempoMap::AddTempo(uint32_t tick, uint32_t value)
{
    if (value == 0) return 0;
    // The first point gets time 0 whatever its tick.
    uint32_t time = 0;
    double exact = 0.0;
    if (!m_tempoPoints.empty()) {
        const CTempoPoint& prev = m_tempoPoints.back();
        if (tick < prev.GetTick()) m_tempoInOrder = false;
        const uint64_t span = static_cast<uint32_t>(tick - prev.GetTick());
        time = Saturate(prev.GetTimeMs() + span * prev.GetValue() / 1000);
        // Adds to the exact sum, not the whole ms, so lost fractions do not build up: at 500 per
        // tick, 3 ticks give 1 ms above but 1.5 here.
        exact = prev.GetExactMs() + double(span) * prev.GetValue() / 1000.0;
    }
    m_tempoPoints.emplace_back(tick, value, time, exact);
    return 1;
}

int CTempoMap::AddNativeTempo(uint32_t tick, uint32_t value)
{
    // Only the divisor is checked: a value of 0 is stored and holds the time still, since no
    // conversion divides by a native value.
    if (m_divisor == 0) return 0;
    uint32_t time = 0;
    double exact = 0.0;
    if (!m_nativePoints.empty()) {
        const CTempoPoint& prev = m_nativePoints.back();
        if (tick < prev.GetTick()) m_nativeInOrder = false;
        const float msPerTick = static_cast<float>(prev.GetValue()) / static_cast<float>(m_divisor) / 1000.0f;
        time = Saturate(static_cast<float>(prev.GetTimeMs()) +
                        msPerTick * static_cast<float>(static_cast<uint32_t>(tick - prev.GetTick())));
        exact = prev.GetExactMs() +
                double(static_cast<uint32_t>(tick - prev.GetTick())) * prev.GetValue() / m_divisor / 1000.0;
    }
    m_nativePoints.emplace_back(tick, value, time, exact);
    return 1;
}

uint32_t CTempoMap::RawTickToMs(uint32_t tick, int rounding) const
{
    if (m_divisor != 0 && !m_nativePoints.empty()) {
        const CTempoPoint* p = PointAtTick(m_nativePoints, tick, m_nativeInOrder);
        // Before the first native point the value and time are 0, so the result is 0.
        const float value = p ? static_cast<float>(p->GetValue()) : 0.0f;
        const uint32_t from = p ? p->GetTick() : 0;
        const float time = p ? static_cast<float>(p->GetTimeMs()) : 0.0f;
        const float g = value / static_cast<float>(m_divisor) / 1000.0f * static_cast<float>(tick - from) + time;
        switch (rounding) {
        case kRoundUp: return Saturate(std::ceil(g));
        case kRoundDown: return Saturate(g);
        default: return Saturate(std::floor(g + 0.5f));
        }
    }
    const CTempoPoint* p = PointAtTick(m_tempoPoints, tick, m_tempoInOrder);
    if (!p) return 0;
    const uint64_t x = static_cast<uint64_t>(p->GetValue()) * (tick - p->GetTick());
    uint64_t ms;
    // Integer rounding from microseconds: x = 1500 gives 2 up, 1 down and 2 to the nearest, a half
    // going up.
    switch (rounding) {
    case kRoundUp: ms = (x + 999) / 1000; break;
    case kRoundDown: ms = x / 1000; break;
    default: ms = (x + 500) / 1000; break;
    }
    return Saturate(p->GetTimeMs() + ms);
}

double CTempoMap::TickToExactMs(uint32_t tick) const
{
    if (m_divisor != 0 && !m_nativePoints.empty()) {
        const CTempoPoint* p = PointAtTick(m_nativePoints, tick, m_nativeInOrder);
        if (!p) return 0.0;
        return p->GetExactMs() + double(tick - p->GetTick()) * p->GetValue() / m_divisor / 1000.0;
    }
    const CTempoPoint* p = PointAtTick(m_tempoPoints, tick, m_tempoInOrder);
    if (!p) return 0.0;
    return p->GetExactMs() + double(tick - p->GetTick()) * p->GetValue() / 1000.0;
}

uint32_t CTempoMap::TickToMs(uint32_t tick, int rounding, uint32_t step, uint32_t limit) const
{
    if (step == 0) step = 1;
    const uint32_t ms = RawTickToMs(tick, rounding);
    const uint32_t rest = ms % step;
    // A time already on a step returns here, without a look at the limit.
    if (rest == 0) return ms;
    if (rounding == kRoundDown || (rounding != kRoundUp && rest < step / 2)) return ms - rest;
    const uint64_t up = static_cast<uint64_t>(ms) - rest + step;
    // With step 20, 1015 ms would go up to 1020; a limit tick at 1018 ms makes it 1000, while one
    // at exactly 1020 allows it.
    if (up > kMaxMs || (limit != 0 && RawTickToMs(limit, rounding) < up)) {
        const uint32_t down = RawTickToMs(tick, kRoundDown);
        return down - down % step;
    }
    return static_cast<uint32_t>(up);
}

uint32_t CTempoMap::MsToTick(uint32_t ms, int rounding) const
{
    if (m_tempoPoints.empty()) return 0;
    uint32_t fromTick = 0, fromTime = 0, value = 1;
    // The last point at or before the time; points in tick order have their
    // times in order too.
    const CTempoPoint* at = nullptr;
    if (m_tempoInOrder) {
        const auto after = std::upper_bound(m_tempoPoints.begin(), m_tempoPoints.end(), ms,
                                            [](uint32_t t, const CTempoPoint& p) { return t < p.GetTimeMs(); });
        if (after != m_tempoPoints.begin()) at = &*std::prev(after);
    } else {
        for (auto it = m_tempoPoints.rbegin(); it != m_tempoPoints.rend() && !at; ++it)
            if (it->GetTimeMs() <= ms) at = &*it;
    }
    if (at) {
        fromTick = at->GetTick();
        fromTime = at->GetTimeMs();
        value = at->GetValue();
    }
    // Cannot wrap, as the point found is not later than ms.
    const uint64_t d = static_cast<uint64_t>(ms - fromTime) * 1000;
    uint64_t ticks;
    // AddTempo refuses 0, so the divisor is nonzero. For 6 ms at 2500 per tick, d is 6000: 3 ticks
    // up, 2 down, 2 to the nearest.
    switch (rounding) {
    case kRoundUp: ticks = (d + value - 1) / value; break;
    case kRoundDown: ticks = d / value; break;
    default: ticks = (d + value / 2) / value; break;
    }
    return Saturate(fromTick + ticks);
}
