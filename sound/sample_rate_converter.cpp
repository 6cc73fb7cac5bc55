#include "sound/sample_rate_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr double kTwoPi = 6.283185307179586;

uint64_t Gcd(uint64_t a, uint64_t b)
{
    while (b != 0) {
        const uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The windowed sinc at a / L input samples, before any table rounding.
double FilterValue(int64_t a, int64_t L, int N, double fc)
{
    const double t = static_cast<double>(a) / static_cast<double>(L);
    return Sinc(kTwoPi * fc * t) * BlackmanWindow(t / N) * fc * 2;
}

// An output sample from its sum: rounded to nearest, halves away from
// zero; -32768 is never produced, so that the output stays symmetric.
int16_t OutputSample(double y)
{
    // Clamped first, which gives what rounding first would; within the
    // range the fraction y - trunc(y) is exact, so halves are found exactly
    // (and no library call is made for every sample).
    if (y >= 32767.0)
        return 32767;
    if (y <= -32767.0)
        return -32767;
    int r = static_cast<int>(y);
    const double fraction = y - r;
    if (fraction >= 0.5)
        ++r;
    else if (fraction <= -0.5)
        --r;
    return static_cast<int16_t>(r);
}

} // namespace

double Sinc(double x)
{
    if (x > -1e-10 && x < 1e-10)
        return 1.0;
    return std::sin(x) / x;
}

double BlackmanWindow(double u)
{
    return 0.42 - 0.5 * std::cos(kTwoPi * (u + 0.5)) + 0.08 * std::cos(2 * kTwoPi * (u + 0.5));
}

CSampleRateConverter::CSampleRateConverter(CSampleStream* source) : m_source(source)
{
    if (source != nullptr && source->GetChannels() == 1) {
        m_format = source->GetFormat();
        m_format.m_dataPosition = 0;
        m_flags |= kFlagUsable;
    }
}

int CSampleRateConverter::Setup(uint32_t outputRate, int taps, int64_t largestTableL, int64_t largestTableLength)
{
    const int n = taps & ~1;
    if (outputRate < 1 || outputRate > 1000000 || n < 2 || !(m_flags & kFlagUsable) || (m_flags & kFlagSetUp))
        return -1;
    const uint32_t inputRate = m_source->GetRate();
    if (inputRate == 0)
        return -1;

    const double frames = std::ceil(static_cast<double>(m_source->GetFrames()) * outputRate / inputRate);
    m_format.m_rate = outputRate;
    m_format.m_frames = frames > 0 ? static_cast<int64_t>(frames) : 0;
    m_format.m_dataBytes = 2 * m_format.m_frames;
    m_taps = n;
    m_phase = 0;
    m_visit = 0;

    m_cutoff = 0.5;
    if (outputRate < inputRate)
        m_cutoff = outputRate * 0.5 / inputRate;

    const uint64_t g = Gcd(inputRate, outputRate);
    m_inputStep = static_cast<int64_t>(inputRate / g);
    m_phases = static_cast<int64_t>(outputRate / g);

    m_tableLength = m_phases * n / 2;
    m_flags &= ~kFlagTable;
    m_table.clear();
    if (m_phases <= largestTableL && m_tableLength <= largestTableLength) {
        try {
            m_table.resize(static_cast<size_t>(m_tableLength));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        for (int64_t i = 0; i < m_tableLength; ++i)
            m_table[static_cast<size_t>(i)] = static_cast<float>(FilterValue(i + 1, m_phases, n, m_cutoff));
        m_flags |= kFlagTable;
        // The same coefficients phase by phase, when there is room; without
        // it the sums look each tap up in the table.
        m_rows.clear();
        if (static_cast<uint64_t>(m_phases) * static_cast<uint64_t>(n) <= kPhaseCacheBytes / sizeof(double)) {
            try {
                m_rows.resize(static_cast<size_t>(m_phases * n));
                m_rowPulse.resize(static_cast<size_t>(m_phases));
                int64_t f = 0;
                for (int64_t v = 0; v < m_phases; ++v) {
                    const int64_t a0 = -f - (n / 2 - 1) * m_phases;
                    double* row = m_rows.data() + v * n;
                    for (int64_t k = 0; k < n; ++k)
                        row[k] = Coefficient(a0 + k * m_phases);
                    m_rowPulse[static_cast<size_t>(v)] = PulseTap(row, n);
                    f = (f + m_inputStep) % m_phases;
                }
            } catch (const std::bad_alloc&) {
                m_rows.clear();
                m_rowPulse.clear();
            }
        }
    } else {
        // Off the table: a cache of whole phases. Without room for one, or
        // when the room cannot be had, every tap is computed as it comes.
        const int64_t fit = static_cast<int64_t>(kPhaseCacheBytes / (sizeof(double) * static_cast<size_t>(n)));
        const int64_t slots = std::min(m_phases, fit);
        try {
            m_cache.resize(static_cast<size_t>(slots * n));
            m_cachedPhase.assign(static_cast<size_t>(slots), -1);
            m_rowPulse.assign(static_cast<size_t>(slots), -1);
            m_cacheSlots = slots;
        } catch (const std::bad_alloc&) {
            m_cache.clear();
            m_cachedPhase.clear();
            m_rowPulse.clear();
            m_cacheSlots = 0;
        }
    }

    // With a row for every phase, the ring holds eight periods of input
    // when they are not long, so that each phase is met about eight times
    // in a stretch and its samples are summed four at a time.
    const int64_t M = m_inputStep;
    const int64_t L = m_phases;
    const bool ownRows = !m_rows.empty() || (m_cacheSlots > 0 && m_cacheSlots == L);
    const bool twins = ownRows && M <= kLongestTwinStep;
    int64_t ringLength = 4 * static_cast<int64_t>(n);
    if (twins)
        ringLength = std::max(ringLength, 3 * static_cast<int64_t>(n) + 8 * M);
    // The outputs of one stretch of the ring, or at most the queue's room.
    const double stretch = static_cast<double>(ringLength) * static_cast<double>(L) / static_cast<double>(M) + 2;
    const int64_t room = static_cast<int64_t>(std::min(stretch, static_cast<double>(kLongestQueue)));
    try {
        m_ring.assign(static_cast<size_t>(ringLength), 0);
        m_ringValues.assign(static_cast<size_t>(ringLength), 0.0);
        m_queue.assign(static_cast<size_t>(room), 0);
        m_ringPairs.clear();
        m_waiting.clear();
        m_waitingTwin.clear();
        m_twinsWaiting.clear();
        m_twinSlots.clear();
        m_singles.clear();
        m_singleSlots.clear();
        if (twins) {
            m_ringPairs.assign(static_cast<size_t>(2 * ringLength), 0.0);
            m_waiting.assign(static_cast<size_t>(L), -1);
            m_waitingTwin.assign(static_cast<size_t>(L), -1);
            m_singles.reserve(static_cast<size_t>(room));
            m_singleSlots.reserve(static_cast<size_t>(room));
            m_twinsWaiting.reserve(static_cast<size_t>(room / 2 + 1));
            m_twinSlots.reserve(static_cast<size_t>(room / 2 + 1));
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    m_ringLength = ringLength;
    m_validEnd = ringLength;
    m_centre = ringLength;  // the first output refills the ring
    m_queueAt = 0;
    m_queueEnd = 0;
    m_flags |= kFlagSetUp;
    return 0;
}

double CSampleRateConverter::Coefficient(int64_t a) const
{
    if (a == 0)
        return 2 * m_cutoff;
    if (m_flags & kFlagTable)
        return m_table[static_cast<size_t>((a < 0 ? -a : a) - 1)];
    return FilterValue(a, m_phases, m_taps, m_cutoff);
}

int64_t CSampleRateConverter::PhaseSlot(int64_t f, int64_t v) const
{
    if (!m_rows.empty() || m_cacheSlots == m_phases)
        return v;
    return f % m_cacheSlots;
}

const double* CSampleRateConverter::PhaseCoefficients(int64_t f, int64_t slot)
{
    const int64_t N = m_taps;
    const int64_t L = m_phases;
    if (!m_rows.empty())
        return m_rows.data() + slot * N;
    const size_t s = static_cast<size_t>(slot);
    double* h = m_cache.data() + s * static_cast<size_t>(N);
    if (m_cachedPhase[s] != f) {
        const int64_t a0 = -f - (N / 2 - 1) * L;
        for (int64_t k = 0; k < N; ++k)
            h[k] = Coefficient(a0 + k * L);
        m_cachedPhase[s] = f;
        m_rowPulse[s] = PulseTap(h, N);
    }
    return h;
}

int CSampleRateConverter::PulseTap(const double* h, int64_t n)
{
    int64_t one = -1;
    double rest = 0.0;
    for (int64_t k = 0; k < n; ++k) {
        if (h[k] == 1.0 && one < 0)
            one = k;
        else
            rest += std::fabs(h[k]);
    }
    // |x| <= 32768: the other taps move the exact sum by at most
    // 32768 x rest, and the n roundings of sums below 32769 by at most
    // n x 32769 x 2^-53 each; well below a half, the sum rounds to the
    // sample under the 1.
    const double drift = 32768.0 * rest + static_cast<double>(n) * 32769.0 * 0x1p-52;
    return one >= 0 && drift < 0.25 ? static_cast<int>(one) : -1;
}

int CSampleRateConverter::Refill()
{
    const int64_t R = m_ringLength;
    const int64_t N = m_taps;
    // A rate ratio far above the ring length moves the centre past more
    // than one ring of input per output sample: keep moving and reading
    // until the taps fit, or until the centre has passed the last sample.
    while (m_centre + N / 2 >= R) {
        if ((m_flags & kFlagExhausted) && m_centre >= m_validEnd)
            return 0;
        std::memmove(m_ring.data(), m_ring.data() + (R - N), static_cast<size_t>(N) * sizeof(int16_t));
        m_centre -= R - N;
        m_validEnd -= R - N;
        int64_t w = N;
        while (!(m_flags & kFlagExhausted) && w < R) {
            const int64_t got = m_source->Read(m_ring.data() + w, R - w);
            if (got < 0 || got > R - w) {
                m_flags |= kFlagError;
                return -1;
            }
            if (got == 0) {
                m_flags |= kFlagExhausted;
                break;
            }
            w += got;
            m_validEnd += got;
        }
        std::fill(m_ring.begin() + w, m_ring.end(), int16_t{0});
        std::copy(m_ring.begin(), m_ring.end(), m_ringValues.begin());
    }
    if (!m_ringPairs.empty()) {
        const int64_t M = m_inputStep;
        const double* v = m_ringValues.data();
        double* pairs = m_ringPairs.data();
        for (int64_t i = 0; i < R; ++i) {
            pairs[2 * i] = v[i];
            pairs[2 * i + 1] = i + M < R ? v[i + M] : 0.0;
        }
    }
    return 0;
}

void CSampleRateConverter::SumPending()
{
    const int64_t N = m_taps;
    const int n = m_pendingCount;
    m_pendingCount = 0;
    if (n == kLanes) {
        // The sums side by side, each in the order of its taps: the
        // products of two taps are taken at once, then added one by one.
        typedef double Pair __attribute__((vector_size(16)));
        const double* h[kLanes];
        const double* x[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            h[j] = m_pending[j].h;
            x[j] = m_pending[j].x;
        }
        double y[kLanes] = {};
        int64_t k = 0;
        for (; k + 2 <= N; k += 2) {
#pragma GCC unroll 8
            for (int j = 0; j < kLanes; ++j) {
                Pair hp;
                Pair xp;
                std::memcpy(&hp, h[j] + k, sizeof hp);
                std::memcpy(&xp, x[j] + k, sizeof xp);
                const Pair p = hp * xp;
                y[j] += p[0];
                y[j] += p[1];
            }
        }
        for (; k < N; ++k) {
            for (int j = 0; j < kLanes; ++j)
                y[j] += h[j][k] * x[j][k];
        }
        for (int j = 0; j < kLanes; ++j)
            *m_pending[j].out = OutputSample(y[j]);
        return;
    }
    for (int j = 0; j < n; ++j) {
        const double* h = m_pending[j].h;
        const double* x = m_pending[j].x;
        double y = 0.0;
        for (int64_t k = 0; k < N; ++k)
            y += h[k] * x[k];
        *m_pending[j].out = OutputSample(y);
    }
}

int64_t CSampleRateConverter::Read(int16_t* buffer, int64_t count)
{
    if (buffer == nullptr || count < 0 || !(m_flags & kFlagSetUp) || (m_flags & kFlagError))
        return -1;
    if (m_flags & kFlagEnd)
        return 0;
    int64_t i = 0;
    while (i < count) {
        if (m_queueAt == m_queueEnd) {
            const int made = Produce();
            if (made < 0)
                return -1;
            if (made == 0) {
                m_flags |= kFlagEnd;
                return i;
            }
        }
        const int64_t n = std::min(count - i, m_queueEnd - m_queueAt);
        std::memcpy(buffer + i, m_queue.data() + m_queueAt, static_cast<size_t>(n) * sizeof(int16_t));
        m_queueAt += n;
        i += n;
    }
    return count;
}

int CSampleRateConverter::Produce()
{
    const int64_t N = m_taps;
    const int64_t L = m_phases;
    const bool table = (m_flags & kFlagTable) != 0;
    const bool rows = HasPhaseRows();
    // Phases share cache slots: a slot must not change under a pending sum.
    const bool sharedSlots = m_rows.empty() && m_cacheSlots > 0 && m_cacheSlots < L;
    const int64_t room = static_cast<int64_t>(m_queue.size());
    int16_t* out = m_queue.data();
    m_pendingCount = 0;
    int64_t made = 0;
    while (made < room) {
        if (m_centre + N / 2 >= m_ringLength) {
            // The pending sums read the ring: the ring moves for the next
            // stretch only.
            if (made > 0)
                break;
            if (Refill() != 0)
                return -1;
        }
        if (m_centre >= m_validEnd)
            break;

        const int64_t first = m_centre - N / 2 + 1;
        if (rows) {
            // The phase's slot about to take its coefficients must not be
            // under a pending sum.
            const int64_t slot = PhaseSlot(m_phase, m_visit);
            if (sharedSlots && m_cachedPhase[static_cast<size_t>(slot)] != m_phase) {
                const double* row = m_cache.data() + slot * N;
                for (int j = 0; j < m_pendingCount; ++j) {
                    if (m_pending[j].h == row) {
                        SumPending();
                        break;
                    }
                }
            }
            const double* h = PhaseCoefficients(m_phase, slot);
            const int pulse = m_rowPulse[static_cast<size_t>(slot)];
            const double* x = m_ringValues.data() + first;
            if (pulse >= 0) {
                out[made] = OutputSample(m_ring[static_cast<size_t>(first + pulse)]);
            } else if (!m_waiting.empty()) {
                PendWithTwin(h, x, out + made, slot);
            } else {
                m_pending[m_pendingCount++] = {h, x, out + made};
                if (m_pendingCount == kLanes)
                    SumPending();
            }
        } else {
            const int16_t* x = m_ring.data() + first;
            const int64_t a0 = -m_phase - (N / 2 - 1) * L;
            double y = 0.0;
            if (table) {
                const double h0 = 2 * m_cutoff;
                const float* h = m_table.data();
                for (int64_t k = 0; k < N; ++k) {
                    const int64_t a = a0 + k * L;
                    const double c = a == 0 ? h0 : h[(a < 0 ? -a : a) - 1];
                    y += c * x[k];
                }
            } else {
                for (int64_t k = 0; k < N; ++k)
                    y += Coefficient(a0 + k * L) * x[k];
            }
            out[made] = OutputSample(y);
        }
        ++made;

        m_phase += m_inputStep;
        m_centre += m_phase / L;
        m_phase %= L;
        if (++m_visit == L)
            m_visit = 0;
    }
    SumQuads();
    SumWaitingTwins();
    SumTwins();
    SumSingles();
    SumPending();
    m_queueAt = 0;
    m_queueEnd = made;
    return made > 0 ? 1 : 0;
}

void CSampleRateConverter::PendWithTwin(const double* h, const double* x, int16_t* out, int64_t slot)
{
    int32_t& waiting = m_waiting[static_cast<size_t>(slot)];
    if (waiting >= 0) {
        PendingSample& first = m_singles[static_cast<size_t>(waiting)];
        // The phase met again one period later: its inputs lie M further.
        if (first.x + m_inputStep == x) {
            const int64_t at = first.x - m_ringValues.data();
            const TwinSamples twin = {h, m_ringPairs.data() + 2 * at, first.out, out};
            first.out = nullptr;
            waiting = -1;
            PendTwin(twin, slot);
            return;
        }
    }
    if (m_singles.size() == m_singles.capacity())
        SumSingles();
    waiting = static_cast<int32_t>(m_singles.size());
    m_singles.push_back({h, x, out});
    m_singleSlots.push_back(slot);
}

void CSampleRateConverter::PendTwin(const TwinSamples& twin, int64_t slot)
{
    int32_t& waiting = m_waitingTwin[static_cast<size_t>(slot)];
    if (waiting >= 0) {
        TwinSamples& first = m_twinsWaiting[static_cast<size_t>(waiting)];
        // The pair of the same phase two periods later.
        if (first.x + 4 * m_inputStep == twin.x) {
            m_quads[m_quadCount][0] = first;
            m_quads[m_quadCount][1] = twin;
            ++m_quadCount;
            first.out = nullptr;
            waiting = -1;
            if (m_quadCount == kQuadLanes)
                SumQuads();
            return;
        }
    }
    if (m_twinsWaiting.size() == m_twinsWaiting.capacity())
        SumWaitingTwins();
    waiting = static_cast<int32_t>(m_twinsWaiting.size());
    m_twinsWaiting.push_back(twin);
    m_twinSlots.push_back(slot);
}

void CSampleRateConverter::AddTwin(const TwinSamples& twin)
{
    m_twins[m_twinCount++] = twin;
    if (m_twinCount == kTwinLanes)
        SumTwins();
}

void CSampleRateConverter::SumQuads()
{
    const int64_t N = m_taps;
    const int n = m_quadCount;
    m_quadCount = 0;
    if (n < kQuadLanes) {
        for (int j = 0; j < n; ++j) {
            AddTwin(m_quads[j][0]);
            AddTwin(m_quads[j][1]);
        }
        return;
    }
    // Four samples of a phase a lane, two pairs on the same coefficient.
    typedef double Pair __attribute__((vector_size(16)));
    const double* h[kQuadLanes];
    const double* a[kQuadLanes];
    const double* b[kQuadLanes];
    for (int j = 0; j < kQuadLanes; ++j) {
        h[j] = m_quads[j][0].h;
        a[j] = m_quads[j][0].x;
        b[j] = m_quads[j][1].x;
    }
    Pair ya[kQuadLanes] = {};
    Pair yb[kQuadLanes] = {};
    for (int64_t k = 0; k < N; ++k) {
#pragma GCC unroll 4
        for (int j = 0; j < kQuadLanes; ++j) {
            const double c = h[j][k];
            const Pair hp = {c, c};
            Pair xa;
            Pair xb;
            std::memcpy(&xa, a[j] + 2 * k, sizeof xa);
            std::memcpy(&xb, b[j] + 2 * k, sizeof xb);
            ya[j] += hp * xa;
            yb[j] += hp * xb;
        }
    }
    for (int j = 0; j < kQuadLanes; ++j) {
        *m_quads[j][0].out = OutputSample(ya[j][0]);
        *m_quads[j][0].later = OutputSample(ya[j][1]);
        *m_quads[j][1].out = OutputSample(yb[j][0]);
        *m_quads[j][1].later = OutputSample(yb[j][1]);
    }
}

void CSampleRateConverter::SumWaitingTwins()
{
    for (size_t j = 0; j < m_twinsWaiting.size(); ++j) {
        m_waitingTwin[static_cast<size_t>(m_twinSlots[j])] = -1;
        if (m_twinsWaiting[j].out != nullptr)
            AddTwin(m_twinsWaiting[j]);
    }
    m_twinsWaiting.clear();
    m_twinSlots.clear();
}

void CSampleRateConverter::SumTwins()
{
    const int64_t N = m_taps;
    const int n = m_twinCount;
    m_twinCount = 0;
    typedef double Pair __attribute__((vector_size(16)));
    if (n == kTwinLanes) {
        // Each lane holds the two samples of one phase, whose coefficients
        // are the same and whose inputs stand side by side in the pair
        // ring: one product of pairs and one sum of pairs a tap, each sum
        // still taken in the order of its taps.
        const double* h[kTwinLanes];
        const double* x[kTwinLanes];
        for (int j = 0; j < kTwinLanes; ++j) {
            h[j] = m_twins[j].h;
            x[j] = m_twins[j].x;
        }
        Pair y[kTwinLanes] = {};
        for (int64_t k = 0; k < N; ++k) {
#pragma GCC unroll 8
            for (int j = 0; j < kTwinLanes; ++j) {
                const double c = h[j][k];
                const Pair hp = {c, c};
                Pair xp;
                std::memcpy(&xp, x[j] + 2 * k, sizeof xp);
                y[j] += hp * xp;
            }
        }
        for (int j = 0; j < kTwinLanes; ++j) {
            *m_twins[j].out = OutputSample(y[j][0]);
            *m_twins[j].later = OutputSample(y[j][1]);
        }
        return;
    }
    for (int j = 0; j < n; ++j) {
        const double* h = m_twins[j].h;
        const double* x = m_twins[j].x;
        Pair y = {};
        for (int64_t k = 0; k < N; ++k) {
            const Pair hp = {h[k], h[k]};
            Pair xp;
            std::memcpy(&xp, x + 2 * k, sizeof xp);
            y += hp * xp;
        }
        *m_twins[j].out = OutputSample(y[0]);
        *m_twins[j].later = OutputSample(y[1]);
    }
}

void CSampleRateConverter::SumSingles()
{
    for (size_t j = 0; j < m_singles.size(); ++j) {
        m_waiting[static_cast<size_t>(m_singleSlots[j])] = -1;
        if (m_singles[j].out == nullptr)
            continue;
        m_pending[m_pendingCount++] = m_singles[j];
        if (m_pendingCount == kLanes)
            SumPending();
    }
    SumPending();
    m_singles.clear();
    m_singleSlots.clear();
}

int64_t CSampleRateConverter::ReadRaw(uint8_t* buffer, int64_t bytes)
{
    if (m_source == nullptr)
        return -1;
    return m_source->ReadRaw(buffer, bytes);
}
