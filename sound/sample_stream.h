#pragma once

#include <cstdint>

// What a sample stream delivers and where its data lies.
struct SampleFormat
{
    uint16_t m_channels = 0;        // 0 marks a stream that failed to open
    uint16_t m_bits = 0;            // bits per sample of the underlying data
    uint16_t m_bytesPerSample = 0;  // (bits + 7) / 8
    uint16_t m_bytesPerFrame = 0;   // channels x bytes per sample
    uint32_t m_rate = 0;            // sample rate in Hz
    int64_t m_dataBytes = 0;        // size of the sample data
    int64_t m_dataPosition = 0;     // byte offset of the data in the underlying stream
    int64_t m_frames = 0;           // number of sample frames
};

// A pull stream of 16-bit samples. Stereo frames come interleaved, left
// first. Read answers the frames delivered, 0 at the end and -1 on error.
class CSampleStream
{
public:
    CSampleStream() = default;
    virtual ~CSampleStream() = default;
    CSampleStream(const CSampleStream&) = delete;
    CSampleStream& operator=(const CSampleStream&) = delete;

    virtual int64_t Read(int16_t* buffer, int64_t frames) = 0;
    virtual int64_t ReadRaw(uint8_t*, int64_t) { return -1; }
    virtual int Rewind() { return -1; }
    virtual int SeekFrame(int64_t) { return 0; }

    const SampleFormat& GetFormat() const { return m_format; }
    int GetChannels() const { return m_format.m_channels; }
    uint32_t GetRate() const { return m_format.m_rate; }
    int64_t GetFrames() const { return m_format.m_frames; }

protected:
    SampleFormat m_format;
};
