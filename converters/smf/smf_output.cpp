/*
 * Builds a one-track file image in memory and copies it to the caller at the end. The constructor
 * writes the head and keeps the place of the track length, which Finish patches once the events
 * are in. Events are timed through Delta, which moves m_last on, so an event's bytes must follow
 * its delta time directly.
 */
#include "converters/smf/smf_output.h"

#include "converters/smf/smf_walk.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"

#include <cstring>

namespace smfcnv {

COutputTrack::COutputTrack(uint16_t division)
{
    m_lengthAt = sq::toolsmf::WriteImageHead(m_out, division);
}

// Puts the delta time of an event at `tick` into `bytes` (kVlqMaxBytes at
// least); answers its length.
std::size_t COutputTrack::Delta(uint64_t tick, uint8_t* bytes)
{
    // A tick behind m_last gets delta 0 and leaves m_last alone: after an event at 480, one at 470
    // lands on 480, and one at 500 then gets 20.
    const uint64_t delta = tick >= m_last ? tick - m_last : 0;
    if (delta > kVlqMaxValue) throw kMalformed;
    if (tick > m_last) m_last = tick;
    return static_cast<std::size_t>(EncodeVlq(static_cast<uint32_t>(delta), bytes));
}

void COutputTrack::At(uint64_t tick)
{
    uint8_t bytes[kVlqMaxBytes];
    m_out.Write(bytes, Delta(tick, bytes));
}

void COutputTrack::Channel(uint64_t tick, uint8_t status, const uint8_t* data, std::size_t size)
{
    // Channel events are most of a song: one write for the whole event.
    uint8_t bytes[kVlqMaxBytes + 3];
    // The local buffer has room for two data bytes only, so longer data goes straight to the
    // stream.
    if (size > 2) {
        At(tick);
        m_out.WriteByte(status);
        m_out.Write(data, size);
        return;
    }
    std::size_t n = Delta(tick, bytes);
    bytes[n++] = status;
    for (std::size_t i = 0; i < size; ++i) bytes[n++] = data[i];
    m_out.Write(bytes, n);
}

void COutputTrack::Meta(uint64_t tick, uint8_t type, const uint8_t* data, std::size_t size)
{
    if (size > kVlqMaxValue) throw kMalformed;
    At(tick);
    Bytes({0xFF, type});
    WriteVlq(m_out, static_cast<uint32_t>(size));
    if (size) m_out.Write(data, size);
}

int COutputTrack::Control(uint64_t tick, uint8_t channel, uint8_t controller, uint8_t value)
{
    At(tick);
    Bytes({static_cast<uint8_t>(0xB0 | (channel & 0x0F)), controller});
    const int position = m_out.GetPosition();
    m_out.WriteByte(value);
    return position;
}

void COutputTrack::Overwrite(int position, uint8_t value)
{
    // Later events and the size taken in Finish depend on the write position, so it must return to
    // the end.
    const int end = m_out.GetPosition();
    m_out.Seek(0, position);
    m_out.WriteByte(value);
    m_out.Seek(0, end);
}

uint32_t COutputTrack::Finish(uint64_t tick, CnvParam& param)
{
    At(tick);
    sq::toolsmf::WriteEndOfTrack(m_out);
    sq::toolsmf::PatchTrackLength(m_out, m_lengthAt);
    const uint32_t size = static_cast<uint32_t>(m_out.GetPosition());
    // outputSize is the buffer's capacity until the copy succeeds, then the image's size.
    if (!param.output || param.outputSize < size) return CNV_ERR_OUTPUT_OVERFLOW;
    std::memcpy(param.output, m_out.GetData(), size);
    param.outputSize = size;
    return size;
}

} // namespace smfcnv
