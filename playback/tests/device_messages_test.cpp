/*
 * Compares the byte sequences built for a playback device with ones worked out by hand. The
 * messages are a header, the data, packed into 7-bit groups or copied, and a closing F7; positions
 * are split into four 7-bit groups, and the GV set-up events carry their own length. The functions
 * share no state, so the tests can run in any order.
 */
#include "playback/device_messages.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DeviceMessages, PackedDataBetweenHeaderAndEnd)
{
    const uint8_t header[3] = {0xF0, 0x43, 0x79};
    // The first and the seventh byte have their top bit set, giving 40h + 01h = 41h as the group's
    // first byte.
    const uint8_t group[7] = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x86};
    EXPECT_EQ(BuildDeviceMessage(header, 3, group, 7, true),
              (Bytes{0xF0, 0x43, 0x79, 0x41, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7}));
    // In a short group the bits keep their places: the first byte gives 40h and the third 10h,
    // together 50h.
    const uint8_t tail[3] = {0x81, 0x02, 0x83};
    EXPECT_EQ(BuildDeviceMessage(header, 3, tail, 3, true), (Bytes{0xF0, 0x43, 0x79, 0x50, 0x01, 0x02, 0x03, 0xF7}));
    // Unpacked data are copied as they are.
    EXPECT_EQ(BuildDeviceMessage(header, 3, tail, 3, false), (Bytes{0xF0, 0x43, 0x79, 0x81, 0x02, 0x83, 0xF7}));
    EXPECT_EQ(BuildDeviceMessage(header, 3, nullptr, 0, true), (Bytes{0xF0, 0x43, 0x79, 0xF7}));
    // Length: header + 8 per group + tail + 1 + F7.
    const Bytes data(3500, 0xAA);
    // 3500 bytes are exactly 500 groups of 8 packed bytes, with no tail.
    EXPECT_EQ(BuildDeviceMessage(header, 3, data.data(), data.size(), true).size(), 3u + 4000u + 1u);
}

TEST(DeviceMessages, PositionGroupsLowestFirst)
{
    EXPECT_EQ(EncodeDevicePosition(1000000), (std::array<uint8_t, 4>{0x40, 0x04, 0x3D, 0x00}));
    // The largest position that four groups of 7 bits can hold.
    EXPECT_EQ(EncodeDevicePosition(0x0FFFFFFF), (std::array<uint8_t, 4>{0x7F, 0x7F, 0x7F, 0x7F}));
    for (uint32_t v : {0u, 1u, 127u, 128u, 1000000u, 0x0FFFFFFFu}) {
        const auto groups = EncodeDevicePosition(v);
        EXPECT_EQ(DecodeDevicePosition(groups.data()), v);
    }
    const uint8_t stray[4] = {0xC0, 0x84, 0xBD, 0x80}; // top bits are not part of the value
    EXPECT_EQ(DecodeDevicePosition(stray), 1000000u);
}

TEST(DeviceMessages, ProfileByteOfEachConnection)
{
    // a is the low part, and b, c and d add 10h, 20h and 40h: 2, 1, 1, 1 gives 72h. The 08h needs
    // both engine and zr5, so the second case goes without it.
    struct Case {
        bool engine;
        int a, b, c, d;
        bool zr5;
        uint8_t expected;
    } const cases[] = {
        {false, 3, 1, 0, 0, false, 0x13}, {false, 2, 1, 1, 1, true, 0x72}, {false, 0, 0, 0, 1, false, 0x40},
        {true, 3, 1, 0, 0, false, 0x13},  {true, 3, 1, 0, 0, true, 0x1B},  {true, 1, 1, 1, 1, true, 0x79},
        {true, 0, 0, 0, 0, true, 0x08},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceProfileByte(c.engine, c.a, c.b, c.c, c.d, c.zr5), c.expected)
            << c.engine << " " << c.a << c.b << c.c << c.d << " " << c.zr5;
}

TEST(DeviceMessages, GvSetUpEvents)
{
    // The length byte counts what follows it, here six bytes.
    EXPECT_EQ(GvTypeEvent(3, 1), (Bytes{0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x02, 0x03, 0x01}));

    // Without voice data only the short event is made; with data a second one follows that carries
    // them.
    EXPECT_EQ(GvVoiceEvents(nullptr, 0), (std::vector<Bytes>{{0xFF, 0x7F, 0x04, 0x43, 0x02, 0x01, 0x03}}));
    const uint8_t voice[2] = {0x11, 0x22};
    const auto voiceEvents = GvVoiceEvents(voice, 2);
    ASSERT_EQ(voiceEvents.size(), 2u);
    EXPECT_EQ(voiceEvents[1], (Bytes{0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x03, 0x11, 0x22}));

    const uint8_t text[3] = {'a', 'b', 'c'};
    const auto scriptEvents = GvScriptEvents(9, text, 3);
    ASSERT_EQ(scriptEvents.size(), 2u);
    EXPECT_EQ(scriptEvents[0], (Bytes{0xFF, 0x7F, 0x05, 0x43, 0x02, 0x01, 0x04, 0x09}));
    EXPECT_EQ(scriptEvents[1], (Bytes{0xFF, 0x7F, 0x08, 0x43, 0x02, 0x01, 0x04, 0x09, 'a', 'b', 'c'}));

    // Long data take a two-byte length: 200 + 4 = 204 = 81 4C.
    const Bytes big(200, 0x01);
    const auto bigEvents = GvVoiceEvents(big.data(), big.size());
    EXPECT_EQ(Bytes(bigEvents[1].begin(), bigEvents[1].begin() + 4), (Bytes{0xFF, 0x7F, 0x81, 0x4C}));
    // FF 7F and the two length bytes, then the four fixed bytes, then the data.
    EXPECT_EQ(bigEvents[1].size(), 4u + 4u + 200u);
}

} // namespace
