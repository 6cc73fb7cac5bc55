// The voices of a Tunlet part, through the built program in chip modes 3
// and 5: a drum channel with more keys than its part has voices leaves every
// other channel its voice, a drum note whose key has no voice of its own
// still plays, and every note-on that is not written is named on standard
// error. The written ".tnf" is read back through its converter library.
#include "app/kwt_app.h"
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/tunlet_read_back.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

// The helpers are the fixture's members: a unity build compiles this file
// together with other tests whose file-scope helpers have the same names.
class TunletPartVoicesTest : public ::testing::Test {
protected:
    using Bytes = smfbytes::Bytes;

    // 120 quarter notes a minute at division 96.
    static constexpr uint32_t kQuarter = 96;
    static constexpr uint32_t kBar = 4 * kQuarter;
    static Bytes TempoTrack() { return smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}}); }

    // Note-ons (and their note-offs) at ticks: (tick, channel 0-15, key),
    // each lasting most of a quarter note.
    struct At {
        uint32_t tick;
        int channel;
        int key;
    };
    static Bytes NotesTrack(const std::vector<At>& notes)
    {
        std::vector<std::pair<uint32_t, Bytes>> events;
        for (const At& n : notes) {
            events.push_back({n.tick, {uint8_t(0x90 | n.channel), uint8_t(n.key), 100}});
            events.push_back({n.tick + kQuarter - 6, {uint8_t(0x80 | n.channel), uint8_t(n.key), 0}});
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return smfbytes::TrackAt(events);
    }
    // One key a quarter note on the drum channel (channel 10) for four bars
    // from the start, the keys taken in turn.
    static Bytes DrumTrack(const std::vector<int>& keys)
    {
        std::vector<At> notes;
        for (uint32_t i = 0; i < 16; ++i) notes.push_back({i * kQuarter, 9, keys[i % keys.size()]});
        return NotesTrack(notes);
    }
    // Eight quarter notes rising from `key` on the channel, from bar 2.
    static Bytes MelodyTrack(int channel, int key)
    {
        std::vector<At> notes;
        for (uint32_t i = 0; i < 8; ++i) notes.push_back({kBar + i * kQuarter, channel, key + int(i)});
        return NotesTrack(notes);
    }

    static std::vector<std::string> ErrLines(const std::string& text)
    {
        std::vector<std::string> lines;
        for (std::size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
            lines.push_back(text.substr(at, next - at));
        return lines;
    }
    // The note-ons that lines of standard error name as not written.
    static int NamedLosses(const std::string& err)
    {
        static const std::regex kLoss("Channel [0-9]+: ([0-9]+) notes of (drum )?keys? ");
        int named = 0;
        for (const std::string& line : ErrLines(err)) {
            std::smatch m;
            if (std::regex_search(line, m, kLoss)) named += std::stoi(m[1]);
        }
        return named;
    }

    static inline const std::string kBankAdjustedLine = "sonquill: Bank Number is adjusted automatically.";
    static inline const std::string kProgramOnSoundingLine =
        "sonquill: Can not convert. - Program Change is specified at the timing of sounding notes.";

    TempDir dir;

    // The built program in a chip mode, for an installation of contents
    // class 4 (".tnf").
    ProgramRun Run(ChipMode chipMode, const std::vector<std::string>& arguments)
    {
        return RunBatchProgram(dir, chipMode, 4, arguments);
    }

    std::string Song(const std::string& name, const std::vector<Bytes>& tracks)
    {
        const Bytes smf = smfbytes::Smf(tracks, 96, 1);
        WriteAll(dir.File(name), std::string(smf.begin(), smf.end()));
        return dir.File(name);
    }
};

TEST_F(TunletPartVoicesTest, EveryChannelKeepsAVoiceAndEveryLeftOutNoteIsNamed)
{
    // Four drum keys on channel 10 from the start; melodies on channels 11
    // and 12 from bar 2, or on channels 1 to 3.
    const std::vector<int> kit = {36, 42, 38, 46};
    const std::string later =
        Song("later.mid", {TempoTrack(), DrumTrack(kit), MelodyTrack(10, 60), MelodyTrack(11, 67)});
    const std::string lower =
        Song("lower.mid", {TempoTrack(), DrumTrack(kit), MelodyTrack(0, 60), MelodyTrack(1, 67), MelodyTrack(2, 72)});
    // Key 28 beside key 36 on the drum channel, and a melody.
    const std::string key28 = Song("key28.mid", {TempoTrack(), DrumTrack({36, 28}), MelodyTrack(0, 60)});
    // Channels 10 and 11 play the user drum kit 0, each keys 36 and 38.
    const std::string sharedKit =
        Song("shared.mid", {TempoTrack(),
                            smfbytes::TrackAt({{0, {0xB9, 0x00, 0x7B}}, {0, {0xC9, 0}}, {0, {0xBA, 0x00, 0x7B}},
                                               {0, {0xCA, 0}}}),
                            NotesTrack({{0, 9, 36}, {kQuarter, 9, 38}, {2 * kQuarter, 10, 36}, {3 * kQuarter, 10, 38}})});

    const struct {
        const char* what;
        std::string song;
        ChipMode chipMode;
        int notesInSong;
        std::map<int, int> written; // note-ons per channel of the file
        std::vector<std::string> err;
    } rows[] = {
        // Before, the drum keys took the part's four voices in chip mode 3
        // and the melodies were lost.
        {"drums on 10, melodies on 11 and 12 later, chip mode 3", later, chip::kZr3, 32, {{0, 16}, {1, 8}, {2, 8}},
         {kBankAdjustedLine}},
        {"drums on 10, melodies on 11 and 12 later, chip mode 5", later, chip::kZr5, 32, {{0, 16}, {1, 8}, {2, 8}},
         {kBankAdjustedLine}},
        // The melodies take three voices: key 36 has the fourth, and the
        // other keys play on it.
        {"melodies on 1 to 3, drums on 10, chip mode 3", lower, chip::kZr3, 40, {{0, 8}, {1, 8}, {2, 8}, {3, 16}},
         {kBankAdjustedLine}},
        {"drum key 28, chip mode 3", key28, chip::kZr3, 24, {{0, 8}, {1, 16}}, {kBankAdjustedLine}},
        // Before, channel 11's key 38, whose voice channel 10 brought into
        // the part, was lost in chip mode 3.
        {"two drum channels of one kit, chip mode 3", sharedKit, chip::kZr3, 4, {{0, 2}, {1, 2}}, {}},
        {"two drum channels of one kit, chip mode 5", sharedKit, chip::kZr5, 4, {{0, 2}, {1, 2}}, {}},
        {"drum key 28, chip mode 5", key28, chip::kZr5, 24, {{0, 8}, {1, 8}},
         {kBankAdjustedLine, "sonquill: Playing sound disagree on mobiles. - Channel 10: 8 notes of drum key 28 "
                             "are not written. A ZR-5 Tunlet plays drum keys 35 to 81 only."}},
    };
    for (const auto& row : rows) {
        const std::string target = dir.File("out.tnf");
        std::filesystem::remove(target);
        const ProgramRun run = Run(row.chipMode, {row.song, "OUTPUT:" + target});
        ASSERT_EQ(run.status, 0) << row.what << "\n" << run.err;
        EXPECT_EQ(ErrLines(run.err), row.err) << row.what;
        std::map<int, int> written;
        int total = 0;
        for (const TunletNoteOn& n : TunletNoteOns(target, row.chipMode)) {
            ++written[n.channel];
            ++total;
        }
        EXPECT_EQ(written, row.written) << row.what;
        // No note-on goes without being written or named.
        EXPECT_EQ(total + NamedLosses(run.err), row.notesInSong) << row.what << "\n" << run.err;
    }
}

// A program change over a sounding note refuses the song once, whatever the
// output: the import does not say it before the conversion does.
TEST_F(TunletPartVoicesTest, AProgramChangeOverASoundingNoteIsSaidOnce)
{
    const std::string song =
        Song("change.mid", {TempoTrack(), smfbytes::TrackAt({{0, {0xC0, 5}},
                                                  {0, {0x90, 60, 100}},
                                                  {48, {0xC0, 7}},
                                                  {96, {0x80, 60, 0}},
                                                  {96, {0x90, 62, 100}},
                                                  {192, {0x80, 62, 0}}})});
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        for (const char* output : {"out.tnf", "out.mid"}) {
            const ProgramRun run = Run(mode, {song, "OUTPUT:" + dir.File(output)});
            EXPECT_EQ(run.status, CKwtApp::kBatchFailed) << mode << " " << output << "\n" << run.err;
            const std::vector<std::string> lines = ErrLines(run.err);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), kProgramOnSoundingLine), 1)
                << mode << " " << output << "\n" << run.err;
        }
    }
}

// The library ties a note into an older note of its pitch by its own 20 ms
// steps, not by ticks: a ZR-3 drum note that starts in the step its pitch's
// older note ends in is struck; its note-offs, its notes without length and
// its one note-on of a channel at a time it takes by ticks. Keys 46 and 42
// sound on one pitch in the ZR-3 drum set; a kick follows (or comes a tick
// after 46). Division 480, 500,000 microseconds a
// quarter note (a step is 19.2 ticks), or four times faster from tick 96
// (a step 100000 microseconds in). Judged by the notes the file plays: each
// note-on of the song is played or named, never both.
TEST_F(TunletPartVoicesTest, ADrumNoteIsNamedAsTiedOnlyWhenTheFileLeavesItOut)
{
    using Events = std::vector<std::pair<uint32_t, Bytes>>;
    const Bytes slow = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    const Bytes fast = {0xFF, 0x51, 0x03, 0x01, 0xE8, 0x48};
    const struct {
        const char* what;
        bool faster;  // from tick 96
        uint32_t end46;
        uint32_t on42;
        uint32_t off42;
        int played;
        uint32_t kick = 400;
    } rows[] = {
        {"42 a tick before 46 ends, both in step 5: struck", false, 100, 99, 150, 3},
        {"42 in step 4, 46 ends in step 5: tied", false, 100, 80, 150, 2},
        {"42 a tick after 46 ends, in its step: struck", false, 100, 101, 150, 3},
        {"faster from tick 96: 42 fifty ticks before 46 ends, both in step 6: struck", true, 200, 150, 260, 3},
        {"faster from tick 96: 42 in step 5, 46 ends in step 6: tied", true, 200, 110, 260, 2},
        // Its note-off pairs with its own key's note-on, not with 46's.
        {"42 without length while 46 sounds: not played", false, 100, 50, 50, 2},
        // One note-on of the channel a tick, not a step.
        {"the kick a tick after 46, in its step: struck", false, 100, 101, 150, 3, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Events tempo = {{0, slow}};
        if (row.faster) tempo.push_back({96, fast});
        Events notes = {{0, {0x99, 46, 100}},         {row.end46, {0x89, 46, 0}}, {row.on42, {0x99, 42, 100}},
                        {row.off42, {0x89, 42, 0}}, {row.kick, {0x99, 36, 100}}, {row.kick + 80, {0x89, 36, 0}}};
        std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const Bytes smf = smfbytes::Smf({smfbytes::TrackAt(tempo), smfbytes::TrackAt(notes)}, 480, 1);
        WriteAll(dir.File("ties.mid"), std::string(smf.begin(), smf.end()));
        const std::string target = dir.File("ties.tnf");
        std::filesystem::remove(target);
        const ProgramRun run = Run(chip::kZr3, {dir.File("ties.mid"), "OUTPUT:" + target});
        ASSERT_EQ(run.status, 0) << run.err;
        const int played = static_cast<int>(TunletNoteOns(target, chip::kZr3).size());
        EXPECT_EQ(played, row.played) << run.err;
        // The notes the lines name as not played: left out, or tied into a
        // note of their pitch (one note or more).
        static const std::regex kNamed(
            "Channel [0-9]+: ([0-9]+) notes? (of (drum )?keys? |began while a note at (its|their) pitch)");
        int named = 0;
        for (const std::string& line : ErrLines(run.err)) {
            std::smatch m;
            if (std::regex_search(line, m, kNamed)) named += std::stoi(m[1]);
        }
        EXPECT_EQ(played + named, 3) << run.err;
    }
}
