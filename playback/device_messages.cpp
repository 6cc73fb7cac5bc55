/*
 * Builds device byte strings in memory, sending nothing and keeping no state between calls.
 * System-exclusive messages are closed by F7, while the GV meta events carry a length in front and
 * no end byte. The position groups and the profile byte stay below 80h, so they can stand inside a
 * system-exclusive message.
 */
#include "playback/device_messages.h"

#include "core/chunks/byte_stream.h"
#include "formats/vlq.h"
#include "playback/sysex_packing.h"

std::array<uint8_t, 4> EncodeDevicePosition(uint32_t value)
{
    // Holds 28 bits; higher ones are dropped. 1000 = 7 * 128 + 104 gives 68 07 00 00.
    return {uint8_t(value & 0x7F), uint8_t((value >> 7) & 0x7F), uint8_t((value >> 14) & 0x7F),
            uint8_t((value >> 21) & 0x7F)};
}

uint32_t DecodeDevicePosition(const uint8_t* groups)
{
    // Reads four bytes whatever the message holds, so the caller checks the length first.
    return uint32_t(groups[0] & 0x7F) | uint32_t(groups[1] & 0x7F) << 7 | uint32_t(groups[2] & 0x7F) << 14 |
           uint32_t(groups[3] & 0x7F) << 21;
}

DeviceBytes BuildDeviceMessage(const uint8_t* header, std::size_t headerLength, const uint8_t* data,
                               std::size_t length, bool pack)
{
    DeviceBytes message(header, header + headerLength);
    // With no data, null is allowed and the message is just the header and F7.
    if (length > 0) {
        if (pack) {
            const std::vector<uint8_t> packed = PackSevenBit(data, length);
            message.insert(message.end(), packed.begin(), packed.end());
        } else {
            // Copied unmasked: bytes of 80h and above need pack, or they would break the message.
            message.insert(message.end(), data, data + length);
        }
    }
    message.push_back(0xF7);
    return message;
}

DeviceBytes DeviceCommand(std::initializer_list<uint8_t> body)
{
    DeviceBytes message{0xF0, 0x43, 0x79};
    message.insert(message.end(), body.begin(), body.end());
    message.push_back(0xF7);
    return message;
}

uint8_t DeviceProfileByte(bool soundEngine, int a, int b, int c, int d, bool chipZr5)
{
    const int flags = b | (c << 1) | (d << 2);
    // With a = 2, b = 1, c = 0, d = 1 the flags are 5: 52h outside, 5Ah on the engine with ZR-5.
    // An a above 7 would run into the engine's chip bit.
    const int value = soundEngine ? a | (((flags << 1) | (chipZr5 ? 1 : 0)) << 3) : a | (flags << 4);
    return uint8_t(value & 0x7F);
}

namespace {

// FF 7F <length of what follows> 43 02 01 <what> <bytes>.
DeviceBytes GvEvent(std::initializer_list<uint8_t> head, const uint8_t* data, std::size_t length)
{
    CByteStream length7;
    // The 3 counts 43 02 01; a type event thus has length 6.
    WriteVlq(length7, uint32_t(head.size() + length + 3));
    // Sized once: growing a two-byte vector by inserts trips a false
    // -Warray-bounds of the optimiser in g++ 12.
    DeviceBytes event;
    event.reserve(2 + length7.GetSize() + 3 + head.size() + length);
    event.insert(event.end(), {0xFF, 0x7F});
    event.insert(event.end(), length7.GetData(), length7.GetData() + length7.GetSize());
    event.insert(event.end(), {0x43, 0x02, 0x01});
    event.insert(event.end(), head.begin(), head.end());
    if (length > 0) event.insert(event.end(), data, data + length);
    return event;
}

} // namespace

DeviceBytes GvTypeEvent(uint8_t channel, uint8_t type)
{
    return GvEvent({0x02, channel, type}, nullptr, 0);
}

std::vector<DeviceBytes> GvVoiceEvents(const uint8_t* data, std::size_t length)
{
    std::vector<DeviceBytes> events{GvEvent({0x03}, nullptr, 0)};
    // Null or empty data leaves the clearing event alone, which has the same head and no bytes.
    if (data && length > 0) events.push_back(GvEvent({0x03}, data, length));
    return events;
}

std::vector<DeviceBytes> GvScriptEvents(uint8_t id, const uint8_t* text, std::size_t length)
{
    std::vector<DeviceBytes> events{GvEvent({0x04, id}, nullptr, 0)};
    if (text && length > 0) events.push_back(GvEvent({0x04, id}, text, length));
    return events;
}
