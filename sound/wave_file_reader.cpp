#include "sound/wave_file_reader.h"

#include "core/errors.h"
#include "sound/adpcm.h"

#include <cstddef>
#include <new>

CWaveFileReader::CWaveFileReader() = default;
CWaveFileReader::~CWaveFileReader() = default;

void CWaveFileReader::Clear()
{
    m_channel[0] = {};
    m_channel[1] = {};
    m_format = 0;
    m_sampleRate = 0;
    m_channelCount = 1;
}

int CWaveFileReader::SetSourceImage(const uint8_t* data, uint32_t size, int format)
{
    try {
        if (data && size)
            m_channel[0].assign(data, data + size);
        else
            m_channel[0].clear();
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    m_format = static_cast<uint8_t>(format);
    return 1;
}

bool CWaveFileReader::ConvertSourceImage()
{
    const std::vector<uint8_t>& in = m_channel[0];
    if (in.empty()) return false;
    try {
        std::vector<uint8_t> out;
        switch (m_format) {
        case 0: {
            if (in.size() > static_cast<size_t>(INT32_MAX / 2)) return false;
            const int bytes = static_cast<int>(in.size());
            std::vector<int16_t> samples(2 * in.size());
            AdpcmDecode(in.data(), samples.data(), bytes);
            out.resize(2 * samples.size());
            for (size_t i = 0; i < samples.size(); ++i) {
                const uint16_t s = static_cast<uint16_t>(samples[i]);
                out[2 * i] = static_cast<uint8_t>(s >> 8);
                out[2 * i + 1] = static_cast<uint8_t>(s);
            }
            break;
        }
        case 2:
        case 3: {
            const uint8_t flip = m_format == 2 ? 0x80 : 0x00;
            out.resize(2 * in.size());
            for (size_t i = 0; i < in.size(); ++i) {
                out[2 * i] = static_cast<uint8_t>(in[i] ^ flip);  // sample x 256
                out[2 * i + 1] = 0;
            }
            break;
        }
        case 100:
            out = in;
            break;
        default:
            return false;
        }
        m_channel[0] = std::move(out);
        m_loopStart = 0;
        m_loopEnd = 0;
        return true;
    } catch (...) {
        return false;
    }
}

bool CWaveFileReader::ConvertSourceImageRange(double)
{
    return false;
}

bool CWaveFileReader::ConvertToStoredFormat()
{
    const std::vector<uint8_t>& in = m_channel[0];
    if (in.empty() || in.size() % 2 != 0) return false;
    if (m_format != 0 && m_format != 2 && m_format != 3) return false;
    try {
        const size_t count = in.size() / 2;
        std::vector<uint8_t> out;
        if (m_format == 0) {
            if (count > static_cast<size_t>(INT32_MAX - 1)) return false;
            std::vector<int16_t> samples(count);
            for (size_t i = 0; i < count; ++i)
                samples[i] = static_cast<int16_t>(static_cast<uint16_t>((in[2 * i] << 8) | in[2 * i + 1]));
            out.resize((count + 1) / 2);
            CAdpcmCodec codec;
            codec.Encode(samples.data(), out.data(), static_cast<int>(count));
            m_loopStart = m_loopEnd = static_cast<uint32_t>(2 * out.size());
        } else {
            const uint8_t flip = m_format == 2 ? 0x80 : 0x00;
            out.resize(count);
            for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(in[2 * i] ^ flip);
            m_loopStart = m_loopEnd = static_cast<uint32_t>(out.size());
        }
        m_channel[0] = std::move(out);
        return true;
    } catch (...) {
        return false;
    }
}

const uint8_t* CWaveFileReader::GetChannelData(int channel) const
{
    if (channel < 0 || channel > 1 || m_channel[channel].empty()) return nullptr;
    return m_channel[channel].data();
}

uint32_t CWaveFileReader::GetChannelSize(int channel) const
{
    if (channel < 0 || channel > 1) return 0;
    return static_cast<uint32_t>(m_channel[channel].size());
}
