/*
 * Turns a voice number into the address of its record; record 127 begins at byte 5 + 127 * 33 =
 * 4196.
 */
#include "core/fm_voice_bank.h"

#include <cstring>

CFmVoiceBank::CFmVoiceBank()
{
    std::memset(m_bytes, 0, sizeof m_bytes);
}

uint8_t* CFmVoiceBank::GetEntry(int n)
{
    if (n < 0 || n >= kVoiceCount) n = 0;
    return GetVoiceTable() + n * kVoiceSize;
}

const uint8_t* CFmVoiceBank::GetEntry(int n) const
{
    if (n < 0 || n >= kVoiceCount) n = 0;
    return GetVoiceTable() + n * kVoiceSize;
}
