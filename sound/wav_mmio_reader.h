#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads a RIFF WAVE file of plain PCM from disk and converts its sample data,
// in one call, into one of the chip's wave formats: 4-bit ADPCM, 8-bit or
// 16-bit big-endian, for mono files or for the left, the right or both
// channels of stereo ones. 16-bit samples in the file are signed
// little-endian, 8-bit ones offset binary; a stereo frame holds left first.
//
// The file is walked as RIFF chunks: a body of odd size is followed by a pad
// byte, and every chunk is looked for inside its parent.
class CWavMmioReader {
public:
    // Failure codes stored in the converters' error word.
    static constexpr uint32_t kNotConverted = 0x80000000u;  // wrong width, short read, no memory
    static constexpr uint32_t kTooSmall = 0x80000001u;      // result larger than the capacity

    // Channel selectors of the stereo converters.
    enum { kLeft = 1, kRight = 2, kBoth = 3 };

    CWavMmioReader();
    ~CWavMmioReader();
    CWavMmioReader(const CWavMmioReader&) = delete;
    CWavMmioReader& operator=(const CWavMmioReader&) = delete;

    // 1 when the file is a WAVE file of format tag 1 with a "fmt " and a
    // "data" chunk, positioned at the data; 0 otherwise, with no file open.
    int Open(const std::string& fileName);
    // Finds the "data" chunk from the start of the RIFF body and positions
    // the file at its first byte; 1 or 0.
    int FindData();
    // FindData again, so that the data can be read a second time.
    int RewindData() { return FindData(); }
    // Reads at most the bytes of the data chunk not yet read; 0 when the file
    // position lies before the data.
    uint32_t Read(uint8_t* buffer, uint32_t length);
    void Close();
    // Whether a read of the open file failed (an error of the system, not
    // the end of the file).
    bool ReadFailed() const { return m_file != nullptr && std::ferror(m_file) != 0; }

    int GetChannels() const { return m_format.channels; }
    int GetBitsPerSample() const { return m_format.bitsPerSample; }
    uint32_t GetSampleRate() const { return m_format.samplesPerSec; }
    uint32_t GetDataSize() const { return m_dataChunk.size; }
    uint32_t GetLoopStart() const { return m_loopStart; }
    uint32_t GetLoopEnd() const { return m_loopEnd; }

    // Converters: each reads the whole data chunk from the current position,
    // converts it into `buffer` and returns the bytes written; 0 on failure,
    // with kNotConverted or kTooSmall in *error when one is given. On success
    // loop start and loop end are set.
    uint32_t Mono16ToAdpcm(uint8_t* buffer, uint32_t capacity, uint32_t* error = nullptr);
    uint32_t Stereo16ToAdpcm(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error = nullptr);
    uint32_t CopyMono16(uint8_t* buffer, uint32_t capacity, uint32_t* error = nullptr);
    uint32_t Mono16To8(uint8_t* buffer, uint32_t capacity, uint32_t* error = nullptr);
    uint32_t Stereo16To8(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error = nullptr);
    uint32_t CopyMono8(uint8_t* buffer, uint32_t capacity, uint32_t* error = nullptr);
    uint32_t Stereo8(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error = nullptr);
    // The byte size of a converter's result for the data chunk: of 16-bit
    // data (`wide`) coded to ADPCM (`adpcm`) or to 8-bit, or of 8-bit data
    // copied; selector 0 for the mono converters, kLeft, kRight or kBoth for
    // the stereo ones.
    uint32_t ResultSize(bool wide, bool adpcm, int selector) const;

    // The data is read and converted in blocks of this many bytes, so that
    // a conversion holds no more than its result and one block. A block
    // still fits the processor's second-level cache while it is converted,
    // and is large enough that the reads' system calls cost little beside
    // the copying (at 64 KiB they took a third of an unconverted import).
    static constexpr uint32_t kBlockBytes = 256 * 1024;

private:
    struct FormatRecord {
        uint16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t samplesPerSec = 0;
        uint32_t avgBytesPerSec = 0;
        uint16_t blockAlign = 0;
        uint16_t bitsPerSample = 0;
    };
    struct ChunkInfo {
        char id[4] = {};
        uint32_t size = 0;
        char formType[4] = {};
        uint64_t dataOffset = 0;  // file offset of the body
    };

    bool Seek(uint64_t position);
    bool ReadBytes(void* buffer, size_t length);
    // Looks for the chunk `id` from the current position up to the end of
    // `parent`'s body, skipping other chunks; on success the file stands at
    // the found chunk's body.
    bool Descend(ChunkInfo& chunk, const ChunkInfo& parent, const char* id);
    // Whether the data chunk has `bits` per sample and lies inside the
    // file; false (with the error word set) otherwise.
    bool CheckData(int bits, uint32_t* error);
    // Reads the data chunk block by block, each zero-padded to whole units
    // of `unit` bytes, and hands every block to `block(data, bytes,
    // offset)`, `offset` counting the padded bytes before it; false (with
    // the error word set) on a short read.
    template <class Block>
    bool StreamData(size_t unit, Block block, uint32_t* error);
    uint32_t Deliver(uint32_t result, uint32_t capacity, uint32_t* error);
    // One converter: checks the data (`bits` per sample) and that `result`
    // bytes fit the capacity, lets `fill` write them block by block (see
    // StreamData) and sets the loop to `loop`; 0 on failure.
    template <class Fill>
    uint32_t Convert(int bits, size_t unit, uint32_t result, uint32_t loop, uint32_t capacity, uint32_t* error,
                     Fill fill);
    void SetLoop(uint32_t value) { m_loopStart = m_loopEnd = value; }

    uint64_t m_dataStart = 0;
    std::FILE* m_file = nullptr;
    uint64_t m_fileSize = 0;
    uint64_t m_position = 0;
    FormatRecord m_format;
    ChunkInfo m_riffChunk;
    ChunkInfo m_formatChunk;
    ChunkInfo m_dataChunk;
    uint32_t m_loopStart = 0;
    uint32_t m_loopEnd = 0;
};
