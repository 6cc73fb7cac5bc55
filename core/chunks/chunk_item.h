#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "core/chunks/chunk_buffer.h"

// The four bytes of an element id, in file order, as one big-endian value.
constexpr uint32_t MakeChunkId(char a, char b, char c, char d)
{
    return uint32_t{static_cast<uint8_t>(a)} << 24 | uint32_t{static_cast<uint8_t>(b)} << 16 |
           uint32_t{static_cast<uint8_t>(c)} << 8 | uint32_t{static_cast<uint8_t>(d)};
}

// How a container and its elements treat what they do not expect: 0 strict
// (refuse), 1 lenient (accept or skip).
class CChunkParseMode {
public:
    int Get() const { return m_mode; }
    // Stores any mode below 2 and answers 1; 2 and more are refused (0).
    int Set(int mode)
    {
        if (mode >= 2) return 0;
        m_mode = mode;
        return 1;
    }
    // True in strict mode, false in lenient mode; any other stored value
    // throws sq::kErrChunkBuffer.
    bool IsStrict() const
    {
        if (m_mode == 0) return true;
        if (m_mode == 1) return false;
        throw sq::kErrChunkBuffer;
    }

private:
    int m_mode = 0;
};

// One element of a chunked file: a 32-bit id, a 32-bit body size (both
// big-endian) and the body. Typed elements derive from it and override
// ParseBody to refuse a body read under another id.
class CChunkItem {
public:
    CChunkItem() = default;
    explicit CChunkItem(uint32_t id) { Clear(); m_id = id; }
    CChunkItem(const CChunkItem&) = delete;
    CChunkItem& operator=(const CChunkItem&) = delete;

    // Appends the body at the output's position; 1, or 0 when that fails.
    virtual int WriteBody(CChunkBuffer& output) const;
    // Replaces the body by a copy of all the input's bytes, whatever its
    // position; the body's position ends at its end. 1, or 0 on failure.
    virtual int ParseBody(const CChunkBuffer& input);
    virtual int SetId(uint32_t id)
    {
        m_id = id;
        return 1;
    }
    // Reads one element at the input's position. 0 when the id or size is cut
    // or the size runs past the input (the id read stays, the body is empty),
    // or when ParseBody refuses; else 1.
    virtual int ReadElement(CChunkBuffer& input);
    // Writes id, size and body at the output's position; 1, or 0 when a write
    // fails (what was written stays).
    virtual int WriteElement(CChunkBuffer& output) const;
    virtual uint32_t GetId() const { return m_id; }
    virtual const uint8_t* GetBodyData() const { return m_body.GetData(); }
    virtual uint32_t GetBodySize() const { return m_body.GetSize(); }
    // Replaces the body by a copy of the bytes; 1, or 0 on failure.
    virtual int SetBody(const void* data, uint32_t size);
    virtual ~CChunkItem() = default;

    // Id 0, empty body.
    void Clear();
    CChunkParseMode& GetParseMode() { return m_mode; }
    const CChunkParseMode& GetParseMode() const { return m_mode; }
    int SetParseMode(int mode) { return m_mode.Set(mode); }
    const CChunkBuffer& GetBody() const { return m_body; }

private:
    CChunkParseMode m_mode;
    uint32_t m_id = 0;
    CChunkBuffer m_body;
};

// An element that only takes a body read under its own id.
template <uint32_t Id>
class CTypedChunk : public CChunkItem {
public:
    static constexpr uint32_t kId = Id;
    CTypedChunk() : CChunkItem(Id) {}
    int ParseBody(const CChunkBuffer& input) override
    {
        if (GetId() != Id) return 0;
        return CChunkItem::ParseBody(input);
    }
};

// What a container answers for an id met while reading a sequence.
enum class ChunkSlot {
    Unknown, // not one of the container's ids
    Held,    // one of its ids whose element it already holds: the read fails
    Ready,   // one of its ids: the element to read into is handed back
};

// Reads a sequence of elements into a container. `slot` answers for each id
// met; for Ready it hands back the element (owned by the container) that the
// element is read into, after it has taken `mode`. Unknown ids fail the read
// in strict mode and are read and dropped in lenient mode. 1 when the input
// holds at least one element and every element was read; else 0 (the
// elements read before the failure stay with the container). Never throws.
int ReadChunkSequence(const uint8_t* data, size_t length, int mode,
                      const std::function<ChunkSlot(uint32_t id, CChunkItem*& element)>& slot);

// Writes a container's elements in the given order: each one that exists and
// has a body takes `mode` and is written whole. The first result other than 1
// is returned; else 1. Never throws.
int WriteChunkSequence(CChunkBuffer& output, int mode, std::initializer_list<CChunkItem*> elements);
