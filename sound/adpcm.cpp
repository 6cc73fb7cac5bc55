#include "sound/adpcm.h"

namespace {

constexpr int32_t kMinStep = 127;
constexpr int32_t kMaxStep = 24576;

// Step multipliers (x/256) by magnitude index.
constexpr int32_t kStepScale[8] = {230, 230, 230, 230, 307, 409, 512, 614};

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
    step = Clamp((st * kStepScale[j]) >> 8, kMinStep, kMaxStep);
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
