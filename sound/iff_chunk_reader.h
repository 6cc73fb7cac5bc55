#pragma once

#include "sound/audio_stream.h"

#include <cstdint>

// Walks the chunks of an IFF container in a byte stream it does not own:
// a 4-character identifier, a 4-byte body size, the body, and a pad byte
// after an odd-sized body. Reads inside a chunk never pass its body.
class CIffChunkReader
{
public:
    explicit CIffChunkReader(CAudioStream* source);
    virtual ~CIffChunkReader() = default;
    CIffChunkReader(const CIffChunkReader&) = delete;
    CIffChunkReader& operator=(const CIffChunkReader&) = delete;

    // Reads the body size of the chunk whose identifier was just read and
    // moves to the start of its body; 0 or -1.
    virtual int ReadSize() = 0;
    // 2 or 4 body bytes as one value; -1 when a byte is missing.
    virtual int32_t ReadU16() = 0;
    virtual int64_t ReadU32() = 0;

    // Reads a chunk identifier at the source's position; 0 or -1.
    int ReadHeader();
    // Finds the next chunk with this identifier; its body size, or -1 when
    // there is none or its body would pass the end of the source.
    int64_t FindChunk(const char* id);
    // Skips what is left of the body, and the pad byte after an odd body.
    int SkipRest();
    // One body byte; -1 at the end of the body.
    int ReadByte();
    // Up to `length` body bytes; the count read, or -1.
    int64_t ReadBody(uint8_t* buffer, int64_t length);
    // Skips up to n body bytes; the count skipped, or -1.
    int64_t Skip(int64_t n);
    // Moves the source and forgets the current chunk; 0 or -1.
    int SeekAbs(int64_t position);
    // Moves to an offset in the current body (clamped to its end); 0 or -1.
    int SeekBody(int64_t offset);
    int64_t TellSource() const;
    int64_t TellInBody() const;

    const char* GetId() const { return m_id; }
    int64_t GetBodySize() const { return m_size; }
    int64_t GetBodyPosition() const { return m_bodyPosition; }

protected:
    CAudioStream* m_source;
    char m_id[5] = {0, 0, 0, 0, 0};
    int64_t m_size = 0;
    int64_t m_bodyPosition = 0;
    int64_t m_start = -1;  // source position of the chunk header
    bool m_skipPad = true;
};

// The big-endian form (AIFF and its kin).
class CIffChunkReaderBE : public CIffChunkReader
{
public:
    using CIffChunkReader::CIffChunkReader;

    int ReadSize() override;
    int32_t ReadU16() override;
    int64_t ReadU32() override;
};

// The body of a chunk reader's current chunk as a byte stream, so that the
// chunks inside it can be walked by a second reader.
class CChunkBodyStream : public CDirectStream
{
public:
    explicit CChunkBodyStream(CIffChunkReader* reader) : m_reader(reader) {}

    int64_t Fill(uint8_t* buffer, int64_t length) override;
    int SkipRaw(int64_t n) override;
    int SeekRaw(int64_t position) override;
    int RewindRaw() override;
    int64_t SizeRaw() override;
    int ReadByteRaw() override;

private:
    CIffChunkReader* m_reader;
};
