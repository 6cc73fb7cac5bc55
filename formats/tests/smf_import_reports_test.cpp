// What the Standard MIDI File import of chip modes 3 and 5 says, end to
// end: the real SMF folder and converter libraries of the program folder,
// the tool SMF codec and the document. A file that cannot be read is named
// by its fault; a conversion names the tempos it changed, the notes it
// tied and the parameter messages it left out; an export counts the
// pressure its image cannot hold; and notes that one track ends where
// another starts their key all arrive, in the document and in the file
// exported from it.
#include "core/tests/support/fake_app_services.h"
#include "core/tests/support/fake_gv_services.h"
#include "core/tests/support/smf_test_bytes.h"
#include "core/document/zr1_doc.h"
#include "formats/cnv_library.h"
#include "formats/document_io.h"
#include "formats/smf_event_merge.h"
#include "formats/tool_smf_codec_factory.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using smfbytes::Smf;
using smfbytes::TrackAt;

// A message as its arguments read: numbers in decimal, texts as they are.
struct Said {
    int id;
    std::vector<std::string> args;
    bool operator==(const Said&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Said& s)
{
    out << s.id << " {";
    for (const std::string& a : s.args) out << " \"" << a << "\"";
    return out << " }";
}

// The notes (velocity above 0) of a file, all tracks merged: tick, channel
// and key.
std::vector<std::array<uint64_t, 3>> NoteOns(const Bytes& file)
{
    std::vector<std::array<uint64_t, 3>> notes;
    CSmfEventMerge merge;
    if (!merge.Open(file.data(), file.size())) return notes;
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk)
        if (e.IsChannelMessage() && (e.status & 0xF0) == 0x90 && e.dataSize >= 2 && e.data[1] > 0)
            notes.push_back({uint64_t(e.tick), uint64_t(e.status & 0x0F), uint64_t(e.data[0])});
    return notes;
}

std::vector<std::array<uint64_t, 3>> DocumentNoteOns(const CMidiEventList& list)
{
    std::vector<std::array<uint64_t, 3>> notes;
    for (const CMidiEvent* e : list)
        if (e->Classify() == kEventNoteOn && e->GetByte(2) > 0)
            notes.push_back({uint64_t(e->m_tick), uint64_t(e->GetByte(0) & 0x0F), uint64_t(e->GetByte(1))});
    return notes;
}

// The tempo events of a file: tick and microseconds a quarter note.
std::vector<std::pair<uint64_t, uint32_t>> Tempos(const Bytes& file)
{
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    CSmfEventMerge merge;
    if (!merge.Open(file.data(), file.size())) return tempos;
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk)
        if (e.IsMeta() && e.metaType == 0x51 && e.dataSize == 3)
            tempos.push_back({e.tick, (uint32_t(e.data[0]) << 16) | (uint32_t(e.data[1]) << 8) | e.data[2]});
    return tempos;
}

const Bytes kTempo120 = TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}});

struct SmfImportReportsTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeGvServices gv;
    std::unique_ptr<CZR1Doc> doc;
    fs::path folder;

    SmfImportReportsTest()
    {
        InstallToolSmfCodecFactory(true);
        InstallDocumentIo();
        folder = fs::path(::testing::TempDir()) /
                 ("smf_import_reports_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~SmfImportReportsTest() override
    {
        RemoveDocumentIo();
        InstallToolSmfCodecFactory(false);
        fs::remove_all(folder);
    }

    // Opens the bytes as a ".mid" file in a fresh document of the chip mode.
    int Open(const Bytes& file, ChipMode mode)
    {
        services.app.zrMode = mode;
        services.app.contentsClass = contents::kClass4;
        services.app.messages.clear();
        services.app.messageIds.clear();
        services.app.reports.clear();
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(mode);
        const std::string path = (folder / "song.mid").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return doc->OnOpenDocument(path);
    }

    std::vector<Said> Messages() const
    {
        std::vector<Said> said;
        for (const auto& m : services.app.messages) {
            Said s{m.id, {}};
            for (const MsgArg& a : m.args) s.args.push_back(a.isText ? a.text : std::to_string(a.number));
            said.push_back(s);
        }
        return said;
    }

    bool ReportedError() const
    {
        for (const auto& r : services.app.reports)
            if (std::string(r.kind) == "error") return true;
        return false;
    }

    // The song exported as a Standard MIDI File, as Export to SMF makes it.
    Bytes Exported(ChipMode mode)
    {
        CByteStream image;
        EXPECT_EQ(doc->makeZR3NativeFormat(image, 0, 1, 0), 1);
        std::vector<uint8_t> input(image.GetData(), image.GetData() + image.GetSize());
        CCnvLibrary library;
        uint32_t flags = 1;
        std::vector<uint8_t> out;
        const uint32_t r = library.ConvertBytes(mode == chip::kZr3 ? 7 : 24, CCnvLibrary::kTo, input, 7 * input.size(), flags, out);
        EXPECT_TRUE(CNV_SUCCEEDED(r)) << std::hex << r;
        return out;
    }
};

} // namespace

TEST_F(SmfImportReportsTest, ANoteEndingInOneTrackWhereAnotherStartsItsKeyArrivesInTheSongAndTheExport)
{
    // Channel 1, key 60: track "ends" holds it until tick 480, where track
    // "starts" strikes it again; in either track order both notes arrive.
    // With a note-on of velocity 0 as the note-off too.
    for (const uint8_t off : {uint8_t(0x80), uint8_t(0x90)}) {
        const Bytes ends = TrackAt({{0, {0x90, 60, 100}}, {480, {off, 60, 0}}});
        const Bytes starts = TrackAt({{480, {0x90, 60, 100}}, {960, {off, 60, 0}}});
        for (const bool startsFirst : {false, true}) {
            const Bytes file = Smf(startsFirst ? std::vector<Bytes>{kTempo120, starts, ends}
                                               : std::vector<Bytes>{kTempo120, ends, starts},
                                   480, 1);
            for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", note-off " << int(off)
                                                << (startsFirst ? ", starting track first" : ""));
                ASSERT_EQ(Open(file, mode), 1);
                const std::vector<std::array<uint64_t, 3>> both = {{0, 0, 60}, {480, 0, 60}};
                EXPECT_EQ(DocumentNoteOns(doc->GetMidiList()), both);
                EXPECT_EQ(Messages(), std::vector<Said>{});
                for (const auto& r : services.app.reports) EXPECT_FALSE(r.flags & CNV_WARN_SMF_NOTES_TIED) << r.kind;
                EXPECT_EQ(NoteOns(Exported(mode)), both);
            }
        }
    }
}

TEST_F(SmfImportReportsTest, TiedNotesAreNamedByChannelAndKey)
{
    // Key 60 of channel 1 struck twice more while it sounds, key 64 once;
    // on channel 10 key 38 once. A note of no length on a free key is no
    // tie.
    const Bytes melody = TrackAt({{0, {0x90, 60, 100}}, {100, {0x90, 60, 100}}, {150, {0x90, 64, 100}},
                                  {160, {0x90, 64, 100}}, {200, {0x80, 60, 0}}, {200, {0x90, 60, 100}},
                                  {250, {0x80, 64, 0}}, {260, {0x80, 64, 0}}, {300, {0x80, 60, 0}},
                                  {400, {0x80, 60, 0}}, {500, {0x90, 67, 100}}, {500, {0x80, 67, 0}},
                                  {600, {0x80, 60, 0}}});
    const Bytes drums = TrackAt({{0, {0x99, 38, 100}}, {10, {0x99, 38, 100}}, {20, {0x89, 38, 0}}, {30, {0x89, 38, 0}}});
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Open(Smf({kTempo120, melody, drums}, 480, 1), mode), 1);
        const std::vector<Said> expected = {{msg::kSmfNotesTiedOnKeys, {"1", "3", "60 (2), 64 (1)"}},
                                            {msg::kSmfNoteTiedOnKey, {"10", "1", "38 (1)"}}};
        EXPECT_EQ(Messages(), expected);
    }
}

TEST_F(SmfImportReportsTest, TemposTheChipDoesNotPlayAreBroughtIntoRangeAndNamed)
{
    // 10 and 1,000 quarter notes a minute are the slowest and the fastest;
    // the exported song plays the tempos the import took.
    auto tempo = [](uint32_t t) { return Bytes{0xFF, 0x51, 0x03, uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)}; };
    const struct {
        std::vector<std::pair<uint32_t, Bytes>> tempos;
        std::vector<std::pair<uint64_t, uint32_t>> played; // the tempos of the exported song
        std::vector<Said> said;
    } cases[] = {
        {{{0, tempo(7000000)}}, {{0, 6000000}}, {{msg::kSmfTemposBrought, {"7000000 (0)"}}}},
        {{{0, tempo(6000001)}}, {{0, 6000000}}, {{msg::kSmfTemposBrought, {"6000001 (0)"}}}},
        {{{0, tempo(6000000)}}, {{0, 6000000}}, {}},
        {{{0, tempo(60000)}}, {{0, 60000}}, {}},
        {{{0, tempo(59999)}}, {{0, 60000}}, {{msg::kSmfTemposBrought, {"59999 (0)"}}}},
        {{{0, tempo(50000)}, {240, tempo(500000)}, {480, tempo(0xFFFFFF)}}, {{0, 60000}, {240, 500000}, {480, 6000000}},
         {{msg::kSmfTemposBrought, {"50000 (0), 16777215 (480)"}}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<uint32_t, Bytes>> events = c.tempos;
        events.push_back({0, {0x90, 60, 100}});
        events.push_back({960, {0x80, 60, 0}});
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const uint16_t format : {uint16_t(0), uint16_t(1)}) {
            const Bytes file = format == 0 ? Smf({TrackAt(events)}, 480, 0)
                                           : Smf({TrackAt(c.tempos), TrackAt({{0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}})}, 480, 1);
            for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
                SCOPED_TRACE(testing::Message() << "first tempo " << c.played.front().second << ", format " << format
                                                << ", mode " << mode);
                ASSERT_EQ(Open(file, mode), 1);
                EXPECT_EQ(Messages(), c.said);
                EXPECT_EQ(Tempos(Exported(mode)), c.played);
                EXPECT_EQ(DocumentNoteOns(doc->GetMidiList()).size(), 1u);
            }
        }
    }
}

// Of the parameter controllers the import keeps a pitch-bend range of 0 to
// 24 semitones (registered parameter 0, selected by controllers 101 and 100
// of value 0, set by a data entry): every other parameter message, and every
// controller 38, is named per channel with its controllers, in one message.
TEST_F(SmfImportReportsTest, ParameterMessagesTheImportLeavesOutAreNamedPerChannel)
{
    using Controllers = std::vector<std::pair<int, int>>; // controller, value
    const struct {
        const char* what;
        Controllers controllers;
        std::string line; // of channel 2, when a message names it
    } cases[] = {
        {"a bend range with its second byte, then the null parameter",
         {{101, 0}, {100, 0}, {6, 2}, {38, 0}, {101, 127}, {100, 127}}, "#7444 2 3 38, 100, 101"},
        {"a non-registered parameter", {{99, 1}, {98, 8}, {6, 64}, {38, 0}}, "#7444 2 4 6, 38, 98, 99"},
        {"registered parameter 1", {{101, 0}, {100, 1}, {6, 64}, {38, 0}}, "#7444 2 4 6, 38, 100, 101"},
        {"a bend range above 24", {{101, 0}, {100, 0}, {6, 25}}, "#7444 2 3 6, 100, 101"},
        {"a range above 24, then one of 24", {{101, 0}, {100, 0}, {6, 30}, {6, 24}}, "#7445 2 6"},
        {"a selection no data entry follows", {{100, 0}, {101, 0}}, "#7444 2 2 100, 101"},
        {"a data entry with nothing selected", {{6, 5}}, "#7445 2 6"},
        {"a data entry after a non-registered parameter ended the selection",
         {{101, 0}, {100, 0}, {98, 1}, {6, 12}}, "#7444 2 4 6, 98, 100, 101"},
        {"bend ranges, the halves selected in either order", {{100, 0}, {101, 0}, {6, 12}, {6, 0}}, ""},
        {"controllers the import keeps", {{7, 100}, {64, 127}, {91, 40}, {1, 20}}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<uint32_t, Bytes>> events;
        for (const auto& [controller, value] : c.controllers) events.push_back({0, {0xB1, uint8_t(controller), uint8_t(value)}});
        events.push_back({0, {0x91, 60, 100}});
        events.push_back({480, {0x81, 60, 0}});
        for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
            ASSERT_EQ(Open(Smf({kTempo120, TrackAt(events)}, 480, 1), mode), 1);
            const std::vector<Said> said = c.line.empty() ? std::vector<Said>{}
                                                          : std::vector<Said>{{msg::kSmfParametersLeftOut, {c.line}}};
            EXPECT_EQ(Messages(), said);
        }
    }

    // Each channel is named on a line of its own, in channel order, with
    // its own selection: channel 3's data entry sets no range for channel 1.
    const Bytes file = Smf({kTempo120, TrackAt({{0, {0xB2, 38, 0}},
                                                {0, {0xB0, 101, 0}},
                                                {0, {0xB0, 100, 0}},
                                                {0, {0xB2, 6, 2}},
                                                {0, {0xB2, 38, 0}},
                                                {0, {0x90, 60, 100}},
                                                {480, {0x80, 60, 0}}})},
                           480, 1);
    ASSERT_EQ(Open(file, chip::kZr5), 1);
    EXPECT_EQ(Messages(), (std::vector<Said>{{msg::kSmfParametersLeftOut, {"#7444 1 2 100, 101\n#7444 3 3 6, 38"}}}));
}

// The tool SMF image holds no key or channel pressure: the image written for
// a Standard MIDI File export counts them per channel, for the export to
// name.
TEST_F(SmfImportReportsTest, PressureTheExportCannotHoldIsCountedPerChannel)
{
    const Bytes file = Smf({kTempo120, TrackAt({{0, {0x91, 60, 100}},
                                                {10, {0xA1, 60, 30}},
                                                {20, {0xD1, 40}},
                                                {30, {0xA1, 60, 31}},
                                                {40, {0x93, 64, 100}},
                                                {50, {0xD3, 41}},
                                                {480, {0x81, 60, 0}},
                                                {480, {0x83, 64, 0}}})},
                           480, 1);
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Open(file, mode), 1);
        const Bytes exported = Exported(mode);
        const CMessagesLeftOut pressure = {{1, {{0xA0, 2}, {0xD0, 1}}}, {3, {{0xD0, 1}}}};
        EXPECT_EQ(doc->GetPressureLeftOut(), pressure);
        CSmfEventMerge merge;
        ASSERT_TRUE(merge.Open(exported.data(), exported.size()));
        CSmfEventMerge::Event e;
        while (merge.Next(e) == CSmfEventMerge::Result::kOk)
            EXPECT_FALSE(e.IsChannelMessage() && (e.Kind() == 0xA0 || e.Kind() == 0xD0)) << "at tick " << e.tick;
        EXPECT_EQ(NoteOns(exported).size(), 2u);
    }
}

TEST_F(SmfImportReportsTest, AFileThatCannotBeReadIsNamedByItsFault)
{
    const Bytes note = TrackAt({{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}});
    const Bytes song1 = Smf({kTempo120, note}, 480, 1);
    const Bytes song0 = Smf({note}, 480, 0);
    auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
    auto with = [](Bytes b, std::size_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    auto riff = [](const Bytes& smf) {
        Bytes b = {'R', 'I', 'F', 'F'};
        smfbytes::PutU32(b, 0); // a little-endian size; not read
        b.insert(b.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0});
        b.insert(b.end(), smf.begin(), smf.end());
        return b;
    };
    // Track 1 leaves running status 90 behind; track 2 goes on with it.
    const Bytes acrossTracks = Smf({TrackAt({{0, {0x90, 60, 100}}}), {0x00, 62, 100, 0x60, 62, 0, 0x00, 0xFF, 0x2F, 0x00}}, 480, 1);
    const Bytes sysexVolume = {0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x80, 0xF7};
    Bytes random(64);
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>((i * 73 + 41) & 0xFF);
    const std::size_t track2 = 14 + 8 + kTempo120.size(); // where the second track chunk of song1 begins

    // Cut at an event boundary inside its last track: every event there is
    // whole, and the track declares more than the file holds.
    const std::size_t lastEvent = song1.size() - 4; // the end of track's delta time
    // A chunk of another kind before the track of a format-1 file: the
    // converter passes over it, chip modes 1 and 2 read tracks only.
    Bytes foreign = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xE0, 'X', 'Y', 'Z', 'W', 0, 0, 0, 0};
    foreign.insert(foreign.end(), song0.begin() + 14, song0.end());
    // Nine deltas of 0x0FFFFFFF: past the last tick a chip-mode-1/2 song holds.
    Bytes late;
    for (int i = 0; i < 9; ++i) late.insert(late.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    late.insert(late.end(), {0x00, 0xFF, 0x2F, 0x00});

    using V = std::vector<std::string>;
    const std::vector<ChipMode> all = {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5};
    const std::vector<ChipMode> zr35 = {chip::kZr3, chip::kZr5};
    const std::vector<ChipMode> zr12 = {chip::kZr1, chip::kZr2};
    const struct {
        const char* what;
        Bytes file;
        int id;
        V args;
        std::vector<ChipMode> refusedIn; // the chip modes that refuse the file; the others read it
        int zr12Id = 0;             // the message of chip modes 1 and 2, when it is another
    } cases[] = {
        {"random bytes", random, msg::kSmfNotStandardMidi, {}, all},
        {"a RIFF MIDI file", riff(song1), msg::kSmfRiffMidi, {}, all},
        {"format 2", with(song1, 9, {2}), msg::kSmfFormatUnsupported, {"2"}, all},
        {"cut in its header", cut(song0, 12), msg::kSmfHeaderCut, {}, all},
        {"a header length of 5", with(song0, 7, {5}), msg::kSmfHeaderLength, {"5"}, all},
        {"no track declared", Smf({}, 480, 1), msg::kSmfNoTracks, {}, zr35},
        {"division 0", Smf({note}, 0, 0), msg::kSmfDivisionZero, {}, all},
        {"format 1 cut inside its second track", cut(song1, song1.size() - 3), msg::kSmfTrackCut,
         {"2", std::to_string(note.size()), std::to_string(note.size() - 3)}, all},
        {"format 0 cut inside its track", cut(song0, song0.size() - 5), msg::kSmfTrackCut,
         {"1", std::to_string(note.size()), std::to_string(note.size() - 5)}, all},
        {"format 1 cut at an event of its last track", cut(song1, lastEvent), msg::kSmfTrackCut,
         {"2", std::to_string(note.size()), std::to_string(note.size() - 4)}, all},
        {"a track length of 0xFFFFFFFF", with(song0, 18, {0xFF, 0xFF, 0xFF, 0xFF}), msg::kSmfTrackCut,
         {"1", "4294967295", std::to_string(note.size())}, all},
        {"a track fewer than declared", Smf({kTempo120, note}, 480, 1, 3), msg::kSmfTracksMissing, {"3", "2"}, all},
        // A whole chunk of another kind is no unreadable file: each chip
        // mode says what it reads.
        {"another chunk where a format-0 track belongs", with(song0, 14, {'X', 'F', 'I', 'H'}), msg::kSmfForeignChunk,
         {"1", "14", "\"XFIH\""}, all, msg::kZr12SmfForeignChunk},
        {"another chunk before the track of a format-1 file", foreign, msg::kZr12SmfForeignChunk,
         {"1", "14", "\"XYZW\""}, zr12},
        {"running status across tracks", acrossTracks, msg::kSmfRunningStatusAcrossTracks,
         {"2", std::to_string(14 + 8 + 8 + 8 + 1)}, all},
        {"a data byte first", Smf({{0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00}}, 480, 0), msg::kSmfDataWithoutStatus,
         {"1", "23"}, all},
        {"a status byte inside a note", with(song1, track2 + 8 + 3, {0x80}), msg::kSmfStatusAsData,
         {"2", std::to_string(track2 + 8 + 3)}, zr35},
        {"an event past its track", Smf({{0x00, 0xFF, 0x01, 0x10, 'a', 'b'}}, 480, 1), msg::kSmfEventCut, {"1", "22"},
         all},
        {"a delta time of five bytes", Smf({{0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1}}, 480, 0), msg::kSmfLongNumber,
         {"1", "22"}, all},
        {"a real-time byte", Smf({{0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00}}, 480, 1), msg::kSmfSystemMessage,
         {"1", "23", "248"}, all},
        {"a tempo of two bytes", Smf({TrackAt({{0, {0xFF, 0x51, 0x02, 0x07, 0xA1}}, {0, {0x90, 60, 100}}})}, 480, 0),
         msg::kSmfShortTempo, {"1", "0", "2"}, all},
        {"a tempo of 0",
         Smf({TrackAt({{0, {0x90, 60, 100}}, {7, {0xFF, 0x51, 0x03, 0, 0, 0}}, {480, {0x80, 60, 0}}})}, 480, 0),
         msg::kZr12SmfTempoZero, {"1", "7"}, zr12},
        {"an event past the last tick", Smf({late, note}, 480, 1), msg::kZr12SmfPastLastTick,
         {"1", std::to_string(22 + 8 * 7), "2415919095", "2147483647"}, zr12},
        {"a first master volume of 128", Smf({TrackAt({{0, sysexVolume}, {10, {0x90, 60, 100}}})}, 480, 0),
         msg::kSmfMasterVolume, {"1", "0", "128"}, zr35},
    };
    for (const auto& c : cases) {
        for (const ChipMode mode : all) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
            const bool refused = std::find(c.refusedIn.begin(), c.refusedIn.end(), mode) != c.refusedIn.end();
            if (!refused && chip::IsZr35(mode)) continue; // what the converter takes is its own matter
            EXPECT_EQ(Open(c.file, mode), refused ? 0 : 1);
            if (!refused) continue;
            const int id = c.zr12Id != 0 && chip::IsZr12(mode) ? c.zr12Id : c.id;
            EXPECT_EQ(Messages(), (std::vector<Said>{{id, c.args}}));
            EXPECT_EQ(services.app.messageIds, std::vector<int>{id}) << "one message, and no other";
            EXPECT_FALSE(ReportedError());
            EXPECT_TRUE(doc->GetMidiList().empty());
        }
    }
    // An empty file, in every chip mode.
    for (const ChipMode mode : all) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Open({}, mode), 0);
        EXPECT_EQ(Messages(), (std::vector<Said>{{msg::kOpenFileEmpty, {(folder / "song.mid").string()}}}));
    }
}
