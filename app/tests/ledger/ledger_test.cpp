// The ledger: every message of a song is written or named. Songs made here
// go through the built program in every chip mode and to every output it
// writes there (the handset file, ".mid", ".zr1"); each written file is
// read back by the tests' own readers (app/tests/support/ledger_files.h,
// ledger_tunlet.h), written from the formats' descriptions in docs/formats
// and sharing nothing with the converter libraries or the program's
// readers, so that a fault a writer shares with a reader shows (a ".zr1"'s
// voices and loudness from its frames), and for every channel of the song
// and every kind of channel message on it:
//
//     messages of the song = messages written (or kept) + messages named on
//                            standard error,
//
// so that a message named twice, or written and named, breaks the sum as a
// message lost without a word does. The kinds are notes, controllers (by
// number), program changes, pitch bends and pressure (key and channel
// pressure, named together), and where a file holds them the velocities of
// its notes. The named ones are read from the loss lines: the notes from
// "Channel 5: 3 notes of keys ...", "Channel 1: 2 notes began while ...";
// the others from the lists under the program's headings, each heading
// known by its text in the string table the program runs with ("These
// controller messages are not written:", then "Channel 1: 3 messages of
// controllers 64, 91"; "These pitch bends are not written:", then "Channel
// 2: 1 message"; "... program changes are left out:", then "Channel 1: 2
// program changes while a note of the channel sounds, at 0.815 s, 1.847
// s").
//
// How notes count:
// - By channel, and by key as the file keeps keys: a written note stands
//   for a note of its channel and key in a Standard MIDI File, a ZR-1 or
//   ZR-2 ORVA file and a ZR-5 Tunlet file; of its key less a move of whole
//   octaves in a ".zr1", which holds its notes in the octaves of its
//   channels' voices (of the moves its notes show, the one that accounts
//   for the most notes); and in a ZR-3 Tunlet file, which writes a drum
//   note at the key of the voice it plays on, of its key first, then of any
//   key. A written channel is taken back to the song's: a Tunlet part
//   holds the first four channels with notes that the load keeps in their
//   channel (a key above 114 is not read, nor are a user drum channel's
//   keys above 110 and its Stream PCM keys), in their order; a ".zr1" the
//   channels 1 to 4 that play, in their order.
// - A note of the song counts as written when a written note of its channel
//   (and key, as above) starts where it starts, within the file's step (a
//   Standard MIDI File half its tick at the fastest tempo it plays, 2 ms at
//   most, so that a note a tick away is at another time; an ORVA file its
//   4 ms timebase, a Tunlet file
//   its 20 ms steps, a ".zr1" an even step of the chip at its tempo code
//   and the ORVA image's 4 ms), or, where the file strikes another note of
//   the channel at its start and not it, inside it; each at the time the
//   file plays it, at the tempos the run names (below: the tempo a file
//   plays). A file that plays a note at another time than the song's fails
//   the sum. Each written note stands for one note of the song at most, so
//   a note written in pieces counts once.
// - A note struck where a note of the song starts lasts as that note, its
//   end within the file's step of the song's (a Standard MIDI File half a
//   tick at its fastest tempo, an ORVA file its 4 ms timebase, a Tunlet
//   file its 20 ms steps): a gate or note-off a step off is another length
//   (LengthsWrong, which names where the song's key sounds on).
// - A Standard MIDI File times a note within half its tick (at the fastest
//   tempo it plays): a note a tick away is at another time.
// - Two notes of one key that start together (a unison) are two notes: the
//   file that keeps one of them names the other. Written as one, a unison
//   lasts to the end of its longest note, whether or not notes without
//   length are among it.
// - A note that ends at the tick it starts at is a note of the song too:
//   the outputs that write it give it a step; those that cannot name it.
// - A note lasts as its file reads: a note-off ends the oldest note of its
//   channel and key that still sounds, so a key struck again while it
//   sounds ends the first note at the earlier end and the second at the
//   later.
// - A note written where it starts plays at the velocity of the song's
//   note: a Standard MIDI File and a ZR-5 Tunlet file hold velocities; a
//   ZR-3 Tunlet file, a ZR-1 or ZR-2 ORVA file and a ".zr1" hold none and
//   play every note at 100 (kOneVelocity). Else its channel is named among
//   those the file plays at one velocity, with
//   that velocity where the line says it and with the song's velocities it
//   does not keep (listed, or within a range listed); a channel whose notes
//   all keep theirs is not named. The line is read by its texts in the
//   string table the program runs with.
// - A note written where it starts plays the voice the song plays it with,
//   by MIDI's rule (below), as the file holds voices: a Standard MIDI File
//   of chip mode 1 by bank and program; one of chip modes 3 and 5 by the
//   bank, LSB and program the chips play for its selection (0x7A and 0x7B
//   are 0x7C and 0x7D, the General MIDI bank 0x7C/1, melody LSB 10 LSB 1;
//   the drum bank's programs 0, 2 and 10 are one drum set; a melody LSB
//   above 10 and a drum LSB other than 0 play no voice), a voice the chips
//   do not hold being named and played as the import plays it (a melody
//   LSB of 10 or above as LSB 1, a drum set's LSB as 0, another bank as
//   0x7C/1 or on channel 10 as a drum set); an
//   ORVA file's channel block as it folds banks (a user bank as its LSB, a
//   drum set as set + 128 with program 13); a ".zr1"'s frame as the voice
//   of the ZR-1 voice table of that program, for a voice of bank 0; a
//   Tunlet file as a drum or melody voice class (ZR-5), and the notes of
//   one melody program of the song on one voice of the file, those of two
//   on two. Another voice is named: by the line of the program change
//   that chose the song's voice, left out; by the controller line of a
//   bank select of it, left out (the file then plays the bank before); by
//   the line naming the channel with the song's bank and program where the
//   chip-mode-1/2 files start it with the same program in a bank they do
//   not hold; or, where the file writes the program change with another
//   voice, by a line naming it with its channel, the song's bank and
//   program, its time in the song and what the file plays instead
//   ("Channel 1: bank 123, program 7, at 1.548 s; the file plays bank 0,
//   program 7": ledger::VoiceLines), whose bank select is named with it.
// A run that writes nothing must end with a status other than 0 and say
// why. A kind of loss added later joins this table by one row of songs.
//
// How the other messages count, per channel the file holds (a ZR-1 ORVA
// file channels 1 to 4, a ".zr1" those of them that play, a Tunlet file
// the channels of its part; the messages of the others go with their notes,
// which are named):
// - Written: the file has a message of the channel and kind at its time
//   (a Tunlet file's program change also earlier in the rest before it,
//   no note of the channel sounding or starting in between, also where the
//   song has a program change that no written note plays with, then kept),
//   holding its value as the file writes that kind (a value the file keeps
//   in a form of its own by the ledger's own table of those forms,
//   kKeptForms, written from docs/formats: an ORVA file's volume steps, a
//   Tunlet file's codes of modulation, pan and expression;
//   a Tunlet file keeps a bend's upper 7 bits and names voice slots, not
//   programs; chip modes 3 and 5 play the program changes of a drum voice
//   as the drum sets they name).
// - Voices by MIDI's rule: a program change plays its program in the bank
//   last selected before it (at one tick, in the order the program merges
//   the song's tracks: ComesBefore), and a bank select chooses nothing until the next
//   program change. A bank select goes with that program change: written
//   or kept with it, named with it when it is left out; one that no
//   program change follows is kept. The files of chip modes 1 and 2 start
//   a channel with the voice in force at its first note: the program change
//   that chose it is written when the file starts the channel with a
//   program change of its program (a ".zr1" with the voice of it), and its
//   bank select when the file starts it in its bank; another bank is
//   named by the line of banks the files do not hold. Those files hold no
//   bank LSB but as a user bank's, and name it among the controllers they
//   do not keep; a ".zr1", which holds no bank select after a channel's
//   first voice, names there too every bank select after the tick of its
//   first note that sounds (also of a note it leaves out for another), and
//   one of bank 124 or 125 before it that chooses a later voice; and it
//   may name any other but that of the first voice (kMayBeNamed). A line
//   naming a channel's start in a bank the files do not hold names its
//   program change and bank select with what the file starts it with.
// - Written in the file's own form: in a Tunlet file and a Standard MIDI
//   File of chip modes 3 and 5 a pitch-bend range (by MIDI's rule a data
//   entry, controller 6, while registered parameter 0 is selected by
//   controllers 101 and 100) when the file plays it at the next bend of
//   the channel that it writes, and the selection with a range it lets
//   in; the file
//   plays each bend it writes at the range of the song's last range before
//   it that is not left out. In a ".zr1", which holds one voice and one
//   loudness a channel (its voice frame holds the chip's attenuation of the
//   channel's volume at its first note, which must be that volume's:
//   Zr1Attenuation) and modulation as on or off at each note, the volume at
//   the first note, and a modulation message that reads back on (above 63)
//   or off at the first note it reaches; a later volume of the channel's
//   attenuation changes nothing that sounds.
// - Kept, neither written nor named, where it changes nothing that sounds:
//   in chip modes 1 and 2, which start a channel with the voice and volume
//   in force at its first note, the earlier program changes and volumes
//   before that note (the last volume is written when the file starts the
//   channel with it; a volume at the note's tick, in any track, plays the
//   whole note), and the volumes of a channel without notes, and its
//   program changes that name again the voice it starts with; a range
//   that no written bend plays before the next; any
//   message but a parameter's number or data (controllers 6, 38, 96 to
//   101) that the next of its kind on the channel, written or kept,
//   replaces before a note of the channel that the file plays sounds; a
//   ".zr1"'s modulation message that no note reaches; a Tunlet file's
//   program change that no written note plays with.
// - Named or not: the messages of a channel of a Tunlet file's part of
//   which the file plays no note, which sounds nothing.
// - Named: controllers with their numbers, which are those of the channel's
//   controller messages left out; a ".zr1"'s volumes in the export's note of
//   each channel's volumes ("Channel (volumes): 1 (40)"); program changes
//   with their times and reasons, each time one of a program change left
//   out where its reason puts it (at or before the channel's first note,
//   while a note of the channel sounds, after its last note has ended), at
//   most 10 times a line and the count of the others ("at 0.781 s, ...
//   and 2990 more").
//
// The songs hold what real songs hold: velocities 1 to 127; notes ended by
// note-offs and by note-ons of velocity 0; files with a status byte on
// every event and files with running status; format 0, and format 1 with
// a tempo track and notes on several tracks, one channel over two of them;
// songs of a few seconds and one of ten minutes, with a note and a rest
// each longer than a minute; every key 0 to 127, and in chip mode 1 channels
// in the low, middle and high octaves a ZR-1 voice plays; a channel of
// hundreds of notes; program changes at the start, in rests and while notes
// of their channel sound, and after a tempo change; a channel's volume and
// voice set more than once before its first note; bank selects of banks 0,
// 122 to 125 and others, with and without their LSB, before a channel's
// first note, at the tick of a program change before it and after it, a
// while before it with a note between them, in the middle of a song, from
// melody to drums and back, drum sets the chips' drum bank does not hold,
// and channels of one program in two banks, and a bank select followed by
// two program changes before a channel's first note; channels whose notes
// share one velocity, 1, 127 and those beside 100 among them, on channels
// every output holds; every volume, modulation, expression and pan value,
// each a change after a channel's first note followed by a note; every
// tempo from the slowest a file holds to the fastest, beyond both ends of
// what chip modes 3 and 5 hold, each a change after the first note
// followed by a note; controllers, pitch bends and pressure, and bend
// ranges above what a Tunlet file holds, one followed by a data entry
// without a new selection; and a native song (".Z3N"/".Z5N") that strikes
// one key 3,000 times while it sounds, more notes sounding at once than
// the tool SMF writer keeps, with notes of another key and channel while
// they sound (and one of a wide bend range). Each shape of a rule comes
// several times on each of two channels at velocities from 1 to 127
// (ShapedSongs): a program change after a note-on at its tick and before
// one, a chord split by one, the same program in another bank, a note
// struck and ended at one tick before one, and a file without a tempo at
// tick 0. Chip modes 3 and 5 take songs that hold each tempo from 10 to
// 1,000 long enough to drift a step a quarter note a minute off
// (TempoHoldSongs). Three random songs a chip mode join them
// (LEDGER_SEEDS=n runs n; the CI's optimised build runs 200:
// app/ledger_tests.cmake); the first has each shape of
// file (velocities, note-ons of velocity 0, running status, format 1 with a
// channel over two tracks, a channel of 300 notes, a note and a rest longer
// than a minute, every kind of channel message on channels 1 to 4), the
// others draw from them; each has program changes on every channel, 1 to
// 16, those without notes included, half of them with bank selects of
// drawn banks, and channels of one velocity. A song at each tempo of the
// ZR-1/ZR-2 table, in which each velocity 1 to 127 is alone on a channel
// every output holds, goes to the files that hold that tempo or no
// velocity (EveryTableTempoAndLoneVelocityPlaysAsSaid), with notes minutes
// in and a note of minutes, over which a file timed otherwise drifts.
//
// The tempo a file plays: chip modes 1 and 2 play a whole song at one
// tempo of their table, the table tempo at or below the song's first tempo
// in whole quarter notes a minute (kTableTempos, from docs/formats); the
// run names a move of a tenth of a percent or more ("Tempo 120 is not in
// the tempo table: the song plays at the next slower tempo, 115, and is
// 4.3 % longer"), each number of which must hold, and the tempo changes it
// drops, with their count and the first one's time. The file holds the
// tempo the song plays at (an ORVA file as the tempo code of its set-up and
// sequence, a ".zr1" as its code, a ".mid" as 60,000,000 / tempo whole
// microseconds a quarter note), and its notes and messages are judged at
// that tempo. Chip modes 3 and 5 play each tempo of the song, one beyond
// 60,000 to 6,000,000 microseconds a quarter note at the nearer end, named
// with its tick; their ".mid" holds at each tick the tempo the song plays
// there. A song plays 500,000 microseconds a quarter note (120 a minute)
// until its first tempo event, as MIDI has it. A tempo a file plays without
// its line, or a line the file does not play, fails the test.
//
// A channel that chip modes 1 and 2 start in a bank their files do not
// hold (0, 124 and 125 only) is named with the bank and program the song
// starts it with by MIDI's rule ("Channel 10: bank 123, program 5", read by
// its text in the string table): the bank select of that voice counts as
// named by that line.
#include "app/kwt_app.h"
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/ledger_files.h"
#include "app/tests/support/ledger_named.h"
#include "core/tests/support/smf_test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using smfbytes::Bytes;
using ledger::Kind;
using ledger::Message;
using ledger::MsAt;
using ledger::Named;
using ledger::NamedLine;
using ledger::TunletVoice;
using ledger::Written;
using ledger::WrittenFile;

constexpr uint16_t kDivision = 96;
constexpr uint32_t kQuarterMicros = 495868; // 121 quarter notes a minute: a tempo the ZR-1 and ZR-2 play as it is
constexpr uint32_t kMinute = 11616;         // ticks of a minute at that tempo (60 s / 5.165 ms)
// A native song here heads its events with the length of its tick (FF 51,
// microseconds a tick) at a division of 480 and the tool's tempo message
// (microseconds a quarter note) of the tempo of the other songs, which every
// chip mode plays as it is.
constexpr uint16_t kNativeDivision = 480;
constexpr uint32_t kNativeQuarterMicros = kQuarterMicros;
constexpr uint32_t kNativeTickMicros = 1042;

// The velocities the shaped songs strike their notes at, in turn: the
// quietest, one below and one above 100, 100 and the loudest, so that a
// rule that holds for one velocity only shows.
constexpr int kShapeVelocities[] = {1, 64, 100, 101, 127};

struct SongNote {
    int channel;
    int key;
    uint32_t tick;
    uint32_t length;
    int velocity = 100;
    bool endedByVelocity0 = false; // ended by a note-on of velocity 0, not a note-off
    int track = 1;                 // in a file of format 1 (track 0 holds the tempos)
};

struct Song {
    std::string what;
    std::vector<SongNote> notes;
    // Other events at their ticks: bank selects, program changes,
    // controllers, pitch bends, tempos.
    std::vector<std::pair<uint32_t, Bytes>> events;
    std::vector<ChipMode> refusedIn = {}; // the chip modes every output of which refuses it
    // How its file is written: format 0 or 1, status bytes only where they
    // change (running status), or a native song (".Z3N"/".Z5N", format 0)
    // rather than a Standard MIDI File.
    int format = 0;
    bool runningStatus = false;
    bool native = false;
    // Chip mode 1 refuses its ZR-1 files (".mmf", ".zr1"), not its Standard
    // MIDI File: a channel spans more than the three octaves a ZR-1 voice
    // plays.
    bool zr1Refuses = false;
    // Every output of every chip mode writes it (a refusal fails the test).
    bool written = false;
    // Its tempo at the start, in microseconds a quarter note (a native
    // song's is kNativeQuarterMicros); 0 for a file without a tempo at tick
    // 0, which plays 500,000 (120 quarter notes a minute) until its first
    // tempo event, as MIDI has it.
    uint32_t quarterMicros = kQuarterMicros;
    // The events (by their index) that their track holds after the
    // note-ons of their tick, as a sequencer writes a program change that
    // comes after the note it sets out beside.
    std::set<std::size_t> afterNotes = {};
};

unsigned DivisionOf(const Song& song)
{
    return song.native ? kNativeDivision : kDivision;
}

// The song's file: a Standard MIDI File, or a native song, which the tool
// SMF reader takes from a Standard MIDI File image of format 0 headed by the
// length of its tick in FF 51 and the tool's tempo message. Format 0, or format 1 with the tempos and
// other meta events in track 0 and each note in the track it names (the
// other events of a channel in the track of its first note). At one tick
// of a track the other events come first, then the notes that end, the
// notes that start, the events the song has after them (`afterNotes`),
// and last the ends of the notes without length. With
// running status a status byte is written only where it changes (a meta
// event ends the running status).
std::size_t TracksOf(const Song& song)
{
    std::size_t tracks = 1;
    if (song.format == 1)
        for (const SongNote& n : song.notes) tracks = std::max(tracks, std::size_t(n.track) + 1);
    return tracks;
}

// The track of the song's file that holds an event other than a note.
std::size_t TrackOf(const Song& song, const Bytes& bytes)
{
    if (song.format != 1) return 0;
    if (bytes[0] == 0xFF) return 0;
    for (const SongNote& n : song.notes)
        if (n.channel == (bytes[0] & 0x0F)) return std::size_t(n.track);
    return std::min<std::size_t>(1, TracksOf(song) - 1);
}

// The track of the song's file that holds a note.
int TrackOf(const Song& song, const SongNote& note) { return song.format == 1 ? note.track : 0; }

Bytes SmfOf(const Song& song)
{
    const std::size_t tracks = TracksOf(song);
    std::vector<std::vector<std::tuple<uint32_t, int, Bytes>>> events(tracks);
    auto trackOf = [&](const Bytes& bytes) { return TrackOf(song, bytes); };
    if (song.native) {
        events[0].push_back({0, 0, {0xFF, 0x51, 0x03, 0, uint8_t(kNativeTickMicros >> 8), uint8_t(kNativeTickMicros)}});
        events[0].push_back({0, 0, {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, uint8_t(kNativeQuarterMicros >> 14 & 0x7F),
                                    uint8_t(kNativeQuarterMicros >> 7 & 0x7F), uint8_t(kNativeQuarterMicros & 0x7F), 0xF7}});
    } else if (song.quarterMicros != 0) {
        events[0].push_back({0, 0, {0xFF, 0x51, 0x03, uint8_t(song.quarterMicros >> 16), uint8_t(song.quarterMicros >> 8), uint8_t(song.quarterMicros)}});
    }
    for (std::size_t i = 0; i < song.events.size(); ++i)
        if (!song.afterNotes.count(i)) events[trackOf(song.events[i].second)].push_back({song.events[i].first, 0, song.events[i].second});
    for (const SongNote& n : song.notes) {
        const std::size_t track = song.format == 1 ? std::size_t(n.track) : 0;
        events[track].push_back({n.tick, 2, {uint8_t(0x90 | n.channel), uint8_t(n.key), uint8_t(n.velocity)}});
        events[track].push_back({n.tick + n.length, n.length ? 1 : 3,
                                 n.endedByVelocity0 ? Bytes{uint8_t(0x90 | n.channel), uint8_t(n.key), 0}
                                                    : Bytes{uint8_t(0x80 | n.channel), uint8_t(n.key), 0}});
    }
    // After the note-ons of their tick (before the ends of notes without length).
    for (const std::size_t i : song.afterNotes)
        events[trackOf(song.events[i].second)].push_back({song.events[i].first, 2, song.events[i].second});
    std::vector<Bytes> bodies;
    for (auto& track : events) {
        std::stable_sort(track.begin(), track.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
        });
        std::vector<std::pair<uint32_t, Bytes>> timed;
        uint8_t running = 0;
        for (auto& [tick, order, bytes] : track) {
            if (bytes[0] >= 0xF0) running = 0;
            else if (song.runningStatus && bytes[0] == running) bytes.erase(bytes.begin());
            else running = bytes[0];
            timed.push_back({tick, std::move(bytes)});
        }
        bodies.push_back(smfbytes::TrackAt(timed));
    }
    return smfbytes::Smf(bodies, uint16_t(DivisionOf(song)), uint16_t(song.format));
}

// The notes as the song's file reads back (SmfOf's order of events): each
// note-off ends the oldest note of its channel and key still sounding. The
// notes of a channel and key keep to one track in the songs here, so the
// readers that pair a note-off within its track and those that merge the
// tracks first read the same notes.
std::vector<SongNote> NotesAsRead(const std::vector<SongNote>& notes)
{
    struct Event {
        uint32_t tick;
        int order;
        std::size_t note;
        bool on;
    };
    std::vector<Event> events;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        events.push_back({notes[i].tick, 2, i, true});
        events.push_back({notes[i].tick + notes[i].length, notes[i].length ? 1 : 3, i, false});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return std::tie(a.tick, a.order) < std::tie(b.tick, b.order); });
    std::vector<SongNote> read = notes;
    std::map<std::pair<int, int>, std::deque<std::size_t>> sounding;
    for (const Event& e : events) {
        std::deque<std::size_t>& waiting = sounding[{notes[e.note].channel, notes[e.note].key}];
        if (e.on) {
            waiting.push_back(e.note);
            continue;
        }
        SongNote& oldest = read[waiting.front()];
        oldest.length = e.tick - oldest.tick;
        waiting.pop_front();
    }
    return read;
}

// The song's tempos by tick: the first (MIDI's 500,000 where the file has
// none at tick 0), and those of the events.
std::vector<std::pair<uint32_t, uint32_t>> TemposOf(const Song& song)
{
    constexpr uint32_t kMidiStartQuarter = 500000;
    std::vector<std::pair<uint32_t, uint32_t>> tempos = {
        {0, song.native ? kNativeQuarterMicros : song.quarterMicros != 0 ? song.quarterMicros : kMidiStartQuarter}};
    for (const auto& [tick, bytes] : song.events)
        if (bytes.size() == 6 && bytes[0] == 0xFF && bytes[1] == 0x51)
            tempos.push_back({tick, uint32_t(bytes[3]) << 16 | uint32_t(bytes[4]) << 8 | bytes[5]});
    std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return tempos;
}

// A time a line says is said to the nearest ms: whether `ms` is said as
// `said`, and the ms a time is said at.
bool SaidAt(double ms, double said) { return ms >= said - 0.5 - 1e-6 && ms < said + 0.5 + 1e-6; }
double RoundedMs(double ms) { return std::floor(ms + 0.5); }

// Whether chip modes 3 and 5 read a note of the song into its channel: a
// key above 114 is not read; once a program change has made a channel a
// user drum channel (one of bank 0x7B or 0x7D, or channel 10 in a bank
// other than 0x7A and 0x7C), a key above 110 is not either, and keys 0 to
// 12 and 92 up play Stream PCM slots instead.
bool StaysInChannel(const Song& song, const SongNote& note)
{
    if (note.key > 114) return false;
    bool drumBank = note.channel == 9;
    bool drums = false;
    std::vector<std::pair<uint32_t, Bytes>> events = song.events;
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [tick, bytes] : events) {
        if (tick > note.tick) break;
        if (bytes.size() == 3 && bytes[0] == (0xB0 | note.channel) && bytes[1] == 0)
            drumBank = bytes[2] == 0x7B || bytes[2] == 0x7D || (note.channel == 9 && bytes[2] != 0x7A && bytes[2] != 0x7C);
        if (bytes.size() == 2 && bytes[0] == (0xC0 | note.channel)) drums = drumBank;
    }
    return !drums || (note.key > 12 && note.key < 92 && note.key <= 110);
}

// What the loss lines of a kind name, by channel: the lines are matched by
// `line`, whose first group is the channel and second the count.
std::map<int, int> NamedByChannel(const std::string& err, const std::regex& line)
{
    std::map<int, int> named;
    for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it)
        named[std::stoi((*it)[1]) - 1] += std::stoi((*it)[2]);
    return named;
}

// The notes each loss line names, by channel: "Channel 5: 3 notes of keys
// ...", "Channel 1: 1 note of key ...", "Channel 10: 2 notes began while
// ...".
std::map<int, int> NamedNotes(const std::string& err)
{
    static const std::regex line("Channel (\\d+): (\\d+) notes? (of|began) ");
    return NamedByChannel(err, line);
}

// A note of the song at the time the file plays it: its start and end in
// ms, its key and velocity, and where its file holds it (its tick and
// track; at one tick the other events of its track come before it, and
// those of a later track after it).
struct Timed {
    double start;
    double end;
    int key;
    int velocity;
    uint32_t tick = 0;
    int track = 0;
};

// How the keys of a file relate to the song's: kept, kept within the octave
// (a ".zr1" read back), or not at all (a ZR-3 drum note sounds at its
// voice's key). A written note of a kept key stands only for a note of that
// key.
enum class Keys { kKept, kOctave, kAny };

// A span of time in which a written note stands for a note of the song
// (by its index), among the written notes of one key (0 for every key).
struct Span {
    double from;
    double to;
    std::size_t note;
    int key;
};

// Pairs the written notes not yet used with the spans, each at most once: a
// written note with a span of its key that holds its time (the ends within
// when `closed`). The notes are taken in time order, each by the span that
// ends first of those that hold it, which pairs as many as can be, as
// points and spans on one line. `taken` gets, per note of the song, its
// written note; answers the pairs made.
int PairInSpans(const std::vector<Written>& written, std::vector<bool>& used, std::vector<Span> spans, bool closed, bool anyKey,
                std::vector<int>& taken)
{
    std::vector<std::size_t> points;
    for (std::size_t w = 0; w < written.size(); ++w)
        if (!used[w]) points.push_back(w);
    auto keyOf = [&](std::size_t w) { return anyKey ? 0 : written[w].key; };
    std::stable_sort(points.begin(), points.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(keyOf(a), written[a].ms) < std::make_pair(keyOf(b), written[b].ms);
    });
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return std::make_pair(a.key, a.from) < std::make_pair(b.key, b.from); });
    auto endsLater = [](const Span& a, const Span& b) { return a.to > b.to; };
    std::priority_queue<Span, std::vector<Span>, decltype(endsLater)> open(endsLater);
    int paired = 0;
    int key = -1;
    std::size_t next = 0;
    for (const std::size_t w : points) {
        const double at = written[w].ms;
        if (keyOf(w) != key) {
            key = keyOf(w);
            open = decltype(open)(endsLater);
            while (next < spans.size() && spans[next].key < key) ++next;
        }
        while (next < spans.size() && spans[next].key == key && (closed ? spans[next].from <= at : spans[next].from < at))
            open.push(spans[next++]);
        while (!open.empty() && (closed ? open.top().to < at : open.top().to <= at)) open.pop();
        if (open.empty()) continue;
        taken[open.top().note] = int(w);
        used[w] = true;
        open.pop();
        ++paired;
    }
    return paired;
}

// How many notes of the song a file's notes account for. First the written
// notes that start where a note of the song starts, each for one note; then
// the pieces, a written note that starts inside a note still unaccounted
// for, whose start the file gave another note of its channel. Of the notes that start together with one key (a unison), written
// as one, the pieces stand for one only, and only when no note of it was
// written at its start: a piece lies inside the unison's longest note.
// `struck` gets, per note of the song, the written note that starts where
// it starts (-1 for none), `taken` the written note that stands for it.
int NotesWritten(const std::vector<Timed>& song, const std::vector<Written>& written, double tolerance, Keys keys,
                 std::vector<int>* struck = nullptr, std::vector<int>* taken = nullptr)
{
    const bool anyKey = keys == Keys::kAny;
    std::vector<int> pairs(song.size(), -1);
    std::vector<bool> used(written.size(), false);
    std::vector<Span> starts;
    for (std::size_t s = 0; s < song.size(); ++s)
        starts.push_back({song[s].start - tolerance, song[s].start + tolerance, s, anyKey ? 0 : song[s].key});
    int matched = PairInSpans(written, used, starts, true, anyKey, pairs);
    if (struck) *struck = pairs;
    // A unison plays as one note to the end of its longest note, with or
    // without notes of no length among it: the note of it that ends last
    // (the first of those), and whether a note of it has its start.
    std::map<std::pair<int, double>, std::size_t> unisons;
    for (std::size_t s = 0; s < song.size(); ++s) {
        const auto [it, added] = unisons.try_emplace({song[s].key, song[s].start}, s);
        if (!added && song[s].end > song[it->second].end) it->second = s;
    }
    std::vector<std::size_t> longest(song.size());
    std::vector<bool> groupHasHead(song.size(), false);
    for (std::size_t s = 0; s < song.size(); ++s) {
        longest[s] = unisons.at({song[s].key, song[s].start});
        if (pairs[s] >= 0) groupHasHead[longest[s]] = true;
    }
    // A piece stands for a note that the file could not strike where it
    // starts, a note of its channel being struck there; a note whose time
    // the file leaves empty is not written later in its place (a file that
    // plays notes at other times than the song's).
    auto struckThere = [&](double at) {
        return std::any_of(written.begin(), written.end(), [&](const Written& w) { return std::abs(w.ms - at) <= tolerance; });
    };
    std::vector<Span> insides;
    for (std::size_t s = 0; s < song.size(); ++s)
        if (pairs[s] < 0 && longest[s] == s && !groupHasHead[s] && struckThere(song[s].start))
            insides.push_back({song[s].start, std::max(song[s].end, song[s].start + tolerance) + tolerance, s, anyKey ? 0 : song[s].key});
    matched += PairInSpans(written, used, insides, false, anyKey, pairs);
    if (taken) *taken = pairs;
    return matched;
}

// Per note of the song the written note that starts where it starts (-1
// for none), or with `taken` the one that stands for it: one of its key
// first; where keys may move (`anyKey`), then of the notes left one of any
// key. Of a chord a file that keeps one note keeps one of its key.
std::vector<int> Struck(const std::vector<Timed>& song, const std::vector<Written>& written, double tolerance, bool anyKey,
                        bool taken = false)
{
    std::vector<int> struck;
    NotesWritten(song, written, tolerance, Keys::kKept, taken ? nullptr : &struck, taken ? &struck : nullptr);
    if (!anyKey) return struck;
    std::vector<bool> used(written.size(), false);
    for (const int w : struck)
        if (w >= 0) used[std::size_t(w)] = true;
    std::vector<Timed> songLeft;
    std::vector<std::size_t> songIndex;
    for (std::size_t s = 0; s < song.size(); ++s)
        if (struck[s] < 0) {
            songLeft.push_back(song[s]);
            songIndex.push_back(s);
        }
    std::vector<Written> writtenLeft;
    std::vector<int> writtenIndex;
    for (std::size_t w = 0; w < written.size(); ++w)
        if (!used[w]) {
            writtenLeft.push_back(written[w]);
            writtenIndex.push_back(int(w));
        }
    std::vector<int> more;
    NotesWritten(songLeft, writtenLeft, tolerance, Keys::kAny, taken ? nullptr : &more, taken ? &more : nullptr);
    for (std::size_t s = 0; s < more.size(); ++s)
        if (more[s] >= 0) struck[songIndex[s]] = writtenIndex[std::size_t(more[s])];
    return struck;
}

// The output of one conversion: its chip mode, the installation's contents
// class and the file's extension.
struct Output {
    ChipMode chipMode;
    int contentsClass;
    const char* extension;

    bool Is(const char* ext) const { return std::string(extension) == ext; }
};

// The song's channel messages but notes, timed by `tempos` (and by the
// song's own tempos as its times in the song), in the order
// its file holds them: by tick, and at one tick in the order of the song's
// events (the events of a channel keep to one track), each with its tick
// and track.
std::vector<Message> MessagesOf(const Song& song, const std::vector<std::pair<uint32_t, uint32_t>>& tempos)
{
    const std::vector<std::pair<uint32_t, uint32_t>> songTempos = TemposOf(song);
    // The image of chip modes 3 and 5 holds a tempo in whole microseconds a
    // tick, from 60,000 to 6,000,000 a quarter note
    // (docs/formats/smf-converter.md): its times of the song.
    std::vector<std::pair<uint32_t, uint32_t>> imageTempos;
    const unsigned division = DivisionOf(song);
    auto held = [&](uint32_t quarter) { return std::clamp<uint32_t>(quarter, 60000, 6000000); };
    if (songTempos.empty() || songTempos.front().first != 0) imageTempos.push_back({0, (held(500000) + division / 2) / division * division});
    for (const auto& [tick, quarter] : songTempos) {
        imageTempos.push_back({tick, uint32_t((held(quarter) + division / 2) / division * division)});
    }
    std::vector<std::pair<uint32_t, Message>> timed;
    for (std::size_t i = 0; i < song.events.size(); ++i) {
        const auto& [tick, bytes] = song.events[i];
        Message message{};
        if (ledger::MessageOf(bytes.data(), bytes.size(), MsAt(tempos, tick, DivisionOf(song)), message)) {
            message.tick = tick;
            message.track = int(TrackOf(song, bytes));
            message.afterNotes = song.afterNotes.count(i) != 0;
            message.songMs = MsAt(songTempos, tick, DivisionOf(song));
            message.imageMs = MsAt(imageTempos, tick, DivisionOf(song));
            timed.push_back({tick, message});
        }
    }
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Message> messages;
    for (const auto& [tick, message] : timed) messages.push_back(message);
    return messages;
}

// The list a message is named in when a file leaves it out.
Named ListOf(const Message& message)
{
    switch (message.kind) {
    case Kind::kController: return Named::kControllers;
    case Kind::kProgram: return Named::kPrograms;
    case Kind::kBend: return Named::kBends;
    case Kind::kKeyPressure:
    case Kind::kChannelPressure: break;
    }
    return Named::kPressure;
}

std::string TextOf(const Message& message)
{
    std::string text = std::to_string(int(message.ms)) + " ms, ";
    switch (message.kind) {
    case Kind::kController: text += "controller " + std::to_string(message.number); break;
    case Kind::kProgram: text += "program"; break;
    case Kind::kBend: text += "pitch bend"; break;
    case Kind::kKeyPressure: text += "key pressure, key " + std::to_string(message.number); break;
    case Kind::kChannelPressure: text += "channel pressure"; break;
    }
    return text + " " + std::to_string(message.value);
}

// The values a file keeps of a controller in a form of its own, as
// docs/formats describes the form (orva-zr1-zr2.md, orva-tunlet.md): the
// value the file plays for the song's.
//
// A ZR-1/ZR-2 ORVA file writes a volume change as the chip's step of it:
// each run of the song's values (from, to) is written as one.
int OrvaVolumeStep(int value)
{
    static constexpr int kRuns[][3] = {
        {0, 8, 8},       {30, 31, 31},    {32, 32, 32},    {33, 34, 33},    {35, 35, 35},    {36, 37, 36},
        {38, 38, 38},    {39, 40, 40},    {41, 42, 41},    {43, 44, 43},    {45, 46, 45},    {47, 48, 47},
        {49, 50, 49},    {51, 52, 51},    {53, 54, 54},    {55, 57, 56},    {58, 59, 58},    {60, 62, 61},
        {63, 65, 64},    {66, 67, 66},    {68, 70, 69},    {71, 74, 72},    {75, 77, 76},    {78, 80, 79},
        {81, 84, 82},    {85, 87, 86},    {88, 91, 90},    {92, 95, 94},    {96, 100, 98},   {101, 104, 102},
        {105, 109, 107}, {110, 114, 112}, {115, 119, 116}, {120, 124, 122}, {125, 127, 127},
    };
    for (const auto& run : kRuns)
        if (value >= run[0] && value <= run[1]) return run[2];
    return value; // 9 to 29 as they are
}

// The ZR-1 chip's attenuation (0 to 63 steps, 63 the quietest) of a
// channel's volume, which a ".zr1" voice frame holds for the channel's
// first volume (docs/formats/zr1-song-image.md): each run of volumes
// (from, to) plays at one attenuation. The runs are those of the ORVA
// volume steps (OrvaVolumeStep), each a step of the chip.
int Zr1Attenuation(int volume)
{
    static constexpr int kRuns[][3] = {
        {0, 8, 63},     {9, 9, 61},     {10, 10, 58},   {11, 11, 56},   {12, 12, 54},   {13, 13, 52},   {14, 14, 51},
        {15, 15, 49},   {16, 16, 48},   {17, 17, 46},   {18, 18, 45},   {19, 19, 44},   {20, 20, 43},   {21, 21, 42},
        {22, 22, 41},   {23, 23, 40},   {24, 24, 39},   {25, 25, 38},   {26, 26, 37},   {27, 27, 36},   {28, 28, 35},
        {29, 29, 34},   {30, 31, 33},   {32, 32, 32},   {33, 34, 31},   {35, 35, 30},   {36, 37, 29},   {38, 38, 28},
        {39, 40, 27},   {41, 42, 26},   {43, 44, 25},   {45, 46, 24},   {47, 48, 23},   {49, 50, 22},   {51, 52, 21},
        {53, 54, 20},   {55, 57, 19},   {58, 59, 18},   {60, 62, 17},   {63, 65, 16},   {66, 67, 15},   {68, 70, 14},
        {71, 74, 13},   {75, 77, 12},   {78, 80, 11},   {81, 84, 10},   {85, 87, 9},    {88, 91, 8},    {92, 95, 7},
        {96, 100, 6},   {101, 104, 5},  {105, 109, 4},  {110, 114, 3},  {115, 119, 2},  {120, 124, 1},  {125, 127, 0},
    };
    for (const auto& run : kRuns)
        if (volume >= run[0] && volume <= run[1]) return run[2];
    return 0;
}

// The attenuation a ".zr1" voice frame holds: bits 1-0 of byte 6 and 7-4
// of byte 7 (its bits 5-4 and 3-0).
int Zr1FrameAttenuation(const Bytes& frame) { return frame.size() < 8 ? -1 : (frame[6] & 0x03) << 4 | frame[7] >> 4; }

// A ZR-3 Tunlet file writes modulation as a code, that of the largest of
// the codes' values not above the song's.
int Zr3ModulationCode(int value)
{
    static constexpr int kCodes[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 96, 112, 127};
    int played = 0;
    for (const int code : kCodes)
        if (code <= value) played = code;
    return played;
}

int AsItIs(int value) { return value; }

// The controllers a file keeps in a form of its own, by the file (its
// extension; in one chip mode, or in any) and controller. A
// Tunlet file writes pan as its value and expression as a code where one
// stands for the value (127, 119 down to 31, and 0) and as the value
// elsewhere, and a ZR-5 one modulation likewise: its reader takes each to
// the value it plays, the song's.
struct KeptForm {
    const char* extension;
    bool anyChip;      // in every chip mode, or in `chipMode` only
    ChipMode chipMode;
    int controller;
    int (*played)(int);
};
constexpr KeptForm kKeptForms[] = {
    {"mmf", true, chip::kZr1, 7, OrvaVolumeStep}, {"tnf", false, chip::kZr3, 1, Zr3ModulationCode},
    {"tnf", false, chip::kZr5, 1, AsItIs},        {"tnf", true, chip::kZr1, 10, AsItIs},
    {"tnf", true, chip::kZr1, 11, AsItIs},
};

// Whether a message of a file holds one of the song's as the file writes
// its kind: a Tunlet file names voice slots rather than programs and keeps
// a bend's upper 7 bits; a controller is held in the form kKeptForms gives
// it in the file.
bool Holds(const Output& output, const Message& file, const Message& song)
{
    if (file.kind != song.kind || file.number != song.number) return false;
    const bool tunlet = output.Is("tnf");
    switch (song.kind) {
    case Kind::kProgram: return tunlet || file.value == song.value;
    case Kind::kBend: return tunlet ? file.value >> 7 == song.value >> 7 : file.value == song.value;
    case Kind::kController:
        for (const KeptForm& form : kKeptForms)
            if (output.Is(form.extension) && (form.anyChip || form.chipMode == output.chipMode) &&
                form.controller == song.number)
                return file.value == form.played(song.value);
        break;
    case Kind::kKeyPressure:
    case Kind::kChannelPressure: break;
    }
    return file.value == song.value;
}

// What became of a message of the song: written (in the file's own form
// where it has one), kept (it changes nothing that sounds), named in the
// ".zr1" export's note of the volumes it loses, named as a bank the file
// cannot start the channel with, a bank select named with the program
// change it chose a voice with (the file plays the channel without that
// voice, and the program-change line says so), a message that changes
// nothing the file plays and that its list may name or not (a ".zr1"'s
// bank selects beside its one voice a channel), or not yet accounted for.
enum class Fate { kOpen, kWritten, kKept, kVolumeNote, kBankNote, kWithProgram, kMayBeNamed };

struct SongMessage {
    Message message;
    Fate fate = Fate::kOpen;
    int fileAt = -1; // the file's message that holds it, where one does
    // A program change that the file writes with another voice than the
    // song's, named by a line of its voice (ledger::VoiceLine).
    bool voiceNamed = false;
    // One that comes after a note of its channel at its tick, which the
    // file plays that note with, named so (ledger::ProgramsAfterNotesNamed).
    bool afterNotesNamed = false;
};

// A channel's notes of the song that a file plays, of which those of some
// length sound (chip modes 1 and 2 play no other): where the first starts
// and the last ends, and whether one sounds at a time or in a span of
// time. A channel starts, and its program changes are judged, by the notes
// it plays: a note left out (and named) is none of them.
struct ChannelNotes {
    std::vector<Timed> notes;

    double First() const
    {
        const Timed* first = FirstNote();
        return first ? first->start : std::numeric_limits<double>::infinity();
    }
    // The first note of some length as the song's file holds it: the
    // earliest tick, and at that tick the earliest track.
    const Timed* FirstNote() const
    {
        const Timed* first = nullptr;
        for (const Timed& n : notes)
            if (n.end > n.start && (!first || std::tie(n.tick, n.track) < std::tie(first->tick, first->track))) first = &n;
        return first;
    }
    double LastEnd() const
    {
        double last = -1;
        for (const Timed& n : notes)
            if (n.end > n.start) last = std::max(last, n.end);
        return last;
    }
    // Whether a note sounds from `from` until `to` (a note that starts at
    // `to` plays with what stands there).
    bool SoundsIn(double from, double to) const
    {
        return from < to &&
               std::any_of(notes.begin(), notes.end(), [&](const Timed& n) { return n.end > n.start && n.start < to && n.end > from; });
    }
};

bool IsController(const Message& message, int number) { return message.kind == Kind::kController && message.number == number; }

// Whether a message of the song's file comes before a note of it, as a MIDI
// player merges the file's tracks: at an earlier tick, or at the note's tick
// in an earlier track, or in the note's track before its note-ons (where
// the file holds it: SmfOf). Chip modes 3 and 5 take one tick's events in
// three groups, the notes that end, the other events, the notes that start,
// so that every other event at the note's tick comes before it there
// (`othersFirst`): a program change that comes after the note is named
// (ledger::ProgramsAfterNotesNamed).
bool ComesBefore(const Message& m, const Timed& note, bool othersFirst = false)
{
    return m.tick < note.tick ||
           (m.tick == note.tick && (othersFirst || m.track < note.track || (m.track == note.track && !m.afterNotes)));
}

// A voice by MIDI's rule: a program change plays its program in the bank
// (MSB and LSB) last selected on its channel before it; a bank select
// chooses nothing until the next program change. A channel plays program 0
// of bank 0 until its first program change.
struct Voice {
    int msb = 0;
    int lsb = 0;
    int program = 0;
    bool operator==(const Voice&) const = default;
};

std::string TextOf(const Voice& voice)
{
    return "bank " + std::to_string(voice.msb) + "/" + std::to_string(voice.lsb) + ", program " + std::to_string(voice.program);
}

// Where a channel's voice is chosen: the program change (its index among
// the channel's messages; -1 for the voice before any), the voice it
// chooses, and the bank selects in force at it (-1 for none).
struct VoicePoint {
    int at = -1;
    Voice voice;
    int msbAt = -1;
    int lsbAt = -1;
};

// The voice points of a channel's messages, in their order; bank selects
// for which `unheard` holds (by their index) choose nothing.
template <class Unheard>
std::vector<VoicePoint> VoicePoints(const std::vector<const Message*>& messages, Unheard unheard)
{
    std::vector<VoicePoint> points(1);
    int msbAt = -1;
    int lsbAt = -1;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Message& m = *messages[i];
        if (m.kind == Kind::kController && (m.number == 0 || m.number == 32) && unheard(i)) continue;
        if (m.kind == Kind::kController && m.number == 0) msbAt = int(i);
        if (m.kind == Kind::kController && m.number == 32) lsbAt = int(i);
        if (m.kind != Kind::kProgram) continue;
        const Voice voice{msbAt < 0 ? 0 : messages[std::size_t(msbAt)]->value, lsbAt < 0 ? 0 : messages[std::size_t(lsbAt)]->value, m.value};
        points.push_back({int(i), voice, msbAt, lsbAt});
    }
    return points;
}

std::vector<VoicePoint> VoicePoints(const std::vector<const Message*>& messages)
{
    return VoicePoints(messages, [](std::size_t) { return false; });
}

// The voice point in force where `before` first holds of a message (the
// messages after it come later).
template <class Before>
const VoicePoint& VoiceAt(const std::vector<VoicePoint>& points, const std::vector<const Message*>& messages, Before before)
{
    std::size_t found = 0;
    for (std::size_t p = 1; p < points.size() && before(*messages[std::size_t(points[p].at)]); ++p) found = p;
    return points[found];
}

// How a voice a file plays stands to the song's: the same, the same
// program in another bank, or another.
enum class Match { kSame, kOtherBank, kOther };

// The ZR-1 voice table of the installation (DefaultVoice.dat): a ZR-1 song
// takes its voices of bank 0 from it by program. Per program the first
// eight bytes of its voice record (the two operator words).
const std::vector<Bytes>& Zr1VoiceTable()
{
    static const std::vector<Bytes> table = [] {
        const std::string bytes = ReadAll(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/DefaultVoice.dat");
        std::vector<Bytes> records;
        for (std::size_t r = 0; r + 32 <= bytes.size() && records.size() < 128; r += 32)
            records.emplace_back(bytes.begin() + long(r) + 19, bytes.begin() + long(r) + 27);
        return records;
    }();
    return table;
}

// The programs of the ZR-1 voice table whose voice a ".zr1" voice frame
// plays: the frame holds the record's first eight bytes but the multiples
// (bits 7-5 of bytes 0 and 4), which the chip's key range sets, and the
// carrier's level (bits 1-0 of byte 6, 7-4 of byte 7), which the channel's
// volume sets.
std::set<int> Zr1ProgramsOfFrame(const Bytes& frame)
{
    static constexpr uint8_t kMask[8] = {0x1F, 0xFF, 0xFF, 0xFF, 0x1F, 0xFF, 0xFC, 0x0F};
    std::set<int> programs;
    const std::vector<Bytes>& table = Zr1VoiceTable();
    for (std::size_t p = 0; p < table.size(); ++p) {
        bool same = frame.size() == 8;
        for (std::size_t b = 0; same && b < 8; ++b) same = (frame[b] & kMask[b]) == (table[p][b] & kMask[b]);
        if (same) programs.insert(int(p));
    }
    return programs;
}

// A voice of chip modes 3 and 5 as the song names it: banks 0x7A and 0x7B
// are the user banks 0x7C and 0x7D by other numbers, a bank the chips do
// not have is the user melody bank (on channel 10 the drum bank), and the
// drum bank holds drum sets.
bool IsZr35Drum(const Voice& voice, int channel)
{
    if (voice.msb == 0x7B || voice.msb == 0x7D) return true;
    if (voice.msb == 0x7A || voice.msb == 0x7C) return false;
    return channel == 9;
}

// Whether the import of chip modes 3 and 5 reads a song's voice as another
// (docs/formats/smf-converter.md): it plays the melody voices of bank 124,
// LSB 0 to 9, and the drum sets 0 to 9 of bank 125, LSB 0; it reads bank
// 122 as 124 and 123 as 125, and the General MIDI bank (bank 0, LSB 0) as
// the user bank by program, on channel 10 its program 0 as drum set 2. Any
// other bank, a melody LSB of 10 or above, a drum LSB other than 0, a drum
// set above 9 and a General MIDI program other than 0 on channel 10 play
// another voice.
bool ReadAsOtherZr35(const Voice& voice, int channel)
{
    const int msb = voice.msb == 0x7A ? 0x7C : voice.msb == 0x7B ? 0x7D : voice.msb;
    if (msb == 0x7C) return voice.lsb >= 10;
    if (msb == 0x7D) return voice.lsb != 0 || voice.program > 9;
    if (msb == 0 && voice.lsb == 0) return channel == 9 && voice.program != 0;
    return true;
}

// Whether two programs of the drum bank of chip modes 3 and 5 play one drum
// set: the same program, or two of programs 0, 2 and 10, which the voice
// sets hold as one drum set (docs/formats/default-voices.md: program 0 is
// its preset source, copied to program 10, and program 2 holds the same
// set).
bool SameZr35DrumSet(int a, int b)
{
    auto ofTheSet = [](int program) { return program == 0 || program == 2 || program == 10; };
    return a == b || (ofTheSet(a) && ofTheSet(b));
}

// Whether two voices of the chips' banks are one: the same bank, LSB and
// program, or in the drum bank one drum set (SameZr35DrumSet).
bool SameZr35Voice(const Voice& a, const Voice& b)
{
    return a.msb == b.msb && a.lsb == b.lsb && (a.msb == 0x7D ? SameZr35DrumSet(a.program, b.program) : a.program == b.program);
}

// The voice a selection of a Standard MIDI File of chip modes 3 and 5
// plays, as the chips read it (docs/formats/tool-smf-image.md,
// default-voices.md): banks 0x7A and 0x7B are 0x7C and 0x7D; the melody
// bank 0x7C holds LSB 0 to 9 and reads LSB 10 (the preset voices) as LSB
// 1; the drum bank 0x7D holds LSB 0 only and reads a program above 9 as
// drum set 2; the General MIDI bank (bank 0, LSB 0) plays bank 0x7C, LSB
// 1, by program, and on channel 10 its program 0 as drum set 2. Any other
// selection plays no voice of the chips (none).
std::optional<Voice> Zr35FileVoice(const Voice& voice, int channel)
{
    const int msb = voice.msb == 0x7A ? 0x7C : voice.msb == 0x7B ? 0x7D : voice.msb;
    if (msb == 0 && voice.lsb == 0) {
        if (channel != 9) return Voice{0x7C, 1, voice.program};
        if (voice.program == 0) return Voice{0x7D, 0, 2};
        return std::nullopt;
    }
    if (msb == 0x7C && voice.lsb <= 10) return Voice{0x7C, voice.lsb == 10 ? 1 : voice.lsb, voice.program};
    if (msb == 0x7D && voice.lsb == 0) return Voice{0x7D, 0, voice.program > 9 ? 2 : voice.program};
    return std::nullopt;
}

// A song's voice as chip modes 3 and 5 hold it (docs/formats/
// smf-converter.md, "read as the same voice"): bank 0x7C with an LSB of 0
// to 9, a drum set 0 to 9 of bank 0x7D with LSB 0 (0, 2 and 10 one set),
// banks 0x7A and 0x7B as those, and the General MIDI bank by program (on
// channel 10 its program 0). None where the import plays another voice:
// Zr35PlayedInstead.
std::optional<Voice> Zr35HeldVoice(const Voice& voice, int channel)
{
    const int msb = voice.msb == 0x7A ? 0x7C : voice.msb == 0x7B ? 0x7D : voice.msb;
    if (msb == 0 && voice.lsb == 0) return Zr35FileVoice(voice, channel);
    if (msb == 0x7C && voice.lsb <= 9) return Voice{0x7C, voice.lsb, voice.program};
    if (msb == 0x7D && voice.lsb == 0 && voice.program <= 10) return Voice{0x7D, 0, voice.program};
    return std::nullopt;
}

// The voice the import of chip modes 3 and 5 plays for a song's voice
// (docs/formats/smf-converter.md): the one they hold; else a melody LSB
// of 10 or above as LSB 1, a drum set's LSB as 0, a drum set above 9 as
// set 2, and any other bank as bank 0x7C, LSB 1 (on channel 10, a drum
// channel, drum set 2 of bank 0x7D), where a song without bank selects
// lands.
Voice Zr35PlayedInstead(const Voice& voice, int channel)
{
    if (const std::optional<Voice> held = Zr35HeldVoice(voice, channel)) return *held;
    const int msb = voice.msb == 0x7A ? 0x7C : voice.msb == 0x7B ? 0x7D : voice.msb;
    if (IsZr35Drum(voice, channel)) return {0x7D, 0, msb == 0x7D && voice.program <= 9 ? voice.program : 2};
    return {0x7C, msb == 0x7C && voice.lsb <= 9 ? voice.lsb : 1, voice.program};
}

// Whether a file plays a song's voice as the import of chip modes 3 and 5
// plays it (Zr35PlayedInstead). A drum voice of another bank than the
// drum bank (on channel 10 the General MIDI bank, or any other) may also
// play the drum set of its program where the chips hold that set: the
// import puts every bank onto the user banks and a drum set above 10 onto
// set 2 (docs/design.md), and which set such a voice lands on the
// formats' pages do not say.
bool Zr35PlaysAsImported(const Voice& song, int channel, const Voice& played)
{
    if (SameZr35Voice(Zr35PlayedInstead(song, channel), played)) return true;
    const int msb = song.msb == 0x7B ? 0x7D : song.msb;
    return IsZr35Drum(song, channel) && msb != 0x7D && song.program <= 10 &&
           SameZr35Voice(Voice{0x7D, 0, song.program}, played);
}

std::string Listed(const std::set<int>& numbers)
{
    std::string text;
    for (const int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text.empty() ? "none" : text;
}

// How a voice of a ZR-1/ZR-2 ORVA channel block holds the song's: a user
// bank (124) as its LSB, a drum set (bank 125) as the set + 128 with
// program 13, bank 0 as 0; no other bank (false).
bool FoldInBlock(const Voice& voice, Voice& block)
{
    switch (voice.msb) {
    case 0: block = {0, 0, voice.program}; return true;
    case 124: block = {voice.lsb, 0, voice.program}; return true;
    case 125: block = {voice.program | 0x80, 0, 13}; return true;
    default: return false;
    }
}

// One channel of the song in one file: the song's messages of the channel
// (in order), the file's, its written notes (in time order), the time in
// the song of the first note of some length that the file plays and the
// time of its first written note (infinity without), the volumes a ".zr1"
// export names for it, the bank and program the chip-mode-1/2 line of
// banks the files do not hold names it with (-1 without), the song's notes
// of the channel that the file plays, and a ".zr1"'s voice frame of it.
struct ChannelInFile {
    int channel;
    std::vector<SongMessage> song;
    std::vector<Message> file;
    std::vector<Written> notes;
    std::vector<Message> fileBendRanges;
    double songFirst;
    double fileFirst;
    std::set<int> volumesNamed;
    int volumesMore = 0; // the count of the volumes the note names above those it lists ("and 117 more")
    int bankNamed = -1;
    int bankProgramNamed = -1;
    int bankFileNamed = -1;         // the bank and program the line says
    int bankFileProgramNamed = -1;  // the file starts the channel with
    const ChannelNotes* played;
    const ChannelNotes* ofSong; // the song's notes of the channel, those the file leaves out too
    Bytes zr1Frame;
    bool othersFirst = false;  // the file plays a tick's other events before its notes: see ComesBefore
    ledger::ProgramsAfterNotes afterNotesNamed;  // its program changes named so
    std::vector<ledger::VoiceLine> voiceLines; // the lines naming the voices of its program changes
    std::string voiceLinesWrong;               // what those lines say untruly

    std::vector<const Message*> SongMessages() const
    {
        std::vector<const Message*> messages;
        for (const SongMessage& s : song) messages.push_back(&s.message);
        return messages;
    }
    std::vector<const Message*> FileMessages() const
    {
        std::vector<const Message*> messages;
        for (const Message& m : file) messages.push_back(&m);
        return messages;
    }
    // The voice point of the song in force at a note of the song, as a MIDI
    // player plays it.
    const VoicePoint& SongVoiceAt(const std::vector<VoicePoint>& points, const std::vector<const Message*>& messages,
                                  const Timed& note) const
    {
        return VoiceAt(points, messages, [&](const Message& m) { return ComesBefore(m, note); });
    }
    // The one in force there as the chips play the song's events of a tick.
    const VoicePoint& ChipVoiceAt(const std::vector<VoicePoint>& points, const std::vector<const Message*>& messages,
                                  const Timed& note) const
    {
        return VoiceAt(points, messages, [&](const Message& m) { return ComesBefore(m, note, othersFirst); });
    }
    // The file's voice in force at a written note.
    Voice FileVoiceAt(const std::vector<VoicePoint>& points, const std::vector<const Message*>& messages, const Written& note) const
    {
        return VoiceAt(points, messages, [&](const Message& m) { return m.order < note.order; }).voice;
    }
    // Whether the chip-mode-1/2 line of banks the files do not hold names
    // the channel with the voice.
    bool BankNamedAs(const Voice& voice) const { return bankNamed == voice.msb && bankProgramNamed == voice.program; }
    // Whether the file starts the channel with the voice that line says (a
    // ".zr1" with the voice of that program, by its frame).
    bool StartsAsNamed(const Voice& file) const
    {
        if (!zr1Frame.empty()) return Zr1ProgramsOfFrame(zr1Frame).count(bankFileProgramNamed) != 0;
        return bankFileNamed >= 0 && bankFileNamed == file.msb && bankFileProgramNamed == file.program;
    }
};

// The song's volume of a channel in force at its first note of some length
// that the file plays (a volume at the note's tick, in any track, plays the
// whole note): none, or that one.
std::vector<const Message*> Zr1StartVolume(const ChannelInFile& channel)
{
    const Timed* first = channel.played->FirstNote();
    const Message* start = nullptr;
    for (const SongMessage& s : channel.song)
        if (first && IsController(s.message, 7) && s.message.tick <= first->tick) start = &s.message;
    if (!start) return {};
    return {start};
}

// How the voice a file plays at a written note of the channel holds the
// song's voice there, by the file's own form of voices: a Standard MIDI
// File of chip mode 1 as MIDI has them; one of chip modes 3 and 5 by the
// bank, LSB and program the chips play (Zr35FileVoice) against the song's
// voice as they hold it (Zr35HeldVoice); an
// ORVA file as its channel block folds banks; a ".zr1" by the voice of the
// ZR-1 voice table its frame plays (the voices of banks 124 and 125, which
// the installation's library holds, are not judged); a ZR-5 Tunlet file as
// a drum or melody voice class (which melody voice, CTunletVoices; which
// drum set it does not hold).
Match MatchVoice(const Output& output, const ChannelInFile& channel, const Voice& song, const Voice& file)
{
    const bool zr12 = chip::IsZr12(output.chipMode);
    if (output.Is("mid") && zr12) return song == file ? Match::kSame : song.program == file.program ? Match::kOtherBank : Match::kOther;
    if (output.Is("mid")) {
        // By bank, LSB and program as the chips play the file's selection.
        const std::optional<Voice> held = Zr35HeldVoice(song, channel.channel);
        const std::optional<Voice> played = Zr35FileVoice(file, channel.channel);
        return held && played && SameZr35Voice(*held, *played) ? Match::kSame : Match::kOther;
    }
    if (output.Is("mmf")) {
        Voice block;
        if (!FoldInBlock(song, block)) return song.program == file.program ? Match::kOtherBank : Match::kOther;
        const Voice held{file.msb, 0, file.program};
        if (held == block) return Match::kSame;
        // A voice chosen in the sequence after the start is held as MIDI
        // has it: the bank select of bank 124 or 125, then the program.
        if ((song.msb == 124 || song.msb == 125) && song.lsb == 0 && held == song) return Match::kSame;
        return block.program == file.program ? Match::kOtherBank : Match::kOther;
    }
    if (output.Is("zr1")) {
        if (song.msb == 124 || song.msb == 125) return Match::kSame;
        const std::set<int> programs = Zr1ProgramsOfFrame(channel.zr1Frame);
        if (song.msb != 0 || song.lsb != 0) return programs.count(song.program) ? Match::kOtherBank : Match::kOther;
        return programs.count(song.program) ? Match::kSame : Match::kOther;
    }
    // A Tunlet file: a voice class of 0x80 or above is a drum voice.
    if (output.chipMode == chip::kZr5 && IsZr35Drum(song, channel.channel) != ((file.msb & 0x80) != 0)) return Match::kOther;
    return Match::kSame;
}

// Whether the bend ranges of a file are judged at the bends that play
// them: those of a Tunlet file, which holds them as ranges of its own,
// written before the bend that plays them, and of a Standard MIDI File of
// chip modes 3 and 5, whose import sets a range where its data entry comes
// (with a selection of its own). The files of chip modes 1 and 2 hold no
// bend.
bool JudgesBendRanges(const Output& output) { return output.Is("tnf") || (output.Is("mid") && !chip::IsZr12(output.chipMode)); }

// The pitch-bend ranges the messages of a Standard MIDI File set, as
// controller 6 messages (in its order): by MIDI's rule a data entry sets
// the range while registered parameter 0 is selected.
std::vector<Message> BendRangesOf(const std::vector<Message>& messages)
{
    std::vector<Message> ranges;
    std::map<int, std::pair<int, int>> selected; // by channel: the values of 101 and 100
    for (const Message& m : messages) {
        if (m.kind != Kind::kController) continue;
        auto& [msb, lsb] = selected.try_emplace(m.channel, -1, -1).first->second;
        if (m.number == 101) msb = m.value;
        if (m.number == 100) lsb = m.value;
        if (m.number == 98 || m.number == 99) msb = lsb = -1;
        if (m.number == 6 && msb == 0 && lsb == 0) ranges.push_back(m);
    }
    return ranges;
}

// The pitch-bend ranges of a file judged at its bends. By MIDI's rule a
// data entry (controller 6) sets the range while registered parameter 0 is
// selected (controllers 101 and 100 of value 0, until another parameter
// is). A
// range is written when the file plays it at the channel's next bend of
// the song that the file writes, kept when the file writes no bend before
// the song's next range, and else left out. A selection goes with the ranges it lets in: written with one
// that is written, kept with ranges all kept, else left out (also when it
// lets in none). Other parameter messages are left out.
void AccountBendRanges(ChannelInFile& channel)
{
    std::vector<SongMessage>& song = channel.song;
    int msbAt = -1;
    int lsbAt = -1;
    std::vector<std::size_t> entries;
    std::map<int, std::vector<std::size_t>> entriesOf; // of each selecting message
    for (std::size_t i = 0; i < song.size(); ++i) {
        const Message& m = song[i].message;
        if (m.kind != Kind::kController) continue;
        if (m.number == 101) msbAt = int(i);
        if (m.number == 100) lsbAt = int(i);
        if (m.number == 98 || m.number == 99) msbAt = lsbAt = -1;
        if (m.number != 6 || msbAt < 0 || lsbAt < 0 || song[std::size_t(msbAt)].message.value != 0 ||
            song[std::size_t(lsbAt)].message.value != 0)
            continue;
        entries.push_back(i);
        entriesOf[msbAt].push_back(i);
        entriesOf[lsbAt].push_back(i);
    }
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const std::size_t end = e + 1 < entries.size() ? entries[e + 1] : song.size();
        std::size_t bend = end;
        for (std::size_t j = entries[e] + 1; j < end && bend == end; ++j)
            if (song[j].message.kind == Kind::kBend && song[j].fileAt >= 0) bend = j;
        SongMessage& entry = song[entries[e]];
        if (bend == end) {
            entry.fate = Fate::kKept;
            continue;
        }
        const Message& played = channel.file[std::size_t(song[bend].fileAt)];
        int range = -1;
        for (const Message& r : channel.fileBendRanges)
            if (r.order < played.order) range = r.value;
        if (range == entry.message.value) entry.fate = Fate::kWritten;
    }
    for (const auto& [at, with] : entriesOf) {
        SongMessage& selection = song[std::size_t(at)];
        if (std::any_of(with.begin(), with.end(), [&](std::size_t e) { return song[e].fate == Fate::kWritten; }))
            selection.fate = Fate::kWritten;
        else if (std::all_of(with.begin(), with.end(), [&](std::size_t e) { return song[e].fate == Fate::kKept; }))
            selection.fate = Fate::kKept;
    }
}

// Takes the lines that name the voices of the channel's program changes
// (ledger::VoiceLines): each time a line lists names a program change of
// the song at that time in the song, of the bank and program the line
// says, that the file writes with another voice (MatchVoice), where the
// line says the file plays the voice it plays (a Standard MIDI File's bank
// and program); a count of more takes as many later program changes of
// that bank and program. A voice of chip modes 3 and 5 that the file writes
// with another bank, LSB or program than the song's may be named as well
// (those banks the chips read as others, the drum bank's programs of one
// drum set: SameZr35DrumSet), and in a Tunlet file, which holds a drum
// voice by its class, any drum set. Marks those program changes
// `voiceNamed`; what a line names otherwise goes to `voiceLinesWrong`.
void AccountVoiceLines(const Output& output, ChannelInFile& channel, const std::vector<VoicePoint>& songVoices)
{
    const std::vector<const Message*> fileMessages = channel.FileMessages();
    const std::vector<VoicePoint> fileVoices = VoicePoints(fileMessages);
    // Whether the line may name the program change at a voice point: what
    // the file plays after it.
    const bool zr35 = chip::IsZr35(output.chipMode);
    // What the line says the file plays is what a Standard MIDI File plays
    // there: its bank, program and, where the line says one, LSB; of chip
    // modes 3 and 5 as the chips read the file's selection (Zr35FileVoice).
    auto saysPlayed = [&](const Voice& played, const ledger::VoiceLine& line, const std::string& at) {
        if (!output.Is("mid") || line.fileBank < 0) return;
        const std::optional<Voice> read = zr35 ? Zr35FileVoice(played, channel.channel) : played;
        if (read && line.fileBank == read->msb && line.fileProgram == read->program && (line.fileLsb < 0 || line.fileLsb == read->lsb))
            return;
        channel.voiceLinesWrong += "\n  says the file plays bank " + std::to_string(line.fileBank) +
                                   (line.fileLsb < 0 ? "" : " (LSB " + std::to_string(line.fileLsb) + ")") + ", program " +
                                   std::to_string(line.fileProgram) + " after the program change at " + at + ", where it plays " +
                                   (read ? TextOf(*read) : TextOf(played) + ", no voice of the chips") + ": " + line.text;
    };
    auto fits = [&](const VoicePoint& point, const SongMessage& program, const ledger::VoiceLine& line, const std::string& at) {
        Voice played;
        for (const VoicePoint& f : fileVoices)
            if (program.fileAt >= 0 && f.at == program.fileAt) played = f.voice;
        // The lines of chip modes 3 and 5 name what the import reads as
        // another voice, whether a file then writes the program change or
        // not; and one whose bank select stands before the channel's first
        // note, which the voice the import puts before that note takes.
        if (zr35) {
            auto before = [&](int index) { return index >= 0 && channel.song[std::size_t(index)].message.songMs < channel.songFirst; };
            if (ReadAsOtherZr35(point.voice, channel.channel) ||
                ((before(point.msbAt) || before(point.lsbAt)) && program.message.songMs >= channel.songFirst)) {
                if (program.fileAt >= 0) saysPlayed(played, line, at);
                return true;
            }
        }
        if (program.fileAt < 0) {
            channel.voiceLinesWrong += "\n  names the program change at " + at + ", which the file does not write: " + line.text;
            return false;
        }
        const bool other = output.Is("tnf") ? zr35 && IsZr35Drum(point.voice, channel.channel)
                                            : MatchVoice(output, channel, point.voice, played) != Match::kSame ||
                                                  (zr35 && !(played == point.voice));
        if (!other) {
            channel.voiceLinesWrong += "\n  names the program change at " + at + ", which the file writes with the song's voice: " + line.text;
            return false;
        }
        saysPlayed(played, line, at);
        return true;
    };
    auto ofLine = [&](const ledger::VoiceLine& line, std::size_t p) {
        const SongMessage& program = channel.song[std::size_t(songVoices[p].at)];
        return !program.voiceNamed && songVoices[p].voice.msb == line.bank && songVoices[p].voice.program == line.program;
    };
    for (const ledger::VoiceLine& line : channel.voiceLines) {
        double last = -1;
        for (const double t : line.times) {
            std::size_t found = 0;
            for (std::size_t p = 1; p < songVoices.size() && !found; ++p) {
                const Message& m = channel.song[std::size_t(songVoices[p].at)].message;
                if (ofLine(line, p) && (SaidAt(m.songMs, t) || (zr35 && SaidAt(m.imageMs, t)))) found = p;
            }
            const std::string at = std::to_string(t / 1000) + " s";
            if (!found) {
                channel.voiceLinesWrong += "\n  names a program change at " + at + " of the bank and program it says, where the song has none: " + line.text;
                continue;
            }
            SongMessage& program = channel.song[std::size_t(songVoices[found].at)];
            last = std::max(last, program.message.songMs);
            if (fits(songVoices[found], program, line, at)) program.voiceNamed = true;
        }
        // The count of more: as many later times of program changes of
        // that bank and program, each with every one said at it, as many in
        // all as the line counts.
        int taken = int(line.times.size());
        for (int more = line.more; more > 0; --more) {
            std::size_t found = 0;
            for (std::size_t p = 1; p < songVoices.size() && !found; ++p)
                if (ofLine(line, p) && RoundedMs(channel.song[std::size_t(songVoices[p].at)].message.songMs) > RoundedMs(last)) found = p;
            if (!found) {
                channel.voiceLinesWrong += "\n  counts more program changes of the bank and program it says than the song has: " + line.text;
                break;
            }
            last = channel.song[std::size_t(songVoices[found].at)].message.songMs;
            for (std::size_t p = found; p < songVoices.size(); ++p) {
                SongMessage& program = channel.song[std::size_t(songVoices[p].at)];
                if (!ofLine(line, p) || RoundedMs(program.message.songMs) != RoundedMs(last)) continue;
                ++taken;
                if (fits(songVoices[p], program, line, std::to_string(last / 1000) + " s")) program.voiceNamed = true;
            }
        }
        if (line.count > 0 && taken != line.count)
            channel.voiceLinesWrong += "\n  counts " + std::to_string(line.count) + " program changes, where the times it says hold " +
                                       std::to_string(taken) + ": " + line.text;
    }
}

// Settles the fates of the channel's messages in the file.
void Account(const Output& output, ChannelInFile& channel, double tolerance)
{
    std::vector<SongMessage>& song = channel.song;
    const std::vector<Message>& file = channel.file;
    const bool zr12 = chip::IsZr12(output.chipMode);
    const bool zr1File = output.Is("zr1");
    const bool tunlet = output.Is("tnf");
    std::vector<bool> used(file.size(), false);
    auto take = [&](SongMessage& s, auto fits) {
        for (std::size_t f = 0; f < file.size(); ++f)
            if (!used[f] && fits(file[f])) {
                used[f] = true;
                s.fate = Fate::kWritten;
                s.fileAt = int(f);
                return;
            }
    };
    // A ".zr1" plays a channel at the attenuation its voice frame holds,
    // that of the channel's volume at its first note (Zr1AttenuationWrong):
    // that volume is written, and a later one of its attenuation changes
    // nothing that sounds; its export names the others of each channel that
    // plays.
    // (A later volume of the channel's attenuation may be named or not: the
    // file holds no volume message.)
    auto volume = [&](SongMessage& s, bool first) {
        const bool plays = Zr1Attenuation(s.message.value) == Zr1FrameAttenuation(channel.zr1Frame);
        if (first && plays)
            s.fate = Fate::kWritten;
        else if (plays)
            s.fate = channel.volumesNamed.count(s.message.value) ? Fate::kVolumeNote : Fate::kMayBeNamed;
        else if (channel.volumesNamed.count(s.message.value) ||
                 (channel.volumesMore > 0 && !channel.volumesNamed.empty() && s.message.value > *channel.volumesNamed.rbegin()))
            s.fate = Fate::kVolumeNote;
    };
    auto isBank = [](const Message& m) { return IsController(m, 0) || IsController(m, 32); };
    // A pitch-bend range is registered parameter 0 (controllers 101 and 100
    // of value 0) set by a data entry (controller 6); a Tunlet file holds
    // it as a range of its own, judged at the bends (below).
    auto isRangeMessage = [&](const Message& m) {
        return JudgesBendRanges(output) && m.kind == Kind::kController && (m.number == 6 || m.number == 100 || m.number == 101);
    };
    const std::vector<const Message*> songMessages = channel.SongMessages();
    const std::vector<VoicePoint> songVoices = VoicePoints(songMessages);
    const Timed* first = channel.played->FirstNote();

    // Chip modes 1 and 2 start a channel with the voice and volume in force
    // at its first note (a voice by MIDI's rule: the last program change
    // before the note, in the bank selected when it came); the earlier
    // program changes and volumes change nothing that sounds. A volume sets
    // the loudness of the notes that sound as well as of those that follow:
    // one at the tick of the first note, in whichever track, plays that note
    // from its start. Of a channel without notes the volumes change nothing
    // either.
    if (zr12) {
        std::vector<std::size_t> volumes;
        for (std::size_t i = 0; i < song.size(); ++i)
            if (IsController(song[i].message, 7) && (!first || song[i].message.tick <= first->tick)) volumes.push_back(i);
        for (const std::size_t i : volumes)
            if (!first || i != volumes.back()) song[i].fate = Fate::kKept;
        if (first && !volumes.empty()) {
            SongMessage& start = song[volumes.back()];
            if (zr1File) {
                volume(start, true);
            } else {
                // The file starts the channel with it: the last volume at or
                // before its first note holds it. An ORVA file's track starts
                // a channel with the volume of its set-up as the song gives
                // it, not in the steps of its volume changes.
                int last = -1;
                for (std::size_t f = 0; f < file.size(); ++f)
                    if (IsController(file[f], 7) && file[f].ms <= channel.fileFirst + tolerance) last = int(f);
                if (last >= 0 && ((output.Is("mmf") && file[std::size_t(last)].value == start.message.value) ||
                                  Holds(output, file[std::size_t(last)], start.message))) {
                    used[std::size_t(last)] = true;
                    start.fate = Fate::kWritten;
                    start.fileAt = last;
                }
            }
        }
        if (first && !channel.notes.empty()) {
            const VoicePoint& start = channel.SongVoiceAt(songVoices, songMessages, *first);
            for (std::size_t p = 1; p < songVoices.size(); ++p)
                if (songVoices[p].at != start.at && ComesBefore(*songMessages[std::size_t(songVoices[p].at)], *first))
                    song[std::size_t(songVoices[p].at)].fate = Fate::kKept;
            if (start.at >= 0) {
                // The start's program change is written when the file starts
                // the channel with a program change of its program (a ".zr1"
                // with the voice of it); its bank is judged with the bank
                // selects (below).
                const std::vector<const Message*> fileMessages = channel.FileMessages();
                const std::vector<VoicePoint> fileVoices = VoicePoints(fileMessages);
                const VoicePoint& fileStart =
                    VoiceAt(fileVoices, fileMessages, [&](const Message& m) { return m.order < channel.notes.front().order; });
                // That program change of the file is the start's, which no
                // other program change of the song at its time takes (one
                // after the first note's note-on, of the same program in
                // another bank, is another voice).
                if ((zr1File || fileStart.at >= 0) && MatchVoice(output, channel, start.voice, fileStart.voice) != Match::kOther) {
                    song[std::size_t(start.at)].fate = Fate::kWritten;
                    if (fileStart.at >= 0 && !used[std::size_t(fileStart.at)]) {
                        used[std::size_t(fileStart.at)] = true;
                        song[std::size_t(start.at)].fileAt = fileStart.at;
                    }
                }
                // A Standard MIDI File that starts the channel with no
                // program change plays program 0 of bank 0: a start of that
                // voice changes nothing that sounds.
                else if (output.Is("mid") && fileStart.at < 0 && start.voice == Voice{})
                    song[std::size_t(start.at)].fate = Fate::kKept;
                // A start in a bank the files do not hold is named with the
                // voice the file starts the channel with instead.
                else if (channel.BankNamedAs(start.voice) && channel.StartsAsNamed(fileStart.voice))
                    song[std::size_t(start.at)].fate = Fate::kBankNote;
            }
        }
    }

    for (std::size_t i = 0; i < song.size(); ++i) {
        SongMessage& s = song[i];
        if (s.fate != Fate::kOpen) continue;
        const Message& m = s.message;
        if (zr1File && IsController(m, 7)) {
            volume(s, false);
            continue;
        }
        if (zr1File && IsController(m, 1)) {
            // A ".zr1" holds modulation as on (above 63) or off for each
            // note: a modulation message is written when the first note it
            // reaches reads back with it on or off as it is; one that no note
            // reaches changes nothing that sounds. The note it reaches is the
            // first the song strikes at its tick or after it (a controller
            // acts on a note sounding at its tick at once, whichever the
            // tracks merge first): one struck before its tick, though within
            // the chip's step of it, was struck without it.
            const auto reaches = [](const Message& c, const Timed& n) { return c.tick <= n.tick; };
            const Message* next = nullptr;
            for (std::size_t j = i + 1; j < song.size() && !next; ++j)
                if (IsController(song[j].message, 1)) next = &song[j].message;
            const Timed* struck = nullptr;
            for (const Timed& n : channel.played->notes)
                if (n.end > n.start && reaches(m, n) &&
                    (!struck || std::tie(n.tick, n.track) < std::tie(struck->tick, struck->track)))
                    struck = &n;
            const auto reached =
                struck ? std::find_if(channel.notes.begin(), channel.notes.end(),
                                      [&](const Written& n) { return n.ms >= struck->start - tolerance; })
                       : channel.notes.end();
            if (reached == channel.notes.end() || (next && reaches(*next, *struck))) {
                s.fate = Fate::kKept;
                continue;
            }
            int on = 0;
            for (const Message& f : file)
                if (IsController(f, 1) && f.ms <= reached->ms + tolerance) on = f.value;
            if ((on > 63) == (m.value > 63)) s.fate = Fate::kWritten;
            continue;
        }
    }
    // The others at their time: first those the file writes with their
    // value as it stands, then those it writes in a form of its own (a
    // Tunlet file's steps of modulation), so that of two at one time each
    // takes its own. A ".zr1" holds no program change but the one a channel
    // starts with. Bank selects are judged by the voices they choose, and a
    // Tunlet file's bend ranges at the bends.
    // Chip modes 3 and 5 write a program change of a drum voice as a drum
    // set of their drum bank: its voice is judged at the notes (MatchVoice).
    std::set<std::size_t> drumPrograms;
    if (chip::IsZr35(output.chipMode))
        for (std::size_t p = 1; p < songVoices.size(); ++p)
            if (IsZr35Drum(songVoices[p].voice, channel.channel)) drumPrograms.insert(std::size_t(songVoices[p].at));
    for (const bool exact : {true, false})
        for (SongMessage& s : song) {
            const Message& m = s.message;
            if (s.fate != Fate::kOpen || (isBank(m) && !(zr12 && IsController(m, 32))) || isRangeMessage(m) ||
                (zr1File && (m.kind == Kind::kProgram || IsController(m, 1) || IsController(m, 7))))
                continue;
            const bool drumSet = drumPrograms.count(std::size_t(&s - song.data())) != 0;
            take(s, [&](const Message& f) {
                return std::abs(f.ms - m.ms) <= tolerance && (Holds(output, f, m) || (drumSet && f.kind == Kind::kProgram)) &&
                       (!exact || f.value == m.value);
            });
        }
    // A Tunlet file's program changes are its voices: one of the song that
    // no written note plays with, before the next, chooses none.
    auto playsNone = [&](std::size_t i) {
        double next = std::numeric_limits<double>::infinity();
        for (std::size_t j = i + 1; j < song.size(); ++j)
            if (song[j].message.kind == Kind::kProgram) {
                next = song[j].message.ms;
                break;
            }
        return std::none_of(channel.notes.begin(), channel.notes.end(),
                            [&](const Written& n) { return n.ms >= song[i].message.ms - tolerance && n.ms < next - tolerance; });
    };
    // A Tunlet file may change the voice earlier in the rest before the
    // song's program change (where its bank select comes): no note of the
    // channel sounds or starts in between, so every note plays as the song
    // has it (the voices are judged at the notes). The file's program
    // change there (or at the song's time) may stand where the song has one
    // that chooses no voice, as another at its time or before the next
    // note replaces it: it is the later one's, and that one is kept.
    if (tunlet)
        for (SongMessage& s : song) {
            const Message& m = s.message;
            if (s.fate != Fate::kOpen || m.kind != Kind::kProgram) continue;
            auto fits = [&](const Message& f) {
                return f.kind == Kind::kProgram && f.ms <= m.ms && !channel.played->SoundsIn(f.ms + tolerance, m.ms) &&
                       std::none_of(channel.notes.begin(), channel.notes.end(),
                                    [&](const Written& n) { return n.ms >= f.ms - tolerance && n.ms < m.ms - tolerance; });
            };
            take(s, fits);
            for (std::size_t j = 0; j < song.size() && s.fate == Fate::kOpen; ++j) {
                SongMessage& earlier = song[j];
                if (&earlier == &s || earlier.message.kind != Kind::kProgram || earlier.fate != Fate::kWritten || earlier.fileAt < 0 ||
                    !playsNone(j) || !fits(file[std::size_t(earlier.fileAt)]))
                    continue;
                s.fate = Fate::kWritten;
                s.fileAt = std::exchange(earlier.fileAt, -1);
                earlier.fate = Fate::kKept;
            }
        }
    if (JudgesBendRanges(output)) AccountBendRanges(channel);
    // A channel without notes in chip modes 1 and 2 takes a voice of its
    // program changes at its start; those that name that voice again
    // repeat it.
    if (zr12 && std::isinf(channel.songFirst)) {
        // The voice the file starts the channel with (its first program
        // change), as the file holds voices: the first program change of the
        // song of that voice is written, the others of it are kept.
        const std::vector<const Message*> fileMessages = channel.FileMessages();
        const std::vector<VoicePoint> fileVoices = VoicePoints(fileMessages);
        const VoicePoint* fileStart = fileVoices.size() > 1 ? &fileVoices[1] : nullptr;
        const Voice* voice = nullptr;
        for (std::size_t p = 1; p < songVoices.size() && fileStart && !voice; ++p) {
            SongMessage& s = song[std::size_t(songVoices[p].at)];
            if (s.fate == Fate::kKept || MatchVoice(output, channel, songVoices[p].voice, fileStart->voice) != Match::kSame) continue;
            s.fate = Fate::kWritten;
            s.fileAt = fileStart->at;
            voice = &songVoices[p].voice;
        }
        for (std::size_t p = 1; p < songVoices.size() && voice; ++p)
            if (song[std::size_t(songVoices[p].at)].fate == Fate::kOpen && songVoices[p].voice == *voice)
                song[std::size_t(songVoices[p].at)].fate = Fate::kKept;
        // One in a bank the files do not hold is named by the line of such
        // banks with its bank and program.
        for (std::size_t p = 1; p < songVoices.size(); ++p)
            if (song[std::size_t(songVoices[p].at)].fate == Fate::kOpen && channel.BankNamedAs(songVoices[p].voice))
                song[std::size_t(songVoices[p].at)].fate = Fate::kBankNote;
        // Any other changes nothing a player plays on a channel without a
        // note: its list may name it or not.
        for (std::size_t p = 1; p < songVoices.size(); ++p)
            if (song[std::size_t(songVoices[p].at)].fate == Fate::kOpen) song[std::size_t(songVoices[p].at)].fate = Fate::kMayBeNamed;
    }
    // Last to first, so that of messages one after another in a rest all
    // but the last are kept when that one is.
    for (std::size_t i = song.size(); i-- > 0;) {
        SongMessage& s = song[i];
        if (s.fate != Fate::kOpen || (isBank(s.message) && !(zr12 && IsController(s.message, 32)))) continue;
        // A message that the next of its kind replaces, written or kept,
        // before a note of the channel that the file plays sounds changes
        // nothing that sounds;
        // but a parameter's number and data (controllers 6, 38 and 96 to
        // 101) stand for the parameter they set, not for a value that the
        // next replaces.
        const int number = s.message.number;
        const bool parameter = s.message.kind == Kind::kController && (number == 6 || number == 38 || (number >= 96 && number <= 101));
        // Chip modes 1 and 2 hold a program change where a channel changes
        // its voice between two notes, and name each other one with why.
        const bool zr12Program = zr12 && s.message.kind == Kind::kProgram;
        for (std::size_t j = i + 1; j < song.size() && !parameter && !zr12Program; ++j) {
            const Message& next = song[j].message;
            if (next.kind != s.message.kind || next.number != s.message.number) continue;
            if (song[j].fate != Fate::kOpen && !channel.played->SoundsIn(s.message.ms, next.ms)) s.fate = Fate::kKept;
            break;
        }
        // A Tunlet file's program change that no written note plays with
        // chooses no voice.
        if (tunlet && s.message.kind == Kind::kProgram && playsNone(i)) s.fate = Fate::kKept;
    }

    // The files of chip modes 1 and 2 leave out a program change while a
    // note sounds: one that chooses the voice in force (bank MSB, LSB and
    // program as before it) changes nothing that sounds; one that comes
    // back to the voice the file plays there (an earlier one left out)
    // changes nothing the file plays, its notes after it playing the
    // song's voice; nor does one that the next replaces before a note the
    // file plays is struck (two at one tick). Such a one may be named or
    // not.
    if (zr12) {
        const std::vector<const Message*> fileMessages = channel.FileMessages();
        const std::vector<VoicePoint> fileVoices = VoicePoints(fileMessages);
        for (std::size_t p = 1; p + 1 < songVoices.size(); ++p) {
            SongMessage& s = song[std::size_t(songVoices[p].at)];
            const Message& next = song[std::size_t(songVoices[p + 1].at)].message;
            const bool replaced = std::none_of(channel.played->notes.begin(), channel.played->notes.end(), [&](const Timed& n) {
                return ComesBefore(s.message, n) && !ComesBefore(next, n);
            });
            // (Of a run of one voice the first chooses it.)
            if (s.fate == Fate::kOpen && replaced && !(songVoices[p + 1].voice == songVoices[p].voice)) s.fate = Fate::kMayBeNamed;
        }
        for (std::size_t p = 1; p < songVoices.size(); ++p) {
            SongMessage& s = song[std::size_t(songVoices[p].at)];
            if (s.fate != Fate::kOpen || !first || s.message.ms <= first->start + tolerance) continue;
            if (songVoices[p].voice == songVoices[p - 1].voice) {
                s.fate = Fate::kMayBeNamed;
                continue;
            }
            if (zr1File && (songVoices[p].voice.msb == 124 || songVoices[p].voice.msb == 125)) continue;
            const auto next = std::find_if(channel.notes.begin(), channel.notes.end(),
                                           [&](const Written& n) { return n.ms > s.message.ms + tolerance; });
            if (next == channel.notes.end()) continue;
            const VoicePoint& played = VoiceAt(fileVoices, fileMessages, [&](const Message& f) { return f.order < next->order; });
            if (MatchVoice(output, channel, songVoices[p].voice, played.voice) == Match::kSame) s.fate = Fate::kMayBeNamed;
        }
    }

    // A bank select chooses the bank of the next program change of its
    // channel, and nothing without one: it goes with that program change
    // (named with it when it is left out), and the notes show whether the
    // file plays the voice they choose (CheckVoices). The bank the
    // chip-mode-1/2 files start a channel with is the start's: where it is
    // another than the song's and the channel is named with the song's bank
    // and program, it is named. A ".zr1" keeps a channel's first voice
    // only, and names a later bank select among the controllers it does
    // not keep, as it does one of bank 124 or 125 before that note that
    // chooses a later voice (another bank goes with its program change).
    // The files of chip modes 1 and 2 name a bank LSB they do not keep: they
    // play the voice without it.
    const std::vector<VoicePoint> heardVoices =
        VoicePoints(songMessages, [&](std::size_t i) { return zr12 && IsController(song[i].message, 32) && song[i].fate == Fate::kOpen; });
    const VoicePoint* start = first ? &channel.SongVoiceAt(heardVoices, songMessages, *first) : nullptr;
    // A ".zr1" takes a channel's first voice from its events up to the tick
    // of its first note that sounds (its channel block's voice, which the
    // channel starts with there; a note without length sounds nothing and
    // starts nothing), also of one it leaves out for another struck with
    // it: a bank select there, in whichever track, is of that voice (beside
    // a note a bank select changes nothing that sounds), and one after it
    // is named.
    uint32_t zr1SetUpEnd = std::numeric_limits<uint32_t>::max();
    if (first)
        for (const Timed& n : channel.ofSong->notes)
            if (n.end > n.start) zr1SetUpEnd = std::min(zr1SetUpEnd, n.tick);
    AccountVoiceLines(output, channel, heardVoices);
    std::set<int> latched;
    for (std::size_t p = 1; p < heardVoices.size(); ++p) {
        const VoicePoint& point = heardVoices[p];
        const Fate programFate = song[std::size_t(point.at)].fate;
        // The files of chip modes 1 and 2 hold no bank LSB but a user
        // bank's, which their channel block holds as the bank: they name it
        // among the controllers they do not keep.
        for (const int at : {point.msbAt, zr12 ? -1 : point.lsbAt}) {
            if (at < 0 || !latched.insert(at).second) continue;
            SongMessage& bank = song[std::size_t(at)];
            if (zr1File && bank.message.tick > zr1SetUpEnd) continue;
            if (zr1File && start && &point > start && IsController(bank.message, 0) && (bank.message.value == 124 || bank.message.value == 125))
                continue;
            if (programFate == Fate::kOpen) {
                bank.fate = Fate::kWithProgram;
                continue;
            }
            // With a program change that changes nothing the file plays,
            // it may be named or not.
            if (programFate == Fate::kMayBeNamed) {
                bank.fate = Fate::kMayBeNamed;
                continue;
            }
            bank.fate = programFate == Fate::kKept ? Fate::kKept : Fate::kWritten;
            // A program change named with its bank, or written with another
            // voice and named so: the bank select of the song's voice is
            // named with it.
            if (programFate == Fate::kBankNote || song[std::size_t(point.at)].voiceNamed) bank.fate = Fate::kBankNote;
            if (zr12 && &point == start && !channel.notes.empty()) {
                const std::vector<const Message*> fileMessages = channel.FileMessages();
                const Voice fileVoice = channel.FileVoiceAt(VoicePoints(fileMessages), fileMessages, channel.notes.front());
                if (MatchVoice(output, channel, point.voice, fileVoice) != Match::kSame)
                    bank.fate = channel.BankNamedAs(point.voice) ? Fate::kBankNote : Fate::kOpen;
            }
        }
    }
    // The others choose nothing; but a ".zr1", which holds no bank select
    // after a channel's first voice, names those after it.
    for (std::size_t i = 0; i < song.size(); ++i)
        if (isBank(song[i].message) && !latched.count(int(i)) && !(zr12 && IsController(song[i].message, 32)) &&
            !(zr1File && song[i].message.tick > zr1SetUpEnd))
            song[i].fate = Fate::kKept;
    // A ".zr1" holds no bank select at all, but a channel's first voice: its
    // list may name any other, also one that changes nothing (it selects the
    // bank in force again, a bank the chip-mode-1/2 files hold, or bank 0
    // after one they do not; or no voice; or goes with a program change
    // named as left out).
    if (zr1File) {
        int inForce = 0;
        for (std::size_t i = 0; i < song.size(); ++i) {
            SongMessage& bank = song[i];
            if (!IsController(bank.message, 0)) continue;
            const int value = bank.message.value;
            const bool again = value == inForce;
            inForce = value == 124 || value == 125 ? value : 0;
            if (start && int(i) == start->msbAt) continue;
            if (bank.fate == Fate::kKept || bank.fate == Fate::kWithProgram || (bank.fate == Fate::kOpen && again))
                bank.fate = Fate::kMayBeNamed;
        }
    }
    // A channel of a Tunlet file's part of which the file plays no note
    // (each is named) sounds nothing: what its other messages set changes
    // nothing a player plays, and its lists may name them or not.
    if (tunlet && channel.notes.empty())
        for (SongMessage& s : song)
            if ((s.fate == Fate::kOpen || s.fate == Fate::kKept) && !isBank(s.message)) s.fate = Fate::kMayBeNamed;
}

// Checks the voice each written note of the channel plays, where it is
// struck (`struck`: per note of the song its written note, -1 for none),
// against the voice the song plays it with by MIDI's rule: another voice is
// named, by the program-change line that names the program change of the
// song's voice as left out, by the controller line that names a bank
// select of it (the file plays the bank before that), or, the same program
// in a bank the chip-mode-1/2 files do not hold, by the line of such banks
// with the song's bank and program. A channel the file starts with another
// voice than the song, without a message of the song there to name, has no
// line that can name it.
// Takes the line of the channel's program changes that come after a note of
// the channel at their tick, which chip modes 3 and 5 play that note with
// (ledger::ProgramsAfterNotesNamed): each time it lists names such a program
// change of the song at that time, and its count takes as many in all.
// Such a program change is named where it comes after a note at its tick
// that the file plays, whatever the note's length (a note struck and ended
// at one tick is struck all the same), and chooses another voice than the
// one in force (bank MSB, LSB and program together): one after a note the
// file does not play, or of the voice in force, plays nothing otherwise,
// and a line that names it says what does not happen.
void AccountProgramsAfterNotes(const Output& output, const Song& song, ChannelInFile& channel, const std::string& err)
{
    auto afterANote = [&](const Message& m) {
        return m.kind == Kind::kProgram && std::any_of(channel.played->notes.begin(), channel.played->notes.end(), [&](const Timed& n) {
                   return n.tick == m.tick && !ComesBefore(m, n);
               });
    };
    // One that chooses the voice in force changes nothing that sounds.
    const std::vector<VoicePoint> points = VoicePoints(channel.SongMessages());
    auto changesVoice = [&](const SongMessage& s) {
        for (std::size_t p = 1; p < points.size(); ++p)
            if (&channel.song[std::size_t(points[p].at)] == &s) return !(points[p].voice == points[p - 1].voice);
        return false;
    };
    auto namable = [&](const SongMessage& s) { return afterANote(s.message) && changesVoice(s); };
    std::string wrong;
    int taken = 0;
    for (const double t : channel.afterNotesNamed.times) {
        auto at = [&](const Message& m) { return SaidAt(m.songMs, t) || SaidAt(m.imageMs, t); };
        const auto found = std::find_if(channel.song.begin(), channel.song.end(),
                                        [&](const SongMessage& s) { return !s.afterNotesNamed && at(s.message) && namable(s); });
        if (found == channel.song.end()) {
            wrong += "\n  names a program change at " + std::to_string(t / 1000) +
                     " s, where the song has none that comes after a note the file plays and changes the voice";
            continue;
        }
        found->afterNotesNamed = true;
        ++taken;
    }
    for (SongMessage& s : channel.song)
        if (taken < channel.afterNotesNamed.count && !s.afterNotesNamed && namable(s) &&
            (channel.afterNotesNamed.times.empty() || s.message.songMs > channel.afterNotesNamed.times.back() + 0.5)) {
            s.afterNotesNamed = true;
            ++taken;
        }
    if (taken != channel.afterNotesNamed.count)
        wrong += "\n  counts " + std::to_string(channel.afterNotesNamed.count) + " program changes after a note, of which the song has " +
                 std::to_string(taken);
    if (chip::IsZr35(output.chipMode) && !song.native)
        for (const SongMessage& s : channel.song)
            if (namable(s) && !s.afterNotesNamed)
                wrong += "\n  does not name the program change at " + std::to_string(s.message.songMs / 1000) +
                         " s, which comes after a note of the channel at its tick";
    if (!wrong.empty()) ADD_FAILURE() << "channel " << channel.channel + 1 << ": the program changes after a note" << wrong << "\n" << err;
}

void CheckVoices(const Output& output, const ChannelInFile& channel, const std::vector<Timed>& notes, const std::vector<Written>& written,
                 const std::vector<int>& struck, const std::string& err)
{
    const std::vector<const Message*> songMessages = channel.SongMessages();
    const std::vector<VoicePoint> songVoices =
        VoicePoints(songMessages, [&](std::size_t i) { return channel.song[i].fate == Fate::kOpen; });
    const std::vector<const Message*> fileMessages = channel.FileMessages();
    const std::vector<VoicePoint> fileVoices = VoicePoints(fileMessages);
    const bool zr35Mid = output.Is("mid") && chip::IsZr35(output.chipMode);
    std::string wrong;
    int wrongCount = 0;
    std::string insteadWrong;
    int insteadCount = 0;
    for (std::size_t s = 0; s < notes.size(); ++s) {
        if (struck[s] < 0) continue;
        const VoicePoint& inForce = channel.SongVoiceAt(songVoices, songMessages, notes[s]);
        // A program change of the voice in force chooses nothing (it may be
        // named or not): the voice is the one of the first of such a run,
        // named there.
        std::size_t run = std::size_t(&inForce - songVoices.data());
        while (run < songVoices.size() && run > 1 && channel.song[std::size_t(songVoices[run].at)].fate == Fate::kMayBeNamed &&
               songVoices[run - 1].voice == songVoices[run].voice)
            --run;
        const VoicePoint& point = run < songVoices.size() ? songVoices[run] : inForce;
        const Voice fileVoice = channel.FileVoiceAt(fileVoices, fileMessages, written[std::size_t(struck[s])]);
        const Match match = MatchVoice(output, channel, point.voice, fileVoice);
        if (match == Match::kSame) continue;
        // The chips play a program change that comes after the note at its
        // tick before it: named, the note plays the voice it chooses.
        const VoicePoint& chips = channel.ChipVoiceAt(songVoices, songMessages, notes[s]);
        if (chips.at != point.at && chips.at >= 0 && channel.song[std::size_t(chips.at)].afterNotesNamed) {
            if (MatchVoice(output, channel, chips.voice, fileVoice) == Match::kSame || channel.song[std::size_t(chips.at)].voiceNamed)
                continue;
        }
        // Before the channel's first program change no message of the song
        // chooses a voice, and no line can name one: there a chip-mode-5
        // native song's ".mid" plays bank 124/0, which holds the General
        // MIDI voices of 124/1 but for programs 66 and 87
        // (docs/formats/default-voices.md; the song lands in 124/1).
        if (point.at < 0 && zr35Mid) {
            const std::optional<Voice> held = Zr35HeldVoice(point.voice, channel.channel);
            const std::optional<Voice> played = Zr35FileVoice(fileVoice, channel.channel);
            if (held && played && held->msb == 0x7C && held->lsb == 1 && *played == Voice{0x7C, 0, held->program} &&
                held->program != 66 && held->program != 87)
                continue;
        }
        if (point.at >= 0 && channel.song[std::size_t(point.at)].fate == Fate::kOpen) continue;
        if (point.at >= 0 && channel.song[std::size_t(point.at)].voiceNamed) {
            // Named, a voice of chip modes 3 and 5 plays as the import
            // plays it (Zr35PlayedInstead), by the bank, LSB and program
            // the chips read in the file.
            if (!zr35Mid) continue;
            const Voice instead = Zr35PlayedInstead(point.voice, channel.channel);
            const std::optional<Voice> played = Zr35FileVoice(fileVoice, channel.channel);
            if (played && Zr35PlaysAsImported(point.voice, channel.channel, *played)) continue;
            if (++insteadCount > 10) continue;
            insteadWrong += "\n  the note at " + std::to_string(int(notes[s].start)) + " ms: the song plays " + TextOf(point.voice) +
                     ", which the chips play as " + TextOf(instead) + "; the file plays " +
                     (played ? TextOf(*played) : TextOf(fileVoice) + ", no voice of the chips");
            continue;
        }
        if (chip::IsZr12(output.chipMode) && channel.BankNamedAs(point.voice)) {
            // The line says what the file starts the channel with: at its
            // first note that is the voice the file plays (a ".zr1" holds a
            // frame, not a bank and program).
            const bool first = s == std::size_t(std::find_if(struck.begin(), struck.end(), [](int w) { return w >= 0; }) - struck.begin());
            if (!first || output.Is("zr1") || channel.bankFileNamed < 0 ||
                (channel.bankFileNamed == fileVoice.msb && channel.bankFileProgramNamed == fileVoice.program))
                continue;
            if (++wrongCount > 10) continue;
            wrong += "\n  the note at " + std::to_string(int(notes[s].start)) + " ms: named as started with bank " +
                     std::to_string(channel.bankFileNamed) + ", program " + std::to_string(channel.bankFileProgramNamed) +
                     ", the file plays " + TextOf(fileVoice);
            continue;
        }
        if (++wrongCount > 10) continue;
        wrong += "\n  the note at " + std::to_string(int(notes[s].start)) + " ms: the song plays " + TextOf(point.voice) +
                 (point.at < 0 ? " (no program change)" : "") + ", the file " +
                 (output.Is("zr1") ? "the voice of ZR-1 programs " + Listed(Zr1ProgramsOfFrame(channel.zr1Frame))
                                   : TextOf(fileVoice)) +
                 (zr35Mid && !Zr35FileVoice(fileVoice, channel.channel) ? ", no voice of the chips" : "");
    }
    if (wrongCount > 0) {
        // The song's voices and what became of each.
        static const char* const kFates[] = {"left out", "written", "kept", "named as a volume", "named as a bank",
                                             "named with its program change", "named or not"};
        const std::vector<VoicePoint> all = VoicePoints(songMessages);
        for (std::size_t p = 1; p < all.size(); ++p) {
            const VoicePoint& v = all[p];
            const SongMessage& m = channel.song[std::size_t(v.at)];
            wrong += "\n  song " + std::to_string(int(m.message.songMs)) + " ms, " + TextOf(v.voice) + ": " + kFates[int(m.fate)] +
                     (m.voiceNamed ? ", its voice named" : "");
        }
        ADD_FAILURE() << "channel " << channel.channel + 1 << ": " << wrongCount << " notes play another voice without a word" << wrong
                      << "\n" << err;
    }
    if (insteadCount > 0)
        ADD_FAILURE() << "channel " << channel.channel + 1 << ": " << insteadCount
                      << " notes of a voice named as played otherwise play another voice than the chips play for it" << insteadWrong
                      << "\n" << err;
}

// The melody voices of a Tunlet file's part, which it holds as voice slots
// (ZR-5: a voice class and a program; a slot of a user voice is an EXVO of
// its number) or as places of VOIC (ZR-3: a device voice or an EXVO): the
// notes that play one voice of the song play one of the file, and the
// notes of two voices two. By the voice the song plays them with, each as
// the file's voice is known: a device or preset voice by its number, a
// voice of the file by its slot or place and bytes (two voices of the song
// that the voice set holds alike are two voices of the file all the same).
class CTunletVoices {
public:
    explicit CTunletVoices(const std::vector<TunletVoice>& voices, ChipMode chipMode) : m_voices(voices), m_zr3(chipMode == chip::kZr3) {}

    // The file's voice that a class (a bank select of the file, 1 before
    // any) and a program event of it name.
    std::string Known(int voiceClass, int program) const
    {
        if (m_zr3) {
            int place = program;
            for (const TunletVoice& v : m_voices) {
                if (v.kind == TunletVoice::kExWave || place-- > 0) continue;
                return v.kind == TunletVoice::kDevice ? "device voice " + std::to_string(v.device)
                                                      : "voice " + Hex(v.bytes) + " (place " + std::to_string(program) + ")";
            }
            return "no voice (place " + std::to_string(program) + ")";
        }
        if (voiceClass == 1)
            for (const TunletVoice& v : m_voices)
                if (v.kind == TunletVoice::kExVoice && v.p1 == 1 && v.p2 == program)
                    return "voice " + Hex(v.bytes) + " (slot " + std::to_string(program) + ")";
        return "preset " + std::to_string(program);
    }

    // Notes that the song plays with `song`, played by the file's `file`.
    // One voice of the song plays as one sound of the file: two places
    // (slots) of the voice list that hold the same bytes sound alike.
    void Take(const std::string& song, const std::string& file, double ms, int channel)
    {
        const auto [it, added] = m_fileOf.try_emplace(song, file);
        if (!added && Sound(it->second) != Sound(file) && m_wrong.size() < 2000)
            m_wrong += "\n  channel " + std::to_string(channel + 1) + " at " + std::to_string(int(ms)) + " ms: the song's " + song +
                       " plays as " + file + ", elsewhere as " + it->second;
        const auto [other, fresh] = m_songOf.try_emplace(file, song);
        if (!fresh && other->second != song && m_wrong.size() < 2000)
            m_wrong += "\n  channel " + std::to_string(channel + 1) + " at " + std::to_string(int(ms)) + " ms: the song's " + song +
                       " and " + other->second + " both play as " + file;
    }
    const std::string& Wrong() const { return m_wrong; }

private:
    // A file voice as it sounds: without its place in the list.
    static std::string Sound(const std::string& known)
    {
        const std::size_t at = known.find(" (");
        return known.rfind("voice ", 0) == 0 && at != std::string::npos ? known.substr(0, at) : known;
    }

    static std::string Hex(const std::vector<uint8_t>& bytes)
    {
        static const char* const kDigits = "0123456789abcdef";
        std::string text;
        for (const uint8_t b : bytes) text += {kDigits[b >> 4], kDigits[b & 15]};
        return text;
    }

    const std::vector<TunletVoice>& m_voices;
    const bool m_zr3;
    std::map<std::string, std::string> m_fileOf;
    std::map<std::string, std::string> m_songOf;
    std::string m_wrong;
};

// The melody voice of chip modes 3 and 5 that a song's melody voice plays:
// the user bank (0x7C, and 0x7A, which they read as it) by its LSB, an LSB
// above 10, which the chips do not have, as LSB 1
// (docs/formats/smf-converter.md); every other bank is read as the user
// bank 0x7C, LSB 1, where a song without bank selects lands
// (docs/formats/default-voices.md).
std::string Zr35MelodyVoice(const Voice& voice)
{
    const bool userBank = voice.msb == 0x7A || voice.msb == 0x7C;
    const int lsb = userBank && voice.lsb <= 10 ? voice.lsb : 1;
    return "melody bank 124/" + std::to_string(lsb) + ", program " + std::to_string(voice.program);
}

// Feeds the tunlet voices the notes of a channel: those struck of the
// song's melody voices (a drum voice is judged by its class alone), whose
// program change is not left out.
void TakeTunletVoices(CTunletVoices& voices, const ChannelInFile& channel, const std::vector<Timed>& notes,
                      const std::vector<Written>& written, const std::vector<int>& struck)
{
    const std::vector<const Message*> songMessages = channel.SongMessages();
    const std::vector<VoicePoint> songVoices = VoicePoints(songMessages);
    const std::vector<const Message*> fileMessages = channel.FileMessages();
    std::vector<VoicePoint> fileVoices = VoicePoints(fileMessages);
    for (VoicePoint& p : fileVoices)
        if (p.msbAt < 0) p.voice.msb = 1; // a channel's class before any is 1
    for (std::size_t s = 0; s < notes.size(); ++s) {
        if (struck[s] < 0) continue;
        const VoicePoint& point = channel.ChipVoiceAt(songVoices, songMessages, notes[s]);
        if (IsZr35Drum(point.voice, channel.channel) || (point.at >= 0 && channel.song[std::size_t(point.at)].fate == Fate::kOpen))
            continue;
        const Written& w = written[std::size_t(struck[s])];
        const VoicePoint& file = VoiceAt(fileVoices, fileMessages, [&](const Message& m) { return m.order < w.order; });
        voices.Take(Zr35MelodyVoice(point.voice), voices.Known(file.voice.msb, file.voice.program), w.ms, channel.channel);
    }
}

// Checks the bend ranges a Tunlet file plays its written bends with: the
// range the song's last range before the bend sets, of those not left out
// (none before the song's first), is the file's.
void CheckBendRanges(const ChannelInFile& channel, const std::string& err)
{
    std::string wrong;
    int range = -1;
    for (const SongMessage& s : channel.song) {
        if (IsController(s.message, 6) && s.fate != Fate::kOpen && s.fate != Fate::kMayBeNamed) {
            // A data entry kept or written is a range (AccountBendRanges);
            // one that may be named sets none the file plays.
            range = s.message.value;
            continue;
        }
        if (s.message.kind != Kind::kBend || s.fileAt < 0) continue;
        const Message& bend = channel.file[std::size_t(s.fileAt)];
        int played = -1;
        for (const Message& r : channel.fileBendRanges)
            if (r.order < bend.order) played = r.value;
        if (played != range)
            wrong += "\n  the bend at " + std::to_string(int(s.message.ms)) + " ms: the song's range " +
                     (range < 0 ? "none set" : std::to_string(range)) + ", the file's " + (played < 0 ? "none set" : std::to_string(played));
    }
    if (!wrong.empty())
        ADD_FAILURE() << "channel " << channel.channel + 1 << ": pitch bends played at another range without a word" << wrong << "\n"
                      << err;
}

// Whether a program change of the song at `ms` left out for `reason` (a
// text of the program's) is where the reason puts it; a reason the ledger
// does not know fails the test.
bool ReasonHolds(const std::string& reason, const Message& program, const ChannelNotes& channel, const ChannelNotes& ofSong,
                 double tolerance)
{
    const double ms = program.ms;
    if (reason.empty()) return true; // a ".zr1" holds none but the first
    if (reason == ledger::TextNamed("str::kProgramBeforeFirstNote") || reason == ledger::TextNamed("str::kProgramBeforeFirstNoteSetVoice"))
        return !std::isinf(channel.First()) && ms <= channel.First() + tolerance;
    // A note sounds as the song has it: also one that the file leaves out
    // (and names) for another that starts with it. It sounds at the program
    // change when a player strikes it before the program change (at the
    // program change's tick, before it as the tracks merge) and ends after
    // it: a note struck after the program change at its tick plays with it.
    if (reason == ledger::TextNamed("str::kProgramWhileNoteSounds")) {
        auto sounds = [&](const ChannelNotes& notes) {
            return std::any_of(notes.notes.begin(), notes.notes.end(),
                               [&](const Timed& n) { return n.end > n.start && !ComesBefore(program, n) && n.end > ms; });
        };
        return ms > channel.First() && (sounds(channel) || sounds(ofSong));
    }
    if (reason == ledger::TextNamed("str::kProgramAfterLastNote")) return ms > channel.LastEnd() - tolerance;
    if (reason == ledger::TextNamed("str::kProgramOnChannelWithoutNotes")) return std::isinf(channel.First());
    if (reason == ledger::TextNamed("str::kProgramNoFreeEntry")) return true; // the Voice Assign Map's, not the song's
    ADD_FAILURE() << "a reason the ledger does not know: " << reason;
    return false;
}

// Checks the program-change lines of a channel against the program changes
// of the song that the file leaves out (`open`): each time listed is the
// time in the song of one of them (where a user finds it; a time the file
// plays it at, in brackets beside it, is not read), where its line's reason
// puts it; at most 10 times a line, then the count of the others ("and 2990
// more"). Answers what is wrong, empty when nothing is.
std::string CheckProgramLines(const std::vector<const Message*>& open, const std::vector<const NamedLine*>& lines,
                              const ChannelNotes& notes, const ChannelNotes& ofSong, double tolerance)
{
    std::string wrong;
    std::vector<bool> claimed(open.size(), false);
    for (const NamedLine* line : lines) {
        // Several at one time are said once with their count; the count of
        // more counts times, each of one program change or more.
        if (line->places > 10 || (line->more > 0 && line->places != 10))
            wrong += "\n  " + std::to_string(line->places) + " times listed and " + std::to_string(line->more) +
                     " more: " + line->text;
        if (line->more == 0 ? int(line->times.size()) != line->count : int(line->times.size()) + line->more > line->count)
            wrong += "\n  the times listed and the more do not make the count: " + line->text;
        if (!std::is_sorted(line->times.begin(), line->times.end())) wrong += "\n  times out of order: " + line->text;
        for (const double t : line->times) {
            std::size_t found = open.size();
            for (std::size_t o = 0; o < open.size() && found == open.size(); ++o)
                if (!claimed[o] && SaidAt(open[o]->songMs, t)) found = o;
            if (found == open.size()) {
                wrong += "\n  named at " + std::to_string(t / 1000) + " s, where no program change left out is: " + line->text;
                continue;
            }
            claimed[found] = true;
            if (!ReasonHolds(line->reason, *open[found], notes, ofSong, tolerance))
                wrong += "\n  the program change at " + std::to_string(t / 1000) + " s is not " + line->reason + ": " + line->text;
        }
    }
    return wrong;
}

// The velocity every note of a file that holds none plays at: a ZR-3
// Tunlet file's (docs/formats/orva-tunlet.md), and a ZR-1 or ZR-2 ORVA
// file's and a ".zr1"'s, which hold no velocity either (a ".zr1" read back
// plays its notes at 100).
constexpr int kOneVelocity = 100;

// What is wrong with the lengths of a channel's written notes (empty when
// nothing is): a note that sounds alone on its channel (no other note of
// the channel sounds or starts while it sounds), struck where it starts,
// sounds as long as the song's note, its end within the file's step
// (`tolerance`) of the song's end at the tempo the file plays. (Where notes
// of a channel sound together, the files of chip modes 1 and 2, a Tunlet
// file and a ".zr1" play one at a time, and the notes are counted, not
// timed.) A note without length sounds a step of the file. A note the file
// writes in pieces, or goes on with a written note of its key that starts
// before it ends, lasts to the end of the last of them; one the file ties
// into the next note of its key, struck where it ends, to that note's end. A file that sounds
// one note at a time on a channel (`oneAtATime`: a ".zr1") may end a note
// where it strikes the channel's next note.
std::string LengthsWrong(const std::vector<Timed>& notes, const std::vector<Written>& written, const std::vector<int>& struck,
                         double tolerance, bool oneAtATime)
{
    std::string wrong;
    int listed = 0;
    for (std::size_t s = 0; s < notes.size(); ++s) {
        if (struck[s] < 0) continue;
        const Written& w = written[std::size_t(struck[s])];
        const Timed& song = notes[s];
        const bool alone = std::none_of(notes.begin(), notes.end(), [&](const Timed& n) {
            return &n != &song && n.start < std::max(song.end, song.start + 1e-6) && std::max(n.end, n.start + 1e-6) > song.start;
        });
        if (!alone || w.endMs < 0) continue;
        // The ends the file gives it: its own, and that of the pieces of its
        // key that go on with it.
        std::vector<double> fileEnds = {w.endMs};
        for (double end = w.endMs, before = -1; end != before;) {
            before = end;
            for (const Written& next : written)
                if (next.key == w.key && next.ms > w.ms && next.ms <= end + tolerance && next.endMs > end) end = next.endMs;
            if (end != before) fileEnds.push_back(end);
        }
        // The file may tie it into a note of its key struck where it ends
        // (named as tied, or as not written): the key sounds on to the end
        // of that note, or of a chain of such notes.
        std::vector<double> songEnds = {song.end};
        for (double end = song.end, before = -1; end != before;) {
            before = end;
            for (const Timed& n : notes)
                if (n.key == song.key && n.start > song.start && n.start <= end && n.end > end) end = n.end;
            if (end != before) songEnds.push_back(end);
        }
        if (oneAtATime)
            for (const Written& next : written)
                if (next.ms > w.ms + tolerance && next.ms < song.end) songEnds.push_back(next.ms);
        const bool holds = std::any_of(fileEnds.begin(), fileEnds.end(), [&](double f) {
            return std::any_of(songEnds.begin(), songEnds.end(), [&](double e) { return std::abs(f - e) <= tolerance; });
        });
        if (holds || ++listed > 10) continue;
        wrong += "  song " + std::to_string(int(song.start)) + " ms, key " + std::to_string(song.key) + ", " +
                 std::to_string(int(std::lround(song.end - song.start))) + " ms long; file " +
                 std::to_string(int(std::lround(fileEnds.back() - w.ms))) + " ms\n";
    }
    if (listed > 10) wrong += "  and " + std::to_string(listed - 10) + " more\n";
    return wrong;
}

// What is wrong with the velocities of a channel's written notes (empty
// when nothing is): a note struck plays at the velocity of the song's note
// it is struck for (of a unison, of any of its notes), where the file holds
// a velocity, and at kOneVelocity where it holds none (-1); a channel with
// a note at another velocity is named among the channels a file plays at
// one velocity (`named`, null where it is not), with the velocity the file
// plays (`namedPlayed`, where the line says it) and with the song's
// velocities that it does not keep, each listed or within a range listed
// whose ends are velocities of the channel's notes in the song; another
// channel is not.
std::string VelocitiesWrong(const std::vector<Timed>& notes, const std::vector<Written>& written, const std::vector<int>& struck,
                            const std::string* named, int namedPlayed)
{
    std::string wrong;
    std::set<int> velocities;
    std::set<int> changed;
    std::set<int> played;
    int listed = 0;
    for (std::size_t s = 0; s < notes.size(); ++s) {
        velocities.insert(notes[s].velocity);
        if (struck[s] < 0) continue;
        const int held = written[std::size_t(struck[s])].velocity;
        const int velocity = held < 0 ? kOneVelocity : held;
        const bool ofUnison = std::any_of(notes.begin(), notes.end(), [&](const Timed& n) {
            return n.key == notes[s].key && n.start == notes[s].start && n.velocity == velocity;
        });
        if (ofUnison) continue;
        changed.insert(notes[s].velocity);
        played.insert(velocity);
        if (!named && ++listed <= 10)
            wrong += "  song " + std::to_string(int(notes[s].start)) + " ms, key " + std::to_string(notes[s].key) + ", velocity " +
                     std::to_string(notes[s].velocity) + "; file " + std::to_string(velocity) + "\n";
    }
    if (!named) return wrong;
    // (A channel whose notes the file all leaves out may be named with the
    // song's velocities as well.)
    const bool anyStruck = std::any_of(struck.begin(), struck.end(), [](int s) { return s >= 0; });
    if (changed.empty() && anyStruck) return "  named as played at one velocity (" + *named + "), but every note keeps its velocity\n";
    std::set<int> covered;
    static const std::regex token("(\\d+)(?:" + ledger::FormatPattern(ledger::VelocityRangeWords()) + "(\\d+))?");
    for (std::sregex_iterator it(named->begin(), named->end(), token), end; it != end; ++it) {
        const int low = std::stoi((*it)[1]);
        const int high = (*it)[2].matched ? std::stoi((*it)[2]) : low;
        if (!velocities.count(low) || !velocities.count(high))
            wrong += "  named with " + it->str() + ", not velocities of the channel's notes\n";
        for (const int v : changed)
            if (v >= low && v <= high) covered.insert(v);
    }
    if (covered != changed) wrong += "  named (" + *named + ") without every velocity the file does not keep\n";
    if (namedPlayed >= 0 && played != std::set<int>{namedPlayed})
        wrong += "  named as played at velocity " + std::to_string(namedPlayed) + ", played at another\n";
    return wrong;
}

// Checks the messages of one channel of the song in a file, their fates
// settled: those not written nor kept are those the lines name, each list
// alike; the controllers named are those left out, and the program changes
// named are where their times and reasons put them.
void CheckMessages(int ch, const ChannelInFile& channel, const std::vector<NamedLine>& lines, const ChannelNotes& notes,
                   const ChannelNotes& ofSong, double tolerance, const std::string& err)
{
    for (const Named list : {Named::kControllers, Named::kBends, Named::kPressure, Named::kPrograms}) {
        std::vector<const Message*> open;
        std::set<int> optionalNumbers;
        std::vector<const Message*> mayBeNamed;
        int optional = 0;
        int total = 0;
        int writtenCount = 0;
        int kept = 0;
        std::string listed;
        for (const SongMessage& s : channel.song) {
            if (ListOf(s.message) != list) continue;
            ++total;
            writtenCount += s.fate == Fate::kWritten;
            kept += s.fate == Fate::kKept;
            if (s.fate == Fate::kOpen) open.push_back(&s.message);
            if (s.fate == Fate::kMayBeNamed) {
                mayBeNamed.push_back(&s.message);
                ++optional;
                optionalNumbers.insert(s.message.number);
            }
            static const char* const kFates[] = {"left out", "written", "kept", "named as a volume", "named as a bank",
                                                 "named with its program change", "named or not"};
            // A file that plays the song at one tempo moves its times: the
            // song's own beside.
            const std::string songTime =
                std::abs(s.message.songMs - s.message.ms) >= 1 ? " (" + std::to_string(int(s.message.songMs)) + " ms in the song)" : "";
            listed += "  song " + TextOf(s.message) + songTime + ": " + kFates[int(s.fate)] + "\n";
        }
        std::vector<const NamedLine*> said;
        int saidCount = 0;
        std::set<int> saidNumbers;
        std::size_t saidMore = 0;  // the controllers a line counts after the ten it lists
        for (const NamedLine& line : lines)
            if (line.channel == ch && line.kind == list) {
                said.push_back(&line);
                saidCount += line.count;
                saidNumbers.insert(line.controllers.begin(), line.controllers.end());
                saidMore += std::size_t(line.controllersMore);
            }
        std::string wrong;
        if (saidCount < int(open.size()) || saidCount > int(open.size()) + optional)
            wrong += "\n  " + std::to_string(open.size()) + " left out" + (optional ? " and " + std::to_string(optional) + " that may be named" : "") +
                     ", " + std::to_string(saidCount) + " named";
        if (list == Named::kControllers) {
            std::set<int> numbers;
            for (const Message* m : open) numbers.insert(m->number);
            std::set<int> mayBe = numbers;
            mayBe.insert(optionalNumbers.begin(), optionalNumbers.end());
            // A list names its lowest ten numbers and counts the rest: every
            // number left out is listed or above those listed and counted.
            std::size_t unlisted = 0;
            bool above = true;
            for (int n : numbers)
                if (!saidNumbers.count(n)) {
                    ++unlisted;
                    if (!saidNumbers.empty() && n < *saidNumbers.rbegin()) above = false;
                }
            if (!std::includes(mayBe.begin(), mayBe.end(), saidNumbers.begin(), saidNumbers.end()) || !above ||
                unlisted > saidMore || saidNumbers.size() + saidMore > mayBe.size())
                wrong += "\n  the controllers left out are not those named";
        }
        if (list == Named::kPrograms) {
            std::vector<const Message*> namable = open;
            namable.insert(namable.end(), mayBeNamed.begin(), mayBeNamed.end());
            wrong += CheckProgramLines(namable, said, notes, ofSong, tolerance);
        }
        if (wrong.empty()) continue;
        for (const Message& m : channel.file)
            if (ListOf(m) == list) listed += "  file " + TextOf(m) + "\n";
        ADD_FAILURE() << "channel " << ch + 1 << ": " << total << " " << ledger::NameOf(list) << ", " << writtenCount
                      << " written, " << kept << " kept, " << saidCount << " named" << wrong << "\n" << listed << err;
    }
}

// "Channel (volumes not held): 1 (40, 90), 3 (0)." of a ".zr1" export: the
// volumes each channel loses, by channel. The same shape names the
// velocities of a channel played at one ("Channel (velocities): 1 (20 to
// 120)").
std::map<int, std::string> ChannelNote(const std::string& err, const std::string& label)
{
    std::map<int, std::string> note;
    const std::size_t at = err.find("Channel (" + label + "): ");
    if (at == std::string::npos) return note;
    const std::string line = err.substr(at, err.find('\n', at) - at);
    static const std::regex item("(\\d+) \\(([^)]*)\\)");
    for (std::sregex_iterator it(line.begin(), line.end(), item), end; it != end; ++it)
        note[std::stoi((*it)[1]) - 1] = (*it)[2];
    return note;
}

// The label of a ".zr1" export's note of the volumes it does not hold, by
// its text in the string table ("Channel (volumes not held): %s").
std::string Zr1VolumesLabel()
{
    static const std::string label = [] {
        static const std::regex said("Channel \\(([^)]*)\\): %s");
        const std::string text = ledger::TextNamed("msg::kZr1VolumesNotKept");
        std::smatch m;
        return std::regex_search(text, m, said) ? m[1].str() : std::string("volumes not held");
    }();
    return label;
}

// The volumes a ".zr1" export's note names of a channel: the lowest ten
// listed, then the count of the others ("0, 1, ..., 9 and 117 more").
void TakeVolumesNamed(const std::string& named, ChannelInFile& channel)
{
    static const std::regex more(" and (\\d+) more$");
    std::smatch counted;
    if (std::regex_search(named, counted, more)) {
        channel.volumesMore = std::stoi(counted[1]);
        channel.volumesNamed = ledger::NumbersOf(counted.prefix().str());
        return;
    }
    channel.volumesNamed = ledger::NumbersOf(named);
}

// Whether a ".zr1" plays a channel at the loudness of the song's volume at
// its first note: its voice frame holds the attenuation of the volume in
// force there (a volume at the note's tick, in any track, plays the whole
// note). Empty when it does.
std::string Zr1AttenuationWrong(const ChannelInFile& channel)
{
    const std::vector<const Message*> volume = Zr1StartVolume(channel);
    if (volume.empty() || channel.zr1Frame.empty()) return "";
    const Message* start = volume.front();
    const int held = Zr1FrameAttenuation(channel.zr1Frame);
    if (held == Zr1Attenuation(start->value)) {
        // Named as a volume the file does not play, where no later volume
        // of the channel has its value: said untruly.
        const bool later = std::any_of(channel.song.begin(), channel.song.end(), [&](const SongMessage& s) {
            return IsController(s.message, 7) && &s.message != start && s.message.tick > start->tick && s.message.value == start->value;
        });
        if (channel.volumesNamed.count(start->value) && !later)
            return "the volume at the channel's first note, " + std::to_string(start->value) +
                   ", is named among those the file does not play, where its voice frame plays it (attenuation " + std::to_string(held) + ")";
        return "";
    }
    return "the voice frame plays attenuation " + std::to_string(held) + ", where the channel's volume at its first note, " +
           std::to_string(start->value) + ", plays at " + std::to_string(Zr1Attenuation(start->value));
}

// Whether the count of the volumes a ".zr1" export's note names beyond those
// it lists is that of the song's other volumes it names: empty when it is.
std::string VolumesMoreWrong(const ChannelInFile& channel)
{
    std::set<int> beyond;
    std::set<int> mayBe;  // volumes that change nothing, which it may count or not
    for (const SongMessage& s : channel.song) {
        if (!IsController(s.message, 7) || channel.volumesNamed.count(s.message.value)) continue;
        if (s.fate == Fate::kVolumeNote) beyond.insert(s.message.value);
        if (s.fate == Fate::kMayBeNamed && !channel.volumesNamed.empty() && s.message.value > *channel.volumesNamed.rbegin())
            mayBe.insert(s.message.value);
    }
    for (const int v : beyond) mayBe.erase(v);
    if (int(beyond.size()) <= channel.volumesMore && channel.volumesMore <= int(beyond.size() + mayBe.size())) return "";
    return "the volumes note counts " + std::to_string(channel.volumesMore) + " volumes beyond those it lists, where the song has " +
           std::to_string(beyond.size()) + " (" + Listed(beyond) + ")";
}

// ---------------------------------------------------------------------------
// The tempo a file plays. Chip modes 1 and 2 play a whole song at one tempo
// of their table: the table tempo at or below the song's first tempo (the
// last of the tempos at its tick) in whole quarter notes a minute, the
// slowest for a tempo below the table (docs/formats/orva-zr1-zr2.md). A
// run names a move of a tenth of a percent or more, with the song's tempo,
// the one it plays at and how much longer or shorter the song is; and the
// later tempo changes it drops, each that differs from the tempo before
// it, with their count and the first one's time in the song. The file
// holds the tempo it plays (an ORVA file and a ".zr1" as its code, a
// ".mid" as its microseconds a quarter note), and its notes play at it.
// Chip modes 3 and 5 play every tempo of the song, one outside 60,000 to
// 6,000,000 microseconds a quarter note at the nearer of the two, named
// with its tick (docs/formats/smf-converter.md).

// The table of the 4 ms timebase the files are written with, fastest first.
constexpr int kTableTempos[] = {546, 437, 364, 312, 273, 243, 218, 199, 182, 168, 156, 146, 137, 129, 121, 115, 109,
                                104, 99,  95,  91,  87,  84,  81,  78,  75,  73,  70,  68,  66,  64,  62,  61,  59,
                                57,  56,  55,  53,  52,  51,  50,  49,  47,  46,  45,  44,  43,  42,  41,  40,  39,
                                38,  37,  36,  35,  34,  33,  32,  31,  30,  29,  28,  27,  26,  25,  24,  23,  22,
                                21,  20,  19,  18,  17,  16,  15,  14,  13,  12,  11,  10,  9};

// The ORVA tempo code of a tempo: round(8739 / (4 x tempo)) - 1, a tempo
// below 9 as 9.
int OrvaTempoCodeOf(int tempo) { return int(std::lround(8739.0 / (4.0 * std::max(tempo, 9)))) - 1; }

// The table tempo a song of the tempo `own` plays at.
int TableTempoOf(double own)
{
    const long whole = std::lround(own);
    for (const int tempo : kTableTempos)
        if (tempo <= whole) return tempo;
    return kTableTempos[std::size(kTableTempos) - 1];
}

// The tempos chip modes 3 and 5 hold, in microseconds a quarter note.
constexpr uint32_t kFastestHeldQuarter = 60000;
constexpr uint32_t kSlowestHeldQuarter = 6000000;

// How much longer (above 0) or shorter a song of the tempo `own` lasts
// played at `tempo`, in percent.
double LongerBy(double own, double tempo) { return (own / tempo - 1) * 100; }

std::string TempoText(double tempo)
{
    std::ostringstream text;
    text.precision(4);
    text << std::fixed << tempo;
    return text.str();
}

// The tempos a file plays the song at, (tick, microseconds a quarter note),
// and what is wrong with the run's tempo lines or the file's tempos.
struct PlayedTempos {
    std::vector<std::pair<uint32_t, uint32_t>> tempos;
    std::string wrong;
};

PlayedTempos TemposPlayed(const Song& song, const Output& output, const WrittenFile& file, const std::string& target,
                          const std::string& err)
{
    PlayedTempos played;
    std::string& wrong = played.wrong;
    const std::vector<std::pair<uint32_t, uint32_t>> tempos = TemposOf(song);
    if (chip::IsZr35(output.chipMode)) {
        // A Standard MIDI File holds each tempo it plays as microseconds a
        // quarter note: at every tick the tempo in force is the one played.
        auto inForce = [](const std::vector<std::pair<uint32_t, uint32_t>>& map, uint32_t tick) {
            uint32_t quarter = 500000;
            for (const auto& [at, value] : map)
                if (at <= tick) quarter = value;
            return quarter;
        };
        std::vector<std::pair<uint32_t, uint32_t>> named = ledger::TemposBrought(err);
        for (const auto& [tick, quarter] : tempos) {
            const bool outside = quarter < kFastestHeldQuarter || quarter > kSlowestHeldQuarter;
            const auto it = std::find(named.begin(), named.end(), std::pair{tick, quarter});
            const bool said = it != named.end();
            if (said) named.erase(it);
            if (outside != said)
                wrong += "\n  the tempo " + std::to_string(quarter) + " at tick " + std::to_string(tick) +
                         (said ? " is named as brought into the range the files hold, where it lies" : " is not named, outside the range the files hold");
            played.tempos.push_back({tick, said ? std::clamp(quarter, kFastestHeldQuarter, kSlowestHeldQuarter) : quarter});
        }
        for (const auto& [tick, quarter] : named)
            wrong += "\n  names the tempo " + std::to_string(quarter) + " at tick " + std::to_string(tick) + ", which the song does not have";
        if (output.Is("mid")) {
            std::vector<uint32_t> ticks;
            for (const auto& [tick, quarter] : played.tempos) ticks.push_back(tick);
            for (const auto& [tick, quarter] : file.tempos) ticks.push_back(tick);
            int listed = 0;
            for (const uint32_t tick : ticks)
                if (inForce(file.tempos, tick) != inForce(played.tempos, tick) && ++listed <= 10)
                    wrong += "\n  the file plays " + std::to_string(inForce(file.tempos, tick)) + " microseconds a quarter note at tick " +
                             std::to_string(tick) + ", where the song plays " + std::to_string(inForce(played.tempos, tick));
        }
        return played;
    }

    // Chip modes 1 and 2 play the song at one tempo: that of its first
    // tempo event (the last at its tick), 120 where it has none. Before a
    // first tempo event after tick 0 the song plays 120; that start, at
    // another tempo, is named as not kept.
    const bool tempoAtStart = song.native || song.quarterMicros != 0 ||
                              std::any_of(song.events.begin(), song.events.end(), [](const auto& e) {
                                  return e.first == 0 && e.second.size() == 6 && e.second[0] == 0xFF && e.second[1] == 0x51;
                              });
    const bool anyTempo = tempoAtStart || tempos.size() > 1;
    const uint32_t startTick = !anyTempo || tempoAtStart ? 0 : tempos[1].first;
    uint32_t first = tempos.front().second;
    for (const auto& [tick, quarter] : tempos)
        if (tick == startTick) first = quarter;
    const bool startLost = startTick > 0 && first != 500000;
    const double own = 60000000.0 / first;
    const int table = TableTempoOf(own);
    const std::vector<ledger::TempoMoved> moved = ledger::TemposMoved(err);
    int tempo = table;
    if (moved.size() > 1) wrong += "\n  the tempo the song plays at is named " + std::to_string(moved.size()) + " times";
    if (moved.empty() && std::abs(LongerBy(own, table)) >= 0.1)
        wrong += "\n  the song's tempo " + TempoText(own) + " plays at the table's " + std::to_string(table) + ", " +
                 TempoText(LongerBy(own, table)) + " % longer, without a word";
    if (!moved.empty()) {
        const ledger::TempoMoved& line = moved.front();
        tempo = line.played;
        const double longer = LongerBy(own, line.played);
        if (line.played != table)
            wrong += "\n  says the song plays at " + std::to_string(line.played) + ", where the table tempo at or below its tempo " +
                     TempoText(own) + " is " + std::to_string(table) + ": " + line.text;
        if (std::abs(line.own - own) > 0.05 + 1e-9)
            wrong += "\n  says the song's tempo is " + TempoText(line.own) + ", where it is " + TempoText(own) + ": " + line.text;
        if (line.longer != (longer > 0) || std::abs(line.percent - std::abs(longer)) > 0.05 + 1e-6 || std::abs(longer) < 0.1 - 1e-9)
            wrong += "\n  says the song is " + TempoText(line.percent) + " % " + (line.longer ? "longer" : "shorter") + ", where it is " +
                     TempoText(longer) + " % longer: " + line.text;
    }
    played.tempos = {{0, uint32_t(std::lround(60000000.0 / tempo))}};

    // The file holds that tempo.
    const std::string text = ReadAll(target);
    const ledger::FileBytes bytes(text.begin(), text.end());
    const int code = OrvaTempoCodeOf(tempo);
    if (output.Is("mmf")) {
        const std::vector<int> codes = ledger::OrvaTempoCodes(bytes);
        if (codes.empty()) wrong += "\n  the file holds no tempo code";
        for (const int c : codes)
            if (c != code)
                wrong += "\n  the file holds the tempo code " + std::to_string(c) + ", where the song plays at " + std::to_string(tempo) +
                         " (code " + std::to_string(code) + ")";
    } else if (output.Is("zr1")) {
        // The image's byte 69 (docs/formats/zr1-song-image.md).
        if (bytes.size() < 70 || bytes[69] != code)
            wrong += "\n  the file holds the tempo code " + (bytes.size() < 70 ? std::string("none") : std::to_string(bytes[69])) +
                     ", where the song plays at " + std::to_string(tempo) + " (code " + std::to_string(code) + ")";
    } else {
        // Microseconds a quarter note, 60,000,000 / tempo in whole
        // microseconds (docs/formats/zr1-smf-export.md): its notes play at
        // the tempo it holds.
        for (const auto& [tick, quarter] : file.tempos)
            if (std::abs(double(quarter) - 60000000.0 / tempo) >= 1)
                wrong += "\n  the file plays " + std::to_string(quarter) + " microseconds a quarter note (" + TempoText(60000000.0 / quarter) +
                         ") at tick " + std::to_string(tick) + ", where the song plays at " + std::to_string(tempo);
        if (file.tempos.empty()) wrong += "\n  the file holds no tempo";
        else played.tempos = {{0, file.tempos.front().second}};
    }

    // The later tempo changes are named with their count and the first
    // one's time in the song.
    int changes = 0;
    double firstMs = -1;
    uint32_t before = first;
    for (const auto& [tick, quarter] : tempos) {
        if (tick <= startTick) continue;
        if (quarter != before && changes++ == 0) firstMs = MsAt(tempos, tick, DivisionOf(song));
        before = quarter;
    }
    const double startMs = startLost ? MsAt(tempos, startTick, DivisionOf(song)) : -1;
    const ledger::TempoChangesLost lost = ledger::TempoChangesLostOf(err);
    if (lost.count != changes || (changes > 0 && !SaidAt(firstMs, lost.firstMs)) || (lost.startMs >= 0) != startLost ||
        (startLost && !SaidAt(startMs, lost.startMs)))
        wrong += "\n  " + std::to_string(changes) + " tempo changes dropped" + (changes ? ", the first at " + TempoText(firstMs) + " ms" : "") +
                 (startLost ? ", and the 120 of the start until the first tempo at " + TempoText(startMs) + " ms" : "") +
                 "; named: " + (lost.text.empty() ? "none\n" : lost.text);
    return played;
}

class LedgerTest : public ::testing::TestWithParam<ChipMode> {
protected:
    TempDir dir;

    // Checks the ledger of one song in one output.
    void Check(const Song& song, const Output& output)
    {
        const std::string where = song.what + ", chip mode " + std::to_string(chip::NumberOf(output.chipMode)) + ", " + output.extension;
        SCOPED_TRACE(where);
        const Bytes smf = SmfOf(song);
        const std::string source = dir.File(!song.native ? "song.mid" : output.chipMode == chip::kZr3 ? "song.Z3N" : "song.Z5N");
        WriteAll(source, std::string(smf.begin(), smf.end()));
        const std::string target = dir.File(std::string("out.") + output.extension);
        std::filesystem::remove(target);
        const ProgramRun run = RunBatchProgram(dir, output.chipMode, output.contentsClass, {source, "OUTPUT:" + target});
        const bool refused = std::count(song.refusedIn.begin(), song.refusedIn.end(), output.chipMode) != 0 ||
                             (song.zr1Refuses && output.chipMode == chip::kZr1 && !output.Is("mid"));
        if (run.status != 0 || refused) {
            // Nothing written, and why said.
            EXPECT_NE(run.status, 0) << run.err;
            EXPECT_FALSE(song.written) << "a song every output writes is refused\n" << run.err;
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("sonquill: "), std::string::npos) << "a refusal without a reason";
            return;
        }
        ASSERT_EQ(run.out, target + "\n") << run.err;
        const std::vector<SongNote> asRead = NotesAsRead(song.notes);

        // The written notes and messages, by the song's channel, and the
        // channels whose messages the file holds: a ZR-1 ORVA file holds
        // channels 1 to 4, a Tunlet file the channels of its part.
        WrittenFile file;
        std::vector<int> held;
        for (int ch = 0; ch < 16; ++ch) held.push_back(ch);
        double tolerance = 2;
        // A ".zr1"'s voice frames, by the channel they play.
        std::map<int, Bytes> zr1Frames;
        if (output.Is("mid")) {
            file = ledger::SmfRead(target);
            file.bendRanges = BendRangesOf(file.messages);
            // Half the file's tick at the fastest tempo it plays: a note a
            // tick away from the song's time is another time.
            uint32_t fastest = 500000;
            for (const auto& [tick, quarter] : file.tempos) fastest = std::min(fastest, quarter);
            if (file.division > 0) tolerance = std::min(tolerance, std::max(0.05, fastest / 2000.0 / file.division) + 0.01);
        } else if (output.Is("mmf")) {
            // A ZR-1 file holds channels 1 to 4 (its one score track).
            file = ledger::OrvaRead(target);
            if (output.chipMode == chip::kZr1) held.resize(4);
            tolerance = 5; // the file's 4 ms timebase
        } else if (output.Is("tnf")) {
            // A part holds the first four channels with notes that the load
            // keeps in their channel, in order.
            std::vector<int> part;
            for (int ch = 0; ch < 16 && part.size() < 4; ++ch)
                if (std::any_of(asRead.begin(), asRead.end(), [&](const SongNote& n) { return n.channel == ch && StaysInChannel(song, n); }))
                    part.push_back(ch);
            file = ledger::TunletRead(target);
            for (Written& n : file.notes) {
                ASSERT_LT(std::size_t(n.channel), part.size());
                n.channel = part[std::size_t(n.channel)];
            }
            for (std::vector<Message>* messages : {&file.messages, &file.bendRanges})
                for (Message& m : *messages) {
                    ASSERT_LT(std::size_t(m.channel), part.size());
                    m.channel = part[std::size_t(m.channel)];
                }
            held = part;
            tolerance = 21; // the file's 20 ms steps
        } else {
            // A ".zr1" read as the chip plays it (ledger::Zr1ReadBytes):
            // the chip channels are the channels 1 to 4 that play, in their
            // order. Its voices are those of its frames, one a channel that
            // plays.
            std::vector<int> playing;
            for (int ch = 0; ch < 4; ++ch)
                if (std::any_of(asRead.begin(), asRead.end(), [&](const SongNote& n) { return n.channel == ch && n.length > 0; }))
                    playing.push_back(ch);
            const std::string text = ReadAll(target);
            const ledger::Zr1Image image = ledger::Zr1ReadBytes(Bytes(text.begin(), text.end()));
            for (Written n : image.file.notes) {
                ASSERT_LT(std::size_t(n.channel), playing.size());
                n.channel = playing[std::size_t(n.channel)];
                file.notes.push_back(n);
            }
            for (Message m : image.file.messages) {
                m.channel = playing[std::size_t(m.channel)];
                file.messages.push_back(m);
            }
            for (std::size_t i = 0; i < playing.size() && i < image.frames.size(); ++i) zr1Frames[playing[i]] = image.frames[i];
            held = playing;
            // A note starts within an even step of the chip (a step lasts
            // 5000 x (tempo code + 1) / 8739 ms: an even step 20.6 ms at 121
            // quarter notes a minute, 278 ms at 9) of its time in the ORVA
            // image (4 ms steps), however long the song: the steps round it,
            // they do not drift.
            const double stepMs = 5000.0 * (text.size() > 69 ? uint8_t(text[69]) + 1 : 18) / 8739;
            tolerance = std::ceil(2 * stepMs + 4);
        }
        const std::vector<Written>& written = file.notes;

        // The song's notes at the time the file plays them, at the tempos
        // the run names (TemposPlayed): chip modes 1 and 2 play the whole
        // song at one tempo of their table.
        const PlayedTempos tempoPlayed = TemposPlayed(song, output, file, target, run.err);
        if (!tempoPlayed.wrong.empty()) ADD_FAILURE() << "the tempo:" << tempoPlayed.wrong << "\n" << run.err;
        const std::vector<std::pair<uint32_t, uint32_t>>& tempos = tempoPlayed.tempos;
        const std::map<int, int> named = NamedNotes(run.err);
        const ledger::VelocitiesNamed oneVelocity = ledger::NamedVelocities(run.err);
        const Keys keys = output.Is("zr1") ? Keys::kOctave : output.Is("tnf") && output.chipMode == chip::kZr3 ? Keys::kAny : Keys::kKept;
        // Of each channel the song's notes that the file plays: where the
        // channel's first note starts, and which notes sound when; and the
        // song's notes, the written ones (moved back where a ".zr1" moves
        // them) and which written note each song note is struck by.
        std::map<int, ChannelNotes> playedNotes;
        std::map<int, ChannelNotes> songNotes;
        std::map<int, std::vector<Written>> writtenOf;
        std::map<int, std::vector<int>> struckOf;
        for (int ch = 0; ch < 16; ++ch) {
            std::vector<Timed> notes;
            for (const SongNote& n : asRead)
                if (n.channel == ch)
                    notes.push_back({MsAt(tempos, n.tick, DivisionOf(song)), MsAt(tempos, n.tick + n.length, DivisionOf(song)), n.key,
                                     n.velocity, n.tick, TrackOf(song, n)});
            songNotes[ch].notes = notes;
            std::vector<Written> onChannel;
            for (const Written& n : written)
                if (n.channel == ch) onChannel.push_back(n);
            // A ".zr1" moves a channel by whole octaves: of the
            // moves that written notes show at a note's start, the one that
            // accounts for the most notes.
            std::set<int> moves = {0};
            if (keys == Keys::kOctave)
                for (const Written& w : onChannel)
                    for (const Timed& n : notes)
                        if (std::abs(w.ms - n.start) <= tolerance && (w.key - n.key) % 12 == 0) moves.insert(w.key - n.key);
            int accounted = -1;
            std::vector<Written> moved;
            std::vector<int> taken;
            for (const int move : moves) {
                std::vector<Written> by = onChannel;
                for (Written& w : by) w.key -= move;
                std::vector<int> pairs;
                const int count = NotesWritten(notes, by, tolerance, keys == Keys::kAny ? keys : Keys::kKept, nullptr, &pairs);
                if (count <= accounted) continue;
                accounted = count;
                moved = std::move(by);
                taken = std::move(pairs);
            }
            onChannel = std::move(moved);
            // The notes of the song that the file plays: of a unison, which
            // plays as one note, each of its notes when the file plays it.
            // Where keys may move, a note of its key first: of a chord a
            // file that keeps one note plays the one of its key.
            if (keys == Keys::kAny) taken = Struck(notes, onChannel, tolerance, true, true);
            std::set<std::pair<int, uint32_t>> struckUnisons;
            for (std::size_t s = 0; s < notes.size(); ++s)
                if (taken[s] >= 0) struckUnisons.insert({notes[s].key, notes[s].tick});
            for (const Timed& n : notes)
                if (struckUnisons.count({n.key, n.tick})) playedNotes[ch].notes.push_back(n);
            const std::vector<int> struck = Struck(notes, onChannel, tolerance, keys == Keys::kAny);
            const auto it = named.find(ch);
            const int said = it == named.end() ? 0 : it->second;
            if (int(notes.size()) != accounted + said) {
                std::string listed;
                for (const Timed& n : notes)
                    listed += "  song " + std::to_string(int(n.start)) + "-" + std::to_string(int(n.end)) + " ms, key " + std::to_string(n.key) + "\n";
                for (const Written& n : onChannel)
                    listed += "  file " + std::to_string(int(n.ms)) + " ms, key " + std::to_string(n.key) + "\n";
                ADD_FAILURE() << "channel " << ch + 1 << ": " << notes.size() << " notes, " << accounted << " written, " << said
                              << " named\n" << listed << run.err;
            }

            const auto one = oneVelocity.byChannel.find(ch);
            const std::string wrong =
                VelocitiesWrong(notes, onChannel, struck, one == oneVelocity.byChannel.end() ? nullptr : &one->second, oneVelocity.played);
            if (!wrong.empty()) ADD_FAILURE() << "channel " << ch + 1 << ": velocities\n" << wrong << run.err;
            const std::string lengths = LengthsWrong(notes, onChannel, struck, tolerance, output.Is("zr1"));
            if (!lengths.empty()) ADD_FAILURE() << "channel " << ch + 1 << ": notes of another length without a word\n" << lengths << run.err;
            writtenOf[ch] = std::move(onChannel);
            struckOf[ch] = struck;
        }

        // The other messages: of each channel the file holds, those written
        // (or kept) and those named are the song's; and the voices its
        // notes play, and in a Tunlet file the bend ranges, are the song's
        // or named.
        const std::vector<Message> songMessages = MessagesOf(song, tempos);
        const std::vector<NamedLine> lines = ledger::NamedLines(run.err);
        const std::map<int, std::string> volumesNote = ChannelNote(run.err, Zr1VolumesLabel());
        const std::map<int, ledger::BankNamed> banksNamed = ledger::BanksNamed(run.err);
        // (The lines of the channels the file does not hold name what the
        // song as read plays; their notes are named.)
        const std::vector<ledger::VoiceLine> voiceLines = ledger::VoiceLines(run.err);
        const std::map<int, ledger::ProgramsAfterNotes> afterNotesNamed = ledger::ProgramsAfterNotesNamed(run.err);
        CTunletVoices tunletVoices(file.voices, output.chipMode);
        for (const int ch : held) {
            ChannelInFile channel;
            channel.channel = ch;
            for (const Message& m : songMessages)
                if (m.channel == ch) channel.song.push_back({m});
            for (const Message& m : file.messages)
                if (m.channel == ch) channel.file.push_back(m);
            for (const Message& m : file.bendRanges)
                if (m.channel == ch) channel.fileBendRanges.push_back(m);
            for (const Written& n : written)
                if (n.channel == ch) channel.notes.push_back(n);
            std::stable_sort(channel.notes.begin(), channel.notes.end(), [](const Written& a, const Written& b) { return a.ms < b.ms; });
            channel.songFirst = playedNotes[ch].First();
            channel.played = &playedNotes[ch];
            channel.ofSong = &songNotes[ch];
            channel.othersFirst = chip::IsZr35(output.chipMode);
            if (const auto a = afterNotesNamed.find(ch); a != afterNotesNamed.end()) channel.afterNotesNamed = a->second;
            channel.fileFirst = channel.notes.empty() ? std::numeric_limits<double>::infinity() : channel.notes.front().ms;
            if (const auto v = volumesNote.find(ch); v != volumesNote.end()) TakeVolumesNamed(v->second, channel);
            if (const auto b = banksNamed.find(ch); b != banksNamed.end()) {
                channel.bankNamed = b->second.bank;
                channel.bankProgramNamed = b->second.program;
                channel.bankFileNamed = b->second.fileBank;
                channel.bankFileProgramNamed = b->second.fileProgram;
            }
            if (const auto f = zr1Frames.find(ch); f != zr1Frames.end()) channel.zr1Frame = f->second;
            for (const ledger::VoiceLine& line : voiceLines)
                if (line.channel == ch) channel.voiceLines.push_back(line);
            AccountProgramsAfterNotes(output, song, channel, run.err);
            Account(output, channel, tolerance);
            if (const std::string wrong = VolumesMoreWrong(channel); !wrong.empty())
                ADD_FAILURE() << "channel " << ch + 1 << ": " << wrong << "\n" << run.err;
            if (!channel.voiceLinesWrong.empty())
                ADD_FAILURE() << "channel " << ch + 1 << ": a line of voices" << channel.voiceLinesWrong << "\n" << run.err;
            if (channel.bankNamed >= 0 &&
                std::none_of(channel.song.begin(), channel.song.end(), [](const SongMessage& s) { return s.fate == Fate::kBankNote; }))
                ADD_FAILURE() << "channel " << ch + 1 << ": named as started in bank " << channel.bankNamed << ", program "
                              << channel.bankProgramNamed << ", which is not the voice the song starts it with that the file leaves out\n"
                              << run.err;
            if (output.Is("zr1")) {
                const std::string wrong = Zr1AttenuationWrong(channel);
                if (!wrong.empty()) ADD_FAILURE() << "channel " << ch + 1 << ": " << wrong << "\n" << run.err;
            }
            CheckMessages(ch, channel, lines, playedNotes[ch], songNotes[ch], tolerance, run.err);
            CheckVoices(output, channel, songNotes[ch].notes, writtenOf[ch], struckOf[ch], run.err);
            if (output.Is("tnf")) TakeTunletVoices(tunletVoices, channel, songNotes[ch].notes, writtenOf[ch], struckOf[ch]);
            if (JudgesBendRanges(output)) CheckBendRanges(channel, run.err);
        }
        if (!tunletVoices.Wrong().empty())
            ADD_FAILURE() << "the Tunlet file's voices are not the song's" << tunletVoices.Wrong() << "\n" << run.err;
    }

    // The outputs of the test's chip mode.
    std::vector<Output> Outputs() const
    {
        switch (GetParam()) {
        case chip::kZr1: return {{chip::kZr1, 2, "mmf"}, {chip::kZr1, 2, "mid"}, {chip::kZr1, 2, "zr1"}};
        case chip::kZr2: return {{chip::kZr2, 2, "mmf"}};
        default: return {{GetParam(), 4, "tnf"}, {GetParam(), 4, "mid"}};
        }
    }
};

Bytes Cc(int channel, int controller, int value) { return {uint8_t(0xB0 | channel), uint8_t(controller), uint8_t(value)}; }
Bytes Pc(int channel, int program) { return {uint8_t(0xC0 | channel), uint8_t(program)}; }

// Notes one after another on a channel: (key, tick, length).
std::vector<SongNote> NotesOn(int channel, std::initializer_list<std::tuple<int, uint32_t, uint32_t>> notes)
{
    std::vector<SongNote> out;
    for (const auto& [key, tick, length] : notes) out.push_back({channel, key, tick, length});
    return out;
}

std::vector<SongNote> Join(std::initializer_list<std::vector<SongNote>> parts)
{
    std::vector<SongNote> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A native song that strikes key 60 of channel 1 3,000 times, a strike a
// step of the chip and of the Tunlet file, each note sounding until the last
// strike has sounded for a while: more notes sounding at once than the tool
// SMF writer keeps (2,048). While they all sound, key 64 of the channel and
// a note of channel 2; after them, key 62.
Song NativeStrikes()
{
    constexpr int kStrikes = 3000;
    constexpr uint32_t kStep = 24; // 24.8 ms
    constexpr uint32_t kEnd = kStrikes * kStep + 960;
    Song song{"a native song striking one key 3000 times while it sounds, then others", {}, {}};
    for (uint32_t i = 0; i < kStrikes; ++i) song.notes.push_back({0, 60, i * kStep, kEnd - i * kStep});
    song.notes.push_back({0, 64, kStrikes * kStep + 240, 240});
    song.notes.push_back({1, 50, kStrikes * kStep + 240, 480});
    song.notes.push_back({0, 62, kEnd + 480, 240});
    song.native = true;
    return song;
}

// The songs made by hand: each holds what real songs hold.
std::vector<Song> HandMadeSongs()
{
    std::vector<SongNote> chords;
    for (uint32_t i = 0; i < 4; ++i)
        for (const int ch : {0, 4})
            for (const int key : {60, 64, 67}) chords.push_back({ch, key, 96 * i, 90});
    std::vector<SongNote> fewDrums;
    for (uint32_t i = 0; i < 8; ++i) {
        fewDrums.push_back({9, 36, 48 * i, 12});
        fewDrums.push_back({9, i % 2 ? 38 : 42, 48 * i, 12});
    }
    std::vector<SongNote> manyDrums = NotesOn(0, {{60, 0, 700}});
    for (int k = 0; k < 20; ++k) manyDrums.push_back({9, 35 + k, uint32_t(24 * k), 20});
    manyDrums.push_back({9, 49, 200, 256}); // a long crash over later hi-hats
    for (uint32_t i = 0; i < 6; ++i) manyDrums.push_back({9, 42, 216 + 48 * i, 10});
    std::vector<SongNote> everyChannel;
    for (int ch = 0; ch < 16; ++ch) everyChannel.push_back({ch, 48 + ch, uint32_t(12 * ch), 96});

    // Every velocity, one after another on channels 1 to 4 (the quietest on
    // channel 1), and soft drums; every other note ended by a note-on of
    // velocity 0, in a file with running status.
    Song velocities{"velocities 1 to 127, note-ons of velocity 0 as note-offs, running status", {}, {}};
    for (int v = 1; v <= 127; ++v)
        velocities.notes.push_back({(v - 1) / 32, 48 + v % 24, uint32_t(24 * ((v - 1) % 32)), 20, v, v % 2 == 0});
    for (int v = 1; v <= 12; ++v) velocities.notes.push_back({9, v % 3 ? 42 : 36, uint32_t(48 * v), 12, v, v % 2 == 1});
    velocities.runningStatus = true;

    // Format 1: the tempos in track 0, then the melody of channel 1, its
    // chords (other keys) in a track of their own, the bass and the drums;
    // the chords end by note-ons of velocity 0, with running status.
    Song tracks{"format 1, with a tempo track and channel 1 over two tracks", {}, {{0, {0xC1, 33}}, {300, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}}};
    for (uint32_t i = 0; i < 8; ++i) {
        tracks.notes.push_back({0, 72 + int(i % 5), 48 * i, 40, 90, false, 1});
        if (i % 2 == 0)
            for (const int key : {60, 64, 67}) tracks.notes.push_back({0, key, 48 * i, 90, 70, true, 2});
        tracks.notes.push_back({1, 40 + int(i % 3), 48 * i, 44, 100, false, 3});
        tracks.notes.push_back({9, i % 2 ? 38 : 36, 48 * i, 12, 110, false, 4});
        tracks.notes.push_back({9, 42, 48 * i + 24, 12, 60, false, 4});
    }
    tracks.format = 1;
    tracks.runningStatus = true;

    // Ten minutes: a note a second for a minute, a note of 75 seconds over
    // a long bass note, a rest of 100 seconds on every channel, then a note
    // every five seconds to the end.
    constexpr uint32_t kSecond = kMinute / 60;
    Song tenMinutes{"ten minutes, with a note and a rest of more than a minute", {}, {}};
    for (uint32_t i = 0; i < 60; ++i) {
        tenMinutes.notes.push_back({0, 60 + int(i % 12), i * kSecond, kSecond / 2});
        if (i % 2 == 0) tenMinutes.notes.push_back({9, 36, i * kSecond, 10});
    }
    tenMinutes.notes.push_back({0, 55, 60 * kSecond, 75 * kSecond});
    tenMinutes.notes.push_back({1, 40, 30 * kSecond, 90 * kSecond});
    for (uint32_t t = 235 * kSecond, i = 0; t <= 605 * kSecond; t += 5 * kSecond, ++i) {
        tenMinutes.notes.push_back({0, 62 + int(i % 5), t, 2 * kSecond});
        tenMinutes.notes.push_back({1, 43, t, 4 * kSecond});
    }

    // Program changes after the start: in rests of their channel, two
    // between the same notes, before a channel's first note and after its
    // last, and on channel 5, which chip mode 1 does not play.
    Song programRests{"program changes in rests",
                      Join({NotesOn(0, {{60, 0, 90}, {62, 150, 90}, {64, 300, 100}}), NotesOn(2, {{55, 0, 400}}),
                            NotesOn(4, {{50, 100, 100}})}),
                      {{0, Pc(0, 10)}, {120, Pc(0, 20)}, {130, Pc(0, 21)}, {260, Pc(0, 22)}, {0, Pc(2, 11)},
                       {50, Pc(4, 4)}, {250, Pc(4, 6)}}};
    programRests.written = true;
    // The same, and program changes while a note of their channel sounds,
    // which chip modes 3 and 5 refuse; on channel 2 three before its first
    // note, the second of another program than the first, the third of the
    // first's.
    Song programsSounding{"program changes in rests and while notes sound",
                          Join({NotesOn(0, {{60, 0, 90}, {62, 120, 80}, {64, 240, 60}}), NotesOn(1, {{48, 10, 290}}),
                                NotesOn(4, {{50, 0, 96}, {52, 150, 100}})}),
                          {{0, Pc(0, 10)}, {96, Pc(0, 20)}, {150, Pc(0, 30)}, {400, Pc(0, 40)}, {0, Pc(1, 5)}, {0, Pc(1, 6)},
                           {4, Pc(1, 5)}, {48, Pc(1, 7)}, {310, Pc(1, 8)}, {0, Pc(4, 3)}, {120, Pc(4, 4)}},
                          {chip::kZr3, chip::kZr5}};
    // A channel's volume and voice set more than once before its first
    // note: silent at the start and loud at the first note, one voice at the
    // start and another at the first note; so on channel 6, which chip mode
    // 1 plays in its Standard MIDI File only; and channel 8, without notes,
    // with a volume and program changes.
    Song setUp{"volumes and voices set more than once before a channel's first note",
               Join({NotesOn(0, {{60, 960, 96}, {62, 1056, 96}}), NotesOn(5, {{48, 200, 96}})}),
               {{0, Cc(0, 7, 0)}, {0, Cc(0, 0, 0)}, {0, Pc(0, 66)}, {100, Cc(0, 7, 90)}, {100, Pc(0, 26)}, {960, Cc(0, 11, 100)},
                {0, Cc(5, 7, 30)}, {0, Pc(5, 3)}, {50, Cc(5, 7, 100)}, {50, Pc(5, 7)}, {0, Pc(7, 5)}, {0, Cc(7, 7, 64)}, {300, Pc(7, 9)}}};
    setUp.written = true;
    // Forty program changes while a long note of their channel sounds:
    // named with ten of their times and the count of the others; chip modes
    // 3 and 5 refuse them.
    Song manyPrograms{"forty program changes while a note sounds", NotesOn(0, {{60, 0, 960}, {62, 1000, 96}}), {}, {chip::kZr3, chip::kZr5}};
    for (uint32_t i = 0; i < 40; ++i) manyPrograms.events.push_back({12 + 12 * i, Pc(0, int(i))});
    // A channel of 300 notes, one after another, beside a few of another.
    Song manyNotes{"a channel of 300 notes", NotesOn(0, {{60, 0, 96}, {64, 3600, 96}}), {{0, Pc(1, 40)}}};
    for (uint32_t i = 0; i < 300; ++i) manyNotes.notes.push_back({1, 48 + int(i % 12), 24 * i, 20});
    manyNotes.written = true;
    // Every key on a melody channel and on the drum channel; chip mode 1
    // refuses the three octaves of a ZR-1 voice overstepped.
    Song everyKey{"keys 0 to 127", {}, {}};
    for (int key = 0; key < 128; ++key) {
        everyKey.notes.push_back({0, key, uint32_t(12 * key), 12});
        everyKey.notes.push_back({9, key, uint32_t(12 * key), 6});
    }
    everyKey.zr1Refuses = true;
    // The low, a middle and the high octaves of a ZR-1 voice on channels 1 to
    // 4: keys 37 to 72, 49 to 84, 61 to 96 and 73 to 107.
    Song octaves{"the low, middle and high octaves of a ZR-1 channel", {}, {}};
    for (int ch = 0; ch < 4; ++ch) {
        const int lowest = 37 + 12 * ch;
        for (int step = 0; step < 8; ++step)
            octaves.notes.push_back({ch, std::min(lowest + 5 * step, 107), uint32_t(48 * step + 6 * ch), 40});
        octaves.notes.push_back({ch, ch == 3 ? 107 : lowest + 35, 400, 40});
    }
    octaves.written = true;

    // Bank selects after a program change, which choose nothing until the
    // next one: on channel 1 bank 0, program 5, then the drum bank at the
    // same tick; on channel 2 program 5, then bank 123; on channel 3
    // program 7, then the user bank, whose program change in a rest plays
    // in it.
    Song banksAfter{"bank selects after the program change",
                    Join({NotesOn(0, {{60, 96, 90}, {62, 288, 90}}), NotesOn(1, {{64, 96, 90}, {65, 288, 90}}),
                          NotesOn(2, {{67, 10, 80}, {69, 200, 80}})}),
                    {{0, Cc(0, 0, 0)}, {0, Pc(0, 5)}, {0, Cc(0, 0, 125)}, {0, Pc(1, 5)}, {0, Cc(1, 0, 123)}, {0, Pc(2, 7)},
                     {0, Cc(2, 0, 124)}, {0, Cc(2, 32, 1)}, {150, Pc(2, 9)}}};
    banksAfter.written = true;
    // Two channels of one program, one of them in a bank the chip-mode-1/2
    // files do not hold.
    Song sharedProgram{"two channels of one program in banks 0 and 123",
                       Join({NotesOn(0, {{60, 10, 90}}), NotesOn(1, {{64, 10, 90}})}),
                       {{0, Pc(0, 5)}, {0, Cc(1, 0, 123)}, {0, Pc(1, 5)}}};
    sharedProgram.written = true;
    // Format 1: channel 1's first note in track 1 at tick 0, its program
    // change in track 2 at that tick, which chip modes 1 and 2 read after
    // the note (the tracks of one tick in file order): the first note plays
    // program 0, the second program 41. Chip modes 3 and 5 take a tick's
    // other events before the notes that start there: both play program 41.
    // (The channel's events go to the track of its first note listed.)
    Song programAfterFirstNote{"a program change in a later track at the tick of a channel's first note",
                               {{0, 62, 96, 90, 100, false, 2}, {0, 60, 0, 90, 100, false, 1}},
                               {{0, Pc(0, 41)}}};
    programAfterFirstNote.format = 1;
    programAfterFirstNote.written = true;
    // Program changes left out after a tempo change, which the files of chip
    // modes 1 and 2 play at the first tempo: named at their times in the
    // song. Chip modes 3 and 5 refuse a program change while a note sounds.
    Song programsAfterTempo{"program changes left out after a tempo change",
                            NotesOn(0, {{60, 0, 96}, {62, 192, 400}}),
                            {{96, {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}}, {0, Pc(0, 5)}, {300, Pc(0, 6)}, {700, Pc(0, 7)}},
                            {chip::kZr3, chip::kZr5}};
    // Channels of one velocity each, on channels 1 to 4, which every output
    // holds (a ZR-1 file channels 1 to 4, a Tunlet part the first four with
    // notes): 30, 120 and 100, one of 40 and 100; then the quietest, the
    // loudest and those beside 100.
    Song oneVelocity{"channels of one velocity other than 100", {}, {}};
    Song oneVelocityEdges{"channels of velocity 1, 127, 99 and 101", {}, {}};
    for (Song* song : {&oneVelocity, &oneVelocityEdges}) {
        const std::vector<std::vector<int>> velocities =
            song == &oneVelocity ? std::vector<std::vector<int>>{{30}, {120}, {100}, {40, 100}} : std::vector<std::vector<int>>{{1}, {127}, {99}, {101}};
        for (int channel = 0; channel < 4; ++channel)
            for (uint32_t i = 0; i < 4; ++i)
                song->notes.push_back({channel, 60 + int(i), 48 * i, 40, velocities[std::size_t(channel)][i % velocities[std::size_t(channel)].size()]});
        song->written = true;
    }
    // Modulation turned on a chip step after a note is struck, while it
    // sounds: that note was struck without it, the next is struck with it.
    Song modulationAfterStrike{"modulation on a step after a note starts",
                               NotesOn(0, {{60, 0, 20}, {62, 24, 20}, {64, 48, 20}, {65, 72, 20}}),
                               {{28, Cc(0, 1, 126)}}};
    // Two channels of one program, one in bank 0, the other in a drum bank
    // the chip-mode-1/2 files hold.
    Song sharedDrumProgram{"two channels of one program in banks 0 and 125",
                           Join({NotesOn(0, {{60, 10, 90}}), NotesOn(1, {{64, 10, 90}})}),
                           {{0, Pc(0, 5)}, {0, Cc(1, 0, 125)}, {0, Pc(1, 5)}}};
    sharedDrumProgram.written = true;
    // A bend range of 30 semitones (registered parameter 0), bends, then a
    // data entry of 5 without a new selection, which sets the range of the
    // bends after it.
    Song wideBend{"a bend range above 24, then a data entry without a new selection", NotesOn(0, {{60, 0, 400}}),
                  {{0, Cc(0, 101, 0)}, {0, Cc(0, 100, 0)}, {0, Cc(0, 6, 30)}, {0, Cc(0, 38, 0)}, {48, {0xE0, 0, 0x50}},
                   {96, {0xE0, 0, 0x30}}, {200, Cc(0, 6, 5)}, {240, {0xE0, 0, 0x50}}, {300, {0xE0, 0, 0x40}}}};
    wideBend.written = true;
    // A native song of a bend range of 30 semitones, then 12 after a new
    // selection.
    Song nativeWideBend{"a native song with a bend range above 24", NotesOn(0, {{60, 0, 1900}}),
                        {{0, Cc(0, 101, 0)}, {0, Cc(0, 100, 0)}, {0, Cc(0, 6, 30)}, {240, {0xE0, 0, 0x50}},
                         {480, {0xE0, 0, 0x30}}, {960, Cc(0, 101, 0)}, {960, Cc(0, 100, 0)}, {960, Cc(0, 6, 12)},
                         {1200, {0xE0, 0, 0x50}}, {1440, {0xE0, 0, 0x40}}}};
    nativeWideBend.native = true;
    nativeWideBend.written = true;

    // Bank selects as sequencers write a voice change: at the tick of the
    // program change, before it. Channel 1: program 3, then bank 124 and
    // program 9 (controllers 0 and 32, then the program); channel 2:
    // program 3, then the drum bank and program 9, then back to bank 0 and
    // program 7 (melody to drums and back); channel 3: bank 122 and program
    // 20 before its first note, then bank 1 and program 21, banks the
    // chip-mode-1/2 files do not hold.
    Song banksBefore{"bank selects at the tick of their program changes, before them",
                     Join({NotesOn(0, {{60, 0, 90}, {62, 96, 90}, {64, 192, 90}, {65, 288, 90}}),
                           NotesOn(1, {{60, 0, 90}, {62, 96, 90}, {50, 192, 90}, {52, 288, 90}, {64, 384, 90}, {65, 480, 90}}),
                           NotesOn(2, {{67, 0, 90}, {69, 192, 90}})}),
                     {{0, Pc(0, 3)}, {192, Cc(0, 0, 124)}, {192, Cc(0, 32, 0)}, {192, Pc(0, 9)}, {0, Pc(1, 3)}, {192, Cc(1, 0, 125)},
                      {192, Cc(1, 32, 0)}, {192, Pc(1, 9)}, {384, Cc(1, 0, 0)}, {384, Cc(1, 32, 0)}, {384, Pc(1, 7)}, {0, Cc(2, 0, 122)},
                      {0, Pc(2, 20)}, {192, Cc(2, 0, 1)}, {192, Pc(2, 21)}}};
    banksBefore.written = true;
    // A bank select, a note, then the program change that takes it (the
    // bank select changes nothing that sounds before it): channel 1 from
    // melody to the drum bank, channel 2 from the drum bank back to bank 0,
    // channel 3 from the user bank (with its LSB) to bank 0, its bank
    // selects while a note sounds.
    Song bankThenNote{"a bank select, a note, then the program change that takes it",
                      Join({NotesOn(0, {{60, 0, 90}, {62, 150, 90}, {64, 300, 90}}), NotesOn(1, {{50, 0, 90}, {52, 150, 90}, {64, 300, 90}}),
                            NotesOn(2, {{67, 0, 200}, {69, 300, 90}})}),
                      {{0, Pc(0, 3)}, {100, Cc(0, 0, 125)}, {300, Pc(0, 12)}, {0, Cc(1, 0, 125)}, {0, Pc(1, 5)}, {100, Cc(1, 0, 0)},
                       {300, Pc(1, 7)}, {0, Cc(2, 0, 124)}, {0, Cc(2, 32, 1)}, {0, Pc(2, 30)}, {100, Cc(2, 0, 0)}, {100, Cc(2, 32, 0)},
                       {260, Pc(2, 31)}}};
    bankThenNote.written = true;
    // Channels that start in banks the chip-mode-1/2 files do not hold (123
    // and 122), then change their program in that bank.
    Song laterUnheldBank{"later program changes in banks the chip-mode-1/2 files do not hold",
                         Join({NotesOn(0, {{60, 0, 90}, {62, 96, 90}, {64, 200, 90}, {65, 296, 90}}), NotesOn(1, {{55, 0, 90}, {57, 200, 90}})}),
                         {{0, Cc(0, 0, 123)}, {0, Pc(0, 5)}, {200, Pc(0, 7)}, {0, Cc(1, 0, 122)}, {0, Pc(1, 5)}, {200, Pc(1, 6)}}};
    laterUnheldBank.written = true;
    // Drum sets: on channel 10 the drum bank with program 11, then 10, then
    // bank 123 (chip modes 3 and 5 read it as the drum bank) with program
    // 16; channel 1 goes from program 4 to the drum bank's program 12. On
    // the chips' channels 2 and 3 a later program change without a bank
    // select of its own, in the drum bank and in the user bank with an LSB:
    // it takes the bank selected before the first.
    Song drumSets{"drum sets of the drum bank and of bank 123",
                  Join({NotesOn(9, {{36, 0, 40}, {38, 48, 40}, {36, 200, 40}, {38, 248, 40}, {42, 400, 40}}),
                        NotesOn(0, {{60, 0, 90}, {40, 200, 90}}), NotesOn(1, {{60, 0, 90}, {62, 200, 90}}),
                        NotesOn(2, {{64, 0, 90}, {65, 200, 90}})}),
                  {{0, Cc(9, 0, 125)}, {0, Pc(9, 11)}, {150, Pc(9, 10)}, {350, Cc(9, 0, 123)}, {350, Pc(9, 16)}, {0, Pc(0, 4)},
                   {150, Cc(0, 0, 125)}, {150, Pc(0, 12)}, {0, Cc(1, 0, 125)}, {0, Pc(1, 11)}, {150, Pc(1, 10)}, {0, Cc(2, 0, 124)},
                   {0, Cc(2, 32, 2)}, {0, Pc(2, 5)}, {150, Pc(2, 6)}}};
    drumSets.written = true;
    // One program on channels of banks 0, 124 (LSB 1 and 2), 125, 122, 1 and
    // 127.
    Song oneProgramManyBanks{"channels of one program in banks 0, 124/1, 124/2, 125, 122, 1 and 127",
                             Join({NotesOn(0, {{60, 10, 90}}), NotesOn(1, {{62, 10, 90}}), NotesOn(2, {{64, 10, 90}}), NotesOn(3, {{65, 10, 90}}),
                                   NotesOn(4, {{67, 10, 90}}), NotesOn(5, {{69, 10, 90}}), NotesOn(6, {{71, 10, 90}})}),
                             {{0, Pc(0, 5)}, {0, Cc(1, 0, 124)}, {0, Cc(1, 32, 1)}, {0, Pc(1, 5)}, {0, Cc(2, 0, 124)}, {0, Cc(2, 32, 2)},
                              {0, Pc(2, 5)}, {0, Cc(3, 0, 125)}, {0, Pc(3, 5)}, {0, Cc(4, 0, 122)}, {0, Pc(4, 5)}, {0, Cc(5, 0, 1)},
                              {0, Pc(5, 5)}, {0, Cc(6, 0, 127)}, {0, Pc(6, 5)}}};
    oneProgramManyBanks.written = true;
    // Later voices in the song's user bank with an LSB above 10, which
    // chip modes 3 and 5 play as LSB 1, after a channel's default voice:
    // channel 1 plays its first notes without a program change, then bank
    // 124/12 and program 66, the bank select at the program change's tick
    // before it; channel 2 plays bank 124/1, then bank 124/0, of that
    // program (the voice LSB 12 plays, and one it does not: of program 66
    // the two banks hold voices that sound apart); channel 3 selects bank
    // 124/127 while a note sounds, a while before its program change in the
    // rest after it; channel 10 plays its default drum set, then the drum
    // bank with LSB 40 and set 3.
    Song laterLargeLsb{"later program changes in the user banks with an LSB above 10, after the default voice",
                       Join({NotesOn(0, {{60, 0, 90}, {62, 96, 90}, {64, 192, 90}, {65, 288, 90}}),
                             NotesOn(1, {{60, 0, 90}, {62, 96, 90}, {64, 192, 90}, {65, 288, 90}}),
                             NotesOn(2, {{67, 0, 90}, {69, 96, 60}, {71, 192, 90}, {72, 288, 90}}),
                             NotesOn(9, {{36, 0, 40}, {38, 96, 40}, {36, 192, 40}, {42, 288, 40}})}),
                       {{192, Cc(0, 0, 124)}, {192, Cc(0, 32, 12)}, {192, Pc(0, 66)}, {0, Cc(1, 0, 124)}, {0, Cc(1, 32, 1)},
                        {0, Pc(1, 66)}, {192, Cc(1, 0, 124)}, {192, Cc(1, 32, 0)}, {192, Pc(1, 66)}, {100, Cc(2, 0, 124)},
                        {100, Cc(2, 32, 127)}, {170, Pc(2, 20)}, {192, Cc(9, 0, 125)}, {192, Cc(9, 32, 40)}, {192, Pc(9, 3)}}};
    laterLargeLsb.written = true;

    return {
        {"chords on the chip's channels and on the others", chords, {}},
        {"drums with few voices, struck at one tick", fewDrums, {}},
        {"drums with many voices and a long note over others of its pitch", manyDrums, {}},
        // On channel 3 notes that start within one step of the chip (20.6 ms
        // at this tempo) of the channel's next note: a short note struck
        // with a long one, and a short note struck where the rest of a long
        // note that a third interrupted follows it.
        {"ties, re-struck keys and notes within one step of the chip",
         Join({NotesOn(0, {{60, 0, 200}, {60, 96, 200}, {62, 150, 40}, {60, 300, 96}}), NotesOn(1, {{50, 0, 400}, {52, 10, 30}, {50, 200, 100}}),
               NotesOn(2, {{51, 0, 6}, {48, 0, 200}, {60, 300, 96}, {47, 336, 48}, {52, 384, 6}})}),
         {}},
        // Channel 2: a unison of two notes without length and two long
        // ones, struck with a shorter note of another key.
        {"unisons",
         Join({NotesOn(0, {{60, 0, 96}, {60, 0, 48}, {64, 96, 96}}), NotesOn(1, {{79, 48, 0}, {79, 48, 0}, {79, 48, 200}, {79, 48, 200}, {67, 48, 96}}),
               NotesOn(4, {{70, 0, 96}, {70, 0, 96}})}),
         {}},
        {"keys above 114 and a user drum channel",
         Join({NotesOn(0, {{60, 0, 96}, {120, 96, 96}, {62, 192, 96}}), NotesOn(9, {{36, 0, 48}, {112, 48, 48}, {38, 96, 48}})}),
         {{0, Cc(9, 0, 0x7B)}, {0, {0xC9, 0}}}},
        {"Stream PCM notes beside melody notes", Join({NotesOn(0, {{60, 0, 96}}), NotesOn(9, {{5, 0, 96}, {36, 96, 48}})}),
         {{0, Cc(9, 0, 0x7B)}, {0, {0xC9, 0}}}},
        // Channel 1 starts in the user bank, channel 2 in the drum bank.
        {"channels started in a user bank and a drum bank",
         Join({NotesOn(0, {{60, 0, 96}, {62, 96, 96}}), NotesOn(1, {{64, 0, 96}, {65, 96, 96}})}),
         {{0, Cc(0, 0, 124)}, {0, {0xC0, 7}}, {0, Cc(1, 0, 125)}, {0, {0xC1, 2}}}},
        {"notes on all 16 channels", everyChannel, {}},
        {"controllers, pitch bends and pressure", NotesOn(0, {{60, 0, 96}, {62, 96, 96}}),
         {{10, Cc(0, 74, 3)}, {20, {0xE0, 0, 0x50}}, {30, {0xD0, 40}}, {40, Cc(0, 7, 40)}}},
        {"tempo changes", Join({NotesOn(0, {{60, 0, 96}, {62, 96, 96}, {64, 192, 96}, {65, 288, 96}}), NotesOn(5, {{40, 0, 400}})}),
         {{150, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}, {250, {0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80}}}},
        // Channel 2: a note without length struck while its key sounds,
        // together with another note.
        {"notes without length",
         Join({NotesOn(0, {{60, 0, 0}, {64, 0, 96}, {67, 96, 0}, {67, 192, 96}}), NotesOn(1, {{54, 0, 200}, {54, 84, 0}, {72, 84, 48}}),
               NotesOn(9, {{36, 0, 0}, {38, 48, 0}})}),
         {}},
        {"no note at all", {}, {{0, {0xC0, 5}}, {96, Cc(0, 7, 100)}},
         {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5}},
        {"Stream PCM notes alone", NotesOn(9, {{5, 0, 96}, {6, 96, 96}}), {{0, Cc(9, 0, 0x7B)}, {0, {0xC9, 0}}}, {chip::kZr3, chip::kZr5}},
        velocities,
        tracks,
        tenMinutes,
        NativeStrikes(),
        programRests,
        programsSounding,
        setUp,
        manyPrograms,
        manyNotes,
        everyKey,
        octaves,
        banksAfter,
        sharedProgram,
        programAfterFirstNote,
        oneVelocity,
        oneVelocityEdges,
        sharedDrumProgram,
        wideBend,
        nativeWideBend,
        programsAfterTempo,
        banksBefore,
        bankThenNote,
        laterUnheldBank,
        drumSets,
        oneProgramManyBanks,
        modulationAfterStrike,
        laterLargeLsb,
    };
}

// ---------------------------------------------------------------------------
// Every value of each quantity a writer maps to a form of its own, each a
// change after a channel's first note followed by a note of it, on
// channels 1 to 4, which every output holds.

Bytes Tempo(uint32_t quarterMicros)
{
    return {0xFF, 0x51, 0x03, uint8_t(quarterMicros >> 16), uint8_t(quarterMicros >> 8), uint8_t(quarterMicros)};
}

std::vector<Song> EveryValueSongs()
{
    // Every volume on channel 1, every modulation on channel 2, every
    // expression on channel 3 and every pan on channel 4, from 0 to 127,
    // each in the rest before a note: an ORVA file's volume steps, a Tunlet
    // file's codes of modulation and expression, a ".zr1"'s modulation on
    // or off.
    Song values{"every volume, modulation, expression and pan, each a change after the first note followed by a note", {}, {}};
    constexpr int kControllers[] = {7, 1, 11, 10};
    for (int channel = 0; channel < 4; ++channel) {
        values.notes.push_back({channel, 60 + 2 * channel, 0, 12});
        for (int value = 0; value < 128; ++value) {
            const uint32_t at = 24 * uint32_t(value + 1);
            values.events.push_back({at - 6, Cc(channel, kControllers[channel], value)});
            values.notes.push_back({channel, 60 + 2 * channel + value % 2, at, 12});
        }
    }
    values.written = true;

    // Every tempo from the slowest a file holds to the fastest, slowest
    // first: beyond and at the ends of what chip modes 3 and 5 hold
    // (6,000,000 and 60,000 microseconds a quarter note, which they play a
    // tempo beyond at, named), and every tempo of the ZR-1/ZR-2 table with
    // its faster entries of shorter timebases. Chip modes 1 and 2 play the
    // song at its first tempo and name the changes.
    Song tempos{"every tempo from the slowest to the fastest, each a change after the first note followed by a note", NotesOn(0, {{60, 0, 12}}), {}};
    std::vector<uint32_t> quarters = {16777215, 12000000, 6000001, 6000000};
    for (auto tempo = std::rbegin(kTableTempos); tempo != std::rend(kTableTempos); ++tempo)
        quarters.push_back(uint32_t(std::lround(60000000.0 / *tempo)));
    for (const uint32_t quarter : {82418u, 54945u, 60000u, 59999u, 30000u}) quarters.push_back(quarter); // 728, 1092, the ends
    for (std::size_t i = 0; i < quarters.size(); ++i) {
        const uint32_t at = 24 * uint32_t(i + 1);
        tempos.events.push_back({at - 6, Tempo(quarters[i])});
        tempos.notes.push_back({0, 60 + int(i % 12), at, 12});
    }
    tempos.written = true;

    // A bank select, then two program changes before a channel's first
    // note, the second a while after the first: the note plays the second
    // program in that bank. Channel 1 the user bank with its LSB, channel 2
    // the drum bank, channel 3 bank 122 and channel 4 bank 123, which chip
    // modes 3 and 5 read as the user and drum banks.
    Song bankTwoPrograms{"a bank select, then two program changes before a channel's first note", {}, {}};
    constexpr int kBanks[] = {124, 125, 122, 123};
    for (int channel = 0; channel < 4; ++channel) {
        bankTwoPrograms.events.push_back({0, Cc(channel, 0, kBanks[channel])});
        bankTwoPrograms.events.push_back({0, Cc(channel, 32, channel == 0 ? 2 : 0)});
        bankTwoPrograms.events.push_back({0, Pc(channel, 3 + channel)});
        bankTwoPrograms.events.push_back({24, Pc(channel, 7 + channel)});
        for (const uint32_t at : {48u, 120u}) bankTwoPrograms.notes.push_back({channel, 60 + channel, at, 48});
    }
    bankTwoPrograms.written = true;
    return {values, tempos, bankTwoPrograms};
}

// A song at each tempo of the ZR-1/ZR-2 table (kTableTempos), its four
// channels each of one velocity, 1 to 127 over the first 32 songs: each
// velocity alone on a channel every output holds; with notes minutes in and
// a note of minutes, so that a file timed at another tempo drifts. Every other song's tempo
// lies a little above its table tempo, which it plays at (named where the
// move reaches a tenth of a percent); then songs of a tempo below the
// table, above it and of one that rounds up to a whole tempo of it.
std::vector<Song> TableTempoSongs()
{
    std::vector<double> tempos;
    for (std::size_t i = 0; i < std::size(kTableTempos); ++i) tempos.push_back(kTableTempos[i] + (i % 2 ? 0.3 : 0.0));
    for (const double tempo : {8.6, 1000.0, 114.6}) tempos.push_back(tempo);
    std::vector<Song> songs;
    for (std::size_t s = 0; s < tempos.size(); ++s) {
        std::ostringstream what;
        what << "tempo " << tempos[s] << ", channels of one velocity each";
        Song song{what.str(), {}, {}};
        song.quarterMicros = uint32_t(std::lround(60000000.0 / tempos[s]));
        for (int channel = 0; channel < 4; ++channel) {
            const int velocity = 1 + int(4 * s + std::size_t(channel)) % 127;
            for (uint32_t i = 0; i < 3; ++i) song.notes.push_back({channel, 60 + 2 * channel + int(i), 96 * i, 48, velocity});
            // Minutes in, so that a file timed at another tempo drifts from
            // the song: a note after 1, 3 and 10 minutes on channel 1, one
            // of 2 minutes from the first minute on channel 2.
            const uint32_t minute = uint32_t(std::lround(96 * tempos[s]));
            if (channel == 0)
                for (const uint32_t at : {1u, 3u, 10u}) song.notes.push_back({channel, 61, at * minute, 48, velocity});
            if (channel == 1) song.notes.push_back({channel, 63, minute + 96, 2 * minute, velocity});
        }
        song.written = true;
        songs.push_back(song);
    }
    return songs;
}

// Songs that hold each tempo long enough for a file that plays it one
// quarter note a minute slower or faster to drift from it by 25 ms (a
// Tunlet file's step and more): a note each time the tempo changes, so the
// notes after a tempo a file plays otherwise all lie elsewhere. Every
// whole tempo from 10 (the slowest chip modes 3 and 5 hold) to 200, every
// second to 400 and every fifth to 1,000 (the fastest), in three songs of
// 14 to 21 minutes (a song lasts at most 2,000 s).
std::vector<Song> TempoHoldSongs()
{
    std::vector<std::vector<int>> parts(3);
    for (int t = 10; t <= 200; ++t) parts[0].push_back(t);
    for (int t = 202; t <= 400; t += 2) parts[0].push_back(t);
    for (int t = 405; t <= 700; t += 5) parts[1].push_back(t);
    for (int t = 705; t <= 1000; t += 5) parts[2].push_back(t);
    std::vector<Song> songs;
    for (const std::vector<int>& bpms : parts) {
        Song song{"each tempo from " + std::to_string(bpms.front()) + " to " + std::to_string(bpms.back()) +
                      " held for 25 ms of drift a quarter note a minute",
                  {}, {}};
        uint32_t tick = 0;
        for (std::size_t i = 0; i < bpms.size(); ++i) {
            const int bpm = bpms[i];
            song.events.push_back({tick, Tempo(uint32_t(std::lround(60000000.0 / bpm)))});
            song.notes.push_back({int(i % 2), 60 + int(i % 12), tick, 12, kShapeVelocities[i % std::size(kShapeVelocities)]});
            // 25 ms for each quarter note a minute: 25 x bpm ms, in ticks of
            // 60,000 / (bpm x division) ms.
            tick += std::max<uint32_t>(24, uint32_t(std::ceil(25.0 * bpm * bpm * kDivision / 60000.0)));
        }
        song.notes.push_back({0, 72, tick, 96, 100});
        song.written = true;
        songs.push_back(song);
    }
    return songs;
}

// The songs of velocities alone on a channel: the first 32 of
// TableTempoSongs.
constexpr std::size_t kLoneVelocitySongs = 32;

// Where the program changes a random song gives a channel lie among the
// channel's notes.
enum class ProgramsAt { kRests, kRestsAndSounding };

// A bank as songs select it (controller 0): mostly 0, often the user and
// drum banks of the chips (124, 125) and the two that chip modes 3 and 5
// read as them (122, 123), now and then another; and its LSB (controller
// 32), mostly 0.
int DrawBank(std::mt19937& random)
{
    static constexpr int kBanks[] = {0, 0, 0, 0, 122, 123, 124, 124, 125, 125, 1, 8, 121, 126, 127};
    return kBanks[random() % std::size(kBanks)];
}
int DrawBankLsb(std::mt19937& random)
{
    static constexpr int kLsbs[] = {0, 0, 0, 1, 2};
    return kLsbs[random() % std::size(kLsbs)];
}

// A bank select of a drawn bank: its MSB, and mostly its LSB after it.
std::vector<Bytes> BankSelect(int channel, std::mt19937& random)
{
    std::vector<Bytes> select = {Cc(channel, 0, DrawBank(random))};
    if (random() % 3 != 0) select.push_back(Cc(channel, 32, DrawBankLsb(random)));
    return select;
}

// Gives a channel of the song program changes of any program: at times one
// at the start of the song; on a channel with notes one in the middle of
// each of up to two rests of the channel (of 48 ticks or more, between its
// notes or after the last), and, where `at` has them, one in the middle of
// a note of the channel of 24 ticks or more; on a channel without notes one
// anywhere in the first 768 ticks. Half of them take a bank select of a
// drawn bank as songs write one: at the program change's tick before it,
// or after it (where it chooses nothing), or a while before it, at times
// with a note of the channel between them.
void AddPrograms(Song& song, int channel, ProgramsAt at, std::mt19937& random)
{
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // where the notes sound, a tick at least
    std::vector<const SongNote*> long_;
    for (const SongNote& n : song.notes) {
        if (n.channel != channel) continue;
        spans.push_back({n.tick, n.tick + std::max<uint32_t>(n.length, 1)});
        if (n.length >= 24) long_.push_back(&n);
    }
    std::vector<uint32_t> ticks;
    if (pick(2) == 0) ticks.push_back(0);
    if (spans.empty()) {
        // A channel without notes: anywhere in the song.
        ticks.push_back(uint32_t(12 * pick(64)));
        for (const uint32_t tick : ticks) song.events.push_back({tick, {uint8_t(0xC0 | channel), uint8_t(pick(128))}});
        return;
    }
    std::sort(spans.begin(), spans.end());
    std::vector<uint32_t> rests;
    uint32_t end = spans[0].second;
    for (const auto& [from, to] : spans) {
        if (from >= end + 48) rests.push_back(end + (from - end) / 2);
        end = std::max(end, to);
    }
    rests.push_back(end + 48);
    for (int i = 0; i < 2 && !rests.empty(); ++i) {
        const std::size_t r = pick(rests.size());
        ticks.push_back(rests[r]);
        rests.erase(rests.begin() + long(r));
    }
    if (at == ProgramsAt::kRestsAndSounding && !long_.empty()) {
        const SongNote& n = *long_[pick(long_.size())];
        ticks.push_back(n.tick + n.length / 2);
    }
    for (const uint32_t tick : ticks) {
        const Bytes program = {uint8_t(0xC0 | channel), uint8_t(pick(128))};
        if (pick(2) == 0) {
            song.events.push_back({tick, program});
            continue;
        }
        const std::vector<Bytes> select = BankSelect(channel, random);
        const std::size_t where = pick(3);
        const uint32_t selectTick = where == 2 ? tick - std::min<uint32_t>(tick, uint32_t(12 * (1 + pick(16)))) : tick;
        if (where == 1) song.events.push_back({tick, program});
        for (const Bytes& bytes : select) song.events.push_back({selectTick, bytes});
        if (where != 1) song.events.push_back({tick, program});
    }
}

// Gives a channel of the song the other messages real songs hold, each
// kind drawn (all of them with `all`): a set-up of volume, bank (a drawn
// one, BankSelect) and expression at the start and again before the
// channel's first note; volume changes (a fade), modulation, pan, the
// sustain pedal down and up, effect depths (91, 93), a controller the chips
// keep nowhere (74); a pitch-bend range (registered parameter 0 with its
// cents, of 2 or, beyond what a Tunlet file holds, 30 semitones) and pitch
// bends after it; a non-registered parameter; channel pressure and the key
// pressure of a key the channel plays, anywhere in the channel's time.
void AddMessages(Song& song, int channel, bool all, std::mt19937& random)
{
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto draw = [&] { return all || pick(3) == 0; };
    uint32_t first = std::numeric_limits<uint32_t>::max();
    uint32_t end = 768;
    int key = 60;
    for (const SongNote& n : song.notes)
        if (n.channel == channel) {
            if (n.tick < first) key = n.key;
            first = std::min(first, n.tick);
            end = std::max(end, n.tick + n.length);
        }
    const bool notes = first != std::numeric_limits<uint32_t>::max();
    auto anywhere = [&] { return uint32_t(12 * pick(int(end / 12) + 1)); };
    auto value = [&] { return uint8_t(pick(128)); };
    const uint8_t cc = uint8_t(0xB0 | channel);
    auto add = [&](uint32_t tick, Bytes bytes) { song.events.push_back({tick, std::move(bytes)}); };
    // The tick is drawn before the message's values: drawn in the arguments
    // of one call, their order would be the compiler's, and one seed would
    // give another song in a gcc and a clang build.
    auto addAnywhere = [&](auto message) {
        const uint32_t tick = anywhere();
        add(tick, message());
    };
    if (draw()) {
        const uint32_t again = notes ? (pick(2) ? first : first / 2) : anywhere();
        for (const uint32_t tick : {0u, again}) {
            add(tick, {cc, 7, value()});
            for (Bytes& bytes : BankSelect(channel, random)) add(tick, std::move(bytes));
            add(tick, {cc, 11, value()});
        }
    }
    if (draw()) {
        const uint32_t from = anywhere();
        for (uint32_t i = 0; i < 4; ++i) add(from + 24 * i, {cc, 7, uint8_t(100 - 25 * i)});
    }
    for (const int controller : {1, 10, 91, 93, 74})
        if (draw()) addAnywhere([&] { return Bytes{cc, uint8_t(controller), value()}; });
    if (draw()) {
        const uint32_t down = anywhere();
        add(down, {cc, 64, 127});
        add(down + 48, {cc, 64, 0});
    }
    if (draw()) {
        const uint32_t at = anywhere();
        for (const auto& [controller, v] : {std::pair{101, 0}, {100, 0}, {6, pick(3) ? 2 : 30}, {38, 0}}) add(at, {cc, uint8_t(controller), uint8_t(v)});
        for (int i = 1; i <= 2; ++i) add(at + 12 * uint32_t(i), {uint8_t(0xE0 | channel), value(), value()});
    }
    if (draw()) {
        const uint32_t at = anywhere();
        for (const auto& [controller, v] : {std::pair{99, 1}, {98, 8}, {6, 64}}) add(at, {cc, uint8_t(controller), uint8_t(v)});
    }
    if (draw()) addAnywhere([&] { return Bytes{uint8_t(0xE0 | channel), value(), value()}; });
    if (draw()) addAnywhere([&] { return Bytes{uint8_t(0xD0 | channel), value()}; });
    if (draw()) addAnywhere([&] { return Bytes{uint8_t(0xA0 | channel), uint8_t(key), value()}; });
}

// Random songs: notes on a grid, chords, unisons and notes without length
// among them, mostly on the chip's channels and the drum channel, of every
// velocity (a third of the channels of one velocity each), each ended by a
// note-off or by a note-on of velocity 0. Their
// keys are those the chip mode's songs may hold: any of 0 to 127, but in
// chip mode 1 each of channels 1 to 4 keeps to the three octaves a ZR-1
// voice plays, the low, a middle or the high ones (keys 37 to 72, 49 to 84,
// 61 to 96 or 73 to 107), else chip mode 1 refuses the song and checks none
// of it. Most channels have program changes: at the start, in rests of their
// channel and, in chip modes 1 and 2 (the others refuse it), while a note of
// their channel sounds; half of them with bank selects of drawn banks
// (AddPrograms), and many channels a set-up with one. Most files have
// running status; most are of format
// 1, channel 1 over two tracks by the parity of its keys and the other
// channels over three more; many hold a channel of a few hundred notes after
// the others, and many a note of more than a minute and, after every note
// has ended, a rest of more than a minute before a few more notes. A song
// drawn with `everything` has each of these.
Song RandomSong(unsigned seed, bool everything, ChipMode chipMode)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    static constexpr int kChannels[] = {0, 0, 1, 2, 3, 3, 4, 6, 9, 9};
    static constexpr uint32_t kLengths[] = {0, 6, 24, 48, 96, 200};
    Song song{"random song " + std::to_string(seed), {}, {}};
    song.written = true;
    int window[16];
    for (int& lowest : window) lowest = 37 + 12 * pick(4);
    // A third of the channels play every note at one velocity: the
    // quietest, the loudest, 100 or those beside it, or any.
    int oneVelocity[16];
    for (int& velocity : oneVelocity) {
        static constexpr int kOnes[] = {1, 127, 99, 100, 101, 0};
        velocity = pick(3) != 0 ? 0 : kOnes[pick(6)];
        if (velocity == 0 && pick(2) == 0) velocity = 1 + pick(127);
    }
    auto velocityOf = [&](int channel) { return oneVelocity[channel] ? oneVelocity[channel] : 1 + pick(127); };
    auto keyOf = [&](int channel) {
        if (chipMode != chip::kZr1 || channel >= 4) return pick(128);
        return window[channel] + pick(window[channel] == 73 ? 35 : 36);
    };
    auto add = [&](SongNote note) {
        note.track = note.channel == 0 ? 1 + note.key % 2 : 2 + note.channel % 3;
        song.notes.push_back(note);
    };
    auto notes = [&](int count, uint32_t from) {
        for (int i = 0; i < count; ++i) {
            const int channel = kChannels[pick(10)];
            add({channel, keyOf(channel), from + uint32_t(12 * pick(64)), kLengths[pick(6)], velocityOf(channel), pick(2) == 0});
            if (pick(5) == 0) song.notes.push_back(song.notes.back()); // a unison
        }
    };
    auto songEnd = [&] {
        uint32_t end = 0;
        for (const SongNote& n : song.notes) end = std::max(end, n.tick + n.length);
        return end;
    };
    notes(40, 0);
    for (int i = 0; i < 4; ++i) song.events.push_back({uint32_t(12 * pick(64)), {0xE0, 0, uint8_t(pick(128))}});
    if (everything || pick(2) == 0) {
        const int channel = pick(4);
        const uint32_t from = songEnd() + 48;
        for (uint32_t i = 0; i < 300; ++i) add({channel, keyOf(channel), from + 24 * i, 20, velocityOf(channel), pick(2) == 0});
    }
    song.runningStatus = everything || pick(4) != 0;
    song.format = everything || pick(3) != 0 ? 1 : 0;
    if (everything || pick(3) == 0) {
        song.notes[std::size_t(pick(int(song.notes.size())))].length = kMinute + uint32_t(pick(int(kMinute)));
        notes(6, songEnd() + kMinute + uint32_t(pick(int(kMinute / 2))));
    }
    // Chip modes 3 and 5 refuse a program change while a note of its channel
    // sounds.
    const ProgramsAt at = chip::IsZr12(chipMode) ? ProgramsAt::kRestsAndSounding : ProgramsAt::kRests;
    for (int ch = 0; ch < 16; ++ch) AddPrograms(song, ch, at, random);
    for (int ch = 0; ch < 16; ++ch)
        if (everything ? ch < 4 : pick(2) == 0) AddMessages(song, ch, everything, random);
    return song;
}

// The random songs a run draws: 1 to 3, or 1 to n with LEDGER_SEEDS=n, or
// the seeds listed (LEDGER_SEEDS=71,139), to run a failing song again.
std::vector<unsigned> LedgerSeeds()
{
    const char* text = std::getenv("LEDGER_SEEDS");
    std::vector<unsigned> seeds;
    if (text && std::string(text).find(',') != std::string::npos) {
        std::istringstream in(text);
        for (std::string item; std::getline(in, item, ',');)
            if (!item.empty()) seeds.push_back(unsigned(std::stoul(item)));
        return seeds;
    }
    // A build may draw more by default (SONQUILL_LEDGER_SEEDS: the CI's
    // optimised build draws 200).
#ifdef SQ_LEDGER_SEEDS
    constexpr unsigned kDefault = SQ_LEDGER_SEEDS;
#else
    constexpr unsigned kDefault = 3;
#endif
    const unsigned count = text ? unsigned(std::atoi(text)) : kDefault;
    for (unsigned seed = 1; seed <= count; ++seed) seeds.push_back(seed);
    return seeds;
}

TEST_P(LedgerTest, EveryNoteIsWrittenOrNamedOnce)
{
    std::vector<Song> songs = HandMadeSongs();
    for (Song& song : EveryValueSongs()) songs.push_back(std::move(song));
    for (const Song& song : songs)
        for (const Output& output : Outputs()) Check(song, output);
}

// Random songs, three a chip mode, the first with every shape of file;
// LEDGER_SEEDS=n runs n of them, LEDGER_SEEDS=71,139 those two again. A
// failure names the song by its generator's seed and by the run that draws
// it again (a single seed needs its comma).
TEST_P(LedgerTest, EveryRandomSongIsWrittenOrNamedOnce)
{
    for (const unsigned seed : LedgerSeeds()) {
        Song song = RandomSong(seed * 7919 + unsigned(chip::NumberOf(GetParam())), seed == 1, GetParam());
        song.what += " (LEDGER_SEEDS=" + std::to_string(seed) + ",)";
        for (const Output& output : Outputs()) Check(song, output);
    }
}

// Each tempo the files of chip modes 1 and 2 hold, and each velocity alone
// on a channel of the files that hold no velocity (TableTempoSongs). The
// files of chip modes 1 and 2 hold a tempo as its code, one mapping for
// all three: each song goes to one of them in turn (a ZR-1 ".zr1", a ZR-1
// ".mmf", a ZR-2 ".mmf"); every song goes to the ZR-1 ".mid" too, which
// maps a tempo its own way (microseconds a quarter note); chip mode 3 writes the songs of lone velocities to a ".tnf". Chip
// mode 5's files hold every velocity, and time a song in steps of time at
// every tempo (EveryValueSongs). (Each run starts the program: one song to
// one file of each kind keeps the walk's cost down.)
TEST_P(LedgerTest, EveryTableTempoAndLoneVelocityPlaysAsSaid)
{
    if (GetParam() == chip::kZr5) GTEST_SKIP() << "chip mode 5 holds every velocity and every tempo";
    const std::vector<Song> songs = TableTempoSongs();
    for (std::size_t s = 0; s < songs.size(); ++s)
        for (const Output& output : Outputs()) {
            const bool zr1 = GetParam() == chip::kZr1;
            const bool runs = (zr1 && output.Is("zr1") && s % 3 == 0) || (zr1 && output.Is("mmf") && s % 3 == 1) ||
                              (GetParam() == chip::kZr2 && s % 3 == 2) || (zr1 && output.Is("mid")) ||
                              (GetParam() == chip::kZr3 && output.Is("tnf") && s < kLoneVelocitySongs);
            if (runs) Check(songs[s], output);
        }
}

// Each volume 0 to 127 as a channel's volume at its first note, four a
// song on channels 1 to 4 (with a program change, as songs set a channel
// up), and a later volume: a ".zr1" plays each channel at the attenuation
// of its first volume (Zr1AttenuationWrong). (The other files hold volumes
// as messages, each value of which EveryValueSongs sets.)
std::vector<Song> FirstVolumeSongs()
{
    std::vector<Song> songs;
    for (int first = 0; first < 128; first += 4) {
        Song song{"first volumes " + std::to_string(first) + " to " + std::to_string(first + 3), {}, {}};
        for (int channel = 0; channel < 4; ++channel) {
            song.events.push_back({0, Pc(channel, 3)});
            song.events.push_back({0, Cc(channel, 7, first + channel)});
            song.events.push_back({120, Cc(channel, 7, 127 - first - channel)});
            for (uint32_t i = 0; i < 3; ++i) song.notes.push_back({channel, 60 + 2 * channel, 12 + 96 * i, 48, 100});
        }
        song.written = true;
        songs.push_back(song);
    }
    return songs;
}

TEST_P(LedgerTest, EveryFirstVolumePlaysAtItsLoudness)
{
    if (GetParam() != chip::kZr1) GTEST_SKIP() << "chip mode 1's files";
    for (const Song& song : FirstVolumeSongs())
        for (const Output& output : Outputs())
            if (output.Is("zr1")) Check(song, output);
}

// A program change at a note's tick: channel 1 plays program 3 from tick 0,
// notes at 0, 96, 192 and 288, and program 41 at 192 (at 0 for a first
// note), which a MIDI player plays from the note after it where it comes
// after the note-on as the player merges the tracks: in the note's track
// after it (format 0), or in a later track (format 1; a channel's other
// events stand in the track of the note listed first); with a chord at 192
// struck with program 3 and 41 on either side of it; and before the note,
// which it plays. Chip modes 1 and 2 leave out such a program change (its
// note sounds) and name it; chip modes 3 and 5 play that note with it, and
// name it.
std::vector<Song> ProgramAfterNoteSongs()
{
    auto notes = [](std::initializer_list<std::tuple<int, uint32_t, int>> keyTickTrack) {
        std::vector<SongNote> out;
        for (const auto& [key, tick, track] : keyTickTrack) out.push_back({0, key, tick, 96, 100, false, track});
        return out;
    };
    std::vector<Song> songs;
    Song sameTrack{"format 0: program 41 after the note-on at 192 in its track",
                   notes({{64, 0, 1}, {65, 96, 1}, {66, 192, 1}, {67, 288, 1}}),
                   {{0, Pc(0, 3)}, {192, Pc(0, 41)}}};
    sameTrack.afterNotes = {1};
    songs.push_back(sameTrack);
    Song laterTrack{"format 1: program 41 at 192 in a later track than the note",
                    notes({{64, 0, 2}, {65, 96, 1}, {66, 192, 1}, {67, 288, 1}}),
                    {{0, Pc(0, 3)}, {192, Pc(0, 41)}}};
    laterTrack.format = 1;
    songs.push_back(laterTrack);
    Song firstSame{"format 0: program 41 after the first note-on, at 0",
                   notes({{64, 0, 1}, {65, 96, 1}, {66, 192, 1}}),
                   {{0, Pc(0, 41)}}};
    firstSame.afterNotes = {0};
    songs.push_back(firstSame);
    Song firstLater{"format 1: program 41 at 0 in a later track than the first note",
                    notes({{65, 96, 2}, {64, 0, 1}, {66, 192, 1}}),
                    {{0, Pc(0, 41)}}};
    firstLater.format = 1;
    songs.push_back(firstLater);
    Song chord{"format 1: a chord at 192 split between programs 3 and 41",
               notes({{64, 0, 2}, {65, 96, 2}, {60, 192, 1}, {67, 192, 2}, {69, 288, 2}}),
               {{0, Pc(0, 3)}, {192, Pc(0, 41)}}};
    chord.format = 1;
    songs.push_back(chord);
    songs.push_back(Song{"format 0: program 41 before the note at 192, which it plays",
                         notes({{64, 0, 1}, {65, 96, 1}, {66, 192, 1}, {67, 288, 1}}),
                         {{0, Pc(0, 3)}, {192, Pc(0, 41)}}});
    for (Song& song : songs) song.written = true;
    return songs;
}

TEST_P(LedgerTest, AProgramChangeAfterANoteAtItsTickPlaysAsAPlayerPlaysItOrIsNamed)
{
    for (const Song& song : ProgramAfterNoteSongs())
        for (const Output& output : Outputs()) Check(song, output);
}

// Notes of one channel, one after another, each 96 ticks long and struck
// every 96 ticks from `from`, at the shape velocities in turn (from the
// `first`-th), in a track of a format-1 file.
std::vector<SongNote> ShapedRun(int channel, int key, uint32_t from, int count, int track, std::size_t first = 0)
{
    std::vector<SongNote> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back({channel, key + i % 5, from + 96 * uint32_t(i), 96,
                         kShapeVelocities[(first + std::size_t(i)) % std::size(kShapeVelocities)], i % 3 == 2, track});
    return notes;
}

// Songs whose shape holds several times on each of two channels, each time
// at another velocity, as real songs repeat a figure: a rule that holds
// only for the first such place of a channel, or only for notes of some
// velocities, shows. Each shape as MIDI plays it:
// - a program change after the note-on at its tick (format 0, in the
//   note's track after it; format 1, in a later track), three a channel:
//   the note plays the program before it, the next note the new one;
// - a program change before the note-on at its tick, which the note plays,
//   three a channel, the notes before it ended;
// - a chord split by a program change between its note-ons (format 1);
// - at a channel's first note and later, a program change after a note-on
//   at its tick that selects the same program in another bank (bank 124,
//   LSB 0 or 1, then bank 0 again): the notes after it play that bank;
// - a note struck and ended at one tick before a program change of its
//   channel at that tick in merged order (format 1, the program change in
//   a later track), three a channel: the note plays the program before it;
// - a file without a tempo at tick 0, whose first tempo event comes later:
//   it plays 120 quarter notes a minute until it.
std::vector<Song> ShapedSongs()
{
    std::vector<Song> songs;
    for (const int format : {0, 1}) {
        Song after{format == 0 ? "format 0: program changes after note-ons at their ticks, three a channel, at several velocities"
                               : "format 1: program changes in a later track at note-ons' ticks, three a channel, at several velocities",
                   Join({ShapedRun(0, 60, 0, 10, 1), ShapedRun(2, 48, 48, 10, 1, 2)}), {{0, Pc(0, 3)}, {0, Pc(2, 5)}}};
        after.format = format;
        // In a format-1 file a channel's other events stand in the track of
        // its note listed first: a later track than its other notes.
        if (format == 1)
            for (const int channel : {0, 2}) after.notes.insert(after.notes.begin(), SongNote{channel, 72, 1200, 48, 90, false, 2});
        for (const uint32_t at : {192u, 480u, 768u}) {
            // Two programs a channel in turn, as a part of four voices holds.
            for (const auto& [channel, tick, program] : {std::tuple{0, at, at == 480 ? 3 : 33}, {2, at + 48, at == 480 ? 5 : 65}}) {
                if (format == 0) after.afterNotes.insert(after.events.size());
                after.events.push_back({tick, Pc(channel, program)});
            }
        }
        after.written = true;
        songs.push_back(after);
    }
    Song before{"program changes before the note-ons at their ticks, three a channel, at several velocities",
                Join({ShapedRun(0, 60, 0, 10, 1, 1), ShapedRun(2, 48, 48, 10, 1, 3)}), {{0, Pc(0, 3)}, {0, Pc(2, 5)}}};
    for (const uint32_t at : {192u, 480u, 768u}) {
        before.events.push_back({at, Pc(0, at == 480 ? 3 : 33)});
        before.events.push_back({at + 48, Pc(2, at == 480 ? 5 : 65)});
    }
    before.written = true;
    songs.push_back(before);

    Song chords{"format 1: chords split by a program change between their note-ons, three a channel, at several velocities", {}, {}};
    for (int channel : {0, 2}) {
        // The channel's events go to the track of its note listed first.
        chords.notes.push_back({channel, 40 + channel, 1300, 48, 90, false, 2});
        chords.events.push_back({0, Pc(channel, 3 + channel)});
        for (int i = 0; i < 3; ++i) {
            const uint32_t at = 96 + 384 * uint32_t(i) + uint32_t(24 * channel);
            const int v = kShapeVelocities[std::size_t(i + channel) % std::size(kShapeVelocities)];
            chords.notes.push_back({channel, 60, at, 96, v, false, 1});
            chords.notes.push_back({channel, 64, at, 96, kShapeVelocities[std::size_t(i + 3) % 5], false, 3});
            chords.notes.push_back({channel, 67, at + 192, 96, v, false, 3});
            chords.events.push_back({at, Pc(channel, i == 1 ? 3 + channel : 40 + 10 * channel)});
        }
    }
    chords.format = 1;
    chords.written = true;
    songs.push_back(chords);

    // The voice in force is the bank and the program together: program 3,
    // then after the note-on at its tick bank 124/0 and program 3 (at the
    // channel's first note and later), bank 124/1 and program 3, then bank
    // 0/0 and program 3 again.
    for (const int format : {0, 1}) {
        Song bank{format == 0 ? "format 0: the same program in another bank after a note-on at its tick, at a first note and later"
                              : "format 1: the same program in another bank at a note-on's tick in a later track, at a first note and later",
                  Join({ShapedRun(0, 60, 0, 12, 1), ShapedRun(1, 55, 0, 12, 1, 2)}), {}};
        bank.format = format;
        if (format == 1)
            for (const int channel : {0, 1}) bank.notes.insert(bank.notes.begin(), SongNote{channel, 72, 1500, 48, 90, false, 2});
        for (const int channel : {0, 1}) {
            bank.events.push_back({0, Pc(channel, 3 + channel)});
            const std::tuple<uint32_t, int, int> changes[] = {{0, 124, 0}, {288, 124, 1}, {576, 0, 0}, {864, 124, 0}};
            for (const auto& [tick, msb, lsb] : changes)
                for (const Bytes& bytes : {Cc(channel, 0, msb), Cc(channel, 32, lsb), Pc(channel, 3 + channel)}) {
                    if (format == 0) bank.afterNotes.insert(bank.events.size());
                    bank.events.push_back({tick, bytes});
                }
        }
        bank.written = true;
        songs.push_back(bank);
    }

    // A note struck and ended at one tick, then a program change of its
    // channel at that tick in a later track: the note plays the program
    // before it, the next note the new one.
    Song zeroLength{"format 1: a note struck and ended at one tick, then a program change at that tick in a later track, three a channel",
                    {}, {}};
    for (const int channel : {0, 2}) {
        zeroLength.notes.push_back({channel, 72, 1400, 48, 90, false, 2});
        zeroLength.events.push_back({0, Pc(channel, 1 + channel)});
        for (int i = 0; i < 3; ++i) {
            const uint32_t at = 384 * uint32_t(i) + uint32_t(24 * channel);
            const int v = kShapeVelocities[std::size_t(2 * i + channel) % std::size(kShapeVelocities)];
            zeroLength.notes.push_back({channel, 60 + i, at, 0, v, false, 1});
            zeroLength.notes.push_back({channel, 62 + i, at + 96, 96, v, false, 1});
            zeroLength.events.push_back({at, Pc(channel, i == 1 ? 1 + channel : 20 + 10 * channel)});
        }
    }
    zeroLength.format = 1;
    zeroLength.written = true;
    songs.push_back(zeroLength);

    // No tempo at tick 0: 120 quarter notes a minute until the first tempo
    // event (200 at tick 96), as the song a player plays.
    Song lateTempo{"no tempo at tick 0, the first tempo event at tick 96", NotesOn(0, {{60, 0, 80}, {62, 96, 80}, {64, 192, 80}}),
                   {{96, Tempo(300000)}}};
    lateTempo.quarterMicros = 0;
    lateTempo.written = true;
    songs.push_back(lateTempo);
    Song lateTempos{"no tempo at tick 0, tempo events later, notes at several velocities on two channels",
                    Join({ShapedRun(0, 60, 0, 12, 0), ShapedRun(3, 50, 48, 12, 0, 1)}), {{384, Tempo(400000)}, {768, Tempo(600000)}}};
    lateTempos.quarterMicros = 0;
    lateTempos.written = true;
    songs.push_back(lateTempos);
    return songs;
}

// Chip modes 3 and 5 play every tempo of a song: its notes lie where the
// song has them after an hour of tempos each held a while (TempoHoldSongs).
// (Chip modes 1 and 2 play a song at one tempo: their drift is judged over
// the minutes of the table-tempo songs.)
TEST_P(LedgerTest, NotesLieWhereTheSongHasThemAfterAnHourOfTempos)
{
    if (chip::IsZr12(GetParam())) GTEST_SKIP() << "chip modes 1 and 2 play a song at one tempo";
    for (const Song& song : TempoHoldSongs())
        for (const Output& output : Outputs()) Check(song, output);
}

TEST_P(LedgerTest, EveryShapeHoldsAtEachPlaceAndVelocity)
{
    for (const Song& song : ShapedSongs())
        for (const Output& output : Outputs()) Check(song, output);
}

// Controllers at a note's tick after its note-on: a player applies them to
// the sounding note at once, so they play as if they came before it (a
// ".zr1", which holds modulation as on or off for each note, gives the note
// at their tick their modulation). Modulation turns on and off at each note
// of channel 1, in its track after the note-on (format 0) and in a later
// track (format 1), with a volume and a pan beside it.
std::vector<Song> ControllerAfterNoteSongs()
{
    std::vector<Song> songs;
    for (const int format : {0, 1}) {
        Song song{format == 0 ? "format 0: modulation, volume and pan after each note-on in its track"
                              : "format 1: modulation, volume and pan at each note's tick in a later track",
                  {}, {{0, Pc(0, 3)}}};
        song.format = format;
        for (uint32_t n = 0; n < 4; ++n) {
            const uint32_t tick = n * 96;
            // A channel's other events stand in the track of its note listed
            // first: track 2, a later track than the notes after it.
            song.notes.push_back({0, 64 + int(n), tick, 90, 100, false, n == 0 ? 2 : 1});
            for (const Bytes& cc : {Cc(0, 1, n % 2 ? 0 : 100), Cc(0, 7, 100 - int(n) * 10), Cc(0, 10, 20 + int(n) * 30)}) {
                if (format == 0) song.afterNotes.insert(song.events.size());
                song.events.push_back({tick, cc});
            }
        }
        song.written = true;
        songs.push_back(song);
    }
    return songs;
}

TEST_P(LedgerTest, AControllerAfterANoteAtItsTickActsOnThatNote)
{
    for (const Song& song : ControllerAfterNoteSongs())
        for (const Output& output : Outputs()) Check(song, output);
}

INSTANTIATE_TEST_SUITE_P(ChipModes, LedgerTest, ::testing::Values(chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5),
                         [](const ::testing::TestParamInfo<ChipMode>& info) {
                             return "ChipMode" + std::to_string(chip::NumberOf(info.param));
                         });

} // namespace

namespace {

// What a file cannot hold besides notes is named once per kind, with its
// channels and counts, by the file that lacks it; one tempo change is "1
// tempo change". A song of channels 1, 2 and 4 (one with volume 40, then
// 90, the later of which a ".zr1" does not hold), a
// controller the chips do not keep, a pitch bend, channel pressure, a tempo
// change and a copyright.
// A program change after a note-on of its channel at its tick is named with
// its channel and time in the song, in English and Chinese: left out while
// the note sounds in chip modes 1 and 2 (at a first note as the channel's
// start), played with that note in chip modes 3 and 5.
TEST(LedgerLines, AProgramChangeAfterANoteAtItsTickIsNamed)
{
    TempDir dir;
    const std::vector<Song> songs = ProgramAfterNoteSongs();
    const struct {
        std::size_t song;
        ChipMode chipMode;
        int contentsClass;
        const char* output;
        const char* language;
        std::vector<std::string> said;
    } rows[] = {
        {0, chip::kZr1, 2, "out.mmf", "en",
         {"Playing sound disagree on mobiles. - ZR-1 and ZR-2 change a channel's voice only between two of its notes. These "
          "program changes are left out:",
          "Channel 1: 1 program change while a note of the channel sounds, at 0.992 s"}},
        {1, chip::kZr1, 2, "out.mid", "en", {"Channel 1: 1 program change while a note of the channel sounds, at 0.992 s"}},
        {1, chip::kZr2, 2, "out.mmf", "zh_CN",
         {"在手机上播放的声音会不一致。 - ZR-1 和 ZR-2 只在一个通道的两个音符之间切换它的音色。以下音色切换被略去：",
          "通道 1：1 处音色切换（位于本通道的音符发音期间），位于 0.992 秒"}},
        {2, chip::kZr2, 2, "out.mmf", "en",
         {"Channel 1: 1 program change at or before the channel's first note, which plays the voice set for the channel "
          "instead, at 0.000 s"}},
        {1, chip::kZr3, 4, "out.tnf", "en",
         {"Playing sound disagree on mobiles. - Chip modes ZR-3 and ZR-5 take a program change at a note's tick before that "
          "note, in any track, where a MIDI player plays the note with the program before a program change that comes after "
          "its note-on. These program changes come after a note of their channel at their tick, and play that note too:",
          "Channel 1: 1 program change, at 0.992 s"}},
        {0, chip::kZr5, 4, "out.mid", "en", {"Channel 1: 1 program change, at 0.992 s"}},
        {3, chip::kZr5, 4, "out.tnf", "zh_CN",
         {"在手机上播放的声音会不一致。 - 芯片模式 ZR-3 和 ZR-5 在任何音轨中都把音符所在时刻的音色切换放在该音符之前，而 MIDI "
          "播放器对在音符按下之后才到来的音色切换，以切换之前的音色演奏该音符。以下音色切换位于其通道在同一时刻的音符之后，也会演奏该音符：",
          "通道 1：1 处音色切换，位于 0.000 秒"}},
    };
    for (const auto& row : rows) {
        const Song& song = songs[row.song];
        SCOPED_TRACE(song.what + ", " + row.output + ", chip mode " + std::to_string(chip::NumberOf(row.chipMode)) + ", " + row.language);
        const Bytes smf = SmfOf(song);
        WriteAll(dir.File("song.mid"), std::string(smf.begin(), smf.end()));
        const ProgramRun run = RunBatchProgram(dir, row.chipMode, row.contentsClass, {dir.File("song.mid"), "OUTPUT:" + dir.File(row.output)},
                                               row.language);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(SaidOnce(run.err, row.said)) << run.err;
    }
    // Before the note it plays it, and nothing is said of it.
    for (const ChipMode mode : {chip::kZr1, chip::kZr5}) {
        const Bytes smf = SmfOf(songs.back());
        WriteAll(dir.File("song.mid"), std::string(smf.begin(), smf.end()));
        const bool zr1 = mode == chip::kZr1;
        const ProgramRun run = RunBatchProgram(dir, mode, zr1 ? 2 : 4, {dir.File("song.mid"), "OUTPUT:" + dir.File(zr1 ? "out.mmf" : "out.tnf")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("program change"), std::string::npos) << run.err;
    }
}

TEST(LedgerLines, WhatAFileCannotHoldIsNamedOncePerKind)
{
    TempDir dir;
    const Song song{"other losses",
                    Join({NotesOn(0, {{60, 0, 96}, {62, 96, 96}}), NotesOn(1, {{64, 0, 192}}), NotesOn(3, {{67, 0, 192}})}),
                    {{0, Cc(0, 7, 40)},
                     {100, Cc(0, 7, 90)},
                     {10, Cc(0, 74, 3)},
                     {20, {0xE1, 0, 0x50}},
                     {30, {0xD0, 40}},
                     {150, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}},
                     {0, {0xFF, 0x02, 0x04, 'C', 'o', 'p', 'y'}}}};
    const Bytes smf = SmfOf(song);
    WriteAll(dir.File("song.mid"), std::string(smf.begin(), smf.end()));
    const std::string disagree = "sonquill: Playing sound disagree on mobiles. - ";
    const std::string controllers =
        disagree + "ZR-1 and ZR-2 keep controllers 0, 1, 7, 10 and 11 only. These controller messages are not written:\n"
                   "sonquill: Channel 1: 1 message of controller 74\n";
    const std::string bends = disagree + "The files of chip modes ZR-1 and ZR-2 hold no pitch bend. These pitch bends "
                                         "are not written:\nsonquill: Channel 2: 1 message\n";
    const std::string pressure = disagree + "The files of chip modes ZR-1 and ZR-2 hold no key or channel pressure. "
                                            "These pressure messages are not written:\nsonquill: Channel 1: 1 message\n";
    const std::string tempo = disagree + "ZR-1 and ZR-2 play a whole song at one tempo: 1 tempo change, at ";
    const std::string volumes = disagree + "A ZR-1 file (.zr1) holds the first volume of each channel only, which the chip "
                                           "plays throughout: read back, each channel plays at its first volume. Channel "
                                           "(volumes not held): 1 (90).\n";
    const std::string moved = disagree + "A ZR-1 file (.zr1) holds the channels that play in their order, not their "
                                         "numbers: read back, they are channels 1 to 3. Channel (read back as): 4 (3).\n";
    const std::string texts = disagree + "These texts of the song are not written: copyright. The lyric-language header "
                                         "of a Standard MIDI File holds texts of the codes JP, L1 and KR only, and the "
                                         "song's text code is UTF-8.\n";
    const struct {
        ChipMode chipMode;
        int contentsClass;
        const char* output;
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    } rows[] = {
        {chip::kZr1, 2, "out.mmf", {controllers, bends, pressure, tempo}, {volumes, moved}},
        {chip::kZr1, 2, "out.zr1", {controllers, bends, pressure, tempo, volumes, moved}, {}},
        {chip::kZr1, 2, "out.mid", {controllers, bends, pressure, tempo}, {volumes, moved}},
        {chip::kZr2, 2, "out.mmf", {controllers, bends, pressure, tempo}, {volumes}},
        {chip::kZr3, 4, "out.mid", {texts}, {controllers, tempo}},
        {chip::kZr5, 4, "out.tnf", {}, {controllers, bends, tempo, texts}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.output) + ", chip mode " + std::to_string(chip::NumberOf(row.chipMode)));
        const ProgramRun run = RunBatchProgram(dir, row.chipMode, row.contentsClass, {dir.File("song.mid"), "OUTPUT:" + dir.File(row.output)});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& line : row.said) {
            const std::size_t at = run.err.find(line);
            EXPECT_NE(at, std::string::npos) << line << "\n" << run.err;
            if (at != std::string::npos) {
                EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << "said twice: " << line;
            }
        }
        for (const std::string& line : row.unsaid) EXPECT_EQ(run.err.find(line), std::string::npos) << line;
    }
}

} // namespace
