#include "converters/orva_tunlet/library/step_timing.h"

#include "converters/orva_tunlet/song/cnv_song.h"
#include "core/services/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace orva_cnv {

namespace {

struct TempoPoint {
    uint32_t tick;
    uint32_t tempo;
};

bool IsEndOfTrack(const CMidiItem& item)
{
    return item.m_length >= 3 && item.GetByte(0) == 0xFF && item.GetByte(1) == 0x2F && item.GetByte(2) == 0x00;
}

// The time of `ticks` ticks: under a tempo (microseconds a quarter note)
// with a division, or, without one (division 0), under a tick length
// (microseconds a tick).
double Span(int64_t ticks, uint32_t division, uint32_t tempo)
{
    if (division == 0) return static_cast<double>(ticks) * tempo;
    return static_cast<double>(ticks) / division * tempo;
}

// A tick length item (FF 51, microseconds a tick) of more than 0: a tick
// length of 0 would stand time still, and the one before it goes on.
bool ReadTickLength(const CMidiItem& item, uint32_t& micros)
{
    if (item.GetSkipMark() != 0 || item.m_length < 6 || item.GetByte(0) != 0xFF || item.GetByte(1) != 0x51 ||
        item.GetByte(2) != 0x03)
        return false;
    micros = (uint32_t{item.GetByte(3)} << 16) | (uint32_t{item.GetByte(4)} << 8) | item.GetByte(5);
    return micros != 0;
}

// What times the ticks: the tempo messages with a division, the tick
// lengths without one. A value of 0 would stand time still: it is not
// taken, and the one before it goes on.
bool ReadTiming(const CMidiItem& item, uint32_t division, uint32_t& value)
{
    if (division == 0) return ReadTickLength(item, value);
    return ReadTempoMessage(item, value) && value != 0;
}

// The timing items of the array, ticks as read (so before any item of the
// array is converted).
std::vector<TempoPoint> TempoList(const CItemArray& kept, uint32_t division)
{
    std::vector<TempoPoint> list;
    for (int i = 0; i < kept.GetSize(); ++i) {
        uint32_t tempo = 0;
        const CMidiItem* item = kept.GetAt(i);
        if (item && ReadTiming(*item, division, tempo)) list.push_back({item->m_tick, tempo});
    }
    return list;
}

// The tempo (or tick length) in force before the first item: the first tempo
// message's, 500,000 without one or when it is 0; without a division the
// song's tick length, that of a song stating none (1042 microseconds) when
// it is 0.
uint32_t InitialTiming(const CItemArray& kept, uint32_t division, uint32_t tickLength)
{
    if (division == 0) return tickLength != 0 ? tickLength : CCnvSong::kNoTickLength;
    for (int i = 0; i < kept.GetSize(); ++i) {
        uint32_t tempo = 0;
        const CMidiItem* item = kept.GetAt(i);
        if (item && ReadTempoMessage(*item, tempo)) return tempo != 0 ? tempo : kDefaultTempo;
    }
    return kDefaultTempo;
}

uint32_t SongLength(const CItemArray& kept, const std::vector<TempoPoint>& tempos, uint32_t division,
                    uint32_t initial)
{
    const CMidiItem* end = nullptr;
    for (int i = kept.GetSize() - 1; i >= 0 && !end; --i) {
        const CMidiItem* item = kept.GetAt(i);
        if (item && IsEndOfTrack(*item)) end = item;
    }
    if (!end) return 0;
    int64_t base = 0;
    double time = 0.0;
    uint32_t tempo = initial;
    for (const TempoPoint& point : tempos) {
        if (point.tempo == tempo) continue;
        time += Span(point.tick - base, division, tempo);
        base = point.tick;
        tempo = point.tempo;
    }
    return MicrosecondsToSteps(time + Span(end->m_tick - base, division, tempo));
}

// The end step of an item that lasts through tempo changes. The time it
// ends at is the sum, in order, of the spans from the last tempo change
// before it (`base`) to each tempo point strictly inside it and on to its
// end. Walking those points for every item costs items times tempo points
// when items are long and tempos many; so the spans between points are
// summed once (`m_prefix`) and an item's sum is taken as a difference. That
// sum adds in another order than the walk and may differ from it in the last
// bits, so the step is taken from it only when every time within the sums'
// error bound gives the same step (the conversion to steps never falls as
// its time grows); else the item's points are walked as before. Every step
// is thus the walk's, at about the cost of a lookup per item.
class CEndTimes {
public:
    CEndTimes(std::vector<TempoPoint> byTick, uint32_t division)
        : m_points(std::move(byTick)), m_division(division)
    {
        m_prefix.reserve(m_points.size());
        double sum = 0.0;
        for (size_t j = 0; j < m_points.size(); ++j) {
            if (j > 0) sum += PointSpan(j);
            m_prefix.push_back(sum);
        }
    }

    uint32_t EndStep(int64_t base, double time, uint32_t tempo, uint32_t startTick, uint32_t endTick) const
    {
        const auto byTick = [](const TempoPoint& p, uint32_t tick) { return p.tick < tick; };
        const auto first = std::upper_bound(m_points.begin(), m_points.end(), startTick,
                                            [](uint32_t tick, const TempoPoint& p) { return tick < p.tick; });
        const auto past = std::lower_bound(first, m_points.end(), endTick, byTick);
        const size_t a = static_cast<size_t>(first - m_points.begin());
        const size_t b = static_cast<size_t>(past - m_points.begin());
        if (b - a <= kWalkAtMost) return MicrosecondsToSteps(Walk(base, time, tempo, a, b, endTick));
        // The spans: from the base to the first point, between the points,
        // from the last point to the end.
        const double head = Span(int64_t(m_points[a].tick) - base, m_division, tempo);
        const TempoPoint& last = m_points[b - 1];
        const double tail = Span(int64_t(endTick) - last.tick, m_division, last.tempo);
        const double end = time + (head + (m_prefix[b - 1] - m_prefix[a])) + tail;
        // The walk's rounding errors and the prefix sums' together stay
        // below (terms + 2) units of the last place of the largest partial
        // sum each; twice that for safety.
        const double scale = time + head + m_prefix[b - 1] + tail;
        const double bound = scale * std::ldexp(double(2 * b + (b - a) + 16), -52);
        const uint32_t low = MicrosecondsToSteps(end - bound);
        if (low == MicrosecondsToSteps(end + bound)) return low;
        return MicrosecondsToSteps(Walk(base, time, tempo, a, b, endTick));
    }

private:
    // Items that hold few tempo points are walked: it is as quick.
    static constexpr size_t kWalkAtMost = 8;

    double PointSpan(size_t j) const
    {
        return Span(int64_t(m_points[j].tick) - m_points[j - 1].tick, m_division, m_points[j - 1].tempo);
    }
    // The end time through points [a, b) in order.
    double Walk(int64_t base, double time, uint32_t tempo, size_t a, size_t b, uint32_t endTick) const
    {
        int64_t previous = base;
        uint32_t soFar = tempo;
        double sum = 0.0;
        for (size_t j = a; j < b; ++j) {
            sum += Span(int64_t(m_points[j].tick) - previous, m_division, soFar);
            previous = m_points[j].tick;
            soFar = m_points[j].tempo;
        }
        return time + sum + Span(int64_t(endTick) - previous, m_division, soFar);
    }

    std::vector<TempoPoint> m_points;
    std::vector<double> m_prefix;
    uint32_t m_division;
};

} // namespace

uint32_t MicrosecondsToSteps(double microseconds)
{
    if (!(microseconds > 0.0)) return 0;
    const float x = static_cast<float>(microseconds / kStepMicroseconds);
    const float rounded = (x * 10.0f + 5.0f) / 10.0f;
    if (rounded >= 4294967040.0f) return UINT32_MAX;
    return static_cast<uint32_t>(rounded);
}

bool ReadTempoMessage(const CMidiItem& item, uint32_t& tempo)
{
    static constexpr uint8_t kHead[5] = {0x43, 0x79, 0x06, 0x7D, 0x10};
    if (item.GetSkipMark() != 0 || item.m_length < 10 || item.GetByte(0) != 0xF0) return false;
    for (uint32_t i = 0; i < 5; ++i)
        if (item.GetByte(2 + i) != kHead[i]) return false;
    const bool four = (item.GetByte(7) & 0x80) ? (item.GetByte(9) & 0x80) != 0 : item.GetByte(1) == 10;
    const uint32_t groups = four ? 4 : 3;
    uint32_t value = 0;
    for (uint32_t i = 0; i < groups; ++i) value = (value << 7) | (item.GetByte(7 + i) & 0x7F);
    tempo = value;
    return true;
}

uint32_t SongLengthInSteps(const CItemArray& kept, uint32_t division, uint32_t tickLength)
{
    return SongLength(kept, TempoList(kept, division), division, InitialTiming(kept, division, tickLength));
}

bool ConvertToSteps(CItemArray& kept, uint32_t division, uint32_t tickLength, CMidiItemList& timed)
{
    return ConvertToSteps(kept, division, tickLength, [&timed](CMidiItem* item) { timed.AddItem(item); });
}

bool ConvertToSteps(CItemArray& kept, uint32_t division, uint32_t tickLength,
                    const std::function<void(CMidiItem*)>& take)
{
    try {
        const std::vector<TempoPoint> tempos = TempoList(kept, division);
        const uint32_t initial = InitialTiming(kept, division, tickLength);
        const uint32_t length = SongLength(kept, tempos, division, initial);
        if (length > kMaxSteps) return false;
        // The spans look the tempo changes up by tick (the array is in time
        // order already, so this keeps the list as it is).
        std::vector<TempoPoint> byTick = tempos;
        std::stable_sort(byTick.begin(), byTick.end(),
                         [](const TempoPoint& a, const TempoPoint& b) { return a.tick < b.tick; });
        const CEndTimes ends(std::move(byTick), division);

        int64_t base = 0;
        double time = 0.0;
        uint32_t tempo = initial;
        for (int i = 0; i < kept.GetSize(); ++i) {
            CMidiItem* item = kept.GetAt(i);
            if (!item || item->GetFlagByte() != 0) continue;
            const uint32_t startTick = item->m_tick;
            const uint32_t endTick = item->GetEndTime();

            const double start = time + Span(int64_t(startTick) - base, division, tempo);
            uint32_t startStep = MicrosecondsToSteps(start);
            uint32_t endStep = startStep;
            // Through the tempo (or tick length) changes inside.
            if (endTick != startTick) endStep = ends.EndStep(base, time, tempo, startTick, endTick);
            if (startStep > kMaxSteps || endStep > kMaxSteps) return false;
            if (endTick != startTick && endStep == startStep) endStep = startStep + 1;
            if (endStep > kMaxSteps) return false;

            uint32_t value = 0;
            if (ReadTiming(*item, division, value) && value != tempo) {
                base = startTick;
                time = start;
                tempo = value;
            }

            // Nothing but the end of the song may stand at its very end.
            if (length != 0 && startStep == length && !IsEndOfTrack(*item)) {
                if (endStep == startStep) endStep = length - 1;
                startStep = length - 1;
            }
            item->m_tick = startStep;
            item->SetEndTime(endStep);
            take(item);
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

} // namespace orva_cnv
