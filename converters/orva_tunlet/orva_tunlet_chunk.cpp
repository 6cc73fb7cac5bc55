/*
 * Reads and writes the MMMG chunk and its INFO text. Reading hands each known child to its own
 * chunk class and attaches the result; writing puts the attached children out in a fixed order,
 * whatever order they were read in. Children skipped on reading are not kept as objects, so they
 * do not come back on writing.
 */
#include "converters/orva_tunlet/orva_tunlet_chunk.h"

#include "converters/orva_tunlet/orva_song_info.h"

#include <algorithm>
#include <cstring>

namespace orva_cnv {

// ---- INFO --------------------------------------------------------------------

void COrvaInfoChunk::ParseBody(CByteStream& body)
{
    std::memset(m_text, 0, sizeof m_text);
    // One byte less than the buffer, so a zero always remains at the end for WriteBody and GetText
    // to stop at.
    const int n = std::min(body.GetRemaining(), 255);
    body.Read(m_text, static_cast<std::size_t>(n));
}

void COrvaInfoChunk::WriteBody(CByteStream& out) const
{
    out.Write(m_text, std::strlen(m_text));
}

void COrvaInfoChunk::SetText(const IOrvaSongInfo& info)
{
    SetText(info.GetTunletInfo());
}

void COrvaInfoChunk::SetText(const std::string& text)
{
    std::memset(m_text, 0, sizeof m_text);
    // Up to the first terminator, at most 255 characters.
    const std::size_t n = std::min<std::size_t>(std::strlen(text.c_str()), 255);
    std::memcpy(m_text, text.data(), n);
}

// ---- MMMG --------------------------------------------------------------------

void COrvaTunletChunk::ParseBody(CByteStream& body)
{
    m_format = body.ReadByte();
    // Refuses the other build's format before any child is parsed, since the children are read
    // with this build's parameters.
    if (m_format != m_chip.formatByte) throw kErrRejected;
    body.ReadByte();
    m_step = 20;
    uint32_t id = 0;
    while (body.GetRemaining() > 0) {
        if (!PeekId(body, id)) {
            body.Seek(2, 0);
            throw kErrReadPastEnd;
        }
        if (id == kIdInfo) {
            auto info = std::make_unique<COrvaInfoChunk>();
            info->Read(body);
            // Attached only after its read succeeded, so a throw leaves an earlier INFO in place.
            m_info = std::move(info);
        } else if (id == kIdVoice) {
            auto voice = std::make_unique<COrvaVoiceChunk>(m_chip);
            voice->Read(body);
            m_voice = std::move(voice);
        } else if (id == kIdSequence) {
            auto sequence = std::make_unique<COrvaSequenceChunk>(m_chip);
            sequence->Read(body);
            m_sequence = std::move(sequence);
        } else {
            SkipChunk(body);
        }
    }
}

void COrvaTunletChunk::WriteBody(CByteStream& out) const
{
    out.WriteByte(m_format);
    out.WriteByte(m_step);
    if (m_info) m_info->Write(out);
    if (m_voice) m_voice->Write(out);
    if (m_sequence && m_sequence->GetSize() > 0) m_sequence->Write(out);
}

} // namespace orva_cnv
