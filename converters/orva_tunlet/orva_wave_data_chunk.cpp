/*
 * Fills a wave chunk from its body, the format byte and 16-bit value first and the remainder as
 * wave bytes, and cuts text fields at a colon.
 */
#include "converters/orva_tunlet/orva_wave_data_chunk.h"

#include <algorithm>
#include <cstring>

namespace orva_cnv {

COrvaWaveDataChunk::COrvaWaveDataChunk(CByteStream& reader)
{
    COrvaWaveDataChunk::Read(reader);
}

void COrvaWaveDataChunk::ParseBody(CByteStream& body)
{
    m_format = body.ReadByte();
    m_value = body.ReadWordBE();
    m_waveSize = static_cast<uint32_t>(body.GetRemaining());
    m_wave.Seek(0, 0);
    if (m_waveSize) m_wave.Write(body.GetData() + body.GetPosition(), m_waveSize);
    body.Seek(2, 0);
}

int SplitColonField(const char* text, int length, char* destination)
{
    destination[0] = '\0';
    if (!text || length <= 0) return 0;
    const char* colon = static_cast<const char*>(std::memchr(text, ':', static_cast<std::size_t>(length)));
    const int taken = colon ? static_cast<int>(colon - text) : length;
    const int copied = std::min(taken, 255);
    std::memcpy(destination, text, static_cast<std::size_t>(copied));
    destination[copied] = '\0';
    // Counts taken, not copied: a 300-character field stores 255 characters but returns 301.
    // Without a colon the result is length + 1, so "abc" gives 4.
    return taken + 1;
}

} // namespace orva_cnv
