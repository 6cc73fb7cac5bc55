#pragma once

#include <cstdint>
#include <vector>

// Pull byte streams of the sound import. A consumer asks for bytes; nothing
// runs in the background. Every operation answers -1 on failure instead of
// throwing, and a stream that has flagged an error keeps answering -1 until
// it is rewound.

// The buffered base: raw bytes come from Fill() and are handed out one by one
// from an owned buffer.
class CAudioStream
{
public:
    enum : uint32_t { kFlagEnd = 1u << 0, kFlagError = 1u << 1 };

    virtual ~CAudioStream() = default;
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // Raw access to the underlying data, below the buffer.
    virtual int64_t Fill(uint8_t* buffer, int64_t length) = 0;
    virtual int SkipRaw(int64_t n);
    virtual int SeekRaw(int64_t position);
    virtual int RewindRaw();
    virtual int64_t SizeRaw();

    // Buffered access.
    virtual int GetByte();
    virtual int Unsupported(int value);
    virtual int64_t Read(uint8_t* buffer, int64_t length);
    virtual int Skip(int64_t n);
    virtual int Rewind();
    virtual int Seek(int64_t position);
    virtual int64_t Tell() const;
    virtual int64_t GetSize();

    // Two bytes, high first; -1 when a byte is missing.
    int32_t ReadU16BE();
    // Two 16-bit halves, high first; -1 when a byte is missing.
    int64_t ReadU32BE();

    uint32_t GetFlags() const { return m_flags; }
    bool HasError() const { return (m_flags & kFlagError) != 0; }
    bool AtEnd() const { return (m_flags & kFlagEnd) != 0; }

protected:
    explicit CAudioStream(int64_t bufferSize);
    void EmptyBuffer() { m_count = 0; m_index = 0; }
    void FlagError() { m_flags |= kFlagEnd | kFlagError; }

    std::vector<uint8_t> m_buffer;
    int64_t m_count = 0;     // bytes in the buffer
    int64_t m_index = 0;     // read index in the buffer
    int64_t m_position = 0;  // bytes consumed so far
    uint32_t m_flags = 0;
};

// Hands out the bytes of a memory block it does not own.
class CMemorySource : public CAudioStream
{
public:
    CMemorySource(const uint8_t* data, int64_t size);

    int64_t Fill(uint8_t* buffer, int64_t length) override;
    int SkipRaw(int64_t n) override;
    int RewindRaw() override;
    int64_t SizeRaw() override;

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_sourcePosition = 0;
};

// A stream without a buffer: single bytes come from ReadByteRaw(), blocks
// straight from Fill().
class CDirectStream : public CAudioStream
{
public:
    int GetByte() override;
    int64_t Read(uint8_t* buffer, int64_t length) override;
    int Skip(int64_t n) override;
    int SkipRaw(int64_t n) override;

    virtual int ReadByteRaw() = 0;

protected:
    CDirectStream() : CAudioStream(0) {}
};
