#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Loop points as sample positions, filled from the markers of an AIFF image.
struct AiffLoopRecord {
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

// 80-bit extended number of the AIFF rate field: sign, 15-bit exponent biased
// by 16383, 64-bit mantissa with an explicit integer bit, big-endian.
void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

// Works on a whole AIFF file held in memory. Reading: parses the image and
// converts its samples into the chip's formats (4-bit ADPCM, 8-bit, 16-bit as
// stored), with the loop points of its markers and the playback rate of its
// instrument chunk. Writing: turns raw wave data into a minimal mono 16-bit
// AIFF image or into bare 16-bit big-endian samples.
//
// A working object made on the stack for one conversion; it borrows the
// input, the output buffer and the loop record.
class CAiffImage {
public:
    // Inputs larger than this are refused: every result size must fit a
    // signed 32-bit count with room to spare (6 x this plus a header).
    static constexpr uint32_t kMaxInputSize = 0x10000000;

    CAiffImage() = default;

    // Cursor at the input, base note 60, result size 0, loop record zeroed.
    // Six times the input size of output room suffices for every conversion.
    void Attach(const uint8_t* input, uint32_t inputSize, uint8_t* output, int32_t outputCapacity,
                AiffLoopRecord* loop);

    // 0 with the cursor on the first sample frame; -1 when the image is not
    // an acceptable AIFF, -2 when it is cut short.
    int Parse();
    // Bit 1 stereo, bit 0 16-bit; 0x80000000 added when parsing fails or the
    // layout is not 1 or 2 channels of 8 or 16 bits. The cursor stays put.
    uint32_t GetFormatFlags();
    // The integer part of rate x 2^((60 - base note) / 12); -1 when that is
    // not a number from 1 to 2^32 - 1.
    int64_t GetPlaybackRate() const;

    // Reading conversions: the result size in bytes, negative on failure
    // (the parse result, or -1 when the image is not of the source layout
    // the conversion reads or the output cannot hold the result).
    int32_t MonoToAdpcm();
    int32_t StereoChannelToAdpcm(int channel);  // 0 left, 1 right
    int32_t StereoToAdpcm();
    int32_t CopyMono16();
    int32_t MonoTo8Bit(bool offsetBinary);
    int32_t StereoChannelTo8Bit(int channel);
    int32_t StereoTo8Bit();
    int32_t CopyMono8();
    int32_t StereoChannel8Bit(int channel);
    int32_t CopyStereo8();

    // Writing conversions: the input is raw wave data. They stop writing when
    // the output is full and still report the full size; -1 only for an
    // input above kMaxInputSize.
    int32_t AdpcmToRaw16();
    int32_t Pcm8ToRaw16();
    int32_t AdpcmToAiff(double sampleRate);
    int32_t Pcm8ToAiff(double sampleRate);
    int32_t Pcm16ToAiff(double sampleRate);

    int32_t GetResultSize() const { return m_resultSize; }
    uint16_t GetChannels() const { return m_channels; }
    uint32_t GetFrames() const { return m_frames; }
    uint16_t GetBits() const { return m_bits; }
    double GetSampleRate() const { return m_sampleRate; }
    uint8_t GetBaseNote() const { return m_baseNote; }

    // Byte access. The reads answer false, reading nothing, at the end.
    bool ReadByte(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadChunkHeader(char id[4], uint32_t& size);
    void Rewind() { m_cursor = 0; }
    void WriteByte(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteHeader();

private:
    enum class Layout { Mono8, Stereo8, Mono16, Stereo16 };

    // Rewinds, parses and checks that the image holds `layout`; 0 or the
    // failure result.
    int32_t Prepare(Layout layout);
    bool HasRoom(size_t resultSize) const;
    // Sample i (in frame order, channels interleaved) of a 16-bit image,
    // counted from the cursor.
    int16_t Sample16(size_t index) const;
    // Accounts for a result written at the output and applies the default
    // loop when no markers gave one.
    int32_t Finish(size_t resultSize, bool defaultLoop, uint32_t loopValue);
    static constexpr int kNoChannel = -1;
    // One converter: prepares `layout`, checks `channel` (0 or 1, unless
    // kNoChannel), checks the room for the result of `sizeOf` the frame
    // count, lets `fill` write it and finishes; with `loopPerByte` non-zero
    // the default loop is that many times the result size.
    template <class Fill>
    int32_t Convert(Layout layout, int channel, size_t (*sizeOf)(size_t frames), uint32_t loopPerByte, Fill fill);
    // Codes one channel of the 16-bit samples (every `stride`-th from
    // `first`, m_frames of them) from a fresh state into (m_frames + 1) / 2
    // bytes at `codes`.
    void CodeChannel16(size_t stride, size_t first, uint8_t* codes) const;
    // Writes the AIFF header for `frames` 16-bit mono frames, then lets
    // `samples` write them.
    template <class Samples>
    int32_t ToAiff(uint32_t frames, double sampleRate, Samples samples);
    int ReadMarkers(uint32_t size);
    int32_t WriteAiff(uint32_t frames, double sampleRate);
    bool Skip(uint32_t size);

    const uint8_t* m_image = nullptr;  // image start
    size_t m_cursor = 0;               // offset of the next byte to read
    uint32_t m_inputSize = 0;
    uint8_t* m_output = nullptr;       // next byte to write
    int64_t m_outputRoom = 0;
    AiffLoopRecord* m_loop = nullptr;
    int32_t m_resultSize = 0;
    uint16_t m_channels = 0;
    uint32_t m_frames = 0;
    uint16_t m_bits = 0;
    double m_sampleRate = 0;
    uint8_t m_baseNote = 60;
};
