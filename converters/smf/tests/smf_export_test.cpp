// The export (CnvTo) of the SMF converter library, and the way there and
// back: an outside file imported and exported again keeps its notes.
#include "smf_cnv_test_support.h"

#include "formats/tool_smf_image.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

namespace {

using namespace smf_cnv_test;
namespace ts = sq::toolsmf;

// The stream's position serves as the length of what was written, so the bytes from the start up
// to it are copied out. The copy owns its memory, which lets the helpers below return it from a
// stream that dies with them.
Bytes StreamBytes(CByteStream& s) { return Bytes(s.GetData(), s.GetData() + s.GetPosition()); }

// An InfoBlockSysEx of one "Dch" block with the given code and items.
Bytes InfoBlock(uint8_t code, const std::vector<std::pair<std::string, std::string>>& items)
{
    // Built from the inside out, because each layer states the length of what it holds: first the
    // items, then the block around them, then the message around the block. An item is its
    // two-letter tag, a two-byte length and the text, so {"ST", "Title"} takes 4 + 5 = 9 bytes.
    CByteStream list;
    for (const auto& [tag, text] : items) ts::AppendInfoItem(list, tag, text.data(), text.size());
    CByteStream block;
    ts::AppendInfoBlock(block, code, list.GetData(), static_cast<size_t>(list.GetPosition()));
    CByteStream out;
    ts::WriteInfoBlockSysEx(out, block.GetData(), static_cast<size_t>(block.GetPosition()));
    return StreamBytes(out);
}

// A maker song record 43 79 06 7D <sub> with `payload` packed.
Bytes SongRecord(uint8_t sub, const Bytes& payload)
{
    // The payload may hold bytes above 0x7F, which a system exclusive message cannot, so the
    // writer packs it: each group of up to seven bytes gets one byte in front that carries their
    // top bits. The payload 00 32 01 FD 00 goes out as 08 00 32 01 7D 00, where 08 marks the
    // fourth byte.
    CByteStream out;
    ts::WriteMakerSysEx(out, ts::kFormSong, ts::kCmdSong, sub, nullptr, 0, payload.data(), payload.size());
    return StreamBytes(out);
}

// A failed conversion is reported here and gives an empty list, so the caller's comparison fails
// as well instead of parsing bytes that are no file. On success Events also checks the frame:
// format 0, one track, one end of track and that one last.
std::vector<Event> Body(const Result& r)
{
    EXPECT_TRUE(CNV_SUCCEEDED(r.code)) << std::hex << r.code;
    return CNV_SUCCEEDED(r.code) ? Events(r.output) : std::vector<Event>{};
}

TEST(SmfExport, TempoAndMasterVolumeBecomeStandardEvents)
{
    // The image states its tempo twice. FF 51 holds microseconds per tick (0x0412 = 1042, which is
    // 500,000 / 480 rounded), and the maker message holds microseconds per quarter note in
    // seven-bit groups: 1E 42 20 is 30 x 16384 + 66 x 128 + 32 = 500,000. With a division in the
    // header, the export takes the second.
    const Result r = Export(Format0({{0, B({0xFF, 0x51, 0x03, 0x00, 0x04, 0x12})},
                                     {0, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7})},
                                     {0, B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 90, 0xF7})},
                                     // four groups: 0x200000
                                     {10, B({0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x01, 0x00, 0x00, 0x00, 0xF7})},
                                     // beyond what FF 51 holds: the slowest tempo it can carry
                                     {20, B({0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x7F, 0x7F, 0x7F, 0x7F, 0xF7})},
                                     // a quantity
                                     {30, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x9E, 0xC2, 0x20, 0xF7})},
                                     // 0: no quarter-note rate, and no tempo event of 0
                                     {40, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x00, 0x00, 0x00, 0xF7})}}));
    // The FF 51 of the image is gone and 500,000 stands as 07 A1 20. The quantity 9E C2 20 has the
    // same groups with continuation bits, so it gives 500,000 again; it is written because the
    // tempo before it differs. The message of 0 at tick 40 leaves nothing behind. Volume 90 moves
    // into the universal master volume message as 5A.
    const std::vector<Event> expected = {{0, B({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})},
                                         {0, B({0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x5A, 0xF7})},
                                         {10, B({0xFF, 0x51, 0x03, 0x20, 0x00, 0x00})},
                                         {20, B({0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF})},
                                         {30, B({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})}};
    EXPECT_EQ(Body(r), expected);
}

TEST(SmfExport, AnImageOfStepsKeepsEachStepAsLongAsItLasted)
{
    // Division 0, as the ORVA/Tunlet converters return an image: its ticks
    // are 20 ms steps (FF 51 20,000), and its native tempo names no quarter
    // note. The file written keeps 20 ms a tick: division 480 and a tempo
    // of 480 steps; a change of the step length follows at its tick.
    auto image = [](uint16_t division, uint32_t secondStep) {
        // The step length is split into the three bytes of an FF 51, highest first, so that a row
        // can name it as a plain number. The first step is fixed at 0x4E20 = 20,000; the second
        // one comes at tick 25.
        const uint8_t s1 = uint8_t(secondStep >> 16), s2 = uint8_t(secondStep >> 8), s3 = uint8_t(secondStep);
        Bytes bytes = Format0({{0, B({0xFF, 0x51, 0x03, 0x00, 0x4E, 0x20})},
                               {0, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7})},
                               {0, B({0x90, 60, 100})},
                               {25, B({0x90, 60, 0})},
                               {25, B({0xFF, 0x51, 0x03, s1, s2, s3})},
                               {50, B({0x90, 62, 100})}},
                              division);
        return bytes;
    };
    // The tempo is the division times the step: 480 x 20,000 = 9,600,000 = 0x927C00, and 480 x
    // 10,000 = 0x493E00. The file has one division for all its steps, so a later long step also
    // changes the first tempo: with 335 the 20 ms step becomes 335 x 20,000 = 6,700,000 =
    // 0x663BE0. 336 x 50,000 would exceed the limit of 16,777,215.
    const struct {
        const char* name;
        Bytes image;
        uint16_t division;
        std::vector<Event> tempi;
    } rows[] = {
        {"20 ms steps, then 10 ms", image(0, 10000), 480,
         {{0, B({0xFF, 0x51, 0x03, 0x92, 0x7C, 0x00})}, {25, B({0xFF, 0x51, 0x03, 0x49, 0x3E, 0x00})}}},
        {"an unchanged step writes no tempo", image(0, 20000), 480, {{0, B({0xFF, 0x51, 0x03, 0x92, 0x7C, 0x00})}}},
        // 480 steps of 50 ms do not fit a tempo event: a smaller division
        // keeps the steps (335 x 50,000 = 16,750,000 microseconds).
        {"long steps", image(0, 50000), 335,
         {{0, B({0xFF, 0x51, 0x03, 0x66, 0x3B, 0xE0})}, {25, B({0xFF, 0x51, 0x03, 0xFF, 0x95, 0xB0})}}},
        // With a division the image's tempo is its native tempo.
        {"an image with a division", image(96, 10000), 96, {{0, B({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})}}},
    };
    for (const auto& row : rows) {
        const Result r = Export(row.image);
        const std::vector<Event> body = Body(r);
        std::vector<Event> tempi;
        // All tempo events are collected, so an extra one fails the comparison just as a missing
        // one does. The size test keeps the second byte from being read on a shorter event.
        for (const Event& e : body)
            if (e.bytes.size() > 1 && e.bytes[0] == 0xFF && e.bytes[1] == 0x51) tempi.push_back(e);
        EXPECT_EQ(tempi, row.tempi) << row.name;
        // The division is the last two bytes of the 14-byte header, highest first. The size is
        // asserted before they are indexed, because a failed export may leave less than that.
        ASSERT_GE(r.output.size(), 14u);
        EXPECT_EQ((r.output[12] << 8) | r.output[13], row.division) << row.name;
        // The last note stays at tick 50 in each row: the export changes the division and the
        // tempo, never the tick numbers, and the time holds because both change together.
        EXPECT_TRUE(Has(body, {50, B({0x90, 62, 100})})) << row.name;
    }
}

TEST(SmfExport, InformationBlockBecomesTheHeaderText)
{
    struct Case {
        const char* name;
        Bytes block;
        std::vector<Event> expected;
        bool warned;
    };
    // The header text is the language name and then five fields, each closed by a colon, in the
    // order ST, SW, WW, AW, AN. A lone title therefore ends in five colons: its own and those of
    // four empty fields.
    const Bytes kfln = Meta(0x01, Text("KFln:JP:Title:::::"));
    const std::vector<Case> cases = {
        {"title in Japanese", InfoBlock(0, {{"ST", "Title"}}), {{7, kfln}}, false},
        {"all five and copyright in KR",
         InfoBlock(2, {{"ST", "T"}, {"SW", "C"}, {"WW", "L"}, {"AW", "A"}, {"AN", "P"}, {"VN", "x"}, {"CR", "(c)"}}),
         {{7, Meta(0x01, Text("KFln:KR:T:C:L:A:P:"))}, {7, Meta(0x02, Text("(c)"))}},
         false},
        {"empty title still writes", InfoBlock(1, {{"ST", ""}}), {{7, Meta(0x01, Text("KFln:L1::::::"))}}, false},
        {"no language", InfoBlock(0xFF, {{"ST", "Title"}}), {}, true},
        {"a language the header cannot name", InfoBlock(3, {{"ST", "Title"}}), {}, true},
        {"copyright only", InfoBlock(1, {{"CR", "(c) Someone"}}), {{7, Meta(0x02, Text("(c) Someone"))}}, false},
        {"copyright without language", InfoBlock(0xFF, {{"CR", "(c)"}}), {}, true},
        {"other tags only", InfoBlock(0xFF, {{"VN", "v"}, {"M2", "x"}, {"ZZ", "y"}}), {}, false},
        {"long text cut", InfoBlock(0, {{"CR", std::string(300, 'c')}}), {{7, Meta(0x02, Bytes(255, 'c'))}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller's own bits go in with the call, so the check below proves that the export
        // adds its warning to the flags and does not overwrite them. The block sits at tick 7 to
        // show that the texts keep its time.
        const uint32_t callerBits = CNV_MODE_BITS | CNV_FLAG_GV;
        const Result r = Export(Format0({{7, c.block}}), callerBits);
        std::vector<Event> expected = c.expected;
        EXPECT_EQ(Body(r), expected);
        EXPECT_EQ(r.flags, callerBits | (c.warned ? CNV_WARN_INVALID_INFO : 0u));
    }
}

TEST(SmfExport, CuesAndSequencerEvents)
{
    // A channel-status event is four head bytes and one byte for each of the 16 channels. The
    // values repeat 0, 1, 2, 3, so the copy at tick 7 is compared with each value in several
    // places.
    Bytes status = B({0x43, 0x02, 0x00, 0x04});
    for (int c = 0; c < 16; ++c) status.push_back(static_cast<uint8_t>(c & 3));
    const Result r = Export(Format0({{0, Meta(0x07, Text("START"))},
                                     {1, Meta(0x07, Text("01LSTPA"))},
                                     {2, Meta(0x07, Text("01LSPPA"))},
                                     {3, Meta(0x07, Text("01LSTPI"))},
                                     {4, Meta(0x07, Text("01LSTPR"))},
                                     {5, Meta(0x07, Text("01LSTPX"))},
                                     {6, Meta(0x07, Text("STOP"))},
                                     {7, Meta(0x7F, status)},
                                     {8, Meta(0x7F, B({0x43, 0x7B, 0x02, 0x05}))},
                                     {9, Meta(0x7F, B({0x43, 0x7B, 0x01, 1, 2, 3, 4}))},
                                     {10, Meta(0x7F, B({0x43, 0x02, 0x01, 0x02, 0x03, 0x01}))},
                                     {11, Meta(0x06, Text("marker"))},
                                     {12, Meta(0x58, B({3, 2, 24, 8}))},
                                     {13, Meta(0x03, Text("name"))}}));
    const std::vector<Event> expected = {{0, Meta(0x07, Text("START"))},
                                         {1, Meta(0x7F, B({0x43, 0x7B, 0x02, 0x03}))},
                                         {3, Meta(0x7F, B({0x43, 0x7B, 0x02, 0x00}))},
                                         {4, Meta(0x7F, B({0x43, 0x7B, 0x02, 0x07}))},
                                         {6, Meta(0x07, Text("STOP"))},
                                         {7, Meta(0x7F, status)},
                                         {8, Meta(0x7F, B({0x43, 0x7B, 0x02, 0x05}))}};
    const smf_test::Parsed p = smf_test::Parse(r.output);
    EXPECT_EQ(Body(r), expected);
    EXPECT_EQ(p.endTick, 13u) << "the dropped events' time reaches the end of track";
}

TEST(SmfExport, ChannelEventsAndMakerSettings)
{
    const Result r = Export(Format0({{0, B({0x90, 60, 100})},
                                     {5, B({0xB0, 56, 1})},
                                     {6, B({0xD0, 40})},
                                     {7, B({0xA0, 60, 3})},
                                     {10, B({0x90, 60, 0})},
                                     {10, B({0xB0, 7, 100})},
                                     {10, B({0xC0, 3})},
                                     {10, B({0xE0, 0, 64})},
                                     {11, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00, 0x01, 0x02, 0xF7})},
                                     {12, B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x03, 0xF7})},
                                     {13, B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x09, 0x01, 0xF7})},
                                     {14, B({0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})},
                                     {15, B({0xF7, 0x02, 0x01, 0xF7})},
                                     {16, SongRecord(0x01, B({0, 0x32, 1, 0xFD, 0}))},
                                     {17, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x0B, 0x01, 0x00, 0x02, 0xF7})}}));
    // Notes, controller 7, program and bend go through with their bytes unchanged. Controller 56,
    // both kinds of aftertouch, the F7 event, the General MIDI message and the song information
    // record are dropped. Of the maker messages with command 7F, the subs 08, 10 and 0B stay and
    // 09 goes.
    const std::vector<Event> expected = {{0, B({0x90, 60, 100})},
                                         {10, B({0x90, 60, 0})},
                                         {10, B({0xB0, 7, 100})},
                                         {10, B({0xC0, 3})},
                                         {10, B({0xE0, 0, 64})},
                                         {11, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00, 0x01, 0x02, 0xF7})},
                                         {12, B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 0x03, 0xF7})},
                                         {17, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x0B, 0x01, 0x00, 0x02, 0xF7})}};
    EXPECT_EQ(Body(r), expected);
}

TEST(SmfExport, ChannelSetupBecomesTheChannelStatusMetaEvent)
{
    // The status of a channel is bits 4 and 5 of its setup byte: 0x20 gives 2, and 0xF0 gives 0x0F
    // & 3 = 3, so the two bits above them must be masked off. The record without a payload has no
    // 16 bytes to read and is passed on as it stands.
    Bytes channels(16, 0);
    channels[3] = 0x20;
    channels[5] = 0xF0;
    Bytes status = B({0x43, 0x02, 0x00, 0x04});
    for (int c = 0; c < 16; ++c) status.push_back(static_cast<uint8_t>((channels[c] >> 4) & 3));
    const Bytes empty = B({0xF0, 0x06, 0x43, 0x79, 0x06, 0x7D, 0x02, 0xF7});
    const Result r = Export(Format0({{0, SongRecord(0x02, channels)}, {4, empty}}));
    EXPECT_EQ(Body(r), (std::vector<Event>{{0, Meta(0x7F, status)}, {4, empty}}));
    // This checks the test's own expectation: channel 3 lies behind the four head bytes and must
    // be 2, so a mistake in the loop above cannot agree with the same mistake in the export.
    EXPECT_EQ(status[4 + 3], 2);
}

TEST(SmfExport, FramingOfTheImage)
{
    // Formats 0 and 1 are read, tracks merged by time; division 0 means 480.
    Track a, b;
    // The notes of the two tracks interleave, so writing one track after the other would give the
    // wrong order. Track b also ends at 40, ten ticks after its last event, and the merged end of
    // track has to take that later time.
    a.events = {{0, B({0x90, 60, 1})}, {20, B({0x90, 60, 0})}};
    a.endTick = 20;
    b.events = {{10, B({0x91, 62, 1})}, {30, B({0x91, 62, 0})}};
    b.endTick = 40;
    Result r = Export(smf_test::File(1, 0, {a, b}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const smf_test::Parsed p = smf_test::Parse(r.output);
    EXPECT_EQ(p.division, 480);
    EXPECT_EQ(p.endTick, 40u);
    EXPECT_EQ(Events(r.output), (std::vector<Event>{{0, B({0x90, 60, 1})}, {10, B({0x91, 62, 1})},
                                                    {20, B({0x90, 60, 0})}, {30, B({0x91, 62, 0})}}));

    // Format 2 fails although the file has a single track, so the format field alone decides.
    EXPECT_EQ(Export(smf_test::File(2, 480, {a})).code, CNV_ERR_FAILED);
    const Bytes one = Format0({{0, B({0x90, 60, 1})}});
    const Result ok = Export(one);
    ASSERT_TRUE(CNV_SUCCEEDED(ok.code));
    // On success the code is the number of bytes written, which is why it can be handed back as
    // the room: exactly that much succeeds with the same code, and one byte less is an overflow.
    EXPECT_EQ(Convert(kZr3Type, CCnvLibrary::kTo, one, 0, ok.code).code, ok.code);
    EXPECT_EQ(Convert(kZr3Type, CCnvLibrary::kTo, one, 0, ok.code - 1).code, CNV_ERR_OUTPUT_OVERFLOW);
}

TEST(SmfExport, MalformedImagesFail)
{
    auto image = [](const Bytes& event) { return Format0({{0, event}}); };
    // Both blocks are wrong in one length each. The first states 100 bytes of items where 5
    // follow. The second states its 6 bytes correctly, but the item inside claims 9 bytes of text
    // and 2 are left. A reader must check the inner length against the block as well as the block
    // against the payload.
    Bytes countPastPayload = Concat(Text("Dch"), B({0, 0, 0, 0, 100, 'S', 'T', 0, 1, 'x'}));
    Bytes itemPastCount = Concat(Text("Dch"), B({0, 0, 0, 0, 6, 'S', 'T', 0, 9, 'x', 'y'}));
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"short", B({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0})},
        {"channel setup of 15 bytes", image(SongRecord(0x02, Bytes(15, 0x10)))},
        {"item count past the payload", image(SongRecord(0x03, countPastPayload))},
        {"item past the count", image(SongRecord(0x03, itemPastCount))},
        {"no Dch", image(SongRecord(0x03, B({'X', 'c', 'h', 0, 0, 0, 0, 0})))},
        {"block head cut", image(SongRecord(0x03, Text("Dch")))},
        {"tempo without groups", image(B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0xF7}))},
        {"tempo quantity cut", image(B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x9E, 0xC2}))},
        {"master volume without value", image(B({0xF0, 0x05, 0x43, 0x79, 0x06, 0x7F, 0x00}))},
        {"data byte first", Concat(smf_test::Header(0, 1, 480), smf_test::Chunk("MTrk", B({0x00, 60, 1})))},
        {"chunk past the end", Concat(smf_test::Header(0, 1, 480), B({'M', 'T', 'r', 'k', 0, 0, 0, 9, 0, 0x90}))},
        // SMPTE frames (25 frames of 40 ticks): no file is written with them.
        {"SMPTE division", Concat(smf_test::Header(0, 1, 0xE728), smf_test::Chunk("MTrk", B({0x00, 0xFF, 0x2F, 0x00})))},
    };
    // Each case has to end in the plain failure code. A success with the bad part left out would
    // not do.
    for (const auto& [name, bytes] : cases) EXPECT_EQ(Export(bytes).code, CNV_ERR_FAILED) << name;
    // An empty information block is dropped, not an error.
    EXPECT_TRUE(CNV_SUCCEEDED(Export(image(B({0xF0, 0x06, 0x43, 0x79, 0x06, 0x7D, 0x03, 0xF7}))).code));
}

// ---------------------------------------------------------------------------
// There and back.

struct Note {
    // The default comparison goes by the order of the members, so notes sort by tick first, then
    // channel, key and velocity. Moving a member changes the sorting in Notes.
    uint64_t tick;
    int channel, key, velocity;
    auto operator<=>(const Note&) const = default;
};

// Note-ons (velocity above 0) and note-offs of a file, all tracks merged.
std::pair<std::vector<Note>, std::vector<Note>> Notes(const Bytes& file)
{
    // Lists are sorted before they are returned, because an import may reorder events within one
    // tick; two files agree when they hold the same notes, whatever their order there.
    std::vector<Note> ons, offs;
    for (const Event& e : smf_test::Parse(file).events) {
        const int kind = e.bytes[0] & 0xF0;
        if (kind != 0x80 && kind != 0x90) continue;
        const Note n{e.tick, e.bytes[0] & 0x0F, e.bytes[1], e.bytes[2]};
        (kind == 0x90 && n.velocity > 0 ? ons : offs).push_back({n.tick, n.channel, n.key, 0});
        // The note was stored with velocity 0, which is right for an ending: 80 key 64 and 90 key
        // 0 then compare equal. For a start the real velocity is put back here, as it has to
        // survive the conversion.
        if (kind == 0x90 && n.velocity > 0) ons.back().velocity = n.velocity;
    }
    std::sort(ons.begin(), ons.end());
    std::sort(offs.begin(), offs.end());
    return {ons, offs};
}

// A format-1 file: a tempo track and three instrument tracks with notes that
// never overlap on one key, programs, bank selects, bends and controllers,
// written with running status.
Bytes SongFile(uint32_t seed)
{
    // The engine's numbers are fixed by the standard but the distribution's are not, so one seed
    // can give another song with another standard library. The test compares a song with its own
    // conversions and holds no numbers from it.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Track> tracks(4);
    tracks[0].events = {{0, Meta(0x51, B({0x07, 0xA1, 0x20}))},
                        {0, Meta(0x58, B({3, 2, 24, 8}))},
                        {0, Meta(0x03, Text("tempo"))},
                        {1920, Meta(0x51, B({0x06, 0x1A, 0x80}))}};
    tracks[0].endTick = 1920;
    const int channels[] = {0, 3, 9};
    for (int t = 1; t <= 3; ++t) {
        const int ch = channels[t - 1];
        std::vector<Event> events;
        // The three channels differ on purpose: channel 0 has a program without a bank, channel 3
        // a bank select and a program, and channel 9 neither, so its notes rely on a default
        // voice.
        if (t == 2) events.push_back({0, B({0xB0 | ch, 0x00, 0x79})});
        if (t != 3) events.push_back({0, B({0xC0 | ch, pick(0, 127)})});
        std::map<int, uint64_t> free; // key -> first tick it may sound again
        uint64_t tick = 0;
        for (int i = 0; i < 60; ++i) {
            // One step in four adds nothing, which puts several notes on one tick and makes
            // chords.
            tick += static_cast<uint64_t>(pick(0, 3) ? pick(0, 120) : 0);
            const int key = ch == 9 ? pick(35, 81) : pick(30, 100);
            // A key is free again one tick after its note ends: a note ending at 150 blocks the
            // key up to 150 and a new one may start at 151. Without this rule the import would tie
            // notes together and the note counts would no longer match.
            if (free.count(key) && free[key] > tick) continue;
            const uint64_t end = tick + static_cast<uint64_t>(pick(1, 400));
            free[key] = end + 1;
            events.push_back({tick, B({0x90 | ch, key, pick(1, 127)})});
            // Endings are mixed between a real note-off and a note-on of velocity 0, so both
            // spellings take part in the round trip.
            events.push_back({end, pick(0, 1) ? B({0x80 | ch, key, 64}) : B({0x90 | ch, key, 0})});
            if (pick(0, 5) == 0) events.push_back({tick, B({0xE0 | ch, pick(0, 127), pick(0, 127)})});
            if (pick(0, 8) == 0) events.push_back({tick, B({0xB0 | ch, 10, pick(0, 127)})});
        }
        // Each ending was pushed directly behind its start, so the list is out of time order. The
        // sort must be stable: at tick 0 the bank select and the program have to stay in front of
        // the first note.
        std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.tick < y.tick; });
        tracks[t].events = events;
    }
    // Every track ends together, after the last note.
    uint64_t end = 1920;
    // No track is empty here, so back() is valid: the tempo track has its four events, and in the
    // others the first pass of the loop adds a note because no key is taken yet. The tempo at 1920
    // makes the end at least 1930.
    for (const Track& t : tracks) end = std::max(end, t.events.back().tick + 10);
    for (Track& t : tracks) t.endTick = end;
    return smf_test::File(1, 480, tracks);
}

TEST(SmfRoundTrip, ImportThenExportKeepsEveryNote)
{
    // Convert sets up services of its own; this instance covers the fold, which is called
    // directly.
    ScopedFakeServices services;
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (int type : {kZr3Type, kZr5Type}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " type " << type);
            // Folded to format 0 as the program does before an import.
            std::vector<uint8_t> block = SongFile(seed);
            const Bytes original = block;
            CnvParam fold{};
            fold.input = block.data();
            fold.inputLength = static_cast<uint32_t>(block.size());
            ASSERT_EQ(CCnvLibrary().FoldSmf1To0(&fold, block), 0u);
            // Byte 9 is the low byte of the format in the header. It is checked because the import
            // refuses a format-1 file with a code of its own, which would hide a fold that did
            // nothing.
            ASSERT_EQ(block[9], 0) << "folded to format 0";

            const Result image = Import(block, CNV_MODE_BITS, type);
            ASSERT_TRUE(CNV_SUCCEEDED(image.code)) << std::hex << image.code;
            const Result file = Export(image.output, 0, type);
            ASSERT_TRUE(CNV_SUCCEEDED(file.code)) << std::hex << file.code;

            const auto [ons, offs] = Notes(original);
            // SongFile ends each note it starts, so unequal counts would mean a broken song and
            // would make the comparisons below meaningless. For the same reason no note may come
            // back as tied.
            ASSERT_EQ(ons.size(), offs.size());
            EXPECT_FALSE(image.flags & CNV_WARN_SMF_NOTES_TIED);
            EXPECT_EQ(Notes(image.output), Notes(original)) << "every note at its tick in the image";
            EXPECT_EQ(Notes(file.output), Notes(original)) << "and in the exported file";
            const smf_test::Parsed p = smf_test::Parse(file.output);
            EXPECT_EQ(p.division, 480);
            EXPECT_EQ(p.endTick, smf_test::Parse(original).endTick);
            // The tempo survives as microseconds per quarter note.
            const std::vector<Event> events = Events(file.output);
            // 07 A1 20 is 500,000 and 06 1A 80 is 400,000. The image's FF 51 holds a rounded
            // length per tick, and 1042 x 480 would give 500,160, so the exact value can only
            // return through the maker tempo message.
            EXPECT_TRUE(Has(events, {0, Meta(0x51, B({0x07, 0xA1, 0x20}))}));
            EXPECT_TRUE(Has(events, {1920, Meta(0x51, B({0x06, 0x1A, 0x80}))}));
        }
    }
}

} // namespace
