// The ORVA reader host and the ZR-1 song image build around it.
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "core/tests/support/fake_app_services.h"
#include "formats/orva_event_reader.h"
#include "formats/orva_event_reader_ex.h"
#include "formats/tests/orva_reader_test_support.h"
#include "formats/zr1_song_image.h"

using namespace orva_test;

namespace {

Bytes ToBytes(const CByteStream& s)
{
    return Bytes(s.GetData(), s.GetData() + s.GetSize());
}

// The setup chunk is present but empty, so reader B falls back to tempo code 30. With a voice that
// allows octave 1 only (notes 49 to 84), the default note 60 plays and a note such as 30 does not.
Bytes OneNoteFile(int note = 60)
{
    SeqWriter s;
    s.Note(0, 0, note, 24).End();
    Track t;
    t.hasSetup = true;
    t.sequence = s.bytes;
    return BuildImage({t});
}

} // namespace

TEST(OrvaImportHost, ReadCountsOnlyWholeReads)
{
    const Bytes data = {1, 2, 3, 4, 5};
    CByteStream image(data.data(), int(data.size()));
    // The stream is left at position 3, so the first read returns 1, 2, 3 only if the host moved
    // it back to the start.
    image.Seek(0, 3);  // the host rewinds
    CFmVoiceBank b0, b1;
    CByteStream out;
    COrvaImportHost host(image, b0, b1, out);

    uint8_t buffer[8] = {};
    uint32_t count = 99;
    EXPECT_TRUE(host.Read(buffer, 3, count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(buffer[2], 3);
    // Fewer left than asked: copied, position at the end, count 0.
    EXPECT_TRUE(host.Read(buffer, 4, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(image.GetPosition(), 5);
    // Only a read that starts at the end returns false. A short read returns true with count 0, so
    // a caller must check count as well as the result.
    EXPECT_FALSE(host.Read(buffer, 1, count));
    EXPECT_EQ(count, 0u);

    EXPECT_TRUE(host.Seek(1));
    EXPECT_TRUE(host.Read(buffer, 1, count));
    EXPECT_EQ(buffer[0], 2);
    // The low 32 bits of this offset are zero: narrowing it to int before clamping would land on 0
    // instead of 5.
    EXPECT_TRUE(host.Seek(int64_t(1) << 40));  // clamped to the end
    EXPECT_EQ(image.GetPosition(), 5);
    EXPECT_TRUE(host.Seek(-7));
    EXPECT_EQ(image.GetPosition(), 0);
}

TEST(OrvaImportHost, VoicesComeFromTheBankOfTheBankValue)
{
    CFmVoiceBank b0, b1;
    // The arguments after the program are the octave byte, record[12], and the first record byte,
    // from which the following bytes count up.
    SetBankVoice(b0, 72, 0x21, 0x11);
    SetBankVoice(b1, 72, 0x32, 0x51);
    CByteStream image;
    CByteStream out;
    COrvaImportHost host(image, b0, b1, out);
    struct Case {
        int program, bank;
        uint8_t first, octave;
    };
    // Bank values 0 and 64 lead to b0 and 63 to b1. Program 200 wraps at 128 to 72, so it finds
    // the same voice.
    for (const Case& c : {Case{72, 0, 0x11, 0x21}, Case{72, 64, 0x11, 0x21}, Case{72, 63, 0x51, 0x32},
                          Case{200, 63, 0x51, 0x32}}) {
        const uint8_t* record = nullptr;
        ASSERT_TRUE(host.GetVoice(c.program, c.bank, &record));
        EXPECT_EQ(record[0], c.first) << c.program << "/" << c.bank;
        EXPECT_EQ(record[11], c.first + 11);
        EXPECT_EQ(record[12], c.octave);
    }
}

TEST(OrvaImportHost, RunPicksTheReaderByTheFmmModeAndWritesTheLength)
{
    ScopedFakeServices services;
    CFmVoiceBank b0, b1;
    SetBankVoice(b0, 0, 0x21);
    const Bytes file = OneNoteFile();

    for (int fmm : {0, 1}) {
        // The mode reaches the host through the application services, not through its constructor,
        // so the fakes must be in place before the host is used.
        services.frame.fmmMode = fmm;
        CByteStream image(file.data(), int(file.size()));
        CByteStream out;
        COrvaImportHost host(image, b0, b1, out);
        ASSERT_EQ(host.Run(), 0);
        Bytes expected = fmm ? RunReader<COrvaEventReader>(file, b0, b1).image
                             : RunReader<COrvaEventReaderEx>(file, b0, b1).image;
        // The readers leave the length word zero and Run fills it in afterwards. This image is
        // shorter than 256 bytes, so the high byte stays 0 and the low byte is the whole size.
        expected[0] = 0;
        expected[1] = uint8_t(expected.size());
        EXPECT_EQ(ToBytes(out), expected) << fmm;
        // Going back to fill in the length must not leave the stream at its start, or later writes
        // would overwrite the head.
        EXPECT_EQ(out.GetPosition(), out.GetSize());
    }
}

TEST(OrvaImportHost, PartMarkOnlyOutsideTheFmmMode)
{
    ScopedFakeServices services;
    CFmVoiceBank b0, b1;
    CByteStream image, out;
    {
        COrvaImportHost host(image, b0, b1, out);
        // Outside the FMM mode reader B judges the mark: it must begin with P.
        EXPECT_EQ(host.SetPartMark("XA"), 0);
        EXPECT_EQ(host.SetPartMark("PA"), 1);
    }
    services.frame.fmmMode = 1;
    COrvaImportHost host(image, b0, b1, out);
    // Reader A has no part filter, so in the FMM mode even a mark that reader B refuses is
    // answered with 1.
    EXPECT_EQ(host.SetPartMark("XA"), 1);
}

TEST(OrvaImportHost, FailedRunStillGetsItsLengthWord)
{
    ScopedFakeServices services;
    CFmVoiceBank b0, b1;
    SetBankVoice(b0, 0, 0x21);
    // One note with a three-byte gate of over a million ticks: more words
    // than a 16-bit length can count.
    SeqWriter s;
    s.Duration(0);
    s.bytes.insert(s.bytes.end(), {0x1C, 0xFF, 0xFF, 0x7F});  // slot 0, note 60
    s.End();
    Track t;
    t.hasSetup = true;
    t.sequence = s.bytes;
    const Bytes file = BuildImage({t});
    for (int fmm : {0, 1}) {
        services.frame.fmmMode = fmm;
        CByteStream image(file.data(), int(file.size()));
        CByteStream out;
        COrvaImportHost host(image, b0, b1, out);
        EXPECT_EQ(host.Run(), kOrvaErrImageTooLong) << fmm;
        // The head alone takes 84 bytes, so note words were already written when the run failed.
        ASSERT_GT(out.GetSize(), 84);
        EXPECT_LE(out.GetSize(), kZr1SongImageMaxSize);
        // The length word is big-endian and counts itself. It describes the truncated image, which
        // must therefore stay within 65535 bytes.
        EXPECT_EQ(out.GetData()[0] << 8 | out.GetData()[1], out.GetSize());
        EXPECT_EQ(Zr1ImageReasonText(kOrvaErrImageTooLong), "File Format Error");
    }
}

TEST(Zr1SongImage, PartMarksAndReasonTexts)
{
    // The index is the section number. Sections 0 and 8 have no part mark, which leaves the whole
    // song to be converted.
    const char* const marks[] = {nullptr, "PI", "PE", "PA", "PB", "PS", "PK", "PR", nullptr};
    for (int section = 0; section <= 8; ++section) {
        const char* mark = Zr1PartMarkForSection(section);
        if (!marks[section])
            EXPECT_EQ(mark, nullptr) << section;
        else
            EXPECT_STREQ(mark, marks[section]) << section;
    }
    EXPECT_EQ(Zr1PartMarkForSection(-1), nullptr);
    EXPECT_EQ(Zr1ImageReasonText(0), "");
    EXPECT_EQ(Zr1ImageReasonText(1), "There are some notes exist out of range.");
    EXPECT_EQ(Zr1ImageReasonText(-8), "Note Range Error( Over 3 Octave )");
    EXPECT_EQ(Zr1ImageReasonText(-1), "Convert Error");
    // 2 and 3 are reader B's codes for a refused write, 3 with dropped notes as well. Even then
    // the text is the file error, not the one about notes out of range.
    for (int r : {2, 3, -2, -10, -11, -12}) EXPECT_EQ(Zr1ImageReasonText(r), "File Format Error") << r;
}

TEST(Zr1SongImage, CompileUsesTheSelectedSection)
{
    ScopedFakeServices services;
    CFmVoiceBank b0, b1;
    SetBankVoice(b0, 0, 0x21);
    SeqWriter s;
    s.Note(0, 0, 62, 10).Nop(20);
    // Part limits are byte offsets into the sequence, so they are taken between the writes. Only
    // the note 60 lies between start and end.
    const uint32_t start = s.Offset();
    s.Note(0, 0, 60, 10).Nop(20);
    const uint32_t end = s.Offset();
    s.Note(0, 0, 62, 10).End();
    Track t;
    t.hasSetup = true;
    t.hasSeekInfo = true;
    t.seekInfo = SeekInfoBody(-1, -1, {{'A', start, end}});
    t.sequence = s.bytes;
    const Bytes file = BuildImage({t});

    const auto compile = [&](std::string& reason) {
        CByteStream image(file.data(), int(file.size()));
        CByteStream out;
        const int ok = CompileZr1SongImage(image, b0, b1, out, reason);
        return std::make_pair(ok, ToBytes(out));
    };
    // A leftover text shows that a successful compile clears the reason.
    std::string reason = "x";
    services.frame.selectedSection = 3;  // A Melody: part "PA"
    const auto part = compile(reason);
    EXPECT_EQ(part.first, 1);
    EXPECT_EQ(reason, "");
    // 0x7C is the note byte of 60 and 0x88 that of 62, so a note from outside the part would show
    // here.
    for (uint8_t b : NoteBytes(part.second)) EXPECT_EQ(b, 0x7C);

    services.frame.selectedSection = 0;
    const auto whole = compile(reason);
    EXPECT_EQ(whole.first, 1);
    EXPECT_GT(whole.second.size(), part.second.size());

    // The FMM mode converts the whole song with reader A, whatever section.
    services.frame.fmmMode = 1;
    services.frame.selectedSection = 3;
    const auto fmm = compile(reason);
    EXPECT_EQ(fmm.first, 1);
    EXPECT_EQ(NoteBytes(fmm.second).front(), 0x88);
}

TEST(Zr1SongImage, DroppedNotesAreAFailureWithTheirReason)
{
    ScopedFakeServices services;
    CFmVoiceBank b0, b1;
    SetBankVoice(b0, 0, 0x21);
    const Bytes file = OneNoteFile(30);
    CByteStream image(file.data(), int(file.size()));
    CByteStream out;
    std::string reason;
    // Both readers say first which note lies outside its voice's octaves:
    // channel 1, note 30, at the start.
    auto saidWhere = [&] {
        // A failed ASSERT leaves only this lambda, and the test goes on after the call.
        ASSERT_EQ(services.app.messages.size(), 1u);
        const auto& m = services.app.messages[0];
        EXPECT_EQ(m.id, msg::kZr1NoteOutOfRange);
        ASSERT_EQ(m.args.size(), 3u);
        // The message numbers channels from 1, while the note outcomes number them from 0.
        EXPECT_EQ(m.args[0].number, 1);
        EXPECT_EQ(m.args[1].number, 30);
        EXPECT_EQ(m.args[2].text, "0.000 s");
        // Cleared so that the second compile is checked against its own message alone.
        services.app.messages.clear();
    };
    // Reader B drops the note and still finishes with code 1, but the compile counts any code
    // other than 0 as a failure.
    EXPECT_EQ(CompileZr1SongImage(image, b0, b1, out, reason), 0);
    EXPECT_EQ(reason, "There are some notes exist out of range.");
    saidWhere();

    services.frame.fmmMode = 1;
    CByteStream image2(file.data(), int(file.size()));
    CByteStream out2;
    EXPECT_EQ(CompileZr1SongImage(image2, b0, b1, out2, reason), 0);
    EXPECT_EQ(reason, "Note Range Error( Over 3 Octave )");
    saidWhere();
}

TEST(Zr1SongImage, EachNoteIsStruckOrSaidWhyNot)
{
    // At tempo code 17 a chip step lasts 10.3 ms and notes start on every
    // second one. Slot 0, in 4 ms units: 62 and 64 struck together (62
    // gives way before it sounds); 65 lasting 4 ms (it ends within its
    // step); 67 and 67 again while it sounds (tied); 69 alone.
    ScopedFakeServices services;
    CFmVoiceBank b0, b1;
    SetBankVoice(b0, 0, 0x21);
    SeqWriter s;
    // Each first argument is the wait since the previous note's start. In 4 ms units the starts
    // are 0, 0, 50, 100, 110 and 160, which gives 0, 0, 200, 400, 440 and 640 ms.
    s.Tempo(17).Note(0, 0, 62, 25).Note(0, 0, 64, 25).Note(50, 0, 65, 1).Note(50, 0, 67, 50).Note(10, 0, 67, 25)
        .Note(50, 0, 69, 25).End();
    Track t;
    t.timebaseD = t.timebaseG = 0x02;
    t.hasSetup = true;
    // Reader A takes the tempo from the sequence and reader B from the setup chunk. Both must say
    // 17, or the two would place the notes on different steps.
    t.setup = SetupBody(17, {});
    t.sequence = s.bytes;
    const Bytes file = BuildImage({t});
    using Kind = COrvaNoteOutcome::Kind;
    // Kept in ascending order of time and note, because the outcomes are sorted before the
    // comparison and may arrive in another order.
    const std::vector<std::tuple<int64_t, int, Kind>> expected = {
        {0, 62, Kind::kNotStruck}, {0, 64, Kind::kStruck},   {200, 65, Kind::kNotStruck},
        {400, 67, Kind::kStruck},  {440, 67, Kind::kTied},   {640, 69, Kind::kStruck}};
    for (const int fmm : {0, 1}) {
        services.frame.fmmMode = fmm;
        CByteStream image(file.data(), int(file.size()));
        CByteStream out;
        std::string reason;
        std::vector<COrvaNoteOutcome> outcomes;
        // Notes that are not struck do not make the compile fail; they are visible only in the
        // outcomes.
        ASSERT_EQ(CompileZr1SongImage(image, b0, b1, out, reason, &outcomes), 1) << reason;
        std::vector<std::tuple<int64_t, int, Kind>> got;
        for (const COrvaNoteOutcome& o : outcomes) {
            EXPECT_EQ(o.channel, 0);
            got.push_back({o.timeMs, o.note, o.kind});
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "FMM mode " << fmm;
        // What is struck is what the image plays: 64, 67 and 69, by their
        // semitones in the octave block, (note - 1) mod 12.
        static constexpr int kSemitone[16] = {0, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11};
        std::set<int> played;
        // Bits 2 to 5 of a note byte are the key code, which skips every fourth value. For example
        // 0x7C gives 15 and so semitone 11, that of note 60. The set folds the repeated words of a
        // held note into one entry.
        for (const uint8_t b : NoteBytes(ToBytes(out))) played.insert(kSemitone[(b >> 2) & 15]);
        // 63, 66 and 68 mod 12 are 3, 6 and 8. Semitones 1 and 4, of the unstruck notes 62 and 65,
        // must be absent.
        EXPECT_EQ(played, (std::set<int>{3, 6, 8})) << "FMM mode " << fmm;
    }
}
