#pragma once
#include <cstdint>
#include <vector>

// Turns a stored wave into 16-bit samples and back. Holds up to two channels
// of data with a format code: 0 4-bit ADPCM, 1 16-bit signed big-endian,
// 2 8-bit offset binary, 3 8-bit signed, 100 16-bit big-endian unconverted.
//
// This reader knows stored images only: loading sound files and building a
// resampled image are not part of it yet (ConvertSourceImageRange refuses).
class CWaveFileReader {
public:
    CWaveFileReader();
    virtual ~CWaveFileReader();
    CWaveFileReader(const CWaveFileReader&) = delete;
    CWaveFileReader& operator=(const CWaveFileReader&) = delete;

    // Frees both channels; format 0, rate 0, one channel (loop points stay).
    void Clear();

    // Channel 0 becomes a copy of the bytes, held in the format code. Returns
    // 1; throws -108 when the copy cannot be allocated.
    int SetSourceImage(const uint8_t* data, uint32_t size, int format);

    // Replaces channel 0 by 16-bit big-endian samples decoded from its format
    // (0: two samples per byte; 2 and 3: each byte x 256, format 2 with its
    // sign bit flipped first; 100: unchanged). Loop points become 0, the
    // format code stays. False when channel 0 is empty or the format is
    // another one.
    bool ConvertSourceImage();

    // Resampling a stored wave to another rate: not available in this reader,
    // always false and channel 0 unchanged.
    bool ConvertSourceImageRange(double sampleRate);

    // Encodes channel 0, 16-bit big-endian samples, into the format code
    // (0 4-bit ADPCM from a fresh codec, 2 high byte with flipped sign bit,
    // 3 high byte) and replaces channel 0 with the result; both loop points
    // become the sample count of the result. False for an empty or odd-sized
    // channel 0 and for any other format.
    bool ConvertToStoredFormat();

    const uint8_t* GetChannelData(int channel) const;
    uint32_t GetChannelSize(int channel) const;
    int GetChannelCount() const { return m_channelCount; }
    int GetFormat() const { return m_format; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint32_t GetLoopStart() const { return m_loopStart; }
    uint32_t GetLoopEnd() const { return m_loopEnd; }

private:
    uint8_t m_format = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_loopStart = 0;
    uint32_t m_loopEnd = 0;
    std::vector<uint8_t> m_channel[2];
    uint8_t m_channelCount = 1;
};
