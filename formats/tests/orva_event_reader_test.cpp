// Reader A (FMM mode) and what both readers share: the checksum, the file
// walk's errors, the chip-step conversion and the tables.
#include <gtest/gtest.h>

#include "formats/orva_event_reader.h"
#include "formats/orva_event_reader_ex.h"
#include "formats/tests/orva_reader_test_support.h"

using namespace orva_test;

namespace {

class OrvaReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Program 0 of bank 0: base octave 1, only octave 1 allowed (notes
        // 49 to 84).
        SetBankVoice(bank0, 0, 0x21);
        SetBankVoice(bank1, 0, 0x21, 0x41);
    }
    template <class Reader>
    ReaderRun Run(const Bytes& file, LimitedSink* sink = nullptr, const char* filter = nullptr)
    {
        return RunReader<Reader>(file, bank0, bank1, sink, filter);
    }

    CFmVoiceBank bank0;
    CFmVoiceBank bank1;
};

Track SequenceTrack(const SeqWriter& s, uint8_t number = 0)
{
    Track t;
    t.number = number;
    t.sequence = s.bytes;
    return t;
}

Bytes OneNote(int note = 60, uint32_t gate = 24)
{
    SeqWriter s;
    s.Note(0, 0, note, gate).End();
    return BuildImage({SequenceTrack(s)});
}

} // namespace

TEST_F(OrvaReaderTest, OneNoteGivesTheHeadAndTheNoteWords)
{
    // 24 ticks of 20 ms at tempo code 30 (no tempo in the file) end at chip
    // step 27; reader A flushes to step 28.
    const ReaderRun run = Run<COrvaEventReader>(OneNote());
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(run.image.size(), 88u);
    EXPECT_EQ(Words(run.image), (Bytes{0x7C, 0x3F, 0x7C, 0x60}));

    // Length word (written as zero by the reader), voice frames of channels
    // 0 to 3 (entry 0 repeated), the assignment and the tempo code.
    EXPECT_EQ(run.image[0], 0);
    EXPECT_EQ(run.image[1], 0);
    const Bytes frame = {0x31, 0x12, 0x13, 0x14, 0x55, 0x16, 0x17, 0x18};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Bytes(run.image.begin() + 2 + 8 * i, run.image.begin() + 10 + 8 * i), frame) << i;
    for (int i = 34; i < 66; ++i) EXPECT_EQ(run.image[size_t(i)], 0) << i;
    EXPECT_EQ(Bytes(run.image.begin() + 66, run.image.begin() + 70), (Bytes{0x32, 0x10, 0x00, 30}));
    for (int i = 70; i < 84; ++i) EXPECT_EQ(run.image[size_t(i)], 0) << i;
}

TEST_F(OrvaReaderTest, VolumeSetsTheAttenuationBitsOfTheFrame)
{
    SeqWriter s;
    s.InitialState(0, 0, 100).Note(0, 0, 60, 24).End();
    const ReaderRun run = Run<COrvaEventReader>(BuildImage({SequenceTrack(s)}));
    ASSERT_EQ(run.code, 0);
    // Attenuation 6: its low four bits into byte 7's top, its top two bits
    // into byte 6's bottom.
    EXPECT_EQ(run.image[2 + 6], 0x14);
    EXPECT_EQ(run.image[2 + 7], 0x68);
}

TEST_F(OrvaReaderTest, ASecondStrikeOfTheSoundingNoteExtendsIt)
{
    SeqWriter s;
    s.Note(0, 0, 60, 24).Note(12, 0, 60, 24).End();
    const ReaderRun run = Run<COrvaEventReader>(BuildImage({SequenceTrack(s)}));
    ASSERT_EQ(run.code, 0);
    // One note from step 0 to 41: the words only continue it.
    EXPECT_EQ(Words(run.image), (Bytes{0x7C, 0x3F, 0x7C, 0x0F, 0x7C, 0x3F, 0x7C, 0x60}));
}

TEST_F(OrvaReaderTest, TempoFromTheFileGivesEvenSteps)
{
    SeqWriter s;
    s.Tempo(17).Note(0, 0, 60, 24).Note(24, 0, 62, 13).End();
    const ReaderRun run = Run<COrvaEventReader>(BuildImage({SequenceTrack(s)}));
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.image[69], 17);
    EXPECT_EQ(TotalSteps(run.image) % 2, 0);
    EXPECT_EQ(NoteBytes(run.image).front(), 0x7C);
    EXPECT_EQ(NoteBytes(run.image).back(), 0x88);  // note 62: block 1, key code 2
}

TEST(OrvaStepConversion, NearestStepWithoutTempoEvenStepWithIt)
{
    // e = 1.7478 / 31: 480 ms is 27.06 steps, 240 ms 13.53 (nearer 14).
    EXPECT_EQ(COrvaReaderBase::MsToSteps(480, 30, false), 27);
    EXPECT_EQ(COrvaReaderBase::MsToSteps(240, 30, false), 14);
    EXPECT_EQ(COrvaReaderBase::MsToSteps(0, 30, false), 0);
    for (int ms : {0, 1, 7, 240, 480, 999, 12345})
        EXPECT_EQ(COrvaReaderBase::MsToSteps(ms, 17, true) % 2, 0) << ms;
}

TEST(OrvaStepTables, EveryCellFilledAndTheSpotChecksHold)
{
    for (const auto* table : {&COrvaReaderBase::StepTableA(), &COrvaReaderBase::StepTableB()})
        for (int r = 0; r < COrvaReaderBase::kStepRows; ++r)
            for (int c = 0; c < COrvaReaderBase::kStepColumns; ++c) {
                const auto& cell = table->cell[r][c];
                ASSERT_LT(cell.duration, 16) << r << "," << c;
                ASSERT_LT(cell.gate, 8) << r << "," << c;
                ASSERT_LT(cell.more, 3) << r << "," << c;
            }
    const auto& a = COrvaReaderBase::StepTableA();
    const auto& b = COrvaReaderBase::StepTableB();
    struct Spot {
        int row, column, d, g, f;
    };
    for (const Spot& s : {Spot{0, 17, 0, 7, 0}, Spot{5, 0, 5, 0, 2}, Spot{8, 15, 12, 0, 0}, Spot{12, 11, 8, 6, 2},
                          Spot{18, 36, 13, 7, 1}, Spot{24, 49, 15, 7, 1}, Spot{25, 0, 10, 0, 1}}) {
        EXPECT_EQ(a.cell[s.row][s.column].duration, s.d) << s.row << "," << s.column;
        EXPECT_EQ(a.cell[s.row][s.column].gate, s.g) << s.row << "," << s.column;
        EXPECT_EQ(a.cell[s.row][s.column].more, s.f) << s.row << "," << s.column;
    }
    // Reader B's longer durations, and where it equals reader A.
    EXPECT_EQ(a.cell[9][17].duration, 7);
    EXPECT_EQ(b.cell[9][17].duration, 12);
    EXPECT_EQ(b.cell[15][30].duration, 13);
    EXPECT_EQ(b.cell[19][17].duration, 12);
    EXPECT_EQ(b.cell[20][17].duration, 7);
    EXPECT_EQ(b.cell[21][40].duration, 14);
    EXPECT_EQ(b.cell[12][30].duration, a.cell[12][30].duration);
}

TEST(OrvaAttenuation, Runs)
{
    const int cases[][2] = {{0, 63}, {8, 63}, {9, 61}, {18, 45}, {19, 44}, {30, 33}, {31, 33}, {32, 32},
                            {57, 19}, {100, 6}, {127, 0}, {200, 0}};
    for (const auto& c : cases) EXPECT_EQ(COrvaReaderBase::Attenuation(c[0]), c[1]) << c[0];
}

TEST_F(OrvaReaderTest, ChangedLastByteFailsTheChecksumInBothReaders)
{
    Bytes file = OneNote();
    file.back() ^= 0x01;
    EXPECT_EQ(Run<COrvaEventReader>(file).code, kOrvaErrChecksum);
    EXPECT_EQ(Run<COrvaEventReaderEx>(file).code, kOrvaErrChecksum);
}

TEST_F(OrvaReaderTest, AFifthChannelAcrossTracksFailsReaderA)
{
    SeqWriter four;
    for (int slot = 0; slot < 4; ++slot) four.Note(0, slot, 60, 12);
    four.End();
    SeqWriter one;
    one.Note(0, 0, 62, 12).End();
    const Bytes file = BuildImage({SequenceTrack(four, 0), SequenceTrack(one, 1)});
    EXPECT_EQ(Run<COrvaEventReader>(file).code, kOrvaErrConvert);
    // Reader B reads track 0 only.
    EXPECT_EQ(Run<COrvaEventReaderEx>(file).code, 0);
}

TEST_F(OrvaReaderTest, NotesOverThreeOctaveBlocksFailReaderA)
{
    SeqWriter s;
    s.Note(0, 0, 40, 12).Note(12, 0, 90, 12).End();
    const Bytes file = BuildImage({SequenceTrack(s)});
    EXPECT_EQ(Run<COrvaEventReader>(file).code, kOrvaErrNoteRange);
    // Reader B places the channel and drops both notes.
    const ReaderRun b = Run<COrvaEventReaderEx>(file);
    EXPECT_EQ(b.code, 1);
    EXPECT_TRUE(NoteBytes(b.image).empty());
}

TEST_F(OrvaReaderTest, NotesOutsideTheVoicesOctavesFailReaderA)
{
    // Three blocks, but not the ones octave 1 allows.
    SeqWriter s;
    s.Note(0, 0, 90, 12).End();
    EXPECT_EQ(Run<COrvaEventReader>(BuildImage({SequenceTrack(s)})).code, kOrvaErrNoteRange);
}

TEST_F(OrvaReaderTest, CustomVoiceOfTheSequenceReplacesTheLibraryVoice)
{
    SeqWriter s;
    // Program 0 custom voice: bytes 0-3, 4-7, 8-11 and the octave byte.
    s.Exclusive(0, {0x43, 0x01, 0x00, 0x00, 0xA1, 0xA2, 0xA3, 0xA4, 0x00, 0x04, 0xA5, 0xA6, 0xA7, 0xA8,
                    0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x21, 0xF7})
        .Note(0, 0, 60, 24)
        .End();
    const ReaderRun run = Run<COrvaEventReader>(BuildImage({SequenceTrack(s)}));
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(Bytes(run.image.begin() + 2, run.image.begin() + 10),
              (Bytes{0x01, 0xA2, 0xA3, 0xA4, 0x05, 0xA6, 0xA7, 0xA8}));

    // The same message cut before its end marker.
    SeqWriter cut;
    cut.Exclusive(0, {0x43, 0x01, 0x00, 0x00, 0xA1, 0xA2}).Note(0, 0, 60, 24).End();
    EXPECT_EQ(Run<COrvaEventReader>(BuildImage({SequenceTrack(cut)})).code, kOrvaErrExclusive);
}

TEST_F(OrvaReaderTest, ScoreTracksNumberedEightAndAboveArePassedOver)
{
    SeqWriter many;
    for (int slot = 0; slot < 4; ++slot) many.Note(0, slot, 60, 12);
    many.End();
    const Bytes file = BuildImage({SequenceTrack(many, 9), SequenceTrack([] {
                                       SeqWriter s;
                                       s.Note(0, 0, 60, 24).End();
                                       return s;
                                   }())});
    const ReaderRun run = Run<COrvaEventReader>(file);
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(Words(run.image), Words(Run<COrvaEventReader>(OneNote()).image));
}

TEST_F(OrvaReaderTest, ARefusingSinkFailsReaderAAndIsReportedByReaderB)
{
    LimitedSink headOnly(84);
    const ReaderRun a = Run<COrvaEventReader>(OneNote(), &headOnly);
    EXPECT_EQ(a.code, kOrvaErrSinkRefused);
    EXPECT_EQ(a.image.size(), 84u);

    LimitedSink headAndAWord(86);
    const ReaderRun b = Run<COrvaEventReaderEx>(OneNote(), &headAndAWord);
    EXPECT_EQ(b.code, 2);
    EXPECT_EQ(b.image.size(), 86u);

    // Dropped notes and a refused word: 3.
    SeqWriter s;
    s.Note(0, 0, 30, 12).Note(12, 0, 60, 24).End();
    LimitedSink again(86);
    EXPECT_EQ(Run<COrvaEventReaderEx>(BuildImage({SequenceTrack(s)}), &again).code, 3);
}

TEST_F(OrvaReaderTest, MalformedFilesGiveTheirCodesInBothReaders)
{
    const Bytes good = OneNote();
    const size_t end = good.size();
    // Offsets: "MMMD" 0, CNTI 8 (13 bytes), "MTR" 0 at 21, its fields at 29.
    ASSERT_EQ(good[21], 'M');
    ASSERT_EQ(good[24], 0);
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        int code;
    };
    const Case cases[] = {
        {"wrong file id", 3, 'X', kOrvaErrConvert},
        {"format type", 29, 1, kOrvaErrFormatType},
        {"sequence type", 30, 1, kOrvaErrSequenceType},
        {"timebase D", 31, 0x05, kOrvaErrTimebase},
        {"timebase G", 32, 0x20, kOrvaErrTimebase},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        file[c.at] = c.value;
        Reseal(file, end);
        EXPECT_EQ(Run<COrvaEventReader>(file).code, c.code) << c.name;
        EXPECT_EQ(Run<COrvaEventReaderEx>(file).code, c.code) << c.name;
    }

    // Every cut of the file fails (mostly at the checksum read).
    for (size_t n = 0; n < end; ++n) {
        const Bytes cut(good.begin(), good.begin() + long(n));
        EXPECT_LT(Run<COrvaEventReader>(cut).code, 0) << n;
        EXPECT_LT(Run<COrvaEventReaderEx>(cut).code, 0) << n;
    }

    // The sequence chunk claims one byte more than "MMMD" holds: the walk
    // ends past the checksum's place.
    Bytes longer = good;
    size_t at = 0;
    for (size_t i = 0; i + 4 <= end; ++i)
        if (std::memcmp(&good[i], "Mtsq", 4) == 0) at = i;
    ASSERT_GT(at, 0u);
    longer[at + 7] = uint8_t(longer[at + 7] + 1);
    Reseal(longer, end);
    longer.push_back(0);
    EXPECT_EQ(Run<COrvaEventReader>(longer).code, kOrvaErrChunkEnd);
    EXPECT_EQ(Run<COrvaEventReaderEx>(longer).code, kOrvaErrChunkEnd);
}

TEST_F(OrvaReaderTest, AFileWithoutScoreTrack)
{
    const Bytes file = BuildImage({});
    // Reader A reads chunk headers until a score track: the checksum is no
    // header.
    EXPECT_EQ(Run<COrvaEventReader>(file).code, kOrvaErrChunkHeader);
    // Reader B walks to the end: an empty song.
    const ReaderRun b = Run<COrvaEventReaderEx>(file);
    EXPECT_EQ(b.code, 0);
    EXPECT_EQ(b.image.size(), 84u);
}

TEST_F(OrvaReaderTest, ATruncatedDurationFails)
{
    SeqWriter s;
    s.bytes = {0xC0, 0x80, 0x80, 0x30};  // third duration byte with bit 7 set
    s.End();
    EXPECT_EQ(Run<COrvaEventReader>(BuildImage({SequenceTrack(s)})).code, kOrvaErrConvert);
}

TEST_F(OrvaReaderTest, ARunResetsEverything)
{
    const Bytes first = [] {
        SeqWriter s;
        s.Tempo(17).Note(0, 0, 60, 24).End();
        return BuildImage({SequenceTrack(s)});
    }();
    const Bytes second = OneNote();
    CByteStream a(first.data(), int(first.size()));
    CByteStream b(second.data(), int(second.size()));
    CByteStream outA;
    CByteStream outB;
    COrvaImportHost hostA(a, bank0, bank1, outA);
    COrvaImportHost hostB(b, bank0, bank1, outB);
    COrvaEventReader reader;
    reader.SetHost(&hostA, &hostA);
    ASSERT_EQ(reader.Parse(), 0);
    reader.SetHost(&hostB, &hostB);
    ASSERT_EQ(reader.Parse(), 0);
    const Bytes image(outB.GetData(), outB.GetData() + outB.GetSize());
    EXPECT_EQ(image[69], 30);  // the first run's tempo is gone
    EXPECT_EQ(image, Run<COrvaEventReader>(second).image);
}
