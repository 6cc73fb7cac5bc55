#pragma once

#include "sound/sample_stream.h"

#include <cstdint>
#include <vector>

class CChannelSplitter;

// One channel of a stereo stream as a mono stream.
class CSplitChannelStream : public CSampleStream
{
public:
    int64_t Read(int16_t* buffer, int64_t frames) override;

private:
    friend class CChannelSplitter;
    CSplitChannelStream() = default;
    void Attach(CChannelSplitter* splitter, int channel, const SampleFormat& format);

    CChannelSplitter* m_splitter = nullptr;
    int m_channel = 0;
};

// Splits a stereo stream (not owned) into two mono streams. Channel 0 pulls
// the source and buffers the frames; channel 1 only takes what channel 0
// has buffered, so channel 0 must be read first. The buffer is emptied
// once both channels have taken everything in it.
class CChannelSplitter
{
public:
    explicit CChannelSplitter(CSampleStream* source);
    CChannelSplitter(const CChannelSplitter&) = delete;
    CChannelSplitter& operator=(const CChannelSplitter&) = delete;

    CSampleStream* GetChannel(int channel) { return &m_channels[channel & 1]; }

    // Up to n samples of a channel; -1 when the source fails.
    int64_t ReadChannel(int channel, int16_t* buffer, int64_t n);

private:
    CSampleStream* m_source;
    std::vector<int16_t> m_frames;  // interleaved; its size / 2 is the capacity
    int64_t m_count = 0;            // frames buffered
    int64_t m_position[2] = {0, 0}; // per channel, in frames
    CSplitChannelStream m_channels[2];
};
