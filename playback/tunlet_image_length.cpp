#include "playback/tunlet_image_length.h"

#include <algorithm>
#include <climits>

#include "core/chunks/byte_stream.h"

namespace {

constexpr uint32_t Id(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

constexpr int32_t kStepMs = 20; // every image counts in steps of 20 ms

// A delta or gate time: one, two or three bytes.
uint32_t ReadNumber(CByteStream& s)
{
    const uint32_t a = s.ReadByte();
    if (a < 0x80) return a;
    const uint32_t b = s.ReadByte();
    if (b < 0x80) return (((a & 0x7F) << 7) | b) + 128;
    const uint32_t c = s.ReadByte();
    return (((a & 0x7F) << 14) | ((b & 0x7F) << 7) | c) + 16511;
}

// The final time of a sequence in steps: the last event or note end.
uint64_t SequenceSteps(CByteStream& s)
{
    uint64_t time = 0;
    uint64_t end = 0;
    while (!s.IsAtEnd()) {
        time += ReadNumber(s);
        end = std::max(end, time);
        const uint8_t first = s.ReadByte();
        if (first == 0x00) {
            const uint8_t t = s.ReadByte();
            if ((t & 0x3F) >= 0x30) s.ReadByte();
        } else if (first == 0xFF) {
            if (s.ReadByte() == 0xF0) {
                while (s.ReadByte() != 0xF7) {
                }
            }
        } else {
            end = std::max(end, time + ReadNumber(s));
        }
    }
    return end;
}

// Walks the chunks of the next `size` bytes for one identifier; its body
// size, or -1 when it is not there. The stream stands at the body.
int64_t FindChunk(CByteStream& s, uint32_t size, uint32_t id)
{
    uint32_t left = size;
    while (left >= 8) {
        const uint32_t chunkId = s.ReadDwordBE();
        const uint32_t chunkSize = s.ReadDwordBE();
        left -= 8;
        if (chunkSize > left || int64_t(chunkSize) > s.GetRemaining()) return -1;
        if (chunkId == id) return chunkSize;
        s.Seek(1, int(chunkSize));
        left -= chunkSize;
    }
    return -1;
}

} // namespace

int32_t TunletImageLengthMs(const void* data, std::size_t size)
{
    if (!data || size < 8 || size > std::size_t(INT_MAX)) return -1;
    try {
        CByteStream s(data, int(size));
        if (s.ReadDwordBE() != Id('M', 'M', 'M', 'D')) return -1;
        const uint32_t declared = s.ReadDwordBE();
        const uint32_t body = std::min<uint32_t>(declared, uint32_t(s.GetRemaining()));
        const int64_t tunlet = FindChunk(s, body, Id('M', 'M', 'M', 'G'));
        if (tunlet < 2) return -1;
        s.ReadByte(); // format
        s.ReadByte(); // step: read as 20 whatever it says
        const int64_t sequ = FindChunk(s, uint32_t(tunlet - 2), Id('S', 'E', 'Q', 'U'));
        if (sequ < 0) return 0;
        CByteStream seq(s.GetData() + s.GetPosition(), int(sequ));
        const uint64_t ms = SequenceSteps(seq) * kStepMs;
        return ms > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(ms);
    } catch (int) {
        return -1;
    }
}
