/*
 * Works out how many bytes a second of wave data a song's drum notes stream over time, and where
 * that load peaks. Run reads the merged events twice: once to find the first tempo and prove the
 * song well formed, then again to turn ticks into milliseconds and follow banks, programs, mode
 * messages and notes. Notes whose key names a known wave go to StmRun, which models two playing
 * slots, A and B, and appends a sample when the load's time point moves on. Scan clears the
 * results before a run and again after a failed one.
 */
#include "formats/smf_stm_scanner.h"

#include "formats/smf_event_merge.h"

#include <algorithm>
#include <limits>

namespace {

using Event = CSmfEventMerge::Event;

constexpr uint8_t kNoNote = 255;
constexpr uint16_t kNoProgram = 0xFFFF;
constexpr uint8_t kNoBank = 255;
constexpr uint8_t kDrumBank = 125;
constexpr int kDrumChannel = 9;

uint32_t Saturate32(uint64_t value)
{
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

// Overflow is tested by division before multiplying, so extreme ticks or tempos stick at the
// maximum instead of wrapping to an early time.
uint64_t MulSat(uint64_t a, uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
    return a * b;
}

uint64_t AddSat(uint64_t a, uint64_t b)
{
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

// The wave id a key names on a drum channel: keys 0..12 waves 1..13, keys
// 92..127 waves 14..49; 0 for the drum range.
int StreamWaveOfKey(uint8_t key)
{
    if (key < 13) return key + 1;
    if (key >= 92 && key <= 127) return key - 78;
    return 0;
}

// A linked slot starts and stops together with the other slot. A linked slot whose note is kNoNote
// sounds only as the partner of the other wave, so no note end matches it.
struct StreamSlot {
    int wave = 0;   // 0: free
    uint8_t note = kNoNote;
    bool linked = false;
    uint32_t rate = 0;
    uint64_t start = 0;   // ms

    bool Free() const { return wave == 0; }
};

// The drum flag is settled at a program change, or at a first note without one; a bank message
// alone does not alter it.
struct ChannelState {
    uint16_t program = kNoProgram;
    uint8_t bankMsb = kNoBank;
    bool drum = false;
};

class StmRun {
public:
    StmRun(const IStmWaveList& waves, CStmSizeSampleList& samples) : m_waves(waves), m_samples(samples) {}

    void Start(int w, uint8_t n, uint32_t r, uint64_t q);
    void End(int w, uint8_t n, uint64_t q);
    // MovePoint stores a point only when a later one arrives, so the last point has to be flushed
    // here.
    void Finish() { m_samples.AddTail(CStmSizeSample(Saturate32(m_pointTime), Saturate32(m_pointLoad), Saturate32(m_pointTick))); }
    void SetPair(uint8_t flag, int y, int z);
    bool SlotHolds(int w) const { return (!m_a.Free() && m_a.wave == w) || (!m_b.Free() && m_b.wave == w); }

    // Time base of the current event.
    uint32_t timebase = CSmfStmScanner::kDefaultTimebase;
    // Time and tick of the last tempo change; later events are timed from this pair.
    uint64_t baseMs = 0;
    uint64_t baseTick = 0;
    int mode = 2;
    int64_t peakLoad = 0;
    uint64_t peakTime = 0;

private:
    int PartnerOf(int w) const { return w >= 1 && w <= CSmfStmScanner::kPairedWaves ? m_partner[w] : 0; }
    uint32_t RateOf(int w) const
    {
        // A partner without a wave of its own streams nothing.
        const StmWaveFormat* wave = m_waves.FindWave(w);
        return wave ? StmByteRate(*wave) : 0;
    }
    void Add(uint32_t rate) { m_load += rate; }
    // The load is clamped at 0, so a removal can never make it negative.
    void Remove(uint32_t rate) { m_load = std::max<int64_t>(0, m_load - rate); }
    // The partner p streamed beside a wave, in slot B.
    void TakePartnerIntoB(int p, uint64_t q)
    {
        m_b = StreamSlot{p, kNoNote, true, RateOf(p), q};
        Add(m_b.rate);
    }
    void StartMode2(int w, uint8_t n, uint32_t r, uint64_t q);
    uint64_t TickOf(uint64_t q) const
    {
        // (q - base ms) * 1000 / timebase, rounded half up.
        const uint64_t scaled = MulSat(q - baseMs, 2000);
        // Doubling both sides gives the rounding: at timebase 500000, 250 ms after the base is
        // (500000 + 500000) / 1000000 = 1 tick, while 249 ms gives 0.
        return AddSat(AddSat(scaled, timebase) / (2ull * timebase), baseTick);
    }
    void MovePoint(uint64_t q, bool peakRule);

    const IStmWaveList& m_waves;
    CStmSizeSampleList& m_samples;
    int m_partner[CSmfStmScanner::kPairedWaves + 1] = {};
    int m_noteCount[CSmfStmScanner::kStreamWaves + 1] = {};
    StreamSlot m_a;
    StreamSlot m_b;
    int64_t m_load = 0;
    uint64_t m_pointTime = 0;
    int64_t m_pointLoad = 0;
    uint64_t m_pointTick = 0;
};

// Changes within one millisecond collapse into one point: the pending point is stored only if q is
// later, otherwise it is overwritten. The peak is still tested at each start, so a higher load
// that is overwritten counts, and the strict comparison keeps the earliest time of equal peaks.
void StmRun::MovePoint(uint64_t q, bool peakRule)
{
    if (m_pointTime < q)
        m_samples.AddTail(CStmSizeSample(Saturate32(m_pointTime), Saturate32(static_cast<uint64_t>(m_pointLoad)),
                                         Saturate32(m_pointTick)));
    m_pointTime = q;
    m_pointLoad = m_load;
    m_pointTick = TickOf(q);
    if (peakRule && m_load > peakLoad) {
        peakLoad = m_load;
        peakTime = q;
    }
}

void StmRun::SetPair(uint8_t flag, int y, int z)
{
    if (y < 1 || y > CSmfStmScanner::kPairedWaves || z < 1 || z > CSmfStmScanner::kPairedWaves || y == z) return;
    // A pairing cannot change while either wave occupies a slot, since the slots' links were made
    // under the old one.
    if (SlotHolds(y) || SlotHolds(z)) return;
    m_partner[y] = flag == 0 ? z : 0;
    m_partner[z] = flag == 0 ? y : 0;
}

void StmRun::Start(int w, uint8_t n, uint32_t r, uint64_t q)
{
    // Counts overlapping notes of a wave for End. The index is not checked, so w has to lie within
    // 1..kStreamWaves.
    ++m_noteCount[w];
    switch (mode) {
    case 0:
        m_load = 0;
        break;
    case 1:
        // With a single slot, the same wave only restarts and the load stays; another wave
        // replaces it, so the load is set rather than added to.
        if (!m_a.Free() && m_a.wave == w) {
            m_a.start = q;
        } else {
            m_a = StreamSlot{w, n, false, r, q};
            m_load = r;
        }
        break;
    default:
        StartMode2(w, n, r, q);
        break;
    }
    MovePoint(q, true);
}

// Places a wave, and its partner if it has one, in the two slots. Unpaired waves are kept with the
// older in A, which is therefore the one displaced when both slots are busy. Each path has to keep
// the load equal to the rates of the waves left in the slots.
void StmRun::StartMode2(int w, uint8_t n, uint32_t r, uint64_t q)
{
    const int p = PartnerOf(w);
    if (m_a.Free()) {
        m_a = StreamSlot{w, n, false, r, q};
        Add(r);
        if (p) {
            m_a.linked = true;
            if (!m_b.Free()) Remove(m_b.rate);
            TakePartnerIntoB(p, q);
        }
        return;
    }
    if (m_b.Free()) {
        if (m_a.wave == w) {
            m_a.note = n;
            m_a.start = q;
            return;
        }
        m_b = StreamSlot{w, n, false, r, q};
        Add(r);
        if (!p) return;
        m_b.linked = true;
        // The partner already plays in A. It loses its own note and becomes the follower, so from
        // now on only the end of n stops the pair.
        if (m_a.wave == p) {
            m_a.note = kNoNote;
            m_a.linked = true;
            m_a.start = q;
        } else {
            // w moves into A and its partner follows in B; A's wave stops.
            Remove(m_a.rate);
            // The rate r was already added when w went into B, so moving it adds nothing. With A
            // at 100, w at 60 and a partner at 40, the load runs 100, 160, 60, 100.
            m_a = StreamSlot{w, n, true, r, q};
            TakePartnerIntoB(p, q);
        }
        return;
    }
    // Both slots busy.
    if (m_a.wave == w) {
        // A was only following; its own key is struck now, so it takes the lead. B becomes the
        // follower if it is still the partner, otherwise it gives way to the current one.
        if (m_a.linked && m_a.note == kNoNote) {
            m_a.note = n;
            m_a.start = q;
            if (m_b.wave == PartnerOf(m_a.wave)) {
                m_b.note = kNoNote;
                m_b.start = q;
            } else {
                Remove(m_b.rate);
                m_b = StreamSlot{};
                if (p)
                    TakePartnerIntoB(p, q);
                else
                    m_a.linked = false;
            }
        } else if (m_a.linked) {
            m_a.start = q;
            m_b.start = q;
        } else {
            m_a.note = n;
            // A wave struck again counts as the newer one, so it changes places with B and the
            // other wave becomes next to be displaced.
            if (m_b.start < q) {
                std::swap(m_a, m_b);
                m_b.start = q;
            }
        }
        return;
    }
    if (m_b.wave == w) {
        if (m_b.linked && m_b.note == kNoNote) {
            m_b.note = n;
            if (m_a.wave == PartnerOf(w)) {
                m_a.note = kNoNote;
                m_a.start = q;
                m_b.start = q;
            } else {
                Remove(m_a.rate);
                // The wave keeps the rate it had in B, which is still in the load; only A's old
                // rate was taken out.
                m_a = StreamSlot{w, n, true, m_b.rate, q};
                m_b = StreamSlot{};
                if (p)
                    TakePartnerIntoB(p, q);
                else
                    m_a.linked = false;
            }
        } else if (m_b.linked) {
            m_a.start = q;
            m_b.start = q;
        } else {
            m_b.note = n;
            m_b.start = q;
        }
        return;
    }
    // Neither slot holds w.
    Remove(m_a.rate);
    // A linked pair is released whole, since neither wave plays on without the other.
    if (m_a.linked) {
        Remove(m_b.rate);
        m_a = StreamSlot{w, n, false, r, q};
        m_b = StreamSlot{};
        Add(r);
        if (p) {
            m_a.linked = true;
            TakePartnerIntoB(p, q);
        }
        return;
    }
    // The older wave of B moves to A (its partner, if any, is not streamed).
    m_a = m_b;
    // With A at 100, B at 50 and a new wave at 70, the load goes 150, 50, 120. If the new wave has
    // a partner at 40, B's old wave is dropped too and the load ends at 110.
    m_b = StreamSlot{w, n, false, r, q};
    Add(r);
    if (p) {
        Remove(m_a.rate);
        m_a = StreamSlot{w, n, true, r, q};
        TakePartnerIntoB(p, q);
    }
}

void StmRun::End(int w, uint8_t n, uint64_t q)
{
    if (m_noteCount[w] == 0) return;   // an end without a start
    // Only the end that brings the count to 0 stops the wave: two overlapping starts need two
    // ends.
    if (--m_noteCount[w] > 0) return;
    const int64_t before = m_load;
    if (!m_a.Free() && m_a.wave == w && m_a.note == n) {
        Remove(m_a.rate);
        const bool linked = m_a.linked;
        m_a = StreamSlot{};
        if (linked) {
            Remove(m_b.rate);
            m_b = StreamSlot{};
        } else {
            // The remaining wave moves down to A, because StartMode2 treats a free A as room for
            // the first wave.
            m_a = m_b;
            m_b = StreamSlot{};
        }
    } else if (!m_b.Free() && m_b.wave == w && m_b.note == n) {
        Remove(m_b.rate);
        const bool linked = m_b.linked;
        m_b = StreamSlot{};
        if (linked) {
            Remove(m_a.rate);
            m_a = StreamSlot{};
        }
    }
    // An end that changes no load makes no point, and the peak is left out because an end cannot
    // raise the load.
    if (m_load != before) MovePoint(q, false);
}

// FF 51 03 tt tt tt.
bool TickLengthOf(const Event& e, uint32_t& value)
{
    if (!e.IsMeta() || e.metaType != 0x51 || e.dataSize != 3) return false;
    // The three bytes are big-endian: 07 A1 20 gives 500000.
    value = (static_cast<uint32_t>(e.data[0]) << 16) | (static_cast<uint32_t>(e.data[1]) << 8) | e.data[2];
    return true;
}

} // namespace

// Bytes a second from 4, 16 or 8 bits a sample, doubled for stereo; an unlisted format gives 0. At
// a sampling rate of 44100, format 0 gives 22050 mono and 44100 stereo.
uint32_t StmByteRate(const StmWaveFormat& wave)
{
    uint64_t bits = 0;
    switch (wave.format) {
    case 0: bits = static_cast<uint64_t>(wave.samplingRate) * 4; break;
    case 1: bits = static_cast<uint64_t>(wave.samplingRate) * 16; break;
    case 2:
    case 3: bits = static_cast<uint64_t>(wave.samplingRate) * 8; break;
    default: break;
    }
    uint64_t rate = bits / 8;
    if (wave.stereo && bits >= 8) rate *= 2;
    return Saturate32(rate);
}

void CSmfStmScanner::Reset()
{
    m_peakRate = 0;
    m_peakTimeMs = 0;
    m_samples.RemoveAll();
}

int CSmfStmScanner::Scan(const uint8_t* image, std::size_t length, const IStmWaveList& waves, uint8_t excludedChannel)
{
    Reset();
    const int result = Run(image, length, waves, excludedChannel);
    if (!result) Reset();
    return result;
}

int CSmfStmScanner::Run(const uint8_t* image, std::size_t length, const IStmWaveList& waves, uint8_t excludedChannel)
{
    CSmfEventMerge merge;
    if (!merge.Open(image, length, 1)) return 0;

    StmRun run(waves, m_samples);
    Event e;
    CSmfEventMerge::Result r;
    // First pass: the first tick length.
    bool haveTimebase = false;
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        uint32_t value = 0;
        // The first tempo found anywhere also times the events before it; without one the default
        // holds.
        if (!haveTimebase && TickLengthOf(e, value)) {
            run.timebase = value;
            haveTimebase = true;
        }
    }
    // A zero timebase is refused because TickOf divides by it.
    if (r == CSmfEventMerge::Result::kMalformed || run.timebase == 0) return 0;

    ChannelState channels[16];
    merge.Restart();
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        const uint64_t x = e.tick;
        // The timebase acts as the microseconds of one merged tick: 3 ticks at 500000 from base 0
        // give 1500 ms. The subtraction relies on ticks that do not run backwards.
        const uint64_t q = AddSat(run.baseMs, MulSat(x - run.baseTick, run.timebase) / 1000);
        if (e.IsEndOfTrack()) {
            merge.EndTrack(e.track);
            continue;
        }
        uint32_t value = 0;
        if (TickLengthOf(e, value)) {
            if (value == 0) return 0;
            // Repeating the current tempo does not move the base, which avoids cutting off another
            // fraction of a millisecond.
            if (value != run.timebase) {
                run.baseMs = q;
                run.baseTick = x;
                run.timebase = value;
            }
            continue;
        }
        if (e.status == 0xF0) {
            if (e.dataSize >= 6 && e.data[3] == 0x7F && e.data[4] == 0x07) {
                if (e.data[5] <= 2) run.mode = e.data[5];
            } else if (e.dataSize >= 8 && e.data[3] == 0x7F && e.data[4] == 0x08) {
                run.SetPair(e.data[5], e.data[6], e.data[7]);
            }
            continue;
        }
        if (!e.IsChannelMessage()) continue;
        const int c = e.Channel();
        ChannelState& ch = channels[c];
        switch (e.Kind()) {
        case 0xB0:
            if (e.Data(0) == 0) {
                const uint8_t v = e.Data(1);
                // Banks 122 and 123 are stored as 124 and 125, so 123 selects drums just as
                // kDrumBank does.
                ch.bankMsb = v == 122 ? 124 : v == 123 ? 125 : v;
            }
            break;
        case 0xC0:
            ch.program = e.Data(0);
            if (ch.bankMsb == kDrumBank) {
                ch.drum = true;
            } else if (c == kDrumChannel && (ch.bankMsb == 0 || ch.bankMsb == kNoBank)) {
                ch.drum = true;
                // Storing the drum bank keeps this channel on drums at later program changes until
                // another bank is selected.
                ch.bankMsb = kDrumBank;
            } else {
                ch.drum = false;
            }
            break;
        case 0x80:
        case 0x90: {
            if (c == excludedChannel) break;
            // A note before any program change settles the channel on program 0 and bank 0,
            // replacing a bank sent earlier; on kDrumChannel it becomes a drum channel.
            if (ch.program == kNoProgram) {
                ch.program = 0;
                ch.bankMsb = 0;
                if (c == kDrumChannel) {
                    ch.drum = true;
                    ch.bankMsb = kDrumBank;
                }
            }
            if (!ch.drum) break;
            const uint8_t key = e.Data(0);
            const int w = StreamWaveOfKey(key);
            if (!w) break;
            const StmWaveFormat* wave = waves.FindWave(w);
            if (!wave) break;
            // A note-on with velocity 0 ends the note, as a note-off does.
            if (e.Kind() == 0x90 && e.Data(1) > 0)
                run.Start(w, key, StmByteRate(*wave), q);
            else
                run.End(w, key, q);
            break;
        }
        default:
            break;
        }
    }
    if (r == CSmfEventMerge::Result::kMalformed) return 0;
    run.Finish();
    m_peakRate = Saturate32(static_cast<uint64_t>(run.peakLoad));
    m_peakTimeMs = Saturate32(run.peakTime);
    return 1;
}

int CSmfStmScanner::CopySamplesTo(CStmSizeSampleList& target) const
{
    // Only an empty target is accepted, so samples of two scans are never mixed.
    if (!target.IsEmpty()) return 0;
    target.AppendCopies(m_samples);
    return 1;
}
