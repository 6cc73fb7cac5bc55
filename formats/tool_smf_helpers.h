#pragma once
#include <cstdint>

class CMidiItem;

// Small lookups of the tool SMF writers and readers beside the image layout
// of formats/tool_smf_image.h.
//
// Compiled into the program and into each converter library.

// The index of a two-letter song-information tag in the fixed tag order
// (kInfoTagOrder: "ST" is 0, "LC" 23), or -1 for a pair not in it.
int FindInfoTag(char first, char second);

// What the writer's stream-PCM checks need to know of an item.
enum MidiMessageKind : int {
    kMsgOther = 0,          // everything else, an empty item included
    kMsgTickLength = 1,     // FF 51 03
    kMsgStreamPcmPair = 2,  // F0 <length> 43 79 06 7F 08
    kMsgNativeTempo = 3,    // F0 <length> 43 79 06 7D 10
    kMsgWaveSlot = 4,       // F0 <length> 43 79 06 7F 0B
    kMsgMasterVolume = 5,   // F0 <length> 43 79 06 7F 00
    kMsgNote = 6,           // any 9n message
};

// The kind of an item's message. The length of a system-exclusive message is
// taken as one byte, and its sub-command is compared only when the message
// has at least seven bytes.
int ClassifyMidiMessage(const CMidiItem& item);
