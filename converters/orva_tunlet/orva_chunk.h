#pragma once
// The base of the converter libraries' chunk objects: a 4-byte identifier
// (held as the number whose big-endian image is the four characters), a
// 32-bit big-endian size and the body. Readers throw the library's integer
// codes: kErrReadPastEnd (-48) when a size or field runs past the bytes
// left, kErrNoMemory (-108) when an allocation fails, kErrRejected (-1) for
// a structure the build refuses (a wrong MMMG format byte).
#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"

#include <cstdint>
#include <vector>

namespace orva_cnv {

using sq::kErrNoMemory;
using sq::kErrReadPastEnd;
constexpr int kErrRejected = -1;

using Bytes = std::vector<uint8_t>;

constexpr uint32_t ChunkId(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}
// Identifiers made of three characters and a code byte ("Dch" + 0x23).
constexpr uint32_t ChunkId3(const char (&text)[4], uint8_t code)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | code;
}

constexpr uint32_t kIdFile = ChunkId("MMMD");
constexpr uint32_t kIdContentsInfo = ChunkId("CNTI");
constexpr uint32_t kIdOptionalData = ChunkId("OPDA");
constexpr uint32_t kIdTunlet = ChunkId("MMMG");
constexpr uint32_t kIdInfo = ChunkId("INFO");
constexpr uint32_t kIdVoice = ChunkId("VOIC");
constexpr uint32_t kIdSequence = ChunkId("SEQU");
constexpr uint32_t kIdDeviceVoice = ChunkId("DEVO");
constexpr uint32_t kIdExVoice = ChunkId("EXVO");
constexpr uint32_t kIdExWave = ChunkId("EXWV");

// Bounded helpers over a reader.
// The next identifier without moving; false when fewer than 4 bytes remain.
bool PeekId(const CByteStream& reader, uint32_t& id);
// Moves over a whole chunk (header and body); -48 when it runs past the end.
void SkipChunk(CByteStream& reader);
// Copies n bytes from the reader; -48 (before any allocation) when fewer remain.
Bytes ReadBytes(CByteStream& reader, uint32_t n);
// The bytes of a stream from its start to its size.
Bytes StreamBytes(const CByteStream& stream);

class COrvaChunk {
public:
    explicit COrvaChunk(uint32_t id = 0) : m_id(id) {}
    // The raw chunk at the reader's position: identifier, size and body copied.
    explicit COrvaChunk(CByteStream& reader) { COrvaChunk::Read(reader); }
    virtual ~COrvaChunk() = default;

    COrvaChunk(const COrvaChunk&) = delete;
    COrvaChunk& operator=(const COrvaChunk&) = delete;

    // Identifier, a size placeholder, the body writer's bytes, then the size
    // patched to what the body writer appended.
    virtual void Write(CByteStream& out) const;
    // Identifier, size and body; the body is kept as read and handed to the
    // body parser.
    virtual void Read(CByteStream& reader);
    // Default: the body as held.
    virtual void WriteBody(CByteStream& out) const;
    // Default: nothing beyond keeping the body.
    virtual void ParseBody(CByteStream& body);

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const Bytes& GetBody() const { return m_body; }
    Bytes& GetBody() { return m_body; }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_body.size()); }
    void SetBody(Bytes body) { m_body = std::move(body); }

    // The chunk as it would be written: header and the body writer's bytes.
    Bytes ToBytes() const;

protected:
    uint32_t m_id = 0;
    Bytes m_body;
};

} // namespace orva_cnv
