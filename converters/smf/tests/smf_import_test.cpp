// The import (CnvFrom) of both SMF converter libraries, loaded by name.
#include "smf_cnv_test_support.h"

#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace smf_cnv_test;

// The parentheses matter: they ask for n bytes of 0, while braces would make a list of the two
// values n and 0.
Bytes Zeros(size_t n) { return Bytes(n, 0); }

// The head the import writes for a file that carries nothing but notes on
// channel 0: song information, empty channel setup, master volume 100, one
// declared voice, default tempo and 4/4.
std::vector<Event> PlainHead(int contentsType, const Bytes& voice)
{
    // The lengths follow from the contents: the 16 setup bytes pack into 19, so that message has 5
    // + 19 + 1 = 25 = 0x19 bytes, and a declaration has 5 + 4 + 1 + 36 + 1 = 47 = 0x2F. These are
    // six events with one voice; tests that skip the head count five when no note plays.
    return {
        {0, B({0xF0, 0x0C, 0x43, 0x79, 0x06, 0x7D, 0x01, 0x08, 0x00, contentsType, 0x01, 0x7D, 0x00, 0xF7})},
        {0, Concat(Concat(B({0xF0, 0x19, 0x43, 0x79, 0x06, 0x7D, 0x02}), Zeros(19)), B({0xF7}))},
        {0, B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 100, 0xF7})},
        {0, Concat(Concat(Concat(B({0xF0, 0x2F, 0x43, 0x79, 0x06, 0x7F, 0x01}), voice), B({0x00})),
                   Concat(Zeros(36), B({0xF7})))},
        {0, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7})},
        {0, B({0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08})},
    };
}

std::vector<Event> Tail(const std::vector<Event>& events, size_t from)
{
    // The start is held to the size of the list, so an import that wrote fewer events than
    // expected gives an empty tail and a failed comparison, not an iterator past the end.
    return std::vector<Event>(events.begin() + static_cast<std::ptrdiff_t>(std::min(from, events.size())), events.end());
}

TEST(SmfImport, LoneNoteGetsTheFullHeadAndTheDefaultVoice)
{
    // The file has neither bank, program, volume, tempo nor time signature, so all of that in the
    // result comes from the import's defaults.
    const Bytes file = Format0({{96, B({0x90, 60, 100})}, {192, B({0x80, 60, 64})}});
    for (const auto& [type, contentsType] : {std::pair{kZr3Type, 0x32}, std::pair{kZr5Type, 0x34}}) {
        SCOPED_TRACE(type);
        // Bits the caller sets must come back next to those the import adds. Here these are two:
        // the bank was adjusted, because the note had no voice selected, and the master volume is
        // the default.
        const uint32_t callerBits = CNV_MODE_BITS | CNV_FLAG_GV | CNV_GV_TYPE_MASK;
        const Result r = Import(file, callerBits, type);
        ASSERT_TRUE(CNV_SUCCEEDED(r.code)) << std::hex << r.code;
        EXPECT_EQ(r.flags, callerBits | CNV_WARN_BANK_ADJUSTED | CNV_FLAG_DEFAULT_MASTER_VOLUME);
        const smf_test::Parsed p = smf_test::Parse(r.output);
        EXPECT_EQ(p.division, 480);
        EXPECT_EQ(p.endTick, 192u);
        // The default voice of a melody channel is 7C/01/00. It is declared in the head, and the
        // three events that select it stand at tick 96, directly before the first note, not at the
        // start of the song.
        std::vector<Event> expected = PlainHead(contentsType, B({0x7C, 0x01, 0x00, 0x00}));
        for (const Event& e : std::vector<Event>{{96, B({0xB0, 0x00, 0x7C})},
                                                 {96, B({0xB0, 0x20, 0x01})},
                                                 {96, B({0xC0, 0x00})},
                                                 {96, B({0x90, 60, 100})},
                                                 {192, B({0x80, 60, 64})}})
            expected.push_back(e);
        EXPECT_EQ(Events(r.output), expected);
    }
}

TEST(SmfImport, DrumChannelTakesTheDrumDefault)
{
    // Key 36 declares a drum voice; key 10 lies outside the drum keys and
    // plays without a declaration.
    const Bytes file = Format0({{0, B({0x99, 36, 100})}, {10, B({0x99, 10, 100})}, {20, B({0x89, 36, 0})},
                                {20, B({0x89, 10, 0})}});
    const Result r = Import(file);
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const std::vector<Event> events = Events(r.output);
    const std::vector<Event> decls = Starting(events, B({0xF0, 0x2F, 0x43, 0x79, 0x06, 0x7F, 0x01}));
    ASSERT_EQ(decls.size(), 1u);
    // The voice starts at byte 7, behind F0, the length and the five bytes of the maker head. A
    // drum voice carries its key as the fourth byte: bank 7D, LSB 0, program 2, key 36.
    EXPECT_EQ(Bytes(decls[0].bytes.begin() + 7, decls[0].bytes.begin() + 12), B({0x7D, 0x00, 0x02, 36, 0x00}));
    // Six events are skipped, which holds because key 36 declares the one voice. If key 10 were
    // declared too, the head would be one longer and this comparison would fail as well.
    const std::vector<Event> body = Tail(events, 6);
    const std::vector<Event> expected = {{0, B({0xB9, 0x00, 0x7D})}, {0, B({0xB9, 0x20, 0x00})}, {0, B({0xC9, 0x02})},
                                         {0, B({0x99, 36, 100})},    {10, B({0x99, 10, 100})},   {20, B({0x89, 36, 0})},
                                         {20, B({0x89, 10, 0})}};
    EXPECT_EQ(body, expected);
}

TEST(SmfImport, BankSelectsAreForcedOntoTheUserBanks)
{
    struct Case {
        int channel, value, written;
        bool warned;
    };
    // 7A and 7B are other names of the user banks 7C and 7D and are rewritten without a warning. A
    // bank that is neither goes to the bank of its channel's kind, with a warning: 5 becomes 7C on
    // channel 0 and 7D on channel 9.
    for (const Case& c : {Case{0, 0x7A, 0x7C, false}, Case{0, 0x7B, 0x7D, false}, Case{0, 0x7C, 0x7C, false},
                          Case{0, 5, 0x7C, true}, Case{9, 5, 0x7D, true}}) {
        SCOPED_TRACE(c.value);
        const Result r = Import(Format0({{0, B({0xB0 | c.channel, 0x00, c.value})}}));
        ASSERT_TRUE(CNV_SUCCEEDED(r.code));
        EXPECT_EQ((r.flags & CNV_WARN_BANK_ADJUSTED) != 0, c.warned);
        EXPECT_EQ(Count(Events(r.output), B({0xB0 | c.channel, 0x00, c.written})), 1);
    }
}

TEST(SmfImport, DrumBankProgramsAreChecked)
{
    // Program 12 on the drum bank becomes 2 and declares 0x7D/0/2/key;
    // program 10 is the preset drum set: kept, nothing declared.
    struct Case {
        int program, written;
        bool warned, declared;
    };
    // The drum bank is selected on channel 0, so the bank decides what a program means, not the
    // channel number. Program 3 is the plain case: kept, declared and without a warning.
    for (const Case& c : {Case{12, 2, true, true}, Case{10, 10, false, false}, Case{3, 3, false, true}}) {
        SCOPED_TRACE(c.program);
        const Result r = Import(Format0({{0, B({0xB0, 0x00, 0x7D})},
                                         {0, B({0xC0, c.program})},
                                         {5, B({0x90, 40, 90})},
                                         {9, B({0x80, 40, 0})}}));
        ASSERT_TRUE(CNV_SUCCEEDED(r.code));
        const std::vector<Event> events = Events(r.output);
        EXPECT_EQ((r.flags & CNV_WARN_BANK_ADJUSTED) != 0, c.warned);
        EXPECT_TRUE(Has(events, {0, B({0xC0, c.written})}));
        const std::vector<Event> decls = Starting(events, B({0xF0, 0x2F, 0x43, 0x79, 0x06, 0x7F, 0x01}));
        // The count is asserted before the first declaration is read, so a missing one stops the
        // test here and does not index an empty list.
        ASSERT_EQ(decls.size(), c.declared ? 1u : 0u);
        if (c.declared) {
            EXPECT_EQ(Bytes(decls[0].bytes.begin() + 7, decls[0].bytes.begin() + 11), B({0x7D, 0, c.written, 40}));
        }
    }
}

TEST(SmfImport, ProgramWithoutBankGetsTheUserBank)
{
    const Result r = Import(Format0({{0, B({0xC3, 7})}, {0, B({0xC9, 5})}, {4, B({0x93, 60, 1})}, {8, B({0x83, 60, 0})}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const std::vector<Event> body = Tail(Events(r.output), 6);
    // On channel 3 the program stays 7 and the bank selects are put in front of it. On channel 9
    // the program changes too: without a bank, 5 becomes the default drum set 2. Only channel 3
    // plays a note, so one voice is declared and the head has its six events.
    const std::vector<Event> expected = {{0, B({0xB3, 0x00, 0x7C})}, {0, B({0xB3, 0x20, 0x01})}, {0, B({0xC3, 7})},
                                         {0, B({0xB9, 0x00, 0x7D})}, {0, B({0xB9, 0x20, 0x00})}, {0, B({0xC9, 2})},
                                         {4, B({0x93, 60, 1})},      {8, B({0x83, 60, 0})}};
    EXPECT_EQ(body, expected);
    EXPECT_TRUE(r.flags & CNV_WARN_BANK_ADJUSTED);
}

TEST(SmfImport, OverlappingNotesOfOneKeyAreTied)
{
    // Two starts of key 60 overlap, and the import counts how many are open: 1 at tick 0, 2 at 10,
    // 1 at 20, 0 at 30. The first start and the last ending are written, which leaves one note
    // from 0 to 30. Key 62 sounds in between and keeps its own count.
    const Bytes file = Format0({{0, B({0x90, 60, 100})},
                                {10, B({0x90, 60, 100})},
                                {20, B({0x80, 60, 0})},
                                {25, B({0x90, 62, 80})},
                                {30, B({0x90, 60, 0})},
                                {40, B({0x80, 62, 0})}});
    const Result r = Import(file);
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    EXPECT_TRUE(r.flags & CNV_WARN_SMF_NOTES_TIED);
    // Nine events come first: the six of the head and the three that select the default voice at
    // tick 0.
    const std::vector<Event> body = Tail(Events(r.output), 9);
    const std::vector<Event> expected = {{0, B({0x90, 60, 100})}, {25, B({0x90, 62, 80})}, {30, B({0x90, 60, 0})},
                                         {40, B({0x80, 62, 0})}};
    EXPECT_EQ(body, expected);
}

TEST(SmfImport, StrayNoteOffDoesNotSwallowLaterNotes)
{
    // The ending at tick 0 meets no sounding note. If it took the count of open notes below zero,
    // the start at 10 would only bring it back to zero and be lost; so both starts must appear and
    // nothing may count as tied.
    const Result r = Import(Format0({{0, B({0x80, 64, 0})}, {10, B({0x90, 64, 90})}, {20, B({0x80, 64, 0})},
                                     {30, B({0x90, 64, 90})}, {40, B({0x80, 64, 0})}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    EXPECT_FALSE(r.flags & CNV_WARN_SMF_NOTES_TIED);
    const std::vector<Event> events = Events(r.output);
    for (uint64_t tick : {10u, 30u}) EXPECT_TRUE(Has(events, {tick, B({0x90, 64, 90})})) << tick;
    EXPECT_TRUE(Has(events, {40, B({0x80, 64, 0})}));
}

TEST(SmfImport, LyricHeaderBecomesTheInformationBlock)
{
    struct Case {
        const char* text;
        int code;
    };
    // The language decides the code of the block: JP gives 0, kr gives 2 in small letters too, and
    // an empty or unknown name gives FF. In all four the title and the composer are still taken.
    for (const Case& c : {Case{"KFln:JP:Title:Composer", 0x00}, Case{"KFln::Title:Composer", 0xFF},
                          Case{"KFln:kr:Title:Composer", 0x02}, Case{"KFln:XX:Title:Composer", 0xFF}}) {
        SCOPED_TRACE(c.text);
        const Result r = Import(Format0({{0, Meta(0x01, Text(c.text))}, {0, B({0x90, 60, 1})}, {1, B({0x80, 60, 0})}}));
        ASSERT_TRUE(CNV_SUCCEEDED(r.code));
        const std::vector<Event> info = MakerEvents(Events(r.output), 0x7D, 0x03);
        ASSERT_EQ(info.size(), 1u);
        // The 21 is the length of both items: 4 + 5 for the title and 4 + 8 for the composer.
        // Fields missing from the end of the header text add no empty items.
        Bytes expected = Concat(Text("Dch"), B({c.code, 0, 0, 0, 21}));
        expected = Concat(expected, Concat(B({'S', 'T', 0, 5}), Text("Title")));
        expected = Concat(expected, Concat(B({'S', 'W', 0, 8}), Text("Composer")));
        EXPECT_EQ(MakerPayload(info[0]), expected);
        EXPECT_TRUE(Starting(Events(r.output), B({0xFF, 0x01})).empty()) << "the text itself is not copied";
    }
}

TEST(SmfImport, CopyrightGoesIntoTheSongInformation)
{
    const Result r = Import(Format0({{0, Meta(0x02, Text("(c) Someone"))}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const std::vector<Event> events = Events(r.output);
    // Copy status 1 in the song information.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(MakerPayload(events[0]), B({0x00, 0x32, 0x01, 0x01, 0x00}));
    const std::vector<Event> info = MakerEvents(events, 0x7D, 0x03);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(MakerPayload(info[0]), Concat(B({'D', 'c', 'h', 0xFF, 0, 0, 0, 15, 'C', 'R', 0, 11}), Text("(c) Someone")));
    EXPECT_TRUE(Starting(events, B({0xFF, 0x02})).empty());
}

TEST(SmfImport, MakerMessagesOfTheFileReplaceTheHeadDefaults)
{
    // A channel setup and an information block of the file are copied into
    // the head as they stand; the channel-status meta event is used when
    // there is no channel setup.
    const Bytes setup = SysEx(Concat(Concat(B({0x43, 0x79, 0x06, 0x7D, 0x02}), Bytes(19, 0x11)), B({0xF7})));
    const Bytes info = SysEx(B({0x43, 0x79, 0x06, 0x7D, 0x03, 0x22, 0x33, 0xF7}));
    // The header text at tick 5 would make an information block of its own; the one in the file
    // takes precedence and the text is left out.
    Result r = Import(Format0({{0, setup}, {0, info}, {5, Meta(0x01, Text("KFln:JP:Ignored"))}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    std::vector<Event> events = Events(r.output);
    ASSERT_GE(events.size(), 3u);
    // Places 1 and 2 are fixed by the head: song information first, then the channel setup, then
    // the information block if there is one.
    EXPECT_EQ(events[1].bytes, setup);
    EXPECT_EQ(events[2].bytes, info);
    EXPECT_EQ(Count(events, setup), 1) << "the file's own copy is dropped from the body";
    EXPECT_FALSE(r.flags & CNV_FLAG_CHANNEL_STATUS_META);

    Bytes status = B({0x43, 0x02, 0x00, 0x04});
    // The values run up to 15 although two bits are used, so the import has to mask them: channel
    // 7 has 7, which is 3 in two bits and becomes 0x30 in the setup. This is the reverse of what
    // the export does.
    for (int c = 0; c < 16; ++c) status.push_back(static_cast<uint8_t>(c));
    r = Import(Format0({{0, Meta(0x7F, status)}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    EXPECT_TRUE(r.flags & CNV_FLAG_CHANNEL_STATUS_META);
    events = Events(r.output);
    Bytes channels;
    for (int c = 0; c < 16; ++c) channels.push_back(static_cast<uint8_t>((c & 3) << 4));
    EXPECT_EQ(MakerPayload(events[1]), channels);
    EXPECT_EQ(Count(events, Meta(0x7F, status)), 0);
}

TEST(SmfImport, TempoIsWrittenPerTickAndAsTheMakerMessage)
{
    // In the image FF 51 holds the length of one tick: 500,000 / 480 = 1041.67, written as 1042 =
    // 0x0412. The song's third tempo is 0x5B8D80 = 6,000,000, or 12,500 a tick.
    const Bytes tempo = Meta(0x51, B({0x07, 0xA1, 0x20}));   // 500000
    const Result r = Import(Format0({{0, tempo}, {960, tempo}, {1920, Meta(0x51, B({0x5B, 0x8D, 0x80}))}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const std::vector<Event> events = Events(r.output);
    EXPECT_EQ(Count(events, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7})), 1)
        << "no default tempo in the head; the repeated tempo writes no maker message";
    // The last five events are taken, because the tempo events are all this file puts behind the
    // head. With fewer than five the subtraction wraps to a huge number, which Tail cuts to an
    // empty list.
    const std::vector<Event> tail = Tail(events, events.size() - 5);
    // The repeat at 960 writes its tick length again but no maker message. Three seven-bit groups
    // hold up to 2,097,151, so 6,000,000 needs a fourth: 2 x 2,097,152 + 110 x 16,384 + 27 x 128 +
    // 0.
    const std::vector<Event> expected = {
        {0, B({0xFF, 0x51, 0x03, 0x00, 0x04, 0x12})},
        {0, B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7})},
        {960, B({0xFF, 0x51, 0x03, 0x00, 0x04, 0x12})},
        // 6,000,000 needs the four-group form; 12,500 per tick.
        {1920, B({0xFF, 0x51, 0x03, 0x00, 0x30, 0xD4})},
        {1920, B({0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x02, 0x6E, 0x1B, 0x00, 0xF7})},
    };
    EXPECT_EQ(tail, expected);

    // A tempo the chip does not play is played at the nearer of 60,000 and
    // 6,000,000; those two stand as they are.
    const struct {
        // Each row gives the tempo in the file and both forms expected in the image. At the lower
        // bound these are 60,000 / 480 = 125 = 0x7D and the groups 03 54 60 (49,152 + 10,752 +
        // 96). The values right beside each bound make sure that it is neither shifted nor left
        // out.
        int tempo;
        Bytes tickLength; // at division 480
        Bytes native;
    } extremes[] = {
        {0, B({0x00, 0x00, 0x7D}), B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x03, 0x54, 0x60, 0xF7})},
        {50000, B({0x00, 0x00, 0x7D}), B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x03, 0x54, 0x60, 0xF7})},
        {59999, B({0x00, 0x00, 0x7D}), B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x03, 0x54, 0x60, 0xF7})},
        {60000, B({0x00, 0x00, 0x7D}), B({0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x03, 0x54, 0x60, 0xF7})},
        {6000000, B({0x00, 0x30, 0xD4}), B({0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x02, 0x6E, 0x1B, 0x00, 0xF7})},
        {6000001, B({0x00, 0x30, 0xD4}), B({0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x02, 0x6E, 0x1B, 0x00, 0xF7})},
        {7000000, B({0x00, 0x30, 0xD4}), B({0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x02, 0x6E, 0x1B, 0x00, 0xF7})},
        {0xFFFFFF, B({0x00, 0x30, 0xD4}), B({0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x02, 0x6E, 0x1B, 0x00, 0xF7})},
    };
    for (const auto& x : extremes) {
        const int t = x.tempo;
        const Result played = Import(Format0({{0, Meta(0x51, B({t >> 16, (t >> 8) & 0xFF, t & 0xFF}))},
                                              {0, B({0x90, 60, 100})}, {480, B({0x80, 60, 0})}}));
        ASSERT_TRUE(CNV_SUCCEEDED(played.code)) << t << " " << std::hex << played.code;
        const std::vector<Event> events = Events(played.output);
        EXPECT_TRUE(Has(events, {0, Concat(B({0xFF, 0x51, 0x03}), x.tickLength)})) << t;
        EXPECT_TRUE(Has(events, {0, x.native})) << t;
        // One maker tempo in all: the limited value takes the place of the default in the head and
        // does not follow it. The ending at tick 480 shows that limiting the tempo leaves the
        // ticks alone.
        EXPECT_EQ(MakerEvents(events, 0x7D, 0x10).size(), 1u) << t;
        EXPECT_TRUE(Has(events, {480, B({0x80, 60, 0})})) << t;
    }
}

TEST(SmfImport, TimeSignatureRepeatsAreDropped)
{
    const Bytes fourFour = Meta(0x58, B({4, 2, 24, 8}));
    const Bytes threeFour = Meta(0x58, B({3, 2, 24, 8}));
    // A signature is dropped when it equals the one in force, so the second 4/4 goes and the 3/4
    // at 200 stays. In the second file the one in force is the 4/4 of the head.
    Result r = Import(Format0({{0, fourFour}, {100, fourFour}, {200, threeFour}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    std::vector<Event> events = Events(r.output);
    EXPECT_EQ(Count(events, fourFour), 1);
    EXPECT_TRUE(Has(events, {200, threeFour}));
    // Without one at tick 0 the head says 4/4, and a 4/4 later adds nothing.
    r = Import(Format0({{100, fourFour}}));
    EXPECT_EQ(Count(Events(r.output), fourFour), 1);
}

TEST(SmfImport, PitchBendRangeIsKeptOtherParametersDropped)
{
    // Controllers 101 and 100 select a parameter and 6 sets its value. Channel 0 selects parameter
    // 0, the bend range; channel 1 uses 99 and 98, which select from another set, so its value at
    // tick 40 has to go as well.
    const Result r = Import(Format0({{0, B({0xB0, 101, 0})},
                                     {0, B({0xB0, 100, 0})},
                                     {10, B({0xB0, 6, 12})},
                                     {11, B({0xB0, 38, 0})},
                                     {20, B({0xB0, 6, 30})},
                                     {30, B({0xB1, 99, 1})},
                                     {30, B({0xB1, 98, 2})},
                                     {40, B({0xB1, 6, 5})},
                                     {50, B({0xB0, 7, 99})}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const std::vector<Event> body = Tail(Events(r.output), 5);
    // The selection is held back until a value arrives, so all three events stand at tick 10
    // although the file selects at tick 0. The fine value (38) and the later value of 30 write
    // nothing. Five events are skipped because no note plays and no voice is declared.
    const std::vector<Event> expected = {{10, B({0xB0, 0x65, 0x00})}, {10, B({0xB0, 0x64, 0x00})},
                                         {10, B({0xB0, 0x06, 0x0C})}, {50, B({0xB0, 7, 99})}};
    EXPECT_EQ(body, expected);
}

TEST(SmfImport, Controller55OnlyAtTheStartBeforeAProgram)
{
    // Channel by channel: 0 has a value of 20, which is brought down to 16; 1 has 3, which stays;
    // on 2 the program change comes first; on 3 the event comes after tick 0. The last two are
    // dropped. The flag is checked once for the whole file.
    Result r = Import(Format0({{0, B({0xB0, 55, 20})}, {0, B({0xB1, 55, 3})}, {0, B({0xC2, 1})}, {0, B({0xB2, 55, 3})},
                               {5, B({0xB3, 55, 3})}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const std::vector<Event> events = Events(r.output);
    EXPECT_TRUE(Has(events, {0, B({0xB0, 55, 16})}));
    EXPECT_TRUE(Has(events, {0, B({0xB1, 55, 3})}));
    EXPECT_EQ(Starting(events, B({0xB2, 55})).size(), 0u);
    EXPECT_EQ(Starting(events, B({0xB3, 55})).size(), 0u);
    EXPECT_TRUE(r.flags & CNV_ERR_DURATION_RANGE);
}

TEST(SmfImport, SectionMetaEventsBecomeCuePoints)
{
    // The last byte names the section. The import remembers which section is open, since the cue
    // that ends it needs that section's letter and the event in the file names just the new one.
    auto section = [](int code) { return Meta(0x7F, B({0x43, 0x7B, 0x02, code})); };
    const Result r = Import(Format0({{0, section(3)},
                                     {100, section(4)},
                                     {200, Meta(0x07, Text("STOP"))},
                                     {300, section(2)},
                                     {400, section(0x11)},
                                     {500, section(9)},
                                     {600, Meta(0x07, Text("START"))}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const std::vector<Event> cues = Starting(Events(r.output), B({0xFF, 0x07}));
    // Section 4 at tick 100 closes A before it opens B, and STOP at 200 closes B before it is
    // copied. Code 2 at 300 writes nothing, as no section is open by then. Code 9 at 500 closes E
    // and opens none, so START at 600 has nothing to close.
    const std::vector<Event> expected = {{0, Meta(0x07, Text("01LSTPA"))},   {100, Meta(0x07, Text("01LSPPA"))},
                                         {100, Meta(0x07, Text("01LSTPB"))}, {200, Meta(0x07, Text("01LSPPB"))},
                                         {200, Meta(0x07, Text("STOP"))},    {400, Meta(0x07, Text("01LSTPE"))},
                                         {500, Meta(0x07, Text("01LSPPE"))}, {600, Meta(0x07, Text("START"))}};
    EXPECT_EQ(cues, expected);
    EXPECT_TRUE(Starting(Events(r.output), B({0xFF, 0x7F})).empty());
}

TEST(SmfImport, MasterVolumeBeforeTheFirstNoteGoesIntoTheHead)
{
    // The same message stands before the first note and after the last. The first one replaces the
    // default of 100 in the head, which is why the flag for the default stays clear; the second
    // keeps its place at tick 30. Both are written in the maker's form.
    const Bytes volume90 = SysEx(B({0x7F, 0x7F, 0x04, 0x01, 0x00, 90, 0xF7}));
    const Bytes maker90 = B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 90, 0xF7});
    const Result r = Import(Format0({{0, volume90}, {10, B({0x90, 60, 1})}, {20, B({0x80, 60, 0})}, {30, volume90}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    EXPECT_FALSE(r.flags & CNV_FLAG_DEFAULT_MASTER_VOLUME);
    const std::vector<Event> events = Events(r.output);
    EXPECT_EQ(Starting(events, B({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00})),
              (std::vector<Event>{{0, maker90}, {30, maker90}}));
    EXPECT_EQ(Count(events, volume90), 0);
}

TEST(SmfImport, SystemExclusiveMessagesAreSorted)
{
    struct Case {
        Bytes data;   // after F0 and the length
        bool kept;
        bool durationFlag;
    };
    // Several rows stand on both sides of a limit: sub 10 takes 15 and refuses 16, sub 05 takes 1
    // and refuses 0. A refused value also raises the flag, as does a message that ends before its
    // value, but a message of a kind that is not kept is dropped without it.
    const std::vector<Case> cases = {
        {B({0x43, 0x79, 0x06, 0x7F, 0x05, 1, 0xF7}), true, false},
        {B({0x43, 0x79, 0x06, 0x7F, 0x05, 0, 0xF7}), false, true},
        {B({0x43, 0x79, 0x06, 0x7F, 0x07, 3, 0xF7}), false, true},
        {B({0x43, 0x79, 0x06, 0x7F, 0x0B, 32, 2, 0xF7}), true, false},
        {B({0x43, 0x79, 0x06, 0x7F, 0x0B, 5, 3, 0xF7}), false, true},
        {B({0x43, 0x79, 0x06, 0x7F, 0x10, 16, 0xF7}), false, true},
        {B({0x43, 0x79, 0x06, 0x7F, 0x10, 15, 0xF7}), true, false},
        {B({0x43, 0x79, 0x06, 0x7F, 0x0C, 0, 0xF7}), true, false},
        {B({0x43, 0x79, 0x06, 0x7F, 0x02, 0xF7}), false, false},
        {B({0x43, 0x79, 0x06, 0x7F, 0x05, 0xF7}), false, true},       // too short for its value
        {B({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}), true, false},
        {B({0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7}), false, false},
        {B({0x43, 0x79, 0x06, 0x7F, 0x05, 1}), false, false},          // no closing F7
        {B({0x7E, 0x7F, 0x09, 0x01, 0xF7}), false, false},
        {B({0x41, 0x10, 0x42, 0x12, 0xF7}), false, false},
        {B({0x7F, 0x7F, 0x04, 0x02, 0x00, 0x10, 0xF7}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.data));
        const Bytes event = SysEx(c.data);
        // The message stands at tick 5, apart from the head at tick 0, so a message the import
        // writes itself cannot pass for a kept one. A kept message must match in every byte.
        const Result r = Import(Format0({{0, B({0xC0, 0})}, {5, event}}));
        ASSERT_TRUE(CNV_SUCCEEDED(r.code));
        EXPECT_EQ(Has(Events(r.output), {5, event}), c.kept);
        EXPECT_EQ((r.flags & CNV_ERR_DURATION_RANGE) != 0, c.durationFlag);
    }
    // A master volume message without its F7 is no master volume.
    const Result r = Import(Format0({{0, SysEx(B({0x7F, 0x7F, 0x04, 0x01, 0x00, 90}))}, {1, B({0x90, 60, 1})}}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    EXPECT_TRUE(r.flags & CNV_FLAG_DEFAULT_MASTER_VOLUME);
}

TEST(SmfImport, ResultCodesOfTheFrame)
{
    const Bytes file = Format0({{0, B({0x90, 60, 1})}, {10, B({0x80, 60, 0})}});
    const Result ok = Import(file);
    ASSERT_TRUE(CNV_SUCCEEDED(ok.code));
    // Exactly the image's room succeeds, one byte less overflows.
    EXPECT_EQ(Convert(kZr3Type, CCnvLibrary::kFrom, file, 0, ok.code).code, ok.code);
    // The success code is the size of the image, as in the export, so it serves as the exact room
    // for a second call.
    EXPECT_EQ(Convert(kZr3Type, CCnvLibrary::kFrom, file, 0, ok.code - 1).code, CNV_ERR_OUTPUT_OVERFLOW);

    Bytes format1 = file;
    // Only the format changes; the file still has its one track. The import names this refusal
    // with its own code, so a caller can tell a file of the wrong format from a damaged one.
    format1[9] = 1;
    EXPECT_EQ(Import(format1).code, CNV_ERR_UNSUPPORTED_TYPE);
    format1[9] = 2;
    EXPECT_EQ(Import(format1).code, CNV_ERR_UNSUPPORTED_TYPE);
}

TEST(SmfImport, MalformedFilesFail)
{
    // The cases start from a file that converts, so each one fails for its one fault. The offsets
    // used are those of a plain header: 7 is the low byte of its length, 14 the start of the track
    // chunk and 21 the low byte of the chunk's length.
    const Bytes good = Format0({{0, B({0x90, 60, 1})}, {10, B({0x80, 60, 0})}});
    auto track = [](const Bytes& body) { return Concat(smf_test::Header(0, 1, 480), smf_test::Chunk("MTrk", body)); };
    // A changed copy is returned and the good file stays as it is, since later rows read from it.
    auto patched = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    // Some rows lie one step past a limit: 13 bytes of a 14-byte header, a chunk length one byte
    // too large, a delta of five bytes where four is the most, a volume of 128. Others end in the
    // middle of something, so the import must check what is left before each read.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"short header", Bytes(good.begin(), good.begin() + 13)},
        {"no MThd", patched(0, 'X')},
        {"division 0", Concat(smf_test::Header(0, 1, 0), Bytes(good.begin() + 14, good.end()))},
        {"SMPTE division", Concat(smf_test::Header(0, 1, 0xE728), Bytes(good.begin() + 14, good.end()))},
        {"header length 5", patched(7, 5)},
        {"header length past the end", patched(7, 0xF0)},
        {"not MTrk", patched(14, 'X')},
        {"missing track", Concat(smf_test::Header(0, 2, 480), smf_test::Chunk("MTrk", B({0x00, 0xFF, 0x2F, 0x00})))},
        {"chunk past the end", patched(21, static_cast<uint8_t>(good[21] + 1))},
        {"five-byte delta", track(B({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1}))},
        {"cut delta", track(B({0x00, 0x90, 60, 1, 0x81}))},
        {"data byte first", track(B({0x00, 60, 1, 0x00, 0xFF, 0x2F, 0x00}))},
        {"cut channel event", track(B({0x00, 0x90, 60}))},
        {"status inside data", track(B({0x00, 0x90, 60, 0x80, 0x00, 0xFF, 0x2F, 0x00}))},
        {"meta length past the end", track(B({0x00, 0xFF, 0x01, 0x10, 'a'}))},
        {"meta type cut", track(B({0x00, 0xFF}))},
        {"sysex length past the end", track(B({0x00, 0xF0, 0x7F, 0x43}))},
        {"master volume above 127", track(Concat(Concat(B({0x00}), SysEx(B({0x7F, 0x7F, 0x04, 0x01, 0x00, 0x80, 0xF7}))),
                                                 B({0x00, 0xFF, 0x2F, 0x00})))},
        {"tempo too short", track(B({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0x00}))},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(Import(bytes).code, CNV_ERR_FAILED) << name;
}

TEST(SmfImport, HeaderLengthIsHonoured)
{
    Bytes file = Format0({{0, B({0x90, 60, 1})}, {10, B({0x80, 60, 0})}});
    const Result plain = Import(file);
    // The header now states 8 bytes, and two more follow the division where the chunk used to
    // begin. The track has to be looked for behind the stated length, not at byte 14; the output
    // must then equal that of the plain file.
    file[7] = 8;
    file.insert(file.begin() + 14, {0xAA, 0xBB});
    const Result longer = Import(file);
    ASSERT_TRUE(CNV_SUCCEEDED(longer.code));
    EXPECT_EQ(longer.output, plain.output);
}

TEST(SmfImport, TrackWithoutEndOfTrackEndsAtItsChunk)
{
    Track t;
    t.events = {{0, B({0x90, 60, 1})}, {10, B({0x80, 60, 0})}};
    // The chunk stops right after the ending at tick 10. The import closes the track there and
    // writes the end of track the file does not have.
    t.endOfTrack = false;
    const Result r = Import(smf_test::File(0, 480, {t}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code));
    const smf_test::Parsed p = smf_test::Parse(r.output);
    EXPECT_EQ(p.endOfTracks, 1);
    EXPECT_EQ(p.endTick, 10u);
}

TEST(SmfImport, SeveralTracksOfAFormat0FileMergeByTime)
{
    // Two tracks in one format-0 file: every event keeps its own time, one
    // end of track closes at the latest track end, and a pause of the
    // largest delta a file can state costs no time.
    Track a, b;
    a.events = {{0, B({0xC0, 0})}, {0, B({0x90, 60, 1})}, {100, B({0x80, 60, 0})}};
    a.endTick = 100;
    // 0x0FFFFFFF is the largest number four bytes of a delta hold. The last ending lies one tick
    // beyond it, so the time from the start of the song no longer fits one delta and is reached as
    // a sum of several.
    b.events = {{0, B({0xC1, 0})}, {50, B({0x91, 62, 1})}, {150, B({0x81, 62, 0})}, {0x0FFFFFFF, B({0x91, 64, 1})},
                {0x0FFFFFFFull + 1, B({0x81, 64, 0})}};
    b.endTick = 0x0FFFFFFFull + 1;
    const Result r = Import(smf_test::File(0, 96, {a, b}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code)) << std::hex << r.code;
    const std::vector<Event> events = Events(r.output);
    // Presence at the right tick is what is checked here. Both channels set their program at tick
    // 0, before their notes.
    for (const Event& e : a.events) EXPECT_TRUE(Has(events, e)) << e.tick;
    for (const Event& e : b.events) EXPECT_TRUE(Has(events, e)) << e.tick;
    EXPECT_EQ(smf_test::Parse(r.output).endTick, 0x0FFFFFFFull + 1);
}

TEST(SmfImport, EventsOfOneTickGoNotesEndingOtherEventsNotesStarting)
{
    // Program 5 of channel 0 is set after its note in the file at tick 10;
    // a second track changes channel 1's program at the tick its note ends
    // and the next starts. A note that ends at the tick it starts keeps its
    // order.
    Track a, b;
    // Tick 30 holds a note that starts and ends there. A plain rule of endings first would put its
    // ending before its start and leave the note sounding, so this pair has to keep its order.
    a.events = {{0, B({0xC0, 1})}, {10, B({0x90, 60, 90})}, {10, B({0xC0, 5})}, {20, B({0x80, 60, 0})},
                {30, B({0x90, 64, 90})}, {30, B({0x80, 64, 0})}};
    a.endTick = 30;
    b.events = {{0, B({0xC1, 1})}, {0, B({0x91, 62, 90})}, {20, B({0x81, 62, 0})}, {20, B({0x91, 67, 90})},
                {25, B({0x81, 67, 0})}};
    b.endTick = 25;
    // Track a's program change at 20 comes from a third track at that tick.
    Track c;
    c.events = {{20, B({0xC1, 2})}};
    c.endTick = 20;
    const Result r = Import(smf_test::File(0, 96, {a, b, c}));
    ASSERT_TRUE(CNV_SUCCEEDED(r.code)) << std::hex << r.code;
    std::vector<Event> channel;
    // The events at tick 0 are left out with the head, and so are the bank selects the import
    // adds; what remains is the order of notes and programs.
    for (const Event& e : Events(r.output)) {
        const int kind = e.bytes[0] & 0xF0;
        if (e.tick > 0 && (kind == 0x80 || kind == 0x90 || kind == 0xC0)) channel.push_back(e);
    }
    // At tick 10 the program change moves ahead of the note. At tick 20 come both endings, then
    // the program of the third track, then the new note, so key 62 ends with the old program and
    // key 67 starts with the new one.
    const std::vector<Event> expected = {{10, B({0xC0, 5})},     {10, B({0x90, 60, 90})}, {20, B({0x80, 60, 0})},
                                         {20, B({0x81, 62, 0})}, {20, B({0xC1, 2})},      {20, B({0x91, 67, 90})},
                                         {25, B({0x81, 67, 0})}, {30, B({0x90, 64, 90})}, {30, B({0x80, 64, 0})}};
    EXPECT_EQ(channel, expected);
}

TEST(SmfImport, ANoteEndingInOneTrackAsAnotherStartsItsKeyKeepsBoth)
{
    // Key 60 of channel 0 ends in one track at tick 96 where another track
    // strikes it again: the ending note goes first, in either track order,
    // so both notes are written and nothing is tied.
    Track ends, starts;
    ends.events = {{0, B({0xC0, 1})}, {0, B({0x90, 60, 100})}, {96, B({0x80, 60, 0})}};
    ends.endTick = 96;
    starts.events = {{96, B({0x90, 60, 90})}, {192, B({0x90, 60, 0})}};
    starts.endTick = 192;
    // Both orders are tried because a merge that keeps the order of the tracks would pass one of
    // them by luck. With the starting track first, it would see a second start of key 60 before
    // the first note has ended and tie them.
    for (const bool startsFirst : {false, true}) {
        SCOPED_TRACE(startsFirst ? "starting track first" : "ending track first");
        const Result r = Import(smf_test::File(0, 96, startsFirst ? std::vector<Track>{starts, ends}
                                                                  : std::vector<Track>{ends, starts}));
        ASSERT_TRUE(CNV_SUCCEEDED(r.code)) << std::hex << r.code;
        EXPECT_FALSE(r.flags & CNV_WARN_SMF_NOTES_TIED);
        std::vector<Event> notes;
        for (const Event& e : Events(r.output))
            if ((e.bytes[0] & 0xE0) == 0x80) notes.push_back(e);
        // The mask E0 lets the statuses 80 to 9F through, starts and endings of all channels
        // alike. The expected list takes the events from the tracks themselves, so each must come
        // back with its own bytes.
        const std::vector<Event> expected = {ends.events[1], ends.events[2], starts.events[0], starts.events[1]};
        EXPECT_EQ(notes, expected);
    }
}

// The program changes the import reports as playing another voice than the
// song selects, each as (tick, channel, the song's bank MSB, LSB and
// program, the image's bank MSB, LSB and program); 0xFF where the song
// selects no bank.
using VoiceChange = std::array<int, 8>;

std::vector<VoiceChange> ReportedVoiceChanges(const Bytes& file, int type, Bytes& image)
{
    // Import makes its own library object and drops it when it returns. The reported changes are
    // asked from the object that ran the conversion, so the call is repeated here with one that
    // lives long enough. The image goes back to the caller too, to be compared with the report.
    ScopedFakeServices services;
    CCnvLibrary lib;
    const Result r = cnv_test::CallConverter(
        [&](CnvParam& p) { return lib.Convert(&p, CNV_PARAM_SIZE, type, CCnvLibrary::kFrom); }, file, 0,
        7 * file.size() + 64);
    image = r.output;
    std::vector<VoiceChange> changes;
    for (const CnvVoiceChange& c : lib.GetVoiceChanges(type))
        changes.push_back({int(c.tick), c.channel, c.songMsb, c.songLsb, c.songProgram, c.msb, c.lsb, c.program});
    return changes;
}

// The voice an image's program change plays, as docs/formats/tool-smf-image.md
// says a reader takes it: the bank selects before it on its channel (none is
// 0), a program above 9 of the drum bank 0x7D as program 2 and LSB 10 of the
// melody bank 0x7C as LSB 1.
std::array<int, 3> ImageVoiceAt(const Bytes& image, uint32_t tick, int channel)
{
    // Bank selects are followed from the start of the song, as they stay in force until the next
    // one, while a program is taken at the wanted tick itself. If there is none the program stays
    // -1, which equals no expected voice.
    int msb = 0, lsb = 0, program = -1;
    for (const Event& e : Events(image)) {
        if (e.tick > tick) break;
        if (e.bytes.size() == 3 && e.bytes[0] == (0xB0 | channel) && e.bytes[1] == 0) msb = e.bytes[2];
        if (e.bytes.size() == 3 && e.bytes[0] == (0xB0 | channel) && e.bytes[1] == 32) lsb = e.bytes[2];
        if (e.bytes.size() == 2 && e.bytes[0] == (0xC0 | channel) && e.tick == tick) program = e.bytes[1];
    }
    // The changes a reader makes come after the walk, when the bank in force is known: 7D/0/10
    // becomes 7D/0/2, and 7C/10/5 becomes 7C/1/5.
    if (msb == 0x7D && program > 9) program = 2;
    if (msb == 0x7C && lsb == 10) lsb = 1;
    return {msb, lsb, program};
}

TEST(SmfImport, ProgramChangesThatPlayAnotherVoiceThanTheSongSelectsAreReported)
{
    constexpr int kNo = 0xFF;
    // A row such as {0, 9, 7D, FF, 11, 7D, 0, 2} reads: at tick 0 on channel 9 the song selects
    // bank 7D, no LSB and program 11, and the image plays 7D/0/2. An empty list stands where the
    // image plays the voice the song means, including banks that are another name for a user bank.
    const struct {
        const char* what;
        std::vector<Event> events;  // each channel's note follows at tick 1000
        std::vector<VoiceChange> reported;
    } rows[] = {
        {"a drum set the chip does not hold", {{0, B({0xB9, 0x00, 0x7D})}, {0, B({0xC9, 11})}},
         {{0, 9, 0x7D, kNo, 11, 0x7D, 0, 2}}},
        {"drum set 10, which the image holds and a reader plays as 2", {{0, B({0xB9, 0x00, 0x7D})}, {0, B({0xC9, 10})}},
         {{0, 9, 0x7D, kNo, 10, 0x7D, 0, 2}}},
        {"a drum set the chip holds", {{0, B({0xB9, 0x00, 0x7D})}, {0, B({0xC9, 5})}}, {}},
        {"a drum LSB", {{0, B({0xB9, 0x00, 0x7D})}, {0, B({0xB9, 0x20, 3})}, {0, B({0xC9, 5})}},
         {{0, 9, 0x7D, 3, 5, 0x7D, 0, 5}}},
        {"bank 123, which is read as 125", {{0, B({0xB9, 0x00, 0x7B})}, {0, B({0xC9, 5})}}, {}},
        {"bank 122, which is read as 124", {{0, B({0xB0, 0x00, 0x7A})}, {0, B({0xB0, 0x20, 1})}, {0, B({0xC0, 5})}}, {}},
        {"the General MIDI bank", {{0, B({0xB0, 0x00, 0})}, {0, B({0xC0, 5})}, {0, B({0xC9, 0})}}, {}},
        {"a drum kit of the General MIDI bank", {{0, B({0xC9, 16})}}, {{0, 9, kNo, kNo, 16, 0x7D, 0, 2}}},
        {"a bank of no chip", {{0, B({0xB0, 0x00, 8})}, {0, B({0xC0, 5})}}, {{0, 0, 8, kNo, 5, 0x7C, 1, 5}}},
        {"a melody LSB above 10", {{0, B({0xB0, 0x00, 0x7C})}, {0, B({0xB0, 0x20, 20})}, {0, B({0xC0, 5})}},
         {{0, 0, 0x7C, 20, 5, 0x7C, 1, 5}}},
        {"melody LSB 10, which a reader plays as 1", {{0, B({0xB0, 0x00, 0x7C})}, {0, B({0xB0, 0x20, 10})}, {0, B({0xC0, 5})}},
         {{0, 0, 0x7C, 10, 5, 0x7C, 1, 5}}},
        {"every program change, in the song's order",
         {{0, B({0xB9, 0x00, 0x7D})}, {0, B({0xC9, 11})}, {480, B({0xC9, 3})}, {960, B({0xC9, 12})}},
         {{0, 9, 0x7D, kNo, 11, 0x7D, 0, 2}, {960, 9, 0x7D, kNo, 12, 0x7D, 0, 2}}},
        {"a bank select after its program change waits for the next one",
         {{0, B({0xC9, 0})}, {0, B({0xB9, 0x00, 0x7D})}, {480, B({0xC9, 11})}}, {{480, 9, 0x7D, kNo, 11, 0x7D, 0, 2}}},
        {"no program change: the default voice", {{0, B({0xB0, 0x00, 0x7D})}, {0, B({0xB9, 0x00, 0x7C})}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Event> events = row.events;
        // Channels 0 and 9 both get a note, so each selected voice is really played. The pairs are
        // appended one after the other (1000, 1100, 1000, 1100), so the list must be sorted; a
        // stable sort keeps each bank select in front of its program change.
        for (const int channel : {0, 9}) {
            events.push_back({1000, B({0x90 | channel, 40, 100})});
            events.push_back({1100, B({0x80 | channel, 40, 0})});
        }
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
        for (const int type : {kZr3Type, kZr5Type}) {
            Bytes image;
            const std::vector<VoiceChange> reported = ReportedVoiceChanges(Format0(events), type, image);
            EXPECT_EQ(reported, row.reported) << "type " << type;
            // What a change says the image plays is what it plays.
            for (const VoiceChange& c : reported)
                EXPECT_EQ(ImageVoiceAt(image, uint32_t(c[0]), c[1]), (std::array<int, 3>{c[5], c[6], c[7]}));
        }
    }
}

// The LSB the import writes or changes for one program change leaves the
// voices of the others as the song selects them: a program change before
// keeps the LSB it plays, and the song's own bank after a replaced one
// plays with the song's LSB (0 where it selects none). Each program change
// plays the voice of the row (read from the image as a reader takes it),
// and those that play another than the song's are the ones reported.
TEST(SmfImport, AnLsbWrittenForOneProgramChangeLeavesTheOthersTheirVoices)
{
    // The bank LSB stays in force on its channel until another is written, so one the import puts
    // in for one program change would also reach the next. In the second row bank 8 becomes 7C/1
    // at tick 0; the song's 7C at 960 has no LSB, so the import must write 0 or the left-over 1
    // would play 7C/1/93.
    const struct {
        const char* what;
        std::vector<Event> events;                  // program changes at ticks 0 and 960 on channel 1
        std::array<std::array<int, 3>, 2> played;   // the image's voice at tick 0 and at 960
        std::vector<int> reported;                  // the ticks of the changes reported
    } rows[] = {
        {"a bank of no chip after a user LSB", {{0, B({0xB0, 0x00, 0x7C})}, {0, B({0xB0, 0x20, 5})}, {0, B({0xC0, 1})}, {960, B({0xB0, 0x00, 8})}, {960, B({0xC0, 2})}},
         {{{0x7C, 5, 1}, {0x7C, 1, 2}}}, {960}},
        {"the user bank without an LSB after a bank of no chip", {{0, B({0xB0, 0x00, 8})}, {0, B({0xC0, 5})}, {960, B({0xB0, 0x00, 0x7C})}, {960, B({0xC0, 93})}},
         {{{0x7C, 1, 5}, {0x7C, 0, 93}}}, {0}},
        {"the user bank with its LSB after a bank of no chip",
         {{0, B({0xB0, 0x20, 3})}, {0, B({0xB0, 0x00, 8})}, {0, B({0xC0, 5})}, {960, B({0xB0, 0x00, 0x7C})}, {960, B({0xC0, 93})}},
         {{{0x7C, 1, 5}, {0x7C, 3, 93}}}, {0}},
        {"the drum bank after a user LSB", {{0, B({0xB0, 0x00, 0x7C})}, {0, B({0xB0, 0x20, 3})}, {0, B({0xC0, 1})}, {960, B({0xB0, 0x00, 0x7D})}, {960, B({0xC0, 4})}},
         {{{0x7C, 3, 1}, {0x7D, 0, 4}}}, {960}},
        {"a bank of no chip after a drum LSB", {{0, B({0xB0, 0x00, 0x7D})}, {0, B({0xB0, 0x20, 3})}, {0, B({0xC0, 4})}, {960, B({0xB0, 0x00, 8})}, {960, B({0xC0, 5})}},
         {{{0x7D, 0, 4}, {0x7C, 1, 5}}}, {0, 960}},
        {"the drum bank after the default voice of the first note",
         {{0, B({0x90, 41, 100})}, {100, B({0x80, 41, 0})}, {960, B({0xB0, 0x00, 0x7D})}, {960, B({0xC0, 4})}},
         {{{0x7C, 1, 0}, {0x7D, 0, 4}}}, {}},
        {"a user LSB changed before any program change plays it", {{0, B({0xB0, 0x00, 0x7C})}, {0, B({0xB0, 0x20, 20})}, {0, B({0xC0, 1})}, {960, B({0xC0, 2})}},
         {{{0x7C, 1, 1}, {0x7C, 1, 2}}}, {0, 960}},
        {"the user bank without an LSB after the default voice of the first note",
         {{0, B({0x90, 41, 100})}, {100, B({0x80, 41, 0})}, {960, B({0xB0, 0x00, 0x7C})}, {960, B({0xC0, 93})}},
         {{{0x7C, 1, 0}, {0x7C, 0, 93}}}, {}},
        {"bank 122 without an LSB after the default voice of the first note",
         {{0, B({0x90, 41, 100})}, {100, B({0x80, 41, 0})}, {960, B({0xB0, 0x00, 0x7A})}, {960, B({0xC0, 93})}},
         {{{0x7C, 1, 0}, {0x7C, 0, 93}}}, {}},
        {"the user bank after the default voice of a note the song's LSB comes before",
         {{0, B({0xB0, 0x20, 3})}, {0, B({0x90, 41, 100})}, {100, B({0x80, 41, 0})}, {960, B({0xB0, 0x00, 0x7C})}, {960, B({0xC0, 93})}},
         {{{0x7C, 1, 0}, {0x7C, 3, 93}}}, {}},
        {"the user bank and LSB the song selects before the default voice of the first note",
         {{0, B({0xB0, 0x00, 0x7C})}, {0, B({0xB0, 0x20, 2})}, {0, B({0x90, 41, 100})}, {100, B({0x80, 41, 0})}, {960, B({0xC0, 93})}},
         {{{0x7C, 1, 0}, {0x7C, 2, 93}}}, {}},
        {"bank 122 the song selects before the default voice of the first note",
         {{0, B({0xB0, 0x00, 0x7A})}, {0, B({0x90, 41, 100})}, {100, B({0x80, 41, 0})}, {960, B({0xC0, 93})}},
         {{{0x7C, 1, 0}, {0x7C, 0, 93}}}, {}},
        {"the user bank without an LSB after a drum set whose LSB the import changed",
         {{0, B({0xB0, 0x00, 0x7D})}, {0, B({0xB0, 0x20, 2})}, {0, B({0xC0, 4})}, {960, B({0xB0, 0x00, 0x7C})}, {960, B({0xC0, 14})}},
         {{{0x7D, 0, 4}, {0x7C, 2, 14}}}, {0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Event> events = row.events;
        // The rows are in time order and end at 960, so the note can simply be appended. It
        // follows the second program change and plays that voice.
        events.push_back({1000, B({0x90, 40, 100})});
        events.push_back({1100, B({0x80, 40, 0})});
        for (const int type : {kZr3Type, kZr5Type}) {
            SCOPED_TRACE(type);
            Bytes image;
            const std::vector<VoiceChange> reported = ReportedVoiceChanges(Format0(events), type, image);
            // Where a row starts with a note and no program change, the one found at tick 0 is the
            // import's own, for the default voice 7C/1/0. The song selected nothing there, so it
            // is not among the reported ticks.
            EXPECT_EQ(ImageVoiceAt(image, 0, 0), row.played[0]);
            EXPECT_EQ(ImageVoiceAt(image, 960, 0), row.played[1]);
            std::vector<int> ticks;
            for (const VoiceChange& c : reported) ticks.push_back(c[0]);
            EXPECT_EQ(ticks, row.reported);
            for (const VoiceChange& c : reported)
                EXPECT_EQ(ImageVoiceAt(image, uint32_t(c[0]), c[1]), (std::array<int, 3>{c[5], c[6], c[7]}));
            // The voice the note at 1000 plays is one the image declares.
            std::vector<std::array<int, 3>> declared;
            // Bytes 7 to 9 of a declaration are the bank MSB, LSB and program. A voice corrected
            // in the events but declared under its old LSB would leave the note without its
            // declaration.
            for (const Event& d : Starting(Events(image), B({0xF0, 0x2F, 0x43, 0x79, 0x06, 0x7F, 0x01})))
                declared.push_back({d.bytes[7], d.bytes[8], d.bytes[9]});
            EXPECT_NE(std::find(declared.begin(), declared.end(), row.played[1]), declared.end());
        }
    }
}

// A failed import and any call but an import leave no change to report.
TEST(SmfImport, OnlyTheLastImportReportsItsVoiceChanges)
{
    ScopedFakeServices services;
    // Drum set 11 is replaced by set 2, so each good import of this song has exactly one change to
    // report.
    const Bytes song = Format0({{0, B({0xB9, 0x00, 0x7D})}, {0, B({0xC9, 11})}, {5, B({0x99, 40, 90})}, {9, B({0x89, 40, 0})}});
    // One library object serves all the calls, as the test is about what it keeps from one call to
    // the next. Convert would make a new one each time.
    CCnvLibrary lib;
    auto convert = [&](int direction, const Bytes& input) {
        return cnv_test::CallConverter([&](CnvParam& p) { return lib.Convert(&p, CNV_PARAM_SIZE, kZr3Type, direction); },
                                       input, 0, 7 * input.size() + 64);
    };
    const Result imported = convert(CCnvLibrary::kFrom, song);
    ASSERT_TRUE(CNV_SUCCEEDED(imported.code));
    EXPECT_EQ(lib.GetVoiceChanges(kZr3Type).size(), 1u);
    ASSERT_TRUE(CNV_SUCCEEDED(convert(CCnvLibrary::kTo, imported.output).code));
    EXPECT_TRUE(lib.GetVoiceChanges(kZr3Type).empty());
    // The song is imported again so that the list is filled before the failing call; otherwise it
    // would be empty from the export and the last check would prove nothing.
    ASSERT_TRUE(CNV_SUCCEEDED(convert(CCnvLibrary::kFrom, song).code));
    Bytes cut = song;
    // Six bytes fewer leave the chunk shorter than its stated length, so the import fails.
    cut.resize(cut.size() - 6);
    EXPECT_FALSE(CNV_SUCCEEDED(convert(CCnvLibrary::kFrom, cut).code));
    EXPECT_TRUE(lib.GetVoiceChanges(kZr3Type).empty());
}

// The program sizes the import's block by the interface's bound: so many
// bytes a byte of the file, and a voice declaration for each voice. A short
// file whose every note (a few bytes in running status) plays a voice of
// its own, every drum set over every drum key, fits it, and not the bytes
// per file byte alone; each declaration is within its bound, and there are
// no more of them than the bound counts.
TEST(SmfImport, ASongOfAVoiceANoteFitsTheProgramsBlock)
{
    std::vector<Event> events = {{0, B({0xB9, 0x00, 0x7D})}};
    uint64_t tick = 0;
    // Ten sets over the keys 13 to 91 give 10 x 79 = 790 voices, each played once. Notes end as a
    // note-on of velocity 0, so the status can stay the same within a set and a note costs about
    // six bytes, while its declaration takes 49.
    for (int set = 0; set < 10; ++set) {
        events.push_back({tick, B({0xC9, set})});
        for (int key = 13; key <= 91; ++key) {
            events.push_back({tick, B({0x99, key, 100})});
            events.push_back({tick + 1, B({0x99, key, 0})});
            tick += 2;
        }
    }
    const Bytes file = Format0(events, 96);
    const uint32_t bound = CNV_SMF_IMAGE_BYTES_PER_FILE_BYTE * uint32_t(file.size());
    const uint32_t capacity = bound + CNV_SMF_MAX_VOICES * CNV_SMF_VOICE_DECLARATION_BYTES;
    for (const int type : {kZr3Type, kZr5Type}) {
        SCOPED_TRACE(type);
        ScopedFakeServices services;
        const Result r = Convert(type, CCnvLibrary::kFrom, file, 0, capacity);
        ASSERT_TRUE(CNV_SUCCEEDED(r.code)) << std::hex << r.code;
        // The image must be larger than the part of the bound that grows with the file. Otherwise
        // the file would not show that the room for the declarations is needed.
        EXPECT_GT(r.output.size(), bound);
        const std::vector<Event> decls = MakerEvents(Events(r.output), 0x7F, 0x01);
        EXPECT_EQ(decls.size(), 790u);
        EXPECT_LE(decls.size(), CNV_SMF_MAX_VOICES);
        // The comparison is strict because a declaration in the track also has its delta in front,
        // one byte for a delta of 0.
        for (const Event& d : decls) EXPECT_LT(d.bytes.size(), CNV_SMF_VOICE_DECLARATION_BYTES); // and a delta of 0
    }
}

TEST(SmfImport, VersionsOfBothBuilds)
{
    ScopedFakeServices services;
    CCnvLibrary lib;
    // The number holds one digit of the version in each half byte, from the top: 0x3220 reads as
    // 3.2.2 and 0x1000 as 1.0.0. The test checks number and text side by side so that the two
    // cannot drift apart.
    EXPECT_EQ(lib.GetVersion(kZr3Type), 0x3220u);
    std::string text;
    lib.GetVersionText(kZr3Type, text);
    EXPECT_EQ(text, "3.2.2");
    EXPECT_EQ(lib.GetVersion(kZr5Type), 0x1000u);
    lib.GetVersionText(kZr5Type, text);
    EXPECT_EQ(text, "1.0.0");
    // This reads the version from the file named by its full path, not from a loaded library, and
    // 1 means that one was found.
    EXPECT_EQ(CCnvLibrary::GetFileVersionText(platform::ProgramDirectory() + "CnvZR3SMF.so", text), 1);
    EXPECT_EQ(text, "3.2.2");
    // Only the entries and the file version are visible.
    platform::DynamicLibrary zr3("CnvZR3SMF.dll");
    ASSERT_TRUE(zr3.IsOpen());
    EXPECT_TRUE(zr3.Symbol("CnvFrom") && zr3.Symbol("CnvTo") && zr3.Symbol("GetZRxVersion") &&
                zr3.Symbol("GetZRxVoiceChanges"));
    // A name that is not an entry must not be found. This catches a build that exports its inner
    // functions along with the four entries above.
    EXPECT_EQ(zr3.Symbol("GetZRxCnvReport"), nullptr);
}

} // namespace
