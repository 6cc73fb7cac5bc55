#pragma once
#include <cstdint>
#include <map>

#include "core/chunks/setup_data.h"
#include "core/services/notes_left_out.h"

class CByteStream;
class CZR1Doc;

// The export of a ZR-1 song to a Standard MIDI File, written in process: a
// format-0 file of one track with the song's title, copyright and lyric
// header text, the SMPTE offset, time signature and tempo, the start-up
// program and volume of each usable channel, then the notes, control and
// program changes of the flattened item list, the part marks as rehearsal
// marks and the start and stop points as cue points. Notes become a note-on
// at their tick and a note-on with velocity 0 at their end. Once 32 notes
// sound, a note of a channel and key that still sounds is tied into that
// key's sound (not written; the key sounds on to the later of the two ends)
// and counted in `tiedAtCap` per channel with its key, for the caller to
// name when the file is written; a note of any other key is written however
// many notes sound.
//
// `setupBlock` is the song's 272-byte channel block (bank, program and volume
// per channel, 255 unset); the writer works on its own copy, which the item
// list brings up to the play-range start before the start-up program and
// volume are written.
//
// Writes at the stream's position and returns what making the item list
// returned: 1 when the list held a note, and then the items are written; 0
// otherwise, and then the file has its head and end of track only. When
// anything throws (no memory, a delta time too long for the file) the stream
// is moved back to position 0 and the result is 0; the bytes written so far
// stay in it for the caller to ignore, and `tiedAtCap` is empty.
int WriteSmfZR1(CZR1Doc& doc, CByteStream& out, const uint8_t (&setupBlock)[CSetupData::kChannelBlockSize],
                std::map<int, CNotesLeftOut>& tiedAtCap);
