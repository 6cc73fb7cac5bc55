/*
 * Reads and writes chunks made of an id, a big-endian size and a body, and owns the body as a
 * malloc block. Write calls the virtual WriteBody and Read calls the virtual ParseBody, so a
 * subclass can change the body and leave the framing alone.
 */
#include "core/chunks/orva_chunk.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"

#include <cstdlib>
#include <cstring>

namespace sq {

COrvaChunk::COrvaChunk(uint32_t id) : m_id(id) {}

COrvaChunk::COrvaChunk(CByteStream& stream)
{
    // Virtual calls made during construction reach this class's versions, not a subclass's.
    COrvaChunk::Read(stream);
}

COrvaChunk::~COrvaChunk()
{
    std::free(m_body);
}

void COrvaChunk::SetData(uint8_t* data, uint32_t size)
{
    std::free(m_body);
    m_body = nullptr;
    m_size = 0;
    if (data && size) {
        m_body = data;
        m_size = size;
    } else {
        // Ownership has passed to the chunk, so a block given with size 0 is freed here.
        std::free(data);
    }
}

void COrvaChunk::SetDataCopy(const uint8_t* data, uint32_t size)
{
    uint8_t* copy = nullptr;
    if (data && size) {
        copy = static_cast<uint8_t*>(std::malloc(size));
        if (!copy) throw kErrNoMemory;
        std::memcpy(copy, data, size);
    }
    // The old body is freed only now, so the source may lie inside it, and a failed allocation
    // leaves it intact.
    SetData(copy, copy ? size : 0);
}

void COrvaChunk::Write(CByteStream& stream)
{
    stream.WriteDwordBE(m_id);
    stream.WriteDwordBE(0);
    const int start = stream.GetPosition();
    WriteBody(stream);
    const int n = stream.GetPosition() - start;
    // With start 8 and a 10-byte body, the size goes to offset 4, which leaves the position at 8;
    // moving on by 10 ends at 18.
    stream.Seek(0, start - 4);
    stream.WriteDwordBE(static_cast<uint32_t>(n));
    stream.Seek(1, n);
}

void COrvaChunk::Read(CByteStream& stream)
{
    const uint32_t id = stream.ReadDwordBE();
    const uint32_t size = stream.ReadDwordBE();
    // The size comes from the file: check it against the bytes that are
    // there before allocating anything for it.
    if (size > static_cast<uint32_t>(stream.GetRemaining())) throw kErrReadPastEnd;
    uint8_t* block = nullptr;
    if (size) {
        block = static_cast<uint8_t*>(std::malloc(size));
        if (!block) throw kErrNoMemory;
        stream.Read(block, size);
    }
    CByteStream view(block, static_cast<int>(size), true);
    ParseBody(view);
    m_id = id;
    m_size = size;
}

void COrvaChunk::WriteBody(CByteStream& stream)
{
    if (m_body && m_size) stream.Write(m_body, m_size);
}

void COrvaChunk::ParseBody(CByteStream& body)
{
    std::free(m_body);
    m_size = static_cast<uint32_t>(body.GetSize());
    m_body = body.Detach();
    if (m_size == 0) {
        std::free(m_body);
        m_body = nullptr;
    }
}

} // namespace sq
