/*
 * Supplies bytes on demand from a buffered base, a memory block built on it, and an unbuffered
 * variant. In the buffered base, reads go through GetByte, which calls Fill once the index reaches
 * the count, while Skip and Seek use the raw calls and then discard the buffer. The raw calls
 * leave the consumer position and the flags alone, so calling one directly puts Tell out of step
 * with the data.
 */
#include "sound/audio_stream.h"

#include <algorithm>
#include <cstring>

CAudioStream::CAudioStream(int64_t bufferSize)
{
    if (bufferSize > 0)
        m_buffer.resize(static_cast<size_t>(bufferSize));
}

int CAudioStream::SkipRaw(int64_t n)
{
    if (n < 0)
        return -1;
    if (m_buffer.empty())
        return n == 0 ? 0 : -1;
    // The buffer serves as scratch here, so whatever it held is lost; Skip and Seek empty it
    // afterwards.
    const int64_t chunk = static_cast<int64_t>(m_buffer.size());
    while (n > 0) {
        const int64_t got = Fill(m_buffer.data(), std::min(n, chunk));
        if (got <= 0)
            return -1;
        n -= got;
    }
    return 0;
}

// Goes back to the start and skips forward, so a source whose RewindRaw fails cannot seek this
// way.
int CAudioStream::SeekRaw(int64_t position)
{
    if (RewindRaw() != 0)
        return -1;
    return SkipRaw(position);
}

int CAudioStream::RewindRaw()
{
    return -1;
}

int64_t CAudioStream::SizeRaw()
{
    return -1;
}

int CAudioStream::GetByte()
{
    if (m_flags & (kFlagEnd | kFlagError))
        return -1;
    if (m_index >= m_count) {
        EmptyBuffer();
        const int64_t got = m_buffer.empty() ? 0 : Fill(m_buffer.data(), static_cast<int64_t>(m_buffer.size()));
        if (got == 0) {
            m_flags |= kFlagEnd;
            return -1;
        }
        if (got < 0) {
            FlagError();
            return -1;
        }
        m_count = got;
    }
    ++m_position;
    return m_buffer[static_cast<size_t>(m_index++)];
}

int CAudioStream::Unsupported(int)
{
    return -1;
}

int64_t CAudioStream::Read(uint8_t* buffer, int64_t length)
{
    if (buffer == nullptr || length < 0)
        return -1;
    int64_t done = 0;
    while (done < length) {
        const int b = GetByte();
        if (b < 0)
            break;
        buffer[done++] = static_cast<uint8_t>(b);
    }
    // An error after some bytes gives the short count first; the next call then answers -1. A
    // plain end gives 0.
    if (done == 0 && HasError())
        return -1;
    return done;
}

int CAudioStream::Skip(int64_t n)
{
    if (n < 0 || HasError())
        return -1;
    // The source already stands past the buffered bytes. With 10 buffered, skipping 4 only moves
    // the index; skipping 25 uses up the 10 and skips 15 in the source.
    const int64_t buffered = m_count - m_index;
    if (n <= buffered) {
        m_index += n;
    } else {
        if (SkipRaw(n - buffered) != 0) {
            FlagError();
            return -1;
        }
        EmptyBuffer();
    }
    m_position += n;
    return 0;
}

int CAudioStream::Rewind()
{
    if (m_buffer.empty() || RewindRaw() != 0) {
        FlagError();
        return -1;
    }
    EmptyBuffer();
    // Seek refuses a stream with the error flag, so recovery has to come through here.
    m_flags = 0;
    m_position = 0;
    return 0;
}

int CAudioStream::Seek(int64_t position)
{
    if (HasError())
        return -1;
    if (position < 0 || SeekRaw(position) != 0) {
        FlagError();
        return -1;
    }
    m_position = position;
    m_flags &= ~kFlagEnd;
    // The buffered bytes belong to the old place or were scratch for the raw skip, so the next
    // GetByte must refill.
    EmptyBuffer();
    return 0;
}

int64_t CAudioStream::Tell() const
{
    return m_position;
}

int64_t CAudioStream::GetSize()
{
    if (HasError())
        return -1;
    return SizeRaw();
}

int32_t CAudioStream::ReadU16BE()
{
    const int hi = GetByte();
    if (hi < 0)
        return -1;
    const int lo = GetByte();
    if (lo < 0)
        return -1;
    return (hi << 8) | lo;
}

// The 64-bit result keeps 0xFFFFFFFF, read as 4294967295, distinct from the failure value -1.
int64_t CAudioStream::ReadU32BE()
{
    const int32_t hi = ReadU16BE();
    if (hi < 0)
        return -1;
    const int32_t lo = ReadU16BE();
    if (lo < 0)
        return -1;
    return (static_cast<int64_t>(hi) << 16) | lo;
}

// ---------------------------------------------------------------------------

CMemorySource::CMemorySource(const uint8_t* data, int64_t size)
    : CAudioStream(data != nullptr && size > 0 ? size : 0),
      m_data(data),
      m_size(data != nullptr && size > 0 ? size : 0)
{
}

int64_t CMemorySource::Fill(uint8_t* buffer, int64_t length)
{
    if (buffer == nullptr || length < 0)
        return -1;
    // A raw skip may have moved past the end: nothing is left there.
    if (m_sourcePosition >= m_size)
        return 0;
    const int64_t n = std::min(length, m_size - m_sourcePosition);
    std::memcpy(buffer, m_data + m_sourcePosition, static_cast<size_t>(n));
    m_sourcePosition += n;
    return n;
}

int CMemorySource::SkipRaw(int64_t n)
{
    if (n < 0)
        return -1;
    // Past the end stays past the end; the next fill finds nothing there.
    m_sourcePosition = n > m_size - m_sourcePosition ? m_size : m_sourcePosition + n;
    return 0;
}

int CMemorySource::RewindRaw()
{
    m_sourcePosition = 0;
    return 0;
}

int64_t CMemorySource::SizeRaw()
{
    return m_data != nullptr ? m_size : -1;
}

// ---------------------------------------------------------------------------

int CDirectStream::GetByte()
{
    if (m_flags & (kFlagEnd | kFlagError))
        return -1;
    // A negative answer counts as the end, not as an error, so HasError stays false.
    const int b = ReadByteRaw();
    if (b < 0) {
        m_flags |= kFlagEnd;
        return -1;
    }
    ++m_position;
    return b;
}

int64_t CDirectStream::Read(uint8_t* buffer, int64_t length)
{
    if (buffer == nullptr || length < 0)
        return -1;
    if (length == 0)
        return 0;
    // Fill is called once and a short count is passed on, unlike the base Read, which keeps asking
    // until the length is met or the bytes run out.
    const int64_t got = Fill(buffer, length);
    if (got > 0) {
        m_position += got;
        return got;
    }
    if (got == 0) {
        m_flags |= kFlagEnd;
        return 0;
    }
    FlagError();
    return -1;
}

int CDirectStream::Skip(int64_t n)
{
    if (n < 0 || HasError())
        return -1;
    if (SkipRaw(n) < 0) {
        FlagError();
        return -1;
    }
    m_position += n;
    return 0;
}

int CDirectStream::SkipRaw(int64_t n)
{
    if (n < 0)
        return -1;
    // ReadByteRaw bypasses GetByte and its position count; Skip adds n once the whole run has
    // succeeded.
    for (int64_t i = 0; i < n; ++i) {
        if (ReadByteRaw() < 0)
            return -1;
    }
    return 0;
}
