#pragma once
// The loudness of a ZR-1 chip channel: the attenuation (0 loudest to 63,
// the carrier's total level in the voice's second word, bits 9-4) that a
// MIDI volume plays at. The chip holds no volume of its own: a ZR-1 song
// image gives each channel the attenuation of its first volume in its
// voice frame, and a ".zr1" read back turns that attenuation into the
// channel's volume again.
#include <cstdint>

// The attenuation of a volume; volumes outside 0..127 count as the nearer
// end.
int Zr1Attenuation(int volume);

// The volume that a channel of attenuation `attenuation` reads back as: the
// loudest volume that plays no louder, so that the image written of it
// again holds the same attenuation (every attenuation a volume gives comes
// back as itself). 127 for 0 or less, 0 above 63.
int Zr1VolumeOfAttenuation(int attenuation);

// The attenuation field of a ZR-1 voice record's carrier word
// (CFmVoiceBank), which a voice frame of the image holds: read and set.
int Zr1RecordAttenuation(const uint8_t* record);
void SetZr1RecordAttenuation(uint8_t* record, int attenuation);
