#pragma once
#include <cstddef>
#include <cstdint>

class CByteStream;
class CChunkBuffer;

// Constants of the GV voice parameter block and its owners.
constexpr int GetGvVoiceParamSize() { return 46; }
constexpr int GetGvVoiceParamOldSize() { return 38; }
constexpr int GetGvPitchMax() { return 16383; }
constexpr int GetGvWideBias() { return -8192; }
constexpr int GetGvNarrowBias() { return -64; }
constexpr unsigned GetGvDefaultPitchFrequency() { return 48001; }
constexpr unsigned GetGvVoiceDefaultWord() { return 220; }

// Two 7-bit groups as one 14-bit value.
inline uint16_t Make14Bit(uint8_t high, uint8_t low)
{
    return static_cast<uint16_t>((high & 0x7F) << 7 | (low & 0x7F));
}

// The parameter block of a GV extend voice: 46 bytes carried byte for byte.
//   0      head byte
//   1..18  nine wide parameters, (value + 8192) as two 7-bit groups, low first
//   19..26 eight narrow parameters, value + 64
//   27..34 eight plain byte parameters
//   35..36 pitch in cents above 16.35 Hz (5700 is 440 Hz), 14 bits, low first
//   37     flag byte
//   38..45 tail bytes
// Only the pitch is interpreted here; the head and tail bytes have no setter
// and are only carried. The older 38-byte form lacks the tail.
class CGvVoiceParam {
public:
    CGvVoiceParam() { Reset(); }
    CGvVoiceParam(const CGvVoiceParam&) = default;
    CGvVoiceParam& operator=(const CGvVoiceParam&) = default;
    virtual ~CGvVoiceParam() { Reset(); }

    // Zero-fills the block, then sets every parameter to its default.
    void Reset();

    // Loads 46 bytes (the whole block) or 38 bytes (the older form: the
    // tail stays as it was); 1, or 0 for any other length (block untouched).
    int Load(const uint8_t* data, size_t length);
    int Parse(const uint8_t* data, size_t length) { return Load(data, length); }

    // Appends the 46 bytes at the stream's position; 1, or 0 when the
    // stream cannot grow.
    int Write(CByteStream& stream) const;
    // The same into a chunk buffer, at its position; 1, or 0 when the buffer
    // throws.
    int Write(CChunkBuffer& buffer) const;

    int GetSize() const { return GetGvVoiceParamSize(); }
    const uint8_t* GetData() const { return m_block; }

    // Setters by parameter number (1-based); each returns 1.
    int SetWide(int number, int value);    // 1..9, -8192..8191
    int SetNarrow(int number, int value);  // 1..8, -64..63
    int SetPlain(int number, int value);   // 1..8, 0..255
    int SetFlag(int value);
    int SetPitch14(int value);

    uint16_t GetPitch14() const { return Make14Bit(m_block[36], m_block[35]); }
    // The pitch as a frequency in Hz, rounded.
    unsigned GetPitchHz() const;
    // Stores the pitch for a frequency; above 48000 Hz the largest pitch,
    // below about 16.35 Hz (0 Hz included) pitch 0.
    int SetPitchHz(unsigned hz);

private:
    uint8_t m_block[46];
};
