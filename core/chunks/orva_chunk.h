#pragma once
#include <cstdint>

class CByteStream;

// The chunk form of the program's own ORVA files, the ZR-3 voice set file,
// the stream-PCM set ("SPZ3") and the ZR-2 voice file: a four-character id,
// a 32-bit big-endian body size and the body. The converter libraries have
// chunk classes of the same names of their own; ours live in namespace sq.
namespace sq {

// The id as one 32-bit value whose big-endian bytes are the characters.
constexpr uint32_t MakeChunkId(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
           (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}
// Ids of three letters and a number: "MTR" + n, "Mwa" + n ...
constexpr uint32_t MakeChunkId(char a, char b, char c, uint8_t number)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
           (uint32_t(uint8_t(c)) << 8) | number;
}

// A chunk with an optional raw body. Subclasses write a structured body by
// overriding WriteBody, or parse one by overriding Read.
class COrvaChunk {
public:
    explicit COrvaChunk(uint32_t id);
    // Reads a chunk from the stream's position (see Read).
    explicit COrvaChunk(CByteStream& stream);
    virtual ~COrvaChunk();
    COrvaChunk(const COrvaChunk&) = delete;
    COrvaChunk& operator=(const COrvaChunk&) = delete;

    // Frees the current body and takes the block over (allocated with
    // malloc); null or size 0 leaves the chunk without body.
    void SetData(uint8_t* data, uint32_t size);
    // Frees the current body and takes a copy of the bytes. Throws -108 when
    // the copy cannot be allocated.
    void SetDataCopy(const uint8_t* data, uint32_t size);

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const uint8_t* GetData() const { return m_body; }
    uint32_t GetSize() const { return m_size; }

    // Writes id, size and body at the stream's position; the position ends
    // after the chunk. The size is patched after the body is written.
    virtual void Write(CByteStream& stream);
    // Reads id, size and body from the stream's position and hands the body
    // to ParseBody; the position ends after the chunk. A size larger than the
    // bytes left throws -48 before anything is allocated; a failed allocation
    // throws -108.
    virtual void Read(CByteStream& stream);
    // Writes the raw body, if any.
    virtual void WriteBody(CByteStream& stream);
    // Takes over the block that `body` views (the stream is left empty).
    virtual void ParseBody(CByteStream& body);

protected:
    uint32_t m_id = 0;
    uint8_t* m_body = nullptr;
    uint32_t m_size = 0;
};

} // namespace sq
