#pragma once

// Builds small AIFF images in memory for the stream tests: chunks are put
// together by hand so that a test can break any field it needs to.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace aiff_test {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

inline void PutU32(Bytes& b, uint32_t v)
{
    PutU16(b, v >> 16);
    PutU16(b, v & 0xFFFF);
}

// The 80-bit extended form of a positive rate.
inline Bytes Extended(double rate)
{
    Bytes b(10, 0);
    if (rate <= 0)
        return b;
    int e = 0;
    const double m = std::frexp(rate, &e);  // rate = m x 2^e, 0.5 <= m < 1
    const uint32_t exponent = static_cast<uint32_t>(e - 1 + 16383);
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    b[0] = static_cast<uint8_t>(exponent >> 8);
    b[1] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 8; ++i)
        b[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
    return b;
}

// A chunk with its header and, after an odd body, a pad byte. `claimed`
// overrides the size field.
inline Bytes Chunk(const std::string& id, const Bytes& body, int64_t claimed = -1)
{
    Bytes b(id.begin(), id.begin() + 4);
    PutU32(b, static_cast<uint32_t>(claimed >= 0 ? claimed : static_cast<int64_t>(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

inline Bytes Comm(int channels, uint32_t frames, int bits, const Bytes& rate)
{
    Bytes b;
    PutU16(b, static_cast<uint32_t>(channels));
    PutU32(b, frames);
    PutU16(b, static_cast<uint32_t>(bits));
    b.insert(b.end(), rate.begin(), rate.end());
    return b;
}

inline Bytes Ssnd(const Bytes& data, uint32_t offset = 0)
{
    Bytes b;
    PutU32(b, offset);
    PutU32(b, 0);
    b.insert(b.end(), offset, 0xEE);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// FORM/AIFF around the given chunks; `claimed` overrides the FORM size.
inline Bytes Form(const std::vector<Bytes>& chunks, int64_t claimed = -1)
{
    Bytes body = {'A', 'I', 'F', 'F'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("FORM", body, claimed);
}

inline Bytes Samples16(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        PutU16(b, static_cast<uint16_t>(s));
    return b;
}

// A plain 16-bit image: interleaved samples of `channels` channels.
inline Bytes Image16(const std::vector<int16_t>& samples, int channels, double rate)
{
    const uint32_t frames = static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels));
    return Form({Chunk("COMM", Comm(channels, frames, 16, Extended(rate))), Chunk("SSND", Ssnd(Samples16(samples)))});
}

} // namespace aiff_test
