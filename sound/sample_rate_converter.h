#pragma once

#include "sound/sample_stream.h"

#include <cstdint>
#include <vector>

// sin(x) / x, and 1 near 0.
double Sinc(double x);
// The Blackman window over u in [-0.5, 0.5]: 1 at the centre, 0 at the ends.
double BlackmanWindow(double u);

// Brings a mono 16-bit sample stream (not owned) to another sample rate by
// band-limited interpolation: a Blackman-windowed sinc filter evaluated at
// the polyphase positions of the reduced rate ratio. The coefficients of
// all phases are precomputed when the table stays within the given limits,
// else computed per tap. Output samples are rounded to nearest and clamped
// to +-32767.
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

private:
    // Moves the newest history to the front of the ring and reads the
    // source behind it until the taps around the centre lie inside the
    // ring; -1 when the source fails.
    int Refill();

    uint32_t m_flags = 0;
    CSampleStream* m_source;
    std::vector<int16_t> m_ring;
    int64_t m_ringLength = 0;   // R = 4 x taps
    int64_t m_validEnd = 0;     // ring positions below hold valid samples
    int64_t m_centre = 0;       // ring position at or just before the output time
    int m_taps = 0;             // N, even
    int64_t m_inputStep = 0;    // M = input rate / gcd
    int64_t m_phases = 0;       // L = output rate / gcd
    int64_t m_phase = 0;        // f: the output time lies f/L after the centre
    double m_cutoff = 0.0;      // cycles per input sample
    int64_t m_tableLength = 0;  // L x N / 2
    std::vector<float> m_table; // h(a) for a = 1..L x N / 2 at index a - 1
};
