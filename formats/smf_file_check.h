#pragma once
// What the Standard MIDI File import of chip modes 3 and 5 tells about a file
// beyond the converter libraries' result codes. Those codes cross a C
// boundary and say only that a file could not be read; the import reads the
// bytes itself, after a failure to name the fault, and after a success to
// name what the conversion changed: tempos brought into the converter's
// range, notes tied into the note of their key that still sounded, and the
// parameter messages it leaves out.
//
// Bytes in, findings out; nothing here shows a message.
#include "core/services/notes_left_out.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace smfcheck {

// The tempos (microseconds a quarter note) the SMF converter takes as they
// stand: 1,000 to 10 quarter notes a minute. It plays a tempo outside them
// at the nearer bound.
constexpr uint32_t kMinImportTempo = 60000;
constexpr uint32_t kMaxImportTempo = 6000000;

inline uint32_t ImportTempo(uint32_t tempo)
{
    return tempo < kMinImportTempo ? kMinImportTempo : tempo > kMaxImportTempo ? kMaxImportTempo : tempo;
}

enum class Fault {
    kNone,
    kNotSmf,               // empty, or no "MThd" at the start
    kRiffMidi,             // a RIFF file of form "RMID"
    kHeaderCut,            // the file ends inside the header
    kHeaderLength,         // a header length below 6 (`value`)
    kFormat,               // format 2 or above (`value`)
    kNoTracks,             // the header declares no track
    kDivisionZero,
    kTracksMissing,        // `value` tracks declared, the file ends after `count`
    kNotATrack,            // no "MTrk" where `track` begins (at `offset`): `found` stands there
    kForeignChunk,         // format 0: a whole chunk of another kind, `found`, where `track` begins
    kTrackCut,             // `track` declares `value` bytes, the file holds `count`
    kRunningStatusAcrossTracks, // `track` begins with a data byte (at `offset`)
    kDataWithoutStatus,    // a data byte with no status before it
    kEventCut,             // an event runs past the end of its track
    kStatusAsData,         // a status byte where a data byte belongs
    kLongNumber,           // a delta time or length of more than four bytes
    kSystemMessage,        // a system common or real-time byte (`value`)
    kShortTempo,           // a tempo event of `value` bytes at `tick`
    kMasterVolume,         // a first master volume of `value` (above 127) at `tick`
};

struct SmfFault {
    Fault kind = Fault::kNone;
    int track = 0;         // 1 for the first track chunk
    uint64_t offset = 0;   // byte of the file where the fault is
    uint64_t tick = 0;
    uint32_t value = 0;
    uint32_t count = 0;
    std::string found;     // kNotATrack, kForeignChunk: what stands there, as text
};

// The first fault of the file, in the order a reader meets them: the header,
// then each declared track chunk in turn with its events. A format-1 file may
// hold chunks of other kinds between its tracks; a format-0 file may not.
// A file the converters read gives kNone.
SmfFault FindSmfFault(const uint8_t* data, std::size_t size);

struct TempoAt {
    uint64_t tick;
    uint32_t tempo;
};

// The tempo events of a well-formed file (as FindSmfFault finds none) that
// lie outside kMinImportTempo .. kMaxImportTempo, in file order.
std::vector<TempoAt> TemposOutsideImportRange(const uint8_t* data, std::size_t size);

// The time of a tick of a well-formed file of one track, from its start, on
// two clocks. The song's is the file's own, where a user finds the event:
// each tempo event holds from its tick on as it stands, and before the
// first kDefaultImportTempo does; to the nearest ms, and exact in seconds. The
// import's is the one the converters' import plays the song at: each tempo
// brought into the import's range (ImportTempo), which the files written of
// the song play as their tempo messages hold it; likewise.
constexpr uint32_t kDefaultImportTempo = 500000;
// The tempo events of a file as they stand, (tick, microseconds a quarter
// note) in tick order, and its division of ticks (0 for a file without
// one, or one timed in SMPTE frames, which has no tempos here).
struct FileTempos {
    unsigned division = 0;
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
};
FileTempos TemposOf(const uint8_t* data, std::size_t size);
struct TickTimes {
    uint64_t songMs = 0;
    double songSeconds = 0;
    uint64_t importMs = 0;
    double importSeconds = 0;
};
// The times of each of `ticks` (all 0 for a file without a division of
// ticks).
std::vector<TickTimes> TimesOfTicks(const uint8_t* data, std::size_t size, const std::vector<uint64_t>& ticks);

// The note-ons (velocity above 0) of a well-formed file per channel and key
// (index channel * 128 + key).
using NoteCounts = std::array<uint32_t, 16 * 128>;
NoteCounts CountNoteOns(const uint8_t* data, std::size_t size);

// Per channel, the controller messages of a well-formed file that the
// converters' import leaves out, by controller number: the messages of
// non-registered parameters, of registered parameters other than a
// pitch-bend range of 0 to 24 semitones, and every controller 38
// (formats/bend_range_messages.h tells them from those of a bend range).
CMessagesLeftOut ParameterMessagesLeftOut(const uint8_t* data, std::size_t size);

// The program changes of a well-formed file that come after a note-on of
// their channel at their tick, as a player merges the tracks (at one tick
// the tracks in file order, each with its events of that tick in file
// order), and whose note the files play with another voice than a player
// does. A player plays a note with the voice in force when it is struck: the
// program of the last program change in the bank (MSB and LSB) selected by
// then (bank 0, program 0 before any). The converters' import takes the
// other events of a tick before the notes that start there, in any track:
// the files play every note struck at a tick with the voice in force once
// the tick has passed. A note is struck at its tick whatever its length (a
// note-on and its note-off at one tick too). So a program change after a
// note-on at its tick needs naming where a note struck before it at that
// tick has another voice than the one in force after the tick; none where
// the tick's program changes come back to the voice of those notes.
// Which notes a file plays decides it: a file of every note (a Standard
// MIDI File) plays them all (`allNotes`); a Tunlet file plays only a
// channel's last note-on of a tick, and that only when it has length, so
// it names the program changes after that note (`lastNoteOnly`). A
// note-off (or note-on of velocity 0) ends the oldest note of its channel
// and key that sounds.
// Each with its time in the song, to the nearest ms: as the file times it by its
// own tempos, 500,000 microseconds a quarter note before the first.
struct ProgramAfterNote {
    int channel;
    uint64_t tick;
    uint64_t ms;
    bool allNotes = false;
    bool lastNoteOnly = false;
};
// `work`, when given, receives the steps taken: one an event.
std::vector<ProgramAfterNote> ProgramChangesAfterNotes(const uint8_t* data, std::size_t size,
                                                       std::size_t* work = nullptr);

} // namespace smfcheck
