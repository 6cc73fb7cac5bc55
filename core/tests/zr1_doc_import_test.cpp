// The in-process Standard MIDI File reader of chip modes 1 and 2, the
// reshaping of a ZR-1/ZR-2 song, the ZR-1 song file and the chip-mode-3/5
// import's steps around the converter library.
#include "core/document/zr1_doc.h"
#include "core/document/song_load_losses.h"

#include "core/services/document_io_services.h"
#include "core/voices/fm_voice_bank.h"
#include "doc_fixture.h"
#include "fake_app_services.h"
#include "fake_tool_smf_codec.h"
#include "smf_test_bytes.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using smfbytes::Ev;
using smfbytes::Track;

// The song files of these tests are format 1 unless a test says otherwise.
Bytes Smf(const std::vector<Bytes>& tracks, uint16_t division = 480, uint16_t format = 1)
{
    return smfbytes::Smf(tracks, division, format);
}

Bytes Cue(const std::string& text)
{
    Bytes out = {0xFF, 0x07, static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

const Bytes kEnd = {0xFF, 0x2F, 0x00};

struct Note {
    uint32_t tick;
    uint32_t end;
    int channel;
    int key;
    bool operator==(const Note& o) const
    {
        return tick == o.tick && end == o.end && channel == o.channel && key == o.key;
    }
};

std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "{" << n.tick << ".." << n.end << " ch" << n.channel << " key" << n.key << "}";
}

std::vector<Note> Notes(const CMidiEventList& list)
{
    std::vector<Note> out;
    for (const CMidiEvent* e : list)
        if (e->m_length >= 3 && (e->GetByte(0) & 0xF0) == 0x90)
            out.push_back({e->m_tick, e->GetEndTick(), e->GetByte(0) & 0x0F, e->GetByte(1)});
    return out;
}

struct ImportTest : ::testing::Test {
    ScopedFakeServices services;
    std::unique_ptr<CZR1Doc> doc;

    explicit ImportTest(ChipMode mode = chip::kZr2)
    {
        services.app.zrMode = mode;
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(mode);
    }
    int Read(const Bytes& file) { return doc->ReadSmfZR1Image(file.data(), file.size()); }
};

struct ImportZr1Test : ImportTest {
    ImportZr1Test() : ImportTest(chip::kZr1) {}
};

} // namespace

TEST_F(ImportTest, TracksOfAFormat1FileAreMergedAndNotesPaired)
{
    // Two tracks; the note-offs pair with the oldest note-on of their key,
    // and a note the track leaves sounding ends at its end of track.
    const Bytes file = Smf({
        Track({{0, {0x90, 60, 100}}, {0, {0x90, 60, 90}}, {100, {0x80, 60, 0}}, {50, {0x80, 60, 0}}, {0, kEnd}}),
        Track({{40, {0x91, 64, 100}}, {200, {0x91, 67, 100}}, {60, kEnd}}),
    });
    ASSERT_EQ(Read(file), 1);
    EXPECT_EQ(doc->GetTempo(), 120); // no tempo event
    std::vector<Note> notes = Notes(doc->GetMidiList());
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.channel, a.tick, a.key) < std::tie(b.channel, b.tick, b.key);
    });
    // The two overlapping notes of key 60 on channel 0 became one note;
    // channel 1's notes overlap by more than 20 ticks, so the earlier one
    // ends 20 ticks into the later one.
    const std::vector<Note> expected = {{0, 150, 0, 60}, {40, 260, 1, 64}, {240, 300, 1, 67}};
    EXPECT_EQ(notes, expected);
}

TEST_F(ImportTest, TempoBecomesQuarterNotesPerMinuteAndTicksPerStep)
{
    const Bytes file = Smf({Track({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                                   {0, {0xFF, 0x58, 0x04, 3, 2, 24, 8}},
                                   {0, {0x90, 60, 100}},
                                   {10, {0x80, 60, 0}},
                                   {0, kEnd}})},
                           480, 0);
    ASSERT_EQ(Read(file), 1);
    EXPECT_EQ(doc->GetTempo(), 120); // 500000 us per quarter
    EXPECT_EQ(doc->GetBeatsPerMeasure(), 3);
    bool found = false;
    for (const CMidiEvent* e : doc->GetMidiList())
        if (e->Classify() == kEventTempo) {
            found = true;
            // 500000 / 480 = 1041 microseconds per tick.
            EXPECT_EQ((e->GetByte(3) << 16) | (e->GetByte(4) << 8) | e->GetByte(5), 1041);
        }
    EXPECT_TRUE(found);
}

namespace {

// Quarter notes of key 60 + n at division 96, each a quarter long, with the
// tempo events given (tick, microseconds per quarter note) and the end of
// the track after the last note.
Bytes Quarters(int count, std::initializer_list<std::pair<uint32_t, uint32_t>> tempos = {})
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (const auto& [tick, micros] : tempos)
        events.push_back({tick, {0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)}});
    for (int n = 0; n < count; ++n) {
        events.push_back({uint32_t(96 * n), {0x90, uint8_t(60 + n), 100}});
        events.push_back({uint32_t(96 * n + 96), {0x80, uint8_t(60 + n), 0}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return Smf({smfbytes::TrackAt(events)}, 96, 0);
}

std::string WriteTemp(const std::string& name, const Bytes& file)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path;
}

} // namespace

TEST_F(ImportTest, ASongWithoutTempoIsNotFasterThanTheStandardTempo)
{
    // Four quarter notes and no tempo: every player, and chip modes 3 and 5,
    // time the last one at 1500 ms.
    const Bytes file = Quarters(4);
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        services.app.zrMode = mode;
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(mode);
        ASSERT_EQ(Read(file), 1) << mode;
        EXPECT_EQ(doc->GetTempo(), 120) << mode;
        EXPECT_FLOAT_EQ(doc->TicksToMs(3 * 96), 1500.0f) << mode;

        // The load then takes the table tempo below it, and says by how much
        // the song is longer.
        const std::string path = WriteTemp("no_tempo.mid", file);
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(mode);
        services.app.messages.clear();
        ASSERT_EQ(doc->OnOpenDocument(path), 1) << mode;
        std::remove(path.c_str());
        EXPECT_EQ(doc->GetTempo(), 115) << mode;
        EXPECT_GE(doc->TicksToMs(3 * 96), 1500.0f) << mode;
        ASSERT_EQ(services.app.messages.size(), 1u) << mode;
        EXPECT_EQ(services.app.messages[0].id, msg::kTempoAdjusted);
        EXPECT_EQ(services.app.messages[0].args[2].text, "4.3 %");
    }
}

TEST_F(ImportTest, TempoChangesThatOneTempoCannotKeepAreNamed)
{
    // 120, then 60 from tick 192, again 60 at 240 (no change), 150 from 288.
    const Bytes file = Quarters(6, {{0, 500000}, {192, 1000000}, {240, 1000000}, {288, 400000}});
    ASSERT_EQ(Read(file), 1);
    EXPECT_EQ(doc->GetTempo(), 120);
    // The load keeps them for the file written of the song, which names
    // them once against its own end.
    EXPECT_TRUE(services.app.messages.empty());
    SayLostTempoChanges(*doc, 16);
    SayLostTempoChanges(*doc, 16);
    ASSERT_EQ(services.app.messages.size(), 1u);
    const auto& m = services.app.messages[0];
    EXPECT_EQ(m.id, msg::kZr12TempoChangesLost);
    ASSERT_EQ(m.args.size(), 4u);
    EXPECT_EQ(m.args[0].number, 2);           // 60 and 150
    EXPECT_EQ(m.args[1].text, "1.000 s");     // the first change, in the file's time
    // The song ends at tick 576: at 115, the table tempo it will play at,
    // 3130 ms; in the file 1000 + 1000 + 1200 ms.
    EXPECT_EQ(m.args[2].text, "3.130 s");
    EXPECT_EQ(m.args[3].text, "3.200 s");

    // Tempo events that repeat the first lose nothing.
    services.app.messages.clear();
    doc = std::make_unique<CZR1Doc>();
    doc->SetChipMode(chip::kZr2);
    ASSERT_EQ(Read(Quarters(2, {{0, 600000}, {96, 600000}})), 1);
    EXPECT_EQ(doc->GetTempo(), 100);
    SayLostTempoChanges(*doc, 16);
    EXPECT_TRUE(services.app.messages.empty());
}

// A file plays 120 quarter notes a minute before its first tempo event. The
// song plays the tempo in force where that stands from its start: where it
// stands after tick 0 at another tempo, the 120 of the start is named among
// the tempos not kept, with the later changes, and the file's end is timed
// from it. Quarter notes of division 96; the song plays at 100, table tempo
// 99, so it ends at tick 96 n at 96 n x 60,000 / (99 x 96) ms.
TEST_F(ImportTest, TheStartAt120BeforeALaterFirstTempoIsNamedAmongTheTemposNotKept)
{
    const struct {
        const char* what;
        Bytes file;
        int tempo;   // the song's
        int message; // 0: none
        std::vector<std::string> args;
    } rows[] = {
        {"a first tempo at the second quarter note", Quarters(2, {{96, 600000}}), 100, msg::kZr12StartTempoLost,
         {"0.500 s", "1.212 s", "1.100 s"}},
        {"two tempos at that tick, the last in force", Quarters(2, {{96, 500000}, {96, 600000}}), 100,
         msg::kZr12StartTempoLost, {"0.500 s", "1.212 s", "1.100 s"}},
        {"and a later change", Quarters(3, {{96, 600000}, {192, 400000}}), 100, msg::kZr12StartTempoAndChangeLost,
         {"0.500 s", "1", "1.100 s", "1.818 s", "1.500 s"}},
        {"and two later changes", Quarters(4, {{96, 600000}, {192, 400000}, {288, 600000}}), 100,
         msg::kZr12StartTempoAndChangesLost, {"0.500 s", "2", "1.100 s", "2.424 s", "2.100 s"}},
        // A first tempo of 120 after tick 0, or one at tick 0, changes
        // nothing of the start; nor does a tempo of 120 that the last of its
        // tick replaces.
        {"a first tempo of 120 after tick 0", Quarters(2, {{96, 500000}}), 120, 0, {}},
        {"120 replaced at its tick", Quarters(2, {{96, 600000}, {96, 500000}}), 120, 0, {}},
        {"a first tempo at tick 0", Quarters(2, {{0, 600000}}), 100, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        services.app.messages.clear();
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chip::kZr2);
        ASSERT_EQ(Read(row.file), 1);
        EXPECT_EQ(doc->GetTempo(), row.tempo);
        SayLostTempoChanges(*doc, 16);
        if (row.message == 0) {
            EXPECT_TRUE(services.app.messages.empty());
            continue;
        }
        ASSERT_EQ(services.app.messages.size(), 1u);
        const auto& m = services.app.messages[0];
        EXPECT_EQ(m.id, row.message);
        std::vector<std::string> args;
        for (const auto& arg : m.args) args.push_back(arg.isText ? arg.text : std::to_string(arg.number));
        EXPECT_EQ(args, row.args);
    }
}

TEST_F(ImportTest, TheSongPlaysTheTempoInForceAtItsStartAndSaysWhenItPlaysAnother)
{
    // Tempo events of one tick: the last is in force before a note sounds.
    // Two at tick 0, in one track and across two tracks in file order.
    const Bytes twoAtZero = Quarters(4, {{0, 500000}, {0, 600000}});
    const Bytes acrossTracks =
        Smf({smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}}),
             smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}}, {0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}})},
            96, 1);
    for (const Bytes& file : {twoAtZero, acrossTracks}) {
        services.app.messages.clear();
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chip::kZr2);
        ASSERT_EQ(Read(file), 1);
        EXPECT_EQ(doc->GetTempo(), 100);
        // No tempo change is lost: nothing played at the first.
        EXPECT_TRUE(services.app.messages.empty());
    }

    // Through the load, which moves the tempo into the table: whenever the
    // song plays at another tempo than its file's, the message says so with
    // the file's own tempo and the true change of length.
    struct Case {
        uint32_t micros;
        int played;
        int message; // 0: none
        const char* tempo;
        const char* change;
    };
    const Case cases[] = {
        {600000, 99, msg::kTempoAdjusted, "100", "1.0 %"},
        {606061, 99, 0, "", ""},                              // 99.0 a minute, as near as microseconds go
        {6400000, 9, msg::kTempoAdjusted, "9.4", "4.2 %"},    // rounds to 9: slower
        {7000000, 9, msg::kTempoRaisedToTable, "8.6", "4.8 %"}, // rounds to 9: faster
        {8000000, 9, msg::kTempoRaisedToTable, "7.5", "16.7 %"},
        {16777215, 9, msg::kTempoRaisedToTable, "3.6", "60.3 %"},
        {495000, 121, msg::kTempoAdjusted, "121.2", "0.2 %"},   // rounds to 121: slower
        {497512, 121, msg::kTempoRoundedUp, "120.6", "0.3 %"},  // rounds to 121: faster
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.micros);
        for (const auto& file : {Quarters(2, {{0, c.micros}}), Quarters(2, {{0, 500000}, {0, c.micros}})}) {
            const std::string path = WriteTemp("tempo.mid", file);
            services.app.messages.clear();
            doc = std::make_unique<CZR1Doc>();
            doc->SetChipMode(chip::kZr2);
            ASSERT_EQ(doc->OnOpenDocument(path), 1);
            std::remove(path.c_str());
            EXPECT_EQ(doc->GetTempo(), c.played);
            if (!c.message) {
                EXPECT_TRUE(services.app.messages.empty());
                continue;
            }
            ASSERT_EQ(services.app.messages.size(), 1u);
            const auto& m = services.app.messages[0];
            EXPECT_EQ(m.id, c.message);
            ASSERT_EQ(m.args.size(), 3u);
            EXPECT_EQ(m.args[0].text, c.tempo);
            EXPECT_EQ(m.args[1].number, c.played);
            EXPECT_EQ(m.args[2].text, c.change);
        }
    }
}

namespace {

// The file formats' fault check, scripted: whether it names the fault of a
// refused file, and how often it was asked.
struct FaultCheck : IDocumentIoServices {
    bool names = false;
    int asked = 0;
    uint32_t ConvertSmfToToolImage(int, std::vector<uint8_t>, uint32_t&, Bytes&) override { return 0; }
    bool SaySmfFormFault(const uint8_t*, std::size_t) override
    {
        ++asked;
        return names;
    }
};

} // namespace

TEST_F(ImportTest, EveryRefusalSaysItsReason)
{
    const Bytes note = Track({{0, {0x90, 60, 100}}, {10, {0x80, 60, 0}}, {0, kEnd}});
    Bytes longTrack = Smf({note});
    longTrack[21] = 0x7F; // a track length past the file: it was cut short
    Bytes fiveByteQuantity = Smf({Bytes{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}});
    Bytes missingTrack = Smf({note});
    missingTrack[11] = 2;
    Bytes smpte = Smf({note});
    smpte[12] = 0xE7;
    smpte[13] = 0x28;
    // A chunk of another kind before the track, which the converter of the
    // other chip modes passes over.
    Bytes foreign = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xE0, 'X', 'Y', 'Z', 'W', 0, 0, 0, 0};
    const Bytes song = Smf({note});
    foreign.insert(foreign.end(), song.begin() + 14, song.end());
    // Nine deltas of 0x0FFFFFFF reach past the last tick a song holds.
    Bytes late;
    for (int i = 0; i < 9; ++i) late.insert(late.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    const Bytes pastLastTick = Smf({late, note});

    using Said = std::vector<std::pair<int, std::vector<std::string>>>;
    const struct {
        const char* what;
        Bytes file;
        Said own; // the reader's own reason; none: the fault check names it
        bool definite = false; // said without asking the fault check
    } cases[] = {
        {"empty", {}, {}},
        {"header only", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0}, {}},
        {"wrong id", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 0, 1, 0xE0}, {}},
        {"format 2", Smf({note}, 480, 2), {}},
        {"division 0", Smf({note}, 0), {}},
        {"short tempo", Smf({Track({{0, {0xFF, 0x51, 0x01, 5}}, {0, kEnd}})}), {}},
        {"data byte first", Smf({Track({{0, {60, 100}}, {0, kEnd}})}), {}},
        {"meta length past the track", Smf({Track({{0, {0xFF, 0x01, 0x40, 'a'}}})}), {}},
        {"five-byte quantity", fiveByteQuantity, {}},
        {"missing track", missingTrack, {}},
        {"track length past the file", longTrack, {}},
        // A whole chunk of another kind is no fault of the form: said as it
        // stands.
        {"a chunk where a track belongs", foreign, {{msg::kZr12SmfForeignChunk, {"1", "14", "\"XYZW\""}}}, true},
        {"SMPTE division", smpte, {{msg::kOpenSmpteTiming, {}}}, true},
        {"tempo 0", Smf({Track({{0, {0x90, 60, 100}}, {7, {0xFF, 0x51, 0x03, 0, 0, 0}}, {0, kEnd}})}),
         {{msg::kZr12SmfTempoZero, {"1", "7"}}}, true},
        {"an event past the last tick", pastLastTick,
         {{msg::kZr12SmfPastLastTick, {"1", std::to_string(22 + 8 * 7), "2415919095", "2147483647"}}}, true},
        {"STOP without START", Smf({Track({{0, {0x90, 60, 100}}, {10, Cue("STOP")}, {0, kEnd}})}),
         {{msg::kRehearsalMarkPosition, {}}}, true},
    };
    auto said = [&] {
        Said out;
        for (const auto& m : services.app.messages) {
            std::vector<std::string> args;
            for (const MsgArg& a : m.args) args.push_back(a.isText ? a.text : std::to_string(a.number));
            out.push_back({m.id, args});
        }
        return out;
    };
    FaultCheck check;
    InstallDocumentIoServices(&check);
    for (const auto& c : cases) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (named ? ", named by the fault check" : ""));
            check.names = named;
            check.asked = 0;
            services.app.messages.clear();
            doc = std::make_unique<CZR1Doc>();
            doc->SetChipMode(chip::kZr2);
            EXPECT_EQ(Read(c.file), 0);
            EXPECT_EQ(check.asked, c.definite ? 0 : 1);
            // The fault check names the fault of the form when it finds
            // one; the reader's own reason stands otherwise, and a fault it
            // cannot place is a file the reader does not read.
            const Said plain = {{msg::kZr12SmfNotRead, {}}};
            EXPECT_EQ(said(), c.definite ? c.own : named ? Said{} : c.own.empty() ? plain : c.own);
        }
    }
    // What the reader has always taken it still takes, without a word: a
    // track without an end of track whose bytes are all there, a file of no
    // track, a master volume above 127 (only the converter refuses it).
    const Bytes volume = {0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x80, 0xF7};
    for (const Bytes& file : {Smf({Track({{0, {0x90, 60, 100}}, {10, {0x80, 60, 0}}})}), Smf({}),
                              Smf({Track({{0, volume}, {0, {0x90, 60, 100}}, {10, {0x80, 60, 0}}, {0, kEnd}})})}) {
        services.app.messages.clear();
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chip::kZr2);
        EXPECT_EQ(Read(file), 1);
        EXPECT_TRUE(services.app.messages.empty());
    }

    // The load-message switch off: nothing is said, the check not asked.
    check.asked = 0;
    services.app.messages.clear();
    doc = std::make_unique<CZR1Doc>();
    doc->SetChipMode(chip::kZr2);
    doc->SetLoadMessages(0);
    EXPECT_EQ(Read(longTrack), 0);
    EXPECT_EQ(Read(smpte), 0);
    EXPECT_EQ(check.asked, 0);
    EXPECT_TRUE(services.app.messages.empty());
    InstallDocumentIoServices(nullptr);
}

TEST_F(ImportTest, ManyTracksMergeInTheSongsOrderAtACostOfLogTracks)
{
    // 32,000 tracks: each a controller that names its track, then a note,
    // at ticks that many tracks share. At one tick the tracks come in file
    // order, each with its events in file order; the work grows with the
    // events times the logarithm of the tracks, not with tracks times ticks.
    constexpr uint32_t kTracks = 32000;
    std::vector<Bytes> tracks;
    for (uint32_t t = 0; t < kTracks; ++t) {
        const uint32_t tick = (t * 7919) % 1000;
        const uint8_t channel = static_cast<uint8_t>(t % 16);
        tracks.push_back(smfbytes::TrackAt({{tick, {uint8_t(0xB0 | channel), 20, uint8_t(t % 128)}},
                                            {tick, {uint8_t(0xB0 | channel), 21, uint8_t(t / 128 % 128)}},
                                            {tick, {uint8_t(0xB0 | channel), 22, uint8_t(t / 16384)}},
                                            {tick, {uint8_t(0x90 | channel), uint8_t(t / 16 % 128), 100}},
                                            {tick + 5, {uint8_t(0x80 | channel), uint8_t(t / 16 % 128), 0}}}));
    }
    doc->SetLoadMessages(0); // the chords of the many tracks are not this test's
    ASSERT_EQ(Read(Smf(tracks, 480, 1)), 1);
    std::vector<std::pair<uint32_t, uint32_t>> order; // tick and track, as read
    uint32_t low = 0;
    for (const CMidiEvent* e : doc->GetMidiList()) {
        if ((e->GetByte(0) & 0xF0) != 0xB0) continue;
        if (e->GetByte(1) == 20) low = e->GetByte(2);
        else if (e->GetByte(1) == 21) low += e->GetByte(2) * 128u;
        else if (e->GetByte(1) == 22) order.push_back({e->m_tick, e->GetByte(2) * 16384u + low});
    }
    ASSERT_EQ(order.size(), kTracks);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    const uint64_t events = 6ull * kTracks;
    // log2 of 32,000 tracks is 15; tracks times ticks would be 32 million.
    EXPECT_LE(doc->GetLastSmfReadWork(), events * 15);
}

TEST_F(ImportTest, AHugeDeltaJumpsStraightToTheNextEvent)
{
    const Bytes file = Smf({Track({{0, {0x90, 60, 100}}, {0x0FFFFFF0, {0x80, 60, 0}}, {0, kEnd}}),
                            Track({{0x07000000, {0x91, 62, 100}}, {5, {0x81, 62, 0}}, {0, kEnd}})});
    ASSERT_EQ(Read(file), 1);
    std::vector<Note> notes = Notes(doc->GetMidiList());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (Note{0, 0x0FFFFFF0, 0, 60}));
    EXPECT_EQ(notes[1], (Note{0x07000000, 0x07000005, 1, 62}));
}

TEST_F(ImportTest, RunningStatusAndCuePoints)
{
    const Bytes file = Smf({Track({{0, Cue("START")},
                                   {0, {0x90, 60, 100}},
                                   {10, {62, 100}},        // running status
                                   {0, {0xFF, 0x01, 0x01, 'x'}},
                                   {10, {60, 0}},          // still note-on status across the text
                                   {0, {62, 0}},
                                   {100, Cue("STOP")},
                                   {0, Cue("other")},
                                   {0, kEnd}})},
                           480, 0);
    ASSERT_EQ(Read(file), 1);
    EXPECT_EQ(doc->GetMarkerPoint(8), 0);
    EXPECT_EQ(doc->GetMarkerPoint(9), 120);
    EXPECT_EQ(doc->IsPlayRangeOn(), 1);
    EXPECT_EQ(doc->GetPlayRangeEnd(), 120);
    // Running status carries over the text event; the two notes overlap by
    // no more than 20 ticks and stay as they are.
    EXPECT_EQ(Notes(doc->GetMidiList()), (std::vector<Note>{{0, 20, 0, 60}, {10, 20, 0, 62}}));
    int cues = 0;
    for (const CMidiEvent* e : doc->GetMidiList()) cues += e->GetByte(0) == 0xFF && e->GetByte(1) == 0x07;
    EXPECT_EQ(cues, 1); // only "other" is kept as an event
}

TEST_F(ImportTest, StopWithoutStartFailsWithItsMessage)
{
    const Bytes file = Smf({Track({{0, {0x90, 60, 100}}, {10, Cue("STOP")}, {0, kEnd}})}, 480, 0);
    EXPECT_EQ(Read(file), 0);
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7037});
}

TEST_F(ImportTest, CopyrightAndLyricHeaderFillTheContentsInformation)
{
    const std::string header = "KFln:KR:Title:Composer";
    Bytes text = {0xFF, 0x01, static_cast<uint8_t>(header.size())};
    text.insert(text.end(), header.begin(), header.end());
    const Bytes file = Smf({Track({{0, text}, {0, {0xFF, 0x02, 0x03, 'C', 'p', 'r'}}, {0, {0x90, 60, 1}},
                                   {5, {0x80, 60, 0}}, {0, kEnd}})},
                           480, 0);
    ASSERT_EQ(Read(file), 1);
    const CContentsInfo& info = doc->GetContentsInfo();
    EXPECT_EQ(info.GetCopyright(), "Cpr");
    EXPECT_EQ(info.GetCopyStatus(), 1);
    EXPECT_EQ(info.GetStatusByte(2), 1);
    EXPECT_EQ(info.GetTexts().GetTitle(), "Title");
    EXPECT_EQ(info.GetCodeType(), 2); // "KR"
}

TEST_F(ImportTest, LoadThroughTheDocumentIgnoresTheCaseOfTheExtension)
{
    const Bytes file = Smf({Track({{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}, {0, kEnd}})}, 480, 0);
    const std::string path = ::testing::TempDir() + "import_case.MID";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    ASSERT_EQ(doc->OnOpenDocument(path), 1);
    EXPECT_EQ(doc->GetLoadKind(), 5);
    EXPECT_EQ(doc->GetSongDivision(), 480);
    EXPECT_EQ(doc->GetTimebaseMs(), 4);
    EXPECT_EQ(doc->IsLoading(), 0);
    EXPECT_EQ(doc->IsModified(3), 2);
    EXPECT_EQ(Notes(doc->GetMidiList()).size(), 1u);
    std::remove(path.c_str());
}

TEST_F(ImportTest, RefusedExtensionsFailSilently)
{
    for (const char* name : {"song.mmf", "song.TNF", "song.mld", "song.txt", "mid"}) {
        const std::string path = ::testing::TempDir() + name;
        {
            std::ofstream out(path, std::ios::binary);
            out << "MThd";
        }
        EXPECT_EQ(doc->OnOpenDocument(path), 0) << name;
        std::remove(path.c_str());
    }
    EXPECT_TRUE(services.app.messageIds.empty());
}

// ---- the overlap step ----

TEST_F(ImportTest, RepeatedNotesOfOneKeyStayAndOverlapsOfOtherKeysFollowEachOther)
{
    auto add = [&](uint32_t tick, uint32_t end, int key) {
        const uint8_t bytes[3] = {0x90, static_cast<uint8_t>(key), 100};
        doc->EditMidiList().push_back(new CMidiEvent(tick, end, 3, bytes));
    };
    auto song = [&] {
        doc->EditMidiList().DeleteAll();
        add(0, 100, 60);
        add(50, 200, 60);   // same key struck again while it sounds
        add(300, 500, 62);
        add(310, 400, 64);  // inside the long note: it is cut 20 ticks after 310
        add(600, 700, 65);
        add(680, 800, 67);  // overlaps by exactly 20: kept apart
        add(900, 950, 69);
        add(900, 990, 69);  // same key at the same tick: one note to the later end
    };
    // The rest of the long note sounds again from the end of the short one,
    // which in turn ends 20 ticks into it.
    const std::vector<Note> others = {
        {300, 330, 0, 62}, {310, 420, 0, 64}, {400, 500, 0, 62}, {600, 700, 0, 65}, {680, 800, 0, 67}, {900, 990, 0, 69},
    };
    std::vector<Note> expected = {{0, 50, 0, 60}, {50, 200, 0, 60}};
    expected.insert(expected.end(), others.begin(), others.end());
    std::vector<Note> ties = {{0, 200, 0, 60}};
    ties.insert(ties.end(), others.begin(), others.end());
    // A loaded song's repeated note is a new note; the text score's overlap
    // of one key is a tie.
    for (const bool struckAgainIsNew : {true, false}) {
        song();
        ASSERT_EQ(doc->ResolveNoteOverlapsZR12(struckAgainIsNew), 1);
        EXPECT_EQ(Notes(doc->GetMidiList()), struckAgainIsNew ? expected : ties) << struckAgainIsNew;
    }
}

// Every note the load leaves out is noted with its tick, end and velocity,
// which the velocity line names: the song's notes for which no note of
// their channel, tick, key and velocity is kept (of several alike the
// first), whatever the other notes of their tick and key.
TEST_F(ImportTest, TheNotesTheLoadLeavesOutKeepTheirVelocities)
{
    auto add = [&](uint32_t tick, uint32_t end, int channel, int key, int velocity) {
        const uint8_t bytes[3] = {uint8_t(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
        doc->EditMidiList().push_back(new CMidiEvent(tick, end, 3, bytes));
    };
    add(0, 480, 0, 60, 30);   // a chord: 64 stays
    add(0, 480, 0, 64, 110);
    add(0, 100, 1, 70, 50);   // a unison of one velocity: one note of it stays
    add(0, 200, 1, 70, 50);
    add(300, 300, 2, 72, 5);  // on and off at one tick: it stays here (the validation names it)
    add(600, 900, 0, 62, 90); // a unison: the first stays
    add(600, 700, 0, 62, 20);
    add(600, 700, 1, 62, 20); // another channel's note of that key and velocity stays
    ASSERT_EQ(doc->FinishLoadZR12(), 1);
    using Left = std::tuple<int, uint32_t, uint32_t, int>;  // channel, tick, end, velocity
    std::vector<Left> left;
    for (const auto& [channel, notes] : doc->GetLoadLosses().notesLeftOut)
        for (const CSongLoadLosses::NoteLeftOut& n : notes) left.push_back({channel, n.tick, n.endTick, n.velocity});
    EXPECT_EQ(left, (std::vector<Left>{{0, 0, 480, 30}, {0, 600, 700, 20}, {1, 0, 100, 50}}));
}

TEST_F(ImportTest, NotesThatStartWithAnotherOfTheirChannelAreNamedWhenTheLoadLeavesThemOut)
{
    auto add = [&](uint32_t tick, uint32_t end, int channel, int key) {
        const uint8_t bytes[3] = {uint8_t(0x90 | channel), static_cast<uint8_t>(key), 100};
        doc->EditMidiList().push_back(new CMidiEvent(tick, end, 3, bytes));
    };
    auto song = [&] {
        doc->EditMidiList().DeleteAll();
        add(0, 480, 0, 60);   // a chord: one note of it stays
        add(0, 480, 0, 64);
        add(0, 480, 0, 67);
        add(0, 960, 1, 62);   // a long note and a short one: the long one
        add(0, 240, 1, 65);   // sounds again after the short one
        add(480, 480, 4, 70); // on and off at one tick: it never sounded
        add(480, 960, 4, 50);
        add(480, 960, 4, 55);
    };
    song();
    ASSERT_EQ(doc->FinishLoadZR12(), 1);
    struct Said {
        int id;
        long long channel, count;
        std::string keys;
        bool operator==(const Said&) const = default;
    };
    std::vector<Said> said;
    for (const auto& m : services.app.messages) said.push_back({m.id, m.args[0].number, m.args[1].number, m.args[2].text});
    // One note of a kind takes the message of one note. The note that never
    // sounded is no note to the chip either, and is named so.
    EXPECT_EQ(said, (std::vector<Said>{{msg::kZr12ChordNotesLeftOut, 1, 2, "60, 64"},
                                       {msg::kZr12ChordNoteLeftOut, 5, 1, "50"},
                                       {msg::kZr12EmptyNoteLeftOut, 5, 1, "70"}}));
    std::vector<Note> channel1;
    for (const Note& n : Notes(doc->GetMidiList()))
        if (n.channel == 1) channel1.push_back(n);
    EXPECT_EQ(channel1, (std::vector<Note>{{0, 260, 1, 65}, {240, 960, 1, 62}}));

    // The overlap step of the text score says nothing; ZR-1 names only its
    // four channels (it says itself that it leaves the others out).
    services.app.messages.clear();
    song();
    ASSERT_EQ(doc->ResolveNoteOverlapsZR12(), 1);
    EXPECT_TRUE(services.app.messages.empty());
    services.app.zrMode = chip::kZr1;
    doc = std::make_unique<CZR1Doc>();
    doc->SetChipMode(chip::kZr1);
    song();
    ASSERT_EQ(doc->FinishLoadZR12(), 1);
    ASSERT_EQ(services.app.messages.size(), 1u);
    EXPECT_EQ(services.app.messages[0].args[0].number, 1);
    // The other channels' wait with the song for the file that writes them.
    const CNotesLeftOut fifth = doc->GetLoadLosses().NotesOfChannel(4);
    EXPECT_EQ(fifth.count, 2);
    EXPECT_EQ(fifth.KeyList(), "50, 70");
}

// Two channels of one program in two banks the files of chip modes 1 and 2
// hold start each in its own bank: channel 1 selects the first bank, then
// program 5, channel 2 the second bank, then program 5, and each plays a
// note. The set-up's channel block, which starts the file's channels,
// holds a user bank as its LSB and a drum set as the set + 128 with program
// 13. A channel of a bank the files do not hold starts with the program of
// bank 0, and the load notes it for the line that names it.
TEST(ImportBanksTest, ChannelsOfOneProgramStartInTheirOwnBanks)
{
    const struct {
        int first, second;
        uint8_t block[2][2];  // the bank and program bytes of channels 1 and 2
        bool notHeld;
    } cases[] = {
        {0, 125, {{0, 5}, {0x85, 13}}, false},
        {0, 124, {{0, 5}, {0, 5}}, false},
        {124, 125, {{0, 5}, {0x85, 13}}, false},
        {125, 0, {{0x85, 13}, {0, 5}}, false},
        {0, 123, {{0, 5}, {0, 5}}, true},
    };
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "chip mode " << chip::NumberOf(mode) << ", banks " << c.first << " and "
                                            << c.second);
            ScopedFakeServices services;
            services.app.zrMode = mode;
            auto doc = std::make_unique<CZR1Doc>();
            doc->SetChipMode(mode);
            const Bytes file = Smf({Track({{0, {0xB0, 0, uint8_t(c.first)}},
                                           {0, {0xC0, 5}},
                                           {0, {0xB1, 0, uint8_t(c.second)}},
                                           {0, {0xC1, 5}},
                                           {10, {0x90, 60, 90}},
                                           {0, {0x91, 64, 90}},
                                           {96, {0x80, 60, 0}},
                                           {0, {0x81, 64, 0}},
                                           {0, kEnd}})},
                                   480, 0);
            const std::string path = ::testing::TempDir() + "import_banks.mid";
            {
                std::ofstream out(path, std::ios::binary);
                out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
            }
            ASSERT_EQ(doc->OnOpenDocument(path), 1);
            std::remove(path.c_str());
            EXPECT_EQ(doc->GetChannelBankMSB(0), c.first);
            EXPECT_EQ(doc->GetChannelProgram(0), 5);
            EXPECT_EQ(doc->GetChannelBankMSB(1), c.notHeld ? 0 : c.second);
            EXPECT_EQ(doc->GetChannelProgram(1), 5);
            EXPECT_EQ(doc->GetChannelVamIndex(0) == doc->GetChannelVamIndex(1), c.notHeld);
            uint8_t block[CSetupData::kChannelBlockSize];
            doc->GetSetupBlock(block, 1);
            for (int ch = 0; ch < 2; ++ch) {
                EXPECT_EQ(block[ch], c.block[ch][0]) << "channel " << ch + 1;
                EXPECT_EQ(block[16 + ch], c.block[ch][1]) << "channel " << ch + 1;
            }
            EXPECT_EQ(doc->GetLoadLosses().banksNotHeld.count(1), c.notHeld ? 1u : 0u);
        }
    }
}

// ---- the ZR-1 song file ----

namespace {

Bytes Zr1File(std::initializer_list<uint16_t> songWords, uint16_t tempoWord = 0, uint16_t channelVoices = 0x3210)
{
    Bytes out(84, 0);
    out[66] = static_cast<uint8_t>(channelVoices >> 8);
    out[67] = static_cast<uint8_t>(channelVoices);
    out[68] = static_cast<uint8_t>(tempoWord >> 8);
    out[69] = static_cast<uint8_t>(tempoWord);
    for (uint16_t w : songWords) {
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w));
    }
    return out;
}

uint16_t NoteWord(int keyCode, int octave, int channel, int duration, int gate, int modulation = 0)
{
    return static_cast<uint16_t>((octave << 14) | (keyCode << 10) | (channel << 8) | (modulation << 7) |
                                 (duration << 3) | gate);
}

} // namespace

TEST_F(ImportZr1Test, TempoWordZeroWithOption2Gives2185)
{
    const Bytes file = Zr1File({NoteWord(1, 1, 0, 9, 3)});
    ASSERT_EQ(doc->ReadZR1Image(file.data(), file.size()), 1);
    EXPECT_EQ(doc->GetTempo(), 2185);
    // Key code 1 in octave 1 is key 49; gate code 3 of a short note lasts 5
    // steps, ten ticks each at the image's own tempo (2184.75 a minute).
    EXPECT_EQ(Notes(doc->GetMidiList()), (std::vector<Note>{{0, 50, 0, 49}}));
    EXPECT_EQ(doc->GetChannelVamIndex(1), 1);
    EXPECT_EQ(doc->GetChannelVamIndex(3), 3);
}

// A voice frame holds, in its carrier's total level (second word, bits
// 9-4), the attenuation of the first volume of its channel, which the chip
// plays throughout: it comes back as the channel's volume, the loudest that
// plays at it (an attenuation no volume gives as the loudest that plays no
// louder), and the voice keeps every other bit of the frame at its own
// full level. Chip channels 1 to 4 play entries 3, 1, 2 and 0.
TEST_F(ImportZr1Test, EachChannelsAttenuationComesBackAsItsVolume)
{
    Bytes file = Zr1File({NoteWord(1, 1, 0, 9, 3), NoteWord(1, 1, 1, 9, 3)}, 0, 0x0213);
    const struct {
        int entry;
        int attenuation;
        int volume;
    } rows[] = {{3, 27, 40}, {1, 6, 100}, {2, 62, 8}, {0, 0, 127}};
    for (const auto& row : rows) {
        uint8_t* frame = file.data() + 2 + 8 * row.entry;
        const uint8_t bits[8] = {0x21, 0x97, 0xD1, 0xC4, 0x21, 0x8F, 0xCC, 0x05};
        std::copy(std::begin(bits), std::end(bits), frame);
        frame[6] = uint8_t(frame[6] | row.attenuation >> 4);
        frame[7] = uint8_t(frame[7] | (row.attenuation & 15) << 4);
    }
    ASSERT_EQ(doc->ReadZR1Image(file.data(), file.size()), 1);
    for (int channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel + 1));
        EXPECT_EQ(doc->GetChannelVolume(channel), rows[channel].volume);
        const uint8_t* voice = doc->GetVoiceAssignMap().GetZr1VoicePtr(rows[channel].entry) + CFmVoiceBank::kWordOffset;
        EXPECT_EQ(std::vector<uint8_t>(voice, voice + 8),
                  (std::vector<uint8_t>{0x21, 0x97, 0xD1, 0xC4, 0x21, 0x8F, 0xCC, 0x05}));
    }
    for (int channel = 4; channel < doc->GetUsableChannelCount(); ++channel) EXPECT_EQ(doc->GetChannelVolume(channel), 127);
}

TEST_F(ImportZr1Test, OddLengthFailsAfterTheLastWholeWord)
{
    Bytes file = Zr1File({NoteWord(1, 1, 0, 9, 3)});
    file.push_back(0x12);
    EXPECT_EQ(doc->ReadZR1Image(file.data(), file.size()), 0);
    const Bytes shortHead(83, 0);
    EXPECT_EQ(doc->ReadZR1Image(shortHead.data(), shortHead.size()), 0);
}

TEST_F(ImportZr1Test, TiedNotesOfOneKeyMergeAndCutsShortenTheSoundingNote)
{
    // A long tied note (duration 12, gate 7) followed by the same key: one
    // note. Then a cut (key code 0) shortens the note before it.
    const Bytes file = Zr1File({NoteWord(1, 1, 0, 12, 7), NoteWord(1, 1, 0, 9, 3), NoteWord(2, 1, 0, 12, 7),
                                NoteWord(0, 1, 0, 9, 0)});
    ASSERT_EQ(doc->ReadZR1Image(file.data(), file.size()), 1);
    const std::vector<Note> notes = Notes(doc->GetMidiList());
    ASSERT_EQ(notes.size(), 2u);
    // Ten ticks a step: 16 steps, then the merged note ends 5 steps later.
    EXPECT_EQ(notes[0], (Note{0, 210, 0, 49}));
    // Key code 2 from step 40 would sound 56 steps; the cut at step 56 ends
    // it 10 ticks later.
    EXPECT_EQ(notes[1], (Note{400, 570, 0, 50}));
    for (const CMidiEvent* e : doc->GetMidiList()) EXPECT_NE(e->GetMarkKind(), -1);
}

TEST_F(ImportZr1Test, ASongKeepsTheTimeOfItsStepsAtEitherLoadFactor)
{
    // Tempo word 21: a step lasts 22 / 1.7478 ms, 48 steps a quarter note
    // at 99.3 a minute. Channel 1 holds a long note across words of
    // channel 0: a tied word of no duration, then its key again 52 steps
    // later, which the tie's 56 steps still reach. Channel 0 plays notes of
    // the 3- and 9-step codes.
    const Bytes file = Zr1File({NoteWord(1, 1, 1, 11, 7),  // step 0: ch 1 key 49, tied, no duration
                                NoteWord(1, 1, 0, 2, 1),   // step 0: ch 0 key 49, 3 steps, gate 2
                                NoteWord(2, 1, 0, 6, 3),   // step 3: key 50, 9 steps, gate 5
                                NoteWord(3, 1, 0, 14, 0),  // step 12: key 51, 36 steps, gate 15
                                NoteWord(6, 1, 0, 3, 1),   // step 48: key 53, 4 steps, gate 2
                                NoteWord(1, 1, 1, 11, 6),  // step 52: ch 1 key 49 again, gate 47
                                NoteWord(5, 1, 0, 10, 6)}, // step 52: key 52, 48 steps, gate 11
                               21);
    struct Timed {
        double start, end; // ms
        int channel, key;
    };
    const double stepMs = 22 * 5000.0 / 8739;
    const std::vector<Timed> image = {{0, 52 + 47, 1, 49}, {0, 2, 0, 49},   {3, 8, 0, 50},
                                      {12, 27, 0, 51},   {48, 50, 0, 53}, {52, 63, 0, 52}};
    std::vector<uint32_t> ends[3];
    for (const int factor : {1, 2}) {
        SCOPED_TRACE(factor);
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chip::kZr1);
        doc->SetZR1LoadTempoOption(factor);
        ASSERT_EQ(doc->ReadZR1Image(file.data(), file.size()), 1);
        // x2: the image's tempo, 48 steps a quarter note; x1: twice the
        // tempo, the same music in notes twice as long.
        EXPECT_EQ(doc->GetTempo(), factor == 2 ? 99 : 199);
        const std::vector<Note> notes = Notes(doc->GetMidiList());
        ASSERT_EQ(notes.size(), image.size()) << ::testing::PrintToString(notes);
        for (const Timed& t : image) {
            const auto n = std::find_if(notes.begin(), notes.end(),
                                        [&](const Note& n) { return n.channel == t.channel && n.key == t.key; });
            ASSERT_NE(n, notes.end());
            // Within a tick (1.26 ms at 99 a minute) of the step's time.
            EXPECT_NEAR(doc->TicksToMs(int(n->tick)), t.start * stepMs, 1.3) << *n;
            EXPECT_NEAR(doc->TicksToMs(int(n->end)), t.end * stepMs, 1.3) << *n;
            ends[factor].push_back(n->end);
        }
    }
    // A quarter note of the image (48 steps) is 480 ticks at x2, as near as
    // the whole tempo lets it be; at x1 every time is twice as many ticks
    // (as near as the two whole tempos let them be).
    EXPECT_NEAR(ends[2][0] * 48.0 / 99, 480, 2);
    for (std::size_t i = 0; i < ends[1].size(); ++i) EXPECT_NEAR(ends[1][i] / (2.0 * ends[2][i]), 1.0, 0.01) << i;
}

TEST_F(ImportZr1Test, OtherChipModesDoNotReadZr1Files)
{
    services.app.zrMode = chip::kZr3;
    const Bytes file = Zr1File({NoteWord(1, 1, 0, 9, 3)});
    EXPECT_EQ(doc->ReadZR1Image(file.data(), file.size()), 0);
}

// ---- the chip-mode-3/5 import around the converter ----

namespace {

struct ScriptedDocumentIo : IDocumentIoServices {
    uint32_t result = 0;
    uint32_t flagsOut = 0;
    Bytes image = {'M', 'T', 'h', 'd'};
    std::vector<std::pair<int, uint32_t>> calls;
    uint32_t ConvertSmfToToolImage(int type, std::vector<uint8_t>, uint32_t& flags, Bytes& out) override
    {
        calls.push_back({type, flags});
        flags = flagsOut;
        out = image;
        return result;
    }
};

struct ConverterImportTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeToolSmfCodecs codecs;
    ScriptedDocumentIo io;
    std::unique_ptr<CZR1Doc> doc;

    ConverterImportTest()
    {
        services.app.zrMode = chip::kZr5;
        InstallDocumentIoServices(&io);
        doc = std::make_unique<CZR1Doc>();
    }
    ~ConverterImportTest() override { InstallDocumentIoServices(nullptr); }
};

} // namespace

TEST_F(ConverterImportTest, AMissingLibraryFailsWithoutMessage)
{
    InstallDocumentIoServices(nullptr);
    EXPECT_EQ(doc->ConvertFromSMF_ZR3Image({'M', 'T', 'h', 'd'}), 0);
    EXPECT_TRUE(services.app.reports.empty());
    EXPECT_TRUE(services.app.messageIds.empty());
    EXPECT_EQ(codecs.codecs.script.codecsMade, 0);
}

TEST_F(ConverterImportTest, ConverterErrorsAreReportedWithTheImportType)
{
    io.result = 0x80000002;
    services.app.zrMode = chip::kZr3;
    services.app.profile["Setting/ZR-3_ModeSetting"] = 2;
    EXPECT_EQ(doc->ConvertFromSMF_ZR3Image({1, 2, 3}), 0);
    ASSERT_EQ(io.calls.size(), 1u);
    EXPECT_EQ(io.calls[0].first, 7);
    EXPECT_EQ(io.calls[0].second, 0x0Bu);
    ASSERT_EQ(services.app.reports.size(), 1u);
    EXPECT_STREQ(services.app.reports[0].kind, "error");
    EXPECT_EQ(services.app.reports[0].converterType, 7);
}

TEST_F(ConverterImportTest, AnImageTheReaderRefusesFailsTheImport)
{
    io.result = 4;
    codecs.codecs.script.readResult = 0;
    bool rebuilt = false;
    codecs.codecs.script.onRead = [&](FakeToolSmfCodec&) { rebuilt = true; };
    EXPECT_EQ(doc->ConvertFromSMF_ZR3Image({1, 2, 3}), 0);
    EXPECT_EQ(io.calls[0].first, 24);
    // The reader's own failure stops the import before its result word is
    // reported or anything is taken over.
    for (const auto& r : services.app.reports) EXPECT_STRNE(r.kind, "import");
    EXPECT_TRUE(doc->GetMidiList().empty());
}

TEST_F(ConverterImportTest, ADecodedSongIsTakenOverWithTheConverterFlag)
{
    io.result = 4;
    io.flagsOut = 0x04000000;
    codecs.codecs.script.onRead = [](FakeToolSmfCodec& codec) {
        codec.AddItem(0, {0x90, 60, 100}, 480);
        codec.AddItem(0, {0x93, 64, 100}, 240);
        codec.AddItem(480, {0xFF, 0x2F, 0x00});
    };
    ASSERT_EQ(doc->ConvertFromSMF_ZR3Image({1, 2, 3}), 1);
    EXPECT_EQ(Notes(doc->GetMidiList()), (std::vector<Note>{{0, 480, 0, 60}, {0, 240, 3, 64}}));
    EXPECT_EQ(doc->ChannelHasNotes(3), 1);
    // Flag A was consumed by the rebuild: the master volume came from the
    // profile's preset.
    EXPECT_EQ(doc->GetConverterFlagA(), 0);
}

TEST_F(ImportZr1Test, AZr1FileOpensWithItsLoadKindAndTheLoadTimebase)
{
    const Bytes file = Zr1File({NoteWord(1, 1, 0, 9, 3), NoteWord(3, 1, 1, 9, 3)});
    const std::string path = ::testing::TempDir() + "import_song.ZR1";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    ASSERT_EQ(doc->OnOpenDocument(path), 1);
    EXPECT_EQ(doc->GetLoadKind(), 4);
    EXPECT_EQ(doc->GetTimebaseMs(), 4);
    EXPECT_EQ(doc->GetTimebaseOption(), 4);
    EXPECT_EQ(Notes(doc->GetMidiList()).size(), 2u);
    EXPECT_EQ(doc->GetSetup().GetChannelVolume(1), 127);
    std::remove(path.c_str());
}

// A channel starts with the voice in force at its first note as a player
// merges the tracks: at one tick the tracks in file order, each in its own
// order. A program change after the first note, at its tick too, chooses the
// voice of the notes after it.
TEST_F(ImportTest, AChannelStartsWithTheProgramBeforeItsFirstNoteInTheSongsOrder)
{
    const Bytes pc = {0xC0, 41};
    const Bytes on = {0x90, 60, 100};
    const Bytes off = {0x80, 60, 0};
    const Bytes later = {0x90, 62, 100};
    const struct {
        const char* what;
        std::vector<Bytes> tracks;
        int program;
    } rows[] = {
        {"before the note in its track", {Track({{0, pc}, {0, on}, {90, off}, {6, later}, {90, off}, {0, kEnd}})}, 41},
        {"in an earlier track", {Track({{0, pc}, {0, kEnd}}), Track({{0, on}, {90, off}, {0, kEnd}})}, 41},
        {"after the note in a later track",
         {Track({{0, on}, {90, off}, {0, kEnd}}), Track({{0, pc}, {96, later}, {90, {0x80, 62, 0}}, {0, kEnd}})}, 0},
        {"after the note in its track", {Track({{0, on}, {0, pc}, {90, off}, {6, later}, {90, {0x80, 62, 0}}, {0, kEnd}})}, 0},
    };
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(chip::NumberOf(mode)) + ": " + row.what);
            services.app.zrMode = mode;
            doc = std::make_unique<CZR1Doc>();
            doc->SetChipMode(mode);
            // A fresh load's set-up, which the song's events fill.
            ClearChannelSetup(*doc);
            ASSERT_EQ(Read(Smf(row.tracks, 96)), 1);
            EXPECT_EQ(doc->GetSetup().GetChannelProgram(0), row.program);
        }
    }
}
