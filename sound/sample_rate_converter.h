#pragma once

#include "sound/sample_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// sin(x) / x, and 1 near 0.
double Sinc(double x);
// The Blackman window over u in [-0.5, 0.5]: 1 at the centre, 0 at the ends.
double BlackmanWindow(double u);

// Brings a mono 16-bit sample stream (not owned) to another sample rate by
// band-limited interpolation: a Blackman-windowed sinc filter evaluated at
// the polyphase positions of the reduced rate ratio. The coefficients of
// all phases are precomputed when the table stays within the given limits;
// the table is then also laid out phase by phase, each phase's N taps in
// a row as the sums take them, when that fits in kPhaseCacheBytes.
// Otherwise each phase's coefficients are computed (in double precision)
// when the phase is first met and kept in a cache of at most
// kPhaseCacheBytes, one slot per phase as far as the cache holds them; a
// phase whose slot another phase took is computed again. Output samples are
// rounded to nearest and clamped to +-32767.
//
// Each output sample is the sum of its N products taken in the order of the
// taps, so every sample is exactly the one the filter written out gives.
// Speed comes from summing several output samples side by side (their
// sums are independent), which keeps the processor's adders busy where one
// sum at a time waits for each addition. The outputs of a stretch of the
// ring are made into a queue the reads take from; when every phase has its
// own row, the ring holds about eight periods of input, and the samples of
// one phase a period apart (the same coefficients on inputs M apart) are
// summed two to a vector from a copy of the ring laid out as pairs
// (x[i], x[i + M]), two such pairs on one load of each coefficient. A phase
// whose row is a single 1 among taps too small to move a sum off an
// integer (every other output of a doubling) gives its input sample.
class CSampleRateConverter : public CSampleStream
{
public:
    enum : uint32_t {
        kFlagUsable = 1u << 0,     // the source is mono
        kFlagSetUp = 1u << 1,
        kFlagError = 1u << 2,
        kFlagEnd = 1u << 3,
        kFlagExhausted = 1u << 4,  // the source has nothing more
        kFlagTable = 1u << 5,      // coefficients come from the table
    };

    explicit CSampleRateConverter(CSampleStream* source);

    // 0, or -1 for a rate outside 1..1000000, fewer than 2 taps, a source
    // that is not mono or has no rate, a second set-up or a failed
    // allocation.
    int Setup(uint32_t outputRate, int taps, int64_t largestTableL, int64_t largestTableLength);

    int64_t Read(int16_t* buffer, int64_t count) override;
    int64_t ReadRaw(uint8_t* buffer, int64_t bytes) override;
    int Rewind() override { return -1; }
    int SeekFrame(int64_t) override { return -1; }

    uint32_t GetFlags() const { return m_flags; }
    int GetTaps() const { return m_taps; }
    int64_t GetInputStep() const { return m_inputStep; }
    int64_t GetPhases() const { return m_phases; }
    double GetCutoff() const { return m_cutoff; }
    int64_t GetTableLength() const { return m_tableLength; }
    bool UsesTable() const { return (m_flags & kFlagTable) != 0; }

    // The filter coefficient at an offset of a / L input samples from the
    // output time.
    double Coefficient(int64_t a) const;

    // The most the phase cache of a converter holds.
    static constexpr size_t kPhaseCacheBytes = 4u << 20;
    // Phases the cache has room for; 0 with the table, or when not even
    // one phase fits.
    int64_t GetCachedPhases() const { return m_cacheSlots; }

private:
    // Moves the newest history to the front of the ring and reads the
    // source behind it until the taps around the centre lie inside the
    // ring; -1 when the source fails.
    int Refill();
    // The row or cache slot of phase f met as the v-th output of its
    // period: phases are kept in the order the outputs meet them, so the
    // sums read the coefficients front to back, unless phases share slots.
    int64_t PhaseSlot(int64_t f, int64_t v) const;
    // The N coefficients of phase f in its slot, from the table's rows or
    // from the cache (computed first when the slot holds another phase).
    const double* PhaseCoefficients(int64_t f, int64_t slot);
    // The tap of a phase whose coefficients are a single 1 beside others
    // too small to move any sum off the sample under it, or -1: such a
    // phase lies on an input sample, and its output is that sample.
    static int PulseTap(const double* h, int64_t n);
    // Whether the sums take their coefficients a phase's row at a time.
    bool HasPhaseRows() const { return !m_rows.empty() || m_cacheSlots > 0; }
    // The output samples waiting to be summed: each one's coefficients,
    // its first input and where it goes.
    struct PendingSample {
        const double* h;
        const double* x;
        int16_t* out;
    };
    static constexpr int kLanes = 8;
    // Sums the pending samples and stores them.
    void SumPending();
    // Computes the outputs of the ring's present stretch into the queue
    // (refilling the ring first when the stretch is used up): 1 when it
    // made some, 0 at the end of the output, -1 when the source fails.
    int Produce();
    // Two samples of one phase a period apart: the same coefficients on
    // inputs M apart, summed as a pair from the pair ring.
    struct TwinSamples {
        const double* h;
        const double* x;  // in the pair ring
        int16_t* out;
        int16_t* later;
    };
    static constexpr int kTwinLanes = 8;
    // Longest input step M for which the ring holds periods for twins.
    static constexpr int64_t kLongestTwinStep = 1 << 12;
    static constexpr int64_t kLongestQueue = 1 << 16;
    // Pairs the sample with the one of its phase waiting from the period
    // before, or leaves it waiting.
    void PendWithTwin(const double* h, const double* x, int16_t* out, int64_t slot);
    // Pairs the twins with the twins of their phase two periods later, or
    // leaves them waiting.
    void PendTwin(const TwinSamples& twin, int64_t slot);
    void AddTwin(const TwinSamples& twin);
    static constexpr int kQuadLanes = 4;
    void SumQuads();
    void SumWaitingTwins();
    void SumTwins();
    // Sums the samples whose twin did not come in the stretch.
    void SumSingles();

    uint32_t m_flags = 0;
    CSampleStream* m_source;
    std::vector<int16_t> m_ring;
    std::vector<double> m_ringValues;  // the ring as the sums take it
    int64_t m_ringLength = 0;   // R = 4 x taps, or 3 x taps + 8 x M
    int64_t m_validEnd = 0;     // ring positions below hold valid samples
    int64_t m_centre = 0;       // ring position at or just before the output time
    int m_taps = 0;             // N, even
    int64_t m_inputStep = 0;    // M = input rate / gcd
    int64_t m_phases = 0;       // L = output rate / gcd
    int64_t m_phase = 0;        // f: the output time lies f/L after the centre
    int64_t m_visit = 0;        // outputs since the phase was last 0, mod L
    double m_cutoff = 0.0;      // cycles per input sample
    int64_t m_tableLength = 0;  // L x N / 2
    std::vector<float> m_table; // h(a) for a = 1..L x N / 2 at index a - 1
    std::vector<double> m_rows; // with the table: row f holds phase f's N taps
    int64_t m_cacheSlots = 0;             // phases the cache holds
    std::vector<double> m_cache;          // slot s: N coefficients from s x N
    std::vector<int64_t> m_cachedPhase;   // the phase in each slot, -1 none
    std::vector<int> m_rowPulse;          // each row's or slot's PulseTap
    PendingSample m_pending[kLanes] = {};
    int m_pendingCount = 0;
    std::vector<int16_t> m_queue;         // outputs made, not yet read
    int64_t m_queueAt = 0;
    int64_t m_queueEnd = 0;
    // Twins, when every phase has its own row and M is short: the ring as
    // pairs (x[i], x[i + M]), the sample waiting for its twin in each row
    // (-1 none), and the waiting samples with their rows.
    std::vector<double> m_ringPairs;
    std::vector<int32_t> m_waiting;
    std::vector<PendingSample> m_singles;
    std::vector<int64_t> m_singleSlots;
    TwinSamples m_twins[kTwinLanes] = {};
    int m_twinCount = 0;
    // Twins waiting for the twins of their phase two periods later.
    std::vector<int32_t> m_waitingTwin;
    std::vector<TwinSamples> m_twinsWaiting;
    std::vector<int64_t> m_twinSlots;
    TwinSamples m_quads[kQuadLanes][2] = {};
    int m_quadCount = 0;
};
