// The score and audio sequence encoders of the ZR-1/ZR-2 ORVA file and the
// chunks around them: tempo and duration forms, notes and octave shifts,
// long notes, overlaps, modulation, tracks of ZR-2, marks and closings, voice
// pairs, setup, seek-info, track and wave chunks.
#include "formats/orva_audio_track.h"
#include "formats/orva_score_track.h"

#include "core/chunks/byte_stream.h"
#include "core/voices/zr2_fm_voice.h"
#include "formats/tests/tool_smf_codec_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace sq;
using codectest::Bytes;
using codectest::Lists;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes BodyOf(const COrvaChunk& chunk)
{
    return chunk.GetSize() ? Bytes(chunk.GetData(), chunk.GetData() + chunk.GetSize()) : Bytes{};
}

Bytes Written(COrvaChunk& chunk)
{
    CByteStream out;
    chunk.Write(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

Bytes Duration(uint32_t v)
{
    std::vector<uint8_t> out;
    WriteOrvaDuration(out, v);
    return out;
}

// Tempo message and initial state of a ZR-1 track whose setup rows are 0.
Bytes Zr1Head(uint8_t tempoCode = 17)
{
    Bytes b = {0x00, 0xFF, 0xF0, 0x06, 0x43, 0x01, 0x80, 0x31, tempoCode, 0xF7};
    for (uint8_t code : {0x31, 0x30, 0x37})
        for (int s = 0; s < 4; ++s) b.insert(b.end(), {0x00, 0x00, uint8_t((s << 6) | code), 0x00});
    return b;
}

// The same of ZR-2 track d with setup rows 0 (no pair message).
Bytes Zr2Head(uint8_t tempoCode = 17)
{
    Bytes b = {0x00, 0xFF, 0xF0, 0x06, 0x43, 0x03, 0x80, 0x31, tempoCode, 0xF7};
    for (int s = 0; s < 4; ++s)
        b.insert(b.end(), {0x00, 0x00, uint8_t((s << 6) | 0x31), 0x00, 0x00, 0x00, uint8_t((s << 6) | 0x30), 0x00});
    for (int s = 0; s < 4; ++s) b.insert(b.end(), {0x00, 0x00, uint8_t((s << 6) | 0x37), 0x00});
    return b;
}

const Bytes kEnd = {0x00, 0x00, 0x00, 0x00};

struct Encoded {
    Bytes body;
    COrvaSeqHolder holder;
};

Encoded Score(Lists& lists, int track = 0, int division = 480, int tempo = 120,
              const COrvaSetupBlock& setup = COrvaSetupBlock())
{
    Encoded e;
    COrvaScoreSeqChunk chunk;
    EXPECT_EQ(chunk.Build(tempo, division, 20, setup, lists.items, nullptr, e.holder, track), &chunk);
    e.body = BodyOf(chunk);
    return e;
}

} // namespace

TEST(OrvaSequenceForms, TempoTimebaseDurationAndVolume)
{
    EXPECT_EQ(OrvaTempoCode(120), 17);
    EXPECT_EQ(OrvaTempoCode(200), 10);
    // Below the slowest tempo of the ZR-1/ZR-2 table the code of 9 is used:
    // 0 would divide by zero and 1 to 8 give codes beyond a byte.
    EXPECT_EQ(OrvaTempoCode(9), 242);
    EXPECT_EQ(OrvaTempoCode(0), 242);
    EXPECT_EQ(OrvaTempoCode(-5), 242);

    const std::pair<int, uint8_t> codes[] = {{1, 0x00}, {2, 0x01}, {4, 0x02}, {5, 0x03}, {10, 0x10},
                                             {20, 0x11}, {40, 0x12}, {50, 0x13}, {3, 0x02}, {0, 0x02}};
    for (auto [ms, code] : codes) EXPECT_EQ(OrvaTimebaseCode(ms), code) << ms;

    EXPECT_EQ(Duration(0), (Bytes{0x00}));
    EXPECT_EQ(Duration(127), (Bytes{0x7F}));
    EXPECT_EQ(Duration(128), (Bytes{0x80, 0x00}));
    EXPECT_EQ(Duration(16511), (Bytes{0xFF, 0x7F}));
    EXPECT_EQ(Duration(16512), (Bytes{0xFF, 0x7F, 0xFF, 0x00, 0x01}));
    EXPECT_EQ(Duration(2 * 16511 + 200), (Bytes{0xFF, 0x7F, 0xFF, 0x00, 0xFF, 0x7F, 0xFF, 0x00, 0x80, 0x48}));

    const std::pair<uint8_t, uint8_t> volumes[] = {
        {0, 8},    {8, 8},    {9, 9},     {29, 29},   {30, 31},   {32, 32},   {34, 33},   {53, 54},
        {55, 56},  {57, 56},  {63, 64},   {65, 64},   {71, 72},   {74, 72},   {96, 98},   {100, 98},
        {101, 102}, {119, 116}, {120, 122}, {124, 122}, {125, 127}, {127, 127},
    };
    for (auto [in, out] : volumes) EXPECT_EQ(OrvaVolume(in), out) << int(in);
}

TEST(OrvaScoreSequence, EmptyListIsTempoInitialStateAndEnd)
{
    Lists lists;
    EXPECT_EQ(Score(lists).body, Cat({Zr1Head(), kEnd}));
    EXPECT_EQ(Score(lists, 2).body, Cat({Zr2Head(), kEnd}));

    // The initial state takes the setup rows of the track's own channels.
    COrvaSetupBlock setup;
    for (int ch = 0; ch < 16; ++ch) {
        setup.bank[ch] = 0;
        setup.program[ch] = uint8_t(ch);
        setup.volume[ch] = uint8_t(100 + ch);
    }
    const Bytes body = Score(lists, 0, 480, 200, setup).body;
    EXPECT_EQ(body[8], 10);  // tempo 200
    const Bytes programs(body.begin() + 10 + 16, body.begin() + 10 + 32);
    EXPECT_EQ(programs, (Bytes{0, 0, 0x30, 0, 0, 0, 0x70, 1, 0, 0, 0xB0, 2, 0, 0, 0xF0, 3}));
    const Bytes volumes(body.begin() + 10 + 32, body.begin() + 10 + 48);
    EXPECT_EQ(volumes, (Bytes{0, 0, 0x37, 100, 0, 0, 0x77, 101, 0, 0, 0xB7, 102, 0, 0, 0xF7, 103}));
    const Bytes track3 = Score(lists, 3, 480, 200, setup).body;
    EXPECT_EQ(track3[10 + 7], 8);   // slot 0 of track 3 is channel 8
    EXPECT_EQ(track3[10 + 15], 9);  // and slot 1 channel 9
}

TEST(OrvaScoreSequence, NotesAndOctaveShifts)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> notes;  // tick, key on channel 0, 100 ticks long
        Bytes expected;
    };
    const Case cases[] = {
        {"note 60 inside the first window", {{0, 60}}, {0x00, 0x1C, 0x64}},
        {"note 37 and 84 at the window's ends", {{0, 37}, {100, 84}}, {0x00, 0x01, 0x64, 0x64, 0x3C, 0x64}},
        {"note 0 shifts to -4", {{0, 0}}, {0x00, 0x00, 0x32, 0x84, 0x00, 0x0C, 0x64}},
        {"notes 1 and 12 share -3", {{0, 1}, {100, 12}}, {0x00, 0x00, 0x32, 0x83, 0x00, 0x01, 0x64, 0x64, 0x0C, 0x64}},
        {"84, 85 and 84 again",
         {{0, 84}, {100, 85}, {200, 84}},
         {0x00, 0x3C, 0x64, 0x64, 0x00, 0x32, 0x01, 0x00, 0x31, 0x64, 0x64, 0x00, 0x32, 0x00, 0x00, 0x3C, 0x64}},
        {"127 needs +4", {{0, 127}}, {0x00, 0x00, 0x32, 0x04, 0x00, 0x37, 0x64}},
    };
    for (const Case& c : cases) {
        Lists lists;
        for (auto [tick, key] : c.notes) lists.Note(tick, 0, key, tick + 100);
        EXPECT_EQ(Score(lists).body, Cat({Zr1Head(), c.expected, kEnd})) << c.what;
    }

    // Slots carry the channel; octaves are counted per slot.
    Lists lists;
    lists.Note(0, 3, 60, 50);
    lists.Note(0, 1, 0, 50);
    EXPECT_EQ(Score(lists).body,
              Cat({Zr1Head(), {0x00, 0xDC, 0x32, 0x00, 0x00, 0x72, 0x84, 0x00, 0x4C, 0x32}, kEnd}));
}

TEST(OrvaScoreSequence, LongNotesAreStruckAgainInPieces)
{
    Lists lists;
    lists.Note(0, 0, 60, 20000);
    EXPECT_EQ(Score(lists).body, Cat({Zr1Head(), {0x00, 0x1C, 0xFF, 0x7F}, Duration(16510), {0x1C}, Duration(3490), kEnd}));

    // Pieces due before a later event come first; two notes due at one tick
    // go slot by slot, the first with the time, the second at once.
    Lists two;
    two.Note(0, 1, 60, 40000);
    two.Note(0, 0, 60, 40000);
    two.Add(30000, {0xB0, 0x07, 100});
    // Pieces 0..16511, 16510..33021 and 33020..40000: the last ones start
    // after the volume change at 30000.
    const Bytes expected = Cat({Zr1Head(),
                                {0x00, 0x5C, 0xFF, 0x7F, 0x00, 0x1C, 0xFF, 0x7F},
                                Duration(16510), {0x1C, 0xFF, 0x7F, 0x00, 0x5C, 0xFF, 0x7F},
                                Duration(30000 - 16510), {0x00, 0x37, 98},
                                Duration(33020 - 30000), {0x1C}, Duration(6980), {0x00, 0x5C}, Duration(6980), kEnd});
    EXPECT_EQ(Score(two).body, expected);
}

TEST(OrvaScoreSequence, PreparationEndsRepeatedNotesDropsAndSplits)
{
    // A key of a slot struck again while it sounds ends the note before;
    // two notes of one key that start together become one to the later end.
    Lists overlap;
    overlap.Note(0, 0, 60, 200);
    overlap.Note(100, 0, 60, 300);
    EXPECT_EQ(Score(overlap).body,
              Cat({Zr1Head(), {0x00, 0x1C}, Duration(100), Duration(100), {0x1C}, Duration(200), kEnd}));
    Lists together;
    together.Note(0, 0, 60, 200);
    together.Note(0, 0, 60, 300);
    EXPECT_EQ(Score(together).body, Cat({Zr1Head(), {0x00, 0x1C}, Duration(300), kEnd}));

    // A note shorter than a 24th of a quarter lasts a 24th, the shortest a
    // chip places, rather than being lost; a note of no length is left out.
    // A division below 24 keeps every note of at least a tick as it is.
    Lists shortNotes;
    shortNotes.Note(0, 0, 60, 19);
    shortNotes.Note(0, 1, 60, 20);
    shortNotes.Note(30, 2, 60, 30);
    EXPECT_EQ(Score(shortNotes).body, Cat({Zr1Head(), {0x00, 0x1C, 0x14, 0x00, 0x5C, 0x14}, kEnd}));
    // ... and one that the same key strikes again within the 24th ends there.
    Lists again;
    again.Note(0, 0, 60, 5);
    again.Note(10, 0, 60, 400);
    EXPECT_EQ(Score(again).body, Cat({Zr1Head(), {0x00, 0x1C, 0x0A, 0x0A, 0x1C}, Duration(390), kEnd}));
    Lists tiny;
    tiny.Note(0, 0, 60, 1);
    EXPECT_EQ(Score(tiny, 0, 10).body, Cat({Zr1Head(), {0x00, 0x1C, 0x01}, kEnd}));
    EXPECT_EQ(Score(tiny, 0, 0).body, Cat({Zr1Head(), {0x00, 0x1C, 0x01}, kEnd}));

    // A modulation change in a long note re-strikes it at the change.
    Lists modulation;
    modulation.Note(0, 0, 60, 1000);
    modulation.Add(500, {0xB0, 0x01, 0x40});
    EXPECT_EQ(Score(modulation).body,
              Cat({Zr1Head(), {0x00, 0x1C}, Duration(520), Duration(500), {0x00, 0x33, 0x40, 0x00, 0x1C},
                   Duration(500), kEnd}));
    // ... but not when the note is about to end.
    Lists late;
    late.Note(0, 0, 60, 510);
    late.Add(500, {0xB0, 0x01, 0x40});
    EXPECT_EQ(Score(late).body, Cat({Zr1Head(), {0x00, 0x1C}, Duration(510), Duration(500), {0x00, 0x33, 0x40}, kEnd}));
}

TEST(OrvaScoreSequence, ControlsProgramsAndSkippedEvents)
{
    Lists lists;
    lists.Add(0, {0xB1, 0x00, 0x05});
    lists.Add(0, {0xC1, 0x07});
    lists.Add(10, {0xB2, 0x0A, 0x20});
    lists.Add(10, {0xB2, 0x0B, 0x21});
    lists.Add(10, {0xB2, 0x40, 0x7F});        // sustain: no event
    lists.Add(20, {0xE0, 0x00, 0x40});        // a bend is no program change
    lists.Add(20, {0xD0, 0x10});
    lists.Add(30, {0xB4, 0x07, 0x64});        // channel 4 is not in a ZR-1 track
    lists.Add(30, {0xFF, 0x51, 0x03, 1, 2, 3});  // meta events pass
    lists.Add(40, {0xF0, 0xF0, 0x55});        // master volume, with the previous event
    lists.Add(40, {0xF0, 0x01, 0x11, 0x22});
    lists.Add(40, {0xF0, 0x43, 0x01});
    EXPECT_EQ(Score(lists).body,
              Cat({Zr1Head(),
                   {0x00, 0x00, 0x71, 0x05, 0x00, 0x00, 0x70, 0x07, 0x0A, 0x00, 0xBA, 0x20, 0x00, 0x00, 0xBB, 0x21},
                   {0x00, 0xFF, 0xF0, 0x06, 0x43, 0x01, 0x91, 0x10, 0x55, 0xF7},
                   {0x00, 0xFF, 0xF0, 0x06, 0x43, 0x01, 0x90, 0xB0, 0x11, 0xF7},
                   {0x00, 0xFF, 0xF0, 0x06, 0x43, 0x01, 0x90, 0xC0, 0x22, 0xF7}, kEnd}));
}

TEST(OrvaScoreSequence, Zr2TracksCarryFourChannelsEach)
{
    Lists lists;
    lists.Note(0, 5, 60, 100);
    EXPECT_EQ(Score(lists, 1).body, Cat({Zr2Head(), kEnd}));
    EXPECT_EQ(Score(lists, 2).body, Cat({Zr2Head(), {0x00, 0x5C, 0x64}, kEnd}));
    EXPECT_EQ(Score(lists, 0).body, Cat({Zr1Head(), kEnd}));
}

TEST(OrvaScoreSequence, MarksRecordOffsetsAndClose)
{
    // A stop point after the last event: the closing no-operation.
    Lists stop;
    stop.Note(0, 0, 60, 100);
    stop.Mark(200, 9);
    Encoded e = Score(stop);
    const Bytes head = Cat({Zr1Head(), {0x00, 0x1C, 0x64}, Duration(200), {0xFF, 0x00}});
    EXPECT_EQ(e.body, Cat({head, {0x00, 0xFF, 0x00}, kEnd}));
    ASSERT_TRUE(e.holder.m_stop);
    EXPECT_EQ(*e.holder.m_stop, head.size());
    EXPECT_EQ(e.holder.m_end, head.size());
    EXPECT_FALSE(e.holder.m_start);

    // A stop point followed by events: no closing.
    Lists early;
    early.Mark(0, 9);
    early.Note(0, 0, 60, 100);
    e = Score(early);
    EXPECT_EQ(e.body, Cat({Zr1Head(), {0x00, 0xFF, 0x00, 0x00, 0x1C, 0x64}, kEnd}));
    EXPECT_EQ(e.holder.m_end, 0u);

    // Parts: the last one runs to the latest note end.
    Lists parts;
    parts.Mark(0, 3);
    parts.Note(0, 0, 60, 960);
    parts.Mark(480, 4);
    parts.Mark(480, 8);
    e = Score(parts);
    const size_t a = Zr1Head().size() + 3;
    const Bytes body = Cat({Zr1Head(), {0x00, 0xFF, 0x00, 0x00, 0x1C}, Duration(960), Duration(480), {0xFF, 0x00},
                            {0x00, 0xFF, 0x00}, Duration(480), {0xFF, 0x00}});
    EXPECT_EQ(e.body, Cat({body, {0x00, 0xFF, 0x00}, kEnd}));
    ASSERT_EQ(e.holder.m_parts.size(), 2u);
    EXPECT_EQ(e.holder.m_parts[0].letter, 'A');
    EXPECT_EQ(e.holder.m_parts[0].start, a);
    EXPECT_EQ(e.holder.m_parts[1].letter, 'B');
    EXPECT_EQ(e.holder.m_parts[1].start, a + 8);
    EXPECT_EQ(*e.holder.m_start, a + 11);
    EXPECT_EQ(e.holder.m_end, body.size());

    COrvaSeekInfoChunk seek(e.holder);
    auto dword = [](uint32_t v) { return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; };
    EXPECT_EQ(BodyOf(seek), Cat({{'s', 't', ':'}, dword(uint32_t(a + 11)), {',', 'P', 'A', ':'}, dword(uint32_t(a)),
                                 dword(uint32_t(a + 8)), {',', 'P', 'B', ':'}, dword(uint32_t(a + 8)),
                                 dword(uint32_t(body.size())), {','}}));
    EXPECT_EQ(seek.GetId(), kChunkMspI);
    EXPECT_EQ(COrvaAudioSeekInfoChunk(e.holder).GetId(), kChunkAspI);
}

TEST(OrvaScoreSequence, MarksWaitForLongNotePiecesDueBeforeThem)
{
    Lists lists;
    lists.Note(0, 0, 60, 20000);
    lists.Mark(17000, 8);
    Encoded e = Score(lists);
    const Bytes head = Cat({Zr1Head(), {0x00, 0x1C, 0xFF, 0x7F}, Duration(16510), {0x1C}, Duration(3490),
                            Duration(17000 - 16510), {0xFF, 0x00}});
    EXPECT_EQ(e.body, Cat({head, kEnd}));
    EXPECT_EQ(*e.holder.m_start, head.size());
}

TEST(OrvaScoreSequence, Zr2VoicePairs)
{
    CZR2FmVoice first;
    first.SetBankNo(1);
    first.SetProgramNo(5);
    first.SetVoiceNo(2);
    CZR2FmVoice second;
    second.SetBankNo(1);
    second.SetProgramNo(6);
    second.SetVoiceNo(3);
    COrvaSetupBlock setup;
    setup.zr2Voices[4] = &first;
    setup.zr2Voices[9] = &second;
    const Bytes pairMessage = {0x00, 0xFF, 0xF0, 0x06, 0x43, 0x03, 0x91, 0x18, 0x32, 0xF7};
    const Bytes pairProgram = {0x00, 0x00, 0x31, 0x01, 0x00, 0x00, 0x30, 0x05,
                               0x00, 0x00, 0x71, 0x01, 0x00, 0x00, 0x70, 0x06};

    Lists lists;
    lists.Add(0, {0xB0, 0x00, 1});
    lists.Add(0, {0xC0, 5});
    lists.Add(0, {0xB1, 0x00, 1});
    lists.Add(0, {0xC1, 6});
    EXPECT_EQ(Score(lists, 1, 480, 120, setup).body, Cat({Zr2Head(), pairProgram, pairMessage, kEnd}));

    // A third bank select before the pair is complete starts a new pair.
    Lists third;
    third.Add(0, {0xB0, 0x00, 1});
    third.Add(0, {0xB1, 0x00, 1});
    third.Add(0, {0xB0, 0x00, 1});
    third.Add(0, {0xC0, 5});
    third.Add(0, {0xB1, 0x00, 1});
    third.Add(0, {0xC1, 6});
    const Bytes body = Score(third, 1, 480, 120, setup).body;
    const Bytes tail = Cat({pairProgram, pairMessage, kEnd});
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(Bytes(body.end() - long(tail.size()), body.end()), tail);

    // Banks 0 pair nothing; one voice alone is no pair.
    Lists plain;
    plain.Add(0, {0xB0, 0x00, 0});
    plain.Add(0, {0xC0, 5});
    plain.Add(0, {0xB1, 0x00, 0});
    plain.Add(0, {0xC1, 6});
    Lists lone;
    lone.Add(0, {0xB0, 0x00, 1});
    lone.Add(0, {0xC0, 5});
    lone.Add(0, {0xB1, 0x00, 1});
    lone.Add(0, {0xC1, 7});
    for (Lists* l : {&plain, &lone}) {
        const Bytes b = Score(*l, 1, 480, 120, setup).body;
        EXPECT_EQ(b.size(), Zr2Head().size() + 16 + 4);
    }

    // The initial state pairs the setup's voices of the track's channels.
    COrvaSetupBlock start = setup;
    start.bank[4] = 1;
    start.program[4] = 5;
    start.bank[5] = 1;
    start.program[5] = 6;
    Lists empty;
    const Bytes b = Score(empty, 2, 480, 120, start).body;
    const Bytes expected = {0x00, 0x00, 0x31, 0x01, 0x00, 0x00, 0x30, 0x05, 0x00, 0x00, 0x71, 0x01,
                            0x00, 0x00, 0x70, 0x06, 0x00, 0xFF, 0xF0, 0x06, 0x43, 0x03, 0x91, 0x1A, 0x32, 0xF7};
    EXPECT_EQ(Bytes(b.begin() + 10, b.begin() + 10 + long(expected.size())), expected);
}

TEST(OrvaChunks, SetupChunkOfZr1AndZr2Voices)
{
    COrvaSetupBlock setup;
    EXPECT_EQ(Written(*std::make_unique<COrvaSetupChunk>(setup, 120, 0)), (Bytes{'M', 't', 's', 'u', 0, 0, 0, 0}));
    EXPECT_EQ(COrvaSetupChunk(setup, 120, 1).GetSize(), 0u);

    for (int i = 0; i < 16; ++i) setup.zr1Voices[2][i] = uint8_t(0x20 + i);
    setup.zr1Voices[2][1] = 0;  // bank 0: a record
    Bytes expected = {0xFF, 0xF0, 0x05, 0x43, 0x02, 0x80, 17, 0xF7, 0xFF, 0xF0, 0x13, 0x43, 0x02};
    expected.insert(expected.end(), setup.zr1Voices[2], setup.zr1Voices[2] + 16);
    expected.push_back(0xF7);
    EXPECT_EQ(BodyOf(COrvaSetupChunk(setup, 120, 0)), expected);

    CZR2FmVoice two;
    two.SetALG(1);
    CZR2FmVoice four;
    four.SetALG(4);
    setup.zr2Voices[3] = &four;
    setup.zr2Voices[1] = &two;
    const Bytes zr2 = BodyOf(COrvaSetupChunk(setup, 200, 1));
    ASSERT_EQ(zr2.size(), 8u + 5 + 15 + 1 + 5 + 25 + 1);
    EXPECT_EQ(Bytes(zr2.begin(), zr2.begin() + 13), (Bytes{0xFF, 0xF0, 0x05, 0x43, 0x03, 0x80, 10, 0xF7, 0xFF, 0xF0, 18, 0x43, 0x03}));
    EXPECT_EQ(zr2[8 + 5 + 15], 0xF7);
    EXPECT_EQ(zr2[8 + 5 + 15 + 1 + 2], 28);
}

TEST(OrvaChunks, ScoreTrackBody)
{
    COrvaScoreTrackChunk track(1, 0, 0, 0x11, 0x12, 0x1234);
    EXPECT_EQ(Written(track), (Bytes{'M', 'T', 'R', 1, 0, 0, 0, 14, 0, 0, 0x11, 0x12, 0x12, 0x34, '-', 't', 's', 'q', 0, 0, 0, 0}));

    COrvaSeqHolder holder;
    holder.m_stop = 5;
    auto* sequence = new COrvaChunk(kChunkMtsq);
    sequence->SetDataCopy(kEnd.data(), 4);
    track.SetSequenceChunk(sequence);
    track.SetSeekInfoChunk(new COrvaSeekInfoChunk(holder));
    track.SetSetupChunk(new COrvaSetupChunk(COrvaSetupBlock(), 120, 0));
    const Bytes out = Written(track);
    EXPECT_EQ(out, Cat({{'M', 'T', 'R', 1, 0, 0, 0, 6 + 8 + 16 + 12}, {0, 0, 0x11, 0x12, 0x12, 0x34},
                        {'M', 't', 's', 'u', 0, 0, 0, 0}, {'M', 's', 'p', 'I', 0, 0, 0, 8, 's', 'p', ':', 0, 0, 0, 5, ','},
                        {'M', 't', 's', 'q', 0, 0, 0, 4}, kEnd}));

    // Tracks from 5 on carry a status byte per channel.
    COrvaScoreTrackChunk wide(5, 0, 0, 2, 2, 0xFFFF);
    uint8_t status[16];
    for (int i = 0; i < 16; ++i) status[i] = uint8_t(i);
    wide.SetChannelStatusBytes(status);
    const Bytes w = Written(wide);
    ASSERT_EQ(w.size(), 8u + 4 + 16 + 8);
    EXPECT_EQ(w[12], 0);
    EXPECT_EQ(w[27], 15);
}

TEST(OrvaAudioTrack, SequenceTrackAndWaves)
{
    Lists lists;
    lists.Note(0, 0, 5, 20000);
    lists.Note(10, 1, 3, 40);
    lists.Add(30, {0xB0, 0x07, 100});
    lists.Add(30, {0xB0, 0x0A, 100});  // only volumes
    lists.Note(40, 4, 3, 80);          // slots 0 to 3
    lists.Mark(50, 9);
    COrvaSeqHolder holder;
    auto* sequence = new COrvaAudioSeqChunk;
    sequence->Build(120, 480, 20, lists.items, nullptr, holder);
    // The long note is cut: its wave sounds once.
    const Bytes body = {0x00, 0x05, 0xFF, 0x7F, 0x0A, 0x43, 0x1E, 0x14, 0x00, 0x37, 98, 0x14, 0xFF, 0x00,
                        0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(BodyOf(*sequence), body);
    EXPECT_EQ(*holder.m_stop, 14u);
    EXPECT_EQ(holder.m_end, 14u);

    COrvaAudioTrackChunk track(0, 0, 0, 0x11, 0x11, 0xA5C3);
    track.SetSequenceChunk(sequence);
    track.SetSeekInfoChunk(new COrvaAudioSeekInfoChunk(holder));
    COrvaUserWave a;
    a.number = 92;
    a.data = {1, 2, 3};
    COrvaUserWave b;
    b.number = 7;
    track.AddWaves({a, b}, 0);
    EXPECT_EQ(track.GetWaveCount(), 2);
    const Bytes out = Written(track);
    EXPECT_EQ(out, Cat({{'A', 'T', 'R', 0, 0, 0, 0, uint8_t(6 + 16 + 8 + body.size() + 11 + 8)},
                        {0, 0, 0xA5, 0xC3, 0x11, 0x11},
                        {'A', 's', 'p', 'I', 0, 0, 0, 8, 's', 'p', ':', 0, 0, 0, 14, ','},
                        {'A', 't', 's', 'q', 0, 0, 0, uint8_t(body.size())}, body,
                        {'A', 'w', 'a', 92, 0, 0, 0, 3, 1, 2, 3}, {'A', 'w', 'a', 7, 0, 0, 0, 0}}));

    // Only track 0 has a body.
    COrvaAudioTrackChunk other(1, 0, 0, 2, 2, 0);
    EXPECT_EQ(Written(other), (Bytes{'A', 'T', 'R', 1, 0, 0, 0, 0}));
}
