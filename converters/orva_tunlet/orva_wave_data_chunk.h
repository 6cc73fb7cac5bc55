#pragma once
// "Mwa" + wave number: wave data carried in the tool SMF image, read from a
// prepared chunk image by the library's tool-SMF reader.
#include "converters/orva_tunlet/orva_chunk.h"

namespace orva_cnv {

class COrvaWaveDataChunk : public COrvaChunk {
public:
    // Reads the chunk at the reader's position: format byte, a 16-bit
    // big-endian value, then the wave bytes. -48 for a body below 3 bytes.
    explicit COrvaWaveDataChunk(CByteStream& reader);

    void ParseBody(CByteStream& body) override;

    uint8_t GetWaveNumber() const { return static_cast<uint8_t>(m_id & 0xFF); }
    uint8_t GetFormat() const { return m_format; }
    uint16_t GetValue() const { return m_value; }
    const CByteStream& GetWave() const { return m_wave; }
    uint32_t GetWaveSize() const { return m_waveSize; }

    uint8_t m_ownerByte = 0;

private:
    uint8_t m_format = 0;
    uint16_t m_value = 0;
    CByteStream m_wave;
    uint32_t m_waveSize = 0;
};

// Splits a text field at its first ':'. Copies the characters before it (or
// all of them), at most 255, and a terminator to `destination` (256 bytes).
// Returns the characters taken plus one, the bytes a caller steps over to
// reach the next field; 0 for an empty input.
int SplitColonField(const char* text, int length, char* destination);

} // namespace orva_cnv
