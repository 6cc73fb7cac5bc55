/*
 * Measures how many bytes per second a song sends, with two half-overlapping windows that move
 * over its events. A first pass finds the starting tick length and tempo; the second turns ticks
 * into microseconds, weighs events in bytes and emits the windows in order of start. Totals, peak,
 * average and the watched flag come from that second pass. Scan clears the results before a run
 * and after a failed one, so a partial result is never left behind.
 */
#include "formats/smf_density_scanner.h"

#include "formats/smf_event_merge.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Event = CSmfEventMerge::Event;

uint32_t Saturate32(uint64_t value)
{
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

// The clamp to 0 matters to startTickOf: a window that starts before the last time base change
// gets the tick of that change.
uint64_t RoundHalfUp(double value)
{
    return value <= 0 ? 0 : static_cast<uint64_t>(std::floor(value + 0.5));
}

// FF 51 03 tt tt tt: microseconds per tick.
bool TickLengthOf(const Event& e, uint32_t& value)
{
    if (!e.IsMeta() || e.metaType != 0x51 || e.dataSize != 3) return false;
    value = (static_cast<uint32_t>(e.data[0]) << 16) | (static_cast<uint32_t>(e.data[1]) << 8) | e.data[2];
    return true;
}

// F0 <length> 43 79 06 7D 10 <value>: microseconds per quarter note in three
// or four 7-bit groups. The maker bytes are compared only when asked.
bool NativeTempoOf(const Event& e, bool checkMaker, uint32_t& value)
{
    if (e.status != 0xF0 || e.dataSize < 6) return false;
    const uint8_t* d = e.data;
    if (d[3] != 0x7D || d[4] != 0x10) return false;
    if (checkMaker && (d[0] != 0x43 || d[1] != 0x79 || d[2] != 0x06)) return false;
    // If the first group's high bit is set, the third group's high bit asks for a fourth;
    // otherwise a size of 10 does. The groups 1E 42 20 give 30 * 16384 + 66 * 128 + 32 = 500000.
    uint32_t groups = 3;
    if (d[5] & 0x80) {
        if (e.dataSize > 7 && (d[7] & 0x80)) groups = 4;
    } else if (e.dataSize == 10) {
        groups = 4;
    }
    if (5 + groups > e.dataSize) return false;
    value = 0;
    for (uint32_t i = 0; i < groups; ++i) value = (value << 7) | (d[5 + i] & 0x7Fu);
    return true;
}

// The maker messages the device takes in: 7F 00, 7F 08, 7F 0B and 7F 10.
bool IsDeviceSysEx(const Event& e)
{
    if (e.status != 0xF0 || e.dataSize < 5 || e.data[3] != 0x7F) return false;
    const uint8_t sub = e.data[4];
    return sub == 0x00 || sub == 0x08 || sub == 0x0B || sub == 0x10;
}

struct Window {
    uint64_t start = 0;   // µs
    uint64_t count = 0;   // bytes
    uint64_t startTick = 0;
};

} // namespace

void CSmfDensityScanner::Reset()
{
    m_samples.RemoveAll();
    m_peakDensity = m_peakTimeMs = m_totalBytes = m_songLengthMs = m_averageDensity = m_watchedFlag = 0;
}

int CSmfDensityScanner::Scan(const uint8_t* image, std::size_t length, uint32_t windowMs, uint8_t watchedChannel)
{
    Reset();
    const int result = Run(image, length, windowMs, watchedChannel);
    if (!result) Reset();
    return result;
}

int CSmfDensityScanner::Run(const uint8_t* image, std::size_t length, uint32_t windowMs, uint8_t watchedChannel)
{
    // A zero window would divide by zero in emit and never advance in the window loop.
    if (windowMs == 0) return 0;
    CSmfEventMerge merge;
    if (!merge.Open(image, length)) return 0;
    const uint16_t division = merge.Header().division;

    // First pass: the first tick length and the first maker tempo.
    uint32_t timebase = 0;
    uint32_t tempo = 0;
    bool haveTimebase = false;
    bool haveTempo = false;
    Event e;
    CSmfEventMerge::Result r;
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        uint32_t value = 0;
        // The first value found applies from time 0, wherever in the song it stands.
        if (!haveTimebase && TickLengthOf(e, value)) {
            timebase = value;
            haveTimebase = true;
        }
        // The starting tempo needs the full maker bytes; the second pass accepts later changes
        // without them.
        if (!haveTempo && NativeTempoOf(e, true, value)) {
            tempo = value;
            haveTempo = true;
        }
        // Both are at the head of every image the tool writes. The rest is
        // read by the second pass, which refuses a malformed image as this
        // one would.
        if (haveTimebase && haveTempo) break;
    }
    if (r == CSmfEventMerge::Result::kMalformed) return 0;
    if (!haveTimebase) timebase = kDefaultTimebase;
    if (!haveTempo) tempo = kDefaultTempo;
    if (timebase == 0) return 0;   // a tick length of 0 cannot place the windows in ticks

    // Second pass. Times are in µs: T at tick P, where the time base last
    // changed.
    merge.Restart();
    const uint64_t m = static_cast<uint64_t>(windowMs) * 1000;
    double baseTime = 0;
    uint64_t baseTick = 0;
    // Uses the time base in force when a window opens; later changes do not touch its start tick.
    // At 1000 µs per tick, a start of 500000 µs is tick 500.
    auto startTickOf = [&](uint64_t start) {
        return RoundHalfUp((static_cast<double>(start) - baseTime) / timebase) + baseTick;
    };
    Window a;
    Window b;
    // For 1000 ms windows, a starts at 0 and b at 500 ms.
    b.start = m / 2;
    b.startTick = startTickOf(b.start);
    uint64_t total = 0;
    uint64_t peakCount = 0;
    uint64_t peakStart = 0;
    uint64_t firstNoteUs = 0;   // 0: none yet (a note at time 0 does not count as the first)
    double lastTime = 0;

    auto emit = [&](Window& w) {
        // 300 bytes in a 500 ms window give 600 bytes per second.
        m_samples.AddTail(CDensitySample(Saturate32(w.start / 1000), Saturate32(w.count * 1000 / windowMs),
                                         Saturate32(w.startTick)));
        // The strict comparison keeps the earliest of equal peaks.
        if (w.count > peakCount) {
            peakCount = w.count;
            peakStart = w.start;
        }
    };

    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        const double ticks = static_cast<double>(e.tick - baseTick);
        const double u = division ? baseTime + static_cast<double>(tempo) / division * ticks
                                  : baseTime + static_cast<double>(timebase) * ticks;
        // Must stay ahead of the window loop, since it bounds how many windows one long gap can
        // emit.
        if (u >= (static_cast<double>(kMaxTimeMs) + 1) * 1000) return 0;

        // Emits the older window until the event lies before both ends, silent windows included.
        // With 1000 ms windows and an event at 1.6 s, a moves to 1 s, then b to 1.5 s.
        while (u >= static_cast<double>(a.start + m) || u >= static_cast<double>(b.start + m)) {
            Window& w = a.start <= b.start ? a : b;
            emit(w);
            w.start += m;
            w.count = 0;
            w.startTick = startTickOf(w.start);
        }

        uint64_t weight = 0;
        uint32_t value = 0;
        if (e.IsChannelMessage()) {
            switch (e.Kind()) {
            case 0x80: case 0x90: case 0xB0: case 0xE0: weight = 3; break;
            case 0xC0: weight = 2; break;
            default: break;
            }
        } else if (IsDeviceSysEx(e)) {
            // The added 1 is the F0 status byte, which dataSize leaves out.
            weight = static_cast<uint64_t>(e.dataSize) + 1;
        } else if (e.IsEndOfTrack()) {
            merge.EndTrack(e.track);
        } else if (TickLengthOf(e, value)) {
            if (value == 0) return 0;
            // Moving the base retimes only what follows. With division 0 and a change from 1000 to
            // 500 µs at tick 100, tick 200 falls at 100000 + 100 * 500 = 150000 µs.
            if (value != timebase) {
                // The time base changes here; the event keeps the time it has.
                baseTime = u;
                baseTick = e.tick;
                timebase = value;
            }
        } else if (division && NativeTempoOf(e, false, value) && value != tempo) {
            baseTime = u;
            baseTick = e.tick;
            tempo = value;
        }

        // The interval is measured from the first counted note, not between neighbours, and the
        // flag stays set once raised.
        if (watchedChannel != kNoWatchedChannel && !m_watchedFlag && e.Kind() == 0x90 && e.IsChannelMessage()
            && e.Channel() == watchedChannel && e.Data(1) != 0) {
            const uint64_t noteUs = static_cast<uint64_t>(u);
            if (firstNoteUs == 0)
                firstNoteUs = noteUs;
            else if (noteUs - firstNoteUs < kWatchedIntervalUs)
                m_watchedFlag = 1;
        }

        // Past the first half window an event falls in both windows, so total is kept apart from
        // the window counts.
        if (static_cast<double>(a.start) <= u && u < static_cast<double>(a.start + m)) a.count += weight;
        if (static_cast<double>(b.start) <= u && u < static_cast<double>(b.start + m)) b.count += weight;
        total += weight;
        lastTime = u;
    }
    if (r == CSmfEventMerge::Result::kMalformed) return 0;
    // The last two windows are emitted even if empty, older first, so the samples stay in order.
    if (a.start <= b.start) {
        emit(a);
        emit(b);
    } else {
        emit(b);
        emit(a);
    }

    m_peakDensity = Saturate32(peakCount * 1000 / windowMs);
    m_peakTimeMs = Saturate32(peakStart / 1000);
    m_totalBytes = Saturate32(total);
    // Rounds the last event's time to the nearest millisecond: 1500 µs becomes 2 ms.
    m_songLengthMs = Saturate32(static_cast<uint64_t>(std::floor((lastTime + 500) / 1000)));
    // A song that rounds to 0 ms would divide by zero.
    m_averageDensity = m_songLengthMs ? Saturate32(total * 1000 / m_songLengthMs) : 0;
    return 1;
}

int CSmfDensityScanner::CopySamplesTo(CDensitySampleList& target) const
{
    if (!target.IsEmpty()) return 0;
    target.AppendCopies(m_samples);
    return 1;
}

int CSmfDensityScanner::MoveSamplesTo(CDensitySampleList& target)
{
    // The swap leaves the scanner with the empty list; peak, total and average stay readable.
    if (!target.IsEmpty()) return 0;
    target.Swap(m_samples);
    return 1;
}
