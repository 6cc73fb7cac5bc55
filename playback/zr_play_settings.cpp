/*
 * Keeps the language, the RAM count and the output rate within their bounds and packs all the
 * settings into the block the library reads, where bytes 0 to 3 and 17 to 19 stay zero.
 */
#include "playback/zr_play_settings.h"

#include <limits>

namespace {

// Shifting the value out byte by byte gives the same order on any host: 32000 is 0x7D00 and is
// stored as 00 7D 00 00.
void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

void CZrPlaySettings::SetDeviceProfile(uint8_t kind, uint8_t a, uint8_t b, uint8_t c)
{
    m_profileKind = kind;
    m_profileA = a;
    m_profileB = b;
    m_profileC = c;
}

int CZrPlaySettings::SetLanguage(int32_t language)
{
    if (language < 0 || language > 2) return 0;
    m_language = language;
    return 1;
}

void CZrPlaySettings::AddRamInUse(uint32_t bytes)
{
    // The sum stops at the 32-bit maximum, since a wrapped count would make a full chip look
    // nearly empty.
    const uint32_t room = std::numeric_limits<uint32_t>::max() - m_ramInUse;
    m_ramInUse = bytes > room ? std::numeric_limits<uint32_t>::max() : m_ramInUse + bytes;
}

void CZrPlaySettings::SubtractRamInUse(uint32_t bytes)
{
    m_ramInUse = bytes >= m_ramInUse ? 0 : m_ramInUse - bytes;
}

void CZrPlaySettings::SetOutputRate(int32_t rate)
{
    switch (rate) {
    case 22050:
    case 32000:
    case 44100:
    case 48000:
        m_outputRate = rate;
        break;
    default:
        m_outputRate = 32000;
        break;
    }
}

CZrPlaySettings::Block CZrPlaySettings::ToBlock() const
{
    Block b{};
    PutLE32(&b[4], uint32_t(m_type));
    b[8] = m_chip;
    b[9] = m_generation;
    b[10] = m_profileKind;
    b[11] = m_profileA;
    b[12] = m_profileB;
    b[13] = m_profileC;
    b[14] = m_modeSetting;
    b[15] = m_streamPcmReserve;
    b[16] = m_masterVolume;
    PutLE32(&b[20], uint32_t(m_language));
    PutLE32(&b[24], m_ramInUse);
    PutLE32(&b[28], uint32_t(m_outputRate));
    return b;
}
