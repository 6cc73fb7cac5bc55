// Nothing lost, nothing misreported: songs through the built program in
// every chip mode. One table says, per song and chip mode, the notes that
// must come out of the written file (drum keys, repeated notes), the lines
// of standard error and the exit status. ORVA/Tunlet files are read back
// through their converter library and the tool SMF reader; the ZR-1 and
// ZR-2 ORVA files through the program's own ORVA reader, which also shows
// that they last as long as their songs.
#include "app/kwt_app.h"
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/ledger_files.h"
#include "app/tests/support/orva_note_taker.h"
#include "app/tests/support/tunlet_read_back.h"
#include "core/chunks/byte_stream.h"
#include "core/tests/support/fake_app_services.h"
#include "core/tests/support/smf_test_bytes.h"
#include "formats/cnv_interface.h"
#include "formats/cnv_library.h"
#include "formats/tool_smf_codec.h"
#include "formats/orva_event_reader.h"
#include "formats/orva_reader_host.h"
#include "formats/smf_event_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using smfbytes::Bytes;
using smfbytes::TrackAt;

constexpr uint64_t kStepMs = 20; // a step of the written ORVA/Tunlet files

// A note as the written file plays it: its onset in ms, channel and key.
struct Heard {
    double ms;
    int channel;
    int key;
};

std::ostream& operator<<(std::ostream& out, const Heard& n)
{
    return out << "{" << n.ms << " ms, ch " << n.channel + 1 << ", " << n.key << "}";
}

std::vector<Heard> Sorted(std::vector<Heard> notes)
{
    std::sort(notes.begin(), notes.end(), [](const Heard& a, const Heard& b) {
        return std::tie(a.ms, a.channel, a.key) < std::tie(b.ms, b.channel, b.key);
    });
    return notes;
}

Bytes ReadBytes(const std::string& path)
{
    const std::string text = ReadAll(path);
    return Bytes(text.begin(), text.end());
}

// The note-ons of a written ".tnf" as the tool SMF reader takes them in, at
// the 20 ms step they fall on.
std::vector<Heard> TunletNotes(const std::string& path, ChipMode chipMode)
{
    std::vector<Heard> notes;
    for (const TunletNoteOn& n : TunletNoteOns(path, chipMode))
        notes.push_back({double((n.ms + kStepMs / 2) / kStepMs * kStepMs), n.channel, n.key});
    return Sorted(notes);
}

std::vector<Heard> Heards(const std::vector<CNoteTaker::Note>& notes)
{
    std::vector<Heard> heard;
    for (const CNoteTaker::Note& n : notes) heard.push_back({n.ms, n.channel, n.key});
    return heard;
}

// The lines of standard error.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(text.substr(at, next - at));
    return lines;
}

// The fixtures' tempo, 121 quarter notes a minute: a tempo the ZR-1 and
// ZR-2 play as it is. Their division is 96.
const Bytes kTempo121 = TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0x91, 0xFC}}});
constexpr double kQuarterMs = 495.868;
constexpr double kTickMs = kQuarterMs / 96;

// A track of notes at ticks: (tick, length, channel, key).
struct At {
    uint32_t tick;
    uint32_t length;
    int channel;
    int key;
};
Bytes NotesTrack(const std::vector<At>& notes)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (const At& n : notes) {
        events.push_back({n.tick, {uint8_t(0x90 | n.channel), uint8_t(n.key), 100}});
        events.push_back({n.tick + n.length, {uint8_t(0x80 | n.channel), uint8_t(n.key), 0}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return TrackAt(events);
}

// The bank, program and volume each channel of a ZR-1 or ZR-2 ".mmf" holds
// when its sequence starts, before any time passes or a note of the
// sequence sounds: channel -> {bank, program, volume}, -1 where none.
std::map<int, std::vector<int>> OrvaStart(const Bytes& f)
{
    const ledger::WrittenFile file = ledger::OrvaReadBytes(f);
    // A sequence holds four channels: sequence (channel / 4) -> the place of
    // its first note in the file's order.
    std::map<int, int> firstNote;
    for (const ledger::Written& n : file.notes) firstNote.try_emplace(n.channel / 4, n.order);
    std::map<int, std::vector<int>> start;
    for (const ledger::Message& m : file.messages) {
        const auto note = firstNote.find(m.channel / 4);
        if (m.ms != 0 || (note != firstNote.end() && note->second < m.order)) continue;
        std::vector<int>& values = start.try_emplace(m.channel, std::vector<int>{-1, -1, -1}).first->second;
        if (m.kind == ledger::Kind::kProgram) values[1] = m.value;
        else if (m.kind == ledger::Kind::kController && m.number == 0) values[0] = m.value;
        else if (m.kind == ledger::Kind::kController && m.number == 7) values[2] = m.value;
    }
    return start;
}

// A note of a written file with the voice it plays: its channel and key,
// and the bank and program in force (as the file's own codes).
struct Voiced {
    int channel;
    int key;
    int bank;
    int program;
};

std::ostream& operator<<(std::ostream& out, const Voiced& n)
{
    return out << "{ch " << n.channel + 1 << ", key " << n.key << ": bank " << n.bank << ", program " << n.program << "}";
}

// The voices the notes of a Standard MIDI File play, as a player takes them:
// a bank select waits for the channel's next program change, and a channel
// starts in bank 0 with program 0.
std::vector<Voiced> SmfNoteVoices(const Bytes& file)
{
    std::vector<Voiced> notes;
    CSmfEventMerge merge;
    if (!merge.Open(file.data(), file.size())) return notes;
    int selected[16] = {}, bank[16] = {}, program[16] = {};
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk) {
        if (!e.IsChannelMessage() || e.dataSize < 1) continue;
        const int ch = e.status & 0x0F;
        switch (e.status & 0xF0) {
        case 0xB0:
            if (e.dataSize == 2 && e.data[0] == 0) selected[ch] = e.data[1];
            break;
        case 0xC0:
            bank[ch] = selected[ch];
            program[ch] = e.data[0];
            break;
        case 0x90:
            if (e.dataSize == 2 && e.data[1] != 0) notes.push_back({ch, e.data[0], bank[ch], program[ch]});
            break;
        default:
            break;
        }
    }
    return notes;
}

// The voices the notes of a ZR-1 or ZR-2 ".mmf" play, as the bank (0x31)
// and program (0x30) codes of its sequences give them: a sequence starts
// each channel with a bank and a program code, and a later bank code waits
// for the next program code, as a bank select does. The notes are in the
// file's order.
std::vector<Voiced> OrvaNoteVoices(const Bytes& f)
{
    const ledger::WrittenFile file = ledger::OrvaReadBytes(f);
    // The notes and the bank and program codes, merged in the file's order.
    std::map<int, std::pair<const ledger::Written*, const ledger::Message*>> inOrder;
    for (const ledger::Written& n : file.notes) inOrder[n.order].first = &n;
    for (const ledger::Message& m : file.messages) inOrder[m.order].second = &m;
    std::vector<Voiced> notes;
    int selected[16] = {}, bank[16] = {}, program[16] = {};
    for (const auto& [order, event] : inOrder) {
        if (const ledger::Written* n = event.first) {
            notes.push_back({n->channel, n->key, bank[n->channel], program[n->channel]});
            continue;
        }
        const ledger::Message& m = *event.second;
        if (m.kind == ledger::Kind::kController && m.number == 0) selected[m.channel] = m.value;
        if (m.kind == ledger::Kind::kProgram) {
            bank[m.channel] = selected[m.channel];
            program[m.channel] = m.value;
        }
    }
    return notes;
}

// The voice class (code 0x31) each note of a ZR-5 ".tnf" plays on channel 1,
// in the order of its sequence: 0x00 and 0x01 are melody classes, 0x80 and
// 0x81 drum classes (the file starts a channel in class 0).
std::vector<int> TunletNoteClasses(const Bytes& d)
{
    auto be32 = [&](std::size_t at) { return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3]; };
    std::vector<int> classes;
    if (d.size() < 10) return classes;
    const std::size_t fileEnd = d.size() - 2;  // the CRC
    for (std::size_t at = 8; at + 8 <= fileEnd; at += 8 + be32(at + 4)) {
        if (std::string(d.begin() + long(at), d.begin() + long(at) + 4) != "MMMG") continue;
        const std::size_t gEnd = std::min(fileEnd, at + 8 + be32(at + 4));
        for (std::size_t sub = at + 8 + 2; sub + 8 <= gEnd; sub += 8 + be32(sub + 4)) {
            if (std::string(d.begin() + long(sub), d.begin() + long(sub) + 4) != "SEQU") continue;
            const std::size_t end = std::min(gEnd, sub + 8 + be32(sub + 4));
            int voiceClass = 0;
            std::size_t i = sub + 8;
            auto number = [&] {
                if (i < end && d[i++] >= 0x80) ++i;
            };
            while (i < end) {
                number();  // the delta
                if (i >= end) break;
                const uint8_t b = d[i];
                if (b == 0x00) {
                    const int channel = d[i + 1] >> 6, code = d[i + 1] & 0x3F;
                    if (code == 0x31 && channel == 0) voiceClass = d[i + 2];
                    i += code >= 0x30 ? 3 : 2;
                } else if (b == 0xFF) {
                    i += d[i + 1] == 0xF0 ? 3 + std::size_t(d[i + 2]) : 2;
                } else {
                    ++i;
                    number();  // the gate
                    if ((b >> 6) == 0) classes.push_back(voiceClass);
                }
            }
        }
    }
    return classes;
}

class NothingLostTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string examples = SQ_EXAMPLES_DIR;

    // The built program in a chip mode, for an installation of a contents
    // class (4: ".tnf", 2: ".mmf").
    ProgramRun RunProgram(ChipMode chipMode, int contentsClass, const std::vector<std::string>& arguments)
    {
        return RunBatchProgram(dir, chipMode, contentsClass, arguments);
    }

    std::string Song(const std::string& name, const std::vector<Bytes>& tracks)
    {
        const Bytes smf = smfbytes::Smf(tracks, 96, 1);
        WriteAll(dir.File(name), std::string(smf.begin(), smf.end()));
        return dir.File(name);
    }
};

const std::string kBankAdjusted = "sonquill: Bank Number is adjusted automatically.";

} // namespace

TEST_F(NothingLostTest, EveryChipModeWritesTheNotesItCanAndSaysWhatItCannot)
{
    // A chord, then one key struck again and again before it is let go; on
    // another channel two drum keys that overlap their next strokes.
    const std::string repeated =
        Song("repeated.mid", {kTempo121, NotesTrack({{0, 88, 0, 60}, {0, 88, 0, 64}, {0, 88, 0, 67},
                                                       {96, 100, 0, 60}, {192, 100, 0, 60}, {288, 100, 0, 60}}),
                              NotesTrack({{0, 60, 9, 38}, {48, 60, 9, 42}, {96, 60, 9, 38}, {144, 60, 9, 42}})});
    // Channels 1, 5 and 10; and channel 5 alone.
    const std::string mixed = Song("mixed.mid", {kTempo121, NotesTrack({{0, 88, 0, 60}, {96, 88, 0, 62}}),
                                                 NotesTrack({{0, 88, 4, 64}}), NotesTrack({{0, 88, 9, 38}})});
    const std::string fifth = Song("fifth.mid", {kTempo121, NotesTrack({{0, 88, 4, 60}, {96, 88, 4, 62}})});
    // Twenty drum keys on the drum channel, one stroke each: more voices
    // than a part holds in either chip (16 in ZR-5, 4 in ZR-3, the melody's
    // voice among them).
    std::vector<At> kit;
    for (int k = 0; k < 20; ++k) kit.push_back({uint32_t(24 * k), 20, 9, 35 + k});
    const std::string drumKit = Song("kit.mid", {kTempo121, NotesTrack({{0, 88, 0, 60}}), NotesTrack(kit)});
    // A note below every octave a ZR-1 voice plays, 0.5 s in.
    const std::string low = Song("low.mid", {kTempo121, NotesTrack({{0, 88, 0, 60}, {96, 88, 0, 20}})});

    auto heard = [](std::vector<At> notes) {
        std::vector<Heard> out;
        for (const At& n : notes) out.push_back({n.tick * kTickMs, n.channel, n.key});
        return Sorted(out);
    };
    const std::vector<Heard> repeatedNotes =
        heard({{0, 0, 0, 67}, {96, 0, 0, 60}, {192, 0, 0, 60}, {288, 0, 0, 60},
               {0, 0, 9, 38}, {48, 0, 9, 42}, {96, 0, 9, 38}, {144, 0, 9, 42}});
    // The melody channel and the drum channel of the kit come out.
    const std::vector<Heard> kitChannels = {{0, 0, 60}, {0, 1, 35}};
    // examples/midi/drums.mid: 120 quarter notes a minute; in class 4 the
    // drum channel is the second written.
    std::vector<Heard> drumsMid;
    for (const At& n : std::vector<At>{{0, 0, 0, 60}, {96, 0, 0, 64}, {192, 0, 0, 67}, {288, 0, 0, 72},
                                       {0, 0, 1, 36}, {96, 0, 1, 38}, {192, 0, 1, 36}, {288, 0, 1, 38}})
        drumsMid.push_back({n.tick * 500.0 / 96, n.channel, n.key});
    drumsMid = Sorted(drumsMid);

    const struct {
        const char* what;
        std::string song;
        ChipMode chipMode;
        const char* output; // its extension names the conversion
        int status;
        std::vector<Heard> notes; // of the written file (empty: none written)
        std::vector<std::string> err;
        bool anyNotes = false; // only that some notes come out, of every channel listed in `notes`
    } rows[] = {
        {"repeated notes stay in chip mode 2, and the chord's notes the channel cannot play are said", repeated, chip::kZr2,
         "out.mmf", 0, repeatedNotes,
         {"sonquill: Playing sound disagree on mobiles. - Channel 1: 2 notes of keys 60, 64 are left out. A channel "
          "of ZR-1 and ZR-2 plays one note at a time, and each of them starts with another note of its channel."}},
        {"channels 5 and 10 are left out in chip mode 1, and said so", mixed, chip::kZr1, "out.mmf", 0,
         heard({{0, 0, 0, 60}, {96, 0, 0, 62}}),
         {"sonquill: Playing sound disagree on mobiles. - These notes are left out, as ZR-1 plays channels 1 to 4 "
          "only:",
          "sonquill: Channel 5: 1 note of key 64", "sonquill: Channel 10: 1 note of key 38"}},
        // The refusal is said; what the song would have lost is not, as no
        // file is written.
        {"a chip-mode-1 song of channel 5 alone is refused", fifth, chip::kZr1, "out.mmf", CKwtApp::kBatchFailed, {},
         {"sonquill: Can not save file. - ZR-1 plays channels 1 to 4 only, and they have no note."}},
        {"a note the ZR-1 cannot play is named", low, chip::kZr1, "out.zr1", CKwtApp::kBatchFailed, {},
         {
          "sonquill: Can not convert. - Channel 1: note 20 at 0.496 s is outside the octaves its voice can play.",
          "sonquill: no ZR-1 image could be made of the song"}},
        {"every drum key of drums.mid in chip mode 5", examples + "midi/drums.mid", chip::kZr5, "out.tnf", 0, drumsMid,
         {kBankAdjusted}},
        {"drum keys past a ZR-5 part's sixteen voices are said", drumKit, chip::kZr5, "out.tnf", 0, kitChannels,
         {kBankAdjusted,
          "sonquill: Playing sound disagree on mobiles. - Channel 10: 5 notes of keys 50, 51, 52, 53, 54 are not "
          "written. Their Tunlet part holds no more voices."},
         true},
        // A ZR-3 drum note sounds at its voice's pitch: the keys past the
        // part's four voices play on the nearest key's voice (37).
        {"drum keys past a ZR-3 part's four voices play on the nearest key's voice", drumKit, chip::kZr3, "out.tnf", 0,
         kitChannels, {kBankAdjusted}, true},
    };
    for (const auto& row : rows) {
        const std::string target = dir.File(row.output);
        std::filesystem::remove(target);
        const bool tunlet = std::string(row.output).ends_with(".tnf");
        const ProgramRun run = RunProgram(row.chipMode, tunlet ? 4 : 2, {row.song, "OUTPUT:" + target});
        EXPECT_EQ(run.status, row.status) << row.what << "\n" << run.err;
        EXPECT_EQ(Lines(run.err), row.err) << row.what;
        if (row.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(target)) << row.what;
            EXPECT_EQ(run.out, "") << row.what;
            continue;
        }
        EXPECT_EQ(run.out, target + "\n") << row.what;
        if (std::string(row.output).ends_with(".zr1")) continue;
        std::vector<Heard> notes;
        double stepMs = 0;
        if (tunlet) {
            notes = TunletNotes(target, row.chipMode);
            stepMs = double(kStepMs);
        } else {
            CNoteTaker taker(ReadBytes(target));
            ASSERT_EQ(taker.Parse(), 0) << row.what;
            notes = Sorted(Heards(taker.notes));
            stepMs = 4; // the timebase the file is written with
        }
        if (row.anyNotes) {
            for (const Heard& want : row.notes)
                EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                                        [&](const Heard& n) { return n.channel == want.channel; }))
                    << row.what << ": channel " << want.channel + 1;
            continue;
        }
        ASSERT_EQ(notes.size(), row.notes.size()) << row.what << "\n" << ::testing::PrintToString(notes);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_NEAR(notes[i].ms, row.notes[i].ms, stepMs) << row.what << " " << i;
            EXPECT_EQ(notes[i].channel, row.notes[i].channel) << row.what << " " << i;
            EXPECT_EQ(notes[i].key, row.notes[i].key) << row.what << " " << i;
        }
    }
}

// A ZR-3 drum note sounds at its voice's pitch, whatever its key, and the
// library ties a note that starts while a longer note of its pitch sounds
// into that note: the notes so lost are named with their count and keys.
// Two ways to meet: a key without a voice of its own plays on the voice of
// the nearest key its part holds (a long crash, key 49, on the closed
// hi-hat's voice, key 42, over later closed hi-hats); two voices of one
// pitch (the default set's closed and open hi-hats, keys 42 and 46). A note
// that starts as the long one ends is heard and not named; in ZR-5, where
// every drum key sounds at its own pitch, nothing is lost.
TEST_F(NothingLostTest, DrumNotesTiedUnderALongerNoteOfTheirPitchAreNamed)
{
    const auto named = [](int notes, const std::string& keys) {
        return "sonquill: Playing sound disagree on mobiles. - Channel 10: " + std::to_string(notes) +
               " notes began while a note at their pitch still sounded, and were tied to it (a ZR-3 drum note sounds "
               "at the pitch of the drum voice it plays on, whatever its key). Key (notes): " + keys + ".";
    };
    // The part's four voices: the melody's, the kick's, the closed
    // hi-hat's, and the snare's (the crash then has none) or the open
    // hi-hat's. The long note (ticks 200 to 456) covers the closed hi-hats
    // of ticks 216 to 408.
    const struct {
        int longKey;
        int otherKey;
    } rows[] = {{49, 38}, {46, 36}};
    for (const auto& row : rows) {
        std::vector<At> drums = {{0, 10, 9, 36}, {48, 10, 9, row.otherKey}, {200, 256, 9, row.longKey}};
        for (uint32_t i = 0; i < 12; ++i) drums.push_back({24 + 48 * i, 10, 9, 42});
        const std::string song = Song("long.mid", {kTempo121, NotesTrack({{0, 700, 0, 60}}), NotesTrack(drums)});
        for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
            SCOPED_TRACE("key " + std::to_string(row.longKey) + ", chip mode " + std::to_string(chip::NumberOf(mode)));
            const std::string target = dir.File("long.tnf");
            std::filesystem::remove(target);
            const ProgramRun run = RunProgram(mode, 4, {song, "OUTPUT:" + target});
            ASSERT_EQ(run.status, 0) << run.err;
            const std::vector<std::string> expected =
                mode == chip::kZr3 ? std::vector<std::string>{kBankAdjusted, named(5, "42 (5)")} : std::vector<std::string>{kBankAdjusted};
            EXPECT_EQ(Lines(run.err), expected);
            // The drum channel is the second channel written.
            std::vector<double> heard;
            for (const Heard& n : TunletNotes(target, mode))
                if (n.channel == 1) heard.push_back(n.ms);
            EXPECT_EQ(heard.size(), mode == chip::kZr3 ? drums.size() - 5 : drums.size());
            for (const uint32_t tick : {216u, 264u, 312u, 360u, 408u, 456u}) {
                const bool found = std::any_of(heard.begin(), heard.end(), [&](double ms) {
                    return std::abs(ms - tick * kTickMs) <= double(kStepMs);
                });
                EXPECT_EQ(found, mode == chip::kZr5 || tick == 456u) << "tick " << tick;
            }
        }
    }
}

// A written ZR-1 or ZR-2 ".mmf" lasts as long as its song: the program's
// ORVA reader times its notes and its end within one step of the file's
// timebase, whatever the song's division.
TEST_F(NothingLostTest, AWrittenOrvaFileLastsAsLongAsItsSong)
{
    for (const uint16_t division : {96, 480}) {
        const double tickMs = kQuarterMs / division;
        const uint32_t q = division;
        std::vector<std::pair<uint32_t, Bytes>> events;
        for (uint32_t i = 0; i < 6; ++i) {
            events.push_back({i * q, {0x90, uint8_t(60 + i), 100}});
            events.push_back({i * q + q / 2, {0x80, uint8_t(60 + i), 0}});
        }
        const Bytes smf = smfbytes::Smf({kTempo121, TrackAt(events)}, division, 1);
        const std::string song = dir.File("timed.mid");
        WriteAll(song, std::string(smf.begin(), smf.end()));
        for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
            const std::string target = dir.File("timed.mmf");
            std::filesystem::remove(target);
            const ProgramRun run = RunProgram(mode, 2, {song, "OUTPUT:" + target});
            ASSERT_EQ(run.status, 0) << run.err;
            CNoteTaker taker(ReadBytes(target));
            ASSERT_EQ(taker.Parse(), 0);
            const std::vector<Heard> notes = Sorted(Heards(taker.notes));
            ASSERT_EQ(notes.size(), 6u) << "division " << division << " mode " << mode;
            for (std::size_t i = 0; i < notes.size(); ++i)
                EXPECT_NEAR(notes[i].ms, double(i * q) * tickMs, 4) << i << " division " << division << " mode " << mode;
            // Nothing of the sequence lies after the last note's start.
            EXPECT_NEAR(double(taker.endMs), 5 * q * tickMs, 4) << "division " << division << " mode " << mode;
        }
    }
}

// A ".zr1" whose words strike notes of one channel without moving on (a
// word of no steps, as a chord of several channels is written) plays them
// together: read back in chip mode 1, forty notes of one channel sound at
// once, more than the 32 at which the ".mid" export ties a note into its
// key. Their keys differ, so each is written, and nothing is named.
TEST_F(NothingLostTest, AChipMode1MidiOfAZr1ChannelStrikingFortyNotesAtOnceWritesThemAll)
{
    Bytes zr1(84, 0);
    zr1[69] = 0x60;  // the tempo word
    static constexpr int kKeyCodes[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    auto word = [&](int octave, int keyCode, int steps) {
        const unsigned w = unsigned(octave) << 14 | unsigned(keyCode) << 10 | unsigned(steps) << 3 | 7u;
        zr1.push_back(uint8_t(w >> 8));
        zr1.push_back(uint8_t(w));
    };
    for (int i = 0; i < 40; ++i) word(i / 12, kKeyCodes[i % 12], 0);
    word(3, 15, 10);  // then a note of a key not struck yet, that moves on
    const std::string song = dir.File("stacked.zr1");
    WriteAll(song, std::string(zr1.begin(), zr1.end()));
    const std::string target = dir.File("stacked.mid");
    const ProgramRun run = RunProgram(chip::kZr1, 2, {song, "OUTPUT:" + target});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Bytes file = ReadBytes(target);
    CSmfEventMerge merge;
    ASSERT_TRUE(merge.Open(file.data(), file.size()));
    CSmfEventMerge::Event e;
    int ons = 0, offs = 0;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk) {
        if (!e.IsChannelMessage() || (e.status & 0xF0) != 0x90 || e.dataSize < 2) continue;
        ++(e.data[1] ? ons : offs);
        EXPECT_EQ(e.status & 0x0F, 0);
    }
    EXPECT_EQ(ons, 41);
    EXPECT_EQ(offs, 41);
}

// A channel of chip modes 1 and 2 starts as the song has it when its first
// note starts: with the last bank select, program change and volume at or
// before it. Channels 1 and 5 set volume 0, bank 1 and program 5 at the
// start and volume 90, bank 0 and program 26 before their first note; chip
// mode 1's ".mid" starts channel 5, which the chip does not play, with that
// volume and bank too and names its program change, which it does not
// write. Channel 3 has no notes: its last program change is the one it is
// set to, and the other is named.
TEST_F(NothingLostTest, EachChannelStartsAsTheSongHasItAtItsFirstNote)
{
    std::vector<std::pair<uint32_t, Bytes>> events = {{0, {0xC2, 7}}, {20, {0xC2, 9}}};
    for (const uint8_t ch : {0, 4}) {
        const uint8_t control = uint8_t(0xB0 | ch), program = uint8_t(0xC0 | ch);
        events.insert(events.end(), {{0, {control, 0x07, 0}}, {0, {control, 0x00, 1}}, {0, {program, 5}},
                                     {10, {control, 0x07, 90}}, {10, {control, 0x00, 0}}, {10, {program, 26}}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::string song = Song("song.mid", {kTempo121, TrackAt(events), NotesTrack({{96, 48, 0, 60}, {192, 48, 0, 62},
                                                                                        {96, 48, 4, 60}, {192, 48, 4, 62}})});
    const std::string silent = "sonquill: Channel 3: 1 program change on a channel that plays no note, at 0.000 s\n";
    const std::string fifth = "sonquill: Channel 5: 1 program change at or before the channel's first note, which plays "
                              "program 0 of bank 0 instead, as the file holds no program change there, at 0.052 s\n";
    struct Output {
        ChipMode mode;
        const char* file;
        std::vector<int> channels;  // the channels that start as the song has them
        bool namesFifth;
    };
    for (const Output& output : {Output{chip::kZr1, "start.mmf", {0}, false}, Output{chip::kZr1, "start.mid", {0, 4}, true},
                                 Output{chip::kZr2, "start.mmf", {0, 4}, false}}) {
        SCOPED_TRACE(std::string("chip mode ") + std::to_string(chip::NumberOf(output.mode)) + ", " + output.file);
        const std::string target = dir.File(output.file);
        std::filesystem::remove(target);
        const ProgramRun run = RunProgram(output.mode, 2, {song, "OUTPUT:" + target});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(silent), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(fifth) != std::string::npos, output.namesFifth) << run.err;
        EXPECT_EQ(run.err.find("Channel 1: 1 program change"), std::string::npos) << run.err;
        const Bytes file = ReadBytes(target);
        // Channel -> bank, program, volume in force at its first note.
        std::map<int, std::vector<int>> started;
        if (std::string(output.file) == "start.mid") {
            CSmfEventMerge merge;
            ASSERT_TRUE(merge.Open(file.data(), file.size()));
            CSmfEventMerge::Event e;
            std::map<int, bool> played;
            while (merge.Next(e) == CSmfEventMerge::Result::kOk) {
                if (!e.IsChannelMessage() || e.dataSize < 1) continue;
                const int ch = e.status & 0x0F;
                std::vector<int>& values = started.try_emplace(ch, std::vector<int>{0, -1, -1}).first->second;
                if (played[ch]) continue;
                if ((e.status & 0xF0) == 0x90 && e.dataSize == 2 && e.data[1] != 0) played[ch] = true;
                else if ((e.status & 0xF0) == 0xB0 && e.dataSize == 2 && e.data[0] == 0) values[0] = e.data[1];
                else if ((e.status & 0xF0) == 0xC0) values[1] = e.data[0];
                else if ((e.status & 0xF0) == 0xB0 && e.dataSize == 2 && e.data[0] == 7) values[2] = e.data[1];
            }
        } else {
            for (const auto& [ch, values] : OrvaStart(file)) started[ch] = values;
        }
        for (const int ch : output.channels) {
            SCOPED_TRACE("channel " + std::to_string(ch + 1));
            // Chip mode 1's channels 5 to 16 take no program of the song's.
            const std::vector<int> expected = {0, ch < 4 || output.mode == chip::kZr2 ? 26 : -1, 90};
            EXPECT_EQ(started[ch], expected);
        }
    }
}

// A line that lists the times of thirty program changes names the first ten
// and counts the others, in English and in Chinese.
TEST_F(NothingLostTest, ALongListOfTimesNamesTenAndCountsTheOthers)
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (uint32_t i = 0; i < 30; ++i) events.push_back({20 + 4 * i, {0xC0, uint8_t(1 + i % 5)}});
    const std::string song = Song("many.mid", {kTempo121, TrackAt(events), NotesTrack({{0, 960, 0, 60}, {960, 40, 0, 62}})});
    const std::string times = "(\\d+\\.\\d{3} s, ){9}\\d+\\.\\d{3} s";
    const std::string timesZh = "(\\d+\\.\\d{3} 秒、){9}\\d+\\.\\d{3} 秒";
    const struct {
        const char* language;
        std::string line;
    } rows[] = {
        {"en", "sonquill: Channel 1: 30 program changes while a note of the channel sounds, at " + times + " and 20 more\n"},
        {"zh_CN", "sonquill: 通道 1：30 处音色切换（位于本通道的音符发音期间），位于 " + timesZh + "，另有 20 处\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        ScopedEnv language("SONQUILL_LANG", row.language);
        const ProgramRun run = RunProgram(chip::kZr2, 2, {song, "OUTPUT:" + dir.File("many.mmf")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(row.line))) << run.err;
    }
}

// A bank select takes effect at the next program change, as in MIDI: a
// channel of chip modes 1 and 2 starts with the program in force at its
// first note, in the bank selected when that program change came. A bank
// select after it, or with no program change after it, changes nothing that
// sounds and is not named; a later program change takes the bank selected
// by then. Read back, the notes of every file play the song's voices.
TEST_F(NothingLostTest, ABankSelectTakesEffectAtTheNextProgramChange)
{
    const Bytes notes = NotesTrack({{96, 48, 0, 60}, {288, 48, 0, 62}});
    auto song = [&](const std::string& name, const std::vector<std::pair<uint32_t, Bytes>>& events) {
        return Song(name, {kTempo121, TrackAt(events), notes});
    };
    // The bank and program codes of the song's first and second note: as a
    // Standard MIDI File selects them, and as an ORVA channel block starts a
    // channel (a drum set as set + 128 with program 13).
    struct Voice {
        int bank, program;
    };
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, Bytes>> events;
        Voice mid[2], orva[2];
        const char* sameZr1As;  // the song whose ".zr1" the file equals, else none
        bool zr2 = true;        // the ZR-2 ".mmf" plays it
    } rows[] = {
        {"late", {{0, {0xB0, 0, 0}}, {0, {0xC0, 5}}, {0, {0xB0, 0, 125}}}, {{0, 5}, {0, 5}}, {{0, 5}, {0, 5}}, "plain5"},
        {"after", {{0, {0xC0, 5}}, {0, {0xB0, 0, 123}}}, {{0, 5}, {0, 5}}, {{0, 5}, {0, 5}}, "plain5"},
        {"alone", {{0, {0xB0, 0, 125}}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, "plain"},
        {"before", {{0, {0xB0, 0, 125}}, {0, {0xC0, 5}}}, {{125, 5}, {125, 5}}, {{0x85, 13}, {0x85, 13}}, nullptr},
        // The bank select waits for the program change between the notes. A
        // ZR-2 file holds a bank select only directly before its program
        // change.
        {"later", {{0, {0xC0, 5}}, {0, {0xB0, 0, 125}}, {200, {0xC0, 7}}}, {{0, 5}, {125, 7}}, {{0, 5}, {125, 7}}, nullptr, false},
    };
    song("plain5.mid", {{0, {0xC0, 5}}});
    song("plain.mid", {});
    auto written = [&](const std::string& name, ChipMode mode, const std::string& output) {
        const std::string target = dir.File(name + "." + std::to_string(chip::NumberOf(mode)) + "." + output);
        std::filesystem::remove(target);
        const ProgramRun run = RunProgram(mode, 2, {dir.File(name + ".mid"), "OUTPUT:" + target});
        EXPECT_EQ(run.status, 0) << run.err;
        return std::make_pair(ReadBytes(target), run.err);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        song(std::string(row.name) + ".mid", row.events);
        for (const auto& [mode, output] : {std::pair{chip::kZr1, "mid"}, std::pair{chip::kZr1, "mmf"}, std::pair{chip::kZr2, "mmf"}}) {
            if (mode == chip::kZr2 && !row.zr2) continue;
            SCOPED_TRACE(std::string("chip mode ") + std::to_string(chip::NumberOf(mode)) + ", " + output);
            const auto [file, err] = written(row.name, mode, output);
            const bool mid = std::string(output) == "mid";
            const std::vector<Voiced> heard = mid ? SmfNoteVoices(file) : OrvaNoteVoices(file);
            ASSERT_EQ(heard.size(), 2u);
            for (int n = 0; n < 2; ++n) {
                const Voice& expected = mid ? row.mid[n] : row.orva[n];
                EXPECT_EQ(heard[n].bank, expected.bank) << heard[n];
                EXPECT_EQ(heard[n].program, expected.program) << heard[n];
            }
            // The start is the song's, and nothing is lost: nothing to say.
            EXPECT_EQ(err.find("bank"), std::string::npos) << err;
            EXPECT_EQ(err.find("program change"), std::string::npos) << err;
        }
        // A ".zr1" holds the voice its channel starts with: that of the song
        // that selects the same bank and program without the bank select
        // that changes nothing.
        if (!row.sameZr1As) continue;
        const auto [zr1, err] = written(row.name, chip::kZr1, "zr1");
        EXPECT_EQ(zr1, written(row.sameZr1As, chip::kZr1, "zr1").first);
        EXPECT_EQ(err.find("bank"), std::string::npos) << err;
    }
    // The song that selects the drum bank before the program starts with
    // another voice in a ".zr1" than bank 0's.
    EXPECT_NE(written("before", chip::kZr1, "zr1").first, written("plain5", chip::kZr1, "zr1").first);
}

// A ZR-5 Tunlet file changes a channel's voice class where the program
// change is, not at a bank select before it: notes between the two play the
// voice they started with. Channel 1 selects the drum bank after its
// program before its first note, or between its notes, and takes it with
// the program change at tick 200.
TEST_F(NothingLostTest, AZr5TunletChangesTheVoiceClassWithTheProgramChange)
{
    const Bytes notes = NotesTrack({{0, 48, 0, 60}, {96, 48, 0, 62}, {288, 48, 0, 64}});
    const struct {
        const char* name;
        uint32_t bankTick;
    } rows[] = {{"start", 0}, {"between", 60}, {"before", 190}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string song = Song(std::string(row.name) + ".mid",
                                      {kTempo121, TrackAt({{0, {0xC0, 5}}, {row.bankTick, {0xB0, 0, 125}}, {200, {0xC0, 7}}}), notes});
        const std::string target = dir.File(std::string(row.name) + ".tnf");
        std::filesystem::remove(target);
        const ProgramRun run = RunProgram(chip::kZr5, 4, {song, "OUTPUT:" + target});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<int> classes = TunletNoteClasses(ReadBytes(target));
        ASSERT_EQ(classes.size(), 3u);
        EXPECT_LT(classes[0], 0x80);
        EXPECT_LT(classes[1], 0x80);
        EXPECT_GE(classes[2], 0x80);
    }
}

// A channel that starts in a bank the files of chip modes 1 and 2 cannot
// hold is named with what the song selects and what the file starts it
// with, whatever the other channels play: channel 2 selects bank 123 and
// program 5, and starts with channel 1's voice of program 5 in bank 0, or
// with bank 0 and program 0 when channel 1 plays program 6.
TEST_F(NothingLostTest, AChannelInABankTheFilesCannotHoldIsNamedWithTheVoiceItStartsWith)
{
    const Bytes notes = NotesTrack({{10, 90, 0, 60}, {10, 90, 1, 64}});
    const struct {
        int firstProgram;  // channel 1's
        int starts;        // channel 2's program in the file
    } rows[] = {{5, 5}, {6, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE("channel 1 plays program " + std::to_string(row.firstProgram));
        const std::string song =
            Song("banks.mid", {kTempo121, TrackAt({{0, {0xC0, uint8_t(row.firstProgram)}}, {0, {0xB1, 0, 123}}, {0, {0xC1, 5}}}),
                               notes});
        const std::string line =
            "Channel 2: bank 123, program 5; the file starts it with bank 0, program " + std::to_string(row.starts);
        for (const auto& [mode, output] : {std::pair{chip::kZr1, "mid"}, std::pair{chip::kZr1, "mmf"},
                                           std::pair{chip::kZr1, "zr1"}, std::pair{chip::kZr2, "mmf"}}) {
            SCOPED_TRACE(std::string("chip mode ") + std::to_string(chip::NumberOf(mode)) + ", " + output);
            const std::string target = dir.File(std::string("out.") + output);
            std::filesystem::remove(target);
            const ProgramRun run = RunProgram(mode, 2, {song, "OUTPUT:" + target});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(SaidOnce(run.err, {"Playing sound disagree on mobiles. - The files of chip modes ZR-1 and ZR-2 hold "
                                           "banks 0, 124 and 125 only. These channels start with another voice than the "
                                           "bank and program the song selects:",
                                           line}))
                << run.err;
            if (std::string(output) == "zr1") continue;  // its voices are records, not banks
            // What the line says the channel starts with is what it plays.
            const Bytes file = ReadBytes(target);
            const std::vector<Voiced> heard = std::string(output) == "mid" ? SmfNoteVoices(file) : OrvaNoteVoices(file);
            const auto second = std::find_if(heard.begin(), heard.end(), [](const Voiced& n) { return n.channel == 1; });
            ASSERT_NE(second, heard.end());
            EXPECT_EQ(second->bank, 0) << *second;
            EXPECT_EQ(second->program, row.starts) << *second;
        }
    }

    ScopedEnv language("SONQUILL_LANG", "zh_CN");
    const std::string song =
        Song("banks.mid", {kTempo121, TrackAt({{0, {0xC0, 5}}, {0, {0xB1, 0, 123}}, {0, {0xC1, 5}}}), notes});
    const ProgramRun run = RunProgram(chip::kZr2, 2, {song, "OUTPUT:" + dir.File("banks.mmf")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SaidOnce(run.err, {"在手机上播放的声音会不一致。 - 芯片模式 ZR-1 和 ZR-2 的文件只包含音色库 0、124 和 125。"
                                   "以下通道开始时的音色不是歌曲选择的音色库和音色：",
                                   "通道 2：音色库 123、音色 5；文件以音色库 0、音色 5 开始该通道"}))
        << run.err;
}

// A bank select written at its program change's tick, before it (as
// sequencers write a voice change), is the bank that program change takes,
// in every file of chip modes 1 and 2: a switch to bank 124, to the drum
// bank and back to a melody program. A bank select between two notes waits
// for the program change after them, which a ZR-2 file writes it directly
// before. Read back, each note plays the song's bank and program (the ORVA
// files' codes: a channel starts with its block's, a later bank select is
// written as it stands). A ".zr1" plays the voice each channel starts with
// and names the later program changes it does not write.
TEST_F(NothingLostTest, ABankSwitchInTheMiddleOfASongPlaysTheSongsVoiceInEveryFile)
{
    const Bytes notes = NotesTrack({{0, 96, 0, 60}, {150, 40, 0, 62}, {192, 96, 0, 64}, {384, 96, 0, 65}});
    struct Voice {
        int bank, program;
    };
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, Bytes>> events;
        Voice voices[4];  // of the four notes
        const char* zr1Line;
    } rows[] = {
        {"bank 124 and program 9 at tick 192",
         {{0, {0xC0, 3}}, {192, {0xB0, 0, 124}}, {192, {0xB0, 0x20, 0}}, {192, {0xC0, 9}}},
         {{0, 3}, {0, 3}, {124, 9}, {124, 9}}, "Channel 1: 1 program change, at 0.992 s"},
        {"to the drum bank at 192 and back at 384",
         {{0, {0xC0, 3}}, {192, {0xB0, 0, 125}}, {192, {0xC0, 9}}, {384, {0xB0, 0, 0}}, {384, {0xC0, 7}}},
         {{0, 3}, {0, 3}, {125, 9}, {0, 7}}, "Channel 1: 2 program changes, at 0.992 s, 1.984 s"},
        {"a drum bank select between two notes, its program change at 192",
         {{0, {0xC0, 3}}, {100, {0xB0, 0, 125}}, {192, {0xC0, 12}}},
         {{0, 3}, {0, 3}, {125, 12}, {125, 12}}, "Channel 1: 1 program change, at 0.992 s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string song = Song("switch.mid", {kTempo121, TrackAt(row.events), notes});
        for (const auto& [mode, output] : {std::pair{chip::kZr1, "mid"}, std::pair{chip::kZr1, "mmf"},
                                           std::pair{chip::kZr2, "mmf"}, std::pair{chip::kZr1, "zr1"}}) {
            SCOPED_TRACE(std::string("chip mode ") + std::to_string(chip::NumberOf(mode)) + ", " + output);
            const std::string target = dir.File(std::string("switch.out.") + output);
            std::filesystem::remove(target);
            const ProgramRun run = RunProgram(mode, 2, {song, "OUTPUT:" + target});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err.find("bank"), std::string::npos) << run.err;
            if (std::string(output) == "zr1") {
                EXPECT_NE(run.err.find(row.zr1Line), std::string::npos) << run.err;
                continue;
            }
            EXPECT_EQ(run.err.find("program change"), std::string::npos) << run.err;
            const Bytes file = ReadBytes(target);
            const std::vector<Voiced> heard = std::string(output) == "mid" ? SmfNoteVoices(file) : OrvaNoteVoices(file);
            ASSERT_EQ(heard.size(), 4u);
            for (int n = 0; n < 4; ++n) {
                EXPECT_EQ(heard[n].bank, row.voices[n].bank) << heard[n];
                EXPECT_EQ(heard[n].program, row.voices[n].program) << heard[n];
            }
        }
    }
}

// A later program change whose bank the files cannot hold is named by every
// file that writes it, with its channel, time and what the file plays, which
// is what the notes read back play; a ".zr1" writes no later program change
// and names it as such. The times are the song's: at 120.94 quarter notes a
// minute the file's 121 differ by less than the tenth of a percent a line
// shows. In English and in Chinese.
TEST_F(NothingLostTest, ALaterProgramChangeInABankTheFilesCannotHoldIsNamed)
{
    const std::string song = Song("later.mid", {kTempo121, TrackAt({{0, {0xB0, 0, 123}}, {0, {0xC0, 5}}, {192, {0xC0, 7}}}),
                                                NotesTrack({{0, 96, 0, 60}, {192, 96, 0, 62}})});
    const std::vector<std::string> en = {"Playing sound disagree on mobiles. - The files of chip modes ZR-1 and ZR-2 hold banks "
                                         "0, 124 and 125 only. These program changes play another voice than the bank and "
                                         "program the song selects:",
                                         "Channel 1: bank 123, program 7, at 0.992 s; the file plays bank 0, program 7"};
    for (const auto& [mode, output] : {std::pair{chip::kZr1, "mid"}, std::pair{chip::kZr1, "mmf"},
                                       std::pair{chip::kZr2, "mmf"}, std::pair{chip::kZr1, "zr1"}}) {
        SCOPED_TRACE(std::string("chip mode ") + std::to_string(chip::NumberOf(mode)) + ", " + output);
        const std::string target = dir.File(std::string("later.out.") + output);
        std::filesystem::remove(target);
        const ProgramRun run = RunProgram(mode, 2, {song, "OUTPUT:" + target});
        ASSERT_EQ(run.status, 0) << run.err;
        if (std::string(output) == "zr1") {
            EXPECT_EQ(run.err.find("These program changes play another voice"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("Channel 1: 1 program change, at 0.992 s\n"), std::string::npos) << run.err;
            continue;
        }
        EXPECT_TRUE(SaidOnce(run.err, en)) << run.err;
        const Bytes file = ReadBytes(target);
        const std::vector<Voiced> heard = std::string(output) == "mid" ? SmfNoteVoices(file) : OrvaNoteVoices(file);
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[1].bank, 0) << heard[1];
        EXPECT_EQ(heard[1].program, 7) << heard[1];
    }

    ScopedEnv language("SONQUILL_LANG", "zh_CN");
    const ProgramRun run = RunProgram(chip::kZr2, 2, {song, "OUTPUT:" + dir.File("later.mmf")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SaidOnce(run.err, {"在手机上播放的声音会不一致。 - 芯片模式 ZR-1 和 ZR-2 的文件只包含音色库 0、124 和 125。"
                                   "以下音色切换播放的音色不是歌曲选择的音色库和音色：",
                                   "通道 1：音色库 123、音色 7，位于 0.992 秒；文件播放音色库 0、音色 7"}))
        << run.err;
}

// The program-change lines of chip modes 1 and 2 give the song's time of
// each program change, where a user finds it, and the file's beside it
// where the file plays the song at another tempo: the song slows from 121
// to 60 quarter notes a minute at tick 96, which the files do not keep. A
// program change at 192 while a note sounds is left out (said at the load);
// the one at 300 between the notes is not written to a ".zr1".
TEST_F(NothingLostTest, ProgramChangeLinesGiveTheSongsTimeAndTheFilesBesideIt)
{
    const Bytes tempi = TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0x91, 0xFC}}, {96, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}});
    const std::string song = Song("slower.mid", {tempi, TrackAt({{192, {0xC0, 5}}, {300, {0xC0, 7}}}),
                                                 NotesTrack({{0, 288, 0, 60}, {384, 96, 0, 62}})});
    const struct {
        const char* language;
        std::string whileSounding, notWritten;
    } rows[] = {
        {"en", "Channel 1: 1 program change while a note of the channel sounds, at 1.496 s (0.992 s in the file)\n",
         "Channel 1: 1 program change, at 2.621 s (1.550 s in the file)\n"},
        {"zh_CN", "通道 1：1 处音色切换（位于本通道的音符发音期间），位于 1.496 秒（文件中为 0.992 秒）\n",
         "通道 1：1 处音色切换，位于 2.621 秒（文件中为 1.550 秒）\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        ScopedEnv language("SONQUILL_LANG", row.language);
        const ProgramRun run = RunProgram(chip::kZr1, 2, {song, "OUTPUT:" + dir.File("slower.zr1")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(row.whileSounding), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(row.notWritten), std::string::npos) << run.err;
    }
}

// Chip mode 1's ".mid" starts channels 5 to 16 with no program change: the
// program change a channel starts with there is named as playing program 0
// of bank 0 instead, unless that is the song's voice there.
TEST_F(NothingLostTest, AChannelTheChipDoesNotPlayIsNotNamedWhenItsVoiceIsProgram0OfBank0)
{
    const Bytes notes = NotesTrack({{96, 48, 4, 60}});
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, Bytes>> events;
        bool named;
    } rows[] = {
        {"program 0", {{0, {0xC4, 0}}}, false},
        {"bank 0, program 0", {{0, {0xB4, 0, 0}}, {0, {0xB4, 0x20, 0}}, {0, {0xC4, 0}}}, false},
        {"bank 0 after program 0 of bank 5", {{0, {0xB4, 0, 5}}, {0, {0xC4, 0}}, {0, {0xB4, 0, 0}}}, true},
        {"program 1", {{0, {0xC4, 1}}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string song = Song("fifth.mid", {kTempo121, TrackAt(row.events), notes});
        const ProgramRun run = RunProgram(chip::kZr1, 2, {song, "OUTPUT:" + dir.File("fifth.out.mid")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("Channel 5: 1 program change at or before the channel's first note") != std::string::npos,
                  row.named)
            << run.err;
    }
}

// The files of chip modes 1 and 2 (the ZR-1 and ZR-2 ".mmf", the ".zr1")
// hold no velocity: each is the file of the same song with every note at
// velocity 100, and a ".zr1" read back plays every note at 100. Each
// channel the file holds with a note of another velocity is named with the
// lowest and highest velocity of its notes, in English and Chinese; the
// chip-mode-1 ".mid" keeps every velocity and names none.
TEST_F(NothingLostTest, AFileOfNoVelocityNamesEveryChannelOfOtherVelocities)
{
    // Per channel the velocities of its notes, one after another: soft,
    // loud, the read-back velocity, several; and channel 5, which ZR-1
    // files leave out.
    const std::map<int, std::vector<int>> velocities = {{0, {35, 35}}, {1, {120}}, {2, {100, 100}}, {3, {20, 100, 127}}, {4, {50}}};
    auto songOf = [&](const std::string& name, bool asSaid) {
        std::vector<std::pair<uint32_t, Bytes>> events;
        for (const auto& [channel, ofChannel] : velocities)
            for (std::size_t n = 0; n < ofChannel.size(); ++n) {
                const uint32_t tick = 96 * uint32_t(n);
                const auto key = uint8_t(60 + n);
                events.push_back({tick, {uint8_t(0x90 | channel), key, uint8_t(asSaid ? ofChannel[n] : 100)}});
                events.push_back({tick + 48, {uint8_t(0x80 | channel), key, 0}});
            }
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return Song(name, {kTempo121, TrackAt(events)});
    };
    const std::string song = songOf("velocities.mid", true);
    const std::string flat = songOf("at100.mid", false);
    // The lines the channels a file holds are named with.
    auto named = [&](int channels, bool chinese) {
        std::vector<std::string> lines = {
            chinese ? "在手机上播放的声音会不一致。 - 芯片模式 ZR-1 和 ZR-2 的文件不包含力度：无论音符的力度如何，它都以其通道的音量"
                      "和表情所给出的响度播放；读回 ZR-1 文件（.zr1）时，每个音符的力度都是 100。以下通道有力度不是 100 的音符（括号内"
                      "为其在歌曲中的力度）："
                    : "Playing sound disagree on mobiles. - The files of chip modes ZR-1 and ZR-2 hold no velocity: a note plays "
                      "at the loudness its channel's volume and expression give, whatever its velocity, and a ZR-1 file (.zr1) "
                      "read back gives every note velocity 100. These channels have notes of other velocities than 100 (their "
                      "velocities in the song):"};
        for (const auto& [channel, ofChannel] : velocities) {
            if (channel >= channels) continue;
            const auto [lowest, highest] = std::minmax_element(ofChannel.begin(), ofChannel.end());
            if (*lowest == 100 && *highest == 100) continue;
            std::string line = (chinese ? "通道 " : "Channel ") + std::to_string(channel + 1) + (chinese ? "（" : " (") +
                               std::to_string(*lowest);
            if (*highest != *lowest) line += (chinese ? " 至 " : " to ") + std::to_string(*highest);
            lines.push_back(line + (chinese ? "）" : ")"));
        }
        return lines;
    };
    const std::string heading = "hold no velocity";
    struct Output {
        ChipMode mode;
        const char* extension;
        int channels;  // the channels the file holds; 0: it holds velocities
    };
    for (const Output& output : {Output{chip::kZr1, "mmf", 4}, Output{chip::kZr1, "zr1", 4}, Output{chip::kZr2, "mmf", 16},
                                 Output{chip::kZr1, "mid", 0}}) {
        SCOPED_TRACE(std::string("chip mode ") + std::to_string(chip::NumberOf(output.mode)) + ", " + output.extension);
        const std::string target = dir.File(std::string("out.") + output.extension);
        const std::string flatTarget = dir.File(std::string("flat.") + output.extension);
        for (const std::string& file : {target, flatTarget}) std::filesystem::remove(file);
        const ProgramRun run = RunProgram(output.mode, 2, {song, "OUTPUT:" + target});
        ASSERT_EQ(run.status, 0) << run.err;
        if (output.channels == 0) {
            EXPECT_EQ(run.err.find(heading), std::string::npos) << run.err;
            // The velocities of the song's notes, channel by channel.
            std::map<int, std::vector<int>> kept;
            CSmfEventMerge merge;
            const Bytes file = ReadBytes(target);
            ASSERT_TRUE(merge.Open(file.data(), file.size()));
            CSmfEventMerge::Event e;
            while (merge.Next(e) == CSmfEventMerge::Result::kOk)
                if ((e.status & 0xF0) == 0x90 && e.dataSize == 2 && e.data[1] != 0) kept[e.status & 0x0F].push_back(e.data[1]);
            EXPECT_EQ(kept, velocities);
            continue;
        }
        ASSERT_EQ(RunProgram(output.mode, 2, {flat, "OUTPUT:" + flatTarget}).status, 0);
        EXPECT_EQ(ReadBytes(target), ReadBytes(flatTarget)) << "the file holds a velocity";
        EXPECT_TRUE(SaidOnce(run.err, named(output.channels, false))) << run.err;
        ScopedEnv chinese("SONQUILL_LANG", "zh_CN");
        const ProgramRun inChinese = RunProgram(output.mode, 2, {song, "OUTPUT:" + target});
        ASSERT_EQ(inChinese.status, 0) << inChinese.err;
        EXPECT_TRUE(SaidOnce(inChinese.err, named(output.channels, true))) << inChinese.err;
    }

    // Read back, a ".zr1" plays every note at velocity 100: the Standard
    // MIDI File made of it holds 100 on every note.
    const std::string zr1 = dir.File("out.zr1");
    const std::string back = dir.File("back.mid");
    std::filesystem::remove(back);
    ASSERT_EQ(RunProgram(chip::kZr1, 2, {zr1, "OUTPUT:" + back}).status, 0);
    CSmfEventMerge merge;
    const Bytes file = ReadBytes(back);
    ASSERT_TRUE(merge.Open(file.data(), file.size()));
    CSmfEventMerge::Event e;
    int notes = 0;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk)
        if ((e.status & 0xF0) == 0x90 && e.dataSize == 2 && e.data[1] != 0) {
            ++notes;
            EXPECT_EQ(e.data[1], 100);
        }
    EXPECT_GT(notes, 0);
}
