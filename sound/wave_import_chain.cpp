/*
 * Pulls 16-bit samples through stages that the constructor links by raw pointers, each later stage
 * reading from the one before it. SetOutputRate prepares the converters and then puts the
 * resulting rate and length into m_format. A channel count of 0 there marks the chain as unusable:
 * Read and SetOutputRate refuse to work on it, and Close leaves the chain in that state.
 */
#include "sound/wave_import_chain.h"

CWaveImportChain::CWaveImportChain(CSampleStream* source)
{
    if (source == nullptr)
        return;
    if (source->GetChannels() == 1) {
        m_converter[0] = std::make_unique<CSampleRateConverter>(source);
        m_format = m_converter[0]->GetFormat();
    } else if (source->GetChannels() == 2) {
        m_splitter = std::make_unique<CChannelSplitter>(source);
        m_converter[0] = std::make_unique<CSampleRateConverter>(m_splitter->GetChannel(0));
        m_converter[1] = std::make_unique<CSampleRateConverter>(m_splitter->GetChannel(1));
        m_joiner = std::make_unique<CChannelJoiner>(m_converter[0].get(), m_converter[1].get());
        m_flags |= kFlagStereo;
        m_format = m_joiner->GetFormat();
    }
}

CWaveImportChain::~CWaveImportChain()
{
    Close();
}

int CWaveImportChain::SetOutputRate(uint32_t rate, int taps, int64_t largestTableL, int64_t largestTableLength)
{
    if (!m_converter[0] || m_format.m_channels == 0)
        return -1;
    // The second converter exists in stereo alone, hence the IsStereo test. A failure lasts: with
    // 0 channels, the next call returns -1 too.
    if (m_converter[0]->Setup(rate, taps, largestTableL, largestTableLength) != 0
        || (IsStereo() && m_converter[1]->Setup(rate, taps, largestTableL, largestTableLength) != 0)) {
        m_format.m_channels = 0;
        return -1;
    }
    m_format.m_rate = m_converter[0]->GetRate();
    m_format.m_frames = m_converter[0]->GetFrames();
    // Two bytes a sample: 1000 stereo frames make 2 * 1000 * 2 = 4000.
    m_format.m_dataBytes = static_cast<int64_t>(m_format.m_channels) * m_format.m_frames * 2;
    m_format.m_dataPosition = 0;
    return 0;
}

int64_t CWaveImportChain::Read(int16_t* buffer, int64_t frames)
{
    if (m_format.m_channels == 0)
        return -1;
    if (IsStereo())
        return m_joiner->Read(buffer, frames);
    if (!m_converter[0])
        return -1;
    return m_converter[0]->Read(buffer, frames);
}

void CWaveImportChain::Close()
{
    m_joiner.reset();
    m_converter[1].reset();
    m_converter[0].reset();
    m_splitter.reset();
    m_format.m_channels = 0;
    m_flags = 0;
}
