#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A growable byte buffer with one position: the write length while an image is
// built, the read position while one is parsed. Every read is bounded: a read
// past the end copies what is left and throws kErrReadPastEnd (-48). A write
// that does not fit grows the buffer; when growth fails it throws kErrNoMemory
// (-108) and leaves the stream as it was.
//
// Compiled into the program and into each converter library.
class CByteStream {
public:
    // A new, owned buffer of `capacity` bytes (0 allowed: no buffer yet).
    explicit CByteStream(int capacity = 0);
    // Wraps existing bytes. An owning stream frees them with free(), so owned
    // data must come from malloc(). A stream over bytes it does not own never
    // frees or reallocates them: when a write has to grow it, it first moves to
    // a buffer of its own.
    CByteStream(void* data, int size, bool owns);
    CByteStream(const void* data, int size) : CByteStream(const_cast<void*>(data), size, false) {}
    virtual ~CByteStream();

    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    // Forgets the bytes without freeing them and returns them; the caller now
    // owns them (free() when the stream owned them). The stream becomes empty
    // and owning.
    uint8_t* Detach();

    // origin 0: position = offset; 1: position += offset; 2: position = size -
    // offset; other origins leave the position. The position is then clamped
    // into 0..size; the result is the position before clamping.
    int Seek(int origin, int offset);
    void Rewind() { Seek(0, 0); }
    bool IsAtEnd() const { return m_position == m_size; }

    void Read(void* destination, std::size_t n);
    uint8_t ReadByte();
    uint16_t ReadWordBE();
    uint32_t ReadDwordBE();
    CByteStream& operator>>(uint32_t& value) { value = ReadDwordBE(); return *this; }

    void Write(const void* source, std::size_t n)
    {
        // Inline when the bytes fit the block the stream owns: an image is
        // built mostly of events a few bytes long.
        if (m_owns && n <= m_capacity - static_cast<std::size_t>(m_position)) {
            if (n == 0) return;
            std::memmove(m_data + m_position, source, n);
            m_position += static_cast<int>(n);
            if (m_position > m_size) m_size = m_position;
            return;
        }
        WriteGrowing(source, n);
    }
    // Makes room for `n` bytes at the position, moves the position past them
    // and answers where they start, for the caller to fill at once (the bytes
    // are not cleared). Grows and throws as Write does; the pointer holds
    // until the next write.
    uint8_t* WriteSpace(std::size_t n);
    // Appends every byte of `source` (an image built aside). When this stream
    // is empty and `source` owns its bytes, their block changes hands instead
    // of being copied; `source` is then left empty.
    void AppendStream(CByteStream& source);
    void WriteByte(uint8_t value)
    {
        if (m_owns && static_cast<std::size_t>(m_position) < m_capacity) {
            m_data[m_position++] = value;
            if (m_position > m_size) m_size = m_position;
            return;
        }
        WriteGrowing(&value, 1);
    }
    void WriteWordBE(uint16_t value);
    // WriteWordBE that answers the stream, so that writes chain.
    CByteStream& AppendU16(uint16_t value) { WriteWordBE(value); return *this; }
    void WriteDwordBE(uint32_t value);
    CByteStream& operator<<(uint32_t value) { WriteDwordBE(value); return *this; }
    // The bytes of a zero-terminated string, without the terminator.
    void WriteString(const char* text);

    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }
    // The allocated size; after a write that did not fit, exactly the bytes used.
    int GetSize() const { return m_size; }
    int GetPosition() const { return m_position; }
    int GetRemaining() const { return m_size - m_position; }
    bool OwnsData() const { return m_owns; }

private:
    void WriteGrowing(const void* source, std::size_t n);
    void Reserve(std::size_t needed);

    uint8_t* m_data = nullptr;
    int m_size = 0;
    int m_position = 0;
    bool m_owns = true;
    // Bytes actually allocated. Growth is geometric underneath so that a long
    // run of small writes stays linear; the visible size still grows to exactly
    // the bytes used.
    std::size_t m_capacity = 0;
};

uint16_t SwapBytes16(uint16_t value);
uint32_t SwapBytes32(uint32_t value);
