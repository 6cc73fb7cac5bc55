/*
 * Reads and writes big-endian data through one position over a malloc'd or borrowed block.
 * Position, size and capacity keep the order 0 <= position <= size <= capacity, which the unsigned
 * subtractions rely on. The typed reads go through Read, which checks the bytes left; writes that
 * miss the inline path go through WriteSpace, which calls Reserve when the end passes the size and
 * the block is too small or borrowed.
 */
#include "core/chunks/byte_stream.h"

#include "core/services/errors.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// The size equals the capacity from the start and the bytes are not cleared: after CByteStream(16)
// and a 4-byte write, GetSize() is still 16 and GetPosition() is 4.
CByteStream::CByteStream(int capacity)
{
    if (capacity > 0) {
        m_data = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(capacity)));
        if (!m_data) throw sq::kErrNoMemory;
        m_size = capacity;
        m_capacity = static_cast<std::size_t>(capacity);
    }
}

CByteStream::CByteStream(void* data, int size, bool owns)
    : m_data(static_cast<uint8_t*>(data)), m_size(data && size > 0 ? size : 0), m_owns(owns)
{
    m_capacity = static_cast<std::size_t>(m_size);
}

CByteStream::~CByteStream()
{
    if (m_owns) std::free(m_data);
}

uint8_t* CByteStream::Detach()
{
    uint8_t* data = m_data;
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    m_capacity = 0;
    // An empty owning stream can be written again, since realloc of a null pointer acts as malloc.
    m_owns = true;
    return data;
}

// The target is computed in long long so that the sum cannot overflow an int. With size 10 and
// position 4, Seek(2, 3) moves to 7, while Seek(1, -6) moves to 0 and returns -2; the result can
// thus differ from GetPosition().
int CByteStream::Seek(int origin, int offset)
{
    long long target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<long long>(m_position) + offset; break;
    case 2: target = static_cast<long long>(m_size) - offset; break;
    default: target = m_position; break;
    }
    if (target < 0) m_position = 0;
    else if (target > m_size) m_position = m_size;
    else m_position = static_cast<int>(target);
    if (target < INT_MIN) return INT_MIN;
    if (target > INT_MAX) return INT_MAX;
    return static_cast<int>(target);
}

void CByteStream::Read(void* destination, std::size_t n)
{
    const std::size_t left = static_cast<std::size_t>(m_size - m_position);
    if (n > left) {
        if (left) std::memcpy(destination, m_data + m_position, left);
        m_position = m_size;
        throw sq::kErrReadPastEnd;
    }
    if (n) std::memcpy(destination, m_data + m_position, n);
    m_position += static_cast<int>(n);
}

uint8_t CByteStream::ReadByte()
{
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

uint16_t CByteStream::ReadWordBE()
{
    uint8_t b[2] = {0, 0};
    Read(b, 2);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t CByteStream::ReadDwordBE()
{
    uint8_t b[4] = {0, 0, 0, 0};
    Read(b, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

// Acts when the block is too small or only borrowed. An owned block of 100 bytes grows to 200 for
// a need of 101, but to 500 for a need of 500.
void CByteStream::Reserve(std::size_t needed)
{
    if (needed <= m_capacity && m_owns) return;
    std::size_t capacity = needed;
    if (m_owns && needed > m_capacity) {
        // Grow geometrically, but never past what an int position can address.
        const std::size_t doubled = m_capacity * 2;
        if (doubled > capacity) capacity = doubled < static_cast<std::size_t>(INT_MAX) ? doubled : INT_MAX;
    }
    uint8_t* grown;
    if (m_owns) {
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // valid and still owned by the stream.
        grown = static_cast<uint8_t*>(std::realloc(m_data, capacity));
        if (!grown) throw sq::kErrNoMemory;
    } else {
        // Never reallocate bytes we were only lent: move to a block of our own.
        grown = static_cast<uint8_t*>(std::malloc(capacity));
        if (!grown) throw sq::kErrNoMemory;
        if (m_size) std::memcpy(grown, m_data, static_cast<std::size_t>(m_size));
        m_owns = true;
    }
    m_data = grown;
    m_capacity = capacity;
}

void CByteStream::WriteGrowing(const void* source, std::size_t n)
{
    if (n == 0) return;
    std::memmove(WriteSpace(n), source, n);
}

uint8_t* CByteStream::WriteSpace(std::size_t n)
{
    // Checked before adding, so the end always fits an int. Size and position move only after
    // Reserve has succeeded.
    if (n > static_cast<std::size_t>(INT_MAX - m_position)) throw sq::kErrNoMemory;
    const std::size_t end = static_cast<std::size_t>(m_position) + n;
    if (end > static_cast<std::size_t>(m_size)) {
        if (end > m_capacity || !m_owns) Reserve(end);
        m_size = static_cast<int>(end);
    }
    uint8_t* start = m_data + m_position;
    m_position = static_cast<int>(end);
    return start;
}

void CByteStream::AppendStream(CByteStream& source)
{
    if (&source == this || source.m_size == 0) return;
    // Only a stream of size 0 adopts the block; one constructed with a capacity already has a size
    // and takes the copying path, which writes at the position and leaves the source as it is.
    if (m_size == 0 && source.m_owns) {
        if (m_owns) std::free(m_data);
        m_data = source.m_data;
        m_size = source.m_size;
        m_capacity = source.m_capacity;
        m_position = m_size;
        m_owns = true;
        // Must follow the copying of the fields, which it clears; it also keeps the source's
        // destructor from freeing the block now held here.
        source.Detach();
        return;
    }
    Write(source.m_data, static_cast<std::size_t>(source.m_size));
}

void CByteStream::WriteWordBE(uint16_t value)
{
    const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Write(b, 2);
}

void CByteStream::WriteDwordBE(uint32_t value)
{
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Write(b, 4);
}

void CByteStream::WriteString(const char* text)
{
    if (text) Write(text, std::strlen(text));
}

uint16_t SwapBytes16(uint16_t value)
{
    // The shifts work on int, so 0x1234 gives 0x123412 and the cast cuts it to 0x3412.
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t SwapBytes32(uint32_t value)
{
    // The masks keep one middle byte each: 0x11223344 yields 0x44, 0x2200, 0x330000 and
    // 0x11000000, together 0x44332211.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
