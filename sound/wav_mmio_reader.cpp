#include "sound/wav_mmio_reader.h"

#include "sound/adpcm.h"
#include "sound/byte_lanes.h"
#include "platform/file_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace {

uint16_t GetU16LE(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32LE(const uint8_t* p)
{
    return static_cast<uint32_t>(GetU16LE(p)) | (static_cast<uint32_t>(GetU16LE(p + 2)) << 16);
}

void SetError(uint32_t* error, uint32_t code)
{
    if (error)
        *error = code;
}

int16_t SampleLE(const uint8_t* data, size_t index)
{
    return static_cast<int16_t>(GetU16LE(data + 2 * index));
}

// Samples `first`, `first + stride`, ... of little-endian 16-bit data,
// `count` of them.
void GatherLE(const uint8_t* data, size_t stride, size_t first, size_t count, int16_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = SampleLE(data, stride * i + first);
}

// Swaps the two bytes of each pair of the even count `n` bytes at `p`,
// sixteen bytes a step (a vector the compiler makes of any build, not
// only where it vectorises byte loops). The pairs are the lanes of the
// vector whatever the machine's byte order.
void SwapPairsInPlace(uint8_t* p, size_t n)
{
    typedef uint16_t Lanes __attribute__((vector_size(16)));
    size_t i = 0;
    // Four vectors a step: the loop's own work is paid once for 64 bytes.
    for (; i + 4 * sizeof(Lanes) <= n; i += 4 * sizeof(Lanes)) {
        Lanes a, b, c, d;
        std::memcpy(&a, p + i, sizeof a);
        std::memcpy(&b, p + i + 16, sizeof b);
        std::memcpy(&c, p + i + 32, sizeof c);
        std::memcpy(&d, p + i + 48, sizeof d);
        a = static_cast<Lanes>((a << 8) | (a >> 8));
        b = static_cast<Lanes>((b << 8) | (b >> 8));
        c = static_cast<Lanes>((c << 8) | (c >> 8));
        d = static_cast<Lanes>((d << 8) | (d >> 8));
        std::memcpy(p + i, &a, sizeof a);
        std::memcpy(p + i + 16, &b, sizeof b);
        std::memcpy(p + i + 32, &c, sizeof c);
        std::memcpy(p + i + 48, &d, sizeof d);
    }
    for (; i + sizeof(Lanes) <= n; i += sizeof(Lanes)) {
        Lanes v;
        std::memcpy(&v, p + i, sizeof v);
        v = static_cast<Lanes>((v << 8) | (v >> 8));
        std::memcpy(p + i, &v, sizeof v);
    }
    for (; i + 2 <= n; i += 2)
        std::swap(p[i], p[i + 1]);
}

// One channel coded block by block: the codec's state carries over, and
// every block but the last holds an even number of samples, so that its
// codes start on a whole byte.
class CChannelCoder {
public:
    CChannelCoder() { m_codec.Reset(); }
    // Codes the samples `first`, `first + stride`, ... of a block of
    // little-endian data into `codes` (the codes of its first sample start
    // at codes[0]).
    void Code(const uint8_t* data, size_t stride, size_t first, size_t count, uint8_t* codes)
    {
        m_samples.resize(count);
        GatherLE(data, stride, first, count, m_samples.data());
        m_codec.Encode(m_samples.data(), codes, static_cast<int>(count));
    }

private:
    CAdpcmCodec m_codec;
    std::vector<int16_t> m_samples;
};

// A stereo converter's channel selector out of range: refused.
bool BadSelector(int selector, uint32_t* error)
{
    if (selector >= CWavMmioReader::kLeft && selector <= CWavMmioReader::kBoth)
        return false;
    SetError(error, CWavMmioReader::kNotConverted);
    return true;
}

} // namespace

CWavMmioReader::CWavMmioReader() = default;

CWavMmioReader::~CWavMmioReader()
{
    Close();
}

void CWavMmioReader::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool CWavMmioReader::Seek(uint64_t position)
{
    if (!m_file || position > m_fileSize)
        return false;
    if (fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    m_position = position;
    return true;
}

bool CWavMmioReader::ReadBytes(void* buffer, size_t length)
{
    if (!m_file)
        return false;
    const size_t got = std::fread(buffer, 1, length, m_file);
    m_position += got;
    return got == length;
}

bool CWavMmioReader::Descend(ChunkInfo& chunk, const ChunkInfo& parent, const char* id)
{
    const uint64_t end = std::min<uint64_t>(parent.dataOffset + parent.size, m_fileSize);
    for (;;) {
        if (m_position > end || end - m_position < 8)
            return false;
        uint8_t header[8];
        if (!ReadBytes(header, 8))
            return false;
        const uint32_t size = GetU32LE(header + 4);
        if (std::memcmp(header, id, 4) == 0) {
            std::memcpy(chunk.id, header, 4);
            chunk.size = size;
            chunk.dataOffset = m_position;
            return true;
        }
        // Another chunk: past its body and the pad byte of an odd size.
        if (!Seek(std::min<uint64_t>(m_position + size + (size & 1), end)))
            return false;
    }
}

int CWavMmioReader::Open(const std::string& fileName)
{
    Close();
    m_riffChunk = ChunkInfo{};
    m_formatChunk = ChunkInfo{};
    m_dataChunk = ChunkInfo{};
    m_format = FormatRecord{};
    // Opened without waiting and only as a regular file: a pipe named like
    // a sound file would otherwise hold the caller until something wrote
    // to it.
    uint64_t size = 0;
    platform::FileReadFailure failure = platform::FileReadFailure::kNone;
    const int fd = platform::OpenFileForRead(fileName, SIZE_MAX, size, failure);
    if (fd < 0)
        return 0;
    m_file = fdopen(fd, "rb");
    if (!m_file) {
        ::close(fd);
        return 0;
    }
    bool ok = fseeko(m_file, 0, SEEK_END) == 0;
    if (ok) {
        const off_t size = ftello(m_file);
        ok = size >= 0;
        m_fileSize = ok ? static_cast<uint64_t>(size) : 0;
    }
    ok = ok && Seek(0);

    // The first chunk: RIFF of form type WAVE.
    uint8_t header[12];
    ok = ok && ReadBytes(header, 12) && std::memcmp(header, "RIFF", 4) == 0 &&
         std::memcmp(header + 8, "WAVE", 4) == 0;
    if (ok) {
        std::memcpy(m_riffChunk.id, header, 4);
        m_riffChunk.size = GetU32LE(header + 4);
        std::memcpy(m_riffChunk.formType, header + 8, 4);
        m_riffChunk.dataOffset = 8;
    }

    // The format record: the first 16 bytes of "fmt ", plain PCM only.
    uint8_t record[16];
    ok = ok && Descend(m_formatChunk, m_riffChunk, "fmt ") && m_formatChunk.size >= 16 && ReadBytes(record, 16);
    if (ok) {
        m_format.formatTag = GetU16LE(record);
        m_format.channels = GetU16LE(record + 2);
        m_format.samplesPerSec = GetU32LE(record + 4);
        m_format.avgBytesPerSec = GetU32LE(record + 8);
        m_format.blockAlign = GetU16LE(record + 12);
        m_format.bitsPerSample = GetU16LE(record + 14);
        ok = m_format.formatTag == 1;
    }
    ok = ok && FindData();
    if (!ok) {
        Close();
        return 0;
    }
    return 1;
}

int CWavMmioReader::FindData()
{
    if (!m_file || !Seek(m_riffChunk.dataOffset + 4))
        return 0;
    if (!Descend(m_dataChunk, m_riffChunk, "data"))
        return 0;
    m_dataStart = m_position;
    return 1;
}

uint32_t CWavMmioReader::Read(uint8_t* buffer, uint32_t length)
{
    if (!m_file || m_position < m_dataStart)
        return 0;
    const uint64_t consumed = m_position - m_dataStart;
    if (consumed >= m_dataChunk.size)
        return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length, m_dataChunk.size - consumed));
    const size_t got = std::fread(buffer, 1, n, m_file);
    m_position += got;
    return static_cast<uint32_t>(got);
}

bool CWavMmioReader::CheckData(int bits, uint32_t* error)
{
    const uint32_t length = m_dataChunk.size;
    // A size beyond what the file still holds is a short read: refused
    // before anything is read or written for it.
    if (!m_file || m_format.bitsPerSample != bits || m_position > m_fileSize || length > m_fileSize - m_position) {
        SetError(error, kNotConverted);
        return false;
    }
    return true;
}

template <class Block>
bool CWavMmioReader::StreamData(size_t unit, Block block, uint32_t* error)
{
    // Whole frames, so that a cut last frame is read as zeros. The block
    // size is a multiple of every unit (1, 2 and 4 bytes).
    static_assert(kBlockBytes % 4 == 0);
    std::vector<uint8_t> buffer(kBlockBytes);
    uint32_t left = m_dataChunk.size;
    size_t offset = 0;
    while (left > 0) {
        const uint32_t n = std::min<uint32_t>(left, kBlockBytes);
        if (Read(buffer.data(), n) != n) {
            SetError(error, kNotConverted);
            return false;
        }
        const size_t padded = (n + unit - 1) / unit * unit;
        std::fill(buffer.begin() + n, buffer.begin() + static_cast<std::ptrdiff_t>(padded), uint8_t{0});
        block(buffer.data(), padded, offset);
        offset += padded;
        left -= n;
    }
    return true;
}

uint32_t CWavMmioReader::Deliver(uint32_t result, uint32_t capacity, uint32_t* error)
{
    if (result > capacity) {
        SetError(error, kTooSmall);
        return 0;
    }
    return result;
}

template <class Fill>
uint32_t CWavMmioReader::Convert(int bits, size_t unit, uint32_t result, uint32_t loop, uint32_t capacity,
                                uint32_t* error, Fill fill)
{
    try {
        if (!CheckData(bits, error))
            return 0;
        if (!Deliver(result, capacity, error))
            return 0;
        if (!StreamData(unit, fill, error))
            return 0;
        SetLoop(loop);
        return result;
    } catch (...) {
        SetError(error, kNotConverted);
        return 0;
    }
}

uint32_t CWavMmioReader::ResultSize(bool wide, bool adpcm, int selector) const
{
    const size_t bytes = m_dataChunk.size;
    const size_t samples = wide ? (bytes + 1) / 2 : bytes;
    const bool mono = selector != kLeft && selector != kRight && selector != kBoth;
    // Stereo frames; a cut last frame counts.
    const size_t frames = (samples + 1) / 2;
    size_t result;
    if (!wide)
        result = mono || selector == kBoth ? bytes : frames;
    else if (adpcm)
        result = mono ? (samples + 1) / 2 : selector == kBoth ? frames : (frames + 1) / 2;
    else
        result = mono ? bytes / 2 : selector == kBoth ? samples : frames;
    return static_cast<uint32_t>(result);
}

uint32_t CWavMmioReader::Mono16ToAdpcm(uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    const uint32_t result = ResultSize(true, true, 0);
    CChannelCoder coder;
    return Convert(16, 2, result, 2 * result, capacity, error, [&](const uint8_t* data, size_t bytes, size_t offset) {
        coder.Code(data, 1, 0, bytes / 2, buffer + offset / 4);
    });
}

uint32_t CWavMmioReader::Stereo16ToAdpcm(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    if (BadSelector(selector, error))
        return 0;
    const uint32_t result = ResultSize(true, true, selector);
    CChannelCoder left;
    CChannelCoder right;
    std::vector<uint8_t> leftCodes;
    std::vector<uint8_t> rightCodes;
    return Convert(16, 4, result, 2 * result, capacity, error, [&](const uint8_t* data, size_t bytes, size_t offset) {
        const size_t n = bytes / 4;
        const size_t firstFrame = offset / 4;
        if (selector == kBoth) {
            // A byte a frame: the left code in the low nibble.
            leftCodes.resize((n + 1) / 2);
            rightCodes.resize((n + 1) / 2);
            left.Code(data, 2, 0, n, leftCodes.data());
            right.Code(data, 2, 1, n, rightCodes.data());
            for (size_t i = 0; i < n; ++i) {
                const int shift = (i & 1) ? 4 : 0;
                buffer[firstFrame + i] =
                    static_cast<uint8_t>(((leftCodes[i / 2] >> shift) & 0x0F) | (((rightCodes[i / 2] >> shift) & 0x0F) << 4));
            }
        } else {
            (selector == kLeft ? left : right).Code(data, 2, selector == kLeft ? 0 : 1, n, buffer + firstFrame / 2);
        }
    });
}

uint32_t CWavMmioReader::CopyMono16(uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    const uint32_t result = m_dataChunk.size;
    if (!CheckData(16, error) || !Deliver(result, capacity, error))
        return 0;
    // The data is read straight into the result, a block at a time, and
    // each block's pairs are swapped there while it is in the cache:
    // little-endian pairs to big-endian.
    static_assert(kBlockBytes % 2 == 0);
    for (uint32_t done = 0; done < result;) {
        const uint32_t n = std::min<uint32_t>(result - done, kBlockBytes);
        if (Read(buffer + done, n) != n) {
            SetError(error, kNotConverted);
            return 0;
        }
        SwapPairsInPlace(buffer + done, n & ~1u);
        done += n;
    }
    // A cut last pair gives its one byte only: the high byte it lacks.
    if (result & 1)
        buffer[result - 1] = 0;
    SetLoop(result);
    return result;
}

uint32_t CWavMmioReader::Mono16To8(uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    const uint32_t result = ResultSize(true, false, 0);
    return Convert(16, 2, result, result, capacity, error, [&](const uint8_t* data, size_t bytes, size_t offset) {
        PickBytes<1>(data, std::min<size_t>(bytes / 2, result - offset / 2), 0, buffer + offset / 2);
    });
}

uint32_t CWavMmioReader::Stereo16To8(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    if (BadSelector(selector, error))
        return 0;
    const size_t samples = (static_cast<size_t>(m_dataChunk.size) + 1) / 2;
    const uint32_t result = ResultSize(true, false, selector);
    return Convert(16, 4, result, result, capacity, error, [&](const uint8_t* data, size_t bytes, size_t offset) {
        if (selector == kBoth) {
            PickBytes<1>(data, std::min<size_t>(bytes / 2, samples - offset / 2), 0, buffer + offset / 2);
        } else {
            const size_t high = selector == kLeft ? 1 : 3;
            for (size_t i = 0; i < bytes / 4; ++i)
                buffer[offset / 4 + i] = data[4 * i + high];
        }
    });
}

uint32_t CWavMmioReader::CopyMono8(uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    const uint32_t result = ResultSize(false, false, 0);
    return Convert(8, 1, result, result, capacity, error, [&](const uint8_t* data, size_t bytes, size_t offset) {
        std::copy(data, data + bytes, buffer + offset);
    });
}

uint32_t CWavMmioReader::Stereo8(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    if (BadSelector(selector, error))
        return 0;
    const uint32_t result = ResultSize(false, false, selector);
    return Convert(8, 2, result, result, capacity, error, [&](const uint8_t* data, size_t bytes, size_t offset) {
        if (selector == kBoth) {
            const size_t n = std::min<size_t>(bytes, result - offset);
            std::copy(data, data + n, buffer + offset);
        } else {
            const size_t first = selector == kLeft ? 0 : 1;
            for (size_t i = 0; i < bytes / 2; ++i)
                buffer[offset / 2 + i] = data[2 * i + first];
        }
    });
}
