/*
 * Keeps a byte vector and a position that never passes its end. Append does the work of the
 * writes, and Read that of the byte and dword reads; both move the position only after the bytes
 * are copied. Allocation failures are caught and rethrown through Fail, so callers have a single
 * int to catch.
 */
#include "core/chunks/chunk_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

[[noreturn]] void Fail() { throw sq::kErrChunkBuffer; }

} // namespace

CChunkBuffer::CChunkBuffer(const CChunkBuffer& other)
{
    try {
        m_data = other.m_data;
    } catch (const std::bad_alloc&) {
        Fail();
    }
}

CChunkBuffer& CChunkBuffer::operator=(const CChunkBuffer& other)
{
    if (this == &other) return *this;
    try {
        m_data = other.m_data;
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector gives the storage back, which clear() need not do.
        std::vector<uint8_t>().swap(m_data);
        m_pos = 0;
        Fail();
    }
    m_pos = other.m_pos;
    return *this;
}

bool CChunkBuffer::operator==(const CChunkBuffer& other) const
{
    return this == &other || m_data == other.m_data;
}

void CChunkBuffer::SetData(const void* source, uint32_t length)
{
    // The old storage goes before the new bytes are read, so the source must not point into this
    // buffer.
    std::vector<uint8_t>().swap(m_data);
    m_pos = 0;
    if (source && length != 0) {
        Append(source, length);
        // Append left the position behind the new bytes.
        m_pos = 0;
    }
}

void CChunkBuffer::Append(const void* source, uint32_t length)
{
    if (length == 0) return;
    // Keeps the 32-bit end from wrapping round to a small value.
    if (length > std::numeric_limits<uint32_t>::max() - m_pos) Fail();
    const uint32_t end = m_pos + length;
    const auto* bytes = static_cast<const uint8_t*>(source);
    try {
        if (end > GetSize()) {
            if (!m_data.empty() && bytes >= m_data.data() && bytes < m_data.data() + m_data.size()) {
                // Bytes of this buffer itself: keep them apart from the growth.
                const std::vector<uint8_t> copy(bytes, bytes + length);
                // The resize may move the storage and leave the source pointer dangling, hence the
                // copy taken first.
                m_data.resize(end);
                std::memcpy(m_data.data() + m_pos, copy.data(), length);
                m_pos = end;
                return;
            }
            // The room first, so that a failure changes nothing; then the
            // bytes over the end are copied once instead of zeroed and copied.
            if (end > m_data.capacity()) m_data.reserve(std::max<std::size_t>(end, 2 * m_data.capacity()));
            // Splits the bytes at the old end: with size 10, position 8 and length 5, two
            // overwrite and three are inserted. The position never exceeds the size, so this
            // cannot wrap.
            const uint32_t inside = GetSize() - m_pos;
            if (inside != 0) std::memmove(m_data.data() + m_pos, bytes, inside);
            m_data.insert(m_data.end(), bytes + inside, bytes + length);
            m_pos = end;
            return;
        }
    } catch (const std::bad_alloc&) {
        Fail();
    } catch (const std::length_error&) {
        Fail();
    }
    // Everything fits inside the present size; memmove allows a source that overlaps the
    // destination.
    std::memmove(m_data.data() + m_pos, bytes, length);
    m_pos = end;
}

void CChunkBuffer::Read(void* destination, uint32_t length)
{
    if (length == 0) return;
    if (length > GetRemaining()) Fail();
    std::memcpy(destination, m_data.data() + m_pos, length);
    m_pos += length;
}

void CChunkBuffer::ReadInto(CChunkBuffer& target, uint32_t length)
{
    if (length > GetRemaining()) Fail();
    if (length == 0) return;
    if (&target == this) Fail(); // the source would move under its own write
    // If the target cannot grow, this throws before the position moves, so the same bytes can be
    // read again.
    target.Append(m_data.data() + m_pos, length);
    m_pos += length;
}

uint8_t CChunkBuffer::ReadByte()
{
    uint8_t value = 0;
    Read(&value, 1);
    return value;
}

void CChunkBuffer::WriteByte(uint8_t value)
{
    Append(&value, 1);
}

uint32_t CChunkBuffer::ReadDword()
{
    uint8_t b[4];
    Read(b, 4);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

void CChunkBuffer::WriteDword(uint32_t value)
{
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Append(b, 4);
}

// Offsets are compared with the room left before any sum is formed, so large ones cannot wrap.
// With size 10 and position 4, origin 1 takes offset 5 to 9 and offset 7 to 10; origin 2 takes
// offset 3 to 7 and offset 12 to 0.
void CChunkBuffer::Seek(int origin, uint32_t offset)
{
    const uint32_t size = GetSize();
    switch (origin) {
    case 0: m_pos = offset < size ? offset : size; break;
    case 1: m_pos = offset < size - m_pos ? m_pos + offset : size; break;
    case 2: m_pos = offset < size ? size - offset : 0; break;
    default: break;
    }
}

uint32_t CChunkBuffer::PeekId() const
{
    // Checked here because this reads the bytes directly instead of through Read, which would move
    // the position.
    if (GetRemaining() < 4) Fail();
    const uint8_t* p = m_data.data() + m_pos;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
