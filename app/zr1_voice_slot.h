#pragma once
#include <cstdint>

class CFmVoiceBank;

// Copies a 33-byte ZR-1 voice record into slot index (0..127) of the bank's
// voice table. Any other index changes nothing. Returns the index.
int SetZr1VoiceSlot(CFmVoiceBank& bank, int index, const std::uint8_t* record);
