#include "sound/adpcm.h"

namespace {

constexpr int32_t kMinStep = 127;
constexpr int32_t kMaxStep = 24576;

// Step multipliers (x/256) by magnitude index.
constexpr int32_t kStepScale[8] = {230, 230, 230, 230, 307, 409, 512, 614};

} // namespace

void CAdpcmCodec::Reset()
{
    m_predictor = 0;
    m_step = kMinStep;
}

int32_t CAdpcmCodec::Reconstruct(uint8_t code)
{
    const int32_t step = m_step;
    const int j = code & 7;
    int32_t delta = step / 8;
    if (j & 4) delta += step;
    if (j & 2) delta += step / 2;
    if (j & 1) delta += step / 4;

    int32_t p = (code & 8) ? m_predictor - delta : m_predictor + delta;
    if (p < -32768) p = -32768;
    if (p > 32767) p = 32767;
    m_predictor = p;

    int32_t s = (step * kStepScale[j]) >> 8;
    if (s < kMinStep) s = kMinStep;
    if (s > kMaxStep) s = kMaxStep;
    m_step = s;
    return p;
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
    for (int i = 0; i < count; ++i) {
        const int32_t d = static_cast<int32_t>(samples[i]) - m_predictor;
        const uint8_t sign = d < 0 ? 8 : 0;
        const int32_t a = d < 0 ? -d : d;
        const int32_t q = m_step / 4;  // at least 31, the step never drops below 127
        int32_t j = a / q;
        if (j > 7) j = 7;
        const uint8_t code = static_cast<uint8_t>(sign | j);
        Reconstruct(code);
        PutCode(codes, i, code);
    }
    // An odd count leaves the last byte's high nibble 0: PutCode of the even
    // position already cleared it.
}

void AdpcmDecode(const uint8_t codes[], int16_t samples[], int byteCount)
{
    CAdpcmCodec state;
    for (int i = 0; i < byteCount; ++i) {
        samples[2 * i] = static_cast<int16_t>(state.Reconstruct(codes[i] & 0x0F));
        samples[2 * i + 1] = static_cast<int16_t>(state.Reconstruct(codes[i] >> 4));
    }
}
