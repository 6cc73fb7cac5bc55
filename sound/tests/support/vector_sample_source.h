#pragma once

// A sample stream over samples held by the test, for the converter and
// chain tests. It can hand out at most `limit` frames per read and fail
// once it has delivered `failAfter` frames.

#include "sound/sample_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class CVectorSampleSource : public CSampleStream
{
public:
    CVectorSampleSource(std::vector<int16_t> samples, uint32_t rate, int channels = 1)
        : m_samples(std::move(samples))
    {
        m_format.m_channels = static_cast<uint16_t>(channels);
        m_format.m_bits = 16;
        m_format.m_bytesPerSample = 2;
        m_format.m_bytesPerFrame = static_cast<uint16_t>(2 * channels);
        m_format.m_rate = rate;
        m_format.m_frames = channels > 0 ? static_cast<int64_t>(m_samples.size()) / channels : 0;
        m_format.m_dataBytes = 2 * static_cast<int64_t>(m_samples.size());
    }

    int64_t Read(int16_t* buffer, int64_t frames) override
    {
        if (m_failAfter >= 0 && m_delivered >= m_failAfter)
            return -1;
        const int64_t channels = m_format.m_channels;
        int64_t n = std::min(frames, m_format.m_frames - m_delivered);
        if (m_limit > 0)
            n = std::min(n, m_limit);
        if (n > 0)
            std::memcpy(buffer, m_samples.data() + m_delivered * channels, static_cast<size_t>(n * channels) * 2);
        m_delivered += n;
        ++m_reads;
        return n;
    }

    int64_t m_limit = 0;
    int64_t m_failAfter = -1;
    int64_t m_delivered = 0;
    int m_reads = 0;

private:
    std::vector<int16_t> m_samples;
};
