#pragma once

#include "sound/channel_joiner.h"
#include "sound/channel_splitter.h"
#include "sound/sample_rate_converter.h"
#include "sound/sample_stream.h"

#include <cstdint>
#include <memory>

// Brings a mono or stereo sample stream (not owned; an AIFF reader in the
// import) to another sample rate: one converter behind a mono source; for
// stereo a splitter, a converter per channel and a joiner. Any other
// channel count leaves the chain unusable.
class CWaveImportChain : public CSampleStream
{
public:
    explicit CWaveImportChain(CSampleStream* source);
    ~CWaveImportChain() override;

    // Sets up every converter; 0, or -1 (the chain then has 0 channels).
    int SetOutputRate(uint32_t rate, int taps, int64_t largestTableL, int64_t largestTableLength);
    int64_t Read(int16_t* buffer, int64_t frames) override;
    // Releases every stage, last built first.
    void Close();

    bool IsStereo() const { return (m_flags & kFlagStereo) != 0; }

private:
    enum : uint32_t { kFlagStereo = 1u << 0 };

    uint32_t m_flags = 0;
    // In the order of building; released in reverse.
    std::unique_ptr<CChannelSplitter> m_splitter;
    std::unique_ptr<CSampleRateConverter> m_converter[2];
    std::unique_ptr<CChannelJoiner> m_joiner;
};
