#include "sound/adpcm.h"

namespace {

constexpr int32_t kMinStep = 127;
constexpr int32_t kMaxStep = 24576;

// Step multipliers (x/256) by magnitude index.
constexpr int32_t kStepScale[8] = {230, 230, 230, 230, 307, 409, 512, 614};

// The step's limits, decided from the old step rather than from the product,
// so that the decision does not wait for the multiplication. Indices 0-3
// shrink the step and can only reach the lower limit, from a step below
// kClampFrom; indices 4-7 grow it and can only pass the upper limit, from a
// step of kClampFrom or more.
constexpr int32_t kClampTo[8] = {kMinStep, kMinStep, kMinStep, kMinStep, kMaxStep, kMaxStep, kMaxStep, kMaxStep};
constexpr int32_t kClampSign[8] = {0, 0, 0, 0, -1, -1, -1, -1};
constexpr int32_t ClampFrom(int j)
{
    if (j < 4)  // the least step whose product stays at kMinStep or above
        return (kMinStep * 256 + kStepScale[j] - 1) / kStepScale[j];
    // the least step whose product passes kMaxStep
    return ((kMaxStep + 1) * 256 + kStepScale[j] - 1) / kStepScale[j];
}
constexpr int32_t kClampFrom[8] = {ClampFrom(0), ClampFrom(1), ClampFrom(2), ClampFrom(3),
                                   ClampFrom(4), ClampFrom(5), ClampFrom(6), ClampFrom(7)};

constexpr int32_t PlainNextStep(int32_t step, int j)
{
    const int32_t s = (step * kStepScale[j]) >> 8;
    return s < kMinStep ? kMinStep : s > kMaxStep ? kMaxStep : s;
}

constexpr int32_t NextStep(int32_t step, uint32_t j)
{
    const int32_t product = (step * kStepScale[j]) >> 8;
    const bool clamp = ((step - kClampFrom[j]) ^ kClampSign[j]) < 0;
    return clamp ? kClampTo[j] : product;
}

// Every step the codec can hold, under index j: the same next step as the
// plain rule. One assertion per index, so that each evaluation stays within
// the compilers' default constant-evaluation limits (clang's counts steps
// per evaluation).
constexpr bool NextStepIsThePlainRule(uint32_t j)
{
    for (int32_t step = kMinStep; step <= kMaxStep; ++step)
        if (NextStep(step, j) != PlainNextStep(step, static_cast<int>(j)))
            return false;
    return true;
}
static_assert(NextStepIsThePlainRule(0));
static_assert(NextStepIsThePlainRule(1));
static_assert(NextStepIsThePlainRule(2));
static_assert(NextStepIsThePlainRule(3));
static_assert(NextStepIsThePlainRule(4));
static_assert(NextStepIsThePlainRule(5));
static_assert(NextStepIsThePlainRule(6));
static_assert(NextStepIsThePlainRule(7));

// All of 0 or all ones, from bit `bit` of `value`.
inline int32_t BitMask(uint32_t value, int bit)
{
    return -static_cast<int32_t>((value >> bit) & 1u);
}

inline int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    v = v < low ? low : v;
    return v > high ? high : v;
}

// The reconstruction rule, written without branches: the codes of real
// sound are unpredictable, and a mispredicted branch per bit cost more than
// the whole rule. The step is always positive, so its quotients by 2, 4 and
// 8 are plain shifts. Both the state and the result match the rule exactly.
inline int32_t Apply(int32_t& predictor, int32_t& step, uint32_t code)
{
    const int32_t st = step;
    const uint32_t j = code & 7u;
    int32_t delta = (st >> 3) + (st & BitMask(j, 2)) + ((st >> 1) & BitMask(j, 1)) + ((st >> 2) & BitMask(j, 0));
    const int32_t negative = BitMask(code, 3);
    delta = (delta ^ negative) - negative;
    predictor = Clamp(predictor + delta, -32768, 32767);
    step = NextStep(st, j);
    return predictor;
}

// The code of one sample: the sign of its difference from the prediction
// and the quotient of the magnitude by a quarter step, at most 7. The
// quotient is counted by comparisons with its multiples, which do not wait
// for a divider.
inline uint32_t Quantise(int32_t sample, int32_t predictor, int32_t step)
{
    const int32_t d = sample - predictor;
    const int32_t negative = d >> 31;
    const int32_t a = (d ^ negative) - negative;
    const int32_t q = step >> 2;  // at least 31, the step never drops below 127
    const uint32_t j = static_cast<uint32_t>(a >= q) + static_cast<uint32_t>(a >= 2 * q) +
                       static_cast<uint32_t>(a >= 3 * q) + static_cast<uint32_t>(a >= 4 * q) +
                       static_cast<uint32_t>(a >= 5 * q) + static_cast<uint32_t>(a >= 6 * q) +
                       static_cast<uint32_t>(a >= 7 * q);
    return j | (static_cast<uint32_t>(negative) & 8u);
}

} // namespace

void CAdpcmCodec::Reset()
{
    m_predictor = 0;
    m_step = kMinStep;
}

int32_t CAdpcmCodec::Reconstruct(uint8_t code)
{
    return Apply(m_predictor, m_step, code);
}

void CAdpcmCodec::PutCode(uint8_t codes[], int index, uint8_t code)
{
    uint8_t& b = codes[index / 2];
    if (index % 2 == 0)
        b = code & 0x0F;
    else
        b = static_cast<uint8_t>((b & 0x0F) | ((code & 0x0F) << 4));
}

void CAdpcmCodec::Encode(const int16_t samples[], uint8_t codes[], int count)
{
    // The state in locals, so that it stays in registers; two codes make a
    // byte, the even one in the low nibble.
    int32_t predictor = m_predictor;
    int32_t step = m_step;
    int i = 0;
    for (; i + 1 < count; i += 2) {
        const uint32_t low = Quantise(samples[i], predictor, step);
        Apply(predictor, step, low);
        const uint32_t high = Quantise(samples[i + 1], predictor, step);
        Apply(predictor, step, high);
        codes[i / 2] = static_cast<uint8_t>(low | (high << 4));
    }
    // An odd count leaves the last byte's high nibble 0.
    if (i < count) {
        const uint32_t low = Quantise(samples[i], predictor, step);
        Apply(predictor, step, low);
        codes[i / 2] = static_cast<uint8_t>(low);
    }
    m_predictor = predictor;
    m_step = step;
}

void CAdpcmCodec::Decode(const uint8_t codes[], int16_t samples[], int byteCount)
{
    int32_t predictor = m_predictor;
    int32_t step = m_step;
    for (int i = 0; i < byteCount; ++i) {
        const uint32_t byte = codes[i];
        samples[2 * i] = static_cast<int16_t>(Apply(predictor, step, byte & 0x0Fu));
        samples[2 * i + 1] = static_cast<int16_t>(Apply(predictor, step, byte >> 4));
    }
    m_predictor = predictor;
    m_step = step;
}

void AdpcmDecode(const uint8_t codes[], int16_t samples[], int byteCount)
{
    CAdpcmCodec codec;
    codec.Decode(codes, samples, byteCount);
}
