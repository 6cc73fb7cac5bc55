#pragma once
// The program changes a chip-mode-1/2 song loses: those the event-list
// validation deletes (a channel of ZR-1 and ZR-2 changes its voice only
// between two of its notes) and those a ZR-1 file cannot hold, by channel
// with their ticks, for the messages that name them.
#include "core/services/bounded_list.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CZR1Doc;

// Why the validation deleted a program change, in the order the messages
// give the reasons of a channel.
enum class ProgramChangeLoss {
    kNoNotes,          // on a channel without notes, of another program than the channel is set to
    kBeforeFirstNote,  // the last at or before its channel's first note, which starts with another voice
    kBeforeFirstNoteUnplayed,  // the same on a channel the chip does not play, which a file starts with no program
    kWhileNoteSounds,  // while a note of its channel sounds
    kAfterLastNote,    // after its channel's last note has ended
    kNoFreeEntry,      // no entry of the voice assign map can take its program
    kFmmMode,          // FMM mode keeps none
};

struct CProgramChangesLeftOut {
    // Per channel: the tick and reason of each program change, in the
    // order they were met.
    std::map<int, std::vector<std::pair<uint32_t, ProgramChangeLoss>>> channels;

    void Add(int channel, uint32_t tick, ProgramChangeLoss why) { channels[channel].push_back({tick, why}); }
    bool Empty() const { return channels.empty(); }
    // Adds the other's program changes to these.
    void Take(const CProgramChangesLeftOut& other)
    {
        for (const auto& [channel, changes] : other.channels)
            channels[channel].insert(channels[channel].end(), changes.begin(), changes.end());
    }
    // The program changes of the channels from `first` up to (not
    // including) `last`.
    CProgramChangesLeftOut Of(int first, int last) const
    {
        CProgramChangesLeftOut some;
        for (const auto& [channel, changes] : channels)
            if (channel >= first && channel < last) some.channels[channel] = changes;
        return some;
    }
};

// The time a tick of a chip-mode-1/2 song sounds at, in ms from its start
// (to the nearest, RoundedMs): the whole song at the table tempo it plays
// at.
uint64_t Zr12PlayedMs(const CZR1Doc& doc, uint64_t tick);
// The time of a tick in the song, in ms from its start (to the nearest): as
// the song's file times it by its own tempos where the song was read from
// one, else as the files of chip modes 1 and 2 play it.
uint64_t Zr12SongMs(const CZR1Doc& doc, uint64_t tick);
// "13.100 s": the song's time of a tick, where a user finds the event, with
// the time the files play it at beside it where that differs ("13.100 s
// (11.478 s in the file)").
std::string Zr12TimeText(const CZR1Doc& doc, uint64_t tick);

// Which file of chip mode 1 or 2 plays a song: a ZR-1 or ZR-2 ORVA file
// (".mmf"), the chip-mode-1 Standard MIDI File, or a ".zr1", which holds no
// program change after the voice a channel starts with.
enum class Zr12File { kOrva, kSmf, kZr1 };

// A program change after its channel's first note whose voice the file
// plays in another bank than the song selects (the files hold banks 0, 124
// and 125 only): its channel, tick and program, the song's bank and the
// file's.
struct LaterBankNotHeld {
    int channel;
    uint32_t tick;
    int program;
    int songBank;
    int fileBank;
};
// Those program changes of the channels below `channels` in a file of the
// song, in the order of the song.
std::vector<LaterBankNotHeld> LaterBanksNotHeld(const CZR1Doc& doc, int channels, Zr12File file);
// Says them, one line a channel and voice with their times (once until the
// song changes: a save builds the song more than once).
void SayLaterBanksNotHeld(CZR1Doc& doc, int channels, Zr12File file);

// Says the program changes the validation deleted, in one message with a
// line for each channel and reason, the times in the song's order. With
// `once`, a text said since the song last changed is not said again (a save
// builds the song more than once).
void SayProgramChangesLeftOut(CZR1Doc& doc, const CProgramChangesLeftOut& lost, bool once);
// "Channel 3: a program change at 1.000 s" (or "...: 4 program changes at
// ..."): the line of a message that names `count` program changes of a
// channel (0 to 15) at the times listed.
std::string ProgramChangesAtLine(int channel, std::size_t count, const std::string& times);
// Says the program changes of channels 1 to 4 that a ZR-1 file cannot hold
// (it keeps the voice each channel starts with), given by channel with
// their ticks: at each export, as each file lacks them.
void SayZr1ProgramChangesNotHeld(CZR1Doc& doc, const std::map<int, std::vector<uint32_t>>& ticks);

// The files of a song of chip modes 3 and 5: a Standard MIDI File writes
// every note, a Tunlet file a channel's last note of a tick only.
enum class Zr35File { kSmf, kTunlet };
// Says the program changes of a song read from a Standard MIDI File that
// come after a note-on of their channel at their tick and play a note the
// file writes with another voice than a MIDI player does
// (CSongLoadLosses::programsAfterNotes), one line a channel with their
// times in the song (once until the song changes: a save builds the song
// more than once).
void SayZr35ProgramsAfterNotes(CZR1Doc& doc, Zr35File file);
