/*
 * Reads and writes chunks that carry their own length. Read copies the body out of the reader and
 * gives ParseBody a separate stream over that copy, so parsing starts and ends with the chunk's
 * own bytes. Write lets the WriteBody override append what it likes and fills in the size
 * afterwards.
 */
#include "converters/orva_tunlet/orva_chunk.h"

#include <new>

namespace orva_cnv {

bool PeekId(const CByteStream& reader, uint32_t& id)
{
    if (reader.GetRemaining() < 4) return false;
    const uint8_t* p = reader.GetData() + reader.GetPosition();
    id = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return true;
}

void SkipChunk(CByteStream& reader)
{
    reader.ReadDwordBE();
    const uint32_t size = reader.ReadDwordBE();
    if (size > static_cast<uint32_t>(reader.GetRemaining())) {
        reader.Seek(2, 0);
        throw kErrReadPastEnd;
    }
    // The test above bounds the size by the bytes left, so this cast cannot turn negative and move
    // backwards.
    reader.Seek(1, static_cast<int>(size));
}

Bytes ReadBytes(CByteStream& reader, uint32_t n)
{
    if (n > static_cast<uint32_t>(reader.GetRemaining())) {
        reader.Seek(2, 0);
        throw kErrReadPastEnd;
    }
    Bytes bytes;
    try {
        bytes.resize(n);
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
    reader.Read(bytes.data(), n);
    return bytes;
}

Bytes StreamBytes(const CByteStream& stream)
{
    const uint8_t* data = stream.GetData();
    return data ? Bytes(data, data + stream.GetSize()) : Bytes();
}

void COrvaChunk::Write(CByteStream& out) const
{
    out.WriteDwordBE(m_id);
    const int sizeAt = out.GetPosition();
    out.WriteDwordBE(0);
    WriteBody(out);
    const int end = out.GetPosition();
    out.Seek(0, sizeAt);
    // Neither header field counts: with sizeAt 4 and end 18 the size is 10.
    out.WriteDwordBE(static_cast<uint32_t>(end - sizeAt - 4));
    out.Seek(0, end);
}

void COrvaChunk::Read(CByteStream& reader)
{
    const uint32_t id = reader.ReadDwordBE();
    const uint32_t size = reader.ReadDwordBE();
    m_body = ReadBytes(reader, size);
    // Set only after the body was read, so a failed read leaves the old identifier and body
    // together.
    m_id = id;
    CByteStream body(m_body.data(), static_cast<int>(m_body.size()));
    ParseBody(body);
}

void COrvaChunk::WriteBody(CByteStream& out) const
{
    if (!m_body.empty()) out.Write(m_body.data(), m_body.size());
}

void COrvaChunk::ParseBody(CByteStream&) {}

Bytes COrvaChunk::ToBytes() const
{
    CByteStream out;
    Write(out);
    return StreamBytes(out);
}

} // namespace orva_cnv
