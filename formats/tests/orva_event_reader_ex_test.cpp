// Reader B: track 0 only, the setup chunk's tempo and voices, the seek
// points and parts, lenient octave placement with dropped notes.
#include <gtest/gtest.h>

#include "formats/orva_event_reader.h"
#include "formats/orva_event_reader_ex.h"
#include "formats/tests/orva_reader_test_support.h"

using namespace orva_test;

namespace {

class OrvaReaderBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetBankVoice(bank0, 0, 0x21);  // octave 1 only: notes 49 to 84
        SetBankVoice(bank0, 1, 0x90);  // base 0, octaves 0 and 3
        SetBankVoice(bank0, 2, 0x01);  // base 1, no octave allowed
    }
    ReaderRun Run(const Bytes& file, const char* filter = nullptr, LimitedSink* sink = nullptr)
    {
        return RunReader<COrvaEventReaderEx>(file, bank0, bank1, sink, filter);
    }

    CFmVoiceBank bank0;
    CFmVoiceBank bank1;
};

// Notes 62 at 0, part A from tick 20 to 60 with notes 60 at 20 and 40, and
// 62 again at 60; 20 ms ticks.
struct PartSong {
    uint32_t partStart = 0;
    uint32_t partEnd = 0;
    Bytes sequence;
    PartSong()
    {
        SeqWriter s;
        s.Note(0, 0, 62, 10).Nop(20);
        partStart = s.Offset();
        s.Note(0, 0, 60, 10).Note(20, 0, 60, 10).Nop(20);
        partEnd = s.Offset();
        s.Note(0, 0, 62, 10).End();
        sequence = s.bytes;
    }
    Bytes File(const Bytes& seekInfo) const
    {
        Track t;
        t.hasSetup = true;
        t.hasSeekInfo = !seekInfo.empty();
        t.seekInfo = seekInfo;
        t.sequence = sequence;
        return BuildImage({t});
    }
};

Bytes Sequence(const SeqWriter& s, const Bytes& setup = {}, bool hasSetup = true)
{
    Track t;
    t.hasSetup = hasSetup;
    t.setup = setup;
    t.sequence = s.bytes;
    return BuildImage({t});
}

} // namespace

TEST_F(OrvaReaderBTest, OneNoteWithGateAccurateWords)
{
    SeqWriter s;
    s.Note(0, 0, 60, 24).End();
    const ReaderRun run = Run(Sequence(s));
    ASSERT_EQ(run.code, 0);
    // The note ends at step 27: a 24-step word with a long gate, then a
    // 2-step word whose 3-step gate reaches the end; no extra flush steps.
    EXPECT_EQ(Words(run.image), (Bytes{0x7C, 0x6F, 0x7C, 0x0A}));
    EXPECT_EQ(run.image[69], 30);
}

TEST_F(OrvaReaderBTest, PartFilterConvertsThePartAlone)
{
    const PartSong song;
    const Bytes file = song.File(SeekInfoBody(-1, -1, {{'A', song.partStart, song.partEnd}}));

    // Part A: from step 22 (400 ms) to step 68 (1200 ms), notes 60 only.
    const ReaderRun part = Run(file, "PA");
    ASSERT_EQ(part.code, 0);
    EXPECT_EQ(TotalSteps(part.image), 68 - 22);
    const Bytes notes = NoteBytes(part.image);
    ASSERT_FALSE(notes.empty());
    for (uint8_t b : notes) EXPECT_EQ(b, 0x7C);

    // The whole song ends with the last note at step 78.
    const ReaderRun whole = Run(file);
    ASSERT_EQ(whole.code, 0);
    EXPECT_EQ(TotalSteps(whole.image), 78);
    EXPECT_EQ(NoteBytes(whole.image).front(), 0x88);

    // A part that track 0 does not have: the whole song.
    EXPECT_EQ(Run(file, "PB").image, whole.image);
}

TEST_F(OrvaReaderBTest, StopPointEndsTheImage)
{
    const PartSong song;
    const ReaderRun run = Run(song.File(SeekInfoBody(-1, int(song.partEnd), {})));
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(TotalSteps(run.image), 68);
}

TEST_F(OrvaReaderBTest, PartFilterSwitch)
{
    const PartSong song;
    const Bytes file = song.File(SeekInfoBody(-1, -1, {{'A', song.partStart, song.partEnd}}));
    CByteStream orva(file.data(), int(file.size()));
    const auto parse = [&](COrvaEventReaderEx& reader) {
        CByteStream out;
        COrvaImportHost host(orva, bank0, bank1, out);
        reader.SetHost(&host, &host);
        EXPECT_EQ(reader.Parse(), 0);
        return TotalSteps(Bytes(out.GetData(), out.GetData() + out.GetSize()));
    };
    COrvaEventReaderEx reader;
    EXPECT_EQ(reader.SetPartMarkFilter("PA"), 1);
    EXPECT_EQ(reader.SetPartMarkFilter("P1"), 1);  // accepted, changes nothing
    EXPECT_EQ(reader.SetPartMarkFilter("XA"), 0);
    EXPECT_EQ(parse(reader), 46);
    EXPECT_EQ(parse(reader), 46);  // the filter survives a run
    EXPECT_EQ(reader.SetPartMarkFilter("PZ"), 1);  // not a part letter: unchanged
    EXPECT_EQ(parse(reader), 46);
    EXPECT_EQ(reader.SetPartMarkFilter("Pz"), 1);  // set, and no such part
    EXPECT_EQ(parse(reader), 78);
    EXPECT_EQ(reader.SetPartMarkFilter("PA"), 1);
    EXPECT_EQ(reader.SetPartMarkFilter(nullptr), 1);
    EXPECT_EQ(parse(reader), 78);
}

TEST_F(OrvaReaderBTest, TempoAndVoicesComeFromTheSetupChunk)
{
    SetBankVoice(bank0, 5, 0x21);
    SeqWriter s;
    s.Tempo(17).InitialState(0, 5, 100).Note(0, 0, 60, 24).End();

    // An empty "Mtsu": tempo code 30, whatever the sequence's own message.
    const ReaderRun empty = Run(Sequence(s));
    ASSERT_EQ(empty.code, 0);
    EXPECT_EQ(empty.image[69], 30);
    const ReaderRun a = RunReader<COrvaEventReader>(Sequence(s), bank0, bank1);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.image[69], 17);

    SetupVoice voice{0, 0, 5, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0x21}};
    SetupVoice later = voice;
    later.record[0] = 0x00;  // a second voice 0 is not taken
    const ReaderRun run = Run(Sequence(s, SetupBody(12, {voice, later})));
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.image[69], 12);
    // Octave 1's key-range byte 0xB9 and attenuation 6 of volume 100.
    EXPECT_EQ(Bytes(run.image.begin() + 2, run.image.begin() + 10),
              (Bytes{0x70, 0xB1, 0xB2, 0xB3, 0x34, 0xB5, 0xB4, 0x67}));

    // A setup message cut short.
    const Bytes cut = {0xFF, 0xF0, 0x04, 0x43, 0x02, 0x03, 0xF7};
    EXPECT_EQ(Run(Sequence(s, cut)).code, kOrvaErrExclusive);
}

TEST_F(OrvaReaderBTest, ChannelGoesWhereItOverlapsItsVoiceMost)
{
    // Notes 97 (block 7) and 110 (block 8); the voice allows octaves 0 and
    // 3: octave 3 (blocks 5 to 7) overlaps one block, so 110 is dropped.
    SeqWriter s;
    s.InitialState(0, 1, 100).Note(0, 0, 97, 12).Note(12, 0, 110, 12).End();
    const ReaderRun run = Run(Sequence(s));
    EXPECT_EQ(run.code, 1);
    const Bytes notes = NoteBytes(run.image);
    ASSERT_FALSE(notes.empty());
    for (uint8_t b : notes) EXPECT_EQ(b, 0xC4);
}

TEST_F(OrvaReaderBTest, VoiceWithoutAllowedOctavePlaysInItsBaseOctave)
{
    SeqWriter s;
    s.InitialState(0, 2, 100).Note(0, 0, 60, 24).End();
    const ReaderRun run = Run(Sequence(s));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(Words(run.image), (Bytes{0x7C, 0x6F, 0x7C, 0x0A}));
}

TEST_F(OrvaReaderBTest, SeekInfoItemsThatDoNotFitAreSkipped)
{
    const PartSong song;
    // An unknown tag, then a part item cut before its data: nothing is set.
    Bytes seek = {'x', 'y', ':', 0x01, ','};
    seek.insert(seek.end(), {'P', 'A', ':', 0, 0, 0, 1});
    const ReaderRun run = Run(song.File(seek), "PA");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(TotalSteps(run.image), 78);
}
