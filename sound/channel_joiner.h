#pragma once

#include "sound/sample_stream.h"

#include <cstdint>
#include <vector>

// Interleaves two mono streams (not owned) into one stereo stream, left
// first. Each read takes up to n samples from the left stream, then as many
// from the right, and answers the right stream's count.
class CChannelJoiner : public CSampleStream
{
public:
    CChannelJoiner(CSampleStream* left, CSampleStream* right);

    int64_t Read(int16_t* buffer, int64_t frames) override;

private:
    CSampleStream* m_left;
    CSampleStream* m_right;
    std::vector<int16_t> m_scratch;
};
