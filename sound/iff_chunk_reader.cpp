/*
 * Steps through chunks by reading an identifier, then a size, then some or all of the body, and
 * keeps its own count of the body bytes used. ReadHeader has to come before ReadSize, since it
 * records the start that body offsets are measured from. The byte, block and skip calls clamp to
 * the size and advance the count. The chunk body stream forwards to a reader and holds no position
 * of its own, so using either one moves the other.
 */
#include "sound/iff_chunk_reader.h"

#include <algorithm>
#include <cstring>

CIffChunkReader::CIffChunkReader(CAudioStream* source) : m_source(source)
{
}

int CIffChunkReader::ReadHeader()
{
    m_start = m_source->Tell();
    for (int i = 0; i < 4; ++i) {
        const int b = m_source->GetByte();
        if (b < 0)
            return -1;
        m_id[i] = static_cast<char>(b);
    }
    // The size still belongs to the previous chunk until ReadSize succeeds, so body calls must
    // wait for it.
    m_id[4] = 0;
    m_bodyPosition = 0;
    return 0;
}

// Searches forward only, from the source's position, which must be at a chunk header.
int64_t CIffChunkReader::FindChunk(const char* id)
{
    for (;;) {
        if (ReadHeader() != 0 || ReadSize() != 0)
            return -1;
        if (std::memcmp(m_id, id, 4) == 0) {
            // The whole body must lie inside the source.
            const int64_t left = m_source->GetSize() - m_start - 8;
            // With a 100-byte source and a header at 12, 80 bytes are left: a size of 80 passes
            // and 81 fails.
            if (left < m_size)
                return -1;
            m_bodyPosition = 0;
            return m_size;
        }
        if (SkipRest() != 0)
            return -1;
    }
}

int CIffChunkReader::SkipRest()
{
    int64_t n = m_size - m_bodyPosition;
    // With size 5 and 2 bytes used, this skips 3 + 1 = 4. The pad is not counted in the body
    // position, so a second call would skip another byte.
    if (m_skipPad && (m_size & 1))
        ++n;
    if (m_source->Skip(n) != 0)
        return -1;
    m_bodyPosition = m_size;
    return 0;
}

int CIffChunkReader::ReadByte()
{
    if (m_bodyPosition >= m_size)
        return -1;
    const int b = m_source->GetByte();
    if (b < 0)
        return -1;
    ++m_bodyPosition;
    return b;
}

int64_t CIffChunkReader::ReadBody(uint8_t* buffer, int64_t length)
{
    if (buffer == nullptr || length < 0)
        return -1;
    const int64_t n = std::min(length, m_size - m_bodyPosition);
    if (n <= 0)
        return 0;
    const int64_t got = m_source->Read(buffer, n);
    if (got > 0)
        m_bodyPosition += got;
    return got;
}

int64_t CIffChunkReader::Skip(int64_t n)
{
    if (n < 0)
        return -1;
    n = std::min(n, m_size - m_bodyPosition);
    if (n <= 0)
        return 0;
    if (m_source->Skip(n) != 0)
        return -1;
    m_bodyPosition += n;
    return n;
}

int CIffChunkReader::SeekAbs(int64_t position)
{
    // A zero size makes body reads report the end until the next ReadSize.
    m_size = 0;
    m_bodyPosition = 0;
    return m_source->Seek(position);
}

int CIffChunkReader::SeekBody(int64_t offset)
{
    if (m_start < 0 || offset < 0)
        return -1;
    offset = std::min(offset, m_size);
    // The 8 bytes are the identifier and the size field.
    if (m_source->Seek(m_start + 8 + offset) != 0)
        return -1;
    m_bodyPosition = offset;
    return 0;
}

int64_t CIffChunkReader::TellSource() const
{
    return m_source->Tell();
}

int64_t CIffChunkReader::TellInBody() const
{
    // Measured from the source, so it can pass the body size: after SkipRest on a 5-byte body it
    // gives 6.
    return m_source->Tell() - m_start - 8;
}

// ---------------------------------------------------------------------------

int CIffChunkReaderBE::ReadSize()
{
    // Read straight from the source, because ReadByte is still bounded by the previous chunk's
    // size.
    const int64_t size = m_source->ReadU32BE();
    if (size < 0 || m_source->HasError())
        return -1;
    m_size = size;
    m_bodyPosition = 0;
    return 0;
}

int32_t CIffChunkReaderBE::ReadU16()
{
    const int hi = ReadByte();
    if (hi < 0)
        return -1;
    const int lo = ReadByte();
    if (lo < 0)
        return -1;
    return (hi << 8) | lo;
}

int64_t CIffChunkReaderBE::ReadU32()
{
    // 64 bits keep 0xFFFFFFFF, returned as 4294967295, apart from the -1 for failure.
    int64_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int b = ReadByte();
        if (b < 0)
            return -1;
        value = (value << 8) | b;
    }
    return value;
}

// ---------------------------------------------------------------------------

int64_t CChunkBodyStream::Fill(uint8_t* buffer, int64_t length)
{
    return m_reader->ReadBody(buffer, length);
}

int CChunkBodyStream::SkipRaw(int64_t n)
{
    // A skip cut short by the end of the body still counts as success.
    return m_reader->Skip(n) < 0 ? -1 : 0;
}

int CChunkBodyStream::SeekRaw(int64_t position)
{
    return m_reader->SeekBody(position);
}

int CChunkBodyStream::RewindRaw()
{
    return m_reader->SeekBody(0);
}

int64_t CChunkBodyStream::SizeRaw()
{
    return m_reader->GetBodySize();
}

int CChunkBodyStream::ReadByteRaw()
{
    return m_reader->ReadByte();
}
