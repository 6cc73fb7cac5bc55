#pragma once
// What a chip-mode-1/2 load of a Standard MIDI File took out of the song, or
// changed in it, before anyone knows which file the song will be written
// to. The load names at once what every file of the song lacks on the
// channels the chip plays; the rest waits here for the save or export that
// writes a file, which names it as that file holds it: a ZR-1 file of
// channels 1 to 4 names the other channels' notes among those it leaves
// out, a Standard MIDI File of all 16 channels names them one by one.
#include "core/document/program_changes_left_out.h"
#include "core/services/document_io_services.h"
#include "core/services/notes_left_out.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CZR1Doc;

struct CSongLoadLosses {
    static constexpr int kChannels = 16;

    // Per channel: notes that started with another note of their channel
    // (a channel plays one note at a time), notes of one key that started
    // together and became one note, and notes that end where they start.
    std::map<int, CNotesLeftOut> chordNotes;
    std::map<int, CNotesLeftOut> unisonNotes;
    std::map<int, CNotesLeftOut> emptyNotes;
    // Every note the file gave each channel, before any was left out: the
    // notes of a channel that no file of the song writes (the pieces a
    // long note is cut into are no notes of their own).
    std::map<int, CNotesLeftOut> sourceNotes;
    // The notes the load left out (chords, unisons, notes without length),
    // by channel, as the song has them: their ticks and velocities, which
    // the files' velocity line names with those of the notes they hold.
    struct NoteLeftOut {
        uint32_t tick = 0;
        uint32_t endTick = 0;
        int velocity = 0;
    };
    std::map<int, std::vector<NoteLeftOut>> notesLeftOut;
    // The notes the load cut into pieces, more than one of which it kept:
    // a file that leaves out some pieces of a note names the note only when
    // it writes none of them.
    CNotePieces pieces;
    // Controller messages the chips do not keep: channel -> controller ->
    // messages.
    std::map<int, std::map<int, int>> controllers;
    // The bank (and program) the song starts a channel with where the chips'
    // files hold no such bank (0, 124 and 125 are theirs), and the voice the
    // load gave the channel instead. The set-up keeps the bank only while no
    // voice of the map takes the channel, so it is noted before the voices
    // are assigned; the voice after. A channel whose voice an edit has
    // changed since starts with the voice chosen for it.
    struct BankNotHeld {
        int bank = 0;
        int program = 0;
        // The channel's voice assign map entry and voice after the load.
        int entry = -1;
        int voiceMsb = -1;
        int voiceLsb = -1;
        int voiceProgram = -1;
    };
    std::map<int, BankNotHeld> banksNotHeld;
    // Controllers 0, 1, 7, 10 and 11 of the channels the chip does not play
    // (chip mode 1's channels 5 to 16): a file of the chip's channels leaves
    // them out with the channel, a Standard MIDI File keeps them. Channel ->
    // controller -> messages.
    std::map<int, std::map<int, int>> unplayedChannelControllers;

    // The tempo changes after the song's first tempo, none of which the
    // chips keep; the time of the first, and where each channel's last
    // event lies as the file times it.
    int tempoChanges = 0;
    uint64_t firstChangeMs = 0;
    // Whether the file plays a start at 120 quarter notes a minute, before
    // a first tempo of its own after tick 0, which the song's one tempo
    // does not keep; and where that first tempo stands.
    bool startTempoLost = false;
    uint64_t firstTempoMs = 0;
    uint64_t channelEndMs[kChannels] = {};
    // The file's tempos (tick, microseconds a quarter note) in ticks of its
    // division, which time the song as its file plays it: where a user finds
    // an event in the song. None (division 0) for a song not read so. A
    // song of chip modes 3 and 5 read from a Standard MIDI File keeps them
    // too: its import plays a tempo outside its range at the nearer bound.
    std::vector<std::pair<uint64_t, uint32_t>> sourceTempos;
    unsigned sourceDivision = 0;

    // The time of a tick as the song's file times it, in microseconds a
    // quarter note times ticks (exact: divide by sourceDivision): every
    // tempo holds from its tick on, 500,000 microseconds a quarter note
    // before the first.
    uint64_t SourceMicrosTimesDivision(uint64_t tick) const
    {
        uint64_t micros = 0;
        uint64_t at = 0;
        uint64_t quarter = 500000;
        for (const auto& [tempoTick, value] : sourceTempos) {
            if (tempoTick >= tick) break;
            micros += (tempoTick - at) * quarter;
            at = tempoTick;
            quarter = value;
        }
        return micros + (tick - at) * quarter;
    }

    // The program changes of a song read from a Standard MIDI File in chip
    // modes 3 and 5 that come after a note-on of their channel at their
    // tick, whose note a file plays with another voice than a MIDI player
    // does: each file names those of the notes it writes
    // (SayZr35ProgramsAfterNotes).
    std::vector<IDocumentIoServices::SmfProgramAfterNote> programsAfterNotes;

    // Notes whose keys the song cannot hold, left out by the import of the
    // other chip modes.
    int notesNotRead = 0;

    // The program changes the load's validation deleted on the channels the
    // chip does not play (on every channel in a batch run, whose one file
    // names those of its channels in one list).
    CProgramChangesLeftOut programChanges;

    // Every note the load left out.
    int NotesLeftOut() const
    {
        int notes = notesNotRead;
        for (int channel = 0; channel < kChannels; ++channel) notes += NotesOfChannel(channel).count;
        return notes;
    }

    // The number of the note of the file that the note of the song at
    // (channel, tick, key) is a piece of; -1 for a note kept whole.
    int PieceOf(int channel, uint32_t tick, int key) const
    {
        const auto of = pieces.find(channel);
        if (of == pieces.end()) return -1;
        const auto it = of->second.find({tick, key});
        return it == of->second.end() ? -1 : it->second;
    }

    // The notes of a channel the load left out, of every kind.
    CNotesLeftOut NotesOfChannel(int channel) const
    {
        CNotesLeftOut all;
        for (const auto* kind : {&chordNotes, &unisonNotes, &emptyNotes}) {
            const auto it = kind->find(channel);
            if (it == kind->end()) continue;
            all.count += it->second.count;
            for (const auto& [key, notes] : it->second.keys) all.keys[key] += notes;
        }
        return all;
    }
};

// Says what the load left out of a channel, one message per kind: notes
// that started with another of their channel, unisons, notes without
// length.
void SayLoadNoteLosses(const CSongLoadLosses& losses, int channel);
// Says the tempo changes of the song's file that the chips do not keep, and
// where a file of the song's first `channels` channels then ends (once until
// the song changes).
void SayLostTempoChanges(CZR1Doc& doc, int channels);
