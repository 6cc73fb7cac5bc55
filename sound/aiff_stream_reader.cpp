#include "sound/aiff_stream_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

CAiffReader::CAiffReader(CAudioStream* source)
    : m_source(source), m_form(source), m_body(&m_form), m_chunks(&m_body)
{
    // A failed step leaves 0 channels: Open sets them last.
    if (source != nullptr)
        Open();
}

bool CAiffReader::Open()
{
    // The FORM header. Its body must lie inside the source, just as every
    // chunk found inside it must lie inside the body: a body that claims
    // more would let the chunks inside it claim bytes that are not there.
    if (m_form.ReadHeader() != 0 || std::memcmp(m_form.GetId(), "FORM", 4) != 0 || m_form.ReadSize() != 0)
        return false;
    if (m_source->GetSize() - m_form.TellSource() < m_form.GetBodySize())
        return false;

    uint8_t kind[4];
    if (m_body.Read(kind, 4) != 4 || std::memcmp(kind, "AIFF", 4) != 0)
        return false;
    const int64_t afterKind = m_body.Tell();

    if (m_chunks.FindChunk("COMM") != 18)
        return false;
    const int32_t channels = m_chunks.ReadU16();
    const int64_t frames = m_chunks.ReadU32();
    const int32_t bits = m_chunks.ReadU16();
    if (channels <= 0 || frames < 0 || bits < 1 || bits > 32)
        return false;
    const int bytesPerSample = (bits + 7) / 8;
    const int64_t bytesPerFrame = static_cast<int64_t>(channels) * bytesPerSample;
    if (bytesPerFrame > std::numeric_limits<uint16_t>::max())
        return false;
    const int64_t dataBytes = bytesPerFrame * frames;

    // The sampling rate: an 80-bit extended value, a sign bit, a 15-bit
    // exponent biased by 16383 and a 64-bit mantissa with its binary point
    // after the first bit.
    uint8_t r[10];
    for (uint8_t& b : r) {
        const int v = m_chunks.ReadByte();
        if (v < 0)
            return false;
        b = static_cast<uint8_t>(v);
    }
    const int exponent = ((r[0] & 0x7F) << 8) | r[1];
    if (exponent == 0x7FFF)
        return false;
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | r[i];
    double rate = std::ldexp(static_cast<double>(mantissa), exponent - 16383 + 1 - 64);
    if (r[0] & 0x80)
        rate = -rate;
    if (!(rate >= 1.0 && rate <= 2147483647.0))
        return false;

    if (m_chunks.SeekAbs(afterKind) != 0 || m_chunks.FindChunk("SSND") < 0)
        return false;
    const int64_t offset = m_chunks.ReadU32();
    const int64_t blockSize = m_chunks.ReadU32();
    if (offset < 0 || blockSize < 0)
        return false;
    if (m_chunks.Skip(offset) != offset)
        return false;
    if (m_chunks.GetBodySize() - m_chunks.GetBodyPosition() < dataBytes)
        return false;

    m_dataOffset = m_chunks.GetBodyPosition();
    m_format.m_bits = static_cast<uint16_t>(bits);
    m_format.m_bytesPerSample = static_cast<uint16_t>(bytesPerSample);
    m_format.m_bytesPerFrame = static_cast<uint16_t>(bytesPerFrame);
    m_format.m_rate = static_cast<uint32_t>(rate);
    m_format.m_dataBytes = dataBytes;
    m_format.m_dataPosition = m_source->Tell();
    m_format.m_frames = frames;
    m_format.m_channels = static_cast<uint16_t>(channels);
    return true;
}

int CAiffReader::ReadSample(int16_t* sample)
{
    int b[4];
    const int n = m_format.m_bytesPerSample;
    for (int i = 0; i < n; ++i) {
        b[i] = m_chunks.ReadByte();
        if (b[i] < 0)
            return -1;
    }
    if (n == 1)
        *sample = static_cast<int16_t>(static_cast<int8_t>(b[0]) * 256);
    else
        *sample = static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
    return 0;
}

int64_t CAiffReader::Read(int16_t* buffer, int64_t frames)
{
    if (m_format.m_channels == 0 || buffer == nullptr || frames < 0)
        return -1;
    const int n = m_format.m_bytesPerSample;
    if (n < 1 || n > 4)
        return -1;
    // The frames the COMM chunk declares, and no bytes that follow them in
    // the SSND body.
    const int64_t dataLeft = m_dataOffset + m_format.m_dataBytes - m_chunks.GetBodyPosition();
    const int64_t framesLeft = dataLeft > 0 ? dataLeft / m_format.m_bytesPerFrame : 0;
    if (frames > framesLeft)
        frames = framesLeft;
    const int channels = m_format.m_channels;
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            if (ReadSample(&buffer[f * channels + c]) != 0)
                return f;
        }
    }
    return frames;
}

int64_t CAiffReader::ReadRaw(uint8_t* buffer, int64_t bytes)
{
    if (m_format.m_channels == 0)
        return -1;
    return m_chunks.ReadBody(buffer, bytes);
}

int CAiffReader::Rewind()
{
    return SeekFrame(0);
}

int CAiffReader::SeekFrame(int64_t frame)
{
    if (m_format.m_channels == 0 || frame < 0 || frame > m_format.m_frames)
        return -1;
    return m_chunks.SeekBody(m_dataOffset + frame * m_format.m_bytesPerFrame);
}
