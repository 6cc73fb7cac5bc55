#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sq {
// What every failure of the chunk buffer throws; the chunk operations catch it
// and answer 0.
constexpr int kErrChunkBuffer = -1;
} // namespace sq

// The byte buffer of the tool's own chunked files: a byte block of exactly
// GetSize() bytes with one read/write position (0..size). Multi-byte values
// are big-endian. Every failure (no memory, a read past the end) throws
// sq::kErrChunkBuffer and leaves the buffer as it was.
class CChunkBuffer {
public:
    CChunkBuffer() = default;
    // A copy of the other's bytes, rewound to 0.
    CChunkBuffer(const CChunkBuffer& other);
    // Copies bytes and size and takes over the other's position. When the copy
    // fails this buffer is left empty and sq::kErrChunkBuffer is thrown.
    CChunkBuffer& operator=(const CChunkBuffer& other);
    virtual ~CChunkBuffer() = default;

    // Equal when both are empty or hold the same bytes; the positions do not
    // count.
    bool operator==(const CChunkBuffer& other) const;
    bool operator!=(const CChunkBuffer& other) const { return !(*this == other); }

    // Replaces the contents by a copy of the bytes (none for a null source or
    // a length of 0) and rewinds.
    void SetData(const void* source, uint32_t length);
    // Writes at the position, overwriting what lies there and growing the
    // buffer only by what runs past its end; the position moves behind.
    void Append(const void* source, uint32_t length);
    // Copies the next bytes out; throws without copying when fewer remain.
    void Read(void* destination, uint32_t length);
    // Appends the next bytes to the target at the target's position; throws
    // without copying when fewer remain.
    void ReadInto(CChunkBuffer& target, uint32_t length);

    uint8_t ReadByte();
    void WriteByte(uint8_t value);
    uint32_t ReadDword();
    void WriteDword(uint32_t value);

    // origin 0: to offset; 1: forward by offset; 2: to size - offset. Each
    // stops at the ends (0 and size); other origins change nothing.
    void Seek(int origin, uint32_t offset);
    bool IsAtEnd() const { return m_pos == GetSize(); }
    uint32_t GetRemaining() const { return GetSize() - m_pos; }
    // The four bytes at the position as one big-endian value, without moving;
    // throws when fewer than four remain.
    uint32_t PeekId() const;

    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_data.size()); }
    uint32_t GetPos() const { return m_pos; }

private:
    // The visible size is always exactly the bytes held; the vector may keep
    // spare capacity underneath so that a long run of small appends stays
    // linear.
    std::vector<uint8_t> m_data;
    uint32_t m_pos = 0;
};

// The buffer in which a container reader holds its input.
class CChunkReadBuffer : public CChunkBuffer {
public:
    CChunkReadBuffer() = default;
    CChunkReadBuffer(const CChunkReadBuffer&) = default;
    CChunkReadBuffer& operator=(const CChunkReadBuffer&) = default;
    ~CChunkReadBuffer() override = default;
};
