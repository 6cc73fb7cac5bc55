/*
 * Reads and writes the bank as one flat byte array: GetEntry finds a record, and the word
 * functions join or split its parameter words one byte at a time, so host byte order and alignment
 * do not matter.
 */
#include "core/voices/fm_voice_bank.h"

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

uint32_t CFmVoiceBank::GetRecordWord(const uint8_t* record, int second)
{
    // Any nonzero `second` selects the word at offset 24.
    const uint8_t* w = record + kWordOffset + (second ? 4 : 0);
    return (uint32_t(w[0]) << 24) | (uint32_t(w[1]) << 16) | (uint32_t(w[2]) << 8) | w[3];
}

void CFmVoiceBank::SetRecordWord(uint8_t* record, int second, uint32_t value)
{
    uint8_t* w = record + kWordOffset + (second ? 4 : 0);
    w[0] = static_cast<uint8_t>(value >> 24);
    w[1] = static_cast<uint8_t>(value >> 16);
    w[2] = static_cast<uint8_t>(value >> 8);
    w[3] = static_cast<uint8_t>(value);
}
