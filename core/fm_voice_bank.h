#pragma once
#include <cstdint>

// A bank of 128 ZR-1 voices as the voice library keeps them: a five-byte
// bank header (its fifth byte the bank byte), then 128 voice records of 33
// bytes:
//   0  name (17, zero-terminated)      20 modulator word (32-bit big-endian)
//   17 not interpreted (3)             24 carrier word (32-bit big-endian)
//   28 key-range multipliers (4)       32 basic key range (3-0), range mask (7-4)
class CFmVoiceBank {
public:
    static constexpr int kVoiceCount = 128;
    static constexpr int kVoiceSize = 33;
    static constexpr int kHeaderSize = 5;
    static constexpr int kTableSize = kVoiceCount * kVoiceSize;

    // An all-zero bank.
    CFmVoiceBank();
    virtual ~CFmVoiceBank() = default;
    CFmVoiceBank(const CFmVoiceBank&) = default;
    CFmVoiceBank& operator=(const CFmVoiceBank&) = default;

    // Record n; an n outside 0..127 gives record 0.
    uint8_t* GetEntry(int n);
    const uint8_t* GetEntry(int n) const;
    // The 128 records, back to back.
    uint8_t* GetVoiceTable() { return m_bytes + kHeaderSize; }
    const uint8_t* GetVoiceTable() const { return m_bytes + kHeaderSize; }
    uint8_t GetBankByte() const { return m_bytes[kHeaderSize - 1]; }
    void SetBankByte(uint8_t value) { m_bytes[kHeaderSize - 1] = value; }

private:
    uint8_t m_bytes[kHeaderSize + kTableSize];
};
