#pragma once
#include <cstdint>
#include <vector>

// One point of a tempo map: from this tick on, the value holds (microseconds
// per tick in the tempo list, microseconds per quarter note in the native
// list); the time is the point's tick in milliseconds, as play counts it,
// and exact, with its fraction, for the times a message names.
class CTempoPoint {
public:
    CTempoPoint() = default;
    CTempoPoint(uint32_t tick, uint32_t value, uint32_t timeMs, double exactMs = 0.0)
        : m_tick(tick), m_value(value), m_timeMs(timeMs), m_exactMs(exactMs)
    {
    }
    virtual ~CTempoPoint() = default;

    uint32_t GetTick() const { return m_tick; }
    uint32_t GetValue() const { return m_value; }
    uint32_t GetTimeMs() const { return m_timeMs; }
    double GetExactMs() const { return m_exactMs; }

private:
    uint32_t m_tick = 0;
    uint32_t m_value = 0;
    uint32_t m_timeMs = 0;
    double m_exactMs = 0.0;
};

// Tick and millisecond conversion of a ZR-3/ZR-5 song, built when a song is
// decoded: the tempo list holds the song's timebase and its tempo meta events
// (microseconds per tick), the native list the maker's own tempo messages
// (microseconds per quarter note), which take precedence while a divisor (the
// division) is set. Points are appended in tick order.
//
// Times are unsigned milliseconds; a result too large for 32 bits is held at
// the largest value instead of wrapping.
class CTempoMap {
public:
    // Rounding of the conversions; any other value rounds to the nearest.
    static constexpr int kRoundNearest = 0;
    static constexpr int kRoundUp = 1;
    static constexpr int kRoundDown = 2;

    CTempoMap() = default;
    virtual ~CTempoMap();

    // Drops every point and the divisor; a nonzero initial value becomes the
    // tempo point at tick 0, a nonzero divisor is kept.
    void Reset(uint32_t initialValue, int32_t divisor);

    // Appends a tempo point; 1. A value of 0 (time would stand still and the
    // way back divide by it) is refused with 0: the previous tempo goes on.
    int AddTempo(uint32_t tick, uint32_t value);
    // Appends a native point; 0 without adding while the divisor is 0.
    int AddNativeTempo(uint32_t tick, uint32_t value);

    // The time of a tick. The result is then brought to a multiple of step
    // (rounding 2 down, 1 up, others to the nearest). A nonzero limit tick
    // keeps a rounding up from passing the limit's own time: the result is
    // then rounded down instead.
    uint32_t TickToMs(uint32_t tick, int rounding, uint32_t step, uint32_t limit) const;
    // The time of a tick in ms with its fraction, through the same points:
    // each point's time summed exactly from the song's start, where
    // TickToMs counts from the whole ms of each point. A message that names
    // a time rounds this once (RoundedMs), so that an event a quarter note
    // after a tempo change is named where a player of the song sounds it.
    double TickToExactMs(uint32_t tick) const;
    // The tick of a time, through the tempo list only; 0 for an empty list.
    uint32_t MsToTick(uint32_t ms, int rounding) const;

    int32_t GetDivisor() const { return m_divisor; }
    const std::vector<CTempoPoint>& GetTempoPoints() const { return m_tempoPoints; }
    const std::vector<CTempoPoint>& GetNativePoints() const { return m_nativePoints; }

private:
    uint32_t RawTickToMs(uint32_t tick, int rounding) const;

    int32_t m_divisor = 0;
    std::vector<CTempoPoint> m_tempoPoints;
    std::vector<CTempoPoint> m_nativePoints;
    // Whether each list's points came in tick order (as a song's events
    // bring them): then a tick or a time finds its point by halving.
    bool m_tempoInOrder = true;
    bool m_nativeInOrder = true;
};
