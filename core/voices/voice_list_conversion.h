#pragma once
// Convert Voice List: the ZR-2 FM voices of a voice list as ZR-3 voices.
class CVoiceItem;
class CVoiceSet;
class CZR2FmVoice;
class CZR2FmVoiceList;

// One ZR-2 FM voice as a ZR-3 FM voice (the item is reset first).
void ConvertZr2Voice(const CZR2FmVoice& from, CVoiceItem& to);

// Resets the set, then stores every melody voice of banks 0 to 9 and
// programs 0 to 127 under bank MSB 124 (LSB the bank, key 0), and every drum
// voice of drum sets 128 to 137 and keys 13 to 91 under MSB 125, LSB 0,
// program set - 128 with its drum key and key-off on every operator. A
// voice the list does not hold is stored as an empty one.
void ConvertZr2VoiceList(const CZR2FmVoiceList& list, CVoiceSet& set);
