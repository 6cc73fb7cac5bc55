/*
 * Lets two mono streams share one stereo source. A read of channel 0 appends interleaved frames to
 * a common buffer, and channel 1 later takes its half from there, each side keeping its own
 * position.
 */
#include "sound/channel_splitter.h"

#include <cstddef>
#include <new>

void CSplitChannelStream::Attach(CChannelSplitter* splitter, int channel, const SampleFormat& format)
{
    m_splitter = splitter;
    m_channel = channel;
    m_format = format;
}

int64_t CSplitChannelStream::Read(int16_t* buffer, int64_t frames)
{
    return m_splitter->ReadChannel(m_channel, buffer, frames);
}

CChannelSplitter::CChannelSplitter(CSampleStream* source) : m_source(source)
{
    const SampleFormat& in = source->GetFormat();
    SampleFormat half;
    half.m_channels = 1;
    half.m_bits = in.m_bits;
    half.m_bytesPerSample = in.m_bytesPerSample;
    half.m_bytesPerFrame = in.m_bytesPerSample;
    half.m_rate = in.m_rate;
    half.m_dataBytes = in.m_dataBytes / 2;
    half.m_dataPosition = in.m_dataPosition;
    half.m_frames = in.m_frames;
    // Both streams point back at this object, so it must stay at its address while they are in
    // use.
    m_channels[0].Attach(this, 0, half);
    m_channels[1].Attach(this, 1, half);
}

int64_t CChannelSplitter::ReadChannel(int channel, int16_t* buffer, int64_t n)
{
    if (buffer == nullptr || n < 0 || channel < 0 || channel > 1)
        return -1;
    if (channel == 0) {
        // Channel 0 has always caught up here, so channel 1 decides: if it took 60 of 100 frames,
        // the buffer stays and new frames go in from sample 200.
        if (m_position[0] >= m_count && m_position[1] >= m_count) {
            m_count = 0;
            m_position[0] = 0;
            m_position[1] = 0;
        }
        try {
            const int64_t need = 2 * (m_count + n) + 2;
            if (static_cast<int64_t>(m_frames.size()) < need)
                m_frames.resize(static_cast<size_t>(need));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        const int64_t got = m_source->Read(m_frames.data() + 2 * m_count, n);
        if (got < 0 || got > n)
            return -1;
        m_count += got;
    }
    int64_t& pos = m_position[channel];
    // Frame 3 of channel 1 is sample 2 * 3 + 1 = 7 of the buffer. With nothing left for channel 1
    // the answer is 0.
    int64_t copied = 0;
    while (copied < n && pos < m_count)
        buffer[copied++] = m_frames[static_cast<size_t>(2 * pos++ + channel)];
    return copied;
}
