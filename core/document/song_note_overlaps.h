#pragma once
// One note at a time per channel for a ZR-1/ZR-2 song (the step after the
// unison merge of CSongImport::ResolveNoteOverlapsZR12).
#include "core/chunks/midi_event.h"
#include "core/services/notes_left_out.h"

#include <cstdint>
#include <map>

// Notes of a channel that overlap by more than 20 ticks follow each other.
// The note-ons of each channel gather in a group while each starts before
// the group's latest end less 20 ticks; a note that starts later empties the
// group first, and so does the end of the song. Emptying a group takes its
// earliest note p (of equal starts the one that joined first) and the next
// earliest q: p ends 20 ticks after q starts and goes out when it then lasts
// more than 20 ticks; when p ended after q, the rest of p follows from the
// latest end of the others (q, and the group but the note that joined right
// after p) and joins the group last, as long as it then lasts at all.
// The events keep their order, a note that stays its place among them (a
// channel message after a note of its channel at one tick stays after it,
// as the song has it), and the rest of a note that follows later goes after
// the events of its tick (of such pieces in the order they went out).
// `lost`, when given,
// receives per channel the sounding notes of which no piece stays. `work`,
// when given, receives the steps taken: one a note and one a note or piece
// that leaves a group, each of them costing the logarithm of its group.
// `pieces`, when given, receives the pieces kept of each note that keeps
// more than one, so that a file that leaves out one piece can tell whether
// another is written.
void SequenceChannelNotes(CMidiEventList& events, std::map<int, CNotesLeftOut>* lost, uint64_t* work = nullptr,
                          CNotePieces* pieces = nullptr);
