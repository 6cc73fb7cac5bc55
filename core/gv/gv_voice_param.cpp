/*
 * Keeps a voice's parameter block as raw bytes and converts values to and from them at fixed
 * offsets. Setters encode straight into the block, so loading and writing are plain byte copies
 * with no separate decoded state. Pitch is stored as 14-bit cents, and the frequency methods
 * convert through that value.
 */
#include "core/gv/gv_voice_param.h"

#include "core/chunks/byte_stream.h"
#include "core/chunks/chunk_buffer.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kWideOffset = 1;
constexpr int kNarrowOffset = 19;
constexpr int kPlainOffset = 27;
constexpr int kPitchOffset = 35;
constexpr int kFlagOffset = 37;

} // namespace

void CGvVoiceParam::Reset()
{
    std::memset(m_block, 0, sizeof m_block);
    SetWide(1, 0);
    // The default of 48001 lies above the 48000 limit in SetPitchHz, so this stores the top pitch,
    // 16383.
    SetPitchHz(GetGvDefaultPitchFrequency());
    for (int i = 2; i <= 9; ++i) SetWide(i, 0);
    for (int i = 1; i <= 8; ++i) SetNarrow(i, 0);
    for (int i = 1; i <= 8; ++i) SetPlain(i, 0);
    SetFlag(1);
}

int CGvVoiceParam::Load(const uint8_t* data, size_t length)
{
    if (!data || (length != sizeof m_block && length != static_cast<size_t>(GetGvVoiceParamOldSize()))) return 0;
    std::memcpy(m_block, data, length);
    return 1;
}

int CGvVoiceParam::Write(CByteStream& stream) const
{
    try {
        stream.Write(m_block, sizeof m_block);
    } catch (int) {
        return 0;
    }
    return 1;
}

int CGvVoiceParam::Write(CChunkBuffer& buffer) const
{
    try {
        buffer.Append(m_block, sizeof m_block);
    } catch (int) {
        return 0;
    }
    return 1;
}

int CGvVoiceParam::SetWide(int number, int value)
{
    if (number < 1 || number > 9) return 1;
    // Subtracting the negative bias shifts the range to 0..16383: value 0 becomes 8192, stored as
    // low byte 0 and high byte 64.
    const int stored = value - GetGvWideBias();
    uint8_t* p = m_block + kWideOffset + 2 * (number - 1);
    p[0] = static_cast<uint8_t>(stored & 0x7F);
    p[1] = static_cast<uint8_t>(stored >> 7 & 0x7F);
    return 1;
}

int CGvVoiceParam::SetNarrow(int number, int value)
{
    if (number < 1 || number > 8) return 1;
    m_block[kNarrowOffset + number - 1] = static_cast<uint8_t>(value - GetGvNarrowBias());
    return 1;
}

int CGvVoiceParam::SetPlain(int number, int value)
{
    if (number < 1 || number > 8) return 1;
    m_block[kPlainOffset + number - 1] = static_cast<uint8_t>(value);
    return 1;
}

int CGvVoiceParam::SetFlag(int value)
{
    m_block[kFlagOffset] = static_cast<uint8_t>(value);
    return 1;
}

int CGvVoiceParam::SetPitch14(int value)
{
    m_block[kPitchOffset] = static_cast<uint8_t>(value & 0x7F);
    m_block[kPitchOffset + 1] = static_cast<uint8_t>(value >> 7 & 0x7F);
    return 1;
}

unsigned CGvVoiceParam::GetPitchHz() const
{
    // 1200 cents make an octave, so 6900 gives 880 Hz.
    const double v = GetPitch14();
    return static_cast<unsigned>(440.0 * std::exp(std::log(2.0) * (v - 5700.0) / 1200.0) + 0.5);
}

int CGvVoiceParam::SetPitchHz(unsigned hz)
{
    if (hz > 48000) return SetPitch14(GetGvPitchMax());
    // log(0) is not evaluated: 0 Hz is simply below the scale.
    if (hz == 0) return SetPitch14(0);
    // The extra 0.5 makes the truncation below round to the nearest cent; 440 Hz gives 5700.5 and
    // so 5700.
    const double c = std::log(hz / 440.0) / std::log(2.0) * 1200.0 + 5700.5;
    const long cents = static_cast<long>(c);  // toward zero
    return SetPitch14(cents < 0 ? 0 : static_cast<int>(cents));
}
