#pragma once
// The note merge of a ZR-1 song file's read (CSongImport::MergeZr1Ties).
#include "core/chunks/midi_event.h"

#include <cstdint>

// One pass over the list, repeated while it merged something; then every
// tie mark (-1) becomes 0. A cut (note-on of velocity 0xFF) ends each kept
// event of its channel that ends after it 10 ticks after the cut's tick and
// leaves the song. Another note-on r meets the kept events of its channel
// that end at or after its start, in the order they were kept: one that is
// tied or ends after r's start "reaches" r; the first reaching note of r's
// key takes r's end and mark and r leaves the song; every reaching event
// before it (all of them when there is none) ends 10 ticks after r's start.
// Events that are not note-ons are kept as they come.
//
// A pass over notes whose ticks never go back on their channel (as the
// file's read makes them) costs its events times the logarithm of those that
// may still be cut; other lists are merged by walking the kept events at
// each note, as the rule reads. `passes`, when given, receives the passes.
void MergeZr1TiedNotes(CMidiEventList& list, int* passes = nullptr);
// The same, always walking the kept events at each note.
void MergeZr1TiedNotesByScanning(CMidiEventList& list);
