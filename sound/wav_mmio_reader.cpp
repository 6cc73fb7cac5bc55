#include "sound/wav_mmio_reader.h"

#include "sound/adpcm.h"

#include <algorithm>
#include <cstring>
#include <sys/types.h>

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

int16_t SampleLE(const std::vector<uint8_t>& data, size_t index)
{
    return static_cast<int16_t>(GetU16LE(data.data() + 2 * index));
}

// Codes `samples` from a fresh codec state into (count + 1) / 2 bytes.
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> codes((samples.size() + 1) / 2);
    CAdpcmCodec codec;
    codec.Reset();
    codec.Encode(samples.data(), codes.data(), static_cast<int>(samples.size()));
    return codes;
}

// A stereo converter's channel selector out of range: refused.
bool BadSelector(int selector, uint32_t* error)
{
    if (selector >= CWavMmioReader::kLeft && selector <= CWavMmioReader::kBoth)
        return false;
    SetError(error, CWavMmioReader::kNotConverted);
    return true;
}

uint8_t CodeAt(const std::vector<uint8_t>& codes, size_t k)
{
    const uint8_t byte = codes[k / 2];
    return static_cast<uint8_t>((k & 1) ? byte >> 4 : byte & 0x0F);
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
    m_file = std::fopen(fileName.c_str(), "rb");
    if (!m_file)
        return 0;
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

bool CWavMmioReader::ReadData(int bits, size_t unit, std::vector<uint8_t>& work, uint32_t* error)
{
    const uint32_t length = m_dataChunk.size;
    // A size beyond what the file still holds is a short read: refused
    // before anything is allocated for it.
    if (!m_file || m_format.bitsPerSample != bits || m_position > m_fileSize || length > m_fileSize - m_position) {
        SetError(error, kNotConverted);
        return false;
    }
    // Whole frames, so that a cut last frame is read as zeros.
    work.assign((static_cast<size_t>(length) + unit - 1) / unit * unit, 0);
    if (Read(work.data(), length) != length) {
        SetError(error, kNotConverted);
        return false;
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
        std::vector<uint8_t> work;
        if (!ReadData(bits, unit, work, error))
            return 0;
        if (!Deliver(result, capacity, error))
            return 0;
        fill(work);
        SetLoop(loop);
        return result;
    } catch (...) {
        SetError(error, kNotConverted);
        return 0;
    }
}

uint32_t CWavMmioReader::Mono16ToAdpcm(uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    const size_t count = (static_cast<size_t>(m_dataChunk.size) + 1) / 2;
    const uint32_t result = static_cast<uint32_t>((count + 1) / 2);
    return Convert(16, 2, result, 2 * result, capacity, error, [&](const std::vector<uint8_t>& work) {
        std::vector<int16_t> samples(count);
        for (size_t i = 0; i < count; ++i)
            samples[i] = SampleLE(work, i);
        const std::vector<uint8_t> codes = EncodeAdpcm(samples);
        std::copy(codes.begin(), codes.end(), buffer);
    });
}

uint32_t CWavMmioReader::Stereo16ToAdpcm(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    if (BadSelector(selector, error))
        return 0;
    const size_t frames = ((static_cast<size_t>(m_dataChunk.size) + 1) / 2 + 1) / 2;
    const uint32_t result = static_cast<uint32_t>(selector == kBoth ? frames : (frames + 1) / 2);
    return Convert(16, 4, result, 2 * result, capacity, error, [&](const std::vector<uint8_t>& work) {
        std::vector<int16_t> left(frames);
        std::vector<int16_t> right(frames);
        for (size_t i = 0; i < frames; ++i) {
            left[i] = SampleLE(work, 2 * i);
            right[i] = SampleLE(work, 2 * i + 1);
        }
        if (selector == kBoth) {
            const std::vector<uint8_t> leftCodes = EncodeAdpcm(left);
            const std::vector<uint8_t> rightCodes = EncodeAdpcm(right);
            for (size_t i = 0; i < frames; ++i)
                buffer[i] = static_cast<uint8_t>(CodeAt(leftCodes, i) | (CodeAt(rightCodes, i) << 4));
        } else {
            const std::vector<uint8_t> codes = EncodeAdpcm(selector == kLeft ? left : right);
            std::copy(codes.begin(), codes.end(), buffer);
        }
    });
}

uint32_t CWavMmioReader::CopyMono16(uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    const uint32_t result = m_dataChunk.size;
    return Convert(16, 2, result, result, capacity, error, [&](const std::vector<uint8_t>& work) {
        for (uint32_t i = 0; i < result; ++i)
            buffer[i] = work[i ^ 1];  // little-endian pairs to big-endian
    });
}

uint32_t CWavMmioReader::Mono16To8(uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    const uint32_t result = m_dataChunk.size / 2;
    return Convert(16, 2, result, result, capacity, error, [&](const std::vector<uint8_t>& work) {
        for (uint32_t i = 0; i < result; ++i)
            buffer[i] = work[2 * static_cast<size_t>(i) + 1];  // the high byte
    });
}

uint32_t CWavMmioReader::Stereo16To8(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    if (BadSelector(selector, error))
        return 0;
    const size_t samples = (static_cast<size_t>(m_dataChunk.size) + 1) / 2;
    const size_t frames = (samples + 1) / 2;
    const uint32_t result = static_cast<uint32_t>(selector == kBoth ? samples : frames);
    return Convert(16, 4, result, result, capacity, error, [&](const std::vector<uint8_t>& work) {
        if (selector == kBoth) {
            for (size_t k = 0; k < samples; ++k)
                buffer[k] = work[2 * k + 1];
        } else {
            const size_t high = selector == kLeft ? 1 : 3;
            for (size_t i = 0; i < frames; ++i)
                buffer[i] = work[4 * i + high];
        }
    });
}

uint32_t CWavMmioReader::CopyMono8(uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    const uint32_t result = m_dataChunk.size;
    return Convert(8, 1, result, result, capacity, error, [&](const std::vector<uint8_t>& work) {
        std::copy(work.begin(), work.begin() + result, buffer);
    });
}

uint32_t CWavMmioReader::Stereo8(int selector, uint8_t* buffer, uint32_t capacity, uint32_t* error)
{
    if (BadSelector(selector, error))
        return 0;
    const size_t frames = (static_cast<size_t>(m_dataChunk.size) + 1) / 2;
    const uint32_t result = selector == kBoth ? m_dataChunk.size : static_cast<uint32_t>(frames);
    return Convert(8, 2, result, result, capacity, error, [&](const std::vector<uint8_t>& work) {
        if (selector == kBoth) {
            std::copy(work.begin(), work.begin() + result, buffer);
        } else {
            const size_t first = selector == kLeft ? 0 : 1;
            for (size_t i = 0; i < frames; ++i)
                buffer[i] = work[2 * i + first];
        }
    });
}
