// CnvTo's work is bounded by its input and the caller's room: a small image
// that describes a very long song, or notes held for months, is refused
// or cut short, and nothing much larger than the room is ever built.
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/library/orva_tunlet_convert.h"
#include "converters/orva_tunlet/library/step_timing.h"
#include "converters/tests/support/cnv_call_check.h"
#include "library_test_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace orva_cnv;
using song_test::Bytes;
using song_test::Cat;
using song_test::Image;
using song_test::Vlq;

// Under AddressSanitizer the allocator reports every block it hands out, so
// the tests can see the largest one a conversion asked for. The hook is part
// of the sanitizer's run-time library; its header does not come with g++.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#define SQ_SEES_ALLOCATIONS 1
#endif

namespace {

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

#ifdef SQ_SEES_ALLOCATIONS
void OnMalloc(const volatile void*, std::size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed)) return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
void OnFree(const volatile void*) {}
#endif

// Watches the blocks allocated while it lives.
class CLargestBlock {
public:
    CLargestBlock()
    {
#ifdef SQ_SEES_ALLOCATIONS
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        m_seen = installed;
#endif
        g_largest = 0;
        g_watching = true;
    }
    ~CLargestBlock() { g_watching = false; }
    // Whether the allocations can be seen in this build.
    bool Sees() const { return m_seen; }
    std::size_t Largest() const { return g_largest; }

private:
    bool m_seen = false;
};

struct Chip {
    const char* name;
    const COrvaChipParams* params;
};
const Chip kChips[] = {{"ZR-5", &kChipZR5}, {"ZR-3", &kChipZR3}};

struct Outcome {
    cnv_test::CallResult call;
    bool seen = false;
    std::size_t largest = 0;
};

Outcome To(const Chip& chip, const Bytes& image, std::size_t room)
{
    Outcome o;
    CLargestBlock watch;
    o.call = cnv_test::CallConverter([&chip](CnvParam& p) { return ConvertToTunlet(p, *chip.params); }, image, 0,
                                     room);
    o.seen = watch.Sees();
    o.largest = watch.Largest();
    return o;
}

// What the conversion of a small image may allocate whatever the song: the
// tables, the song model and a file of a few chunks.
constexpr std::size_t kSmallWork = 64 * 1024;

// A result fits the room, and no block built on the way is larger than a
// few times the room (the sequence, the file it is written into and the
// copy handed out) or the small work of any conversion.
void ExpectBounded(const Outcome& o, std::size_t room, const std::string& what)
{
    if (CNV_SUCCEEDED(o.call.code)) {
        EXPECT_LE(o.call.code, room) << what;
    }
    if (o.seen) {
        EXPECT_LE(o.largest, 4 * room + kSmallWork) << what;
    }
}

Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A 144-byte image found by fuzzing: division 3 and an end of track about
// 258 days in, with a handful of notes held to the end. It used to become a
// file of 8 MB; its seed lives beside both builds' harnesses.
const Bytes& LongGateImage()
{
    static const Bytes image = FromHex(
        "4d546864000000060000000100034d54726b0000007a00f00b4379067d0100040100623001ddf6764300902403004463682301"
        "920000085354000453065176313933454d4d4d47000000620214494e464f030044636823019200000853540004530651763139"
        "756e6c65746000f01f4379077f017c000300000000410010111213001415161718196fbffa8360ff2f00");
    return image;
}

// Division 1 at the default tempo: a tick is 25 steps (half a second).
constexpr uint32_t kStepsPerTick = 25;

// Notes on channels 0 to 3 from tick 0 to `end`, then the end of track there.
Bytes HeldNotes(uint32_t end, int notes)
{
    Bytes track;
    for (int i = 0; i < notes; ++i) track = Cat({track, {0x00, uint8_t(0x90 | (i % 4)), uint8_t(60 + i), 100}});
    track = Cat({track, Vlq(end)});
    for (int i = 0; i < notes; ++i) track = Cat({track, {uint8_t(0x80 | (i % 4)), uint8_t(60 + i), 0, 0x00}});
    track.pop_back();
    return Image({Cat({track, {0x00, 0xFF, 0x2F, 0x00}})}, 1);
}

// One short note at the start, then a pause to the end of track at `end`.
Bytes LongPause(uint32_t end)
{
    return Image({Cat({{0x00, 0x90, 60, 100, 0x01, 0x80, 60, 0}, Vlq(end - 1), {0xFF, 0x2F, 0x00}})}, 1);
}

TEST(BoundedWork, TheFuzzedImageIsRefusedWhateverTheRoom)
{
    const Bytes& image = LongGateImage();
    ASSERT_EQ(image.size(), 144u);
    // No room, the program's (twice the image), the harness's and a large one.
    const std::size_t rooms[] = {0, 2 * image.size(), 16 * image.size() + 4096, std::size_t(16) << 20};
    for (const Chip& chip : kChips) {
        for (std::size_t room : rooms) {
            const std::string what = std::string(chip.name) + " room " + std::to_string(room);
            const Outcome o = To(chip, image, room);
            EXPECT_EQ(o.call.code, CNV_ERR_FAILED) << what;
            EXPECT_TRUE(o.call.flags & CNV_ERR_DURATION_RANGE) << what;
            ExpectBounded(o, room, what);
        }
    }
}

TEST(BoundedWork, SongsPastTheLongestSequenceAreRefused)
{
    const uint32_t over = kMaxSteps / kStepsPerTick + 4000; // about 28 hours too long
    for (const Chip& chip : kChips) {
        for (const Bytes& image : {HeldNotes(over, 1), LongPause(over)}) {
            const Outcome o = To(chip, image, std::size_t(1) << 20);
            EXPECT_EQ(o.call.code, CNV_ERR_FAILED) << chip.name;
            EXPECT_EQ(o.call.flags & CNV_ERR_DURATION_RANGE, CNV_ERR_DURATION_RANGE) << chip.name;
            ExpectBounded(o, std::size_t(1) << 20, chip.name);
        }
    }
}

// Just inside the limit the song is the format's to express, and costs the
// file bytes for every 16,511 steps each note and pause lasts: four notes
// held for 24 days take about 100 KB, a pause alone about 26 KB.
TEST(BoundedWork, LongSongsInsideTheLimitAreEncodedOnlyAsFarAsTheRoomHolds)
{
    const uint32_t under = kMaxSteps / kStepsPerTick - 4000;
    const struct {
        const char* what;
        Bytes image;
        std::size_t needs; // a lower bound of the file's size
    } cases[] = {
        {"held notes", HeldNotes(under, 4), 4 * 3 * (std::size_t(under) * kStepsPerTick / 16510)},
        {"a pause", LongPause(under), 4 * (std::size_t(under) * kStepsPerTick / 16511)},
    };
    for (const Chip& chip : kChips) {
        for (const auto& c : cases) {
            const std::string what = std::string(chip.name) + ", " + c.what;
            // The program's room (twice the image) and a room a little short.
            for (std::size_t room : {2 * c.image.size(), c.needs / 2}) {
                const Outcome o = To(chip, c.image, room);
                EXPECT_EQ(o.call.code, CNV_ERR_OUTPUT_OVERFLOW) << what << " room " << room;
                ExpectBounded(o, room, what);
            }
            // Room enough: the whole file, which reads back to a song as long.
            const std::size_t room = 2 * c.needs + 4096;
            const Outcome o = To(chip, c.image, room);
            ASSERT_TRUE(CNV_SUCCEEDED(o.call.code)) << what << std::hex << " code " << o.call.code;
            EXPECT_GE(o.call.code, c.needs) << what;
            ExpectBounded(o, room, what);
            if (o.seen) {
                EXPECT_GE(o.largest, c.needs) << what << ": the file's blocks were seen";
            }
            const cnv_test::CallResult back = cnv_test::CallConverter(
                [&chip](CnvParam& p) { return ConvertFromTunlet(p, *chip.params); }, o.call.output, 0,
                8 * o.call.output.size() + 4096);
            EXPECT_TRUE(CNV_SUCCEEDED(back.code)) << what;
        }
    }
}

// The room waits until the song is known to last more than a step, so a
// song too short is refused for its length whatever the room.
TEST(BoundedWork, TooShortStaysTooShortWithoutRoom)
{
    const Bytes image = Image({Cat({{0x00, 0x90, 60, 100, 0x13, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}})});
    for (const Chip& chip : kChips) {
        EXPECT_EQ(To(chip, image, 0).call.code, CNV_ERR_TOO_SHORT) << chip.name;
        EXPECT_EQ(To(chip, image, 4096).call.code, CNV_ERR_TOO_SHORT) << chip.name;
    }
}

} // namespace
