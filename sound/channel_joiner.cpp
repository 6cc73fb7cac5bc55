/*
 * Builds a stereo stream by reading each side in turn into one scratch buffer and spreading it
 * over the even and odd slots of the caller's buffer; both source streams must outlive the joiner.
 */
#include "sound/channel_joiner.h"

#include <algorithm>
#include <cstddef>
#include <new>

CChannelJoiner::CChannelJoiner(CSampleStream* left, CSampleStream* right) : m_left(left), m_right(right)
{
    const SampleFormat& l = left->GetFormat();
    const SampleFormat& r = right->GetFormat();
    m_format.m_channels = 2;
    m_format.m_bits = l.m_bits;
    m_format.m_bytesPerSample = l.m_bytesPerSample;
    m_format.m_bytesPerFrame = static_cast<uint16_t>(2 * l.m_bytesPerSample);
    m_format.m_rate = l.m_rate;
    m_format.m_dataPosition = l.m_dataPosition;
    m_format.m_dataBytes = 2 * std::min(l.m_dataBytes, r.m_dataBytes);
    m_format.m_frames = std::min(l.m_frames, r.m_frames);
}

int64_t CChannelJoiner::Read(int16_t* buffer, int64_t frames)
{
    if (buffer == nullptr || frames < 0)
        return -1;
    try {
        // At least one element, so data() is non-null even for 0 frames; CAiffReader::Read, for
        // one, refuses a null buffer.
        if (static_cast<int64_t>(m_scratch.size()) < std::max<int64_t>(frames, 1))
            m_scratch.resize(static_cast<size_t>(std::max<int64_t>(frames, 1)));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const int64_t left = m_left->Read(m_scratch.data(), frames);
    if (left < 0 || left > frames)
        return -1;
    for (int64_t i = 0; i < left; ++i)
        buffer[2 * i] = m_scratch[static_cast<size_t>(i)];
    // Asks for no more than the left side gave: with 4 left and 3 right samples the answer is 3
    // frames.
    const int64_t right = m_right->Read(m_scratch.data(), left);
    if (right < 0 || right > left)
        return -1;
    for (int64_t i = 0; i < right; ++i)
        buffer[2 * i + 1] = m_scratch[static_cast<size_t>(i)];
    return right;
}
