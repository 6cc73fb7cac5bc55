/*
 * Drives the tool SMF codec through its public calls and compares modes, merged lists, pan flags,
 * written images and measured figures with values worked out by hand. Most tests first put fake
 * application services in place, because the codec takes its mode and contents defaults from the
 * contents class found there; a codec is therefore created after the class is set. Songs are built
 * as item lists or as image bytes, passed through Write or Read from codectest, and judged by the
 * codec's getters. The last two tests go through the shared codec factory, which they install and
 * take out again themselves.
 */
#include "formats/tool_smf_codec.h"

#include "core/gv/gv_script_set.h"
#include "core/services/tool_smf_codec_services.h"
#include "core/document/zr1_doc.h"
#include "formats/tool_smf_codec_factory.h"
#include "fake_app_services.h"
#include "fake_gv_services.h"
#include "tool_smf_codec_test_support.h"

#include <gtest/gtest.h>

using namespace codectest;

namespace {

// Reduces an item array to its ticks, so that a whole order can be compared in one expectation.
std::vector<uint32_t> Ticks(CItemArray& array)
{
    std::vector<uint32_t> ticks;
    for (CMidiItem* item : array) ticks.push_back(item->m_tick);
    return ticks;
}

// The image of a song without events, voices, waves or texts: the framing,
// the tick length, the contents information, the channel setup, the master
// volume (outside codec modes 1 and 6), the stream-PCM reservation, the
// default tempo and time signature, and the end of the track.
Bytes EmptySongImage(const Bytes& songInfoPacked, bool masterVolume)
{
    // The leading 0x00 of each event is its delta time, so the whole song sits at tick 0. The
    // three data bytes are 0x000412 = 1042, the tick length both callers set on their codec.
    Bytes events = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x04, 0x12};
    // The length 0x0C = 12 counts the five bytes from 43 to the sub-command 01, six packed bytes
    // and the closing F7, so songInfoPacked must hold exactly six bytes.
    events.insert(events.end(), {0x00, 0xF0, 0x0C, 0x43, 0x79, 0x06, 0x7D, 0x01});
    events.insert(events.end(), songInfoPacked.begin(), songInfoPacked.end());
    events.push_back(0xF7);
    // Sixteen channel bytes pack into 19, since each group of up to seven gets one extra byte for
    // its top bits: 8 + 8 + 3. The five head bytes and F7 bring the length to 0x19 = 25.
    events.insert(events.end(), {0x00, 0xF0, 0x19, 0x43, 0x79, 0x06, 0x7D, 0x02});
    events.insert(events.end(), 19, 0x00);
    events.push_back(0xF7);
    if (masterVolume) events.insert(events.end(), {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7});
    events.insert(events.end(), {0x00, 0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x07, 0x00, 0xF7});
    // The tempo stands in seven-bit groups: 1E 42 20 is 30 * 16384 + 66 * 128 + 32 = 500,000.
    events.insert(events.end(), {0x00, 0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7});
    events.insert(events.end(), {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    return Smf({events});
}

} // namespace

// Several classes share a mode: 2, 8 and 9 all give mode 2. The default contents type is 0x01 in
// modes 1 and 6 and 0x34 in the others.
TEST(ToolSmfCodec, ModeFollowsTheContentsClassAndSetsTheContentsDefaults)
{
    ScopedFakeServices services;
    const struct {
        ContentsClass contentsClass;
        int mode;
        uint8_t defaultType;
    } cases[] = {{contents::kClass1, 1, 0x01}, {contents::kClass7, 1, 0x01}, {contents::kClass2, 2, 0x34}, {contents::kClass8, 2, 0x34}, {contents::kClass3, 3, 0x34}, {contents::kClass4, 4, 0x34},
                 {contents::kClass5, 5, 0x34}, {contents::kClass6, 6, 0x01}, {contents::kClass10, 7, 0x34}, {contents::kClass9, 2, 0x34}};
    for (const auto& c : cases) {
        // The class must be set before the codec is constructed, since no later call here passes
        // it on.
        services.app.contentsClass = c.contentsClass;
        CToolSmfCodec codec;
        EXPECT_EQ(codec.GetMode(), c.mode) << "class " << c.contentsClass;
        EXPECT_EQ(codec.GetContentsInfo().GetContentsType(), c.defaultType) << "class " << c.contentsClass;
    }
}

// The merge compares only the heads of the two lists and does not sort. At equal ticks the item
// from the channel list goes first, as at ticks 0 and 10 here.
TEST(ToolSmfCodec, MergeKeepsEachListsOrderAndPutsChannelItemsFirstAtOneTick)
{
    Lists lists;
    lists.Add(0, {0xB0, 7, 100});
    lists.Add(10, {0xB0, 7, 90});
    for (uint32_t tick : {0u, 5u, 10u, 20u}) lists.Add(tick, {0x99, 1, 0}, 0, 0, true);
    CItemArray merged;
    // The merged array holds the same item pointers as the lists; `lists` deletes them, so it has
    // to outlive the array.
    ASSERT_EQ(CToolSmfCodec::MergeEventLists(lists.items, lists.pcm, merged), 1);
    ASSERT_EQ(merged.GetSize(), 6);
    EXPECT_EQ(Ticks(merged), (std::vector<uint32_t>{0, 0, 5, 10, 10, 20}));
    const bool channel[] = {true, false, false, true, false, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(merged.GetAt(i)->GetByte(0) == 0xB0, channel[i]) << i;

    // With one list empty the other comes through unchanged, even when its ticks run backwards: 7,
    // 3, 9 stays 7, 3, 9.
    Lists onlyStream;
    for (uint32_t tick : {7u, 3u, 9u}) onlyStream.Add(tick, {0x99, 1, 0}, 0, 0, true);
    CItemArray out;
    CToolSmfCodec::MergeEventLists(onlyStream.items, onlyStream.pcm, out);
    EXPECT_EQ(Ticks(out), (std::vector<uint32_t>{7, 3, 9}));
}

// A pan (controller 0x0A) gets flag 1 when an equal one follows at the same tick, so of three
// equal pans the first two are flagged. Another event in between does not protect the earlier pan,
// but a different value, tick or controller does.
TEST(ToolSmfCodec, OnlyTheLastOfEqualPanMessagesAtOneTickIsKept)
{
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, Bytes>> items;
        std::vector<int> flags;
        std::vector<int> preset = {}; // flags the items carry before the check
        int mark = 0;                 // the items' skip mark
    } cases[] = {
        {"three equal", {{0, {0xB3, 0x0A, 0x40}}, {0, {0xB3, 0x0A, 0x40}}, {0, {0xB3, 0x0A, 0x40}}}, {1, 1, 0}},
        {"other value", {{0, {0xB3, 0x0A, 0x40}}, {0, {0xB3, 0x0A, 0x41}}}, {0, 0}},
        {"other tick", {{0, {0xB3, 0x0A, 0x40}}, {5, {0xB3, 0x0A, 0x40}}}, {0, 0}},
        {"volume", {{0, {0xB3, 0x07, 0x40}}, {0, {0xB3, 0x07, 0x40}}}, {0, 0}},
        {"not neighbours", {{0, {0xB3, 0x0A, 0x40}}, {0, {0x93, 60, 1}}, {0, {0xB3, 0x0A, 0x40}}}, {1, 0, 0}},
        {"a flagged later one still counts and keeps its flag",
         {{0, {0xB3, 0x0A, 0x40}}, {0, {0xB3, 0x0A, 0x40}}, {0, {0xB3, 0x0A, 0x40}}}, {2, 1, 3}, {2, 0, 3}},
        {"skip-marked ones are not pans", {{0, {0xB3, 0x0A, 0x40}}, {0, {0xB3, 0x0A, 0x40}}}, {0, 0}, {}, 1},
    };
    for (const auto& c : cases) {
        // Checked as an array and as the lists themselves, in writing order.
        for (const bool inPlace : {false, true}) {
            // The items are built anew for each way of checking, because the check writes its
            // flags into the items themselves.
            Lists lists;
            // In the list pass this array only reads the flags back, as it points to the same
            // items that the lists own.
            CItemArray array;
            for (const auto& [tick, bytes] : c.items) array.Add(lists.Add(tick, bytes, 0, c.mark));
            // Flags set beforehand show that the check writes only where the flag is still 0: 2,
            // 0, 3 becomes 2, 1, 3.
            for (std::size_t i = 0; i < c.preset.size(); ++i)
                array.GetAt(static_cast<int>(i))->SetFlagByte(static_cast<uint8_t>(c.preset[i]));
            if (inPlace) CToolSmfCodec::checkMidiLists(lists.items, lists.pcm);
            else CToolSmfCodec::checkMidiList(array);
            for (int i = 0; i < array.GetSize(); ++i)
                EXPECT_EQ(array.GetAt(i)->GetFlagByte(), c.flags[static_cast<std::size_t>(i)])
                    << c.name << " " << i << (inPlace ? " (lists)" : " (array)");
        }
    }
}

// Whether the set is taken depends on the class and, in class 3, on the contents type: 0x35 takes
// it, 0x34 does not. In class 2 the set is left out and the type loses its lowest bit, so 0x37
// becomes 0x36, while class 4 leaves the set out and keeps 0x35.
TEST(ToolSmfCodec, GvScriptSetIsTakenByContentsClass)
{
    ScopedFakeServices services;
    CGvScriptSet empty;
    CGvScriptSet full;
    full.SetChannel(3);
    full.SetType(1);
    full.SetScriptById(5, "abc", 3);

    const struct {
        ContentsClass contentsClass;
        uint8_t type;
        bool full;
        bool copied;
        uint8_t typeAfter;
    } cases[] = {
        {contents::kClass2, 0x37, false, false, 0x36}, {contents::kClass2, 0x35, false, false, 0x34}, {contents::kClass8, 0x34, false, false, 0x34},
        {contents::kClass1, 0x37, false, true, 0x37},  {contents::kClass3, 0x35, true, true, 0x35},   {contents::kClass3, 0x34, true, false, 0x34},
        {contents::kClass5, 0x34, true, true, 0x34},   {contents::kClass4, 0x35, true, false, 0x35},
    };
    for (const auto& c : cases) {
        services.app.contentsClass = c.contentsClass;
        CToolSmfCodec codec;
        CContentsInfo info;
        info.SetContentsType(c.type);
        // The contents information goes in before the script set, because taking the set looks at
        // the type and may change it.
        codec.SetContentsInfo(info);
        // The call returns 1 also when the set is not taken, so only the copy made below tells the
        // two apart.
        EXPECT_EQ(codec.SetGvScriptSet(c.full ? full : empty), 1);
        CGvScriptSet out;
        codec.CopyGvScriptSetTo(out);
        // An empty set has no channel, so kNone is expected both when nothing was taken and when
        // an empty set was.
        const unsigned expectedChannel = c.copied && c.full ? 3u : CGvScriptSet::kNone;
        EXPECT_EQ(out.GetChannel(), expectedChannel) << c.contentsClass << " " << int(c.type);
        EXPECT_EQ(codec.GetContentsInfo().GetContentsType(), c.typeAfter) << c.contentsClass << " " << int(c.type);
    }
}

// Compares whole images byte for byte, so an added, missing or reordered event fails as well as a
// wrong value.
TEST(ToolSmfCodec, EmptySongImagesOfZr3AndZr5)
{
    ScopedFakeServices services;
    {
        // ZR-3, contents class 1: codec mode 1 writes class, code type and
        // copy count as 0 and no master volume.
        services.app.zrMode = chip::kZr3;
        services.app.contentsClass = contents::kClass1;
        CToolSmfCodec codec;
        ASSERT_EQ(codec.GetMode(), 1);
        codec.SetSetupData(CSetupData());
        codec.SetTimebaseMicros(1042);
        Lists lists;
        uint32_t result = 0;
        const Bytes image = Write(codec, lists, &result);
        EXPECT_EQ(result, 0u);
        // 0, type 1, 0, copy status 4, 0, packed.
        EXPECT_EQ(image, EmptySongImage({0x00, 0x00, 0x01, 0x00, 0x04, 0x00}, false));
    }
    {
        // ZR-5, contents class 4: codec mode 4 writes the master volume, and
        // the stream-PCM reservation as 0.
        services.app.zrMode = chip::kZr5;
        services.app.contentsClass = contents::kClass4;
        CToolSmfCodec codec;
        ASSERT_EQ(codec.GetMode(), 4);
        CContentsInfo info;
        info.SetDefaults(contents::kClass4);
        codec.SetContentsInfo(info);
        CSetupData setup;
        // The setting is 2, yet the expected image holds 0 in the reservation message; the value
        // must not simply pass through.
        setup.SetStreamPcmSetting(2);
        codec.SetSetupData(setup);
        codec.SetTimebaseMicros(1042);
        Lists lists;
        uint32_t result = 0;
        const Bytes image = Write(codec, lists, &result);
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(image, EmptySongImage({0x00, 0x00, 0x01, 0x01, 0x04, 0x00}, true));
        EXPECT_EQ(codec.GetResult(), 0u);
    }
}

// The tick length either follows from the default tempo or is taken straight from the FF 51 event,
// whose value is microseconds per tick here and not per quarter note.
TEST(ToolSmfCodec, TickLengthAfterARead)
{
    ScopedFakeServices services;
    {
        CToolSmfCodec codec;
        // Without an FF 51 event, 500,000 / 480 = 1041.67 is rounded to 1042.
        ASSERT_EQ(Read(codec, Smf({Track({{0, {0x90, 60, 100}}, {10, {0x90, 60, 0}}, {0, kEndOfTrack}})})), 1);
        EXPECT_EQ(codec.GetTimebaseMicros(), 1042u);
        // 1042 microseconds is not a whole number of milliseconds, and the result is 0 rather than
        // a truncated 1; 5000 below gives 5.
        EXPECT_EQ(codec.GetTimebaseMs(), 0u);
        EXPECT_EQ(codec.GetTempo(), 120);
        EXPECT_EQ(codec.GetDivision(), 480u);
    }
    {
        CToolSmfCodec codec;
        // 0x001388 = 5000 is not divided by the division of 96.
        ASSERT_EQ(Read(codec, Smf({Track({{0, {0xFF, 0x51, 0x03, 0x00, 0x13, 0x88}}, {0, kEndOfTrack}})}, 96)), 1);
        EXPECT_EQ(codec.GetTimebaseMicros(), 5000u);
        EXPECT_EQ(codec.GetTimebaseMs(), 5u);
        EXPECT_EQ(codec.GetDivision(), 96u);
        EXPECT_EQ(codec.GetSetupData().GetTimebase(), 96);
    }
}

TEST(ToolSmfCodec, AReadEndsWithTheDensityAnalysis)
{
    ScopedFakeServices services;
    CToolSmfCodec codec;
    codec.SetDensityWindow(500);
    Bytes track;
    // Forty events 48 ticks apart put the last note-off at tick 39 * 48 = 1872, about 1.95 seconds
    // at 1042 microseconds a tick.
    for (int i = 0; i < 20; ++i) {
        PutVlq(track, i ? 48 : 0);
        track.insert(track.end(), {0x90, 60, 100});
        PutVlq(track, 48);
        track.insert(track.end(), {0x90, 60, 0});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    ASSERT_EQ(Read(codec, Smf({track})), 1);
    EXPECT_EQ(codec.GetDensityError(), 0);
    EXPECT_GT(codec.GetDensityTotalBytes(), 0u);
    EXPECT_GT(codec.GetDensityDurationMs(), 0u);
    CDensitySampleList samples;
    EXPECT_EQ(codec.CopyDensitySamples(samples), 1);
    EXPECT_FALSE(samples.IsEmpty());
    // A second copy returns 0 although no other read has taken place in between.
    EXPECT_EQ(codec.CopyDensitySamples(samples), 0);

    // A window of 0 cannot be measured: the read stands, the flag says so.
    CToolSmfCodec zeroWindow;
    zeroWindow.SetDensityWindow(0);
    ASSERT_EQ(Read(zeroWindow, Smf({track})), 1);
    EXPECT_EQ(zeroWindow.GetDensityError(), 1);
}

// Without an installed factory CreateCodec returns null, so callers have to check the pointer.
TEST(ToolSmfCodec, FactoryMakesCodecsForTheDocumentItIsGiven)
{
    ScopedFakeServices services;
    CZR1Doc document;
    EXPECT_EQ(ToolSmfCodecs().CreateCodec(document), nullptr);
    InstallToolSmfCodecFactory(true);
    std::unique_ptr<IToolSmfCodec> codec = ToolSmfCodecs().CreateCodec(document);
    ASSERT_NE(codec, nullptr);
    EXPECT_NE(dynamic_cast<CToolSmfCodec*>(codec.get()), nullptr);
    // The codec made above is still held here and is destroyed only after the factory is gone.
    // Taking the factory out also leaves the shared state clean for other tests.
    InstallToolSmfCodecFactory(false);
    EXPECT_EQ(ToolSmfCodecs().CreateCodec(document), nullptr);
}

TEST(ToolSmfCodec, TheDocumentsDensityFiguresComeThroughTheCodec)
{
    ScopedFakeServices services;
    ScopedFakeGvServices gv;
    CZR1Doc document;
    document.SetLoading(0);
    ASSERT_EQ(document.SetTimebaseMicros(4000), 1);
    InstallToolSmfCodecFactory(true);
    // A song with notes: the image is written and read back, and the
    // document keeps what the codec measured.
    for (uint32_t i = 0; i < 8; ++i) {
        // The notes start 240 ticks apart and last 200, so the song ends at tick 7 * 240 + 200 =
        // 1880, or 7.52 seconds at 4000 microseconds a tick.
        const uint8_t on[3] = {0x90, static_cast<uint8_t>(60 + i), 100};
        document.EditMidiList().push_back(new CMidiEvent(i * 240, i * 240 + 200, 3, on));
    }
    const int made = document.makeZR3NativeFormatForDensity();
    // The result is stored first and the factory removed before the checks, so the figures read
    // below have to come from the document itself.
    InstallToolSmfCodecFactory(false);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(document.IsDensityValid(), 1);
    EXPECT_GT(document.GetDensityDurationMs(), 0);
}
