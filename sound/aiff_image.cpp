/*
 * Converts samples between AIFF images in memory and raw 4-bit ADPCM, 8-bit and 16-bit data.
 * Attach comes first: it sets the buffers, the cursor and the output room that the other methods
 * share. The readers go through Convert, which parses the image, checks its layout and the room,
 * runs a short fill step and books the result in Finish. The writers take raw input from its start
 * and send it out through WriteByte, with ToAiff putting a header in front. Negative results
 * report a failure, and multi-byte numbers are big-endian on both sides.
 */
#include "sound/aiff_image.h"

#include "core/services/errors.h"
#include "sound/adpcm.h"
#include "sound/byte_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// 12 bytes for FORM, its size and AIFF, 8 + 18 for COMM, and 8 + 8 for SSND up to its first
// sample. WriteHeader must write exactly this many.
constexpr int32_t kHeaderSize = 54;

uint32_t GetU32(const uint8_t* p)
{
    // The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24
    // would not fit.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Working arrays of the conversions: a failed allocation is the one failure
// that throws.
template <typename T>
std::vector<T> WorkArray(size_t count)
{
    try {
        // A count beyond the vector's own limit throws length_error instead of bad_alloc; callers
        // see the same error for both.
        return std::vector<T>(count);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    } catch (const std::length_error&) {
        throw sq::kErrNoMemory;
    }
}

// Conversions go through blocks of this many samples, so that they hold no
// copy of a whole channel. Even, so that every block's codes start on a
// whole byte.
constexpr size_t kBlockSamples = 4096;

// The result sizes of the converters, from the frame count.
size_t HalfAByteAFrame(size_t frames)
{
    // Rounded up, so that an odd last frame still gets a byte: 5 frames take 3 bytes.
    return (frames + 1) / 2;
}

size_t AByteAFrame(size_t frames)
{
    return frames;
}

size_t TwoBytesAFrame(size_t frames)
{
    return 2 * frames;
}

} // namespace

// Stores the sign and a 15-bit exponent in two bytes, then a 64-bit mantissa whose leading 1 is
// written out. For 44100, frexp gives about 0.673 x 2^16, so the exponent is 16 + 16382 = 0x400E
// and the mantissa's upper half is 0xAC440000.
void DoubleToExtended(double value, uint8_t out[10])
{
    uint32_t sign = 0;
    // Negative zero fails this test and the one for nonzero below, so it is written as ten zero
    // bytes.
    if (value < 0) {
        sign = 0x8000;
        value = -value;
    }
    uint32_t exponent = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    if (value != 0) {
        int e = 0;
        double fraction = std::frexp(value, &e);  // value = fraction x 2^e, 0.5 <= fraction < 1
        if (e > 16384 || !(fraction < 1)) {       // too large, infinite or not a number
            exponent = sign | 0x7FFF;
        } else {
            // The format's bias is 16383 for a mantissa from 1 up to 2; frexp's fraction is half
            // of that, hence one less.
            e += 16382;
            if (e < 0) {  // below the range: a denormal with exponent 0
                fraction = std::ldexp(fraction, e);
                e = 0;
            }
            exponent = static_cast<uint32_t>(e) | sign;
            // The mantissa is cut into two 32-bit halves. A double has 53 significant bits, so
            // both floors together lose nothing.
            fraction = std::ldexp(fraction, 32);
            double whole = std::floor(fraction);
            high = static_cast<uint32_t>(whole);
            fraction = std::ldexp(fraction - whole, 32);
            whole = std::floor(fraction);
            low = static_cast<uint32_t>(whole);
        }
    }
    out[0] = static_cast<uint8_t>(exponent >> 8);
    out[1] = static_cast<uint8_t>(exponent);
    PutU32(out + 2, high);
    PutU32(out + 6, low);
}

// The inverse of DoubleToExtended. The upper half's lowest bit weighs 2^(exponent - 16414), that
// is the bias plus 31, and the lower half lies 32 places further down: 0xAC440000 with exponent
// 16398 is scaled by 2^-16 and gives 44100. An exponent of all ones gives infinity whatever the
// mantissa, which GetPlaybackRate later refuses.
double ExtendedToDouble(const uint8_t in[10])
{
    const int exponent = ((in[0] & 0x7F) << 8) | in[1];
    const uint32_t high = GetU32(in + 2);
    const uint32_t low = GetU32(in + 6);
    double value;
    if (exponent == 0 && high == 0 && low == 0)
        value = 0;
    else if (exponent == 0x7FFF)
        value = HUGE_VAL;
    else
        value = std::ldexp(static_cast<double>(high), exponent - 16414) +
                std::ldexp(static_cast<double>(low), exponent - 16446);
    return (in[0] & 0x80) ? -value : value;
}

void CAiffImage::Attach(const uint8_t* input, uint32_t inputSize, uint8_t* output, int32_t outputCapacity,
                        AiffLoopRecord* loop)
{
    // The pointers are kept, not the data, so the buffers and the loop record must outlive their
    // use here. A null input counts as empty and a null output has no room, so the size checks
    // alone keep both from being dereferenced.
    m_image = input;
    m_inputSize = input ? inputSize : 0;
    m_cursor = 0;
    m_output = output;
    m_outputRoom = output ? std::max<int32_t>(outputCapacity, 0) : 0;
    m_loop = loop;
    if (m_loop)
        *m_loop = AiffLoopRecord{};
    m_resultSize = 0;
    m_channels = 0;
    m_frames = 0;
    m_bits = 0;
    m_sampleRate = 0;
    // Note 60 leaves the playback rate equal to the sample rate when the image has no INST chunk.
    m_baseNote = 60;
}

// ---------------------------------------------------------------- bytes

bool CAiffImage::ReadByte(uint8_t& value)
{
    if (m_cursor >= m_inputSize)
        return false;
    value = m_image[m_cursor++];
    return true;
}

bool CAiffImage::ReadU16(uint16_t& value)
{
    // The cursor never passes the input size, so this unsigned difference cannot wrap. A failed
    // read leaves the cursor and the value as they were.
    if (m_inputSize - m_cursor < 2)
        return false;
    value = static_cast<uint16_t>((m_image[m_cursor] << 8) | m_image[m_cursor + 1]);
    m_cursor += 2;
    return true;
}

bool CAiffImage::ReadU32(uint32_t& value)
{
    if (m_inputSize - m_cursor < 4)
        return false;
    value = GetU32(m_image + m_cursor);
    m_cursor += 4;
    return true;
}

bool CAiffImage::ReadChunkHeader(char id[4], uint32_t& size)
{
    // Id and size are checked together, so the ReadU32 below cannot fail. The id gets no
    // terminating zero and must be compared with memcmp.
    if (m_inputSize - m_cursor < 8)
        return false;
    std::memcpy(id, m_image + m_cursor, 4);
    m_cursor += 4;
    return ReadU32(size);
}

// Moves past a chunk body and, after an odd size, its pad byte; false when
// that lies beyond the image.
bool CAiffImage::Skip(uint32_t size)
{
    // Compared with what is left rather than added to the cursor, so that a huge size cannot wrap
    // round.
    if (size > m_inputSize - m_cursor)
        return false;
    m_cursor += size;
    if (size & 1) {
        if (m_cursor == m_inputSize)
            return false;
        ++m_cursor;
    }
    return true;
}

void CAiffImage::WriteByte(uint8_t value)
{
    // Bytes beyond the room are dropped silently; the writers' results still give the full size.
    if (m_outputRoom <= 0)
        return;
    *m_output++ = value;
    --m_outputRoom;
}

void CAiffImage::WriteU16(uint16_t value)
{
    WriteByte(static_cast<uint8_t>(value >> 8));
    WriteByte(static_cast<uint8_t>(value));
}

void CAiffImage::WriteU32(uint32_t value)
{
    WriteU16(static_cast<uint16_t>(value >> 16));
    WriteU16(static_cast<uint16_t>(value));
}

void CAiffImage::WriteHeader()
{
    // For 100 mono 16-bit frames this is 200, which makes the FORM size 246 (all that follows that
    // field) and the SSND size 208 (the samples and two zero fields).
    const uint32_t soundBytes = static_cast<uint32_t>(m_channels) * m_frames * (m_bits / 8u);
    const uint8_t* id = reinterpret_cast<const uint8_t*>("FORMAIFFCOMMSSND");
    for (int i = 0; i < 4; ++i) WriteByte(id[i]);
    WriteU32(soundBytes + 46);
    for (int i = 4; i < 12; ++i) WriteByte(id[i]);
    WriteU32(18);
    WriteU16(m_channels);
    WriteU32(m_frames);
    WriteU16(m_bits);
    uint8_t rate[10];
    DoubleToExtended(m_sampleRate, rate);
    for (uint8_t b : rate) WriteByte(b);
    for (int i = 12; i < 16; ++i) WriteByte(id[i]);
    WriteU32(soundBytes + 8);
    WriteU32(0);  // offset
    WriteU32(0);  // block size
}

// ---------------------------------------------------------------- reading

int CAiffImage::Parse()
{
    // Parse returns 0 on success, -1 for an image it does not accept and -2 for one that ends too
    // early. On success the cursor stands on the first sample.
    if (m_inputSize > kMaxInputSize)
        return -1;
    char id[4];
    uint32_t size = 0;
    if (!ReadChunkHeader(id, size))
        return -2;
    if (std::memcmp(id, "FORM", 4) != 0)
        return -1;
    if (m_inputSize - m_cursor < 4)
        return -2;
    if (std::memcmp(m_image + m_cursor, "AIFF", 4) != 0)
        return -1;
    m_cursor += 4;

    bool haveSound = false;
    size_t soundBody = 0;
    uint32_t soundSize = 0;
    // The FORM size includes the AIFF type just read. Signed 64 bits let the rest go below zero on
    // an overlong chunk, which ends the loop instead of wrapping.
    int64_t remaining = static_cast<int64_t>(size) - 4;
    while (remaining >= 2) {
        if (!ReadChunkHeader(id, size))
            return -2;
        // Header, body and pad byte: a chunk of size 9 takes 8 + 9 + 1 = 18.
        remaining -= static_cast<int64_t>(size) + 8 + (size & 1);
        if (std::memcmp(id, "SSND", 4) == 0) {
            haveSound = true;
            // Only the place is noted, because COMM may follow SSND and the frame count cannot be
            // checked before both are known.
            soundBody = m_cursor;
            soundSize = size;
            if (!Skip(size))
                return -2;
        } else if (std::memcmp(id, "MARK", 4) == 0) {
            const int result = ReadMarkers(size);
            if (result != 0)
                return result;
        } else if (std::memcmp(id, "INST", 4) == 0) {
            if (size != 20)
                return -1;
            if (m_inputSize - m_cursor < 20)
                return -2;
            // The base note is the first byte of the body; the other 19 are passed over. The size
            // is even, so no pad byte follows.
            ReadByte(m_baseNote);
            m_cursor += 19;
        } else if (std::memcmp(id, "COMM", 4) == 0) {
            if (size != 18)
                return -1;
            if (m_inputSize - m_cursor < 18)
                return -2;
            ReadU16(m_channels);
            ReadU32(m_frames);
            ReadU16(m_bits);
            m_sampleRate = ExtendedToDouble(m_image + m_cursor);
            m_cursor += 10;
        } else if (!Skip(size)) {
            return -2;
        }
    }
    if (!haveSound)
        return -1;

    // Skip has already found the whole body inside the image, so once it holds 8 bytes the two
    // reads below succeed.
    m_cursor = soundBody;
    if (soundSize < 8)
        return -2;
    uint32_t offset = 0;
    uint32_t blockSize = 0;
    ReadU32(offset);
    ReadU32(blockSize);
    // Sound data placed by an offset or in blocks is not read: the image
    // is refused as any other it cannot take, through the parse result
    // (a reader prints nothing of its own).
    if (offset != 0 || blockSize != 0)
        return -1;
    // A forged frame count must not reach past the sound data.
    const uint32_t frameBytes = static_cast<uint32_t>(m_channels) * ((m_bits + 7u) / 8u);
    // With 108 bytes of SSND in mono 16-bit, at most (108 - 8) / 2 = 50 frames remain. Zero
    // channels or bits would divide by zero; Prepare refuses such images afterwards.
    if (frameBytes != 0)
        m_frames = std::min(m_frames, (soundSize - 8) / frameBytes);
    return 0;
}

// Reads the markers inside a MARK body of `size` bytes and moves past it.
// A marker that does not fit the body ends the list.
int CAiffImage::ReadMarkers(uint32_t size)
{
    if (size > m_inputSize - m_cursor)
        return -2;
    // The list is walked with its own position, and the cursor stays at the start of the body for
    // the Skip at the end.
    const size_t end = m_cursor + size;
    size_t at = m_cursor;
    if (end - at >= 2) {
        const uint16_t count = static_cast<uint16_t>((m_image[at] << 8) | m_image[at + 1]);
        at += 2;
        for (uint16_t i = 0; i < count; ++i) {
            if (end - at < 7)
                break;
            const uint32_t position = GetU32(m_image + at + 2);
            const uint8_t length = m_image[at + 6];
            // An 8-character name takes 9 bytes here, its text and a pad, which with the count
            // byte makes 10; a 7-character name takes 7.
            const size_t nameBytes = length + ((length & 1) ? 0u : 1u);  // count byte + text stay even
            at += 7;
            if (end - at < nameBytes)
                break;
            const uint8_t* name = m_image + at;
            at += nameBytes;
            if (length < 8 || !m_loop)
                continue;
            // Just the first 8 characters count, so longer names that begin this way match too. A
            // later match replaces an earlier one.
            if (std::memcmp(name, "beg loop", 8) == 0 || std::memcmp(name, "big loop", 8) == 0)
                m_loop->loopStart = position;
            else if (std::memcmp(name, "end loop", 8) == 0)
                m_loop->loopEnd = position;
        }
    }
    return Skip(size) ? 0 : -2;
}

uint32_t CAiffImage::GetFormatFlags()
{
    // The parse starts from the first byte and the cursor is put back afterwards, but the format
    // fields and the loop record keep what it found.
    const size_t cursor = m_cursor;
    m_cursor = 0;
    const int result = Parse();
    m_cursor = cursor;
    // Bit 0 means 16-bit, bit 1 stereo and bit 31 not convertible: 16-bit stereo gives 3, 8-bit
    // mono 0.
    uint32_t flags = (m_channels == 2 ? 2u : 0u) | (m_bits == 16 ? 1u : 0u);
    if (result != 0 || (m_channels != 1 && m_channels != 2) || (m_bits != 8 && m_bits != 16))
        flags |= 0x80000000u;
    return flags;
}

int64_t CAiffImage::GetPlaybackRate() const
{
    // The rate at which the sound gives note 60: twelve semitones halve or double it, so 44100
    // with base note 72 gives 22050. It needs an earlier parse; straight after Attach the rate is
    // 0 and the result -1.
    const double rate = m_sampleRate * std::pow(2.0, (60.0 - m_baseNote) / 12.0);
    if (!std::isfinite(rate) || rate < 1.0 || rate >= 4294967296.0)
        return -1;
    return static_cast<int64_t>(rate);
}

int32_t CAiffImage::Prepare(Layout layout)
{
    Rewind();
    const int result = Parse();
    if (result != 0)
        return result;
    const uint16_t channels = (layout == Layout::Mono8 || layout == Layout::Mono16) ? 1 : 2;
    const uint16_t bits = (layout == Layout::Mono8 || layout == Layout::Stereo8) ? 8 : 16;
    // The layout must match exactly, because the fill steps work out byte positions from it
    // without looking at the format again.
    if (m_channels != channels || m_bits != bits)
        return -1;
    return 0;
}

bool CAiffImage::HasRoom(size_t resultSize) const
{
    // The room is never negative, since Attach raises it to 0 and later steps take no more than is
    // there; otherwise this cast would turn it into a huge number.
    return resultSize <= static_cast<uint64_t>(m_outputRoom);
}

int16_t CAiffImage::Sample16(size_t index) const
{
    // Counts single samples from the cursor, not frames, so the cursor must already be at the
    // sound data.
    const uint8_t* p = m_image + m_cursor + 2 * index;
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

int32_t CAiffImage::Finish(size_t resultSize, bool defaultLoop, uint32_t loopValue)
{
    // The fill steps write at m_output without moving it; it moves on here, once.
    m_output += resultSize;
    m_outputRoom -= static_cast<int64_t>(resultSize);
    // Loop points found in the markers win. Without any, start and end are both set to the given
    // value.
    if (defaultLoop && m_loop && m_loop->loopStart == 0 && m_loop->loopEnd == 0)
        m_loop->loopStart = m_loop->loopEnd = loopValue;
    m_resultSize = static_cast<int32_t>(resultSize);
    return m_resultSize;
}

// Codes every stride-th sample from `first` on: 1 and 0 for mono, 2 and 1 for the right channel of
// a stereo image.
void CAiffImage::CodeChannel16(size_t stride, size_t first, uint8_t* codes) const
{
    CAdpcmCodec codec;
    codec.Reset();
    int16_t samples[kBlockSamples];
    for (size_t done = 0; done < m_frames; done += kBlockSamples) {
        const size_t n = std::min<size_t>(kBlockSamples, m_frames - done);
        for (size_t i = 0; i < n; ++i)
            samples[i] = Sample16(stride * (done + i) + first);
        // The codec carries its state from block to block, so the blocks give the same codes as
        // one long run. Only the last one can be odd.
        codec.Encode(samples, codes + done / 2, static_cast<int>(n));
    }
}

template <class Fill>
int32_t CAiffImage::Convert(Layout layout, int channel, size_t (*sizeOf)(size_t frames), uint32_t loopPerByte,
                            Fill fill)
{
    // All checks come before the fill, so a refused conversion writes nothing to the output.
    if (const int32_t r = Prepare(layout))
        return r;
    if (channel != kNoChannel && channel != 0 && channel != 1)
        return -1;
    const size_t result = sizeOf(m_frames);
    if (!HasRoom(result))
        return -1;
    // The fill must write exactly this many bytes, as Finish counts them all as done.
    fill(result);
    return Finish(result, loopPerByte != 0, static_cast<uint32_t>(loopPerByte * result));
}

int32_t CAiffImage::MonoToAdpcm()
{
    // Two samples a byte put the default loop in samples: 1000 frames give 500 bytes and loop
    // points of 1000. An odd count is rounded up, 1001 to 1002.
    return Convert(Layout::Mono16, kNoChannel, HalfAByteAFrame, 2, [&](size_t) { CodeChannel16(1, 0, m_output); });
}

int32_t CAiffImage::StereoChannelToAdpcm(int channel)
{
    return Convert(Layout::Stereo16, channel, HalfAByteAFrame, 0,
                   [&](size_t) { CodeChannel16(2, static_cast<size_t>(channel), m_output); });
}

int32_t CAiffImage::StereoToAdpcm()
{
    return Convert(Layout::Stereo16, kNoChannel, AByteAFrame, 0, [&](size_t frames) {
        // The right codes in their own array, the left ones straight into
        // the output; then each byte becomes one frame, left code low.
        std::vector<uint8_t> rightCodes = WorkArray<uint8_t>((frames + 1) / 2);
        CodeChannel16(2, 1, rightCodes.data());
        // The left codes fill just the first half of the output, which has a byte for each frame.
        CodeChannel16(2, 0, m_output);
        // Spreading from the end keeps the left codes not yet read.
        for (size_t i = frames; i-- > 0;) {
            // Frame 5 has its codes in the high nibbles of byte 2, frame 4 in the low ones.
            const int shift = (i & 1) ? 4 : 0;
            const uint8_t left = static_cast<uint8_t>((m_output[i / 2] >> shift) & 0x0F);
            const uint8_t right = static_cast<uint8_t>((rightCodes[i / 2] >> shift) & 0x0F);
            m_output[i] = static_cast<uint8_t>(left | (right << 4));
        }
    });
}

int32_t CAiffImage::CopyMono16()
{
    // The bytes are copied as they are, so the result stays big-endian; the default loop is its
    // size in bytes.
    return Convert(Layout::Mono16, kNoChannel, TwoBytesAFrame, 1,
                   [&](size_t result) { std::memcpy(m_output, m_image + m_cursor, result); });
}

int32_t CAiffImage::MonoTo8Bit(bool offsetBinary)
{
    return Convert(Layout::Mono16, kNoChannel, AByteAFrame, 1, [&](size_t frames) {
        // Changing the top bit of a signed byte shifts it by 128: 0 becomes 0x80 and -128 becomes
        // 0.
        const uint8_t flip = offsetBinary ? 0x80 : 0x00;  // minus 128 in 8 bits
        PickBytes<0>(m_image + m_cursor, frames, flip, m_output);
    });
}

int32_t CAiffImage::StereoChannelTo8Bit(int channel)
{
    // A frame is 4 bytes with each sample's high byte first, so the right sample of frame 3 is
    // read at byte 14. The low byte is cut off without rounding.
    return Convert(Layout::Stereo16, channel, AByteAFrame, 0, [&](size_t frames) {
        for (size_t i = 0; i < frames; ++i)
            m_output[i] = m_image[m_cursor + 4 * i + 2 * static_cast<size_t>(channel)];
    });
}

int32_t CAiffImage::StereoTo8Bit()
{
    // Left and right stay interleaved, so the samples are taken as one run of twice the frame
    // count.
    return Convert(Layout::Stereo16, kNoChannel, TwoBytesAFrame, 0,
                   [&](size_t result) { PickBytes<0>(m_image + m_cursor, result, 0, m_output); });
}

int32_t CAiffImage::CopyMono8()
{
    return Convert(Layout::Mono8, kNoChannel, AByteAFrame, 1,
                   [&](size_t frames) { std::memcpy(m_output, m_image + m_cursor, frames); });
}

int32_t CAiffImage::StereoChannel8Bit(int channel)
{
    return Convert(Layout::Stereo8, channel, AByteAFrame, 0, [&](size_t frames) {
        for (size_t i = 0; i < frames; ++i)
            m_output[i] = m_image[m_cursor + 2 * i + static_cast<size_t>(channel)];
    });
}

int32_t CAiffImage::CopyStereo8()
{
    return Convert(Layout::Stereo8, kNoChannel, TwoBytesAFrame, 0,
                   [&](size_t result) { std::memcpy(m_output, m_image + m_cursor, result); });
}

// ---------------------------------------------------------------- writing

int32_t CAiffImage::AdpcmToRaw16()
{
    if (m_inputSize > kMaxInputSize)
        return -1;
    CAdpcmCodec codec;
    codec.Reset();
    int16_t samples[kBlockSamples];
    // Each input byte gives two samples, so half a block of bytes fills the sample array exactly.
    for (size_t done = 0; done < m_inputSize; done += kBlockSamples / 2) {
        const size_t n = std::min<size_t>(kBlockSamples / 2, m_inputSize - done);
        codec.Decode(m_image + done, samples, static_cast<int>(n));
        for (size_t i = 0; i < 2 * n; ++i)
            WriteU16(static_cast<uint16_t>(samples[i]));
    }
    // Four output bytes for each input byte. The result is an int32_t, so kMaxInputSize must stay
    // low enough for this product and a header.
    m_resultSize = static_cast<int32_t>(4 * m_inputSize);
    return m_resultSize;
}

int32_t CAiffImage::Pcm8ToRaw16()
{
    if (m_inputSize > kMaxInputSize)
        return -1;
    for (uint32_t i = 0; i < m_inputSize; ++i) {
        // The sample becomes the high byte: 0x7F gives 0x7F00 and 0x80 gives -32768.
        WriteByte(m_image[i]);  // sample x 256
        WriteByte(0);
    }
    m_resultSize = static_cast<int32_t>(2 * m_inputSize);
    return m_resultSize;
}

int32_t CAiffImage::WriteAiff(uint32_t frames, double sampleRate)
{
    m_channels = 1;
    m_bits = 16;
    m_frames = frames;
    m_sampleRate = sampleRate;
    WriteHeader();
    return kHeaderSize + static_cast<int32_t>(2 * frames);
}

template <class Samples>
int32_t CAiffImage::ToAiff(uint32_t frames, double sampleRate, Samples samples)
{
    if (m_inputSize > kMaxInputSize)
        return -1;
    // The header goes out first because all its sizes follow from the frame count, before any
    // sample is decoded.
    const int32_t result = WriteAiff(frames, sampleRate);
    samples();
    // Set after the samples, since the raw writers store their own size without the header: 100
    // ADPCM bytes leave 400 there, and the image has 454.
    m_resultSize = result;
    return result;
}

int32_t CAiffImage::AdpcmToAiff(double sampleRate)
{
    return ToAiff(2 * m_inputSize, sampleRate, [&] { AdpcmToRaw16(); });
}

int32_t CAiffImage::Pcm8ToAiff(double sampleRate)
{
    return ToAiff(m_inputSize, sampleRate, [&] { Pcm8ToRaw16(); });
}

int32_t CAiffImage::Pcm16ToAiff(double sampleRate)
{
    // An odd last byte is left out: 7 bytes give 3 frames and an image of 60 bytes.
    const uint32_t frames = m_inputSize / 2;
    // The bytes are not swapped, so the input must already be big-endian.
    return ToAiff(frames, sampleRate, [&] {
        for (uint32_t i = 0; i < 2 * frames; ++i)
            WriteByte(m_image[i]);
    });
}
